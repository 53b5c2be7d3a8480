// The body-calibration command against the simulated router through the real network services:
// the router decodes the command, its nodes enter the calibration state, and the sequence stops
// re-sending once every node reports it.
#include "NetRig.h"
#include "wearer.h"

#include <QObject>

#include <gtest/gtest.h>

using namespace cali_test;

namespace {

constexpr std::uint32_t kSuit = 0x140300;

// The network services on the simulated router of one suit, with the body-calibration commands
// the router received.
struct SimNet : NetRig
{
    SimNet() : NetRig(SimConfig::suitsFrom(1, kSuit, false, SimMotion::TPose)) {}

    std::vector<SimCommandRecord> bodyCommands() const
    {
        std::vector<SimCommandRecord> out;
        for (const SimCommandRecord& c : sim->simulator().commandLog())
            if (c.text.contains(QLatin1String("bodycali -start")))
                out.push_back(c);
        return out;
    }
};

QString field(const QString& text, const char* name)
{
    const QStringList words = text.split(QLatin1Char(' '));
    const int at = words.indexOf(QLatin1String(name));
    return at >= 0 && at + 1 < words.size() ? words[at + 1] : QString();
}

}  // namespace

TEST(DeviceCommand, TheSimulatedRouterEntersCalibrationAndTheReSendsStop)
{
    ConsoleCapture console;
    SimNet sim;
    SequenceRig r(kSuit);
    NetCalibrationDevices devices(&sim.net, &sim.monitor);
    r.seq->setDevices(&devices);
    QObject::connect(&sim.net, &llnet::newDataVecfromSuit, r.rig.item.data(), &ActorItem::onNewNetDataVec,
                     Qt::DirectConnection);
    for (int i = 0; i < 20; ++i)  // the router announces itself; frames reach the actor
        sim.step();
    ASSERT_NE(devices.findSuit(kSuit), nullptr);
    ASSERT_TRUE(sim.monitor.findRouterOfSuit(kSuit, static_cast<int*>(nullptr), static_cast<int*>(nullptr)));

    r.seq->onAutoStartCalibration();
    ASSERT_TRUE(r.seq->isCalibrating());
    std::size_t sentAtOneSecond = 0;
    for (int pass = 0; pass < 400; ++pass) {  // 4 s: past the 3 s check
        r.pass([&sim] { sim.step(); });
        if (pass == 100)
            sentAtOneSecond = sim.bodyCommands().size();
    }
    const std::vector<SimCommandRecord> sent = sim.bodyCommands();
    ASSERT_GE(sent.size(), 1u);
    // The first command and its re-sends (while the nodes still report no calibration) share key
    // and start; once every node is in the calibration state nothing more is sent.
    for (const SimCommandRecord& c : sent) {
        EXPECT_EQ(c.suitNumber, kSuit);
        EXPECT_EQ(field(c.text, "calikey"), QString::number(r.seq->caliKey()));
        EXPECT_EQ(field(c.text, "caliStartMs"), QString::number(r.seq->caliStartMs()));
    }
    EXPECT_LT(sent.size(), 20u);
    EXPECT_EQ(sent.size(), sentAtOneSecond);
    EXPECT_GT(console.text.count("All In Cali Status."), 50);
    const std::vector<SensorFrame> frames = [&r] {
        std::vector<SensorFrame> buffer(60);
        std::uint32_t n = 0;
        r.rig.actor->copySensorFrames(kSuit, buffer.data(), n, false, 60);
        buffer.resize(n);
        return buffer;
    }();
    // The node status words of the router's records carry the calibration state.
    ASSERT_EQ(frames.size(), 17u);
    for (const SensorFrame& f : frames)
        EXPECT_EQ(f.getCaliStatus(), 1);
}
