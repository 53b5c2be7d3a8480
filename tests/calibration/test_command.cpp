// The device body-calibration command and the three-second calibration-status check.
#include "calibration/BodyCaliCommand.h"
#include "calibration/CalibrationConsole.h"
#include "wearer.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace cali_test;

namespace {

// Frames of a standing suit whose nodes report the calibration state; sensors in `outside`
// report that they are not in it; sensors in `silent` send nothing.
std::vector<SensorFrame> statusFrames(std::uint32_t suit, const std::set<int>& outside, const std::set<int>& silent = {})
{
    // Every sample keeps the default upright, motionless values and frame number 1; only the
    // status differs. A sensor named in both sets sends nothing.
    std::vector<SensorFrame> frames;
    for (int s = 0; s < 17; ++s) {
        if (silent.count(s))
            continue;
        SensorSample sample;
        sample.caliStatus = outside.count(s) ? 0 : 1;
        frames.push_back(makeFrame(suit, s, 1, sample));
    }
    return frames;
}

struct Parsed
{
    unsigned key, start, now, total;
};
// The prepare and process periods are fixed in the pattern, so a change to either fails the match.
// The text gives the total before the two stamps, hence the group order 1, 3, 4, 2. A failed match
// is reported but does not stop the test, and all four values are then 0.
Parsed parse(const QString& json)
{
    const QRegularExpression re(QStringLiteral(
        "calikey (\\d+) caliPreparePeriodMs 3000 caliProcessPeriodMs 1000 caliTotalPeriodMs (\\d+) caliStartMs (\\d+) "
        "caliNowMs (\\d+)"));
    const auto m = re.match(json);
    EXPECT_TRUE(m.hasMatch()) << json.toStdString();
    return {m.captured(1).toUInt(), m.captured(3).toUInt(), m.captured(4).toUInt(), m.captured(2).toUInt()};
}

}  // namespace

// The total is the wait plus 6000 ms: 3000 gives 9000 and 59000 gives 65000. For 63000 the sum is
// 69000, which leaves 69000 - 65536 = 3464.
TEST(DeviceCommand, TextIsExact)
{
    const struct {
        int waitMs;
        const char* text;
    } rows[] = {
        {3000, "{\"stacmd\":\"bodycali -start calikey 4321 caliPreparePeriodMs 3000 caliProcessPeriodMs 1000 "
               "caliTotalPeriodMs 9000 caliStartMs 51234 caliNowMs 51234\"}"},
        {10000, "{\"stacmd\":\"bodycali -start calikey 4321 caliPreparePeriodMs 3000 caliProcessPeriodMs 1000 "
                "caliTotalPeriodMs 16000 caliStartMs 51234 caliNowMs 51234\"}"},
        {59000, "{\"stacmd\":\"bodycali -start calikey 4321 caliPreparePeriodMs 3000 caliProcessPeriodMs 1000 "
                "caliTotalPeriodMs 65000 caliStartMs 51234 caliNowMs 51234\"}"},
        // Beyond 16 bits the total wraps (the sequence never asks for more than 59 s).
        {63000, "{\"stacmd\":\"bodycali -start calikey 4321 caliPreparePeriodMs 3000 caliProcessPeriodMs 1000 "
                "caliTotalPeriodMs 3464 caliStartMs 51234 caliNowMs 51234\"}"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(buildBodyCaliCommand(BodyCaliParams::make(4321, 3000, row.waitMs, 51234, 51234)),
                  QString::fromLatin1(row.text));
}

TEST(DeviceCommand, ReSendsKeepKeyAndStartUntilTheCheckEnds)
{
    ConsoleCapture console;
    SequenceRig r(5);
    r.tickCount = 1234567;  // start stamp 34567, key 1234567 & 0xFFFF = 54919
    r.seq->onAutoStartCalibration();
    // The start itself sends the first command, before any timer pass. The assertion ends the test
    // if it is missing, since the first element is read next.
    ASSERT_EQ(r.devices.sent.size(), 1u);
    EXPECT_EQ(r.devices.sent[0].json,
              QStringLiteral("{\"stacmd\":\"bodycali -start calikey 54919 caliPreparePeriodMs 3000 caliProcessPeriodMs "
                             "1000 caliTotalPeriodMs 9000 caliStartMs 34567 caliNowMs 34567\"}"));
    EXPECT_EQ(r.devices.sent[0].suit, 5u);
    EXPECT_EQ(r.devices.sent[0].target, 255);

    // Sensor 5 never enters the calibration state.
    r.passes(400, [&] { r.rig.item->onNewNetDataVec(statusFrames(5, {5})); });
    const std::size_t sends = r.devices.sent.size();
    // The check runs for 3 s at one pass every 10 ms, which makes up to 300 repeats plus the first
    // command; the lower bound leaves room for a few passes without a send.
    EXPECT_GE(sends, 290u);
    EXPECT_LE(sends, 301u);
    // Strict growth can be expected because the tick count gains 10 ms per pass and 400 passes
    // take the stamp no further than 38567.
    unsigned lastNow = 34567;
    for (std::size_t k = 1; k < sends; ++k) {
        const Parsed p = parse(r.devices.sent[k].json);
        EXPECT_EQ(p.key, 54919u);
        EXPECT_EQ(p.start, 34567u);
        EXPECT_EQ(p.total, 9000u);
        EXPECT_GT(p.now, lastNow);
        lastNow = p.now;
    }
    EXPECT_EQ(r.view.tips, QStringLiteral("未进入校准节点：5,"));
    // One warning goes with each repeat; the first command comes from the start and has none,
    // hence the minus one.
    EXPECT_EQ(console.count("[WARN]LeftForearm not in Cali status.\r\n"), static_cast<int>(sends) - 1);
    // The check entry has gone: no more sends.
    r.passes(100, [&] { r.rig.item->onNewNetDataVec(statusFrames(5, {5})); });
    // Sensor 5 is still outside during this further second, so only the end of the check can have
    // stopped the sends.
    EXPECT_EQ(r.devices.sent.size(), sends);
}

TEST(DeviceCommand, AllInTheCalibrationStateSendsOnce)
{
    ConsoleCapture console;
    SequenceRig r(5);
    r.seq->onAutoStartCalibration();
    r.passes(350, [&] { r.rig.item->onNewNetDataVec(statusFrames(5, {})); });
    // 350 passes reach beyond the 3 s of the check, and the single command is the one sent by the
    // start.
    EXPECT_EQ(r.devices.sent.size(), 1u);
    EXPECT_GE(console.count("All In Cali Status.\r\n"), 290);
}

// With policy 3 no command goes out, neither at the start nor as a repeat, yet the check still
// lists the sensors that report being outside.
TEST(DeviceCommand, OtherSuitsSendNothingButAreChecked)
{
    ConsoleCapture console;
    SequenceRig r(5, 3);  // a replayed take
    r.seq->onAutoStartCalibration();
    r.passes(350, [&] { r.rig.item->onNewNetDataVec(statusFrames(5, {2, 9})); });
    EXPECT_TRUE(r.devices.sent.empty());
    EXPECT_EQ(r.view.tips, QStringLiteral("未进入校准节点：2,9,"));
    EXPECT_GT(console.count("[WARN]Head not in Cali status.\r\n"), 0);
}

TEST(DeviceCommand, TheStatusTableStartsEmptyAtEveryStart)
{
    SequenceRig r(5, 3);
    r.seq->onAutoStartCalibration();
    r.passes(350, [&] { r.rig.item->onNewNetDataVec(statusFrames(5, {7})); });
    // Finishes the first calibration without further frames; sensor 7 last reported that it was
    // outside.
    r.runToEnd();
    // The second start must meet an ended calibration, and runToEnd may also have stopped at its
    // limit.
    ASSERT_FALSE(r.seq->isCalibrating());
    // Sensor 7 has left the suit: the next calibration does not list its old state.
    r.seq->onAutoStartCalibration();
    r.passes(350, [&] { r.rig.item->onNewNetDataVec(statusFrames(5, {}, {7})); });
    // Entries are keyed by suit and sensor, the suit shifted by 8 bits: (5 << 8) | 7 = 1287.
    EXPECT_EQ(r.seq->caliStatusBySensor().count((5u << 8) | 7u), 0u);
    // An entry left over from the first calibration would have put sensor 7 in the tips in place
    // of the running text.
    EXPECT_EQ(r.view.tips, QStringLiteral("校准中..."));
}
