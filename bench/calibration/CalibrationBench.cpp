// Calibration speed: one sampling tick of a suit with 47 sensors, the body computation of 47
// entries, the gait plane fit, the magnetometer ellipsoid fit and one full magnetometer step.
#include "calibration/CalibrationConsole.h"
#include "calibration/GaitCalibration.h"
#include "calibration/MagCalculateThread.h"
#include "devices/net/w9SuitMgr.h"
#include "solver/OsgRecords.h"
#include "wearer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

using namespace cali_test;

namespace {

// Both handlers are process-wide and nothing here puts the former ones back, so they also stay in
// force for benchmarks that run afterwards.
void quiet()
{
    CalibrationConsole::setSink([](const QByteArray&) {});
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

// Frames of all 47 sensor positions standing still.
std::vector<SensorFrame> allFrames(Wearer& w, std::uint32_t suit)
{
    std::vector<SensorFrame> frames;
    // There are 17 distinct body samples for 47 positions, so positions from 17 up reuse them:
    // position 17 takes sample 0 and position 46 takes sample 12.
    for (int s = 0; s < 47; ++s)
        frames.push_back(makeFrame(suit, s, w.frameNumber, w.sample(s % 17, osg::Quat())));
    // Advanced once per set: all 47 frames carry the same number and the next call's frames carry
    // the next one.
    ++w.frameNumber;
    return frames;
}

// The sampling ticks of the Z- and I-Pose holds (the middle of the holds), timed one by one;
// the other ticks of the sequence run untimed.
void BM_CaliSampleTick(benchmark::State& state)
{
    quiet();
    SequenceRig r(5);
    Wearer w(1u, 30.0);
    // Takes milliseconds since the sequence began. z and i are the times within the Z-Pose and
    // I-Pose holds, the second starting one hold and one wait after the first. With ticks 10 ms
    // apart, 400 to 700 inclusive makes 31 ticks per hold.
    auto sampling = [&r](int t) {
        const int p = r.seq->preparePeriodMs(), hold = StandPosSequence::HoldMs, wait = r.seq->waitPeriodMs();
        const int z = t - p, i = t - (p + hold + wait);
        return (z >= 400 && z <= 700) || (i >= 400 && i <= 700);
    };
    for (auto _ : state) {
        // Runs ticks until one falls in a sampling window, times that one and leaves, so each
        // benchmark iteration reports exactly one sampling tick however many untimed ones come
        // before it.
        for (;;) {
            // The sequence ends many times during a run; starting it again here lets the loop
            // reach another sampling window.
            if (!r.seq->isCalibrating())
                r.seq->onAutoStartCalibration();
            r.rig.item->onNewNetDataVec(allFrames(w, 5));
            // The time the coming tick will stand for, hence the + 1: with 39 ticks done, the next
            // is at 400 ms, the first of the window.
            const int t = 10 * (r.seq->tickCount() + 1);
            if (!sampling(t) || !(r.seq->caliSteps() & 1)) {
                r.seq->onTimerAutoStandard();
                continue;
            }
            const auto begin = std::chrono::steady_clock::now();
            r.seq->onTimerAutoStandard();
            const auto end = std::chrono::steady_clock::now();
            // Only the tick itself is reported; building and delivering the 47 frames stays
            // outside the measured span.
            state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
            break;
        }
    }
}
BENCHMARK(BM_CaliSampleTick)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The I-Pose computation of 47 entries with 31 samples each, its log and the stored record.
void BM_CaliBodyComputation(benchmark::State& state)
{
    quiet();
    LiveRig rig(5);
    w9SuitMgr mgr;
    SuitConfigRecord record;
    record.suitNumber = 5;
    mgr.setSuitConfig(record);
    CaliPoseSamples samples;
    StandingPoseCalc calc(samples);
    Wearer w(2u, 30.0);
    // Spreads the values 0 to 3 over the entries: twelve entries each for 0, 1 and 2, eleven for
    // 3.
    for (int s = 0; s < 47; ++s)
        rig.entry(s)->rotationpattern = s % 4;
    for (auto _ : state) {
        // The inputs are written afresh before each timed call. Since assign() replaces the
        // contents, the lists stay at 31 samples instead of growing from one iteration to the
        // next.
        state.PauseTiming();
        for (int s = 0; s < 47; ++s) {
            const SensorSample a = w.sample(s % 17, osg::Quat());
            const osg::Quat& q = a.orientation;
            samples.zPoseAccels[s] = {w.sample(s % 17, w.zPose(s % 17)).accel};
            samples.iPoseQuats[s].assign(31, toWxyz(q));
            samples.iPoseAccels[s].assign(31, a.accel);
            samples.iPoseGyros[s].assign(31, osg::Vec3f());
            samples.iPoseEulers[s].assign(31, osg::Vec3f());
            samples.iPoseAngleSamples[s].assign(31, a.nodeAngle);
            samples.poseQuatSamples[s].assign(31, q);
            samples.sampledSensors.insert(s);
        }
        // The Z-Pose step runs first on the same samples, but untimed, so only the I-Pose step is
        // measured.
        calc.onPushZPosStandard(*rig.connection);
        state.ResumeTiming();
        calc.onPushIPosStandard(*rig.connection, &mgr, 5);
    }
}
BENCHMARK(BM_CaliBodyComputation)->Unit(benchmark::kMicrosecond);

void BM_GaitPlaneFit(benchmark::State& state)
{
    std::mt19937 rng(3u);
    std::normal_distribution<float> n(0.0f, 1.0f);
    std::vector<osg::Vec3f> points;
    // A thin slab with spreads 1, 0.5 and 0.01 along x, y and z, so the best plane's normal lies
    // close to the z axis.
    for (int i = 0; i < state.range(0); ++i)
        points.emplace_back(n(rng), 0.5f * n(rng), 0.01f * n(rng));
    PCAPlaneFit fit;
    for (auto _ : state) {
        // Each iteration fits from a cleared state, not on top of the previous result.
        fit.reset();
        fit.fit(points);
        benchmark::DoNotOptimize(fit.normal());
    }
}
BENCHMARK(BM_GaitPlaneFit)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Points in random directions on an ellipsoid with centre (12, -30, 5) and semi-axes 45, 38 and
// 52, all scaled by 10, plus noise of standard deviation 1 after scaling. The direction (1, 0, 0)
// gives (570, -300, 50) before noise. The generator is taken by reference, so a caller's fixed
// seed makes the points repeatable.
std::vector<std::array<float, 3>> ellipsoidSamples(int n, std::mt19937& rng)
{
    std::normal_distribution<double> g(0.0, 1.0);
    std::vector<std::array<float, 3>> out;
    for (int i = 0; i < n; ++i) {
        Eigen::Vector3d u(g(rng), g(rng), g(rng));
        u.normalize();
        out.push_back({float(10.0 * (12.0 + 45.0 * u.x()) + g(rng)), float(10.0 * (-30.0 + 38.0 * u.y()) + g(rng)),
                       float(10.0 * (5.0 + 52.0 * u.z()) + g(rng))});
    }
    return out;
}

void BM_MagFitEllipsoid(benchmark::State& state)
{
    std::mt19937 rng(4u);
    const int n = static_cast<int>(state.range(0));
    const auto samples = ellipsoidSamples(n, rng);
    Eigen::Vector3d c;
    Eigen::Matrix3d w;
    for (auto _ : state)
        benchmark::DoNotOptimize(MagCalculateThread::fitEllipsoid(samples, n, c, w));
}
BENCHMARK(BM_MagFitEllipsoid)->Arg(6000)->Unit(benchmark::kMicrosecond);

// One step of a sensor with a full, well covered ring: the fit, the direction cells and the
// refit on the even selection.
void BM_MagProcessSensor(benchmark::State& state)
{
    std::mt19937 rng(5u);
    const auto samples = ellipsoidSamples(6000, rng);
    MagCalculateThread thread;
    for (auto _ : state) {
        state.PauseTiming();
        thread.resetSensor(0);
        // Dividing by 10 undoes the scale of ellipsoidSamples(): a stored 570 goes in as 57.
        // Emptying and refilling the ring is untimed.
        for (const auto& s : samples)
            thread.addSample(0, s[0] / 10.0f, s[1] / 10.0f, s[2] / 10.0f);
        state.ResumeTiming();
        thread.processSensorAt(0);
    }
    // Checked after the loop, so that a step that ended without a fit shows up as an error and not
    // as a fast time.
    MagCalculateThread::FitResult fit;
    if (!thread.fitResult(0, fit))
        state.SkipWithError("no fit");
}
BENCHMARK(BM_MagProcessSensor)->Unit(benchmark::kMillisecond);

}  // namespace
