/*
 * Exercises the platform helpers against the real system: lock files, the runtime folder, the
 * clock, the process list, process memory and the starting of programs. The lock tests work mostly
 * in temporary folders, and the fallback test redirects the environment and puts it back at its
 * end. That test also ties the lock to the instance channel, which must settle on the same folder
 * and refuse it in the same cases. Where a case needs another user's folder, it runs only as root.
 */
#include "platform/DesktopOpen.h"
#include "platform/PerformanceCounter.h"
#include "platform/ProcessList.h"
#include "platform/ProcessMemory.h"
#include "platform/InstanceChannel.h"
#include "platform/SingleInstanceLock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The name goes into file names unchanged: the lock file is this text plus .lock and the channel's
// socket is this text plus .socket.
const QString kName = "{07883870-DE20-4725-A1D5-3D161BB90F50}";

TEST(SingleInstanceLock, SecondHolderIsRefusedUntilTheFirstEnds)
{
    QTemporaryDir tmp;
    auto first = std::make_unique<SingleInstanceLock>(kName, tmp.path());
    EXPECT_TRUE(first->tryAcquire());
    EXPECT_TRUE(first->tryAcquire());  // already held
    EXPECT_EQ(first->lockFilePath(), tmp.filePath(kName + ".lock"));

    SingleInstanceLock second(kName, tmp.path());
    // Both holders live in this one process, so the lock has to tell objects apart; a lock owned
    // by the process as a whole, such as fcntl's F_SETLK, would let the second one in.
    EXPECT_FALSE(second.tryAcquire());
    EXPECT_FALSE(second.isHeld());

    // Another name means another lock file, so programs sharing a folder do not block each other.
    SingleInstanceLock other("another-program", tmp.path());
    EXPECT_TRUE(other.tryAcquire());

    // Destroying the holder releases the lock, and an object refused earlier can simply try again.
    first.reset();
    EXPECT_TRUE(second.tryAcquire());
}

// The environment of one test: set or unset for its duration, restored after.
struct EnvironmentVariable
{
    QByteArray name, saved;
    // qgetenv() gives an empty array both for an unset variable and for one set to nothing; this
    // flag lets the destructor restore the right one of the two.
    bool wasSet;
    explicit EnvironmentVariable(const char* n) : name(n), saved(qgetenv(n)), wasSet(qEnvironmentVariableIsSet(n)) {}
    ~EnvironmentVariable()
    {
        if (wasSet)
            qputenv(name.constData(), saved);
        else
            qunsetenv(name.constData());
    }
};

// What lstat() may find where the fallback folder belongs, and whether it is used.
TEST(SingleInstanceLock, OnlyAFolderOfTheUsersAloneHoldsTheLock)
{
    const uid_t me = 1000;
    // The stat results are made up by hand, so cases such as a folder of root's can be tested by
    // any user and without touching the disk.
    const struct
    {
        const char* what;
        mode_t mode;
        uid_t owner;
        const char* says;  // empty: used
    } cases[] = {
        {"the user's own folder, mode 0700", S_IFDIR | 0700, me, ""},
        {"another user's folder", S_IFDIR | 0700, 1001, "owned by user id 1001"},
        {"root's folder", S_IFDIR | 0700, 0, "owned by user id 0"},
        {"a folder others may enter", S_IFDIR | 0755, me, "mode 0755"},
        {"a folder the group may write", S_IFDIR | 0770, me, "mode 0770"},
        {"a sticky, world-writable folder", S_IFDIR | 01777, me, "mode 1777"},
        {"a folder the user cannot enter", S_IFDIR | 0600, me, "mode 0600"},
        {"a symbolic link", S_IFLNK | 0777, me, "symbolic link"},
        {"a regular file", S_IFREG | 0700, me, "not a folder"},
        {"a socket", S_IFSOCK | 0700, me, "not a folder"},
    };
    // Only a real folder, owned by the user, with mode exactly 0700 passes: 0755 and 0770 give too
    // much, 0600 lacks the right to enter. Each refusal has to name the path as well as the cause.
    for (const auto& c : cases) {
        struct stat found = {};
        found.st_mode = c.mode;
        found.st_uid = c.owner;
        const QString fault = SingleInstanceLock::privateFolderFault(QStringLiteral("/tmp/kinovara-1000"), found, me);
        if (*c.says == 0) {
            EXPECT_TRUE(fault.isEmpty()) << c.what << ": " << fault.toStdString();
        } else {
            EXPECT_TRUE(fault.contains(QLatin1String(c.says))) << c.what << ": " << fault.toStdString();
            EXPECT_TRUE(fault.contains(QLatin1String("/tmp/kinovara-1000"))) << c.what;
            EXPECT_TRUE(fault.contains(QLatin1String("not used"))) << c.what;
        }
    }
}

// Without $XDG_RUNTIME_DIR the lock lies in a folder of the temporary folder made for the user
// alone; one found there that is not the user's alone is refused with the reason, never used.
TEST(SingleInstanceLock, TheFallbackFolderIsTheUsersAloneOrRefused)
{
    // These must be constructed before the variables are changed below, because the constructors
    // take the values to restore.
    EnvironmentVariable runtime("XDG_RUNTIME_DIR"), temporary("TMPDIR");
    QTemporaryDir shared;
    // This is the usual mode of /tmp: anyone may create entries, but only the owner may remove
    // them.
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(shared.path()));
    const QString fallback = SingleInstanceLock::fallbackRuntimeFolder();
    ASSERT_EQ(QFileInfo(fallback).absolutePath(), QFileInfo(shared.path()).absoluteFilePath());
    const QByteArray place = QFile::encodeName(fallback);

    // Made when missing, with mode 0700 whatever the mask; found again the next time.
    const mode_t mask = ::umask(0077 ^ 0777);
    QString error;
    // The mask in force here is 0077 ^ 0777 = 0700, which strips the owner's own bits. A plain
    // mkdir() with 0700 would leave mode 0000, so the mode has to be set independently of the
    // mask.
    EXPECT_EQ(SingleInstanceLock::runtimeFolder(&error), fallback) << error.toStdString();
    ::umask(mask);
    struct stat found = {};
    // lstat() does not follow links, so the checks below describe the entry itself.
    ASSERT_EQ(::lstat(place.constData(), &found), 0);
    EXPECT_TRUE(S_ISDIR(found.st_mode));
    EXPECT_EQ(found.st_mode & 07777, mode_t(0700));
    EXPECT_EQ(found.st_uid, ::getuid());
    EXPECT_EQ(SingleInstanceLock::runtimeFolder(&error), fallback) << error.toStdString();
    {
        // With no folder given, the lock and the channel both fall back to the runtime folder. The
        // block ends the lock's life before the folder is tampered with below.
        SingleInstanceLock lock(kName);
        EXPECT_EQ(lock.lockFilePath(), QDir(fallback).filePath(kName + ".lock"));
        EXPECT_TRUE(lock.tryAcquire());
        EXPECT_EQ(InstanceChannel(kName).socketPath(), QDir(fallback).filePath(kName + ".socket"));
    }

    // Made by someone else before the user's first start.
    QTemporaryDir elsewhere;
    // Expects the unsuitable entry to be in place already. It then checks that the folder lookup,
    // the lock and the channel all refuse it, and that the lock passes on the lookup's reason word
    // for word.
    const auto squat = [&](const char* what) {
        SCOPED_TRACE(what);
        error.clear();
        EXPECT_TRUE(SingleInstanceLock::runtimeFolder(&error).isEmpty());
        EXPECT_TRUE(error.contains(fallback)) << error.toStdString();
        SingleInstanceLock refused(kName);
        QString reason;
        EXPECT_EQ(refused.acquire(&reason), SingleInstanceLock::Result::Unavailable);
        EXPECT_EQ(reason, error);
        EXPECT_TRUE(InstanceChannel(kName).socketPath().isEmpty());
    };
    ASSERT_EQ(::chmod(place.constData(), 0755), 0);
    squat("a folder others may enter");
    ASSERT_TRUE(QDir(fallback).removeRecursively());
    // The link's target is a temporary folder of the user's own with mode 0700, which would be
    // accepted if the link were followed; the refusal must come from the link itself.
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.path()).constData(), place.constData()), 0);
    squat("a link to a folder of the user's");
    // unlink() removes the link and leaves its target alone.
    ASSERT_EQ(::unlink(place.constData()), 0);
    if (::geteuid() == 0) {
        // Another user's folder with a lock and a socket in it.
        ASSERT_EQ(::mkdir(place.constData(), 0700), 0);
        // chown() to another user needs root. The mode is 0700, so the owner is the only thing
        // wrong with this folder.
        ASSERT_EQ(::chown(place.constData(), 65534, 65534), 0);
        squat("another user's folder");
    }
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
    // Cleared so that the reason left by the previous refusal cannot satisfy the check below.
    reason.clear();
    EXPECT_EQ(inTheWay.acquire(&reason), SingleInstanceLock::Result::Unavailable);
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(inTheWay.isHeld());
}

TEST(SingleInstanceLock, NameCannotLeaveTheFolder)
{
    QTemporaryDir tmp;
    SingleInstanceLock lock("../../etc/evil", tmp.path());
    // The parent folder must be the given one exactly, so neither the ../ parts nor the slashes in
    // the name may act as path separators.
    EXPECT_EQ(QFileInfo(lock.lockFilePath()).absolutePath(), QFileInfo(tmp.path()).absoluteFilePath());
    EXPECT_FALSE(SingleInstanceLock::runtimeFolder().isEmpty());
}

TEST(PerformanceCounter, MonotonicMilliseconds)
{
    // One tick is a nanosecond, so ticks / 1.0e6 are milliseconds: 5,000,000 ticks are 5 ms. The
    // last check needs both functions to count from the same origin.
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
    // readlink() adds no terminating zero, so the string below is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    ASSERT_GT(n, 0);
    std::string self(exe, size_t(n));
    self = self.substr(self.find_last_of('/') + 1);
    const std::vector<std::string> names = listProcessNames();
    EXPECT_NE(std::find(names.begin(), names.end(), self), names.end());
    EXPECT_TRUE(isProgramRunning(self));
    // Names must match whole: a running name that merely begins the one asked for does not count,
    // and an empty name matches nothing.
    EXPECT_FALSE(isProgramRunning(self + "x"));
    EXPECT_FALSE(isProgramRunning(""));
}

TEST(ProcessMemory, WorkingSet)
{
    EXPECT_GT(processWorkingSetBytes(), 0u);
    // The two figures come from separate readings and need not agree exactly, so half the current
    // size is enough.
    EXPECT_GE(processPeakWorkingSetBytes(), processWorkingSetBytes() / 2);
    std::vector<std::unique_ptr<char[]>> blocks;
    // 64 blocks of 64 KiB make 4 MiB, freed again before the trim so that the allocator may have
    // memory to give back.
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
    // A shell would split this at the semicolon and create a file named injected; passed as one
    // argument, it creates a single file with this whole name.
    const QString odd = "a; touch injected";
    qint64 pid = 0;
    ASSERT_TRUE(startExternalProgram("touch", {odd}, tmp.path(), &pid));
    EXPECT_GT(pid, 0);
    QElapsedTimer t;
    t.start();
    // The program runs on its own after the start returns, so the file is awaited for up to ten
    // seconds. Its arrival also shows that touch has run before the absence of injected is
    // checked.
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
    // Quotes keep the space inside one argument and are dropped; the semicolon and $(x) stay plain
    // text, as no shell reads them.
    EXPECT_EQ(splitCommandText("\"/opt/my steam/steam\" a;b $(x)"),
              (QStringList{"/opt/my steam/steam", "a;b", "$(x)"}));
    // Text without any word names no program, so the start fails just as it does for a missing
    // one.
    EXPECT_FALSE(startCommandText(""));
    EXPECT_FALSE(startCommandText("/nonexistent/program --flag"));
}
}  // namespace
