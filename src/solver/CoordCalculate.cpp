/*
 * Finds the rotation that carries one pair of directions onto another by solving a small linear
 * system. rotationFromVectorPairs completes each pair with its cross product, inverts the source
 * triple with invertMatrix, multiplies the inverse by the target triple one row at a time and
 * hands the matrix to matrixToQuat. Degenerate input shows up as a small pivot or a non-finite
 * quaternion, and either one ends in 0 with out unchanged. The helpers keep no state and read
 * matrices in row-major order.
 */
#include "solver/CoordCalculate.h"

#include <cmath>
#include <utility>
#include <vector>

void coordCalculate::crossProduct(const double *a, const double *b, double *out)
{
    // The products go to locals first, so out may be the same array as a or b.
    const double x = a[1] * b[2] - a[2] * b[1];
    const double y = a[2] * b[0] - a[0] * b[2];
    const double z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

double coordCalculate::vectorLength(const double *a)
{
    return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}

void coordCalculate::divideVector(double *a, double s)
{
    for (int i = 0; i < 3; ++i)
        a[i] /= s;
}

void coordCalculate::zeroMatrix(double *m, int rows, int columns)
{
    for (int i = 0; i < rows * columns; ++i)
        m[i] = 0.0;
}

int coordCalculate::invertMatrix(double *m, int n)
{
    std::vector<int> rowIndex(static_cast<size_t>(n));
    std::vector<int> colIndex(static_cast<size_t>(n));
    auto at = [m, n](int r, int c) -> double & { return m[r * n + c]; };
    for (int j = 0; j < n; ++j) {
        // Starting below zero lets an all-zero block still choose an entry, which the pivot test
        // then refuses. On that return m is left partly reduced, so the caller must not go on
        // using it.
        double best = -1.0;
        int rj = j;
        int cj = j;
        for (int r = j; r < n; ++r) {
            for (int c = j; c < n; ++c) {
                const double v = std::fabs(at(r, c));
                if (v > best) {
                    best = v;
                    rj = r;
                    cj = c;
                }
            }
        }
        // A NaN pivot fails the comparison as well.
        if (!(best >= 1e-4))
            return 0;
        rowIndex[static_cast<size_t>(j)] = rj;
        colIndex[static_cast<size_t>(j)] = cj;
        if (rj != j)
            for (int c = 0; c < n; ++c)
                std::swap(at(j, c), at(rj, c));
        if (cj != j)
            for (int r = 0; r < n; ++r)
                std::swap(at(r, j), at(r, cj));
        // The inverse grows in the same storage: the pivot becomes its reciprocal, its row is
        // scaled, and the other rows are then reduced with it.
        at(j, j) = 1.0 / at(j, j);
        for (int k = 0; k < n; ++k)
            if (k != j)
                at(j, k) = at(j, k) * at(j, j);
        for (int k = 0; k < n; ++k) {
            if (k == j)
                continue;
            for (int l = 0; l < n; ++l)
                if (l != j)
                    at(k, l) = at(k, l) - at(k, j) * at(j, l);
        }
        // Column j has to change last, since the elimination above still reads its old values.
        for (int k = 0; k < n; ++k)
            if (k != j)
                at(k, j) = -at(k, j) * at(j, j);
    }
    // Swaps are undone in reverse order and crosswise: a column swap of the matrix becomes a row
    // swap of its inverse, and a row swap becomes a column swap.
    for (int i = n - 1; i >= 0; --i) {
        const int ci = colIndex[static_cast<size_t>(i)];
        const int ri = rowIndex[static_cast<size_t>(i)];
        if (ci != i)
            for (int c = 0; c < n; ++c)
                std::swap(at(i, c), at(ci, c));
        if (ri != i)
            for (int r = 0; r < n; ++r)
                std::swap(at(r, i), at(r, ri));
    }
    return 1;
}

void coordCalculate::multiplyMatrices(const double *a, const double *b, int rowsA, int colsA,
                                      int colsB, double *out)
{
    for (int i = 0; i < rowsA; ++i) {
        for (int j = 0; j < colsB; ++j) {
            double sum = 0.0;
            for (int k = 0; k < colsA; ++k) {
                const double x = a[i * colsA + k];
                const double y = b[k * colsB + j];
                // A zero factor drops the term even when the other factor is infinite or NaN. out
                // must not overlap a or b, which are still being read while it is written.
                if (x == 0.0 || y == 0.0)
                    continue;
                sum += x * y;
            }
            out[i * colsB + j] = sum;
        }
    }
}

void coordCalculate::matrixToQuat(double *q, const double *m)
{
    const double m00 = m[0], m01 = m[1], m02 = m[2];
    const double m10 = m[3], m11 = m[4], m12 = m[5];
    const double m20 = m[6], m21 = m[7], m22 = m[8];
    double x, y, z, w;
    // For a rotation matrix this equals 4 w^2. The identity gives 4, so s = 0.25 and w = 1.
    const double trace = 1.0 + m00 + m11 + m22;
    if (trace > 1e-8) {
        const double s = 0.5 / std::sqrt(trace);
        w = 0.25 / s;
        x = (m21 - m12) * s;
        y = (m02 - m20) * s;
        z = (m10 - m01) * s;
    } else if (m00 > m11 && m00 > m22) {
        // Near a half turn w vanishes and dividing by it would fail, so the largest diagonal entry
        // picks the component to divide by. A half turn about z has the diagonal (-1, -1, 1): the
        // last branch gets d = 4 and z = 1.
        const double d = 2.0 * std::sqrt(1.0 + m00 - m11 - m22);
        w = (m21 - m12) / d;
        x = 0.25 * d;
        y = (m01 + m10) / d;
        z = (m02 + m20) / d;
    } else if (m11 > m22) {
        const double d = 2.0 * std::sqrt(1.0 + m11 - m00 - m22);
        w = (m02 - m20) / d;
        x = (m01 + m10) / d;
        y = 0.25 * d;
        z = (m12 + m21) / d;
    } else {
        const double d = 2.0 * std::sqrt(1.0 + m22 - m00 - m11);
        w = (m10 - m01) / d;
        x = (m02 + m20) / d;
        y = (m01 + m10) / d;
        z = 0.25 * d;
    }
    // Scaling to unit length also absorbs a matrix that is not quite a rotation, as happens when
    // the two pairs enclose different angles.
    const double len = std::sqrt(x * x + y * y + z * z + w * w);
    q[0] = x / len;
    q[1] = y / len;
    q[2] = z / len;
    q[3] = w / len;
}

int coordCalculate::rotationFromVectorPairs(const osg::Vec3f &s1in, const osg::Vec3f &s2in,
                                            const osg::Vec3f &t1in, const osg::Vec3f &t2in,
                                            osg::Quat &out) const
{
    double s1[3] = {s1in.x(), s1in.y(), s1in.z()};
    double s2[3] = {s2in.x(), s2in.y(), s2in.z()};
    double t1[3] = {t1in.x(), t1in.y(), t1in.z()};
    double t2[3] = {t2in.x(), t2in.y(), t2in.z()};
    double sc[3];
    double tc[3];
    crossProduct(s1, s2, sc);
    crossProduct(t1, t2, tc);
    // Lengths are removed so that only directions count. A zero vector or a parallel pair turns
    // into NaN here and is refused further down.
    for (double *v : {s1, s2, sc, t1, t2, tc})
        divideVector(v, vectorLength(v));

    // The source directions are the rows, so each row of the wanted matrix solves a * row =
    // (t1[i], t2[i], tc[i]).
    double a[9] = {s1[0], s1[1], s1[2], s2[0], s2[1], s2[2], sc[0], sc[1], sc[2]};
    if (!invertMatrix(a, 3))
        return 0;
    double r[9];
    for (int i = 0; i < 3; ++i) {
        const double k[3] = {t1[i], t2[i], tc[i]};
        double row[3];
        multiplyMatrices(a, k, 3, 3, 1, row);
        for (int c = 0; c < 3; ++c)
            r[i * 3 + c] = row[c];
    }
    double q[4];
    matrixToQuat(q, r);
    for (double v : q)
        if (!std::isfinite(v))
            return 0;
    out.set(q[0], q[1], q[2], q[3]);
    return 1;
}
