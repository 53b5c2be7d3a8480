// The video player: loading, the frame of a take time, the modes, and broken files.
#include "VideoTestSupport.h"

#include "video/MovieForOpenCV.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace videotest;

namespace {

QStringList tipsOf(const QSignalSpy& spy)
{
    QStringList tips;
    for (const QList<QVariant>& args : spy)
        tips << args.at(0).toString();
    return tips;
}

int shownCounter(const MovieForOpenCV& player)
{
    return TestPatternSource::decodeCounter(player.currentImage());
}

class MoviePlayer : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        ASSERT_TRUE(writePatternVideo(s_dir->filePath("Take100.avi"), 100, 0, 320, 240));
    }
    static void TearDownTestSuite() { delete s_dir; }
    static QString video() { return s_dir->filePath("Take100.avi"); }
    inline static QTemporaryDir* s_dir = nullptr;
};

}  // namespace

TEST_F(MoviePlayer, LoadingSaysWhatHappened)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeBytesTo(dir.filePath("text.avi"), "this is not a video\n"));
    struct Case
    {
        QString path;
        double totalTime;
        QStringList tips;
        bool loaded;
    };
    const Case cases[] = {
        {video(), -1.0, {}, false},
        {dir.filePath("missing.avi"), 10.0, {"视频文件不存在！"}, false},
        {dir.filePath("text.avi"), 10.0, {"加载视频文件...!", "打开视频文件失败!"}, false},
        {video(), 10.0, {"加载视频文件...!", "回放模式/640x480/30fps"}, true},
        {video(), 0.0, {"加载视频文件...!", "回放模式/640x480/30fps"}, true},  // an unreadable take's 0 s
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString() + " " + std::to_string(c.totalTime));
        MovieForOpenCV player;
        QSignalSpy tips(&player, &MovieForOpenCV::sigTips);
        QSignalSpy images(&player, &MovieForOpenCV::sigCurrentTimeImage);
        QSignalSpy indexes(&player, &MovieForOpenCV::sigCurrentIndex);
        player.slotLoadMovie(c.path, c.totalTime);
        EXPECT_EQ(tipsOf(tips), c.tips);
        EXPECT_EQ(player.isLoaded(), c.loaded);
        EXPECT_EQ(player.getTotalFrames(), c.loaded ? 100u : 0u);
        EXPECT_EQ(images.size(), c.loaded ? 1 : 0);  // the first frame, without an index
        EXPECT_EQ(indexes.size(), 0);
        if (c.loaded) {
            EXPECT_EQ(shownCounter(player), 0);
        }
    }
    // The video is found whatever the case of its suffix; a total time of -1 unloads silently.
    ASSERT_TRUE(writePatternVideo(dir.filePath("Upper.AVI"), 3, 7));
    MovieForOpenCV player;
    player.slotLoadMovie(dir.filePath("Upper.avi"), 1.0);
    ASSERT_TRUE(player.isLoaded());
    EXPECT_EQ(shownCounter(player), 7);
    QSignalSpy tips(&player, &MovieForOpenCV::sigTips);
    player.slotLoadMovie(dir.filePath("Upper.avi"), -1.0);
    EXPECT_FALSE(player.isLoaded());
    EXPECT_EQ(player.getTotalFrames(), 0u);
    EXPECT_TRUE(tips.isEmpty());
}

TEST_F(MoviePlayer, FrameOfATakeTime)
{
    MovieForOpenCV player;
    player.slotLoadMovie(video(), 5.0);  // the take's length does not stretch the video
    ASSERT_TRUE(player.isLoaded());
    const struct
    {
        double time;
        int frame;
    } cases[] = {
        {0.0, 0},   {0.5, 15}, {1.0, 30}, {2.5, 75},  {3.3, 99}, {3.34, 99}, {100.0, 99},
        {-1.0, 0},  {1e300, 99}, {-1e300, 0}, {std::numeric_limits<double>::quiet_NaN(), 0},
        {0.999, 29}, {2.0, 60},
    };
    QSignalSpy indexes(&player, &MovieForOpenCV::sigCurrentIndex);
    for (const auto& c : cases) {
        player.slotSetCurrentTime(c.time);
        EXPECT_EQ(shownCounter(player), c.frame) << c.time;
        EXPECT_EQ(player.shownIndex(), c.frame) << c.time;
    }
    ASSERT_FALSE(indexes.isEmpty());
    EXPECT_EQ(indexes.last().at(0).toUInt(), 60u);

    // New-position mode: time x rate + begin offset, the offset marked from the slider's frame.
    player.slotSetCurrentTime(0.5);
    player.slotSliderValueChanged(30);
    EXPECT_EQ(shownCounter(player), 30);
    EXPECT_EQ(player.SetBeginIndex(), 15u);  // 30 - 0.5 x 30
    player.SetNewPosPlay(true);
    player.slotSetCurrentTime(2.5);
    EXPECT_EQ(shownCounter(player), 90);
    // A negative offset is returned as 0, and the negative frames it gives clamp to the first.
    player.slotSetCurrentTime(1.0);
    player.slotSliderValueChanged(5);
    EXPECT_EQ(player.SetBeginIndex(), 0u);  // 5 - 30
    player.slotSetCurrentTime(0.1);
    EXPECT_EQ(shownCounter(player), 0);
    EXPECT_EQ(player.ResetOffset(), 0u);
    player.slotSetCurrentTime(0.2);
    EXPECT_EQ(shownCounter(player), 6);
    // The slider stops one past the last frame: the index is reported, the picture stays.
    indexes.clear();
    player.slotSliderValueChanged(1000);
    EXPECT_EQ(indexes.last().at(0).toUInt(), 100u);
    EXPECT_EQ(shownCounter(player), 6);
    player.slotSliderValueChanged(-3);
    EXPECT_EQ(indexes.last().at(0).toUInt(), 0u);

    // A second load keeps the mode, the rate and the offset.
    player.slotSliderValueChanged(40);
    player.slotSetCurrentTime(0.0);
    player.SetRate(60.0);
    QSignalSpy images(&player, &MovieForOpenCV::sigCurrentTimeImage);
    player.SetNewPosPlay(true);
    EXPECT_EQ(images.size(), 0);  // setters show nothing
    player.slotLoadMovie(video(), 5.0);
    player.slotSetCurrentTime(0.5);
    EXPECT_EQ(shownCounter(player), 30);  // 0.5 x 60 + 0
}

TEST_F(MoviePlayer, DecodesOnlyWhenTheFrameChanges)
{
    MovieForOpenCV player;
    player.slotLoadMovie(video(), 5.0);
    ASSERT_TRUE(player.isLoaded());
    QSignalSpy images(&player, &MovieForOpenCV::sigCurrentTimeImage);
    // Rendered frames arrive faster than video frames: the same frame is not decoded again.
    const qint64 reads = player.readCount();
    player.slotSetCurrentTime(0.001);
    player.slotSetCurrentTime(0.02);
    EXPECT_EQ(player.readCount(), reads);
    EXPECT_EQ(images.size(), 0);
    // Steps forward read on; a jump or a step back seeks.
    const qint64 seeks = player.seekCount();
    for (int f = 1; f <= 20; ++f) {
        player.slotSetCurrentTime(f / 30.0 + 0.001);
        ASSERT_EQ(shownCounter(player), f);
    }
    player.slotSetCurrentTime(28 / 30.0 + 0.001);  // 8 ahead
    EXPECT_EQ(shownCounter(player), 28);
    EXPECT_EQ(player.seekCount(), seeks);
    player.slotSetCurrentTime(37 / 30.0 + 0.001);  // 9 ahead
    EXPECT_EQ(shownCounter(player), 37);
    player.slotSetCurrentTime(10 / 30.0 + 0.001);  // back
    EXPECT_EQ(shownCounter(player), 10);
    EXPECT_EQ(player.seekCount(), seeks + 2);
    EXPECT_EQ(images.size(), 23);
}

TEST_F(MoviePlayer, ReadAllHoldsTheFrames)
{
    MovieForOpenCV player;
    player.SetReadAll(true);  // no video yet: nothing to hold
    EXPECT_EQ(player.cachedFrames(), 0);
    player.slotLoadMovie(video(), 5.0);
    EXPECT_EQ(player.cachedFrames(), 100);
    const qint64 reads = player.readCount();
    for (int f : {50, 3, 99, 0, 77}) {
        player.slotSetCurrentTime(f / 30.0 + 0.001);
        EXPECT_EQ(shownCounter(player), f);
    }
    EXPECT_EQ(player.readCount(), reads);  // all from memory
    player.SetReadAll(false);
    EXPECT_EQ(player.cachedFrames(), 0);
    player.slotSetCurrentTime(40 / 30.0 + 0.001);
    EXPECT_EQ(shownCounter(player), 40);
    player.SetReadAll(true);
    player.slotLoadMovie(video(), -1.0);  // unloading drops the frames of that video
    EXPECT_EQ(player.cachedFrames(), 0);
}

TEST_F(MoviePlayer, BrokenVideosSayTheyCannotOpenOrKeepTheLastFrame)
{
    QTemporaryDir dir;
    const QByteArray good = fileBytes(video());
    ASSERT_GT(good.size(), 1000);
    std::mt19937 random(7);
    QByteArray noise(good.size(), '\0');
    for (char& b : noise)
        b = char(random());
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"cut at 50 %", good.left(good.size() / 2)},
        {"cut in the header", good.left(100)},
        {"random bytes", noise},
        {"not an AVI", QByteArray("RIFF\x10\0\0\0WAVEfmt junk that is not a video at all", 40)},
        {"claims 2^31 frames", withClaimedFrames(good, 0x80000000u)},
        {"claims 2^32-1 frames", withClaimedFrames(good, 0xffffffffu)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString("broken%1.avi").arg(&c - cases));
        ASSERT_TRUE(writeBytesTo(path, c.bytes));
        MovieForOpenCV player;
        QSignalSpy tips(&player, &MovieForOpenCV::sigTips);
        player.slotLoadMovie(path, 10.0);
        const QStringList said = tipsOf(tips);
        ASSERT_FALSE(said.isEmpty());
        EXPECT_EQ(said.first(), "加载视频文件...!");
        if (!player.isLoaded()) {
            EXPECT_EQ(said.last(), "打开视频文件失败!");
            continue;
        }
        EXPECT_EQ(said.last(), "回放模式/640x480/30fps");
        // Every time shows a frame of the file or keeps the last one; never a null picture.
        for (double t : {0.5, 1.6, 3.2, 9.9, 2.0, 1e6, 0.0}) {
            player.slotSetCurrentTime(t);
            ASSERT_GE(shownCounter(player), 0) << t;
        }
        player.slotSliderValueChanged(std::numeric_limits<int>::max());
        EXPECT_GE(shownCounter(player), 0);
    }
}

// Mutated videos, loaded and played under the sanitizers, for about a second.
TEST_F(MoviePlayer, MutatedVideosNeverCrash)
{
    QTemporaryDir dir;
    const QString small = dir.filePath("small.avi");
    ASSERT_TRUE(writePatternVideo(small, 12, 0, 160, 120));
    const QByteArray good = fileBytes(small);
    std::mt19937 random(20260301);
    QElapsedTimer timer;
    timer.start();
    int runs = 0;
    while (timer.elapsed() < 1000) {
        QByteArray bytes = good;
        switch (random() % 4) {
        case 0:  // a few bytes changed
            for (int n = 1 + int(random() % 8); n > 0; --n)
                bytes[int(random() % unsigned(bytes.size()))] = char(random());
            break;
        case 1:  // cut
            bytes.truncate(int(random() % unsigned(bytes.size())));
            break;
        case 2:  // a header field set to an extreme
            bytes = withClaimedFrames(bytes, quint32(random()));
            bytes[int(random() % 256u)] = char(0xff);
            break;
        default:  // a run of bytes overwritten
        {
            const int at = int(random() % unsigned(bytes.size()));
            for (int i = at; i < std::min(bytes.size(), at + 64); ++i)
                bytes[i] = char(random());
        }
        }
        const QString path = dir.filePath("fuzz.avi");
        ASSERT_TRUE(writeBytesTo(path, bytes));
        MovieForOpenCV player;
        player.slotLoadMovie(path, 1.0);
        for (double t : {0.1, 0.3, 0.05, 1.0, 0.2})
            player.slotSetCurrentTime(t);
        player.slotSliderValueChanged(int(random() % 40));
        player.SetReadAll(true);
        player.slotSetCurrentTime(0.25);
        ++runs;
    }
    EXPECT_GT(runs, 0);
}
