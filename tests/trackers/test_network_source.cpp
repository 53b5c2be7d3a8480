// The tracker thread on the network source: the receiver's records become the table; the runtime
// "runs" while valid datagrams arrive, needs no headset, and stale poses are neither new nor
// located.
#include "trackers/NetworkVrRuntime.h"
#include "trackers/openvrtrack.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::vector<unsigned char> trackerDatagram(float x, bool valid)
{
    TrackerDeviceInfo records[nettracker::RecordCount];
    TrackerDeviceInfo& r = records[2];
    r.position[0] = x;
    r.position[1] = 0.95f;
    r.position[2] = -1.5f;
    r.quatX = 0.0f;
    r.quatY = 0.0f;
    r.quatZ = 0.0f;
    r.quatW = 1.0f;
    r.poseValid = valid ? 1 : 0;
    r.connected = 1;
    r.deviceClass = 3;
    r.battery = 0.75f;
    const char serial[] = "LHR-NET00001";
    r.serialLength = 12;
    std::memcpy(r.serial, serial, 12);
    std::vector<unsigned char> bytes(nettracker::DatagramSize);
    nettracker::encodeDatagram(records, bytes.data());
    return bytes;
}

}  // namespace

// Counts the runtime starts asked of it instead of handing them to the desktop.
struct StartCountingRuntime : NetworkVrRuntime
{
    using NetworkVrRuntime::NetworkVrRuntime;
    bool startRuntime(const QString&) override
    {
        ++starts;
        return true;
    }
    int starts = 0;
};

TEST(NetworkTrackerSource, DatagramsFillTheTableWithoutAHeadset)
{
    double now = 10000.0;
    auto store = std::make_shared<NetTrackerStore>([&now] { return now; });
    auto runtime = std::make_shared<StartCountingRuntime>(store);
    openvrtrack tracker(nullptr, runtime, [&now] { return now; });
    QStringList log;
    tracker.setLogSink([&log](const QString& line) { log.append(line); });
    tracker.setConsoleSink([](const QString&) {});
    tracker.setManifestBaseDir(KINO_SOURCE_DIR);
    tracker.setTrackingEnabled(true);
    auto turn = [&] { now += tracker.runTurn() + 1; };

    tracker.setAutoBoot(true);
    tracker.setAutoBootCmd(QStringLiteral("steam://rungameid/250820"));
    // Nothing received for a minute: the thread waits without a word about the VR runtime's
    // processes and never tries to start a runtime, which could not feed this source.
    for (int i = 0; i < 60; ++i)
        turn();
    EXPECT_EQ(tracker.getRunState(), 0);
    EXPECT_TRUE(log.filter("is not running").isEmpty()) << log.join('\n').toStdString();
    EXPECT_TRUE(log.filter("auto start").isEmpty()) << log.join('\n').toStdString();
    EXPECT_EQ(runtime->starts, 0);

    auto send = [&](float x, bool valid) {
        const std::vector<unsigned char> d = trackerDatagram(x, valid);
        ASSERT_EQ(store->handleDatagram(d.data(), d.size()), nettracker::DatagramResult::Accepted);
    };
    send(1.0f, true);
    turn();
    EXPECT_EQ(tracker.getRunState(), 1);
    send(1.0f, true);
    turn();
    EXPECT_EQ(tracker.getRunState(), 2);
    send(1.5f, true);
    turn();
    const int i = tracker.findDeviceBySerial("LHR-NET00001");
    ASSERT_EQ(i, 2);
    EXPECT_EQ(tracker.countTrackers(), 1);
    EXPECT_EQ(tracker.getBatteryPercent(i), 75u);
    EXPECT_TRUE(tracker.hasNewPose(i));
    float a[3];
    ASSERT_TRUE(tracker.getAlignedLocation(i, a));
    EXPECT_FLOAT_EQ(a[0], -1.5f);
    EXPECT_FLOAT_EQ(a[1], 0.95f);
    EXPECT_FLOAT_EQ(a[2], -1.5f);
    float q[4];
    tracker.getQuaternion(i, q);
    EXPECT_FLOAT_EQ(q[0], 1.0f);

    // The sender says its pose is not valid: nothing new, no location.
    send(9.0f, false);
    tracker.setNewPose(i, false);
    turn();
    EXPECT_FALSE(tracker.hasNewPose(i));
    EXPECT_FALSE(tracker.getAlignedLocation(i, a));

    // Valid again, then the sender falls silent for more than 2 s.
    send(2.0f, true);
    turn();
    ASSERT_TRUE(tracker.getAlignedLocation(i, a));
    EXPECT_FLOAT_EQ(a[0], -2.0f);
    tracker.setNewPose(i, false);
    now += 2500.0;
    turn();
    EXPECT_FALSE(tracker.hasNewPose(i));
    EXPECT_FALSE(tracker.getAlignedLocation(i, a));
    EXPECT_EQ(tracker.getRunState(), 2);
    send(2.5f, true);
    turn();
    ASSERT_TRUE(tracker.getAlignedLocation(i, a));
    EXPECT_FLOAT_EQ(a[0], -2.5f);
}
