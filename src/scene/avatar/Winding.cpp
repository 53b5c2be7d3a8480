#include "scene/avatar/Winding.h"

#include <osg/PrimitiveSet>
#include <osg/TriangleIndexFunctor>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <tuple>

namespace avatar {

namespace {

struct Collector
{
    std::vector<Triangle>* out = nullptr;
    void operator()(unsigned a, unsigned b, unsigned c) { out->push_back({a, b, c}); }
};

constexpr unsigned kNone = ~0u;

bool finite(const osg::Vec3f& p) { return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z()); }

// The bits of a coordinate, with -0 taken as +0 (the two compare equal).
std::uint32_t bitsOf(float f)
{
    const float g = f + 0.0f;
    std::uint32_t u;
    std::memcpy(&u, &g, sizeof u);
    return u;
}

std::uint64_t mix(std::uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

// One use of an edge (two corner ids, the smaller first) by a triangle's side k.
struct EdgeUse
{
    std::uint64_t edge;
    unsigned side;  // 3 x triangle + k
    bool operator<(const EdgeUse& o) const { return std::tie(edge, side) < std::tie(o.edge, o.side); }
};

}  // namespace

PositionIds positionIds(const osg::Vec3Array& v)
{
    PositionIds result;
    result.id.assign(v.size(), kNone);
    // Open addressing over the first vertex seen at each position.
    std::size_t capacity = 16;
    while (capacity < 2 * v.size())
        capacity *= 2;
    std::vector<unsigned> slots(capacity, kNone);
    std::vector<std::array<std::uint32_t, 3>> keys(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!finite(v[i])) {
            result.id[i] = result.count++;
            continue;
        }
        keys[i] = {bitsOf(v[i].x()), bitsOf(v[i].y()), bitsOf(v[i].z())};
        const std::uint64_t h =
            mix((std::uint64_t(keys[i][0]) << 32 | keys[i][1]) ^ mix(std::uint64_t(keys[i][2]) + 0x9e3779b97f4a7c15ull));
        for (std::size_t s = h & (capacity - 1);; s = (s + 1) & (capacity - 1)) {
            if (slots[s] == kNone) {
                slots[s] = static_cast<unsigned>(i);
                result.id[i] = result.count++;
                break;
            }
            if (keys[slots[s]] == keys[i]) {
                result.id[i] = result.id[slots[s]];
                break;
            }
        }
    }
    return result;
}

OutwardTriangles outwardTriangles(const osg::Geometry& mesh)
{
    const auto* vertices = dynamic_cast<const osg::Vec3Array*>(mesh.getVertexArray());
    if (!vertices || vertices->empty())
        return {};
    return outwardTriangles(mesh, positionIds(*vertices));
}

namespace {

// The triangles that take part, in the order listed: vertex indexes, the same corners as ids, and
// whether each has an area.
struct KeptTriangles
{
    std::vector<Triangle> kept;    // vertex indexes, as listed
    std::vector<Triangle> welded;  // the same triangles in corner ids
    std::vector<bool> covers;      // has an area
};

// Triangles of three distinct finite corners, each set of corners once (at its first place).
// Those without area (three corners on a line) cover no pixel but still join their neighbours:
// they close the slit between the two short edges and the long edge along that line.
KeptTriangles keptTriangles(const osg::Geometry& mesh, const osg::Vec3Array& v, const std::vector<unsigned>& id)
{
    std::vector<Triangle> all;
    osg::TriangleIndexFunctor<Collector> functor;
    functor.out = &all;
    const_cast<osg::Geometry&>(mesh).accept(functor);

    std::vector<Triangle> candidates;  // vertex indexes, as listed
    std::vector<Triangle> keys;        // their corner ids, sorted
    candidates.reserve(all.size());
    keys.reserve(all.size());
    for (const Triangle& t : all) {
        if (t[0] >= v.size() || t[1] >= v.size() || t[2] >= v.size())
            continue;
        if (!finite(v[t[0]]) || !finite(v[t[1]]) || !finite(v[t[2]]))
            continue;
        Triangle key = {id[t[0]], id[t[1]], id[t[2]]};
        if (key[0] == key[1] || key[1] == key[2] || key[0] == key[2])
            continue;
        std::sort(key.begin(), key.end());
        candidates.push_back(t);
        keys.push_back(key);
    }
    std::vector<unsigned> byKey(candidates.size());
    for (unsigned i = 0; i < byKey.size(); ++i)
        byKey[i] = i;
    std::sort(byKey.begin(), byKey.end(), [&keys](unsigned a, unsigned b) { return std::tie(keys[a], a) < std::tie(keys[b], b); });
    std::vector<bool> repeated(candidates.size(), false);
    for (std::size_t k = 1; k < byKey.size(); ++k)
        if (keys[byKey[k]] == keys[byKey[k - 1]])
            repeated[byKey[k]] = true;

    KeptTriangles result;
    result.kept.reserve(candidates.size());
    result.welded.reserve(candidates.size());
    result.covers.reserve(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (repeated[i])
            continue;
        const Triangle& t = candidates[i];
        result.kept.push_back(t);
        result.welded.push_back({id[t[0]], id[t[1]], id[t[2]]});
        result.covers.push_back(((v[t[1]] - v[t[0]]) ^ (v[t[2]] - v[t[0]])).length2() > 0.0f);
    }
    return result;
}

// For each side of each triangle (3 x triangle + k) the side of the one other triangle along the
// same edge; kNone when the edge has one triangle or more than two.
std::vector<unsigned> edgePartners(const std::vector<Triangle>& welded)
{
    std::vector<EdgeUse> uses;
    uses.reserve(3 * welded.size());
    for (std::size_t i = 0; i < welded.size(); ++i)
        for (unsigned k = 0; k < 3; ++k) {
            const unsigned a = welded[i][k], b = welded[i][(k + 1) % 3];
            uses.push_back({std::uint64_t(std::min(a, b)) << 32 | std::max(a, b), static_cast<unsigned>(3 * i + k)});
        }
    std::sort(uses.begin(), uses.end());
    std::vector<unsigned> partner(3 * welded.size(), kNone);
    for (std::size_t first = 0; first < uses.size();) {
        std::size_t end = first + 1;
        while (end < uses.size() && uses[end].edge == uses[first].edge)
            ++end;
        if (end - first == 2) {
            partner[uses[first].side] = uses[first + 1].side;
            partner[uses[first + 1].side] = uses[first].side;
        }
        first = end;
    }
    return partner;
}

// The connected pieces of the surface: each triangle's piece and whether it is turned against its
// piece's first triangle; a piece is open when it has a free edge or cannot be wound one way.
struct Pieces
{
    std::vector<std::size_t> piece;  // per triangle
    std::vector<bool> flipped;       // per triangle
    std::vector<bool> open;          // per piece
};

// Carries the corner order over shared edges: two neighbours agree when they run along their
// common edge in opposite directions.
Pieces carryOrder(const std::vector<Triangle>& welded, const std::vector<unsigned>& partner)
{
    // Side s runs from the smaller id to the larger.
    auto forward = [&welded](unsigned s) { return welded[s / 3][s % 3] < welded[s / 3][(s % 3 + 1) % 3]; };

    const std::size_t none = welded.size();
    Pieces result;
    std::vector<std::size_t>& piece = result.piece;
    std::vector<bool>& flipped = result.flipped;
    std::vector<bool>& open = result.open;
    piece.assign(welded.size(), none);
    flipped.assign(welded.size(), false);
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
            for (unsigned k = 0; k < 3; ++k) {
                const unsigned self = static_cast<unsigned>(3 * i + k), other = partner[self];
                if (other == kNone) {
                    open[p] = true;
                    continue;
                }
                const std::size_t neighbour = other / 3;
                // As drawn, i runs forward when its side does and it is not flipped; the
                // neighbour must then run backward.
                const bool wanted = (forward(self) != flipped[i]) == forward(other);
                if (piece[neighbour] == none) {
                    piece[neighbour] = p;
                    flipped[neighbour] = wanted;
                    stack.push_back(neighbour);
                } else if (flipped[neighbour] != wanted) {
                    open[p] = true;  // cannot be wound one way (a twisted surface)
                }
            }
        }
    }
    return result;
}

// The volume each piece encloses as its triangles are wound (flipped ones turned back), measured
// from the piece's centre: positive when they run counter-clockwise seen from outside.
std::vector<double> pieceVolumes(const osg::Vec3Array& v, const std::vector<Triangle>& kept, const Pieces& pieces)
{
    const std::size_t count = pieces.open.size();
    std::vector<osg::Vec3d> centre(count);
    std::vector<double> corners(count, 0.0);
    for (std::size_t i = 0; i < kept.size(); ++i)
        for (unsigned c : kept[i]) {
            centre[pieces.piece[i]] += osg::Vec3d(v[c]);
            corners[pieces.piece[i]] += 1.0;
        }
    for (std::size_t p = 0; p < count; ++p)
        centre[p] /= corners[p];
    std::vector<double> volume(count, 0.0);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const osg::Vec3d& o = centre[pieces.piece[i]];
        const osg::Vec3d a = osg::Vec3d(v[kept[i][0]]) - o, b = osg::Vec3d(v[kept[i][1]]) - o,
                         c = osg::Vec3d(v[kept[i][2]]) - o;
        const double signedVolume = a * (b ^ c);
        volume[pieces.piece[i]] += pieces.flipped[i] ? -signedVolume : signedVolume;
    }
    return volume;
}

}  // namespace

OutwardTriangles outwardTriangles(const osg::Geometry& mesh, const PositionIds& ids)
{
    OutwardTriangles result;
    const auto* vertices = dynamic_cast<const osg::Vec3Array*>(mesh.getVertexArray());
    if (!vertices || vertices->empty() || ids.id.size() != vertices->size())
        return result;
    const osg::Vec3Array& v = *vertices;

    const KeptTriangles listed = keptTriangles(mesh, v, ids.id);
    Pieces pieces = carryOrder(listed.welded, edgePartners(listed.welded));

    // Each closed piece encloses a positive volume when its triangles run counter-clockwise seen
    // from outside; one without volume has no inside.
    const std::vector<double> volume = pieceVolumes(v, listed.kept, pieces);
    for (std::size_t p = 0; p < pieces.open.size(); ++p) {
        if (volume[p] == 0.0)
            pieces.open[p] = true;
        if (pieces.open[p])
            ++result.openPieces;
    }

    result.triangles.reserve(listed.kept.size());
    for (std::size_t i = 0; i < listed.kept.size(); ++i) {
        if (!listed.covers[i])
            continue;
        const Triangle& t = listed.kept[i];
        const std::size_t p = pieces.piece[i];
        const Triangle reversed = {t[0], t[2], t[1]};
        if (pieces.open[p]) {
            result.triangles.push_back(t);
            result.triangles.push_back(reversed);
        } else {
            const bool reverse = pieces.flipped[i] != (volume[p] < 0.0);
            result.triangles.push_back(reverse ? reversed : t);
        }
    }
    return result;
}

void orientOutward(osg::Geometry& mesh)
{
    const auto* vertices = dynamic_cast<const osg::Vec3Array*>(mesh.getVertexArray());
    orientOutward(mesh, vertices ? positionIds(*vertices) : PositionIds());
}

void orientOutward(osg::Geometry& mesh, const PositionIds& ids)
{
    const osg::Array* vertices = mesh.getVertexArray();
    if (!vertices || vertices->getNumElements() == 0)
        return;
    const OutwardTriangles outward = outwardTriangles(mesh, ids);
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
