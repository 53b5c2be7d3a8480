/*
 * Checks the JSON text that ActorPosBuffer writes for a streaming rule, partly as exact strings
 * and partly through a rapidjson parse. The fixture gives the buffer a neutral body, fingers and
 * frame number 7; a test then overwrites single table entries, picks channels in a rule and asks
 * for the text. The exact comparisons build their expectation from a common header and one object
 * per bone, so key order and number format count as well as values. The parsed ones allow small
 * tolerances or look at single fields.
 */
#include "streamtestsupport.h"

#include <rapidjson/document.h>

#include <cmath>
#include <limits>

namespace {

// The order is that of the pose tables: the index of a name here is the index of its bone in
// position, localRotation and the others. The frame lists the bones in this order.
const char* const kCodes[53] = {
    "PELV", "L5",   "L3",   "T12",  "T8",   "NECK", "HEAD", "rSHOU", "ruARM", "rfARM", "rHAND", "RHT1", "RHT2", "RHT3",
    "RHI1", "RHI2", "RHI3", "RHM1", "RHM2", "RHM3", "RHR1", "RHR2",  "RHR3",  "RHP1",  "RHP2",  "RHP3", "lSHOU", "luARM",
    "lfARM", "lHAND", "LHT1", "LHT2", "LHT3", "LHI1", "LHI2", "LHI3", "LHM1", "LHM2", "LHM3", "LHR1", "LHR2", "LHR3",
    "LHP1", "LHP2", "LHP3", "ruLEG", "rLEG", "rFOOT", "rTOE", "luLEG", "lLEG", "lFOOT", "lTOE"};
// Indices into kCodes of the bones whose objects carry sensor keys. In the fingers that is the
// third thumb segment and the second segment of the others, such as 13 for RHT3 and 15 for RHI2.
const int kSensorBones[27] = {0, 4, 6, 7, 8, 9, 10, 13, 15, 18, 21, 24, 26, 27, 28, 29, 32, 34, 37, 40, 43, 45, 46, 47, 49, 50, 51};

bool hasSensor(int bone)
{
    return std::find(std::begin(kSensorBones), std::end(kSensorBones), bone) != std::end(kSensorBones);
}

UdpTxRule textRule()
{
    UdpTxRule rule;
    rule.kind = 4;
    rule.text = true;
    return rule;
}

class JsonFrameTest : public ::testing::Test
{
protected:
    ActorPosBuffer buffer{liveActorInfo(), nullptr};

    // Fills body, fingers and frame number in turn, so that each test starts from identity
    // rotations and zero vectors and needs to set only the entries it is about.
    void SetUp() override
    {
        std::vector<boneOutput> bones;
        for (const std::string& name : segmentNames23())
            bones.emplace_back(name);
        buffer.fillBodyBones(bones);
        buffer.fillFingers({}, {}, {}, {}, {}, {}, false);  // short lists: identity and zero
        buffer.serializeAndSend(2, 7, {}, {}, {}, {}, {}, {}, {}, 0.94f, kTestColour());  // frame number 7, not sent
    }

    // The text is cut by the returned length, not by a terminating zero, so stray bytes left after
    // the frame in the buffer do not matter.
    std::string json(const UdpTxRule& rule)
    {
        const quint16 length = buffer.genJsonStream_rapidJson(rule);
        return std::string(buffer.outputData(), length);
    }
};

// The flags stand in the middle of the header, so the caller passes that part ready-made. The
// frame number 7 comes from SetUp, and ZXY is what a rule with an untouched eulerOrder gives.
std::string header(const char* flags, const char* colour = "[246,164,21]")
{
    return std::string("{\"streamVer\":\"V1003\",\"ActorName\":\"Actor(Live)\",\"idColorRGB\":") + colour +
           ",\"SN\":\"12343E\",\"FrameNumber\":7,\"FrameSegment\":\"1/1\",\"SkeletonCount\":53," + flags +
           ",\"RotOrder\":\"ZXY\"";
}

TEST_F(JsonFrameTest, AllFlagsOffGivesHeaderAnd53EmptyBones)
{
    std::string expected = header(
        "\"SkeletonPosition\":false,\"SkeletonQuat\":false,\"SkeletonEuler\":false,\"GlobalCoord\":true,"
        "\"LocalCoord\":false,\"SensorQuat\":false,\"SensorEuler\":false,\"SensorAccel\":false,"
        "\"SensorLAccel\":false,\"SensorGyro\":false,\"SensorMag\":false");
    for (const char* code : kCodes)
        expected += std::string(",\"") + code + "\":{}";
    expected += "}";
    EXPECT_EQ(json(textRule()), expected);
}

TEST_F(JsonFrameTest, GoldenFrameWithPositionsRotationsAndSensors)
{
    // The tables are changed in place after SetUp, and the next json call reads them. Each value
    // set here tests one formatting rule of the writer.
    PoseTables& t = buffer.tables();
    // Positions keep three decimals and sensor rotations four, so the same 0.70710677 appears as
    // 0.707 here and as 0.7071 in SQ.
    t.position[0].set(1.5f, -0.25f, 0.70710677f);
    t.sensorRotation[0] = osg::Quat(0.70710677f, 0.0, 0.0, 0.70710677f);
    // Both tiny values are cut to zero, but the negative one keeps its sign and is written as
    // -0.0.
    t.sensorAccel[0].set(0.00004f, -0.00004f, 12.5f);
    t.position[1].set(0.5f, 12000.0f, 1.0f);  // out of range: all three 0
    t.localRotation[2] = osg::Quat(0.1, 0.2, 0.3, 0.927362);  // not sent: global rotations
    // Digits are cut, not rounded: -0.12345678 becomes -0.1234, where rounding would give -0.1235.
    t.globalRotation[3] = osg::Quat(0.00004f, -0.12345678f, 0.5f, 0.85714287f);

    UdpTxRule rule = textRule();
    rule.bonePosition.enabled = true;
    rule.skeletonQuat.enabled = true;
    rule.sensorQuat.enabled = true;
    rule.sensorAccel.enabled = true;

    std::string expected = header(
        "\"SkeletonPosition\":true,\"SkeletonQuat\":true,\"SkeletonEuler\":false,\"GlobalCoord\":true,"
        "\"LocalCoord\":false,\"SensorQuat\":true,\"SensorEuler\":false,\"SensorAccel\":true,"
        "\"SensorLAccel\":false,\"SensorGyro\":false,\"SensorMag\":false");
    // A bone without a sensor leaves out the SQ and A keys altogether, instead of sending them as
    // zeros.
    for (int s = 0; s < 53; ++s) {
        expected += std::string(",\"") + kCodes[s] + "\":{";
        if (s == 0)
            expected += "\"LOC\":[1.5,-0.25,0.707],\"KQ\":[0.0,0.0,0.0,1.0],\"SQ\":[0.7071,0.0,0.0,0.7071],"
                        "\"A\":[0.0,-0.0,12.5]";
        else if (s == 3)
            expected += "\"LOC\":[0.0,0.0,0.0],\"KQ\":[0.0,-0.1234,0.5,0.8571]";
        else if (hasSensor(s))  // RHT3 and the other finger sensor bones: identity and zeros
            expected += "\"LOC\":[0.0,0.0,0.0],\"KQ\":[0.0,0.0,0.0,1.0],\"SQ\":[0.0,0.0,0.0,1.0],\"A\":[0.0,0.0,0.0]";
        else
            expected += "\"LOC\":[0.0,0.0,0.0],\"KQ\":[0.0,0.0,0.0,1.0]";
        expected += "}";
    }
    expected += "}";
    EXPECT_EQ(json(rule), expected);
}

TEST_F(JsonFrameTest, LocalRotationsOrderNameAndEuler)
{
    buffer.tables().localRotation[2] = osg::Quat(0.0, 0.0, 0.0, 1.0);
    UdpTxRule rule = textRule();
    rule.relativeRotation = true;
    rule.skeletonQuat.enabled = true;
    rule.skeletonEuler.enabled = true;
    rule.eulerOrder = 5;
    // The helper returns w first while osg::Quat takes x, y, z, w, hence the reordering below. For
    // 30 degrees about z, z is sin 15 = 0.2588.
    const QuatWXYZ q = axisAngleWxyz(30.0f, 0.0f, 0.0f, 1.0f);
    buffer.tables().localRotation[2] = osg::Quat(q[1], q[2], q[3], q[0]);
    const std::string text = json(rule);
    rapidjson::Document doc;
    ASSERT_FALSE(doc.Parse(text.c_str()).HasParseError());
    EXPECT_TRUE(doc["LocalCoord"].GetBool());
    EXPECT_FALSE(doc["GlobalCoord"].GetBool());
    EXPECT_STREQ(doc["RotOrder"].GetString(), "ZYX");
    const auto& l3 = doc["L3"];
    EXPECT_NEAR(l3["KQ"][2].GetDouble(), 0.2588, 1e-4);
    // The tolerance admits an angle cut to two decimals, such as 29.99 for 30.
    EXPECT_NEAR(l3["KE"][2].GetDouble(), 30.0, 0.011);
    EXPECT_NEAR(l3["KE"][0].GetDouble(), 0.0, 0.011);
}

TEST_F(JsonFrameTest, NeutralColourAndNonFiniteValues)
{
    ActorStreamInfo info = liveActorInfo();
    info.colorIndex = -1;
    buffer.setStreamInfo(info);
    // NaN and infinity have no JSON form, so the writer puts 0.0 in their place and keeps the
    // neighbouring values. Each replaced number counts once, which makes two here.
    buffer.tables().position[0].set(std::nanf(""), 1.0f, 2.0f);
    buffer.tables().globalRotation[0].set(std::numeric_limits<double>::infinity(), 0.0, 0.0, 1.0);
    UdpTxRule rule = textRule();
    rule.bonePosition.enabled = true;
    rule.skeletonQuat.enabled = true;
    const std::string text = json(rule);
    rapidjson::Document doc;
    ASSERT_FALSE(doc.Parse(text.c_str()).HasParseError()) << text;
    EXPECT_EQ(doc["idColorRGB"][0].GetInt(), 255);
    EXPECT_EQ(doc["idColorRGB"][2].GetInt(), 255);
    EXPECT_NE(text.find("\"PELV\":{\"LOC\":[0.0,1.0,2.0],\"KQ\":[0.0,0.0,0.0,1.0]}"), std::string::npos);
    EXPECT_EQ(buffer.nonFiniteValueCount(), 2u);
}

// With every channel on the text passes the old 9216-byte limit; it still leaves whole.
TEST_F(JsonFrameTest, EveryChannelOnFitsOneDatagram)
{
    fillFixedPose(buffer, false);
    PoseTables& t = buffer.tables();
    // Long negative numbers in every bone make the text close to its longest, so the size check
    // below has something to measure.
    for (int s = 0; s < 53; ++s) {
        t.position[size_t(s)].set(-1234.567f, -2345.678f, -3456.789f);
        for (auto* v : {&t.sensorAccel, &t.sensorLinearAccel, &t.sensorGyro, &t.sensorMag})
            (*v)[size_t(s)].set(-123.4567f, -234.5678f, -345.6789f);
    }
    UdpTxRule rule = textRule();
    for (UdpTxChannel* c : {&rule.bonePosition, &rule.skeletonQuat, &rule.skeletonEuler, &rule.sensorQuat,
                            &rule.sensorEuler, &rule.sensorAccel, &rule.sensorLinearAccel, &rule.sensorGyro,
                            &rule.sensorMag})
        c->enabled = true;
    const std::string text = json(rule);
    EXPECT_GT(text.size(), 9216u);
    rapidjson::Document doc;
    EXPECT_FALSE(doc.Parse(text.c_str()).HasParseError());
    EXPECT_EQ(buffer.droppedFrameCount(), 0u);
}

TEST_F(JsonFrameTest, SerialNumberIs32BitHex)
{
    ActorStreamInfo info = liveActorInfo();
    // The suit number stands in front of the final 3E without leading zeros. ABCDEF needs 24 bits,
    // so a serial number held in 16 bits would lose digits here.
    info.suitNumber = 0x00ABCDEF;
    buffer.setStreamInfo(info);
    const std::string text = json(textRule());
    EXPECT_NE(text.find("\"SN\":\"ABCDEF3E\""), std::string::npos);
}

}  // namespace
