// The solver state as takes carry it: sizes, indexes, round trips and refusal of broken states.
#include "SolverFixture.h"

#include <gtest/gtest.h>

using namespace solvertest;
using namespace solvervec;

TEST(SolverState, FreshSolverWritesLayoutTen)
{
    BodyPoseSolver solver;
    std::vector<float> floats;
    std::vector<bool> bools;
    solver.saveBasicData(floats, bools);
    EXPECT_EQ(floats.size(), 1010u);
    EXPECT_EQ(bools.size(), 61u);
    EXPECT_TRUE(bools[0]);  // a fresh solver still has its reset pending
    EXPECT_FLOAT_EQ(floats[446], 1.0f);  // leftGrounded starts true
    EXPECT_FLOAT_EQ(floats[987], 0.5f);  // sensor placement
}

TEST(SolverState, LimbGroupsMoveTheLaterIndexes)
{
    BodyPoseSolver solver;
    solver.limbCalibrated[0] = true;
    solver.limbCalibrated[2] = true;
    for (int k = 0; k < 7; ++k) {
        solver.limbCalibration[0].values[k] = static_cast<float>(10 + k);
        solver.limbCalibration[2].values[k] = static_cast<float>(20 + k);
    }
    solver.backToOriginReference = {0.25f, -0.5f};
    std::vector<float> floats;
    std::vector<bool> bools;
    solver.saveBasicDataLatest(floats, bools);
    ASSERT_EQ(floats.size(), 1024u);
    const float expected[14] = {10, 12, 11, 13, 14, 15, 16, 20, 22, 21, 23, 24, 25, 26};
    for (int i = 0; i < 14; ++i)
        EXPECT_FLOAT_EQ(floats[static_cast<size_t>(438 + i)], expected[i]);
    EXPECT_FLOAT_EQ(floats[452], 0.25f);
    EXPECT_FLOAT_EQ(floats[453], -0.5f);
}

TEST(SolverState, VersionChoice)
{
    const std::pair<size_t, int> rows[] = {{454, 1}, {1266, 2}, {1284, 3}, {1374, 4}, {25915, 5}, {4279, 7},
                                           {5071, 8}, {1008, 9}, {1010, 10}, {1038, 10}, {1009, 0}, {1012, 0}};
    for (const auto &r : rows)
        EXPECT_EQ(BodyPoseSolver::layoutForFloatCount(r.first), r.second) << r.first;
}

TEST(SolverState, RoundTripAndContinuation)
{
    const Body body = defaultBody();
    BodyPoseSolver live;
    configure(live, body);
    std::vector<SegmentDefinition> in = body.defs;
    setAll(in, axisAngle({0, 0, 1}, 0.4f));
    std::vector<boneOutput> out;
    auto frame = [&](int i) {
        std::vector<SegmentDefinition> f = in;
        const float a = 0.2f * std::sin(0.05f * static_cast<float>(i));
        setOrientation(f[Seg::RightUpperLeg], mul(axisAngle({0, 0, 1}, 0.4f), axisAngle({1, 0, 0}, a)));
        f[Seg::LeftToe].footCondition = static_cast<int16_t>(i / 40 + 1);
        return f;
    };
    for (int i = 0; i < 120; ++i)
        live.calculate(frame(i), out);

    std::vector<float> floats;
    std::vector<bool> bools;
    live.saveBasicDataLatest(floats, bools);

    BodyPoseSolver replay;
    configure(replay, body);
    ASSERT_TRUE(replay.loadBasicData(floats, bools));
    ifDerivation d;
    live.getDerivation(d);
    replay.setDerivation(d);
    std::vector<float> again;
    std::vector<bool> againBools;
    replay.saveBasicData(again, againBools);
    EXPECT_EQ(again, floats);
    EXPECT_EQ(againBools, bools);

    // Re-running from the stored state gives the live solver's next frames.
    replay.setReplayMode();
    std::vector<boneOutput> replayOut;
    for (int i = 120; i < 160; ++i) {
        live.calculate(frame(i), out);
        replay.recalculate(frame(i), replayOut);
        for (int s = 0; s < 23; ++s)
            ASSERT_LT(norm(sub(out[static_cast<size_t>(s)].position, replayOut[static_cast<size_t>(s)].position)), 1e-5f)
                << "frame " << i << " segment " << s;
    }
}

TEST(SolverState, BrokenStatesAreRefused)
{
    BodyPoseSolver source;
    std::vector<float> floats;
    std::vector<bool> bools;
    source.saveBasicDataLatest(floats, bools);

    BodyPoseSolver target;
    target.originOffset = {1, 2, 3};
    // Limb flags announcing a group the floats do not hold.
    std::vector<bool> wrongFlags = bools;
    wrongFlags[2] = true;
    EXPECT_FALSE(target.loadBasicData(floats, wrongFlags));
    // Too few bools.
    EXPECT_FALSE(target.loadBasicData(floats, std::vector<bool>(10)));
    // An older layout is not read here.
    EXPECT_FALSE(target.loadBasicData(std::vector<float>(454), bools));
    EXPECT_EQ(target.layoutVersion, 1);
    // A count in no row keeps the layout chosen before (1 here), which is not read either.
    EXPECT_FALSE(target.loadBasicData(std::vector<float>(1012), bools));
    EXPECT_EQ(target.layoutVersion, 1);
    EXPECT_EQ(target.originOffset, (Vec3F{1, 2, 3}));
    // Non-numbers in integer slots read as 0.
    std::vector<float> bad = floats;
    bad[446] = std::numeric_limits<float>::quiet_NaN();
    bad[448] = 1e30f;
    bad[449] = -2.9f;
    ASSERT_TRUE(target.loadBasicData(bad, bools));
    EXPECT_FALSE(target.leftGrounded);
    EXPECT_EQ(target.lastCondition[0], 0);
    EXPECT_EQ(target.lastCondition[1], -2);
    // Layout 9 round trip leaves the placement factors alone.
    BodyPoseSolver nine;
    nine.sensorPlacement[3] = 0.25f;
    std::vector<float> v9(floats.begin(), floats.begin() + 987);
    ASSERT_TRUE(nine.loadBasicData(v9, bools));
    EXPECT_EQ(nine.layoutVersion, 9);
    EXPECT_FLOAT_EQ(nine.sensorPlacement[3], 0.25f);
    std::vector<float> out9;
    std::vector<bool> out9b;
    nine.saveBasicData(out9, out9b);
    EXPECT_EQ(out9.size(), 987u);
}
