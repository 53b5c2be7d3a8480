// Feet whose sensors send no step reports (condition -1) are grounded by height alone. The
// solver's output is checked against the true motion that the leg rotations were made from: a
// one-leg stand, walking and side steps, with step reports from both feet, one foot or none.
#include "SolverFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace solvertest;
using namespace solvervec;

namespace {

constexpr float kPiF = 3.14159265f;
constexpr int kUpperLeg[2] = {Seg::LeftUpperLeg, Seg::RightUpperLeg};
constexpr int kLowerLeg[2] = {Seg::LeftLowerLeg, Seg::RightLowerLeg};
constexpr int kFootSeg[2] = {Seg::LeftFoot, Seg::RightFoot};
constexpr int kToeSeg[2] = {Seg::LeftToe, Seg::RightToe};

// 0 at 0, 1 at 1, level at both ends.
float ease(float t)
{
    t = std::min(1.0f, std::max(0.0f, t));
    return 0.5f - 0.5f * std::cos(kPiF * t);
}

Vec3F lerp(const Vec3F &a, const Vec3F &b, float t)
{
    return add(a, scale(sub(b, a), t));
}

// The true pose of one frame: pelvis joint and ankles (foot joints) in the tracking frame, feet
// flat and the pelvis upright, and the foot that carries the body.
struct TruePose {
    Vec3F pelvis;
    Vec3F ankle[2];
    int stance = 1;
};

// Global rotations of a leg whose ankle is at `target` from its hip: the leg turns sideways about
// y, then thigh and shank swing about x with the knee forward.
void legRotations(const Body &body, int f, const Vec3F &target, QuatWXYZ &thigh, QuatWXYZ &shank)
{
    const float l1 = body.defs[static_cast<size_t>(kUpperLeg[f])].length;
    const float l2 = body.defs[static_cast<size_t>(kLowerLeg[f])].length;
    // Sideways: R_y(beta) (0, ty, vz) = target with vz < 0.
    const float vz = -std::sqrt(target[0] * target[0] + target[2] * target[2]);
    const float beta = std::atan2(target[0] / vz, target[2] / vz);
    const float ty = target[1];
    const float d = std::min(std::sqrt(ty * ty + vz * vz), l1 + l2);
    // In the leg's plane an angle a puts a bone of length l at (l sin a, -l cos a) in (y, z).
    const float toward = std::atan2(ty, -vz);
    const float c = std::min(1.0f, (l1 * l1 + d * d - l2 * l2) / (2.0f * l1 * d));
    const float a = toward - std::acos(c);
    const float ky = l1 * std::sin(a);
    const float kz = -l1 * std::cos(a);
    const float b = std::atan2(ty - ky, -(vz - kz));
    const QuatWXYZ side = axisAngle({0.0f, 1.0f, 0.0f}, beta);
    thigh = mul(side, axisAngle({1.0f, 0.0f, 0.0f}, a));
    shank = mul(side, axisAngle({1.0f, 0.0f, 0.0f}, b));
}

// Inputs for a true pose: each leg sensor at rest in its segment's orientation (the solver's
// orientation is the global rotation times the inverse standard pose).
void applyPose(const Body &body, std::vector<SegmentDefinition> &in, const TruePose &p)
{
    const auto &standard = standardPoseQuats();
    const Vec3F pelvisBone = body.defs[Seg::Pelvis].offset;  // pelvis joint to right hip
    for (int f = 0; f < 2; ++f) {
        const Vec3F hip = f == 0 ? sub(p.pelvis, pelvisBone) : add(p.pelvis, pelvisBone);
        QuatWXYZ thigh;
        QuatWXYZ shank;
        legRotations(body, f, sub(p.ankle[f], hip), thigh, shank);
        const size_t upper = static_cast<size_t>(kUpperLeg[f]);
        const size_t lower = static_cast<size_t>(kLowerLeg[f]);
        setOrientation(in[upper], mul(thigh, conj(standard[upper])));
        setOrientation(in[lower], mul(shank, conj(standard[lower])));
    }
}

// A foot stepping from `from` to `to`: it lifts straight up, travels at `height`, and comes
// straight down.
Vec3F swingPath(const Vec3F &from, const Vec3F &to, float s, float height)
{
    Vec3F p = lerp(from, to, ease((s - 0.15f) / 0.7f));
    p[2] += height * std::sin(kPiF * s);
    return p;
}

// Which foot sensors send step reports.
enum Reports { NoReports = 0, LeftReports = 1, RightReports = 2, BothReports = 3 };

// Feeds a motion to a solver standing after its reset frame. The reporting sensors count a step
// when their foot starts to carry the body and report their own movement (the true
// displacement); sensors without reports send condition -1.
struct MotionRun {
    std::vector<TruePose> truth;
    std::vector<std::vector<boneOutput>> out;
    std::vector<ifDerivation> flags;
};

struct Start {
    Vec3F pelvis;
    Vec3F ankle[2];
};

MotionRun runMotion(const std::function<TruePose(const Start &, int)> &motion, int frames, Reports reports)
{
    Standing standing;
    auto &[body, solver, in, out] = standing;
    const Start start{out[Seg::Pelvis].position, {out[Seg::LeftFoot].position, out[Seg::RightFoot].position}};
    MotionRun run;
    int16_t condition[2] = {0, 0};
    int stance = motion(start, 0).stance;
    for (int frame = 0; frame < frames; ++frame) {
        const TruePose p = motion(start, frame);
        if (p.stance != stance) {
            stance = p.stance;
            ++condition[stance];
        }
        applyPose(body, in, p);
        for (int f = 0; f < 2; ++f) {
            SegmentDefinition &toe = in[static_cast<size_t>(kToeSeg[f])];
            const bool reporting = (reports & (1 << f)) != 0;
            toe.footCondition = reporting ? condition[f] : int16_t(-1);
            toe.footReportB = reporting ? sub(p.ankle[f], start.ankle[f]) : kZeroVec3;
        }
        solver.calculate(in, out);
        run.truth.push_back(p);
        run.out.push_back(out);
        run.flags.push_back(solver.derivation);
    }
    return run;
}

// ---- One-leg stand ----

struct StandCase {
    const char *name;
    int raised;   // 0 left knee raised (standing on the right), 1 right knee raised
    Reports reports;
};

class OneLegStand : public ::testing::TestWithParam<StandCase> {};

// The foot lifts straight up by 8 cm, the knee rises to the hip's height (the foot 0.42 m in front
// of the hip), holds for 2 s, and the foot comes back the same way; then both feet stand.
TruePose kneeRaise(const Body &body, const Start &start, int frame, int raised)
{
    constexpr int kRaise = 50;
    constexpr int kHold = 200;
    float t = 0.0f;
    if (frame < kRaise)
        t = static_cast<float>(frame) / kRaise;
    else if (frame < kRaise + kHold)
        t = 1.0f;
    else
        t = 1.0f - static_cast<float>(frame - kRaise - kHold) / kRaise;
    TruePose p;
    p.pelvis = start.pelvis;
    p.ankle[0] = start.ankle[0];
    p.ankle[1] = start.ankle[1];
    p.stance = 1 - raised;
    const Vec3F lifted = add(start.ankle[raised], {0.0f, 0.0f, 0.08f});
    const Vec3F hip = raised == 0 ? sub(start.pelvis, body.defs[Seg::Pelvis].offset)
                                  : add(start.pelvis, body.defs[Seg::Pelvis].offset);
    const float thigh = body.defs[static_cast<size_t>(kUpperLeg[raised])].length;
    const float shank = body.defs[static_cast<size_t>(kLowerLeg[raised])].length;
    const Vec3F kneeUp = add(hip, {0.0f, -0.95f * thigh, -shank});
    p.ankle[raised] = t < 0.3f ? lerp(start.ankle[raised], lifted, ease(t / 0.3f))
                               : lerp(lifted, kneeUp, ease((t - 0.3f) / 0.7f));
    return p;
}

float horizontal(const Vec3F &a, const Vec3F &b)
{
    return horizontalNorm(sub(a, b));
}

} // namespace

TEST_P(OneLegStand, RaisedFootFollowsTheKnee)
{
    const StandCase c = GetParam();
    const Body body = defaultBody();
    const int frames = 360;
    const MotionRun run =
        runMotion([&](const Start &start, int frame) { return kneeRaise(body, start, frame, c.raised); }, frames,
                  c.reports);
    const int stand = 1 - c.raised;
    const size_t raisedSeg = static_cast<size_t>(kFootSeg[c.raised]);
    const size_t standSeg = static_cast<size_t>(kFootSeg[stand]);
    const Vec3F standStart = run.out.front()[standSeg].position;
    float worstFoot = 0.0f;
    float worstPelvis = 0.0f;
    float worstSlide = 0.0f;
    int wrongFlags = 0;
    for (int i = 0; i < frames; ++i) {
        const auto &out = run.out[static_cast<size_t>(i)];
        const TruePose &truth = run.truth[static_cast<size_t>(i)];
        worstFoot = std::max(worstFoot, std::fabs(out[raisedSeg].position[2] - truth.ankle[c.raised][2]));
        worstPelvis = std::max(worstPelvis, norm(sub(out[Seg::Pelvis].position, truth.pelvis)));
        worstSlide = std::max(worstSlide, horizontal(out[standSeg].position, standStart));
        // While the raised foot is off the floor the flags name the foot the body stands on.
        const ifDerivation &d = run.flags[static_cast<size_t>(i)];
        if (truth.ankle[c.raised][2] > truth.ankle[stand][2] + 1e-4f &&
            (d.rightSupport != (stand == 1) || d.leftSupport != (stand == 0)))
            ++wrongFlags;
    }
    EXPECT_EQ(wrongFlags, 0) << c.name;
    EXPECT_LT(worstFoot, 0.010f) << c.name;
    EXPECT_LT(worstPelvis, 0.010f) << c.name;
    EXPECT_LE(worstSlide, 0.002f) << c.name;
    if ((c.reports & (1 << c.raised)) == 0) {
        // Without step reports the raised foot's contact follows its height: it leaves the floor
        // during the hold and is back on it at the end.
        EXPECT_EQ(run.out[150][raisedSeg].contactFlag, 0) << c.name;
        EXPECT_EQ(run.out.back()[raisedSeg].contactFlag, 1) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Feet, OneLegStand,
                         ::testing::Values(StandCase{"LeftRaisedHeightOnly", 0, NoReports},
                                           StandCase{"RightRaisedHeightOnly", 1, NoReports},
                                           StandCase{"LeftRaisedWithReports", 0, BothReports},
                                           StandCase{"RightRaisedWithReports", 1, BothReports},
                                           StandCase{"RaisedFootWithoutReports", 0, RightReports},
                                           StandCase{"StandingFootWithoutReports", 0, LeftReports}),
                         [](const ::testing::TestParamInfo<StandCase> &info) { return std::string(info.param.name); });

namespace {

// ---- Walking and side steps ----

struct GaitCase {
    const char *name;
    bool sideways;
    int stepFrames;
    float step;   // pelvis advance per step (m)
    Reports reports;
};

class Gait : public ::testing::TestWithParam<GaitCase> {};

constexpr int kSettleFrames = 30;

// The pelvis sinks 3 cm while both feet stand, then moves at a steady speed (half speed in the
// first step). Walking forward (-y) the swing foot passes the stance foot by one step; stepping
// sideways (+x) the left foot steps out and the right foot closes in.
TruePose gaitPose(const GaitCase &c, const Start &start, int frame)
{
    const Vec3F dir = c.sideways ? Vec3F{1.0f, 0.0f, 0.0f} : Vec3F{0.0f, -1.0f, 0.0f};
    const float sink = 0.03f * ease(static_cast<float>(frame) / kSettleFrames);
    TruePose p;
    p.stance = 1;
    p.ankle[0] = start.ankle[0];
    p.ankle[1] = start.ankle[1];
    p.pelvis = sub(start.pelvis, {0.0f, 0.0f, sink});
    if (frame < kSettleFrames)
        return p;
    const int f = frame - kSettleFrames;
    const int step = f / c.stepFrames;
    const float s = static_cast<float>(f % c.stepFrames) / static_cast<float>(c.stepFrames);
    // Pelvis travel: half a step in the first step, a step in every step after it.
    const float travel = step == 0 ? 0.5f * c.step * s : c.step * (static_cast<float>(step) - 0.5f + s);
    p.pelvis = add(p.pelvis, scale(dir, travel));
    p.stance = step % 2 == 0 ? 1 : 0;
    const int swing = 1 - p.stance;
    // Foot positions along the direction of travel at the start of step k.
    auto footAt = [&](int foot, int k) {
        float d = 0.0f;
        if (c.sideways) {
            // The left foot steps out in even steps, the right closes in in odd ones: each foot
            // moves two steps every second step.
            const int moves = foot == 0 ? (k + 1) / 2 : k / 2;
            d = 2.0f * c.step * static_cast<float>(moves);
        } else {
            // The left foot swings in even steps, the right in odd ones; the left's first swing is
            // one step long, every other swing two steps.
            const int swings = foot == 0 ? (k + 1) / 2 : k / 2;
            d = foot == 1 ? 2.0f * c.step * static_cast<float>(swings)
                          : (swings == 0 ? 0.0f : c.step * (2.0f * static_cast<float>(swings) - 1.0f));
        }
        return add(start.ankle[foot], scale(dir, d));
    };
    p.ankle[p.stance] = footAt(p.stance, step);
    p.ankle[swing] = swingPath(footAt(swing, step), footAt(swing, step + 1), s, 0.08f);
    return p;
}

} // namespace

TEST_P(Gait, StridesMatchTheLegsAndStanceFeetStay)
{
    const GaitCase c = GetParam();
    const int steps = 8;
    const MotionRun run = runMotion([&](const Start &start, int frame) { return gaitPose(c, start, frame); },
                                    kSettleFrames + steps * c.stepFrames, c.reports);
    const int axis = c.sideways ? 0 : 1;
    const float direction = c.sideways ? 1.0f : -1.0f;
    float worstSlide = 0.0f;
    float worstSwing = 0.0f;
    float worstPelvis = 0.0f;
    for (int step = 1; step < steps; ++step) {
        const size_t first = static_cast<size_t>(kSettleFrames + step * c.stepFrames);
        const size_t last = first + static_cast<size_t>(c.stepFrames) - 1;
        if (step + 1 < steps) {
            const size_t next = last + 1;
            const float advance = direction * (run.out[next][Seg::Pelvis].position[static_cast<size_t>(axis)] -
                                               run.out[first][Seg::Pelvis].position[static_cast<size_t>(axis)]);
            EXPECT_NEAR(advance, c.step, 0.05f * c.step) << c.name << " step " << step;
        }
        const int stance = run.truth[first].stance;
        const size_t stanceSeg = static_cast<size_t>(kFootSeg[stance]);
        const size_t swingSeg = static_cast<size_t>(kFootSeg[1 - stance]);
        for (size_t i = first; i <= last; ++i) {
            const auto &out = run.out[i];
            const TruePose &truth = run.truth[i];
            worstSlide = std::max(worstSlide, horizontal(out[stanceSeg].position, run.out[first][stanceSeg].position));
            // Measured from the output's stance foot, the pelvis and the swing foot are where the
            // legs put them.
            const Vec3F shift = sub(out[stanceSeg].position, truth.ankle[stance]);
            worstPelvis = std::max(worstPelvis, norm(sub(out[Seg::Pelvis].position, add(truth.pelvis, shift))));
            worstSwing = std::max(worstSwing, norm(sub(out[swingSeg].position, add(truth.ankle[1 - stance], shift))));
        }
    }
    EXPECT_LE(worstSlide, 0.002f) << c.name;
    EXPECT_LT(worstPelvis, 0.010f) << c.name;
    EXPECT_LT(worstSwing, 0.010f) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Feet, Gait,
                         ::testing::Values(GaitCase{"WalkHeightOnly", false, 50, 0.35f, NoReports},
                                           GaitCase{"SlowWalkHeightOnly", false, 80, 0.25f, NoReports},
                                           GaitCase{"SideStepHeightOnly", true, 50, 0.15f, NoReports},
                                           GaitCase{"WalkWithReports", false, 50, 0.35f, BothReports},
                                           GaitCase{"SideStepWithReports", true, 50, 0.15f, BothReports},
                                           GaitCase{"WalkLeftWithoutReports", false, 50, 0.35f, RightReports}),
                         [](const ::testing::TestParamInfo<GaitCase> &info) { return std::string(info.param.name); });
