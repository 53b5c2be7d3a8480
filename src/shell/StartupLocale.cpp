#include "shell/StartupLocale.h"

#include "core/StartupSettings.h"
#include "core/tables/RunFolders.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QTranslator>

#include <atomic>

QString installedCjkFamily()
{
    // On Linux the font database is fontconfig's: a family supports a writing system when
    // fontconfig lists its language for the font.
    const QFontDatabase db;
    const QStringList chinese = db.families(QFontDatabase::SimplifiedChinese);
    const QStringList japanese = db.families(QFontDatabase::Japanese);
    QString withJapanese, fixedPitch, anyChinese;
    for (const QString& family : chinese) {
        const bool both = japanese.contains(family);
        if (both && !db.isFixedPitch(family))
            return family;
        if (both && withJapanese.isEmpty())
            withJapanese = family;
        if (!db.isFixedPitch(family) && anyChinese.isEmpty())
            anyChinese = family;
        if (fixedPitch.isEmpty())
            fixedPitch = family;
    }
    if (!withJapanese.isEmpty())
        return withJapanese;
    return anyChinese.isEmpty() ? fixedPitch : anyChinese;
}

QString applyApplicationFont(const QString& fontFile)
{
    QString family;
    if (QFile::exists(fontFile)) {
        const int id = QFontDatabase::addApplicationFont(fontFile);
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (!families.isEmpty())
            family = families.first();
    }
    if (family.isEmpty())
        family = installedCjkFamily();
    if (family.isEmpty())
        return QString();
    QFont font;
    font.setFamily(family);
    font.setPointSize(10);
    QApplication::setFont(font);
    return family;
}

bool installLanguage(QCoreApplication& app, QTranslator& translator, int language)
{
    const QString qmFile = translationFileForLanguage(language);
    if (qmFile.isEmpty())
        return false;
    // Beside the program the catalogues lie in the run folder; installed, in the data folder.
    const runfolders::Folders& folders = runfolders::current();
    const bool loaded = folders.layout == runfolders::Layout::Installed ? translator.load(qmFile, folders.translations)
                                                                         : translator.load(qmFile);
    app.installTranslator(&translator);
    return loaded;
}

QString qtCatalogueForLanguage(int language)
{
    if (language == 0)
        return QStringLiteral("qt_zh_CN");
    if (language == 2)
        return QStringLiteral("qt_ja");
    return QString();
}

bool installQtLanguage(QCoreApplication& app, QTranslator& translator, int language, const QString& folder)
{
    const QString name = qtCatalogueForLanguage(language);
    if (name.isEmpty())
        return false;
    const QString from = folder.isEmpty() ? QLibraryInfo::location(QLibraryInfo::TranslationsPath) : folder;
    if (!translator.load(name, from)) {
        static std::atomic<bool> told{false};
        if (!told.exchange(true))
            qWarning("Qt's own catalogue %s.qm is not in %s: Qt's dialogs and buttons stay in English",
                     qPrintable(name), qPrintable(from));
        return false;
    }
    app.installTranslator(&translator);
    return true;
}
