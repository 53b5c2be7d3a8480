/*
 * Times the conversions between Euler angles, quaternions and matrices, and the angle between two
 * quaternions. The Euler benchmarks run once for each order 0 to 5, taken from the benchmark
 * argument. DoNotOptimize keeps the compiler from dropping the unused results.
 */
#include "core/QuatConvert.h"

#include <benchmark/benchmark.h>

namespace {

void BM_EulerToQuat(benchmark::State& state)
{
    const unsigned order = unsigned(state.range(0));
    float a = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(QuatConvert::eulerToQuat(a, 40.0f, -50.0f, order));
        // A changing angle keeps the input from being a constant; past 180 it restarts at -180,
        // about 973 steps per sweep.
        a += 0.37f;
        if (a > 180.0f)
            a = -180.0f;
    }
}
BENCHMARK(BM_EulerToQuat)->DenseRange(0, 5);

void BM_QuatToEuler(benchmark::State& state)
{
    const unsigned order = unsigned(state.range(0));
    const osg::Quat q = QuatConvert::toQuat(QuatConvert::eulerToQuat(30.0f, 40.0f, 50.0f, order));
    for (auto _ : state)
        benchmark::DoNotOptimize(QuatConvert::quatToEuler(q, order));
}
BENCHMARK(BM_QuatToEuler)->DenseRange(0, 5);

void BM_MatrixToQuat(benchmark::State& state)
{
    // Unit length: 0.01 + 0.04 + 0.09 + 0.86 = 1.
    const QuatConvert::Matrix3d d = QuatConvert::quatToMatrix(osg::Quat(0.1, 0.2, 0.3, 0.9273618495495704));
    QuatConvert::Matrix3f m;
    for (int i = 0; i < 9; ++i)
        m[i] = float(d[i]);
    for (auto _ : state)
        benchmark::DoNotOptimize(QuatConvert::matrixToQuat(m));
}
BENCHMARK(BM_MatrixToQuat);

void BM_QuatAngleDegrees(benchmark::State& state)
{
    const float a[4] = {0.1f, 0.2f, 0.3f, 0.9273618f};
    const float b[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (auto _ : state)
        benchmark::DoNotOptimize(quatAngleDegrees(a, b));
}
BENCHMARK(BM_QuatAngleDegrees);

}  // namespace
