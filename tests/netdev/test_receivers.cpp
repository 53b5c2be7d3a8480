// Frame receivers of the network receiver: detaching one waits for a dispatch running on the
// capture thread; a capture file's end writes the counters to the run log; router groups keep
// channels 1..39 only and at most 64 groups a card.
#include "NetRig.h"

#include "devices/net/NetLog.h"
#include "devices/net/PcapSources.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr std::uint32_t kSuit = 0x140300;

}  // namespace

TEST(FrameReceivers, DetachWaitsForTheRunningDispatch)
{
    NetRig rig(SimConfig::suitsFrom(1, kSuit, false, SimMotion::TPose));
    rig.steps(2);
    QObject receiver;
    // Atomic because the capture thread, the detaching thread and the test's own thread share
    // them.
    std::atomic<bool> inSlot{false}, release{false}, finished{false};
    std::atomic<int> calls{0};
    // The direct connection runs the slot on the thread that emits, inside the dispatch. A queued
    // one would wait for an event loop that does not run here, and inSlot would never become true.
    // The receiver object is the handle by which the slot is detached later.
    QObject::connect(&rig.net, &llnet::newDataVecfromSuit, &receiver,
                     [&](const std::vector<SensorFrame>&) {
                         ++calls;
                         inSlot = true;
                         while (!release.load())
                             std::this_thread::yield();
                         finished = true;
                     },
                     Qt::DirectConnection);
    // The capture pass runs on its own thread and blocks inside the receiver.
    std::thread capture([&] {
        rig.sim->tick();
        rig.net.pumpOnce(0);
    });
    // Detaching may start only once the slot is running; otherwise it could win the race and there
    // would be no dispatch to wait for.
    while (!inSlot.load())
        std::this_thread::yield();
    std::atomic<bool> detached{false}, finishedWhenDetached{false};
    std::thread gui([&] {
        rig.net.detachFrameReceiver(&receiver);
        // Read directly after the detach returns. The slot sets finished as its last act, so true
        // here means the detach outlasted the slot.
        finishedWhenDetached = finished.load();
        detached = true;
    });
    // Gives the detaching thread time to reach the wait. On a slow machine a missing wait could go
    // unnoticed, but correct code cannot fail here.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(detached.load());
    // Must come before the joins, since both threads are blocked until the slot is let go.
    release = true;
    capture.join();
    gui.join();
    EXPECT_TRUE(finishedWhenDetached.load());
    // Detached: later frames no longer reach it.
    const int before = calls.load();
    rig.steps(3);
    EXPECT_EQ(calls.load(), before);
}

TEST(FrameReceivers, CaptureFileEndWritesTheCountersToTheRunLog)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("short.pcap"));
    QString error;
    ASSERT_TRUE(writeSimulatedCapture(path, SimConfig::suitsFrom(1, kSuit, false, SimMotion::Walk), 30, error));
    QStringList runLog;
    // The writer holds a reference to the local runLog, while the log object outlives this test.
    // It is therefore replaced by an empty one as soon as the file has been read.
    netLog().setRunLogWriter([&runLog](const QString& line) { runLog << line; });
    llnetcardmonitor monitor;
    monitor.addSource(std::make_shared<PcapFileSource>(path, false));
    llnet net;
    net.setCardMonitor(&monitor);
    // The cap turns a source that never reports its end into a failed check instead of a hang.
    int passes = 0;
    while (!net.sourcesEnded() && passes++ < 1000)
        net.pumpOnce(0);
    netLog().setRunLogWriter({});
    EXPECT_TRUE(net.sourcesEnded());
    // 30 ticks of 17 sensors without gloves make 510 records, the same number the log line must
    // show.
    EXPECT_EQ(net.counters().sensorFrames, 30u * 17u);
    bool ended = false;
    for (const QString& line : runLog)
        ended = ended || (line.contains(QStringLiteral("short.pcap ended")) && line.contains(QStringLiteral("records=510")));
    EXPECT_TRUE(ended) << runLog.join(QLatin1Char('\n')).toStdString();
    net.setCardMonitor(nullptr);
}

TEST(FrameReceivers, RouterGroupsKeepValidChannelsAndAreCapped)
{
    NetRig rig(SimConfig::suitsFrom(1, kSuit, false, SimMotion::TPose));
    routerproto::RouterInfoBody info;
    info.routers.resize(3);
    // The values lie on the edges of the valid range: 40 is just above, 0 just below and 39 the
    // last one allowed. A bad channel is stored as 0 and its router stays in the group.
    info.routers[0].channel = 40;
    info.routers[1].channel = 0;
    info.routers[2].channel = 39;
    rig.monitor.onRouterInfo(rig.card, 0x77, info);
    int card = -1, router = -1;
    ASSERT_TRUE(rig.monitor.findRouterOfSuit(0x77, &card, &router));
    RemoteKD3440_TypeDef group;
    ASSERT_TRUE(rig.monitor.getRouterInfo(card, router, &group));
    ASSERT_EQ(group.childs.size(), 3u);
    EXPECT_EQ(group.childs[0].wifiChannel, 0u);
    EXPECT_EQ(group.childs[1].wifiChannel, 0u);
    EXPECT_EQ(group.childs[2].wifiChannel, 39u);

    // Group 0x77 already holds one of the 64 places, so at most 63 of these 70 fit. The latecomers
    // are turned away, unlike in the command queue, where the oldest entry gives way.
    for (std::uint32_t s = 0; s < 70; ++s)
        rig.monitor.onRouterInfo(rig.card, 0x1000 + s, info);
    std::map<std::uint32_t, RemoteKD3440_TypeDef> routers;
    rig.monitor.getSearchedRouters(routers);
    EXPECT_EQ(routers.size(), static_cast<std::size_t>(llnetcardmonitor::MaxGroupsPerCard));
    EXPECT_FALSE(rig.monitor.findRouterOfSuit(0x1000 + 69, &card, &router));
    // A record for a group that was not kept is refused.
    EXPECT_FALSE(rig.monitor.isRouterOfSuit(rig.card, 0x1000 + 69, 0, {}));
}
