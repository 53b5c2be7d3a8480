/*
 * Sets up the matrices of two constant-velocity filters and converts part of their contents to and
 * from flat sequences of floats. Each constructor calls reset, which gives every vector its size
 * and starting values; the load functions depend on those sizes, because they fill vectors in
 * place. Saving appends fields in a fixed order and loading reads them back in the same order
 * through a cursor shared by the small helpers. A load checks the whole record before its first
 * write, so the helpers do no bounds checks of their own.
 */
#include "solver/KalmanRecords.h"

#include <cmath>

namespace {

int storedInt(float v)
{
    // Converting a float outside the range of int is undefined, so the magnitude is limited to
    // 2.0e9, just under the int maximum of 2147483647. NaN and infinities also give 0.
    if (!std::isfinite(v) || std::fabs(v) > 2.0e9f)
        return 0;
    return static_cast<int>(v);  // truncation toward zero
}

void put(std::vector<float> &out, const std::vector<float> &v) { out.insert(out.end(), v.begin(), v.end()); }

// Reads exactly as many floats as v already holds, so v must have its final size beforehand. A
// vector of another size would shift every later field of the record. The caller must have checked
// that enough floats remain.
void get(const std::vector<float> &in, size_t &cursor, std::vector<float> &v)
{
    for (float &x : v)
        x = in[cursor++];
}

void putAux(std::vector<float> &out, const KalmanAuxRecord2 &r)
{
    // The integer travels as a float, which is exact only up to a magnitude of 16777216; larger
    // values may come back rounded.
    out.push_back(static_cast<float>(r.i));
    out.push_back(r.v[0]);
    out.push_back(r.v[1]);
}

void putAux(std::vector<float> &out, const KalmanAuxRecord3 &r)
{
    out.push_back(static_cast<float>(r.i));
    out.push_back(r.v[0]);
    out.push_back(r.v[1]);
    out.push_back(r.v[2]);
}

void getAux(const std::vector<float> &in, size_t &cursor, KalmanAuxRecord2 &r)
{
    r.i = storedInt(in[cursor++]);
    r.v[0] = in[cursor++];
    r.v[1] = in[cursor++];
}

void getAux(const std::vector<float> &in, size_t &cursor, KalmanAuxRecord3 &r)
{
    r.i = storedInt(in[cursor++]);
    r.v[0] = in[cursor++];
    r.v[1] = in[cursor++];
    r.v[2] = in[cursor++];
}

// A stored list count: a whole number from 0 to `limit`; -1 otherwise.
long listCount(float v, size_t limit)
{
    // The limit is the number of floats left after the count, so an accepted count cannot run past
    // the end. With a limit of 5, a stored 3.0 gives 3, while 2.5, -1.0 and 6.0 all give -1. The
    // comparison is made in double because a float cannot hold every large size exactly.
    if (!std::isfinite(v) || v < 0.0f || std::floor(v) != v || static_cast<double>(v) > static_cast<double>(limit))
        return -1;
    return static_cast<long>(v);
}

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

// The constant-velocity model of n states whose first p are positions and the next p their
// velocities: the n x n transition (identity, velocity times dt added to each position) and the
// n x p input gain (dt on each velocity row).
void constantVelocityModel(std::vector<float> &transition, std::vector<float> &inputGain, int n, int p, float dt)
{
    zeros(transition, n * n);
    for (int i = 0; i < n; ++i)
        transition[static_cast<size_t>(i * n + i)] = 1.0f;
    // Row i gets dt in the column of its own velocity, p + i. With n = 34 and p = 17, row 0 has 1
    // in column 0 and dt in column 17, so the new position is position + dt * velocity.
    for (int i = 0; i < p; ++i)
        transition[static_cast<size_t>(i * n + p + i)] = dt;
    zeros(inputGain, n * p);
    for (int i = 0; i < p; ++i)
        inputGain[static_cast<size_t>((p + i) * p + i)] = dt;
}

} // namespace

const int KalmanFilter34::kDifferencePairs[16][2] = {
    {0, 1}, {1, 2}, {1, 3}, {3, 4}, {4, 5}, {5, 6}, {1, 7}, {7, 8},
    {8, 9}, {9, 10}, {0, 11}, {11, 12}, {12, 13}, {0, 14}, {14, 15}, {15, 16}};

KalmanFilter34::KalmanFilter34()
{
    reset();
}

// Also usable after construction: every vector is reassigned, so sizes changed in between are
// restored along with the values.
void KalmanFilter34::reset()
{
    dt = 0.01f;
    processNoiseDiagonal.assign(P, 10.0f);
    differenceNoiseDiagonal.assign(D, 0.000001f);
    contactNoiseDiagonal.assign(C, 0.0000001f);
    // The square matrices are built from the diagonals, so the diagonals must be assigned first.
    // Changing a diagonal later does not reach its matrix until diagonal is called again.
    diagonal(processNoise, processNoiseDiagonal);
    diagonal(differenceNoise, differenceNoiseDiagonal);
    diagonal(contactNoise, contactNoiseDiagonal);

    constantVelocityModel(transition, inputGain, N, P, dt);
    zeros(differenceMatrix, D * N);
    for (int r = 0; r < D; ++r) {
        // Row 2 holds the pair {1, 3}: element 2 * 34 + 1 = 69 becomes 1 and element 71 becomes
        // -1, so the row times the state gives position 1 minus position 3. The velocity columns
        // stay 0.
        differenceMatrix[static_cast<size_t>(r * N + kDifferencePairs[r][0])] = 1.0f;
        differenceMatrix[static_cast<size_t>(r * N + kDifferencePairs[r][1])] = -1.0f;
    }
    zeros(contactMatrix, C * N);
    // Each row selects the position of one point, so the order here fixes the order of the contact
    // measurements: row 0 reads point 13 and row 3 reads point 10.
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
    // The sizes of state and covariance, 34 and 34 * 34 = 1156, are part of the stored layout:
    // together with the 14 auxiliary floats they make up the 1204 of kStoredFloatsV7.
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

    constantVelocityModel(transition, inputGain, N, P, dt);
    zeros(differenceMatrix, D * N);
    for (int r = 0; r < D; ++r) {
        // The points form a plain chain, so row r compares neighbours r and r + 1 and needs no
        // pair table. The last row, 5, uses points 5 and 6.
        differenceMatrix[static_cast<size_t>(r * N + r)] = 1.0f;
        differenceMatrix[static_cast<size_t>(r * N + r + 1)] = -1.0f;
    }
    zeros(endMatrix, E * N);
    endMatrix[0] = 1.0f;
    // Row 1 selects position 6, the last point of the chain; row 0 above selects position 0.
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

// ---- Stored forms ----

void KalmanFilter34::saveStateV7(std::vector<float> &floats) const
{
    put(floats, state);
    put(floats, covariance);
    putAux(floats, auxA);
    putAux(floats, auxB);
    putAux(floats, auxC);
    putAux(floats, auxD);
}

bool KalmanFilter34::loadStateV7(const std::vector<float> &floats, size_t &cursor)
{
    // The cursor is compared with the size first because the subtraction is unsigned and would
    // wrap to a huge number if the cursor lay past the end.
    if (cursor > floats.size() || floats.size() - cursor < kStoredFloatsV7)
        return false;
    get(floats, cursor, state);
    get(floats, cursor, covariance);
    getAux(floats, cursor, auxA);
    getAux(floats, cursor, auxB);
    getAux(floats, cursor, auxC);
    getAux(floats, cursor, auxD);
    return true;
}

void KalmanFilter34::saveStateV8(std::vector<float> &floats, std::vector<bool> &bools) const
{
    saveStateV7(floats);
    put(floats, auxiliaryMatrix);
    // Only the first flag is stored. The other flags, the gains, lists and counters keep whatever
    // values they have when a record is loaded.
    bools.push_back(flags[0]);
}

bool KalmanFilter34::loadStateV8(const std::vector<float> &floats, size_t &cursor, const std::vector<bool> &bools,
                                 size_t &boolCursor)
{
    if (cursor > floats.size() || floats.size() - cursor < kStoredFloatsV8 || boolCursor >= bools.size())
        return false;
    // The result can be ignored: the check above already required 1460 floats, more than the 1204
    // this call needs.
    loadStateV7(floats, cursor);
    get(floats, cursor, auxiliaryMatrix);
    flags[0] = bools[boolCursor++];
    return true;
}

void KalmanFilter14::saveState(std::vector<float> &floats) const
{
    put(floats, state);
    put(floats, covariance);
    for (const KalmanListRecord &l : lists) {
        floats.push_back(static_cast<float>(l.b));
        // The count comes from the vector itself and not from the field a, so it matches the
        // values that follow even if a is out of step.
        floats.push_back(static_cast<float>(l.values.size()));
        put(floats, l.values);
    }
    for (const KalmanAuxRecord2 &r : auxiliary)
        putAux(floats, r);
    for (const KalmanAuxRecord3 &r : reserved)
        putAux(floats, r);
    for (int c : counters)
        floats.push_back(static_cast<float>(c));
}

size_t KalmanFilter14::storedFloats(const std::vector<float> &floats, size_t cursor)
{
    if (cursor > floats.size())
        return 0;
    const size_t available = floats.size() - cursor;
    // need is the length confirmed so far, starting at 14 + 196 = 210. The first list has its
    // second integer at offset 210 and its count at 211; a count of 3 moves need to 215, where the
    // next list starts. Both header floats must be present before the count is read, which also
    // keeps the limit passed to listCount from wrapping.
    size_t need = static_cast<size_t>(N + N * N);
    for (size_t l = 0; l < 6; ++l) {
        if (available < need + 2)
            return 0;
        const long n = listCount(floats[cursor + need + 1], available - need - 2);
        if (n < 0)
            return 0;
        need += 2 + static_cast<size_t>(n);
    }
    // The fixed tail: two auxiliary records of 3 floats, two reserved records of 4, and 8
    // counters.
    need += 6 + 8 + 8;
    return available < need ? 0 : need;
}

bool KalmanFilter14::loadState(const std::vector<float> &floats, size_t &cursor)
{
    // This pass validates every list count, which is why the counts below are cast without another
    // check.
    if (storedFloats(floats, cursor) == 0)
        return false;
    get(floats, cursor, state);
    get(floats, cursor, covariance);
    for (KalmanListRecord &l : lists) {
        l.b = storedInt(floats[cursor++]);
        const size_t n = static_cast<size_t>(floats[cursor++]);
        l.a = static_cast<int>(n);
        l.values.assign(floats.begin() + static_cast<std::ptrdiff_t>(cursor),
                        floats.begin() + static_cast<std::ptrdiff_t>(cursor + n));
        cursor += n;
    }
    for (KalmanAuxRecord2 &r : auxiliary)
        getAux(floats, cursor, r);
    for (KalmanAuxRecord3 &r : reserved)
        getAux(floats, cursor, r);
    for (int &c : counters)
        c = storedInt(floats[cursor++]);
    return true;
}
