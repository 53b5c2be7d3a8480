#pragma once
// Two-state (position, velocity) Kalman filters that track the 17 body sensors along one axis,
// and the per-axis bank of 17 of them.

#include <array>
#include <cstddef>
#include <vector>

// Sensor (unit) order of the banks: 0 pelvis, 1 T12, 2 head, 3 left shoulder, 4 left upper arm,
// 5 left forearm, 6 left hand, 7 right shoulder, 8 right upper arm, 9 right forearm, 10 right hand,
// 11 left upper leg, 12 left lower leg, 13 left foot, 14 right upper leg, 15 right lower leg,
// 16 right foot.
inline constexpr int kTrackedSensorCount = 17;

// The fixed model of every filter: step, transition, acceleration noise input and variance.
struct PointFilterModel {
    float dt = 0.01f;
    float f[4] = {1.0f, 0.01f, 0.0f, 1.0f};    // transition, row-major
    float g[2] = {0.0f, 0.01f};                // acceleration noise input
    float q = 10.0f;                           // acceleration noise variance
};

// One scalar position measurement slot of a filter.
struct PointMeasurement {
    float z = 0.0f;           // measured position
    float zPredicted = 0.0f;
    float h[2] = {1.0f, 0.0f};
    float r = 0.0000001f;     // measurement noise
    float k[2] = {0.0f, 0.0f};  // gain of the last update
    float rSpare = 0.0000001f;
};

// The two steps on one filter's position/velocity x and row-major covariance p, for one filter
// (T = float) or for several side by side (T a vector of floats, one filter per lane). Every
// matrix element is summed from zero, term by term, as mathCalculate::multiply sums it: the
// filters' results are stored with takes and must not change in the last bit.
template <class T>
inline void predictPoint(T x[2], T p[4], T acceleration, const PointFilterModel &m, float qMatrix[4])
{
    const T a = acceleration;
    const float d = m.dt;
    const T x0 = x[0] + x[1] * d + 0.5f * a * d * d;
    const T x1 = x[1] + a * d;
    x[0] = x0;
    x[1] = x1;
    for (int i = 0; i < 4; ++i)
        qMatrix[i] = m.q * (0.0f + m.g[i / 2] * m.g[i % 2]);  // q * g * g^T
    T fp[4];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            fp[i * 2 + j] = 0.0f + m.f[i * 2] * p[j] + m.f[i * 2 + 1] * p[2 + j];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)  // (f p f^T) + qMatrix
            p[i * 2 + j] = (0.0f + fp[i * 2] * m.f[j * 2] + fp[i * 2 + 1] * m.f[j * 2 + 1]) + qMatrix[i * 2 + j];
}

// Update with measurement z through h with noise r; k receives the gain.
template <class T>
inline void updatePoint(T x[2], T p[4], T z, const float h[2], float r, T k[2])
{
    const T zPredicted = 0.0f + h[0] * x[0] + h[1] * x[1];
    const T y = z - zPredicted;
    const T phT[2] = {0.0f + p[0] * h[0] + p[1] * h[1], 0.0f + p[2] * h[0] + p[3] * h[1]};
    const T s = (0.0f + h[0] * phT[0] + h[1] * phT[1]) + r;
    k[0] = phT[0] / s;
    k[1] = phT[1] / s;
    x[0] = x[0] + k[0] * y;
    x[1] = x[1] + k[1] * y;

    // Joseph form: P = (I - k h) P (I - k h)^T + k r k^T
    T ikh[4];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            ikh[i * 2 + j] = i == j ? 1.0f - (0.0f + k[i] * h[j]) : -(0.0f + k[i] * h[j]);
    T a[4];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            a[i * 2 + j] = 0.0f + ikh[i * 2] * p[j] + ikh[i * 2 + 1] * p[2 + j];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            p[i * 2 + j] = (0.0f + a[i * 2] * ikh[j * 2] + a[i * 2 + 1] * ikh[j * 2 + 1]) +
                           (0.0f + k[i] * k[j]) * r;
}

// One filter on its own, with the intermediate values of its last steps.
class PointFilter {
public:
    PointFilter() = default;

    void start(float position, float velocity);
    void predict();
    void update(int slot);
    void updateAll();

    PointFilterModel model;
    float x[2] = {0.0f, 0.0f};                 // position, velocity
    float p[4] = {0.0f, 0.0f, 0.0f, 0.0f};     // covariance, row-major
    float xPrevious[2] = {0.0f, 0.0f};
    float pPrevious[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float qMatrix[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float acceleration = 0.0f;
    std::array<PointMeasurement, 4> measurements{};
    int measurementOn[4] = {0, 0, 0, 0};
};

// Measurement slots, the same in every bank: supports left foot, right foot, left hand, right hand.
enum SupportSlot { SupportLeftFoot = 0, SupportRightFoot = 1, SupportLeftHand = 2, SupportRightHand = 3 };

// Units of a bank with the padding after the last, so that the steps can run four units at a time.
inline constexpr int kPaddedSensorCount = 20;

// The 17 filters of one axis, stored value by value across the units so that a step runs over
// four of them at once. Every unit has the default model and measurement (h = (1, 0), r = 1e-7).
// The padding units after the 17 take no part and stay zero.
class PointFilterBank {
public:
    PointFilterBank() = default;

    // Unit i starts at values[i] with velocity values[17 + i] (all units).
    void start(const float *values);
    // Every unit (enabled or not) to the same position/velocity pair per unit.
    void startUnit(int unit, float position, float velocity);
    // Units that are on predict with `accelerations`.
    void predictAll();
    // Units that are on take the enabled rows of `measurementValues` in slot order; the foot
    // units (13, 16) take only one, their own foot's first.
    void updateAll();

    // Stored form of the bank: units' x (34 floats), p (68), storedTriples (6); unitOn (17 bools).
    static constexpr int kStoredFloats = 108;
    static constexpr int kStoredBools = 17;
    void saveState(std::vector<float> &floats, std::vector<bool> &bools) const;
    // Reads one record from the cursors on and advances them; false (nothing changed) when either
    // sequence is too short.
    bool loadState(const std::vector<float> &floats, size_t &floatCursor, const std::vector<bool> &bools,
                   size_t &boolCursor);

    float position(int unit) const { return x[0][unit]; }
    float velocity(int unit) const { return x[1][unit]; }

    alignas(16) float x[2][kPaddedSensorCount] = {};   // positions, velocities
    alignas(16) float p[4][kPaddedSensorCount] = {};   // covariance elements, row-major per unit
    std::array<bool, kTrackedSensorCount> unitOn{true, true, true, true, true, true, true, true, true,
                                                 true, true, true, true, true, true, true, true};
    int measurementEnabled[4] = {0, 0, 0, 0};   // the four support flags
    alignas(16) float measurementValues[4][kPaddedSensorCount] = {};  // one row per support anchor
    float anchorValues[4] = {0.0f, 0.0f, 0.0f, 0.0f};      // this axis's component of the anchors
    float leverArms[15] = {};                             // sensors 2 to 16
    alignas(16) float accelerations[kPaddedSensorCount] = {};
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
