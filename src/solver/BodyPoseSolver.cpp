/*
 * Turns one frame of 23 segment records into 23 pose records. The calculate methods lock the
 * mutex, copy the frame into a working buffer, repair broken values and run pipeline. That loads
 * the segment states, then either rebuilds the standard stance and restarts the trackers, or
 * advances foot contact and position tracking from the frame before; last it writes, bends and
 * shifts the output. Segment states, anchors and filters carry over between calls, so frames must
 * come in their order in time. A frame with a non-finite result is replaced by the last good pose
 * and forces a reset.
 */
#include "solver/BodyPoseSolver.h"

#include "solver/SolverVector.h"

#include <cmath>
#include <cstdint>
#include <cstring>

using namespace solvervec;

namespace {

constexpr double kPi = 3.141592653589793;

// Divides in float, multiplies in double and rounds once at the end: 6 degrees give 0.10472.
float degToRad(float degrees)
{
    return static_cast<float>(degrees / 180.0f * kPi);
}

// Finite with a squared norm in (1e-6, 1e6). An infinite or NaN component makes the sum of squares
// infinite or NaN, which fails the range test, so that test alone decides.
bool usableQuat(const QuatWXYZ &q)
{
    // The range is on the squared norm, so lengths between 0.001 and 1000 pass. Nothing is
    // normalized here: a quaternion of length 2 has the sum 4 and is kept as it is.
    const float n = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    return n > 1e-6f && n < 1e6f;
}

// Every component finite and below limit in magnitude (NaN and infinities fail the comparison).
bool usableVec(const Vec3F &v, float limit)
{
    return std::fabs(v[0]) < limit && std::fabs(v[1]) < limit && std::fabs(v[2]) < limit;
}

// No infinity or NaN among n floats: tested on the exponent bits without branches, so the loop
// runs several values at a time.
bool allFinite(const float *v, size_t n)
{
    uint32_t bad = 0;
    for (size_t i = 0; i < n; ++i) {
        uint32_t bits;
        // Copied rather than read through an integer pointer, which would break the aliasing
        // rules.
        std::memcpy(&bits, v + i, sizeof bits);
        // All exponent bits set means infinity or NaN. The mask leaves out the sign bit, so minus
        // infinity is caught too.
        bad |= uint32_t((bits & 0x7F800000u) == 0x7F800000u);
    }
    return bad == 0;
}

// The record's own values; the foot points, the same in every record of a frame, are checked once.
bool finiteOutput(const boneOutput &o)
{
    // The sensor copies in the record are not tested, because sanitizeInputs has already replaced
    // their broken values.
    return allFinite(o.position.data(), 3) && allFinite(o.boneVector.data(), 3) &&
           allFinite(o.endPosition.data(), 3) && allFinite(o.eulerAngles.data(), 3) &&
           allFinite(o.globalRotation.data(), 4) && allFinite(o.localRotation.data(), 4) &&
           allFinite(o.leftHip.data(), 3) && allFinite(o.rightHip.data(), 3) && allFinite(&o.length, 1);
}

// Reads the points as one run of 3 * 24 = 72 floats, which holds only while Vec3F is three floats
// without padding.
bool finiteFootPoints(const boneOutput &o)
{
    return allFinite(o.footPoints[0].data(), 3 * o.footPoints.size());
}

// Record copies that leave the name alone when it is already right: the names are the same every
// frame, and copying 23 strings costs more than the values. The size checks are a reminder that a
// new field must be copied here too.
static_assert(sizeof(SegmentDefinition) == 224, "copyRecord copies every field");
void copyRecord(SegmentDefinition &to, const SegmentDefinition &from)
{
    if (to.name != from.name)
        to.name = from.name;
    to.length = from.length;
    to.offset = from.offset;
    to.orientation = from.orientation;
    to.status = from.status;
    to.footReport = from.footReport;
    to.rawOrientation = from.rawOrientation;
    to.inverseMounting = from.inverseMounting;
    to.accel = from.accel;
    to.linearAccel = from.linearAccel;
    to.mag = from.mag;
    to.gyro = from.gyro;
    to.footCondition = from.footCondition;
    to.footPhase = from.footPhase;
    to.footReportA = from.footReportA;
    to.footReportB = from.footReportB;
    to.footValueA = from.footValueA;
    to.footValueB = from.footValueB;
    to.fingerValues = from.fingerValues;
    to.frameNumber = from.frameNumber;
}

// Every field but the foot points, which all records of a frame share.
static_assert(sizeof(boneOutput) == 576, "copyRecord copies every field");
void copyRecord(boneOutput &to, const boneOutput &from)
{
    if (to.name != from.name)
        to.name = from.name;
    to.length = from.length;
    to.position = from.position;
    to.localBoneOffset = from.localBoneOffset;
    to.boneVector = from.boneVector;
    to.globalRotation = from.globalRotation;
    to.localRotation = from.localRotation;
    to.sensorRotation = from.sensorRotation;
    to.sensorAccel = from.sensorAccel;
    to.sensorLinearAccel = from.sensorLinearAccel;
    to.sensorMag = from.sensorMag;
    to.sensorGyro = from.sensorGyro;
    to.endPosition = from.endPosition;
    to.leftHip = from.leftHip;
    to.rightHip = from.rightHip;
    to.eulerAngles = from.eulerAngles;
    to.footCondition = from.footCondition;
    to.footPhase = from.footPhase;
    to.twoWords = from.twoWords;
    to.vectorD = from.vectorD;
    to.vectorE = from.vectorE;
    to.contactFlag = from.contactFlag;
    to.leftFootFilter = from.leftFootFilter;
    to.rightFootFilter = from.rightFootFilter;
    to.threshold = from.threshold;
}

// Parent of every segment for the local rotations (-1: the pelvis).
const int kParent[kSolverSegmentCount] = {
    -1,           Seg::Pelvis,        Seg::L5,           Seg::L3,           Seg::T12,
    Seg::T8,      Seg::Neck,          Seg::T8,           Seg::RightShoulder, Seg::RightUpperArm,
    Seg::RightForeArm, Seg::T8,       Seg::LeftShoulder, Seg::LeftUpperArm, Seg::LeftForeArm,
    Seg::Pelvis,  Seg::RightUpperLeg, Seg::RightLowerLeg, Seg::RightFoot,   Seg::Pelvis,
    Seg::LeftUpperLeg, Seg::LeftLowerLeg, Seg::LeftFoot};

} // namespace

// Starts from identity for every segment, so a table can be refilled with another angle without
// leftovers. The upper legs get one degree less than the lower legs: an angle of 6 tilts the lower
// legs by 6 degrees and the upper legs by 5, about x.
void fillStandardPoseTable(StandardPoseTable &table, float legAngleDeg)
{
    for (auto &q : table)
        q = kIdentityQuat;
    const Vec3F xAxis{1.0f, 0.0f, 0.0f};
    const Vec3F yAxis{0.0f, 1.0f, 0.0f};
    const float lower = degToRad(legAngleDeg);
    const float upper = degToRad(legAngleDeg - 1.0f);
    table[Seg::LeftLowerLeg] = axisAngle(xAxis, lower);
    table[Seg::RightLowerLeg] = axisAngle(xAxis, lower);
    table[Seg::RightUpperLeg] = axisAngle(xAxis, upper);
    table[Seg::LeftUpperLeg] = axisAngle(xAxis, upper);
    // Opposite quarter turns about y bring both arms down from a sideways pose: in the
    // right-handed convention +90 degrees takes +x to -z, and -90 degrees takes -x to -z.
    const float halfPi = 1.5707964f;
    for (int i : {Seg::LeftUpperArm, Seg::LeftForeArm, Seg::LeftHand})
        table[static_cast<size_t>(i)] = axisAngle(yAxis, halfPi);
    for (int i : {Seg::RightUpperArm, Seg::RightForeArm, Seg::RightHand})
        table[static_cast<size_t>(i)] = axisAngle(yAxis, -halfPi);
}

// Built once, on the first call, with a fixed angle of 6 degrees; the language makes that first
// call thread-safe. It is separate from the member standardPose, which is refilled from
// inclineAngle.
const StandardPoseTable &standardPoseQuats()
{
    static const StandardPoseTable table = [] {
        StandardPoseTable t{};
        fillStandardPoseTable(t, 6.0f);
        return t;
    }();
    return table;
}

BodyPoseSolver::BodyPoseSolver()
    : thighRadius(static_cast<float>(0.42 / (2.0 * kPi) + 0.02)),
      shankRadius(static_cast<float>(0.35 / (2.0 * kPi) + 0.02)),
      upperArmRadius(static_cast<float>(0.25 / (2.0 * kPi) + 0.02)),
      forearmRadius(static_cast<float>(0.18 / (2.0 * kPi) + 0.02))
{
    sensorPlacement.fill(0.5f);
    for (auto &q : standardPose)
        q = kIdentityQuat;
    // takeFrame indexes m_work without resizing it, so it needs its full size here.
    // m_lastGoodOutput only reserves: its size stays 0 until a good frame is stored, and pipeline
    // reads that as having no pose to fall back on.
    m_work.resize(kSolverSegmentCount);
    m_lastGoodOutput.reserve(kSolverSegmentCount);
}

BodyPoseSolver::~BodyPoseSolver() = default;

// Copy and flag change under one lock, so lengths stored by another thread under the same mutex
// are not marked as taken unseen. The list itself is kept, and a second call returns it again.
void BodyPoseSolver::takeNewBoneLengths(BoneLengthList &out)
{
    Lock lock(m_mutex);
    out = newBoneLengths;
    newBoneLengthsReady = false;
}

// A frame with a wrong number of records is dropped and leaves outputs and solver state untouched.
// The caller's records stay unchanged because the repairs and the contact flags are written to
// m_work.
void BodyPoseSolver::calculate(const std::vector<SegmentDefinition> &inputs, std::vector<boneOutput> &outputs)
{
    if (inputs.size() != static_cast<size_t>(kSolverSegmentCount))
        return;
    Lock lock(m_mutex);
    takeFrame(inputs);
    pipeline(m_work, outputs, false);
}

// Advances the tracking state like any other frame and does not use the stored support foot;
// calculateWithDerivation is the way to ask for that.
void BodyPoseSolver::recalculate(const std::vector<SegmentDefinition> &inputs, std::vector<boneOutput> &outputs)
{
    calculate(inputs, outputs);
}

// The flags in d go into the member for the run and come back afterwards, with useStoredSupport
// cleared by pipeline. With a wrong number of records no frame runs and d comes back as it was.
void BodyPoseSolver::calculateWithDerivation(ifDerivation &d, const std::vector<SegmentDefinition> &inputs,
                                             std::vector<boneOutput> &outputs)
{
    Lock lock(m_mutex);
    derivation = d;
    if (inputs.size() == static_cast<size_t>(kSolverSegmentCount)) {
        takeFrame(inputs);
        pipeline(m_work, outputs, derivation.useStoredSupport);
    }
    d = derivation;
}

// Needs exactly kSolverSegmentCount records, which both callers check. Sanitizing goes first, so
// the last good values are learned from the caller's data and not from what the substitution
// writes.
void BodyPoseSolver::takeFrame(const std::vector<SegmentDefinition> &inputs)
{
    for (size_t i = 0; i < inputs.size(); ++i)
        copyRecord(m_work[i], inputs[i]);
    sanitizeInputs(m_work);
    substituteIdentityLimbInputs(m_work);
}

// Broken values of a frame (NaN, infinite, zero quaternions, absurd lengths) are replaced by the
// segment's last good values, so one bad sample never reaches the pose.
void BodyPoseSolver::sanitizeInputs(std::vector<SegmentDefinition> &inputs)
{
    for (int i = 0; i < kSolverSegmentCount; ++i) {
        SegmentDefinition &in = inputs[static_cast<size_t>(i)];
        SegmentDefinition &good = m_lastGoodInput[static_cast<size_t>(i)];
        if (usableQuat(in.orientation))
            good.orientation = in.orientation;
        else
            in.orientation = good.orientation;
        if (usableQuat(in.rawOrientation))
            good.rawOrientation = in.rawOrientation;
        else
            in.rawOrientation = good.rawOrientation;
        if (usableQuat(in.inverseMounting))
            good.inverseMounting = in.inverseMounting;
        else
            in.inverseMounting = good.inverseMounting;
        // Length and offset are accepted or replaced together, so they come from the same frame: a
        // length of 150 also discards a valid offset.
        if (std::isfinite(in.length) && std::fabs(in.length) < 100.0f && usableVec(in.offset, 100.0f)) {
            good.length = in.length;
            good.offset = in.offset;
        } else {
            in.length = good.length;
            in.offset = good.offset;
        }
        // Motion samples fall back to zero, not to the last good value: repeating an old
        // acceleration or turn rate would feed in movement that was not measured. The foot reports
        // below do hold their last good value.
        for (Vec3F *v : {&in.accel, &in.linearAccel, &in.mag, &in.gyro})
            if (!usableVec(*v, 1e6f))
                *v = kZeroVec3;
        for (auto pair : {std::make_pair(&in.footReport, &good.footReport),
                          std::make_pair(&in.footReportA, &good.footReportA),
                          std::make_pair(&in.footReportB, &good.footReportB)}) {
            if (usableVec(*pair.first, 1e6f))
                *pair.second = *pair.first;
            else
                *pair.first = *pair.second;
        }
        if (!std::isfinite(in.footValueA))
            in.footValueA = 0.0f;
        if (!std::isfinite(in.footValueB))
            in.footValueB = 0.0f;
    }
}

// Expects the mutex to be held and the records to be sanitized. A frame with a reset pending
// rebuilds the stance and skips contact and tracking work; both kinds of frame pass through the
// same output steps and the final check.
void BodyPoseSolver::pipeline(std::vector<SegmentDefinition> &inputs, std::vector<boneOutput> &outputs,
                              bool storedSupport)
{
    // Automatic reset when the LeftUpperLeg mounting changed (a new calibration).
    if (!resetRequested) {
        const QuatWXYZ &m = inputs[Seg::LeftUpperLeg].inverseMounting;
        float d = 0.0f;
        for (int k = 0; k < 4; ++k)
            d += (lastInverseMounting[static_cast<size_t>(k)] - m[static_cast<size_t>(k)]) *
                 (lastInverseMounting[static_cast<size_t>(k)] - m[static_cast<size_t>(k)]);
        // There is no tolerance: one component off by 0.001 gives d = 0.000001 and asks for a
        // reset. The reset branch stores the new mounting, so the next frame with the same
        // mounting gives 0.
        if (d > 0.0f)
            resetRequested = true;
    }

    // Contact enables: hands only with enough hand samples (never, at present), feet always.
    const uint8_t handEnable = handSampleCount >= 5 ? 1 : 0;
    inputs[Seg::LeftHand].status = handEnable;
    inputs[Seg::RightHand].status = handEnable;
    inputs[Seg::LeftFoot].status = 1;
    inputs[Seg::RightFoot].status = 1;

    // Has to follow the status changes above, since it copies status into contactEnable.
    takeSegmentInput(inputs);

    // A vector of the right size is reused, which spares building 23 named records per frame.
    if (outputs.size() != static_cast<size_t>(kSolverSegmentCount)) {
        outputs.clear();
        for (int i = 0; i < kSolverSegmentCount; ++i)
            outputs.emplace_back(inputs[static_cast<size_t>(i)].name);
    }
    for (int i = 0; i < kSolverSegmentCount; ++i) {
        const SegmentDefinition &in = inputs[static_cast<size_t>(i)];
        boneOutput &o = outputs[static_cast<size_t>(i)];
        o.sensorRotation = in.rawOrientation;
        o.sensorAccel = in.accel;
        o.sensorLinearAccel = in.linearAccel;
        o.sensorMag = in.mag;
        o.sensorGyro = in.gyro;
    }

    // Replay refreshes pose table and geometry every frame, so changed angles and offsets act at
    // once. A pending reset is left out because resetPose makes the same two calls.
    if (replayMode && !resetRequested) {
        fillStandardPoseTable(standardPose, inclineAngle);
        setupGeometry(inputs);
    }

    if (resetRequested) {
        // resetPose must run before resetTracking, which starts its filters and anchors from the
        // body positions built here.
        resetPose(inputs);
        resetRequested = false;
        resetTracking();
        lastInverseMounting = inputs[Seg::LeftUpperLeg].inverseMounting;
    } else {
        prepareFootReports(inputs);
        if (boneLengthUpdateRequested) {
            refreshGeometry(inputs);
            boneLengthUpdateRequested = false;
        }
        // Read before placeBody, so both references below come from the pelvis as it stood before
        // this frame was placed.
        const Vec3F &pelvis = segments[Seg::Pelvis].worldPosition;
        if (backToOriginRequested) {
            backToOriginReference = {pelvis[0], pelvis[1]};
            backToOriginRequested = false;
        }
        // Renewed on every frame that is not a reset, so applyOriginOffset takes the body's travel
        // out of the output.
        if (captureMode == 1)
            inPlaceReference = pelvis;
        integrateFootReports();
        detectAirborne();
        // A re-run of a stored frame stands on the foot its stored flags name.
        m_storedSupportFoot = -1;
        // The left foot wins when both flags are set; with neither, the value stays -1 and no foot
        // is forced.
        if (storedSupport && derivation.leftSupport)
            m_storedSupportFoot = 0;
        else if (storedSupport && derivation.rightSupport)
            m_storedSupportFoot = 1;
        placeBody();
        // Cleared at once, so the forced foot acts on placeBody only and cannot leak into a later
        // frame.
        m_storedSupportFoot = -1;
        computeSensorLevers();
        updateContacts();
        trackSensorPositions(inputs);
        correctToes();
        for (int f = 0; f < 2; ++f) {
            const Vec3F &p = segments[f == 0 ? Seg::LeftFoot : Seg::RightFoot].worldPosition;
            for (int a = 0; a < 3; ++a) {
                // The trail holds two samples per axis, newest at 0. The shift must come first, or
                // both would hold the new value: heights 0.10 then 0.12 leave 0.12 at 0 and 0.10
                // at 1.
                footTrail[f][a][1] = footTrail[f][a][0];
                footTrail[f][a][0] = p[static_cast<size_t>(a)];
            }
        }
    }

    writeOutput(inputs, outputs);
    correctOutputToes(outputs);
    // Comes last because bendToe takes z = 0 as the floor, which is no longer true once the
    // positions are shifted.
    applyOriginOffset(outputs);

    // The stored support is good for one run and has to be asked for again.
    derivation.useStoredSupport = false;
    // Toe or heel alone is enough: a toe at 0.015 counts as planted even with the heel at 0.08.
    // The body positions are used, so the output shift has no effect.
    leftFootPlanted = std::fabs(segments[Seg::LeftToe].bodyPosition[2]) < 0.02f ||
                      std::fabs(heelBody[0][2]) < 0.02f;
    rightFootPlanted = std::fabs(segments[Seg::RightToe].bodyPosition[2]) < 0.02f ||
                       std::fabs(heelBody[1][2]) < 0.02f;

    // Last line of defence: a frame that still produced a non-number keeps the previous pose and
    // makes the next frame start over.
    // writeOutput gives every record the same foot points: they are checked and kept once.
    bool ok = finiteFootPoints(outputs[0]);
    for (const boneOutput &o : outputs)
        ok = ok && finiteOutput(o);
    if (ok) {
        m_lastGoodOutput.resize(outputs.size());
        for (size_t i = 0; i < outputs.size(); ++i)
            copyRecord(m_lastGoodOutput[i], outputs[i]);
        m_lastGoodFootPoints = outputs[0].footPoints;
    } else {
        // The sizes differ only while no good frame has been stored; the records are then blanked
        // and keep just their names.
        if (m_lastGoodOutput.size() == outputs.size()) {
            for (size_t i = 0; i < outputs.size(); ++i) {
                copyRecord(outputs[i], m_lastGoodOutput[i]);
                // Needed on its own because copyRecord leaves the foot points out.
                outputs[i].footPoints = m_lastGoodFootPoints;
            }
        } else {
            for (boneOutput &o : outputs)
                o = boneOutput(o.name);
        }
        resetRequested = true;
    }
}

// ---- Intake ----

void BodyPoseSolver::takeSegmentInput(const std::vector<SegmentDefinition> &inputs)
{
    for (int i = 0; i < kSolverSegmentCount; ++i) {
        const SegmentDefinition &in = inputs[static_cast<size_t>(i)];
        SegmentState &s = segments[static_cast<size_t>(i)];
        if (s.name != in.name)  // the same names every frame: no string copy in the steady state
            s.name = in.name;
        s.length = in.length;
        s.orientation = in.orientation;
        s.footReport = in.footReport;
        s.footReportA = in.footReportA;
        s.footReportB = in.footReportB;
        s.footCondition = in.footCondition;
        s.footPhase = in.footPhase;
        s.footValueA = in.footValueA;
        s.footValueB = in.footValueB;
        s.contactEnable = in.status;
        s.inverseMounting = in.inverseMounting;
    }
    // These segments take over a neighbour's orientation in place of the one copied above. The
    // right-hand sides read inputs, not segments, so the order of the lines does not matter: Neck
    // gets the orientation of the T8 record, although segment T8 itself takes that of T12.
    segments[Seg::L5].orientation = inputs[Seg::Pelvis].orientation;
    segments[Seg::L3].orientation = inputs[Seg::T12].orientation;
    segments[Seg::T8].orientation = inputs[Seg::T12].orientation;
    segments[Seg::Neck].orientation = inputs[Seg::T8].orientation;
    segments[Seg::LeftToe].orientation = inputs[Seg::LeftFoot].orientation;
    segments[Seg::RightToe].orientation = inputs[Seg::RightFoot].orientation;
}

// Carries a vector of length radius, pointing down, through the inverse of inverseMounting and
// then through the segment's orientation. With both at identity and a radius of 0.0868 the lever
// is (0, 0, -0.0868). conj is the inverse only for unit quaternions.
void BodyPoseSolver::computeSensorLever(float radius, int segment)
{
    SegmentState &s = segments[static_cast<size_t>(segment)];
    const Vec3F down{0.0f, 0.0f, -radius};
    s.sensorLever = rotate(s.orientation, rotate(conj(s.inverseMounting), down));
}

void BodyPoseSolver::computeSensorLevers()
{
    computeSensorLever(leftFootRadius, Seg::LeftFoot);
    computeSensorLever(rightFootRadius, Seg::RightFoot);
    computeSensorLever(thighRadius, Seg::LeftUpperLeg);
    computeSensorLever(shankRadius, Seg::LeftLowerLeg);
    computeSensorLever(thighRadius, Seg::RightUpperLeg);
    computeSensorLever(shankRadius, Seg::RightLowerLeg);
    computeSensorLever(upperArmRadius, Seg::LeftUpperArm);
    computeSensorLever(forearmRadius, Seg::LeftForeArm);
    computeSensorLever(upperArmRadius, Seg::RightUpperArm);
    computeSensorLever(forearmRadius, Seg::RightForeArm);
    segments[Seg::LeftFoot].sensorLever = kZeroVec3;
    segments[Seg::RightFoot].sensorLever = kZeroVec3;
}

// ---- Geometry and reset ----

void BodyPoseSolver::setupGeometry(const std::vector<SegmentDefinition> &inputs)
{
    // Reloading from the inputs is essential: the steps below subtract from and rotate these same
    // fields in place, so a second call without it would apply them twice.
    for (int i = 0; i < kSolverSegmentCount; ++i)
        segments[static_cast<size_t>(i)].referenceBone = inputs[static_cast<size_t>(i)].offset;

    const float toeHalf = soleToeWidth / 2.0f;
    const float heelHalf = soleHeelWidth / 2.0f;
    for (int f = 0; f < 2; ++f) {
        const Vec3F &toe = segments[f == 0 ? Seg::LeftFoot : Seg::RightFoot].referenceBone;
        const float yt = toe[1];
        const float zt = toe[2];
        // Points 0 and 1 are the toe corners at the end of the foot bone, 2 and 3 the heel corners
        // at y = 0, and 4 lies on the middle line. All share the height of the bone's end. A toe
        // width of 0.10 puts the corners at x = 0.05 and -0.05.
        referenceSole[f][0] = {toeHalf, yt, zt};
        referenceSole[f][1] = {-toeHalf, yt, zt};
        referenceSole[f][2] = {heelHalf, 0.0f, zt};
        referenceSole[f][3] = {-heelHalf, 0.0f, zt};
        referenceSole[f][4] = {0.0f, soleMidDistance, zt};
        referenceHeel[f] = {0.0f, 0.0f, zt};
    }
    pelvisOffset = {0.0f, 0.0f, lowerSpineLength - segments[Seg::L5].length};
    neckToShoulder[0] = shoulderOffset;
    neckToShoulder[1] = {-shoulderOffset[0], shoulderOffset[1], shoulderOffset[2]};
    // The input offset covers the whole way from the neck, so the part held in neckToShoulder is
    // taken out: 0.18 with a shoulder offset of 0.03 leaves a bone of 0.15. Done before the
    // rotation below, while both are still in the input frame.
    segments[Seg::LeftShoulder].referenceBone = sub(segments[Seg::LeftShoulder].referenceBone, neckToShoulder[0]);
    segments[Seg::RightShoulder].referenceBone = sub(segments[Seg::RightShoulder].referenceBone, neckToShoulder[1]);

    for (int i = 0; i < kSolverSegmentCount; ++i) {
        SegmentState &s = segments[static_cast<size_t>(i)];
        // From here on referenceBone is in the standard pose; writeOutput turns it back for
        // localBoneOffset.
        s.referenceBone = rotate(standardPose[static_cast<size_t>(i)], s.referenceBone);
        s.boneVector = s.referenceBone;
    }
    for (int f = 0; f < 2; ++f) {
        const QuatWXYZ &q = standardPose[f == 0 ? Seg::LeftFoot : Seg::RightFoot];
        for (int k = 0; k < 5; ++k)
            soleOffset[f][k] = rotate(q, referenceSole[f][k]);
        heelOffset[f] = rotate(q, referenceHeel[f]);
    }
    pelvisOffsetNow = rotate(standardPose[Seg::Pelvis], pelvisOffset);
    pelvisOffset = pelvisOffsetNow;
    for (int s = 0; s < 2; ++s) {
        neckToShoulderNow[s] = rotate(standardPose[Seg::Neck], neckToShoulder[s]);
        neckToShoulder[s] = neckToShoulderNow[s];
    }
}

void BodyPoseSolver::resetPose(const std::vector<SegmentDefinition> &inputs)
{
    fillStandardPoseTable(standardPose, inclineAngle);
    setupGeometry(inputs);
    const float p = segments[Seg::Pelvis].length;
    const float f = segments[Seg::LeftFoot].length;
    // Both toes go on the floor, half a pelvis length to each side: a pelvis of 0.20 and a foot of
    // 0.24 give left (0.10, -0.208, 0) and right (-0.10, -0.208, 0).
    const float y = -f * 0.8660254f;
    const Vec3F left{p / 2.0f, y, 0.0f};
    const Vec3F right{-p / 2.0f, y, 0.0f};
    for (auto pair : {std::make_pair(Seg::LeftToe, left), std::make_pair(Seg::RightToe, right)}) {
        SegmentState &toe = segments[static_cast<size_t>(pair.first)];
        toe.bodyPosition = pair.second;
        // Previous and current positions start equal, so the first difference taken after a reset
        // is zero instead of a jump from the old pose.
        toe.previousBodyPosition = pair.second;
        toe.footTrack = pair.second;
        toe.previousFootTrack = pair.second;
        toe.previousFootReport = kZeroVec3;
        toe.contactEnable = 1;
    }
    rebuildBodyFromLeftToe();
    backToOriginReference = {0.0f, 0.0f};
    inPlaceReference = kZeroVec3;
}

void BodyPoseSolver::resetTracking()
{
    auto body = [this](int s) { return segments[static_cast<size_t>(s)].bodyPosition; };
    auto bone = [this](int s) { return segments[static_cast<size_t>(s)].boneVector; };
    Vec3F start[kTrackedSensorCount];
    start[0] = body(Seg::Pelvis);
    start[1] = body(Seg::T12);
    for (int s = 2; s < kTrackedSensorCount; ++s) {
        const int seg = kSensorSegment[s];
        // Sensors 6, 10, 13 and 16 start at the end of their bone, the others in this loop at its
        // middle. For a bone of (0, 0, -0.4) starting at height 0.9 that is 0.5 or 0.7.
        const bool end = (s == 6 || s == 10 || s == 13 || s == 16);
        start[s] = add(body(seg), scale(bone(seg), end ? 1.0f : 0.5f));
    }
    for (int axis = 0; axis < 3; ++axis)
        for (int s = 0; s < kTrackedSensorCount; ++s)
            pointFilters[static_cast<size_t>(axis)].startUnit(s, start[s][static_cast<size_t>(axis)], 0.0f);

    // World and body positions coincide after a reset, which drops the travel gathered so far; the
    // anchors below rest on that.
    for (SegmentState &s : segments)
        s.worldPosition = s.bodyPosition;
    for (int f = 0; f < 2; ++f) {
        const int foot = f == 0 ? Seg::LeftFoot : Seg::RightFoot;
        const int toe = f == 0 ? Seg::LeftToe : Seg::RightToe;
        footAnchor[f] = body(foot);
        toeAnchor[f] = body(toe);
        heelAnchor[f] = heelBody[f];
        for (int k = 0; k < 5; ++k)
            soleAnchor[f][k] = add(footAnchor[f], referenceSole[f][k]);
        contactFootAnchor[f] = footAnchor[f];
        contactReportOffset[f] = sub(segments[static_cast<size_t>(toe)].footReport, bone(foot));
        heelWorld[f] = heelBody[f];
        for (int k = 0; k < 5; ++k)
            soleWorld[f][k] = soleBody[f][k];
    }
    handAnchor[0] = body(Seg::LeftHand);
    handAnchor[1] = body(Seg::RightHand);
    for (int f = 0; f < 2; ++f) {
        footContact[f] = 0;
        handContact[f] = 0;
    }
    for (int &c : previousContact)
        c = 0;
    footFallback[0] = 1;
    footFallback[1] = 0;
    resetVerticalTrend();
}

// ---- Output ----

bool BodyPoseSolver::bendToe(const Vec3F &start, float length, const Vec3F &bone, QuatWXYZ &rotation,
                             Vec3F &tip) const
{
    // Turns a toe that reaches below the floor (z = 0) upwards about its own x axis until the tip
    // touches it. tip returns the end before the bend, and bone is not changed; only rotation is.
    // The result is false when nothing had to be done.
    tip = add(start, bone);
    // Written as a negation so that a NaN length is refused along with zero and negative ones,
    // before the divisions below.
    if (tip[2] >= 0.0f || !(length > 0.0f))
        return false;
    // Rounding can push a ratio just past 1, where acos would return NaN and spoil the rotation.
    auto clampedAcos = [](float r) {
        if (r > 1.0f)
            r = 1.0f;
        if (r < -1.0f)
            r = -1.0f;
        return std::acos(r);
    };
    const float h = start[2];
    const float c = (h - tip[2]) / length;
    float theta;
    if (h >= 0.0f) {
        // Both angles are measured from straight down: the one where the tip meets the floor,
        // minus the present one. With h = 0.03, length 0.06 and a tip at -0.02, c is 0.833, so
        // theta = 1.047 - 0.586 = 0.461, and the drop becomes 0.03.
        theta = clampedAcos(h / length) - clampedAcos(c);
    } else {
        theta = 0.0f;
        // With its start below the floor the toe must point upwards to reach it, which is possible
        // only if length exceeds the depth. For h = -0.03, length 0.06 and a tip at -0.06, theta =
        // 3.142 - 1.047 - 1.047 = 1.047. Otherwise theta stays 0 and the rotation is kept.
        if (h + length > 0.0f)
            theta = static_cast<float>(kPi) - clampedAcos(c) - clampedAcos(-h / length);
    }
    const QuatWXYZ q{std::cos(theta / 2.0f), -std::sin(theta / 2.0f), 0.0f, 0.0f};
    // Multiplied on the right, so the turn is about the toe's own x axis and not the world's.
    rotation = mul(rotation, q);
    return true;
}

// Bends do not pile up over frames, because takeSegmentInput reloads the toe orientation from the
// foot every time.
void BodyPoseSolver::correctToes()
{
    for (int f = 0; f < 2; ++f) {
        SegmentState &toe = segments[f == 0 ? Seg::LeftToe : Seg::RightToe];
        toe.boneVector = rotate(toe.orientation, toe.referenceBone);
        bendToe(toe.worldPosition, toe.length, toe.boneVector, toe.orientation, toeTipCheck[f]);
    }
}

// The bend is worked out again for the output because writeOutput puts the foot's rotation and the
// end of the foot bone into the toe records. It needs those values, so it runs after writeOutput.
void BodyPoseSolver::correctOutputToes(std::vector<boneOutput> &outputs)
{
    for (int f = 0; f < 2; ++f) {
        boneOutput &toe = outputs[f == 0 ? Seg::LeftToe : Seg::RightToe];
        toe.boneVector = rotate(toe.globalRotation, toe.localBoneOffset);
        bendToe(toe.position, toe.length, toe.boneVector, toe.globalRotation, toeTipCheck[f]);
    }
}

void BodyPoseSolver::writeOutput(const std::vector<SegmentDefinition> &, std::vector<boneOutput> &outputs)
{
    // Global rotations relative to the reference pose.
    for (int i = 0; i < kSolverSegmentCount; ++i)
        outputs[static_cast<size_t>(i)].globalRotation =
            mul(segments[static_cast<size_t>(i)].orientation, standardPose[static_cast<size_t>(i)]);
    // Local rotations: left leg, right leg, spine to head, left arm, right arm.
    static const int kLocalOrder[kSolverSegmentCount] = {
        Seg::Pelvis, Seg::LeftUpperLeg, Seg::LeftLowerLeg, Seg::LeftFoot, Seg::LeftToe,
        Seg::RightUpperLeg, Seg::RightLowerLeg, Seg::RightFoot, Seg::RightToe,
        Seg::L5, Seg::L3, Seg::T12, Seg::T8, Seg::Neck, Seg::Head,
        Seg::LeftShoulder, Seg::LeftUpperArm, Seg::LeftForeArm, Seg::LeftHand,
        Seg::RightShoulder, Seg::RightUpperArm, Seg::RightForeArm, Seg::RightHand};
    // A child reads its parent's global rotation, so the loop above has to fill all of them first.
    // The pelvis has no parent and keeps its global rotation as the local one.
    for (int i : kLocalOrder) {
        boneOutput &o = outputs[static_cast<size_t>(i)];
        if (kParent[i] < 0)
            o.localRotation = o.globalRotation;
        else
            math.quatDifference(outputs[static_cast<size_t>(kParent[i])].globalRotation.data(),
                                o.globalRotation.data(), o.localRotation.data());
    }

    // The first 12 points are offsets, the last 12 world positions. Each half holds left then
    // right, with five sole points and the heel: point 2 of the right foot is at 1 * 6 + 2 = 8 and
    // again at 20, its heel at 11 and 23.
    std::array<Vec3F, 24> footPoints;
    for (int f = 0; f < 2; ++f) {
        for (int k = 0; k < 5; ++k) {
            footPoints[static_cast<size_t>(f * 6 + k)] = soleOffset[f][k];
            footPoints[static_cast<size_t>(12 + f * 6 + k)] = soleWorld[f][k];
        }
        footPoints[static_cast<size_t>(f * 6 + 5)] = heelOffset[f];
        footPoints[static_cast<size_t>(12 + f * 6 + 5)] = heelWorld[f];
    }
    for (int i = 0; i < kSolverSegmentCount; ++i) {
        const SegmentState &s = segments[static_cast<size_t>(i)];
        boneOutput &o = outputs[static_cast<size_t>(i)];
        if (o.name != s.name)
            o.name = s.name;
        o.length = s.length;
        o.position = s.worldPosition;
        // Undoes the standard-pose turn made in setupGeometry. globalRotation applied to this
        // offset then equals orientation applied to referenceBone, since the standard pose cancels
        // out.
        o.localBoneOffset = rotate(conj(standardPose[static_cast<size_t>(i)]), s.referenceBone);
        o.boneVector = s.boneVector;
        o.endPosition = add(o.position, o.boneVector);
        math.quatToEulerZYX(o.globalRotation.data(), o.eulerAngles.data());
        o.footPoints = footPoints;
    }
    // The pelvis bone vector runs from the centre to the right hip, so the left hip is found by
    // subtracting it.
    outputs[Seg::Pelvis].leftHip = sub(outputs[Seg::Pelvis].position, segments[Seg::Pelvis].boneVector);
    outputs[Seg::Pelvis].rightHip = add(outputs[Seg::Pelvis].position, segments[Seg::Pelvis].boneVector);

    for (int f = 0; f < 2; ++f) {
        SegmentState &toe = segments[f == 0 ? Seg::LeftToe : Seg::RightToe];
        // Saved after the frame's last use of the old values, on reset frames too, so the next
        // frame compares with this one.
        toe.previousBodyPosition = toe.bodyPosition;
        toe.previousFootReport = toe.footReport;
        toe.previousFootTrack = toe.footTrack;
        previousHeelBody[f] = heelBody[f];
    }
    outputs[Seg::LeftFoot].contactFlag = footContact[0];
    outputs[Seg::RightFoot].contactFlag = footContact[1];
    for (int k = 0; k < 3; ++k) {
        outputs[Seg::LeftFoot].leftFootFilter[static_cast<size_t>(k)] = storedFilters14[static_cast<size_t>(k)].footValue(0);
        outputs[Seg::RightFoot].rightFootFilter[static_cast<size_t>(k)] = storedFilters14[static_cast<size_t>(k)].footValue(1);
    }
    // The output toe always hangs on the end of the foot bone, whatever position its segment state
    // holds, and starts with the foot's unbent rotation.
    outputs[Seg::RightToe].position = add(outputs[Seg::RightFoot].position, outputs[Seg::RightFoot].boneVector);
    outputs[Seg::LeftToe].position = add(outputs[Seg::LeftFoot].position, outputs[Seg::LeftFoot].boneVector);
    outputs[Seg::RightToe].globalRotation = outputs[Seg::RightFoot].globalRotation;
    outputs[Seg::LeftToe].globalRotation = outputs[Seg::LeftFoot].globalRotation;
}

void BodyPoseSolver::applyOriginOffset(std::vector<boneOutput> &outputs)
{
    for (boneOutput &o : outputs) {
        if (captureMode == 1) {
            // Height is taken out too, and 0.94 puts it back: a pelvis equal to its reference of
            // (1.2, 0.4, 0.95) comes out at (0, 0, 0.94).
            o.position = sub(o.position, inPlaceReference);
            o.position[2] += 0.94f;
        } else {
            // Only x and y are recentred, so the height above the floor is kept until originOffset
            // is added.
            o.position[0] -= backToOriginReference[0];
            o.position[1] -= backToOriginReference[1];
            o.position = add(o.position, originOffset);
        }
    }
}
