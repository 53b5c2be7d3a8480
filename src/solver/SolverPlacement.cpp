// Body placement on the support foot, the leg and upper-body chains, limb axis calibration.
#include "solver/BodyPoseSolver.h"

#include "solver/SolverVector.h"

#include <cmath>

using namespace solvervec;

namespace {
// Places the body each frame by holding one foot point still, rebuilding the legs and pelvis from
// it with the current bone vectors, and shifting the result so that the lowest foot meets the
// floor. placeBody drives this: it turns the leg bones first, chooses the foot, places the legs,
// then derives spine and shoulder orientations and corrects the arms before turning the upper
// bones. layOutUpperBody later chains positions from the pelvis using those vectors. The arm
// correction uses a model of four coefficients per limb, fitted to two calibration poses and
// applied only after real sensor input has arrived.
constexpr double kPi = 3.141592653589793;
constexpr int kToe[2] = {Seg::LeftToe, Seg::RightToe};
constexpr int kFoot[2] = {Seg::LeftFoot, Seg::RightFoot};
constexpr int kLowerLeg[2] = {Seg::LeftLowerLeg, Seg::RightLowerLeg};
constexpr int kUpperLeg[2] = {Seg::LeftUpperLeg, Seg::RightUpperLeg};
constexpr int kLimbSegment[4] = {Seg::RightUpperArm, Seg::RightForeArm, Seg::LeftUpperArm, Seg::LeftForeArm};
constexpr int kLimbSide[4] = {1, 1, 0, 0};
} // namespace

// Must run before any placement, which only adds and subtracts these vectors. The pelvis is
// included because its bone links the two hips.
void BodyPoseSolver::updateFootPoints()
{
    for (int i = Seg::RightUpperLeg; i <= Seg::LeftToe; ++i) {
        SegmentState &s = segments[static_cast<size_t>(i)];
        s.boneVector = rotate(s.orientation, s.referenceBone);
    }
    segments[Seg::Pelvis].boneVector = rotate(segments[Seg::Pelvis].orientation, segments[Seg::Pelvis].referenceBone);
    for (int f = 0; f < 2; ++f) {
        const QuatWXYZ &q = segments[static_cast<size_t>(kFoot[f])].orientation;
        heelOffset[f] = rotate(q, referenceHeel[f]);
        for (int k = 0; k < 5; ++k)
            soleOffset[f][k] = rotate(q, referenceSole[f][k]);
    }
}

// Needs the final orientations of spine, shoulders and arms, so placeBody calls it last. The
// pelvis and neck offsets are turned too, since those joins do not follow a segment's own bone.
void BodyPoseSolver::updateUpperBones()
{
    for (int i = Seg::Pelvis; i <= Seg::LeftHand; ++i) {
        SegmentState &s = segments[static_cast<size_t>(i)];
        s.boneVector = rotate(s.orientation, s.referenceBone);
    }
    pelvisOffsetNow = rotate(segments[Seg::Pelvis].orientation, pelvisOffset);
    for (int s = 0; s < 2; ++s)
        neckToShoulderNow[s] = rotate(segments[Seg::Neck].orientation, neckToShoulder[s]);
}

// On the ground the chosen foot holds its place and the body is then grounded; in the air the body
// follows a foot report and is lifted only if a foot would sink below the floor.
void BodyPoseSolver::placeBody()
{
    float h[7];
    leftGrounded = false;
    rightGrounded = false;
    // Read before anything moves, so these flags tell which feet the last placement left on the
    // floor.
    for (int f = 0; f < 2; ++f) {
        bodyCandidateHeights(f, h);
        for (float v : h)
            if (std::fabs(v) < 1e-5f)
                (f == 0 ? leftGrounded : rightGrounded) = true;
    }
    updateFootPoints();
    if (!airborne) {
        const float dL = horizontalNorm(footDisplacement[0]);
        const float dR = horizontalNorm(footDisplacement[1]);
        const bool leftNoReports = segments[Seg::LeftToe].contactEnable == 1;
        const bool rightNoReports = segments[Seg::RightToe].contactEnable == 1;
        int foot;
        // A stored choice wins. Of two feet without reports the right is taken only if it alone
        // was grounded, and a single foot without reports is taken itself. Otherwise the foot that
        // moved less sideways stands: 0.004 m left and 0.001 m right gives the right, a tie the
        // left.
        if (m_storedSupportFoot >= 0)
            foot = m_storedSupportFoot;
        else if (leftNoReports && rightNoReports)
            foot = (rightGrounded && !leftGrounded) ? 1 : 0;
        else if (leftNoReports)
            foot = 0;
        else if (rightNoReports)
            foot = 1;
        else
            foot = dR < dL ? 1 : 0;
        standOnFoot(foot);
        const int grounded = groundLowestFoot();
        // The support flags name the foot the body is grounded on: the standing foot when it is on
        // the floor, else the foot that was grounded.
        if (grounded != foot && !onFloor(foot))
            setSupportFlags(grounded);
    } else {
        followFootReport();
        float hl[7];
        float hr[7];
        bodyCandidateHeights(0, hl);
        bodyCandidateHeights(1, hr);
        const float mL = hl[lowestIndex(hl)];
        const float mR = hr[lowestIndex(hr)];
        const float m = mL > mR ? mR : mL;
        // Feet above the floor are left there. If both are equally low, the right one is grounded.
        if (m < 0.0f) {
            const int grounded = m == mR ? 1 : 0;
            groundFoot(grounded);
            setSupportFlags(grounded);
        }
    }
    // The neck copies T8's orientation, so the shoulders' offsets from the neck turn with the
    // chest. The limb correction has to precede updateUpperBones, or the arm bones would still
    // point along the uncorrected orientations.
    QuatWXYZ t8;
    QuatWXYZ l3;
    math.blendSpine(segments[Seg::Pelvis].orientation.data(), segments[Seg::T12].orientation.data(), t8.data(),
                    l3.data());
    segments[Seg::T8].orientation = t8;
    segments[Seg::L3].orientation = l3;
    segments[Seg::Neck].orientation = t8;
    footMath.shoulderOrientation(0, t8.data(), segments[Seg::LeftShoulder].length,
                                 segments[Seg::LeftShoulder].orientation.data());
    footMath.shoulderOrientation(1, t8.data(), segments[Seg::RightShoulder].length,
                                 segments[Seg::RightShoulder].orientation.data());
    correctLimbTwist();
    updateUpperBones();
}

// The heights are those of the last placement, so the point that was lowest then stays where it
// was and the rest of the body turns about it.
void BodyPoseSolver::standOnFoot(int foot)
{
    float h[7];
    bodyCandidateHeights(foot, h);
    placeFromPoint(foot, lowestIndex(h));
    setSupportFlags(foot);
}

// At most one flag is set, so naming one foot withdraws the other.
void BodyPoseSolver::setSupportFlags(int foot)
{
    derivation.leftSupport = foot == 0;
    derivation.rightSupport = foot == 1;
}

bool BodyPoseSolver::onFloor(int foot) const
{
    float h[7];
    bodyCandidateHeights(foot, h);
    return std::fabs(h[lowestIndex(h)]) < 1e-5f;
}

// After standOnFoot all points agree with the current vectors, so this is a pure vertical shift: a
// lowest point at -0.02 m lifts everything by 0.02 m, and one at 0.01 m lowers it by 0.01 m. Equal
// heights choose the left.
int BodyPoseSolver::groundLowestFoot()
{
    float hl[7];
    float hr[7];
    bodyCandidateHeights(0, hl);
    bodyCandidateHeights(1, hr);
    const int foot = hl[lowestIndex(hl)] > hr[lowestIndex(hr)] ? 1 : 0;
    groundFoot(foot);
    return foot;
}

void BodyPoseSolver::groundFoot(int foot)
{
    float h[7];
    bodyCandidateHeights(foot, h);
    const int k = lowestIndex(h);
    if (k == 0)
        segments[static_cast<size_t>(kToe[foot])].bodyPosition[2] = 0.0f;
    else if (k == 1)
        heelBody[foot][2] = 0.0f;
    else
        soleBody[foot][k - 2][2] = 0.0f;
    placeFromPoint(foot, k);
}

// The foot with the smaller displacement, counted in all three axes, leads; the legs and pelvis
// are carried along from its toe.
void BodyPoseSolver::followFootReport()
{
    const int foot = norm(footDisplacement[0]) < norm(footDisplacement[1]) ? 0 : 1;
    SegmentState &toe = segments[static_cast<size_t>(kToe[foot])];
    toe.bodyPosition = add(toe.bodyPosition, footDisplacement[foot]);
    placeFromToe(foot);
}

// From the foot joint of foot f: its knee and hip, the pelvis, the other leg down to the other
// foot's toe and heel. Returns the other foot's joint.
Vec3F BodyPoseSolver::placeLegsFromFoot(int f, const Vec3F &foot)
{
    // Bones run from the proximal to the distal joint, so they are subtracted going up this leg
    // and added going down the other. The other foot's sole points are left to the caller.
    const int o = 1 - f;
    const Vec3F knee = sub(foot, segments[static_cast<size_t>(kLowerLeg[f])].boneVector);
    const Vec3F hip = sub(knee, segments[static_cast<size_t>(kUpperLeg[f])].boneVector);
    segments[static_cast<size_t>(kLowerLeg[f])].bodyPosition = knee;
    segments[static_cast<size_t>(kUpperLeg[f])].bodyPosition = hip;
    const Vec3F &pelvisBone = segments[Seg::Pelvis].boneVector;
    // The pelvis bone runs from the left hip to the pelvis centre and on to the right hip.
    const Vec3F pelvis = f == 0 ? add(hip, pelvisBone) : sub(hip, pelvisBone);
    const Vec3F otherHip = f == 0 ? add(pelvis, pelvisBone) : sub(pelvis, pelvisBone);
    segments[Seg::Pelvis].bodyPosition = pelvis;
    segments[static_cast<size_t>(kUpperLeg[o])].bodyPosition = otherHip;
    const Vec3F otherKnee = add(otherHip, segments[static_cast<size_t>(kUpperLeg[o])].boneVector);
    const Vec3F otherFoot = add(otherKnee, segments[static_cast<size_t>(kLowerLeg[o])].boneVector);
    segments[static_cast<size_t>(kLowerLeg[o])].bodyPosition = otherKnee;
    segments[static_cast<size_t>(kFoot[o])].bodyPosition = otherFoot;
    segments[static_cast<size_t>(kToe[o])].bodyPosition = add(otherFoot, segments[static_cast<size_t>(kFoot[o])].boneVector);
    heelBody[o] = add(otherFoot, heelOffset[o]);
    return otherFoot;
}

// The legs, pelvis and both feet's points from one candidate point of one foot.
void BodyPoseSolver::placeFromPoint(int f, int k)
{
    const int o = 1 - f;
    // Copied before the other points are rewritten, since it is the one fixed input of the whole
    // placement.
    Vec3F point;
    if (k == 0)
        point = segments[static_cast<size_t>(kToe[f])].bodyPosition;
    else if (k == 1)
        point = heelBody[f];
    else
        point = soleBody[f][k - 2];
    const Vec3F foot = sub(point, candidateOffset(f, k));
    segments[static_cast<size_t>(kFoot[f])].bodyPosition = foot;
    // The fixed point itself is not recomputed. Subtracting and adding back its offset could
    // round, and a height that groundFoot has just set to exactly 0 would be lost.
    if (k != 0)
        segments[static_cast<size_t>(kToe[f])].bodyPosition = add(foot, segments[static_cast<size_t>(kFoot[f])].boneVector);
    if (k != 1)
        heelBody[f] = add(foot, heelOffset[f]);
    for (int i = 0; i < 5; ++i)
        if (k != i + 2)
            soleBody[f][i] = add(foot, soleOffset[f][i]);

    const Vec3F otherFoot = placeLegsFromFoot(f, foot);
    for (int i = 0; i < 5; ++i)
        soleBody[o][i] = add(otherFoot, soleOffset[o][i]);
}

// The same from a toe joint, leaving the sole points as they were.
void BodyPoseSolver::placeFromToe(int f)
{
    const Vec3F foot = sub(segments[static_cast<size_t>(kToe[f])].bodyPosition,
                           segments[static_cast<size_t>(kFoot[f])].boneVector);
    segments[static_cast<size_t>(kFoot[f])].bodyPosition = foot;
    heelBody[f] = add(foot, heelOffset[f]);
    placeLegsFromFoot(f, foot);
}

// Relies on current bone vectors and foot offsets, as it does not turn them itself. The sole
// points of both feet are filled in here because placeFromToe does not touch them.
void BodyPoseSolver::rebuildBodyFromLeftToe()
{
    placeFromToe(0);
    for (int f = 0; f < 2; ++f) {
        const Vec3F &foot = segments[static_cast<size_t>(kFoot[f])].bodyPosition;
        for (int i = 0; i < 5; ++i)
            soleBody[f][i] = add(foot, soleOffset[f][i]);
    }
    layOutUpperBody();
}

// Each joint is the previous joint plus the previous bone, so the loops depend on the segment
// order within each chain. L5 and the shoulders start from separate offsets, because the pelvis
// bone leads to a hip and the neck bone to the head.
void BodyPoseSolver::layOutUpperBody()
{
    auto &s = segments;
    s[Seg::L5].bodyPosition = add(s[Seg::Pelvis].bodyPosition, pelvisOffsetNow);
    for (int i = Seg::L3; i <= Seg::Head; ++i)
        s[static_cast<size_t>(i)].bodyPosition = add(s[static_cast<size_t>(i - 1)].bodyPosition, s[static_cast<size_t>(i - 1)].boneVector);
    const Vec3F &neck = s[Seg::Neck].bodyPosition;
    s[Seg::RightShoulder].bodyPosition = add(neck, neckToShoulderNow[1]);
    for (int i = Seg::RightUpperArm; i <= Seg::RightHand; ++i)
        s[static_cast<size_t>(i)].bodyPosition = add(s[static_cast<size_t>(i - 1)].bodyPosition, s[static_cast<size_t>(i - 1)].boneVector);
    s[Seg::LeftShoulder].bodyPosition = add(neck, neckToShoulderNow[0]);
    for (int i = Seg::LeftUpperArm; i <= Seg::LeftHand; ++i)
        s[static_cast<size_t>(i)].bodyPosition = add(s[static_cast<size_t>(i - 1)].bodyPosition, s[static_cast<size_t>(i - 1)].boneVector);
}

// ---- Limb axis calibration and twist correction ----

void BodyPoseSolver::limbDirection(int side, const QuatWXYZ &parent, const QuatWXYZ &limb, Vec3F &v, float &polar,
                                   float &azimuth) const
{
    // The limb is taken relative to its parent, with -z as its rest direction, so a hanging limb
    // has a polar angle of pi. The azimuth's x is mirrored for the left side so that both arms
    // share one model. Negative angles gain a full turn: -pi/2 becomes 3 pi/2.
    const QuatWXYZ rel = mul(conj(parent), limb);
    v = rotate(rel, {0.0f, 0.0f, -1.0f});
    const Vec3F up{0.0f, 0.0f, 1.0f};
    polar = math.angleBetween(v.data(), up.data());
    azimuth = std::atan2(v[1], side == 1 ? v[0] : -v[0]);
    if (azimuth < 0.0f)
        azimuth += static_cast<float>(2.0 * kPi);
}

// Fits swing = t (c0 + c1 h) and twist = t (c2 + c3 h), with t = pi - polar and h = azimuth - pi,
// exactly through both poses. The swing must come out as pi/2 - t in each, which makes the limb
// horizontal; the twist as -hA in the first pose and pi/2 - hB in the second. Horizontal limbs at
// azimuths pi and 3 pi/2 already fit, and all four coefficients are 0.
void BodyPoseSolver::computeLimbCalibration(int side, const QuatWXYZ &refA, const QuatWXYZ &refB,
                                            const QuatWXYZ &limbA, const QuatWXYZ &limbB, LimbAxisCalibration &out)
{
    Vec3F v;
    float polarA, azimuthA, polarB, azimuthB;
    limbDirection(side, refA, limbA, v, polarA, azimuthA);
    limbDirection(side, refB, limbB, v, polarB, azimuthB);
    const float pi = static_cast<float>(kPi);
    const float halfPi = static_cast<float>(kPi / 2.0);
    out.values[4] = azimuthA;
    out.values[5] = polarA;
    // Maps polar angles from polarA down to 0 onto polarA up to pi when the correction folds them.
    out.values[6] = (pi - polarA) / polarA;
    const float tA = pi - polarA, tB = pi - polarB;
    // The divisor d is zero if either limb hangs straight down or both azimuths agree; the caller
    // rejects the non-finite results.
    const float hA = azimuthA - pi, hB = azimuthB - pi;
    const float d = tA * tB * (hB - hA);
    out.values[0] = (hB * tB * (halfPi - tA) - hA * tA * (halfPi - tB)) / d;
    out.values[1] = ((halfPi - tA) * tB - (halfPi - tB) * tA) / (-d);
    out.values[2] = (-hB * tB * hA - hA * tA * (halfPi - hB)) / d;
    out.values[3] = (-hA * tB - (halfPi - hB) * tA) / (-d);
}

// Disabling clears the calibrated flags only. Enabling also forgets which limbs had input, so each
// must deliver a real orientation before it is corrected.
void BodyPoseSolver::calibrateLimbAxes(bool enable, const CaliPoseQuats &a, const CaliPoseQuats &b)
{
    Lock lock(m_mutex);
    caliPoseA = a;
    caliPoseB = b;
    if (!enable) {
        for (bool &c : limbCalibrated)
            c = false;
        return;
    }
    for (bool &s : limbInputSeen)
        s = false;
    auto norm2 = [](const QuatWXYZ &q) { return q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]; };
    // Every limb is measured against the chest, so an unusable chest orientation in either pose
    // rules out all four.
    if (norm2(a.quats[0]) == 0.0f || norm2(b.quats[0]) == 0.0f || !finite(a.quats[0]) || !finite(b.quats[0])) {
        for (bool &c : limbCalibrated)
            c = false;
        return;
    }
    for (int k = 0; k < 4; ++k) {
        // Entry 0 is the chest, so limb k is at k + 1. Two identical orientations hold no second
        // pose to fit; only that limb is skipped.
        const QuatWXYZ &qa = a.quats[static_cast<size_t>(k + 1)];
        const QuatWXYZ &qb = b.quats[static_cast<size_t>(k + 1)];
        const QuatWXYZ diff{qa[0] - qb[0], qa[1] - qb[1], qa[2] - qb[2], qa[3] - qb[3]};
        if (norm2(qa) == 0.0f || norm2(qb) == 0.0f || norm2(diff) == 0.0f || !finite(qa) || !finite(qb)) {
            limbCalibrated[k] = false;
            continue;
        }
        LimbAxisCalibration cal;
        computeLimbCalibration(kLimbSide[k], a.quats[0], b.quats[0], qa, qb, cal);
        // A pose pair that gives no usable model (equal azimuths, a limb straight up in the first
        // pose) would turn every later arm frame into non-numbers; such a limb stays uncalibrated.
        bool usable = std::fabs(cal.values[5]) > 1e-4f;
        for (float v : cal.values)
            usable = usable && std::isfinite(v) && std::fabs(v) < 1e6f;
        limbCalibrated[k] = usable;
        if (usable)
            limbCalibration[static_cast<size_t>(k)] = cal;
    }
}

// Until a calibrated limb has sent something other than identity, identity is taken for missing
// data and replaced by a turn of -90 degrees about x. The first real orientation sets
// limbInputSeen, which ends the substitution and lets correctLimbTwist act on the limb.
void BodyPoseSolver::substituteIdentityLimbInputs(std::vector<SegmentDefinition> &inputs)
{
    const float h = static_cast<float>(std::sqrt(2.0) / 2.0);
    for (int k = 0; k < 4; ++k) {
        if (!limbCalibrated[k] || limbInputSeen[k])
            continue;
        QuatWXYZ &q = inputs[static_cast<size_t>(kLimbSegment[k])].orientation;
        if (std::fabs(q[0] - 1.0f) < 0.000001f && std::fabs(q[1]) < 0.000001f && std::fabs(q[2]) < 0.000001f &&
            std::fabs(q[3]) < 0.000001f)
            q = {h, -h, 0.0f, 0.0f};
        else
            limbInputSeen[k] = true;
    }
}

void BodyPoseSolver::correctLimbTwist()
{
    const QuatWXYZ parent = segments[Seg::T12].orientation;
    for (int k = 0; k < 4; ++k) {
        if (!limbCalibrated[k] || !limbInputSeen[k])
            continue;
        const int seg = kLimbSegment[k];
        const bool forearm = (k == 1 || k == 3);
        QuatWXYZ handRel{};
        const int hand = k == 1 ? Seg::RightHand : Seg::LeftHand;
        // The hand's rotation relative to the forearm is taken before the forearm changes and put
        // back afterwards, so the wrist keeps its bend.
        if (forearm)
            handRel = mul(conj(segments[static_cast<size_t>(seg)].orientation), segments[static_cast<size_t>(hand)].orientation);
        correctLimbTwistOne(kLimbSide[k], parent, segments[static_cast<size_t>(seg)].orientation,
                            limbCalibration[static_cast<size_t>(k)], limbAxis[k]);
        if (forearm)
            segments[static_cast<size_t>(hand)].orientation = mul(segments[static_cast<size_t>(seg)].orientation, handRel);
    }
}

// Evaluates the fitted model for the current limb direction and applies the resulting swing and
// twist, after folding the direction into the range the model covers.
void BodyPoseSolver::correctLimbTwistOne(int side, const QuatWXYZ &parent, QuatWXYZ &limb,
                                         const LimbAxisCalibration &cal, Vec3F &axis)
{
    const double pi = kPi;
    const float *c = cal.values;
    const float azimuthA = c[4];
    const float polarA = c[5];
    const float stretch = c[6];
    const QuatWXYZ rel = mul(conj(parent), limb);
    Vec3F v;
    float polar;
    float azimuth;
    limbDirection(side, parent, limb, v, polar, azimuth);
    // Within 0.017 rad, about one degree, of straight up or down the azimuth is mostly noise, so a
    // fixed value is used.
    if (polar < 0.017f || pi - polar < 0.017)
        azimuth = 3.1415927f;
    // A limb raised above the first pose is folded back: with polarA 1.5 and polar 0.5 the stretch
    // is about 1.094 and the result about 2.594. At polarA nothing changes, so there is no jump.
    if (polarA > polar)
        polar = (polarA - polar) * stretch + polarA;
    const float e = azimuthA;
    float h;
    // An azimuth outside the half circle that starts at e is mirrored about e, and h is then its
    // distance from pi, without a jump at the full turn. With e = 3.0, an azimuth of 2.5 becomes
    // 3.5 and h about 0.358. If e is pi or more, the half circle crosses the full turn, so wrapped
    // values gain pi instead of losing it.
    if (e >= pi) {
        if (e > azimuth && azimuth > e - pi) {
            azimuth = 2.0f * e - azimuth;
            if (azimuth > 2.0 * pi)
                azimuth = static_cast<float>(azimuth - 2.0 * pi);
        }
        h = azimuth < e ? static_cast<float>(azimuth + pi) : static_cast<float>(azimuth - pi);
    } else {
        if (azimuth < e || azimuth > e + pi) {
            azimuth = 2.0f * e - azimuth;
            if (azimuth < 0.0f)
                azimuth = static_cast<float>(azimuth + 2.0 * pi);
        }
        h = static_cast<float>(azimuth - pi);
    }
    const float l = static_cast<float>(pi - polar);
    const float swing = l * (c[0] + c[1] * h);
    float twist = l * (c[2] + c[3] * h);
    // limbDirection mirrored the left side, so the turn about the vertical has to be mirrored
    // back.
    if (side == 0)
        twist = -twist;
    // The swing axis is horizontal and at right angles to the limb, along (v1, -v0); v2 affects
    // only its length, which is normalised away. A positive swing raises the limb. Near the poles
    // this direction is undefined, so the axis of an earlier frame stays in use.
    if (!(polar < 0.017f || pi - polar < 0.017)) {
        Vec3F n;
        if (std::fabs(v[2]) > 0.005f) {
            n = {v[1] * v[2], -v[0] * v[2], 0.0f};
            if (v[2] < 0.0f)
                n = neg(n);
        } else {
            n = {v[1], -v[0], 0.0f};
        }
        const float len = norm(n);
        // A zero axis (limb exactly opposite its rest direction) keeps the previous axis.
        if (len > 1e-6f)
            axis = scale(n, 1.0f / len);
    }
    // Both axes are brought into the limb's own frame because q1 and q2 multiply from the right.
    // Seen from the parent, the limb is first twisted about the vertical and then swung about the
    // axis.
    const Vec3F a = rotate(conj(rel), axis);
    const Vec3F b = rotate(conj(rel), {0.0f, 0.0f, 1.0f});
    const QuatWXYZ q1 = axisAngle(a, swing);
    const QuatWXYZ q2 = axisAngle(b, twist);
    const QuatWXYZ corrected = mul(parent, mul(mul(rel, q1), q2));
    // A non-finite result is dropped and the limb keeps its uncorrected orientation for this
    // frame.
    if (finite(corrected))
        limb = corrected;
}
