#include "platform/DesktopOpen.h"
#include "platform/PerformanceCounter.h"
#include "platform/ProcessList.h"
#include "platform/ProcessMemory.h"
#include "platform/InstanceChannel.h"
#include "platform/SingleInstanceLock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const QString kName = "{07883870-DE20-4725-A1D5-3D161BB90F50}";

TEST(SingleInstanceLock, SecondHolderIsRefusedUntilTheFirstEnds)
{
    QTemporaryDir tmp;
    auto first = std::make_unique<SingleInstanceLock>(kName, tmp.path());
    EXPECT_TRUE(first->tryAcquire());
    EXPECT_TRUE(first->tryAcquire());  // already held
    EXPECT_EQ(first->lockFilePath(), tmp.filePath(kName + ".lock"));

    SingleInstanceLock second(kName, tmp.path());
    EXPECT_FALSE(second.tryAcquire());
    EXPECT_FALSE(second.isHeld());

    SingleInstanceLock other("another-program", tmp.path());
    EXPECT_TRUE(other.tryAcquire());

    first.reset();
    EXPECT_TRUE(second.tryAcquire());
}

// In the shared temporary folder each user has a lock of their own; the lock and the door for
// later starts carry the same user.
TEST(SingleInstanceLock, TheSharedTemporaryFolderHoldsALockForEachUser)
{
    const QString user = QStringLiteral("-%1").arg(::getuid());
    const SingleInstanceLock shared(kName, QDir::tempPath());
    EXPECT_TRUE(shared.lockFilePath().endsWith(user + ".lock")) << shared.lockFilePath().toStdString();
    const InstanceChannel door(kName, QDir::tempPath());
    EXPECT_TRUE(door.socketPath().endsWith(user + ".socket")) << door.socketPath().toStdString();
    QTemporaryDir own;
    EXPECT_FALSE(SingleInstanceLock(kName, own.path()).lockFilePath().contains(user + ".lock"));
}

TEST(SingleInstanceLock, UnusableFolderRefuses)
{
    SingleInstanceLock lock(kName, "/nonexistent/folder/for/locks");
    EXPECT_FALSE(lock.tryAcquire());
}

// Another holder and a lock file that cannot be opened are told apart, the latter with the reason.
TEST(SingleInstanceLock, ResultSaysWhyItIsRefused)
{
    QTemporaryDir tmp;
    SingleInstanceLock first(kName, tmp.path());
    QString reason;
    EXPECT_EQ(first.acquire(&reason), SingleInstanceLock::Result::Acquired);
    SingleInstanceLock second(kName, tmp.path());
    EXPECT_EQ(second.acquire(&reason), SingleInstanceLock::Result::HeldElsewhere);

    SingleInstanceLock missing(kName, "/nonexistent/folder/for/locks");
    EXPECT_EQ(missing.acquire(&reason), SingleInstanceLock::Result::Unavailable);
    EXPECT_FALSE(reason.isEmpty());
    // A folder in the lock file's place (which even root cannot open for writing).
    QTemporaryDir blocked;
    SingleInstanceLock inTheWay(kName, blocked.path());
    ASSERT_TRUE(QDir().mkpath(inTheWay.lockFilePath()));
    reason.clear();
    EXPECT_EQ(inTheWay.acquire(&reason), SingleInstanceLock::Result::Unavailable);
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(inTheWay.isHeld());
}

TEST(SingleInstanceLock, NameCannotLeaveTheFolder)
{
    QTemporaryDir tmp;
    SingleInstanceLock lock("../../etc/evil", tmp.path());
    EXPECT_EQ(QFileInfo(lock.lockFilePath()).absolutePath(), QFileInfo(tmp.path()).absoluteFilePath());
    EXPECT_FALSE(SingleInstanceLock::runtimeFolder().isEmpty());
}

TEST(PerformanceCounter, MonotonicMilliseconds)
{
    EXPECT_EQ(perfCounterFrequency(), 1.0e9);
    const int64_t a = perfCounterTicks();
    const int64_t b = perfCounterTicks();
    EXPECT_GE(b, a);
    const double ms = perfCounterMs();
    EXPECT_GE(ms, double(b) / 1.0e6);
}

TEST(ProcessList, FindsItself)
{
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    ASSERT_GT(n, 0);
    std::string self(exe, size_t(n));
    self = self.substr(self.find_last_of('/') + 1);
    const std::vector<std::string> names = listProcessNames();
    EXPECT_NE(std::find(names.begin(), names.end(), self), names.end());
    EXPECT_TRUE(isProgramRunning(self));
    EXPECT_FALSE(isProgramRunning(self + "x"));
    EXPECT_FALSE(isProgramRunning(""));
}

TEST(ProcessMemory, WorkingSet)
{
    EXPECT_GT(processWorkingSetBytes(), 0u);
    EXPECT_GE(processPeakWorkingSetBytes(), processWorkingSetBytes() / 2);
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 64; ++i)
        blocks.emplace_back(new char[64 * 1024]);
    blocks.clear();
    trimProcessWorkingSet();  // result depends on the allocator's state; must not fail
    SUCCEED();
}

TEST(ExternalProgram, ArgumentsAreNotInterpretedByAShell)
{
    QTemporaryDir tmp;
    EXPECT_FALSE(startExternalProgram(QString(), {}));
    EXPECT_FALSE(startExternalProgram("/nonexistent/program", {}));
    const QString odd = "a; touch injected";
    qint64 pid = 0;
    ASSERT_TRUE(startExternalProgram("touch", {odd}, tmp.path(), &pid));
    EXPECT_GT(pid, 0);
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(tmp.filePath(odd)) && t.elapsed() < 10000)
        QThread::msleep(5);
    EXPECT_TRUE(QFile::exists(tmp.filePath(odd)));
    EXPECT_FALSE(QFile::exists(tmp.filePath("injected")));
}

TEST(DesktopOpen, RejectsMissingTargets)
{
    EXPECT_FALSE(openFolderInDesktop("/nonexistent/folder"));
    EXPECT_FALSE(openFolderInDesktop(QString()));
    EXPECT_FALSE(openUrlInDesktop(QUrl()));
}

}  // namespace

namespace {
TEST(ExternalProgram, CommandTextSplitting)
{
    EXPECT_EQ(splitCommandText("  "), QStringList());
    EXPECT_EQ(splitCommandText("steam -applaunch 250820"), (QStringList{"steam", "-applaunch", "250820"}));
    EXPECT_EQ(splitCommandText("\"/opt/my steam/steam\" a;b $(x)"),
              (QStringList{"/opt/my steam/steam", "a;b", "$(x)"}));
    EXPECT_FALSE(startCommandText(""));
    EXPECT_FALSE(startCommandText("/nonexistent/program --flag"));
}
}  // namespace
