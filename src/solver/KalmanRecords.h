#pragma once
// Matrices of two linear Kalman filters that the body solver keeps only to carry them in stored
// solver states: no solver step predicts or updates them. The per-foot values that the foot steps
// read (ground levels, output filter values) live in their auxiliary records and are zero unless a
// loaded state set them.

#include "solver/MathCalculate.h"

#include <array>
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
