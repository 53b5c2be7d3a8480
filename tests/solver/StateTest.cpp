// The solver state as takes carry it: sizes, indexes, round trips of every layout, and refusal
// of broken blocks.
#include "SolverFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace solvertest;
using namespace solvervec;

namespace {

// Saves the solver's state as a block of floats and bools in its numbered layouts, loads the block
// back and compares the values. The helpers prepare the data: frame makes a repeatable input,
// makeBusy fills a solver with telling values, and save or saveCurrent turns the solver into a
// Block. A test then loads that block into a second solver, whose own save must give the same
// block. Sizes matter throughout, because a loader has only the two vectors to tell layouts apart.
// Later tests damage blocks, step a restored solver beside the live one and round-trip single
// filter records.
const int kLayouts[] = {1, 2, 3, 4, 7, 8, 9, 10};

// The two vectors belong together: limb flags among the bools say how many seven-float limb groups
// the floats contain, so neither can be read without the other.
struct Block {
    std::vector<float> floats;
    std::vector<bool> bools;
};

// Writes the layout asked for, whatever layoutVersion the solver carries. A number without a case
// of its own falls through to layout 10.
Block save(BodyPoseSolver &s, int version)
{
    Block b;
    switch (version) {
    case 1: s.saveBasicDataV1(b.floats, b.bools); break;
    case 2: s.saveBasicDataV2(b.floats, b.bools); break;
    case 3: s.saveBasicDataV3(b.floats, b.bools); break;
    case 4: s.saveBasicDataV4(b.floats, b.bools); break;
    case 5: s.saveBasicDataV5(b.floats, b.bools); break;
    case 7: s.saveBasicDataV7(b.floats, b.bools); break;
    case 8: s.saveBasicDataV8(b.floats, b.bools); break;
    case 9: s.saveBasicDataV9(b.floats, b.bools); break;
    default: s.saveBasicDataV10(b.floats, b.bools); break;
    }
    return b;
}

// Leaves the choice of layout to the solver: a fresh one writes layout 10, and one that has loaded
// a block writes that block's layout again. Comparing the result with the loaded block therefore
// checks the remembered layout as well as the values.
Block saveCurrent(BodyPoseSolver &s)
{
    Block b;
    s.saveBasicData(b.floats, b.bools);
    return b;
}

// The result depends only on body and i, so two solvers given the same i get identical input. The
// whole body is turned 0.4 rad about the vertical axis, and the right thigh swings up to 0.2 rad
// either way, one full swing taking about 126 frames.
std::vector<SegmentDefinition> frame(const Body &body, int i)
{
    std::vector<SegmentDefinition> f = body.defs;
    setAll(f, axisAngle({0, 0, 1}, 0.4f));
    const float a = 0.2f * std::sin(0.05f * static_cast<float>(i));
    // The bend about x is applied first and the common turn second, so the thigh swings in the
    // plane of the turned body. Going through setOrientation also renews the acceleration, which
    // setAll had computed for the unbent thigh.
    setOrientation(f[Seg::RightUpperLeg], mul(axisAngle({0, 0, 1}, 0.4f), axisAngle({1, 0, 0}, a)));
    // Integer division raises the condition by one every 40 frames: frames 0 to 39 give 1, frame
    // 119 gives 3 and frame 120 gives 4.
    f[Seg::LeftToe].footCondition = static_cast<int16_t>(i / 40 + 1);
    return f;
}

// A solver whose every stored member holds a value of its own: stepped through some frames,
// with calibrated limbs, filled filter records (lists of `listValues` values in all) and the
// members that only stored states carry.
void makeBusy(BodyPoseSolver &s, const Body &body, const bool limbs[4], size_t listValues)
{
    // The measures go in before the first frame. The values set by hand further down follow the
    // frames, so no step of the solver can overwrite them.
    configure(s, body);
    std::vector<boneOutput> out;
    for (int i = 0; i < 30; ++i)
        s.calculate(frame(body, i), out);
    // Value c of limb k is 10k + c + 0.5, for example 23.5 for value 3 of limb 2. A group stored
    // under the wrong limb or in the wrong order cannot pass as the right one.
    for (int k = 0; k < 4; ++k) {
        s.limbCalibrated[k] = limbs[k];
        for (int c = 0; c < 7; ++c)
            s.limbCalibration[static_cast<size_t>(k)].values[c] = static_cast<float>(10 * k + c) + 0.5f;
    }
    s.originOffset = {0.1f, 0.2f, 0.3f};
    s.filteredAuxPoints[0] = {1.5f, 2.5f, 3.5f};
    s.filteredAuxPoints[1] = {-1.5f, -2.5f, -3.5f};
    s.footFallVelocity[1] = {0.0f, 0.0f, -0.75f};
    s.contactMarks[1] = true;
    s.sensorPlacement[4] = 0.25f;
    for (size_t k = 0; k < 3; ++k) {
        KalmanFilter34 &a = s.storedFilters34[k];
        // Entry i of filter k is (i + k) / 8, so the same entry differs between the three filters
        // and a mix-up of records shows.
        for (size_t i = 0; i < a.state.size(); ++i)
            a.state[i] = static_cast<float>(i + k) * 0.125f;
        a.covariance[5] = 2.0f + static_cast<float>(k);
        a.auxA = {3, {0.5f, -0.5f}};
        a.auxD = {-7, {1.0f, 2.0f, 3.0f}};
        a.auxiliaryMatrix[17] = 4.0f;
        // Only the middle filter has a false first flag, which lets a test see that the flags stay
        // with their own filters.
        a.flags[0] = k != 1;
        KalmanFilter14 &b = s.storedFilters14[k];
        for (size_t i = 0; i < b.state.size(); ++i)
            b.state[i] = -static_cast<float>(i + k) * 0.25f;
        b.covariance[15] = 6.0f;
        b.auxiliary[1] = {2, {0.75f, 0.125f}};
        b.reserved[0] = {-4, {1.0f, 2.0f, 3.0f}};
        b.counters[3] = 77;
        b.lists[k + 1].b = 9 + static_cast<int>(k);
    }
    // Spread the list values over the filters' lists.
    for (size_t v = 0; v < listValues; ++v) {
        // Values go round the three filters first and then on to the next list: value 4 lands in
        // list 1 of filter 1. With 40 values, the first four lists in this order hold three each
        // and the other fourteen hold two.
        KalmanListRecord &l = s.storedFilters14[v % 3].lists[(v / 3) % 6];
        l.values.push_back(static_cast<float>(v % 1000) * 0.01f);
        l.a = static_cast<int>(l.values.size());
    }
}

// Float counts without calibrated limbs and, for layouts 2 to 4, with empty filter lists. Each
// calibrated limb adds 7 floats and each list value adds 1. The number for layout 5 already
// includes its list values: 1374 + 24541 = 25915.
size_t baseFloats(int version)
{
    switch (version) {
    case 1: return 454;
    case 2: return 1266;
    case 3: return 1284;
    case 4: return 1374;
    case 5: return 25915;
    case 7: return 4272;
    case 8: return 5043;
    case 9: return 987;
    default: return 1010;
    }
}

// The bool count depends on the layout alone. Limb flags are stored whether set or not, so
// calibrated limbs lengthen only the floats.
size_t boolCount(int version)
{
    return version == 7 ? 10 : version == 8 ? 13 : version >= 9 ? 61 : 8;
}

} // namespace

TEST(SolverState, FreshSolverWritesLayoutTen)
{
    BodyPoseSolver solver;
    Block b = saveCurrent(solver);
    EXPECT_EQ(b.floats.size(), 1010u);
    EXPECT_EQ(b.bools.size(), 61u);
    EXPECT_TRUE(b.bools[0]);  // a fresh solver still has its reset pending
    EXPECT_FLOAT_EQ(b.floats[446], 1.0f);  // leftGrounded starts true
    // Layout 9 ends after 987 floats without limbs, so this is the first float that layout 10
    // adds.
    EXPECT_FLOAT_EQ(b.floats[987], 0.5f);  // sensor placement
}

TEST(SolverState, LayoutSizesOfAFreshSolver)
{
    BodyPoseSolver solver;
    // Layout 5 is left out because with empty lists it has 1374 floats, the same as layout 4, and
    // its count alone would then name the wrong layout.
    for (int v : {1, 2, 3, 4, 7, 8, 9, 10}) {
        const Block b = save(solver, v);
        EXPECT_EQ(b.floats.size(), baseFloats(v)) << v;
        EXPECT_EQ(b.bools.size(), boolCount(v)) << v;
        EXPECT_EQ(BodyPoseSolver::layoutForFloatCount(b.floats.size()), v);
    }
}

TEST(SolverState, OlderLayoutIndexes)
{
    BodyPoseSolver solver;
    // An offset unlike the default makes it visible which layouts store it. Layout 8 puts its
    // three floats at 443 to 445, which moves the ten integers on to 446.
    solver.originOffset = {7.0f, 8.0f, 9.0f};
    const Block v2 = save(solver, 2), v3 = save(solver, 3), v4 = save(solver, 4);
    const Block v7 = save(solver, 7), v8 = save(solver, 8);
    // Layouts 1 to 7 keep no origin offset: the ten integers start at 443 (leftGrounded, true).
    EXPECT_FLOAT_EQ(v7.floats[443], 1.0f);
    EXPECT_FLOAT_EQ(v8.floats[443], 7.0f);
    EXPECT_FLOAT_EQ(v8.floats[446], 1.0f);
    // Version 3 is version 2 with 18 more floats at the end.
    EXPECT_TRUE(std::equal(v2.floats.begin(), v2.floats.end(), v3.floats.begin()));
    // A fresh 14-state filter: zero state and covariance, then six empty lists, then its counters.
    for (size_t i = 454; i < 454 + 210; ++i)
        ASSERT_EQ(v4.floats[i], 0.0f) << i;
    const float counters[8] = {10, 0, 10, 0, 1000, 0, 1000, 0};
    // A filter record without list values takes 244 floats and ends with its eight counters, so
    // the first counter of the first filter is at 454 + 236 = 690.
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(v4.floats[454 + 244 - 8 + i], counters[i]);
    // Layout 8: the first flag of each 34-state filter (true after a reset) after the eight bools.
    EXPECT_TRUE(v8.bools[8] && v8.bools[9] && v8.bools[10]);
    // The last calibration quaternion closes the tail of layout 2.
    EXPECT_EQ(v2.floats[1262], solver.lastInverseMounting[0]);
}

TEST(SolverState, LimbGroupsMoveTheLaterIndexes)
{
    BodyPoseSolver solver;
    // Limbs 0 and 2 are calibrated and limb 1 is not. The skipped limb leaves no gap: the groups
    // fill 438 to 444 and 445 to 451, and what follows starts at 452.
    solver.limbCalibrated[0] = true;
    solver.limbCalibrated[2] = true;
    for (int k = 0; k < 7; ++k) {
        solver.limbCalibration[0].values[k] = static_cast<float>(10 + k);
        solver.limbCalibration[2].values[k] = static_cast<float>(20 + k);
    }
    solver.backToOriginReference = {0.25f, -0.5f};
    Block b;
    solver.saveBasicDataLatest(b.floats, b.bools);
    ASSERT_EQ(b.floats.size(), 1024u);
    // The second and third value of a group are stored in swapped order: 10, 11, 12 in memory
    // become 10, 12, 11 in the block.
    const float expected[14] = {10, 12, 11, 13, 14, 15, 16, 20, 22, 21, 23, 24, 25, 26};
    for (int i = 0; i < 14; ++i)
        EXPECT_FLOAT_EQ(b.floats[static_cast<size_t>(438 + i)], expected[i]);
    EXPECT_FLOAT_EQ(b.floats[452], 0.25f);
    EXPECT_FLOAT_EQ(b.floats[453], -0.5f);
}

TEST(SolverState, VersionChoice)
{
    // Counts with limb groups must be recognised too: 4279 is 4272 + 7, 5071 is 5043 + 4 * 7 and
    // 1008 is 987 + 3 * 7. Layouts 9 and 10 differ by 23 floats, which is no multiple of 7, so
    // their counts never meet. 1009 and 1012 fit neither.
    const std::pair<size_t, int> rows[] = {{454, 1}, {1266, 2}, {1284, 3}, {1374, 4}, {25915, 5}, {4279, 7},
                                           {5071, 8}, {1008, 9}, {1010, 10}, {1038, 10}, {1009, 0}, {1012, 0}};
    for (const auto &r : rows)
        EXPECT_EQ(BodyPoseSolver::layoutForFloatCount(r.first), r.second) << r.first;
}

// Every layout, with and without calibrated limbs and filter lists: save, load into a fresh
// solver, save again gives the same block; the loader of that layout alone does the same.
TEST(SolverState, EveryLayoutRoundTrips)
{
    const Body body = defaultBody();
    const bool noLimbs[4] = {false, false, false, false};
    const bool someLimbs[4] = {true, false, true, true};
    for (int v : kLayouts) {
        for (const bool *limbs : {noLimbs, someLimbs}) {
            // Among the layouts looped over here, only 2 to 4 store the 14-state filters and with
            // them the lists. For the others the list values would not show up in the block size.
            const size_t lists = (v >= 2 && v <= 4) ? 40 : 0;
            BodyPoseSolver source;
            makeBusy(source, body, limbs, lists);
            const Block b = save(source, v);
            // The two limb sets differ in their first flag, so that flag tells them apart; the
            // second set has three calibrated limbs. Layout 3 with that set gives 1284 + 21 + 40 =
            // 1345 floats.
            const size_t limbCount = limbs[0] ? 3 : 0;
            SCOPED_TRACE(testing::Message() << "layout " << v << " limbs " << limbCount);
            ASSERT_EQ(b.floats.size(), baseFloats(v) + 7 * limbCount + lists);
            ASSERT_EQ(b.bools.size(), boolCount(v));

            BodyPoseSolver target;
            ASSERT_TRUE(target.loadBasicData(b.floats, b.bools)) << target.loadError();
            EXPECT_EQ(target.layoutVersion, v);
            const Block again = saveCurrent(target);
            EXPECT_EQ(again.floats, b.floats);
            EXPECT_EQ(again.bools, b.bools);

            BodyPoseSolver direct;
            bool ok = false;
            switch (v) {
            case 1: ok = direct.loadBasicDataV1(b.floats, b.bools); break;
            case 2: ok = direct.loadBasicDataV2(b.floats, b.bools); break;
            case 3: ok = direct.loadBasicDataV3(b.floats, b.bools); break;
            case 4: ok = direct.loadBasicDataV4(b.floats, b.bools); break;
            case 7: ok = direct.loadBasicDataV7(b.floats, b.bools); break;
            case 8: ok = direct.loadBasicDataV8(b.floats, b.bools); break;
            case 9: ok = direct.loadBasicDataV9(b.floats, b.bools); break;
            default: ok = direct.loadBasicDataV10(b.floats, b.bools); break;
            }
            ASSERT_TRUE(ok) << direct.loadError();
            // The layout is named here instead of using saveCurrent, so this check does not depend
            // on what the single loader does with layoutVersion.
            EXPECT_EQ(save(direct, v).floats, b.floats);
        }
    }
}

TEST(SolverState, LayoutFiveRoundTrips)
{
    const Body body = defaultBody();
    const bool noLimbs[4] = {false, false, false, false};
    BodyPoseSolver source;
    // With 1374 floats outside the lists, exactly 24541 list values bring the block to the one
    // size that layout 5 is recognised by.
    makeBusy(source, body, noLimbs, 24541);
    const Block b = save(source, 5);
    ASSERT_EQ(b.floats.size(), 25915u);
    BodyPoseSolver target;
    ASSERT_TRUE(target.loadBasicData(b.floats, b.bools)) << target.loadError();
    EXPECT_EQ(target.layoutVersion, 5);
    EXPECT_EQ(saveCurrent(target).floats, b.floats);
    // Saving the newest layout in between does not change the layout a plain save writes.
    Block latest;
    target.saveBasicDataLatest(latest.floats, latest.bools);
    EXPECT_EQ(latest.floats.size(), 1010u);
    EXPECT_EQ(saveCurrent(target).floats.size(), 25915u);
}

TEST(SolverState, LoadingAnOlderLayoutKeepsWhatItDoesNotHold)
{
    const Body body = defaultBody();
    const bool noLimbs[4] = {false, false, false, false};
    BodyPoseSolver source;
    makeBusy(source, body, noLimbs, 0);
    const Block v8 = save(source, 8);
    const Block v1 = save(source, 1);

    BodyPoseSolver target;
    // These three values differ from the ones in source, where the same filter state is -0.75 and
    // the placement 0.25. If the load touched members that layout 8 does not hold, the checks
    // below would see it.
    target.pointFilters[1].x[0][3] = 42.0f;
    target.storedFilters14[2].state[1] = 5.0f;
    target.sensorPlacement[4] = 0.75f;
    ASSERT_TRUE(target.loadBasicData(v8.floats, v8.bools));
    EXPECT_EQ(target.storedFilters34[0].state, source.storedFilters34[0].state);
    EXPECT_FALSE(target.storedFilters34[1].flags[0]);
    EXPECT_EQ(target.pointFilters[1].x[0][3], 42.0f);
    EXPECT_EQ(target.storedFilters14[2].state[1], 5.0f);
    EXPECT_EQ(target.sensorPlacement[4], 0.75f);
    EXPECT_EQ(target.originOffset, source.originOffset);

    BodyPoseSolver one;
    one.originOffset = {4.0f, 5.0f, 6.0f};
    ASSERT_TRUE(one.loadBasicData(v1.floats, v1.bools));
    EXPECT_EQ(one.layoutVersion, 1);
    EXPECT_EQ(one.originOffset, (Vec3F{4.0f, 5.0f, 6.0f}));
    EXPECT_EQ(one.segments[5].bodyPosition, source.segments[5].bodyPosition);
}

// Blocks whose float count names another layout: the block's shape decides.
TEST(SolverState, SharedFloatCountsAreToldApartByShape)
{
    const Body body = defaultBody();
    const bool noLimbs[4] = {false, false, false, false};
    struct Row {
        int saved;
        size_t listValues;
        size_t floats;
    };
    // The list values are chosen to hit the plain size of a later layout: 1266 + 18 is layout 3
    // and 1374 + 2898 is layout 7. The last row, 1377, is the plain size of no layout at all and
    // can be explained only by its lists.
    const Row rows[] = {{2, 18, 1284}, {2, 108, 1374}, {3, 90, 1374}, {4, 2898, 4272}, {4, 3669, 5043}, {4, 3, 1377}};
    for (const Row &r : rows) {
        BodyPoseSolver source;
        makeBusy(source, body, noLimbs, r.listValues);
        const Block b = save(source, r.saved);
        ASSERT_EQ(b.floats.size(), r.floats);
        BodyPoseSolver target;
        ASSERT_TRUE(target.loadBasicData(b.floats, b.bools)) << target.loadError();
        EXPECT_EQ(target.layoutVersion, r.saved) << r.floats;
        EXPECT_EQ(saveCurrent(target).floats, b.floats);
    }
    // A version-7 block of the same count as a version-4 block with lists: the bools decide.
    BodyPoseSolver source;
    makeBusy(source, body, noLimbs, 0);
    const Block v7 = save(source, 7);
    BodyPoseSolver target;
    ASSERT_TRUE(target.loadBasicData(v7.floats, v7.bools));
    EXPECT_EQ(target.layoutVersion, 7);
}

TEST(SolverState, RestoredTrendBandsClassifyTheTrend)
{
    // A state whose trend bands are five times the defaults: a 2 mm drop in one frame is a
    // descending trend under the default bands and stays undecided under the restored ones.
    Standing source;
    // The bands are widened after Standing has run its reset frame. The other solver has run one
    // too, so the load has to replace values that are already in use.
    for (int k = 0; k < 5; ++k) {
        source.solver.trendLowBand[k] *= 5.0f;
        source.solver.trendHighBand[k] *= 5.0f;
    }
    const Block b = saveCurrent(source.solver);
    Standing restored;
    ASSERT_TRUE(restored.solver.loadBasicData(b.floats, b.bools)) << restored.solver.loadError();
    auto classify = [](BodyPoseSolver &s, float drop) {
        s.segments[Seg::LeftToe].contactEnable = 0;
        // The earlier verdict is cleared so that it cannot carry over from one call to the next;
        // entry 0 of the history is the only one that moves.
        s.verticalTrend[0] = 0;
        for (int k = 0; k < 5; ++k)
            s.verticalHistory[0][k] = k == 0 ? drop : 0.0f;
        s.classifyVerticalTrend(0);
        return s.verticalTrend[0];
    };
    Standing plain;
    EXPECT_EQ(classify(plain.solver, -0.002f), 1);
    EXPECT_EQ(classify(restored.solver, -0.002f), 0);
    // A 6 mm drop lies beyond even the widened bands, which shows that the restored solver still
    // detects a descent and has not just gone quiet.
    EXPECT_EQ(classify(restored.solver, -0.006f), 1);
    // The tracking reset brings the default bands back.
    restored.solver.resetVerticalTrend();
    EXPECT_EQ(classify(restored.solver, -0.002f), 1);
}

TEST(SolverState, IntegersAreTruncated)
{
    BodyPoseSolver source;
    Block b = saveCurrent(source);
    b.floats[447] = 2.9f;   // rightGrounded
    // Truncation goes towards zero, so -2.9 gives -2, where rounding down would give -3. The
    // indexes hold only for a block without limb groups.
    b.floats[448] = -2.9f;  // lastCondition[0]
    b.floats[449] = 3.0f;
    // The value is finite, so it does not make the block invalid. Converting it straight to an
    // integer is undefined in C++, so the loader has to check the range first.
    b.floats[450] = 1e30f;  // beyond any integer: read as 0
    BodyPoseSolver target;
    ASSERT_TRUE(target.loadBasicData(b.floats, b.bools));
    EXPECT_TRUE(target.rightGrounded);
    EXPECT_EQ(target.lastCondition[0], -2);
    EXPECT_EQ(target.lastCondition[1], 3);
    EXPECT_EQ(target.stepEvent[0], 0);
}

// Broken blocks: each is refused, leaves the solver (and its layout) as it was and says why.
TEST(SolverState, BrokenBlocksAreRefused)
{
    const Body body = defaultBody();
    const bool noLimbs[4] = {false, false, false, false};
    BodyPoseSolver source;
    makeBusy(source, body, noLimbs, 6);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Offset of the first list count of the first 14-state filter in layouts 2 to 5.
    const size_t firstList = 454 + 14 + 196 + 1;

    struct Case {
        const char *name;
        int layout;
        std::function<void(Block &)> damage;
    };
    const Case cases[] = {
        {"empty", 10, [](Block &b) { b.floats.clear(); b.bools.clear(); }},
        {"one float short", 10, [](Block &b) { b.floats.pop_back(); }},
        {"one float extra", 10, [](Block &b) { b.floats.push_back(0.0f); }},
        {"count in no row", 10, [](Block &b) { b.floats.resize(1012); }},
        {"bools short", 10, [](Block &b) { b.bools.resize(60); }},
        {"bools extra", 9, [](Block &b) { b.bools.push_back(false); }},
        {"no bools", 9, [](Block &b) { b.bools.clear(); }},
        {"limb flag without its group", 10, [](Block &b) { b.bools[3] = true; }},
        {"limb group without its flag", 9, [](Block &b) { b.floats.insert(b.floats.begin() + 438, 7, 0.0f); }},
        {"not a number", 10, [nan](Block &b) { b.floats[500] = nan; }},
        {"infinity", 1, [](Block &b) { b.floats[3] = std::numeric_limits<float>::infinity(); }},
        {"layout 1 one float short", 1, [](Block &b) { b.floats.pop_back(); }},
        {"layout 1 three bools", 1, [](Block &b) { b.bools.resize(3); }},
        {"layout 7 one float short", 7, [](Block &b) { b.floats.pop_back(); }},
        {"layout 8 missing a filter flag", 8, [](Block &b) { b.bools.resize(12); }},
        {"list count negative", 4, [firstList](Block &b) { b.floats[firstList] = -1.0f; }},
        {"list count not whole", 4, [firstList](Block &b) { b.floats[firstList] = 2.5f; }},
        {"list count past the end", 3, [firstList](Block &b) { b.floats[firstList] = 1.0e6f; }},
        {"list count one more", 2, [firstList](Block &b) { b.floats[firstList] += 1.0f; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Block b = save(source, c.layout);
        c.damage(b);
        BodyPoseSolver target;
        makeBusy(target, body, noLimbs, 0);
        // A version other than the fresh solver's 10 shows whether a refused load changes it. The
        // two comparison blocks are written in this layout as well.
        target.layoutVersion = 8;
        const Block before = saveCurrent(target);
        EXPECT_FALSE(target.loadBasicData(b.floats, b.bools));
        EXPECT_FALSE(target.loadError().empty());
        EXPECT_EQ(target.layoutVersion, 8);
        const Block after = saveCurrent(target);
        EXPECT_EQ(after.floats, before.floats);
        EXPECT_EQ(after.bools, before.bools);
    }
    // A loader of one layout refuses a block of another.
    BodyPoseSolver target;
    const Block v10 = save(source, 10);
    EXPECT_FALSE(target.loadBasicDataV9(v10.floats, v10.bools));
    EXPECT_FALSE(target.loadBasicDataV5(save(source, 4).floats, save(source, 4).bools));
}

// A solver restored from a stored state and stepped on the same inputs gives the same outputs.
class StateContinuation : public testing::TestWithParam<int> {};

TEST_P(StateContinuation, ReplayFollowsTheLiveSolver)
{
    const Body body = defaultBody();
    BodyPoseSolver live;
    configure(live, body);
    std::vector<boneOutput> out;
    for (int i = 0; i < 120; ++i)
        live.calculate(frame(body, i), out);

    const Block b = save(live, GetParam());
    BodyPoseSolver replay;
    configure(replay, body);
    ASSERT_TRUE(replay.loadBasicData(b.floats, b.bools)) << replay.loadError();
    // The support flags are handed over separately through ifDerivation. Saving again afterwards
    // shows that this does not disturb the state just loaded.
    ifDerivation d;
    live.getDerivation(d);
    replay.setDerivation(d);
    const Block again = saveCurrent(replay);
    EXPECT_EQ(again.floats, b.floats);
    EXPECT_EQ(again.bools, b.bools);

    replay.setReplayMode();
    std::vector<boneOutput> replayOut;
    // Frame 120 is where the left foot condition goes from 3 to 4, so the very first replayed step
    // needs the previous condition from the block to see the same step event as the live solver.
    for (int i = 120; i < 160; ++i) {
        live.calculate(frame(body, i), out);
        replay.recalculate(frame(body, i), replayOut);
        for (size_t s = 0; s < 23; ++s) {
            ASSERT_LT(norm(sub(out[s].position, replayOut[s].position)), 1e-5f) << "frame " << i << " segment " << s;
            ASSERT_LT(quatDistance(out[s].globalRotation, replayOut[s].globalRotation), 1e-5f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, StateContinuation, testing::Values(9, 10));

TEST(KalmanRecords, StoredFormsRoundTripAndRefuseShortInput)
{
    KalmanFilter14 a;
    a.state[3] = 1.5f;
    a.lists[2].values = {0.25f, 0.5f, 0.75f};
    a.lists[2].a = 3;
    a.lists[2].b = -4;
    a.counters[7] = 12;
    std::vector<float> floats;
    a.saveState(floats);
    // The list lengths are part of the fixed floats, so three list values add exactly three.
    ASSERT_EQ(floats.size(), KalmanFilter14::kStoredFixedFloats + 3);
    EXPECT_EQ(KalmanFilter14::storedFloats(floats, 0), floats.size());
    KalmanFilter14 b;
    size_t cursor = 0;
    ASSERT_TRUE(b.loadState(floats, cursor));
    EXPECT_EQ(cursor, floats.size());
    EXPECT_EQ(b.lists[2].values, a.lists[2].values);
    EXPECT_EQ(b.lists[2].a, 3);
    EXPECT_EQ(b.lists[2].b, -4);
    std::vector<float> again;
    b.saveState(again);
    EXPECT_EQ(again, floats);
    // One float short: refused, nothing read, nothing changed.
    floats.pop_back();
    KalmanFilter14 c;
    cursor = 0;
    // The size query answers 0 when the record does not fit in the floats given, which the loader
    // must treat as a refusal without moving the cursor.
    EXPECT_EQ(KalmanFilter14::storedFloats(floats, 0), 0u);
    EXPECT_FALSE(c.loadState(floats, cursor));
    EXPECT_EQ(cursor, 0u);
    EXPECT_TRUE(c.lists[2].values.empty());

    KalmanFilter34 k;
    k.state[33] = 2.0f;
    k.auxiliaryMatrix[255] = 3.0f;
    k.flags[0] = false;
    std::vector<float> f34;
    std::vector<bool> b34;
    k.saveStateV8(f34, b34);
    ASSERT_EQ(f34.size(), KalmanFilter34::kStoredFloatsV8);
    ASSERT_EQ(b34.size(), 1u);
    KalmanFilter34 m;
    size_t fc = 0, bc = 0;
    ASSERT_TRUE(m.loadStateV8(f34, fc, b34, bc));
    EXPECT_EQ(m.state, k.state);
    EXPECT_EQ(m.auxiliaryMatrix, k.auxiliaryMatrix);
    EXPECT_FALSE(m.flags[0]);
    // Only ten floats are left from here, far too few for a record, so the cursor must stay where
    // it is.
    fc = f34.size() - 10;
    EXPECT_FALSE(m.loadStateV7(f34, fc));
    EXPECT_EQ(fc, f34.size() - 10);
}
