// The tracker thread on the simulated runtime, turn by turn on an injected clock: states, process
// checks and automatic starts, connection failures, quit events, the headset gate, drop-outs, the
// event log, and the real thread's start and stop.
#include "TrackerRig.h"

#include <gtest/gtest.h>

namespace {

// Device index of the first tracker. The headset and base stations take the lower indexes and
// trackers follow one after another, so kTracker1 + 1 is the second one.
constexpr std::uint32_t kTracker1 = SimulatedVrRuntime::FirstTrackerIndex;

// Fills in the type and device alone. A test that needs a payload, such as a button or process
// ids, sets it on the returned event before queueing it.
VrEvent event(std::uint32_t type, std::uint32_t device)
{
    VrEvent e;
    e.eventType = type;
    e.trackedDeviceIndex = device;
    return e;
}

}  // namespace

// Follows the run state one turn at a time: the first turn checks the processes (0 to 1), the
// second connects (1 to 2), and the third reads devices and poses. The value returned by turn() is
// the sleep in milliseconds, which drops from 1000 to 10 once poses are being read.
TEST(TrackerThread, StatesGoFromWaitingToConnectingToTracking)
{
    TrackerRig rig(2);
    // Drops anything logged while the rig was built, because the log is later compared as a
    // complete list.
    rig.log.clear();
    rig.tracker->setTrackingEnabled(true);
    EXPECT_EQ(rig.tracker->getRunState(), 0);
    EXPECT_EQ(rig.turn(), 1000);  // both processes seen at the first check
    EXPECT_EQ(rig.tracker->getRunState(), 1);
    EXPECT_EQ(rig.log, QStringList({"vrmonitor is running.", "vrserver is running."}));
    EXPECT_EQ(rig.runtime->initCount(), 0);  // the connection comes on the next turn
    EXPECT_EQ(rig.turn(), 1000);
    EXPECT_EQ(rig.tracker->getRunState(), 2);
    EXPECT_TRUE(rig.console.contains("Successfully initialized VR Compositor\n"));
    EXPECT_TRUE(rig.console.contains("Successfully got /actions/demo action set handle: 4096\n"))
        << rig.console.join("").toStdString();
    // filter() keeps the lines containing the text, so these two checks count how many action
    // handles and input handles were fetched without fixing their order or values.
    EXPECT_EQ(rig.console.filter("Successfully got /actions/demo/in/").size(), 6);
    EXPECT_EQ(rig.console.filter(" input handle: ").size(), 2);
    EXPECT_EQ(rig.turn(), 10);
    // Two, although the headset and base stations are connected as well: other device kinds do not
    // count as trackers.
    EXPECT_EQ(rig.tracker->countTrackers(), 2);
    // Serials count from 1 while indexes count from kTracker1, so number 2 sits at kTracker1 + 1.
    EXPECT_EQ(rig.tracker->findDeviceBySerial("LHR-SIM0002"), int(kTracker1 + 1));
    EXPECT_TRUE(rig.tracker->hasNewPose(int(kTracker1)));
    EXPECT_FALSE(rig.tracker->hasNewPose(20));  // nothing there: nothing new
}

// With tracking disabled a turn is just a 1000 ms sleep. The counters on the simulated runtime
// prove it, since an unwanted process check or runtime call need not leave a trace in the log.
TEST(TrackerThread, TrackingOffMakesNoProbeAndNoCall)
{
    TrackerRig rig(2);
    rig.log.clear();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(rig.turn(), 1000);
    EXPECT_EQ(rig.runtime->processChecks(), 0);
    EXPECT_EQ(rig.runtime->runtimeCalls(), 0);
    EXPECT_TRUE(rig.log.isEmpty());
    EXPECT_TRUE(rig.console.isEmpty());

    // Turning it off later keeps the state reached and stops the calls.
    ASSERT_TRUE(rig.reachTracking());
    rig.tracker->setTrackingEnabled(false);
    // The counter already includes the calls made while connecting, so the test compares against
    // this snapshot and not against zero.
    const int calls = rig.runtime->runtimeCalls();
    rig.turn();
    EXPECT_EQ(rig.runtime->runtimeCalls(), calls);
    EXPECT_EQ(rig.tracker->getRunState(), 2);
}

// Runs about 70 seconds of injected time with no runtime process present. Each turn lasts about
// 1001 ms, so starts fall near 20, 40 and 60 seconds, and a fourth at 80 would lie beyond the
// loop.
TEST(TrackerThread, AutomaticStartAfterTwentySecondsThenEveryTwenty)
{
    TrackerRig rig(1);
    rig.nowMs = 0.0;
    rig.runtime->setProcessesRunning(false);
    rig.tracker->setAutoBoot(true);
    rig.tracker->setTrackingEnabled(true);
    rig.log.clear();
    std::vector<double> startTimes;
    for (int i = 0; i < 70; ++i) {
        const int before = rig.runtime->startRequests();
        // Read before the turn, because the turn moves the clock on and the start would otherwise
        // be recorded too late.
        const double at = rig.nowMs;
        rig.turn(1.0);  // every turn a little longer than its sleep
        if (rig.runtime->startRequests() != before)
            startTimes.push_back(at);
    }
    ASSERT_EQ(startTimes.size(), 3u);
    EXPECT_GT(startTimes[0], 20000.0);
    // The decision is taken once a turn, so a start can come up to one turn after the 20 second
    // limit. 20000 + 1001 stays below 21100.
    EXPECT_LT(startTimes[0], 21100.0);
    EXPECT_GT(startTimes[1] - startTimes[0], 20000.0);
    EXPECT_GT(startTimes[2] - startTimes[1], 20000.0);
    EXPECT_EQ(rig.runtime->lastStartCommand(), QStringLiteral("steam://rungameid/250820"));
    EXPECT_EQ(rig.log.count("Try auto start SteamVR execute command steam://rungameid/250820"), 3);
    EXPECT_TRUE(rig.log.contains("vrmonitor is not running, please start SteamVR manually."));
    EXPECT_EQ(rig.tracker->getRunState(), 0);

    // A start that launches the runtime: seen at the next check.
    rig.runtime->setStartLaunchesRuntime(true);
    rig.tracker->setAutoBootCmd(QStringLiteral("steam://rungameid/1"));
    // The last start was about 10 seconds ago, so the next is due after some ten more turns. 25
    // turns leave room for that and for the process check that follows, and the loop ends as soon
    // as the state changes.
    for (int i = 0; i < 25 && rig.tracker->getRunState() == 0; ++i)
        rig.turn(1.0);
    EXPECT_EQ(rig.tracker->getRunState(), 1);
    EXPECT_EQ(rig.runtime->lastStartCommand(), QStringLiteral("steam://rungameid/1"));
}

// Each case puts one fault into a fresh rig, lets several attempts fail, then removes the fault. A
// failed attempt must leave the state at 1 and the runtime shut down, so that the next attempt
// starts from nothing.
TEST(TrackerThread, FailedConnectionsStayConnectingAndReleaseTheRuntime)
{
    const struct {
        const char* what;
        bool missingManifest;
        bool noCompositor;
        // 0 means that initialisation itself succeeds, so the first two cases fail at their own
        // step.
        int initError;
        const char* line;
    } cases[] = {
        {"missing manifest", true, false, 0,
         "\nFatal Error: Manifest file does not exist. Tried to load:\n/nonexistent/Resources/openvr-binding-files/"
         "openvr_tracking_example_actions.json\n\n"},
        {"no compositor", false, true, 0, "openvrtrack::ConnectOpenVR - Failed to initialize VR Compositor!"},
        {"init error", false, false, VrInitError::HmdNotFound, "Unable to init VR runtime: Hmd Not Found (108)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TrackerRig rig(1);
        if (c.missingManifest)
            rig.tracker->setManifestBaseDir("/nonexistent");
        rig.runtime->setCompositorPresent(!c.noCompositor);
        rig.runtime->setInitError(c.initError);
        EXPECT_FALSE(rig.reachTracking(6));
        EXPECT_EQ(rig.tracker->getRunState(), 1);
        // Asking for several copies of the message, not just one, shows that a failure does not
        // end the attempts.
        EXPECT_GE(rig.consoleCount(c.line), 4);  // tried again every turn
        EXPECT_FALSE(rig.runtime->isInitialised());
        // Once the fault is gone the next attempt connects.
        rig.tracker->setManifestBaseDir(KINO_SOURCE_DIR);
        // All three settings are put back whichever one the case changed; for the others this
        // changes nothing.
        rig.runtime->setCompositorPresent(true);
        rig.runtime->setInitError(0);
        // One turn is enough because the state stayed at 1. Falling back to 0 would have cost
        // another turn for the process check.
        rig.turn();
        EXPECT_EQ(rig.tracker->getRunState(), 2);
    }
}

// A quit event is dealt with completely within one turn: both lines are printed, the runtime is
// shut down once and the state returns to 0. Two further turns then repeat the normal path,
// process check first and connection second.
TEST(TrackerThread, QuitEventReturnsToWaitingForTheRuntime)
{
    TrackerRig rig(1);
    ASSERT_TRUE(rig.reachTracking());
    ASSERT_TRUE(rig.tracker->isDeviceConnected(int(kTracker1)));
    rig.console.clear();
    rig.runtime->queueEvent(event(VrEventQuit, 3));
    rig.turn();
    EXPECT_EQ(rig.console, QStringList({"(OpenVR) VREvent_Quit\n", "\n\n(OpenVR) service quit?\n"}));
    EXPECT_EQ(rig.tracker->getRunState(), 0);
    EXPECT_FALSE(rig.runtime->isInitialised());
    EXPECT_EQ(rig.runtime->shutdownCount(), 1);
    // The devices are gone with the runtime; their serials stay known.
    EXPECT_FALSE(rig.tracker->isDeviceConnected(int(kTracker1)));
    EXPECT_EQ(rig.tracker->findDeviceBySerial("LHR-SIM0001"), int(kTracker1));
    // Left unset on purpose: the call has to return false, and its output is not read.
    float p[3];
    EXPECT_FALSE(rig.tracker->getAlignedLocation(int(kTracker1), p));
    EXPECT_EQ(rig.tracker->countTrackers(), 0);
    // The runtime is still there: checked again, connected again.
    rig.turn(1.0);
    EXPECT_EQ(rig.tracker->getRunState(), 1);
    rig.turn();
    EXPECT_EQ(rig.tracker->getRunState(), 2);
}

// Checks that the message belongs to the change and not to the turn: five turns without the
// headset print it once, and a reconnection arms it again for the next loss.
TEST(TrackerThread, HeadsetMissingIsReportedOncePerChange)
{
    TrackerRig rig(1);
    ASSERT_TRUE(rig.reachTracking());
    rig.console.clear();
    rig.runtime->setHeadsetConnected(false);
    rig.runtime->setFixedPose(kTracker1, VrMatrix34::identity());
    // Cleared by hand after the headset has gone, so a flag found set later can only come from a
    // pose taken during the turns below.
    rig.tracker->setNewPose(int(kTracker1), false);
    for (int i = 0; i < 5; ++i)
        rig.turn();
    EXPECT_EQ(rig.consoleCount("(OpenVR) HMD Not Connected\n"), 1);
    EXPECT_FALSE(rig.tracker->hasNewPose(int(kTracker1)));  // no pose update without the headset
    rig.runtime->setHeadsetConnected(true);
    rig.turn();
    EXPECT_TRUE(rig.tracker->hasNewPose(int(kTracker1)));
    rig.runtime->setHeadsetConnected(false);
    rig.turn();
    rig.turn();
    EXPECT_EQ(rig.consoleCount("(OpenVR) HMD Not Connected\n"), 2);
}

// A tracker that drops out must not raise its new-pose flag, and its stored position must stay at
// the last valid value until tracking comes back.
TEST(TrackerThread, DropOutInjectsNothingAndTheLocationHolds)
{
    TrackerRig rig(1);
    ASSERT_TRUE(rig.reachTracking());
    const int i = int(kTracker1);
    float before[3];
    ASSERT_TRUE(rig.tracker->getAlignedLocation(i, before));
    rig.tracker->setNewPose(i, false);
    rig.runtime->setDropOut(kTracker1, true);
    for (int k = 0; k < 20; ++k) {
        rig.turn();
        EXPECT_FALSE(rig.tracker->hasNewPose(i));
    }
    // Four entries reach exactly to index 3, the only tracker of this rig, after the headset and
    // two base stations.
    TrackerDeviceInfo all[4];
    ASSERT_TRUE(rig.tracker->copyDeviceTable(all, 4));
    // The stored position is the last valid one; the location itself is not given.
    EXPECT_FLOAT_EQ(-float(all[kTracker1].position[0]), before[0]);
    // The aligned location has the opposite x sign from the stored position but the same z, hence
    // the minus in the x comparison and none here.
    EXPECT_FLOAT_EQ(float(all[kTracker1].position[2]), before[2]);
    rig.runtime->setDropOut(kTracker1, false);
    rig.turn();
    EXPECT_TRUE(rig.tracker->hasNewPose(i));
}

// Queues one event per case and compares the complete console output of that turn, so an
// additional line fails as surely as a missing one.
TEST(TrackerThread, EventLog)
{
    VrEvent press = event(200, 5);
    press.controller.button = 33;
    // The ids 10 and 11 appear in the old and new pid line. The 4242 expected further down is not
    // part of the event; it is the scene process id that the runtime reports.
    VrEvent scene = event(404, 2);
    scene.process.previousPid = 10;
    scene.process.currentPid = 11;
    const struct {
        // Shares its name with the helper function. The initialisers below stand outside the
        // struct, so event(...) there still calls the helper.
        VrEvent event;
        QStringList lines;
    } cases[] = {
        {event(100, 3), {"(OpenVR) Device : 3 attached\n"}},
        {event(100, 0), {}},  // device 0 passes silently
        {press, {"(OpenVR) Event: Press Device: 5\n", "(OpenVR) controller button: 33\n"}},
        {scene,
         {"(OpenVR) Event: Scene Application Changed\n", "(OpenVR) old pid: 10 new pid: 11\n",
          "(OpenVR) vr::VRApplications()->GetCurrentSceneProcessId() pid: 4242\n",
          "(OpenVR) vr::VRApplications()->GetApplicationKeyByProcessId() key: kinovara.simulated.scene\n"}},
        {event(1702, 1), {"(OpenVR) Event: Input: Binding Load Successful\n"}},
        {event(9999, 7), {"(OpenVR) Unmanaged Event: 9999 Device: 7\n"}},
    };
    TrackerRig rig(1);
    ASSERT_TRUE(rig.reachTracking());
    for (const auto& c : cases) {
        rig.console.clear();
        rig.runtime->queueEvent(c.event);
        rig.turn();
        EXPECT_EQ(rig.console, c.lines) << c.event.eventType;
        // The cases share one connected rig, so none of these events may move the state away from
        // 2, as a quit event would.
        EXPECT_EQ(rig.tracker->getRunState(), 2);
    }
}

// Uses the real thread and not the rig's turns. Tracking was never enabled, so the thread goes
// into the long sleep that stop() has to interrupt.
TEST(TrackerThread, ThreadStopsPromptlyFromItsSleep)
{
    // Declared before the tracker, so it is destroyed after it; the test also keeps its own share
    // of the runtime.
    auto runtime = std::make_shared<SimulatedVrRuntime>(1);
    openvrtrack tracker(nullptr, runtime);
    tracker.setLogSink([](const QString&) {});
    tracker.start();
    tracker.stop();  // wakes the 1000 ms sleep of a disabled turn and joins
    EXPECT_TRUE(tracker.isFinished());
}
