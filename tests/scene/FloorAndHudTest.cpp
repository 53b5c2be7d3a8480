/*
 * Checks the floor geometry and the corner axes through their scene graph state alone, without
 * drawing a frame. The floor tests build a geode with ToolkitDraw and look at its drawables by
 * index, so the order of the eight drawables is part of what they fix; visibility is read from
 * node masks and colour from the colour arrays. The HUD tests run visitors over the camera by hand
 * to see when it takes over the main camera's matrix.
 */
#include "SceneTestSupport.h"

#include "scene/HUDAxis.h"
#include "scene/ToolkitDraw.h"

#include <osg/CullFace>
#include <osg/LineWidth>

namespace {

osg::Geometry* drawable(osg::Geode* floor, unsigned i) { return floor->getDrawable(i)->asGeometry(); }

// Element i belongs to vertex i where a drawable has a colour per vertex; the cast is unchecked
// and needs a Vec4Array.
osg::Vec4 colorOf(osg::Geometry* g, unsigned i = 0)
{
    return static_cast<const osg::Vec4Array*>(g->getColorArray())->at(i);
}

// Takes r, g, b on the 0 to 255 scale but alpha as a fraction. Values above 255 are compared as
// they are, so an unclamped 300 can be expected.
void expectRgb(const osg::Vec4& c, int r, int g, int b, float a = 1.0f)
{
    EXPECT_NEAR(c.r() * 255, r, 1e-3);
    EXPECT_NEAR(c.g() * 255, g, 1e-3);
    EXPECT_NEAR(c.b() * 255, b, 1e-3);
    EXPECT_NEAR(c.a(), a, 1e-6);
}

TEST(Floor, EightDrawablesInOrder)
{
    // Comes before the floor is made, because createFloor() takes the square's colour from the
    // colour file.
    SceneFiles files;
    ToolkitDraw draw;
    osg::ref_ptr<osg::Geode> floor = draw.createFloor();
    EXPECT_EQ(floor->getName(), "Floor");
    ASSERT_EQ(floor->getNumDrawables(), 8u);
    // A grid has lines each way x 2 directions x 2 end points: 51 lines give 204 vertices, 501
    // give 2004, 251 give 1004, 201 give 804 and 101 give 404.
    const struct
    {
        unsigned vertices;
        GLenum mode;
        // Compared only as zero or not zero: 0 means the drawable starts hidden.
        unsigned mask;
    } expected[] = {{4, GL_QUADS, 1},  {4, GL_LINES, 1},  {204, GL_LINES, 1}, {2004, GL_LINES, 0},
                    {1004, GL_LINES, 0}, {804, GL_LINES, 0}, {404, GL_LINES, 0}, {36, GL_POLYGON, 1}};
    for (unsigned i = 0; i < 8; ++i) {
        osg::Geometry* g = drawable(floor, i);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->getVertexArray()->getNumElements(), expected[i].vertices) << i;
        ASSERT_EQ(g->getNumPrimitiveSets(), 1u);
        EXPECT_EQ(g->getPrimitiveSet(0)->getMode(), expected[i].mode) << i;
        EXPECT_EQ(g->getNodeMask() != 0, expected[i].mask != 0) << i;
        // A single normal serves the whole drawable, since all of it is flat.
        EXPECT_EQ(g->getNormalArray()->getNumElements(), 1u) << i;
        // OFF has to be set explicitly; a mode that is not set reads as INHERIT.
        EXPECT_EQ(g->getStateSet()->getMode(GL_LIGHTING), osg::StateAttribute::OFF) << i;
    }
    expectRgb(colorOf(drawable(floor, 0)), 72, 78, 87);  // no colour file
    // Vertices 0 and 2 each begin one of the two lines, so these check one colour per line.
    expectRgb(colorOf(drawable(floor, 1), 0), 212, 25, 26);
    expectRgb(colorOf(drawable(floor, 1), 2), 87, 166, 74);
    expectRgb(colorOf(drawable(floor, 2)), 0, 122, 204);
    expectRgb(colorOf(drawable(floor, 3)), 129, 137, 150, 0.3f);
    expectRgb(colorOf(drawable(floor, 7)), 237, 28, 36);
    // Square and disc are seen from above only.
    for (unsigned i : {0u, 7u})
        EXPECT_NE(drawable(floor, i)->getStateSet()->getAttribute(osg::StateAttribute::CULLFACE), nullptr) << i;
    auto* width = static_cast<const osg::LineWidth*>(
        drawable(floor, 1)->getStateSet()->getAttribute(osg::StateAttribute::LINEWIDTH));
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(width->getWidth(), 2.0f);
}

TEST(Floor, GridLinesSpanTheSquare)
{
    osg::ref_ptr<osg::Vec3Array> v = ToolkitDraw::gridVertices(10);
    ASSERT_EQ(v->size(), 2004u);  // 501 lines each way
    EXPECT_EQ((*v)[0], osg::Vec3(-25, -25, 0.001f));
    EXPECT_EQ((*v)[1], osg::Vec3(25, -25, 0.001f));
    EXPECT_NEAR((*v)[1000].y(), 25, 1e-4);  // the last line parallel to x
    EXPECT_EQ((*v)[1002], osg::Vec3(-25, -25, 0.001f));
    EXPECT_EQ((*v)[1003], osg::Vec3(-25, 25, 0.001f));
    EXPECT_NEAR((*v)[1004].x(), -24.9, 1e-4);
}

// Which fine grid is visible after a sequence of choices (drawables 3-6 are 0.1 .. 0.5 m).
TEST(Floor, FineGridChoiceTable)
{
    ToolkitDraw draw;
    osg::ref_ptr<osg::Geode> floor = draw.createFloor();
    // The latest choice replaces the one before: 3 then 1 leaves only grid 1. Out-of-range numbers
    // hide the fine grids rather than keep the old one, so 2 then 5 shows none.
    const struct
    {
        std::vector<int> choices;
        int visible;  // index 1..4 of the visible grid, 0 none
    } cases[] = {{{}, 0}, {{1}, 1}, {{2}, 2}, {{3}, 3}, {{4}, 4}, {{3, 1}, 1}, {{4, 0}, 0}, {{2, 5}, 0}, {{2, -1}, 0}};
    for (const auto& c : cases) {
        // One floor serves all cases, so each starts from no fine grid.
        draw.setSmallGrid(0);
        for (int n : c.choices)
            draw.setSmallGrid(n);
        // Grid n is drawable 2 + n, so 1 to 4 map to drawables 3 to 6.
        for (int grid = 1; grid <= 4; ++grid)
            EXPECT_EQ(drawable(floor, 2 + grid)->getNodeMask(), grid == c.visible ? 1u : 0u)
                << "grid " << grid << " after " << c.choices.size() << " choices";
        EXPECT_NE(drawable(floor, 2)->getNodeMask(), 0u);  // the 1 m grid always
    }
}

TEST(Floor, HidingTheSquareLeavesLinesAndDisc)
{
    ToolkitDraw draw;
    osg::ref_ptr<osg::Geode> floor = draw.createFloor();
    draw.setFloorVisible(false);
    EXPECT_EQ(drawable(floor, 0)->getNodeMask(), 0u);
    // The fine grids 3 to 6 are left out because they are hidden from the start.
    for (unsigned i : {1u, 2u, 7u})
        EXPECT_NE(drawable(floor, i)->getNodeMask(), 0u) << i;
    draw.setFloorVisible(true);
    EXPECT_EQ(drawable(floor, 0)->getNodeMask(), 1u);
}

TEST(Floor, ColourFromTheFileAndRecolouring)
{
    // Each component falls back on its own: with only g=200 in the file, r and b stay 72 and 87. A
    // key that is present but not a number counts as 0, not as the default.
    const struct
    {
        const char* file;
        int r, g, b;
    } cases[] = {
        {"", 72, 78, 87},                                                       // no keys
        {"[General]\nfloorColor_r=10\nfloorColor_g=20\nfloorColor_b=30\n", 10, 20, 30},
        {"[General]\nfloorColor_g=200\n", 72, 200, 87},                          // absent keys: defaults
        {"[General]\nfloorColor_r=300\nfloorColor_g=abc\nfloorColor_b=5\n", 300, 0, 5},  // unchanged; text is 0
    };
    for (const auto& c : cases) {
        SceneFiles files;
        // For the empty text no file is written at all, so that case also covers a missing file.
        if (*c.file)
            files.writeColors(c.file);
        ToolkitDraw draw;
        osg::ref_ptr<osg::Geode> floor = draw.createFloor();
        expectRgb(colorOf(drawable(floor, 0)), c.r, c.g, c.b);
    }
    SceneFiles files;
    ToolkitDraw draw;
    draw.setFloorColor(1, 2, 3);  // before createFloor: nothing to colour
    osg::ref_ptr<osg::Geode> floor = draw.createFloor();
    // Recolours the geometry that already exists; the floor is not created again.
    draw.setFloorColor(43, 46, 61);
    expectRgb(colorOf(drawable(floor, 0)), 43, 46, 61);
    EXPECT_FALSE(QFile::exists(files.colorPath)) << "the floor never writes the colour file";
}

TEST(HUD, CameraSettings)
{
    osg::ref_ptr<HUDAxis> hud = new HUDAxis;
    // An absolute frame keeps the matrices of parent nodes out of the axes' view.
    EXPECT_EQ(hud->getReferenceFrame(), osg::Transform::ABSOLUTE_RF);
    // Only depth is cleared: the main picture stays behind the axes, but its depth values cannot
    // hide them.
    EXPECT_EQ(hud->getClearMask(), static_cast<GLbitfield>(GL_DEPTH_BUFFER_BIT));
    EXPECT_EQ(hud->getRenderOrder(), osg::Camera::POST_RENDER);
    EXPECT_FALSE(hud->getAllowEventFocus());
    ASSERT_NE(hud->getViewport(), nullptr);
    EXPECT_EQ(hud->getViewport()->width(), 80);
    EXPECT_EQ(hud->getViewport()->height(), 80);
    EXPECT_EQ(hud->getViewport()->x(), 0);
    EXPECT_STREQ(hud->className(), "HUDAxis");
    EXPECT_STREQ(hud->libraryName(), "osg");
}

// The HUD's view matrix is the main camera's rotation scaled by 0.7, without its translation; only
// cull traversals take it over, and it stays when the main camera goes.
TEST(HUD, FollowsTheMainCameraRotationOnly)
{
    osg::ref_ptr<HUDAxis> hud = new HUDAxis;
    osg::ref_ptr<osg::Camera> main = new osg::Camera;
    main->setViewMatrixAsLookAt(osg::Vec3d(3, -7, 4), osg::Vec3d(1, 1, 0), osg::Vec3d(0, 0, 1));
    hud->setMainCamera(main.get());

    osg::NodeVisitor update(osg::NodeVisitor::UPDATE_VISITOR, osg::NodeVisitor::TRAVERSE_ALL_CHILDREN);
    hud->traverse(update);
    // An update traversal must leave the matrix at its initial identity.
    EXPECT_TRUE(hud->getViewMatrix().isIdentity());

    osg::NodeVisitor cull(osg::NodeVisitor::CULL_VISITOR, osg::NodeVisitor::TRAVERSE_ALL_CHILDREN);
    hud->traverse(cull);
    osg::Matrixd expected = main->getViewMatrix();
    // The translation is dropped and the rotation then scaled evenly, so the axes keep their
    // directions and shrink to 0.7.
    expected.setTrans(0, 0, 0);
    expected = expected * osg::Matrixd::scale(0.7, 0.7, 0.7);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(hud->getViewMatrix()(r, c), expected(r, c), 1e-12) << r << "," << c;
    EXPECT_EQ(hud->getViewMatrix().getTrans(), osg::Vec3d(0, 0, 0));

    // Moving the main camera without turning it changes nothing.
    main->setViewMatrixAsLookAt(osg::Vec3d(13, -7, 9), osg::Vec3d(11, 1, 5), osg::Vec3d(0, 0, 1));
    // Eye and target both moved by (10, 0, 5), so the rotation, and with it `expected`, is the
    // same as before.
    hud->traverse(cull);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(hud->getViewMatrix()(r, c), expected(r, c), 1e-12);

    // With a half-width of 1 and the 0.7 scale, a point one unit from the origin stays inside the
    // square at any rotation.
    double l, r, b, t, n, f;
    ASSERT_TRUE(hud->getProjectionMatrixAsOrtho(l, r, b, t, n, f));
    EXPECT_DOUBLE_EQ(l, -1);
    EXPECT_DOUBLE_EQ(r, 1);
    EXPECT_DOUBLE_EQ(b, -1);
    EXPECT_DOUBLE_EQ(t, 1);

    // Drops the test's own reference; the HUD must still traverse without it.
    main = nullptr;  // the camera goes: the last matrix stays
    hud->traverse(cull);
    EXPECT_NEAR(hud->getViewMatrix()(0, 0), expected(0, 0), 1e-12);
}

TEST(HUD, CopyKeepsTheMainCamera)
{
    osg::ref_ptr<osg::Camera> main = new osg::Camera;
    osg::ref_ptr<HUDAxis> hud = new HUDAxis;
    hud->setMainCamera(main.get());
    // Even a deep copy has to refer to the same main camera, not to a duplicate that would no
    // longer follow the view.
    osg::ref_ptr<HUDAxis> copy = static_cast<HUDAxis*>(hud->clone(osg::CopyOp::DEEP_COPY_ALL));
    EXPECT_EQ(copy->getMainCamera(), main.get());
    // The static_cast above would not notice a plain osg::Camera; this check does.
    EXPECT_TRUE(copy->isSameKindAs(hud.get()));
}

}  // namespace
