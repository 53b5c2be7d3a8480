// Binding a tracker to a suit: chosen in the chooser, bound in the network receiver and stored in
// the suit's settings; the tracker's frames reach that suit only; a restart binds it again.
#include "NetRig.h"
#include "TrackerRig.h"

#include "devices/net/w9SuitMgr.h"
#include "trackers/TrackerServices.h"
#include "trackers/selectTrackerSNDialog.h"

#include <QButtonGroup>
#include <QAbstractButton>

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t kSuitA = 0x140300;
constexpr std::uint32_t kSuitB = 0x140301;
constexpr int kTracker2 = int(SimulatedVrRuntime::FirstTrackerIndex) + 1;

// Tracker-pose frames (sensor position 47) among what llnet emitted, by suit number.
std::map<std::uint32_t, int> trackerFrames(const FrameCollector& collected)
{
    std::map<std::uint32_t, int> bySuit;
    for (const SensorFrame& f : collected.all())
        if ((f.getSensorId() & 0xFF) == std::uint32_t(llnet::TrackerPosition))
            ++bySuit[f.getSensorId() >> 8];
    return bySuit;
}

}  // namespace

TEST(TrackerBinding, ChosenSerialIsBoundStoredAndRestored)
{
    TrackerRig trackers(2);
    ASSERT_TRUE(trackers.reachTracking());
    w9SuitMgr suits;

    // The user picks the second tracker for suit A.
    selectTrackerSNDialog::setExecHook([](selectTrackerSNDialog& d) {
        d.buttonGroup()->button(kTracker2)->click();
        d.onReloadTimer();  // the list is rebuilt while the dialog is open
        EXPECT_EQ(d.buttonGroup()->checkedId(), kTracker2);
        button(d, "PB_OK")->click();
        return d.result();
    });
    QString chosen;
    ASSERT_TRUE(selectTrackerSNDialog::choose(nullptr, QString(), chosen, trackers.tracker.get()));
    selectTrackerSNDialog::setExecHook({});
    ASSERT_EQ(chosen, QStringLiteral("LHR-SIM0002"));

    {
        NetRig rig(SimConfig::suitsFrom(2, kSuitA, false, SimMotion::TPose));
        rig.net.setTrackerService(trackers.tracker);
        FrameCollector collected;
        collected.attach(rig.net);
        TrackerServices::bindSuitTracker(&rig.net, &suits, kSuitA, chosen);
        EXPECT_EQ(rig.net.getTrackerBindings().at(kSuitA).trackerSerial, chosen);
        SuitConfigRecord stored;
        ASSERT_TRUE(suits.getSuitConfig(kSuitA, stored));
        EXPECT_EQ(stored.hipBindHTCTrackerSN, chosen);

        for (int i = 0; i < 30; ++i) {
            trackers.turn();
            rig.step();
        }
        const std::map<std::uint32_t, int> bySuit = trackerFrames(collected);
        EXPECT_EQ(bySuit.size(), 1u);
        EXPECT_GE(bySuit.count(kSuitA) ? bySuit.at(kSuitA) : 0, 25);  // one per pose update
        EXPECT_EQ(bySuit.count(kSuitB), 0u);
        rig.net.setTrackerService(nullptr);
    }

    // A restart: a new receiver binds the stored serial again, and the chooser shows it chosen.
    NetRig restarted(SimConfig::suitsFrom(2, kSuitA, false, SimMotion::TPose));
    EXPECT_EQ(TrackerServices::restoreBindings(&restarted.net, &suits), 1);
    const auto bindings = restarted.net.getTrackerBindings();
    ASSERT_EQ(bindings.count(kSuitA), 1u);
    EXPECT_TRUE(bindings.at(kSuitA).bound);
    EXPECT_EQ(bindings.at(kSuitA).trackerSerial, chosen);
    EXPECT_EQ(bindings.count(kSuitB), 0u);
    selectTrackerSNDialog dialog(nullptr, bindings.at(kSuitA).trackerSerial, trackers.tracker.get());
    EXPECT_EQ(dialog.buttonGroup()->checkedId(), kTracker2);

    // Unbinding clears both.
    TrackerServices::bindSuitTracker(&restarted.net, &suits, kSuitA, QString());
    EXPECT_FALSE(restarted.net.getTrackerBindings().at(kSuitA).bound);
    SuitConfigRecord stored;
    ASSERT_TRUE(suits.getSuitConfig(kSuitA, stored));
    EXPECT_TRUE(stored.hipBindHTCTrackerSN.isEmpty());
}
