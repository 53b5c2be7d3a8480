// The demonstration run's motion as a receiver of the pose stream sees it: a gloved suit of the
// simulated router, through the network receiver, the pose step and the stream's binary frames,
// decoded from the datagrams. The fingers open and close by tens of degrees, the angular rate is
// the sensor's turn from frame to frame (in its own axes), and the linear acceleration follows the
// pelvis going down and up.
#include "WalkingActor.h"

#include "../streaming/framedecoder.h"

#include "streaming/actorstreamsink.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::uint32_t kSuit = 0x140300;
constexpr int kPelvis = 0;
constexpr int kLeftUpperArm = 27;
constexpr int kLeftIndex1 = 33;
constexpr int kRightIndex1 = 14;
constexpr int kRightMiddle2 = 18;

double quatAngleDeg(const std::array<float, 4>& q)  // x, y, z, w
{
    const double w = std::min(1.0, std::fabs(double(q[3])) / std::sqrt(double(q[0]) * q[0] + double(q[1]) * q[1] +
                                                                   double(q[2]) * q[2] + double(q[3]) * q[3]));
    return 2.0 * std::acos(w) * 180.0 / 3.14159265358979;
}

// The turn from a to b in a's own axes as a rotation vector in degrees (a^-1 * b).
std::array<double, 3> turnDeg(const std::array<float, 4>& a, const std::array<float, 4>& b)
{
    const osg::Quat qa(a[0], a[1], a[2], a[3]), qb(b[0], b[1], b[2], b[3]);
    // osg::Quat's operator* applies its left operand first: qb * qa^-1 is the Hamilton a^-1 b.
    const osg::Quat d = qb * qa.conj();
    double angle = 0.0;
    osg::Vec3d axis;
    d.getRotate(angle, axis);
    if (angle > 3.14159265358979)
        angle -= 2.0 * 3.14159265358979;
    const double deg = angle * 180.0 / 3.14159265358979;
    return {axis.x() * deg, axis.y() * deg, axis.z() * deg};
}

struct StreamRun : ::testing::Test {
    TempSettings settings{{{"PreDefinedUDPTxRule/unity3D", "0"},
                           {"PreDefinedUDPTxRule/userDef", "1"},
                           {"TransUDP/BonePos", "1"},
                           {"TransUDP/SkeletonQuat", "1"},
                           {"TransUDP/SkeletonEuler", "0"},
                           {"TransUDP/QuatRelative", "1"},
                           {"TransUDP/rtSensorQuat", "1"},
                           {"TransUDP/rtSensorLAccel", "1"},
                           {"TransUDP/rtSensorGyro", "1"},
                           {"TransUDP/TypeBinary", "1"}}};

    void SetUp() override
    {
        ActorModel::setFactoryGloveCalibration(
            [](std::uint32_t, bool left) { return RouterSimulator::gloveCalibration(left); });
    }
    void TearDown() override { ActorModel::setFactoryGloveCalibration({}); }
};

TEST_F(StreamRun, FingersBendAndTheSensorsReportTheirMotion)
{
    NetRig rig(SimConfig::demonstration(1));
    rig.steps(2);
    WalkingActor walker(kSuit, rig.nowMs);
    walker.connectTo(rig);
    UdpSocket socket(nullptr, false);
    const UdpTxRule rule = socket.getTxRule();
    ASSERT_EQ(rule.kind, UdpTxRule::UserDef);
    ASSERT_TRUE(rule.sensorGyro.enabled && rule.sensorQuat.enabled && rule.skeletonQuat.enabled);
    attachActorStream(*walker.actor, &socket);

    // Seven seconds: a whole open-and-close cycle of the hands, three and a half arm swings.
    std::vector<DecodedFrame> frames;
    for (int tick = 0; tick < 700; ++tick) {
        rig.step();
        walker.poseStep();
        socket.sendQueuedPackets([&](const char* data, int length, const UdpTarget&) {
            const std::vector<uint8_t> bytes(data, data + length);
            frames.push_back(decodeFrame(bytes, FrameLayout::V4003, blocksOf(rule)));
        });
    }
    ASSERT_GT(frames.size(), 600u);
    for (const DecodedFrame& f : frames)
        ASSERT_TRUE(f.ok && f.bones.size() == 53u);

    // Fingers: the knuckle and the middle joint of the index and middle fingers bend by tens of
    // degrees when the hands close, and straighten again.
    for (int bone : {kLeftIndex1, kRightIndex1, kRightMiddle2}) {
        double most = 0.0, least = 1e9;
        for (const DecodedFrame& f : frames) {
            most = std::max(most, quatAngleDeg(f.bones[size_t(bone)].quat));
            least = std::min(least, quatAngleDeg(f.bones[size_t(bone)].quat));
        }
        EXPECT_GE(most, 20.0) << "bone " << bone;
        EXPECT_LE(least, 12.0) << "bone " << bone;
    }

    // The finger bones lie at the distances of the document's finger offsets from their parents
    // (the default skeleton), whatever the pose.
    {
        const DecodedFrame& f = frames.back();
        auto distance = [&](int a, int b) {
            const auto& p = f.bones[size_t(a)].position;
            const auto& q = f.bones[size_t(b)].position;
            return std::sqrt(double(p[0] - q[0]) * (p[0] - q[0]) + double(p[1] - q[1]) * (p[1] - q[1]) +
                             double(p[2] - q[2]) * (p[2] - q[2]));
        };
        const double first[5] = {0.0283, 0.0869, 0.0869, 0.0869, 0.0870};  // from the hand
        for (int hand : {10, 29})
            for (int finger = 0; finger < 5; ++finger) {
                const int b = hand + 1 + 3 * finger;
                const bool pinky = finger == 4;
                EXPECT_NEAR(distance(b, hand), first[finger], 0.001) << "bone " << b;
                EXPECT_NEAR(distance(b + 1, b), pinky ? 0.0343 : 0.0490, 0.001) << "bone " << b + 1;
                EXPECT_NEAR(distance(b + 2, b + 1), pinky ? 0.0206 : 0.0294, 0.001) << "bone " << b + 2;
            }
    }

    // Angular rate: not constant while the arms swing, and what the sensor's orientation does
    // between the frames before and after, in the sensor's own axes.
    double lowest = 1e9, highest = -1e9;
    int compared = 0;
    for (size_t i = 101; i + 1 < frames.size(); ++i) {
        const DecodedBone& b = frames[i].bones[size_t(kLeftUpperArm)];
        lowest = std::min(lowest, double(b.gyro[1]));
        highest = std::max(highest, double(b.gyro[1]));
        if (frames[i - 1].frame + 1 != frames[i].frame || frames[i].frame + 1 != frames[i + 1].frame)
            continue;
        const std::array<double, 3> turn =
            turnDeg(frames[i - 1].bones[size_t(kLeftUpperArm)].sensorQuat, frames[i + 1].bones[size_t(kLeftUpperArm)].sensorQuat);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(b.gyro[size_t(k)], turn[size_t(k)] / 0.02, 0.05 * std::fabs(turn[size_t(k)] / 0.02) + 3.0)
                << "frame " << frames[i].frame << " axis " << k;
        ++compared;
    }
    EXPECT_GT(compared, 400);
    EXPECT_GT(highest - lowest, 60.0) << "the swinging arm's angular rate hardly changes";

    // Linear acceleration: the pelvis goes down and up with the knee bends.
    double strongest = 0.0;
    for (const DecodedFrame& f : frames) {
        const auto& a = f.bones[size_t(kPelvis)].linearAccel;
        strongest = std::max(strongest, std::sqrt(double(a[0]) * a[0] + double(a[1]) * a[1] + double(a[2]) * a[2]));
    }
    EXPECT_GT(strongest, 0.02) << "g";
    EXPECT_LT(strongest, 1.0) << "g";
}

}  // namespace
