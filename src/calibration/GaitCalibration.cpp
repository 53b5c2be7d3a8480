/*
 * Finds the axis a limb swings about from its accelerations and turns it, with a gravity vector,
 * into a sensor rotation. calculateCoord drops non-finite points, lets PCAPlaneFit find the
 * direction of least spread, picks its sign from A x B where possible, and matches two
 * perpendicular directions with their body-axis targets. Inside PCAPlaneFit the stages pass data
 * on through the members, so centring, covariance, eigen solving and normal extraction must run in
 * that order.
 */
#include "calibration/GaitCalibration.h"

#include "calibration/CalibrationConsole.h"
#include "calibration/StandingPoseCalc.h"
#include "solver/CoordCalculate.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
}

PCAPlaneFit::PCAPlaneFit()
    : m_points(static_cast<std::size_t>(Capacity) * 3, 0.0f), m_centred(static_cast<std::size_t>(Capacity) * 3, 0.0f)
{
}

// Clears data and results but keeps the solver's tolerance and rotation limit. fit does not need
// it beforehand: each stage overwrites its results, and points beyond m_count are never read.
void PCAPlaneFit::reset()
{
    m_normal = {};
    m_covariance = {};
    m_work = {};
    m_eigenvectors = {};
    std::fill(m_points.begin(), m_points.end(), 0.0f);
    m_count = 0;
    std::fill(m_centred.begin(), m_centred.end(), 0.0f);
    m_centredMean = {};
    m_mean = {};
    m_sortedEigenvectors = {};
    m_eigenPairs = {};
    m_rotations = 0;
}

void PCAPlaneFit::fit(const std::vector<osg::Vec3f>& points)
{
    const std::size_t n = std::min(points.size(), static_cast<std::size_t>(Capacity));
    // With 12000 points, n is 10000 and first is 2000, so the oldest 2000 are left out.
    const std::size_t first = points.size() - n;  // the newest points
    for (std::size_t i = 0; i < n; ++i) {
        const osg::Vec3f& p = points[first + i];
        m_points[3 * i] = p.x();
        m_points[3 * i + 1] = p.y();
        m_points[3 * i + 2] = p.z();
    }
    m_count = static_cast<int>(n);
    centre();
    computeCovariance();
    jacobiEigen();
    extractNormal();
}

std::array<float, 3> PCAPlaneFit::eigenvalues() const
{
    return {m_eigenPairs[0][0], m_eigenPairs[1][0], m_eigenPairs[2][0]};
}

void PCAPlaneFit::centre()
{
    m_mean = {};
    if (m_count == 0)
        return;
    for (int i = 0; i < m_count; ++i) {
        for (int a = 0; a < 3; ++a)
            m_mean[a] += m_points[3 * i + a];
    }
    for (float& m : m_mean)
        m /= static_cast<float>(m_count);
    for (int i = 0; i < m_count; ++i) {
        for (int a = 0; a < 3; ++a)
            m_centred[3 * i + a] = m_points[3 * i + a] - m_mean[a];
    }
}

void PCAPlaneFit::computeCovariance()
{
    m_centredMean = {};
    m_covariance = {};
    // Fewer than two points would make the divisor below zero or negative. The covariance stays
    // zero instead, and the solver then yields the normal (0, 0, 1), so a caller cannot recognise
    // too little data by the normal.
    if (m_count < 2)
        return;
    for (int i = 0; i < m_count; ++i) {
        for (int a = 0; a < 3; ++a)
            m_centredMean[a] += m_centred[3 * i + a];
    }
    // The centred points should average zero; subtracting what is left removes the rounding error
    // of the first mean.
    for (float& m : m_centredMean)
        m /= static_cast<float>(m_count);
    const float d = static_cast<float>(m_count - 1);
    for (int a = 0; a < 3; ++a) {
        for (int b = a; b < 3; ++b) {
            float sum = 0.0f;
            for (int i = 0; i < m_count; ++i)
                sum += (m_centred[3 * i + a] - m_centredMean[a]) * (m_centred[3 * i + b] - m_centredMean[b]);
            m_covariance[a][b] = sum / d;
            m_covariance[b][a] = m_covariance[a][b];
        }
    }
}

// Repeatedly rotates away the largest off-diagonal element until it falls below the tolerance,
// which is absolute and so depends on the scale of the input. The diagonal then holds the
// eigenvalues and the columns of m_eigenvectors the matching directions.
void PCAPlaneFit::jacobiEigen()
{
    m_work = m_covariance;
    m_eigenvectors = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    m_rotations = 0;
    for (;;) {
        int p = 0, q = 1;
        float max = std::fabs(m_work[0][1]);
        for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 3; ++k) {
                if (j != k && std::fabs(m_work[j][k]) > max) {
                    max = std::fabs(m_work[j][k]);
                    p = j;
                    q = k;
                }
            }
        }
        // A non-number stops at once instead of running to the rotation limit.
        if (!(max >= m_tolerance) || m_rotations > m_maxRotations)
            break;
        ++m_rotations;
        // This angle makes the new [p][q] element zero. With app = aqq = 2 and apq = 1, theta is
        // -45 degrees, and the diagonal becomes 1 and 3.
        const float theta = 0.5f * std::atan2(-2.0f * m_work[p][q], m_work[q][q] - m_work[p][p]);
        const float c = std::cos(theta), s = std::sin(theta);
        const float c2 = std::cos(2.0f * theta), s2 = std::sin(2.0f * theta);
        const float app = m_work[p][p], aqq = m_work[q][q], apq = m_work[p][q];
        m_work[p][p] = c * c * app + s * s * aqq + 2.0f * apq * c * s;
        m_work[q][q] = s * s * app + c * c * aqq - 2.0f * apq * c * s;
        m_work[p][q] = m_work[q][p] = 0.5f * (aqq - app) * s2 + c2 * apq;
        // The three indices add up to 3, so this is the one not being rotated: p = 0 and q = 2
        // give 1.
        const int j = 3 - p - q;
        // Both old values are saved first, because each new one needs the pair.
        const float wpj = m_work[p][j], wqj = m_work[q][j];
        m_work[p][j] = wpj * c + wqj * s;
        m_work[q][j] = wqj * c - wpj * s;
        const float wjp = m_work[j][p], wjq = m_work[j][q];
        m_work[j][p] = wjp * c + wjq * s;
        m_work[j][q] = wjq * c - wjp * s;
        for (auto& row : m_eigenvectors) {
            const float vp = row[p], vq = row[q];
            row[p] = vp * c + vq * s;
            row[q] = vq * c - vp * s;
        }
    }
    for (int k = 0; k < 3; ++k)
        m_eigenPairs[k] = {m_work[k][k], static_cast<float>(k)};
    // Two passes are enough for three values: 1, 2, 3 becomes 2, 3, 1 and then 3, 2, 1. The column
    // number travels along, so each eigenvector can be found again.
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 0; k < 2; ++k) {
            if (m_eigenPairs[k + 1][0] > m_eigenPairs[k][0])
                std::swap(m_eigenPairs[k], m_eigenPairs[k + 1]);
        }
    }
    for (int k = 0; k < 3; ++k) {
        const int column = static_cast<int>(m_eigenPairs[k][1]);
        for (int row = 0; row < 3; ++row)
            m_sortedEigenvectors[row][k] = m_eigenvectors[row][column];
    }
}

void PCAPlaneFit::extractNormal()
{
    // Column 2 belongs to the smallest eigenvalue, the direction in which the points spread least.
    for (int row = 0; row < 3; ++row)
        m_normal[row] = m_sortedEigenvectors[row][2];
}

float angleBetweenVectors(const osg::Vec3f& a, const osg::Vec3f& b)
{
    const float lengths = std::sqrt(a.length2()) * std::sqrt(b.length2());
    float cosine = (a * b) / lengths;
    // Rounding can push the quotient just past 1, where acos has no value.
    cosine = std::max(-1.0f, std::min(1.0f, cosine));
    return std::acos(cosine);
}

int calculateCoord(std::vector<osg::Vec3f> points, osg::Vec3f a, osg::Vec3f b, int pattern, osg::Quat& out)
{
    auto finite = [](const osg::Vec3f& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); };
    points.erase(std::remove_if(points.begin(), points.end(), [&](const osg::Vec3f& p) { return !finite(p); }),
                 points.end());
    if (points.size() < 2 || !finite(a) || !finite(b))
        return 0;
    // A x B orients the swing axis when it has a direction. A is the S-Pose gravity, which only
    // the four-pose sequence records, so it is usually zero: then (and when A lies within the
    // standing computation's parallel limit of B) the axis keeps the sign the eigen solver gave
    // it, and the console shows the angle and c as not-a-number.
    osg::Vec3f c = a ^ b;
    const double sinLimit = std::sin(StandingPoseCalc::ParallelLimitDegrees * kPi / 180.0);
    // |A x B| is |A| |B| times the sine of their angle, so the test does not depend on vector
    // lengths. A zero A gives 0 > 0 and counts as not oriented.
    const bool oriented = static_cast<double>(c.length()) > sinLimit * a.length() * b.length();
    if (oriented)
        c.normalize();
    else
        c.set(NAN, NAN, NAN);

    PCAPlaneFit plane;
    plane.fit(points);
    osg::Vec3f n(plane.normal()[0], plane.normal()[1], plane.normal()[2]);
    // Written as a negation so that a not-a-number normal is refused too.
    if (!(n.length2() > 0.0f))
        return 0;
    n.normalize();
    const float angle = oriented ? angleBetweenVectors(n, c) : NAN;
    // A normal 120 degrees from c is flipped to 60. A not-a-number angle compares false and leaves
    // the sign alone.
    if (static_cast<double>(angle) > kPi / 2.0)
        n = -n;
    CalibrationConsole::print("%f  %f   %f   %f  %f   %f   %f\n", double(angle) / kPi * 180.0, double(c.x()),
                              double(c.y()), double(c.z()), double(n.x()), double(n.y()), double(n.z()));
    const osg::Vec3f v = n ^ b;
    // For unit n this is b without its part along n: n = (1, 0, 0) and b = (0.6, 0, 0.8) give v =
    // (0, -0.8, 0) and g = (0, 0, 0.8). If b is zero or parallel to n, both vanish.
    const osg::Vec3f g = v ^ n;
    const osg::Vec3f up(0.0f, 0.0f, 1.0f);
    // Any pattern other than 1, 2 or 3 takes the last target; none is refused here.
    const osg::Vec3f t = pattern == 1 ? osg::Vec3f(0, -1, 0)
                       : pattern == 2 ? osg::Vec3f(0, 1, 0)
                       : pattern == 3 ? osg::Vec3f(1, 0, 0)
                                      : osg::Vec3f(-1, 0, 0);
    // A local result keeps out unchanged on failure.
    osg::Quat q;
    if (!coordCalculate().rotationFromVectorPairs(g, v, up, t, q) || !StandingPoseCalc::isUsable(q))
        return 0;
    out = q;
    return 1;
}
