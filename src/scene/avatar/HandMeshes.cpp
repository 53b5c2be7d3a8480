// The palm of either hand: five boxes from the wrist to the finger bases.

#include "scene/avatar/AvatarTables.h"
#include "scene/avatar/MeshAssembly.h"
#include "scene/avatar/SegmentMeshes.h"

namespace avatar {

using detail::scaled;
namespace t = tables;

namespace {

// Near is centred on the wrist and Far on the finger's base joint; Knuckle lies between them at
// the fraction b.knuckle of the way.
enum Ring { Near, Knuckle, Far };

// A corner label R(sy, sz) (sy = sz = 0: the ring's centre).
struct Corner
{
    Ring ring;
    // Signs of the offsets from the ring's centre along y and z. position() tests sy alone for the
    // centre, so sy = 0 with another sz would still give the centre.
    int sy, sz;
};

// One box's vertex labels in the left hand's order.
std::vector<Corner> leftBoxLabels(bool knuckle, bool last)
{
    // As a strip these seven labels make five triangles: one for each side of the cap, with the -y
    // one listed twice.
    std::vector<Corner> c = {{Near, 1, 1}, {Near, 0, 0}, {Near, -1, 1}, {Near, -1, -1},
                             {Near, 0, 0}, {Near, 1, -1}, {Near, 1, 1}};
    auto segment = [&c](Ring R, Ring S) {
        const Corner quads[4][4] = {
            {{R, 1, 1}, {R, -1, 1}, {S, -1, 1}, {S, 1, 1}},      // +z face
            {{R, -1, 1}, {R, -1, -1}, {S, -1, -1}, {S, -1, 1}},  // -y face
            {{R, -1, -1}, {R, 1, -1}, {S, 1, -1}, {S, -1, -1}},  // -z face
            {{R, 1, 1}, {R, 1, -1}, {S, 1, -1}, {S, 1, 1}},      // +y face
        };
        for (const auto& quad : quads)
            c.insert(c.end(), std::begin(quad), std::end(quad));
    };
    if (knuckle) {
        segment(Near, Knuckle);
        segment(Knuckle, Far);
    } else {
        segment(Near, Far);
    }
    const Corner far[7] = {{Far, 1, 1}, {Far, 0, 0}, {Far, -1, 1}, {Far, -1, -1},
                           {Far, 0, 0}, {Far, 1, -1}, {Far, 1, 1}};
    c.insert(c.end(), std::begin(far), std::end(far));
    if (!last) {  // two more vertices that only add triangles of no area
        // Far (1, 1) is repeated, so both added triangles have two equal corners. handMesh counts
        // these two in its farCount of 9.
        c.push_back({Far, 1, 1});
        c.push_back({Near, 1, 1});
    }
    return c;
}

// The right hand lists every corner with both signs inverted; its thumb and index boxes list
// their fourth quad in the reverse order.
std::vector<Corner> rightBoxLabels(int box, bool knuckle, bool last)
{
    std::vector<Corner> c = leftBoxLabels(knuckle, last);
    for (Corner& corner : c) {
        corner.sy = -corner.sy;
        corner.sz = -corner.sz;
    }
    if (box == 0 || box == 1) {
        const Ring S = box == 0 ? Far : Knuckle;
        const Corner quad[4] = {{Near, -1, 1}, {Near, -1, -1}, {S, -1, -1}, {S, -1, 1}};
        // Skips the near cap's 7 labels and three quads of 4, landing on the fourth quad of the
        // first segment. S has to be the ring that segment ends on: Far for a box without a
        // knuckle, Knuckle for one with it.
        std::copy(std::begin(quad), std::end(quad), c.begin() + 7 + 12);
    }
    return c;
}

}  // namespace

// Builds the boxes one after another in a frame with the wrist at the origin. Joints are read
// without a range check, up to index 62, so the table must already be known to hold 66. Each box
// must add as many normals as vertices, because the normals are bound per vertex.
osg::ref_ptr<osg::Geometry> handMesh(const MeshSource& s, Side side)
{
    const bool left = side == Side::Left;
    const osg::Vec3f wrist = s.joints[left ? 11u : 15u];
    const int firstBase = left ? 26 : 46;
    const osg::Vec3f nearCap = left ? osg::Vec3f(-1.0f, 0.0f, 0.0f) : osg::Vec3f(1.0f, 0.0f, 0.0f);
    const float thumbShiftSide = left ? 1.0f : -1.0f;

    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
    // Five boxes take 158 vertices plus 16 for each knuckle, so 190 has room for two knuckles;
    // more would only make the arrays grow.
    vertices->reserve(190);
    normals->reserve(190);
    // Runs on across the boxes, so a hand's normals in kHandFaceNormals must follow box order,
    // with 4 entries for a box without a knuckle and 8 for one with it.
    int face = 0;
    for (int box = 0; box < 5; ++box) {
        const t::HandBox& b = t::kHandBoxes[box];
        // The base joints are four apart: 26, 30, 34, 38, 42 on the left and 46, 50, 54, 58, 62 on
        // the right.
        const osg::Vec3f V = s.joints[static_cast<std::size_t>(firstBase + 4 * box)] - wrist;
        const float unit = V.length() / 16.0f;
        const float h = scaled(unit, left ? b.p : b.pRight);
        const float w = scaled(unit, b.q);
        const bool knuckle = b.knuckle != 0.0f;
        const osg::Vec3f K = V * b.knuckle;
        auto position = [&](const Corner& c) {
            const osg::Vec3f centre = c.ring == Near ? osg::Vec3f() : (c.ring == Knuckle ? K : V);
            if (c.sy == 0)
                return centre;
            float dy = static_cast<float>(c.sy) * h;
            // Widens one y side of the knuckle ring only, the side whose sign matches the table's.
            if (c.ring == Knuckle && c.sy == b.knuckleWidens)
                dy = static_cast<float>(c.sy) * t::kKnuckleWidening * h;
            // The offsets are along y and z whatever the direction of V, so a box to a base off to
            // the side is sheared, not turned.
            osg::Vec3f p(centre.x(), centre.y() + dy, centre.z() + static_cast<float>(c.sz) * w);
            if (box == 0 && c.ring == Far && static_cast<float>(c.sy) == thumbShiftSide)
                p.x() = static_cast<float>(static_cast<double>(p.x()) + t::kThumbTipShift);
            return p;
        };
        const bool last = box == 4;
        const std::vector<Corner> labels = left ? leftBoxLabels(knuckle, last) : rightBoxLabels(box, knuckle, last);
        const int first = static_cast<int>(vertices->size());
        for (const Corner& c : labels)
            vertices->push_back(position(c));

        const int quads = knuckle ? 8 : 4;
        const int farCount = last ? 7 : 9;
        normals->insert(normals->end(), 7, nearCap);
        for (int q = 0; q < quads; ++q, ++face) {
            const float* n = t::kHandFaceNormals[left ? 0 : 1][face];
            normals->insert(normals->end(), 4, osg::Vec3f(n[0], n[1], n[2]));
        }
        normals->insert(normals->end(), static_cast<std::size_t>(farCount), -nearCap);

        geometry->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLE_STRIP, first, 7));
        geometry->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, first + 7, 4 * quads));
        // A box with a knuckle that is not the last starts its far strip at first + 39 and takes
        // 48 vertices in all.
        geometry->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLE_STRIP, first + 7 + 4 * quads, farCount));
    }
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
    // One colour for the whole hand, bound overall, so it has no part in the key that
    // prepareForDrawing builds.
    colours->push_back(detail::sceneColor(s.boneColors[left ? 29u : 10u], 1.0f));
    geometry->setVertexArray(vertices.get());
    geometry->setColorArray(colours.get(), osg::Array::BIND_OVERALL);
    geometry->setNormalArray(normals.get(), osg::Array::BIND_PER_VERTEX);
    return geometry;
}

}  // namespace avatar
