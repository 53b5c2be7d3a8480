/*
 * Implements the fixed-size vector, matrix and quaternion operations and builds the spine blend
 * and shoulder placement from them. Results go to caller-supplied arrays and no object state is
 * used, so calls can come in any order. The shoulder path is the longest: shoulderOrientation gets
 * two angles from shoulderAngles, turns them into a point, and composes the yaw and pitch that aim
 * at it. Whether an output may share storage with an input differs between functions, depending on
 * whether the inputs are fully read before the first write.
 */
#include "solver/MathCalculate.h"

#include "core/QuatConvert.h"

#include <cmath>

namespace {
constexpr double kPi = 3.141592653589793;
}

void mathCalculate::add(const float *a, const float *b, float *out) const
{
    // Each element is read before it is written, so out may be the same array as a or b.
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] + b[i];
}

void mathCalculate::subtract(const float *a, const float *b, float *out) const
{
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] - b[i];
}

void mathCalculate::copyVector(const float *src, float *dst) const
{
    for (int i = 0; i < 3; ++i)
        dst[i] = src[i];
}

void mathCalculate::copyQuat(const float *src, float *dst) const
{
    for (int i = 0; i < 4; ++i)
        dst[i] = src[i];
}

float *mathCalculate::copyQuatTo(const float *src, float *dst) const
{
    copyQuat(src, dst);
    return dst;
}

void mathCalculate::cross(const float *a, const float *b, float *out) const
{
    // The results wait in locals because each component needs elements of both inputs; this lets
    // out be the same array as a or b.
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void mathCalculate::matrixTimesVector(const float *m, const float *v, float *out) const
{
    const float x = m[0] * v[0] + m[1] * v[1] + m[2] * v[2];
    const float y = m[3] * v[0] + m[4] * v[1] + m[5] * v[2];
    const float z = m[6] * v[0] + m[7] * v[1] + m[8] * v[2];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void mathCalculate::axisAngleToQuat(const float *axis, float angle, float *out) const
{
    // The axis must have unit length for the result to be a unit quaternion. A 90 degree turn
    // about z gives (0.707, 0, 0, 0.707). out must not overlap axis, which is still read after out
    // is partly written.
    const float s = std::sin(angle / 2.0f);
    out[0] = std::cos(angle / 2.0f);
    out[1] = s * axis[0];
    out[2] = s * axis[1];
    out[3] = s * axis[2];
}

// Yields a pure rotation only for a unit q, since nothing here divides by its length.
void mathCalculate::quatToMatrix(const float *q, float *m) const
{
    const float w = q[0], x = q[1], y = q[2], z = q[3];
    m[0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
    m[1] = 2.0f * x * y - 2.0f * w * z;
    m[2] = 2.0f * x * z + 2.0f * w * y;
    m[3] = 2.0f * x * y + 2.0f * w * z;
    m[4] = 1.0f - 2.0f * x * x - 2.0f * z * z;
    m[5] = 2.0f * y * z - 2.0f * w * x;
    m[6] = 2.0f * x * z - 2.0f * w * y;
    m[7] = 2.0f * y * z + 2.0f * w * x;
    m[8] = 1.0f - 2.0f * x * x - 2.0f * y * y;
}

void mathCalculate::rotateByQuat(const float *q, const float *v, float *out) const
{
    // Computes q * (0, v) * conj(q) and drops the scalar part. For a q that is not of unit length,
    // the result is scaled by the squared length of q.
    const float p[4] = {0.0f, v[0], v[1], v[2]};
    float c[4];
    float t[4];
    float r[4];
    conjugate(q, c);
    quatMultiply(q, p, t);
    quatMultiply(t, c, r);
    out[0] = r[1];
    out[1] = r[2];
    out[2] = r[3];
}

// Applies the inverse of the rotation q, provided that q has unit length.
void mathCalculate::rotateByConjugate(const float *q, const float *v, float *out) const
{
    float c[4];
    float m[9];
    conjugate(q, c);
    quatToMatrix(c, m);
    matrixTimesVector(m, v, out);
}

float mathCalculate::angleBetween(const float *a, const float *b) const
{
    const float dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    const float la = std::pow(a[0] * a[0] + a[1] * a[1] + a[2] * a[2], 0.5f);
    const float lb = std::pow(b[0] * b[0] + b[1] * b[1] + b[2] * b[2], 0.5f);
    const float denom = la * lb;
    // Written as a negated comparison so that a NaN length also takes this exit.
    if (!(denom > 0.0f))
        return 0.0f;
    float c = dot / denom;
    // Rounding can push the cosine of nearly parallel vectors slightly past 1, where acos returns
    // NaN.
    if (c > 1.0f)
        c = 1.0f;
    if (c < -1.0f)
        c = -1.0f;
    return std::acos(c);
}

void mathCalculate::slerp(float t, const float *q0, const float *q1, float *out) const
{
    const float d = q0[0] * q1[0] + q0[1] * q1[1] + q0[2] * q1[2] + q0[3] * q1[3];
    float w0;
    float w1;
    // For nearly equal quaternions s approaches 0 and the division below would lose its accuracy,
    // so the weights become linear.
    if (d > 0.9999f) {
        w0 = 1.0f - t;
        w1 = t;
    } else {
        const float s = std::sqrt(1.0f - d * d);
        const float theta = std::atan2(s, d);
        // With theta = 0.4 and t = 1.25 the weights are sin(-0.1) / sin(0.4) = -0.256 and sin(0.5)
        // / sin(0.4) = 1.231, which carries the result past q1.
        w0 = std::sin((1.0f - t) * theta) / s;
        w1 = std::sin(t * theta) / s;
    }
    for (int i = 0; i < 4; ++i)
        out[i] = w0 * q0[i] + w1 * q1[i];
}

void mathCalculate::quatToEulerZYX(const float *q, float *out) const
{
    float angles[3];
    quatToEulerRadians(q, angles);
    // The angles are written in reverse order, and the conversion to degrees runs in double
    // because kPi is a double.
    out[0] = static_cast<float>(angles[2] / kPi * 180.0);
    out[1] = static_cast<float>(angles[1] / kPi * 180.0);
    out[2] = static_cast<float>(angles[0] / kPi * 180.0);
}

void mathCalculate::rotateVector(const float *q, const float *v, float *out) const
{
    float m[9];
    quatToMatrix(q, m);
    matrixTimesVector(m, v, out);
}

void mathCalculate::blendSpine(const float *a, const float *b, float *first, float *second) const
{
    // first is written before a and b are read again for second, so it must not share storage with
    // either.
    slerp(1.25f, a, b, first);
    slerp(0.5f, a, b, second);
}

void mathCalculate::shoulderAngles(int side, const float *t8, const float *shoulder, float *phi,
                                   float *theta) const
{
    float r[4];
    float rr[4];
    quatDifference(t8, shoulder, r);
    // Squaring the relative rotation doubles its angle. A shoulder turned 20 degrees about z
    // relative to t8 sends the x axis to 40 degrees, giving phi = 0.698 and theta = 1.571, both in
    // radians.
    quatMultiply(r, r, rr);
    const float xAxis[3] = {1.0f, 0.0f, 0.0f};
    float v[3];
    rotateVector(rr, xAxis, v);
    *phi = std::atan2(v[1], v[0]);
    const float up[3] = {0.0f, 0.0f, 1.0f};
    if (side == 0) {
        *theta = angleBetween(v, up);
    } else {
        // Mirroring z measures theta from the downward axis on this side.
        const float m[3] = {v[0], v[1], -v[2]};
        *theta = angleBetween(m, up);
    }
}

void mathCalculate::shoulderOrientation(int side, const float *t8, float x, float *shoulder) const
{
    float phi = 0.0f;
    float theta = 0.0f;
    // Reads the incoming shoulder orientation, so it must run before the final multiply overwrites
    // it.
    shoulderAngles(side, t8, shoulder, &phi, &theta);
    const float st = std::sin(theta), ct = std::cos(theta);
    const float sp = std::sin(phi), cp = std::cos(phi);
    float p[3];
    float a[3];
    if (side == 0) {
        // With theta at 90 degrees and phi at 0 the point is (x, 0, 0), along the reference a. Yaw
        // and pitch then vanish and the shoulder takes the orientation of t8. The other side
        // mirrors this with (-x, 0, 0).
        p[0] = x - 0.05f + 0.05f * st * cp;
        p[1] = 0.1f * st * sp;
        p[2] = 0.1f * ct;
        a[0] = x;
    } else {
        p[0] = 0.05f - x - 0.05f * st * cp;
        p[1] = -0.1f * st * sp;
        p[2] = 0.1f * ct;
        a[0] = -x;
    }
    a[1] = 0.0f;
    a[2] = 0.0f;
    const float g[3] = {p[0], p[1], 0.0f};
    const float h = angleBetween(a, g);
    // angleBetween has no sign, so the z component of a x g supplies the direction of the turn.
    const float yawSign = (a[0] * g[1] - a[1] * g[0] > 0.0f) ? 1.0f : -1.0f;
    const float yaw[4] = {std::cos(h / 2.0f), 0.0f, 0.0f, yawSign * std::sin(h / 2.0f)};
    const float o = angleBetween(g, p);
    // The same method about y: the sign comes from the y component of g x p. On side 0, a point
    // with positive x and z needs a negative turn, because a positive one about y tips the x axis
    // downward.
    const float pitchSign = (g[2] * p[0] - g[0] * p[2] > 0.0f) ? 1.0f : -1.0f;
    const float pitch[4] = {std::cos(o / 2.0f), 0.0f, pitchSign * std::sin(o / 2.0f), 0.0f};
    float yp[4];
    quatMultiply(yaw, pitch, yp);
    quatMultiply(t8, yp, shoulder);
}
