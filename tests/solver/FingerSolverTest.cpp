// Finger solver: joint chain, bend filter, calibration sweep, blend map and broken input.
#include "solver/FingerRecords.h"
#include "solver/SolverVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace solvervec;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDeg = kPi / 180.0f;
// The sine and cosine of 45 degrees, which is half of a quarter turn: {kH, 0, 0, kH} turns +90
// degrees about z and {kH, 0, 0, -kH} turns -90.
const float kH = std::sqrt(0.5f);
const QuatWXYZ kFingerAlign{kH, 0.0f, 0.0f, -kH};  // the solver's turn of every finger sensor

QuatWXYZ rx(float a) { return axisAngle({1, 0, 0}, a); }

// Largest difference of any component. It is stricter than comparing rotations: q and -q turn
// alike but count as different, so the sign of the solver's results matters too.
float maxDiff(const QuatWXYZ &a, const QuatWXYZ &b)
{
    float d = 0.0f;
    for (size_t k = 0; k < 4; ++k)
        d = std::max(d, std::fabs(a[k] - b[k]));
    return d;
}

bool finiteQuat(const QuatWXYZ &q)
{
    for (float c : q)
        if (!std::isfinite(c))
            return false;
    return true;
}

// A left-hand glove: a hand sensor with a fixed heading and each finger bent about its own x axis
// (in the solver's aligned frame) by an angle; the bend reading grows 4 units per degree of
// flexion from a per-finger baseline.
struct Glove {
    bool left = true;
    QuatWXYZ hand = axisAngle({0, 0, 1}, 0.5f);
    float bendDeg[5] = {0, 0, 0, 0, 0};
    float baseline[5] = {120, 340, 560, 780, 1000};
    float gyro = 0.0f;

    FingerFrameInput frame(int finger) const
    {
        FingerFrameInput in;
        in.isLeft = left;
        in.fingerIndex = finger;
        in.handQuat = hand;
        // The solver turns a right hand sensor half a turn about z before use.
        const QuatWXYZ aligned = left ? hand : mul(hand, QuatWXYZ{0, 0, 0, 1});
        // Builds the raw sensor value backwards. When the solver multiplies by kFingerAlign on the
        // right, the conjugate cancels and the hand orientation times the bend about x remains.
        in.fingerQuat = mul(mul(aligned, rx(bendDeg[finger] * kDeg)), conj(kFingerAlign));
        // Flexion is negative, so the reading rises as the finger closes: finger 0 at -60 degrees
        // gives 120 + 240 = 360.
        in.bendValue = baseline[finger] - 4.0f * bendDeg[finger];
        in.handGyro = {gyro, 0, 0};
        in.fingerGyro = {gyro, 0, 0};
        return in;
    }
};

struct Hand {
    FingerSolver solvers[5];
    explicit Hand(bool left = true)
    {
        // Mirrors the pose for the right hand. The first and third angles change sign and the
        // second does not, as mirroring across the x direction reverses turns about z and y but
        // keeps those about x.
        const float sign = left ? 1.0f : -1.0f;
        const float pose[5][3] = {{-35, -30, 70}, {-10, 0, 0}, {0, 0, 0}, {10, 0, 0}, {20, 0, 0}};
        for (int f = 0; f < 5; ++f) {
            // Each finger owns three consecutive bones: 30, 33, 36, 39 and 42 start the left
            // fingers, 11, 14, 17, 20 and 23 the right ones.
            solvers[f].firstBone = (left ? 30 : 11) + 3 * f;
            solvers[f].setPoseAngles(true, sign * pose[f][0], true, pose[f][1], true, sign * pose[f][2]);
        }
        solvers[0].setBaseAngles(sign * -40, -20, sign * 70);
    }
    // One frame for all five fingers. The input and the mode must be in place before calculate,
    // and setHandRotation must follow it because it moves the joints calculate has just written.
    void step(const Glove &g, int mode)
    {
        for (int f = 0; f < 5; ++f) {
            FingerSolver &s = solvers[f];
            s.setFrameInput(g.frame(f));
            s.setCalibrationMode(mode);
            s.clearCalibrationMargin();
            s.calculate();
            s.setHandRotation(g.hand);
        }
    }
};

// The panel's finger sequence: restart, hold, thumb sweep, hold, finger sweep to `fingerDeg`,
// hold. The thumb sweeps to -60 degrees.
void calibrate(Hand &hand, Glove &g, float fingerDeg)
{
    // The mode numbers must run in this order. The bends stay in the caller's glove afterwards, so
    // the next frames carry on from a closed hand.
    hand.step(g, 1);
    for (int i = 0; i < 10; ++i)
        hand.step(g, 2);
    // The thumb moves one degree per frame while the other fingers rest; in the next sweep it
    // stays at -60 degrees.
    for (int i = 0; i <= 60; ++i) {
        g.bendDeg[0] = -static_cast<float>(i);
        hand.step(g, 3);
    }
    for (int i = 0; i < 10; ++i)
        hand.step(g, 4);
    for (int i = 0; i <= 100; ++i) {
        for (int f = 1; f < 5; ++f)
            g.bendDeg[f] = fingerDeg * static_cast<float>(i) / 100.0f;
        hand.step(g, 5);
    }
    // A single frame in mode 6 after the sweep is enough for the tests to find the solvers marked
    // as solved.
    hand.step(g, 6);
}

} // namespace

TEST(FingerSolver, BeforeCalibrationOnlyTheSpreadShapesTheFinger)
{
    FingerSolver s;
    s.setStretchAngle(10.0f);
    s.setFistAngle(5.0f);
    const QuatWXYZ hand = axisAngle({0, 1, 0}, 0.3f);
    for (float reading : {0.0f, 500.0f, -80.0f}) {
        FingerFrameInput in;
        in.fingerIndex = 1;
        in.handQuat = hand;
        // The finger sensor is bent by -1 rad and the readings vary, yet the bend must stay
        // exactly 0, since no calibration has been done.
        in.fingerQuat = mul(hand, rx(-1.0f));
        in.bendValue = reading;
        s.setFrameInput(in);
        s.calculate();
        EXPECT_EQ(s.output.bendAngle, 0.0f);
        const QuatWXYZ m{kH, 0, 0, kH};
        // For the left index finger a stretch angle of 10 degrees appears as -10 degrees about z;
        // the fist angle of 5 has no share while the bend is 0.
        const QuatWXYZ spread = axisAngle({0, 0, 1}, -10.0f * kDeg);
        EXPECT_LT(maxDiff(s.output.handOut, mul(hand, m)), 1e-6f);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_LT(maxDiff(s.output.jointOut[k], mul(mul(hand, spread), m)), 1e-6f) << k;
    }
}

TEST(FingerSolver, SpreadFollowsTheBend)
{
    // Left index: stretch 10, fist 5 degrees: -10 open, -5 at -pi, -7.5 at -pi/2.
    const std::pair<float, float> rows[] = {{0.0f, -10.0f}, {-kPi, -5.0f}, {-kPi / 2, -7.5f}};
    for (const auto &row : rows) {
        FingerSolver s;
        s.setStretchAngle(10.0f);
        s.setFistAngle(5.0f);
        FingerFrameInput in;
        in.fingerIndex = 1;
        s.setFrameInput(in);
        // Writes the bend straight into the output and calls only the pose step, so neither the
        // filter nor the calibration can change the value under test.
        s.output.bendAngle = row.first;
        s.solveFingerPose();
        // The first joint is the spread about z, then half the bend about x, then the quarter
        // turn. Taking off the outer two leaves the spread about a tilted axis, which is why z is
        // turned by conj(r1) before the angle is measured. At -pi/2 the spread is halfway between
        // -10 and -5 degrees, so -7.5.
        const QuatWXYZ r1 = rx(row.first / 2.0f);
        const QuatWXYZ spread = mul(conj(r1), mul(s.output.jointOut[0], conj(QuatWXYZ{kH, 0, 0, kH})));
        const Vec3F axis = rotate(conj(r1), {0, 0, 1});
        const float sinHalf = spread[1] * axis[0] + spread[2] * axis[1] + spread[3] * axis[2];
        EXPECT_NEAR(2.0f * std::atan2(sinHalf, spread[0]), row.second * kDeg, 1e-5f) << row.first;
        // The joints split the bend 1/2, 1/2, 1/3.
        const QuatWXYZ j12 = mul(conj(s.output.jointOut[0]), s.output.jointOut[1]);
        const QuatWXYZ j23 = mul(conj(s.output.jointOut[1]), s.output.jointOut[2]);
        const QuatWXYZ m{kH, 0, 0, kH};
        // The quarter turn is part of each joint, so their relative turn is expressed in turned
        // axes; wrapping it in m and its conjugate brings it back to a bend about x.
        EXPECT_LT(maxDiff(mul(mul(m, j12), conj(m)), rx(row.first / 2.0f)), 1e-5f);
        EXPECT_LT(maxDiff(mul(mul(m, j23), conj(m)), rx(row.first / 3.0f)), 1e-5f);
    }
}

TEST(FingerSolver, RightThumbPose)
{
    FingerSolver s;
    s.setPoseAngles(true, 35, true, -30, true, -70);
    FingerFrameInput in;
    in.isLeft = false;
    in.fingerIndex = 0;
    in.handQuat = axisAngle({1, 0, 0}, 0.2f);
    s.setFrameInput(in);
    s.calculate();
    const QuatWXYZ hand = mul(in.handQuat, QuatWXYZ{0, 0, 0, 1});
    // The thumb's three pose angles apply in the order z, x, y, and swapping them would give
    // another rotation. The bend is still 0 here, so the pose alone sets the first joint.
    const QuatWXYZ t = mul(mul(axisAngle({0, 0, 1}, 35 * kDeg), axisAngle({1, 0, 0}, -30 * kDeg)),
                           axisAngle({0, 1, 0}, -70 * kDeg));
    EXPECT_LT(maxDiff(s.output.jointOut[0], mul(mul(hand, t), QuatWXYZ{kH, 0, 0, -kH})), 1e-6f);
}

class FingerSweep : public testing::TestWithParam<bool> {};

TEST_P(FingerSweep, CalibrationSweepAndFist)
{
    const bool left = GetParam();
    Hand hand(left);
    Glove g;
    g.left = left;
    calibrate(hand, g, -95.0f);
    for (int f = 0; f < 5; ++f) {
        const FingerSolver &s = hand.solvers[f];
        SCOPED_TRACE(f);
        EXPECT_TRUE(s.solved);
        EXPECT_EQ(s.calibrationState, 2);
        // The glove gives 4 units per degree, which is 4 * 57.29578 = 229.18 per radian, negative
        // because the reading rises while the angle falls.
        EXPECT_NEAR(s.calibration.slope, -4.0f / kDeg, 0.5f);  // -229.18 units per radian
        EXPECT_NEAR(s.calibration.valueBaseline, g.baseline[f], 1e-3f);
        EXPECT_NEAR(s.calibration.stretchAngle, 10.0f * kDeg, 1e-6f);
        // The thumb is left out: the blend map and the save flag are checked just for the four
        // fingers swept in mode 5.
        if (f > 0) {
            EXPECT_TRUE(s.blendMapOk);
            EXPECT_TRUE(s.needsSave);
            EXPECT_EQ(s.calibration.blendCount, 5);
            ASSERT_EQ(s.calibration.blendAngles.size(), 5u);
            EXPECT_NEAR(s.calibration.blendAngles[4], -95.0f * kDeg, 1e-3f);
        }
    }
    float thumbPose[3];
    hand.solvers[0].getPoseAngles(thumbPose);
    // The constructor gave the thumb a third pose angle of 70 degrees, negated on the right hand,
    // and the calibration must leave that as it was.
    EXPECT_NEAR(thumbPose[2], (left ? 70.0f : -70.0f) * kDeg, 1e-6f);

    // Open the hand, then close a fist: every finger follows its sensor and reading.
    for (int i = 0; i <= 50; ++i) {
        // Starts at the angles where the calibration ended, -60 for the thumb and -95 for the
        // others, so the filter sees no jump as the hand opens.
        for (int f = 0; f < 5; ++f)
            g.bendDeg[f] = (f == 0 ? -60.0f : -95.0f) * (1.0f - static_cast<float>(i) / 50.0f);
        hand.step(g, 0);
    }
    for (int f = 0; f < 5; ++f)
        EXPECT_NEAR(hand.solvers[f].output.bendAngle, 0.0f, 2.0f * kDeg) << f;
    // From here on the gyros report motion, which makes the filter add process noise and give the
    // readings more weight; zero gyros add none.
    g.gyro = 0.5f;
    for (int i = 0; i <= 60; ++i) {
        for (int f = 0; f < 5; ++f)
            g.bendDeg[f] = (f == 0 ? -50.0f : -90.0f) * static_cast<float>(i) / 60.0f;
        hand.step(g, 0);
    }
    const QuatWXYZ m{kH, 0, 0, left ? kH : -kH};
    for (int f = 0; f < 5; ++f) {
        const FingerSolver &s = hand.solvers[f];
        SCOPED_TRACE(f);
        const float b = s.output.bendAngle;
        EXPECT_NEAR(b, (f == 0 ? -50.0f : -90.0f) * kDeg, 2.0f * kDeg);
        EXPECT_LE(b, FingerSolver::kMaxBend);
        EXPECT_GE(b, FingerSolver::kMinBend);
        // Each joint bends about x, by its share of the bend, within the bend limits.
        const float share[3] = {f == 0 ? b / 6 : b / 2, f == 0 ? b / 3 : b / 2, f == 0 ? b / 2 : b / 3};
        // Starts at 1 because each turn is measured against the joint before. At a bend of -90
        // degrees the shares are -45, -45 and -30; for the thumb at -50 they are about -8.3, -16.7
        // and -25.
        for (size_t k = 1; k < 3; ++k) {
            const QuatWXYZ rel = mul(mul(m, mul(conj(s.output.jointOut[k - 1]), s.output.jointOut[k])), conj(m));
            EXPECT_LT(maxDiff(rel, rx(share[k])), 1e-4f) << k;
            EXPECT_LT(share[k], 0.0f);
            EXPECT_GE(share[k], FingerSolver::kMinBend);
        }
        for (const auto &q : s.output.jointOut)
            EXPECT_TRUE(finiteQuat(q));
    }
}

INSTANTIATE_TEST_SUITE_P(Hands, FingerSweep, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool> &i) { return i.param ? "Left" : "Right"; });

TEST(FingerSolver, ShortSweepIsSolvedButNotSaved)
{
    Hand hand;
    Glove g;
    // A sweep to -39 degrees stops just short of the map point near -40, so the map ends up with
    // two points: enough to solve, too few to be accepted or saved.
    calibrate(hand, g, -39.0f);
    const FingerSolver &s = hand.solvers[2];
    EXPECT_TRUE(s.solved);
    EXPECT_FALSE(s.blendMapOk);
    EXPECT_FALSE(s.needsSave);
    EXPECT_EQ(s.calibration.blendCount, 2);
    // Restart during a running filter: not solved again, bend output 0.
    hand.step(g, 1);
    // Mode 1 drops the solved state and the map together, so the bend reads 0 at once instead of
    // keeping its last filtered value.
    EXPECT_FALSE(hand.solvers[2].solved);
    EXPECT_EQ(hand.solvers[2].output.bendAngle, 0.0f);
    EXPECT_TRUE(hand.solvers[2].calibration.blendAngles.empty());
}

TEST(FingerSolver, BlendMapLookup)
{
    FingerSolver s;
    // Reading grows with flexion: interpolate between points, extrapolate beyond them.
    s.calibration.blendAngles = {0.0f, -0.5f, -1.0f};
    s.calibration.blendValues = {0.0f, 100.0f, 300.0f};
    s.calibration.blendCount = 3;
    // A reading of 50 is halfway between 0 and 100, so the angle is half of -0.5. For 200 the
    // second section gives -0.5 - 0.5 * 100 / 200 = -0.75.
    EXPECT_NEAR(s.blendMapLookup(50.0f), -0.25f, 1e-6f);
    EXPECT_NEAR(s.blendMapLookup(200.0f), -0.75f, 1e-6f);
    // Beyond the ends the nearest section is extended: 400 gives -0.5 - 0.5 * 300 / 200 = -1.25,
    // and -100 gives +0.5. The lookup itself does not clamp to the bend limits.
    EXPECT_NEAR(s.blendMapLookup(400.0f), -1.25f, 1e-6f);
    EXPECT_NEAR(s.blendMapLookup(-100.0f), 0.5f, 1e-6f);
    // A falling map holds the point's angle, and 0 below the first value.
    s.calibration.blendAngles = {0.0f, 0.5f};
    s.calibration.blendValues = {0.0f, 100.0f};
    s.calibration.blendCount = 2;
    EXPECT_EQ(s.blendMapLookup(-5.0f), 0.0f);
    EXPECT_EQ(s.blendMapLookup(50.0f), 0.0f);
    EXPECT_EQ(s.blendMapLookup(150.0f), 0.5f);
    // A count larger than the lists, or an empty map, reads no further than the lists.
    s.calibration.blendCount = 40;
    // blendCount is stored apart from the lists and may disagree with them, so the lookup has to
    // respect the list sizes as well.
    EXPECT_EQ(s.blendMapLookup(150.0f), 0.5f);
    s.calibration.blendAngles.clear();
    // Only the angles are emptied while the values still hold two points, so the shorter list has
    // to decide.
    EXPECT_EQ(s.blendMapLookup(150.0f), 0.0f);
}

TEST(FingerSolver, BuildBlendMapSections)
{
    FingerSolver s;
    // A clean sweep of 96 samples, one degree and 4 units apart. The tolerance of 1.01 degrees
    // below lets each map point fall one sample to either side.
    for (int i = 0; i <= 95; ++i) {
        s.calibrationAngles.push_back(-static_cast<float>(i) * kDeg);
        s.calibrationValues.push_back(4.0f * static_cast<float>(i));
    }
    EXPECT_TRUE(s.buildBlendMap());
    ASSERT_EQ(s.calibration.blendCount, 5);
    const float expectedDeg[5] = {0, -20, -40, -60, -95};
    for (size_t k = 0; k < 5; ++k)
        EXPECT_NEAR(s.calibration.blendAngles[k] / kDeg, expectedDeg[k], 1.01f) << k;
}

TEST(FingerSolver, FilterNoiseAndClamps)
{
    FingerSolver s;
    FingerFrameInput in;
    s.setFrameInput(in);
    s.variance = 1e-4f;
    s.predictVariance();
    EXPECT_EQ(s.priorVariance, 1e-4f);  // still hands: no process noise
    s.input.handGyro = {0.05f, 0, 0};
    s.input.fingerGyro = {0, 0.05f, 0};
    s.predictVariance();
    EXPECT_NEAR(s.processNoise, FingerSolver::kBaseProcessNoise, 1e-9f);
    s.input.handGyro = {0.1f, 0, 0};
    s.input.fingerGyro = {0.1f, 0, 0};
    s.predictVariance();
    // Doubling both gyro rates from 0.05 to 0.1 multiplies the noise by 8, which is 2 cubed, so
    // fast motion loosens the filter sharply.
    EXPECT_NEAR(s.processNoise, 8.0f * FingerSolver::kBaseProcessNoise, 1e-8f);

    // A reading that maps above 10 degrees gives exactly the limit.
    s.calibration.valueBaseline = 0.0f;
    s.calibration.bendValue = -100.0f;  // slope -229: +0.44 rad
    EXPECT_EQ(s.sensorBendAngle(), FingerSolver::kMaxBend);
    s.calibration.bendValue = 5000.0f;
    // 5000 / -229.18 is about -21.8 rad, far past the flexion limit, so the result is the limit
    // itself.
    EXPECT_EQ(s.sensorBendAngle(), FingerSolver::kMinBend);
    // A slope of 0 cannot be divided by; the sensor angle is then 0 and not an infinity clamped to
    // a limit.
    s.calibration.slope = 0.0f;
    EXPECT_EQ(s.sensorBendAngle(), 0.0f);

    // A frame identical to the last one: the prior equals the last bend; the gain pulls the bend
    // towards the reading's angle (0 here).
    FingerSolver t;
    t.setFrameInput(in);
    // This first run stores the frame as the previous one, so the second run with the same input
    // sees no motion between them. The filter state is set by hand in between, as the first run
    // would otherwise overwrite it.
    t.calculate();
    t.solved = true;
    t.bend = -0.5f;
    t.variance = 1e-3f;
    t.setFrameInput(in);
    t.calculate();
    EXPECT_NEAR(t.priorBend, -0.5f, 1e-6f);
    EXPECT_GT(t.bend, -0.5f);
    EXPECT_LT(t.bend, 0.0f);

    // A bend held at the flexion limit stays there when nothing moves.
    t.bend = FingerSolver::kMinBend;
    EXPECT_NEAR(t.propagateBend(), FingerSolver::kMinBend, 1e-4f);
    // -3.5 rad lies past -pi and is the same rotation as about +2.78. The bend has to stay on its
    // own turn, or a tightly closed finger would flip to the open side.
    t.bend = -3.5f;
    EXPECT_NEAR(t.propagateBend(), -3.5f, 1e-4f);
}

TEST(FingerSolver, RestoredCalibrationStartsTheFilter)
{
    FingerSolver s;
    s.firstBone = 36;
    s.calibration.valueBaseline = 100.0f;
    s.calibration.blendAngles = {0.0f, -1.0f};
    s.calibration.blendValues = {0.0f, 229.0f};
    s.calibration.blendCount = 2;
    // The calibration is filled in as if loaded, with no sweep. One calculate must start the
    // filter and leave the state at 3. The reading lies 114.5 above the baseline, half of 229, so
    // the map gives -0.5 rad.
    s.calibrationState = 3;
    FingerFrameInput in;
    in.bendValue = 100.0f + 114.5f;
    s.setFrameInput(in);
    s.calculate();
    EXPECT_TRUE(s.solved);
    EXPECT_EQ(s.calibrationState, 3);
    EXPECT_LT(s.output.bendAngle, -0.2f);
}

TEST(FingerSolver, DegenerateInputGivesNoNonNumbers)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int finger = 0; finger < 5; ++finger) {
        for (bool left : {true, false}) {
            FingerSolver s;
            s.firstBone = 60;  // out of the name table: named by nothing
            s.solved = true;
            s.calibration.blendAngles = {0.0f, -1.0f};
            // Two points with the same value make a section of zero width, so interpolating across
            // it would divide by zero.
            s.calibration.blendValues = {0.0f, 0.0f};  // flat map
            s.calibration.blendCount = 2;
            FingerFrameInput bad;
            bad.isLeft = left;
            bad.fingerIndex = finger;
            // The last entry is finite, but 1e30 squared overflows a float, so its length becomes
            // infinite; checking the components alone would let it through.
            const QuatWXYZ quats[] = {{nan, 0, 0, 0}, {0, 0, 0, 0}, {inf, 1, 0, 0}, {1e30f, 1e30f, 0, 0}};
            for (int i = 0; i < 40; ++i) {
                bad.handQuat = quats[i % 4];
                // Shifted by one against the hand, so the two sensors have different faults in the
                // same frame.
                bad.fingerQuat = quats[(i + 1) % 4];
                bad.bendValue = i % 2 ? nan : 1e30f;
                bad.handGyro = {i % 3 ? inf : 1e30f, nan, 0};
                s.setFrameInput(bad);
                // The first 20 frames use the sweep mode, 3 for the thumb and 5 for the others, so
                // broken samples may be collected; mode 6 then has to finish a calibration from
                // them.
                s.setCalibrationMode(i < 20 ? 5 - (finger == 0 ? 2 : 0) : 6);
                s.calculate();
                s.setHandRotation(i % 5 ? QuatWXYZ{nan, 0, 0, 0} : kIdentityQuat);
                ASSERT_TRUE(std::isfinite(s.output.bendAngle)) << i;
                ASSERT_TRUE(finiteQuat(s.output.handOut)) << i;
                for (const auto &q : s.output.jointOut)
                    ASSERT_TRUE(finiteQuat(q)) << i;
            }
        }
    }
}

TEST(FingerSolver, GlovesOfflineIdentityInput)
{
    // Identity sensors and no spread: after the hand rotation the joints are the hand's rotation.
    for (int finger = 1; finger < 5; ++finger) {
        FingerSolver s;
        FingerFrameInput in;
        in.fingerIndex = finger;
        s.setFrameInput(in);
        s.calculate();
        // calculate leaves the hand and the joints at the same quarter turn. Setting the hand to
        // identity takes that turn off the joints too, so they must come out as identity.
        s.setHandRotation(kIdentityQuat);
        for (const auto &q : s.output.jointOut)
            EXPECT_LT(maxDiff(q, kIdentityQuat), 1e-6f) << finger;
    }
}

TEST(FingerSolver, FingerValueWords)
{
    const float v = -123.25f;
    uint32_t w;
    std::memcpy(&w, &v, sizeof w);
    // The word is the float's bit pattern, not a number to convert, so the result is exact;
    // 0x7fc00000 is a quiet NaN and passes through as one, which leaves filtering to the user of
    // the value.
    EXPECT_EQ(fingerValueFromWord(w), v);
    EXPECT_TRUE(std::isnan(fingerValueFromWord(0x7fc00000u)));
}
