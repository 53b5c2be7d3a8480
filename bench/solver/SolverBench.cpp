// One body solver step of one actor, on a walking frame sequence, and the ten finger solver steps
// that follow it in the actor's pose tick.
#include "SolverFixture.h"
#include "solver/CenterOfMass.h"
#include "solver/FingerRecords.h"

#include <benchmark/benchmark.h>

using namespace solvertest;
using namespace solvervec;

namespace {

// Builds the walk in steps of 50 frames. Each frame starts from a fresh copy of body.defs with one
// common orientation, then both upper legs and the swinging lower leg are overridden; the stance
// lower leg keeps the common one.
std::vector<std::vector<SegmentDefinition>> walkFrames(const Body &body, int count)
{
    std::vector<std::vector<SegmentDefinition>> frames;
    const Vec3F x{1.0f, 0.0f, 0.0f};
    int16_t condition[2] = {0, 0};
    for (int f = 0; f < count; ++f) {
        std::vector<SegmentDefinition> in = body.defs;
        setAll(in, axisAngle({0, 0, 1}, 0.2f));
        // s runs from 0 to 0.98 within a step and stance flips between steps, so a goes from -0.26
        // to about 0.25. Frame 75 has s = 0.5, stance = 1 and a = 0: the right thigh is at 0 and
        // the left one at -0.3.
        const float s = static_cast<float>(f % 50) / 50.0f;
        const int stance = (f / 50) % 2;
        const float a = 0.26f * (2.0f * s - 1.0f);
        setOrientation(in[stance ? Seg::RightUpperLeg : Seg::LeftUpperLeg], axisAngle(x, a));
        setOrientation(in[stance ? Seg::LeftUpperLeg : Seg::RightUpperLeg], axisAngle(x, -a - 0.3f));
        setOrientation(in[stance ? Seg::LeftLowerLeg : Seg::RightLowerLeg], axisAngle(x, -a + 0.3f));
        // A foot's counter goes up only on the first frame of its stance: {1, 0} from frame 0, {1,
        // 1} from frame 50, {2, 1} from frame 100.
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
        // 400 frames are eight steps, so the wrap goes from a right stance to a left one as in the
        // walk, though the foot counters drop from {4, 4} to {1, 0}.
        i = (i + 1) % frames.size();
    }
}
BENCHMARK(BM_SolverStep);

// Ten calibrated finger solvers (both hands) on a closing and opening hand.
struct Gloves {
    FingerSolver solvers[10];
    std::vector<std::array<FingerFrameInput, 10>> frames;

    Gloves()
    {
        for (int i = 0; i < 10; ++i) {
            FingerSolver &s = solvers[i];
            // Each finger takes three consecutive bones: solvers 0 to 4 start at 30, 33, 36, 39
            // and 42, solvers 5 to 9 at 11 to 23. Solver 7 gets 11 + 3 * 2 = 17.
            s.firstBone = (i < 5 ? 30 : 11) + 3 * (i % 5);
            s.calibration.blendAngles = {0.0f, -0.35f, -0.7f, -1.05f, -1.6f};
            s.calibration.blendValues = {0.0f, 80.0f, 160.0f, 240.0f, 367.0f};
            // Has to match the number of angle and value pairs filled in above.
            s.calibration.blendCount = 5;
            s.calibrationState = 3;
        }
        for (int f = 0; f < 200; ++f) {
            std::array<FingerFrameInput, 10> in;
            // 0.0314 * 200 is about two pi, so bend goes from 0 to -1.6 near frame 100 and back to
            // almost 0, and the sequence can be cycled without a jump.
            const float bend = -0.8f * (1.0f - std::cos(0.0314f * static_cast<float>(f)));
            for (int i = 0; i < 10; ++i) {
                FingerFrameInput &x = in[static_cast<size_t>(i)];
                x.isLeft = i < 5;
                x.fingerIndex = i % 5;
                x.handQuat = axisAngle({0, 0, 1}, 0.3f);
                // Built on top of the hand's rotation, so the finger differs from the hand by the
                // bend alone.
                x.fingerQuat = mul(x.handQuat, axisAngle({0, -1, 0}, bend));
                x.handGyro = {0.02f, 0.01f, 0.0f};
                x.fingerGyro = {0.4f, 0.0f, 0.1f};
                // Follows the calibration table closely: a bend of -1.6 gives 366.4 against 367,
                // and -0.35 gives about 80 against 80.
                x.bendValue = -229.0f * bend;
            }
            frames.push_back(in);
        }
    }

    // f is not range-checked, so callers wrap it to the number of frames. Each solver gets its
    // input and mode before calculate(), and the hand's rotation after it.
    void step(size_t f, const QuatWXYZ &leftHand, const QuatWXYZ &rightHand)
    {
        for (size_t i = 0; i < 10; ++i) {
            FingerSolver &s = solvers[i];
            s.setFrameInput(frames[f][i]);
            s.setCalibrationMode(0);
            s.clearCalibrationMargin();
            s.calculate();
            s.setHandRotation(i < 5 ? leftHand : rightHand);
        }
    }
};

void BM_TenFingerSteps(benchmark::State &state)
{
    Gloves gloves;
    size_t f = 0;
    for (auto _ : state) {
        gloves.step(f, kIdentityQuat, kIdentityQuat);
        benchmark::DoNotOptimize(gloves.solvers[9].output.jointOut.data());
        f = (f + 1) % gloves.frames.size();
    }
}
BENCHMARK(BM_TenFingerSteps);

// The solver part of one live pose tick: one body step, then the ten finger steps with the hands'
// orientations from the body output.
void BM_BodyAndTenFingerSteps(benchmark::State &state)
{
    const Body body = defaultBody();
    const auto frames = walkFrames(body, 400);
    BodyPoseSolver solver;
    configure(solver, body);
    Gloves gloves;
    std::vector<boneOutput> out;
    size_t i = 0;
    for (auto _ : state) {
        solver.calculate(frames[i], out);
        // The body has to be solved first, since both hand rotations are read from out. i reaches
        // 399 but there are only 200 glove frames, so body frame 250 is paired with glove frame
        // 50.
        gloves.step(i % gloves.frames.size(), out[Seg::LeftHand].globalRotation, out[Seg::RightHand].globalRotation);
        benchmark::DoNotOptimize(gloves.solvers[9].output.jointOut.data());
        i = (i + 1) % frames.size();
    }
}
BENCHMARK(BM_BodyAndTenFingerSteps);

void BM_CenterOfMass(benchmark::State &state)
{
    // Built once outside the loop, so its construction is not timed and every iteration gets the
    // same standing.out.
    Standing standing;
    CenterOfMass com;
    for (auto _ : state)
        benchmark::DoNotOptimize(com.calculate(standing.out));
}
BENCHMARK(BM_CenterOfMass);

} // namespace
