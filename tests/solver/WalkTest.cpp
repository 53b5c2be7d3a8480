// A synthetic walk: legs swing in a known gait while the body sensors stay at rest orientation
// otherwise. Checked by physical properties: forward motion, alternating support, stance feet
// that do not slide.
#include "SolverFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace solvertest;
using namespace solvervec;

namespace {

constexpr float kPiF = 3.14159265f;

struct GaitFrame {
    QuatWXYZ thigh[2];  // 0 left, 1 right
    QuatWXYZ shank[2];
    int stance;         // foot on the ground: 0 left, 1 right
};

// Stance leg sweeps from front to back, the swing leg from back to front with a bent knee.
GaitFrame gaitAt(int frame, int kStepFrames, float thetaDeg)
{
    const float theta = thetaDeg / 180.0f * kPiF;
    const float knee = 50.0f / 180.0f * kPiF;
    const int step = frame / kStepFrames;
    const float s = static_cast<float>(frame % kStepFrames) / kStepFrames;
    GaitFrame g;
    g.stance = step % 2;
    const int swing = 1 - g.stance;
    const Vec3F x{1.0f, 0.0f, 0.0f};
    // Leg angles about x from the vertical; the reference pose already inclines the thigh by 5
    // and the shank by 6 degrees.
    const float thighRef = 5.0f / 180.0f * kPiF;
    const float shankRef = 6.0f / 180.0f * kPiF;
    const float stanceAngle = -theta + 2.0f * theta * s;
    const float swingAngle = theta - 2.0f * theta * s;
    g.thigh[g.stance] = axisAngle(x, stanceAngle - thighRef);
    g.shank[g.stance] = axisAngle(x, stanceAngle - shankRef);
    // The swing knee bends quickly so that the foot clears the floor by several centimetres
    // except for the first and last frames of the swing.
    const float bend = knee * std::min(1.0f, 4.0f * std::sin(kPiF * s));
    g.thigh[swing] = axisAngle(x, swingAngle - thighRef - bend / 2.0f);
    g.shank[swing] = axisAngle(x, swingAngle - shankRef + bend / 2.0f);
    return g;
}

struct WalkCase {
    const char *name;
    int stepFrames;   // frames per step
    float thetaDeg;   // leg swing either side of the vertical
};

class SyntheticWalk : public ::testing::TestWithParam<WalkCase> {};

} // namespace

TEST_P(SyntheticWalk, MovesForwardOnAlternatingFeetWithoutSliding)
{
    const WalkCase param = GetParam();
    const int kStepFrames = param.stepFrames;
    const float stride = 2.0f * 2.0f * 0.81f * std::sin(param.thetaDeg / 180.0f * kPiF);
    Standing standing;
    auto &[body, solver, in, out] = standing;

    const int steps = 8;
    const int frames = steps * kStepFrames;
    int16_t condition[2] = {0, 0};
    Vec3F report[2] = {kZeroVec3, kZeroVec3};
    std::vector<Vec3F> pelvis;
    std::vector<Vec3F> stanceFoot;
    std::vector<int> stance;
    std::vector<int> support;
    for (int frame = 0; frame < frames; ++frame) {
        const GaitFrame g = gaitAt(frame, kStepFrames, param.thetaDeg);
        const int upper[2] = {Seg::LeftUpperLeg, Seg::RightUpperLeg};
        const int lower[2] = {Seg::LeftLowerLeg, Seg::RightLowerLeg};
        const int toe[2] = {Seg::LeftToe, Seg::RightToe};
        for (int f = 0; f < 2; ++f) {
            setOrientation(in[static_cast<size_t>(upper[f])], g.thigh[f]);
            setOrientation(in[static_cast<size_t>(lower[f])], g.shank[f]);
            SegmentDefinition &t = in[static_cast<size_t>(toe[f])];
            // The foot sensor counts its steps and integrates its own displacement: the swing
            // foot advances one stride per swing.
            if (frame % kStepFrames == 0 && g.stance == f)
                ++condition[f];
            t.footCondition = condition[f];
            if (g.stance != f)
                report[f][1] -= stride / kStepFrames;
            t.footReportB = report[f];
        }
        solver.calculate(in, out);
        pelvis.push_back(out[Seg::Pelvis].position);
        stance.push_back(g.stance);
        stanceFoot.push_back(out[static_cast<size_t>(g.stance == 0 ? Seg::LeftFoot : Seg::RightFoot)].position);
        support.push_back(solver.derivation.leftSupport ? 0 : 1);
        for (const boneOutput &o : out)
            ASSERT_TRUE(finite(o.position)) << param.name << " frame " << frame;
    }

    // Forward is -y: after the first step the pelvis advances about one step length per step.
    const float advance = pelvis[static_cast<size_t>(kStepFrames)][1] - pelvis.back()[1];
    const float perStep = advance / (steps - 1);
    EXPECT_GT(perStep, 0.7f * stride / 2.0f) << param.name;
    EXPECT_LT(perStep, 1.3f * stride / 2.0f) << param.name;
    EXPECT_LT(std::fabs(pelvis.back()[0] - pelvis[static_cast<size_t>(kStepFrames)][0]), 0.02f) << param.name;
    // The pelvis stays at walking height.
    for (size_t i = kStepFrames; i < pelvis.size(); ++i) {
        EXPECT_GT(pelvis[i][2], 0.8f) << param.name << " frame " << i;
        EXPECT_LT(pelvis[i][2], 0.95f) << param.name << " frame " << i;
    }

    // Support follows the stance foot and switches every step.
    int switches = 0;
    int agree = 0;
    for (size_t i = 1; i < support.size(); ++i) {
        if (support[i] != support[i - 1])
            ++switches;
        if (support[i] == stance[i])
            ++agree;
    }
    EXPECT_GE(switches, steps - 1) << param.name;
    EXPECT_GT(agree, frames * 8 / 10) << param.name;

    // A stance foot does not slide while it carries the body (a few frames around the switch of
    // support excluded).
    float worst = 0.0f;
    for (int step = 1; step < steps; ++step) {
        const size_t first = static_cast<size_t>(step * kStepFrames + 5);
        const size_t last = static_cast<size_t>((step + 1) * kStepFrames - 5);
        for (size_t i = first; i < last; ++i) {
            const Vec3F d = sub(stanceFoot[i], stanceFoot[first]);
            worst = std::max(worst, horizontalNorm(d));
        }
    }
    EXPECT_LT(worst, 0.005f) << param.name;
}

INSTANTIATE_TEST_SUITE_P(Walks, SyntheticWalk,
                         ::testing::Values(WalkCase{"Brisk", 50, 15.0f}, WalkCase{"Slow", 80, 10.0f},
                                           WalkCase{"Long", 60, 20.0f}),
                         [](const ::testing::TestParamInfo<WalkCase> &info) { return std::string(info.param.name); });
