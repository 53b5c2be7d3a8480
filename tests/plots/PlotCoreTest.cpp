// Plot requests, layouts, titles, replay fills, live sample rules, value texts and the sample ring.

#include "core/tables/Vocabularies.h"
#include "plots/core/LiveSamples.h"
#include "plots/core/PlotLayouts.h"
#include "plots/core/PlotRequests.h"
#include "plots/core/ReplayFill.h"
#include "plots/core/SampleRing.h"
#include "solver/CenterOfMass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace {

QByteArray payloadOf(const KineTMMime& r) { return r.toBytes(); }

// Repacks a solver output in the published form that poseSampleValues takes. The braces fill the
// members by position, so their order here must match that of PosePublished.
ActorModelCallback::PosePublished viewOf(const ActorModelCallback::Outputs& o)
{
    return {o.bones, o.leftFingerJoints, o.rightFingerJoints, o.leftFingerSkeleton, o.rightFingerSkeleton};
}

}  // namespace

TEST(PlotRequest, PayloadsOfAnySizeAreReadFromTheirFirstByte)
{
    KineTMMime full = makePlotRequest(12, 1, 6, 0x1403, QStringLiteral("Actor"));
    // Ten bytes end inside the header. The fields behind the cut, such as the sensor index that
    // was 6, must read as zero and not as leftover memory.
    QByteArray ten = payloadOf(full).left(10);
    QByteArray long300 = payloadOf(full) + QByteArray(26, 'x');

    const KineTMMime a = plotRequestFromPayload(ten);
    EXPECT_EQ(+a.plotType, 12);
    EXPECT_EQ(+a.nodeType, 0);
    EXPECT_EQ(+a.deviceKind, 1);  // its first two bytes were in the payload
    EXPECT_EQ(+a.sensorIndex, 0);
    EXPECT_EQ(+a.reserved, 0);
    EXPECT_EQ(+a.deviceId, 0u);
    EXPECT_EQ(a.nameText(), QString());

    const KineTMMime b = plotRequestFromPayload(long300);
    // The 26 extra bytes are dropped, and writing the request out again gives exactly the original
    // 274.
    EXPECT_EQ(b.toBytes(), payloadOf(full));
    EXPECT_EQ(+b.deviceId, 0x1403u);
    EXPECT_EQ(b.nameText(), QStringLiteral("Actor"));

    const KineTMMime empty = plotRequestFromPayload(QByteArray());
    EXPECT_EQ(empty.toBytes(), QByteArray(274, '\0'));
}

TEST(PlotRequest, NamesAreCutTo255BytesOnCharacterBoundaries)
{
    const KineTMMime ascii = makePlotRequest(10, 0, 0, 2, QString(300, QLatin1Char('a')));
    const QByteArray bytes = ascii.toBytes();
    // The name starts at byte 18 and may fill 255 bytes. The terminator then sits at 273, the last
    // byte of the request, so even the longest name stays terminated.
    EXPECT_EQ(bytes.mid(18, 255), QByteArray(255, 'a'));
    EXPECT_EQ(bytes.at(18 + 255), '\0');
    EXPECT_EQ(+ascii.reserved, 0xFF);

    // Mixes characters of three, one and two bytes, 15 bytes in all, to show that a short name
    // survives the way to UTF-8 and back.
    const QString wide = QString::fromUtf8("演员一号-Ä");
    EXPECT_EQ(makePlotRequest(10, 0, 0, 2, wide).nameText(), wide);
    // 100 three-byte characters: 85 fit into 255 bytes.
    const KineTMMime cut = makePlotRequest(10, 0, 0, 2, QString(100, QChar(0x6F14)));
    EXPECT_EQ(cut.nameText(), QString(85, QChar(0x6F14)));
}

TEST(PlotRequest, FingerRowsTakeTheirHandsSensorPositions)
{
    // Under parent 6 the row is added to 17 and under parent 10 to 32, so row 14 gives 31 and 46.
    // With another parent, or none, the row's own position is used and the row number is ignored.
    struct Case { int parent, row, own, expected; };
    const Case cases[] = {{10, 4, 99, 36}, {6, 0, 99, 17}, {6, 14, 99, 31}, {10, 14, 99, 46},
                          {3, 4, 3, 3}, {-1, 2, 12, 12}};
    for (const Case& c : cases)
        EXPECT_EQ(sensorPositionOfRow(c.parent, c.row, c.own), c.expected) << c.parent << "/" << c.row;
}

TEST(PlotRequest, ItemsAreCheckedPerTypeAndTitledByTheirTables)
{
    // The rows probe both sides of each limit: sensor positions end at 46, segments at 22 and the
    // trackers of type 45 at 63. Types 17 and 54 do not look at the item, so 255 and 200 still get
    // a title. An unknown language gives the same fallback text as a bad item.
    struct Case { int type; int item; int language; const char* title; };
    const Case cases[] = {
        {10, 6, 1, "Act/LeftHand"},
        {10, 46, 1, "Act/RightHandPinky3"},
        {10, 47, 1, "无演员/无数据源"},
        {10, 6, 3, "无演员/无数据源"},
        {17, 0, 1, "Act/Tracker1"},
        {17, 255, 1, "Act/Tracker1"},
        {45, 63, 0, "Act/Tracker64"},
        {45, 64, 0, "无演员/无数据源"},
        {19, 22, 1, "Act/LeftToe"},
        {19, 23, 1, "无演员/无数据源"},
        {32, 12, 1, "Act/LeftLowerLeg"},
        {48, 0, 1, "Act/RightHandThumb1"},
        {20, 14, 1, "Act/LeftHandPinky3"},
        {22, 21, 1, "Act/Left Ball of Foot"},
        {52, 22, 1, "无演员/无数据源"},
        {50, 3, 1, "Act/LeftHandIndexJoint1"},
        {54, 200, 1, "Act/Center of Mass(CoM)"},
        {28, 0, 1, "Act/Back Relative Hips Sensor"},
        {0, 0, 1, "无演员/无数据源"},
        {56, 0, 1, "无演员/无数据源"},
    };
    for (const Case& c : cases) {
        const KineTMMime r = makePlotRequest(c.type, 0, c.item, 0x1403, QStringLiteral("Act"));
        EXPECT_EQ(plotTitle(r, c.language), QString::fromUtf8(c.title)) << c.type << "/" << c.item;
    }
}

TEST(PlotRequest, DeviceKindsChooseTheLiveSuit)
{
    // Kind 0 is the only one that names two places to look, the network first and USB after it.
    // Kind 3 has no live suit at all.
    EXPECT_EQ(liveSuitSourceForKind(0), LiveSuitSource::NetworkThenUsb);
    EXPECT_EQ(liveSuitSourceForKind(1), LiveSuitSource::Network);
    EXPECT_EQ(liveSuitSourceForKind(2), LiveSuitSource::Network);
    EXPECT_EQ(liveSuitSourceForKind(3), LiveSuitSource::None);
    EXPECT_EQ(liveSuitSourceForKind(4), LiveSuitSource::Usb);
}

TEST(PlotLayouts, TypesMapOntoTheirGraphs)
{
    // Live and replayed forms of a quantity share one layout, as types 10 and 38 do, so a change
    // to a layout shows in both.
    struct Case { int type; int layout; int graphs; const char* label; double lo, hi; };
    const Case cases[] = {
        {10, 0, 4, "加速度/g", -35, 35},     {38, 0, 4, "加速度/g", -35, 35},
        {12, 2, 3, "角速度/(°/s)", -4500, 4500}, {14, 3, 4, "四元数", -1.2, 1.2},
        {17, 5, 4, "欧拉角/°", -185, 185},    {18, 17, 4, "距离 m", -5, 5},
        {35, 19, 6, "距离 m", -5, 5},         {9, 10, 5, "弯曲", 0, 4096},
        {16, 11, 1, "气压/Pa", 100500, 101000}, {25, 7, 1, "骨骼向量角/°", -10, 370},
        {28, 20, 3, "角度/°", -180, 180},         {4, 13, 2, "状态/相位", -1, 5},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(plotLayoutForType(c.type), c.layout) << c.type;
        const PlotLayoutSpec* s = plotLayoutSpec(c.layout);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(int(s->graphs.size()), c.graphs) << c.type;
        EXPECT_EQ(s->label, QString::fromUtf8(c.label));
        EXPECT_EQ(s->lower, c.lo);
        EXPECT_EQ(s->upper, c.hi);
    }
    // These types have no chart of their own. Among them, 7, 8 and 36 are rows whose drop opens a
    // menu, and the entry chosen there supplies a type that can be drawn.
    for (int type : {0, 1, 7, 8, 29, 30, 36, 37, 56})
        EXPECT_EQ(plotLayoutForType(type), -1) << type;
    const PlotLayoutSpec* accel = plotLayoutSpec(0);
    EXPECT_EQ(accel->graphs[0].name, QStringLiteral("  X "));
    EXPECT_EQ(accel->graphs[3].rgb, 0xFF00FFu);
    EXPECT_EQ(plotLayoutSpec(18)->graphs[4].rgb, 0xBA55D3u);
    EXPECT_FALSE(plotLayoutSpec(8)->setsLabelFont);
    EXPECT_EQ(plotLayoutSpec(6), nullptr);
    // Every replay type names every graph of its layout at the cursor.
    for (int type = 31; type <= 55; ++type)
        if (const PlotLayoutSpec* s = plotLayoutSpec(plotLayoutForType(type))) {
            // The captions are matched to the graphs by position, so a count that differs would
            // leave a graph unnamed or a caption without a graph.
            EXPECT_EQ(replayCaptions(type).size(), int(s->graphs.size())) << type;
        }
}

TEST(PlotValueText, SignsAndDecimals)
{
    // A positive value gets a space in place of the sign, so the legend keeps its width when a
    // value crosses zero. The number of decimals depends on the layout: three for layout 0, four
    // for layouts 3 and 11.
    EXPECT_EQ(liveLegendName(0, 0, -0.5), QStringLiteral("  X -0.500"));
    EXPECT_EQ(liveLegendName(0, 0, 0.5), QStringLiteral("  X  0.500"));
    EXPECT_EQ(liveLegendName(11, 0, 101325.5), QStringLiteral(" 101325.5000"));
    EXPECT_EQ(liveLegendName(3, 1, -0.25), QStringLiteral("X -0.2500"));
    EXPECT_EQ(liveLegendName(5, 3, 10.0), QStringLiteral("MOD  10.000"));
    // How a NaN is spelled, with its sign and case, depends on the C library, so only the graph's
    // name and the letters are checked.
    const QString nan = liveLegendName(0, 1, std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(nan.startsWith(QStringLiteral("  Y "))) << nan.toStdString();
    EXPECT_TRUE(nan.contains(QStringLiteral("nan"), Qt::CaseInsensitive)) << nan.toStdString();
    EXPECT_EQ(liveLegendName(10, 0, 1.0), QString());  // blend names stay
}

namespace {

// A recomputed/recorded frame with every member the fills read, values derived from the index.
KeyFrameData frameAt(int n)
{
    KeyFrameData f;
    f.time = n * 0.01;
    // The 23 segments are unrotated and stand one unit apart on the x axis, segment s at (s, n,
    // 0). The joint angle checks rely on this straight line.
    for (int s = 0; s < 23; ++s) {
        f.pushMember2(1, 0, 0, 0);
        f.pushMember4(float(s), float(n), 0.0f);
    }
    for (int k = 0; k < 32; ++k) {
        // a is half the angle of the rotation, as a quaternion stores it. Entry k is therefore
        // turned by k * 0.04 rad, about X in member 30 and about Y in member 31, and the angle
        // read back identifies the entry.
        const float a = float(k) * 0.02f;
        f.pushMember30(std::cos(a), std::sin(a), 0, 0);
        f.pushMember31(std::cos(a), 0, std::sin(a), 0);
    }
    f.pushMember8(1, 2);
    f.pushMember9(3, 4);
    f.pushMember10(0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f);
    f.pushMember11(1, 2, 3, 4, 5, 6);
    f.pushMember28(float(n), 2.0f * n, 3.0f * n);
    for (int s = 0; s < 17; ++s) {
        // Members 16 and 19 carry the sensor number in different components, so reading the wrong
        // sensor or the wrong member changes the result.
        f.pushMember16(float(s), 0, float(n));
        f.pushMember19(0, float(s), 0);
        f.pushMember14(1, 0, 0, 0);
    }
    return f;
}

std::vector<KeyFrameData> take(int frames)
{
    std::vector<KeyFrameData> v;
    for (int n = 0; n < frames; ++n)
        v.push_back(frameAt(n));
    return v;
}

}  // namespace

TEST(ReplayFill, FillsOnePointPerFrameAndStopsAtTheFirstShortFrame)
{
    const std::vector<KeyFrameData> frames = take(100);
    ReplayFillInput com;
    com.plotType = 54;
    const PlotSeries s = fillReplaySeries(com, frames);
    ASSERT_EQ(s.values.size(), 3u);
    ASSERT_EQ(s.keys.size(), 100u);
    for (const auto& g : s.values)
        EXPECT_EQ(g.size(), 100u);
    EXPECT_DOUBLE_EQ(s.keys[42], 0.42);
    // Z is 3n, so frame 42 gives 126, and its key is 0.42 s.
    EXPECT_DOUBLE_EQ(s.values[2][42], 126.0);

    // Gyro of sensor 12 is (0, 12, 0); a frame without member 19 ends the fill.
    std::vector<KeyFrameData> cut = take(10);
    // Sensor 12 needs floats 36 to 38, and a size of 38 leaves out just the last one. Frames 0 to
    // 5 are filled and frame 6 ends the series, although frames 7 to 9 are whole.
    cut[6].member19.resize(3 * 12 + 2);
    ReplayFillInput gyro;
    gyro.plotType = 40;
    gyro.itemIndex = 12;
    const PlotSeries g = fillReplaySeries(gyro, cut);
    ASSERT_EQ(g.keys.size(), 6u);
    EXPECT_DOUBLE_EQ(g.values[1][5], 12.0);

    // A foot type for a sensor that is no foot builds the graphs but adds nothing.
    ReplayFillInput foot;
    foot.plotType = 32;
    foot.itemIndex = 12;
    const PlotSeries f = fillReplaySeries(foot, frames);
    EXPECT_EQ(f.values.size(), 4u);
    EXPECT_TRUE(f.keys.empty());
    // Sensor 16 is a foot, so the fill now has data to read. Members 8 and 9 hold a left and a
    // right value, and the right ones, 2 and 4, must appear in graphs 4 and 5.
    foot.itemIndex = 16;
    foot.plotType = 35;
    const PlotSeries right = fillReplaySeries(foot, frames);
    ASSERT_EQ(right.values.size(), 6u);
    EXPECT_FLOAT_EQ(float(right.values[0][0]), 4.0f);  // member 11, right x
    EXPECT_EQ(right.values[4][0], 2.0);                  // condition of the right foot
    EXPECT_EQ(right.values[5][0], 4.0);
}

TEST(ReplayFill, FingerBonesAndJointAnglesReadTheirOwnEntries)
{
    const std::vector<KeyFrameData> frames = take(3);
    ReplayFillInput thumb;
    thumb.plotType = 48;
    thumb.itemIndex = 0;
    // The expected angles hold for this axis order, in which a turn about Y alone appears as the
    // second angle.
    thumb.axisOrder = 0;
    const PlotSeries s = fillReplaySeries(thumb, frames);
    ASSERT_EQ(s.keys.size(), 3u);
    // Member 31 entry 17 is a rotation of 0.68 rad about Y: the second angle (entry 1 would give 0.04).
    EXPECT_NEAR(s.values[1][0], 0.68 * 180.0 / M_PI, 1e-3);
    EXPECT_NEAR(s.values[0][0], 0.0, 1e-4);

    // Joint 7: positions of segments 7, 8, 9 lie on the x axis: a straight angle.
    float angle = -1;
    ASSERT_TRUE(replayJointAngle(frames[0], 7, angle));
    EXPECT_NEAR(angle, 180.0f, 1e-3);
    // Joint 9: the second vector is the right hand's x axis scaled by -0.1; U = P8 - P9 = (-1, 0, 0).
    ASSERT_TRUE(replayJointAngle(frames[0], 9, angle));
    EXPECT_NEAR(angle, 0.0f, 1e-3);
    KeyFrameData turned = frames[0];
    // The rotation of segment 10 starts at float 40, with w first and z last. The cosine and sine
    // of 45 degrees make a turn of 90, which puts the hand's x axis at right angles to U.
    turned.member2[4 * 10] = std::cos(M_PI / 4);  // hand turned 90 degrees about z
    turned.member2[4 * 10 + 3] = std::sin(M_PI / 4);
    ASSERT_TRUE(replayJointAngle(turned, 9, angle));
    EXPECT_NEAR(angle, 90.0f, 1e-3);
    KeyFrameData shortFrame = frames[0];
    // 27 floats hold segments 0 to 8. Joint 9 also needs segment 9, so the call has to return
    // false instead of reading past the end.
    shortFrame.member4.resize(3 * 9);
    EXPECT_FALSE(replayJointAngle(shortFrame, 9, angle));
}

TEST(LiveSamples, JointAnglesNegateTheParentBoneExceptAtTheHips)
{
    ActorModelCallback::Outputs pose;
    pose.bones.resize(23);
    for (auto& b : pose.bones)
        b.boneVector = {0.0f, 0.0f, 1.0f};
    float raw[kMaxRawSampleValues];
    double v[kMaxLiveGraphs];
    // The work is split in two: poseSampleValues copies the raw floats, here two vectors of three,
    // and liveGraphValues turns them into graph values later. The count returned by the first has
    // to be passed to the second.
    ASSERT_EQ(poseSampleValues(25, 14, viewOf(pose), raw), 6);
    ASSERT_EQ(liveGraphValues(25, raw, 6, 4, v), 1);
    EXPECT_NEAR(v[0], 0.0, 1e-6);
    ASSERT_EQ(poseSampleValues(25, 15, viewOf(pose), raw), 6);
    ASSERT_EQ(liveGraphValues(25, raw, 6, 4, v), 1);
    EXPECT_NEAR(v[0], 180.0, 1e-4);
    EXPECT_EQ(jointSegments(14).parent, 1);
    EXPECT_EQ(jointSegments(14).child, 15);
    // Joint 22 and segment 23 are the first numbers past their ranges. A return of 0 means that
    // there is no sample to push.
    EXPECT_EQ(poseSampleValues(25, 22, viewOf(pose), raw), 0);
    EXPECT_EQ(poseSampleValues(19, 23, viewOf(pose), raw), 0);
}

TEST(LiveSamples, CentreOfMassBlendAndEulerValues)
{
    ActorModelCallback::Outputs pose;
    pose.bones.resize(23);
    for (int s = 0; s < 23; ++s)
        pose.bones[s].position = {float(s) * 0.1f, 1.0f, 0.5f};
    float raw[kMaxRawSampleValues];
    double v[kMaxLiveGraphs];
    ASSERT_EQ(poseSampleValues(27, 0, viewOf(pose), raw), 3);
    CenterOfMass com;
    // The expected point comes from the solver's own class, so this checks that the plot uses the
    // same calculation and not the formula itself.
    const std::array<float, 3> expected = com.calculate(pose.bones);
    ASSERT_EQ(liveGraphValues(27, raw, 3, 4, v), 3);
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(float(v[k]), expected[k]);

    SensorFrame hand;
    // Finger values lie in the frame as 32-bit integers. They pass through the float sample buffer
    // unchanged, because a float holds whole numbers of this size exactly.
    const uint32_t blend[5] = {1, 200, 4095, 0, 77};
    std::memcpy(hand.data() + SensorFrame::OffFingerValues, blend, sizeof blend);
    ASSERT_EQ(sensorSampleValues(9, hand, raw), 5);
    ASSERT_EQ(liveGraphValues(9, raw, 5, 4, v), 5);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(v[k], double(blend[k]));

    // Euler angles with their norm: a 10 degree turn about X.
    const double h = 5.0 * M_PI / 180.0;
    const float q[4] = {float(std::cos(h)), float(std::sin(h)), 0, 0};
    ASSERT_EQ(liveGraphValues(15, q, 4, 0, v), 4);
    EXPECT_NEAR(v[0], 10.0, 1e-3);
    EXPECT_NEAR(v[3], 10.0, 1e-3);
    EXPECT_EQ(liveLegendName(5, 3, 10.0), QStringLiteral("MOD  10.000"));

    // The back relative to the hips: identical orientations give no angle.
    for (auto& b : pose.bones)
        b.globalRotation = {float(std::cos(h)), 0, float(std::sin(h)), 0};
    // Eight floats are two quaternions, one for each of the segments compared. Equal rotations
    // cancel out, so the shared turn of 10 degrees must not show up.
    ASSERT_EQ(poseSampleValues(28, 0, viewOf(pose), raw), 8);
    ASSERT_EQ(liveGraphValues(28, raw, 8, 4, v), 3);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(v[k], 0.0, 1e-3);
}

TEST(SampleRing, KeepsOrderAndOverwritesTheOldest)
{
    SampleRing ring;
    const float one = 1.0f;
    // 1030 samples go into 1024 places. The first six, with times 0 to 5, are overwritten and
    // counted, so the oldest one left has time 6.
    for (int k = 0; k < 1030; ++k)
        ring.push(k, &one, 1);
    std::vector<PlotSample> out;
    ring.drain(out);
    ASSERT_EQ(out.size(), SampleRing::kCapacity);
    EXPECT_EQ(ring.overwritten(), 6u);
    EXPECT_EQ(out.front().time, 6.0);
    EXPECT_EQ(out.back().time, 1029.0);
    for (std::size_t k = 1; k < out.size(); ++k)
        ASSERT_LT(out[k - 1].time, out[k].time);
    // drain appends to the vector it is given, so the old samples are cleared to show that the
    // second call finds nothing.
    out.clear();
    ring.drain(out);
    EXPECT_TRUE(out.empty());
    const float many[12] = {};
    // A sample with more values than a slot holds is cut to kMaxRawSampleValues instead of being
    // written past the slot's end.
    ring.push(1, many, 12);
    ring.drain(out);
    EXPECT_EQ(out.at(0).count, kMaxRawSampleValues);
}

TEST(SampleRing, AProducerBelowCapacityLosesNothing)
{
    SampleRing ring;
    // Fewer samples than the ring's 1024 places, so nothing can be overwritten even if the reading
    // thread does not run until the producer has finished.
    constexpr int kSamples = 1000;  // one second at 1 kHz
    std::thread producer([&ring] {
        for (int k = 0; k < kSamples; ++k) {
            const float v[3] = {float(k), 0, 0};
            ring.push(k * 0.001, v, 3);
        }
    });
    std::vector<PlotSample> got;
    // Reads while the producer is still writing. Each drain adds to got, so the loop ends once all
    // samples have arrived, however they were split between the calls.
    while (got.size() < std::size_t(kSamples))
        ring.drain(got);
    producer.join();
    EXPECT_EQ(ring.overwritten(), 0u);
    // The values must come out as 0, 1, 2 and so on, which would expose a sample that was
    // repeated, out of order or only half written.
    for (int k = 0; k < kSamples; ++k)
        ASSERT_EQ(got[k].values[0], float(k));
}
