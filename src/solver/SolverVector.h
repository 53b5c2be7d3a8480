/*
 * Provides the componentwise vector arithmetic and quaternion rotations that the solver's geometry
 * is built from. The functions are pure and return new values, so calls can be nested freely.
 * Nothing is normalised: conj acts as an inverse, and rotate as a pure rotation, only for unit
 * quaternions.
 */
#pragma once
// Small value helpers on the solver's float vectors and quaternions (w, x, y, z, Hamilton).

#include "solver/SegmentRecords.h"

#include <cmath>

namespace solvervec {

inline Vec3F add(const Vec3F &a, const Vec3F &b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Vec3F sub(const Vec3F &a, const Vec3F &b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec3F scale(const Vec3F &a, float s) { return {a[0] * s, a[1] * s, a[2] * s}; }
inline Vec3F neg(const Vec3F &a) { return {-a[0], -a[1], -a[2]}; }
inline float dot(const Vec3F &a, const Vec3F &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
inline float norm(const Vec3F &a) { return std::sqrt(dot(a, a)); }
// Length in the ground plane; the vertical component z is ignored.
inline float horizontalNorm(const Vec3F &a) { return std::sqrt(a[0] * a[0] + a[1] * a[1]); }

// Hamilton product, not commutative: rotating by the result applies q first and then p.
inline QuatWXYZ mul(const QuatWXYZ &p, const QuatWXYZ &q)
{
    return {p[0] * q[0] - p[1] * q[1] - p[2] * q[2] - p[3] * q[3],
            p[0] * q[1] + p[1] * q[0] + p[2] * q[3] - p[3] * q[2],
            p[0] * q[2] + p[2] * q[0] + p[3] * q[1] - p[1] * q[3],
            p[0] * q[3] + p[3] * q[0] + p[1] * q[2] - p[2] * q[1]};
}
inline QuatWXYZ conj(const QuatWXYZ &q) { return {q[0], -q[1], -q[2], -q[3]}; }

// Rotation matrix of q times v (the quaternion is not normalised first).
inline Vec3F rotate(const QuatWXYZ &q, const Vec3F &v)
{
    // The diagonal terms use the unit-length identity, so a quaternion of another length also
    // distorts the vector.
    const float w = q[0], x = q[1], y = q[2], z = q[3];
    const float m00 = 1.0f - 2.0f * y * y - 2.0f * z * z, m01 = 2.0f * x * y - 2.0f * w * z,
                m02 = 2.0f * x * z + 2.0f * w * y;
    const float m10 = 2.0f * x * y + 2.0f * w * z, m11 = 1.0f - 2.0f * x * x - 2.0f * z * z,
                m12 = 2.0f * y * z - 2.0f * w * x;
    const float m20 = 2.0f * x * z - 2.0f * w * y, m21 = 2.0f * y * z + 2.0f * w * x,
                m22 = 1.0f - 2.0f * x * x - 2.0f * y * y;
    return {m00 * v[0] + m01 * v[1] + m02 * v[2], m10 * v[0] + m11 * v[1] + m12 * v[2],
            m20 * v[0] + m21 * v[1] + m22 * v[2]};
}
// Transposed rotation matrix of q times v (the inverse rotation).
inline Vec3F rotateInverse(const QuatWXYZ &q, const Vec3F &v) { return rotate(conj(q), v); }

// The axis must have unit length and the angle is in radians. A half turn about z gives about (0,
// 0, 0, 1).
inline QuatWXYZ axisAngle(const Vec3F &axis, float angle)
{
    const float s = std::sin(angle / 2.0f);
    return {std::cos(angle / 2.0f), s * axis[0], s * axis[1], s * axis[2]};
}

// One NaN or infinity in any component makes the whole value fail.
inline bool finite(const Vec3F &v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }
inline bool finite(const QuatWXYZ &q)
{
    return std::isfinite(q[0]) && std::isfinite(q[1]) && std::isfinite(q[2]) && std::isfinite(q[3]);
}

} // namespace solvervec
