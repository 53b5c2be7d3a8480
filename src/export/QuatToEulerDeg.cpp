#include "export/QuatToEulerDeg.h"

#include <cmath>

void quatToEulerDeg(const float q[4], float out[3])
{
    const float w = q[0], x = q[1], y = q[2], z = q[3];
    const float s = 2.0f * (x * z - w * y);
    float ay;
    if (-s >= 1.0f)
        ay = 1.57f;
    else if (-s <= -1.0f)
        ay = -1.57f;
    else
        ay = std::asin(-s);
    float ax, az;
    if (std::fabs(s) > 0.9999f) {
        ax = 0.0f;
        az = std::atan2(-2.0f * (x * y - w * z), 1.0f - 2.0f * (x * x + z * z));
    } else {
        ax = std::atan2(2.0f * (y * z + w * x), 1.0f - 2.0f * (x * x + y * y));
        az = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (y * y + z * z));
    }
    constexpr double kPi = 3.141592653589793;
    out[0] = static_cast<float>(ax * 180.0 / kPi);
    out[1] = static_cast<float>(ay * 180.0 / kPi);
    out[2] = static_cast<float>(az * 180.0 / kPi);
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
