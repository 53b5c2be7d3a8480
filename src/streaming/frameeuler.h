#pragma once
// Euler angles of a frame's rotations, bit for bit those of QuatConvert::quatToEuler (the
// project builds with -ffp-contract=off, so the same expressions give the same doubles): the same
// matrix and the same double operations, without its two gimbal-lock distance tests (hypot) on
// the common path -- a rotation whose four atan2 arguments are not all below 1e-6 cannot be in
// gimbal lock (hypot(a, b) >= max(|a|, |b|)), and any other one goes to quatToEuler itself. The
// identity rotation -- every finger bone's sensor rotation -- is answered from a table computed
// once by quatToEuler.

#include "core/QuatConvert.h"

#include <array>
#include <cmath>
#include <cstring>

// QuatConvert::quatToMatrix, the same operations in the same order (inlined), with entries
// below 1e-8 set to 0 as quatToEuler does.
inline QuatConvert::Matrix3d frameEulerMatrix(const osg::Quat& q)
{
    double x = q.x(), y = q.y(), z = q.z(), w = q.w();
    const double n = x * x + y * y + z * z + w * w;
    if (n != 1.0 && n > 0.0) {
        const double r = std::sqrt(n);
        x /= r;
        y /= r;
        z /= r;
        w /= r;
    }
    const double sum = x * x + y * y + z * z + w * w;
    const double s = sum != 0.0 ? 2.0 / sum : 0.0;
    QuatConvert::Matrix3d m = {1 - s * (y * y + z * z), s * (x * y - w * z), s * (x * z + w * y),
                               s * (x * y + w * z), 1 - s * (x * x + z * z), s * (y * z - w * x),
                               s * (x * z - w * y), s * (y * z + w * x), 1 - s * (x * x + y * y)};
    for (double& v : m)
        if (std::fabs(v) < 1e-8)
            v = 0.0;
    return m;
}

// The angles of quatToEuler from the matrix of q (order 0..5).
inline osg::Vec3f frameEulerAngles(const QuatConvert::Matrix3d& m, const osg::Quat& q, unsigned order)
{
    auto at = [&m](int r, int c) { return m[size_t(3 * r + c)]; };
    auto clampUnit = [](double v) { return v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v); };
    double a[3] = {0, 0, 0};
    double f1 = 0, f2 = 0, t1 = 0, t2 = 0;
    switch (order) {
    case 0:
        f1 = -at(1, 2); f2 = at(2, 2); t1 = -at(0, 1); t2 = at(0, 0);
        break;
    case 1:
        f1 = at(2, 1); f2 = at(1, 1); t1 = at(0, 2); t2 = at(0, 0);
        break;
    case 2:
        f1 = at(0, 2); f2 = at(2, 2); t1 = at(1, 0); t2 = at(1, 1);
        break;
    case 3:
        f1 = -at(2, 0); f2 = at(0, 0); t1 = -at(1, 2); t2 = at(1, 1);
        break;
    case 4:
        f1 = -at(0, 1); f2 = at(1, 1); t1 = -at(2, 0); t2 = at(2, 2);
        break;
    default:
        f1 = at(1, 0); f2 = at(0, 0); t1 = at(2, 1); t2 = at(2, 2);
        break;
    }
    if (std::fabs(f1) < 1e-6 && std::fabs(f2) < 1e-6 && std::fabs(t1) < 1e-6 && std::fabs(t2) < 1e-6)
        return QuatConvert::quatToEuler(q, order);  // possibly gimbal lock: the full conversion
    switch (order) {
    case 0:
        a[0] = std::atan2(f1, f2);
        a[1] = std::asin(clampUnit(at(0, 2)));
        a[2] = std::atan2(t1, t2);
        break;
    case 1:
        a[0] = std::atan2(f1, f2);
        a[1] = std::atan2(t1, t2);
        a[2] = std::asin(clampUnit(-at(0, 1)));
        break;
    case 2:
        a[0] = std::asin(clampUnit(-at(1, 2)));
        a[1] = std::atan2(f1, f2);
        a[2] = std::atan2(t1, t2);
        break;
    case 3:
        a[0] = std::atan2(t1, t2);
        a[1] = std::atan2(f1, f2);
        a[2] = std::asin(clampUnit(at(1, 0)));
        break;
    case 4:
        a[0] = std::asin(clampUnit(at(2, 1)));
        a[1] = std::atan2(t1, t2);
        a[2] = std::atan2(f1, f2);
        break;
    default:
        a[0] = std::atan2(t1, t2);
        a[1] = std::asin(clampUnit(-at(2, 0)));
        a[2] = std::atan2(f1, f2);
        break;
    }
    const double toDeg = 180.0 / 3.14159265358979323846;
    return osg::Vec3f(float(a[0] * toDeg), float(a[1] * toDeg), float(a[2] * toDeg));
}

inline osg::Vec3f frameEulerComputed(const osg::Quat& q, unsigned order)
{
    if (order > 5)
        return QuatConvert::quatToEuler(q, order);
    return frameEulerAngles(frameEulerMatrix(q), q, order);
}

inline osg::Vec3f frameEuler(const osg::Quat& q, unsigned order)
{
    static const std::array<osg::Vec3f, 7> identityEuler = [] {
        std::array<osg::Vec3f, 7> table;
        for (unsigned o = 0; o < 7; ++o)
            table[o] = QuatConvert::quatToEuler(osg::Quat(0.0, 0.0, 0.0, 1.0), o);
        return table;
    }();
    static const double identity[4] = {0.0, 0.0, 0.0, 1.0};
    if (order < 7 && std::memcmp(q._v, identity, sizeof identity) == 0)  // bitwise: -0.0 is not 0.0 here
        return identityEuler[order];
    return frameEulerComputed(q, order);
}

// frameEuler with the last rotation of one slot (a bone's skeleton or sensor rotation)
// remembered: a rotation unchanged, bit for bit, since the previous frame -- a finger without a
// glove, a bone held still -- is answered without converting it again.
struct FrameEulerMemo {
    double rotation[4] = {0.0, 0.0, 0.0, 0.0};
    unsigned order = ~0u;  // none yet
    osg::Vec3f euler;

    osg::Vec3f operator()(const osg::Quat& q, unsigned eulerOrder)
    {
        if (eulerOrder == order && std::memcmp(rotation, q._v, sizeof rotation) == 0)
            return euler;
        euler = frameEuler(q, eulerOrder);
        std::memcpy(rotation, q._v, sizeof rotation);
        order = eulerOrder;
        return euler;
    }
};
