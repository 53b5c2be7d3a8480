#include "solver/KalmanRecords.h"

namespace {

void zeros(std::vector<float> &v, int n)
{
    v.assign(static_cast<size_t>(n), 0.0f);
}

void diagonal(std::vector<float> &m, const std::vector<float> &d)
{
    const int n = static_cast<int>(d.size());
    zeros(m, n * n);
    for (int i = 0; i < n; ++i)
        m[static_cast<size_t>(i * n + i)] = d[static_cast<size_t>(i)];
}

} // namespace

const int KalmanFilter34::kDifferencePairs[16][2] = {
    {0, 1}, {1, 2}, {1, 3}, {3, 4}, {4, 5}, {5, 6}, {1, 7}, {7, 8},
    {8, 9}, {9, 10}, {0, 11}, {11, 12}, {12, 13}, {0, 14}, {14, 15}, {15, 16}};

KalmanFilter34::KalmanFilter34()
{
    reset();
}

void KalmanFilter34::reset()
{
    dt = 0.01f;
    processNoiseDiagonal.assign(P, 10.0f);
    differenceNoiseDiagonal.assign(D, 0.000001f);
    contactNoiseDiagonal.assign(C, 0.0000001f);
    diagonal(processNoise, processNoiseDiagonal);
    diagonal(differenceNoise, differenceNoiseDiagonal);
    diagonal(contactNoise, contactNoiseDiagonal);

    zeros(transition, N * N);
    for (int i = 0; i < N; ++i)
        transition[static_cast<size_t>(i * N + i)] = 1.0f;
    for (int i = 0; i < P; ++i)
        transition[static_cast<size_t>(i * N + P + i)] = dt;

    zeros(differenceMatrix, D * N);
    for (int r = 0; r < D; ++r) {
        differenceMatrix[static_cast<size_t>(r * N + kDifferencePairs[r][0])] = 1.0f;
        differenceMatrix[static_cast<size_t>(r * N + kDifferencePairs[r][1])] = -1.0f;
    }
    zeros(inputGain, N * P);
    for (int i = 0; i < P; ++i)
        inputGain[static_cast<size_t>((P + i) * P + i)] = dt;
    zeros(contactMatrix, C * N);
    const int contactPoints[C] = {13, 16, 6, 10};
    for (int r = 0; r < C; ++r)
        contactMatrix[static_cast<size_t>(r * N + contactPoints[r])] = 1.0f;

    zeros(work1, N * N);
    zeros(work1b, N);
    zeros(work2, N * N);
    zeros(work3, D * N);
    zeros(work4, D);
    zeros(work5, C * N);
    zeros(work6, C);
    zeros(state, N);
    zeros(covariance, N * N);
    zeros(differences, D);
    zeros(contacts, C);
    zeros(work7, 31);
    zeros(work8, 17);
    gains = {1.0f, 0.9f, 1.0f, 0.9f, 0.2f};
    flags = {true, true, true, false, false, false};
    auxA = {};
    auxB = {};
    auxC = {};
    auxD = {};
    reserved = {};
    zeros(auxiliaryMatrix, D * D);
    reserved2 = {};
    for (auto &l : lists)
        l = {};
    counters = {10, 0, 10, 0, 1000, 0, 1000, 0};
}

KalmanFilter14::KalmanFilter14()
{
    reset();
}

void KalmanFilter14::reset()
{
    dt = 0.01f;
    processNoiseDiagonal.assign(P, 10.0f);
    differenceNoiseDiagonal.assign(D, 0.000001f);
    endNoiseDiagonal.assign(E, 0.0000001f);
    diagonal(processNoise, processNoiseDiagonal);
    diagonal(differenceNoise, differenceNoiseDiagonal);
    diagonal(endNoise, endNoiseDiagonal);

    zeros(transition, N * N);
    for (int i = 0; i < N; ++i)
        transition[static_cast<size_t>(i * N + i)] = 1.0f;
    for (int i = 0; i < P; ++i)
        transition[static_cast<size_t>(i * N + P + i)] = dt;
    zeros(differenceMatrix, D * N);
    for (int r = 0; r < D; ++r) {
        differenceMatrix[static_cast<size_t>(r * N + r)] = 1.0f;
        differenceMatrix[static_cast<size_t>(r * N + r + 1)] = -1.0f;
    }
    zeros(inputGain, N * P);
    for (int i = 0; i < P; ++i)
        inputGain[static_cast<size_t>((P + i) * P + i)] = dt;
    zeros(endMatrix, E * N);
    endMatrix[0] = 1.0f;
    endMatrix[static_cast<size_t>(N + 6)] = 1.0f;

    zeros(work1, N * N);
    zeros(work1b, N);
    zeros(work2, N * N);
    zeros(work3, D * N);
    zeros(work4, D);
    zeros(work5, E * N);
    zeros(work6, E);
    zeros(state, N);
    zeros(covariance, N * N);
    zeros(differences, D);
    zeros(ends, E);
    zeros(work7, 7);
    zeros(work8, 7);
    auxiliary = {};
    reserved = {};
    for (auto &l : lists)
        l = {};
    counters = {10, 0, 10, 0, 1000, 0, 1000, 0};
}
