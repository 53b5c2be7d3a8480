#include "DamagedTakes.h"
#include "SolvableTake.h"
#include "TakeFileTestSupport.h"
#include "TakeFolderFixture.h"
#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "solver/BodyPoseSolver.h"
#include "takes/AnimationReplay.h"
#include "takes/PlaybackControl.h"
#include "takes/SceneAnimationManager.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace {

class ReplayTest : public ::testing::Test
{
protected:
    ReplayTest()
    {
        walk = dir.filePath("walk.RAW");
        jump = dir.filePath("jump.RAW");
        writeSampleTake(walk, 20, 5.0);  // 0 .. 0.19 s
        writeSampleTake(jump, 10, 0.0);
    }
    QTemporaryDir dir;
    QString walk, jump;
    AnimationReplay replay;
};

}  // namespace

TEST_F(ReplayTest, LoadingAloneAndIntoThePlayList)
{
    QSignalSpy movie(&replay, &AnimationReplay::sigLoadMovieFile);
    QSignalSpy added(&replay, &AnimationReplay::sigAddReplayOffset);
    QSignalSpy cleared(&replay, &AnimationReplay::sigClearReplayOffset);
    QSignalSpy total(&replay, &AnimationReplay::currentAnimationTotalTime);
    QSignalSpy actors(&replay, &AnimationReplay::sigReplayActorAdded);

    replay.setSelectAnimation(false, walk);
    ASSERT_EQ(replay.loadedTakes(), QStringList{walk});
    ASSERT_EQ(movie.count(), 1);
    EXPECT_EQ(movie.at(0).at(0).toString(), dir.filePath("walk.avi"));
    EXPECT_NEAR(movie.at(0).at(1).toDouble(), 0.19, 1e-9);
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_EQ(total.count(), 1);
    EXPECT_EQ(actors.count(), 1);
    osg::ref_ptr<ActorModel> actor = replay.getAnimationActor(walk);
    ASSERT_TRUE(actor.valid());
    EXPECT_EQ(actor->getActorName(), "walk");
    EXPECT_NEAR(actor->getTakeDuration(), 0.19, 1e-9);
    EXPECT_EQ(replay.findReplayActor(walk.toStdString()), actor.get());
    EXPECT_EQ(replay.getReplayActor(), nullptr);  // not yet made current for export

    replay.setSelectAnimation(false, walk);  // already loaded: nothing
    EXPECT_EQ(movie.count(), 1);

    replay.setSelectAnimation(true, jump);
    EXPECT_EQ(replay.loadedTakes(), (QStringList{walk, jump}));
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(added.at(0).at(0).toString(), jump);
    EXPECT_EQ(total.count(), 1);  // two takes loaded: no total time

    replay.setSelectAnimation(false, jump);  // loaded already: nothing changes
    EXPECT_EQ(replay.loadedTakes().size(), 2);
    replay.setSelectAnimation(false, dir.filePath("other.RAW"));  // unreadable: nothing changes
    EXPECT_EQ(replay.loadedTakes(), (QStringList{walk, jump}));
}

TEST_F(ReplayTest, RemovingAndExportTake)
{
    QSignalSpy movie(&replay, &AnimationReplay::sigLoadMovieFile);
    QSignalSpy sub(&replay, &AnimationReplay::sigSubReplayOffset);
    replay.setSelectAnimation(false, walk);
    replay.setCurrentAnimation(walk.toStdString());
    EXPECT_EQ(replay.getReplayActor(), replay.findReplayActor(walk.toStdString()));
    EXPECT_TRUE(replay.exportSource().hasTake());
    replay.setCurrentAnimation("nothing");  // unknown path: unchanged
    EXPECT_NE(replay.getReplayActor(), nullptr);

    replay.removeAnimation(walk.toStdString());
    EXPECT_EQ(replay.getReplayActor(), nullptr);
    EXPECT_FALSE(replay.exportSource().hasTake());
    EXPECT_TRUE(replay.loadedTakes().isEmpty());
    EXPECT_EQ(movie.last().at(1).toDouble(), -1.0);
    EXPECT_EQ(sub.count(), 1);
    replay.removeAnimation("not loaded");  // signals in every case
    EXPECT_EQ(sub.count(), 2);
}

TEST_F(ReplayTest, ARunningExportKeepsItsTake)
{
    bool exporting = false;
    replay.setExportBusyCheck([&exporting] { return exporting; });
    replay.setSelectAnimation(false, walk);
    replay.setSelectAnimation(true, jump);
    replay.setCurrentAnimation(walk.toStdString());
    exporting = true;
    replay.setCurrentAnimation(jump.toStdString());  // refused while the export runs
    EXPECT_EQ(replay.getReplayActor(), replay.findReplayActor(walk.toStdString()));
    replay.removeAnimation(walk.toStdString());
    EXPECT_TRUE(replay.exportSource().hasTake());  // the export still reads it
    exporting = false;
    replay.setCurrentAnimation(jump.toStdString());
    EXPECT_EQ(replay.getReplayActor(), replay.findReplayActor(jump.toStdString()));
    EXPECT_TRUE(replay.exportSource().hasTake());
    // The replay outlives `exporting`: it must not ask it when it unloads its takes.
    replay.setExportBusyCheck(nullptr);
}

TEST_F(ReplayTest, UnreadableTakeIsReported)
{
    QSignalSpy failed(&replay, &AnimationReplay::sigLoadFailed);
    QSignalSpy movie(&replay, &AnimationReplay::sigLoadMovieFile);
    const QString bad = dir.filePath("bad.RAW");
    ASSERT_TRUE(writeBytesTo(bad, "NOTATAKE and more"));
    replay.setSelectAnimation(false, bad);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), bad);
    EXPECT_TRUE(failed.at(0).at(1).toString().contains("bad.RAW"));
    EXPECT_EQ(replay.lastLoadFailure().path, bad);
    EXPECT_EQ(replay.lastLoadFailure().fault.kind, TakeReadFault::Header);
    EXPECT_EQ(movie.count(), 0);  // the video of what plays stays
    EXPECT_TRUE(replay.loadedTakes().isEmpty());
}

// A take that cannot be read, loaded alone or beside the loaded ones, is reported with the
// reader's fault and changes nothing: the loaded take stays, no signal of a load is sent, no file
// of the folder is written or changed. A good take then loads as usual.
TEST_F(ReplayTest, ATakeThatCannotBeReadChangesNothing)
{
    for (const TakeDamage& damage : takedamage::all()) {
        for (const bool addToList : {false, true}) {
            SCOPED_TRACE(std::string(damage.name) + (addToList ? ", added" : ", alone"));
            AnimationReplay replay;
            const QString bad = dir.filePath("bad.RAW");
            QFile::remove(bad);
            ASSERT_TRUE(writeDamagedTake(bad, damage));
            replay.setSelectAnimation(false, walk);
            ASSERT_EQ(replay.loadedTakes(), QStringList{walk});
            const std::map<QString, QByteArray> files = snapshotFiles(dir.path());
            QSignalSpy failed(&replay, &AnimationReplay::sigLoadFailed);
            QSignalSpy read(&replay, &AnimationReplay::sigTakeRead);
            QSignalSpy movie(&replay, &AnimationReplay::sigLoadMovieFile);
            QSignalSpy cleared(&replay, &AnimationReplay::sigClearReplayOffset);
            QSignalSpy added(&replay, &AnimationReplay::sigAddReplayOffset);
            QSignalSpy actors(&replay, &AnimationReplay::sigReplayActorAdded);
            QSignalSpy removed(&replay, &AnimationReplay::sigReplayActorRemoved);

            replay.setSelectAnimation(addToList, bad);
            ASSERT_EQ(failed.count(), 1);
            EXPECT_EQ(failed.at(0).at(0).toString(), bad);
            EXPECT_EQ(replay.lastLoadFailure().fault.kind, damage.fault) << replay.lastLoadFailure().error.toStdString();
            // The check made before a take may replace another agrees with the load.
            AnimationReplay::LoadFailure checked;
            EXPECT_FALSE(AnimationReplay::checkTake(bad, checked));
            EXPECT_EQ(checked.fault.kind, damage.fault);
            EXPECT_EQ(checked.error, replay.lastLoadFailure().error);
            EXPECT_EQ(replay.loadedTakes(), QStringList{walk});
            EXPECT_EQ(read.count() + movie.count() + cleared.count() + added.count() + actors.count() + removed.count(), 0);
            EXPECT_TRUE(snapshotFiles(dir.path()) == files);

            AnimationReplay::LoadFailure none;
            EXPECT_TRUE(AnimationReplay::checkTake(jump, none)) << none.error.toStdString();
            replay.setSelectAnimation(false, jump);
            EXPECT_EQ(replay.loadedTakes(), QStringList{jump});
            EXPECT_EQ(read.count(), 1);
            EXPECT_EQ(actors.count(), 1);
            EXPECT_EQ(removed.count(), 1);
            ASSERT_TRUE(replay.getAnimationActor(jump).valid());
            EXPECT_NEAR(replay.getAnimationActor(jump)->getTakeDuration(), 0.09, 1e-9);
        }
    }
}

TEST_F(ReplayTest, PlayingPosesTheActorAtTimePlusOffset)
{
    osg::ref_ptr<SceneAnimationManager> scene = new SceneAnimationManager([] { return 0.0; });
    replay.setSceneAnimationManager(scene.get());
    replay.setSelectAnimation(false, walk);
    osg::ref_ptr<ActorModel> actor = replay.getAnimationActor(walk);
    ASSERT_TRUE(actor.valid());

    std::vector<uint32_t> streamed;
    replay.setPoseStreamer([&](ActorModel& posed, uint32_t n, int kind, double, const std::vector<boneOutput>& bones,
                               const std::vector<osg::Quat>&, const std::vector<osg::Quat>&,
                               const std::vector<osg::Quat>&, const std::vector<osg::Quat>&,
                               const std::vector<osg::Vec3f>&, const std::vector<osg::Vec3f>&, float legLength,
                               uint8_t r, uint8_t g, uint8_t b) {
        streamed.push_back(n);
        EXPECT_EQ(kind, 1) << "a place set by hand goes out at once";
        EXPECT_EQ(&posed, actor.get());
        EXPECT_EQ(bones.size(), 23u);
        EXPECT_FLOAT_EQ(legLength, 0.94f);
        EXPECT_EQ(r, 255);
        EXPECT_EQ(g, 128);
        EXPECT_EQ(b, 7);
    });
    scene->playAnimationAtTime(0.05);  // frame 5 (seed 6)
    EXPECT_TRUE(streamed.empty()) << "the view's posing streams nothing";
    EXPECT_EQ(replay.streamTick(), 1);
    EXPECT_EQ(replay.streamTick(), 0) << "standing still: each place once";
    EXPECT_EQ(streamed, std::vector<uint32_t>{5});
    const KeyFrameData frame5 = makeSampleFrame(0.05, 6);
    ActorModelCallback::Outputs out = actor->getCallback()->getOutputs();
    ASSERT_EQ(out.bones.size(), 23u);
    EXPECT_EQ(out.bones[0].globalRotation[0], frame5.member2[0]);
    EXPECT_EQ(out.bones[22].position[2], frame5.member4[22 * 3 + 2]);
    ASSERT_EQ(out.leftFingerSkeleton.size(), 15u);
    EXPECT_FLOAT_EQ(float(out.rightFingerSkeleton[0].w()), frame5.member31[17 * 4]);

    replay.setReplayOffset(walk, 0.1);
    scene->playAnimationAtTime(0.055);  // take time 0.155: frame 15
    out = actor->getCallback()->getOutputs();
    EXPECT_EQ(out.bones[0].globalRotation[0], makeSampleFrame(0, 16).member2[0]);
    replay.setReplayOffset(walk, -1.0);
    scene->playAnimationAtTime(0.05);  // negative: frame 0
    out = actor->getCallback()->getOutputs();
    EXPECT_EQ(out.bones[0].globalRotation[0], makeSampleFrame(0, 1).member2[0]);
    replay.setReplayOffset(walk, 0.0);
    QSignalSpy times(scene.get(), &SceneAnimationManager::currentUpdateTime);
    scene->playAnimationAtFrame(7);
    ASSERT_EQ(times.count(), 1);
    EXPECT_NEAR(times.at(0).at(0).toDouble(), 0.07, 1e-9);
    out = actor->getCallback()->getOutputs();
    EXPECT_EQ(out.bones[0].globalRotation[0], makeSampleFrame(0, 8).member2[0]);
    scene->playAnimationAtFrame(500);  // clamped to the last frame
    EXPECT_NEAR(times.last().at(0).toDouble(), 0.19, 1e-9);
    EXPECT_EQ(scene->exportSource(), &replay.exportSource());

    scene = nullptr;  // the scene goes first: the replay notices
    replay.removeAnimation(walk.toStdString());
    EXPECT_TRUE(replay.loadedTakes().isEmpty());
}

// A take opened shows its pose at the play head at once, before any frame is stepped: at the
// start its first recorded pose; a take added to the play list later, its pose at the play head.
TEST_F(ReplayTest, AnOpenedTakeShowsItsPoseAtOnce)
{
    osg::ref_ptr<SceneAnimationManager> scene = new SceneAnimationManager([] { return 0.0; });
    replay.setSceneAnimationManager(scene.get());
    replay.setSelectAnimation(false, walk);
    osg::ref_ptr<ActorModel> actor = replay.getAnimationActor(walk);
    ASSERT_TRUE(actor.valid());
    ActorModelCallback::Outputs out = actor->getCallback()->getOutputs();
    ASSERT_EQ(out.bones.size(), 23u);
    const KeyFrameData first = makeSampleFrame(0, 1);
    EXPECT_EQ(out.bones[0].globalRotation[0], first.member2[0]);
    EXPECT_EQ(out.bones[0].position[0], first.member4[0]);  // in its place, not at the origin

    scene->playAnimationAtTime(0.05);
    replay.setSelectAnimation(true, jump);
    osg::ref_ptr<ActorModel> added = replay.getAnimationActor(jump);
    ASSERT_TRUE(added.valid());
    out = added->getCallback()->getOutputs();
    ASSERT_EQ(out.bones.size(), 23u);
    EXPECT_EQ(out.bones[0].globalRotation[0], makeSampleFrame(0.05, 6).member2[0]);
    scene = nullptr;
}

TEST(AnimationReplayFrames, FrameIndexAt)
{
    std::vector<KeyFrameData> frames(4);
    for (int i = 0; i < 4; ++i)
        frames[std::size_t(i)].time = 0.25 * i;
    EXPECT_EQ(AnimationReplay::frameIndexAt(frames, -1.0), 0u);
    EXPECT_EQ(AnimationReplay::frameIndexAt(frames, 0.0), 0u);
    EXPECT_EQ(AnimationReplay::frameIndexAt(frames, 0.3), 1u);
    EXPECT_EQ(AnimationReplay::frameIndexAt(frames, 0.75), 3u);
    EXPECT_EQ(AnimationReplay::frameIndexAt(frames, 9.0), 3u);
}

TEST(ReplayRerun, LoadingKeepsTheStatesAndFramesAreReSolved)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("solved.RAW");
    ASSERT_TRUE(writeSolvableTake(path, 6));
    AnimationReplay replay;
    osg::ref_ptr<SceneAnimationManager> scene = new SceneAnimationManager([] { return 0.0; });
    replay.setSceneAnimationManager(scene.get());
    replay.setSelectAnimation(false, path);
    ASSERT_EQ(replay.loadedTakes().size(), 1);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("solved.TRE")));  // states cached for next time
    EXPECT_NEAR(replay.poseAtFrame(3), 0.03, 1e-9);
    const ActorModelCallback::Outputs out = replay.getAnimationActor(path)->getCallback()->getOutputs();
    ASSERT_EQ(out.bones.size(), 23u);
    EXPECT_EQ(out.bones[0].name, "pelvis");

    // Opened again, the states come from the file, one by one: every frame re-solves the same.
    AnimationReplay again;
    again.setSelectAnimation(false, path);
    ASSERT_EQ(again.loadedTakes().size(), 1);
    for (int i = 0; i < 6; ++i) {
        replay.poseAtFrame(i);
        again.poseAtFrame(i);
        const auto a = replay.getAnimationActor(path)->getCallback()->getOutputs().bones;
        const auto b = again.getAnimationActor(path)->getCallback()->getOutputs().bones;
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(b[0].name, "pelvis");  // the solver's outputs, not the stored pose
        for (std::size_t s = 0; s < a.size(); ++s) {
            EXPECT_EQ(a[s].globalRotation, b[s].globalRotation) << i << " " << s;
            EXPECT_EQ(a[s].position, b[s].position) << i << " " << s;
        }
    }
}

// A take cut after it was loaded (its solver states cached, so no frame was decoded while
// loading): the frames it lost are not shown, the others still play.
TEST(ReplayLazyFrames, ATakeCutAfterLoadingShowsTheFramesItStillHolds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("cut.RAW"), ten = dir.filePath("ten.RAW");
    ASSERT_TRUE(writeSolvableTake(path, 20));
    ASSERT_TRUE(writeSolvableTake(ten, 10));
    {
        AnimationReplay first;  // re-runs the take and caches its states
        first.setSelectAnimation(false, path);
    }
    ASSERT_TRUE(QFileInfo::exists(dir.filePath("cut.TRE")));
    AnimationReplay replay;
    osg::ref_ptr<SceneAnimationManager> scene = new SceneAnimationManager([] { return 0.0; });
    replay.setSceneAnimationManager(scene.get());
    replay.setSelectAnimation(false, path);
    osg::ref_ptr<ActorModel> actor = replay.getAnimationActor(path);
    ASSERT_TRUE(actor.valid());
    // Cut after frame 9 (all frames are the same size).
    ASSERT_TRUE(QFile::resize(path, QFileInfo(ten).size() - takefile::kTrailerSize));

    auto shownRotation = [&] { return actor->getCallback()->getOutputs().bones.at(0).globalRotation[0]; };
    scene->playAnimationAtTime(0.05);  // frame 5 (seed 6)
    EXPECT_EQ(shownRotation(), makeSampleFrame(0, 6).member2[0]);
    scene->playAnimationAtTime(0.15);  // frame 15: gone, the pose stays
    EXPECT_EQ(shownRotation(), makeSampleFrame(0, 6).member2[0]);
    EXPECT_NEAR(replay.poseAtFrame(17), 0.17, 1e-9);
    EXPECT_EQ(shownRotation(), makeSampleFrame(0, 6).member2[0]);
    replay.poseAtFrame(9);  // re-solved from its cached state
    EXPECT_EQ(actor->getCallback()->getOutputs().bones.size(), 23u);
    const std::vector<KeyFrameData>* frames = replay.takeFramesByName("cut");
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(frames->size(), 10u);
    EXPECT_EQ(actor->getGlobalQuaternionChannels().size(), 53u);  // built from the frames left
    replay.removeAnimation(path.toStdString());
}

TEST_F(ReplayTest, LoadingInAWorkerThread)
{
    QSignalSpy finished(&replay, &AnimationReplay::sigLoadingFinished);
    QSignalSpy cleared(&replay, &AnimationReplay::sigClearReplayOffset);
    ASSERT_TRUE(replay.setSelectAnimationAsync(false, walk));
    EXPECT_FALSE(replay.setSelectAnimationAsync(true, jump));  // one load at a time
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(finished.at(0).at(0).toString(), walk);
    EXPECT_FALSE(replay.isLoading());
    EXPECT_EQ(replay.loadedTakes(), QStringList{walk});
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_TRUE(replay.getAnimationActor(walk).valid());

    ASSERT_TRUE(replay.setSelectAnimationAsync(true, jump));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(replay.loadedTakes(), (QStringList{walk, jump}));
}

TEST(ReplayWorker, DestroyedWhileLoading)
{
    QTemporaryDir dir;
    const QString take = dir.filePath("t.RAW");
    ASSERT_TRUE(writeSampleTake(take, 50));
    auto* replay = new AnimationReplay;
    ASSERT_TRUE(replay->setSelectAnimationAsync(false, take));
    delete replay;  // joins the worker; its result is dropped
    QCoreApplication::processEvents();
}

// The current take's label blinks red and white; another take made current blinks instead, and
// the first one shows its take colour again, as it does when its take is unloaded.
TEST_F(ReplayTest, TheCurrentTakesLabelBlinks)
{
    replay.setSelectAnimation(false, walk);
    replay.setSelectAnimation(true, jump);
    osg::ref_ptr<ActorModel> walker = replay.getAnimationActor(walk);
    osg::ref_ptr<ActorModel> jumper = replay.getAnimationActor(jump);
    ASSERT_TRUE(walker.valid() && jumper.valid());
    const osg::Vec4 takeColour(1.0f, 128.0f / 255.0f, 7.0f / 255.0f, 1.0f);
    const osg::Vec4 red(1.0f, 0.0f, 0.0f, 1.0f), white(1.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(walker->getNameLabelColor(), takeColour);
    EXPECT_FALSE(replay.isLabelBlinking());

    replay.setCurrentAnimation(walk.toStdString());
    EXPECT_TRUE(replay.isLabelBlinking());
    replay.onSetModelLightTimer();
    EXPECT_EQ(walker->getNameLabelColor(), red);
    replay.onSetModelLightTimer();
    EXPECT_EQ(walker->getNameLabelColor(), white);
    replay.onSetModelLightTimer();
    EXPECT_EQ(walker->getNameLabelColor(), red);

    replay.setCurrentAnimation(jump.toStdString());
    EXPECT_EQ(walker->getNameLabelColor(), takeColour);
    replay.onSetModelLightTimer();
    EXPECT_EQ(jumper->getNameLabelColor(), red);
    EXPECT_EQ(walker->getNameLabelColor(), takeColour);

    replay.removeAnimation(jump.toStdString());
    EXPECT_EQ(jumper->getNameLabelColor(), takeColour);
    EXPECT_FALSE(replay.isLabelBlinking());
}

// While a take plays, the stream clock streams the take's frame at the play time of every tick
// (10 ms of the clock), whatever the view draws (here 18 times a second), paced (send kind 3);
// a tick due earlier is streamed at its own play time.
TEST_F(ReplayTest, TheStreamClockStreamsEveryTickOfPlayWhateverTheViewDraws)
{
    double now = 50.0;
    osg::ref_ptr<SceneAnimationManager> scene = new SceneAnimationManager([&now] { return now; });
    struct Control : PlaybackControl
    {
        double getPlaySpeed() const override { return 1.0; }
        double getKeyFrameRate() const override { return 100.0; }
        bool isLoopPlayChecked() const override { return false; }
        double getRangeStart() const override { return 0.0; }
        double getRangeEnd() const override { return 19.0; }
    } control;
    scene->setPlaybackControl(&control);
    replay.setSceneAnimationManager(scene.get());
    replay.setSelectAnimation(false, walk);
    std::vector<std::pair<uint32_t, int>> streamed;
    replay.setPoseStreamer([&](ActorModel&, uint32_t n, int kind, double, const std::vector<boneOutput>&,
                               const std::vector<osg::Quat>&, const std::vector<osg::Quat>&,
                               const std::vector<osg::Quat>&, const std::vector<osg::Quat>&,
                               const std::vector<osg::Vec3f>&, const std::vector<osg::Vec3f>&, float, uint8_t,
                               uint8_t, uint8_t) { streamed.push_back({n, kind}); });
    scene->setPlayData(0.0, 0.19);
    for (int tick = 1; tick <= 15; ++tick) {
        now += 0.01;
        if (tick % 6 == 0)
            scene->update();  // the view draws now and then
        EXPECT_EQ(replay.streamTick(), 1);
    }
    ASSERT_EQ(streamed.size(), 15u);
    for (std::size_t i = 0; i < streamed.size(); ++i) {
        EXPECT_EQ(streamed[i].second, ReplayStreamClock::kPacedKind);
        EXPECT_NEAR(double(streamed[i].first), double(i + 1), 1.0) << "tick " << i + 1;
    }
    // A tick due 50 ms ago is streamed at its own play time.
    streamed.clear();
    EXPECT_EQ(replay.streamTick(0.05), 1);
    EXPECT_NEAR(double(streamed.at(0).first), 10.0, 1.0);
    scene->stopPlayAnimation();
    replay.setSceneAnimationManager(nullptr);
}

namespace {
struct NormalSpeedControl : PlaybackControl
{
    double getPlaySpeed() const override { return 1.0; }
    double getKeyFrameRate() const override { return 100.0; }
    bool isLoopPlayChecked() const override { return false; }
    double getRangeStart() const override { return 0.0; }
    double getRangeEnd() const override { return 6000.0; }
};
}  // namespace

// At normal speed the stream clock's ticks and the take's frames share their step: whenever the
// thread wakes (a little late, or 45 ms late on a busy machine) and whenever the view draws, every
// frame number goes out once, in order, each with the instant of its tick.
TEST_F(ReplayTest, AtNormalSpeedEveryFrameNumberGoesOutOnceInOrder)
{
    double now = 80.0037;
    osg::ref_ptr<SceneAnimationManager> scene = new SceneAnimationManager([&now] { return now; });
    NormalSpeedControl control;
    scene->setPlaybackControl(&control);
    replay.setSceneAnimationManager(scene.get());
    replay.setSelectAnimation(false, walk);
    std::vector<std::pair<uint32_t, double>> streamed;
    replay.setPoseStreamer([&](ActorModel&, uint32_t n, int, double instantS, const std::vector<boneOutput>&,
                               const std::vector<osg::Quat>&, const std::vector<osg::Quat>&,
                               const std::vector<osg::Quat>&, const std::vector<osg::Quat>&,
                               const std::vector<osg::Vec3f>&, const std::vector<osg::Vec3f>&, float, uint8_t,
                               uint8_t, uint8_t) { streamed.push_back({n, instantS}); });
    scene->setPlayData(0.0, 60.0);
    const double lateMs[] = {0.2, 3.0, 0.7, 9.5, 45.0, 0.1, 1.3, 12.0, 0.4, 6.6};
    for (int round = 0; round < 300; ++round) {
        now = 80.0 + 0.01 * std::floor((now - 80.0) / 0.01 + 1e-9) + 0.01 + lateMs[round % 10] / 1000.0;
        if (round % 7 == 3)
            scene->update();  // the view draws now and then
        replay.streamDueTicks();
    }
    ASSERT_GT(streamed.size(), 290u);
    for (std::size_t i = 1; i < streamed.size(); ++i) {
        ASSERT_EQ(streamed[i].first, streamed[i - 1].first + 1) << "tick " << i;
        EXPECT_NEAR(streamed[i].second - streamed[i - 1].second, 0.01, 1e-9) << "tick " << i;
    }
    scene->stopPlayAnimation();
    replay.setSceneAnimationManager(nullptr);
}

// Standing still, the stream clock streams the place once and then sleeps until the replay is
// moved: a take that stands still costs no ticks.
TEST_F(ReplayTest, TheStreamClockSleepsWhileTheTakeStandsStill)
{
    osg::ref_ptr<SceneAnimationManager> scene = new SceneAnimationManager();
    NormalSpeedControl control;
    scene->setPlaybackControl(&control);
    replay.setSceneAnimationManager(scene.get());
    replay.setSelectAnimation(false, walk);
    std::atomic<int> streamed{0};
    replay.setPoseStreamer([&](ActorModel&, uint32_t, int, double, const std::vector<boneOutput>&,
                               const std::vector<osg::Quat>&, const std::vector<osg::Quat>&,
                               const std::vector<osg::Quat>&, const std::vector<osg::Quat>&,
                               const std::vector<osg::Vec3f>&, const std::vector<osg::Vec3f>&, float, uint8_t,
                               uint8_t, uint8_t) { ++streamed; });
    replay.startStreamClock();
    scene->playAnimationAtTime(0.05);
    ASSERT_TRUE(QTest::qWaitFor([&] { return streamed.load() >= 1 && replay.streamClockAsleep(); }, 5000));
    const int before = streamed.load();
    scene->playAnimationAtTime(0.1);  // moved by hand: streamed once, then asleep again
    ASSERT_TRUE(QTest::qWaitFor([&] { return streamed.load() > before && replay.streamClockAsleep(); }, 5000));
    EXPECT_EQ(streamed.load(), before + 1);
    scene->setPlayData(0.0, 60.0);  // playing: ticks
    EXPECT_TRUE(QTest::qWaitFor([&] { return streamed.load() > before + 3; }, 5000));
    EXPECT_FALSE(replay.streamClockAsleep());
    scene->stopPlayAnimation();
    replay.stopStreamClock();
    replay.setSceneAnimationManager(nullptr);
}
