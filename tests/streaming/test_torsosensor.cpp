// The torso sensor in the stream: the solver hands it over on its t12 segment, as it is bound; the
// sensor flags, the JSON sensor members and the binary sensor blocks all carry it on bone T8, and
// T12 carries no sensor (the identity and zero vectors), like the other bones without one.
#include "framedecoder.h"

#include "core/tables/SegmentTables.h"

#include <rapidjson/document.h>

namespace {

constexpr int kT12 = 3;
constexpr int kT8 = 4;

// A solver frame: every segment at rest with the identity sensor and zero vectors, except the
// torso sensor on segment t12, with distinct values.
std::vector<boneOutput> solverFrameWithTorsoSensor()
{
    std::vector<boneOutput> bones;
    for (const std::string& name : segmentNames23())
        bones.emplace_back(name);
    boneOutput& t12 = bones[size_t(kT12)];
    t12.sensorRotation = axisAngleWxyz(30.0f, 1.0f, 0.0f, 0.0f);
    t12.sensorAccel = {0.25f, -0.5f, 0.875f};
    t12.sensorLinearAccel = {0.125f, 0.0625f, -0.25f};
    t12.sensorGyro = {12.5f, -7.25f, 3.0f};
    t12.sensorMag = {0.375f, 0.0f, -0.5f};
    return bones;
}

class TorsoSensorTest : public ::testing::Test
{
protected:
    TempSettings settings;
    ActorPosBuffer buffer{liveActorInfo(), nullptr};

    void fill() { buffer.serializeAndSend(2, 9, solverFrameWithTorsoSensor(), {}, {}, {}, {}, {}, {}, 0.94f, kTestColour()); }
};

TEST_F(TorsoSensorTest, FlagsNameT8AndNotT12)
{
    EXPECT_EQ(SkeletonBoneSensorFlags53.at(SkeletonBoneNames53[kT8]), 1);
    EXPECT_EQ(SkeletonBoneSensorFlags53.at(SkeletonBoneNames53[kT12]), 0);
}

TEST_F(TorsoSensorTest, BinaryCarriesItOnT8)
{
    fill();
    const UdpTxRule rule = allBinaryUserRule();
    const quint16 length = buffer.DataSerialize(rule, 0.94f, kTestColour());
    const DecodedFrame d = decodeFrame(frameBytes(buffer, length), FrameLayout::V4003, blocksOf(rule));
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.bones.size(), 53u);
    const DecodedBone& t8 = d.bones[size_t(kT8)];
    const DecodedBone& t12 = d.bones[size_t(kT12)];
    EXPECT_NEAR(t8.sensorQuat[0], 0.258819f, 1.0 / 8192);  // x of 30 degrees about x
    EXPECT_NEAR(t8.sensorQuat[3], 0.965926f, 1.0 / 8192);
    EXPECT_EQ(t8.accel, (std::array<float, 3>{0.25f, -0.5f, 0.875f}));
    EXPECT_EQ(t8.linearAccel, (std::array<float, 3>{0.125f, 0.0625f, -0.25f}));
    EXPECT_EQ(t8.gyro, (std::array<float, 3>{12.5f, -7.25f, 3.0f}));
    EXPECT_EQ(t8.mag, (std::array<float, 3>{0.375f, 0.0f, -0.5f}));
    EXPECT_EQ(t12.sensorQuat, (std::array<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}));
    for (const auto* v : {&t12.accel, &t12.linearAccel, &t12.gyro, &t12.mag})
        EXPECT_EQ(*v, (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
}

TEST_F(TorsoSensorTest, JsonCarriesItOnT8Only)
{
    fill();
    UdpTxRule rule = allBinaryUserRule();
    rule.binary = false;
    rule.text = true;
    const quint16 length = buffer.genJsonStream_rapidJson(rule);
    ASSERT_GT(length, 0);
    const std::string text(buffer.outputData(), length);
    rapidjson::Document doc;
    ASSERT_FALSE(doc.Parse(text.c_str()).HasParseError());
    const auto& t8 = doc["T8"];
    ASSERT_TRUE(t8.HasMember("G"));
    EXPECT_DOUBLE_EQ(t8["G"][0].GetDouble(), 12.5);
    EXPECT_DOUBLE_EQ(t8["A"][2].GetDouble(), 0.875);
    EXPECT_DOUBLE_EQ(t8["SQ"][0].GetDouble(), 0.2588);
    EXPECT_DOUBLE_EQ(t8["LA"][1].GetDouble(), 0.0625);
    EXPECT_DOUBLE_EQ(t8["M"][0].GetDouble(), 0.375);
    EXPECT_FALSE(doc["T12"].HasMember("SQ"));
    EXPECT_FALSE(doc["T12"].HasMember("G"));
}

}  // namespace
