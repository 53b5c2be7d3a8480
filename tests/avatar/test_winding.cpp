// Outward winding of every body and finger mesh: the triangles cover what the builders lay out,
// each closed surface is wound one way, and that way faces outward.

#include "avatar_test_support.h"
#include "scene/avatar/SegmentMeshes.h"
#include "scene/avatar/Winding.h"

#include <osg/TriangleIndexFunctor>

#include <algorithm>
#include <map>
#include <set>
#include <string>

namespace {

using avatar::Side;
using avatar::Triangle;

// The functor template derives from this type and calls it once per triangle with three vertex
// indices, so strips and indexed lists arrive in the same form.
struct Collector
{
    // Borrowed, and must be set before the geometry accepts the functor: the call operator
    // dereferences it unchecked.
    std::vector<Triangle>* out = nullptr;
    void operator()(unsigned a, unsigned b, unsigned c) { out->push_back({a, b, c}); }
};

std::vector<Triangle> builtTriangles(osg::Geometry& g)
{
    std::vector<Triangle> all;
    osg::TriangleIndexFunctor<Collector> f;
    f.out = &all;
    g.accept(f);
    return all;
}

// Corner ids by position.
std::vector<unsigned> cornerIds(const osg::Vec3Array& v)
{
    // Vertices at the same position share one id, numbered by first appearance: positions A, B, A
    // give 0, 1, 0. Without this, edges along a seam of repeated vertices would look unshared. The
    // match is exact, so points that differ in the last bit stay apart.
    std::map<osg::Vec3f, unsigned> ids;
    std::vector<unsigned> id;
    for (const osg::Vec3f& p : v)
        id.push_back(ids.emplace(p, static_cast<unsigned>(ids.size())).first->second);
    return id;
}

// Drops the winding, so {2, 0, 1} and {0, 2, 1} both become {0, 1, 2} and coverage can be compared
// whichever way a triangle turns.
Triangle sorted(Triangle t)
{
    std::sort(t.begin(), t.end());
    return t;
}

struct MeshCase
{
    std::string name;
    osg::ref_ptr<osg::Geometry> mesh;
};

std::vector<MeshCase> shippedMeshes(const TestSource& s)
{
    std::vector<MeshCase> cases;
    for (int seg = 0; seg < avatar::kSegmentCount; ++seg)
        cases.push_back({"segment " + std::to_string(seg), avatar::segmentMesh(s.source(), seg)});
    for (Side side : {Side::Left, Side::Right})
        for (int a = 0; a < avatar::kPhalanxCount; ++a)
            for (int points : {40, avatar::kFarPhalanxRingPoints})
                cases.push_back({std::string(side == Side::Left ? "left" : "right") + " phalanx " + std::to_string(a) +
                                     " of " + std::to_string(points) + "-point rings",
                                 avatar::phalanxMesh(s.source(), side, a, points)});
    return cases;
}

void expectOutward(const TestSource& s)
{
    for (MeshCase& c : shippedMeshes(s)) {
        SCOPED_TRACE(c.name);
        // A failed ASSERT returns from the whole function, so the remaining meshes go unchecked.
        ASSERT_TRUE(c.mesh.valid());
        const osg::Vec3Array& v = verticesOf(*c.mesh);
        const std::vector<unsigned> id = cornerIds(v);
        const avatar::OutwardTriangles out = avatar::outwardTriangles(*c.mesh);
        // An open piece would have its triangles listed both ways round, which the duplicate check
        // below would also report.
        EXPECT_EQ(out.openPieces, 0u);

        // The same triangles as laid out (those that cover pixels), each once.
        // Triangles with three corners on a line (feet and toes) leave a slit: its edges are
        // shared by one triangle only.
        std::set<Triangle> want, got;
        std::set<std::pair<unsigned, unsigned>> slit;
        for (const Triangle& t : builtTriangles(*c.mesh)) {
            const Triangle w = {id[t[0]], id[t[1]], id[t[2]]};
            // Two corners at one position leave neither area nor a slit, so such a triangle is
            // simply not expected.
            if (w[0] == w[1] || w[1] == w[2] || w[0] == w[2])
                continue;
            if (((v[t[1]] - v[t[0]]) ^ (v[t[2]] - v[t[0]])).length2() > 0.0f) {
                want.insert(sorted(w));
            } else {
                // Edges are stored with the smaller id first, so the lookup below finds them from
                // either direction.
                for (int k = 0; k < 3; ++k) {
                    const unsigned a = w[static_cast<std::size_t>(k)], b = w[static_cast<std::size_t>((k + 1) % 3)];
                    slit.insert({std::min(a, b), std::max(a, b)});
                }
            }
        }
        for (const Triangle& t : out.triangles)
            EXPECT_TRUE(got.insert(sorted({id[t[0]], id[t[1]], id[t[2]]})).second) << "a triangle listed twice";
        EXPECT_EQ(got, want);

        // Closed and wound one way: every directed edge once, its reverse once (but for the slits).
        std::map<std::pair<unsigned, unsigned>, int> directed;
        // Neighbours wound alike cross their common edge in opposite directions: {0, 1, 2} holds 2
        // to 0 and {0, 2, 3} holds 0 to 2. A count of 2 means two triangles run along the edge the
        // same way. A slit excuses a missing reverse, never a repeated direction.
        for (const Triangle& t : out.triangles)
            for (int k = 0; k < 3; ++k)
                ++directed[{id[t[static_cast<std::size_t>(k)]], id[t[static_cast<std::size_t>((k + 1) % 3)]]}];
        int bad = 0;
        for (const auto& [e, n] : directed) {
            const auto back = directed.find({e.second, e.first});
            const bool onSlit = slit.count({std::min(e.first, e.second), std::max(e.first, e.second)}) > 0;
            if (n != 1 || ((back == directed.end() || back->second != 1) && !onSlit))
                ++bad;
        }
        EXPECT_EQ(bad, 0) << "edges not shared once each way";

        // Outward: the enclosed volume is positive.
        osg::Vec3d centre;
        for (const osg::Vec3f& p : v)
            centre += osg::Vec3d(p);
        centre /= static_cast<double>(v.size());
        // Sums scalar triple products (^ is cross, * is dot), which gives six times the signed
        // volume; only the sign matters. Measuring from the mean vertex keeps the terms small for
        // a mesh far from the origin.
        double volume = 0.0;
        for (const Triangle& t : out.triangles)
            volume += (osg::Vec3d(v[t[0]]) - centre) * ((osg::Vec3d(v[t[1]]) - centre) ^ (osg::Vec3d(v[t[2]]) - centre));
        EXPECT_GT(volume, 0.0);
    }
}

TEST(AvatarWinding, EveryMeshOfAStandingFigureIsClosedAndWoundOutward)
{
    TestSource s;
    s.joints = standingFigure();
    expectOutward(s);
}

TEST(AvatarWinding, EveryMeshOfATallerFigureIsClosedAndWoundOutward)
{
    TestSource s;
    s.joints = standingFigure();
    // Scaling about the origin lengthens the distances between joints and also shifts the figure.
    for (osg::Vec3f& j : s.joints)
        j *= 1.25f;
    expectOutward(s);
}

TEST(AvatarWinding, AnOpenSurfaceIsListedBothWaysRound)
{
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    v->push_back({0, 0, 0});
    v->push_back({1, 0, 0});
    v->push_back({1, 1, 0});
    v->push_back({0, 1, 0});
    v->push_back({0, 1, 0});  // a repeated corner: the strip's last triangle has no area
    g->setVertexArray(v.get());
    g->addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLE_STRIP, 0, 5));
    const avatar::OutwardTriangles out = avatar::outwardTriangles(*g);
    EXPECT_EQ(out.openPieces, 1u);
    // Five strip vertices make three triangles. The one without area is dropped and the other two
    // are listed in both windings, hence four.
    ASSERT_EQ(out.triangles.size(), 4u);
    EXPECT_EQ(out.triangles[0], (Triangle{0, 1, 2}));
    EXPECT_EQ(out.triangles[1], (Triangle{0, 2, 1}));
}

TEST(AvatarWinding, ATetrahedronWoundInwardIsTurnedAround)
{
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    for (const osg::Vec3f& p : {osg::Vec3f(0, 0, 0), osg::Vec3f(1, 0, 0), osg::Vec3f(0, 1, 0), osg::Vec3f(0, 0, 1)})
        v->push_back(p);
    g->setVertexArray(v.get());
    // Inward everywhere but the last face, which is listed outward.
    osg::ref_ptr<osg::DrawElementsUShort> e = new osg::DrawElementsUShort(GL_TRIANGLES);
    for (unsigned short i : {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 2, 3})
        e->push_back(i);
    g->addPrimitiveSet(e.get());
    const avatar::OutwardTriangles out = avatar::outwardTriangles(*g);
    EXPECT_EQ(out.openPieces, 0u);
    // A turned triangle keeps its first corner and its place in the list and swaps the other two:
    // {0, 1, 2} becomes {0, 2, 1}. The last face is already outward and stays as it is.
    const std::vector<Triangle> want = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    EXPECT_EQ(out.triangles, want);

    avatar::orientOutward(*g);
    ASSERT_EQ(g->getNumPrimitiveSets(), 1u);
    // The cast to the base class accepts any index width.
    const auto* list = dynamic_cast<const osg::DrawElements*>(g->getPrimitiveSet(0));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getMode(), GLenum(GL_TRIANGLES));
    ASSERT_EQ(list->getNumIndices(), 12u);
    // Index i is corner i % 3 of triangle i / 3, so i = 7 is compared with want[2][1], which is 3.
    for (unsigned i = 0; i < 12; ++i)
        EXPECT_EQ(list->index(i), want[i / 3][i % 3]) << i;
}

}  // namespace
