#include "TakeFileTestSupport.h"
#include "takes/HFileBufferInputStream.h"
#include "actor/KeyFrameRingBuffer.h"
#include "takes/TakeFileFormat.h"
#include "takes/TakeRecordingSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

TEST(TakeRecordingSession, RecordsEachActorIntoItsTake)
{
    QTemporaryDir dir;
    KeyFrameRingBuffer ringA, ringB;
    TakeRecordingSession session;
    std::vector<TakeRecordingSession::Participant> p(3);
    p[0] = {dir.filePath("a.RAW"), makeSampleHeader(), &ringA, 10.0};
    p[1] = {dir.filePath("b.RAW"), makeSampleHeader(), &ringB, 20.0};
    p[2] = {dir.filePath("missing/c.RAW"), makeSampleHeader(), &ringB, 0.0};  // cannot be created
    QStringList errors;
    ASSERT_TRUE(session.begin(p, nullptr, &errors));
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.value(0).contains("c.RAW"));
    EXPECT_EQ(session.takePaths(), (QStringList{dir.filePath("a.RAW"), dir.filePath("b.RAW")}));

    std::vector<int> reports;
    for (int i = 1; i <= 250; ++i) {  // 2.5 s at 100 Hz
        ringA.push(makeSampleFrame(10.0 + 0.01 * i, uint32_t(i)));
        if (i % 2 == 0)
            ringB.push(makeSampleFrame(20.0 + 0.01 * i, uint32_t(i)));
        if (i % 10 == 0) {
            const TakeRecordingSession::DrainResult r = session.drain();
            EXPECT_FALSE(r.limitReached);
            if (r.reportSecond >= 0)
                reports.push_back(r.reportSecond);
        }
    }
    EXPECT_EQ(reports, (std::vector<int>{1, 2}));  // once a second, whole seconds
    const auto finished = session.end();
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_TRUE(finished[0].ok);
    EXPECT_DOUBLE_EQ(finished[0].durationS, 2.5);
    EXPECT_DOUBLE_EQ(finished[1].durationS, 2.5);
    EXPECT_FALSE(session.isActive());

    TakeContents c;
    ASSERT_TRUE(HFileBufferInputStream::readTake(dir.filePath("b.RAW"), c));
    ASSERT_EQ(c.frames.size(), 125u);
    EXPECT_NEAR(c.frames.front().time, 0.02, 1e-9);  // relative to the start stamp
    EXPECT_DOUBLE_EQ(HFileBufferInputStream::readAnimationDetail(dir.filePath("a.RAW")).duration, 2.5);
}

TEST(TakeRecordingSession, ReportsTheLimit)
{
    QTemporaryDir dir;
    KeyFrameRingBuffer ring;
    TakeRecordingSession session;
    ASSERT_TRUE(session.begin({{dir.filePath("long.RAW"), makeSampleHeader(), &ring, 0.0}}, nullptr));
    ring.push(makeSampleFrame(1800.0));
    EXPECT_FALSE(session.drain().limitReached);
    ring.push(makeSampleFrame(1800.01));
    const TakeRecordingSession::DrainResult r = session.drain();
    EXPECT_TRUE(r.limitReached);
    EXPECT_EQ(r.reportSecond, -1);  // 1800 was reported with the frame before
    session.end();
}

namespace {

// Files of this process cannot grow past `bytes` while the object lives: writes fail as on a
// full device (EFBIG; the size-limit signal is ignored). Each test runs in its own process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = nullptr;
};

void pushFrames(KeyFrameRingBuffer& ring, double start, int from, int count)
{
    for (int i = from; i < from + count; ++i)
        ring.push(makeSampleFrame(start + 0.01 * i, uint32_t(i)));
}

}  // namespace

// A device that fills up stops that take only, reports it with the error and never lists it as
// complete; the other take goes on and ends with its trailer. The frames written before the
// failure are still read back.
TEST(TakeRecordingSession, FullDeviceStopsThatTakeAndReportsIt)
{
    QTemporaryDir dir;
    KeyFrameRingBuffer ringA, ringB;
    TakeRecordingSession session;
    ASSERT_TRUE(session.begin({{dir.filePath("a.RAW"), makeSampleHeader(), &ringA, 0.0},
                               {dir.filePath("b.RAW"), makeSampleHeader(), &ringB, 0.0}},
                              nullptr));
    pushFrames(ringA, 0.0, 1, 100);
    pushFrames(ringB, 0.0, 1, 100);
    ASSERT_TRUE(session.drain().failed.empty());
    const qint64 sizeA = QFileInfo(dir.filePath("a.RAW")).size();
    ASSERT_GT(sizeA, 0);

    TakeRecordingSession::DrainResult r;
    {
        FileSizeLimit limit(rlim_t(sizeA + sizeA / 4));  // room for about 25 more frames
        pushFrames(ringA, 0.0, 101, 400);  // a.RAW grows past the limit; b.RAW gets nothing new
        r = session.drain();
    }
    ASSERT_EQ(r.failed.size(), 1u);
    EXPECT_EQ(r.failed[0].path, dir.filePath("a.RAW"));
    EXPECT_EQ(r.failed[0].ring, &ringA);
    EXPECT_TRUE(r.failed[0].error.contains("a.RAW")) << r.failed[0].error.toStdString();
    EXPECT_TRUE(r.failed[0].error.contains("write failed")) << r.failed[0].error.toStdString();
    EXPECT_EQ(session.takePaths(), QStringList{dir.filePath("b.RAW")});

    const int leftInA = ringA.size();
    pushFrames(ringA, 0.0, 501, 10);  // no longer drained
    pushFrames(ringB, 0.0, 101, 50);
    const auto finished = session.end();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].path, dir.filePath("b.RAW"));
    EXPECT_TRUE(finished[0].ok);
    EXPECT_EQ(ringA.size(), leftInA + 10);

    TakeContents a;
    ASSERT_TRUE(HFileBufferInputStream::readTake(dir.filePath("a.RAW"), a));
    EXPECT_TRUE(a.recovered);
    EXPECT_GE(a.frames.size(), 100u);
    EXPECT_LT(a.frames.size(), 200u);
    TakeContents b;
    ASSERT_TRUE(HFileBufferInputStream::readTake(dir.filePath("b.RAW"), b));
    EXPECT_FALSE(b.recovered);
    EXPECT_EQ(b.frames.size(), 150u);
}

// A take file removed while recording is noticed at the next flush, or at the latest when the
// recording ends; either way the take is reported and not complete.
TEST(TakeRecordingSession, RemovedFileStopsThatTake)
{
    for (const bool removedMidTake : {true, false}) {
        SCOPED_TRACE(removedMidTake ? "mid take" : "at the end");
        QTemporaryDir dir;
        KeyFrameRingBuffer ring;
        TakeRecordingSession session;
        ASSERT_TRUE(session.begin({{dir.filePath("gone.RAW"), makeSampleHeader(), &ring, 0.0}}, nullptr));
        pushFrames(ring, 0.0, 1, 50);
        ASSERT_TRUE(session.drain().failed.empty());
        ASSERT_TRUE(QFile::remove(dir.filePath("gone.RAW")));
        if (removedMidTake) {
            pushFrames(ring, 0.0, 51, 100);   // passes the flush at frame 100
            const TakeRecordingSession::DrainResult r = session.drain();
            ASSERT_EQ(r.failed.size(), 1u);
            EXPECT_TRUE(r.failed[0].error.contains("removed")) << r.failed[0].error.toStdString();
            EXPECT_FALSE(session.isActive());
            EXPECT_TRUE(session.end().empty());
        } else {
            const auto finished = session.end();
            ASSERT_EQ(finished.size(), 1u);
            EXPECT_FALSE(finished[0].ok);
            EXPECT_TRUE(finished[0].error.contains("removed")) << finished[0].error.toStdString();
        }
    }
}

// The whole take folder deleted while recording: the folder is made again and the take, with
// every frame written before and after, finishes there whole.
TEST(TakeRecordingSession, TakeFolderDeletedWhileRecordingIsMadeAgainAndTheTakeKept)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("takes");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/kept.RAW";
    KeyFrameRingBuffer ring;
    TakeRecordingSession session;
    ASSERT_TRUE(session.begin({{path, makeSampleHeader(), &ring, 0.0}}, nullptr));
    pushFrames(ring, 0.0, 1, 150);
    ASSERT_TRUE(session.drain().failed.empty());
    ASSERT_TRUE(QDir(folder).removeRecursively());
    pushFrames(ring, 0.0, 151, 100);  // passes the flush at frame 200
    EXPECT_TRUE(session.drain().failed.empty());
    pushFrames(ring, 0.0, 251, 50);
    const auto finished = session.end();
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_TRUE(finished[0].ok) << finished[0].error.toStdString();
    TakeContents c;
    QString error;
    ASSERT_TRUE(HFileBufferInputStream::readTake(path, c, &error)) << error.toStdString();
    EXPECT_FALSE(c.recovered);
    EXPECT_EQ(c.frames.size(), 300u);
}

// The take folder renamed while recording: every take is finished whole where it now is (no copy
// made, nothing cut short left behind), and the finished take names its new place.
TEST(TakeRecordingSession, TakeFolderRenamedWhileRecordingFinishesTheTakesThere)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("takes");
    const QString renamed = dir.filePath("archive");
    ASSERT_TRUE(QDir().mkpath(folder));
    KeyFrameRingBuffer ringA;
    KeyFrameRingBuffer ringB;
    TakeRecordingSession session;
    ASSERT_TRUE(session.begin({{folder + "/a.RAW", makeSampleHeader(), &ringA, 0.0},
                               {folder + "/b.RAW", makeSampleHeader(), &ringB, 0.0}},
                              nullptr));
    pushFrames(ringA, 0.0, 1, 150);
    pushFrames(ringB, 0.0, 1, 150);
    ASSERT_TRUE(session.drain().failed.empty());
    ASSERT_TRUE(QDir().rename(folder, renamed));
    pushFrames(ringA, 0.0, 151, 100);  // both pass the flush at frame 200
    pushFrames(ringB, 0.0, 151, 100);
    for (const auto& failed : session.drain().failed)
        ADD_FAILURE() << failed.error.toStdString();
    pushFrames(ringA, 0.0, 251, 50);
    pushFrames(ringB, 0.0, 251, 50);
    const auto finished = session.end();
    ASSERT_EQ(finished.size(), 2u);
    for (const auto& take : finished) {
        EXPECT_TRUE(take.ok) << take.error.toStdString();
        EXPECT_TRUE(take.path.startsWith(renamed + "/")) << take.path.toStdString();
        TakeContents c;
        QString error;
        ASSERT_TRUE(HFileBufferInputStream::readTake(take.path, c, &error)) << error.toStdString();
        EXPECT_FALSE(c.recovered);
        EXPECT_EQ(c.frames.size(), 300u);
    }
    EXPECT_FALSE(QFileInfo::exists(folder));  // no copy made under the old name
    EXPECT_EQ(QDir(renamed).entryList(QDir::Files | QDir::Hidden), (QStringList{"a.RAW", "b.RAW"}));
}

// Two actors' takes in a take folder deleted while recording: the first take noticed makes the
// folder again, and the second, finding the folder there but its file not, moves into it too
// rather than being taken for a removed file (the new folder may even get the old one's inode).
TEST(TakeRecordingSession, TakeFolderDeletedWhileRecordingKeepsEveryActorsTake)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("takes");
    ASSERT_TRUE(QDir().mkpath(folder));
    KeyFrameRingBuffer ringA;
    KeyFrameRingBuffer ringB;
    TakeRecordingSession session;
    ASSERT_TRUE(session.begin({{folder + "/a.RAW", makeSampleHeader(), &ringA, 0.0},
                               {folder + "/b.RAW", makeSampleHeader(), &ringB, 0.0}},
                              nullptr));
    pushFrames(ringA, 0.0, 1, 150);
    pushFrames(ringB, 0.0, 1, 150);
    ASSERT_TRUE(session.drain().failed.empty());
    ASSERT_TRUE(QDir(folder).removeRecursively());
    pushFrames(ringA, 0.0, 151, 100);  // both pass the flush at frame 200
    pushFrames(ringB, 0.0, 151, 100);
    const TakeRecordingSession::DrainResult r = session.drain();
    for (const auto& failed : r.failed)
        ADD_FAILURE() << failed.error.toStdString();
    pushFrames(ringA, 0.0, 251, 50);
    pushFrames(ringB, 0.0, 251, 50);
    const auto finished = session.end();
    ASSERT_EQ(finished.size(), 2u);
    for (const auto& take : finished) {
        EXPECT_TRUE(take.ok) << take.error.toStdString();
        TakeContents c;
        QString error;
        ASSERT_TRUE(HFileBufferInputStream::readTake(take.path, c, &error)) << error.toStdString();
        EXPECT_FALSE(c.recovered);
        EXPECT_EQ(c.frames.size(), 300u);
    }

    // A take file removed on its own from the folder made again is still a removed take.
    KeyFrameRingBuffer ringC;
    TakeRecordingSession later;
    ASSERT_TRUE(later.begin({{folder + "/c.RAW", makeSampleHeader(), &ringC, 0.0}}, nullptr));
    pushFrames(ringC, 0.0, 1, 50);
    ASSERT_TRUE(later.drain().failed.empty());
    ASSERT_TRUE(QFile::remove(folder + "/c.RAW"));
    pushFrames(ringC, 0.0, 51, 100);
    const TakeRecordingSession::DrainResult removed = later.drain();
    ASSERT_EQ(removed.failed.size(), 1u);
    EXPECT_TRUE(removed.failed[0].error.contains("removed")) << removed.failed[0].error.toStdString();
}

namespace {

// A take file system with `g_roomBytes` left: writes take what fits (a short write) and then fail
// with ENOSPC, as write(2) does on a full device.
std::atomic<long> g_roomBytes{0};

long fullDeviceWrite(int fd, const void* data, unsigned long size)
{
    const long room = g_roomBytes.load();
    if (room <= 0) {
        errno = ENOSPC;
        return -1;
    }
    const long n = long(::write(fd, data, std::min<unsigned long>(size, static_cast<unsigned long>(room))));
    if (n > 0)
        g_roomBytes -= n;
    return n;
}

struct InjectedWrite
{
    explicit InjectedWrite(long room)
    {
        g_roomBytes = room;
        setTakeWriteCallForTesting(&fullDeviceWrite);
    }
    ~InjectedWrite() { setTakeWriteCallForTesting(nullptr); }
};

}  // namespace

// The device filling up is reported with the system's reason, whether the last write was short
// (part of the bytes went) or wrote nothing; the take is whole up to the fault.
TEST(TakeRecordingSession, FullDeviceIsReportedInTheSystemsWords)
{
    for (const long extraRoom : {0L, 1000L}) {  // fails on a flush boundary, or in a short write
        SCOPED_TRACE(extraRoom);
        QTemporaryDir dir;
        KeyFrameRingBuffer ring;
        TakeRecordingSession session;
        ASSERT_TRUE(session.begin({{dir.filePath("full.RAW"), makeSampleHeader(), &ring, 0.0}}, nullptr));
        pushFrames(ring, 0.0, 1, 100);
        ASSERT_TRUE(session.drain().failed.empty());
        const qint64 written = QFileInfo(dir.filePath("full.RAW")).size();
        TakeRecordingSession::DrainResult r;
        {
            InjectedWrite full(extraRoom);
            pushFrames(ring, 0.0, 101, 300);
            r = session.drain();
        }
        ASSERT_EQ(r.failed.size(), 1u);
        EXPECT_EQ(r.failed[0].reason, QStringLiteral("No space left on device"));
        EXPECT_TRUE(r.failed[0].error.contains("write failed (No space left on device)"))
            << r.failed[0].error.toStdString();
        EXPECT_EQ(QFileInfo(dir.filePath("full.RAW")).size(), written + extraRoom);
        TakeContents c;
        ASSERT_TRUE(HFileBufferInputStream::readTake(dir.filePath("full.RAW"), c));
        EXPECT_TRUE(c.recovered);
        EXPECT_GE(c.frames.size(), 100u);
    }
}

// Recording started again and again on a full disk: a take of which the system got less than
// the header and one whole frame holds nothing to recover; it is removed with its CSV output, so
// no empty take file is left behind. One that got a whole frame stays.
TEST(TakeRecordingSession, TakeThatKeptNothingOnAFullDiskIsRemoved)
{
    std::vector<uint8_t> header;
    takefile::encodeHeader(makeSampleHeader(), header);
    const long headerBytes = long(header.size());
    struct Case
    {
        long room;
        bool removed;
    };
    const ExportRawBasicConfig csv;
    for (const Case c : {Case{0, true}, Case{500, true}, Case{headerBytes + 100, true}, Case{headerBytes + 20000, false}}) {
        SCOPED_TRACE(c.room);
        QTemporaryDir dir;
        for (int press = 0; press < 2; ++press) {  // the record key pressed again
            KeyFrameRingBuffer ring;
            TakeRecordingSession session;
            const QString path = dir.filePath(QStringLiteral("take%1.RAW").arg(press));
            InjectedWrite full(c.room);
            ASSERT_TRUE(session.begin({{path, makeSampleHeader(), &ring, 0.0}}, &csv));
            pushFrames(ring, 0.0, 1, 300);
            const TakeRecordingSession::DrainResult r = session.drain();
            ASSERT_EQ(r.failed.size(), 1u);
            EXPECT_EQ(r.failed[0].removed, c.removed);
            EXPECT_EQ(QFileInfo::exists(path), !c.removed);
            EXPECT_EQ(QFileInfo::exists(dir.filePath(QStringLiteral("take%1.csv").arg(press))), !c.removed);
        }
    }
    // Stopped before the first frame on a full disk: the header cannot be written either.
    QTemporaryDir dir;
    KeyFrameRingBuffer ring;
    TakeRecordingSession session;
    InjectedWrite full(0);
    ASSERT_TRUE(session.begin({{dir.filePath("stopped.RAW"), makeSampleHeader(), &ring, 0.0}}, nullptr));
    const std::vector<TakeRecordingSession::FinishedTake> done = session.end();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_FALSE(done[0].ok);
    EXPECT_TRUE(done[0].removed);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("stopped.RAW")));
}
