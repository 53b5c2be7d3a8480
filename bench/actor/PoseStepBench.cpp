// One pose step of one live actor with both gloves online: channel sampling, the body solver,
// the ten finger solvers, finger positions, the stream hand-off and the publication.
#include "BenchActor.h"

#include <benchmark/benchmark.h>

namespace {

using benchactor::BenchActor;

// The step alone, on channels that keep their last samples (gloves already valid).
void BM_PoseStep(benchmark::State& state)
{
    BenchActor a;
    a.warmUp();
    for (auto _ : state)
        a.step();
}
BENCHMARK(BM_PoseStep)->Unit(benchmark::kMicrosecond);

// A live tick: 47 sensor frames through the intake, then the step.
void BM_IntakeAndPoseStep(benchmark::State& state)
{
    BenchActor a;
    for (auto _ : state) {
        a.clock.nowS += 0.010;
        a.deliver();
        a.step();
    }
}
BENCHMARK(BM_IntakeAndPoseStep)->Unit(benchmark::kMicrosecond);

// The intake of the same 47 frames alone, to separate it from the step.
void BM_IntakeOnly(benchmark::State& state)
{
    BenchActor a;
    for (auto _ : state) {
        a.clock.nowS += 0.010;
        a.deliver();
    }
}
BENCHMARK(BM_IntakeOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
