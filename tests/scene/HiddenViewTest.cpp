// The central view while its window is not on screen (minimised, or hidden as an unmapped window
// is): it draws no frame, while the live actors stream every pose step and a playing replay
// advances and streams; shown again, it draws at once, without waiting for a tick.
// The repaint ticks, the actors' sensors, the pose steps and the replay clock run on one
// controlled clock: ticks at the interval the view gives its timer (4 ms; 100 ms while not on
// screen and no replay plays), a 10 ms pose step as the multi-timer.
#include "SceneTestSupport.h"
#include "../takes/LiveActorHarness.h"
#include "../takes/TakeFileTestSupport.h"

#include "actor/PoseFrameSink.h"
#include "core/GlobalContext.h"
#include "scene/MainView.h"
#include "scene/ScenceCallback.h"
#include "takes/AnimationReplay.h"
#include "takes/PlaybackControl.h"
#include "takes/SceneAnimationManager.h"

#include <QSignalSpy>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Counts the frames an actor's pose step hands to the stream.
struct CountingSink : PoseFrameSink
{
    std::atomic<int> frames{0};
    void sendPoseFrame(int, std::uint32_t, const std::vector<boneOutput>&, const std::vector<osg::Quat>&,
                       const std::vector<osg::Quat>&, const std::vector<osg::Quat>&, const std::vector<osg::Quat>&,
                       const std::vector<osg::Vec3f>&, const std::vector<osg::Vec3f>&, float,
                       const std::uint8_t[3]) override
    {
        ++frames;
    }
};

// The timeline as the replay clock reads it: 100 key frames per second, real speed, no loop.
struct FixedPlayback : PlaybackControl
{
    double frames = 0;
    double getPlaySpeed() const override { return 1.0; }
    double getKeyFrameRate() const override { return 100.0; }
    bool isLoopPlayChecked() const override { return false; }
    double getRangeStart() const override { return 0.0; }
    double getRangeEnd() const override { return frames - 1; }
};

struct HideWay
{
    const char* name;
    std::function<void(QWidget*)> hide;
    std::function<void(QWidget*)> show;
};

const HideWay hideWays[] = {
    {"minimised", [](QWidget* w) { w->showMinimized(); }, [](QWidget* w) { w->showNormal(); }},
    {"hidden", [](QWidget* w) { w->hide(); }, [](QWidget* w) { w->show(); }},
};

class HiddenView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_GL();
        GlobalContext::instance()->setCaptureMode(0);
        view = std::make_unique<MainView>();
        view->resize(800, 600);
        viewer = view->getViewerWidget();
        ASSERT_TRUE(showForRendering(view.get(), viewer));
    }

    // The repaint ticks due up to `ms` on the test's clock (at the interval the view sets for its
    // timer), each with the events it brings (the paint event it asks for, when the window is
    // painted).
    void ticksUntil(double ms)
    {
        for (; tickMs <= ms; tickMs += viewer->tickIntervalMs()) {
            viewer->onRepaintTick();
            QCoreApplication::processEvents();
        }
    }

    SceneFiles files;
    std::unique_ptr<MainView> view;
    ViewerWidget* viewer = nullptr;
    double tickMs = 0.0;
};

osg::Vec3d placedAt(ActorModel* actor, int segment)
{
    return actor->getCallback()->boneDrawing().segmentNodes().at(std::size_t(segment))->getMatrix().getTrans();
}

osg::Vec3d poseOf(ActorModel* actor, int segment)
{
    const std::vector<boneOutput> bones = actor->getCallback()->getBoneOutputs();
    const auto& p = bones.at(std::size_t(segment)).position;
    return osg::Vec3d(osg::Vec3f(p[0], p[1], p[2]));
}

}  // namespace

// Two live actors for one second with the window not on screen: every pose step streams its frame
// (100 a second per actor) and the plot dock gets its samples, but no frame is drawn and no avatar
// placed. Shown again, the view places the avatars at the newest pose and draws it at once.
TEST_F(HiddenView, LiveActorsStreamEveryStepWhileNoFrameIsDrawn)
{
    std::vector<std::unique_ptr<LiveActor>> actors;
    std::vector<std::shared_ptr<CountingSink>> sinks;
    for (int i = 0; i < 2; ++i) {
        actors.push_back(std::make_unique<LiveActor>(0x140300u + std::uint32_t(i), 0.7 * i));
        sinks.push_back(std::make_shared<CountingSink>());
        actors.back()->actor->setPoseFrameSink(sinks.back());
        viewer->addActorNode(actors.back()->actor.get(), false);
    }
    QSignalSpy plotSamples(viewer->getScenceCallback().get(), &ScenceCallback::sigUpdatePlot);
    double ms = 0.0;
    const auto runFor = [&](int steps) {
        for (int s = 0; s < steps; ++s) {
            for (const auto& a : actors)
                a->tick();
            ms += 10.0;
            ticksUntil(ms);
        }
    };
    runFor(50);
    ASSERT_GT(viewer->framesDrawn(), 0u) << "the shown view draws";

    for (const HideWay& way : hideWays) {
        SCOPED_TRACE(way.name);
        way.hide(view.get());
        runFor(2);  // the paint asked for before the window went is not coming
        const quint64 drawn = viewer->framesDrawn();
        const quint64 updates = viewer->updatesWithoutDrawing();
        std::vector<int> streamed;
        for (const auto& sink : sinks)
            streamed.push_back(sink->frames.load());
        plotSamples.clear();

        std::vector<osg::Vec3d> placedBefore;
        for (const auto& a : actors)
            placedBefore.push_back(placedAt(a->actor.get(), 0));

        runFor(100);  // one second
        EXPECT_EQ(viewer->framesDrawn(), drawn) << "frames drawn while not on screen";
        for (std::size_t i = 0; i < sinks.size(); ++i)
            EXPECT_EQ(sinks[i]->frames.load() - streamed[i], 100) << "actor " << i;
        EXPECT_EQ(viewer->updatesWithoutDrawing(), updates) << "no update traversal for avatars nobody sees";
        EXPECT_EQ(viewer->tickIntervalMs(), ViewerWidget::HiddenTickMs) << "ticks slowly";
        EXPECT_GT(ViewerWidget::HiddenTickMs, 1000 / viewer->rate());
        EXPECT_EQ(plotSamples.count(), 1000 / ViewerWidget::HiddenTickMs) << "one plot sample per tick";
        for (std::size_t i = 0; i < actors.size(); ++i) {
            EXPECT_EQ(placedAt(actors[i]->actor.get(), 0), placedBefore[i]) << "actor " << i << " not placed";
            EXPECT_NE(poseOf(actors[i]->actor.get(), 0), placedBefore[i]) << "actor " << i << " moved meanwhile";
        }

        // Shown again: drawn at once, before any tick, with the newest pose.
        const QImage before = viewer->getMainViewWidget()->grabFramebuffer();
        way.show(view.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        QCoreApplication::processEvents();
        EXPECT_EQ(viewer->framesDrawn(), drawn + 1);
        for (const auto& a : actors)
            for (const int segment : {0, 10, 14})
                EXPECT_EQ(placedAt(a->actor.get(), segment), poseOf(a->actor.get(), segment)) << "segment " << segment;
        EXPECT_NE(viewer->getMainViewWidget()->grabFramebuffer(), before) << "the newest pose drawn";
        EXPECT_EQ(viewer->tickIntervalMs(), 1000 / viewer->rate());
        tickMs = ms + viewer->tickIntervalMs();  // a running timer given a new interval starts again
        runFor(5);
        EXPECT_GT(viewer->framesDrawn(), drawn + 1) << "drawing goes on";
    }
    for (const auto& a : actors)
        a->actor->setPoseFrameSink(nullptr);
}

// A take playing while the window is not on screen goes on: the replay clock advances with the
// time, each advance poses the take, the stream clock streams it, the replayed avatar follows,
// and no frame is drawn. Shown again, the view draws at once.
TEST_F(HiddenView, APlayingReplayAdvancesAndStreamsWhileNoFrameIsDrawn)
{
    QTemporaryDir dir;
    const QString take = dir.filePath(QStringLiteral("walk.RAW"));
    ASSERT_TRUE(writeSampleTake(take, 300));  // 0 .. 2.99 s
    SceneAnimationManager* clock = viewer->getSceneAnimationManager();
    clock->setClock([this] { return tickMs / 1000.0; });
    FixedPlayback timeline;
    timeline.frames = 300;
    clock->setPlaybackControl(&timeline);
    AnimationReplay replay;
    replay.setSceneAnimationManager(clock);
    replay.setSelectAnimation(false, take);
    osg::ref_ptr<ActorModel> actor = replay.getAnimationActor(take);
    ASSERT_TRUE(actor.valid());
    viewer->addActorNode(actor.get(), true);
    std::vector<std::uint32_t> streamed;
    replay.setPoseStreamer([&](ActorModel&, std::uint32_t n, int, double, const std::vector<boneOutput>&,
                               const std::vector<osg::Quat>&, const std::vector<osg::Quat>&,
                               const std::vector<osg::Quat>&, const std::vector<osg::Quat>&,
                               const std::vector<osg::Vec3f>&, const std::vector<osg::Vec3f>&, float, std::uint8_t,
                               std::uint8_t, std::uint8_t) { streamed.push_back(n); });
    QSignalSpy times(clock, &SceneAnimationManager::currentUpdateTime);

    for (const HideWay& way : hideWays) {
        SCOPED_TRACE(way.name);
        way.hide(view.get());
        ticksUntil(tickMs + 8.0);  // the paint asked for before the window went is not coming
        const quint64 drawn = viewer->framesDrawn();
        streamed.clear();
        times.clear();
        clock->setPlayData(0.0, 2.99);
        ticksUntil(tickMs + 1000.0);  // one second

        EXPECT_EQ(viewer->framesDrawn(), drawn) << "frames drawn while not on screen";
        EXPECT_EQ(viewer->tickIntervalMs(), 1000 / viewer->rate()) << "a playing replay keeps the full rate";
        EXPECT_TRUE(clock->isPlaying());
        EXPECT_NEAR(clock->currentTime(), 1.0, 0.02);
        // One advance per tick after more than 10 ms: every third 4 ms tick. The stream does not
        // follow the view: the replay's stream clock streams the play time of its own tick.
        EXPECT_GE(times.count(), 80);
        EXPECT_TRUE(streamed.empty());
        EXPECT_EQ(replay.streamTick(), 1);
        ASSERT_EQ(streamed.size(), 1u);
        EXPECT_NEAR(streamed.back(), 100.0, 2.0) << "frame number: the play time in hundredths";
        EXPECT_EQ(placedAt(actor.get(), 0), poseOf(actor.get(), 0)) << "the replayed avatar follows";

        way.show(view.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        QCoreApplication::processEvents();
        EXPECT_EQ(viewer->framesDrawn(), drawn + 1) << "drawn at once";
        clock->stopPlayAnimation();
        ticksUntil(tickMs + 20.0);
    }
    clock->setPlaybackControl(nullptr);
}
