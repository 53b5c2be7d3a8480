// The program as a user starts it: with the simulated router, quitting on its own; a second copy
// while the first runs; a new copy after the first was killed.
#include "AppRun.h"

#include "core/tables/ResourcePaths.h"
#include "devices/usb/firmware/NodeFirmwareImage.h"
#include "platform/SingleInstanceLock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>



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
    EXPECT_EQ(second.exitCode(), 0);
    // How fast the refusal is (within 1 s) is measured by bench/app, not here.
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());

    // Killed without a chance to clean up: the next copy starts all the same.
    // (A killed process can take seconds to be torn down on a busy machine; the bounds here only
    // keep a hang from stalling the run.)
    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(30000));
    QProcess third;
    run.start(third, {QStringLiteral("--simulate"), QStringLiteral("--quit-after-ms"), QStringLiteral("0")});
    ASSERT_TRUE(third.waitForFinished(30000));
    EXPECT_EQ(third.exitCode(), 0);
    EXPECT_GE(valueAfter(third.readAllStandardOutput(), "shown-after-ms"), 0);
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
