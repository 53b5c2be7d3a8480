// The prefix's extension area: the first frame's wall-clock instant and the outage table, read
// back from new takes, and takes written before it read as no start time and outages unknown.
// The outage watch on known data clocks.
#include "TakeFileTestSupport.h"
#include "takes/HFileBufferInputStream.h"
#include "takes/TakeBytes.h"
#include "takes/TakeFileFormat.h"
#include "takes/TakeMarksText.h"
#include "takes/TakeFileWriter.h"
#include "takes/TakeOutageWatch.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace takebytes;

namespace {

// A take of `frames` frames 10 ms apart from 0.02 s on, with the outages given (none: the writer
// is not told any, as a take recorded without watching).
QString writeMarkedTake(const QTemporaryDir& dir, const QString& name, const std::vector<TakeOutage>* outages,
                        int64_t startUtcMs = 1660644900000LL, int frames = 200)
{
    const QString path = dir.filePath(name);
    TakeFileHeader h = makeSampleHeader();
    h.recordStartUtcMs = startUtcMs;
    TakeFileWriter w;
    EXPECT_TRUE(w.open(path, h));
    w.setTimeOrigin(0.0);
    for (int i = 0; i < frames; ++i)
        EXPECT_TRUE(w.appendFrame(makeSampleFrame(0.02 + 0.01 * i, uint32_t(i + 1))));
    if (outages)
        w.setOutages(*outages);
    EXPECT_TRUE(w.finish());
    return path;
}

}  // namespace

TEST(TakeMarks, StartTimeAndOutagesReadBack)
{
    QTemporaryDir dir;
    const std::vector<TakeOutage> outages{{0x140300u, 0.5, 1.25}, {0x140300u, 1.5, 1.99}};
    const QString path = writeMarkedTake(dir, "marked.RAW", &outages);

    QString error;
    const AnimationDetail d = HFileBufferInputStream::readAnimationDetail(path, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(d.marks.hasStartTime);
    EXPECT_EQ(d.marks.firstFrameUtcMs, 1660644900000LL + 20);  // the first frame lies 20 ms after the origin
    EXPECT_TRUE(d.marks.outagesKnown);
    EXPECT_EQ(d.marks.outageCount, 2u);
    EXPECT_EQ(d.marks.outages, outages);

    TakeContents c;
    ASSERT_TRUE(HFileBufferInputStream::readTake(path, c, &error)) << error.toStdString();
    EXPECT_EQ(c.header.marks, d.marks);
    EXPECT_EQ(c.frames.size(), 200u);
    EXPECT_FALSE(c.recovered);

    // At their offsets: flags, count, instant, then 24-byte entries.
    const QByteArray b = fileBytes(path);
    const auto* p = reinterpret_cast<const uint8_t*>(b.constData());
    EXPECT_EQ(loadU32(p + 8), takefile::kFormatVersion);  // old readers still read the take
    EXPECT_EQ(loadU32(p + 152), 3u);
    EXPECT_EQ(loadU32(p + 156), 2u);
    EXPECT_EQ(int64_t(loadU64(p + 160)), 1660644900020LL);
    EXPECT_EQ(loadF64(p + 168 + 24), 1.5);
    EXPECT_EQ(loadF64(p + 168 + 24 + 8), 1.99);
    EXPECT_EQ(loadU32(p + 168 + 24 + 16), 0x140300u);
}

TEST(TakeMarks, WatchedTakeWithoutOutagesSaysSo)
{
    QTemporaryDir dir;
    const std::vector<TakeOutage> none;
    const AnimationDetail d = HFileBufferInputStream::readAnimationDetail(writeMarkedTake(dir, "clean.RAW", &none));
    EXPECT_TRUE(d.marks.outagesKnown);
    EXPECT_EQ(d.marks.outageCount, 0u);
    EXPECT_TRUE(d.marks.outages.empty());
}

TEST(TakeMarks, TakeWrittenBeforeTheMarksReadsAsNoStartTime)
{
    // The older writer left bytes 152..1023 zero and held the recording's start at offset 16.
    QTemporaryDir dir;
    const QString path = writeMarkedTake(dir, "old.RAW", nullptr);
    QByteArray b = fileBytes(path);
    b.replace(152, 1024 - 152, QByteArray(1024 - 152, '\0'));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(b), b.size());
    f.close();

    QString error;
    const AnimationDetail d = HFileBufferInputStream::readAnimationDetail(path, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_NEAR(d.duration, 2.01, 1e-9);
    EXPECT_EQ(d.marks, TakeMarks());
    TakeContents c;
    ASSERT_TRUE(HFileBufferInputStream::readTake(path, c, &error)) << error.toStdString();
    EXPECT_FALSE(c.header.marks.hasStartTime);
    EXPECT_FALSE(c.header.marks.outagesKnown);
    EXPECT_EQ(c.header.recordStartUtcMs, 1660644900000LL);
}

TEST(TakeMarks, TakeWithoutAWallClockStartHasNoStartTime)
{
    QTemporaryDir dir;
    const AnimationDetail d = HFileBufferInputStream::readAnimationDetail(writeMarkedTake(dir, "noclock.RAW", nullptr, 0));
    EXPECT_FALSE(d.marks.hasStartTime);
}

TEST(TakeMarks, TableKeepsTheFirstOutagesAndCountsAll)
{
    TakeMarks m;
    m.outagesKnown = true;
    for (int i = 0; i < 40; ++i)
        m.outages.push_back(TakeOutage{7u, double(i), double(i) + 0.5});
    m.outageCount = 40;
    std::vector<uint8_t> area(1024 - 152);
    takefile::encodeMarks(m, area.data());
    const TakeMarks back = takefile::decodeMarks(area.data());
    EXPECT_EQ(back.outageCount, 40u);
    ASSERT_EQ(back.outages.size(), std::size_t(TakeMarks::kMaxStoredOutages));
    EXPECT_EQ(back.outages.back().startS, double(TakeMarks::kMaxStoredOutages - 1));
}

TEST(TakeMarks, DamagedEntriesAreLeftOut)
{
    TakeMarks m;
    m.outagesKnown = true;
    m.outageCount = 4;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    m.outages = {{1u, 0.5, 1.0}, {1u, nan, 2.0}, {1u, 3.0, 2.0}, {1u, -1.0, 2.0}};
    std::vector<uint8_t> area(1024 - 152);
    takefile::encodeMarks(m, area.data());
    const TakeMarks back = takefile::decodeMarks(area.data());
    EXPECT_EQ(back.outageCount, 4u);
    ASSERT_EQ(back.outages.size(), 1u);
    EXPECT_EQ(back.outages[0], (TakeOutage{1u, 0.5, 1.0}));
}

TEST(TakeMarks, ACountNoTakeCanHoldIsNotBelieved)
{
    // The count of a damaged table: no list of empty outages, no "more outages" line.
    std::vector<uint8_t> area(1024 - 152, 0);
    area[0] = 2;  // outage table written
    for (int i = 0; i < 4; ++i)
        area[4 + i] = 0xFF;
    const TakeMarks back = takefile::decodeMarks(area.data());
    EXPECT_FALSE(back.outagesKnown);
    EXPECT_TRUE(back.outages.empty());
    EXPECT_TRUE(takemarks::outageWarnings(back).isEmpty());
    // A count a take can hold, with entries of zero length: those are left out.
    area[4] = 3;
    area[5] = area[6] = area[7] = 0;
    const TakeMarks zeros = takefile::decodeMarks(area.data());
    EXPECT_TRUE(zeros.outagesKnown);
    EXPECT_TRUE(zeros.outages.empty());
}

TEST(TakeOutageWatch, GapsOnAKnownClock)
{
    // Looks every 10 ms on a clock from 100 s; data comes at 100 Hz except in the gaps given.
    struct Case
    {
        const char* name;
        std::vector<std::pair<double, double>> gaps;  // channel clock, no data in [from, to)
        double endS;                                  // channel time of the take's end
        std::vector<std::pair<double, double>> expected;  // take times
    };
    const std::vector<Case> cases = {
        {"steady data", {}, 103.0, {}},
        {"a short gap is no outage", {{101.0, 101.2}}, 103.0, {}},
        {"a router stopped for 6.7 s", {{100.5, 107.2}}, 108.0, {{0.49, 7.2}}},
        {"two outages", {{100.5, 101.0}, {102.0, 103.5}}, 104.0, {{0.49, 1.0}, {1.99, 3.5}}},
        {"stopped until the end", {{101.0, 200.0}}, 102.0, {{0.99, 2.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double now = 99.0, newest = -1.0;
        auto inGap = [&](double t) {
            for (const auto& g : c.gaps)
                if (t >= g.first - 1e-9 && t < g.second - 1e-9)
                    return true;
            return false;
        };
        TakeOutageWatch w;
        // Data since 99 s.
        for (; now < 100.0 - 1e-9; now += 0.01)
            newest = now;
        w.begin(9u, 100.0, [&](double& n, double& d) { n = now; d = newest; });
        for (; now < c.endS - 1e-9; now += 0.01) {
            if (!inGap(now))
                newest = now;
            w.look();
        }
        const std::vector<TakeOutage> found = w.finish(c.endS - 100.0);
        ASSERT_EQ(found.size(), c.expected.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].suitNumber, 9u);
            EXPECT_NEAR(found[i].startS, c.expected[i].first, 0.011);
            EXPECT_NEAR(found[i].endS, c.expected[i].second, 0.011);
        }
    }
}

TEST(TakeOutageWatch, SuitSilentFromTheStartIsAnOutageFromZero)
{
    TakeOutageWatch w;
    double now = 50.0;
    w.begin(3u, 50.0, [&](double& n, double& d) { n = now; d = -1.0; });
    for (int i = 0; i < 100; ++i, now += 0.01)
        w.look();
    const std::vector<TakeOutage> found = w.finish(1.0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].startS, 0.0);
    EXPECT_EQ(found[0].endS, 1.0);
}
