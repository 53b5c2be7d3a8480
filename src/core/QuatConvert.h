#pragma once

#include <osg/Quat>
#include <osg/Vec3f>
#include <osg/Vec4f>

#include <QString>

#include <array>

// Rotation conversions between 3x3 matrices, quaternions and Euler angles in degrees: the one place
// the program turns rotations into Euler angles.
//
// Conventions (used everywhere an axis order is named):
//  - matrices are stored row by row (element (r, c) at index 3r + c) and act on column vectors;
//  - Euler triples are (x, y, z) in degrees, x always about X, whatever the order;
//  - order 0..5 = XYZ, XZY, YXZ, YZX, ZXY, ZYX: the elementary matrices multiplied left to right,
//    e.g. XYZ = Rx(x) * Ry(y) * Rz(z);
//  - QuatConvert quaternions are (x, y, z, w); the free functions below take (w, x, y, z).
// Stateless and thread-safe.
class QuatConvert
{
public:
    using Matrix3f = std::array<float, 9>;
    using Matrix3d = std::array<double, 9>;

    QuatConvert() = default;

    // Shepperd's method in single precision; the result is normalised (x, y, z, w).
    static osg::Vec4f matrixToQuat(const Matrix3f& m);
    // Degrees, order 0..5; an order above 5 gives the identity quaternion.
    static osg::Vec4f eulerToQuat(float x, float y, float z, unsigned int order);
    // Normalises a non-unit quaternion first; the zero quaternion gives the identity matrix.
    static Matrix3d quatToMatrix(const osg::Quat& q);
    // Degrees (x, y, z); an order above 5 gives (0, 0, 0). With the middle angle at +-90 degrees
    // (gimbal lock) the first angle of the order is 0 and the third carries the rest, so the
    // result still describes the same rotation.
    static osg::Vec3f quatToEuler(const osg::Quat& q, unsigned int order);

    // The text names of the orders ("XYZ" .. "ZYX"); -1 for any other text (case-sensitive).
    static int orderFromName(const QString& name);

    // Convenience: (x, y, z, w) floats to osg::Quat and back.
    static osg::Quat toQuat(const osg::Vec4f& xyzw) { return osg::Quat(xyzw.x(), xyzw.y(), xyzw.z(), xyzw.w()); }
    static osg::Vec4f toVec4f(const osg::Quat& q)
    {
        return osg::Vec4f(float(q.x()), float(q.y()), float(q.z()), float(q.w()));
    }
};

// Single precision, R = Rz * Ry * Rx only: the conversion the FBX rotation curves, the binary pose
// stream and the solver's Euler output are written with (its results differ from
// QuatConvert::quatToEuler(q, 5) in the last bits and at the pitch limit, so both stay).
//
// Angles in radians about X, Y and Z of R = Rz(Z) Ry(Y) Rx(X) from q = (w, x, y, z), single
// precision: the angle about Y is clamped to +-1.57 when its sine reaches +-1, and near the
// gimbal case (|sin| > 0.9999) X is 0 and Z carries the rest.
void quatToEulerRadians(const float* q, float out[3]);

/// q = (w, x, y, z); out = angles about X, Y and Z in degrees of R = Rz(Z) Ry(Y) Rx(X) (X applied
/// first, FBX rotation order XYZ). Single precision; the angle about Y is clamped to +-1.57 rad
/// when its sine reaches +-1, and near the gimbal case (|sin| > 0.9999) X is 0 and Z carries the
/// rest.
void quatToEulerDeg(const float q[4], float out[3]);

/// The value to key for angle a (degrees) after a key of value last on the same curve: a shifted
/// by whole turns so that it lies within half a turn of last.
float continueAngleDeg(float last, float a);

// Matrix of the quaternion q = (w, x, y, z), without normalising; row by row into m.
void quatWxyzToMatrix(const float q[4], float m[9]);
// out = M(q) * point + translation, q = (w, x, y, z).
void rotateAndTranslate(const float q[4], const float translation[3], const float point[3], float out[3]);
// Angle between two orientations in degrees (q and -q are the same orientation); both quaternions
// in the same component order. The smallest result is about 0.163 degrees.
float quatAngleDegrees(const float q1[4], const float q2[4]);
