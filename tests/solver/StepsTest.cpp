// Single solver steps driven directly, from the worked examples.
#include "SolverFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace solvertest;
using namespace solvervec;

// Drives single solver steps or short runs of frames and checks them against values worked out by
// hand. Most tests begin from Standing, a solver that has already run its reset frame on the
// default body, then overwrite the solver's members and call one step directly. Others start from
// a bare solver or run whole frames through calculate to follow a reset, a jump or a request.
// Since the steps share the solver's members, a test has to set whatever an earlier step of the
// frame would have left there. In paired members, index 0 is the left foot and 1 the right.
TEST(SolverSteps, StandardPoseTable)
{
    StandardPoseTable t{};
    fillStandardPoseTable(t, 6.0f);
    const float d = 3.14159265f / 180.0f;
    // A quaternion holds half the angle, so a turn of 6 degrees about x appears as the cosine and
    // sine of 3 degrees. Entry 15 is turned by 5 degrees, hence 2.5.
    EXPECT_NEAR(t[16][0], std::cos(3 * d), 1e-6f);
    EXPECT_NEAR(t[16][1], std::sin(3 * d), 1e-6f);
    EXPECT_NEAR(t[15][0], std::cos(2.5f * d), 1e-6f);
    EXPECT_NEAR(t[15][1], std::sin(2.5f * d), 1e-6f);
    EXPECT_EQ(t[0], kIdentityQuat);
    EXPECT_NEAR(t[8][2], -0.70710678f, 1e-6f);
    EXPECT_NEAR(t[14][2], 0.70710678f, 1e-6f);
    // The shared table is the default one.
    EXPECT_EQ(standardPoseQuats()[16], t[16]);
}

TEST(SolverSteps, IntakeBorrowsOrientationsAndLeversSkipTheFeet)
{
    Standing s;
    const QuatWXYZ a = axisAngle({1, 0, 0}, 0.3f);
    const QuatWXYZ b = axisAngle({0, 1, 0}, 0.2f);
    // Foot and toe get different orientations on purpose. The toe must end up with the foot's, and
    // the spine segments L3 and T8 with that of T12, whatever their own inputs say.
    s.in[Seg::LeftFoot].orientation = a;
    s.in[Seg::LeftToe].orientation = b;
    s.in[Seg::T12].orientation = b;
    s.solver.takeSegmentInput(s.in);
    EXPECT_EQ(s.solver.segments[Seg::LeftToe].orientation, a);
    EXPECT_EQ(s.solver.segments[Seg::L3].orientation, b);
    EXPECT_EQ(s.solver.segments[Seg::T8].orientation, b);
    s.solver.computeSensorLevers();
    EXPECT_EQ(s.solver.segments[Seg::LeftFoot].sensorLever, kZeroVec3);
    EXPECT_EQ(s.solver.segments[Seg::RightFoot].sensorLever, kZeroVec3);
    // A limb's lever points the sensor radius below the sensor.
    EXPECT_NEAR(norm(s.solver.segments[Seg::LeftUpperLeg].sensorLever), s.solver.thighRadius, 1e-6f);
    EXPECT_NEAR(s.solver.thighRadius, 0.086845f, 1e-6f);
}

TEST(SolverSteps, AirborneDetection)
{
    struct Row {
        float left;
        float right;
        bool airborne;
    };
    // Both feet rise in each row. 2 mm and 1 mm per frame count as leaving the ground, while 1 mm
    // for both, the standing limit, does not.
    const Row rows[] = {{0.002f, 0.001f, true}, {0.001f, 0.001f, false}, {0.0009f, 0.0009f, false}};
    for (const Row &r : rows) {
        // Each row needs a new solver, because the airborne state holds until a foot has contact
        // and would leak into the next row.
        BodyPoseSolver solver;
        for (int i = 0; i < 5; ++i) {
            solver.footDisplacement[0] = {0, 0, r.left};
            solver.footDisplacement[1] = {0, 0, r.right};
            solver.detectAirborne();
        }
        EXPECT_EQ(solver.airborne, r.airborne) << r.left << " " << r.right;
        if (solver.airborne) {
            // Still airborne while the feet stop rising and nothing touches down...
            solver.footDisplacement[0] = kZeroVec3;
            solver.footDisplacement[1] = kZeroVec3;
            for (int i = 0; i < 5; ++i)
                solver.detectAirborne();
            EXPECT_TRUE(solver.airborne);
            // ...until one foot has contact.
            solver.footContact[1] = 1;
            solver.detectAirborne();
            EXPECT_FALSE(solver.airborne);
        }
    }
}

TEST(SolverSteps, FootContactTies)
{
    Standing s;
    BodyPoseSolver &solver = s.solver;
    // Both feet at the same lowest height, no step events, not airborne: the left foot, kind 4.
    for (int f = 0; f < 2; ++f) {
        solver.footContact[f] = 0;
        solver.footHold[f] = 5;
        solver.stepEvent[f] = 0;
    }
    solver.segments[Seg::LeftToe].contactEnable = 0;
    solver.segments[Seg::RightToe].contactEnable = 0;
    for (int f = 0; f < 2; ++f) {
        solver.segments[f == 0 ? Seg::LeftToe : Seg::RightToe].worldPosition = {0, 0, 0.1f};
        // The heel is the lowest point of each foot, at 0.08. That is above the 0.05 limit, so
        // neither foot counts as low and the choice falls to the comparison between the feet.
        solver.heelWorld[f] = {0, 0, 0.08f};
        for (auto &p : solver.soleWorld[f])
            p = {0, 0, 0.09f};
    }
    solver.detectFootContacts();
    EXPECT_EQ(solver.footContact[0], 1);
    EXPECT_EQ(solver.footContactKind[0], 4);
    EXPECT_EQ(solver.footContact[1], 0);

    // A lowest height of exactly 0.05 is not low; the heel wins a tie with a later sole point.
    float h[7] = {0.06f, 0.04f, 0.04f, 0.07f, 0.07f, 0.07f, 0.07f};
    EXPECT_EQ(BodyPoseSolver::lowestIndex(h), 1);
}

TEST(SolverSteps, ToeBendFromTheWorkedExample)
{
    Standing s;
    std::vector<boneOutput> out = s.out;
    boneOutput &toe = out[Seg::LeftToe];
    toe.position = {0.0f, 0.0f, 0.02f};
    toe.length = 0.05f;
    toe.globalRotation = kIdentityQuat;
    // The offset is 0.05 long, since 0.04 and 0.03 are the legs of a right triangle, and so agrees
    // with the length set above.
    toe.localBoneOffset = {0.0f, -0.04f, -0.03f};  // tip at z = -0.01
    s.solver.correctOutputToes(out);
    // The tip reaches the floor when it hangs 0.02 below the joint, at a cosine of 0.02 / 0.05 =
    // 0.4. It now hangs 0.03 below, a cosine of 0.6. The difference between the two angles is the
    // bend.
    const float theta = std::acos(0.4f) - std::acos(0.6f);
    EXPECT_NEAR(theta, 0.23198f, 1e-5f);
    EXPECT_NEAR(out[Seg::LeftToe].globalRotation[0], std::cos(theta / 2), 1e-6f);
    // The sign is negative because a negative turn about x lifts a tip that points towards
    // negative y.
    EXPECT_NEAR(out[Seg::LeftToe].globalRotation[1], -std::sin(theta / 2), 1e-6f);
    // A toe far below the floor is not bent.
    out[Seg::LeftToe].position = {0.0f, 0.0f, -0.2f};
    out[Seg::LeftToe].globalRotation = kIdentityQuat;
    s.solver.correctOutputToes(out);
    EXPECT_EQ(out[Seg::LeftToe].globalRotation, kIdentityQuat);
}

TEST(SolverSteps, GeometryFromTheShoulderOffset)
{
    BodyPoseSolver solver;
    solver.shoulderOffset = {0.15f, 0.02f, 0.05f};
    std::vector<SegmentDefinition> in = defaultBody().defs;
    // No frame has run on this solver, so the test fills the pose table itself before the geometry
    // is set up.
    fillStandardPoseTable(solver.standardPose, 6.0f);
    solver.setupGeometry(in);
    EXPECT_EQ(solver.neckToShoulder[0], (Vec3F{0.15f, 0.02f, 0.05f}));
    // One offset serves both shoulders: the right one is the left one mirrored in x.
    EXPECT_EQ(solver.neckToShoulder[1], (Vec3F{-0.15f, 0.02f, 0.05f}));
    // The heel point lies straight below the ankle at the floor.
    EXPECT_NEAR(solver.referenceHeel[0][2], -0.105f, 1e-6f);
}

TEST(SolverSteps, ResetTwiceEqualsOnce)
{
    Standing a;
    Standing b;
    b.solver.requestReset();
    b.solver.calculate(b.in, b.out);
    // Positions are compared exactly: the second reset sees the same input, so any difference
    // would be state left over from the frame before it.
    for (int i = 0; i < 23; ++i)
        EXPECT_EQ(a.out[static_cast<size_t>(i)].position, b.out[static_cast<size_t>(i)].position) << i;
    for (int s = 0; s < kTrackedSensorCount; ++s)
        EXPECT_EQ(b.solver.pointFilters[2].velocity(s), 0.0f);
}

TEST(SolverSteps, MountingChangeResets)
{
    Standing s;
    for (int i = 0; i < 5; ++i)
        s.solver.calculate(s.in, s.out);
    s.solver.segments[Seg::LeftToe].bodyPosition[0] += 0.3f;  // disturb the body frame
    // The solver remembers the left thigh's mounting from frame to frame, and a different one
    // triggers a reset within the same call.
    s.in[Seg::LeftUpperLeg].inverseMounting = axisAngle({0, 0, 1}, 0.1f);
    s.solver.calculate(s.in, s.out);
    // The reset undoes the 0.3 shift. The left foot stands half the hip width to the side, 0.19 /
    // 2 = 0.095.
    EXPECT_NEAR(s.solver.segments[Seg::LeftToe].bodyPosition[0], 0.095f, 1e-6f);
    EXPECT_EQ(s.solver.lastInverseMounting, s.in[Seg::LeftUpperLeg].inverseMounting);
}

TEST(SolverSteps, OriginRules)
{
    {
        Standing s;
        s.solver.setOriginOffset(1.0f, 2.0f, 0.0f);
        s.solver.requestBackToOrigin();
        s.solver.calculate(s.in, s.out);
        EXPECT_NEAR(s.out[Seg::Pelvis].position[0], 1.0f, 1e-4f);
        EXPECT_NEAR(s.out[Seg::Pelvis].position[1], 2.0f, 1e-4f);
        // The request is used up by one frame; a later return to the origin needs a new one.
        EXPECT_FALSE(s.solver.backToOriginRequested);
    }
    {
        Standing s;
        s.solver.setCaptureMode(1);
        for (int i = 0; i < 10; ++i) {
            s.solver.calculate(s.in, s.out);
            EXPECT_NEAR(s.out[Seg::Pelvis].position[0], 0.0f, 1e-4f);
            EXPECT_NEAR(s.out[Seg::Pelvis].position[1], 0.0f, 1e-4f);
            // This is the solver's default leg length, not the hip height of the default body,
            // which is 0.105 + 0.3674 + 0.4434 = 0.9158.
            EXPECT_NEAR(s.out[Seg::Pelvis].position[2], 0.94f, 1e-4f);
        }
    }
}

TEST(SolverSteps, SettersAndDefaults)
{
    BodyPoseSolver solver;
    EXPECT_FLOAT_EQ(solver.legLength(), 0.94f);
    solver.setLegLength(0.9f);
    EXPECT_FLOAT_EQ(solver.getLegLength(), 0.9f);
    ifDerivation d;
    d.leftSupport = true;
    solver.setDerivation(d);
    ifDerivation back;
    solver.getDerivation(back);
    EXPECT_TRUE(back.leftSupport);
    EXPECT_FALSE(solver.hasNewBoneLengths());
    // The translation mode changes nothing in the pose.
    Standing a;
    Standing b;
    b.solver.setTranslationMode(2);
    for (int i = 0; i < 5; ++i) {
        a.solver.calculate(a.in, a.out);
        b.solver.calculate(b.in, b.out);
    }
    // The heads must match exactly, with no tolerance for the mode.
    EXPECT_EQ(a.out[Seg::Head].position, b.out[Seg::Head].position);
}

TEST(SolverSteps, LimbCalibrationSubstitutesIdentityInputs)
{
    Standing s;
    CaliPoseQuats a;
    CaliPoseQuats b;
    // Arms hanging slightly forward in pose A, raised sideways in pose B; the left forearm is the
    // same in both poses and stays uncalibrated.
    for (int k = 1; k <= 3; ++k)
        a.quats[static_cast<size_t>(k)] = axisAngle({1, 0, 0}, -0.3f);
    // Entry 0 is the chest and entry k + 1 belongs to limb k. The left arm turns the opposite way
    // about y because it is raised on the other side.
    b.quats[1] = axisAngle({0, 1, 0}, 1.2f);
    b.quats[2] = axisAngle({0, 1, 0}, 1.2f);
    b.quats[3] = axisAngle({0, 1, 0}, -1.2f);
    a.quats[4] = b.quats[4];
    s.solver.calibrateLimbAxes(true, a, b);
    EXPECT_TRUE(s.solver.limbCalibrated[0]);
    EXPECT_TRUE(s.solver.limbCalibrated[1]);
    EXPECT_TRUE(s.solver.limbCalibrated[2]);
    EXPECT_FALSE(s.solver.limbCalibrated[3]);
    // Until a calibrated limb's sensor sends something else, its identity input hangs the arm.
    std::vector<SegmentDefinition> in = s.in;
    // The call works on a copy, so the inputs used for the frames below stay as they were.
    s.solver.substituteIdentityLimbInputs(in);
    for (int seg : {Seg::RightUpperArm, Seg::RightForeArm, Seg::LeftUpperArm}) {
        // The pair 0.7071 and -0.7071 is a turn of -90 degrees about x.
        EXPECT_NEAR(in[static_cast<size_t>(seg)].orientation[0], 0.70710677f, 1e-6f) << seg;
        EXPECT_NEAR(in[static_cast<size_t>(seg)].orientation[1], -0.70710677f, 1e-6f) << seg;
    }
    EXPECT_EQ(in[Seg::LeftForeArm].orientation, kIdentityQuat);
    // Disabling clears every limb.
    s.solver.calibrateLimbAxes(false, a, b);
    for (bool c : s.solver.limbCalibrated)
        EXPECT_FALSE(c);
    // A zero chest quaternion clears them too.
    CaliPoseQuats zero;
    zero.quats[0] = {0, 0, 0, 0};
    s.solver.calibrateLimbAxes(true, zero, b);
    for (bool c : s.solver.limbCalibrated)
        EXPECT_FALSE(c);
    // Frames with a calibration correct the arm's twist and never produce non-numbers.
    s.solver.calibrateLimbAxes(true, a, b);
    Standing plain;
    bool corrected = false;
    for (int i = 0; i < 20; ++i) {
        // Both solvers get the same arm movement, rising by 0.05 rad per frame to 1 rad, and only
        // one has a calibration. Any difference in the upper arm therefore comes from the
        // correction.
        for (Standing *run : {&s, &plain}) {
            setOrientation(run->in[Seg::RightUpperArm], axisAngle({0, 1, 0}, 0.05f * static_cast<float>(i + 1)));
            run->solver.calculate(run->in, run->out);
            for (const boneOutput &o : run->out)
                ASSERT_TRUE(finite(o.globalRotation));
        }
        // One frame with a clear difference is enough; the correction need not show in each of
        // them.
        corrected = corrected || quatDistance(s.out[Seg::RightUpperArm].globalRotation,
                                              plain.out[Seg::RightUpperArm].globalRotation) > 1e-3f;
    }
    EXPECT_TRUE(corrected);
}

TEST(SolverSteps, StandingFootIsTheOneThatMovedLess)
{
    struct Row {
        float dL;
        float dR;
        bool right;
    };
    // The foot with the shorter displacement stands, and a tie goes to the left.
    const Row rows[] = {{0.002f, 0.001f, true}, {0.001f, 0.002f, false}, {0.001f, 0.001f, false}};
    for (const Row &r : rows) {
        Standing s;
        s.solver.segments[Seg::LeftToe].contactEnable = 0;
        s.solver.segments[Seg::RightToe].contactEnable = 0;
        // The displacements point along different axes, so the test passes only if their lengths
        // are compared, not a single coordinate.
        s.solver.footDisplacement[0] = {r.dL, 0.0f, 0.0f};
        s.solver.footDisplacement[1] = {0.0f, r.dR, 0.0f};
        s.solver.airborne = false;
        s.solver.placeBody();
        EXPECT_EQ(s.solver.derivation.rightSupport, r.right) << r.dL << " " << r.dR;
        EXPECT_EQ(s.solver.derivation.leftSupport, !r.right) << r.dL << " " << r.dR;
        // Whichever foot stands, the lowest point of the body is on the floor.
        float lowest = 1e9f;
        for (int f = 0; f < 2; ++f) {
            float h[7];
            s.solver.bodyCandidateHeights(f, h);
            lowest = std::min(lowest, h[BodyPoseSolver::lowestIndex(h)]);
        }
        EXPECT_NEAR(lowest, 0.0f, 1e-6f);
    }
}

TEST(SolverSteps, AirborneGroundingNamesTheGroundedFoot)
{
    struct Row {
        const char *name;
        Vec3F left;        // foot displacements of the frame; the shorter one is followed
        Vec3F right;
        bool bentRight;    // the right knee bent back: the right foot is the higher one
        bool rightBefore;  // support flags before the frame
        bool rightAfter;
    };
    // In both rows the support flags before the step name the other foot, so a step that leaves
    // them untouched fails. In the first row the feet are level and the left foot had support, yet
    // the right foot, which is followed, must take over.
    const Row rows[] = {
        {"RightSinksTie", {0.02f, 0.0f, 0.0f}, {0.0f, 0.0f, -0.01f}, false, false, true},
        {"LeftSinksLower", {0.0f, 0.0f, -0.01f}, {0.02f, 0.0f, 0.0f}, true, true, false},
    };
    for (const Row &r : rows) {
        Standing s;
        BodyPoseSolver &solver = s.solver;
        if (r.bentRight)
            solver.segments[Seg::RightLowerLeg].orientation = axisAngle({1, 0, 0}, 0.5f);
        ifDerivation before;
        before.leftSupport = !r.rightBefore;
        before.rightSupport = r.rightBefore;
        solver.setDerivation(before);
        solver.airborne = true;
        solver.footDisplacement[0] = r.left;
        solver.footDisplacement[1] = r.right;
        solver.placeBody();
        EXPECT_EQ(solver.derivation.rightSupport, r.rightAfter) << r.name;
        EXPECT_EQ(solver.derivation.leftSupport, !r.rightAfter) << r.name;
        float h[7];
        solver.bodyCandidateHeights(r.rightAfter ? 1 : 0, h);
        // The height is measured on the foot the flags now name, so the flags and the placement
        // have to agree.
        EXPECT_NEAR(h[BodyPoseSolver::lowestIndex(h)], 0.0f, 1e-6f) << r.name;
    }
}

TEST(SolverSteps, ChainUpdatesKeepTheAnchor)
{
    Standing s;
    BodyPoseSolver &solver = s.solver;
    for (auto &seg : solver.segments)
        seg.orientation = axisAngle({0.3f, 0.5f, 0.81240384f}, 0.4f);
    // The foot points must be rebuilt after the orientations change; otherwise the heel and sole
    // anchors would still belong to the old pose.
    solver.updateFootPoints();
    for (int f = 0; f < 2; ++f) {
        // Point 0 is the toe joint, 1 the heel and 2 to 6 the sole points, the same order as the
        // candidate heights. Each round starts from the placement of the round before.
        for (int k = 0; k < 7; ++k) {
            const Vec3F anchor = k == 0 ? solver.segments[f == 0 ? Seg::LeftToe : Seg::RightToe].bodyPosition
                                 : k == 1 ? solver.heelBody[f]
                                          : solver.soleBody[f][k - 2];
            solver.placeFromPoint(f, k);
            const Vec3F after = k == 0 ? solver.segments[f == 0 ? Seg::LeftToe : Seg::RightToe].bodyPosition
                                : k == 1 ? solver.heelBody[f]
                                         : solver.soleBody[f][k - 2];
            EXPECT_EQ(anchor, after) << f << " " << k;
            const Vec3F hips = sub(solver.segments[Seg::RightUpperLeg].bodyPosition,
                                   solver.segments[Seg::LeftUpperLeg].bodyPosition);
            // The pelvis lies midway between the hips and its bone vector reaches to the right
            // one, so the vector from left to right hip is twice as long.
            const Vec3F twice = scale(solver.segments[Seg::Pelvis].boneVector, 2.0f);
            EXPECT_LT(norm(sub(hips, twice)), 1e-6f);
        }
    }
}

TEST(SolverSteps, WorldLinearAcceleration)
{
    Standing s;
    SegmentDefinition d = s.in[Seg::Head];
    const QuatWXYZ q = axisAngle({0, 1, 0}, 0.7f);
    setOrientation(d, q);
    // The step takes the orientation from the solver's own segment, so it has to match the one
    // used to build the reading.
    s.solver.segments[Seg::Head].orientation = q;
    // At rest: gravity only, nothing left.
    const Vec3F rest = s.solver.worldLinearAcceleration(d, Seg::Head);
    EXPECT_LT(norm(rest), 1e-5f);
    // A zero reading is not gravity-compensated.
    d.accel = kZeroVec3;
    // Subtracting gravity from a zero reading would invent a fall of 1 g, so it must stay zero.
    EXPECT_EQ(s.solver.worldLinearAcceleration(d, Seg::Head), kZeroVec3);
    // 0.1 g along the world x axis.
    d.accel = add(rotateInverse(q, {0.0f, 0.0f, 1.0f}), rotateInverse(q, {0.1f, 0.0f, 0.0f}));
    const Vec3F a = s.solver.worldLinearAcceleration(d, Seg::Head);
    // 0.1 g is 0.980665 m/s2, with g taken as 9.80665.
    EXPECT_NEAR(a[0], 0.980665f, 1e-4f);
    EXPECT_NEAR(a[1], 0.0f, 1e-4f);
    EXPECT_NEAR(a[2], 0.0f, 1e-4f);
}

TEST(SolverSteps, FootReportsMoveOnlyReportingFeet)
{
    Standing s;
    // The first report after a reset gives no jump.
    s.in[Seg::LeftToe].footReportB = {0.5f, 0.5f, 0.5f};
    s.in[Seg::LeftToe].footCondition = 3;
    s.in[Seg::RightToe].footCondition = -1;
    s.in[Seg::RightToe].footReportB = {0.2f, 0.0f, 0.0f};
    s.solver.takeSegmentInput(s.in);
    s.solver.prepareFootReports(s.in);
    EXPECT_EQ(s.solver.footDisplacement[0], kZeroVec3);
    EXPECT_EQ(s.solver.segments[Seg::LeftToe].contactEnable, 0);
    EXPECT_EQ(s.solver.segments[Seg::RightToe].contactEnable, 1);
    // Previous reports are set by hand so that each foot has moved 0.1 along x. Both feet move
    // equally, so only the condition, 3 against -1, decides whose track follows.
    s.solver.segments[Seg::LeftToe].previousFootReport = {0.4f, 0.5f, 0.5f};
    s.solver.segments[Seg::RightToe].previousFootReport = {0.1f, 0.0f, 0.0f};
    s.solver.prepareFootReports(s.in);
    const Vec3F leftTrack = s.solver.segments[Seg::LeftToe].footTrack;
    const Vec3F rightTrack = s.solver.segments[Seg::RightToe].footTrack;
    s.solver.integrateFootReports();
    EXPECT_NEAR(s.solver.segments[Seg::LeftToe].footTrack[0] - leftTrack[0], 0.1f, 1e-6f);
    // A foot without step reports keeps its track.
    EXPECT_EQ(s.solver.segments[Seg::RightToe].footTrack, rightTrack);
}

TEST(SolverSteps, StoredSupportChoosesTheStandingFoot)
{
    for (bool left : {true, false}) {
        Standing s;
        ifDerivation d;
        d.leftSupport = left;
        d.rightSupport = !left;
        d.useStoredSupport = true;
        // The derivation passes both ways: the solver reads the stored support from d and writes
        // its result back into it. The flag works for one step only, so a caller who wants the
        // stored support again has to set it again.
        s.solver.calculateWithDerivation(d, s.in, s.out);
        EXPECT_EQ(d.leftSupport, left);
        EXPECT_EQ(d.rightSupport, !left);
        EXPECT_FALSE(d.useStoredSupport);  // cleared at the end of every step
    }
}

TEST(SolverSteps, BoneLengthRequestWaitsForTheStepAfterAReset)
{
    Standing s;
    // Both requests are made before the same frame. The reset takes that frame and the bone length
    // request stays pending until the next one.
    s.solver.requestReset();
    s.solver.requestBoneLengthUpdate();
    s.solver.calculate(s.in, s.out);
    EXPECT_TRUE(s.solver.boneLengthUpdateRequested);
    s.solver.calculate(s.in, s.out);
    EXPECT_FALSE(s.solver.boneLengthUpdateRequested);
}

TEST(SolverSteps, JumpFollowsTheFootReports)
{
    Standing s;
    for (int i = 0; i < 20; ++i)
        s.solver.calculate(s.in, s.out);
    const float standing = s.out[Seg::Pelvis].position[2];
    // Both foot sensors report a rise of 4 mm per frame for 20 frames, then fall back.
    float height = 0.0f;
    float top = 0.0f;
    for (int i = 0; i < 40; ++i) {
        // The rise adds up to 20 * 0.004 = 0.08 m and the fall brings the reports back to zero.
        // The pelvis must follow at least half of it.
        height += i < 20 ? 0.004f : -0.004f;
        s.in[Seg::LeftToe].footReportB = {0.0f, 0.0f, height};
        s.in[Seg::RightToe].footReportB = {0.0f, 0.0f, height};
        s.solver.calculate(s.in, s.out);
        if (i == 10) {
            EXPECT_TRUE(s.solver.airborne);
        }
        top = std::max(top, s.out[Seg::Pelvis].position[2]);
    }
    // Touch-down: both foot sensors count a step.
    s.in[Seg::LeftToe].footCondition = 1;
    s.in[Seg::RightToe].footCondition = 1;
    EXPECT_GT(top - standing, 0.04f);
    for (int i = 0; i < 30; ++i)
        s.solver.calculate(s.in, s.out);
    EXPECT_FALSE(s.solver.airborne);
    EXPECT_NEAR(s.out[Seg::Pelvis].position[2], standing, 0.01f);
}

TEST(SolverSteps, InterfaceCallsWhileStepsRun)
{
    // The interface thread sets options while the pose thread steps; every step stays whole.
    Standing s;
    // Only this flag, which is atomic, and the solver's own setters are shared between the
    // threads. The inputs and outputs in s belong to the pose thread alone.
    std::atomic<bool> done{false};
    std::thread gui([&] {
        int i = 0;
        while (!done.load()) {
            s.solver.setOriginOffset(0.001f * static_cast<float>(i % 7), 0.0f, 0.0f);
            s.solver.setCaptureMode(i % 2);
            s.solver.setInclineAngle(6.0f);
            if (i % 50 == 0)
                s.solver.requestBackToOrigin();
            ++i;
        }
    });
    for (int i = 0; i < 300; ++i) {
        s.solver.calculate(s.in, s.out);
        for (const boneOutput &o : s.out)
            ASSERT_TRUE(finite(o.position));
    }
    // The flag has to be set before the join, or the loop in the other thread would never end and
    // the join would wait forever.
    done = true;
    gui.join();
}
