// Capture mode 2 end to end: a live actor whose suit is bound to a walking simulated tracker; the
// pose step puts the pelvis at the tracker's aligned location, at the origin with the hips locked,
// holds it through a drop-out; the recorded take replays as it was shown, frame step included.
#include "LiveActorHarness.h"
#include "TrackerRig.h"

#include "devices/net/llnet.h"
#include "takes/AnimationRecordManage.h"
#include "takes/AnimationRecordToRaw.h"
#include "takes/AnimationReplay.h"
#include "takes/HFileBufferInputStream.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr std::uint32_t kSuit = 0x140300;
constexpr std::uint32_t kTrackerIndex = SimulatedVrRuntime::FirstTrackerIndex;

// Joins the three parts the root passes through: the simulated tracker, the network that knows
// which tracker a suit is bound to, and the live actor, whose pose step asks for the suit's pose
// through the locator.
struct RootRig
{
    TrackerRig trackers{1};
    LiveActor live{kSuit};
    llnet network;

    RootRig()
    {
        EXPECT_TRUE(trackers.reachTracking());
        network.setTrackerService(trackers.tracker);
        // The locator belongs to the class, not to one actor, and it captures this rig. Only one
        // RootRig may therefore live at a time.
        ActorModelCallback::setTrackerLocator([this](std::uint32_t suit, float p[3], float q[4]) {
            return network.getSuitTrackerPose(suit, p, q);
        });
        live.actor->setCaptureMode(2);
    }
    // The destructor's body runs before the members are destroyed, so the locator is gone before
    // the network it calls.
    ~RootRig() { ActorModelCallback::setTrackerLocator({}); }

    // One 10 ms step on one clock: the tracker thread's turn, then the actor's pose step.
    void tick()
    {
        live.clockS += LiveActor::kTickS;
        // The actor counts in seconds and the tracker in milliseconds; both are derived from
        // clockS so that they cannot drift apart.
        trackers.nowMs = live.clockS * 1000.0;
        // The tracker goes first, so the pose step uses the location of this same tick. The other
        // way round the pelvis would trail the walk by one step and miss the 1e-5 comparison.
        trackers.tracker->runTurn();
        live.item->onNewNetDataVec(live.motionFrames(live.clockS));
        live.callback()->slotThreadCalculatePose(LiveActor::kPoseTimerId);
        ++live.frame;
    }

    Vec3F pelvis() const { return live.callback()->getBoneOutputs().at(0).position; }
    bool location(float a[3]) const { return trackers.tracker->getAlignedLocation(int(kTrackerIndex), a); }
};

// The largest difference on a single axis, not the distance between the points.
double maxAbs(const Vec3F& a, const Vec3F& b)
{
    return std::max({std::fabs(double(a[0]) - b[0]), std::fabs(double(a[1]) - b[1]), std::fabs(double(a[2]) - b[2])});
}

// q and -q are the same rotation, so the smaller of the two differences counts. For (1,0,0,0) and
// (-1,0,0,0), same is 2 and flipped is 0, which gives 0.
double quatDistance(const QuatWXYZ& a, const QuatWXYZ& b)
{
    double same = 0.0, flipped = 0.0;
    for (int k = 0; k < 4; ++k) {
        same = std::max(same, std::fabs(double(a[k]) - b[k]));
        flipped = std::max(flipped, std::fabs(double(a[k]) + b[k]));
    }
    return std::min(same, flipped);
}

}  // namespace

// Takes one rig through four stages in order: unbound, bound and walking, dropped out, hips
// locked. Each starts from the state the one before left behind.
TEST(TrackerRoot, PelvisFollowsTheTrackerLocksAndHolds)
{
    RootRig rig;
    // No binding yet: the root is not moved.
    for (int i = 0; i < 5; ++i)
        rig.tick();
    EXPECT_FALSE(rig.live.callback()->lastStepUsedTrackerRoot());
    const Vec3F unmoved = rig.pelvis();

    rig.network.bindTrackerToSuit(kSuit, QStringLiteral("LHR-SIM0001"));
    // The limits start the wrong way round, so the first sample sets both.
    float nearest = 1e9f, farthest = -1e9f;  // along the walk (z of the location)
    for (int i = 0; i < 300; ++i) {  // three seconds of walking
        rig.tick();
        float a[3];
        ASSERT_TRUE(rig.location(a));
        nearest = std::min(nearest, a[2]);
        farthest = std::max(farthest, a[2]);
        const Vec3F p = rig.pelvis();
        ASSERT_NEAR(p[0], a[0], 1e-5) << i;
        // The location has its height in the middle, while the pelvis has it last, so the
        // location's z becomes the pelvis's second coordinate. A location of (-1.25, 0.9, -2.5)
        // puts the pelvis at (-1.25, -2.5).
        ASSERT_NEAR(p[1], a[2], 1e-5) << i;
    }
    // Taken before the drop-out, because a tracker without a valid pose gives no location to
    // compare with.
    float last[3];
    ASSERT_TRUE(rig.location(last));
    EXPECT_GT(farthest - nearest, 1.5f);  // it walked
    EXPECT_GT(std::fabs(rig.pelvis()[1] - unmoved[1]) + std::fabs(rig.pelvis()[0] - unmoved[0]), 0.1f);
    const std::array<float, 7> used = rig.live.callback()->lastTrackerRoot();
    // Exact equality is meant: the step keeps the location as it got it, in the tracker's own
    // order of axes.
    EXPECT_EQ(used[0], last[0]);
    EXPECT_EQ(used[2], last[2]);

    // Drop-out: the pelvis stays where the tracker was last seen.
    rig.trackers.runtime->setDropOut(kTrackerIndex, true);
    for (int i = 0; i < 50; ++i) {
        rig.tick();
        const Vec3F p = rig.pelvis();
        ASSERT_NEAR(p[0], last[0], 1e-5) << i;
        ASSERT_NEAR(p[1], last[2], 1e-5) << i;
    }
    rig.trackers.runtime->setDropOut(kTrackerIndex, false);

    // Hips locked: the pelvis stays at the origin, its height as solved.
    rig.live.actor->setLockHipsLoc(true);
    // The tracker is back and still bound, so the zeros must come from the lock and not from a
    // missing pose.
    for (int i = 0; i < 50; ++i) {
        rig.tick();
        const Vec3F p = rig.pelvis();
        ASSERT_NEAR(p[0], 0.0f, 1e-5) << i;
        ASSERT_NEAR(p[1], 0.0f, 1e-5) << i;
        ASSERT_GT(p[2], 0.5f);
    }
}

// Keeps every shown step in memory while recording, then compares it first with the take read from
// the file and then with two replays of it. A difference in the first comparison lies in
// recording, in the second in replaying.
TEST(TrackerRoot, RecordedTakeReplaysAsShown)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    RootRig rig;
    rig.network.bindTrackerToSuit(kSuit, QStringLiteral("LHR-SIM0001"));
    // Lets the actor take steps with its tracker bound before the recording starts.
    for (int i = 0; i < 20; ++i)
        rig.tick();

    AnimationRecordManage recorder;
    recorder.setTakeFolder(dir.path());
    recorder.setSoftwareInfo("Daktilune 2.0.0", 0x02000000u, "VORANTE R5 Motion Capture Suit");
    recorder.setNowFunction([] { return QDateTime(QDate(2026, 3, 2), QTime(9, 0, 0)); });
    recorder.addModelConnections(rig.live.connection);
    const double startStamp = rig.live.actor->channelTimeNow();
    recorder.startRecording();
    ASSERT_TRUE(recorder.isRecording());

    struct Shown
    {
        double time;
        std::vector<boneOutput> bones;
        std::array<float, 7> tracker;
    };
    std::vector<Shown> shown;
    // 201 steps give 200 shown frames, as the first is left out; the take must hold exactly as
    // many. The drop-out covers steps 120 to 149.
    for (int i = 0; i < 201; ++i) {
        if (i == 120)
            rig.trackers.runtime->setDropOut(kTrackerIndex, true);  // a hold inside the take
        if (i == 150)
            rig.trackers.runtime->setDropOut(kTrackerIndex, false);
        rig.tick();
        if (i > 0)  // the first recorded step stores the solver state only
            shown.push_back({rig.live.actor->channelTimeNow() - startStamp, rig.live.callback()->getBoneOutputs(),
                             rig.live.callback()->lastTrackerRoot()});
        // Drains after steps 9, 19 and so on up to 199. Step 200 is left for stopRecording, and
        // the frame count below would miss it if it were lost.
        if (i % 10 == 9)
            recorder.getRecordToRaw()->drainNow();
    }
    QString path;
    // Declared after path, so it is destroyed first and takes the connection along before the
    // captured path goes.
    QObject receiver;
    QObject::connect(recorder.getRecordToRaw(), &AnimationRecordToRaw::sendAnimationName, &receiver,
                     [&path](QString p, double) { path = p; });
    recorder.stopRecording();
    ASSERT_FALSE(path.isEmpty());

    TakeContents take;
    QString error;
    ASSERT_TRUE(HFileBufferInputStream::readTake(path, take, &error)) << error.toStdString();
    ASSERT_EQ(take.frames.size(), shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        ASSERT_EQ(take.frames[i].member29.size(), 7u);
        // Compared without tolerance: the seven root values must come through the file unchanged,
        // held ones from the drop-out included.
        for (int k = 0; k < 7; ++k)
            ASSERT_EQ(take.frames[i].member29[std::size_t(k)], shown[i].tracker[std::size_t(k)]) << i;
    }

    AnimationReplay replay;
    replay.setSelectAnimation(false, path);
    ActorModel* actor = replay.findReplayActor(path.toStdString());
    ASSERT_TRUE(actor);
    // The second pass jumps from the last frame back to the first, so stepping by index must not
    // depend on where playback stood.
    for (int pass = 0; pass < 2; ++pass) {
        const char* what = pass == 0 ? "by time" : "frame step";
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (pass == 0)
                replay.poseAtTime(take.frames[i].time);
            else
                replay.poseAtFrame(int(i));
            const std::vector<boneOutput> bones = actor->getCallback()->getBoneOutputs();
            ASSERT_EQ(bones.size(), shown[i].bones.size());
            // The root stands where the live step put it.
            ASSERT_NEAR(bones[0].position[0], shown[i].bones[0].position[0], 1e-6) << what << " frame " << i;
            ASSERT_NEAR(bones[0].position[1], shown[i].bones[0].position[1], 1e-6) << what << " frame " << i;
            double pos = 0.0, rot = 0.0;
            for (std::size_t s = 0; s < bones.size(); ++s) {
                // The worst bone decides, so one bone out of place fails the frame and is not
                // averaged away.
                pos = std::max(pos, maxAbs(bones[s].position, shown[i].bones[s].position));
                rot = std::max(rot, quatDistance(bones[s].globalRotation, shown[i].bones[s].globalRotation));
            }
            ASSERT_LE(pos, 1e-6) << what << " frame " << i;
            ASSERT_LE(rot, 1e-6) << what << " frame " << i;
        }
    }
}
