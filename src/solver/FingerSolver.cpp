#include "solver/FingerRecords.h"

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

QuatWXYZ mul(const QuatWXYZ &a, const QuatWXYZ &b)
{
    return {a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3],
            a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2],
            a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1],
            a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0]};
}

QuatWXYZ conj(const QuatWXYZ &q) { return {q[0], -q[1], -q[2], -q[3]}; }

float degToRad(float degrees)
{
    // Division in single precision, product with pi in double precision, stored as float.
    const float ratio = degrees / 180.0f;
    return static_cast<float>(ratio * kPi);
}

QuatWXYZ axisAngle(float angle, float x, float y, float z)
{
    const float s = std::sin(angle / 2.0f);
    return {std::cos(angle / 2.0f), s * x, s * y, s * z};
}

Vec3F rotate(const QuatWXYZ &q, const Vec3F &v)
{
    const QuatWXYZ p{0.0f, v[0], v[1], v[2]};
    const QuatWXYZ r = mul(mul(q, p), conj(q));
    return {r[1], r[2], r[3]};
}

} // namespace

FingerSolver::FingerSolver()
{
    resetState();
}

void FingerSolver::resetState()
{
    solved = false;
    calibrationState = 0;
    calibrationMode = 0;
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
        if (!use[k])
            continue;
        poseAngles[k] = degToRad(deg[k]);
        calibration.poseDegrees[k] =
            (std::isfinite(deg[k]) && std::fabs(deg[k]) < 1.0e9f) ? static_cast<int32_t>(std::lround(deg[k])) : 0;
    }
}

void FingerSolver::getPoseAngles(float out[3]) const
{
    for (int k = 0; k < 3; ++k)
        out[k] = poseAngles[k];
}

void FingerSolver::setStretchAngle(float degrees) { calibration.stretchAngle = degToRad(degrees); }

void FingerSolver::setFistAngle(float degrees) { calibration.fistAngle = degToRad(degrees); }

void FingerSolver::setFrameInput(FingerFrameInput in)
{
    // Bring both sensors into the finger's own frame: the right hand sensor is turned half a
    // turn about z, every finger sensor a quarter turn back about z.
    const QuatWXYZ side = in.isLeft ? kIdentityQuat : QuatWXYZ{0.0f, 0.0f, 0.0f, 1.0f};
    const float h = static_cast<float>(std::sqrt(2.0) / 2.0);
    const QuatWXYZ r{h, 0.0f, 0.0f, -h};
    in.handQuat = mul(in.handQuat, side);
    in.fingerQuat = mul(in.fingerQuat, r);
    in.spareQuat = mul(in.spareQuat, r);
    input = in;
    calibration.bendValue = in.bendValue;
    maxBendAngle = 0.17453292f;
}

void FingerSolver::setCalibrationMode(int mode) { calibrationMode = mode; }

void FingerSolver::clearCalibrationMargin() { limits.calibrationMarginDeg = 0.0f; }

void FingerSolver::calculate()
{
    const float b = solved ? bend : 0.0f;
    output.bendAngle = b;
    const float h = static_cast<float>(std::sqrt(2.0) / 2.0);
    const QuatWXYZ m = input.isLeft ? QuatWXYZ{h, 0.0f, 0.0f, h} : QuatWXYZ{h, 0.0f, 0.0f, -h};
    std::array<QuatWXYZ, 3> joints;
    if (input.fingerIndex == 0) {
        const QuatWXYZ t = mul(input.handQuat,
                               mul(axisAngle(poseAngles[0], 0, 0, 1),
                                   mul(axisAngle(poseAngles[1], 1, 0, 0), axisAngle(poseAngles[2], 0, 1, 0))));
        const float sum = thumbJointWeights[0] + thumbJointWeights[1] + thumbJointWeights[2];
        QuatWXYZ j = t;
        for (int k = 0; k < 3; ++k) {
            j = mul(j, axisAngle(thumbJointWeights[k] / sum * b, 1, 0, 0));
            joints[k] = j;
        }
    } else {
        const float s = calibration.stretchAngle;
        const float f = calibration.fistAngle;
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
        const float w12 = fingerJointWeights[0] + fingerJointWeights[1];
        QuatWXYZ rk[3];
        for (int k = 0; k < 3; ++k)
            rk[k] = axisAngle(fingerJointWeights[k] / w12 * b, 1, 0, 0);
        const float d = s0 - (b / static_cast<float>(-kPi)) * (s0 - s1);
        const Vec3F v = rotate(conj(rk[0]), {0.0f, 0.0f, 1.0f});
        const float sd = std::sin(d / 2.0f);
        const QuatWXYZ spread{std::cos(d / 2.0f), sd * v[0], sd * v[1], sd * v[2]};
        joints[0] = mul(input.handQuat, mul(rk[0], spread));
        joints[1] = mul(joints[0], rk[1]);
        joints[2] = mul(joints[1], rk[2]);
    }
    output.handOut = mul(input.handQuat, m);
    for (int k = 0; k < 3; ++k)
        output.jointOut[k] = mul(joints[k], m);
    previousInput = input;
}

void FingerSolver::setHandRotation(const osg::Quat &hand)
{
    setHandRotation(QuatWXYZ{static_cast<float>(hand.w()), static_cast<float>(hand.x()),
                             static_cast<float>(hand.y()), static_cast<float>(hand.z())});
}

void FingerSolver::setHandRotation(const QuatWXYZ &hand)
{
    const QuatWXYZ c = conj(output.handOut);
    output.handOut = hand;
    for (auto &joint : output.jointOut)
        joint = mul(hand, mul(c, joint));
}
