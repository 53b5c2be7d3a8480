// Every picture and file path that the sources name (code, forms, style sheets) resolves: ":/..."
// paths to the resources compiled into the program, "Resources/..." paths and bare picture names to
// the run-time folder the program reads (the build folder's Resources, the tests' working folder).
#include "widgets/ImageResources.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <gtest/gtest.h>

// Q_INIT_RESOURCE cannot stand inside a namespace.
static void initEveryResource()
{
    loadImageResources();
    Q_INIT_RESOURCE(scene);
    Q_INIT_RESOURCE(actorlist);
    Q_INIT_RESOURCE(cameradock);
    Q_INIT_RESOURCE(calibui);
}

namespace {

// The resource files initialised above; a new .qrc under src/ must be added there too.
const QStringList KnownQrcFiles = {QStringLiteral("actorlist"), QStringLiteral("calibui"),
                                   QStringLiteral("cameradock"), QStringLiteral("scene")};

struct Named
{
    QString path;
    QString where;  // file:line
};

bool isCommentLine(const QString& line)
{
    const QString t = line.trimmed();
    return t.startsWith(QLatin1String("//")) || t.startsWith(QLatin1String("/*")) || t.startsWith(QLatin1Char('*'));
}

// Scans src/ for the three kinds of names.
struct Scan
{
    QVector<Named> compiled;  // ":/..."
    QVector<Named> runtime;   // "Resources/..." with a picture, sound or text suffix
    QVector<Named> bare;      // "name.png" joined to a run-time folder by the code

    explicit Scan(const QString& srcDir)
    {
        static const QRegularExpression compiledRe(QStringLiteral(R"re((?:"|>|url\()\s*(:/[A-Za-z][^"<)\s]*))re"));
        static const QRegularExpression runtimeRe(
            QStringLiteral(R"re((?<![\w:/.])((?:\.\./|\./|/)?Resources/[A-Za-z0-9_./-]+\.(?:png|gif|ico|jpg|svg|txt|wav)))re"));
        static const QRegularExpression bareRe(QStringLiteral(R"re("([A-Za-z0-9_.-]+\.(?:png|gif|ico|jpg|svg))")re"));
        QDirIterator it(srcDir, {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.ui"),
                                 QStringLiteral("*.qss")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
                continue;
            const QString rel = QDir(srcDir).relativeFilePath(file);
            QTextStream in(&f);
            int lineNo = 0;
            while (!in.atEnd()) {
                const QString line = in.readLine();
                ++lineNo;
                if (isCommentLine(line))
                    continue;
                const QString where = QStringLiteral("src/%1:%2").arg(rel).arg(lineNo);
                for (auto m = compiledRe.globalMatch(line); m.hasNext();)
                    compiled.push_back({m.next().captured(1), where});
                for (auto m = runtimeRe.globalMatch(line); m.hasNext();)
                    runtime.push_back({m.next().captured(1), where});
                if (rel.endsWith(QLatin1String(".cpp")) || rel.endsWith(QLatin1String(".h")))
                    for (auto m = bareRe.globalMatch(line); m.hasNext();)
                        bare.push_back({m.next().captured(1), where});
            }
        }
    }
};

QString runtimePath(QString p)
{
    while (p.startsWith(QLatin1String("../")) || p.startsWith(QLatin1String("./")) || p.startsWith(QLatin1Char('/')))
        p = p.mid(p.indexOf(QLatin1Char('/')) + 1);
    return p;
}

QSet<QString> runtimeFileNames()
{
    QSet<QString> names;
    QDirIterator it(QStringLiteral("Resources"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        names.insert(QFileInfo(it.next()).fileName());
    return names;
}

}  // namespace

TEST(ResourcePaths, EveryQrcFileOfTheSourcesIsInitialisedHere)
{
    QStringList found;
    QDirIterator it(QStringLiteral(KINO_SOURCE_DIR "/src"), {QStringLiteral("*.qrc")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QFileInfo(it.next()).completeBaseName();
    found.sort();
    EXPECT_EQ(found, KnownQrcFiles);
}

TEST(ResourcePaths, EveryPathNamedInTheSourcesResolves)
{
    initEveryResource();
    const Scan scan(QStringLiteral(KINO_SOURCE_DIR "/src"));
    // The scan finds the names (guards against a scan that silently finds nothing).
    EXPECT_GT(scan.compiled.size(), 40);
    EXPECT_GT(scan.runtime.size(), 40);
    EXPECT_GT(scan.bare.size(), 10);

    QStringList unresolved;
    for (const Named& n : scan.compiled)
        if (!QFileInfo::exists(n.path))
            unresolved << n.where + QStringLiteral(": ") + n.path;
    for (const Named& n : scan.runtime)
        if (!QFileInfo::exists(runtimePath(n.path)))
            unresolved << n.where + QStringLiteral(": ") + n.path;
    const QSet<QString> names = runtimeFileNames();
    for (const Named& n : scan.bare)
        if (!names.contains(n.path))
            unresolved << n.where + QStringLiteral(": ") + n.path;
    EXPECT_TRUE(unresolved.isEmpty()) << unresolved.size() << " unresolved:\n"
                                      << unresolved.join(QLatin1Char('\n')).toStdString();
}

TEST(ResourcePaths, ThemePicturesAreRealPictures)
{
    initEveryResource();
    for (const char* path : {":/images/Record", ":/images/right", ":/images/open", ":/images/Resources/Images/setting.png",
                             ":/images/routerLinked", "Resources/Images/play.png", "Resources/Images/loading.gif"}) {
        const QImage image(QString::fromLatin1(path));
        EXPECT_FALSE(image.isNull()) << path;
        EXPECT_GE(image.width(), 16) << path;
    }
}
