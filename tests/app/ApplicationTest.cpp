// The program as a user starts it: with the simulated router, quitting on its own; a second copy
// while the first runs; a new copy after the first was killed.
#include "AppRun.h"
#include "TakeFileTestSupport.h"

#include "core/SoftwareVersion.h"
#include "core/tables/ResourcePaths.h"
#include "devices/usb/firmware/NodeFirmwareImage.h"
#include "platform/SingleInstanceLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>



TEST(Application, SimulatedStartQuitsCleanlyOnItsOwn)
{
    AppRun run;
    QProcess app;
    QElapsedTimer clock;
    clock.start();
    run.start(app, {QStringLiteral("--simulate"), QStringLiteral("--quit-after-ms"), QStringLiteral("2000")});
    ASSERT_TRUE(app.waitForFinished(30000)) << "still running";
    const QByteArray out = app.readAllStandardOutput();
    const QByteArray err = app.readAllStandardError();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(app.exitCode(), 0) << err.toStdString();
    EXPECT_GE(valueAfter(out, "shown-after-ms"), 0) << out.toStdString();
    EXPECT_GE(valueAfter(out, "quit-done-ms"), 0) << out.toStdString();
    EXPECT_FALSE(err.contains("QThread: Destroyed while thread is still running")) << err.toStdString();
    EXPECT_FALSE(err.contains("ERROR: AddressSanitizer")) << err.toStdString();
    EXPECT_FALSE(err.contains("runtime error")) << err.toStdString();

    // The run log holds the quit steps in order.
    const QStringList logs = QDir(run.dir.filePath("ExportAnimation")).entryList({"*.txt", "*.log"}, QDir::Files);
    ASSERT_FALSE(logs.isEmpty());
    QFile log(run.dir.filePath("ExportAnimation/") + logs.first());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    int at = -1;
    for (const char* step : {"quit: gui timers", "quit: export", "quit: pose timer", "quit: network", "quit: recording",
                             "quit: recorder thread", "quit: actors", "quit: udp socket", "quit: context",
                             "quit: done"}) {
        const int next = text.indexOf(step);
        EXPECT_GT(next, at) << step << "\n" << text.toStdString();
        at = next;
    }
}

TEST(Application, OneCopyAtATime)
{
    AppRun run;
    QProcess first;
    run.start(first, {QStringLiteral("--simulate"), QStringLiteral("--quit-after-ms"), QStringLiteral("20000")});
    ASSERT_TRUE(first.waitForReadyRead(20000)) << first.readAllStandardError().toStdString();

    QProcess second;
    run.start(second, {QStringLiteral("--simulate")});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    // How fast the refusal is (within 1 s) is measured by bench/app, not here.
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());

    // A take opened from the file manager while the program runs: the second start hands it over
    // and ends; the running window opens it (a take from outside is copied into the take folder).
    ASSERT_TRUE(QDir().mkpath(run.dir.filePath(QStringLiteral("elsewhere"))));
    ASSERT_TRUE(writeSampleTake(run.dir.filePath(QStringLiteral("elsewhere/handed over.RAW")), 200));
    QProcess withTake;
    withTake.setProcessEnvironment(run.env);
    withTake.setWorkingDirectory(run.dir.filePath(QStringLiteral("elsewhere")));
    QElapsedTimer handOver;
    handOver.start();
    withTake.start(QStringLiteral(KINO_APP), {QStringLiteral("handed over.RAW")});
    ASSERT_TRUE(withTake.waitForFinished(30000));
    EXPECT_EQ(withTake.exitCode(), 0) << withTake.readAllStandardError().toStdString();
    EXPECT_LT(handOver.elapsed(), 15000);
    const QString copied = run.dir.filePath(QStringLiteral("ExportAnimation/handed over.RAW"));
    QElapsedTimer opening;
    opening.start();
    while (!QFile::exists(copied) && opening.elapsed() < 20000)
        first.waitForFinished(50);
    EXPECT_TRUE(QFile::exists(copied)) << first.readAllStandardError().toStdString();

    // Killed without a chance to clean up: the next copy starts all the same.
    // (A killed process can take seconds to be torn down on a busy machine; the bounds here only
    // keep a hang from stalling the run.)
    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(30000));
    // Killed, its exit code says nothing: what it reported while it ran is on its error stream.
    const QByteArray firstErrors = first.readAllStandardError();
    EXPECT_FALSE(firstErrors.contains("Sanitizer:") || firstErrors.contains("runtime error:"))
        << firstErrors.right(4000).toStdString();
    QProcess third;
    run.start(third, {QStringLiteral("--simulate"), QStringLiteral("--quit-after-ms"), QStringLiteral("0")});
    ASSERT_TRUE(third.waitForFinished(30000));
    EXPECT_EQ(third.exitCode(), 0);
    EXPECT_GE(valueAfter(third.readAllStandardOutput(), "shown-after-ms"), 0);
}

// A later start whose take is not taken says why on its error stream and fails at once: a missing
// file (refused by the later start itself, the running copy is not asked) and a damaged one
// (refused by the running copy, which has its answer at once).
TEST(Application, ASecondStartWhoseTakeIsNotTakenFailsWithTheReason)
{
    AppRun run;
    QProcess first;
    run.start(first, {QStringLiteral("--simulate"), QStringLiteral("--quit-after-ms"), QStringLiteral("60000")});
    ASSERT_TRUE(first.waitForReadyRead(20000)) << first.readAllStandardError().toStdString();
    ASSERT_TRUE(writeBytesTo(run.dir.filePath(QStringLiteral("damaged.RAW")), QByteArray(3000, 'x')));
    const struct
    {
        const char* take;
        const char* says;
    } cases[] = {
        {"missing.RAW", "does not exist"},
        {"damaged.RAW", "damaged.RAW"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.take);
        QProcess second;
        QElapsedTimer clock;
        clock.start();
        run.start(second, {QString::fromLatin1(c.take)});
        ASSERT_TRUE(second.waitForFinished(30000));
        const QByteArray err = second.readAllStandardError();
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 1) << err.toStdString();
        EXPECT_TRUE(err.contains("did not take")) << err.toStdString();
        EXPECT_TRUE(err.contains(c.says)) << err.toStdString();
    }
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished(30000);
}

// Without $XDG_RUNTIME_DIR the lock lies in a folder of the temporary folder. One that another user
// made first (here: one open to others, or another user's when the test runs as root), with a lock
// and a listening socket in it, is refused with a message: the start sends nothing there.
TEST(Application, ASquattedLockFolderIsRefusedAndNothingIsSentThere)
{
    AppRun run;
    const QString shared = run.dir.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    run.env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    run.env.insert(QStringLiteral("TMPDIR"), shared);
    const QString squatted = shared + QStringLiteral("/kinovara-%1").arg(::getuid());
    ASSERT_TRUE(QDir().mkpath(squatted));
    const QByteArray place = QFile::encodeName(squatted);
    ASSERT_EQ(::chmod(place.constData(), 0777), 0);
    const SingleInstanceLock held(QString::fromStdWString(InstanceMutexName), squatted);
    QFile lockFile(held.lockFilePath());
    ASSERT_TRUE(lockFile.open(QIODevice::WriteOnly));
    ASSERT_EQ(::flock(lockFile.handle(), LOCK_EX | LOCK_NB), 0);
    QString socketPath = held.lockFilePath();
    socketPath.replace(QStringLiteral(".lock"), QStringLiteral(".socket"));
    QLocalServer squatter;
    ASSERT_TRUE(squatter.listen(socketPath));
    if (::geteuid() == 0)
        ASSERT_EQ(::chown(place.constData(), 65534, 65534), 0);
    ASSERT_TRUE(writeSampleTake(run.dir.filePath(QStringLiteral("private.RAW")), 20));

    QProcess app;
    run.start(app, {QStringLiteral("private.RAW")});
    ASSERT_TRUE(app.waitForFinished(30000));
    const QByteArray err = app.readAllStandardError();
    EXPECT_EQ(app.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(place)) << err.toStdString();
    EXPECT_TRUE(err.contains("not used")) << err.toStdString();
    QCoreApplication::processEvents();
    EXPECT_FALSE(squatter.hasPendingConnections());
    EXPECT_EQ(valueAfter(app.readAllStandardOutput(), "shown-after-ms"), -1);
}

// A start whose instance lock cannot be made says why on the error stream and fails; it opens no
// window.
TEST(Application, UnusableLockFolderFailsWithAReason)
{
    AppRun run;
    // A folder where the lock file belongs: not even root can open it for writing.
    const SingleInstanceLock lock(QString::fromStdWString(InstanceMutexName), run.dir.filePath(QStringLiteral("run")));
    ASSERT_TRUE(QDir().mkpath(lock.lockFilePath()));
    QProcess app;
    run.start(app, {QStringLiteral("--simulate"), QStringLiteral("--quit-after-ms"), QStringLiteral("0")});
    ASSERT_TRUE(app.waitForFinished(30000));
    const QByteArray err = app.readAllStandardError();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("instance lock")) << err.toStdString();
    EXPECT_TRUE(err.contains(QFile::encodeName(lock.lockFilePath()))) << err.toStdString();
    EXPECT_EQ(valueAfter(app.readAllStandardOutput(), "shown-after-ms"), -1);
}

// `--check-firmware FILE` judges a node firmware image without opening a window: the verdict and
// its reason on one line, exit code 0 for a valid image and 1 for a refused one.
TEST(Application, ChecksAFirmwareImage)
{
    AppRun run;
    const QByteArray image = nodefw::buildImage(nodefw::packVersion(1, 2, 41), QByteArray(1000, '\x5a'), {});
    const struct
    {
        const char* name;
        QByteArray bytes;
        int exitCode;
        const char* says;
    } cases[] = {
        {"good.bin", image, 0, "valid: firmware 1.2.41"},
        {"cut.bin", image.left(900), 1, "refused: the header names 1000 body bytes"},
        {"text.txt", QByteArray("hello"), 1, "refused: shorter than"},
    };
    for (const auto& c : cases) {
        QFile file(run.dir.filePath(QString::fromLatin1(c.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        QProcess app;
        run.start(app, {QStringLiteral("--check-firmware"), file.fileName()});
        ASSERT_TRUE(app.waitForFinished(30000));
        const QByteArray out = app.readAllStandardOutput();
        EXPECT_EQ(app.exitCode(), c.exitCode) << c.name << out.toStdString();
        EXPECT_TRUE(out.contains(c.says)) << c.name << ": " << out.toStdString();
    }
    QProcess folder;
    run.start(folder, {QStringLiteral("--check-firmware"), run.dir.path()});
    ASSERT_TRUE(folder.waitForFinished(30000));
    EXPECT_EQ(folder.exitCode(), 1);
    EXPECT_TRUE(folder.readAllStandardOutput().contains("refused: a folder"));
}

// The command line as Linux programs have it: --help and --version answer and end with 0, a
// mistake says the usage line and ends with 2, and a start without a display says so and ends
// with 1 instead of Qt's abort.
TEST(Application, CommandLineConventions)
{
    const struct
    {
        QStringList args;
        bool withoutDisplay;
        int exitCode;
        QByteArray out, err;
    } cases[] = {
        {{"--help"}, false, 0, "--simulate-suits N", ""},
        {{"--version"}, false, 0, QByteArray::fromStdString(getSoftwareTitle()) + "\n", ""},
        {{"--bogus"}, false, 2, "", "Usage: kinovara"},
        {{"--simulate", "2"}, false, 2, "", "--simulate-suits 2"},
        {{"--simulate"}, true, 1, "", "DISPLAY"},
        {{"--help"}, true, 0, "--simulate ", ""},
    };
    AppRun run;
    const QProcessEnvironment withDisplay = run.env;
    for (const auto& c : cases) {
        run.env = withDisplay;
        if (c.withoutDisplay)
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                run.env.remove(QLatin1String(name));
        QProcess app;
        run.start(app, c.args);
        ASSERT_TRUE(app.waitForFinished(30000));
        const QByteArray out = app.readAllStandardOutput();
        const QByteArray err = app.readAllStandardError();
        const std::string label = c.args.join(' ').toStdString() + (c.withoutDisplay ? " (no display)" : "");
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << label;
        EXPECT_EQ(app.exitCode(), c.exitCode) << label << err.toStdString();
        EXPECT_TRUE(out.contains(c.out)) << label << out.toStdString();
        EXPECT_TRUE(err.contains(c.err)) << label << err.toStdString();
    }
}
