#include "SolverFixture.h"
#include "solver/CenterOfMass.h"

#include <gtest/gtest.h>

using namespace solvertest;

TEST(CenterOfMass, AllPointsTogether)
{
    std::vector<boneOutput> out;
    for (const std::string &n : kNames) {
        out.emplace_back(n);
        out.back().position = {0.5f, -1.0f, 2.0f};
    }
    CenterOfMass com;
    const auto c = com.calculate(out);
    // The percentages add up to 100.01; the head entry reaches towards the head top.
    EXPECT_NEAR(c[0], 0.5f * 1.0001f, 1e-5f);
    EXPECT_NEAR(c[1], -1.0f * 1.0001f, 1e-5f);
    EXPECT_NEAR(c[2], 2.0f * 1.0001f + 0.22f * 0.527f * 0.082f, 1e-5f);
}

TEST(CenterOfMass, StandardPoseIsSymmetricAndAtHipHeight)
{
    Standing standing;
    auto &[body, solver, in, out] = standing;
    for (int i = 1; i < 3; ++i)  // frames two and three
        solver.calculate(in, out);
    CenterOfMass com;
    const auto c = com.calculate(out);
    EXPECT_NEAR(c[0], out[Seg::Pelvis].position[0], 1e-5f);
    EXPECT_GT(c[2], 0.8f);
    EXPECT_LT(c[2], 1.2f);
    // Moving only a hand changes the result only through the forearm entry (the hands weigh 0).
    std::vector<boneOutput> moved = out;
    moved[Seg::LeftHand].position[0] += 0.1f;
    const auto d = com.calculate(moved);
    EXPECT_NEAR(d[0] - c[0], 0.1f * 0.453f * 0.0156f, 1e-6f);
    EXPECT_FLOAT_EQ(com.calculate({})[2], 0.0f);
}
