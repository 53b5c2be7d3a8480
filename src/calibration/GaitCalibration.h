#pragma once
// Gait calibration: while a limb swings back and forth, the accelerations its sensor measures
// stay close to the plane of the swing; the plane's normal (by principal component analysis with
// a Jacobi eigen solver) is the limb's swing axis in the sensor's axes. calculateCoord turns the
// swing axis and the sensor's I-Pose gravity into the sensor's body rotation.
// Thread rule: none (plain objects and functions; the calibration calls them on the GUI thread).

#include <osg/Quat>
#include <osg/Vec3f>

#include <array>
#include <vector>

// Plane fit of up to Capacity points (a longer list keeps its newest Capacity points). The
// arrays are allocated once per object.
class PCAPlaneFit
{
public:
    static constexpr int Capacity = 10000;
    using Matrix3 = std::array<std::array<float, 3>, 3>;

    PCAPlaneFit();

    void reset();
    // Copies the points and runs centre, covariance, jacobiEigen and extractNormal.
    void fit(const std::vector<osg::Vec3f>& points);

    const std::array<float, 3>& normal() const { return m_normal; }
    const Matrix3& covariance() const { return m_covariance; }
    const Matrix3& sortedEigenvectors() const { return m_sortedEigenvectors; }
    // Eigenvalues, largest first.
    std::array<float, 3> eigenvalues() const;
    int count() const { return m_count; }
    int rotations() const { return m_rotations; }

private:
    void centre();
    void computeCovariance();
    void jacobiEigen();
    void extractNormal();

    std::array<float, 3> m_normal{};
    Matrix3 m_covariance{};
    Matrix3 m_work{};
    Matrix3 m_eigenvectors{};
    float m_tolerance = 1e-5f;
    int m_maxRotations = 10000000;
    std::vector<float> m_points;    // Capacity x (x, y, z), input order
    int m_count = 0;
    std::vector<float> m_centred;   // Capacity x (x, y, z)
    std::array<float, 3> m_centredMean{};
    std::array<float, 3> m_mean{};
    Matrix3 m_sortedEigenvectors{};
    std::array<std::array<float, 2>, 3> m_eigenPairs{};  // (value, column), largest first
    int m_rotations = 0;
};

// acos(a.b / (|a| |b|)) in radians, the quotient clamped to [-1, 1].
float angleBetweenVectors(const osg::Vec3f& a, const osg::Vec3f& b);

// The body rotation of a sensor from its gait accelerations (points), A (its S-Pose gravity) and
// B (its I-Pose gravity): the fitted swing axis turned to the side of A x B, the gravity without
// its swing-axis part onto +z and n x B onto the pattern's target. A zero A (no S-Pose recorded,
// the usual case) or one within 1 degree of the line of B leaves the swing axis with the eigen
// solver's sign. 1 with out written; 0 with out unchanged when fewer than two finite points were
// given, A or B is not finite, B is zero, or the rotation is degenerate or not a number.
int calculateCoord(std::vector<osg::Vec3f> points, osg::Vec3f a, osg::Vec3f b, int pattern, osg::Quat& out);
