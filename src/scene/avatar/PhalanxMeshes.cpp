// Finger phalanges: a closed tube lofted along the rest bone through three rings of 40 points
// (near ring at 0.1, middle ring at 0.85 of the bone, far ring at the tip), a cone from the joint
// to the near ring and a flat disc at the tip, all one triangle strip of 286 vertices. A coarser
// tube takes every (40 / n)-th point of the same rings.

#include "scene/avatar/AvatarTables.h"
#include "scene/avatar/MeshAssembly.h"
#include "scene/avatar/SegmentMeshes.h"

#include <cmath>
#include <vector>

namespace avatar {

using detail::ringCoordinate;
namespace t = tables;

namespace {

constexpr int kRingPoints = 40;

// Factor pair of ring point i, from the quarter ring: (fy, fz), (-fy, fz), (-fy, -fz), (fy, -fz)
// by quarter.
void ringFactors(int i, double& fy, double& fz)
{
    if (i <= 10) {
        fy = t::kPhalanxQuarterRing[i][0];
        fz = t::kPhalanxQuarterRing[i][1];
    } else if (i <= 20) {
        fy = -t::kPhalanxQuarterRing[20 - i][0];
        fz = t::kPhalanxQuarterRing[20 - i][1];
    } else if (i <= 30) {
        fy = -t::kPhalanxQuarterRing[i - 20][0];
        fz = -t::kPhalanxQuarterRing[i - 20][1];
    } else {
        fy = t::kPhalanxQuarterRing[40 - i][0];
        fz = -t::kPhalanxQuarterRing[40 - i][1];
    }
}

using Ring = std::vector<osg::Vec3f>;

// Points 0, step, 2 step, ... of the 40-point ring.
Ring ring(const osg::Vec3f& centre, float radius, int step)
{
    Ring r;
    r.reserve(static_cast<std::size_t>(kRingPoints / step));
    for (int i = 0; i < kRingPoints; i += step) {
        double fy = 0.0, fz = 0.0;
        ringFactors(i, fy, fz);
        r.push_back(centre + osg::Vec3f(0.0f, ringCoordinate(radius, fy), ringCoordinate(radius, fz)));
    }
    return r;
}

// Fan of an n-point ring around an apex: R0; then apex, R(2j + 1), R(2j + 2) for j = 0..n/2 - 1
// (3n/2 + 1 vertices).
void appendFan(osg::Vec3Array& out, const Ring& r, const osg::Vec3f& apex)
{
    const std::size_t n = r.size();
    out.push_back(r[0]);
    for (std::size_t j = 0; j < n / 2; ++j) {
        out.push_back(apex);
        out.push_back(r[2 * j + 1]);
        out.push_back(r[(2 * j + 2) % n]);
    }
}

// Band between two n-point rings: A(i), B(i) for i = 0..n (2n + 2 vertices).
void appendBand(osg::Vec3Array& out, const Ring& a, const Ring& b)
{
    const std::size_t n = a.size();
    for (std::size_t i = 0; i <= n; ++i) {
        out.push_back(a[i % n]);
        out.push_back(b[i % n]);
    }
}

}  // namespace

osg::ref_ptr<osg::Geometry> phalanxMesh(const MeshSource& s, Side side, int a, int ringPoints)
{
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    if (a < 0 || a >= kPhalanxCount || s.joints.size() != static_cast<std::size_t>(kRestJointCount))
        return geometry;
    if (ringPoints < 4 || ringPoints % 2 != 0 || kRingPoints % ringPoints != 0)
        return geometry;
    const int step = kRingPoints / ringPoints;
    const int finger = a / 3, jointInFinger = a % 3;
    const int k = (side == Side::Left ? 26 : 46) + 4 * finger + jointInFinger;
    const osg::Vec3f v = s.joints[static_cast<std::size_t>(k + 1)] - s.joints[static_cast<std::size_t>(k)];
    // Squares and sum in single precision, the root in double.
    const float L = static_cast<float>(std::sqrt(static_cast<double>(v.x() * v.x() + v.y() * v.y() + v.z() * v.z())));
    const float c = -L / 16.0f;
    const double* m = t::kPhalanxMultipliers[a];
    const Ring nearRing = ring(v * t::kPhalanxNearCentre, detail::scaled(c, m[0]), step);
    const Ring middleRing = ring(v * t::kPhalanxMiddleCentre, detail::scaled(c, m[1]), step);
    const Ring farRing = ring(v, detail::scaled(c, m[2]), step);

    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    vertices->reserve(static_cast<std::size_t>(7 * ringPoints + 6));
    appendFan(*vertices, nearRing, osg::Vec3f(0.0f, 0.0f, 0.0f));
    appendBand(*vertices, nearRing, middleRing);
    appendBand(*vertices, middleRing, farRing);
    appendFan(*vertices, farRing, v);

    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
    const int colour = (side == Side::Left ? 30 : 11) + a;
    colours->push_back(detail::sceneColor(s.boneColors[static_cast<std::size_t>(colour)], 1.0f));
    geometry->setVertexArray(vertices.get());
    geometry->setColorArray(colours.get(), osg::Array::BIND_OVERALL);
    geometry->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(vertices->size())));
    return geometry;
}

}  // namespace avatar
