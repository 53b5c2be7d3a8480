// Flat-shaded meshes drawn from shared corners: the same triangles, each ending on a vertex of its
// own face, over fewer vertices; meshes that are not flat, or not laid out as expected, stay as
// they were.

#include "avatar_test_support.h"
#include "scene/avatar/AvatarNodes.h"
#include "scene/avatar/FlatCorners.h"
#include "scene/avatar/SegmentMeshes.h"
#include "scene/avatar/Winding.h"

#include <osg/CullFace>
#include <osg/Geode>
#include <osg/MatrixTransform>
#include <osg/ShadeModel>
#include <osg/ShapeDrawable>

#include <cmath>
#include <functional>
#include <set>
#include <string>

namespace {

using avatar::Triangle;

// Reads the first primitive set as index triples, in list order. The triples are vertex indices
// and not positions, so a caller can look them up in the arrays later or compare two lists
// directly.
std::vector<Triangle> trianglesOf(const osg::Geometry& g)
{
    std::vector<Triangle> out;
    // The cast accepts index lists of whatever width, while a DrawArrays set gives null and so an
    // empty result. For the strips case below, that leaves only the pointer comparison to show
    // that the set was kept.
    const auto* list = dynamic_cast<const osg::DrawElements*>(g.getPrimitiveSet(0));
    if (!list)
        return out;
    // A tail of one or two indices is dropped: 35 indices give 11 triangles, and the loop never
    // reads past the end.
    for (unsigned i = 0; i + 2 < list->getNumIndices(); i += 3)
        out.push_back({list->index(i), list->index(i + 1), list->index(i + 2)});
    return out;
}

// Counts the distinct indices the triangles use, not the length of the vertex array. Sharing
// corners changes the index list alone, so only this count can show a saving.
std::size_t verticesReferred(const osg::Geometry& g)
{
    std::set<unsigned> used;
    for (const Triangle& t : trianglesOf(g))
        used.insert(t.begin(), t.end());
    return used.size();
}

// A box of six faces, each with its own four corners, normal and (per vertex) colour, listed as
// two triangles per face the way a quad is split.
osg::ref_ptr<osg::Geometry> flatBox(bool colourPerVertex = true)
{
    const osg::Vec3f c[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    // Corners run counterclockwise as seen from outside, in the same face order as the normals
    // below. Face 0 goes (0,0,0), (0,1,0), (1,1,0), whose cross product points to -z, the first
    // normal.
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
    const osg::Vec3f normals[6] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {1, 0, 0}, {-1, 0, 0}};
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec3Array> n = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
    osg::ref_ptr<osg::DrawElementsUShort> list = new osg::DrawElementsUShort(GL_TRIANGLES);
    for (int f = 0; f < 6; ++f) {
        // Taken before the four corners are added, so it is the index of the face's first vertex:
        // 0, 4, 8 and so on up to 20.
        const auto base = static_cast<unsigned short>(v->size());
        for (int k = 0; k < 4; ++k) {
            v->push_back(c[faces[f][k]]);
            n->push_back(normals[f]);
            // Red differs from face to face, so a triangle that ends on a vertex of another face
            // is caught by its colour as well as by its normal.
            colours->push_back(osg::Vec4f(0.1f * static_cast<float>(f), 0.5f, 0.5f, 1.0f));
        }
        // Face 2 has base 8 and lists 8, 9, 10 and 8, 10, 11. Both triangles keep the winding of
        // the quad, and the box ends up with 36 indices over 24 vertices.
        for (unsigned short k : {0, 1, 2, 0, 2, 3})
            list->push_back(static_cast<unsigned short>(base + k));
    }
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    g->setVertexArray(v);
    g->setNormalArray(n, osg::Array::BIND_PER_VERTEX);
    if (colourPerVertex) {
        g->setColorArray(colours, osg::Array::BIND_PER_VERTEX);
    } else {
        osg::ref_ptr<osg::Vec4Array> one = new osg::Vec4Array;
        one->push_back(osg::Vec4f(1, 0, 0, 1));
        g->setColorArray(one, osg::Array::BIND_OVERALL);
    }
    g->addPrimitiveSet(list);
    return g;
}

// The rewritten list holds the same triangles in the same order, each turned so that its last
// corner carries the face (normal and per-vertex colour) the triangle had.
void expectSameTrianglesEndingOnTheirFace(const osg::Geometry& g, const std::vector<Triangle>& before)
{
    // The old indices in `before` are looked up in the current arrays too, so this check holds
    // only while the vertex data keeps its order and content.
    const osg::Vec3Array& v = verticesOf(g);
    const osg::Vec3Array& n = normalsOf(g);
    const auto* colours = g.getColorBinding() == osg::Geometry::BIND_PER_VERTEX ? &coloursOf(g) : nullptr;
    const std::vector<Triangle> after = trianglesOf(g);
    // A differing count ends this helper here, before the loop could index past the shorter list;
    // the calling test carries on.
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t t = 0; t < after.size(); ++t) {
        bool turned = false;
        // Tries the three rotations of the old triangle: (a, b, c) may come back as (b, c, a) or
        // (c, a, b), but (a, c, b) fails because it reverses the winding. Positions are compared
        // instead of indices, since a corner may now be taken from a neighbouring face's vertex at
        // the same place.
        for (std::size_t r = 0; r < 3 && !turned; ++r)
            turned = v[after[t][0]] == v[before[t][r]] && v[after[t][1]] == v[before[t][(r + 1) % 3]] &&
                     v[after[t][2]] == v[before[t][(r + 2) % 3]];
        EXPECT_TRUE(turned) << "triangle " << t << " is not the one listed before, turned";
        // OpenGL by default takes a flat triangle's colour from its last vertex, so that corner
        // must belong to the face. Corner 0 can stand for the old triangle because the input has
        // equal normals on all three corners.
        EXPECT_EQ(n[after[t][2]], n[before[t][0]]) << "triangle " << t;
        if (colours) {
            EXPECT_EQ((*colours)[after[t][2]], (*colours)[before[t][0]]) << "triangle " << t;
        }
    }
}

TEST(FlatCorners, AFlatBoxIsDrawnFromSharedCornersEachTriangleEndingOnItsFace)
{
    for (bool colourPerVertex : {true, false}) {
        SCOPED_TRACE(colourPerVertex ? "colour per vertex" : "one colour");
        osg::ref_ptr<osg::Geometry> box = flatBox(colourPerVertex);
        const std::vector<Triangle> before = trianglesOf(*box);
        // The pointer shows that the array was not replaced, and the copy below that its content
        // was not edited in place.
        const osg::Array* vertices = box->getVertexArray();
        const std::vector<osg::Vec3f> copy = verticesOf(*box).asVector();

        ASSERT_TRUE(avatar::shareFlatCorners(*box));
        EXPECT_EQ(box->getVertexArray(), vertices);
        EXPECT_EQ(verticesOf(*box).asVector(), copy);
        expectSameTrianglesEndingOnTheirFace(*box, before);
        // Eight corners, and at most one more vertex for each face to carry it.
        EXPECT_GE(verticesReferred(*box), 8u);
        // The box referred to all 24 vertices before the call, so this bound fails if nothing was
        // shared.
        EXPECT_LE(verticesReferred(*box), 14u);
    }
}

TEST(FlatCorners, MeshesThatAreNotFlatTrianglesStayAsTheyWere)
{
    // Each entry spoils one property of a fresh box. Vertices 0 to 2 form the first triangle, so
    // changing normal 1 or colour 2 makes it uneven; 24 is the first index past the vertices 0 to
    // 23; dropping one index leaves 35, not a multiple of three.
    const std::vector<std::pair<std::string, std::function<void(osg::Geometry&)>>> cases = {
        {"a triangle with two normals", [](osg::Geometry& g) { (*static_cast<osg::Vec3Array*>(g.getNormalArray()))[1] = {0, 1, 0}; }},
        {"a triangle with two colours", [](osg::Geometry& g) { (*static_cast<osg::Vec4Array*>(g.getColorArray()))[2] = {1, 1, 1, 1}; }},
        {"one normal for the whole mesh", [](osg::Geometry& g) { g.getNormalArray()->setBinding(osg::Array::BIND_OVERALL); }},
        {"no normals", [](osg::Geometry& g) { g.setNormalArray(nullptr); }},
        {"fewer colours than vertices", [](osg::Geometry& g) { static_cast<osg::Vec4Array*>(g.getColorArray())->pop_back(); }},
        {"texture coordinates", [](osg::Geometry& g) { g.setTexCoordArray(0, new osg::Vec2Array(24)); }},
        {"a second primitive set", [](osg::Geometry& g) { g.addPrimitiveSet(new osg::DrawArrays(GL_TRIANGLES, 0, 3)); }},
        {"strips", [](osg::Geometry& g) { g.setPrimitiveSet(0, new osg::DrawArrays(GL_TRIANGLE_STRIP, 0, 24)); }},
        {"an index past the vertices", [](osg::Geometry& g) { static_cast<osg::DrawElementsUShort*>(g.getPrimitiveSet(0))->at(7) = 24; }},
        {"a list cut inside a triangle", [](osg::Geometry& g) { static_cast<osg::DrawElementsUShort*>(g.getPrimitiveSet(0))->pop_back(); }},
        {"no triangles", [](osg::Geometry& g) { static_cast<osg::DrawElementsUShort*>(g.getPrimitiveSet(0))->clear(); }},
        {"no vertices", [](osg::Geometry& g) { g.setVertexArray(new osg::Vec3Array); }},
        {"a corner that is not a number", [](osg::Geometry& g) { (*static_cast<osg::Vec3Array*>(g.getVertexArray()))[5].y() = std::nanf(""); }},
    };
    for (const auto& [name, breakIt] : cases) {
        SCOPED_TRACE(name);
        osg::ref_ptr<osg::Geometry> g = flatBox();
        breakIt(*g);
        // Taken after the box is spoiled, because the strips case puts in a new set 0 of its own.
        const osg::PrimitiveSet* list = g->getNumPrimitiveSets() > 0 ? g->getPrimitiveSet(0) : nullptr;
        const std::vector<Triangle> before = trianglesOf(*g);
        EXPECT_FALSE(avatar::shareFlatCorners(*g));
        EXPECT_EQ(g->getNumPrimitiveSets() > 0 ? g->getPrimitiveSet(0) : nullptr, list);
        // Only indices are compared here, so the cases with missing normals, an index out of range
        // or a NaN corner never touch the arrays.
        EXPECT_EQ(trianglesOf(*g), before);
    }
}

TEST(FlatCorners, EveryBodyMeshIsDrawnFlatFromUnderTwoFifthsOfItsVerticesAndFingersStaySmooth)
{
    TestSource s;
    s.joints = standingFigure();
    std::size_t referredBefore = 0, referredAfter = 0;
    for (int seg = 0; seg < avatar::kSegmentCount; ++seg) {
        SCOPED_TRACE("segment " + std::to_string(seg));
        osg::ref_ptr<osg::Geometry> mesh = avatar::segmentMesh(s.source(), seg);
        // Done before the snapshot, so that `before` is the very list that shareFlatCorners
        // receives and any later difference is its doing.
        avatar::orientOutward(*mesh);
        const std::vector<Triangle> before = trianglesOf(*mesh);
        referredBefore += verticesReferred(*mesh);
        ASSERT_TRUE(avatar::shareFlatCorners(*mesh));
        expectSameTrianglesEndingOnTheirFace(*mesh, before);
        referredAfter += verticesReferred(*mesh);
    }
    // Two fifths without division: 39 of 100 passes as 195 < 200, while 40 of 100 fails as 200 <
    // 200. The sums run over the whole body, so a single segment may lie above the ratio.
    EXPECT_LT(referredAfter * 5, referredBefore * 2) << referredAfter << " of " << referredBefore;

    for (avatar::Side side : {avatar::Side::Left, avatar::Side::Right})
        for (int a = 0; a < avatar::kPhalanxCount; ++a) {
            osg::ref_ptr<osg::Geometry> mesh = avatar::phalanxMesh(s.source(), side, a, avatar::kFarPhalanxRingPoints);
            avatar::orientOutward(*mesh);
            // Refusal is the wanted result: a smooth surface has differing normals within a
            // triangle, and ending it on one face's vertex would have no meaning.
            EXPECT_FALSE(avatar::shareFlatCorners(*mesh)) << "phalanx " << a;
        }
}

TEST(FlatCorners, ABodyMeshIsShadedFlatAndItsSphereAndEveryPhalanxSmoothAllWithBackFacesCulled)
{
    TestSource s;
    s.joints = standingFigure();
    const osg::Vec4f colour(255.0f, 85.0f, 0.0f, 0.0f);
    // A bone node given a sphere holds it as drawable 0 and the mesh as drawable 1 of its first
    // child. The pointers do not own anything, so the node must outlive them.
    auto drawables = [](const osg::MatrixTransform& node) {
        const osg::Geode* geode = node.getChild(0)->asGeode();
        return std::make_pair(geode->getDrawable(0), geode->getDrawable(1));
    };
    // Needs both the mode switched on and a CullFace attribute present; a drawable without a state
    // set counts as not culled.
    auto culled = [](const osg::StateSet* state) {
        return state && (state->getMode(GL_CULL_FACE) & osg::StateAttribute::ON) &&
               state->getAttribute(osg::StateAttribute::CULLFACE);
    };
    // A missing state set or shade model counts as smooth, which is OpenGL's default, so a false
    // result alone does not prove that a state was set.
    auto flat = [](const osg::StateSet* state) {
        const auto* model = state ? dynamic_cast<const osg::ShadeModel*>(state->getAttribute(osg::StateAttribute::SHADEMODEL)) : nullptr;
        return model && model->getMode() == osg::ShadeModel::FLAT;
    };

    // The `true` after the mesh asks for flat shading, and the finger below passes `false`. The
    // flag reaches the mesh only: the arm's sphere must stay smooth.
    osg::ref_ptr<osg::MatrixTransform> arm = avatar::boneNode(
        "arm", avatar::jointSphere(0.03f, colour).get(), avatar::segmentMesh(s.source(), 8).get(), true, {}, {});
    const auto [armSphere, armMesh] = drawables(*arm);
    EXPECT_TRUE(culled(armMesh->getStateSet()));
    EXPECT_TRUE(flat(armMesh->getStateSet()));
    EXPECT_TRUE(culled(armSphere->getStateSet()));
    EXPECT_FALSE(flat(armSphere->getStateSet()));

    osg::ref_ptr<osg::MatrixTransform> finger =
        avatar::boneNode("finger", avatar::jointSphere(0.005f, colour, avatar::kFarPhalanxSphereDetail).get(),
                         avatar::phalanxMesh(s.source(), avatar::Side::Left, 3, avatar::kFarPhalanxRingPoints).get(), false,
                         {}, {});
    const auto [fingerSphere, fingerMesh] = drawables(*finger);
    EXPECT_TRUE(culled(fingerMesh->getStateSet()));
    EXPECT_FALSE(flat(fingerMesh->getStateSet()));
    // One state for both, so the renderer draws the sphere and its phalanx one after the other.
    EXPECT_EQ(fingerSphere->getStateSet(), fingerMesh->getStateSet());
    // The same state object is expected across separate nodes too, so changing it through one
    // drawable would change the others that hold it.
    EXPECT_EQ(armSphere->getStateSet(), fingerSphere->getStateSet());
}

}  // namespace
