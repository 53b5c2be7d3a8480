// One body solver step of one actor, on a walking frame sequence.
#include "SolverFixture.h"
#include "solver/CenterOfMass.h"

#include <benchmark/benchmark.h>

using namespace solvertest;
using namespace solvervec;

namespace {

std::vector<std::vector<SegmentDefinition>> walkFrames(const Body &body, int count)
{
    std::vector<std::vector<SegmentDefinition>> frames;
    const Vec3F x{1.0f, 0.0f, 0.0f};
    int16_t condition[2] = {0, 0};
    for (int f = 0; f < count; ++f) {
        std::vector<SegmentDefinition> in = body.defs;
        setAll(in, axisAngle({0, 0, 1}, 0.2f));
        const float s = static_cast<float>(f % 50) / 50.0f;
        const int stance = (f / 50) % 2;
        const float a = 0.26f * (2.0f * s - 1.0f);
        setOrientation(in[stance ? Seg::RightUpperLeg : Seg::LeftUpperLeg], axisAngle(x, a));
        setOrientation(in[stance ? Seg::LeftUpperLeg : Seg::RightUpperLeg], axisAngle(x, -a - 0.3f));
        setOrientation(in[stance ? Seg::LeftLowerLeg : Seg::RightLowerLeg], axisAngle(x, -a + 0.3f));
        if (f % 50 == 0)
            ++condition[stance];
        in[Seg::LeftToe].footCondition = condition[0];
        in[Seg::RightToe].footCondition = condition[1];
        frames.push_back(std::move(in));
    }
    return frames;
}

void BM_SolverStep(benchmark::State &state)
{
    const Body body = defaultBody();
    const auto frames = walkFrames(body, 400);
    BodyPoseSolver solver;
    configure(solver, body);
    std::vector<boneOutput> out;
    size_t i = 0;
    for (auto _ : state) {
        solver.calculate(frames[i], out);
        benchmark::DoNotOptimize(out.data());
        i = (i + 1) % frames.size();
    }
}
BENCHMARK(BM_SolverStep);

void BM_CenterOfMass(benchmark::State &state)
{
    const Body body = defaultBody();
    BodyPoseSolver solver;
    configure(solver, body);
    std::vector<SegmentDefinition> in = body.defs;
    setAll(in, kIdentityQuat);
    std::vector<boneOutput> out;
    solver.calculate(in, out);
    CenterOfMass com;
    for (auto _ : state)
        benchmark::DoNotOptimize(com.calculate(out));
}
BENCHMARK(BM_CenterOfMass);

} // namespace
