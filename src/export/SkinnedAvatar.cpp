/*
 * Builds a flat-shaded triangle soup of the avatar from a table of rest joints, with each vertex
 * tied to one bone. buildSkinnedAvatar checks the table, walks the body segments and then both
 * hands' phalanges, and gives Builder a mesh and a joint sphere for each. Both shapes end in
 * Builder::triangle, the one place that writes vertices, so the four output arrays grow in step.
 * Points stay in the z-up rest frame until that step turns them y-up.
 */
#include "export/SkinnedAvatar.h"

#include "core/tables/SegmentTables.h"
#include "export/ExportSkeleton.h"
#include "scene/avatar/AvatarNodes.h"
#include "scene/avatar/SegmentMeshes.h"
#include "scene/avatar/Winding.h"

#include <cmath>

namespace {

// The 3D view's default colours (0-255).
const osg::Vec4f kBoneColour(160.0f, 160.0f, 160.0f, 0.0f);
const osg::Vec4f kJointColour(255.0f, 85.0f, 0.0f, 0.0f);

constexpr int kSphereRows = 4;
constexpr int kSphereSlices = 8;

class Builder
{
public:
    explicit Builder(SkinnedAvatar& out) : m_out(out) {}

    // One triangle at rest-frame points a, b, c (metres, z up), counter-clockwise from outside.
    void triangle(const osg::Vec3f& a, const osg::Vec3f& b, const osg::Vec3f& c, const osg::Vec4f* colours,
                  int bone)
    {
        const osg::Vec3f p[3] = {toYUp(a), toYUp(b), toYUp(c)};
        // The cross product follows the corner order after the turn, so counter-clockwise corners
        // give an outward normal as long as toYUp does not mirror.
        osg::Vec3f n = (p[1] - p[0]) ^ (p[2] - p[0]);
        const float length = n.length();
        // The length is twice the triangle's area. The negated test also catches NaN, and leaving
        // before the first insert keeps the four arrays in step.
        if (!(length > 1e-12f) || !std::isfinite(length))
            return;
        n /= length;
        for (int i = 0; i < 3; ++i) {
            m_out.positions.insert(m_out.positions.end(), {p[i].x(), p[i].y(), p[i].z()});
            m_out.normals.insert(m_out.normals.end(), {n.x(), n.y(), n.z()});
            m_out.colours.insert(m_out.colours.end(), {colours[i].r(), colours[i].g(), colours[i].b()});
            m_out.joints.push_back(static_cast<uint8_t>(bone));
        }
    }

    // A mesh of the avatar, its points relative to `origin`.
    void mesh(const osg::Geometry* geometry, const osg::Vec3f& origin, int bone)
    {
        if (!geometry)
            return;
        const auto* vertices = dynamic_cast<const osg::Vec3Array*>(geometry->getVertexArray());
        if (!vertices || vertices->empty())
            return;
        const auto* colours = dynamic_cast<const osg::Vec4Array*>(geometry->getColorArray());
        // Colours count as per vertex when there are as many as vertices. With any other number
        // the first one covers the whole mesh, and with none a grey does.
        const bool perVertex = colours && colours->size() == vertices->size();
        const osg::Vec4f overall = colours && !colours->empty() ? (*colours)[0] : osg::Vec4f(0.63f, 0.63f, 0.63f, 1.0f);
        for (const avatar::Triangle& t : avatar::outwardTriangles(*geometry).triangles) {
            osg::Vec3f p[3];
            osg::Vec4f c[3];
            for (int i = 0; i < 3; ++i) {
                p[i] = origin + (*vertices)[t[size_t(i)]];
                c[i] = perVertex ? (*colours)[t[size_t(i)]] : overall;
            }
            triangle(p[0], p[1], p[2], c, bone);
        }
    }

    // A joint sphere of `radius` at `centre`, in the joint colour.
    void sphere(const osg::Vec3f& centre, float radius, int bone)
    {
        // Written negated so that a NaN radius is left out as well as zero and negative ones.
        if (!(radius > 0.0f))
            return;
        const osg::Vec4f colour(kJointColour.r() / 255.0f, kJointColour.g() / 255.0f, kJointColour.b() / 255.0f, 1.0f);
        const osg::Vec4f c[3] = {colour, colour, colour};
        // Row 0 is the +z pole and row 4 the -z pole; slice 8 comes round to slice 0.
        auto point = [&](int row, int slice) {
            const double polar = M_PI * row / kSphereRows;
            const double azimuth = 2.0 * M_PI * slice / kSphereSlices;
            return centre + osg::Vec3f(float(std::sin(polar) * std::cos(azimuth)), float(std::sin(polar) * std::sin(azimuth)),
                                       float(std::cos(polar))) * radius;
        };
        for (int row = 0; row < kSphereRows; ++row)
            for (int slice = 0; slice < kSphereSlices; ++slice) {
                const osg::Vec3f a = point(row, slice), b = point(row + 1, slice);
                const osg::Vec3f d = point(row, slice + 1), e = point(row + 1, slice + 1);
                // Each cell splits into two triangles, but at the top pole a and d coincide and at
                // the bottom pole b and e do, so one of the two is left out there. That makes 8 *
                // (3 + 3) = 48 triangles a sphere.
                if (row > 0)
                    triangle(a, b, d, c, bone);
                if (row < kSphereRows - 1)
                    triangle(d, b, e, c, bone);
            }
    }

private:
    SkinnedAvatar& m_out;
};

}  // namespace

SkinnedAvatar buildSkinnedAvatar(const JointPositionTable& rest)
{
    SkinnedAvatar out;
    // The lookups below index the table without a check of their own, so a wrong size leaves here
    // with an empty avatar.
    if (rest.size() != size_t(avatar::kRestJointCount))
        return out;
    avatar::BoneColors boneColours;
    boneColours.fill(kBoneColour);
    const avatar::MeshSource source{rest, boneColours, kJointColour};
    Builder b(out);
    for (int s = 0; s < avatar::kSegmentCount; ++s) {
        const int bone = segmentBonePosition(s);
        const osg::Vec3f origin = rest[size_t(exportBoneRestJoint(bone))];
        b.mesh(avatar::segmentMesh(source, s).get(), origin, bone);
        b.sphere(origin, avatar::segmentSphereRadius(s), bone);
    }
    for (int side = 0; side < 2; ++side) {
        const bool right = side == 0;
        for (int a = 0; a < avatar::kPhalanxCount; ++a) {
            // The right hand's phalanges start at bone 11 and the left hand's at 30: a = 2 gives
            // bone 13 or 32.
            const int bone = (right ? 11 : 30) + a;
            const osg::Vec3f origin = rest[size_t(exportBoneRestJoint(bone))];
            b.mesh(avatar::phalanxMesh(source, right ? avatar::Side::Right : avatar::Side::Left, a).get(), origin, bone);
            b.sphere(origin, avatar::phalanxSphereRadius(a), bone);
        }
    }
    return out;
}
