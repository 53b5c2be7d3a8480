/*
 * Checks the conversions between Euler angles, quaternions and matrices in all six rotation orders
 * against reference matrices multiplied out in double. The parameterized tests take angles through
 * eulerToQuat, then compare the quaternion's matrix with orderMatrix() and convert back with the
 * same order. At gimbal lock the angles are not unique, so there the rotations are compared
 * instead. The remaining tests pin single cases: half turns, degenerate input, unknown orders and
 * names, and the helpers that work on plain float arrays.
 */
#include "core/QuatConvert.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Reference matrices built in double from the elementary rotations of each order.
using M = std::array<double, 9>;
// Row-major product: element 3 * i + j is row i, column j. The result has to start at zero because
// the loop adds into it.
M mul(const M& a, const M& b)
{
    M r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                r[3 * i + j] += a[3 * i + k] * b[3 * k + j];
    return r;
}
// Angles are in degrees and matrices act on column vectors, counterclockwise seen from the axis
// tip: rx(90) takes y to z, ry(90) takes z to x and rz(90) takes x to y.
M rx(double d)
{
    const double t = d * kPi / 180, c = std::cos(t), s = std::sin(t);
    return {1, 0, 0, 0, c, -s, 0, s, c};
}
M ry(double d)
{
    const double t = d * kPi / 180, c = std::cos(t), s = std::sin(t);
    return {c, 0, s, 0, 1, 0, -s, 0, c};
}
M rz(double d)
{
    const double t = d * kPi / 180, c = std::cos(t), s = std::sin(t);
    return {c, -s, 0, s, c, 0, 0, 0, 1};
}
// The order's name reads left to right as the product, so the rightmost factor acts on a vector
// first: order 0 is X * Y * Z and turns about z first. The codes match the positions in the
// OrderNames test. Any code above 4 falls to ZYX here, so only 0 to 5 are meaningful.
M orderMatrix(double x, double y, double z, unsigned order)
{
    const M X = rx(x), Y = ry(y), Z = rz(z);
    switch (order) {
    case 0: return mul(mul(X, Y), Z);
    case 1: return mul(mul(X, Z), Y);
    case 2: return mul(mul(Y, X), Z);
    case 3: return mul(mul(Y, Z), X);
    case 4: return mul(mul(Z, X), Y);
    default: return mul(mul(Z, Y), X);
    }
}

void expectMatrixNear(const M& a, const QuatConvert::Matrix3d& b, double tol)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(a[i], b[i], tol) << "element " << i;
}

QuatConvert::Matrix3f toFloat(const M& m)
{
    QuatConvert::Matrix3f f;
    for (int i = 0; i < 9; ++i)
        f[i] = float(m[i]);
    return f;
}

// Degrees about the named axis whatever the order; the order changes only how the three rotations
// are multiplied.
struct Angles
{
    float x, y, z;
};

// Middle angle (the second axis of the order) inside (-90, 90), the others in (-180, 180].
const Angles kAngles[] = {
    {0, 0, 0},     {30, 40, 50},     {-30, 40, -50},  {170, -80, 10},  {-179, 5, 179},
    {90, 45, -90}, {10, 89, 20},     {-120, -60, 135}, {180, 0, 0},    {0.5f, -0.5f, 0.25f},
};

// Puts the given angles into the valid range of each order: the middle one in (-90, 90).
Angles forOrder(const Angles& a, unsigned order)
{
    // Which slot is the middle one depends on the order: y for 0 and 5, z for 1 and 3, x for 2 and
    // 4. For example {170, -80, 10} stays as it is in order 0 but becomes {45, -80, 10} in order
    // 2. Without this, a different but equal set of angles could come back and fail the
    // comparison.
    Angles r = a;
    auto fix = [](float& v) {
        if (v >= 90.0f || v <= -90.0f)
            v = 45.0f;
    };
    switch (order) {
    case 0: case 5: fix(r.y); break;
    case 1: case 3: fix(r.z); break;
    default: fix(r.x); break;
    }
    return r;
}

// Difference on the circle, within [-180, 180], so that 180 and -180 count as equal. For 179 and
// -179 the plain difference 358 becomes -2.
float angleDiff(float a, float b)
{
    float d = std::fmod(a - b, 360.0f);
    if (d > 180.0f)
        d -= 360.0f;
    if (d < -180.0f)
        d += 360.0f;
    return d;
}

class QuatConvertOrders : public ::testing::TestWithParam<unsigned> {};

TEST_P(QuatConvertOrders, EulerQuatMatrixRoundTrip)
{
    const unsigned order = GetParam();
    for (const Angles& raw : kAngles) {
        const Angles a = forOrder(raw, order);
        SCOPED_TRACE(testing::Message() << "order " << order << " angles " << a.x << "," << a.y << "," << a.z);
        const osg::Vec4f q = QuatConvert::eulerToQuat(a.x, a.y, a.z, order);
        EXPECT_NEAR(q.length(), 1.0f, 1e-6f);

        // The quaternion's matrix is the order's product of elementary rotations.
        const M ref = orderMatrix(a.x, a.y, a.z, order);
        expectMatrixNear(ref, QuatConvert::quatToMatrix(QuatConvert::toQuat(q)), 1e-5);

        // Matrix -> quaternion gives the same rotation (up to sign).
        const osg::Vec4f q2 = QuatConvert::matrixToQuat(toFloat(ref));
        // osg's product of two Vec4f is the dot product. It is 1 or -1 for the same rotation,
        // since q and -q turn alike.
        const float dot = q * q2;
        EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-6f);

        // Euler back with the same order.
        const osg::Vec3f e = QuatConvert::quatToEuler(QuatConvert::toQuat(q), order);
        // The tolerance is wider than for the matrices: at a middle angle of 89 degrees a small
        // error in the quaternion is magnified in the two outer angles.
        EXPECT_NEAR(angleDiff(e.x(), a.x), 0.0f, 2e-3f);
        EXPECT_NEAR(angleDiff(e.y(), a.y), 0.0f, 2e-3f);
        EXPECT_NEAR(angleDiff(e.z(), a.z), 0.0f, 2e-3f);
    }
}

// Middle angle at +-90 degrees: the rotation survives the round trip even though the first and
// third angles are no longer unique.
TEST_P(QuatConvertOrders, GimbalLockKeepsTheRotation)
{
    const unsigned order = GetParam();
    const int middleSlot[6] = {1, 2, 0, 2, 0, 1};
    const float others[][2] = {{30, 20}, {-45, 60}, {0, 0}, {170, -170}};
    for (float middle : {90.0f, -90.0f}) {
        for (const auto& o : others) {
            float v[3];
            int k = 0;
            // The two outer angles fill the remaining slots in x, y, z order; k moves on only when
            // one is used. Order 0 with middle 90 and {30, 20} gives {30, 90, 20}.
            for (int slot = 0; slot < 3; ++slot)
                v[slot] = slot == middleSlot[order] ? middle : o[k++];
            SCOPED_TRACE(testing::Message() << "order " << order << " angles " << v[0] << "," << v[1] << "," << v[2]);
            const osg::Quat q = QuatConvert::toQuat(QuatConvert::eulerToQuat(v[0], v[1], v[2], order));
            const osg::Vec3f e = QuatConvert::quatToEuler(q, order);
            for (float x : {e.x(), e.y(), e.z()})
                EXPECT_TRUE(std::isfinite(x));
            // The sine is flat at 90 degrees, so an error of 1e-7 in it already moves the angle by
            // about 0.026 degrees.
            EXPECT_NEAR(std::fabs(e[middleSlot[order]]), 90.0f, 0.05f);
            const M back = orderMatrix(e.x(), e.y(), e.z(), order);
            QuatConvert::Matrix3d d;
            for (int i = 0; i < 9; ++i)
                d[i] = back[i];
            expectMatrixNear(orderMatrix(v[0], v[1], v[2], order), d, 1e-3);
        }
    }
}

// Range leaves out its end, so the orders run from 0 to 5.
INSTANTIATE_TEST_SUITE_P(AllOrders, QuatConvertOrders, ::testing::Range(0u, 6u));

TEST(QuatConvert, NinetyAboutXInEveryOrder)
{
    // With the other two angles zero the order cannot matter: the quaternion is (sin 45, 0, 0, cos
    // 45) each time.
    const float h = float(std::sqrt(0.5));
    for (unsigned order = 0; order < 6; ++order) {
        const osg::Vec4f q = QuatConvert::eulerToQuat(90, 0, 0, order);
        EXPECT_NEAR(q.x(), h, 1e-6f);
        EXPECT_NEAR(q.y(), 0, 1e-6f);
        EXPECT_NEAR(q.z(), 0, 1e-6f);
        EXPECT_NEAR(q.w(), h, 1e-6f);
    }
}

TEST(QuatConvert, OrdersDifferAndEachRoundTrips)
{
    const osg::Vec4f q0 = QuatConvert::eulerToQuat(30, 40, 50, 0);
    const osg::Vec4f q5 = QuatConvert::eulerToQuat(30, 40, 50, 5);
    // A dot product near 1 in size would mean both orders gave the same rotation.
    EXPECT_LT(std::fabs(q0 * q5), 0.999f);
    for (auto [q, order] : {std::make_pair(q0, 0u), std::make_pair(q5, 5u)}) {
        const osg::Vec3f e = QuatConvert::quatToEuler(QuatConvert::toQuat(q), order);
        EXPECT_NEAR(e.x(), 30, 1e-3);
        EXPECT_NEAR(e.y(), 40, 1e-3);
        EXPECT_NEAR(e.z(), 50, 1e-3);
    }
}

TEST(QuatConvert, HalfTurnsTakeTheDiagonalBranches)
{
    struct Case
    {
        M m;
        osg::Vec4f expected;
    };
    // Makes (2a, a, a) a unit vector, as 4/6 + 1/6 + 1/6 = 1. A half turn has trace -1 and w = 0,
    // so the axis cannot be found by dividing by w. For (2a, a, a) the diagonal is 1/3, -2/3,
    // -2/3, and its largest element marks the largest axis component.
    const double a = 1 / std::sqrt(6.0);
    // 180 degrees about a unit axis n: M = 2 n n^T - I, quaternion (n, 0).
    auto halfTurn = [](double x, double y, double z) {
        return M{2 * x * x - 1, 2 * x * y, 2 * x * z, 2 * x * y, 2 * y * y - 1, 2 * y * z,
                 2 * x * z, 2 * y * z, 2 * z * z - 1};
    };
    const Case cases[] = {
        {rx(180), {1, 0, 0, 0}},
        {rz(180), {0, 0, 1, 0}},
        {ry(180), {0, 1, 0, 0}},
        {halfTurn(2 * a, a, a), {0.8165f, 0.4082f, 0.4082f, 0}},
        {halfTurn(a, a, 2 * a), {0.4082f, 0.4082f, 0.8165f, 0}},
        {halfTurn(a, 2 * a, a), {0.4082f, 0.8165f, 0.4082f, 0}},
    };
    for (const Case& c : cases) {
        const osg::Vec4f q = QuatConvert::matrixToQuat(toFloat(c.m));
        // Compared with sign, although n and -n describe the same half turn: the positive axis is
        // expected.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(q[i], c.expected[i], 1e-3f) << i;
    }
}

TEST(QuatConvert, NonUnitAndZeroQuaternionsGiveTheIdentity)
{
    const M identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
    expectMatrixNear(identity, QuatConvert::quatToMatrix(osg::Quat(0, 0, 0, 2)), 1e-12);
    // A zero quaternion has no length to divide by; the identity is expected instead of NaN.
    expectMatrixNear(identity, QuatConvert::quatToMatrix(osg::Quat(0, 0, 0, 0)), 1e-12);
}

TEST(QuatConvert, UnknownOrder)
{
    // 6 is the first code past the valid ones. Both directions then give no rotation: zero angles
    // here, the identity quaternion below.
    const osg::Vec3f e = QuatConvert::quatToEuler(osg::Quat(0.1, 0.2, 0.3, 0.9), 6);
    EXPECT_EQ(e, osg::Vec3f(0, 0, 0));
    EXPECT_EQ(QuatConvert::eulerToQuat(10, 20, 30, 6), osg::Vec4f(0, 0, 0, 1));
}

TEST(QuatConvert, DegenerateMatrixGivesIdentityNotNaN)
{
    QuatConvert::Matrix3f zero{};
    const osg::Vec4f q = QuatConvert::matrixToQuat(zero);
    // NaN is unequal to everything, so this exact comparison rejects it too.
    EXPECT_EQ(q, osg::Vec4f(0, 0, 0, 1));
}

TEST(QuatConvert, OrderNames)
{
    const char* names[] = {"XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX"};
    // The position in the list is the order code. Names are case-sensitive, and an unknown or
    // empty one gives -1.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(QuatConvert::orderFromName(names[i]), i);
    EXPECT_EQ(QuatConvert::orderFromName("zxy"), -1);
    EXPECT_EQ(QuatConvert::orderFromName(""), -1);
}

TEST(QuatConvert, AngleBetweenOrientations)
{
    const float identity[4] = {0, 0, 0, 1};
    const float ninetyX[4] = {0.7071068f, 0, 0, 0.7071068f};
    EXPECT_NEAR(quatAngleDegrees(identity, ninetyX), 90.0f, 1e-3f);
    const float q[4] = {0.1f, 0.2f, 0.3f, 0.9273618f};
    const float minusQ[4] = {-0.1f, -0.2f, -0.3f, -0.9273618f};
    // The same orientation does not give 0: the cosine in this formula puts the result at about
    // 0.163 degrees, so a caller cannot test for equality with zero.
    const float minimum = float(2.0 * std::acos(0.9999989867210388) * 180.0 / kPi);
    EXPECT_NEAR(quatAngleDegrees(q, minusQ), minimum, 1e-4f);
    EXPECT_NEAR(minimum, 0.163f, 1e-3f);
}

TEST(QuatConvert, WxyzMatrixAndRigidTransform)
{
    // 90 degrees about Z, (w, x, y, z).
    const float h = float(std::sqrt(0.5));
    // Here w comes first, unlike the x, y, z, w arrays of the angle test above.
    const float q[4] = {h, 0, 0, h};
    float m[9];
    quatWxyzToMatrix(q, m);
    const float expected[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m[i], expected[i], 1e-6f);

    const float t[3] = {1, 2, 3};
    float p[3] = {1, 0, 0};
    // (1, 0, 0) turns to (0, 1, 0) and the shift by (1, 2, 3) gives (1, 3, 3). Input and output
    // are the same array, so no input element may be overwritten while it is still needed.
    rotateAndTranslate(q, t, p, p);  // in place
    EXPECT_NEAR(p[0], 1, 1e-6f);
    EXPECT_NEAR(p[1], 3, 1e-6f);
    EXPECT_NEAR(p[2], 3, 1e-6f);
}

}  // namespace

namespace {
// Exact gimbal lock built in double: Rx(30) * Ry(90) * Rz(20). The elements that fix x and z all
// vanish; the result must still be a rotation equal to the input.
TEST(QuatConvert, ExactGimbalLockInDouble)
{
    const osg::Quat qx(osg::DegreesToRadians(30.0), osg::X_AXIS);
    const osg::Quat qy(osg::DegreesToRadians(90.0), osg::Y_AXIS);
    const osg::Quat qz(osg::DegreesToRadians(20.0), osg::Z_AXIS);
    const osg::Quat q = qz * qy * qx;  // osg's a * b applies a first: Rx * Ry * Rz
    expectMatrixNear(orderMatrix(30, 90, 20, 0), QuatConvert::quatToMatrix(q), 1e-12);
    const osg::Vec3f e = QuatConvert::quatToEuler(q, 0);
    // At a middle angle of 90 only the sum of the outer angles is fixed: x is expected as 0 and z
    // takes 30 + 20 = 50.
    EXPECT_NEAR(e.x(), 0.0f, 1e-4f);
    EXPECT_NEAR(e.y(), 90.0f, 1e-3f);
    EXPECT_NEAR(e.z(), 50.0f, 1e-3f);  // Rx(30) Ry(90) Rz(20) == Ry(90) Rz(50)
}
}  // namespace
