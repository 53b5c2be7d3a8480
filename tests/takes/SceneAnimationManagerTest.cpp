/*
 * Checks how SceneAnimationManager turns elapsed clock time into play time, without waiting for
 * real time. The fixture owns a hand-moved clock, a settable PlaybackControl and a list of posed
 * times; advance moves the clock and calls update, which hands a new play time to the pose
 * handler. Play models 0 and 1 run forward and backward continuously, 2 and 3 do the same in whole
 * key frames. setPlayData starts playback, while the bounds that stop or wrap it come from the
 * control.
 */
#include "takes/PlaybackControl.h"
#include "takes/ReplayStreamClock.h"
#include "takes/SceneAnimationManager.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

struct FixedControl : PlaybackControl
{
    // start and end count key frames, so the bounds in seconds are start / rate and end / rate:
    // 300 / 100 = 3 s by default.
    double speed = 1.0, rate = 100.0, start = 0.0, end = 300.0;
    bool loop = false;
    double getPlaySpeed() const override { return speed; }
    double getKeyFrameRate() const override { return rate; }
    bool isLoopPlayChecked() const override { return loop; }
    double getRangeStart() const override { return start; }
    double getRangeEnd() const override { return end; }
};

class ReplayClockTest : public ::testing::Test
{
protected:
    ReplayClockTest() : manager(new SceneAnimationManager([this] { return now; }))
    {
        manager->setPlaybackControl(&control);
        manager->setPoseHandler([this](double t) { posed.push_back(t); });
    }
    void advance(double seconds)
    {
        now += seconds;
        manager->update();
    }
    double now = 1000.0;
    FixedControl control;
    std::vector<double> posed;
    // Declared last, so now, control and posed exist before the manager that uses them is built,
    // and the fixture drops its reference before they go.
    osg::ref_ptr<SceneAnimationManager> manager;
};

}  // namespace

TEST_F(ReplayClockTest, ForwardAdvancesBySpeedTimesElapsed)
{
    QSignalSpy spy(manager.get(), &SceneAnimationManager::currentUpdateTime);
    manager->setPlayData(1.0, 3.0);
    manager->setPlayModel(0);
    advance(0.005);  // not more than 10 ms: no advance yet
    EXPECT_TRUE(posed.empty());
    advance(0.015);  // 20 ms since the start
    ASSERT_EQ(posed.size(), 1u);
    EXPECT_NEAR(posed.back(), 1.02, 1e-9);
    control.speed = 2.0;
    advance(0.05);
    EXPECT_NEAR(posed.back(), 1.12, 1e-9);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_NEAR(spy.at(1).at(0).toDouble(), 1.12, 1e-9);
    EXPECT_TRUE(manager->isPlaying());
}

TEST_F(ReplayClockTest, BackwardStopsAtTheRangeStart)
{
    control.start = 50;  // 0.5 s
    manager->setPlayData(0.5, 0.7);
    manager->setPlayModel(1);
    // Switching to backward play puts the time at the end of the play data.
    EXPECT_DOUBLE_EQ(manager->currentTime(), 0.7);
    advance(0.1);
    EXPECT_NEAR(posed.back(), 0.6, 1e-9);
    // 0.6 - 0.5 = 0.1 lies below the 0.5 s bound, so the time is clamped there and playback ends.
    advance(0.5);
    EXPECT_DOUBLE_EQ(posed.back(), 0.5);
    EXPECT_FALSE(manager->isPlaying());
    const std::size_t n = posed.size();
    advance(0.5);  // stopped: nothing moves
    EXPECT_EQ(posed.size(), n);
}

TEST_F(ReplayClockTest, ForwardStopsAtTheRangeEndOrLoops)
{
    control.end = 200;  // 2 s
    manager->setPlayModel(0);
    manager->setPlayData(1.9, 2.0);
    advance(0.2);
    EXPECT_DOUBLE_EQ(posed.back(), 2.0);
    EXPECT_FALSE(manager->isPlaying());

    control.loop = true;
    control.start = 10;  // 0.1 s
    manager->setPlayData(1.9, 2.0);
    // 1.9 + 0.2 = 2.1 passes the 2 s end. The jump goes to the control's start, not to the 1.9 of
    // the play data, and the 0.1 s overshoot is dropped.
    advance(0.2);
    EXPECT_DOUBLE_EQ(posed.back(), 0.1);  // wrapped to the other bound
    EXPECT_TRUE(manager->isPlaying());
    manager->setPlayModel(1);  // backward from the end bound, wrapping to the end
    advance(2.5);
    EXPECT_DOUBLE_EQ(posed.back(), 2.0);
    EXPECT_TRUE(manager->isPlaying());
}

TEST_F(ReplayClockTest, ByKeyFramesAdvancesWholeFramesOnly)
{
    control.rate = 10.0;  // 0.1 s per key frame
    manager->setPlayData(0.0, 30.0);
    manager->setPlayModel(2);
    advance(0.05);  // half a key frame: no advance, reference kept
    EXPECT_TRUE(posed.empty());
    advance(0.07);  // 0.12 s since the start: one key frame
    ASSERT_EQ(posed.size(), 1u);
    EXPECT_NEAR(posed.back(), 0.1, 1e-12);
    advance(0.35);  // 3.5 key frames: three
    EXPECT_NEAR(posed.back(), 0.4, 1e-12);
    control.speed = 0.5;
    advance(0.3);  // 1.5 key frames at half speed: one
    EXPECT_NEAR(posed.back(), 0.5, 1e-12);

    manager->setPlayData(0.0, 1.0);
    manager->setPlayModel(3);
    control.speed = 1.0;
    // 2.5 key frames back from 1.0, two of them whole: 1.0 - 0.2 = 0.8.
    advance(0.25);
    EXPECT_NEAR(posed.back(), 0.8, 1e-12);
}

TEST_F(ReplayClockTest, StopKeepsTheTimeAndStopsRegisteredAnimations)
{
    osg::ref_ptr<osgAnimation::BasicAnimationManager> actorManager = new osgAnimation::BasicAnimationManager;
    osg::ref_ptr<osgAnimation::Animation> animation = new osgAnimation::Animation;
    actorManager->registerAnimation(animation.get());
    actorManager->playAnimation(animation.get());
    // Without this check the later EXPECT_FALSE would also pass for an animation that never
    // started.
    ASSERT_TRUE(actorManager->isPlaying(animation.get()));
    manager->registerAnimationManager(actorManager.get());

    manager->setPlayData(1.0, 2.0);
    advance(0.5);
    manager->stopPlayAnimation();
    EXPECT_FALSE(manager->isPlaying());
    EXPECT_DOUBLE_EQ(manager->currentTime(), 1.5);
    EXPECT_FALSE(actorManager->isPlaying(animation.get()));
    advance(1.0);
    EXPECT_DOUBLE_EQ(manager->currentTime(), 1.5);
}

TEST_F(ReplayClockTest, SeekPosesWithoutPlaying)
{
    manager->playAnimationAtTime(12.34);
    EXPECT_EQ(posed, std::vector<double>{12.34});
    EXPECT_FALSE(manager->isPlaying());
    control.rate = 0.0;  // no rate: playback cannot advance
    manager->setPlayData(0.0, 1.0);
    // The single posed time is still the seek's: starting playback does not pose by itself.
    advance(1.0);
    EXPECT_EQ(posed.size(), 1u);
}

// The play time the stream clock reads from the share agrees with the view's advance at every
// instant, in every play model, up to the range's end (or around it, looping).
TEST_F(ReplayClockTest, SharedPlayTimeFollowsTheViewsClock)
{
    struct Case {
        int model;
        double speed;
        bool loop;
    };
    const Case cases[] = {{0, 1.0, false}, {0, 2.0, true}, {1, 1.0, false}, {2, 1.0, false}, {3, 0.5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        control.speed = c.speed;
        control.loop = c.loop;
        control.end = 100.0;  // 1 s
        manager->setPlayModel(c.model);
        manager->setPlayData(0.0, 1.0);
        const std::shared_ptr<ReplayClockShare> share = manager->clockShare();
        for (int i = 0; i < 150; ++i) {
            // A step exceeds the 10 ms a continuous advance needs, and 150 steps make 1.65 s,
            // beyond the 1 s range at speed 1. At speed 0.5 a step is only 0.55 key frame, so
            // model 3 also meets updates that must not move the time.
            now += 0.011;
            // Taken before update, so it is predicted from the state the previous step left.
            const double expected = replayPlayTimeAt(share->snapshot(), now);
            manager->update();
            EXPECT_NEAR(expected, manager->currentTime(), 1e-9) << "step " << i;
            if (!manager->isPlaying())
                break;
        }
        manager->stopPlayAnimation();
        EXPECT_FALSE(share->snapshot().playing);
    }
}
