/*
 * Computes Euler angles from quaternion terms in radians, then scales them to degrees, and shifts
 * an angle by whole turns towards the key before it.
 */
#include "core/QuatToEulerDeg.h"

#include <cmath>

void quatToEulerRadians(const float* q, float out[3])
{
    const float w = q[0], x = q[1], y = q[2], z = q[3];
    // This is element (2, 0) of the rotation matrix, equal to -sin(pitch). The formulas hold for a
    // unit quaternion; nothing here normalises q.
    const float e = 2.0f * (x * z - w * y);
    float pitch;
    // Rounding can push the sine just past 1, where asin would give NaN.
    if (-e >= 1.0f)
        pitch = 1.57f;
    else if (-e <= -1.0f)
        pitch = -1.57f;
    else
        pitch = std::asin(-e);
    float yaw;
    float roll;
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
    constexpr double kPi = 3.141592653589793;
    for (int k = 0; k < 3; ++k)
        out[k] = static_cast<float>(angles[k] * 180.0 / kPi);
}

float continueAngleDeg(float last, float a)
{
    const float turns = std::trunc(std::fabs(last - a) / 360.0f);
    float v = a;
    if (turns >= 1.0f)
        v = last >= 0.0f ? a + 360.0f * turns : a - 360.0f * turns;
    const float diff = last - v;
    if (diff > 180.0f || diff < -180.0f)
        v = last >= 0.0f ? v + 360.0f : v - 360.0f;
    return v;
}
