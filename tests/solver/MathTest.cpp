// Vector and quaternion operations, with the quirks that recorded takes depend on.
#include "solver/CoordCalculate.h"
#include "solver/MathCalculate.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const float kHalfRoot2 = 0.70710678f;

void expectQuat(const float *q, float w, float x, float y, float z, float tol = 1e-6f)
{
    EXPECT_NEAR(q[0], w, tol);
    EXPECT_NEAR(q[1], x, tol);
    EXPECT_NEAR(q[2], y, tol);
    EXPECT_NEAR(q[3], z, tol);
}

} // namespace

TEST(MathCalculate, QuaternionBasics)
{
    mathCalculate m;
    const float id[4] = {1, 0, 0, 0};
    const float q[4] = {0.5f, 0.5f, -0.5f, 0.5f};
    float out[4];
    m.quatMultiply(id, q, out);
    expectQuat(out, 0.5f, 0.5f, -0.5f, 0.5f);
    // Hamilton product: i * j = k.
    const float i[4] = {0, 1, 0, 0};
    const float j[4] = {0, 0, 1, 0};
    m.quatMultiply(i, j, out);
    expectQuat(out, 0, 0, 0, 1);
    const float axis[3] = {0, 0, 1};
    m.axisAngleToQuat(axis, 0.0f, out);
    expectQuat(out, 1, 0, 0, 0);
    // Rotations by the product and by the matrix agree; the inverse undoes it.
    const float v[3] = {0.3f, -0.2f, 0.9f};
    float a[3], b[3], c[3];
    m.rotateByQuat(q, v, a);
    m.rotateVector(q, v, b);
    m.rotateByConjugate(q, a, c);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(a[k], b[k], 1e-6f);
        EXPECT_NEAR(c[k], v[k], 1e-6f);
    }
    // quatDifference(a, b) = conj(a) * b.
    m.quatDifference(q, q, out);
    expectQuat(out, 1, 0, 0, 0);
}

TEST(MathCalculate, SlerpKeepsItsQuirks)
{
    mathCalculate m;
    struct Row {
        float t;
        float q0[4];
        float q1[4];
        float expected[4];
    };
    const float s = std::sin(0.5f), c = std::cos(0.5f);  // half of a 1 rad turn about z
    const Row rows[] = {
        // Equal quaternions: the linear branch gives q0 for any t.
        {0.7f, {0, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}},
        {3.0f, {0, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 0, 0}},
        // Halfway between identity and a 1 rad turn: a 0.5 rad turn.
        {0.5f, {1, 0, 0, 0}, {c, 0, 0, s}, {std::cos(0.25f), 0, 0, std::sin(0.25f)}},
        // t = 1.25 extrapolates beyond q1.
        {1.25f, {1, 0, 0, 0}, {c, 0, 0, s}, {std::cos(0.625f), 0, 0, std::sin(0.625f)}},
    };
    for (size_t r = 0; r < sizeof(rows) / sizeof(rows[0]); ++r) {
        float out[4];
        m.slerp(rows[r].t, rows[r].q0, rows[r].q1, out);
        expectQuat(out, rows[r].expected[0], rows[r].expected[1], rows[r].expected[2], rows[r].expected[3], 1e-5f);
    }
    // Negative dot product: d = -cos(0.5); theta = atan2(sin, d) = pi - 0.5; weights use that angle.
    const float q1[4] = {-c, 0, 0, -s};
    const float q0[4] = {1, 0, 0, 0};
    float out[4];
    m.slerp(0.5f, q0, q1, out);
    const float theta = 3.14159265f - 0.5f;
    const float w = std::sin(0.5f * theta) / std::sin(theta);
    expectQuat(out, w * 1.0f + w * -c, 0, 0, w * -s, 1e-5f);
    // No normalisation: with the linear branch the result of non-unit input stays non-unit.
    const float big[4] = {2, 0, 0, 0};
    m.slerp(0.5f, big, big, out);
    expectQuat(out, 2, 0, 0, 0);
}

TEST(MathCalculate, EulerPitchClampsAtTheFloat157)
{
    mathCalculate m;
    float e[3];
    // Pitch +90 degrees about y: 2(wy - xz) reaches 1.
    const float r = 0.7071068f;  // rounds so that 2 r^2 >= 1
    const float up[4] = {r, 0, r, 0};
    m.quatToEulerZYX(up, e);
    EXPECT_NEAR(e[1], 89.954373f, 1e-4f);
    EXPECT_FLOAT_EQ(e[2], 0.0f);
    const float down[4] = {r, 0, -r, 0};
    m.quatToEulerZYX(down, e);
    EXPECT_NEAR(e[1], -89.954373f, 1e-4f);
    // An ordinary rotation: 30 degrees about z.
    const float yaw[4] = {std::cos(0.2617994f), 0, 0, std::sin(0.2617994f)};
    m.quatToEulerZYX(yaw, e);
    EXPECT_NEAR(e[0], 30.0f, 1e-4f);
    EXPECT_NEAR(e[1], 0.0f, 1e-4f);
    EXPECT_NEAR(e[2], 0.0f, 1e-4f);
}

TEST(MathCalculate, AngleBetweenClampsAndGuards)
{
    mathCalculate m;
    const float a[3] = {0.3f, 0.4f, 0.5f};
    const float n[3] = {-0.3f, -0.4f, -0.5f};
    const float zero[3] = {0, 0, 0};
    EXPECT_FLOAT_EQ(m.angleBetween(a, a), 0.0f);
    EXPECT_NEAR(m.angleBetween(a, n), 3.14159265f, 1e-6f);
    EXPECT_FLOAT_EQ(m.angleBetween(a, zero), 0.0f);
    const float x[3] = {1, 0, 0};
    const float y[3] = {0, 2, 0};
    EXPECT_NEAR(m.angleBetween(x, y), 1.5707964f, 1e-6f);
}

TEST(MathCalculate, SpineBlendAndShoulders)
{
    mathCalculate m;
    const float pelvis[4] = {1, 0, 0, 0};
    const float a = 40.0f / 180.0f * 3.14159265f;
    const float t12[4] = {std::cos(a / 2), 0, 0, std::sin(a / 2)};
    float t8[4], l3[4];
    m.blendSpine(pelvis, t12, t8, l3);
    const float b = 50.0f / 180.0f * 3.14159265f, c = 20.0f / 180.0f * 3.14159265f;
    expectQuat(t8, std::cos(b / 2), 0, 0, std::sin(b / 2), 1e-5f);
    expectQuat(l3, std::cos(c / 2), 0, 0, std::sin(c / 2), 1e-5f);
    // A shoulder that already has the T8 orientation keeps it, on both sides.
    for (int side : {0, 1}) {
        float shoulder[4] = {t8[0], t8[1], t8[2], t8[3]};
        float phi, theta;
        m.shoulderAngles(side, t8, shoulder, &phi, &theta);
        EXPECT_NEAR(phi, 0.0f, 1e-6f);
        EXPECT_NEAR(theta, 1.5707964f, 1e-6f);
        m.shoulderOrientation(side, t8, 0.13f, shoulder);
        expectQuat(shoulder, t8[0], t8[1], t8[2], t8[3], 1e-5f);
    }
}

TEST(MathCalculate, MatrixHelpers)
{
    mathCalculate m;
    const float a[6] = {1, 2, 3, 4, 5, 6};  // 2 x 3
    float t[6];
    m.transpose(a, t, 2, 3);
    const float expectedT[6] = {1, 4, 2, 5, 3, 6};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(t[i], expectedT[i]);
    float c[4];
    m.multiply(a, t, c, 2, 3, 2);  // A * A^T
    EXPECT_FLOAT_EQ(c[0], 14.0f);
    EXPECT_FLOAT_EQ(c[1], 32.0f);
    EXPECT_FLOAT_EQ(c[3], 77.0f);
    const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    float z[3];
    m.cross(x, y, z);
    EXPECT_FLOAT_EQ(z[2], 1.0f);
}

TEST(CoordCalculate, RotationFromVectorPairs)
{
    coordCalculate cc;
    struct Row {
        osg::Vec3f s1, s2, t1, t2;
        osg::Quat expected;  // x, y, z, w; sign free
    };
    const double h = std::sqrt(0.5);
    const Row rows[] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 0, 1}},
        {{1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, h, h}},
        {{0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {1, 0, 0}, {1, 0, 0, 0}},
        // Any lengths give the result of the unit vectors.
        {{3, 0, 0}, {0, 0.5f, 0}, {0, 7, 0}, {-2, 0, 0}, {0, 0, h, h}},
    };
    for (const Row &r : rows) {
        osg::Quat q;
        ASSERT_EQ(cc.rotationFromVectorPairs(r.s1, r.s2, r.t1, r.t2, q), 1);
        const double sign = (q.asVec4() * r.expected.asVec4()) < 0 ? -1.0 : 1.0;
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(q[k] * sign, r.expected[k], 1e-9);
    }
    // Degenerate first pair: refused, output untouched.
    osg::Quat untouched(0.1, 0.2, 0.3, 0.4);
    EXPECT_EQ(cc.rotationFromVectorPairs({1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 0, 0}, untouched), 0);
    EXPECT_EQ(untouched, osg::Quat(0.1, 0.2, 0.3, 0.4));
    EXPECT_EQ(cc.rotationFromVectorPairs({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, untouched), 0);
    // A zero target vector would give non-numbers: refused as well.
    EXPECT_EQ(cc.rotationFromVectorPairs({0, 0, 1}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, untouched), 0);
    EXPECT_EQ(untouched, osg::Quat(0.1, 0.2, 0.3, 0.4));
    // Pairs enclosing different angles still give a normalised quaternion.
    osg::Quat q;
    const float a80 = 80.0f / 180.0f * 3.14159265f;
    ASSERT_EQ(cc.rotationFromVectorPairs({1, 0, 0}, {std::cos(a80), std::sin(a80), 0}, {1, 0, 0}, {0, 1, 0}, q), 1);
    EXPECT_NEAR(q.length(), 1.0, 1e-12);
}
