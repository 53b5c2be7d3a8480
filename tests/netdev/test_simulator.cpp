// The simulated router obeys the commands it is sent: power-off of one sensor, a glove or the
// whole suit; body calibration sets the calibrating bit for its total period; magnetometer
// calibration shows state 3 in the status, then 1.
#include "NetRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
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

// A gloved wearer's hands are not held level, and over one hand cycle each finger closes well
// past 40 degrees relative to its hand, its bend reading growing as it closes: what the finger
// calibration needs from a worn glove.
TEST(Simulator, GlovedHandsTiltAndTheirFingersCloseAndOpenWithTheirReadings)
{
    NetRig rig(SimConfig::demonstration(1));
    FrameCollector c;
    c.attach(rig.net);
    const int cycle = static_cast<int>(RouterSimulator::HandCycleSeconds) * RouterSimulator::TicksPerSecond;
    rig.steps(cycle + 1);
    struct Sample
    {
        float hand[4] = {1, 0, 0, 0};
        float knuckle[4] = {1, 0, 0, 0};
        float reading = 0.0f;
    };
    std::map<std::uint32_t, Sample> byFrame;  // left hand (6) and its index knuckle (20)
    for (const SensorFrame& f : c.all()) {
        Sample& s = byFrame[f.getFrameNumber()];
        if (f.getSensorPosition() == 6) {
            f.getQuaternionWxyz(s.hand);
            std::uint32_t words[5];
            f.getFingerValues(words);
            std::memcpy(&s.reading, &words[1], sizeof(float));
        } else if (f.getSensorPosition() == 20) {
            f.getQuaternionWxyz(s.knuckle);
        }
    }
    ASSERT_GE(byFrame.size(), static_cast<std::size_t>(cycle));
    float least = 180.0f, most = 0.0f, readingOpen = 0.0f, readingClosed = 0.0f;
    bool handLevel = true;
    for (const auto& entry : byFrame) {
        const Sample& s = entry.second;
        handLevel = handLevel && std::abs(s.hand[0]) > 0.99999f;
        // The knuckle's rotation relative to the hand: |w| of conj(hand) * knuckle.
        const float w = s.hand[0] * s.knuckle[0] + s.hand[1] * s.knuckle[1] + s.hand[2] * s.knuckle[2] +
                        s.hand[3] * s.knuckle[3];
        const float degrees = 2.0f * std::acos(std::min(1.0f, std::abs(w))) * 180.0f / 3.14159265f;
        if (degrees < least) {
            least = degrees;
            readingOpen = s.reading;
        }
        if (degrees > most) {
            most = degrees;
            readingClosed = s.reading;
        }
    }
    EXPECT_FALSE(handLevel);
    EXPECT_LT(least, 5.0f);
    EXPECT_GT(most, 60.0f);
    EXPECT_LT(most, 90.0f);  // a knuckle, not a spinning sensor
    EXPECT_GT(readingClosed, readingOpen + 0.5f);
}

namespace {

// FNV-1a over every frame a simulator of two suits with gloves sends in `ticks` ticks.
std::uint64_t streamHash(SimMotion motion, int ticks)
{
    RouterSimulator sim(SimConfig::suitsFrom(2, kSuit, true, motion));
    std::uint64_t hash = 1469598103934665603ull;
    sim.setTransmit([&](const std::uint8_t* frame, std::size_t length) {
        for (std::size_t i = 0; i < length; ++i)
            hash = (hash ^ frame[i]) * 1099511628211ull;
    });
    for (int i = 0; i < ticks; ++i)
        sim.tick(1000.0 + 10.0 * i);
    return hash;
}

}  // namespace

// The frames of every motion, byte for byte as the simulator has always sent them: each record is
// the motion of its own sensor at its own frame, however many other records the tick holds.
TEST(Simulator, SendsTheFramesItAlwaysSent)
{
    const std::pair<SimMotion, std::uint64_t> expected[] = {{SimMotion::TPose, 0x0816b54a23a6ea06ull},
                                                            {SimMotion::ArmWave, 0xa261fecaa7e945b2ull},
                                                            {SimMotion::Exercise, 0xf29dcdede60907e4ull},
                                                            {SimMotion::Walk, 0xa68dcb3a3fd61692ull}};
    for (const auto& [motion, hash] : expected)
        EXPECT_EQ(streamHash(motion, 250), hash) << "motion " << int(motion);
}
