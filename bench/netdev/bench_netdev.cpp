// Network intake costs: decoding and dispatching 8 suits of 47 sensors at 100 Hz (target: under
// 5 % of one core), and the latency from a frame reaching the card to its receiver on the
// simulated path (target: p99 under 1 ms).
#include "devices/net/llnet.h"
#include "devices/net/llnetcardmonitor.h"
#include "devices/net/sim/SimulatedSource.h"
#include "platform/PerformanceCounter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

namespace {

// Hands out frames prepared beforehand.
class PreparedSource : public PacketSource
{
public:
    // Filled by the simulator's transmit callback and emptied from the front by readAvailable.
    std::deque<std::vector<std::uint8_t>> frames;
    QString name() const override { return QStringLiteral("prepared"); }
    bool open(QString&) override { return true; }
    void close() override {}
    bool isOpen() const override { return true; }
    int waitHandle() const override { return -1; }
    // Passes on at most maxFrames frames, oldest first, and returns how many; 0 means the queue
    // was empty. A frame is popped only after onFrame returns, so the pointer given to the sink is
    // valid just for that call.
    int readAvailable(FrameSink& sink, int maxFrames) override
    {
        int n = 0;
        while (n < maxFrames && !frames.empty()) {
            sink.onFrame(frames.front().data(), frames.front().size(), 0.0);
            frames.pop_front();
            ++n;
        }
        return n;
    }
    bool send(const std::uint8_t*, std::size_t, QString&) override { return true; }
};

void NetDecodeDispatch(benchmark::State& state)
{
    // Both benchmarks use this same simulated traffic.
    SimConfig config = SimConfig::suitsFrom(8, 0x140300, true, SimMotion::Walk);
    RouterSimulator sim(config);
    auto source = std::make_shared<PreparedSource>();
    // The bytes are copied into a vector of their own, so a queued frame does not depend on the
    // simulator's buffer.
    sim.setTransmit([&](const std::uint8_t* f, std::size_t n) { source->frames.emplace_back(f, f + n); });
    llnetcardmonitor monitor;
    monitor.addSource(source);
    llnet net;
    net.setCardMonitor(&monitor);
    std::uint64_t records = 0;
    // A direct connection runs the counter inside the emitting call, so no event loop is needed to
    // deliver it.
    QObject::connect(&net, &llnet::newDataVecfromSuit, &net,
                     [&records](const std::vector<SensorFrame>& f) { records += f.size(); }, Qt::DirectConnection);
    // Runs on across iterations, 10 ms per tick, so simulated time never jumps back between
    // batches.
    double simMs = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < RouterSimulator::TicksPerSecond; ++i, simMs += 10.0)
            sim.tick(simMs);
        state.ResumeTiming();
        // Only this loop is timed: the frames were generated while the clock was paused, and
        // pumping goes on until none is queued.
        while (!source->frames.empty())
            net.pumpOnce(0);
    }
    net.setCardMonitor(nullptr);
    // One iteration is one second of traffic: its time is the share of one core.
    state.counters["records_per_s_of_traffic"] =
        benchmark::Counter(static_cast<double>(records) / static_cast<double>(state.iterations()));
    state.counters["dropped"] = static_cast<double>(net.counters().totalDrops());
    state.SetItemsProcessed(static_cast<std::int64_t>(records));
}
BENCHMARK(NetDecodeDispatch)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void NetCaptureLatency(benchmark::State& state)
{
    SimConfig config = SimConfig::suitsFrom(8, 0x140300, true, SimMotion::Walk);
    llnetcardmonitor monitor;
    auto source = std::make_shared<SimulatedSource>(config, true);
    monitor.addSource(source);
    llnet net;
    net.setCardMonitor(&monitor);
    // The direct connection runs the handler on whichever thread emits, so the list is guarded
    // against the reading below.
    std::mutex mutex;
    std::vector<double> latencies;
    // Reserved up front so that growing the list does not disturb the measurement. 8 suits of 47
    // sensors at 100 Hz give 112,800 readings in 3 s, well within it.
    latencies.reserve(400000);
    QObject::connect(&net, &llnet::newDataVecfromSuit, &net,
                     [&](const std::vector<SensorFrame>& frames) {
                         // Read before taking the lock, so waiting for it is not counted; one
                         // arrival time serves the whole batch.
                         const double now = perfCounterMs();
                         std::lock_guard<std::mutex> lock(mutex);
                         for (const SensorFrame& f : frames)
                             latencies.push_back(now - f.getReceiveTimeMs());
                     },
                     Qt::DirectConnection);
    for (auto _ : state) {
        // The monitor is started before its consumer and stopped after it.
        monitor.start();
        net.start();
        QThread::msleep(static_cast<unsigned long>(state.range(0)));
        net.stop();
        monitor.stop();
    }
    net.setCardMonitor(nullptr);
    std::lock_guard<std::mutex> lock(mutex);
    std::sort(latencies.begin(), latencies.end());
    auto pct = [&](double p) {
        // The index is rounded down and relies on the sort above: with 150 entries, p99 is 0.99 *
        // 149 = 147.51, so entry 147. An empty list gives 0.
        return latencies.empty() ? 0.0 : latencies[static_cast<std::size_t>(p * static_cast<double>(latencies.size() - 1))];
    };
    state.counters["frames"] = static_cast<double>(latencies.size());
    state.counters["p50_ms"] = pct(0.50);
    state.counters["p99_ms"] = pct(0.99);
    state.counters["max_ms"] = latencies.empty() ? 0.0 : latencies.back();
}
// The argument is the capture time in milliseconds. The benchmark thread mostly sleeps, hence real
// time instead of CPU time; the result lies in the counters.
BENCHMARK(NetCaptureLatency)->Arg(3000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
