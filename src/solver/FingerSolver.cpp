// Finger solver: bend filter, joint chain, finger calibration and its blend map.
#include "solver/FingerRecords.h"

#include "core/tables/SegmentTables.h"
#include "solver/OsgRecords.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr float kPiF = 3.14159265f;
constexpr float kHalfSqrt2 = 0.70710678f;
constexpr float kDegPerRad = 57.29578f;

// Hamilton product in w, x, y, z order. It does not commute, so the order of factors in the chains
// below matters.
QuatWXYZ mul(const QuatWXYZ &a, const QuatWXYZ &b)
{
    return {a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3],
            a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2],
            a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1],
            a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0]};
}

// This is the inverse for unit quaternions only; usableQuat gives the sensor values unit length
// for that reason.
QuatWXYZ conj(const QuatWXYZ &q) { return {q[0], -q[1], -q[2], -q[3]}; }

float degToRad(float degrees)
{
    // Division in single precision, product with pi in double precision, stored as float.
    const float ratio = degrees / 180.0f;
    return static_cast<float>(ratio * kPi);
}

// Turns about one axis by a radians; a quaternion holds half the angle.
QuatWXYZ rx(float a) { return {std::cos(a / 2.0f), std::sin(a / 2.0f), 0.0f, 0.0f}; }
QuatWXYZ ry(float a) { return {std::cos(a / 2.0f), 0.0f, std::sin(a / 2.0f), 0.0f}; }
QuatWXYZ rz(float a) { return {std::cos(a / 2.0f), 0.0f, 0.0f, std::sin(a / 2.0f)}; }

bool finite(const QuatWXYZ &q)
{
    return std::isfinite(q[0]) && std::isfinite(q[1]) && std::isfinite(q[2]) && std::isfinite(q[3]);
}

// A sensor quaternion made unit length; a broken one (not finite, or of no length) is replaced by
// the last usable value, and a usable one becomes the new last usable value.
QuatWXYZ usableQuat(const QuatWXYZ &q, QuatWXYZ &lastGood)
{
    if (finite(q)) {
        const float n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        // Large finite components can still overflow when squared, so the norm is tested again
        // after the components have passed.
        if (n > 1.0e-6f && std::isfinite(n)) {
            lastGood = {q[0] / n, q[1] / n, q[2] / n, q[3] / n};
            return lastGood;
        }
    }
    return lastGood;
}

// Angular rate with broken components read as still.
Vec3F usableRate(const Vec3F &v)
{
    Vec3F r = v;
    for (float &c : r)
        if (!std::isfinite(c))
            c = 0.0f;
    return r;
}

float length(const Vec3F &v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

float clampBend(float b, float maxBend)
{
    // A NaN fails both comparisons and comes back unchanged; solveBend catches it afterwards.
    if (b > maxBend)
        return maxBend;
    if (b < FingerSolver::kMinBend)
        return FingerSolver::kMinBend;
    return b;
}

const char *boneName(int bone)
{
    if (bone >= 0 && bone < SkeletonBoneCount)
        return SkeletonBoneNames53[static_cast<size_t>(bone)].c_str();
    return "";
}

} // namespace

float fingerValueFromWord(uint32_t word)
{
    float value;
    // Copies the bits without converting the number: 0x3F800000 becomes 1.0, not 1065353216.
    std::memcpy(&value, &word, sizeof value);
    return value;
}

FingerSolver::FingerSolver()
{
    resetState();
}

// Ends any calibration and restores the filter constants, weights and angles. The calibration
// record, the sample lists, bend, variance, the previous frame and the last usable readings stay
// as they are.
void FingerSolver::resetState()
{
    solved = false;
    calibrationState = 0;
    calibrationMode = 0;
    transition = 1.0f;
    processNoise = kBaseProcessNoise;
    observation = 1.0f;
    measurementNoise = kMeasurementNoise;
    thumbJointWeights = {1.0f, 2.0f, 3.0f};
    fingerJointWeights = {1.0f, 1.0f, 2.0f / 3.0f};
    poseAngles = {0.0f, 0.0f, 0.0f};
    baseAngles = {0.0f, 0.0f, 0.0f};
    maxBendAngle = 0.0f;
}

void FingerSolver::setJointFactors(float, float, float) {}

void FingerSolver::setBaseAngles(float xDeg, float yDeg, float zDeg)
{
    baseAngles = {degToRad(xDeg), degToRad(yDeg), degToRad(zDeg)};
}

void FingerSolver::setPoseAngles(bool useX, float xDeg, bool useY, float yDeg, bool useZ, float zDeg)
{
    const bool use[3] = {useX, useY, useZ};
    const float deg[3] = {xDeg, yDeg, zDeg};
    for (int k = 0; k < 3; ++k) {
        if (!use[k] || !std::isfinite(deg[k]))
            continue;
        poseAngles[k] = degToRad(deg[k]);
        // The settings copy is rounded to whole degrees while poseAngles keeps the fraction: -35.4
        // is stored as -35. The bound keeps the rounded value within 32 bits.
        calibration.poseDegrees[k] = std::fabs(deg[k]) < 1.0e9f ? static_cast<int32_t>(std::lround(deg[k])) : 0;
    }
}

void FingerSolver::getPoseAngles(float out[3]) const
{
    for (int k = 0; k < 3; ++k)
        out[k] = poseAngles[k];
}

void FingerSolver::setStretchAngle(float degrees)
{
    if (std::isfinite(degrees))
        calibration.stretchAngle = degToRad(degrees);
}

void FingerSolver::setFistAngle(float degrees)
{
    if (std::isfinite(degrees))
        calibration.fistAngle = degToRad(degrees);
}

void FingerSolver::setFrameInput(FingerFrameInput in)
{
    // Broken readings are replaced before anything is stored, and the held values are raw ones.
    // Holding turned values would apply the turn of alignInputFrames a second time.
    in.handQuat = usableQuat(in.handQuat, m_lastHandRaw);
    in.fingerQuat = usableQuat(in.fingerQuat, m_lastFingerRaw);
    in.spareQuat = usableQuat(in.spareQuat, m_lastSpareRaw);
    in.handGyro = usableRate(in.handGyro);
    in.fingerGyro = usableRate(in.fingerGyro);
    in.handAccel = usableRate(in.handAccel);
    in.fingerAccel = usableRate(in.fingerAccel);
    if (std::isfinite(in.bendValue))
        m_lastBendValue = in.bendValue;
    else
        in.bendValue = m_lastBendValue;
    // An unknown finger is treated as the middle one, which gets no sideways spread.
    if (in.fingerIndex < 0 || in.fingerIndex > 4)
        in.fingerIndex = 2;
    input = in;
    alignInputFrames();
    calibration.bendValue = input.bendValue;
    // resetState leaves this limit at 0, so a frame must be set before calculate, or no
    // overextension would be allowed.
    maxBendAngle = kMaxBend;
}

void FingerSolver::alignInputFrames()
{
    // The right hand sensor is turned half a turn about z, every finger sensor a quarter turn
    // back about z. Rates and accelerations are used only by magnitude, which the turn keeps.
    if (!input.isLeft)
        input.handQuat = mul(input.handQuat, QuatWXYZ{0.0f, 0.0f, 0.0f, 1.0f});
    // A turn of -90 degrees, multiplied on the right so that it acts about the sensor's own z
    // axis. It changes input in place and must run once per frame.
    const QuatWXYZ r{kHalfSqrt2, 0.0f, 0.0f, -kHalfSqrt2};
    input.fingerQuat = mul(input.fingerQuat, r);
    input.spareQuat = mul(input.spareQuat, r);
}

// The mode takes effect at the next calculate and stays set. While it is 1, each calculate forgets
// the calibration again.
void FingerSolver::setCalibrationMode(int mode) { calibrationMode = mode; }

void FingerSolver::clearCalibrationMargin() { limits.calibrationMarginDeg = 0.0f; }

void FingerSolver::calculate()
{
    // The first frame has no previous one to measure motion against: it counts as still.
    if (!m_hasPrevious) {
        previousInput = input;
        m_hasPrevious = true;
    }
    // Calibration goes first, because it may set solved and seed bend; the filter then starts in
    // the same frame.
    calibrationStep();
    if (solved) {
        solveBend();
    } else {
        output.bendAngle = 0.0f;
    }
    if (input.fingerIndex == 0)
        solveThumbPose();
    else
        solveFingerPose();
    // Saved last, since propagateBend needs the frame before this one to measure how far both
    // sensors turned.
    previousInput = input;
}

// ---- Bend filter ----

void FingerSolver::solveBend()
{
    // A broken filter state (possible only after a broken restore) starts again from the seed.
    if (!std::isfinite(bend))
        bend = 0.0f;
    if (!std::isfinite(variance) || variance < 0.0f)
        variance = kCalibratedVariance;
    // Prediction comes before correction: propagateBend reads last frame's bend, and the gain and
    // innovation need the predicted values.
    priorBend = propagateBend();
    predictVariance();
    bend = priorBend;
    variance = priorVariance;
    sensorAngle = sensorBendAngle();
    computeInnovation();
    computeGain();
    updateState();
    updateVariance();
    bend = clampBend(bend, maxBendAngle);
    if (!std::isfinite(bend))
        bend = sensorAngle;
    if (!std::isfinite(variance))
        variance = kCalibratedVariance;
    output.bendAngle = bend;
}

float FingerSolver::propagateBend() const
{
    // dh and df are the turns of hand and finger since the last frame. Taking the hand's turn out
    // and adding the finger's to the old bend gives the new finger orientation relative to the
    // hand.
    const QuatWXYZ dh = mul(conj(previousInput.handQuat), input.handQuat);
    const QuatWXYZ df = mul(conj(previousInput.fingerQuat), input.fingerQuat);
    const QuatWXYZ q = mul(mul(conj(dh), rx(bend)), df);
    const float y[3] = {0.0f, 1.0f, 0.0f};
    float u[3];
    math.rotateByQuat(q.data(), y, u);
    // Dropping x leaves the part of the direction in the bend plane, so sideways motion and twist
    // do not count as bend.
    const float p[3] = {0.0f, u[1], u[2]};
    const float a = math.angleBetween(y, p);
    if (p[2] > 0.0f) {
        // A bend already past -pi stays on the flexion side: at the -3 pi / 2 limit the direction
        // lies on the +z axis, where rounding alone would otherwise flip it to overextension.
        if (p[1] >= 0.0f && bend > -kPiF)
            return a > maxBendAngle ? maxBendAngle : a;
        // angleBetween gives no sign or full circle, so the side is rebuilt here. With both
        // sensors still and a bend of -3.5, the direction has y = -0.94 and z = 0.35, a is 2.783,
        // and 2 pi - a gives -3.5 again.
        return -(2.0f * kPiF - a);
    }
    return -a;
}

void FingerSolver::predictVariance()
{
    // Must be set back to the base value first, since scaleProcessNoise multiplies what it finds
    // and the factor would otherwise build up from frame to frame.
    processNoise = kBaseProcessNoise;
    scaleProcessNoise();
    priorVariance = transition * variance * transition + processNoise;
}

void FingerSolver::scaleProcessNoise()
{
    // The noise grows with the cube of the mean angular rate of both sensors (0.05 rad/s gives the
    // base value). Rates beyond any real hand motion are held so that the variance stays finite.
    float s = ((length(input.handGyro) + length(input.fingerGyro)) / 2.0f) / 0.05f;
    if (!(s < 1000.0f))
        s = 1000.0f;
    // Both sensors at 0.1 rad/s give s = 2 and eight times the base noise. At rest the noise is 0,
    // so the prediction adds no uncertainty.
    processNoise = s * s * s * processNoise;
}

float FingerSolver::sensorBendAngle() const
{
    const FingerCalibrationRecord &c = calibration;
    if (c.slope == 0.0f)
        return 0.0f;
    // One straight line serves the thumb and the fingers here; the blend map supplies the starting
    // bend in calibrationStep. With the default slope and no offset, a value 120 above the
    // baseline gives -0.5236 rad, or -30 degrees.
    float a = (c.bendValue - c.valueBaseline) / c.slope + c.angleOffset;
    if (!std::isfinite(a))
        return 0.0f;
    if (a > maxBendAngle)
        a = maxBendAngle;
    if (a < kMinBend)
        a = kMinBend;
    return a;
}

void FingerSolver::computeInnovation()
{
    predicted = priorBend;
    innovation = sensorAngle - predicted;
}

void FingerSolver::computeGain()
{
    const float s = observation * priorVariance * observation + measurementNoise;
    // The gain is the share of the innovation that is accepted. Just after a calibration, at 0.05
    // rad/s, the prior variance is about 2.74e-5 and the gain about 0.083, so the glove reading
    // corrects the motion estimate slowly.
    gain = s > 0.0f ? priorVariance * observation / s : 0.0f;
}

void FingerSolver::updateState() { bend = priorBend + gain * innovation; }

void FingerSolver::updateVariance()
{
    const float k = 1.0f - gain * observation;
    // This form adds two terms that cannot be negative, so rounding does not push the variance
    // below zero. The gain of 0.083 turns 2.74e-5 into about 2.52e-5.
    variance = k * k * priorVariance + gain * gain * measurementNoise;
}

// ---- Joint chain ----

void FingerSolver::solveFingerPose()
{
    const float b = output.bendAngle;
    const float s = calibration.stretchAngle;
    const float f = calibration.fistAngle;
    // s0 is the sideways spread with the hand open and s1 with the fist closed. With a stretch
    // angle of 10 degrees on the left hand, index gets -10, middle 0, ring 10 and pinky 20; the
    // right hand mirrors the signs.
    float s0 = 0.0f, s1 = 0.0f;
    switch (input.fingerIndex) {
    case 1: s0 = -s; s1 = -f; break;
    case 3: s0 = s; s1 = f; break;
    case 4: s0 = 2.0f * s; s1 = 2.0f * f; break;
    default: break;
    }
    if (!input.isLeft) {
        s0 = -s0;
        s1 = -s1;
    }
    // The weights are divided by the first two alone, so those joints share the whole bend and the
    // last one adds a third of it: -90 degrees becomes -45, -45 and -30.
    const float w12 = fingerJointWeights[0] + fingerJointWeights[1];
    QuatWXYZ r[3];
    for (int k = 0; k < 3; ++k)
        r[k] = rx(fingerJointWeights[static_cast<size_t>(k)] / w12 * b);
    // Blends from s0 at no bend to s1 at -pi. With s0 = 10 and s1 = 0 degrees, a bend of -90 gives
    // 5. The blend is not clamped, so bends outside that range extrapolate.
    const float d = s0 - (b / -kPiF) * (s0 - s1);
    const float z[3] = {0.0f, 0.0f, 1.0f};
    float v[3];
    // The spread follows the first bend in the chain, so the hand's z axis is first expressed in
    // the bent joint's frame. The finger then fans out about the hand's own z axis however far it
    // is bent.
    const QuatWXYZ r1c = conj(r[0]);
    math.rotateByQuat(r1c.data(), z, v);
    const float sd = std::sin(d / 2.0f);
    const QuatWXYZ spread{std::cos(d / 2.0f), sd * v[0], sd * v[1], sd * v[2]};
    const QuatWXYZ m = input.isLeft ? QuatWXYZ{kHalfSqrt2, 0.0f, 0.0f, kHalfSqrt2}
                                    : QuatWXYZ{kHalfSqrt2, 0.0f, 0.0f, -kHalfSqrt2};
    // j carries the chain without the quarter turn m. m is applied to the outputs alone, as it
    // would otherwise tilt the bend axis of the next joint.
    QuatWXYZ j = mul(mul(input.handQuat, r[0]), spread);
    output.handOut = mul(input.handQuat, m);
    output.jointOut[0] = mul(j, m);
    j = mul(j, r[1]);
    output.jointOut[1] = mul(j, m);
    j = mul(j, r[2]);
    output.jointOut[2] = mul(j, m);
}

void FingerSolver::solveThumbPose()
{
    const float b = output.bendAngle;
    // The first pose angle turns about z, the second about x and the third about y. Keep this
    // order when changing angles set through setPoseAngles.
    const QuatWXYZ t = mul(input.handQuat, mul(mul(rz(poseAngles[0]), rx(poseAngles[1])), ry(poseAngles[2])));
    const float sum = thumbJointWeights[0] + thumbJointWeights[1] + thumbJointWeights[2];
    const QuatWXYZ m = input.isLeft ? QuatWXYZ{kHalfSqrt2, 0.0f, 0.0f, kHalfSqrt2}
                                    : QuatWXYZ{kHalfSqrt2, 0.0f, 0.0f, -kHalfSqrt2};
    output.handOut = mul(input.handQuat, m);
    QuatWXYZ j = t;
    for (size_t k = 0; k < 3; ++k) {
        // Here the shares add up to the whole bend: weights 1, 2, 3 split -60 degrees into -10,
        // -20 and -30.
        j = mul(j, rx(thumbJointWeights[k] / sum * b));
        output.jointOut[k] = mul(j, m);
    }
}

void FingerSolver::setHandRotation(const osg::Quat &hand)
{
    setHandRotation(toWxyz(hand));
}

void FingerSolver::setHandRotation(const QuatWXYZ &hand)
{
    if (!finite(hand))
        return;  // keep the joints where they are rather than spreading non-numbers
    // Taken before handOut is overwritten. Each joint is expressed relative to the old hand and
    // attached to the new one, so the finger's shape is kept. Call it after calculate, which
    // rebuilds hand and joints from the sensor input.
    const QuatWXYZ c = conj(output.handOut);
    output.handOut = hand;
    for (auto &joint : output.jointOut)
        joint = mul(hand, mul(c, joint));
}

// ---- Calibration ----

void FingerSolver::calibrationStep()
{
    // This clears the samples and the stored table but not the slope or baseline. It is the step
    // that empties the sample lists, so a new calibration should pass through it.
    if (calibrationMode == 1) {
        solved = false;
        calibrationState = 0;
        calibrationAngles.clear();
        calibrationValues.clear();
        calibration.blendAngles.clear();
        calibration.blendValues.clear();
        std::printf("cali prepare:%s\r\n", boneName(firstBone));
    }
    // Once solved, the sampling modes have no effect, and a state of 3 set by the owner is not
    // taken up either, until solved is cleared again.
    if (solved)
        return;
    const bool thumb = input.fingerIndex == 0;
    const int samplingMode = thumb ? 3 : 5;
    FingerCalibrationRecord &c = calibration;

    if (calibrationState == 0) {
        if (calibrationMode == samplingMode) {
            // The pose at this moment defines zero: its value becomes the baseline, both
            // orientations become references, and the first sample is (0, 0).
            c.angleOffset = 0.0f;
            c.valueBaseline = c.bendValue;
            refHandQuat = input.handQuat;
            refFingerQuat = input.fingerQuat;
            calibrationAngles.push_back(c.angleOffset);
            calibrationValues.push_back(c.bendValue - c.valueBaseline);
            calibrationState = 1;
        }
    } else if (calibrationState == 1) {
        if (calibrationMode == samplingMode) {
            const float a = thumb ? thumbCalibrationAngle() : fingerCalibrationAngle();
            // The measured angle has no sign; flexion is negative throughout the solver.
            calibrationAngles.push_back(-a);
            calibrationValues.push_back(c.bendValue - c.valueBaseline);
        } else {
            // The sampling phase is over: the slope from the last sample, the map for the fingers.
            const size_t n = std::min(calibrationAngles.size(), calibrationValues.size());
            const float lastAngle = n ? calibrationAngles[n - 1] : 0.0f;
            const float lastValue = n ? calibrationValues[n - 1] : 0.0f;
            // The line runs from the zero pose through the last sample, so sampling should end at
            // the deepest bend. An end at -1.5708 rad with a value difference of 360 gives a slope
            // of about -229.2.
            c.slope = lastAngle == 0.0f ? 0.0f : lastValue / lastAngle;
            if (!std::isfinite(c.slope))
                c.slope = 0.0f;
            // The thumb has no blend map: its linear mapping counts as usable when it has a slope,
            // so that its filter starts from its mapped reading and its pose angles are reset.
            blendMapOk = thumb ? c.slope != 0.0f : buildBlendMap();
            // The block for state 2 below runs in this same call, so the finger is solved without
            // waiting for another frame.
            calibrationState = 2;
        }
    }

    auto mappedAngle = [&]() -> float {
        float a;
        if (thumb)
            a = c.slope == 0.0f ? 0.0f : (c.bendValue - c.valueBaseline) / c.slope + c.angleOffset;
        else
            a = blendMapLookup(c.bendValue - c.valueBaseline);
        return std::isfinite(a) ? a : 0.0f;
    };

    if (calibrationState == 2) {
        if (blendMapOk) {
            // Seeding with the current reading lets the filter start at the true pose instead of
            // creeping there from an old bend.
            bend = mappedAngle();
            variance = kCalibratedVariance;
            if (firstBone == 30)
                setPoseAngles(true, -35.0f, true, -30.0f, true, 70.0f);
            else if (firstBone == 11)
                setPoseAngles(true, 35.0f, true, -30.0f, true, -70.0f);
            setStretchAngle(10.0f);
        }
        solved = true;
        std::printf("%s need write\r\n", boneName(firstBone));
        // A calibration without a usable map still ends as solved, but it is not offered for
        // saving.
        needsSave = blendMapOk;
    } else if (calibrationState == 3) {
        // A restored record seeds the filter through the same mapping. Pose and stretch angles are
        // left as the owner set them, and nothing is marked for saving.
        bend = mappedAngle();
        variance = kCalibratedVariance;
        solved = true;
    }
}

float FingerSolver::thumbCalibrationAngle() const
{
    // Only the thumb sensor's turn since the reference pose is used, so a turn of the hand during
    // sampling counts as bend.
    const QuatWXYZ df = mul(conj(refFingerQuat), input.fingerQuat);
    const float y[3] = {0.0f, 1.0f, 0.0f};
    float u[3];
    math.rotateByQuat(df.data(), y, u);
    const float p[3] = {0.0f, u[1], u[2]};
    return math.angleBetween(y, p);
}

float FingerSolver::fingerCalibrationAngle() const
{
    const QuatWXYZ base = mul(mul(rz(baseAngles[0]), rx(baseAngles[1])), ry(baseAngles[2]));
    // The hand's turn since the reference pose, expressed in axes turned by the base angles. With
    // all base angles at 0 it is the plain turn, and removing it leaves the finger's own motion.
    const QuatWXYZ dh = mul(conj(mul(refHandQuat, base)), mul(input.handQuat, base));
    const QuatWXYZ df = mul(conj(refFingerQuat), input.fingerQuat);
    const QuatWXYZ q = mul(conj(dh), df);
    const float y[3] = {0.0f, 1.0f, 0.0f};
    float u[3];
    math.rotateByQuat(q.data(), y, u);
    const float p[3] = {0.0f, u[1], u[2]};
    return math.angleBetween(y, p);
}

bool FingerSolver::buildBlendMap()
{
    std::vector<float> &angles = calibration.blendAngles;
    std::vector<float> &values = calibration.blendValues;
    angles.clear();
    values.clear();
    const size_t n = std::min(calibrationAngles.size(), calibrationValues.size());
    if (n == 0) {
        calibration.blendCount = 0;
        return false;
    }
    angles.push_back(calibrationAngles[0]);
    values.push_back(calibrationValues[0]);
    const float stepDeg = -20.0f;
    const float lastDeg = calibrationAngles[n - 1] * kDegPerRad;
    // An end at -90 degrees gives 4 sections. The thresholds used are then -20, -40 and -60, and
    // with the first and last samples the table holds 5 entries.
    const int sections = static_cast<int>(lastDeg / stepDeg);  // truncation toward zero
    std::printf("blend_calibration_map count:%d count_section:%d\r\n", static_cast<int>(n), sections);
    bool taken[9] = {};  // at most 9 sections: the angle never exceeds 3 pi / 2 (270 degrees)
    const int used = std::min(sections - 1, 9);
    for (size_t j = 0; j < n; ++j) {
        const float deg = calibrationAngles[j] * kDegPerRad;
        for (int k = 0; k < used; ++k) {
            // Takes the first sample at or past each threshold. One fast sample may pass several
            // and be entered more than once; blendMapLookup handles the equal angles.
            if (!taken[k] && static_cast<float>(k + 1) * stepDeg >= deg) {
                angles.push_back(calibrationAngles[j]);
                values.push_back(calibrationValues[j]);
                taken[k] = true;
            }
        }
    }
    angles.push_back(calibrationAngles[n - 1]);
    values.push_back(calibrationValues[n - 1]);
    calibration.blendCount = static_cast<int32_t>(angles.size());
    // The map counts as usable once the last sample has reached 40 degrees of bend; the table is
    // filled either way.
    return sections >= 2;
}

float FingerSolver::blendMapLookup(float x) const
{
    const std::vector<float> &a = calibration.blendAngles;
    const std::vector<float> &v = calibration.blendValues;
    size_t n = std::min(a.size(), v.size());
    // A stored count smaller than the lists limits the entries read; a negative count is ignored.
    if (calibration.blendCount >= 0)
        n = std::min(n, static_cast<size_t>(calibration.blendCount));
    if (n == 0)
        return 0.0f;
    auto slopeOf = [&](size_t i) {
        const float da = a[i + 1] - a[i];
        return da == 0.0f ? 0.0f : (v[i + 1] - v[i]) / da;
    };
    float result = 0.0f;
    for (size_t i = 0; i + 1 < n; ++i) {
        if (v[i] <= x && x < v[i + 1]) {
            const float b = slopeOf(i);
            // Angles must fall as values rise, so a usable slope is negative; otherwise the
            // section's start angle is returned. Between (0, 0) and (-0.35, 80), a difference of
            // 40 gives -0.175.
            result = b >= 0.0f ? a[i] : (x - v[i]) / b + a[i];
        }
    }
    if (x >= v[n - 1]) {
        // Past the last entry the last section is extended in a straight line; a single entry has
        // no slope and gives its own angle.
        const float b = n >= 2 ? slopeOf(n - 2) : 0.0f;
        result = b >= 0.0f ? a[n - 1] : (x - v[n - 1]) / b + a[n - 1];
    }
    if (x < v[0]) {
        // Below the first entry the first section is extended towards overextension: in the same
        // example, a difference of -20 gives about +0.0875.
        const float b = n >= 2 ? slopeOf(0) : 0.0f;
        result = b >= 0.0f ? 0.0f : (x - v[0]) / b + a[0];
    }
    return std::isfinite(result) ? result : 0.0f;
}
