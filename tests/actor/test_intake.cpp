/*
 * Follows sensor frames from their arrival at an actor's item to the keyframes and foot reports
 * they end up as. The connection table maps sensor positions to bones and holds the calibration
 * quaternions and the mode, while the actor picks out the frames of its own suit and stores them.
 * Keyframe channels exist only after calibration has finished, so most tests start from a
 * calibrated actor. Time comes from a clock that the tests move by hand before delivering frames,
 * which makes the expected stamps exact.
 */
#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "actor/FootReportBuffer.h"
#include "actor/ModelConnection.h"
#include "live_actor.h"
#include "test_support.h"

#include <QTemporaryDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// A live actor of one suit, calibrated with identity calibration unless the test changes the
// entries.
struct LiveActor : LiveSuitActor
{
    // Passing false leaves the actor without keyframe channels, as it is before its first
    // calibration.
    explicit LiveActor(std::uint32_t suit, bool calibrate = true)
        : LiveSuitActor(suit, QStringLiteral("Actor %1").arg(suit))
    {
        if (calibrate)
            finishCalibration();
    }

    // Returns null if the target has no channel of this kind. The cast is unchecked, so pass only
    // kinds whose channels hold quaternions, such as KindQuaternion and KindRawQuaternion. The
    // container still belongs to the channel's sampler.
    osgAnimation::QuatKeyframeContainer* quatKeys(ActorModel::ChannelKind kind, const std::string& target)
    {
        auto& map = actor->getChannels(kind);
        auto it = map.find(target);
        if (it == map.end())
            return nullptr;
        return static_cast<osgAnimation::QuatSphericalLinearChannel*>(it->second.get())
            ->getSamplerTyped()
            ->getKeyframeContainerTyped();
    }
    // Gives -1.0 for a missing channel, which no stamp expected in these tests equals. Calling
    // back() needs at least one keyframe; calibration provides the initial ones.
    double lastGyroStamp(const std::string& target)
    {
        auto& map = actor->getChannels(ActorModel::KindGyro);
        auto it = map.find(target);
        if (it == map.end())
            return -1.0;
        return static_cast<osgAnimation::Vec3StepChannel*>(it->second.get())
            ->getSamplerTyped()
            ->getKeyframeContainerTyped()
            ->back()
            .getTime();
    }
};

}  // namespace

TEST(ModelConnection, LoadsTheFullSuitFile)
{
    ModelConnection c;
    ASSERT_TRUE(c.load(stdBipedModelPath()));
    // 17 body sensors at positions 0 to 16, then 15 finger sensors for each hand: 17 to 31 left,
    // 32 to 46 right.
    EXPECT_EQ(c.getItemsByName().size(), 47);
    const char* body[17] = {"Spine", "Spine3", "Head", "LeftShoulder", "LeftArm", "LeftForeArm",
                            "LeftHand", "RightShoulder", "RightArm", "RightForeArm", "RightHand", "LeftUpLeg",
                            "LeftLeg", "LeftFoot", "RightUpLeg", "RightLeg", "RightFoot"};
    for (int pos = 0; pos < 17; ++pos) {
        ModelConnectionItem* item = c.findItemBySensor(pos);
        ASSERT_NE(item, nullptr) << pos;
        EXPECT_EQ(item->connectedBone, QString(body[pos]));
        // Sensor types count from 1 and positions from 0, so LeftFoot at position 13 has type 14.
        // Mixing up the two numbers selects the neighbouring sensor.
        EXPECT_EQ(item->sensorType, static_cast<std::uint32_t>(pos + 1));
    }
    EXPECT_EQ(c.findItemBySensor(17)->connectedBone, QString("LeftHandThumb1"));
    EXPECT_EQ(c.findItemBySensor(31)->connectedBone, QString("LeftHandPinky3"));
    EXPECT_EQ(c.findItemBySensor(32)->connectedBone, QString("RightHandThumb1"));
    EXPECT_EQ(c.findItemBySensor(46)->connectedBone, QString("RightHandPinky3"));
    EXPECT_EQ(c.findItemBySensor(47), nullptr);
    for (auto* item : c.getItemsByName()) {
        const bool foot = item->connectedBone == "LeftFoot" || item->connectedBone == "RightFoot";
        EXPECT_EQ(item->navigatenode != 0, foot) << item->connectedBone.toStdString();
        EXPECT_EQ(item->poseQuat, osg::Quat(0, 0, 0, 1));
    }
    EXPECT_EQ(c.findItemByName("LeftFoot")->sensorType, 14u);
    EXPECT_EQ(c.findItemByName("RightFoot")->sensorType, 17u);
}

TEST(ModelConnection, AttributeRules)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.mcc");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Entry A leaves out qw and spells "no" in lower case, B uses the exact "No", and C repeats
    // the sensorType of B. The XML comment among them is a child node too and becomes an item with
    // an empty name and type 0.
    f.write("<ModelConnection><dataPackageNumber>9</dataPackageNumber><connectionList>"
            "<c sensorType=\"3\" connectedBone=\"A\" qx=\"0.5\" RotateYFirst=\"no\"/>"
            "<c sensorType=\"4\" connectedBone=\"B\" qw=\"1\" RotateYFirst=\"No\" PosOneZRotate=\"1.5\"/>"
            "<!-- comment -->"
            "<c sensorType=\"4\" connectedBone=\"C\" qw=\"1\"/>"
            "</connectionList></ModelConnection>");
    f.close();
    ModelConnection c;
    ASSERT_TRUE(c.load(path));
    EXPECT_EQ(c.getSuitNumber(), 9u);
    ModelConnectionItem* a = c.findItemByName("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->poseQuat.w(), 0.0);  // no qw: not an identity
    EXPECT_EQ(a->poseQuat.x(), 0.5);
    // Only the exact spelling "No" switches this off; the lower-case "no" of A leaves it at 1.
    EXPECT_EQ(a->RotateYFirst, 1);
    EXPECT_EQ(c.findItemByName("B")->RotateYFirst, 0);
    EXPECT_FLOAT_EQ(c.findItemByName("B")->PosOneZRotate, 1.5f);
    ASSERT_NE(c.findItemByName(""), nullptr);  // the comment
    EXPECT_EQ(c.findItemByName("")->sensorType, 0u);
    EXPECT_EQ(c.findItemByKey(4)->connectedBone, QString("C"));  // the later entry of a key wins
    // A, B, C and the comment: lookup by name keeps both B and C, although they share key 4.
    EXPECT_EQ(c.getItemsByName().size(), 4);

    ModelConnection missing;
    EXPECT_FALSE(missing.load(dir.filePath("none.mcc")));
    EXPECT_TRUE(missing.getItemsByName().isEmpty());
}

TEST(ModelConnection, CalibratedOrientationIsMcInvSMInv)
{
    // The three rotations have different axes, so they do not commute and a swapped factor would
    // change the result.
    const osg::Quat s(osg::DegreesToRadians(30.0), osg::Vec3d(0.2, 0.9, 0.3));
    const osg::Quat c(osg::DegreesToRadians(-50.0), osg::Vec3d(1, 0.1, 0));
    const osg::Quat m(osg::DegreesToRadians(75.0), osg::Vec3d(0, 0.3, 1));
    // osg::Quat's operator* multiplies in the reverse of the Hamilton order, so the product is
    // spelled out with hamilton() to keep the formula readable from left to right.
    const osg::Quat expected = hamilton(hamilton(hamilton(m, c.inverse()), s), m.inverse());
    expectQuatNear(ModelConnection::calibratedOrientation(s, c, m), expected, 1e-12);
    expectQuatNear(ModelConnection::calibratedOrientation(s, osg::Quat(), osg::Quat()), s, 1e-12);
}

TEST(ActorModel, ConstructionFlags)
{
    struct {
        std::uint32_t suit;
        bool live;
        int liveFlag;
        osgAnimation::Animation::PlayMode mode;
    } cases[] = {{0, false, 0, osgAnimation::Animation::LOOP}, {5, false, 1, osgAnimation::Animation::ONCE}};
    for (const auto& c : cases) {
        ActorCreateInfo info;
        info.suitNumber = c.suit;
        info.live = c.live;
        osg::ref_ptr<ActorModel> a = new ActorModel(info);
        EXPECT_EQ(a->isLiveActor(), c.liveFlag);
        EXPECT_EQ(a->getAnimation()->getPlayMode(), c.mode);
        EXPECT_FALSE(a->getCallback()->isConnectedToTimer());
        EXPECT_TRUE(a->getCallback()->isPaused());
        EXPECT_EQ(a->getColorIndex(), -1);
        EXPECT_EQ(a->getCaptureMode(), 0);
        EXPECT_EQ(a->isCalibrated(), 0);
        EXPECT_FALSE(a->isPoseReady());
        // A new actor has no foot report buffer yet, not even one with a suit number.
        EXPECT_EQ(a->getFootReportBuffer(), nullptr);
        JointPositionTable t;
        EXPECT_EQ(a->getJointPositions(t), 66);
        EXPECT_NEAR(a->getNamePosition().z(), t[7].z() + 0.2f, 1e-6);
        EXPECT_EQ(a->getRootNode()->getNumChildren(), 3u);
    }
}

TEST(ActorModel, EndToEndFramesOfTwoSuitsReachTheirOwnActors)
{
    LiveActor a5(5), a6(6);
    EXPECT_TRUE(a5.actor->isPoseReady());
    EXPECT_FALSE(a5.actor->getCallback()->isPaused());

    const osg::Quat q5(0.3, osg::Vec3d(0, 0, 1));
    const osg::Quat q6(-0.7, osg::Vec3d(1, 0, 0));
    std::vector<SensorFrame> frames;
    // Frames of both suits alternate in one vector, so each actor has to filter by suit number;
    // otherwise it would store the other's orientation as well.
    for (std::uint32_t pos = 0; pos < 47; ++pos) {
        frames.push_back(makeFrame(5, pos, 100, q5));
        frames.push_back(makeFrame(6, pos, 100, q6));
    }
    a5.clock.nowS += 0.010;
    a6.clock.nowS += 0.010;
    // The capture thread emits every vector to every live item.
    a5.item->onNewNetDataVec(frames);
    a6.item->onNewNetDataVec(frames);
    // An empty vector must be harmless and add no keyframe, which the counts below confirm.
    a5.item->onNewNetDataVec({});

    for (const char* target : {"Spine", "LeftArm", "RightFoot", "LeftHandIndex2", "RightHandPinky3"}) {
        auto* k5 = a5.quatKeys(ActorModel::KindQuaternion, target);
        auto* k6 = a6.quatKeys(ActorModel::KindQuaternion, target);
        ASSERT_TRUE(k5 && k6) << target;
        // Two initial keyframes from the calibration plus the one delivered sample.
        ASSERT_EQ(k5->size(), 3u) << target;
        ASSERT_EQ(k6->size(), 3u) << target;
        expectQuatNear(k5->back().getValue(), q5);
        expectQuatNear(k6->back().getValue(), q6);
        EXPECT_NEAR(k5->back().getTime(), 0.010, 1e-6);
    }
    // Sampling at the present time gives the newest orientation.
    auto& channels = a5.actor->getQuaternionChannels();
    auto* ch = static_cast<osgAnimation::QuatSphericalLinearChannel*>(channels.at("Head").get());
    osg::Quat sampled;
    // One second past the present lies beyond the last keyframe, where the sampler holds the last
    // value instead of interpolating.
    ch->getSamplerTyped()->getValueAt(a5.actor->channelTimeNow() + 1.0, sampled);
    expectQuatNear(sampled, q5);
    // keyframeCount takes the sensor type, not the position: 3 is the Head at position 2.
    EXPECT_EQ(a5.actor->keyframeCount(ActorModel::KindFrameNumber, 3), 3);
    // Unbound segments have identity channels and no sensor index entry.
    EXPECT_EQ(channels.count("Spine1"), 1u);
    EXPECT_EQ(channels.count("LeftToeBase"), 1u);
}

TEST(ActorModel, CalibrationQuaternionsAreApplied)
{
    LiveActor a(5);
    ModelConnectionItem* item = a.connection->findItemBySensor(4);
    const osg::Quat c(0.8, osg::Vec3d(0, 1, 0));
    const osg::Quat m(-1.1, osg::Vec3d(0.5, 0.5, 0.7));
    // Set after calibration has finished, so the quaternions must take effect on the next frame
    // without a new calibration.
    a.connection->setItemCalibration(item, c, m);
    const osg::Quat s(0.4, osg::Vec3d(1, 0.2, 0));
    a.clock.nowS += 0.01;
    a.item->onNewNetDataVec({makeFrame(5, 4, 7, s)});
    auto* keys = a.quatKeys(ActorModel::KindQuaternion, "LeftArm");
    auto* raw = a.quatKeys(ActorModel::KindRawQuaternion, "LeftArm");
    expectQuatNear(keys->back().getValue(), hamilton(hamilton(hamilton(m, c.inverse()), s), m.inverse()));
    // The raw channel keeps the sensor's orientation as received, so calibration must not leak
    // into it.
    expectQuatNear(raw->back().getValue(), s);
}

TEST(ActorModel, ModesAndSamplesBeforeCalibration)
{
    LiveActor a(5, false);
    a.connection->setMode(2);
    SensorFrame hand = makeFrame(5, 6, 1);
    const std::uint32_t fingers[5] = {1, 2, 3, 4, 5};
    hand.setFingerValues(fingers);
    a.item->onNewNetDataVec({hand, makeFrame(5, 0, 1)});
    // A count of -1 means there is no channel, as distinct from a channel without keyframes. The
    // finger values of the same hand frame are stored all the same.
    EXPECT_EQ(a.actor->keyframeCount(ActorModel::KindQuaternion, 1), -1);  // no channels yet
    std::uint32_t left[5];
    a.actor->getLeftFingerValues(left);
    EXPECT_EQ(left[4], 5u);

    // Mode 0 ignores, mode 1 stores raw frames (also of positions without an entry).
    a.finishCalibration();
    a.connection->setMode(0);
    a.item->onNewNetDataVec({makeFrame(5, 0, 2)});
    // Still the two initial keyframes: the frame delivered in mode 0 left no trace.
    EXPECT_EQ(a.actor->keyframeCount(ActorModel::KindQuaternion, 1), 2);
    a.connection->setMode(1);
    // Position 0 occurs twice and only its later frame is kept, which is why frame number 4 is
    // expected below.
    a.item->onNewNetDataVec({makeFrame(5, 0, 3), makeFrame(5, 0, 4), makeFrame(5, 46, 4), makeFrame(5, 50, 4),
                             makeFrame(6, 1, 4)});
    EXPECT_EQ(a.actor->keyframeCount(ActorModel::KindQuaternion, 1), 2);
    SensorFrame out[60];
    std::uint32_t count = 0;
    a.actor->copySensorFrames(5, out, count, true, 60);
    ASSERT_EQ(count, 2u);  // positions 0 and 46; 50 has no sensor, suit 6 is not ours
    EXPECT_EQ(out[0].getSensorPosition(), 0u);
    EXPECT_EQ(out[0].getFirstWord(), 2u);
    EXPECT_EQ(out[0].getFrameNumber(), 4u);
    // The copy above passed true, which empties the store, so a second copy finds nothing until
    // new frames arrive.
    a.actor->copySensorFrames(5, out, count, true, 60);
    EXPECT_EQ(count, 0u);
    a.item->onNewNetDataVec({makeFrame(5, 0, 5), makeFrame(5, 1, 5), makeFrame(5, 2, 5)});
    // Three frames are waiting but the array is declared to hold two, so the count stops at 2.
    a.actor->copySensorFrames(5, out, count, false, 2);
    EXPECT_EQ(count, 2u);  // bounded by the capacity
    a.actor->copySensorFrames(7, out, count, false, 60);
    EXPECT_EQ(count, 0u);
}

TEST(ActorModel, SamplesAreStampedByTheirFrameNumbers)
{
    LiveActor a(5);
    a.clock.nowS += 0.5;
    a.item->onNewNetDataVec({makeFrame(5, 0, 10)});
    auto* keys = a.quatKeys(ActorModel::KindQuaternion, "Spine");
    EXPECT_NEAR(keys->back().getTime(), 0.5, 1e-8);  // first sample: time since the clock start

    // A frame's expected time is the previous stamp plus 10 ms per step of the frame counter. A
    // later arrival pulls the stamp towards it by this fraction of the gap.
    const double pull = ActorModel::StampDriftPull;
    const struct {
        const char* what;
        double arrivalS;
        std::uint32_t frame;
        double stampS;
    } cases[] = {
        {"on time", 0.510, 11, 0.510},
        {"20 ms late: its own time, pulled a little", 0.540, 12, 0.520 + pull * 0.020},
        {"queued behind it", 0.540, 13, 0.530 + pull * 0.020 * (1.0 - pull) + pull * 0.010},
        {"early: the stamps move to its arrival", 0.540, 14, 0.540},
        {"six frames lost", 0.600, 20, 0.600},
        {"a stall: at most 100 ms before its arrival", 0.900, 21, 0.800},
        {"the next one a period later: the stream paused, at its arrival", 0.910, 22, 0.910},
        {"the counter went back (a restarted sender)", 0.920, 5, 0.920},
        {"the counter wraps", 0.930, 0xFFFFFFFFu, 0.930},
        {"after the wrap", 0.940, 0u, 0.940},
    };
    for (const auto& c : cases) {
        // Stamps count from 10.0 on this clock, so an arrival of 0.920 means a clock reading of
        // 10.920.
        a.clock.nowS = 10.0 + c.arrivalS;
        a.item->onNewNetDataVec({makeFrame(5, 0, c.frame)});
        EXPECT_NEAR(keys->back().getTime(), c.stampS, 1e-8) << c.what;
        EXPECT_EQ(a.lastGyroStamp("Spine"), keys->back().getTime()) << "every kind of a sample has its stamp";
    }
}

TEST(ActorModel, ChannelsTrimAndStaySortedAcrossCalibrations)
{
    LiveActor a(5);
    // 3998 samples and the two initial keyframes fill the channel to exactly 4000, the largest
    // size that is not trimmed.
    for (std::uint32_t i = 1; i <= 3998; ++i) {
        a.clock.nowS += 0.01;
        a.item->onNewNetDataVec({makeFrame(5, 1, i)});
    }
    EXPECT_EQ(a.actor->keyframeCount(ActorModel::KindQuaternion, 2), 4000);  // two initial + 3998
    a.clock.nowS += 0.01;
    a.item->onNewNetDataVec({makeFrame(5, 1, 3999)});
    // The 4001st keyframe triggers the trim, which drops the oldest 1000 at once and leaves 3001.
    // The gyro channel has to shrink in step with it.
    EXPECT_EQ(a.actor->keyframeCount(ActorModel::KindQuaternion, 2), 3001);
    EXPECT_EQ(a.actor->keyframeCount(ActorModel::KindGyro, 2), 3001);

    // A second calibration while the sensor kept sending: channels restart at their initial
    // keyframes and the next sample is not stamped before them.
    a.actor->beginCalibration();
    EXPECT_FALSE(a.actor->isPoseReady());
    a.clock.nowS += 30.0;
    a.finishCalibration();
    EXPECT_EQ(a.actor->keyframeCount(ActorModel::KindQuaternion, 2), 2);
    a.clock.nowS += 0.002;
    // The frame counter jumps from 3999 to 7000 across the calibration, so a stamp carried on from
    // the old stream would not fit the restarted channels.
    a.item->onNewNetDataVec({makeFrame(5, 1, 7000)});
    a.clock.nowS += 0.010;
    a.item->onNewNetDataVec({makeFrame(5, 1, 7001)});
    auto* keys = a.quatKeys(ActorModel::KindQuaternion, "Spine3");
    ASSERT_EQ(keys->size(), 4u);
    // Samplers search the keyframes by time and need them in ascending order; equal stamps are
    // allowed.
    for (std::size_t i = 1; i < keys->size(); ++i)
        EXPECT_GE((*keys)[i].getTime(), (*keys)[i - 1].getTime());
    EXPECT_GE((*keys)[2].getTime(), 0.0);
}

TEST(ActorModel, FootReportsReachTheBufferRotatedByThePoseQuat)
{
    LiveActor a(5);
    ModelConnectionItem* foot = a.connection->findItemBySensor(13);
    const osg::Quat p(osg::PI_2, osg::Vec3d(0, 0, 1));
    a.connection->setItemPoseQuat(foot, p);
    SensorFrame f = makeFrame(5, 13, 3);
    const float v[3] = {1, 0, 0};
    f.setFootVector(v);
    f.setFootCondition(2);
    a.clock.nowS += 0.01;
    // Position 12 is the LeftLeg, which is not a foot, so its frame must add nothing to the
    // buffer. The count for type 13 below checks that.
    a.item->onNewNetDataVec({f, makeFrame(5, 12, 3)});
    FootReportBuffer* buffer = a.actor->getFootReportBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->sampleCount(14), 1);
    EXPECT_EQ(buffer->sampleCount(13), 0);
    FootReportSample left, right;
    // The requested time lies far after the samples, so the newest report of each foot is
    // returned.
    buffer->sampleFeet(100.0, left, right);
    // p turns by 90 degrees about z, so its inverse takes (1, 0, 0) to (0, -1, 0). Using p itself
    // would give (0, 1, 0), which the y check catches.
    const osg::Vec3d expected = p.inverse() * osg::Vec3d(1, 0, 0);  // p^-1 (x) v (x) p
    EXPECT_NEAR(left.footReport.x(), expected.x(), 1e-6);
    EXPECT_NEAR(left.footReport.y(), expected.y(), 1e-6);
    EXPECT_EQ(left.footCondition, 2);
    // No frame of the right foot was delivered, so its sample carries frame number 0.
    EXPECT_EQ(right.frameNumber, 0u);

    // A calibration-status flag zeroes the foot-report values but keeps the foot vector.
    f.setCaliStatus(1);
    f.setFrameNumber(4);
    a.clock.nowS += 0.01;
    a.item->onNewNetDataVec({f});
    buffer->sampleFeet(100.0, left, right);
    EXPECT_EQ(left.footCondition, 0);
    EXPECT_NEAR(left.footReport.length(), 1.0f, 1e-6);
    a.actor->beginCalibration();
    // Starting a calibration empties the buffer, so reports made under the old one do not carry
    // over.
    EXPECT_EQ(buffer->sampleCount(14), 0);
}
