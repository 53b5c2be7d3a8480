#pragma once
// Rotation that carries one pair of directions onto another (double precision inside).

#include <osg/Quat>
#include <osg/Vec3f>

class coordCalculate {
public:
    // 1 with out set to the rotation taking s1 to t1 and s2 to t2 (x, y, z, w); 0 when the first
    // pair is degenerate (parallel or zero), out untouched. A result that would not be a number
    // (a zero vector in the second pair) is also refused with 0.
    int rotationFromVectorPairs(const osg::Vec3f &s1, const osg::Vec3f &s2, const osg::Vec3f &t1,
                                const osg::Vec3f &t2, osg::Quat &out) const;

    static void crossProduct(const double *a, const double *b, double *out);
    static double vectorLength(const double *a);
    static void divideVector(double *a, double s);
    static void zeroMatrix(double *m, int rows, int columns);
    // Gauss-Jordan inverse with full pivoting, in place; 0 when a pivot is below 1e-4.
    static int invertMatrix(double *m, int n);
    static void multiplyMatrices(const double *a, const double *b, int rowsA, int colsA, int colsB,
                                 double *out);
    // Quaternion (x, y, z, w) of a row-major rotation matrix, normalised.
    static void matrixToQuat(double *q, const double *m);
};
