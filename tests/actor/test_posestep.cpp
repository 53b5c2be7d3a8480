// The pose step driven tick by tick: frames go into the actor's channels through its list item,
// then slotThreadCalculatePose(1100) runs one step on a controlled channel clock.
#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "actor/FootReportBuffer.h"
#include "actor/ModelConnection.h"
#include "actor/PoseFrameSink.h"
#include "core/GlobalContext.h"
#include "core/timerMainThread.h"
#include "devices/net/SuitConfigRecord.h"
#include "devices/net/w9SuitMgr.h"
#include "platform/MotionCaptureSuit.h"
#include "solver/BodyPoseSolver.h"
#include "solver/FingerRecords.h"
#include "solver/OsgRecords.h"
#include "actor/FrameBufferSource.h"
#include "actor/KeyFrameRingBuffer.h"
#include "live_actor.h"
#include "test_support.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include <osg/FrameStamp>
#include <osgAnimation/Channel>
#include <osgUtil/UpdateVisitor>

namespace {

constexpr int kPoseTimerId = 1100;


// Component-wise comparison (q and -q are the same rotation).
void expectSameRotation(const osg::Quat& a, const osg::Quat& b, double tol = 2e-6)
{
    double same = 0.0, flipped = 0.0;
    for (int k = 0; k < 4; ++k) {
        same = std::max(same, std::fabs(a[k] - b[k]));
        flipped = std::max(flipped, std::fabs(a[k] + b[k]));
    }
    EXPECT_LE(std::min(same, flipped), tol) << "(" << a.x() << "," << a.y() << "," << a.z() << "," << a.w()
                                            << ") vs (" << b.x() << "," << b.y() << "," << b.z() << "," << b.w()
                                            << ")";
}

int roundHalfAwayDegrees(float radians)
{
    return static_cast<int>(std::lround(static_cast<double>(radians) * 180.0 / 3.141592653589793));
}

std::uint32_t floatWord(float v)
{
    std::uint32_t w;
    std::memcpy(&w, &v, sizeof w);
    return w;
}

// Counts the frames handed to the stream and keeps the last one.
struct CountingSink : PoseFrameSink
{
    int calls = 0;
    int lastMode = -1;
    std::uint32_t lastFrame = 0;
    std::size_t boneCount = 0;
    std::size_t fingerListSizes[6] = {};
    float legLength = 0.0f;
    void sendPoseFrame(int mode, std::uint32_t frameNumber, const std::vector<boneOutput>& bones,
                       const std::vector<osg::Quat>& lj, const std::vector<osg::Quat>& rj,
                       const std::vector<osg::Quat>& ls, const std::vector<osg::Quat>& rs,
                       const std::vector<osg::Vec3f>& lp, const std::vector<osg::Vec3f>& rp, float leg,
                       const std::uint8_t colour[3]) override
    {
        (void)colour;
        ++calls;
        lastMode = mode;
        lastFrame = frameNumber;
        boneCount = bones.size();
        const std::size_t sizes[6] = {lj.size(), rj.size(), ls.size(), rs.size(), lp.size(), rp.size()};
        std::copy(sizes, sizes + 6, fingerListSizes);
        legLength = leg;
    }
};

// The recorder's ring of one actor, installed as the process's ring source for the test's life.
struct TestRingSource : FrameBufferSource
{
    const ActorModel* actor = nullptr;
    KeyFrameRingBuffer ring;
    explicit TestRingSource(const ActorModel* a) : actor(a) { FrameBufferSource::setCurrent(this); }
    ~TestRingSource() override { FrameBufferSource::setCurrent(nullptr); }
    KeyFrameRingBuffer* getFrameBuffer(const ActorModel* a) override { return a == actor ? &ring : nullptr; }
};

// A calibrated live actor of one suit (identity calibration), not connected to the timer.
struct StepActor : LiveSuitActor
{
    std::shared_ptr<CountingSink> sink = std::make_shared<CountingSink>();
    std::uint32_t frame = 100;

    explicit StepActor(std::uint32_t suit) : LiveSuitActor(suit, QStringLiteral("Step %1").arg(suit))
    {
        actor->setPoseFrameSink(sink);
        finishCalibration();
    }

    ActorModelCallback* callback() const { return actor->getCallback(); }

    // One sensor frame at rest in orientation q: gravity in the acceleration.
    SensorFrame restFrame(std::uint32_t position, const osg::Quat& q) const
    {
        SensorFrame f = makeFrame(actor->getSuitNumber(), position, frame, q);
        const osg::Vec3d g = q.inverse() * osg::Vec3d(0, 0, 1);
        const float accel[3] = {float(g.x()), float(g.y()), float(g.z())};
        f.setAccel(accel);
        return f;
    }

    // Advances the clock by 10 ms, delivers the frames and runs one pose step the sampling delay
    // later, so that the step samples the frames just delivered; the clock then reads their
    // arrival again.
    void tick(const std::vector<SensorFrame>& frames, int id = kPoseTimerId)
    {
        clock.nowS += 0.010;
        item->onNewNetDataVec(frames);
        clock.nowS += ActorModelCallback::MinSampleDelayS;
        callback()->slotThreadCalculatePose(id);
        clock.nowS -= ActorModelCallback::MinSampleDelayS;
        ++frame;
    }

    std::vector<SensorFrame> bodyFrames(const osg::Quat& q) const
    {
        std::vector<SensorFrame> frames;
        for (std::uint32_t pos = 0; pos < 17; ++pos)
            frames.push_back(restFrame(pos, q));
        return frames;
    }
    void tickBody(const osg::Quat& q, int id = kPoseTimerId) { tick(bodyFrames(q), id); }
};

float lowestFootPoint(const std::vector<boneOutput>& out)
{
    float lowest = 1e9f;
    for (std::size_t k = 12; k < 24; ++k)  // sole and heel points of both feet in the scene
        lowest = std::min(lowest, out[0].footPoints[k][2]);
    for (int toe : {Seg::LeftToe, Seg::RightToe})
        lowest = std::min(lowest, out[static_cast<std::size_t>(toe)].position[2]);
    return lowest;
}

}  // namespace

TEST(PoseStep, StandingPosesComeOutAsTheSolverStatesThem)
{
    const struct {
        const char* what;
        osg::Quat q;
    } cases[] = {{"identity", osg::Quat()},
                 {"yaw 30", osg::Quat(osg::DegreesToRadians(30.0), osg::Vec3d(0, 0, 1))},
                 {"yaw -135", osg::Quat(osg::DegreesToRadians(-135.0), osg::Vec3d(0, 0, 1))}};
    for (const auto& c : cases) {
        StepActor a(5);
        for (int i = 0; i < 60; ++i)
            a.tickBody(c.q);
        const std::vector<boneOutput> out = a.callback()->getBoneOutputs();
        ASSERT_EQ(out.size(), 23u);
        const auto& standard = standardPoseQuats();
        for (std::size_t i = 0; i < 23; ++i)
            expectSameRotation(toOsg(out[i].globalRotation), hamilton(c.q, toOsg(standard[i])));
        EXPECT_NEAR(lowestFootPoint(out), 0.0f, 1e-4f) << c.what;
        EXPECT_EQ(a.sink->calls, 60) << c.what;
        EXPECT_EQ(a.sink->lastFrame, 59u);
        EXPECT_EQ(a.sink->lastMode, 0);
        EXPECT_EQ(a.sink->boneCount, 23u);
        EXPECT_FLOAT_EQ(a.sink->legLength, a.actor->getBodySolver()->legLength());
        for (std::size_t n : a.sink->fingerListSizes)
            EXPECT_EQ(n, 15u);
    }
    // The table itself: arms hanging, legs slightly bent.
    const auto& s = standardPoseQuats();
    const double h = std::sqrt(0.5);
    expectSameRotation(toOsg(s[Seg::RightUpperArm]), osg::Quat(0, -h, 0, h));
    expectSameRotation(toOsg(s[Seg::LeftUpperArm]), osg::Quat(0, h, 0, h));
    expectSameRotation(toOsg(s[Seg::LeftUpperLeg]), osg::Quat(osg::DegreesToRadians(5.0), osg::Vec3d(1, 0, 0)));
    expectSameRotation(toOsg(s[Seg::RightLowerLeg]), osg::Quat(osg::DegreesToRadians(6.0), osg::Vec3d(1, 0, 0)));
}

TEST(PoseStep, GuardsLeaveOutputsStatisticsAndStreamUntouched)
{
    GlobalContext* ctx = GlobalContext::instance();
    StepActor a(77);
    auto counted = [&] { return ctx->getTotalFrameMap().value(77) + ctx->getTimeoutFrameMap().value(77); };

    // Paused (a calibration running), a foreign timer id, the replay view.
    a.callback()->pause();
    a.tickBody(osg::Quat());
    a.callback()->resume();
    a.tickBody(osg::Quat(), kPoseTimerId + 1);
    auto viewMode = std::make_shared<ViewModeState>();
    viewMode->setMode(ViewModeState::Replay);
    a.callback()->setViewMode(viewMode);
    a.tickBody(osg::Quat());
    a.callback()->setViewMode(nullptr);
    EXPECT_EQ(a.sink->calls, 0);
    EXPECT_EQ(counted(), 0);
    EXPECT_EQ(a.callback()->streamFrameCounter(), 0u);
    const std::vector<boneOutput> untouched = a.callback()->getBoneOutputs();
    ASSERT_EQ(untouched.size(), 23u);
    for (const boneOutput& b : untouched) {
        EXPECT_EQ(b.globalRotation, kIdentityQuat);
        EXPECT_EQ(b.position, kZeroVec3);
        EXPECT_FLOAT_EQ(b.threshold, -0.01f);
    }

    // A working step counts once, streams once and hands its time to the foot buffer.
    a.tickBody(osg::Quat());
    EXPECT_EQ(counted(), 1);
    EXPECT_EQ(a.sink->calls, 1);
    EXPECT_NEAR(a.callback()->lastUnrecordedPoseTime(), a.actor->channelTimeNow(), 1e-9);
    EXPECT_NEAR(a.actor->getFootReportBuffer()->currentTime(), a.actor->channelTimeNow(), 1e-9);

    // Without a connection the step ends before anything is published or counted.
    a.actor->detachConnection();
    a.tickBody(osg::Quat());
    EXPECT_EQ(counted(), 1);
    EXPECT_EQ(a.sink->calls, 1);
}

TEST(PoseStep, RunsWithoutSinkOrRecorderAndSendsToTheTracker)
{
    StepActor a(6);
    a.actor->setPoseFrameSink(nullptr);
    a.actor->setCaptureMode(2);
    ActorModelCallback::setTrackerLocator([](std::uint32_t suit, float p[3], float q[4]) {
        if (suit != 6)
            return false;
        p[0] = 1.0f;
        p[1] = 2.0f;
        p[2] = 3.0f;
        q[0] = 1.0f;
        return true;
    });
    const struct {
        bool locked;
        Vec3F expected;
    } cases[] = {{false, {1.0f, 2.0f, 3.0f}}, {true, {0.0f, 0.0f, 0.0f}}};
    for (const auto& c : cases) {
        a.actor->setLockHipsLoc(c.locked);
        a.tickBody(osg::Quat());
        EXPECT_EQ(a.actor->getBodySolver()->trackerPosition, c.expected) << c.locked;
    }
    ActorModelCallback::setTrackerLocator({});
    EXPECT_EQ(a.callback()->streamFrameCounter(), 2u);
}

TEST(PoseStep, GlovesOfflineShowTheBareHand)
{
    MotionCaptureSuit suit(8);
    const struct {
        MotionCaptureSuit* suit;
    } cases[] = {{nullptr}, {&suit}};  // no suit object counts as both gloves offline
    for (const auto& c : cases) {
        StepActor a(8);
        a.actor->setSuitObject(c.suit);
        suit.setGloveOnline(false, false);
        const osg::Quat q(osg::DegreesToRadians(40.0), osg::Vec3d(0, 0, 1));
        for (int i = 0; i < 3; ++i)
            a.tickBody(q);
        const std::vector<boneOutput> out = a.callback()->getBoneOutputs();
        const std::vector<osg::Quat> joints[2] = {a.callback()->getLeftFingerJointQuats(),
                                                  a.callback()->getRightFingerJointQuats()};
        const std::vector<osg::Quat> skeleton[2] = {a.callback()->getLeftFingerSkeletonQuats(),
                                                    a.callback()->getRightFingerSkeletonQuats()};
        const int hands[2] = {Seg::LeftHand, Seg::RightHand};
        for (int h = 0; h < 2; ++h) {
            ASSERT_EQ(joints[h].size(), 15u);
            ASSERT_EQ(skeleton[h].size(), 15u);
            const osg::Quat hand = toOsg(out[static_cast<std::size_t>(hands[h])].globalRotation);
            for (int i = 0; i < 15; ++i) {
                EXPECT_EQ(joints[h][static_cast<std::size_t>(i)], osg::Quat());
                expectSameRotation(skeleton[h][static_cast<std::size_t>(i)], hand);
            }
        }
        // The hands' local rotations are relative to the forearms.
        const osg::Quat forearm = toOsg(out[Seg::LeftForeArm].globalRotation);
        expectSameRotation(hamilton(forearm, toOsg(out[Seg::LeftHand].localRotation)),
                       toOsg(out[Seg::LeftHand].globalRotation));
        EXPECT_FALSE(a.callback()->leftGloveValid());
    }
}

TEST(PoseStep, RecordingStoresTheSolverStateFirstThenRecordsFrames)
{
    StepActor a(9);
    TestRingSource source(a.actor.get());
    a.tickBody(osg::Quat());
    a.actor->setRecording(true);
    a.tickBody(osg::Quat());
    EXPECT_EQ(source.ring.size(), 0);
    EXPECT_NE(source.ring.isBasicDataStored(), 0);
    EXPECT_EQ(BodyPoseSolver::layoutForFloatCount(source.ring.basicDataFloats().size()), 10);
    EXPECT_FALSE(source.ring.basicDataBools().empty());
    EXPECT_EQ(source.ring.isDerivationStored(), 0);

    a.tickBody(osg::Quat());
    ASSERT_EQ(source.ring.size(), 1);
    EXPECT_NE(source.ring.isDerivationStored(), 0);
    KeyFrameData k;
    ASSERT_TRUE(source.ring.pop(k));
    // Recorded at the step's instant, which the step sampled the sampling delay before.
    EXPECT_NEAR(k.time, a.actor->channelTimeNow() + ActorModelCallback::MinSampleDelayS, 1e-9);
    EXPECT_TRUE(k.extraValues.empty());
    const struct {
        int member;
        std::size_t values;
    } counts[] = {{0, 92},  {1, 212},  {2, 92},  {3, 0},    {4, 69},   {5, 6},   {6, 6},  {7, 2},
                  {8, 2},   {9, 2},    {10, 6},  {11, 6},   {12, 2},   {13, 2},  {14, 68}, {15, 51},
                  {16, 51}, {17, 51},  {18, 51}, {19, 51},  {20, 68},  {21, 0},  {22, 212}, {23, 159},
                  {24, 159}, {25, 208}, {26, 156}, {27, 52}, {28, 3},  {29, 0},  {30, 128}, {31, 128},
                  {32, 90}};
    for (const auto& c : counts)
        EXPECT_EQ(k.memberSize(c.member), c.values) << "member " << c.member;

    // Gloves offline: identity joints and the hand's rotation repeated in the left blocks.
    const std::vector<boneOutput> out = a.callback()->getBoneOutputs();
    const QuatWXYZ& lh = out[Seg::LeftHand].globalRotation;
    for (std::size_t i = 1; i <= 15; ++i) {
        for (std::size_t c = 0; c < 4; ++c) {
            EXPECT_FLOAT_EQ(k.member30[4 * i + c], kIdentityQuat[c]);
            EXPECT_FLOAT_EQ(k.member31[4 * i + c], lh[c]);
        }
    }
    // Member 25: each rotation relative to its parent entry (right upper arm to right shoulder,
    // right shoulder to T8).
    auto entry = [](const std::vector<float>& m, std::size_t e) {
        return osg::Quat(m[4 * e + 1], m[4 * e + 2], m[4 * e + 3], m[4 * e]);
    };
    expectSameRotation(hamilton(entry(k.member22, 7), entry(k.member25, 7)), entry(k.member22, 8));
    expectSameRotation(hamilton(entry(k.member22, 4), entry(k.member25, 6)), entry(k.member22, 7));
    // Joint angles: finger entries are 0, body entries finite.
    for (std::size_t i = 0; i < 52; ++i) {
        EXPECT_TRUE(std::isfinite(k.member27[i])) << i;
        if ((i >= 10 && i < 25) || (i >= 29 && i < 44)) {
            EXPECT_EQ(k.member27[i], 0.0f) << i;
        }
    }

    // Off again: nothing more is recorded.
    a.actor->setRecording(false);
    a.tickBody(osg::Quat());
    EXPECT_EQ(source.ring.size(), 0);
    EXPECT_EQ(source.ring.pushedCount(), 1u);
}

TEST(PoseStep, NoRingMeansNothingIsStored)
{
    StepActor a(10);
    TestRingSource other(nullptr);  // a recorder that does not record this actor
    a.actor->setRecording(true);
    a.tickBody(osg::Quat());
    a.tickBody(osg::Quat());
    EXPECT_EQ(other.ring.isBasicDataStored(), 0);
    EXPECT_EQ(a.sink->calls, 2);
}

namespace {

// Body frames plus glove frames: finger sensors bent about x, the hand sensors turned, and the
// hand sensors carrying the five finger words.
std::vector<SensorFrame> gloveFrames(const StepActor& a, const osg::Quat& hand, const osg::Quat& finger,
                                     const float values[5])
{
    std::vector<SensorFrame> frames = a.bodyFrames(osg::Quat());
    std::uint32_t words[5];
    for (int i = 0; i < 5; ++i)
        words[i] = floatWord(values[i]);
    for (std::uint32_t pos : {6u, 10u}) {
        frames[pos] = a.restFrame(pos, hand);
        frames[pos].setFingerValues(words);
    }
    for (std::uint32_t pos = 17; pos < 47; ++pos)
        frames.push_back(a.restFrame(pos, finger));
    return frames;
}

}  // namespace

TEST(PoseStep, FingerStepSolvesOnlineGloves)
{
    MotionCaptureSuit suit(11);
    suit.setGloveOnline(true, false);
    StepActor a(11);
    a.actor->setSuitObject(&suit);
    const osg::Quat hand(0.2, osg::Vec3d(0, 1, 0));
    const osg::Quat finger(0.6, osg::Vec3d(1, 0, 0));
    const float values[5] = {1.5f, 2.0f, 2.5f, 3.0f, 3.5f};
    for (int i = 0; i < 5; ++i)
        a.tick(gloveFrames(a, hand, finger, values));

    EXPECT_TRUE(a.callback()->leftGloveValid());
    EXPECT_TRUE(a.callback()->rightGloveValid());  // valid, but its glove is offline
    // No suit settings: three failed loads, then no more attempts.
    EXPECT_EQ(a.callback()->leftCaliLoadAttempts(), 3u);
    EXPECT_EQ(a.callback()->rightCaliLoadAttempts(), 0u);

    const std::vector<osg::Quat> skeleton = a.callback()->getLeftFingerSkeletonQuats();
    const std::vector<osg::Quat> joints = a.callback()->getLeftFingerJointQuats();
    const std::vector<boneOutput> out = a.callback()->getBoneOutputs();
    const osg::Quat h = toOsg(out[Seg::LeftHand].globalRotation);
    ASSERT_EQ(skeleton.size(), 15u);
    for (int f = 0; f < 5; ++f) {
        FingerSolver* s = a.actor->getFingerSolver(f);
        EXPECT_FLOAT_EQ(s->input.bendValue, values[f]);
        EXPECT_EQ(s->input.fingerIndex, f);
        EXPECT_TRUE(s->input.isLeft);
        for (int j = 0; j < 3; ++j)
            expectSameRotation(skeleton[static_cast<std::size_t>(3 * f + j)], toOsg(s->output.jointOut[static_cast<std::size_t>(j)]));
        // Joint quaternions chain from the hand through the skeleton quaternions.
        const std::size_t b = static_cast<std::size_t>(3 * f);
        expectSameRotation(hamilton(h, joints[b]), skeleton[b]);
        expectSameRotation(hamilton(skeleton[b], joints[b + 1]), skeleton[b + 1]);
        expectSameRotation(hamilton(skeleton[b + 1], joints[b + 2]), skeleton[b + 2]);
    }
    // The right glove is offline: bare hand.
    for (const osg::Quat& j : a.callback()->getRightFingerJointQuats())
        EXPECT_EQ(j, osg::Quat());
    // Finger positions of the published frame: 15 per hand.
    EXPECT_EQ(a.callback()->getOutputs().leftFingerPositions.size(), 15u);
}

TEST(PoseStep, GloveValidityNeedsAllFiveValuesAndMovingSensors)
{
    const float allFive[5] = {1, 2, 3, 4, 5};
    const float oneZero[5] = {1, 2, 0, 4, 5};
    const float withNan[5] = {1, 2, std::nanf(""), 4, 5};
    const struct {
        const char* what;
        const float* values;
        osg::Quat hand;
        bool valid;
    } cases[] = {{"all five", allFive, osg::Quat(0.2, osg::Vec3d(0, 1, 0)), true},
                 {"one zero", oneZero, osg::Quat(0.2, osg::Vec3d(0, 1, 0)), false},
                 {"a NaN", withNan, osg::Quat(0.2, osg::Vec3d(0, 1, 0)), true},
                 {"identity hand", allFive, osg::Quat(), false}};
    for (const auto& c : cases) {
        MotionCaptureSuit suit(12);
        suit.setGloveOnline(true, true);
        StepActor a(12);
        a.actor->setSuitObject(&suit);
        a.tick(gloveFrames(a, c.hand, osg::Quat(0.5, osg::Vec3d(1, 0, 0)), c.values));
        a.tick(gloveFrames(a, c.hand, osg::Quat(0.5, osg::Vec3d(1, 0, 0)), c.values));
        EXPECT_EQ(a.callback()->leftGloveValid(), c.valid) << c.what;
    }
}

TEST(PoseStep, CalibrationRequestOfAnOfflineGloveIsDropped)
{
    MotionCaptureSuit suit(13);
    suit.setGloveOnline(false, false);
    StepActor a(13);
    a.actor->setSuitObject(&suit);
    const float values[5] = {1, 2, 3, 4, 5};
    const osg::Quat hand(0.2, osg::Vec3d(0, 1, 0));
    a.callback()->setFingerCaliMode(1);
    a.tick(gloveFrames(a, hand, osg::Quat(0.5, osg::Vec3d(1, 0, 0)), values));
    a.callback()->setFingerCaliMode(0);
    suit.setGloveOnline(true, true);
    a.tick(gloveFrames(a, hand, osg::Quat(0.5, osg::Vec3d(1, 0, 0)), values));
    for (int i = 0; i < 10; ++i)
        EXPECT_NE(a.actor->getFingerSolver(i)->calibrationMode, 1) << i;
}

TEST(PoseStep, HandAnglesLeaveThroughSignals)
{
    StepActor a(14);
    QSignalSpy stretch(a.callback(), &ActorModelCallback::sigFigureStretchAngle);
    QSignalSpy fist(a.callback(), &ActorModelCallback::sigFigureFistAngle);
    QSignalSpy thumb(a.callback(), &ActorModelCallback::sigFigureThumbShowAngle);
    a.actor->setFigureStretchAngle(10.5f, 20.0f);
    a.actor->setFigureFistAngle(10.9f, -5.5f);
    a.callback()->publishLeftHandAngles();
    a.callback()->publishRightHandAngles();
    ASSERT_EQ(stretch.count(), 2);
    ASSERT_EQ(fist.count(), 2);
    ASSERT_EQ(thumb.count(), 2);
    EXPECT_EQ(stretch.at(0).at(0).toUInt(), 14u);
    EXPECT_TRUE(stretch.at(0).at(1).toBool());
    EXPECT_EQ(stretch.at(0).at(3).toInt(), 11);
    EXPECT_EQ(fist.at(0).at(3).toInt(), 10);
    EXPECT_EQ(stretch.at(1).at(4).toInt(), 20);
    EXPECT_EQ(fist.at(1).at(4).toInt(), -5);
    // The left thumb's set-up pose angles, in whole degrees.
    EXPECT_EQ(thumb.at(0).at(3).toInt(), -35);
    EXPECT_EQ(thumb.at(0).at(4).toInt(), -30);
    EXPECT_EQ(thumb.at(0).at(5).toInt(), 70);
}

TEST(PoseStep, SkeletonChangesOffTheGuiThreadMoveTheLabelAtTheNextSceneUpdate)
{
    StepActor a(15);
    JointPositionTable t;
    a.actor->getJointPositions(t);
    const osg::Vec3f before = a.actor->getNamePosition();
    t[7] += osg::Vec3f(0, 0, 0.1f);
    std::thread other([&] { EXPECT_TRUE(a.actor->setJointPositions(t, 0.9f)); });
    other.join();
    EXPECT_EQ(a.actor->getNamePosition(), before);
    EXPECT_FALSE(a.callback()->segmentsReady());

    // The scene update places the label over the posed head of the new rest table.
    ActorModelCallback::Outputs posed = a.callback()->getOutputs();
    posed.bones[6].position = toVec3F(t[6]);
    a.callback()->setOutputs(posed);
    osgUtil::UpdateVisitor update;
    osg::ref_ptr<osg::FrameStamp> stamp = new osg::FrameStamp;
    stamp->setFrameNumber(1);
    update.setFrameStamp(stamp.get());
    a.actor->getRootNode()->accept(update);
    EXPECT_LT((a.actor->getNamePosition() - (t[7] + osg::Vec3f(0, 0, 0.2f))).length(), 1e-6f);

    // The next step rebuilds the segment definitions from the new table.
    a.tickBody(osg::Quat());
    EXPECT_TRUE(a.callback()->segmentsReady());
}

TEST(PoseStep, StoredCalibrationIsLoadedOnceAndACompletedOneIsSaved)
{
    w9SuitMgr mgr;
    SuitConfigRecord record;
    record.suitNumber = 16;
    // Five left fingers: stretch, fist, offset, base, ratio, three pose angles, no table entries.
    for (int f = 0; f < 5; ++f)
        for (float v : {0.2f, 0.3f, 0.0f, 1.0f, -229.18312f, -35.0f, -30.0f, 70.0f, 0.0f})
            record.gloveLeftCaliParam.push_back(v);
    mgr.setSuitConfig(record);

    MotionCaptureSuit suit(16);
    suit.setGloveOnline(true, true);
    StepActor a(16);
    a.actor->setSuitObject(&suit);
    a.actor->setSuitManager(&mgr);
    QSignalSpy stretch(a.callback(), &ActorModelCallback::sigFigureStretchAngle);
    const float values[5] = {1, 2, 3, 4, 5};
    const osg::Quat hand(0.2, osg::Vec3d(0, 1, 0));
    const osg::Quat finger(0.5, osg::Vec3d(1, 0, 0));
    a.tick(gloveFrames(a, hand, finger, values));
    a.tick(gloveFrames(a, hand, finger, values));
    EXPECT_TRUE(a.callback()->leftFingerCaliLoaded());
    EXPECT_EQ(a.callback()->leftCaliLoadAttempts(), 0u);
    EXPECT_EQ(a.callback()->rightCaliLoadAttempts(), 2u);  // no stored right hand
    for (int f = 0; f < 5; ++f)
        EXPECT_EQ(a.actor->getFingerSolver(f)->calibrationState, 3) << f;
    ASSERT_EQ(stretch.count(), 1);
    EXPECT_EQ(stretch.at(0).at(3).toInt(), roundHalfAwayDegrees(0.2f));

    // The pinky is not done yet: nothing is saved.
    for (int f = 1; f < 4; ++f)
        a.actor->getFingerSolver(f)->needsSave = true;
    a.tick(gloveFrames(a, hand, finger, values));
    EXPECT_TRUE(a.actor->getFingerSolver(1)->needsSave);
    // All four: finished, flags cleared, stored, angles shown again.
    a.actor->getFingerSolver(4)->needsSave = true;
    a.actor->getFingerSolver(1)->calibration.angleOffset = 0.125f;
    a.tick(gloveFrames(a, hand, finger, values));
    for (int f = 1; f < 5; ++f)
        EXPECT_FALSE(a.actor->getFingerSolver(f)->needsSave) << f;
    EXPECT_EQ(stretch.count(), 2);
    SuitConfigRecord stored;
    ASSERT_TRUE(mgr.getSuitConfig(16, stored));
    ASSERT_EQ(stored.gloveLeftCaliParam.size(), 45u);
    EXPECT_FLOAT_EQ(stored.gloveLeftCaliParam[9 + 2], 0.125f);
}

TEST(PoseStep, FingerListsWithoutGloveDataFollowTheHand)
{
    StepActor a(17);
    a.tickBody(osg::Quat());
    const osg::Quat h(0.7, osg::Vec3d(0, 0, 1));
    osg::Quat left = h, right = h;
    std::vector<osg::Quat> raw[2], joints[2], skeleton[2];
    const float zeros[5] = {0, 0, 0, 0, 0};
    a.callback()->solveFingers(a.actor->channelTimeNow(), osg::Quat(), osg::Quat(), left, right, {}, {}, {}, {},
                               raw[0], raw[1], joints[0], joints[1], skeleton[0], skeleton[1], zeros, zeros);
    const osg::Quat standardHands[2] = {toOsg(standardPoseQuats()[Seg::LeftHand]),
                                        toOsg(standardPoseQuats()[Seg::RightHand])};
    for (int hand = 0; hand < 2; ++hand) {
        ASSERT_EQ(raw[hand].size(), 15u);
        ASSERT_EQ(joints[hand].size(), 15u);
        ASSERT_EQ(skeleton[hand].size(), 15u);
        for (std::size_t i = 0; i < 15; ++i) {
            EXPECT_EQ(raw[hand][i], osg::Quat());
            // Identity channels: the standard pose of the hand.
            expectSameRotation(skeleton[hand][i], standardHands[hand]);
            if (i % 3 == 0)
                expectSameRotation(joints[hand][i], hamilton(h.conj(), standardHands[hand]));
            else
                expectSameRotation(joints[hand][i], osg::Quat());
        }
    }
    expectSameRotation(left, h);  // not solved: the hands stay the body solver's
    EXPECT_FALSE(a.callback()->leftGloveValid());
}

TEST(PoseStep, FootReportsLandInTheToeRecords)
{
    StepActor a(18);
    TestRingSource source(a.actor.get());
    a.actor->setRecording(true);
    auto frames = [&] {
        std::vector<SensorFrame> f = a.bodyFrames(osg::Quat());
        const float left[3] = {0.01f, 0.02f, 0.0f};
        const float right[3] = {-0.03f, 0.0f, 0.04f};
        f[13].setFootVector(left);
        f[13].setFootCondition(3);
        f[16].setFootVector(right);
        f[16].setFootCondition(5);
        return f;
    };
    for (int i = 0; i < 4; ++i)
        a.tick(frames());
    KeyFrameData k;
    ASSERT_TRUE(source.ring.pop(k));
    const float expected5[6] = {0.01f, 0.02f, 0.0f, -0.03f, 0.0f, 0.04f};
    ASSERT_EQ(k.member5.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(k.member5[i], expected5[i], 1e-6f) << i;
    EXPECT_EQ(k.member8[0], 3);
    EXPECT_EQ(k.member8[1], 5);
    EXPECT_EQ(k.member7[0], 1);  // status flag 0: contact enabled
    EXPECT_EQ(k.member7[1], 1);
    for (float v : k.member6)
        EXPECT_EQ(v, 0.0f);
}

// The step keeps the channels it looked up; channels replaced between steps are sampled from the
// next step on (the old ones stay alive in the actor's animation).
TEST(PoseStep, ReplacedChannelsAreSampledFromTheNextStep)
{
    StepActor a(5);
    for (int i = 0; i < 30; ++i)
        a.tickBody(osg::Quat());
    const auto& standard = standardPoseQuats();
    ASSERT_EQ(a.callback()->getBoneOutputs().size(), 23u);
    expectSameRotation(toOsg(a.callback()->getBoneOutputs()[Seg::Pelvis].globalRotation), toOsg(standard[Seg::Pelvis]));

    const osg::Quat yaw(osg::DegreesToRadians(90.0), osg::Vec3d(0, 0, 1));
    {
        std::lock_guard<PriorityInheritingMutex> lock(a.actor->getChannelMutex());
        for (auto& entry : a.actor->getQuaternionChannels()) {
            osg::ref_ptr<osgAnimation::QuatSphericalLinearChannel> c = new osgAnimation::QuatSphericalLinearChannel;
            c->setName("MCQuaternion");
            c->setTargetName(entry.first);
            auto* keys = c->getOrCreateSampler()->getOrCreateKeyframeContainer();
            keys->push_back(osgAnimation::QuatKeyframe(0.0, yaw));
            keys->push_back(osgAnimation::QuatKeyframe(1e6, yaw));
            entry.second = c;
        }
    }
    for (int i = 0; i < 60; ++i)
        a.tickBody(osg::Quat());
    const std::vector<boneOutput> out = a.callback()->getBoneOutputs();
    ASSERT_EQ(out.size(), 23u);
    for (std::size_t i = 0; i < 23; ++i)
        expectSameRotation(toOsg(out[i].globalRotation), hamilton(yaw, toOsg(standard[i])));
}

// The sampling delay follows how late the samples come: the shortest while they come on time or
// late only now and then, as long as the latest late one while they come late and bunched,
// shrinking back slowly after.
TEST(PoseStep, TheSamplingDelayGrowsWhileSamplesComeLateAndShrinksBackAfter)
{
    StepActor a(5);
    const double startS = a.clock.nowS;
    const std::uint32_t firstFrame = a.frame;
    int frame = 0;
    int queuedUntilMs = 0;
    // `frames` frames of 10 ms; every lateEvery-th arrives lateMs late and the next ones queue
    // behind it; a step 5 ms into every frame.
    auto run = [&](int frames, int lateEvery, int lateMs) {
        for (int k = 0; k < frames; ++k, ++frame) {
            const int late = lateEvery > 0 && k % lateEvery == 1 ? lateMs : 0;
            const int arrivalMs = std::max(queuedUntilMs, 10 * frame + 3 + late);
            queuedUntilMs = arrivalMs;
            a.clock.nowS = startS + arrivalMs / 1000.0;
            a.frame = firstFrame + std::uint32_t(frame);
            a.item->onNewNetDataVec(a.bodyFrames(osg::Quat()));
            a.clock.nowS = std::max(a.clock.nowS, startS + (10 * frame + 5) / 1000.0);
            a.callback()->slotThreadCalculatePose(kPoseTimerId);
        }
    };
    run(50, 0, 0);
    EXPECT_NEAR(a.callback()->sampleDelayS(), ActorModelCallback::MinSampleDelayS, 5e-4);
    // One sample in 60 comes 15 ms late: two such within any second, never three.
    for (int k = 0; k < 5; ++k) {
        run(60, 60, 15);
        EXPECT_NEAR(a.callback()->sampleDelayS(), ActorModelCallback::MinSampleDelayS, 5e-4) << k;
    }
    run(40, 4, 12);
    EXPECT_GT(a.callback()->sampleDelayS(), 0.010);
    EXPECT_LE(a.callback()->sampleDelayS(), ActorModelCallback::SampleDelayS);
    run(40, 4, 60);  // later than the longest delay: the longest
    EXPECT_NEAR(a.callback()->sampleDelayS(), ActorModelCallback::SampleDelayS, 1e-3);
    run(40, 0, 0);
    EXPECT_GT(a.callback()->sampleDelayS(), 0.010) << "shrinks slowly";
    run(400, 0, 0);
    EXPECT_NEAR(a.callback()->sampleDelayS(), ActorModelCallback::MinSampleDelayS, 5e-4);
}

// A suit turning about the vertical half a degree per frame, its frames reaching the intake late
// and in bursts (as from a busy machine, or a router that sends what it held back all at once)
// while the pose timer itself now and then runs 25 ms late and catches up with passes a
// millisecond apart. No step repeats the previous pose; with samples at most a period less late
// than the sampling delay every step shows the pose of its own time (the body turns by the same
// angle from step to step).
TEST(PoseStep, LateAndBunchedSamplesStillGiveEveryStepItsOwnPose)
{
    const int delayMs = int(std::lround(ActorModelCallback::SampleDelayS * 1000.0));
    const int periodMs = int(std::lround(ActorModelCallback::PosePeriodS * 1000.0));
    const struct {
        const char* what;
        int lateMs;           // how late every sampleLateEvery-th frame arrives; later ones queue behind it
        int sampleLateEvery;
        int stepLateEvery;    // every n-th step runs 25 ms late
        bool ownTime;         // every step shows the pose of its own time
    } cases[] = {{"samples in bursts", delayMs - periodMs, 4, 0, true},
                 {"samples as late as the delay", delayMs, 3, 0, false},
                 {"late timer", 0, 0, 7, true},
                 {"both", delayMs - periodMs, 5, 9, true}};
    for (const auto& c : cases) {
        StepActor a(5);
        constexpr double kDegreesPerFrame = 0.5;
        constexpr int kFrames = 220;
        const double startS = a.clock.nowS;
        std::vector<int> arrivalMs(kFrames), stepMs(kFrames);
        for (int f = 0; f < kFrames; ++f) {
            const int late = c.sampleLateEvery > 0 && f % c.sampleLateEvery == 1 ? c.lateMs : 0;
            arrivalMs[std::size_t(f)] = std::max(f > 0 ? arrivalMs[std::size_t(f - 1)] : 0, periodMs * f + 3 + late);
            const int stepLate = c.stepLateEvery > 0 && f % c.stepLateEvery == 2 ? 25 : 0;
            stepMs[std::size_t(f)] = std::max(f > 0 ? stepMs[std::size_t(f - 1)] + 1 : 0, periodMs * f + 5 + stepLate);
        }
        std::vector<osg::Quat> pelvis;
        int nextFrame = 0, nextStep = 0;
        const std::uint32_t firstFrame = a.frame;
        for (int ms = 0; nextStep < kFrames; ++ms) {
            a.clock.nowS = startS + ms / 1000.0;
            std::vector<SensorFrame> arrived;
            for (; nextFrame < kFrames && arrivalMs[std::size_t(nextFrame)] <= ms; ++nextFrame) {
                a.frame = firstFrame + std::uint32_t(nextFrame);
                const auto body = a.bodyFrames(
                    osg::Quat(osg::DegreesToRadians(kDegreesPerFrame * nextFrame), osg::Vec3d(0, 0, 1)));
                arrived.insert(arrived.end(), body.begin(), body.end());
            }
            if (!arrived.empty())
                a.item->onNewNetDataVec(arrived);
            for (; nextStep < kFrames && stepMs[std::size_t(nextStep)] <= ms; ++nextStep) {
                a.callback()->slotThreadCalculatePose(kPoseTimerId);
                pelvis.push_back(toOsg(a.callback()->getBoneOutputs()[Seg::Pelvis].globalRotation));
            }
        }
        // The first late samples are not waited for (the delay grows at the third within a
        // second): the steps are checked from after that.
        int repeated = 0;
        for (std::size_t k = 30; k < pelvis.size(); ++k) {
            if (pelvis[k] == pelvis[k - 1])
                ++repeated;
            double angle = 0.0;
            osg::Vec3d axis;
            (pelvis[k] * pelvis[k - 1].inverse()).getRotate(angle, axis);
            if (c.ownTime) {
                EXPECT_NEAR(osg::RadiansToDegrees(angle), kDegreesPerFrame, 0.05)
                    << c.what << " step " << k << " delay " << a.callback()->sampleDelayS();
            }
        }
        EXPECT_EQ(repeated, 0) << c.what;
    }
}

namespace {

// Keeps the instant every streamed frame carries.
struct InstantSink : PoseFrameSink
{
    std::vector<double> instants;
    void sendPoseFrame(int, std::uint32_t, const std::vector<boneOutput>&, const std::vector<osg::Quat>&,
                       const std::vector<osg::Quat>&, const std::vector<osg::Quat>&, const std::vector<osg::Quat>&,
                       const std::vector<osg::Vec3f>&, const std::vector<osg::Vec3f>&, float,
                       const std::uint8_t[3]) override
    {
    }
    void sendTimedPoseFrame(int, std::uint32_t, double instantS, const std::vector<boneOutput>&,
                            const std::vector<osg::Quat>&, const std::vector<osg::Quat>&,
                            const std::vector<osg::Quat>&, const std::vector<osg::Quat>&,
                            const std::vector<osg::Vec3f>&, const std::vector<osg::Vec3f>&, float,
                            const std::uint8_t[3]) override
    {
        instants.push_back(instantS);
    }
};

// A recorded actor whose pose steps the multi-timer runs (direct connection, as in the program),
// timer and channels on one hand-driven clock: a pass every millisecond, a sensor frame 3 ms
// after every 10 ms instant, and stalls in which neither passes nor frames get through.
struct TimedStepActor : StepActor
{
    std::shared_ptr<InstantSink> instants = std::make_shared<InstantSink>();
    timerMainThread timer{[this] { return double(ms) + double(reads++ % 2) * readJitterMs; }};
    long long ms = 10000;  // the clock in whole milliseconds (TestClock starts at 10 s)
    double readJitterMs = 0.0;  // every other read of the timer's clock is that much ahead
    long long reads = 0;

    explicit TimedStepActor(std::uint32_t suit) : StepActor(suit)
    {
        actor->setPoseFrameSink(instants);
        QObject::connect(&timer, &timerMainThread::arrival, callback(), &ActorModelCallback::slotThreadCalculatePose,
                         Qt::DirectConnection);
    }
    void setMs(long long to)
    {
        ms = to;
        clock.nowS = double(ms) / 1000.0;
    }
    // Runs the clock on by forMs, a pass each millisecond. A stall (the whole program held up)
    // runs no pass and takes in the frames only at its end, all at once.
    void run(long long forMs, bool passes = true)
    {
        std::vector<SensorFrame> held;
        for (long long end = ms + forMs; ms < end;) {
            setMs(ms + 1);
            if (ms % 10 == 3) {
                const std::vector<SensorFrame> frames = bodyFrames(osg::Quat());
                held.insert(held.end(), frames.begin(), frames.end());
                ++frame;
            }
            if (passes) {
                if (!held.empty())
                    item->onNewNetDataVec(held);
                held.clear();
                timer.runPass();
            }
        }
        if (!held.empty())
            item->onNewNetDataVec(held);
    }
};

}  // namespace

// The program stalls, once within the timer's catch-up bound and once past it; the frames of the
// stall arrive late and bunched at its end, before the catch-up. Every step stands for the
// instant its period was due: the frames streamed and recorded during the catch-up keep their own
// instants on the 10 ms grid (none bunched, none skipped); past the
// bound the periods given up leave a hole of whole periods, and the steps go on from the newest
// on the same grid.
TEST(PoseStep, AStalledTimerLeavesEveryStepOnItsInstantOfTheGrid)
{
    TimedStepActor a(8);
    TestRingSource source(a.actor.get());
    a.actor->setRecording(true);
    a.run(300);
    const std::size_t beforeStall = a.instants->instants.size();
    a.run(85, false);  // stalled 85 ms: caught up period by period
    a.run(215);
    // The stall's samples came late, but before the steps of their periods ran: not waited for.
    EXPECT_NEAR(a.callback()->sampleDelayS(), ActorModelCallback::MinSampleDelayS, 1e-9);
    const std::size_t beforeLongStall = a.instants->instants.size();
    a.run(160, false);  // stalled past the bound
    a.run(140);

    const std::vector<double>& t = a.instants->instants;
    ASSERT_GT(beforeStall, 20u);
    EXPECT_EQ(beforeLongStall - beforeStall, 30u) << "no period given up in a short stall";
    for (std::size_t i = 1; i < t.size(); ++i) {
        const double periods = (t[i] - t[i - 1]) / ActorModelCallback::PosePeriodS;
        EXPECT_NEAR(periods, std::round(periods), 1e-6) << i;
        if (i != beforeLongStall)
            EXPECT_NEAR(periods, 1.0, 1e-6) << i;
        else
            EXPECT_GT(periods, 10.0) << "the periods of the long stall are given up";
        EXPECT_NEAR(std::fmod(t[i] + 1e-7, ActorModelCallback::PosePeriodS), 0.0, 1e-6) << "on the clock's grid";
    }

    // Recorded frames: the steps' instants on the channel clock, one per step after the first.
    std::vector<double> recorded;
    KeyFrameData k;
    while (source.ring.pop(k))
        recorded.push_back(k.time);
    ASSERT_EQ(recorded.size() + 1, t.size());
    for (std::size_t i = 0; i < recorded.size(); ++i)
        EXPECT_NEAR(recorded[i] - t[i + 1], recorded[0] - t[1], 1e-9) << i;
}

// A calibration starts the channel clock again while the timer runs the steps: the next step
// samples on the new clock (its channel time follows the clock, never lies ahead of it).
TEST(PoseStep, ATimerRunStepFollowsARestartedChannelClock)
{
    TimedStepActor a(6);
    a.run(200);
    EXPECT_NEAR(a.callback()->lastUnrecordedPoseTime(), a.actor->channelTimeNow() - a.callback()->sampleDelayS(),
                1.5e-3);
    a.actor->setupSensorChannels(a.connection);
    EXPECT_NEAR(a.actor->channelTimeNow(), 0.0, 1e-9);
    a.run(50);
    EXPECT_LE(a.callback()->lastUnrecordedPoseTime(), a.actor->channelTimeNow());
    EXPECT_NEAR(a.callback()->lastUnrecordedPoseTime(), a.actor->channelTimeNow() - a.callback()->sampleDelayS(),
                1.5e-3);
    const std::vector<double>& t = a.instants->instants;
    for (std::size_t i = 1; i < t.size(); ++i)
        EXPECT_NEAR(t[i] - t[i - 1], ActorModelCallback::PosePeriodS, 1e-6) << i;

    // Restarted again while no reading of the two clocks comes out clean (the timer's clock
    // reads apart by 5 ms, as on a busy machine): the steps still follow the new clock.
    a.run(100);
    a.readJitterMs = 5.0;
    a.actor->setupSensorChannels(a.connection);
    a.run(50);
    EXPECT_LE(a.callback()->lastUnrecordedPoseTime(), a.actor->channelTimeNow() + 0.003);
    EXPECT_GE(a.callback()->lastUnrecordedPoseTime(), a.actor->channelTimeNow() - 0.035);
}
