#pragma once
// Matrices of two linear Kalman filters that the body solver keeps only to carry them in stored
// solver states: no solver step predicts or updates them. The per-foot values that the foot steps
// read (ground levels, output filter values) live in their auxiliary records and are zero unless a
// loaded state set them.

#include "solver/MathCalculate.h"

#include <array>
#include <cstddef>
#include <vector>

struct KalmanListRecord {
    std::vector<float> values;
    int a = 0;
    int b = 0;
};

struct KalmanAuxRecord2 {
    int i = 0;
    float v[2] = {0.0f, 0.0f};
};

struct KalmanAuxRecord3 {
    int i = 0;
    float v[3] = {0.0f, 0.0f, 0.0f};
};

// 17 points along one axis: 17 positions and 17 rates, 16 difference and 4 contact measurements.
class KalmanFilter34 : public mathCalculate {
public:
    static constexpr int N = 34;
    static constexpr int P = 17;
    static constexpr int D = 16;
    static constexpr int C = 4;

    KalmanFilter34();
    void reset();

    // Stored forms. Form A (layout 7): state, covariance, the four auxiliary records (1204 floats).
    // Form B (layout 8): form A, then auxiliaryMatrix (1460 floats), and flags[0] as one bool.
    // A load reads from the cursors on and advances them; it returns false and changes nothing
    // when the sequences hold less than the record.
    static constexpr size_t kStoredFloatsV7 = 1204;
    static constexpr size_t kStoredFloatsV8 = 1460;
    void saveStateV7(std::vector<float> &floats) const;
    bool loadStateV7(const std::vector<float> &floats, size_t &cursor);
    void saveStateV8(std::vector<float> &floats, std::vector<bool> &bools) const;
    bool loadStateV8(const std::vector<float> &floats, size_t &cursor, const std::vector<bool> &bools,
                     size_t &boolCursor);

    // Ground level of a foot (0 left, 1 right): the two floats of the first auxiliary record.
    float groundLevel(int foot) const { return auxA.v[foot]; }

    float dt = 0.01f;
    std::vector<float> transition, inputGain, processNoise, work1, work1b, work2;
    std::vector<float> differenceMatrix, differenceNoise, work3, work4;
    std::vector<float> contactMatrix, contactNoise, work5, work6;
    std::vector<float> state, covariance, differences, contacts, work7, work8;
    std::vector<float> processNoiseDiagonal, differenceNoiseDiagonal, contactNoiseDiagonal;
    KalmanAuxRecord2 auxA, auxB;
    KalmanAuxRecord3 auxC, auxD;
    std::array<float, 4> reserved{};
    std::array<float, 5> gains{};
    std::vector<float> auxiliaryMatrix;
    std::array<float, 4> reserved2{};
    std::array<bool, 6> flags{};
    std::array<KalmanListRecord, 6> lists{};
    std::array<int, 8> counters{};

    // The sixteen measured differences (first point minus second point).
    static const int kDifferencePairs[16][2];
};

// 7 points of a chain along one axis: 7 positions and 7 rates, 6 differences and 2 end points.
class KalmanFilter14 {
public:
    static constexpr int N = 14;
    static constexpr int P = 7;
    static constexpr int D = 6;
    static constexpr int E = 2;

    KalmanFilter14();
    void reset();

    // Stored form (layouts 2 to 5): state, covariance, the six lists (each: its second integer,
    // its value count n, then the n values), auxiliary, reserved, counters: 244 floats plus the
    // list values. The count of a list and the values it holds always agree.
    void saveState(std::vector<float> &floats) const;
    // Reads one record from the cursor on and advances it; false (nothing changed) when the record
    // does not fit in the sequence or a list count is not a whole number in range.
    bool loadState(const std::vector<float> &floats, size_t &cursor);
    // Number of floats of the record stored at `cursor`, or 0 when no whole record fits there.
    static size_t storedFloats(const std::vector<float> &floats, size_t cursor);
    static constexpr size_t kStoredFixedFloats = 244;

    // Per-foot value (0 left, 1 right) copied into the foot output records: the first float of
    // auxiliary record 0 (left) or 1 (right).
    float footValue(int foot) const { return auxiliary[foot].v[0]; }

    float dt = 0.01f;
    std::vector<float> transition, inputGain, processNoise, work1, work1b, work2;
    std::vector<float> differenceMatrix, differenceNoise, work3, work4;
    std::vector<float> endMatrix, endNoise, work5, work6;
    std::vector<float> state, covariance, differences, ends, work7, work8;
    std::vector<float> processNoiseDiagonal, differenceNoiseDiagonal, endNoiseDiagonal;
    std::array<KalmanAuxRecord2, 2> auxiliary{};
    std::array<KalmanAuxRecord3, 2> reserved{};
    std::array<KalmanListRecord, 6> lists{};
    std::array<int, 8> counters{};
};
