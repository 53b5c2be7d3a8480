// The calibration's view of the trackers: the tracker thread of the application context, its run
// flag, the chooser and the monitor, reached through the calibration host.
#include "TrackerRig.h"

#include "calibration/CalibrationHost.h"
#include "core/GlobalContext.h"
#include "trackers/ViveMonitorWidget.h"
#include "trackers/selectTrackerSNDialog.h"

#include <QButtonGroup>

#include <gtest/gtest.h>

#include <memory>

// Takes one CalibrationHost through three states of the tracker thread: none registered,
// registered and tracking, then switched off and removed. Host and test share the GlobalContext
// singleton, so the tracker set there is the one whose run state, enable switch and serials the
// host reaches.
TEST(TrackerCalibrationHost, ReachesTheContextsTrackerThread)
{
    CalibrationHost* host = CalibrationHost::instance();
    GlobalContext* context = GlobalContext::instance();
    ASSERT_EQ(context->getOpenvrTracker(), nullptr);
    EXPECT_EQ(host->trackerRunState(), 0);
    host->setTrackingEnabled(true);  // nothing to enable: no effect, no crash

    TrackerRig rig(2);
    context->setOpenvrTracker(rig.tracker.get());
    host->setTrackingEnabled(true);
    EXPECT_TRUE(rig.tracker->isTrackingEnabled());
    // Start-up takes several turns, so up to ten are given and the loop ends early at Tracking; if
    // ten are not enough, the check below fails.
    for (int i = 0; i < 10 && rig.tracker->getRunState() != openvrtrack::Tracking; ++i)
        rig.turn(1.0);
    EXPECT_EQ(host->trackerRunState(), openvrtrack::Tracking);
    rig.turn();

    const int tracker2 = int(SimulatedVrRuntime::FirstTrackerIndex) + 1;
    selectTrackerSNDialog::setExecHook([tracker2](selectTrackerSNDialog& d) {
        d.buttonGroup()->button(tracker2)->click();
        button(d, "PB_OK")->click();
        return d.result();
    });
    QString chosen;
    EXPECT_TRUE(host->chooseTrackerSerial(nullptr, QString(), chosen));
    selectTrackerSNDialog::setExecHook({});
    EXPECT_EQ(chosen, QStringLiteral("LHR-SIM0002"));

    std::unique_ptr<QWidget> monitor(host->createTrackerMonitor(nullptr, QString()));
    EXPECT_NE(dynamic_cast<ViveMonitorWidget*>(monitor.get()), nullptr);

    host->setTrackingEnabled(false);
    EXPECT_FALSE(rig.tracker->isTrackingEnabled());
    // The context was given a raw pointer, so it is cleared while the rig that owns the tracker
    // still lives.
    context->setOpenvrTracker(nullptr);
    GlobalContext::release();
}
