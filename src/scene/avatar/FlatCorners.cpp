/*
 * Rewrites a triangle list so that flat shading can draw it from fewer distinct vertices. The mesh
 * is first checked from end to end, and nothing in it changes until the new list is complete, so a
 * refusal leaves it as it was. Each triangle is then turned to end on a vertex carrying its normal
 * and colour, while its other corners use the first vertex met at their position. Positions are
 * compared through the ids from positionIds, which must come from this mesh's current vertices.
 */
#include "scene/avatar/FlatCorners.h"

#include <osg/PrimitiveSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace avatar {

namespace {

bool finite(const osg::Vec3f& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

}  // namespace

bool shareFlatCorners(osg::Geometry& mesh)
{
    const auto* vertices = dynamic_cast<const osg::Vec3Array*>(mesh.getVertexArray());
    return vertices && shareFlatCorners(mesh, positionIds(*vertices));
}

bool shareFlatCorners(osg::Geometry& mesh, const PositionIds& ids)
{
    const auto* vertices = dynamic_cast<const osg::Vec3Array*>(mesh.getVertexArray());
    const auto* normals = dynamic_cast<const osg::Vec3Array*>(mesh.getNormalArray());
    if (!vertices || vertices->empty() || ids.id.size() != vertices->size() || !normals || normals->size() != vertices->size() ||
        mesh.getNormalBinding() != osg::Geometry::BIND_PER_VERTEX)
        return false;
    const osg::Vec4Array* colours = nullptr;
    if (mesh.getColorArray() && mesh.getColorBinding() == osg::Geometry::BIND_PER_VERTEX) {
        colours = dynamic_cast<const osg::Vec4Array*>(mesh.getColorArray());
        if (!colours || colours->size() != vertices->size())
            return false;
    }
    if (mesh.getSecondaryColorArray() || mesh.getFogCoordArray() || mesh.getNumTexCoordArrays() > 0 ||
        mesh.getNumVertexAttribArrays() > 0 || mesh.getNumPrimitiveSets() != 1)
        return false;
    const auto* list = dynamic_cast<const osg::DrawElements*>(mesh.getPrimitiveSet(0));
    if (!list || list->getMode() != GL_TRIANGLES || list->getNumIndices() == 0 || list->getNumIndices() % 3 != 0)
        return false;

    const osg::Vec3Array& v = *vertices;
    const osg::Vec3Array& n = *normals;
    // A mesh with a position that is not a finite point is left as it is.
    if (!std::all_of(v.begin(), v.end(), finite))
        return false;
    // Normals and colours are compared exactly: two corners that differ in the last bit count as
    // different faces.
    auto sameFace = [&](unsigned a, unsigned b) { return n[a] == n[b] && (!colours || (*colours)[a] == (*colours)[b]); };

    std::vector<std::array<unsigned, 3>> triangles(list->getNumIndices() / 3);
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        for (unsigned k = 0; k < 3; ++k) {
            const unsigned i = list->index(static_cast<unsigned>(3 * t + k));
            // An index past the vertices would read outside the arrays in sameFace and in the
            // tables below.
            if (i >= v.size())
                return false;
            triangles[t][k] = i;
        }
        if (!sameFace(triangles[t][0], triangles[t][1]) || !sameFace(triangles[t][0], triangles[t][2]))
            return false;
    }

    const std::vector<unsigned>& positionOf = ids.id;
    const unsigned positions = ids.count;

    constexpr unsigned none = ~0u;
    std::vector<unsigned> first(positions, none);  // the first vertex used at a position
    // The vertices that carry a face at a position, as a list through nextCarrier.
    std::vector<unsigned> firstCarrier(positions, none), nextCarrier(v.size(), none);
    auto carrierAt = [&](unsigned corner) {
        for (unsigned c = firstCarrier[positionOf[corner]]; c != none; c = nextCarrier[c])
            if (sameFace(c, corner))
                return c;
        return none;
    };

    std::vector<unsigned> out;
    out.reserve(3 * triangles.size());
    // A quad listed as 0,1,2 and 0,2,3, with four separate positions not met before, comes out as
    // 0,1,2 and 3,0,2. The first triangle ends on 2 because the next one shares it; the second
    // finds 2 already carrying the face and is turned to end there too. Vertex 3 then serves only
    // as a position.
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        const auto& tri = triangles[t];
        // The last corner: one where a vertex already carries this face, else one the next
        // triangle of the same face shares (the other half of a quad), else the last as listed.
        int last = -1;
        // Counting down from 2 keeps the listed order when several corners would do.
        for (int k = 2; k >= 0 && last < 0; --k)
            if (carrierAt(tri[std::size_t(k)]) != none)
                last = k;
        if (last < 0 && t + 1 < triangles.size() && sameFace(triangles[t + 1][0], tri[0]))
            for (int k = 2; k >= 0 && last < 0; --k)
                for (unsigned c : triangles[t + 1])
                    if (positionOf[c] == positionOf[tri[std::size_t(k)]])
                        last = k;
        if (last < 0)
            last = 2;
        // Starts just after the chosen corner and goes round to it: last = 0 gives corners 1, 2,
        // 0, and last = 1 gives 2, 0, 1. Such a rotation keeps the winding.
        for (int r = 1; r <= 3; ++r) {
            const unsigned corner = tri[std::size_t((last + r) % 3)];
            unsigned& firstHere = first[positionOf[corner]];
            if (r == 3) {
                unsigned carrier = carrierAt(corner);
                if (carrier == none) {
                    carrier = corner;
                    nextCarrier[corner] = firstCarrier[positionOf[corner]];
                    firstCarrier[positionOf[corner]] = corner;
                }
                // A carrier can also be the first vertex at its position, so later triangles may
                // use it for a corner whose normal is not read.
                if (firstHere == none)
                    firstHere = carrier;
                out.push_back(carrier);
            } else {
                if (firstHere == none)
                    firstHere = corner;
                out.push_back(firstHere);
            }
        }
    }

    osg::ref_ptr<osg::DrawElements> rewritten;
    // With at most 65535 vertices the largest index is 65534, which fits 16 bits.
    if (v.size() <= 0xFFFFu)
        rewritten = new osg::DrawElementsUShort(GL_TRIANGLES);
    else
        rewritten = new osg::DrawElementsUInt(GL_TRIANGLES);
    rewritten->reserveElements(static_cast<unsigned>(out.size()));
    for (unsigned i : out)
        rewritten->addElement(i);
    mesh.setPrimitiveSet(0, rewritten.get());
    return true;
}

}  // namespace avatar
