/*
 * Estimates position and velocity with two-state filters, once for a single point and once for a
 * bank of units processed four at a time. Both variants pass their state x and covariance p
 * through predictPoint and updatePoint, which change them in place. Starting seeds x and p,
 * prediction applies the acceleration, and each active measurement slot then corrects the result
 * of the slot before it. The bank stores each element of x and p as an array over units, so that
 * neighbouring units load as one vector. A clamped running sum and the bank's stored form complete
 * the code.
 */
#include "solver/PointFilter.h"

#include <cmath>
#include <cstdint>
#include <cstring>

void PointFilter::start(float position, float velocity)
{
    // Position and velocity start with a variance of 0.01 each and no correlation.
    p[0] = 0.01f;
    p[1] = 0.0f;
    p[2] = 0.0f;
    p[3] = 0.01f;
    x[0] = position;
    x[1] = velocity;
}

void PointFilter::predict()
{
    predictPoint(x, p, acceleration, model, qMatrix);
}

void PointFilter::update(int slot)
{
    if (slot < 0 || slot > 3)
        return;
    PointMeasurement &m = measurements[static_cast<size_t>(slot)];
    // The state and covariance are copied before updatePoint overwrites them. After several slots,
    // the copies hold the values from just before the last slot applied.
    xPrevious[0] = x[0];
    xPrevious[1] = x[1];
    for (int i = 0; i < 4; ++i)
        pPrevious[i] = p[i];
    // Must use the state before correction; after updatePoint, x already contains this
    // measurement.
    m.zPredicted = 0.0f + m.h[0] * x[0] + m.h[1] * x[1];
    updatePoint(x, p, m.z, m.h, m.r, m.k);
}

void PointFilter::updateAll()
{
    // The slots are applied in sequence, not combined, so a later slot corrects an estimate that
    // already includes the earlier ones.
    for (int slot = 0; slot < 4; ++slot)
        if (measurementOn[slot] == 1)
            update(slot);
}

namespace {

// One default model and one default measurement serve every unit of the bank; only the
// acceleration and the measured value differ between units.
constexpr PointFilterModel kBankModel{};
constexpr PointMeasurement kBankMeasurement{};

// Four units side by side, and a per-lane choice (all bits set: take the new value).
using Lanes = float __attribute__((vector_size(16)));
using LaneMask = int32_t __attribute__((vector_size(16)));
// The loops step by four up to this count, so any other size would make the last group reach past
// the arrays.
static_assert(kPaddedSensorCount % 4 == 0, "whole groups of four units");

Lanes lanes(const float *v)
{
    Lanes r;
    // memcpy puts no alignment demand on v, but four floats must be readable there.
    std::memcpy(&r, v, sizeof r);
    return r;
}

// Stores the units' new values where the mask is set, leaves the others.
void keep(float *v, const LaneMask &take, const Lanes &value)
{
    // The choice is made for each lane separately, so one store can update some units and rewrite
    // the old values of the others.
    const Lanes r = take ? value : lanes(v);
    std::memcpy(v, &r, sizeof r);
}

} // namespace

void PointFilterBank::start(const float *values)
{
    // The input holds all positions first and then all velocities, unlike the stored form, which
    // interleaves them.
    for (int i = 0; i < kTrackedSensorCount; ++i)
        startUnit(i, values[i], values[kTrackedSensorCount + i]);
}

void PointFilterBank::startUnit(int unit, float position, float velocity)
{
    p[0][unit] = 0.01f;
    p[1][unit] = 0.0f;
    p[2][unit] = 0.0f;
    p[3][unit] = 0.01f;
    x[0][unit] = position;
    x[1][unit] = velocity;
}

// The steps run on every group of four units without branches and keep the results of the units
// that take part. Each lane computes its value as the scalar code would.
void PointFilterBank::predictAll()
{
    // The padding lanes past the tracked units stay 0 here: they go through the arithmetic, but
    // their results are dropped.
    alignas(16) int32_t on[kPaddedSensorCount] = {};
    for (int i = 0; i < kTrackedSensorCount; ++i)
        on[i] = unitOn[static_cast<size_t>(i)] ? -1 : 0;
    float qMatrix[4];
    for (int b = 0; b < kPaddedSensorCount; b += 4) {
        LaneMask take;
        std::memcpy(&take, on + b, sizeof take);
        // Works on local copies, so a unit that is switched off keeps its old state and covariance
        // even though its lane was computed.
        Lanes xi[2] = {lanes(x[0] + b), lanes(x[1] + b)};
        Lanes pi[4] = {lanes(p[0] + b), lanes(p[1] + b), lanes(p[2] + b), lanes(p[3] + b)};
        predictPoint(xi, pi, lanes(accelerations + b), kBankModel, qMatrix);
        for (int e = 0; e < 2; ++e)
            keep(x[e] + b, take, xi[e]);
        for (int e = 0; e < 4; ++e)
            keep(p[e] + b, take, pi[e]);
    }
}

void PointFilterBank::updateAll()
{
    bool enabled[4];
    for (int slot = 0; slot < 4; ++slot)
        enabled[slot] = measurementEnabled[slot] == 1;
    for (int slot = 0; slot < 4; ++slot) {
        // The foot units take one slot: their own foot's, else the other foot's.
        const bool leftFoot = slot == 0 ? enabled[0] : slot == 1 && !enabled[0] && enabled[1];
        // If only slot 0 is enabled, both feet take it. If slots 0 and 1 are both enabled, unit 13
        // takes only slot 0 and unit 16 only slot 1, while the other units take both in turn. The
        // feet ignore slots 2 and 3.
        const bool rightFoot = slot == 1 ? enabled[1] : slot == 0 && !enabled[1] && enabled[0];
        if (!enabled[slot] && !leftFoot && !rightFoot)
            continue;
        alignas(16) int32_t takes[kPaddedSensorCount] = {};
        for (int i = 0; i < kTrackedSensorCount; ++i) {
            const bool t = i == 13 ? leftFoot : i == 16 ? rightFoot : enabled[slot];
            takes[i] = t && unitOn[static_cast<size_t>(i)] ? -1 : 0;
        }
        for (int b = 0; b < kPaddedSensorCount; b += 4) {
            LaneMask take;
            std::memcpy(&take, takes + b, sizeof take);
            // Loaded again for each slot, so that this correction starts from what the previous
            // slot stored.
            Lanes xi[2] = {lanes(x[0] + b), lanes(x[1] + b)};
            Lanes pi[4] = {lanes(p[0] + b), lanes(p[1] + b), lanes(p[2] + b), lanes(p[3] + b)};
            Lanes k[2];
            updatePoint(xi, pi, lanes(measurementValues[slot] + b), kBankMeasurement.h, kBankMeasurement.r, k);
            for (int e = 0; e < 2; ++e)
                keep(x[e] + b, take, xi[e]);
            for (int e = 0; e < 4; ++e)
                keep(p[e] + b, take, pi[e]);
        }
    }
}

// Keeps a running sum that sticks once it reaches 0. With start = 0.5, the first active call gives
// 0.5, a delta of -0.2 gives 0.3, and -0.4 gives 0. A later +0.1 leaves it at 0 until an inactive
// call clears started.
bool clampedAccumulate(bool active, float delta, float start, float &lastDelta, int &started, float &sum)
{
    if (!active) {
        started = 0;
        sum = 0.0f;
        return false;
    }
    lastDelta = delta;
    if (started == 0) {
        // The first active call takes the start value alone; its delta is recorded in lastDelta
        // but not added.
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
    // The finite test is needed for NaN, because comparing NaN with the limit is false and would
    // let it reach the cast.
    if (!std::isfinite(v) || std::fabs(v) > 2.0e9f)
        return 0;
    return static_cast<int>(v);
}

} // namespace

void PointFilterBank::saveState(std::vector<float> &floats, std::vector<bool> &bools) const
{
    for (int i = 0; i < kTrackedSensorCount; ++i) {
        floats.push_back(x[0][i]);
        floats.push_back(x[1][i]);
    }
    // Written unit by unit although memory is laid out element by element, so the four covariance
    // values of a unit stay together. loadState must keep the same loop order.
    for (int i = 0; i < kTrackedSensorCount; ++i)
        for (int e = 0; e < 4; ++e)
            floats.push_back(p[e][i]);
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
    // Both sequences are checked before anything is written, so a shortage in either one leaves
    // the bank and both cursors as they were.
    if (floats.size() < floatCursor + kStoredFloats || bools.size() < boolCursor + kStoredBools)
        return false;
    for (int i = 0; i < kTrackedSensorCount; ++i) {
        x[0][i] = floats[floatCursor++];
        x[1][i] = floats[floatCursor++];
    }
    for (int i = 0; i < kTrackedSensorCount; ++i)
        for (int e = 0; e < 4; ++e)
            p[e][i] = floats[floatCursor++];
    for (Triple &t : storedTriples) {
        t.i = storedInt(floats[floatCursor++]);
        t.a = floats[floatCursor++];
        t.b = floats[floatCursor++];
    }
    // Restores which units take part. Accelerations, measurement values and slot switches are not
    // in the record and keep their current values.
    for (size_t i = 0; i < unitOn.size(); ++i)
        unitOn[i] = bools[boolCursor++];
    return true;
}
