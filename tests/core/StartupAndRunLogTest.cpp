#include "SettingsFixture.h"

#include "core/ConfigWriteSession.h"
#include "core/DebugOutputLog.h"
#include "core/FaultLog.h"
#include "core/MakerAddresses.h"
#include "core/GlobalContext.h"
#include "core/StartupSettings.h"
#include "core/tables/ResourcePaths.h"

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class StartupTest : public SettingsFixture
{
protected:
    QString savedTakeFolder;
    void SetUp() override
    {
        SettingsFixture::SetUp();
        savedTakeFolder = TakeFolder();
    }
    void TearDown() override
    {
        setTakeFolder(savedTakeFolder);
        SettingsFixture::TearDown();
    }
};

TEST_F(StartupTest, TakeFolderDefaultWhenAbsentOrEmpty)
{
    EXPECT_EQ(readTakeFolderSetting(), QString("./ExportAnimation/"));
    useFreshIni();
    writeIni("[ExportPath]\nAnimation=\n");
    EXPECT_EQ(readTakeFolderSetting(), QString("./ExportAnimation/"));
    useFreshIni();
    writeIni("[ExportPath]\nAnimation=/data/takes\n");
    EXPECT_EQ(readTakeFolderSetting(), QString("/data/takes"));
}

TEST_F(StartupTest, LoadTakeFolderCreatesTheFolder)
{
    const QString folder = dir.filePath("deep/takes");
    writeIni(QByteArray("[ExportPath]\nAnimation=") + folder.toUtf8() + "\n");
    EXPECT_TRUE(loadTakeFolder());
    EXPECT_TRUE(QDir(folder).exists());
    // Files named in the take folder land inside it, with or without a trailing separator.
    DebugOutputLog log;
    EXPECT_EQ(QFileInfo(log.path()).absolutePath(), QFileInfo(folder).absoluteFilePath());
    EXPECT_TRUE(log.isOpen());
    EXPECT_TRUE(QFile::exists(folder + "/run.log"));
}

// Every reader of the settings file reads the non-ASCII texts the settings writer stores (UTF-8).
// Each case gets a file of its own: Qt shares one parse of a file between its readers.
TEST_F(StartupTest, NonAsciiTextsReadBackAsWritten)
{
    struct Case
    {
        const char* group;
        const char* key;
        QString value;
        std::function<QString()> read;
    };
    const Case cases[] = {
        {"ExportPath", "Animation", QStringLiteral("/data/动作/テイク/"), [] { return readTakeFolderSetting(); }},
        {"SteamVR", "autoBootCmd", QStringLiteral("/opt/虚拟/vr-start"),
         [] { return ConfigReadWrite().getSteamVRAutoBootCmd(); }},
        {"MakerAddress", "DownloadPage", QStringLiteral("http://example.invalid/下载"),
         [] { return MakerAddresses::downloadPage(); }},
    };
    for (const Case& c : cases) {
        useFreshIni();
        writeIni(QByteArray("[") + c.group + "]\n" + c.key + "=" + c.value.toUtf8() + "\n");
        EXPECT_EQ(c.read(), c.value) << c.key;
    }

    // What the writer stores reads back the same way.
    useFreshIni();
    ConfigWriteSession session;
    session.setValue("ExportPath/Animation", cases[0].value);
    ASSERT_TRUE(session.commit());
    EXPECT_TRUE(readIni().contains(cases[0].value.toUtf8()));
}

// The node firmware server is reached over https only; any other address offers no online update.
TEST_F(StartupTest, FirmwareServerAddress)
{
    const struct
    {
        const char* value;
        const char* url;  // empty: none
    } cases[] = {
        {"", ""},
        {"https://fw.example.net/", "https://fw.example.net/KD3410R2.txt"},
        {"https://fw.example.net/nodes", "https://fw.example.net/nodes/KD3410R2.txt"},
        {"http://fw.example.net", ""},
        {"ftp://fw.example.net", ""},
        {"fw.example.net", ""},
        {"https://", ""},
    };
    for (const auto& c : cases) {
        useFreshIni();
        writeIni(QByteArray("[MakerAddress]\nFirmwareServer=") + c.value + "\n");
        EXPECT_EQ(MakerAddresses::firmwareVersionTextUrl().toString(), QString::fromLatin1(c.url)) << c.value;
    }
    useFreshIni();
    EXPECT_FALSE(MakerAddresses::firmwareVersionTextUrl().isValid());
}

// With no language stored, the locale decides (zh Chinese, ja Japanese, anything else English);
// the first start stores it, and a stored language wins over the locale afterwards.
TEST_F(StartupTest, LanguageSetting)
{
    const struct
    {
        const char* locale;
        int language;
    } locales[] = {{"zh_CN.UTF-8", 0}, {"zh_TW", 0}, {"zh", 0},         {"ja_JP.UTF-8", 2}, {"ja", 2},
                   {"en_US.UTF-8", 1}, {"de_DE@euro", 1}, {"C.UTF-8", 1}, {"POSIX", 1},         {"", 1}};
    for (const auto& c : locales)
        EXPECT_EQ(languageForLocale(QString::fromLatin1(c.locale)), c.language) << c.locale;

    const QByteArray saved = qgetenv("LC_ALL");
    qputenv("LC_ALL", "ja_JP.UTF-8");
    EXPECT_EQ(languageFromEnvironment(), 2);
    EXPECT_EQ(readLanguageSetting(), 2);  // not stored: read, not written
    writeIni("[Setting]\nLanguage=1\n");
    EXPECT_EQ(settleStartLanguage(), 1);  // stored: the locale does not change it
    useFreshIni();
    EXPECT_EQ(settleStartLanguage(), 2);
    qputenv("LC_ALL", "zh_CN.UTF-8");
    EXPECT_EQ(readLanguageSetting(), 2);  // stored by the first start
    saved.isNull() ? qunsetenv("LC_ALL") : qputenv("LC_ALL", saved);

    writeIni("[Setting]\nLanguage=2\n");
    EXPECT_EQ(readLanguageSetting(), 2);
    EXPECT_EQ(translationFileForLanguage(0), QString());
    EXPECT_EQ(translationFileForLanguage(1), QString("kinovara_en.qm"));
    EXPECT_EQ(translationFileForLanguage(2), QString("kinovara_ja.qm"));
    EXPECT_EQ(translationFileForLanguage(3), QString());
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// Each start keeps the earlier runs' logs, the newest as run.1.log, up to KeptRuns of them.
TEST(DebugOutputLogTest, EarlierRunsAreKeptRotated)
{
    QTemporaryDir tmp;
    {
        QFile old(tmp.filePath("run.log"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("left from an earlier run\n");
    }
    {
        DebugOutputLog log(tmp.path(), nullptr);  // no trailing separator
        EXPECT_TRUE(log.isOpen());
        EXPECT_FALSE(log.isShared());
        EXPECT_EQ(log.path(), tmp.path() + "/run.log");
        log.appendLine("second run");
    }
    EXPECT_EQ(fileBytes(tmp.filePath("run.1.log")), QByteArray("left from an earlier run\n"));
    EXPECT_TRUE(fileBytes(tmp.filePath("run.log")).endsWith("second run\n"));
    for (int run = 3; run <= DebugOutputLog::KeptRuns + 3; ++run) {
        DebugOutputLog log(tmp.path(), nullptr);
        log.appendLine(QStringLiteral("run %1").arg(run));
    }
    // The newest runs only, in order; nothing past the last kept one.
    const int last = DebugOutputLog::KeptRuns + 3;
    EXPECT_TRUE(fileBytes(tmp.filePath("run.log")).endsWith(QStringLiteral("run %1\n").arg(last).toUtf8()));
    for (int back = 1; back <= DebugOutputLog::KeptRuns; ++back)
        EXPECT_TRUE(fileBytes(DebugOutputLog::earlierRunPath(tmp.path(), back))
                        .endsWith(QStringLiteral("run %1\n").arg(last - back).toUtf8()))
            << back;
    EXPECT_FALSE(QFile::exists(DebugOutputLog::earlierRunPath(tmp.path(), DebugOutputLog::KeptRuns + 1)));
}

// A second copy started while the first still writes renames nothing; both append whole lines and
// the file holds no NUL byte.
TEST(DebugOutputLogTest, TwoWritersAtOnceNeitherRotateNorOverwrite)
{
    QTemporaryDir tmp;
    DebugOutputLog first(tmp.path(), nullptr);
    first.appendLine("first copy, line 1");
    DebugOutputLog second(tmp.path(), nullptr);
    EXPECT_TRUE(second.isShared());
    EXPECT_FALSE(QFile::exists(tmp.filePath("run.1.log")));
    second.appendLine("second copy");
    first.appendLine("first copy, line 2");
    const QByteArray bytes = fileBytes(tmp.filePath("run.log"));
    EXPECT_FALSE(bytes.contains('\0'));
    EXPECT_TRUE(bytes.contains("first copy, line 1\n"));
    EXPECT_TRUE(bytes.contains("second copy\n"));
    EXPECT_TRUE(bytes.contains("first copy, line 2\n"));
}

// The log deleted while the program runs, alone or with its folder (the take folder, when run
// beside the program): the next line makes it again once the folder is there again.
TEST(DebugOutputLogTest, ALogDeletedWhileRunningIsMadeAgain)
{
    QTemporaryDir tmp;
    const QString folder = tmp.filePath("takes");
    ASSERT_TRUE(QDir().mkpath(folder));
    DebugOutputLog log(folder, nullptr);
    log.appendLine("before");
    ASSERT_TRUE(QFile::remove(folder + "/run.log"));
    log.appendLine("after the file was deleted");
    QByteArray bytes = fileBytes(folder + "/run.log");
    EXPECT_TRUE(bytes.startsWith("run log made again")) << bytes.toStdString();
    EXPECT_TRUE(bytes.endsWith("\nafter the file was deleted\n")) << bytes.toStdString();

    ASSERT_TRUE(QDir(folder).removeRecursively());
    log.appendLine("while the folder is gone");  // nowhere to go, and no folder is made for it
    EXPECT_FALSE(QFileInfo::exists(folder));
    ASSERT_TRUE(QDir().mkpath(folder));
    log.appendLine("the folder is back");
    bytes = fileBytes(folder + "/run.log");
    EXPECT_TRUE(bytes.startsWith("run log made again")) << bytes.toStdString();
    EXPECT_TRUE(bytes.endsWith("\nthe folder is back\n")) << bytes.toStdString();
    EXPECT_FALSE(bytes.contains("while the folder is gone"));
}

// The take folder renamed: the moved log says where the lines go on, and they go on at the log's
// own path once a folder is there again (the recorder makes the take folder again).
TEST(DebugOutputLogTest, ALogMovedAwayWithItsFolderFollowsItsPath)
{
    QTemporaryDir tmp;
    const QString folder = tmp.filePath("takes");
    const QString renamed = tmp.filePath("archive");
    ASSERT_TRUE(QDir().mkpath(folder));
    DebugOutputLog log(folder, nullptr);
    log.appendLine("before");
    ASSERT_TRUE(QDir().rename(folder, renamed));
    log.appendLine("while the folder is away");  // no folder at the path: the moved file takes it
    EXPECT_FALSE(QFileInfo::exists(folder));
    ASSERT_TRUE(QDir().mkpath(folder));
    log.appendLine("the take folder is back");
    const QByteArray moved = fileBytes(renamed + "/run.log");
    EXPECT_TRUE(moved.contains("\nbefore\n")) << moved.toStdString();
    EXPECT_TRUE(moved.contains("continued in " + (folder + "/run.log").toUtf8())) << moved.toStdString();
    EXPECT_FALSE(moved.contains("the take folder is back"));
    const QByteArray bytes = fileBytes(folder + "/run.log");
    EXPECT_TRUE(bytes.startsWith("run log made again: the file was moved away")) << bytes.toStdString();
    EXPECT_TRUE(bytes.endsWith("\nthe take folder is back\n")) << bytes.toStdString();
}

TEST(DebugOutputLogTest, UnusableFolderLeavesTheLogClosed)
{
    QTemporaryDir tmp;
    DebugOutputLog missing(tmp.filePath("no/such/folder/"), nullptr);
    EXPECT_FALSE(missing.isOpen());
    if (::geteuid() != 0) {  // root writes into read-only folders
        const QString ro = tmp.filePath("ro");
        QDir().mkpath(ro);
        ::chmod(QFile::encodeName(ro).constData(), 0555);
        DebugOutputLog log(ro, nullptr);
        EXPECT_FALSE(log.isOpen());
        EXPECT_FALSE(QFile::exists(ro + "/run.log"));
        ::chmod(QFile::encodeName(ro).constData(), 0755);
    }
}

// Something other than a regular file named run.log (a FIFO nobody writes into, a folder) is left
// alone and the run goes without a log, at once: nothing waits for a writer of the FIFO.
TEST(DebugOutputLogTest, ARunLogThatIsNoRegularFileIsLeftAloneWithoutWaiting)
{
    const struct
    {
        const char* what;
        std::function<bool(const QByteArray&)> make;
    } cases[] = {
        {"a FIFO", [](const QByteArray& path) { return ::mkfifo(path.constData(), 0644) == 0; }},
        {"a folder", [](const QByteArray& path) { return ::mkdir(path.constData(), 0755) == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir tmp;
        const QByteArray path = QFile::encodeName(tmp.filePath("run.log"));
        ASSERT_TRUE(c.make(path));
        auto opened = std::async(std::launch::async, [&tmp] {
            DebugOutputLog log(tmp.path(), nullptr);
            log.appendLine(QStringLiteral("a line"));
            return log.isOpen();
        });
        if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << "the log waits for a writer of the FIFO";
            const int writer = ::open(path.constData(), O_WRONLY | O_NONBLOCK);  // lets it go on
            opened.wait();
            if (writer >= 0)
                ::close(writer);
            continue;
        }
        EXPECT_FALSE(opened.get());
        struct stat info {};
        ASSERT_EQ(::lstat(path.constData(), &info), 0) << "it was moved";
        EXPECT_FALSE(S_ISREG(info.st_mode));
        EXPECT_FALSE(QFile::exists(DebugOutputLog::earlierRunPath(tmp.path(), 1)));
    }
}

TEST(DebugOutputLogTest, LinesThroughTheContextReachTheFile)
{
    QTemporaryDir tmp;
    GlobalContext* context = GlobalContext::instance();
    {
        DebugOutputLog log(tmp.path(), nullptr);
        writeRunLogLine("before the log is registered");
        context->setDebugOutputLog(&log);
        writeRunLogLine("first");
        writeRunLogLine("zweite Zeile");
        context->setDebugOutputLog(nullptr);
    }
    const QByteArray bytes = fileBytes(tmp.filePath("run.log"));
    EXPECT_TRUE(bytes.startsWith("run started "));
    EXPECT_TRUE(bytes.endsWith("\nfirst\nzweite Zeile\n")) << bytes.toStdString();
    EXPECT_FALSE(bytes.contains("before the log is registered"));
}

}  // namespace

namespace {

// Every fault of the fault list reaches the run log, and the log of a run whose command port was
// held stays readable after the next start (as run.1.log), naming the port.
TEST(DebugOutputLogTest, FaultsReachTheLogAndOutliveTheNextStart)
{
    QTemporaryDir tmp;
    GlobalContext* context = GlobalContext::instance();
    {
        DebugOutputLog log(tmp.path(), nullptr);
        context->setDebugOutputLog(&log);
        FaultLog faults;
        FaultReport port;
        port.key = QStringLiteral("port:command:5002");
        port.subject = QStringLiteral("Calibration command port 5002 (UDP) cannot be bound");
        port.reason = QStringLiteral("The bound address is already in use");
        reportFault(port);
        QCoreApplication::processEvents();
        reportFault(port);  // again
        QCoreApplication::processEvents();
        reportFaultEnded(QStringLiteral("port:command:"));
        QCoreApplication::processEvents();
        context->setDebugOutputLog(nullptr);
    }
    DebugOutputLog next(tmp.path(), nullptr);
    const QByteArray earlier = fileBytes(DebugOutputLog::earlierRunPath(tmp.path(), 1));
    EXPECT_TRUE(earlier.contains("fault: Calibration command port 5002 (UDP) cannot be bound: The bound address")) << earlier.toStdString();
    EXPECT_TRUE(earlier.contains("fault again (2 times in all): Calibration command port 5002"));
    EXPECT_TRUE(earlier.contains("fault ended: Calibration command port 5002"));
}

}  // namespace
