// Broken input never reaches the pose as non-numbers and never crashes the solver.
#include "SolverFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <type_traits>

using namespace solvertest;
using namespace solvervec;

// The solver repairs broken values on its own copy: the caller's records are read only.
using StepFunction = void (BodyPoseSolver::*)(const std::vector<SegmentDefinition> &, std::vector<boneOutput> &);
// Checked at compile time: the comparison is with the exact member type, so dropping const from
// the input vector, or adding an overload that makes the address ambiguous, stops the build.
static_assert(std::is_same_v<decltype(&BodyPoseSolver::calculate), StepFunction>);
static_assert(std::is_same_v<decltype(&BodyPoseSolver::recalculate), StepFunction>);
static_assert(std::is_same_v<decltype(&BodyPoseSolver::calculateWithDerivation),
                             void (BodyPoseSolver::*)(ifDerivation &, const std::vector<SegmentDefinition> &,
                                                      std::vector<boneOutput> &)>);

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Checks each numeric field a bone output delivers, the foot points included, and stops at the
// first one that is not finite.
bool allFinite(const std::vector<boneOutput> &out)
{
    for (const boneOutput &o : out) {
        if (!finite(o.position) || !finite(o.globalRotation) || !finite(o.localRotation) || !finite(o.boneVector) ||
            !finite(o.endPosition) || !finite(o.eulerAngles))
            return false;
        for (const Vec3F &p : o.footPoints)
            if (!finite(p))
                return false;
    }
    return true;
}

// One way of breaking a frame. The name labels failures and becomes part of the test name; apply
// edits a copy of a good frame in place.
struct Corruption {
    const char *name;
    std::function<void(std::vector<SegmentDefinition> &)> apply;
};

class DegenerateInput : public ::testing::TestWithParam<Corruption> {};

} // namespace

// Runs in three stages on one solver: 20 good frames to give it a pose to fall back on, 20 broken
// frames that must hold that pose, and 20 good frames to show that nothing broken stayed in its
// state.
TEST_P(DegenerateInput, KeepsTheLastGoodPose)
{
    const Corruption c = GetParam();
    const Body body = defaultBody();
    BodyPoseSolver solver;
    configure(solver, body);
    std::vector<SegmentDefinition> good = body.defs;
    // A yaw of 0.3 rad keeps the good pose apart from the unyawed one, so falling back to default
    // orientations instead of the last good ones would exceed the 1e-5 limit.
    const QuatWXYZ yaw = axisAngle({0.0f, 0.0f, 1.0f}, 0.3f);
    setAll(good, yaw);
    std::vector<boneOutput> out;
    for (int i = 0; i < 20; ++i)
        solver.calculate(good, out);
    const std::vector<boneOutput> before = out;

    std::vector<SegmentDefinition> bad = good;
    c.apply(bad);
    // Copied after the corruption, so it holds what the solver was given. Only status is compared
    // later; a NaN field would compare unequal even to its own copy.
    const std::vector<SegmentDefinition> badCopy = bad;
    for (int i = 0; i < 20; ++i) {
        solver.calculate(bad, out);
        // ASSERT ends the test at the first bad frame, which keeps the frame number in the message
        // the one where the non-number first appeared.
        ASSERT_TRUE(allFinite(out)) << c.name << " frame " << i;
    }
    // The caller's records are not changed by the solver.
    for (size_t i = 0; i < bad.size(); ++i)
        EXPECT_EQ(bad[i].status, badCopy[i].status) << c.name;
    // Broken orientations are replaced by the last good ones: the pose does not move.
    for (int i = 0; i < 23; ++i)
        EXPECT_LT(quatDistance(out[static_cast<size_t>(i)].globalRotation,
                               before[static_cast<size_t>(i)].globalRotation), 1e-5f)
            << c.name << " segment " << i;
    // The position limit is looser than the rotation limit of 1e-5, because broken lengths,
    // offsets or accelerations may shift the pelvis slightly while the orientations hold.
    EXPECT_LT(norm(sub(out[Seg::Pelvis].position, before[Seg::Pelvis].position)), 0.01f) << c.name;

    // Good frames afterwards are solved normally again.
    for (int i = 0; i < 20; ++i)
        solver.calculate(good, out);
    EXPECT_TRUE(allFinite(out)) << c.name;
    EXPECT_LT(quatDistance(out[Seg::Head].globalRotation, before[Seg::Head].globalRotation), 1e-5f) << c.name;
}

// The last argument turns each case name into the test suffix, as in
// KeepsTheLastGoodPose/NaNMounting. GoogleTest requires these suffixes to be unique and free of
// spaces, so a new Corruption needs a name of that form.
INSTANTIATE_TEST_SUITE_P(
    Inputs, DegenerateInput,
    ::testing::Values(
        Corruption{"ZeroOrientation", [](auto &in) { in[Seg::Head].orientation = {0, 0, 0, 0}; }},
        Corruption{"NaNQuaternions",
                   [](auto &in) {
                       for (int i : {Seg::Pelvis, Seg::LeftFoot, Seg::RightUpperArm, Seg::LeftUpperLeg})
                           in[static_cast<size_t>(i)].orientation = {kNaN, kNaN, kNaN, kNaN};
                   }},
        Corruption{"OneNonFiniteComponent",
                   [](auto &in) {
                       // Each field gets a single bad component among ordinary ones, in different
                       // segments, so a check that looks at the first component alone would miss
                       // several of them.
                       in[Seg::Head].orientation = {kInf, 0, 0, 0};
                       in[Seg::Pelvis].rawOrientation = {1, kNaN, 0, 0};
                       in[Seg::LeftUpperLeg].inverseMounting = {1, 0, -kInf, 0};
                       in[Seg::RightForeArm].orientation = {0.5f, 0.5f, 0.5f, kNaN};
                       in[Seg::RightFoot].accel = {0, kInf, 0};
                       in[Seg::LeftToe].footReport = {0, 0, -kInf};
                       in[Seg::LeftLowerLeg].offset = {0, kNaN, 0.4f};
                   }},
        Corruption{"MissingSensor",
                   [](auto &in) {
                       // An absent sensor shows up as zeros, which are finite: a test for NaN
                       // alone lets them through, yet a zero quaternion has no length to normalise
                       // by.
                       SegmentDefinition &d = in[Seg::RightLowerLeg];
                       d.orientation = {0, 0, 0, 0};
                       d.rawOrientation = {0, 0, 0, 0};
                       d.accel = kZeroVec3;
                       d.inverseMounting = {0, 0, 0, 0};
                   }},
        Corruption{"ZeroVectors",
                   [](auto &in) {
                       // Orientations stay good here; what is tried is a zero vector, which has no
                       // direction.
                       for (auto &d : in) {
                           d.accel = kZeroVec3;
                           d.footReportB = kZeroVec3;
                       }
                   }},
        Corruption{"NaNVectors",
                   [](auto &in) {
                       for (auto &d : in) {
                           d.accel = {kNaN, 0, 1};
                           d.gyro = {kInf, kNaN, 0};
                           d.footReportB = {kNaN, kNaN, kNaN};
                           d.footValueA = kNaN;
                       }
                   }},
        Corruption{"NaNGeometry",
                   [](auto &in) {
                       // Damages the bone's dimensions and leaves its orientation good, so the
                       // non-numbers could enter through the position chain.
                       in[Seg::LeftLowerLeg].length = kNaN;
                       in[Seg::LeftLowerLeg].offset = {kNaN, 0, kInf};
                   }},
        Corruption{"NaNMounting", [](auto &in) { in[Seg::LeftUpperLeg].inverseMounting = {kNaN, 0, 0, 0}; }},
        Corruption{"EverythingNaN",
                   [](auto &in) {
                       // With each segment broken at once there is no good neighbour to take a
                       // value from; the pose can come only from what the solver kept from earlier
                       // frames.
                       for (auto &d : in) {
                           d.orientation = {kNaN, kNaN, kNaN, kNaN};
                           d.rawOrientation = {kNaN, kNaN, kNaN, kNaN};
                           d.inverseMounting = {kNaN, kNaN, kNaN, kNaN};
                           d.accel = {kNaN, kNaN, kNaN};
                           d.length = kNaN;
                           d.offset = {kNaN, kNaN, kNaN};
                           d.footReportB = {kInf, kInf, kInf};
                       }
                   }}),
    [](const ::testing::TestParamInfo<Corruption> &info) { return std::string(info.param.name); });

// A plain TEST in suite DegenerateInput; the parameterised cases register as
// Inputs/DegenerateInput, so the two different fixture classes do not clash.
TEST(DegenerateInput, WrongRecordCountLeavesTheOutputs)
{
    BodyPoseSolver solver;
    // Three placeholder entries differ from both the 23 of a solved frame and the 0 and 30 records
    // passed in, so a resize to any of those counts would show.
    std::vector<boneOutput> out(3, boneOutput("x"));
    solver.calculate({}, out);
    EXPECT_EQ(out.size(), 3u);
    std::vector<SegmentDefinition> tooMany(30);
    solver.calculate(tooMany, out);
    EXPECT_EQ(out.size(), 3u);
}

TEST(DegenerateInput, ZeroLengthBodyStaysFinite)
{
    // A body of all-zero bones (an unset actor) still gives numbers.
    std::vector<SegmentDefinition> in(23);
    // Only the names are filled in; lengths, offsets and orientations keep their defaults, and no
    // configure call or earlier good frame gives the solver anything better.
    for (size_t i = 0; i < in.size(); ++i)
        in[i].name = kNames[i];
    BodyPoseSolver solver;
    std::vector<boneOutput> out;
    for (int i = 0; i < 10; ++i) {
        solver.calculate(in, out);
        ASSERT_TRUE(allFinite(out)) << "frame " << i;
    }
}
