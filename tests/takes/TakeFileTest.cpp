/*
 * Exercises the take writer, the readers, the companion file lookup and the CSV export against
 * real files in a temporary folder. Most tests write a sample take through `TakeFileWriter`, often
 * alter its bytes, then compare what `readTake`, `readAnimationDetail` or `indexTake` report. The
 * expected values rest on the shared sample helpers, so a change to the sample header, the frame
 * spacing or the record layout shifts byte offsets and durations here. Frame times are stored
 * relative to a start, and a take without its trailer still reads, marked as recovered. Damaged
 * input must end in an error or a shortened take, with the file's bytes unchanged.
 */
#include "TakeFileTestSupport.h"
#include "core/tables/ResourcePaths.h"
#include "takes/HFileBufferInputStream.h"
#include "actor/KeyFrameRingBuffer.h"
#include "takes/TakeBytes.h"
#include "takes/TakeCsvWriter.h"
#include "takes/TakeFileFormat.h"
#include "takes/TakeFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>

#include <sys/stat.h>
#include <random>

namespace {

// Googletest builds a new fixture for each test, so each gets its own empty folder and names such
// as "cut.RAW" can recur between tests. The folder is removed with the fixture.
class TakeFileTest : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

// A copy of a good take with random damage: a few bytes flipped, cut short, a random 32-bit value
// over a count or length after the prefix, or a random range dropped.
QByteArray damaged(QByteArray b, std::mt19937& rng)
{
    // Needs more than 2864 bytes in `b`: the third case takes a remainder by `b.size() - 2864`,
    // which must not be zero or wrap. The generator is passed by reference, so successive calls
    // continue one sequence of damage.
    switch (rng() % 4) {
    case 0:  // flip a few bytes anywhere
        // One to eight writes; a position can repeat and a random byte can equal the old one, so
        // the copy may come out undamaged.
        for (int i = 0, n = 1 + int(rng() % 8); i < n; ++i)
            b[int(rng() % uint32_t(b.size()))] = char(rng());
        break;
    case 1:  // truncate
        // The new length lies between 0 and size - 1, so at least one byte is lost and the result
        // may be empty.
        b.truncate(int(rng() % uint32_t(b.size())));
        break;
    case 2: {  // a random 32-bit value over a count or length after the prefix
        // The offset runs from 2860 to size - 5, so the four bytes written stay inside the array
        // and its length does not change.
        const int at = 2860 + int(rng() % uint32_t(b.size() - 2864));
        b = withU32(b, at, uint32_t(rng()));
        break;
    }
    default:  // splice: drop a random range
        // Asks for 1 to 64 bytes; `QByteArray::remove` stops at the end of the array, so a range
        // starting near the end is simply shorter.
        b.remove(int(rng() % uint32_t(b.size())), 1 + int(rng() % 64));
        break;
    }
    return b;
}

}  // namespace

TEST_F(TakeFileTest, WrittenTakeReadsBack)
{
    const QString take = path("walk.RAW");
    ASSERT_TRUE(writeSampleTake(take, 5, 100.0));
    const QByteArray bytes = fileBytes(take);
    // The last 8 bytes are the duration: frame 4 is 40 ms after frame 0.
    EXPECT_DOUBLE_EQ(takebytes::loadF64(reinterpret_cast<const uint8_t*>(bytes.constData()) + bytes.size() - 8), 0.04);

    TakeContents c;
    QString error;
    ASSERT_TRUE(HFileBufferInputStream::readTake(take, c, &error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(c.recovered);
    EXPECT_DOUBLE_EQ(c.duration, 0.04);
    const TakeFileHeader h = makeSampleHeader();
    EXPECT_EQ(c.header.formatVersion, takefile::kFormatVersion);
    EXPECT_EQ(c.header.softwareTitle, h.softwareTitle);
    EXPECT_EQ(c.header.suitProductName, h.suitProductName);
    EXPECT_EQ(c.header.softwareVersion, h.softwareVersion);
    EXPECT_EQ(c.header.recordStartUtcMs, h.recordStartUtcMs);
    EXPECT_EQ(c.header.suitInfo, h.suitInfo);
    EXPECT_EQ(c.header.boneLengths, h.boneLengths);
    EXPECT_EQ(c.header.segmentTable, h.segmentTable);
    EXPECT_TRUE(c.header.derivation.rightSupport);
    EXPECT_FALSE(c.header.derivation.leftSupport);
    EXPECT_EQ(c.header.basicDataFloats, h.basicDataFloats);
    EXPECT_EQ(c.header.basicDataBools, h.basicDataBools);
    ASSERT_EQ(c.frames.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        KeyFrameData expected = makeSampleFrame(0, uint32_t(i + 1));
        // Repeats the subtraction of the start time instead of using 0.01 * i, because the two
        // differ in doubles: 100.01 - 100.0 gives about 0.010000000000005, and the frames are
        // compared with ==.
        expected.time = (100.0 + 0.01 * i) - 100.0;  // seconds from the first frame
        EXPECT_EQ(c.frames[std::size_t(i)], expected) << "frame " << i;
    }

    // Starts as true so that the check below proves the reader sets the flag, not merely leaves it
    // alone.
    bool recovered = true;
    const AnimationDetail d = HFileBufferInputStream::readAnimationDetail(take, &error, &recovered);
    EXPECT_FALSE(recovered);
    EXPECT_DOUBLE_EQ(d.duration, 0.04);
    EXPECT_EQ(d.frameCount, 5u);
    EXPECT_EQ(d.suitInfo, h.suitInfo);
    EXPECT_EQ(d.boneLengths, h.boneLengths);
    EXPECT_EQ(d.suffix, "RAW");
    EXPECT_TRUE(d.name.isEmpty());
}

// A take larger than the reader's 4 MB block: frames straddle the block edges, whole and cut short.
TEST_F(TakeFileTest, TakeLargerThanTheReadBlockReadsBack)
{
    const QString take = path("long.RAW");
    // 600 frames of about 9 KB come to some 5.4 MB, past the 4 MB block; the size check below
    // guards this should the sample frames ever shrink.
    const int frames = 600;  // about 9 KB each
    ASSERT_TRUE(writeSampleTake(take, frames, 0.0));
    const QByteArray bytes = fileBytes(take);
    ASSERT_GT(bytes.size(), 4 << 20);
    const QString cut = path("cut.RAW");
    // The 5000 bytes removed take the 20-byte trailer and 4980 bytes of the last frame, which
    // leaves 599 whole frames.
    ASSERT_TRUE(writeBytesTo(cut, bytes.left(bytes.size() - 5000)));  // inside the last frame

    for (const QString& p : {take, cut}) {
        TakeContents c;
        QString error;
        ASSERT_TRUE(HFileBufferInputStream::readTake(p, c, &error)) << error.toStdString();
        EXPECT_EQ(c.recovered, p == cut);
        ASSERT_EQ(c.frames.size(), std::size_t(p == cut ? frames - 1 : frames));
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            KeyFrameData expected = makeSampleFrame(0.01 * double(i), uint32_t(i + 1));
            // With a start of 0.0 the subtraction loses nothing, so the plain product matches the
            // stored time exactly.
            expected.time = 0.01 * double(i);
            ASSERT_EQ(c.frames[i], expected) << "frame " << i;
        }
    }
}

TEST_F(TakeFileTest, WriterNeverReplacesAFile)
{
    const QString take = path("busy.RAW");
    ASSERT_TRUE(writeBytesTo(take, "keep me"));
    TakeFileWriter w;
    QString error;
    // Opening must fail on an existing path, name the file in the error and leave the writer
    // closed, with the old bytes untouched.
    EXPECT_FALSE(w.open(take, makeSampleHeader(), nullptr, &error));
    EXPECT_TRUE(error.contains("busy.RAW"));
    EXPECT_FALSE(w.isOpen());
    EXPECT_EQ(fileBytes(take), QByteArray("keep me"));
}

TEST_F(TakeFileTest, TakeNamedAfterAnActorStaysInTheTakeFolder)
{
    const QString folder = path("takes/");
    QDir().mkpath(folder);
    const QDateTime when(QDate(2022, 8, 16), QTime(10, 15, 0));
    // Covers parent steps, an absolute path, backslashes and a bare "..", each of which would lead
    // out of the folder if joined to it unchanged; "Actor1" is the ordinary case.
    for (const char* actor : {"../../escape", "/etc/passwd", "a\\..\\b", "..", "Actor1"}) {
        const QString take = QString::fromStdString(newTakePath(folder, when, actor));
        TakeFileWriter w;
        ASSERT_TRUE(w.open(take, makeSampleHeader())) << actor;
        ASSERT_TRUE(w.finish());
        EXPECT_EQ(QFileInfo(take).absoluteDir(), QDir(folder)) << actor;
        // The date is the same for each actor and the writer refuses existing files, so the take
        // is removed before the next round.
        QFile::remove(take);
    }
    // Looks at the folder above "takes/", where a take that climbed one level would have landed.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 0);
}

TEST_F(TakeFileTest, DrainTakesTheRingsStartStateAndFrames)
{
    KeyFrameRingBuffer ring;
    // State that belongs to the ring rather than to a frame; it has to reach the take's header by
    // way of `drain`.
    ring.basicDataFloats() = {7.0f, 8.0f};
    ring.basicDataBools() = {false, true};
    ring.setBasicDataStored(1);
    ring.firstDerivation().leftSupport = true;
    ring.setDerivationStored(1);
    for (int i = 0; i < 3; ++i)
        ring.push(makeSampleFrame(50.0 + 0.01 * i, uint32_t(i)));

    TakeFileWriter w;
    TakeFileHeader h = makeSampleHeader();
    // Emptied so that the floats and bools read back can only come from the ring. The sample
    // header also leaves `leftSupport` false, so that flag is proof as well.
    h.basicDataFloats.clear();
    h.basicDataBools.clear();
    const QString take = path("ring.RAW");
    ASSERT_TRUE(w.open(take, h));
    // Set before the first frame is drained. Times then count from 49.99 instead of the first
    // frame: 50.00 becomes 0.01 and the last frame, 50.02, becomes 0.03.
    w.setTimeOrigin(49.99);  // the recording started 10 ms before the first frame
    EXPECT_EQ(w.drain(ring), 3);
    // The first call consumed the three frames, so a second one finds nothing and must not write
    // them again.
    EXPECT_EQ(w.drain(ring), 0);
    double duration = 0;
    ASSERT_TRUE(w.finish(&duration));
    EXPECT_DOUBLE_EQ(duration, 0.03);

    TakeContents c;
    ASSERT_TRUE(HFileBufferInputStream::readTake(take, c));
    EXPECT_EQ(c.header.basicDataFloats, (std::vector<float>{7.0f, 8.0f}));
    EXPECT_EQ(c.header.basicDataBools, (std::vector<bool>{false, true}));
    EXPECT_TRUE(c.header.derivation.leftSupport);
    ASSERT_EQ(c.frames.size(), 3u);
    // Needs a tolerance because 50.0 - 49.99 carries rounding error well beyond what
    // `EXPECT_DOUBLE_EQ` allows; the duration, in contrast, is expected to match 0.03 closely.
    EXPECT_NEAR(c.frames[0].time, 0.01, 1e-9);
    EXPECT_DOUBLE_EQ(c.duration, 0.03);
}

TEST_F(TakeFileTest, TakeWithoutFramesHasZeroDuration)
{
    const QString take = path("empty.RAW");
    ASSERT_TRUE(writeSampleTake(take, 0));
    TakeContents c;
    ASSERT_TRUE(HFileBufferInputStream::readTake(take, c));
    EXPECT_TRUE(c.frames.empty());
    // A take with a trailer is complete even with no frames, so it does not count as recovered.
    EXPECT_FALSE(c.recovered);
    EXPECT_EQ(HFileBufferInputStream::readAnimationDetail(take).duration, 0.0);
}

TEST_F(TakeFileTest, InterruptedRecordingIsRecoveredToItsLastCompleteFrame)
{
    const QString take = path("cut.RAW");
    {
        // A writer that is never finished: the flushed frames are on disk, no trailer.
        auto* w = new TakeFileWriter;
        ASSERT_TRUE(w->open(take, makeSampleHeader()));
        // Flushes after each frame, so the file read while the writer is still open already holds
        // all four.
        w->setFlushInterval(1);
        // Steps of 0.25 are exact in binary, so the recovered duration 10.75 - 10.0 is exactly
        // 0.75.
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(w->appendFrame(makeSampleFrame(10.0 + 0.25 * i, uint32_t(i))));
        const QByteArray onDisk = fileBytes(take);
        delete w;  // finishing would add the trailer; keep the cut state instead
        ASSERT_TRUE(writeBytesTo(take, onDisk));
    }
    bool recovered = false;
    QString error;
    const AnimationDetail d = HFileBufferInputStream::readAnimationDetail(take, &error, &recovered);
    EXPECT_TRUE(recovered);
    EXPECT_DOUBLE_EQ(d.duration, 0.75);
    EXPECT_EQ(d.frameCount, 4u);
    // The details are usable here, yet the error still names the file: `readAnimationDetail`
    // reports a recovery, whereas `readTake` leaves its error empty for one, as the table below
    // checks.
    EXPECT_TRUE(error.contains("cut.RAW"));
    TakeContents c;
    ASSERT_TRUE(HFileBufferInputStream::readTake(take, c));
    EXPECT_TRUE(c.recovered);
    EXPECT_EQ(c.frames.size(), 4u);
    EXPECT_DOUBLE_EQ(c.duration, 0.75);
}

// Broken files: each row builds a file from a good take and states what the readers give.
TEST_F(TakeFileTest, BrokenFilesTable)
{
    const QString good = path("good.RAW");
    ASSERT_TRUE(writeSampleTake(good, 3, 0.0));
    const QByteArray g = fileBytes(good);
    TakeContents gc;
    ASSERT_TRUE(HFileBufferInputStream::readTake(good, gc));
    // Offset of the first frame, 2892: a 2868-byte prefix, two 4-byte counts, then the sample
    // header's three floats of 4 bytes and four bools of 1 byte. Changing those sample values
    // moves the offsets used in the table.
    const int headerBytes = 2868 + 8 + 3 * 4 + 4;
    // The frames are equal in size, so what is left after the header and the 20-byte trailer
    // divides evenly by three. In each frame the length is at +0, the time at +4 and a member
    // count at +12.
    const int frameBytes = (g.size() - headerBytes - 20) / 3;
    auto withU32At = [&](int at, uint32_t v) { return withU32(g, at, v); };

    // `recovered` and `frames` are checked only where `readOk` is true, and `errorText` only where
    // it is false; `detailDuration` is checked for each row.
    struct Row {
        const char* name;
        QByteArray bytes;
        bool readOk;       // readTake succeeds
        bool recovered;
        int frames;
        double detailDuration;
        const char* errorText;  // part of the error (empty: no error from readTake)
    };
    // The good take has frames at 0, 0.01 and 0.02 s. A frame not later than the one before is
    // skipped: times 0, 0, 0.02 lose one frame and keep two, so the take reads. Times 0.02, 0.01,
    // 0.02 lose two and keep one, so it is refused. `readAnimationDetail` can still give 0.02
    // where `readTake` fails, as with a bad member count inside a frame, so the two results are
    // listed separately.
    const Row rows[] = {
        {"empty", QByteArray(), false, false, 0, 0.0, "文件太短"},
        {"prefix only", g.left(1024), false, false, 0, 0.0, "不完整"},
        {"suit block only", g.left(2049), false, false, 0, 0.0, "不完整"},
        {"header only", g.left(headerBytes), true, true, 0, 0.0, ""},
        {"cut mid-frame", g.left(headerBytes + frameBytes + frameBytes / 2), true, true, 1, 0.0, ""},
        {"cut in a frame length", g.left(headerBytes + 2 * frameBytes + 2), true, true, 2, 0.01, ""},
        {"cut mid-trailer", g.left(g.size() - 5), true, true, 3, 0.02, ""},
        {"zero-filled tail", g.left(g.size() - 20) + QByteArray(64, '\0'), true, true, 3, 0.02, ""},
        {"wrong magic", QByteArray("NOTATAKE") + g.mid(8), false, false, 0, 0.0, "不是录制文件"},
        {"future version", withU32At(8, 99), false, false, 0, 0.0, "不支持的录制文件格式版本 99"},
        {"state count past the end", withU32At(2868, 0x10000000), false, false, 0, 0.0, "超出了文件末尾"},
        {"negative state count", withU32At(2872, 0xFFFFFFFF), false, false, 0, 0.0, "数量为负"},
        {"member count past the frame", withU32At(headerBytes + 4 + 8, 5000), false, false, 0, 0.02,
         "第 0 帧已损坏"},
        {"impossible frame length", withU32At(headerBytes + frameBytes, 0x7FFFFFFF), false, false, 1, 0.02,
         "长度无效"},
        {"trailer frame count wrong", withU32At(g.size() - 16, 9), false, false, 3, 0.02, "文件尾记录了 9 帧"},
        {"bytes after the trailer", g + QByteArray("x"), false, false, 3, 0.0, "文件尾之后"},
        // Frame times: each sizes the time line, the replay and the export.
        {"first frame time 1e300", withF64(g, headerBytes + 4, 1e300), false, false, 0, 0.0, "第 0 帧的时间"},
        {"a frame time below 0", withF64(g, headerBytes + frameBytes + 4, -1.0), false, false, 0, 0.02,
         "第 1 帧的时间"},
        {"a frame time after the trailer's duration", withF64(g, headerBytes + 2 * frameBytes + 4, 0.5), false, false,
         0, 0.02, "第 2 帧的时间"},
        {"a frame time past an hour, cut short", withF64(g.left(g.size() - 20), headerBytes + 4, 4000.0), false,
         false, 0, 0.0, "第 0 帧的时间"},
        {"a frame out of order is skipped", withF64(g, headerBytes + frameBytes + 4, 0.0), true, false, 2, 0.02, ""},
        {"more frames out of order than in it", withF64(withF64(g, headerBytes + 4, 0.02), headerBytes + frameBytes + 4, 0.01),
         false, false, 0, 0.02, "不晚于前一帧"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own file, named after the row, which also lets the check below require
        // the full path in the error.
        const QString file = path(QString("broken_%1.RAW").arg(QString(row.name).replace(' ', '_')));
        ASSERT_TRUE(writeBytesTo(file, row.bytes));
        TakeContents c;
        QString error;
        EXPECT_EQ(HFileBufferInputStream::readTake(file, c, &error), row.readOk);
        if (row.readOk) {
            EXPECT_TRUE(error.isEmpty());
            EXPECT_EQ(c.recovered, row.recovered);
            EXPECT_EQ(int(c.frames.size()), row.frames);
        } else {
            EXPECT_TRUE(error.contains(row.errorText)) << error.toStdString();
            EXPECT_TRUE(error.contains(file)) << error.toStdString();
        }
        const AnimationDetail d = HFileBufferInputStream::readAnimationDetail(file, &error);
        EXPECT_DOUBLE_EQ(d.duration, row.detailDuration) << error.toStdString();
        EXPECT_EQ(fileBytes(file), row.bytes);  // reading never changes the file
    }
    // A file that does not exist keeps the defaults.
    QString error;
    // The suffix comes from the path alone, so it is filled even with no file to read, and the
    // attempt must not create one.
    const AnimationDetail missing = HFileBufferInputStream::readAnimationDetail(path("none.RAW"), &error);
    EXPECT_EQ(missing.duration, 0.0);
    EXPECT_EQ(missing.suffix, "RAW");
    EXPECT_TRUE(error.contains("none.RAW"));
    EXPECT_FALSE(QFileInfo::exists(path("none.RAW")));
}

// A FIFO or a folder named as a take is refused at once, not waited on.
TEST_F(TakeFileTest, OnlyRegularFilesAreRead)
{
    const QString fifo = path("pipe.RAW");
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
    // reader that opened it that way before checking its type would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder.RAW"));
    for (const QString& file : {fifo, path("folder.RAW")}) {
        SCOPED_TRACE(file.toStdString());
        QString error;
        const AnimationDetail d = HFileBufferInputStream::readAnimationDetail(file, &error);
        EXPECT_EQ(d.duration, 0.0);
        EXPECT_TRUE(error.contains("不是普通文件")) << error.toStdString();
        TakeContents c;
        EXPECT_FALSE(HFileBufferInputStream::readTake(file, c, &error));
        EXPECT_TRUE(error.contains(file)) << error.toStdString();
        TakeFrameIndex index;
        TakeReadFault fault;
        EXPECT_FALSE(HFileBufferInputStream::indexTake(file, index, &error, nullptr, &fault));
        // The fault kind lets a caller tell a file that cannot be read from one whose contents are
        // damaged, without parsing the error text.
        EXPECT_EQ(fault.kind, TakeReadFault::Unreadable);
    }
}

// Random damage to a good take: the readers never crash, never read past the end and never
// change the file; whatever readTake accepts is at most the frames written.
TEST_F(TakeFileTest, FuzzReaders)
{
    const QString good = path("fuzz_good.RAW");
    ASSERT_TRUE(writeSampleTake(good, 3, 0.0));
    const QByteArray g = fileBytes(good);
    // A fixed seed gives the same damage on each run, so the iteration number in a failure is
    // enough to reproduce it.
    std::mt19937 rng(20240611u);
    const QString file = path("fuzz.RAW");
    for (int iteration = 0; iteration < 400; ++iteration) {
        // Damage starts from the good bytes each time and does not pile up, which keeps the input
        // long enough for `damaged`.
        const QByteArray b = damaged(g, rng);
        ASSERT_TRUE(writeBytesTo(file, b));
        TakeContents c;
        QString error;
        const bool ok = HFileBufferInputStream::readTake(file, c, &error);
        // Damage may go unnoticed or merely shorten the take, so success is allowed; it must not
        // yield more than the three frames written, and a refusal must give a reason.
        if (ok)
            EXPECT_LE(c.frames.size(), 3u);
        else
            EXPECT_FALSE(error.isEmpty());
        const AnimationDetail d = HFileBufferInputStream::readAnimationDetail(file, &error);
        // The damage can hit the stored duration itself, so its value is not predictable; it must
        // only never come out as NaN.
        EXPECT_FALSE(std::isnan(d.duration));
        ASSERT_EQ(fileBytes(file), b) << "iteration " << iteration;
    }
}

// Opening a take for replay checks it as reading it whole does: on damaged takes both accept the
// same frames, decoded alike one by one or all together, or fail with the same error.
TEST_F(TakeFileTest, IndexingAgreesWithReadingOnDamagedTakes)
{
    const QString good = path("index_good.RAW");
    ASSERT_TRUE(writeSampleTake(good, 4, 0.0));
    const QByteArray g = fileBytes(good);
    std::mt19937 rng(20261214u);
    const QString file = path("index.RAW");
    for (int iteration = 0; iteration < 300; ++iteration) {
        // The first round uses the undamaged take, so the frame comparison below runs at least
        // once whatever the random damage does.
        const QByteArray b = iteration == 0 ? g : damaged(g, rng);
        SCOPED_TRACE(iteration);
        ASSERT_TRUE(writeBytesTo(file, b));
        TakeContents whole;
        QString readError;
        const bool read = HFileBufferInputStream::readTake(file, whole, &readError);
        TakeFrameIndex index;
        QString indexError;
        ASSERT_EQ(HFileBufferInputStream::indexTake(file, index, &indexError), read);
        // Both calls get the same path, so the texts must match in full, including the file name
        // and any frame number.
        EXPECT_EQ(indexError, readError);
        if (!read)
            continue;
        // From here both readers accepted the file; after a refusal the index holds nothing to
        // compare.
        EXPECT_EQ(index.recovered(), whole.recovered);
        EXPECT_EQ(index.duration(), whole.duration);
        EXPECT_TRUE(index.header().basicDataFloats == whole.header.basicDataFloats);
        ASSERT_EQ(index.size(), whole.frames.size());
        std::vector<KeyFrameData> all;
        EXPECT_TRUE(index.readAll(all));
        EXPECT_TRUE(all == whole.frames);
        // Reused for each frame, so `read` has to replace the previous contents completely;
        // leftovers would break the comparison.
        KeyFrameData one;
        for (std::size_t i = 0; i < index.size(); ++i) {
            EXPECT_EQ(index.times()[i], whole.frames[i].time);
            ASSERT_TRUE(index.read(i, one));
            EXPECT_TRUE(one == whole.frames[i]) << i;
        }
        ASSERT_EQ(fileBytes(file), b);  // opening never changes the file
    }
}

// A take cut after it was opened: the frames it lost can no longer be read, the others still can.
TEST_F(TakeFileTest, FramesCutAfterOpeningAreNotRead)
{
    const QString take = path("cut.RAW"), three = path("three.RAW");
    ASSERT_TRUE(writeSampleTake(take, 6, 0.0));
    // Only its size is used: with the same header and frame size, it tells where the third frame
    // ends in the longer take.
    ASSERT_TRUE(writeSampleTake(three, 3, 0.0));
    TakeFrameIndex index;
    ASSERT_TRUE(HFileBufferInputStream::indexTake(take, index));
    ASSERT_EQ(index.size(), 6u);
    // Cut in the middle of frame 3 (all frames are the same size).
    ASSERT_TRUE(QFile::resize(take, QFileInfo(three).size() - takefile::kTrailerSize + 40));
    KeyFrameData frame;
    EXPECT_TRUE(index.read(2, frame));
    EXPECT_EQ(frame.time, index.times()[2]);
    EXPECT_FALSE(index.read(3, frame));
    // The index still lists six frames after the cut, so a valid position is no promise that the
    // frame can be read; callers must check the result.
    EXPECT_FALSE(index.read(5, frame));
    EXPECT_FALSE(index.read(6, frame));  // past the last frame
    std::vector<KeyFrameData> all;
    EXPECT_FALSE(index.readAll(all));
    // A failed `readAll` leaves the frames it read before the failure, here 0 to 2, so the
    // vector's size says how far it got.
    EXPECT_EQ(all.size(), 3u);
}

TEST_F(TakeFileTest, CompanionFilesAreFoundWhateverTheCaseOfTheirSuffix)
{
    const QString take = path("jump.RAW");
    ASSERT_TRUE(writeSampleTake(take, 1));
    ASSERT_TRUE(writeBytesTo(path("jump.CSV"), "c"));
    ASSERT_TRUE(writeBytesTo(path("jump.tre"), "t"));
    // Shares only the beginning of the name; the lookup must compare the whole base name, so no
    // companion is found for "avi".
    ASSERT_TRUE(writeBytesTo(path("jumpy.avi"), "v"));
    EXPECT_EQ(findCompanionFile(take, "csv"), path("jump.CSV"));
    EXPECT_EQ(findCompanionFile(take, "TRE"), path("jump.tre"));
    EXPECT_EQ(findCompanionFile(take, "avi"), QString());
    // Relies on a file system that keeps "jump.csv" and "jump.CSV" apart; both now exist, and the
    // answer must not depend on listing order.
    ASSERT_TRUE(writeBytesTo(path("jump.csv"), "exact"));
    EXPECT_EQ(findCompanionFile(take, "csv"), path("jump.csv"));  // the exact spelling wins
}

TEST_F(TakeFileTest, CsvHeaderAndRows)
{
    ExportRawBasicConfig config;
    const QByteArray header = TakeCsvWriter::headerText(config);
    const QList<QByteArray> columns = header.split(',');
    // One time column plus 2 spaces (local, global) x 32 joints x 4 components gives 257; the
    // comma after the last column adds an empty 258th piece.
    ASSERT_EQ(columns.size(), 258);  // 257 columns, each followed by a comma
    EXPECT_TRUE(columns.last().isEmpty());
    EXPECT_EQ(columns[0], "Time(Second)");
    EXPECT_EQ(columns[1], "Hand Skeleton Quaternion(Local):Right Wrist-W");
    EXPECT_EQ(columns[4], "Hand Skeleton Quaternion(Local):Right Wrist-Z");
    EXPECT_EQ(columns[5], "Hand Skeleton Quaternion(Local):RightHandThumbJoint1-W");
    // Each hand has 16 joints of 4 values, so the left hand starts at 1 + 64 = 65 and the global
    // block at 1 + 128 = 129.
    EXPECT_EQ(columns[65], "Hand Skeleton Quaternion(Local):Left Wrist-W");
    EXPECT_EQ(columns[128], "Hand Skeleton Quaternion(Local):LeftHandPinkyJoint3-Z");
    EXPECT_EQ(columns[129], "Hand Skeleton Quaternion(Global):Right Wrist-W");
    EXPECT_EQ(columns[256], "Hand Skeleton Quaternion(Global):LeftHandPinkyJoint3-Z");
    config.timeStamp = false;
    // Without the time column 256 columns remain, and the final comma again adds one empty piece.
    EXPECT_EQ(TakeCsvWriter::headerText(config).split(',').size(), 257);

    // Member 30/31 hold the left hand first; the row lists the right hand first.
    KeyFrameData k;
    // W carries the entry number, plus 100 for the global member, so each value in the row shows
    // which entry it came from. Entries 0 to 15 are the left hand and 16 to 31 the right.
    for (int i = 0; i < 32; ++i) {
        k.pushMember30(float(i), 0, 0, 0);
        k.pushMember31(float(100 + i), 0, 0, 0.5f);
    }
    config.timeStamp = true;
    const QByteArray row = TakeCsvWriter::rowText(k, 1.2345, config);
    ASSERT_TRUE(row.startsWith("\r\n"));
    // Drops the line break that opens a row; it stands in front so that the file can end without
    // one.
    const QList<QByteArray> values = row.mid(2).split(',');
    ASSERT_EQ(values.size(), 258);
    // The double nearest to 1.2345 lies just below it, so three decimals give 1.234 and not 1.235.
    EXPECT_EQ(values[0], "1.234");
    EXPECT_EQ(values[1], "16.000000");    // right wrist local W = member 30 entry 16
    EXPECT_EQ(values[65], "0.000000");    // left wrist local W = member 30 entry 0
    EXPECT_EQ(values[69], "1.000000");    // left thumb joint 1 local W = entry 1
    EXPECT_EQ(values[129], "116.000000"); // right wrist global W = member 31 entry 16
    // Column 132 is 129 + 3, the Z of the right wrist, which shows that the last argument pushed
    // is written last.
    EXPECT_EQ(values[132], "0.500000");

    // Written beside the take: header, then one row per frame, no final line break.
    const QString take = path("hands.RAW");
    TakeFileWriter w;
    // Passing a config makes the writer produce the CSV along with the take, under the same base
    // name.
    ASSERT_TRUE(w.open(take, makeSampleHeader(), &config));
    ASSERT_TRUE(w.appendFrame(makeSampleFrame(3.0, 1)));
    ASSERT_TRUE(w.appendFrame(makeSampleFrame(3.01, 2)));
    ASSERT_TRUE(w.finish());
    const QByteArray csv = fileBytes(path("hands.csv"));
    // The frame at 3.0 appears as 0.000, so the CSV counts time from the first frame, as the take
    // does.
    EXPECT_TRUE(csv.startsWith(TakeCsvWriter::headerText(config) + "\r\n0.000,"));
    // Two frames give two line breaks, since each row brings its own in front and none follows the
    // last.
    EXPECT_EQ(csv.count("\r\n"), 2);
    EXPECT_TRUE(csv.endsWith(','));
}
