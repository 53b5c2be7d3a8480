// Vertex, normal and colour counts and primitive sets of every segment and phalanx mesh.

#include "avatar_test_support.h"
#include "scene/avatar/AvatarNodes.h"
#include "scene/avatar/SegmentMeshes.h"

#include <osg/Geode>

#include <algorithm>

namespace {

using avatar::Side;

// Selects the expected vertex count and primitive sets in the switch of expectSegmentLayout, so a
// new mesh layout needs a value here and a case there.
enum class Shape { Tube, Foot, Toe, Hand };

struct SegmentCase
{
    int segment;
    Shape shape;
    // A 1 also stands for one overall colour. Any other number is taken as one colour per vertex,
    // so it has to equal the vertex count of the shape.
    int colours;  // entries of the colour array
};

const SegmentCase kSegments[] = {
    {0, Shape::Tube, 1},   {1, Shape::Tube, 1},   {2, Shape::Tube, 1},   {3, Shape::Tube, 1},
    {4, Shape::Tube, 1},   {5, Shape::Tube, 1},   {6, Shape::Tube, 690}, {7, Shape::Tube, 1},
    {8, Shape::Tube, 1},   {9, Shape::Tube, 1},   {10, Shape::Hand, 1},  {11, Shape::Tube, 1},
    {12, Shape::Tube, 1},  {13, Shape::Tube, 1},  {14, Shape::Hand, 1},  {15, Shape::Tube, 1},
    {16, Shape::Tube, 1},  {17, Shape::Foot, 1330}, {18, Shape::Toe, 1}, {19, Shape::Tube, 1},
    {20, Shape::Tube, 1},  {21, Shape::Foot, 1330}, {22, Shape::Toe, 1},
};

// The offsets follow from the counts: box 0 uses 7 + 16 + 9 = 32 vertices, so box 1 starts at 32;
// box 1 uses 7 + 32 + 9 = 48, so box 2 starts at 80. The last box starts at 144 and adds 7 + 32 +
// 7, which gives the 190 vertices expected of a hand.
std::vector<PrimitiveSpec> handPrimitives()
{
    // Per box: near cap, sides, far cap.
    const int first[5] = {0, 32, 80, 112, 144};
    const int sides[5] = {16, 32, 16, 16, 32};
    const int farCap[5] = {9, 9, 9, 9, 7};
    std::vector<PrimitiveSpec> p;
    for (int b = 0; b < 5; ++b) {
        p.push_back({GL_TRIANGLE_STRIP, first[b], 7});
        p.push_back({GL_QUADS, first[b] + 7, sides[b]});
        p.push_back({GL_TRIANGLE_STRIP, first[b] + 7 + sides[b], farCap[b]});
    }
    return p;
}

void expectSegmentLayout(const TestSource& t)
{
    for (const SegmentCase& c : kSegments) {
        SCOPED_TRACE(c.segment);
        osg::ref_ptr<osg::Geometry> g = avatar::segmentMesh(t.source(), c.segment);
        ASSERT_TRUE(g.valid());
        int n = 0;
        std::vector<PrimitiveSpec> sets;
        // A tube is a cap strip of 25, ten bands of 16 quads (640 vertices) and a second cap of
        // 25, which makes 690. A foot has twenty such bands, hence 1280 in the middle. A toe has
        // 21 quads (84 vertices) between caps of 33.
        switch (c.shape) {
        case Shape::Tube: n = 690; sets = {{GL_TRIANGLE_STRIP, 0, 25}, {GL_QUADS, 25, 640}, {GL_TRIANGLE_STRIP, 665, 25}}; break;
        case Shape::Foot: n = 1330; sets = {{GL_TRIANGLE_STRIP, 0, 25}, {GL_QUADS, 25, 1280}, {GL_TRIANGLE_STRIP, 1305, 25}}; break;
        case Shape::Toe: n = 150; sets = {{GL_TRIANGLE_STRIP, 0, 33}, {GL_QUADS, 33, 84}, {GL_TRIANGLE_STRIP, 117, 33}}; break;
        case Shape::Hand: n = 190; sets = handPrimitives(); break;
        }
        EXPECT_EQ(verticesOf(*g).size(), std::size_t(n));
        // Has to stop the test on null, because the binding check below dereferences the array.
        ASSERT_NE(g->getNormalArray(), nullptr);
        EXPECT_EQ(normalsOf(*g).size(), std::size_t(n));
        EXPECT_EQ(g->getNormalArray()->getBinding(), osg::Array::BIND_PER_VERTEX);
        EXPECT_EQ(coloursOf(*g).size(), std::size_t(c.colours));
        EXPECT_EQ(g->getColorArray()->getBinding(),
                  c.colours == 1 ? osg::Array::BIND_OVERALL : osg::Array::BIND_PER_VERTEX);
        EXPECT_TRUE(hasPrimitives(*g, sets));
        // Vec3f::valid() is false for NaN, so a division by the length of a zero-length bone would
        // show up here.
        for (const osg::Vec3f& v : verticesOf(*g))
            ASSERT_TRUE(v.valid());
    }
}

void expectPhalanxLayout(const TestSource& t)
{
    for (Side side : {Side::Left, Side::Right}) {
        for (int a = 0; a < avatar::kPhalanxCount; ++a) {
            SCOPED_TRACE(a);
            osg::ref_ptr<osg::Geometry> g = avatar::phalanxMesh(t.source(), side, a);
            // 286 is 7 * 40 + 6: rings of forty points, with caps and bands joined into one strip.
            EXPECT_EQ(verticesOf(*g).size(), 286u);
            EXPECT_EQ(g->getNormalArray(), nullptr);
            EXPECT_EQ(coloursOf(*g).size(), 1u);
            EXPECT_EQ(g->getColorArray()->getBinding(), osg::Array::BIND_OVERALL);
            EXPECT_TRUE(hasPrimitives(*g, {{GL_TRIANGLE_STRIP, 0, 286}}));
        }
    }
}

}  // namespace

TEST(AvatarLayout, EverySegmentAndPhalanxHasItsCountsAndPrimitiveSets)
{
    TestSource t;
    t.joints = standingFigure();
    expectSegmentLayout(t);
    expectPhalanxLayout(t);
}

TEST(AvatarLayout, ZeroLengthBonesKeepTheFullCountsAndCollapseOntoTheOrigin)
{
    TestSource t;  // every joint at the origin
    // The same expectations as for the standing figure, so counts, bindings and primitive sets may
    // not depend on bone length.
    expectSegmentLayout(t);
    expectPhalanxLayout(t);
    // Only the thumb's absolute shift stays off the origin.
    for (int s : {1, 6, 7, 8, 15, 18}) {
        osg::ref_ptr<osg::Geometry> g = avatar::segmentMesh(t.source(), s);
        // The comparison is exact, but a negative zero equals zero, so the sign of a radius or
        // length factor does not matter here.
        for (const osg::Vec3f& v : verticesOf(*g))
            ASSERT_EQ(v, osg::Vec3f()) << "segment " << s;
    }
    osg::ref_ptr<osg::Geometry> hand = avatar::segmentMesh(t.source(), 14);
    for (const osg::Vec3f& v : verticesOf(*hand))
        ASSERT_TRUE(v == osg::Vec3f() || v == osg::Vec3f(0.005f, 0.0f, 0.0f));
    osg::ref_ptr<osg::Geometry> finger = avatar::phalanxMesh(t.source(), Side::Right, 7);
    for (const osg::Vec3f& v : verticesOf(*finger))
        ASSERT_EQ(v, osg::Vec3f());
}

// The far phalanx takes every fourth point of the same rings: its corners are corners of the full
// tube, so its outline stays inside the one of forty points.
TEST(AvatarLayout, TheFarPhalanxIsMadeOfPointsOfTheFullRings)
{
    TestSource t;
    t.joints = standingFigure();
    for (Side side : {Side::Left, Side::Right}) {
        for (int a = 0; a < avatar::kPhalanxCount; ++a) {
            osg::ref_ptr<osg::Geometry> full = avatar::phalanxMesh(t.source(), side, a);
            osg::ref_ptr<osg::Geometry> coarse = avatar::phalanxMesh(t.source(), side, a, avatar::kFarPhalanxRingPoints);
            const std::size_t n = static_cast<std::size_t>(avatar::kFarPhalanxRingPoints);
            // The same formula gives 286 for forty points per ring; ten points would give 76.
            ASSERT_EQ(verticesOf(*coarse).size(), 7 * n + 6);
            EXPECT_TRUE(hasPrimitives(*coarse, {{GL_TRIANGLE_STRIP, 0, static_cast<int>(7 * n + 6)}}));
            const osg::Vec3Array& fv = verticesOf(*full);
            // Looks for exact equality, so the coarse mesh has to compute its points with the same
            // arithmetic as the full one; a rounding difference would fail.
            for (const osg::Vec3f& p : verticesOf(*coarse))
                ASSERT_NE(std::find(fv.begin(), fv.end(), p), fv.end()) << a;
        }
    }
    // Point counts that must give a geometry without vertices: 0 and 2 enclose no area, 3, 7 and
    // 12 do not divide forty, and 80 exceeds it.
    for (int points : {0, 2, 3, 7, 12, 80}) {
        osg::ref_ptr<osg::Geometry> g = avatar::phalanxMesh(t.source(), Side::Left, 3, points);
        EXPECT_EQ(g->getVertexArray(), nullptr) << points;
    }
}

TEST(AvatarLayout, AJointTableThatIsNot66JointsGivesNoMesh)
{
    // An empty table and the two sizes next to 66, so a check for "at least 66" or "at most 66"
    // would fail.
    for (std::size_t size : {std::size_t(0), std::size_t(65), std::size_t(67)}) {
        TestSource t;
        t.joints.assign(size, osg::Vec3f(0.1f, 0.2f, 0.3f));
        for (int s = 0; s < avatar::kSegmentCount; ++s)
            EXPECT_FALSE(avatar::segmentMesh(t.source(), s).valid());
        osg::ref_ptr<osg::Geometry> finger = avatar::phalanxMesh(t.source(), Side::Left, 3);
        // The two builders report failure differently: segmentMesh returns null, while phalanxMesh
        // returns a geometry that holds no arrays and no primitive sets.
        ASSERT_TRUE(finger.valid());
        EXPECT_EQ(finger->getVertexArray(), nullptr);
        EXPECT_EQ(finger->getNumPrimitiveSets(), 0u);
    }
}

TEST(AvatarLayout, IndexesOutsideTheirRangeGiveTheEmptyResults)
{
    TestSource t;
    t.joints = standingFigure();
    for (int s : {-1, 23, 100})
        EXPECT_FALSE(avatar::segmentMesh(t.source(), s).valid());
    // The values just outside 0 to 14; the result is an empty geometry, not null.
    for (int a : {-1, 15}) {
        osg::ref_ptr<osg::Geometry> g = avatar::phalanxMesh(t.source(), Side::Right, a);
        ASSERT_TRUE(g.valid());
        EXPECT_EQ(g->getVertexArray(), nullptr);
    }
}

TEST(AvatarNodes, SpheresOfRadiusZeroAreLeftToTheCullAndSegmentGeodesShareOneState)
{
    const osg::Vec4f colour(255.0f, 85.0f, 0.0f, 0.0f);
    for (int s = 0; s < avatar::kSegmentCount; ++s) {
        osg::ref_ptr<osg::ShapeDrawable> sphere = avatar::jointSphere(avatar::segmentSphereRadius(s), colour);
        // A node mask of zero makes the cull traversal skip the sphere, so the mask must be zero
        // exactly when the radius is.
        EXPECT_EQ(sphere->getNodeMask() == 0u, avatar::segmentSphereRadius(s) == 0.0f) << s;
        // Red, green and blue are divided by 255, while alpha is passed through as it is.
        EXPECT_EQ(sphere->getColor(), osg::Vec4f(1.0f, 85.0f / 255.0f, 0.0f, 0.0f));
    }
    for (int a = 0; a < avatar::kPhalanxCount; ++a)
        EXPECT_NE(avatar::jointSphere(avatar::phalanxSphereRadius(a), colour)->getNodeMask(), 0u) << a;

    // Two segment nodes hold one state with both normalisation modes; a phalanx geode has none.
    auto geodeOf = [](const osg::MatrixTransform& node) { return const_cast<osg::Node*>(node.getChild(0))->asGeode(); };
    // The fourth argument decides whether the geode gets the normalisation state: a and b ask for
    // it, c does not.
    osg::ref_ptr<osg::MatrixTransform> a = avatar::boneNode("a", avatar::jointSphere(0.0f, colour).get(), nullptr, true, {}, {});
    osg::ref_ptr<osg::MatrixTransform> b = avatar::boneNode("b", avatar::jointSphere(0.02f, colour).get(), nullptr, true, {}, {});
    osg::ref_ptr<osg::MatrixTransform> c = avatar::boneNode("c", avatar::jointSphere(0.005f, colour).get(), nullptr, false, {}, {});
    const osg::StateSet* state = geodeOf(*a)->getStateSet();
    ASSERT_NE(state, nullptr);
    // Compares pointers, so two equal but separate state sets would fail.
    EXPECT_EQ(geodeOf(*b)->getStateSet(), state);
    EXPECT_EQ(state->getMode(GL_NORMALIZE), osg::StateAttribute::ON);
    EXPECT_EQ(state->getMode(GL_RESCALE_NORMAL), osg::StateAttribute::ON);
    EXPECT_EQ(geodeOf(*c)->getStateSet(), nullptr);
    // With a null mesh the geode holds the sphere alone, and it keeps that sphere even at radius
    // zero.
    EXPECT_EQ(geodeOf(*a)->getNumDrawables(), 1u);
}
