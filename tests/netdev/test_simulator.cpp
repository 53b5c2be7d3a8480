// The simulated router obeys the commands it is sent: power-off of one sensor, a glove or the
// whole suit; body calibration sets the calibrating bit for its total period; magnetometer
// calibration shows state 3 in the status, then 1.
#include "NetRig.h"

#include <gtest/gtest.h>

#include <set>

namespace {

constexpr std::uint32_t kSuit = 0x140300;

std::set<std::uint32_t> positionsOfLastTick(const FrameCollector& c, std::uint32_t frameNumber)
{
    std::set<std::uint32_t> out;
    for (const SensorFrame& f : c.all())
        if (f.getFrameNumber() == frameNumber)
            out.insert(f.getSensorPosition());
    return out;
}

}  // namespace

TEST(Simulator, PowerOffStopsTheNamedSensorsOnly)
{
    NetRig rig(SimConfig::suitsFrom(1, kSuit, true, SimMotion::TPose));
    FrameCollector c;
    c.attach(rig.net);
    rig.steps(3);
    EXPECT_EQ(positionsOfLastTick(c, 3).size(), 47u);
    rig.monitor.sendJson(QStringLiteral("{\"stacmd\":\"poweroff\",\"staname\":\"LeftFoot\"}"), kSuit, 255);
    rig.monitor.sendJson(QStringLiteral("{\"stacmd\":\"poweroff\",\"staname\":\"RightHandGlove\"}"), kSuit, 255);
    rig.steps(2);
    const auto left = positionsOfLastTick(c, 5);
    EXPECT_EQ(left.size(), 47u - 1u - 15u);
    EXPECT_EQ(left.count(13), 0u);
    EXPECT_EQ(left.count(32), 0u);
    EXPECT_EQ(left.count(12), 1u);
    rig.monitor.sendJson(QStringLiteral("{\"stacmd\":\"poweroff\"}"), kSuit, 255);
    rig.steps(2);
    EXPECT_TRUE(positionsOfLastTick(c, 7).empty());
}

TEST(Simulator, BodyCalibrationSetsTheCalibratingBitForItsPeriod)
{
    NetRig rig(SimConfig::suitsFrom(1, kSuit, false, SimMotion::TPose));
    FrameCollector c;
    c.attach(rig.net);
    rig.steps(2);
    for (const SensorFrame& f : c.all())
        EXPECT_EQ(f.getCaliStatus(), 0);
    rig.monitor.sendJson(QStringLiteral("{\"stacmd\":\"bodycali -start calikey 7 caliPreparePeriodMs 3000 "
                                        "caliProcessPeriodMs 1000 caliTotalPeriodMs 500 caliStartMs 1 caliNowMs 1\"}"),
                         kSuit, 255);
    rig.steps(2);
    c.batches.clear();
    rig.steps(10);
    ASSERT_FALSE(c.all().empty());
    for (const SensorFrame& f : c.all())
        EXPECT_EQ(f.getCaliStatus(), 1);
    rig.steps(60);
    c.batches.clear();
    rig.steps(2);
    for (const SensorFrame& f : c.all())
        EXPECT_EQ(f.getCaliStatus(), 0);
}

TEST(Simulator, MagnetometerCalibrationShowsStateThreeThenOne)
{
    NetRig rig(SimConfig::suitsFrom(1, kSuit, false, SimMotion::TPose));
    rig.steps(2);
    MotionCaptureSuit* suit = rig.net.findSuit(kSuit);
    ASSERT_NE(suit, nullptr);
    EXPECT_EQ(suit->getSensorStatusVec()[5].calibrationState(), 0);
    rig.monitor.sendJson(QStringLiteral("{\"stacmd\":\"magcali -start\"}"), kSuit, 255);
    rig.steps(100);  // the next status
    EXPECT_EQ(suit->getSensorStatusVec()[5].calibrationState(), 3);
    rig.steps(300);
    EXPECT_EQ(suit->getSensorStatusVec()[5].calibrationState(), 1);
}
