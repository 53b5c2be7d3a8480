// A take and its camera video recorded together on one clock, then replayed together: the video
// frame shown at each take time is the camera's picture of that moment.
#include "RecorderRig.h"

#include "docks/CameraCaptureDock.h"
#include "takes/AnimationReplay.h"
#include "takes/HFileBufferInputStream.h"
#include "video/MovieForOpenCV.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <random>

using namespace videotest;

namespace {

// Times to look at: a 0.1 s grid forward, then seeded times going forward, back and jumping.
std::vector<double> replayTimes(double duration)
{
    std::vector<double> times;
    for (double t = 0.0; t < duration; t += 0.1)
        times.push_back(t);
    std::mt19937 random(20260301);
    std::uniform_real_distribution<double> anywhere(0.0, duration);
    std::uniform_real_distribution<double> small(-0.2, 0.3);
    double t = 0.0;
    for (int i = 0; i < 50; ++i) {
        t = i % 3 == 0 ? anywhere(random) : std::min(std::max(t + small(random), 0.0), duration - 0.01);
        times.push_back(t);
    }
    return times;
}

// Replays the take with its video and checks the frame shown at each time.
void expectVideoInStep(const QString& takePath, double anchorS)
{
    AnimationReplay replay;
    MovieForOpenCV player;
    QObject::connect(&replay, &AnimationReplay::sigLoadMovieFile, &player, &MovieForOpenCV::slotLoadMovie);
    QSignalSpy tips(&player, &MovieForOpenCV::sigTips);
    replay.setSelectAnimation(false, takePath);
    ASSERT_EQ(replay.loadedTakes(), QStringList{takePath});
    ASSERT_TRUE(player.isLoaded()) << (tips.isEmpty() ? "" : tips.last().at(0).toString().toStdString());
    const double duration = HFileBufferInputStream::readAnimationDetail(takePath).duration;
    ASSERT_GT(duration, 1.0);
    for (double t : replayTimes(duration)) {
        replay.poseAtTime(t);
        player.slotSetCurrentTime(t);
        const int shown = TestPatternSource::decodeCounter(player.currentImage());
        ASSERT_LE(std::abs(shown - TestPatternSource::counterAt(anchorS + t)), 1) << "take time " << t;
    }
}

// The same through the camera panel as the main window wires it: the replay hands the video to
// the panel, the timeline's time goes to the panel, and the picture on screen is read back.
void expectPanelInStep(const QString& takePath, double anchorS)
{
    AnimationReplay replay;
    CameraCaptureDock dock;
    QObject::connect(&replay, &AnimationReplay::sigLoadMovieFile, &dock, &CameraCaptureDock::slotLoadMovieFile);
    dock.findChild<QWidget*>("widget_bmp")->resize(800, 600);
    const QLabel* picture = dock.findChild<QLabel*>("label_bmp");
    dock.slotSetPlayMode(1);
    replay.setSelectAnimation(false, takePath);
    ASSERT_TRUE(dock.moviePlayer()->isLoaded());
    const double duration = HFileBufferInputStream::readAnimationDetail(takePath).duration;
    for (double t : replayTimes(duration)) {
        replay.poseAtTime(t);
        dock.slotSetReplayTime(float(t));
        const QPixmap onScreen = picture->pixmap(Qt::ReturnByValue);
        ASSERT_FALSE(onScreen.isNull());
        const int shown = TestPatternSource::decodeCounter(onScreen.toImage());
        ASSERT_LE(std::abs(shown - TestPatternSource::counterAt(anchorS + t)), 1) << "take time " << t;
    }
}

}  // namespace

TEST(TakeVideo, RecordedAndReplayedInStep)
{
    QTemporaryDir dir;
    RecorderRig rig(dir.path());
    rig.live.clockS += 0.0123;  // the camera's frames do not fall on the take's ticks
    ASSERT_TRUE(rig.cam.open());
    ASSERT_TRUE(rig.run(0.3));
    ASSERT_TRUE(rig.start());
    ASSERT_TRUE(rig.run(10.0));
    rig.stop();
    ASSERT_TRUE(rig.run(0.02));  // the camera's next pass hands the video over
    ASSERT_FALSE(rig.takePath.isEmpty());

    const QString video = video::takeVideoPath(rig.takePath);
    EXPECT_TRUE(QFileInfo::exists(video));
    EXPECT_FALSE(QFileInfo::exists(video::partPathFor(video)));
    EXPECT_EQ(rig.cam.camera.lastCodec(), "MP42");
    const std::vector<int> counters = readCounters(video);
    EXPECT_NEAR(double(counters.size()), 300.0, 1.0);
    EXPECT_EQ(rig.cam.camera.droppedFrames(), 0);
    expectVideoInStep(rig.takePath, rig.startClockS);
    expectPanelInStep(rig.takePath, rig.startClockS);
}

TEST(TakeVideo, GapsRepeatFramesAndKeepTheVideoInStep)
{
    QTemporaryDir dir;
    RecorderRig rig(dir.path());
    const double begin = rig.live.clockS + 0.2;
    rig.cam.script = [&](TestPatternSource& s) {
        s.setPhase(0.6);
        s.addStall(begin + 1.0, begin + 1.5);
        s.setRate(begin + 2.5, begin + 4.5, 15.0);
    };
    ASSERT_TRUE(rig.cam.open());
    ASSERT_TRUE(rig.run(0.2));
    ASSERT_TRUE(rig.start());
    ASSERT_TRUE(rig.run(6.0));
    rig.stop();
    ASSERT_TRUE(rig.run(0.02));
    EXPECT_NEAR(double(rig.cam.camera.droppedFrames()), 45.0, 2.0);
    const QString video = video::takeVideoPath(rig.takePath);
    EXPECT_NEAR(double(readCounters(video).size()), 180.0, 1.0);
    // In step wherever the camera ran steadily; in the gaps the last frame before stays.
    AnimationReplay replay;
    MovieForOpenCV player;
    QObject::connect(&replay, &AnimationReplay::sigLoadMovieFile, &player, &MovieForOpenCV::slotLoadMovie);
    replay.setSelectAnimation(false, rig.takePath);
    ASSERT_TRUE(player.isLoaded());
    for (double t : replayTimes(6.0)) {
        player.slotSetCurrentTime(t);
        const int shown = TestPatternSource::decodeCounter(player.currentImage());
        const int expected = TestPatternSource::counterAt(rig.startClockS + t);
        if ((t > 0.9 && t < 1.6) || (t > 2.4 && t < 4.6))
            EXPECT_LE(shown, expected + 1) << t;  // an earlier picture, never a later one
        else
            ASSERT_LE(std::abs(shown - expected), 1) << "take time " << t;
    }
}

// The threaded path on the real clock: a 3 s recording of the test pattern.
TEST(TakeVideo, ThreadedCaptureOnTheRealClock)
{
    QTemporaryDir dir;
    const auto steady = [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    CameraForOpenCV camera;
    camera.setClock(steady);
    camera.setFrameSourceFactory([steady](int) -> std::unique_ptr<video::FrameSource> {
        return std::make_unique<TestPatternSource>(steady, [](double s) {
            std::this_thread::sleep_for(std::chrono::duration<double>(std::max(s, 0.0)));
        });
    });
    int shown = 0;
    QObject receiver;
    QObject::connect(&camera, &CameraForOpenCV::sigImageShow, &receiver, [&](const QImage& image) {
        if (!image.isNull())
            ++shown;
    });
    camera.startCapture(video::kTestPatternDevice);
    (void)QTest::qWaitFor([&] { return camera.isCapturing(); }, 5000);
    ASSERT_TRUE(camera.isCapturing());
    const QString take = dir.filePath("Live.RAW");
    const double anchor = steady();
    camera.slotBeginRecordFile(take);
    QTest::qWait(3000);
    const double end = steady();
    camera.slotEndRecordFile();
    const QString video = dir.filePath("Live.avi");
    (void)QTest::qWaitFor([&] { return QFileInfo::exists(video); }, 5000);
    EXPECT_TRUE(camera.stopCapture());
    QCoreApplication::processEvents();
    EXPECT_FALSE(camera.isCapturing());
    ASSERT_TRUE(QFileInfo::exists(video));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("Live.avi.part")));
    const std::vector<int> counters = readCounters(video);
    EXPECT_NEAR(double(counters.size()), (end - anchor) * 30.0, 2.0);  // about 90
    // The counter has 16 bits; on the real clock it has wrapped many times. A loaded machine may
    // hold the loop up (its gaps are filled by repeats, so the pictures lag), but a slot never
    // shows a picture taken after its time, and the pictures never run backwards.
    std::set<int> distinct;
    for (std::size_t k = 0; k < counters.size(); ++k) {
        const int ahead = (counters[k] - TestPatternSource::counterAt(anchor + double(k) / 30.0)) & 0xffff;
        EXPECT_TRUE(ahead <= 2 || ahead >= 0x8000) << k << ": " << ahead;
        if (k > 0) {
            EXPECT_LT((counters[k] - counters[k - 1]) & 0xffff, 0x8000) << k;
        }
        distinct.insert(counters[k]);
    }
    EXPECT_GE(distinct.size(), 2u);
    EXPECT_GT(shown, 0);  // frames reached the screen side
}
