// Test entry. Test programs of widgets (built with KINO_TEST_GUI) run under a QApplication on the
// offscreen platform, those of the 3D views (KINO_TEST_GL) with OpenGL prepared as the program does;
// every other test program needs and gets only a QCoreApplication.
//
// Every run works in a fresh folder of its own (CTest starts one run per test): the program reads
// and writes its run-time files under ./Resources, so the folder gets a fresh copy of what the
// build puts there (the source tree's Resources and the pictures the build draws into the build
// folder's Resources/Images), and the build folder's other entries (translation catalogues, ...)
// are linked in. The build folder is the one the test program was built in, wherever the program
// is started from. Neither what one test writes nor what earlier runs left in the build folder
// can change another test's outcome; the folder goes when the run ends.
#ifdef KINO_TEST_GL
#include "scene/OpenGLSetup.h"
#endif
#ifdef KINO_TEST_GUI
#include <QApplication>
#else
#include <QCoreApplication>
#endif
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

#if defined(__SANITIZE_THREAD__)
// Under ThreadSanitizer (KINO_TSAN): the libraries we did not build with it (Qt, OSG, GL, glib) lock
// in ways it cannot see; scripts/tsan.supp names them. TSAN_OPTIONS set by hand still applies.
extern "C" const char* __tsan_default_options()
{
    return "suppressions=" KINO_SOURCE_DIR "/scripts/tsan.supp:second_deadlock_stack=1:exitcode=66";
}
#endif

namespace {

bool copyFolder(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        const QFileInfo info = it.fileInfo();
        if (info.isDir()) {
            if (!QDir().mkpath(target))
                return false;
        } else if ((QFile::exists(target) && !QFile::remove(target)) || !QFile::copy(path, target)) {
            return false;
        }
    }
    return true;
}

class RunFolder
{
public:
    explicit RunFolder(const QString& build)
        : m_start(QDir::currentPath()), m_dir(QDir::tempPath() + QStringLiteral("/kino-run-XXXXXX"))
    {
        bool ok = m_dir.isValid();
        const QDir from(build);
        for (const QFileInfo& entry : from.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (!ok)
                break;
            const QString target = m_dir.filePath(entry.fileName());
            if (entry.fileName() == QLatin1String("Resources") && entry.isDir())
                ok = copyFolder(QStringLiteral(KINO_SOURCE_DIR "/Resources"), target) &&
                     copyFolder(entry.absoluteFilePath() + QStringLiteral("/Images"), target + QStringLiteral("/Images"));
            else if (entry.fileName() != QLatin1String("Testing"))
                ok = QFile::link(entry.absoluteFilePath(), target);
        }
        if (ok && QDir::setCurrent(m_dir.path()))
            return;
        std::fprintf(stderr, "cannot prepare a run folder in %s: running in %s\n", qPrintable(QDir::tempPath()),
                     qPrintable(build));
        QDir::setCurrent(build);
    }
    ~RunFolder()
    {
        QDir::setCurrent(m_start);
        // The links go first, so that removing the folder can never reach what they point at.
        for (const QFileInfo& entry : QDir(m_dir.path()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            if (entry.isSymLink())
                QFile::remove(entry.filePath());
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

private:
    QString m_start;
    QTemporaryDir m_dir;
};

bool listsTestsOnly(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    std::unique_ptr<RunFolder> runFolder;
    if (!listsTestsOnly(argc, argv))
        runFolder = std::make_unique<RunFolder>(QStringLiteral(KINO_BINARY_DIR));
#ifdef KINO_TEST_GUI
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef KINO_TEST_GL
    prepareOpenGLForViews();
#endif
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
