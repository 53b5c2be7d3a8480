/*
 * Converts a quaternion to Euler angles in degrees and shifts an angle by full turns relative to a
 * previous value.
 */
#include "export/QuatToEulerDeg.h"

#include "solver/MathCalculate.h"

#include <cmath>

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
    // Whole turns are taken out first: last 730 and a 5 differ by 2 turns, so v becomes 725.
    const float turns = std::trunc(std::fabs(last - a) / 360.0f);
    float v = a;
    if (turns >= 1.0f)
        v = last >= 0.0f ? a + 360.0f * turns : a - 360.0f * turns;
    const float diff = last - v;
    if (diff > 180.0f || diff < -180.0f)
        v = last >= 0.0f ? v + 360.0f : v - 360.0f;
    return v;
}
