// Binding a VR tracker to a suit from its calibration panel: the chooser, reloaded while open,
// keeps the user's choice; the serial is bound in the network receiver and stored with the suit;
// only that suit gets the tracker's frames; the panel of a restarted program binds it again.
#include "NetRig.h"
#include "TrackerRig.h"
#include "cali_support.h"

#include "calibration/CalibrationDevices.h"
#include "calibration/ui/StandPosWidget.h"
#include "core/GlobalContext.h"
#include "devices/net/SuitConfigRecord.h"
#include "devices/net/sim/SimulatedSource.h"
#include "devices/net/w9SuitMgr.h"
#include "trackers/selectTrackerSNDialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

using namespace cali_test;

namespace {

constexpr std::uint32_t kSuitA = 0x140300;
constexpr std::uint32_t kSuitB = 0x140301;
const QString kChosen = QStringLiteral("LHR-SIM0002");

// One run of the program as far as the panel of suit A needs it: the network with both simulated
// suits and the tracker service, the suit settings file, suit A's live actor and its panel.
struct ProgramRun
{
    NetRig net{SimConfig::suitsFrom(2, kSuitA, false, SimMotion::TPose)};
    w9SuitMgr suits;
    LiveRig actor{kSuitA};
    FakeHost host;
    NetCalibrationDevices devices{&net.net, &net.monitor};
    std::unique_ptr<StandPosWidget> panel;

    ProgramRun(const QString& settingsFile, const std::shared_ptr<openvrtrack>& tracker)
    {
        suits.setFilePath(settingsFile);
        suits.loadSuitFile();
        net.net.setTrackerService(tracker);
        GlobalContext::instance()->setLlnet(&net.net);
        host.items[kSuitA] = actor.item;
        actor.actor->setupSensorChannels(actor.connection);
        StandPosWidget::PanelEnv env;
        env.poseClockMs = [] { return 0.0; };
        env.startPoseTimer = false;
        env.playSound = [](const QString&) {};
        env.host = &host;
        env.devices = &devices;
        env.suitManager = &suits;
        env.appCaptureMode = 0;
        panel = std::make_unique<StandPosWidget>(nullptr, env);
        net.steps(20);
        panel->setCurrentActor(kSuitA, QStringLiteral("Actor A"), SuitPolicyLiveSuit, 0, 1);
    }
    ~ProgramRun()
    {
        panel.reset();
        GlobalContext::instance()->setLlnet(nullptr);
        net.net.setTrackerService(nullptr);
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    QString shownSerial() const { return panel->findChild<QLineEdit*>(QStringLiteral("LE_bindedTrackerSN"))->text(); }
};

}  // namespace

TEST(PanelTracker, ChosenInThePanelReachesOnlyItsSuitAndARestartBindsItAgain)
{
    const int tracker2 = int(SimulatedVrRuntime::FirstTrackerIndex) + 1;
    TrackerRig trackers(2);
    ASSERT_TRUE(trackers.reachTracking());
    GlobalContext::instance()->setOpenvrTracker(trackers.tracker.get());
    QTemporaryDir dir;
    const QString settingsFile = dir.filePath(QStringLiteral("w9suitmgr.json"));
    {
        ProgramRun run(settingsFile, trackers.tracker);
        SuitConfigRecord record;  // the record the actor list keeps for a connected suit
        record.suitNumber = kSuitA;
        run.suits.setSuitConfig(record);
        FrameCollector collected;
        collected.attach(run.net.net);
        run.panel->findChild<QComboBox*>(QStringLiteral("CBX_captureMode"))->setCurrentIndex(2);

        int reloads = 0;
        selectTrackerSNDialog::setExecHook([&](selectTrackerSNDialog& d) {
            d.buttonGroup()->button(tracker2)->click();
            for (; reloads < 3; ++reloads) {
                trackers.turn();
                d.onReloadTimer();
                EXPECT_EQ(d.buttonGroup()->checkedId(), tracker2) << "reload " << reloads;
            }
            button(d, "PB_OK")->click();
            return d.result();
        });
        QTest::mouseClick(run.panel->findChild<QPushButton*>(QStringLiteral("PB_rebindTracker")), Qt::LeftButton);
        selectTrackerSNDialog::setExecHook({});
        EXPECT_EQ(reloads, 3);
        EXPECT_EQ(run.shownSerial(), kChosen);
        const auto bindings = run.net.net.getTrackerBindings();
        ASSERT_EQ(bindings.count(kSuitA), 1u);
        EXPECT_EQ(bindings.at(kSuitA).trackerSerial, kChosen);
        ASSERT_TRUE(run.suits.getSuitConfig(kSuitA, record));
        EXPECT_EQ(record.hipBindHTCTrackerSN, kChosen);
        EXPECT_EQ(record.mocapMode, 2);

        // Tracker-pose frames (sensor position 47) go to suit A only.
        collected.batches.clear();
        for (int i = 0; i < 30; ++i) {
            trackers.turn();
            run.net.step();
        }
        std::map<std::uint32_t, int> bySuit;
        for (const SensorFrame& f : collected.all())
            if ((f.getSensorId() & 0xFF) == std::uint32_t(llnet::TrackerPosition))
                ++bySuit[f.getSensorId() >> 8];
        EXPECT_GE(bySuit[kSuitA], 25);
        EXPECT_EQ(bySuit.count(kSuitB), 0u);
    }  // the settings are written as the program ends

    {
        ProgramRun restarted(settingsFile, trackers.tracker);
        EXPECT_EQ(restarted.panel->captureMode(), 2);
        EXPECT_EQ(restarted.shownSerial(), kChosen);
        const auto bindings = restarted.net.net.getTrackerBindings();
        ASSERT_EQ(bindings.count(kSuitA), 1u);
        EXPECT_TRUE(bindings.at(kSuitA).bound);
        EXPECT_EQ(bindings.at(kSuitA).trackerSerial, kChosen);
        EXPECT_EQ(bindings.count(kSuitB), 0u);
    }
    GlobalContext::instance()->setOpenvrTracker(nullptr);
    GlobalContext::release();
}
