#include "solver/PointFilter.h"

#include <cmath>

void PointFilter::start(float position, float velocity)
{
    p[0] = 0.01f;
    p[1] = 0.0f;
    p[2] = 0.0f;
    p[3] = 0.01f;
    x[0] = position;
    x[1] = velocity;
}

void PointFilter::predict()
{
    const float a = acceleration;
    const float d = dt;
    const float x0 = x[0] + x[1] * d + 0.5f * a * d * d;
    const float x1 = x[1] + a * d;
    x[0] = x0;
    x[1] = x1;

    // qMatrix = q * g * g^T
    float ggT[4];
    multiply(g, g, ggT, 2, 1, 2);
    for (int i = 0; i < 4; ++i)
        qMatrix[i] = q * ggT[i];
    float fp[4];
    float fT[4];
    float fpfT[4];
    multiply(f, p, fp, 2, 2, 2);
    transpose(f, fT, 2, 2);
    multiply(fp, fT, fpfT, 2, 2, 2);
    for (int i = 0; i < 4; ++i)
        p[i] = fpfT[i] + qMatrix[i];
}

void PointFilter::update(int slot)
{
    if (slot < 0 || slot > 3)
        return;
    PointMeasurement &m = measurements[static_cast<size_t>(slot)];
    xPrevious[0] = x[0];
    xPrevious[1] = x[1];
    for (int i = 0; i < 4; ++i)
        pPrevious[i] = p[i];

    float hx;
    multiply(m.h, x, &hx, 1, 2, 1);
    m.zPredicted = hx;
    const float y = m.z - m.zPredicted;

    float hT[2];
    transpose(m.h, hT, 1, 2);
    float phT[2];
    multiply(p, hT, phT, 2, 2, 1);
    float hphT;
    multiply(m.h, phT, &hphT, 1, 2, 1);
    const float s = hphT + m.r;
    m.k[0] = phT[0] / s;
    m.k[1] = phT[1] / s;

    x[0] = x[0] + m.k[0] * y;
    x[1] = x[1] + m.k[1] * y;

    // Joseph form: P = (I - k h) P (I - k h)^T + k r k^T
    float kh[4];
    multiply(m.k, m.h, kh, 2, 1, 2);
    const float ikh[4] = {1.0f - kh[0], -kh[1], -kh[2], 1.0f - kh[3]};
    float ikhT[4];
    transpose(ikh, ikhT, 2, 2);
    float a[4];
    float b[4];
    multiply(ikh, p, a, 2, 2, 2);
    multiply(a, ikhT, b, 2, 2, 2);
    float kkT[4];
    multiply(m.k, m.k, kkT, 2, 1, 2);
    for (int i = 0; i < 4; ++i)
        p[i] = b[i] + kkT[i] * m.r;
}

void PointFilter::updateAll()
{
    for (int slot = 0; slot < 4; ++slot)
        if (measurementOn[slot] == 1)
            update(slot);
}

void PointFilterBank::start(const float *values)
{
    for (int i = 0; i < kTrackedSensorCount; ++i)
        units[static_cast<size_t>(i)].start(values[i], values[kTrackedSensorCount + i]);
}

void PointFilterBank::setAccelerations()
{
    for (int i = 0; i < kTrackedSensorCount; ++i)
        if (unitOn[static_cast<size_t>(i)])
            units[static_cast<size_t>(i)].acceleration = accelerations[i];
}

void PointFilterBank::setMeasurementFlags()
{
    for (int i = 0; i < kTrackedSensorCount; ++i) {
        if (!unitOn[static_cast<size_t>(i)])
            continue;
        for (int k = 0; k < 4; ++k)
            units[static_cast<size_t>(i)].measurementOn[k] = measurementEnabled[k];
    }
}

void PointFilterBank::setMeasurementValues()
{
    for (int i = 0; i < kTrackedSensorCount; ++i) {
        if (!unitOn[static_cast<size_t>(i)])
            continue;
        for (int k = 0; k < 4; ++k)
            units[static_cast<size_t>(i)].measurements[static_cast<size_t>(k)].z = measurementValues[k][i];
    }
}

void PointFilterBank::predictAll()
{
    for (int i = 0; i < kTrackedSensorCount; ++i)
        if (unitOn[static_cast<size_t>(i)])
            units[static_cast<size_t>(i)].predict();
}

void PointFilterBank::updateAll()
{
    for (int i = 0; i < kTrackedSensorCount; ++i) {
        if (!unitOn[static_cast<size_t>(i)])
            continue;
        PointFilter &u = units[static_cast<size_t>(i)];
        if (i == 13) {
            if (measurementEnabled[0] == 1)
                u.update(0);
            else if (measurementEnabled[1] == 1)
                u.update(1);
        } else if (i == 16) {
            if (measurementEnabled[1] == 1)
                u.update(1);
            else if (measurementEnabled[0] == 1)
                u.update(0);
        } else {
            u.updateAll();
        }
    }
}

bool clampedAccumulate(bool active, float delta, float start, float &lastDelta, int &started, float &sum)
{
    if (!active) {
        started = 0;
        sum = 0.0f;
        return false;
    }
    lastDelta = delta;
    if (started == 0) {
        sum = start;
        started = 1;
    } else if (sum == 0.0f) {
        // stays at 0 until restarted
    } else if (delta >= -sum) {
        sum = sum + delta;
    } else {
        sum = 0.0f;
    }
    return true;
}

namespace {

// Stored integers come back truncated toward zero; non-numbers and values out of range read as 0.
int storedInt(float v)
{
    if (!std::isfinite(v) || std::fabs(v) > 2.0e9f)
        return 0;
    return static_cast<int>(v);
}

} // namespace

void PointFilterBank::saveState(std::vector<float> &floats, std::vector<bool> &bools) const
{
    for (const PointFilter &u : units) {
        floats.push_back(u.x[0]);
        floats.push_back(u.x[1]);
    }
    for (const PointFilter &u : units)
        for (float v : u.p)
            floats.push_back(v);
    for (const Triple &t : storedTriples) {
        floats.push_back(static_cast<float>(t.i));
        floats.push_back(t.a);
        floats.push_back(t.b);
    }
    for (bool on : unitOn)
        bools.push_back(on);
}

bool PointFilterBank::loadState(const std::vector<float> &floats, size_t &floatCursor,
                                const std::vector<bool> &bools, size_t &boolCursor)
{
    if (floats.size() < floatCursor + kStoredFloats || bools.size() < boolCursor + kStoredBools)
        return false;
    for (PointFilter &u : units) {
        u.x[0] = floats[floatCursor++];
        u.x[1] = floats[floatCursor++];
    }
    for (PointFilter &u : units)
        for (float &v : u.p)
            v = floats[floatCursor++];
    for (Triple &t : storedTriples) {
        t.i = storedInt(floats[floatCursor++]);
        t.a = floats[floatCursor++];
        t.b = floats[floatCursor++];
    }
    for (size_t i = 0; i < unitOn.size(); ++i)
        unitOn[i] = bools[boolCursor++];
    return true;
}
