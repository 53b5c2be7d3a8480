/*
 * Checks three numeric helpers that exports depend on: turning a quaternion into X, Y, Z degrees,
 * keeping successive angles continuous, and printing a float with six decimals. Each is a plain
 * function, tested with worked values, by rebuilding the input, or against printf. The random
 * inputs use fixed seeds, so a failure repeats.
 */
#include "export/FixedFormat.h"
#include "core/QuatConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

struct EulerCase
{
    const char* what;
    float q[4];        // w, x, y, z
    float expected[3]; // X, Y, Z degrees
    float tolerance;
};

TEST(QuatToEulerDeg, WorkedExamples)
{
    // A quaternion holds the cosine and sine of half its angle, hence 15 degrees for a turn of 30.
    const float c15 = std::cos(15.0f * 3.14159265f / 180.0f), s15 = std::sin(15.0f * 3.14159265f / 180.0f);
    const EulerCase cases[] = {
        {"identity", {1, 0, 0, 0}, {0, 0, 0}, 1e-6f},
        {"30 about X", {c15, s15, 0, 0}, {30, 0, 0}, 1e-4f},
        {"30 about Y", {c15, 0, s15, 0}, {0, 30, 0}, 1e-4f},
        {"30 about Z", {c15, 0, 0, s15}, {0, 0, 30}, 1e-4f},
        // |s| > 0.9999: gimbal formula, Y the single-precision arcsine
        {"90 about Y", {0.70710677f, 0, 0.70710677f, 0}, {0, 89.98f, 0}, 0.005f},
        // a quaternion slightly too long: clamped to 1.57 rad
        {"w = y = 0.75", {0.75f, 0, 0.75f, 0}, {0, 89.954f, 0}, 0.001f},
        {"w = -y = 0.75", {0.75f, 0, -0.75f, 0}, {0, -89.954f, 0}, 0.001f},
    };
    // In the last two rows 2 * 0.75 * 0.75 = 1.125 lies outside the arcsine's range, so without
    // the clamp the result would be NaN.
    for (const EulerCase& c : cases) {
        float out[3];
        quatToEulerDeg(c.q, out);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], c.expected[i], c.tolerance) << c.what << " axis " << i;
    }
}

TEST(QuatToEulerDeg, IsTheXyzOrderOfFbx)
{
    // R = Rz(Z) Ry(Y) Rx(X): compose from the angles and compare with the quaternion.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1.f, 1.f);
    for (int n = 0; n < 200; ++n) {
        float q[4] = {u(rng), u(rng), u(rng), u(rng)};
        const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        for (float& v : q)
            v /= len;
        float e[3];
        quatToEulerDeg(q, e);
        // Near 90 degrees of Y, the X and Z turns share one axis and cannot be told apart, so
        // rebuilding from the angles is not a fair test there.
        if (std::fabs(e[1]) > 85.f)
            continue;
        auto half = [](float deg) { return double(deg) * 3.141592653589793 / 360.0; };
        // q = qz * qy * qx (Hamilton, w first)
        const double cx = std::cos(half(e[0])), sx = std::sin(half(e[0]));
        const double cy = std::cos(half(e[1])), sy = std::sin(half(e[1]));
        const double cz = std::cos(half(e[2])), sz = std::sin(half(e[2]));
        const double w = cz * cy * cx + sz * sy * sx;
        const double x = cz * cy * sx - sz * sy * cx;
        const double y = cz * sy * cx + sz * cy * sx;
        const double z = sz * cy * cx - cz * sy * sx;
        // q and -q are the same rotation, hence the absolute value. A dot product within 1e-5 of 1
        // means the two differ by about half a degree at most.
        const double dot = std::fabs(w * q[0] + x * q[1] + y * q[2] + z * q[3]);
        EXPECT_NEAR(dot, 1.0, 1e-5);
    }
}

TEST(ContinueAngleDeg, KeepsKeysWithinHalfATurn)
{
    struct Case { float last, angle, expected; };
    // The result is the angle plus whole turns that lies within 180 of last: from 725, 10 needs
    // two turns and becomes 730. In the first row each result is the next last, so values may grow
    // past 180 without limit.
    const Case cases[] = {
        {170, 179, 179}, {179, -172, 188}, {188, -163, 197},   // steady turn through 180
        {200, -170, 190},                                       // whole turn removed, kept
        {10, -175, 185},                                        // half-turn rule
        {-10, 175, -185},
        {0, 45, 45},
        {725, 10, 730},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(continueAngleDeg(c.last, c.angle), c.expected) << c.last << " -> " << c.angle;
}

TEST(FixedFormat, MatchesPrintf)
{
    // Rounding follows the float's exact binary value, not the decimal typed here. Negative values
    // that round to zero must keep their sign, as printf does.
    std::vector<float> values = {0.f, -0.f, 1.f, -1.f, 0.5f, 0.0000005f, -0.0000005f, 0.0000015f,
                                 0.0000025f, 123.456789f, -6.25f, 100.f, 1e-30f, -1e-30f, 1e10f,
                                 -3.4e20f, 999999.9999f, 0.9999995f, 1e-7f, -1e-45f};
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> wide(-1000.f, 1000.f);
    std::uniform_real_distribution<float> narrow(-0.001f, 0.001f);
    for (int i = 0; i < 20000; ++i) {
        values.push_back(wide(rng));
        values.push_back(narrow(rng));
    }
    // Walks neighbouring floats up from 2^-21, about 4.77e-7, just below half of the last printed
    // decimal, so they must all round down.
    for (uint32_t bits = 0x35000000u; bits < 0x35000000u + 2000u; ++bits) {   // ~5e-7 ties region
        float v;
        std::memcpy(&v, &bits, 4);
        values.push_back(v);
    }
    for (float v : values) {
        std::string s;
        appendFixed6(s, v);
        // Large enough for any float: the biggest has 39 digits before the point.
        char buf[128];
        std::snprintf(buf, sizeof buf, "%.06f", double(v));
        ASSERT_EQ(s, buf) << v;
    }
}

} // namespace
