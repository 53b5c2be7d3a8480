// Finger phalanges: a closed tube lofted along the rest bone through three rings of 40 points
// (near ring at 0.1, middle ring at 0.85 of the bone, far ring at the tip), a cone from the joint
// to the near ring and a flat disc at the tip, all one triangle strip of 286 vertices.

#include "scene/avatar/AvatarTables.h"
#include "scene/avatar/MeshAssembly.h"
#include "scene/avatar/SegmentMeshes.h"

#include <cmath>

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

using Ring40 = std::array<osg::Vec3f, kRingPoints>;

Ring40 ring(const osg::Vec3f& centre, float radius)
{
    Ring40 r;
    for (int i = 0; i < kRingPoints; ++i) {
        double fy = 0.0, fz = 0.0;
        ringFactors(i, fy, fz);
        r[static_cast<std::size_t>(i)] = centre + osg::Vec3f(0.0f, ringCoordinate(radius, fy), ringCoordinate(radius, fz));
    }
    return r;
}

// Fan of a ring around an apex: R0; then apex, R(2j + 1), R(2j + 2) for j = 0..19 (61 vertices).
void appendFan(osg::Vec3Array& out, const Ring40& r, const osg::Vec3f& apex)
{
    out.push_back(r[0]);
    for (std::size_t j = 0; j < 20; ++j) {
        out.push_back(apex);
        out.push_back(r[2 * j + 1]);
        out.push_back(r[(2 * j + 2) % kRingPoints]);
    }
}

// Band between two rings: A(i), B(i) for i = 0..40 (82 vertices).
void appendBand(osg::Vec3Array& out, const Ring40& a, const Ring40& b)
{
    for (std::size_t i = 0; i <= kRingPoints; ++i) {
        out.push_back(a[i % kRingPoints]);
        out.push_back(b[i % kRingPoints]);
    }
}

}  // namespace

osg::ref_ptr<osg::Geometry> phalanxMesh(const MeshSource& s, Side side, int a)
{
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    if (a < 0 || a >= kPhalanxCount || s.joints.size() != static_cast<std::size_t>(kRestJointCount))
        return geometry;
    const int finger = a / 3, jointInFinger = a % 3;
    const int k = (side == Side::Left ? 26 : 46) + 4 * finger + jointInFinger;
    const osg::Vec3f v = s.joints[static_cast<std::size_t>(k + 1)] - s.joints[static_cast<std::size_t>(k)];
    // Squares and sum in single precision, the root in double.
    const float L = static_cast<float>(std::sqrt(static_cast<double>(v.x() * v.x() + v.y() * v.y() + v.z() * v.z())));
    const float c = -L / 16.0f;
    const double* m = t::kPhalanxMultipliers[a];
    const Ring40 nearRing = ring(v * t::kPhalanxNearCentre, detail::scaled(c, m[0]));
    const Ring40 middleRing = ring(v * t::kPhalanxMiddleCentre, detail::scaled(c, m[1]));
    const Ring40 farRing = ring(v, detail::scaled(c, m[2]));

    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    vertices->reserve(286);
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
