/*
 * Checks the frames that ActorPosBuffer writes against literal header bytes, known sizes and
 * decoded poses, for the layouts a UdpTxRule can select. A test first calls serializeAndSend,
 * which takes the frame number and pose, then adjusts the pose tables, then calls DataSerialize,
 * which returns the number of bytes to read from the output. That order matters, because values
 * written into tables() are meant to replace those of the pose just sent. Headers are compared
 * byte by byte over their 128 bytes, while bodies go through decodeFrame or are stepped through
 * with LeReader.
 */
#include "framedecoder.h"

#include "core/QuatConvert.h"

#include <cmath>

namespace {

class BinaryFrameTest : public ::testing::Test
{
protected:
    // Declared before the buffer, so the settings are in place when the buffer is built and are
    // removed only after it is gone.
    TempSettings settings;  // default A-pose arm angle 45
    ActorPosBuffer buffer{liveActorInfo(), nullptr};

    // DataSerialize takes no frame number, so serializeAndSend has to supply it first. The default
    // 0x01020304 has four different bytes, which makes a wrong byte order visible.
    std::vector<uint8_t> frame(const UdpTxRule& rule, uint32_t frameNumber = 0x01020304u)
    {
        buffer.serializeAndSend(2, frameNumber, fixedPose(), {}, {}, {}, {}, {}, {}, 0.94f, kTestColour());
        fillFixedPose(buffer, rule.relativeRotation);
        return frameBytes(buffer, buffer.DataSerialize(rule, 0.94f, kTestColour()));
    }
};

TEST_F(BinaryFrameTest, Unity3DHeaderIsByteExact)
{
    const std::vector<uint8_t> f = frame(predefinedRule(1));
    ASSERT_EQ(f.size(), 782u);
    std::vector<uint8_t> expected(128, 0);
    // Little-endian fields: 0xEB 0x03 is 1003, and 11 is the length of "Actor(Live)". The suit
    // number 0x1234 follows the name directly, at byte 14. Bytes not listed here or set below must
    // be 0.
    const uint8_t head[] = {0xEB, 0x03, 11, 'A', 'c', 't', 'o', 'r', '(', 'L', 'i', 'v', 'e', ')',
                            0x34, 0x12, 0x00, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01, 23, 15, 15, 0, 1, 1, 0, 4,
                            0, 0, 0, 0, 0, 0xA3, 0xF0, 0x00, 0x00};  // leg 0.94 m * 65536 = 61603
    std::copy(std::begin(head), std::end(head), expected.begin());
    expected[50] = 0x11;
    expected[51] = 0x22;
    expected[52] = 0x33;
    EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 128), expected);
}

TEST_F(BinaryFrameTest, Version4003AndTemplateHeadersAreByteExact)
{
    auto put = [](std::vector<uint8_t>& v, size_t at, std::initializer_list<int> bytes) {
        for (int b : bytes)
            v[at++] = uint8_t(b);
    };
    std::vector<uint8_t> expected(128, 0);
    // 0xA3 0x0F is 4003. Here the name has a fixed field of 64 bytes and the length byte says 64
    // whatever the name, so the suit number sits at 3 + 64 = 67 instead of right after the name.
    put(expected, 0, {0xA3, 0x0F, 64, 'A', 'c', 't', 'o', 'r', '(', 'L', 'i', 'v', 'e', ')'});
    put(expected, 67, {0x34, 0x12, 0, 0, 0, 0x04, 0x03, 0x02, 0x01, 23, 15, 15, 0, 1, 2, 1, 4, 2, 1, 1, 1, 1,
                       0xA3, 0xF0, 0, 0});
    put(expected, 103, {0x11, 0x22, 0x33});
    std::vector<uint8_t> f = frame(allBinaryUserRule());
    EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 128), expected);

    expected.assign(128, 0);
    // The template layout has neither version nor name: it starts with the suit number, which
    // moves the colour to byte 36 and the arm triple to byte 39.
    put(expected, 0, {0x34, 0x12, 0, 0, 0, 0x04, 0x03, 0x02, 0x01, 23, 15, 15, 0, 1, 1, 0, 4, 0, 0, 0, 0, 0,
                      0xA3, 0xF0, 0, 0});
    put(expected, 36, {0x11, 0x22, 0x33, 0, 0, 0, 0, 0xC0, 0xF4});  // arm triple (0, 0, -45) * 64
    f = frame(predefinedRule(5, 2));
    EXPECT_EQ(f.size(), 1400u);
    EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 128), expected);
}

TEST_F(BinaryFrameTest, FrameSizesOfEveryLayout)
{
    // The sizes follow from the 128-byte header. 782 is 128 + 23 * 18 for the body + 2 * 15 * 8
    // for the fingers; 3838 is 128 + 53 * 70; 1400 is 128 + 53 * 24. Template 7 gives 128 + 53 *
    // 18 = 1082, six bytes less per bone. With all channels off only the header remains.
    const struct {
        const char* label;
        UdpTxRule rule;
        size_t size;
    } cases[] = {
        {"unity3D", predefinedRule(1), 782},       {"ue4", predefinedRule(2), 782},
        {"motionBuilder", predefinedRule(3), 828}, {"unity3DV2 template 0", predefinedRule(5, 0), 1400},
        {"unity3DV2 template 7", predefinedRule(5, 7), 1082}, {"userDef all binary", allBinaryUserRule(), 3838},
        {"userDef all off", UdpTxRule(), 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<uint8_t> f = frame(c.rule);
        EXPECT_EQ(f.size(), c.size);
        const DecodedFrame d = decodeFrame(f, layoutOf(c.rule), blocksOf(c.rule));
        EXPECT_TRUE(d.ok);
        EXPECT_EQ(d.frame, 0x01020304u);
        EXPECT_EQ(d.suit, 0x1234u);
    }
    const std::vector<uint8_t> off = frame(UdpTxRule());
    EXPECT_EQ(off[0] | (off[1] << 8), 4003);
    EXPECT_EQ(off[79], 255);  // data format: neither binary nor text
}

TEST_F(BinaryFrameTest, DecodedLayoutsGiveBackThePose)
{
    UdpTxRule global4003 = allBinaryUserRule();
    global4003.eulerOrder = 0;
    UdpTxRule local4003 = allBinaryUserRule();
    local4003.relativeRotation = true;
    for (const UdpTxRule& rule : {predefinedRule(1), predefinedRule(3), predefinedRule(5, 4), global4003, local4003}) {
        SCOPED_TRACE(rule.kind);
        const DecodedFrame d = decodeFrame(frame(rule), layoutOf(rule), blocksOf(rule));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.name, layoutOf(rule) == FrameLayout::Template ? "" : "Actor(Live)");
        EXPECT_EQ(d.bodyCount, 23);
        EXPECT_EQ(d.leftCount, 15);
        EXPECT_EQ(d.rotationSpace, rule.relativeRotation ? 0 : 1);
        EXPECT_EQ(d.order, rule.eulerOrder);
        // The leg length is truncated to 1/65536 m, 61603 / 65536 = 0.939987, so it may be off by
        // just under one unit.
        EXPECT_NEAR(d.legLength, 0.94f, 1.0 / 65536);
        EXPECT_EQ(d.colour, (std::array<uint8_t, 3>{0x11, 0x22, 0x33}));
        expectPose(d, rule);
    }
}

// Expected angles are written as the transmitted integer over 64. A float holds such quotients
// exactly, so they can be compared for equality.
TEST_F(BinaryFrameTest, TemplateLayoutCarriesTheBuffersOwnTemplates)
{
    // Nothing installed: the buffer's own six templates reach the bytes.
    DecodedFrame d = decodeFrame(frame(predefinedRule(5, 4)), FrameLayout::Template, blocksOf(predefinedRule(5, 4)));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.arm, (std::array<float, 3>{0, 0, 0}));
    // 22.057 * 64 = 1411.648 -> 1411; 14.495 * 64 -> 927; 30.255 * 64 -> 1936.
    EXPECT_EQ(d.bones[11].templ, (std::array<float, 3>{1411 / 64.0f, 927 / 64.0f, 1936 / 64.0f}));
    // Neck (5.441489, ~0, ~0) -> 348; RightShoulder (0, -1.39411, -14.41155) -> (0, -89, -922).
    EXPECT_EQ(d.bones[5].templ, (std::array<float, 3>{348 / 64.0f, 0, 0}));
    EXPECT_EQ(d.bones[7].templ, (std::array<float, 3>{0, -89 / 64.0f, -922 / 64.0f}));

    // Template 5 row 0 (1.334021E-08, 89.99999, 0.2093658) -> (0, 5759, 13).
    d = decodeFrame(frame(predefinedRule(5, 5)), FrameLayout::Template, blocksOf(predefinedRule(5, 5)));
    ASSERT_TRUE(d.ok);
    // 89.99999 * 64 is just below 5760. Truncation gives 5759 where rounding would give 5760, so
    // this row tells the two apart.
    EXPECT_EQ(d.bones[0].templ, (std::array<float, 3>{0, 5759 / 64.0f, 13 / 64.0f}));
    EXPECT_EQ(d.arm, (std::array<float, 3>{0, 0, 0}));

    // Template 1: the leg rows' small angles; template 0 all zeros.
    d = decodeFrame(frame(predefinedRule(5, 1)), FrameLayout::Template, blocksOf(predefinedRule(5, 1)));
    EXPECT_EQ(d.bones[46].templ[0], 4 / 64.0f);  // 0.06372532 * 64 = 4.08
    d = decodeFrame(frame(predefinedRule(5, 0)), FrameLayout::Template, blocksOf(predefinedRule(5, 0)));
    for (const auto& bone : d.bones)
        EXPECT_EQ(bone.templ, (std::array<float, 3>{0, 0, 0}));

    d = decodeFrame(frame(predefinedRule(5, 2)), FrameLayout::Template, blocksOf(predefinedRule(5, 2)));
    EXPECT_EQ(d.arm, (std::array<float, 3>{0, 0, -45}));
    const std::vector<uint8_t> raw = frame(predefinedRule(5, 3));
    // The third arm angle lies in header bytes 43 and 44. Joined as an int they read 0xF4C0 =
    // 62656; the cast to int16_t turns that into -2880 = -45 * 64.
    EXPECT_EQ(int16_t(raw[43] | (raw[44] << 8)), -45 * 64);
}

TEST_F(BinaryFrameTest, GlobalRotationsUseFixedOrderEuler)
{
    UdpTxRule rule = predefinedRule(1);
    rule.relativeRotation = false;
    buffer.serializeAndSend(2, 1, fixedPose(), {}, {}, {}, {}, {}, {}, 0.94f, kTestColour());
    const QuatWXYZ q = axisAngleWxyz(30.0f, 0.0f, 0.0f, 1.0f);
    // axisAngleWxyz puts w first while osg::Quat takes x, y, z, w, hence the reordering. Only bone
    // 0 is replaced, and only the global table, which the rule reads once relativeRotation is off.
    buffer.tables().globalRotation[0] = osg::Quat(q[1], q[2], q[3], q[0]);
    const std::vector<uint8_t> f = frameBytes(buffer, buffer.DataSerialize(rule, 0.94f, kTestColour()));
    // Skips the header and the 12-byte position of bone 0. The angles are scaled by 128, so 30
    // degrees about z must read as 0, 0, 3840.
    LeReader r{f, 128 + 12};
    EXPECT_EQ(r.s16(), 0);
    EXPECT_EQ(r.s16(), 0);
    EXPECT_NEAR(r.s16(), 30 * 128, 1);
}

TEST_F(BinaryFrameTest, ScalingTruncatesAndWraps)
{
    UdpTxRule rule = allBinaryUserRule();
    buffer.serializeAndSend(2, 1, fixedPose(), {}, {}, {}, {}, {}, {}, 0.94f, kTestColour());
    PoseTables& t = buffer.tables();
    t.position[0].set(0.5f, -1.25f, 10001.0f);
    // Rotations are scaled by 8192: -1.0 becomes -8192, and 0.99999 becomes 8191.9, cut to 8191.
    t.globalRotation[0].set(-1.0, 0.99999f, 0.0, 0.0);
    // At scale 1024, 32.0 gives 32768, whose low 16 bits read as -32768. -0.0009 gives -0.92 and
    // truncates to 0. 1e10 leaves the 32-bit range and becomes the lowest 32-bit integer, whose
    // low half is 0.
    t.sensorAccel[0].set(32.0f, -0.0009f, 1e10f);  // wraps; truncates to 0; out of range
    t.sensorGyro[0].set(std::nanf(""), -2.5f, 0.0f);
    t.position[1].set(0.5f, -1.25f, 2.0f);
    const std::vector<uint8_t> f = frameBytes(buffer, buffer.DataSerialize(rule, 0.94f, kTestColour()));
    ASSERT_EQ(f.size(), 3838u);
    LeReader r{f, 128};
    EXPECT_EQ(r.s32(), 0);  // any coordinate above 10000: all three 0
    EXPECT_EQ(r.s32(), 0);
    EXPECT_EQ(r.s32(), 0);
    EXPECT_EQ(r.s16(), -8192);
    EXPECT_EQ(r.s16(), 8191);
    // Before it lie the position (12), quaternion (8), Euler angles (6), sensor quaternion (8) and
    // sensor Euler angles (6): 40 bytes into the bone's 70.
    r.pos = 128 + 12 + 8 + 6 + 8 + 6;  // sensor acceleration of bone 0
    EXPECT_EQ(r.s16(), -32768);
    EXPECT_EQ(r.s16(), 0);
    EXPECT_EQ(r.s16(), 0);
    r.pos += 6;  // linear acceleration
    EXPECT_EQ(r.s32(), 0);  // not a number: 0, counted
    EXPECT_EQ(r.s32(), -2560);
    // Bone 1 starts 70 bytes after bone 0. Its position is within range, so it is scaled by 65536:
    // 0.5 becomes 32768, -1.25 becomes -81920.
    r.pos = 128 + 70;
    EXPECT_EQ(r.s32(), 32768);
    EXPECT_EQ(r.s32(), -81920);
    EXPECT_EQ(r.s32(), 131072);
    // Only the NaN counts. 1e10 and the position above 10000 are finite, so they change the output
    // but not this counter.
    EXPECT_EQ(buffer.nonFiniteValueCount(), 1u);
}

TEST_F(BinaryFrameTest, FingerListsUseDoublePrecisionAndShortListsAreFilled)
{
    std::vector<osg::Quat> left = {osg::Quat(-1.0, 0.99999, 0.0, 0.0)};
    buffer.serializeAndSend(2, 1, fixedPose(), left, {}, {}, {}, {}, {}, 0.94f, kTestColour());
    UdpTxRule rule = predefinedRule(1);
    buffer.fillFingers(left, {}, {}, {}, {}, {}, true);
    const std::vector<uint8_t> f = frameBytes(buffer, buffer.DataSerialize(rule, 0.94f, kTestColour()));
    ASSERT_EQ(f.size(), 782u);
    // The fingers follow the 23 body entries of 18 bytes, at 128 + 414 = 542. Each takes four
    // 16-bit values in the order x, y, z, w. One rotation was passed, so the second entry is
    // already filler.
    LeReader r{f, 128 + 23 * 18};
    EXPECT_EQ(r.s16(), -8192);
    EXPECT_EQ(r.s16(), 8191);
    EXPECT_EQ(r.s16(), 0);
    EXPECT_EQ(r.s16(), 0);
    EXPECT_EQ(r.s16(), 0);  // entry 1: filled with identity
    // Steps over y and z to w, which is 1.0 * 8192 for the identity.
    r.pos += 4;
    EXPECT_EQ(r.s16(), 8192);
}

TEST_F(BinaryFrameTest, TextBodyOfUserRule)
{
    UdpTxRule rule;
    rule.bonePosition.enabled = true;
    rule.skeletonQuat.enabled = true;  // text-flag only: absent from the text body
    buffer.serializeAndSend(2, 1, fixedPose(), {}, {}, {}, {}, {}, {}, 0.94f, kTestColour());
    buffer.tables().position[0].set(1.5f, 2.0f, -0.25f);
    buffer.tables().position[1].set(0.001f, 0.0f, 12.0f);
    const quint16 length = buffer.DataSerialize(rule, 0.94f, kTestColour());
    const std::string body(buffer.outputData() + 128, size_t(length) - 128);
    // Each number is written in its short form and followed by one space, so the 23 characters
    // cover exactly the first two bones. The text starts right after the binary header.
    EXPECT_EQ(body.substr(0, 23), "1.5 2 -0.25 0.001 0 12 ");
    EXPECT_EQ(uint8_t(buffer.outputData()[79]), 255);
    EXPECT_EQ(uint8_t(buffer.outputData()[81]), 2);
}

// Every text channel on with the widest values: large, but within one datagram and the buffer.
TEST_F(BinaryFrameTest, WidestTextBodyStaysInsideTheBuffer)
{
    UdpTxRule rule;
    for (UdpTxChannel* c : {&rule.bonePosition, &rule.sensorEuler, &rule.sensorAccel, &rule.sensorLinearAccel,
                            &rule.sensorGyro, &rule.sensorMag})
        c->enabled = true;
    buffer.serializeAndSend(2, 1, fixedPose(), {}, {}, {}, {}, {}, {}, 0.94f, kTestColour());
    PoseTables& t = buffer.tables();
    for (size_t s = 0; s < 53; ++s) {
        // Negative on purpose: a coordinate above 10000 would turn the position into zeros.
        // Written out, each value has a sign and 39 digits, so the 53 * 15 values of these five
        // channels need about 32 kB.
        t.position[s].set(-3.4e38f, -3.4e38f, -3.4e38f);
        for (auto* v : {&t.sensorAccel, &t.sensorLinearAccel, &t.sensorGyro, &t.sensorMag})
            (*v)[s].set(-3.4e38f, -3.4e38f, -3.4e38f);
    }
    const quint16 length = buffer.DataSerialize(rule, 0.94f, kTestColour());
    EXPECT_GT(length, 9216);
    EXPECT_EQ(buffer.droppedFrameCount(), 0u);
    // The float nearest to 3.4e38 lies slightly below it, at about 3.39999995e38, so the text
    // begins with 3399 and not 34.
    EXPECT_EQ(std::string(buffer.outputData() + 128, 5), "-3399");
}

TEST_F(BinaryFrameTest, NamesAreCutAt63BytesOnACharacterBoundary)
{
    ActorStreamInfo info = liveActorInfo(QString(70, QLatin1Char('n')));
    // With a connection, the header carries connectionSuitNumber instead of the actor's own suit
    // number 0x1234.
    info.hasConnection = true;
    info.connectionSuitNumber = 0x5678;
    buffer.setStreamInfo(info);
    std::vector<uint8_t> f = frame(predefinedRule(1));
    EXPECT_EQ(f[2], 63);
    EXPECT_EQ(f.size(), 782u);
    DecodedFrame d = decodeFrame(f, FrameLayout::V1003, blocksOf(predefinedRule(1)));
    EXPECT_EQ(d.name, std::string(63, 'n'));
    EXPECT_EQ(d.suit, 0x5678u);

    f = frame(allBinaryUserRule());
    EXPECT_EQ(f[2], 64);
    // The fixed 64-byte field holds 63 name bytes, with the last byte left 0, so the name stays
    // terminated at full length.
    EXPECT_EQ(f[3 + 62], 'n');
    EXPECT_EQ(f[3 + 63], 0);

    // 31 two-byte characters plus one: the 32nd character would be split at byte 63.
    info.actorName = QString(32, QChar(0x00E9));
    buffer.setStreamInfo(info);
    f = frame(predefinedRule(1));
    EXPECT_EQ(f[2], 62);
    EXPECT_EQ(f.size(), 782u);
}

}  // namespace
