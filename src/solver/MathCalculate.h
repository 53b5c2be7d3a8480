#pragma once
// Stateless vector, matrix and quaternion operations of the solvers, on plain float arrays.
// Vectors are 3 floats (x, y, z); quaternions 4 floats (w, x, y, z), Hamilton products, never
// normalised by an operation; matrices are row-major.
//
// The quirks below are kept on purpose because recorded takes depend on them: slerp has no sign
// flip and no normalisation and extrapolates for t > 1; the Euler pitch clamps at the float 1.57.

// A 3 x 3 matrix as a record, row by row.
struct Matrix3 {
    float m[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
};

class mathCalculate {
public:
    mathCalculate() = default;
    virtual ~mathCalculate() = default;

    // dst (c x r) = transpose of src (r x c).
    void transpose(const float *src, float *dst, int r, int c) const
    {
        for (int i = 0; i < r; ++i)
            for (int j = 0; j < c; ++j)
                dst[j * r + i] = src[i * c + j];
    }
    // C (n x p) = A (n x m) * B (m x p), each element summed from zero. Inline: the filters call it
    // with small constant sizes many times per frame.
    void multiply(const float *a, const float *b, float *c, int n, int m, int p) const
    {
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < p; ++j) {
                float sum = 0.0f;
                for (int k = 0; k < m; ++k)
                    sum += a[i * m + k] * b[k * p + j];
                c[i * p + j] = sum;
            }
        }
    }

    void add(const float *a, const float *b, float *out) const;
    void subtract(const float *a, const float *b, float *out) const;
    void copyVector(const float *src, float *dst) const;
    void copyQuat(const float *src, float *dst) const;
    float *copyQuatTo(const float *src, float *dst) const;
    void cross(const float *a, const float *b, float *out) const;
    void matrixTimesVector(const float *m, const float *v, float *out) const;
    void axisAngleToQuat(const float *axis, float angle, float *out) const;
    // Inline, with conjugate and quatDifference: every output record takes one per frame.
    float *quatMultiply(const float *p, const float *q, float *out) const
    {
        const float w = p[0] * q[0] - p[1] * q[1] - p[2] * q[2] - p[3] * q[3];
        const float x = p[0] * q[1] + p[1] * q[0] + p[2] * q[3] - p[3] * q[2];
        const float y = p[0] * q[2] + p[2] * q[0] + p[3] * q[1] - p[1] * q[3];
        const float z = p[0] * q[3] + p[3] * q[0] + p[1] * q[2] - p[2] * q[1];
        out[0] = w;
        out[1] = x;
        out[2] = y;
        out[3] = z;
        return out;
    }
    void conjugate(const float *q, float *out) const
    {
        out[0] = q[0];
        out[1] = -q[1];
        out[2] = -q[2];
        out[3] = -q[3];
    }
    void quatToMatrix(const float *q, float *out) const;
    void quatToMatrix3(const float *q, Matrix3 &out) const { quatToMatrix(q, &out.m[0][0]); }
    void rotateByQuat(const float *q, const float *v, float *out) const;
    void rotateByConjugate(const float *q, const float *v, float *out) const;
    // Angle between two vectors, cosine clamped to [-1, 1]. A zero-length vector gives 0 (the
    // division would otherwise yield NaN).
    float angleBetween(const float *a, const float *b) const;
    void slerp(float t, const float *q0, const float *q1, float *out) const;
    // (rotation about z, about y, about x) in degrees, order Z then Y then X.
    void quatToEulerZYX(const float *q, float *out) const;

    // conj(a) * b: the rotation of b relative to a.
    void quatDifference(const float *a, const float *b, float *out) const
    {
        float c[4];
        conjugate(a, c);
        quatMultiply(c, b, out);
    }
    // Rotation matrix of q times v.
    void rotateVector(const float *q, const float *v, float *out) const;

    // Spine blend: first := slerp(a, b, 1.25), second := slerp(a, b, 0.5).
    void blendSpine(const float *a, const float *b, float *first, float *second) const;
    // Yaw phi and polar angle theta of a shoulder relative to T8 (side 0 left, 1 right).
    void shoulderAngles(int side, const float *t8, const float *shoulder, float *phi, float *theta) const;
    // Shoulder orientation on its ellipsoid (side 0 left, 1 right); shoulder is in-out.
    void shoulderOrientation(int side, const float *t8, float shoulderLength, float *shoulder) const;
};
