// Where the program reads and writes: beside the program (a build folder) or installed.
#include "core/ConfigReadWrite.h"
#include "core/tables/ResourcePaths.h"
#include "core/tables/RunFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Parent folders are made first, so a test can name a file deep in a tree that is not there yet.
// Opening with WriteOnly empties an existing file, so a second call replaces the text. A failed
// ASSERT_TRUE leaves only this helper; the calling test goes on.
void writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// A file that is missing or cannot be opened reads as empty, the same as an empty file. Comparing
// with non-empty text therefore also proves that the file is there.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Restores the process's folders after each test.
class RunFoldersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        // The folders are state of the whole process, so what was current before the test is kept
        // here for TearDown to put back; otherwise a layout set by one test would leak into the
        // next.
        saved = runfolders::current();
    }
    void TearDown() override { runfolders::setCurrent(saved); }

    // <tmp>/usr/bin with <tmp>/usr/share/kinovara holding the shipped defaults.
    QString installedPrefix()
    {
        const QString prefix = tmp.filePath(QStringLiteral("usr"));
        QDir().mkpath(prefix + QStringLiteral("/bin"));
        // The first-start test compares the user's copies with these texts byte for byte, so a
        // change here has to be made there too.
        writeFile(prefix + QStringLiteral("/share/kinovara/config.ini"), "[Setting]\nLanguage=0\n");
        writeFile(prefix + QStringLiteral("/share/kinovara/netcardconfig.json"), "{\"adapters\": []}\n");
        return prefix;
    }

    QTemporaryDir tmp;
    runfolders::Folders saved;
};

TEST_F(RunFoldersTest, TheLayoutFollowsWhatLiesBesideTheProgram)
{
    const QString prefix = installedPrefix();
    const QString home = tmp.filePath(QStringLiteral("home"));
    // A build folder: Resources/ beside the program.
    const QString build = tmp.filePath(QStringLiteral("build"));
    QDir().mkpath(build + QStringLiteral("/Resources"));
    // An unpacked folder with Resources/ beside the program wins over a share folder above it.
    QDir().mkpath(prefix + QStringLiteral("/lib/unpacked/Resources"));
    // Seen from lib/unpacked, lib/share/kinovara lies where bin would find share/kinovara: one
    // folder up. Without this file the third case would pass with no rival layout to win over.
    writeFile(prefix + QStringLiteral("/lib/share/kinovara/config.ini"), "");

    struct Case
    {
        const char* what;
        // The last case names a folder that is never made, which shows that BesideProgram is also
        // the fallback when neither mark is found.
        QString programDir;
        runfolders::Layout layout;
    } const cases[] = {
        {"build folder", build, runfolders::Layout::BesideProgram},
        {"installed", prefix + QStringLiteral("/bin"), runfolders::Layout::Installed},
        {"unpacked beside a share folder", prefix + QStringLiteral("/lib/unpacked"), runfolders::Layout::BesideProgram},
        {"a folder with neither", tmp.filePath(QStringLiteral("nowhere")), runfolders::Layout::BesideProgram},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The two empty strings stand for XDG variables that are not set. The result is only
        // inspected, not made current.
        const runfolders::Folders f = runfolders::decide(c.programDir, home, QString(), QString());
        EXPECT_EQ(f.layout, c.layout);
        // The paths of the installed layout have a test of their own below, so only the other
        // layout is checked in detail.
        if (c.layout == runfolders::Layout::BesideProgram) {
            EXPECT_EQ(f.data, QStringLiteral("."));
            EXPECT_EQ(f.config, QStringLiteral("./Resources"));
            EXPECT_EQ(f.defaultTakes, QStringLiteral("./ExportAnimation/"));
            // Translations are looked up in the program's own folder, while the three paths above
            // are relative and so depend on the working directory.
            EXPECT_EQ(f.translations, c.programDir);
        }
    }
}

TEST_F(RunFoldersTest, InstalledFoldersAreTheUsersAndTheSharedData)
{
    const QString prefix = installedPrefix();
    // This home need not exist, since the checks compare path texts only.
    const QString home = QStringLiteral("/home/ana");
    // The last two columns are the expected folders. An absolute XDG folder gets the program's
    // name appended, so /xdg/conf becomes /xdg/conf/kinovara; an empty or relative one falls back
    // to .config or .local/state under the home.
    struct Case
    {
        const char* what;
        QString xdgConfig, xdgState, config, state;
    } const cases[] = {
        {"defaults", QString(), QString(), "/home/ana/.config/kinovara", "/home/ana/.local/state/kinovara"},
        {"XDG folders set", "/xdg/conf", "/xdg/state", "/xdg/conf/kinovara", "/xdg/state/kinovara"},
        {"relative XDG folders are ignored", "conf", "state", "/home/ana/.config/kinovara",
         "/home/ana/.local/state/kinovara"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const runfolders::Folders f = runfolders::decide(prefix + QStringLiteral("/bin"), home, c.xdgConfig, c.xdgState);
        ASSERT_EQ(f.layout, runfolders::Layout::Installed);
        // Data, translations and helpers hang on the prefix, the parent of bin, and stay the same
        // whatever the XDG values are.
        EXPECT_EQ(f.data, prefix + QStringLiteral("/share/kinovara"));
        EXPECT_EQ(f.translations, prefix + QStringLiteral("/share/kinovara/translations"));
        EXPECT_EQ(f.helpers, prefix + QStringLiteral("/libexec/kinovara"));
        EXPECT_EQ(f.config, c.config);
        EXPECT_EQ(f.state, c.state);
        // Takes go under the home folder itself, not under an XDG folder, and the path ends with a
        // separator.
        EXPECT_EQ(f.defaultTakes, QStringLiteral("/home/ana/Kinovara/Takes/"));
    }
}

TEST_F(RunFoldersTest, ResourcesResolveToTheDataOrTheUsersFolder)
{
    // Filled by hand instead of through decide(), so that the mapping of names is tested alone and
    // no such folder has to exist.
    runfolders::Folders installed;
    installed.layout = runfolders::Layout::Installed;
    installed.data = QStringLiteral("/usr/share/kinovara");
    installed.config = QStringLiteral("/home/ana/.config/kinovara");
    installed.state = QStringLiteral("/home/ana/.local/state/kinovara");
    installed.defaultTakes = QStringLiteral("/home/ana/Kinovara/Takes/");
    // A default-constructed Folders has to mean the layout beside the program; the besideProgram
    // column depends on it.
    runfolders::Folders beside;  // as the program has it in a build folder

    // Installed, the Resources part of a name is replaced by one of two folders. Images, models
    // and templates go to the shared data: /Resources/Images/play.png becomes
    // /usr/share/kinovara/Images/play.png. The settings files go to the user's config folder, and
    // Video/config.xml keeps its subfolder there. A leading "/" or "./" makes no difference.
    struct Case
    {
        QString name, besideProgram, whenInstalled;
    } const cases[] = {
        {"/Resources/Images/play.png", "./Resources/Images/play.png", "/usr/share/kinovara/Images/play.png"},
        {"./Resources/Images/Daktilune.ico", "./Resources/Images/Daktilune.ico", "/usr/share/kinovara/Images/Daktilune.ico"},
        {"/Resources/Models/ZelkBindActorForFBX.fbx", "./Resources/Models/ZelkBindActorForFBX.fbx",
         "/usr/share/kinovara/Models/ZelkBindActorForFBX.fbx"},
        {"./Resources/Templates/BonesLength/", "./Resources/Templates/BonesLength/",
         "/usr/share/kinovara/Templates/BonesLength/"},
        {"/Resources/config.ini", "./Resources/config.ini", "/home/ana/.config/kinovara/config.ini"},
        {"/Resources/colorConfig.ini", "./Resources/colorConfig.ini", "/home/ana/.config/kinovara/colorConfig.ini"},
        {"/Resources/netcardconfig.json", "./Resources/netcardconfig.json",
         "/home/ana/.config/kinovara/netcardconfig.json"},
        {"./Resources/w9suitmgr.json", "./Resources/w9suitmgr.json", "/home/ana/.config/kinovara/w9suitmgr.json"},
        {"/Resources/Video/config.xml", "./Resources/Video/config.xml", "/home/ana/.config/kinovara/Video/config.xml"},
    };
    // Both layouts are set in turn for each name, so a path remembered from the earlier layout
    // would fail the next check.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        runfolders::setCurrent(beside);
        EXPECT_EQ(resourcePath(c.name), c.besideProgram);
        // Beside the program the log goes into the take folder that is passed in.
        EXPECT_EQ(runfolders::logFolder(QStringLiteral("./ExportAnimation/")), QStringLiteral("./ExportAnimation/"));
        runfolders::setCurrent(installed);
        EXPECT_EQ(resourcePath(c.name), c.whenInstalled);
        EXPECT_EQ(resourcePath8(c.name.toStdString()), c.whenInstalled.toStdString());
    }
    // The loop ends with the installed layout current, and the checks from here on rely on that.
    EXPECT_EQ(ConfigReadWrite::settingsFilePath(), QStringLiteral("/home/ana/.config/kinovara/config.ini"));
    EXPECT_EQ(defaultTakeFolder(), QStringLiteral("/home/ana/Kinovara/Takes/"));
    // Installed, the take folder passed in is ignored and the state folder is used, with a
    // separator added at the end.
    EXPECT_EQ(runfolders::logFolder(QStringLiteral("/takes/")), QStringLiteral("/home/ana/.local/state/kinovara/"));
    // A name outside Resources/ is not the layout's business.
    EXPECT_EQ(runfolders::resolve(QStringLiteral("/tmp/take.RAW")), QStringLiteral("/tmp/take.RAW"));
}

TEST_F(RunFoldersTest, TheFirstStartCopiesTheDefaultsAndLaterStartsKeepTheUsersFiles)
{
    const QString prefix = installedPrefix();
    const QString home = tmp.filePath(QStringLiteral("home"));
    runfolders::setCurrent(runfolders::decide(prefix + QStringLiteral("/bin"), home, QString(), QString()));
    const runfolders::Folders& f = runfolders::current();

    QString error;
    // Not even the home folder exists yet, so the missing parents have to be made as well.
    ASSERT_TRUE(runfolders::prepareUserFolders(&error)) << error.toStdString();
    EXPECT_EQ(readFile(f.config + QStringLiteral("/config.ini")), QByteArray("[Setting]\nLanguage=0\n"));
    EXPECT_EQ(readFile(f.config + QStringLiteral("/netcardconfig.json")), QByteArray("{\"adapters\": []}\n"));
    EXPECT_TRUE(QFileInfo(f.state).isDir());
    EXPECT_FALSE(QFileInfo::exists(f.config + QStringLiteral("/config.ini.new")));
    // The user's copy must be writable by its owner, because changed settings are saved into it.
    EXPECT_TRUE(QFileInfo(f.config + QStringLiteral("/config.ini")).permissions() & QFile::WriteOwner);

    // Language=2 plays the user's own change. The second start has to succeed and keep it; copying
    // the defaults again would bring back Language=0.
    writeFile(f.config + QStringLiteral("/config.ini"), "[Setting]\nLanguage=2\n");
    ASSERT_TRUE(runfolders::prepareUserFolders(&error));
    EXPECT_EQ(readFile(f.config + QStringLiteral("/config.ini")), QByteArray("[Setting]\nLanguage=2\n"));
}

TEST_F(RunFoldersTest, AConfigFolderThatCannotBeMadeIsReported)
{
    const QString prefix = installedPrefix();
    const QString home = tmp.filePath(QStringLiteral("home"));
    // A regular file named .config makes it impossible to create .config/kinovara. Unlike a
    // read-only folder, this also stops a run as root.
    writeFile(home + QStringLiteral("/.config"), "a file where the folder belongs");
    runfolders::setCurrent(runfolders::decide(prefix + QStringLiteral("/bin"), home, QString(), QString()));
    QString error;
    EXPECT_FALSE(runfolders::prepareUserFolders(&error));
    // The message has to name the folder that could not be made, not just say that something
    // failed.
    EXPECT_TRUE(error.contains(QStringLiteral(".config/kinovara"))) << error.toStdString();
}

TEST_F(RunFoldersTest, BesideTheProgramNothingIsPrepared)
{
    // With the default layout there is nothing to copy, so the call must report success and leave
    // the error text empty.
    runfolders::setCurrent(runfolders::Folders());
    QString error;
    EXPECT_TRUE(runfolders::prepareUserFolders(&error));
    EXPECT_TRUE(error.isEmpty());
}

}  // namespace
