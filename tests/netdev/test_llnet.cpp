// The network receiver: suits filled from status and records, lost-frame bytes, the tracker seam
// with a fake tracker service, and the capture thread's start and stop.
#include "NetRig.h"

#include "devices/net/NetLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Sensor ids are built as (suit << 8) | position, so sensor 4 of this suit is 0x14030004.
constexpr std::uint32_t kSuit = 0x140300;

// A tracker table of two devices with settable poses and locations.
struct FakeTrackers : SuitTrackerService
{
    struct Device
    {
        QString serial;
        // Set by the test when a pose arrives and cleared by the receiver through setNewPose once
        // it has dealt with the pose.
        bool newPose = false;
        // In the order w, x, y, z; the default is the identity rotation.
        float q[4] = {1, 0, 0, 0};
        bool locationKnown = true;
        float location[3] = {0, 0, 0};
        float origin[3] = {0, 0, 0};
        float rotation[3] = {0, 0, 0};
        bool connected = true;
        unsigned battery = 87;
        QString version = QStringLiteral("v3");
    };
    // Mutable so that the const lookups can lock it; the same goes for the counter below.
    mutable std::mutex mutex;
    std::vector<Device> devices;
    // Counts the calls of findDeviceBySerial, which lets a test prove that an unbound suit asks
    // for nothing.
    mutable int lookups = 0;

    // The index returned is what the other methods take, and they don't check it, so -1 must not
    // be passed on to them. An empty serial would match a device whose serial is empty; keeping
    // such a lookup from happening is left to the receiver.
    int findDeviceBySerial(const QString& serial) const override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++lookups;
        for (std::size_t i = 0; i < devices.size(); ++i)
            if (devices[i].serial == serial)
                return static_cast<int>(i);
        return -1;
    }
    bool hasNewPose(int i) const override { std::lock_guard<std::mutex> l(mutex); return devices[static_cast<std::size_t>(i)].newPose; }
    void setNewPose(int i, bool v) override { std::lock_guard<std::mutex> l(mutex); devices[static_cast<std::size_t>(i)].newPose = v; }
    void getQuaternion(int i, float wxyz[4]) const override
    {
        std::lock_guard<std::mutex> l(mutex);
        std::memcpy(wxyz, devices[static_cast<std::size_t>(i)].q, 4 * sizeof(float));
    }
    // When the location is unknown it returns false and leaves p as it was.
    bool getAlignedLocation(int i, float p[3]) const override
    {
        std::lock_guard<std::mutex> l(mutex);
        const Device& d = devices[static_cast<std::size_t>(i)];
        if (!d.locationKnown)
            return false;
        std::memcpy(p, d.location, 3 * sizeof(float));
        return true;
    }
    // The origin and rotation set below are only recorded, not applied, so raw and aligned
    // locations are the same here.
    bool getRawLocation(int i, float p[3]) const override { return getAlignedLocation(i, p); }
    void setLocationOrigin(int i, const float o[3]) override
    {
        std::lock_guard<std::mutex> l(mutex);
        std::memcpy(devices[static_cast<std::size_t>(i)].origin, o, 3 * sizeof(float));
    }
    void setLocationRotation(int i, const float r[3]) override
    {
        std::lock_guard<std::mutex> l(mutex);
        std::memcpy(devices[static_cast<std::size_t>(i)].rotation, r, 3 * sizeof(float));
    }
    bool isDeviceConnected(int i) const override { return devices[static_cast<std::size_t>(i)].connected; }
    unsigned getBatteryPercent(int i) const override { return devices[static_cast<std::size_t>(i)].battery; }
    QString getHardwareVersion(int i) const override { return devices[static_cast<std::size_t>(i)].version; }
};

}  // namespace

TEST(Llnet, SuitStatusGlovesAndLastFramesFollowTheRouter)
{
    SimConfig config = SimConfig::suitsFrom(1, kSuit, true, SimMotion::ArmWave);
    SimSuitConfig gloves;
    gloves.suitNumber = kSuit + 1;
    gloves.glovesOnly = true;
    config.suits.push_back(gloves);
    NetRig rig(config);
    FrameCollector collected;
    collected.attach(rig.net);
    // Three steps give frame numbers 1 to 3; the last-frame check expects 3 and the count per tick
    // uses the middle one.
    rig.steps(3);

    MotionCaptureSuit* suit = rig.net.findSuit(kSuit);
    ASSERT_NE(suit, nullptr);
    EXPECT_EQ(suit->getSuitProperty(), FullSuit);
    EXPECT_TRUE(suit->getIsLeftGloveOnline());
    EXPECT_TRUE(suit->getIsRightGloveOnline());
    const auto status = suit->getSensorStatusVec();
    ASSERT_EQ(status.size(), 47u);
    EXPECT_EQ(status[16].online(), 1);
    // The expected values vary with the sensor's position, so a mixed-up index shows: for 16 the
    // battery is 60 + 112 % 40 = 92 and the signal 70 + 48 % 30 = 88.
    EXPECT_EQ(status[16].battery(), 60 + (16 * 7) % 40);
    EXPECT_EQ(status[16].signalLevel(), 70 + (16 * 3) % 30);
    EXPECT_EQ(status[16].magneticValue(), 56);
    EXPECT_EQ(status[16].statusWord(), 0x020301u);

    SensorFrame last;
    ASSERT_TRUE(suit->getLastFrameByIndexInSuit(4, last));
    EXPECT_EQ(last.getSensorId(), (kSuit << 8) | 4u);
    EXPECT_EQ(last.getFrameNumber(), 3u);
    // The suit's own sensors are 0 to 46. Position 47 is filled only by a bound tracker, which
    // this test doesn't have.
    EXPECT_FALSE(suit->getLastFrameByIndexInSuit(47, last));
    EXPECT_EQ(suit->getLastAccelByIndexInSuit(4).size(), 3u);

    MotionCaptureSuit* glovesOnly = rig.net.findSuit(kSuit + 1);
    ASSERT_NE(glovesOnly, nullptr);
    EXPECT_EQ(glovesOnly->getSuitProperty(), HandsOnly);

    // One emission per router frame: 47 positions in frames of 9, 32 for the gloves-only suit.
    std::size_t perTick = 0;
    // Counting only frame number 2 picks one complete tick out of the three, so the total shows
    // each position delivered once, whatever the split into batches.
    for (const auto& b : collected.batches) {
        EXPECT_LE(b.size(), static_cast<std::size_t>(routerproto::MaxRecordsPerFrame));
        for (const SensorFrame& f : b)
            perTick += f.getFrameNumber() == 2 ? 1 : 0;
    }
    EXPECT_EQ(perTick, 47u + 32u);
    // The finger words ride on the hand sensors.
    bool fingerWords = false;
    // One frame of position 6 with a nonzero first word is enough, since the words may well be 0
    // at some instants of the motion.
    for (const SensorFrame& f : collected.all()) {
        std::uint32_t words[5];
        f.getFingerValues(words);
        if (f.getSensorPosition() == 6 && words[0] != 0)
            fingerWords = true;
    }
    EXPECT_TRUE(fingerWords);
}

TEST(Llnet, SeededLossShowsInTheLostFrameBytesAndCounters)
{
    SimConfig config = SimConfig::suitsFrom(1, kSuit, false, SimMotion::TPose);
    config.lossProbability = 0.2;
    // The fixed seed makes the simulated losses repeatable, so the bounds below don't fail by
    // chance.
    config.seed = 7;
    NetRig rig(config);
    rig.steps(250);
    // The byte queue is published by hand here, before it is read from the suit.
    rig.net.publishLostFrames();
    const QByteArray bytes = rig.net.findSuit(kSuit)->getTotalFrameQueueAll();
    ASSERT_EQ(bytes.size(), 1700);
    // A nonzero byte counts as a received frame. With 20% loss about 1360 of the 1700 are
    // expected; the bounds are 1190 and 1530.
    int received = 0;
    for (char b : bytes)
        received += b != 0 ? 1 : 0;
    EXPECT_GT(received, 1700 * 70 / 100);
    EXPECT_LT(received, 1700 * 90 / 100);
    const NetCounterSnapshot s = rig.net.counters();
    EXPECT_GT(s.lostPercent(), 15.0);
    EXPECT_LT(s.lostPercent(), 25.0);
    // Frames lost on the way are found through gaps; they must not be counted as frames the
    // receiver rejected.
    EXPECT_EQ(s.drops[static_cast<int>(NetDrop::UnboundSource)], 0u);
}

TEST(Llnet, TrackerSeamWithAFakeService)
{
    NetRig rig(SimConfig::suitsFrom(1, kSuit, false, SimMotion::TPose));
    FrameCollector collected;
    collected.attach(rig.net);
    rig.steps(2);
    // Recognisable values, so that a call which should leave its output alone can be told from one
    // that writes zeros.
    float p[3] = {7, 8, 9};

    // No service at all: outputs untouched, 0, empty, false.
    rig.net.bindTrackerToSuit(kSuit, QStringLiteral("LHR-1"));
    // The suit is already bound at this point, so these calls find a binding but no service to
    // ask.
    rig.net.getSuitTrackerLocation(kSuit, p);
    EXPECT_EQ(p[0], 7.0f);
    EXPECT_FALSE(rig.net.isSuitTrackerConnected(kSuit));
    EXPECT_EQ(rig.net.getSuitTrackerBattery(kSuit), 0u);
    EXPECT_TRUE(rig.net.getSuitTrackerVersion(kSuit).isEmpty());

    auto trackers = std::make_shared<FakeTrackers>();
    trackers->devices.resize(2);
    trackers->devices[0].serial = QString();  // an empty serial must never match
    trackers->devices[1].serial = QStringLiteral("LHR-1");
    trackers->devices[1].location[0] = 1.5f;
    // The binding made before the service existed is used from here on without binding again.
    rig.net.setTrackerService(trackers);

    // Valid pose: one frame at position 47 of the suit, new-pose flag cleared.
    trackers->devices[1].newPose = true;
    trackers->devices[1].q[0] = 0.0f;
    // (0, 0, 0, 1) is a valid unit quaternion, and its only nonzero part is the last, which would
    // show a mix-up between the wxyz and xyzw orders.
    trackers->devices[1].q[3] = 1.0f;
    collected.batches.clear();
    // No router step is made before this pump, so the single batch can come only from the tracker.
    rig.net.pumpOnce(0);
    ASSERT_EQ(collected.batches.size(), 1u);
    const SensorFrame& f = collected.batches[0].at(0);
    EXPECT_EQ(f.getSensorId(), (kSuit << 8) | 47u);
    float q[4];
    f.getQuaternionWxyz(q);
    EXPECT_EQ(q[3], 1.0f);
    EXPECT_FALSE(trackers->devices[1].newPose);
    SensorFrame last;
    EXPECT_TRUE(rig.net.findSuit(kSuit)->getLastFrameByIndexInSuit(47, last));
    collected.batches.clear();
    rig.net.pumpOnce(0);
    EXPECT_TRUE(collected.batches.empty());  // handed on once per pose

    // Invalid pose: skipped, flag cleared all the same.
    trackers->devices[1].newPose = true;
    // A NaN part makes the pose unusable. The flag has to be cleared even so, or the same bad pose
    // would be looked at again on every pump.
    trackers->devices[1].q[3] = std::nanf("");
    rig.net.pumpOnce(0);
    EXPECT_TRUE(collected.batches.empty());
    EXPECT_FALSE(trackers->devices[1].newPose);

    // Locations: known, unknown (invalid tracker pose), per-suit operations.
    rig.net.getSuitTrackerLocation(kSuit, p);
    EXPECT_EQ(p[0], 1.5f);
    trackers->devices[1].locationKnown = false;
    // Reset to a value other than the 1.5 read before, so that a stale copy of the old location
    // would be noticed.
    p[0] = 7.0f;
    rig.net.getSuitTrackerLocation(kSuit, p);
    EXPECT_EQ(p[0], 7.0f);
    const float origin[3] = {1, 2, 3};
    rig.net.setSuitTrackerLocOrigin(kSuit, origin);
    EXPECT_EQ(trackers->devices[1].origin[2], 3.0f);
    const float rot[3] = {0, 90, 0};
    rig.net.setSuitTrackerLocRotation(kSuit, rot);
    EXPECT_EQ(trackers->devices[1].rotation[1], 90.0f);
    EXPECT_TRUE(rig.net.isSuitTrackerConnected(kSuit));
    EXPECT_EQ(rig.net.getSuitTrackerBattery(kSuit), 87u);
    EXPECT_EQ(rig.net.getSuitTrackerVersion(kSuit), QStringLiteral("v3"));

    // Unbound suit and a binding with an empty serial: nothing is asked, nothing changes.
    rig.net.unbindTrackerFromSuit(kSuit);
    // An empty serial leaves an entry for the suit that is not bound, the same state as after
    // unbinding.
    rig.net.bindTrackerToSuit(kSuit + 1, QString());
    const auto bindings = rig.net.getTrackerBindings();
    EXPECT_FALSE(bindings.at(kSuit).bound);
    EXPECT_FALSE(bindings.at(kSuit + 1).bound);
    // Both flags are raised as bait: device 0 has an empty serial, so a lookup with the second
    // suit's empty serial would match it, emit a frame and clear its flag.
    trackers->devices[0].newPose = true;
    trackers->devices[1].newPose = true;
    trackers->lookups = 0;
    collected.batches.clear();
    rig.net.pumpOnce(0);
    float untouched[3] = {4, 5, 6};
    rig.net.getSuitTrackerLocation(kSuit, untouched);
    rig.net.getSuitTrackerLocation(kSuit + 1, untouched);
    EXPECT_EQ(untouched[0], 4.0f);
    EXPECT_FALSE(rig.net.isSuitTrackerConnected(kSuit + 1));
    // The binding has to be checked before the service is asked; no lookup at all is allowed for
    // the two suits.
    EXPECT_EQ(trackers->lookups, 0);
    EXPECT_TRUE(collected.batches.empty());
    EXPECT_TRUE(trackers->devices[0].newPose);
}

TEST(Llnet, OwnsTheTrackerReceiverItIsHanded)
{
    // QPointer turns null when its object is destroyed, which lets the test observe the deletion
    // without touching freed memory.
    QPointer<QObject> receiver;
    {
        llnet net;
        receiver = new QObject;
        net.setTrackerReceiver(receiver);
        EXPECT_EQ(net.trackerReceiver(), receiver.data());
    }
    // No event loop runs here, so the receiver must be deleted directly by the time net has left
    // its scope.
    EXPECT_TRUE(receiver.isNull());
}

TEST(Llnet, CaptureThreadReceivesAndStopsPromptly)
{
    // Declared before net, so it is destroyed after the object that holds a pointer to it.
    llnetcardmonitor monitor;
    auto sim = std::make_shared<SimulatedSource>(SimConfig::suitsFrom(2, kSuit, false, SimMotion::Walk), true);
    monitor.addSource(sim);
    llnet net;
    net.setCardMonitor(&monitor);
    // Atomic because the capture thread adds to it while this thread polls it.
    std::atomic<int> frames{0};
    // A direct connection runs the lambda in the emitting thread. A queued one would wait for an
    // event loop on this thread, which doesn't run, and the count would stay 0.
    QObject::connect(&net, &llnet::newDataVecfromSuit, &net,
                     [&frames](const std::vector<SensorFrame>& f) { frames += static_cast<int>(f.size()); },
                     Qt::DirectConnection);
    monitor.start();
    net.start();
    QElapsedTimer t;
    t.start();
    // Two suits of 17 sensors give 34 frames a tick, so this waits for five ticks' worth, 170
    // frames, or for 5 seconds, so that a stuck thread fails the test instead of hanging it.
    while (frames.load() < 34 * 5 && t.elapsed() < 5000)
        QThread::msleep(5);
    EXPECT_GE(frames.load(), 34 * 5);
    QElapsedTimer stopping;
    stopping.start();
    // The receiver stops before the monitor that feeds it, and both together have to finish within
    // a second.
    net.stop();
    monitor.stop();
    EXPECT_LT(stopping.elapsed(), 1000);
    EXPECT_FALSE(net.isRunning());
    EXPECT_FALSE(monitor.isRunning());
    std::map<std::uint32_t, RemoteKD3440_TypeDef> routers;
    // The table of routers found can still be read after the monitor has stopped.
    EXPECT_TRUE(monitor.getSearchedRouters(routers));
    net.setCardMonitor(nullptr);
}
