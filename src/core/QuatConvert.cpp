/*
 * Converts rotations between quaternions, 3x3 matrices and Euler angles. The QuatConvert methods
 * use osg's x, y, z, w order and go through a matrix both ways, with an order number from 0 to 5
 * choosing the axis sequence. The free functions take float arrays with w first and use fixed
 * formulas. Matrices are row-major and act on column vectors throughout, so the two families agree
 * on the direction of a turn, but a quaternion must be reordered when passed between them.
 */
#include "core/QuatConvert.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

using M3 = QuatConvert::Matrix3f;

// Gives a * b, so on a column vector b acts first.
M3 mul(const M3& a, const M3& b)
{
    M3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
    return r;
}

// The arguments are sine, then cosine; a positive angle about X turns Y towards Z.
M3 rotX(float s, float c) { return {1, 0, 0, 0, c, -s, 0, s, c}; }
M3 rotY(float s, float c) { return {c, 0, s, 0, 1, 0, -s, 0, c}; }
M3 rotZ(float s, float c) { return {c, -s, 0, s, c, 0, 0, 0, 1}; }

// Rounding can push a sine slightly past 1, where asin would return NaN.
double clampUnit(double v)
{
    return v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v);
}

// The position of a name is the order number that both switches below use, so the sequence must
// not change.
const char* const kOrderNames[6] = {"XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX"};

}  // namespace

osg::Vec4f QuatConvert::matrixToQuat(const Matrix3f& m)
{
    auto at = [&m](int r, int c) { return m[3 * r + c]; };
    float x, y, z, w;
    // For a rotation matrix this is 4w². The identity gives t = 4, s = 0.25 and w = 1. When it is
    // close to zero, dividing by w is no longer possible, so the other branches start from the
    // largest diagonal element, whose component is far from zero.
    const float t = 1.0f + at(0, 0) + at(1, 1) + at(2, 2);
    if (t > 1e-8f) {
        const float s = 0.5f / std::sqrt(t);
        w = 0.25f / s;
        x = (at(2, 1) - at(1, 2)) * s;
        y = (at(0, 2) - at(2, 0)) * s;
        z = (at(1, 0) - at(0, 1)) * s;
    } else if (at(0, 0) > at(1, 1) && at(0, 0) > at(2, 2)) {
        // Here s is 4x. A half turn about X has the diagonal 1, -1, -1, so s = 4, x = 1 and w = 0.
        const float s = 2.0f * std::sqrt(1.0f + at(0, 0) - at(1, 1) - at(2, 2));
        w = (at(2, 1) - at(1, 2)) / s;
        x = 0.25f * s;
        y = (at(0, 1) + at(1, 0)) / s;
        z = (at(0, 2) + at(2, 0)) / s;
    } else if (at(1, 1) > at(2, 2)) {
        const float s = 2.0f * std::sqrt(1.0f + at(1, 1) - at(0, 0) - at(2, 2));
        w = (at(0, 2) - at(2, 0)) / s;
        x = (at(0, 1) + at(1, 0)) / s;
        y = 0.25f * s;
        z = (at(1, 2) + at(2, 1)) / s;
    } else {
        const float s = 2.0f * std::sqrt(1.0f + at(2, 2) - at(0, 0) - at(1, 1));
        w = (at(1, 0) - at(0, 1)) / s;
        x = (at(0, 2) + at(2, 0)) / s;
        y = (at(1, 2) + at(2, 1)) / s;
        z = 0.25f * s;
    }
    const float n = std::sqrt(x * x + y * y + z * z + w * w);
    // Written as a negation so that NaN, for which every comparison is false, is caught too.
    if (!(n > 0.0f) || !std::isfinite(n))
        return osg::Vec4f(0, 0, 0, 1);  // not a rotation matrix (e.g. all zeros or NaN)
    return osg::Vec4f(x / n, y / n, z / n, w / n);
}

osg::Vec4f QuatConvert::eulerToQuat(float x, float y, float z, unsigned int order)
{
    // An unknown order gives the identity rotation.
    if (order > 5)
        return osg::Vec4f(0, 0, 0, 1);
    const float pi = float(kPi);
    const float rx = x / 180.0f * pi;
    const float ry = y / 180.0f * pi;
    const float rz = z / 180.0f * pi;
    const M3 X = rotX(std::sin(rx), std::cos(rx));
    const M3 Y = rotY(std::sin(ry), std::cos(ry));
    const M3 Z = rotZ(std::sin(rz), std::cos(rz));
    M3 m;
    // The names read from left to right as a product: order 0 is X * Y * Z, so the turn about Z
    // reaches a column vector first. Angles (90, 0, 0) give w = x = 0.7071 in every order.
    switch (order) {
    case 0: m = mul(mul(X, Y), Z); break;
    case 1: m = mul(mul(X, Z), Y); break;
    case 2: m = mul(mul(Y, X), Z); break;
    case 3: m = mul(mul(Y, Z), X); break;
    case 4: m = mul(mul(Z, X), Y); break;
    default: m = mul(mul(Z, Y), X); break;
    }
    return matrixToQuat(m);
}

QuatConvert::Matrix3d QuatConvert::quatToMatrix(const osg::Quat& q)
{
    double x = q.x(), y = q.y(), z = q.z(), w = q.w();
    const double n = x * x + y * y + z * z + w * w;
    // A zero quaternion is left as it is, avoiding a division by zero; s then becomes 0 and the
    // result is the identity matrix.
    if (n != 1.0 && n > 0.0) {
        const double r = std::sqrt(n);
        x /= r;
        y /= r;
        z /= r;
        w /= r;
    }
    const double sum = x * x + y * y + z * z + w * w;
    const double s = sum != 0.0 ? 2.0 / sum : 0.0;
    return {1 - s * (y * y + z * z), s * (x * y - w * z), s * (x * z + w * y),
            s * (x * y + w * z), 1 - s * (x * x + z * z), s * (y * z - w * x),
            s * (x * z - w * y), s * (y * z + w * x), 1 - s * (x * x + y * y)};
}

osg::Vec3f QuatConvert::quatToEuler(const osg::Quat& q, unsigned int order)
{
    if (order > 5)
        return osg::Vec3f(0, 0, 0);
    Matrix3d m = quatToMatrix(q);
    // Rounding residue would otherwise choose the sign of a half turn: atan2(1e-17, -1) and
    // atan2(-1e-17, -1) lie 360 degrees apart.
    for (double& v : m)
        if (std::fabs(v) < 1e-8)
            v = 0.0;
    auto at = [&m](int r, int c) { return m[3 * r + c]; };
    double a[3] = {0, 0, 0};  // angles about X, Y, Z in radians
    // Arguments of the two atan2 terms (first and third axis of the order).
    double f1 = 0, f2 = 0, t1 = 0, t2 = 0;
    switch (order) {
    case 0:
        // In X * Y * Z, element (0, 2) is sin Y, while the four arguments are the sine and cosine
        // of X and of Z, each times cos Y. As asin keeps Y within 90 degrees either way, cos Y is
        // not negative and cancels inside atan2. The other cases follow the same pattern with
        // their own middle axis.
        f1 = -at(1, 2); f2 = at(2, 2); t1 = -at(0, 1); t2 = at(0, 0);
        a[0] = std::atan2(f1, f2);
        a[1] = std::asin(clampUnit(at(0, 2)));
        a[2] = std::atan2(t1, t2);
        break;
    case 1:
        f1 = at(2, 1); f2 = at(1, 1); t1 = at(0, 2); t2 = at(0, 0);
        a[0] = std::atan2(f1, f2);
        a[1] = std::atan2(t1, t2);
        a[2] = std::asin(clampUnit(-at(0, 1)));
        break;
    case 2:
        f1 = at(0, 2); f2 = at(2, 2); t1 = at(1, 0); t2 = at(1, 1);
        a[0] = std::asin(clampUnit(-at(1, 2)));
        a[1] = std::atan2(f1, f2);
        a[2] = std::atan2(t1, t2);
        break;
    case 3:
        f1 = -at(2, 0); f2 = at(0, 0); t1 = -at(1, 2); t2 = at(1, 1);
        a[0] = std::atan2(t1, t2);
        a[1] = std::atan2(f1, f2);
        a[2] = std::asin(clampUnit(at(1, 0)));
        break;
    case 4:
        f1 = -at(0, 1); f2 = at(1, 1); t1 = -at(2, 0); t2 = at(2, 2);
        a[0] = std::asin(clampUnit(at(2, 1)));
        a[1] = std::atan2(t1, t2);
        a[2] = std::atan2(f1, f2);
        break;
    default:
        f1 = at(1, 0); f2 = at(0, 0); t1 = at(2, 1); t2 = at(2, 2);
        a[0] = std::atan2(t1, t2);
        a[1] = std::asin(clampUnit(-at(2, 0)));
        a[2] = std::atan2(f1, f2);
        break;
    }
    // Gimbal lock (middle angle at +-90 degrees): both atan2 terms lose their arguments and would
    // give 0 and 0, a different rotation. Only the sum or difference of the first and third angles
    // is defined there: take the first angle as 0 and solve the third from what remains. (As
    // hypot(a, b) >= max(|a|, |b|), a rotation with any of the four arguments at 1e-6 or more is
    // not there; the cheap test spares the two hypot calls on nearly every rotation.)
    const bool nearLock = std::fabs(f1) < 1e-6 && std::fabs(f2) < 1e-6 && std::fabs(t1) < 1e-6 && std::fabs(t2) < 1e-6;
    if (nearLock && std::hypot(f1, f2) < 1e-6 && std::hypot(t1, t2) < 1e-6) {
        // First, middle and third axis of each order, matching the products in eulerToQuat.
        static const int kAxes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
        const int first = kAxes[order][0], middle = kAxes[order][1], third = kAxes[order][2];
        const double c = std::cos(a[middle]), s = std::sin(a[middle]);
        Matrix3d mid{};
        if (middle == 0)
            mid = {1, 0, 0, 0, c, -s, 0, s, c};
        else if (middle == 1)
            mid = {c, 0, s, 0, 1, 0, -s, 0, c};
        else
            mid = {c, -s, 0, s, c, 0, 0, 0, 1};
        // T = mid^T * M is the rotation about the third axis.
        auto t = [&](int r, int col) {
            // Reads mid by columns, which is its transpose and therefore, for a rotation, its
            // inverse.
            return mid[r] * m[col] + mid[3 + r] * m[3 + col] + mid[6 + r] * m[6 + col];
        };
        // With the first factor now the identity, the third angle carries the whole turn: order 0
        // with angles (30, 90, 20) comes back as (0, 90, 50), the same rotation.
        a[first] = 0.0;
        if (third == 0)
            a[third] = std::atan2(t(2, 1), t(1, 1));
        else if (third == 1)
            a[third] = std::atan2(t(0, 2), t(0, 0));
        else
            a[third] = std::atan2(t(1, 0), t(0, 0));
    }
    const double toDeg = 180.0 / kPi;
    return osg::Vec3f(float(a[0] * toDeg), float(a[1] * toDeg), float(a[2] * toDeg));
}

int QuatConvert::orderFromName(const QString& name)
{
    for (int i = 0; i < 6; ++i)
        if (name == QLatin1String(kOrderNames[i]))
            return i;
    // Names match case-sensitively. Passed on as an unsigned order, -1 exceeds 5, so the
    // conversions return their fallback values.
    return -1;
}

// Expects a unit quaternion, as nothing here normalizes it. The angles belong to the product Z * Y
// * X, stored as X, Y, Z.
void quatToEulerRadians(const float* q, float out[3])
{
    const float w = q[0], x = q[1], y = q[2], z = q[3];
    // This is the negated sine of the pitch; from 1 upwards in size the pitch is pinned at 1.57
    // instead of calling asin.
    const float e = 2.0f * (x * z - w * y);
    float pitch;
    if (-e >= 1.0f)
        pitch = 1.57f;
    else if (-e <= -1.0f)
        pitch = -1.57f;
    else
        pitch = std::asin(-e);
    float yaw;
    float roll;
    // Beyond about 89.2 degrees of pitch, roll and yaw turn about nearly the same axis, so roll is
    // set to 0 and yaw takes up both.
    if (std::fabs(e) > 0.9999f) {
        yaw = std::atan2(-2.0f * (x * y - w * z), 1.0f - 2.0f * (x * x + z * z));
        roll = 0.0f;
    } else {
        yaw = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (y * y + z * z));
        roll = std::atan2(2.0f * (y * z + w * x), 1.0f - 2.0f * (x * x + y * y));
    }
    out[0] = roll;
    out[1] = pitch;
    out[2] = yaw;
}

void quatToEulerDeg(const float q[4], float out[3])
{
    float angles[3];
    quatToEulerRadians(q, angles);
    for (int k = 0; k < 3; ++k)
        out[k] = static_cast<float>(angles[k] * 180.0 / kPi);
}

float continueAngleDeg(float last, float a)
{
    // Whole turns are made up first: last = 730 and a = 5 give 2 turns, so v = 725.
    const float turns = std::trunc(std::fabs(last - a) / 360.0f);
    float v = a;
    if (turns >= 1.0f)
        v = last >= 0.0f ? a + 360.0f * turns : a - 360.0f * turns;
    // Handles a crossing of the turn boundary: last = 350 with a = 10 gives 370, and -350 with -10
    // gives -370.
    const float diff = last - v;
    if (diff > 180.0f || diff < -180.0f)
        v = last >= 0.0f ? v + 360.0f : v - 360.0f;
    return v;
}

// Unlike quatToMatrix, this does not normalize, so the input must have unit length for the result
// to be a pure rotation.
void quatWxyzToMatrix(const float q[4], float m[9])
{
    const float w = q[0], x = q[1], y = q[2], z = q[3];
    m[0] = 1 - 2 * (y * y + z * z);
    m[1] = 2 * (x * y - w * z);
    m[2] = 2 * (x * z + w * y);
    m[3] = 2 * (x * y + w * z);
    m[4] = 1 - 2 * (x * x + z * z);
    m[5] = 2 * (y * z - w * x);
    m[6] = 2 * (x * z - w * y);
    m[7] = 2 * (y * z + w * x);
    m[8] = 1 - 2 * (x * x + y * y);
}

void rotateAndTranslate(const float q[4], const float translation[3], const float point[3], float out[3])
{
    float m[9];
    quatWxyzToMatrix(q, m);
    // The result is collected here first, so out may be the same array as point.
    float r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = m[3 * i] * point[0] + m[3 * i + 1] * point[1] + m[3 * i + 2] * point[2] + translation[i];
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}

float quatAngleDegrees(const float q1[4], const float q2[4])
{
    const float d = q1[0] * q2[0] + q1[1] * q2[1] + q1[2] * q2[2] + q1[3] * q2[3];
    // Keeps the argument of acos inside its domain; the smallest angle returned is therefore about
    // 0.163 degrees, which equal unit quaternions give.
    const double limit = 0.9999989867210388;
    double dd = double(d);
    if (dd < -limit)
        dd = -limit;
    if (dd > limit)
        dd = limit;
    // q and -q are the same rotation, so the sign is dropped and the result stays within 180
    // degrees. A dot product of 0.7071 gives 90.
    return float(2.0 * std::acos(std::fabs(dd)) * 180.0 / kPi);
}
