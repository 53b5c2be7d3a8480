// Tracker table and receiver costs, and the latency from a tracker datagram to the location the
// pose step reads.
//   BM_TrackerPoseUpdate: one tracking turn of the tracker thread over 64 devices (simulated).
//   BM_TrackerAccessors: what a suit's reader does per frame (serial lookup, new-pose flag,
//     orientation, aligned location) while the tracker thread writes at 100 Hz.
//   BM_TrackerDatagram: one 3920-byte datagram checked and stored.
//   TrackerLatency: datagram on loopback -> llnet::getSuitTrackerLocation (p50/p99), and -> the
//     next 10 ms pose tick (p99), through the real receiver and tracker threads.
#include "devices/net/llnet.h"
#include "platform/vr/SimulatedVrRuntime.h"
#include "trackers/NetTrackerPosAtt.h"
#include "trackers/NetworkVrRuntime.h"
#include "trackers/openvrtrack.h"

#include <QCoreApplication>
#include <QUdpSocket>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Builds a tracker service over the given runtime with tracking switched on, but doesn't start it:
// callers either drive it by hand with runTurn() or call start(). A null clockMs passes a
// default-constructed Clock instead of a simulated one.
std::shared_ptr<openvrtrack> trackingThread(std::shared_ptr<VrRuntime> runtime, double* clockMs)
{
    // The clock lambda keeps the raw pointer, so the double behind clockMs must outlive the
    // returned tracker.
    auto tracker = std::make_shared<openvrtrack>(
        nullptr, std::move(runtime), clockMs ? openvrtrack::Clock([clockMs] { return *clockMs; }) : openvrtrack::Clock());
    // Both sinks drop their text, so a turn's messages go nowhere during the measurement.
    tracker->setLogSink([](const QString&) {});
    tracker->setConsoleSink([](const QString&) {});
    tracker->setManifestBaseDir(KINO_SOURCE_DIR);
    tracker->setTrackingEnabled(true);
    return tracker;
}

void BM_TrackerPoseUpdate(benchmark::State& state)
{
    // One simulated time feeds both the runtime and the tracker. It is declared before them
    // because both keep hold of it by reference or pointer.
    double now = 5000.0;
    auto runtime = std::make_shared<SimulatedVrRuntime>(SimulatedVrRuntime::MaxTrackers, [&now] { return now; });
    auto tracker = trackingThread(runtime, &now);
    // Start-up gets at most five turns. Each moves the clock by the wait that runTurn() asked for
    // plus 1 ms, so that wait has passed before the next turn without any real sleeping.
    for (int i = 0; i < 5 && tracker->getRunState() != openvrtrack::Tracking; ++i)
        now += tracker->runTurn() + 1;
    if (tracker->getRunState() != openvrtrack::Tracking) {
        state.SkipWithError("the tracker thread did not reach tracking");
        return;
    }
    for (auto _ : state) {
        // Time moves one 10 ms period per pass, so turns run back to back while the tracker sees a
        // 100 Hz schedule.
        now += 10.0;
        benchmark::DoNotOptimize(tracker->runTurn());
    }
    state.counters["trackers"] = tracker->countTrackers();
}
BENCHMARK(BM_TrackerPoseUpdate)->Unit(benchmark::kMicrosecond);

void BM_TrackerAccessors(benchmark::State& state)
{
    auto runtime = std::make_shared<SimulatedVrRuntime>(8);
    auto tracker = trackingThread(runtime, nullptr);
    // The writer: turns at the thread's own pace once tracking (10 ms), on a clock running ahead
    // so the start-up checks pass at once.
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop.load()) {
            const int sleepMs = tracker->runTurn();
            // A requested wait of 1000 ms or more is cut to 1 ms to hurry the start-up; a shorter
            // one is slept in full, so 10 ms stays 10 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs >= 1000 ? 1 : sleepMs));
        }
    });
    // The writer must already be running here, as only its turns move the state on to Tracking.
    while (tracker->getRunState() != openvrtrack::Tracking)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const QString serial = QStringLiteral("LHR-SIM0005");
    for (auto _ : state) {
        const int i = tracker->findDeviceBySerial(serial);
        float q[4], p[3];
        // The orientation is read only when the flag is up, and the flag is lowered afterwards, so
        // passes between two new poses cost just the lookup, the check and the location.
        if (tracker->hasNewPose(i)) {
            tracker->getQuaternion(i, q);
            tracker->setNewPose(i, false);
        }
        benchmark::DoNotOptimize(tracker->getAlignedLocation(i, p));
        benchmark::DoNotOptimize(p);
    }
    // The writer uses stop and tracker by reference, and destroying a joinable std::thread ends
    // the process, so it is joined before the locals go.
    stop.store(true);
    writer.join();
}
BENCHMARK(BM_TrackerAccessors)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

// Encodes a full set of records that differ in position and serial, so a reader can tell which
// record a location came from.
std::vector<unsigned char> trackerDatagram(float x)
{
    TrackerDeviceInfo records[nettracker::RecordCount];
    for (int k = 0; k < nettracker::RecordCount; ++k) {
        TrackerDeviceInfo& r = records[k];
        // Record k sits k units further along: with x = 10.0, record 2 is at 12.0, which
        // TrackerLatency relies on.
        r.position[0] = x + float(k);
        r.position[1] = 0.95f;
        r.quatW = 1.0f;
        r.poseValid = 1;
        r.connected = 1;
        r.deviceClass = k == 0 ? 1 : 3;
        // Length without the terminator: 7 characters of prefix plus 5 digits. Change it together
        // with the format below.
        r.serialLength = 12;
        std::snprintf(r.serial, sizeof r.serial, "LHR-NET%05d", k);
        r.hardwareRevisionLength = 20;
        std::snprintf(r.hardwareRevision, sizeof r.hardwareRevision, "product 1 rev 1.0.0");
    }
    std::vector<unsigned char> bytes(nettracker::DatagramSize);
    nettracker::encodeDatagram(records, bytes.data());
    return bytes;
}

void BM_TrackerDatagram(benchmark::State& state)
{
    NetTrackerStore store;
    // Encoded once ahead of the loop, so only the store's handling is timed.
    const std::vector<unsigned char> bytes = trackerDatagram(1.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize(store.handleDatagram(bytes.data(), bytes.size()));
}
BENCHMARK(BM_TrackerDatagram)->Unit(benchmark::kMicrosecond);

// Takes its own copy because it sorts. An empty set gives 0.0, which then does not mean a latency
// of zero.
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    // Rounds to the nearest rank: for 400 samples and p = 0.99, 0.99 * 399 + 0.5 = 395.51, so
    // index 395 is taken.
    const std::size_t i = std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// Sends one datagram at a time and times it twice: this thread polls for the location every 100
// microseconds, while a second thread looks only on its 10 ms ticks.
void TrackerLatency(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    NetTrackerPosAtt::Options options;
    options.port = 0;
    auto* receiver = new NetTrackerPosAtt(options);
    llnet network;
    network.setTrackerReceiver(receiver);  // llnet owns it
    auto tracker = trackingThread(std::make_shared<NetworkVrRuntime>(receiver->store()), nullptr);
    network.setTrackerService(tracker);
    constexpr std::uint32_t kSuit = 0x140300;
    // This serial is that of record 2, hence the 2.0f in the comparisons below.
    network.bindTrackerToSuit(kSuit, QStringLiteral("LHR-NET00002"));
    const quint16 port = receiver->boundPort();

    // The sender: keeps the runtime alive until the tracker thread tracks.
    QUdpSocket sender;
    auto send = [&](float x) {
        const std::vector<unsigned char> d = trackerDatagram(x);
        sender.writeDatagram(reinterpret_cast<const char*>(d.data()), qint64(d.size()), QHostAddress::LocalHost, port);
    };
    tracker->start();
    // Up to 800 datagrams, 10 ms apart, give the tracker thread at least 8 s to reach tracking.
    for (int i = 0; i < 800 && tracker->getRunState() != openvrtrack::Tracking; ++i) {
        send(1.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (tracker->getRunState() != openvrtrack::Tracking) {
        state.SkipWithError("the tracker thread did not reach tracking");
        return;
    }

    // A 10 ms pose tick that notes when it first sees each sent location.
    std::atomic<float> wanted{0.0f};
    // Negative means not seen yet; since() never goes below zero, so the two can't be confused.
    std::atomic<double> tickSeenAt{-1.0};
    std::atomic<bool> stop{false};
    const Clock::time_point origin = Clock::now();
    auto since = [origin] { return std::chrono::duration<double, std::milli>(Clock::now() - origin).count(); };
    std::thread ticker([&] {
        Clock::time_point next = Clock::now();
        while (!stop.load()) {
            // Counted from the previous due time, not from now, so late wake-ups don't add up to a
            // drift.
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
            float p[3] = {0, 0, 0};
            network.getSuitTrackerLocation(kSuit, p);
            // The location arrives with x negated: for 10.0 sent, record 2 reads -12.0. Exact
            // comparison works because both sides do the same float sum. Only the first sighting
            // is kept.
            if (tickSeenAt.load() < 0.0 && p[0] == -(wanted.load() + 2.0f))
                tickSeenAt.store(since());
        }
    });

    std::vector<double> toLocation, toTick;
    for (auto _ : state) {
        for (int n = 0; n < 400; ++n) {
            // Runs from 10.00 to 13.99 in steps of 0.01, so a location left from the previous
            // datagram can't match.
            const float x = 10.0f + float(n) * 0.01f;
            tickSeenAt.store(-1.0);
            wanted.store(x);
            const double sentAt = since();
            send(x);
            double seenAt = -1.0;
            // Gives up 200 ms after sending; the wait for the tick below shares that limit.
            while (since() - sentAt < 200.0) {
                float p[3] = {0, 0, 0};
                network.getSuitTrackerLocation(kSuit, p);
                if (p[0] == -(x + 2.0f)) {
                    seenAt = since();
                    break;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            while (tickSeenAt.load() < 0.0 && since() - sentAt < 200.0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            // A datagram that timed out adds no sample, so compare the samples counter with the
            // 400 sent when reading the percentiles.
            if (seenAt >= 0.0)
                toLocation.push_back(seenAt - sentAt);
            if (tickSeenAt.load() >= 0.0)
                toTick.push_back(tickSeenAt.load() - sentAt);
            // Senders send at their own rate; vary the phase against the threads' periods.
            std::this_thread::sleep_for(std::chrono::microseconds(3000 + (n * 1237) % 9000));
        }
    }
    // The ticker reads through network, so it ends before the tracker is stopped and detached.
    stop.store(true);
    ticker.join();
    tracker->stop();
    network.setTrackerService(nullptr);
    state.counters["samples"] = double(toLocation.size());
    state.counters["location_p50_ms"] = percentile(toLocation, 0.50);
    state.counters["location_p99_ms"] = percentile(toLocation, 0.99);
    state.counters["pose_tick_p50_ms"] = percentile(toTick, 0.50);
    state.counters["pose_tick_p99_ms"] = percentile(toTick, 0.99);
}
// One iteration already holds all 400 sends; the counters carry the result, not the iteration
// time.
BENCHMARK(TrackerLatency)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // The application object is created before the benchmarks run and outlives them, since
    // TrackerLatency uses Qt sockets.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The exit code is 0 even when a benchmark was skipped with an error, so scripts must look at
    // the report.
    return 0;
}
