#include "scene/avatar/Winding.h"

#include <osg/PrimitiveSet>
#include <osg/TriangleIndexFunctor>

#include <algorithm>
#include <map>
#include <utility>

namespace avatar {

namespace {

struct Collector
{
    std::vector<Triangle>* out = nullptr;
    void operator()(unsigned a, unsigned b, unsigned c) { out->push_back({a, b, c}); }
};

using Edge = std::pair<unsigned, unsigned>;  // corner ids, smaller first

struct EdgeUse
{
    std::size_t triangle;
    bool forward;  // the triangle runs from the smaller id to the larger
};

}  // namespace

OutwardTriangles outwardTriangles(const osg::Geometry& mesh)
{
    OutwardTriangles result;
    const auto* vertices = dynamic_cast<const osg::Vec3Array*>(mesh.getVertexArray());
    if (!vertices || vertices->empty())
        return result;
    const osg::Vec3Array& v = *vertices;

    std::vector<Triangle> all;
    osg::TriangleIndexFunctor<Collector> functor;
    functor.out = &all;
    const_cast<osg::Geometry&>(mesh).accept(functor);

    // Corners by position: the builders repeat a corner for every strip or quad that uses it.
    std::map<osg::Vec3f, unsigned> ids;
    std::vector<unsigned> id(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        id[i] = ids.emplace(v[i], static_cast<unsigned>(ids.size())).first->second;

    // Triangles of three distinct corners, each set of corners once. Those without area (three
    // corners on a line) cover no pixel but still join their neighbours: they close the slit
    // between the two short edges and the long edge along that line.
    std::vector<Triangle> kept;    // vertex indexes, as listed
    std::vector<Triangle> welded;  // the same triangles in corner ids
    std::vector<bool> covers;      // has an area
    std::map<Triangle, bool> seen;
    for (const Triangle& t : all) {
        if (t[0] >= v.size() || t[1] >= v.size() || t[2] >= v.size())
            continue;
        const Triangle w = {id[t[0]], id[t[1]], id[t[2]]};
        if (w[0] == w[1] || w[1] == w[2] || w[0] == w[2])
            continue;
        Triangle key = w;
        std::sort(key.begin(), key.end());
        if (!seen.emplace(key, true).second)
            continue;
        kept.push_back(t);
        welded.push_back(w);
        covers.push_back(((v[t[1]] - v[t[0]]) ^ (v[t[2]] - v[t[0]])).length2() > 0.0f);
    }

    std::map<Edge, std::vector<EdgeUse>> edges;
    for (std::size_t i = 0; i < welded.size(); ++i)
        for (int k = 0; k < 3; ++k) {
            const unsigned a = welded[i][static_cast<std::size_t>(k)], b = welded[i][static_cast<std::size_t>((k + 1) % 3)];
            edges[{std::min(a, b), std::max(a, b)}].push_back({i, a < b});
        }

    // Carry the corner order over shared edges: two neighbours agree when they run along their
    // common edge in opposite directions.
    const std::size_t none = welded.size();
    std::vector<std::size_t> piece(welded.size(), none);
    std::vector<bool> flipped(welded.size(), false);
    std::vector<bool> open;
    std::vector<std::size_t> stack;
    for (std::size_t start = 0; start < welded.size(); ++start) {
        if (piece[start] != none)
            continue;
        const std::size_t p = open.size();
        open.push_back(false);
        piece[start] = p;
        stack.push_back(start);
        while (!stack.empty()) {
            const std::size_t i = stack.back();
            stack.pop_back();
            for (int k = 0; k < 3; ++k) {
                const unsigned a = welded[i][static_cast<std::size_t>(k)], b = welded[i][static_cast<std::size_t>((k + 1) % 3)];
                const std::vector<EdgeUse>& uses = edges[{std::min(a, b), std::max(a, b)}];
                if (uses.size() != 2) {
                    open[p] = true;
                    continue;
                }
                const EdgeUse& self = uses[0].triangle == i ? uses[0] : uses[1];
                const EdgeUse& other = uses[0].triangle == i ? uses[1] : uses[0];
                // As drawn, i runs forward when self.forward != flipped[i]; the neighbour must
                // then run backward.
                const bool wanted = (self.forward != flipped[i]) == other.forward;
                if (piece[other.triangle] == none) {
                    piece[other.triangle] = p;
                    flipped[other.triangle] = wanted;
                    stack.push_back(other.triangle);
                } else if (flipped[other.triangle] != wanted) {
                    open[p] = true;  // cannot be wound one way (a twisted surface)
                }
            }
        }
    }

    // Each closed piece encloses a positive volume when its triangles run counter-clockwise seen
    // from outside.
    std::vector<osg::Vec3d> centre(open.size());
    std::vector<double> count(open.size(), 0.0);
    for (std::size_t i = 0; i < kept.size(); ++i)
        for (unsigned c : kept[i]) {
            centre[piece[i]] += osg::Vec3d(v[c]);
            count[piece[i]] += 1.0;
        }
    for (std::size_t p = 0; p < open.size(); ++p)
        centre[p] /= count[p];
    std::vector<double> volume(open.size(), 0.0);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const osg::Vec3d& o = centre[piece[i]];
        const osg::Vec3d a = osg::Vec3d(v[kept[i][0]]) - o, b = osg::Vec3d(v[kept[i][1]]) - o,
                         c = osg::Vec3d(v[kept[i][2]]) - o;
        const double signedVolume = a * (b ^ c);
        volume[piece[i]] += flipped[i] ? -signedVolume : signedVolume;
    }
    for (std::size_t p = 0; p < open.size(); ++p) {
        if (volume[p] == 0.0)
            open[p] = true;
        if (open[p])
            ++result.openPieces;
    }

    result.triangles.reserve(kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (!covers[i])
            continue;
        const Triangle& t = kept[i];
        const std::size_t p = piece[i];
        const Triangle reversed = {t[0], t[2], t[1]};
        if (open[p]) {
            result.triangles.push_back(t);
            result.triangles.push_back(reversed);
        } else {
            const bool reverse = flipped[i] != (volume[p] < 0.0);
            result.triangles.push_back(reverse ? reversed : t);
        }
    }
    return result;
}

void orientOutward(osg::Geometry& mesh)
{
    const osg::Array* vertices = mesh.getVertexArray();
    if (!vertices || vertices->getNumElements() == 0)
        return;
    const OutwardTriangles outward = outwardTriangles(mesh);
    osg::ref_ptr<osg::DrawElements> list;
    if (vertices->getNumElements() <= 0xFFFFu)
        list = new osg::DrawElementsUShort(GL_TRIANGLES);
    else
        list = new osg::DrawElementsUInt(GL_TRIANGLES);
    list->reserveElements(static_cast<unsigned>(3 * outward.triangles.size()));
    for (const Triangle& t : outward.triangles)
        for (unsigned c : t)
            list->addElement(c);
    mesh.removePrimitiveSet(0, mesh.getNumPrimitiveSets());
    mesh.addPrimitiveSet(list.get());
}

}  // namespace avatar
