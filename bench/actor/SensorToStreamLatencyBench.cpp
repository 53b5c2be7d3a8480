// From a sensor frame's arrival to the pose step that streams it: a suit's frames arriving every
// 10 ms at a phase that drifts against the pose clock's steps (0.37 ms every 300 ms), as a
// router's do. A frame is in the first step whose sampling instant (its instant
// less the sampling delay the step chose) is not before the frame's arrival; the latency is that
// step's instant less the arrival, on the actor's clock (so the machine's load does not enter the
// wait for the step), plus the step's own processing time measured on the real clock. Counters:
// median_ms and p99_ms (the JSON stream adds the send loop's hand-over, well under a millisecond),
// and the sampling delay the steps ended with. How the solver's output follows a sudden change of
// a sensor is the solver's own matter and not counted here.
#include "BenchActor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

using benchactor::BenchActor;

void SensorFrameToStreamedFrame(benchmark::State& state)
{
    BenchActor a;
    a.warmUp(40);
    std::vector<double> latenciesMs;
    const double startS = a.clock.nowS;
    const double arrivalPhaseMs = 3.0;
    for (auto _ : state) {
        latenciesMs.clear();
        double nextStepMs = std::round((a.clock.nowS - startS) * 100.0) * 10.0 + 10.0;  // on the grid
        double nextFrameMs = nextStepMs - 10.0 + arrivalPhaseMs;
        std::vector<double> pending;  // arrivals not yet in a step
        for (int frame = 0; frame < 12000;) {
            if (nextFrameMs < nextStepMs) {
                a.clock.nowS = startS + nextFrameMs / 1000.0;
                a.deliver();
                pending.push_back(nextFrameMs);
                ++frame;
                // Every 300 ms the phase moves on by 0.37 ms.
                nextFrameMs += frame % 30 == 0 ? 10.37 : 10.0;
                continue;
            }
            a.clock.nowS = startS + nextStepMs / 1000.0;
            const auto t0 = std::chrono::steady_clock::now();
            a.actor->getCallback()->slotThreadCalculatePose(1100);
            const double workMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            const double sampledMs = nextStepMs - a.actor->getCallback()->sampleDelayS() * 1000.0;
            while (!pending.empty() && pending.front() <= sampledMs + 1e-6) {
                latenciesMs.push_back(nextStepMs - pending.front() + workMs);
                pending.erase(pending.begin());
            }
            nextStepMs += 10.0;
        }
    }
    std::sort(latenciesMs.begin(), latenciesMs.end());
    auto at = [&](double share) {
        return latenciesMs.empty() ? -1.0 : latenciesMs[std::size_t(share * double(latenciesMs.size() - 1))];
    };
    state.counters["median_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    state.counters["delay_ms"] = a.actor->getCallback()->sampleDelayS() * 1000.0;
}
BENCHMARK(SensorFrameToStreamedFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
