/*
 * Feeds the body pose solver unchanging input and checks that the figure holds the standard pose
 * without drifting. A body definition configures the solver, calculate turns one frame of segment
 * records into bone outputs, and a shared helper compares those with the yawed standard pose, a
 * lowest foot point of zero and the defined bone lengths. One solver and one output vector serve a
 * whole run, and the pelvis position read before the long loop is the reference for the drift
 * measured after it.
 */
#include "SolverFixture.h"

#include <gtest/gtest.h>

using namespace solvertest;
using namespace solvervec;

namespace {

// Checks the invariants of a standing frame.
void expectStandingInvariants(const std::vector<boneOutput> &out, const Body &body,
                              const QuatWXYZ &yaw, const char *what)
{
    const auto &standard = standardPoseQuats();
    // A failed ASSERT returns from this helper alone, so the calling test goes on; it has to come
    // first because the loops below index 23 entries.
    ASSERT_EQ(out.size(), 23u);
    for (int i = 0; i < 23; ++i) {
        const QuatWXYZ expected = mul(yaw, standard[static_cast<size_t>(i)]);
        EXPECT_LT(quatDistance(out[static_cast<size_t>(i)].globalRotation, expected), 2e-6f)
            << what << " segment " << i;
    }
    EXPECT_LT(std::fabs(lowestFootPoint(out)), 1e-5f) << what;
    for (int i = 1; i < 23; ++i) {
        if (i == Seg::LeftShoulder || i == Seg::RightShoulder)
            continue;  // the shoulder bone starts at the shoulder joint, not at the neck
        EXPECT_NEAR(norm(out[static_cast<size_t>(i)].boneVector), body.defs[static_cast<size_t>(i)].length, 1e-5f)
            << what << " segment " << i;
    }
}

} // namespace

TEST(BodyPoseSolver, StaticIdentityPoseStandsStill)
{
    Standing standing;
    auto &[body, solver, in, out] = standing;
    const Vec3F start = out[Seg::Pelvis].position;
    for (int frame = 0; frame < 1000; ++frame) {
        solver.calculate(in, out);
        // Frames 0, 100 and so on up to 900 are checked here; the call after the loop covers the
        // last frame, 999.
        if (frame % 100 == 0)
            expectStandingInvariants(out, body, kIdentityQuat, "identity");
    }
    expectStandingInvariants(out, body, kIdentityQuat, "identity");
    EXPECT_LT(norm(sub(out[Seg::Pelvis].position, start)), 0.001f);
}

TEST(BodyPoseSolver, ResetFrameStandsOnTheLeftToe)
{
    Standing standing;
    auto &[body, solver, in, out] = standing;
    // Toe start: half the pelvis length sideways, the foot length at 30 degrees forward.
    const Vec3F leftToe = solver.segments[Seg::LeftToe].bodyPosition;
    EXPECT_NEAR(leftToe[0], 0.095f, 1e-6f);
    // 0.21483 times cos 30 degrees is about 0.18605, and the minus sign means that forward is
    // negative y.
    EXPECT_NEAR(leftToe[1], -0.21483f * 0.8660254f, 1e-4f);
    EXPECT_FLOAT_EQ(leftToe[2], 0.0f);
    const Vec3F pelvis = out[Seg::Pelvis].position;
    EXPECT_NEAR(pelvis[0], 0.0f, 1e-6f);
    EXPECT_NEAR(pelvis[1], -0.07567f, 2e-4f);
    EXPECT_NEAR(pelvis[2], 0.91210f, 2e-4f);
    // Left and right legs mirror each other.
    EXPECT_NEAR(out[Seg::LeftFoot].position[0], -out[Seg::RightFoot].position[0], 1e-6f);
    EXPECT_NEAR(out[Seg::LeftFoot].position[2], out[Seg::RightFoot].position[2], 1e-6f);
    // Both feet start in contact; the support is on the left foot.
    EXPECT_EQ(solver.footFallback[0], 1);
    EXPECT_EQ(solver.footFallback[1], 0);
}

TEST(BodyPoseSolver, YawedBodyKeepsTheStandardPoseAndStandsStill)
{
    const Body body = defaultBody();
    for (float deg : {30.0f, 90.0f, 180.0f, -135.0f, 359.0f}) {
        const QuatWXYZ yaw = axisAngle({0.0f, 0.0f, 1.0f}, deg / 180.0f * 3.14159265f);
        BodyPoseSolver solver;
        configure(solver, body);
        std::vector<SegmentDefinition> in = body.defs;
        setAll(in, yaw);
        std::vector<boneOutput> out;
        solver.calculate(in, out);
        solver.calculate(in, out);
        // The reference is read after two frames, so movement during those two does not count
        // towards the 0.001 bound.
        const Vec3F start = out[Seg::Pelvis].position;
        for (int frame = 0; frame < 1000; ++frame)
            solver.calculate(in, out);
        const std::string what = "yaw " + std::to_string(deg);
        expectStandingInvariants(out, body, yaw, what.c_str());
        EXPECT_LT(norm(sub(out[Seg::Pelvis].position, start)), 0.001f) << what;
    }
}
