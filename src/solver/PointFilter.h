#pragma once
// Two-state (position, velocity) Kalman filters that track the 17 body sensors along one axis,
// and the per-axis bank of 17 of them.

#include "solver/MathCalculate.h"

#include <array>
#include <cstddef>
#include <vector>

// Sensor (unit) order of the banks: 0 pelvis, 1 T12, 2 head, 3 left shoulder, 4 left upper arm,
// 5 left forearm, 6 left hand, 7 right shoulder, 8 right upper arm, 9 right forearm, 10 right hand,
// 11 left upper leg, 12 left lower leg, 13 left foot, 14 right upper leg, 15 right lower leg,
// 16 right foot.
inline constexpr int kTrackedSensorCount = 17;

// One scalar position measurement slot of a filter.
struct PointMeasurement {
    float z = 0.0f;           // measured position
    float zPredicted = 0.0f;
    float h[2] = {1.0f, 0.0f};
    float r = 0.0000001f;     // measurement noise
    float k[2] = {0.0f, 0.0f};  // gain of the last update
    float rSpare = 0.0000001f;
};

class PointFilter : public mathCalculate {
public:
    PointFilter() = default;

    void start(float position, float velocity);
    void predict();
    void update(int slot);
    void updateAll();

    float dt = 0.01f;
    float x[2] = {0.0f, 0.0f};                 // position, velocity
    float p[4] = {0.0f, 0.0f, 0.0f, 0.0f};     // covariance, row-major
    float xPrevious[2] = {0.0f, 0.0f};
    float pPrevious[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float f[4] = {1.0f, 0.01f, 0.0f, 1.0f};    // transition
    float g[2] = {0.0f, 0.01f};                // acceleration noise input
    float q = 10.0f;                           // acceleration noise variance
    float qMatrix[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float acceleration = 0.0f;
    float spare = 10.0f;
    std::array<PointMeasurement, 4> measurements{};
    int measurementOn[4] = {0, 0, 0, 0};
};

// Measurement slots, the same in every bank: supports left foot, right foot, left hand, right hand.
enum SupportSlot { SupportLeftFoot = 0, SupportRightFoot = 1, SupportLeftHand = 2, SupportRightHand = 3 };

class PointFilterBank {
public:
    PointFilterBank() = default;

    // Unit i starts at values[i] with velocity values[17 + i] (all units).
    void start(const float *values);
    // Every unit (enabled or not) to the same position/velocity pair per unit.
    void startUnit(int unit, float position, float velocity) { units[unit].start(position, velocity); }
    void setAccelerations();
    void setMeasurementFlags();
    void setMeasurementValues();
    void predictAll();
    void updateAll();

    // Stored form of the bank: units' x (34 floats), p (68), storedTriples (6); unitOn (17 bools).
    static constexpr int kStoredFloats = 108;
    static constexpr int kStoredBools = 17;
    void saveState(std::vector<float> &floats, std::vector<bool> &bools) const;
    // Reads one record from the cursors on and advances them; false (nothing changed) when either
    // sequence is too short.
    bool loadState(const std::vector<float> &floats, size_t &floatCursor, const std::vector<bool> &bools,
                   size_t &boolCursor);

    float position(int unit) const { return units[unit].x[0]; }
    float velocity(int unit) const { return units[unit].x[1]; }

    std::array<PointFilter, kTrackedSensorCount> units{};
    std::array<bool, kTrackedSensorCount> unitOn{true, true, true, true, true, true, true, true, true,
                                                 true, true, true, true, true, true, true, true};
    int measurementEnabled[4] = {0, 0, 0, 0};   // the four support flags
    float measurementValues[4][kTrackedSensorCount] = {};  // one row per support anchor
    float anchorValues[4] = {0.0f, 0.0f, 0.0f, 0.0f};      // this axis's component of the anchors
    float leverArms[15] = {};                             // sensors 2 to 16
    float accelerations[kTrackedSensorCount] = {};
    struct Triple {
        int i = 0;
        float a = 0.0f;
        float b = 0.0f;
    };
    Triple storedTriples[2];
};

// The same classes under the names the tracking steps use.
using SensorAxisFilter = PointFilter;
using SensorTrackBank = PointFilterBank;
using SensorMeasurement = PointMeasurement;

// Accumulates deltas from a start value while active, never letting the sum go below 0.
bool clampedAccumulate(bool active, float delta, float start, float &lastDelta, int &started, float &sum);
