#include "core/GlobalContext.h"
#include "scene/MCManipulator.h"
#include "scene/ViewerWidget.h"

#include <osg/Group>
#include <osgGA/GUIActionAdapter>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using osgGA::GUIEventAdapter;

struct Actions : osgGA::GUIActionAdapter
{
    int redraws = 0;
    void requestRedraw() override { ++redraws; }
    void requestContinuousUpdate(bool) override {}
    void requestWarpPointer(float, float) override {}
};

// An event in a 200 x 200 window whose normalised coordinates run from -1 to 1, y up.
osg::ref_ptr<GUIEventAdapter> event(GUIEventAdapter::EventType type, float x = 100, float y = 100,
                                    unsigned buttons = 0, unsigned modifiers = 0)
{
    osg::ref_ptr<GUIEventAdapter> e = new GUIEventAdapter;
    e->setEventType(type);
    e->setInputRange(0, 0, 200, 200);
    e->setMouseYOrientation(GUIEventAdapter::Y_INCREASING_UPWARDS);
    e->setX(x);
    e->setY(y);
    e->setButtonMask(buttons);
    e->setModKeyMask(modifiers);
    return e;
}

osg::ref_ptr<GUIEventAdapter> wheel(bool up)
{
    osg::ref_ptr<GUIEventAdapter> e = event(GUIEventAdapter::SCROLL);
    e->setScrollingMotion(up ? GUIEventAdapter::SCROLL_UP : GUIEventAdapter::SCROLL_DOWN);
    return e;
}

osg::ref_ptr<GUIEventAdapter> key(int code)
{
    osg::ref_ptr<GUIEventAdapter> e = event(GUIEventAdapter::KEYDOWN);
    e->setKey(code);
    return e;
}

// Press, then drag by (dx, dy) pixels of the 200 x 200 window (0.01 normalised units a pixel).
void drag(MCManipulatorBase& m, unsigned buttons, unsigned modifiers, float dx, float dy)
{
    Actions a;
    m.handle(*event(GUIEventAdapter::PUSH, 100, 100, buttons, modifiers), a);
    m.handle(*event(GUIEventAdapter::DRAG, 100, 100, buttons, modifiers), a);
    m.handle(*event(GUIEventAdapter::DRAG, 100 + dx, 100 + dy, buttons, modifiers), a);
    m.handle(*event(GUIEventAdapter::RELEASE, 100 + dx, 100 + dy, 0, modifiers), a);
}

void expectVec(const osg::Vec3f& v, float x, float y, float z, float tol = 1e-4f)
{
    EXPECT_NEAR(v.x(), x, tol);
    EXPECT_NEAR(v.y(), y, tol);
    EXPECT_NEAR(v.z(), z, tol);
}

bool finite(const osg::Matrixd& m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!std::isfinite(m(r, c)))
                return false;
    return true;
}

// Viewing direction of a camera placement (an unrotated camera looks along -z).
osg::Vec3d forward(const MCManipulatorBase& m) { return osg::Vec3d(0, 0, -1) * osg::Matrixd::rotate(m.orientation()); }
osg::Vec3d up(const MCManipulatorBase& m) { return osg::Vec3d(0, 1, 0) * osg::Matrixd::rotate(m.orientation()); }

class MainManipulator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GlobalContext::instance()->setCaptureMode(0);
        m = new MCManipulator(nullptr);
        m->setNode(new osg::Group);
        m->home(*event(GUIEventAdapter::FRAME), actions);
    }
    void TearDown() override { GlobalContext::instance()->setCaptureMode(0); }
    osg::ref_ptr<MCManipulator> m;
    Actions actions;
};

TEST_F(MainManipulator, HomeStandsBehindAndAboveLookingAlongY)
{
    expectVec(m->eye(), 0, -10, 3);
    const osg::Vec3d f = forward(*m);
    EXPECT_NEAR(f.x(), 0, 1e-9);
    EXPECT_GT(f.y(), 0.98);
    EXPECT_NEAR(std::atan2(-f.z(), f.y()) * 180 / M_PI, 8.18, 0.01);  // tilted down
    EXPECT_GE(actions.redraws, 1);
    // The matrices are each other's inverse.
    const osg::Matrixd product = m->getMatrix() * m->getInverseMatrix();
    EXPECT_TRUE(product.isIdentity() || (product(3, 0) < 1e-9 && product(0, 0) > 1 - 1e-9));
    EXPECT_NEAR((osg::Vec3d(0, 0, 0) * m->getMatrix() - osg::Vec3d(m->eye())).length(), 0, 1e-6);
}

TEST_F(MainManipulator, WithoutSceneNodeHomeLeavesTheCamera)
{
    osg::ref_ptr<MCManipulator> bare = new MCManipulator(nullptr);
    bare->home(*event(GUIEventAdapter::FRAME), actions);
    expectVec(bare->eye(), 0, 0, 0);
}

TEST_F(MainManipulator, WheelStepsInAndOut)
{
    m->handle(*wheel(true), actions);
    expectVec(m->eye(), 0, -8.5f, 2.55f);
    m->home(*event(GUIEventAdapter::FRAME), actions);
    m->handle(*wheel(false), actions);
    expectVec(m->eye(), 0, -11.5f, 3.45f);
}

TEST_F(MainManipulator, FourteenStepsInThenTheFifteenthIsRefused)
{
    for (int i = 0; i < 14; ++i)
        EXPECT_TRUE(m->handle(*wheel(true), actions));
    const float expected = static_cast<float>(std::sqrt(109.0) * std::pow(0.85, 14));  // ~1.08 m
    EXPECT_NEAR(m->eye().length(), expected, 1e-3);
    const osg::Vec3f before = m->eye();
    EXPECT_TRUE(m->handle(*wheel(true), actions));  // used, but refused
    expectVec(m->eye(), before.x(), before.y(), before.z(), 1e-6f);
}

TEST_F(MainManipulator, GloveCaptureModeHomesCloser)
{
    GlobalContext::instance()->setCaptureMode(1);
    m->home(*event(GUIEventAdapter::FRAME), actions);
    EXPECT_NEAR(m->eye().length(), std::sqrt(109.0) * std::pow(0.85, 7), 1e-3);  // ~3.3 m
    EXPECT_NEAR(m->eye().y() / m->eye().z(), -10.0 / 3.0, 1e-4);                  // on the same line
}

// Which drags turn the camera, which move it, which do nothing.
TEST_F(MainManipulator, DragTable)
{
    const unsigned L = GUIEventAdapter::LEFT_MOUSE_BUTTON, M = GUIEventAdapter::MIDDLE_MOUSE_BUTTON,
                   R = GUIEventAdapter::RIGHT_MOUSE_BUTTON;
    const unsigned alt = MCManipulatorBase::AltAlone, ctrl = MCManipulatorBase::CtrlAlone,
                   shift = GUIEventAdapter::MODKEY_LEFT_SHIFT | GUIEventAdapter::MODKEY_RIGHT_SHIFT;
    enum Effect { Orbit, Pan, SidePan, Nothing };
    const struct
    {
        const char* name;
        unsigned buttons;
        unsigned modifiers;
        Effect effect;
    } cases[] = {
        {"left", L, 0, Orbit},
        {"left with ctrl", L, ctrl, Orbit},
        {"middle", M, 0, Pan},
        {"alt + middle", M, alt, Orbit},
        {"alt + shift + middle", M, alt | shift, Pan},
        {"ctrl + right", R, ctrl, SidePan},
        {"right", R, 0, Nothing},
        {"ctrl + shift + right", R, ctrl | shift, Nothing},
        {"only the left alt bit + middle", M, GUIEventAdapter::MODKEY_LEFT_ALT, Pan},
    };
    for (const auto& c : cases) {
        m->home(*event(GUIEventAdapter::FRAME), actions);
        const osg::Quat q0 = m->orientation();
        const osg::Vec3f eye0 = m->eye();
        const osg::Vec3f side0 = m->panSide();
        drag(*m, c.buttons, c.modifiers, 10, 6);
        const bool turned = !(m->orientation() == q0);
        const bool moved = (m->eye() - eye0).length() > 1e-4f;
        switch (c.effect) {
        case Orbit:
            EXPECT_TRUE(turned) << c.name;
            EXPECT_NEAR(m->eye().length(), eye0.length(), 1e-3) << c.name << ": orbits about the origin";
            break;
        case Pan:
            EXPECT_FALSE(turned) << c.name;
            EXPECT_TRUE(moved) << c.name;
            EXPECT_GT(std::fabs(m->panUp().z()), 0.0f) << c.name;
            break;
        case SidePan:
            EXPECT_FALSE(turned) << c.name;
            EXPECT_LT(m->panSide().x(), side0.x()) << c.name << ": dx > 0 moves the side pan left";
            EXPECT_FLOAT_EQ(m->panUp().z(), 0.0f) << c.name;
            break;
        case Nothing:
            EXPECT_FALSE(turned) << c.name;
            EXPECT_FALSE(moved) << c.name;
            break;
        }
    }
}

TEST_F(MainManipulator, LeftDragRightTurnsAboutTheWorldZ)
{
    const double tilt = forward(*m).z();
    drag(*m, GUIEventAdapter::LEFT_MOUSE_BUTTON, 0, 20, 0);  // dx = 0.2
    // The eye swings by -0.2 rad about z: from (0, -10, 3) to (-10 sin 0.2, -10 cos 0.2, 3), and
    // the camera keeps its tilt.
    expectVec(m->eye(), static_cast<float>(-10 * std::sin(0.2)), static_cast<float>(-10 * std::cos(0.2)), 3, 1e-3f);
    EXPECT_NEAR(forward(*m).z(), tilt, 1e-9);
}

TEST_F(MainManipulator, ToolButtonsDragWithoutMouseButtons)
{
    m->setScaleMode(true);
    m->dragBy(0, 0.15);  // zoom in by 15 %
    expectVec(m->eye(), 0, -8.5f, 2.55f);
    m->setScaleMode(false);
    m->setMoveMode(true);
    m->dragBy(0.1, 0);
    EXPECT_LT(m->panSide().x(), 0.0f);
    m->setMoveMode(false);
    m->setRollMode(true);
    const osg::Quat q0 = m->orientation();
    m->dragBy(0.1, 0);
    EXPECT_FALSE(m->orientation() == q0);
    m->setRollMode(false);
    const osg::Vec3f eye0 = m->eye();
    m->dragBy(0.1, 0.1);  // no mode: nothing
    expectVec(m->eye(), eye0.x(), eye0.y(), eye0.z(), 1e-6f);
}

TEST_F(MainManipulator, FollowingFreezesDragsAndWheelAndTracksTheTarget)
{
    m->setMoveMode(true);
    m->dragBy(0.2, 0);
    m->setMoveMode(false);
    const osg::Vec3f base = m->panSide();
    m->setFollow(true);
    const osg::Quat q0 = m->orientation();
    drag(*m, GUIEventAdapter::LEFT_MOUSE_BUTTON, 0, 30, 10);
    m->handle(*wheel(true), actions);
    EXPECT_TRUE(m->orientation() == q0);
    expectVec(m->panSide(), base.x(), base.y(), base.z(), 1e-6f);
    m->setFollowTarget(osg::Vec3f(1, 2, 3));
    expectVec(m->panSide(), base.x() + 1, base.y() - 2, base.z() + 3, 1e-6f);
    // Home keeps following; the next target moves the side pan again.
    m->home(*event(GUIEventAdapter::FRAME), actions);
    EXPECT_TRUE(m->isFollowing());
    m->setFollowTarget(osg::Vec3f(0.5f, 0, 0));
    expectVec(m->panSide(), base.x() + 0.5f, base.y(), base.z(), 1e-6f);
    m->setFollow(false);
    m->setFollowTarget(osg::Vec3f(9, 9, 9));
    expectVec(m->panSide(), base.x() + 0.5f, base.y(), base.z(), 1e-6f);
}

TEST_F(MainManipulator, KeysSpaceHomesSIsSwallowedEscapeLeavesFullWindow)
{
    ViewerWidget host;
    osg::ref_ptr<MCManipulator> hosted = new MCManipulator(&host);
    hosted->setNode(new osg::Group);
    QSignalSpy exit(&host, &ViewerWidget::ExitFullWindowWidget);

    hosted->handle(*wheel(true), actions);
    EXPECT_TRUE(hosted->handle(*key(' '), actions));
    expectVec(hosted->eye(), 0, -10, 3);
    const osg::Vec3f eye0 = hosted->eye();
    EXPECT_TRUE(hosted->handle(*key('s'), actions));
    expectVec(hosted->eye(), eye0.x(), eye0.y(), eye0.z(), 1e-6f);
    EXPECT_EQ(exit.count(), 0);
    EXPECT_TRUE(hosted->handle(*key(GUIEventAdapter::KEY_Escape), actions));
    EXPECT_EQ(exit.count(), 1);
    EXPECT_FALSE(hosted->handle(*key('x'), actions));
    EXPECT_FALSE(hosted->handle(*event(GUIEventAdapter::MOVE), actions));
    // Without a host Escape is still used and does nothing else.
    EXPECT_TRUE(m->handle(*key(GUIEventAdapter::KEY_Escape), actions));
}

// Cases where a division by a height could reach the camera.
TEST_F(MainManipulator, NoNonNumberReachesTheCamera)
{
    // Panning and side-panning before home: all vectors are zero.
    osg::ref_ptr<MCManipulator> fresh = new MCManipulator(nullptr);
    fresh->setMoveMode(true);
    fresh->dragBy(0.3, 0.2);
    fresh->setMoveMode(false);
    drag(*fresh, GUIEventAdapter::RIGHT_MOUSE_BUTTON, MCManipulatorBase::CtrlAlone, 10, 10);
    fresh->handle(*wheel(true), actions);
    EXPECT_TRUE(finite(fresh->getInverseMatrix()));

    // Pan up, then orbit until the orbit eye lies at height 0 (tan = 3 / 10), then pan and
    // side-pan there.
    m->setMoveMode(true);
    m->dragBy(0, 0.1);
    m->setMoveMode(false);
    m->setRollMode(true);
    m->dragBy(0, std::atan(0.3));
    m->setRollMode(false);
    EXPECT_LT(std::fabs(m->orbitEye().z()), 1e-5f);
    m->setMoveMode(true);
    m->dragBy(0.1, 0.1);
    m->setMoveMode(false);
    drag(*m, GUIEventAdapter::RIGHT_MOUSE_BUTTON, MCManipulatorBase::CtrlAlone, 10, 10);
    m->handle(*wheel(false), actions);
    EXPECT_TRUE(finite(m->getInverseMatrix()));
    EXPECT_TRUE(std::isfinite(m->zoomVector().length()));
}

// Secondary views: home positions and directions.
TEST(SecondaryManipulator, HomeTable)
{
    const struct
    {
        int index;
        osg::Vec3f eye;
        osg::Vec3d forward;
        osg::Vec3d up;
    } cases[] = {
        {1, {0, -10, 0}, {0, 1, 0}, {0, 0, 1}},   // front, looking along +y
        {2, {0, 0, 10}, {0, 0, -1}, {0, 1, 0}},   // top, looking down
        {3, {10, 0, 0}, {-1, 0, 0}, {0, 0, 1}},   // side, looking along -x
        {7, {0, 0, 10}, {0, 0, -1}, {0, 1, 0}},   // any other index: top
    };
    for (const auto& c : cases) {
        osg::ref_ptr<MCManipulatorForNoMainView> m = new MCManipulatorForNoMainView(c.index, nullptr);
        Actions a;
        m->home(*event(GUIEventAdapter::FRAME), a);
        EXPECT_EQ(a.redraws, 0) << "no scene node: no home";
        m->setNode(new osg::Group);
        m->home(*event(GUIEventAdapter::FRAME), a);
        expectVec(m->eye(), c.eye.x(), c.eye.y(), c.eye.z());
        EXPECT_NEAR((forward(*m) - c.forward).length(), 0, 1e-6) << c.index;
        EXPECT_NEAR((up(*m) - c.up).length(), 0, 1e-6) << c.index;
    }
}

TEST(SecondaryManipulator, PansAndZoomsOnly)
{
    osg::ref_ptr<MCManipulatorForNoMainView> m = new MCManipulatorForNoMainView(2, nullptr);
    m->setNode(new osg::Group);
    Actions a;
    m->home(*event(GUIEventAdapter::FRAME), a);
    m->handle(*wheel(true), a);  // 0.5 m closer
    expectVec(m->eye(), 0, 0, 9.5f);
    m->handle(*wheel(false), a);
    m->handle(*wheel(false), a);
    expectVec(m->eye(), 0, 0, 10.5f);
    drag(*m, GUIEventAdapter::LEFT_MOUSE_BUTTON, 0, 10, 10);  // left: nothing
    expectVec(m->eye(), 0, 0, 10.5f);
    drag(*m, GUIEventAdapter::MIDDLE_MOUSE_BUTTON, 0, 10, 5);  // dx 0.1, dy 0.05
    expectVec(m->eye(), -0.2f, -0.1f, 10.5f);
    drag(*m, GUIEventAdapter::RIGHT_MOUSE_BUTTON, MCManipulatorBase::CtrlAlone, 10, 5);  // side pan, 0.1 m in
    expectVec(m->eye(), -0.4f, -0.1f, 10.4f);
    const osg::Quat q = m->orientation();
    EXPECT_TRUE(q == osg::Quat());
}

}  // namespace

namespace {

// A box of about a pair of hands (or a figure) around a point on the floor.
osg::BoundingBox boxAround(float x, float y, float zLow, float zHigh, float halfWidth = 0.3f)
{
    return osg::BoundingBox(x - halfWidth, y - 0.15f, zLow, x + halfWidth, y + 0.15f, zHigh);
}

osg::BoundingBox unite(const osg::BoundingBox& a, const osg::BoundingBox& b)
{
    osg::BoundingBox u = a;
    u.expandBy(b);
    return u;
}

// The box framed: in view with the free margin, its middle straight ahead, filling the view
// along its limiting axis (up to the margin), seen in the home direction.
void expectFramed(const MCManipulatorBase& m, const MCManipulatorBase& plain, const osg::BoundingBox& box,
                  const MCManipulatorBase::Lens& lens)
{
    EXPECT_TRUE(m.orientation() == plain.orientation());
    const osg::BoundingBox framed = MCManipulatorBase::framedBox(box);
    EXPECT_TRUE(m.boxInView(box, lens, MCManipulatorBase::FramingMargin));
    EXPECT_TRUE(m.boxInView(framed, lens, MCManipulatorBase::FramingMargin));
    EXPECT_NEAR(MCManipulatorBase::viewShare(framed, m.getInverseMatrix(), lens), 1.0 - MCManipulatorBase::FramingMargin,
                0.08);
    EXPECT_TRUE(m.boxFramed(box, lens));
    const osg::Vec3d ahead = osg::Vec3d(framed.center() - m.eye());
    EXPECT_NEAR((ahead ^ forward(m)).length() / ahead.length(), 0.0, 1e-4);
}

}  // namespace

TEST(Framing, HomeFramesWhatIsShownAndKeepsItsOwnPlaceForWhatItAlreadyShows)
{
    const MCManipulatorBase::Lens lens{30.0, 664.0 / 695.0};
    const osg::BoundingBox hands0 = boxAround(0, 0, 0.8f, 1.2f), hands1 = boxAround(-2, 0, 0.8f, 1.2f);
    const osg::BoundingBox figure1 = boxAround(-1.5f, 0, 0.0f, 1.8f);
    // The second simulated actor's hands as its take shows them when opened (hanging, close
    // together): inside the home view from afar, a few pixels tall.
    const osg::BoundingBox takeHands(-2.171f, -0.024f, 0.827f, -1.829f, 0.075f, 0.945f);
    const struct Case
    {
        const char* what;
        int captureMode;
        osg::BoundingBox box;
        bool homeAsAlways;  // seen at a useful size from home: home stays where it always stands
    } cases[] = {
        {"hands at the origin, glove mode", 1, hands0, true},
        {"a figure at the origin, full body", 0, boxAround(0, 0, 0, 1.8f), true},
        {"nothing shown", 1, osg::BoundingBox(), true},
        {"hands 2 m aside, glove mode", 1, hands1, false},
        {"a figure 1.5 m aside, full body", 0, figure1, true},
        {"both actors' hands, glove mode", 1, unite(hands0, hands1), false},
        {"a figure 12 m away", 0, boxAround(-6, 10, 0.0f, 1.8f), false},
        {"hands at the origin seen from the full-body home", 0, hands0, false},
        {"a take's hands 2 m aside, glove mode", 1, takeHands, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GlobalContext::instance()->setCaptureMode(c.captureMode);
        osg::ref_ptr<MCManipulator> plain = new MCManipulator(nullptr);
        plain->setNode(new osg::Group);
        plain->homeFraming(osg::BoundingBox(), lens);
        EXPECT_EQ(c.box.valid() && plain->boxFramed(c.box, lens), c.box.valid() && c.homeAsAlways);
        osg::ref_ptr<MCManipulator> m = new MCManipulator(nullptr);
        m->setNode(new osg::Group);
        m->homeFraming(c.box, lens);
        EXPECT_TRUE(m->orientation() == plain->orientation());
        if (c.homeAsAlways) {
            expectVec(m->eye(), plain->eye().x(), plain->eye().y(), plain->eye().z(), 1e-6f);
            expectVec(m->framingPan(), 0, 0, 0);
            continue;
        }
        expectFramed(*m, *plain, c.box, lens);
        // It orbits about the framed middle, and zooms towards it.
        const osg::Vec3f middle = MCManipulatorBase::framedBox(c.box).center();
        expectVec(m->framingPan(), middle.x(), middle.y(), middle.z());
        const osg::Vec3f offset = m->eye() - middle;
        EXPECT_NEAR((m->zoomVector() ^ offset).length(), 0.0f, 1e-3f);
        EXPECT_GE(m->zoomVector().length(), 1.0f);
    }
    GlobalContext::instance()->setCaptureMode(0);
}

TEST(Framing, TheBoxInViewTable)
{
    // The home camera of full-body mode: 10 m behind and 3 m above the origin, looking along +y.
    GlobalContext::instance()->setCaptureMode(0);
    osg::ref_ptr<MCManipulator> m = new MCManipulator(nullptr);
    m->setNode(new osg::Group);
    m->homeFraming(osg::BoundingBox(), {});
    const MCManipulatorBase::Lens square{30.0, 1.0}, wide{30.0, 2.0};
    const struct
    {
        osg::BoundingBox box;
        MCManipulatorBase::Lens lens;
        bool inView;
    } cases[] = {
        {boxAround(0, 0, 0, 1.8f), square, true},
        {boxAround(2.5f, 0, 0, 1.8f), square, false},  // past the right edge
        {boxAround(2.5f, 0, 0, 1.8f), wide, true},     // inside a wider view
        {boxAround(0, -12, 0, 1.8f), square, false},   // behind the camera
        {boxAround(0, 0, 0, 6.0f), square, false},     // above the top edge
        {osg::BoundingBox(), square, false},           // nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(m->boxInView(c.box, c.lens), c.inView) << c.box.center().x() << " " << c.box.center().y();
}

TEST(Framing, FollowingStartsFromTheFramedPlace)
{
    GlobalContext::instance()->setCaptureMode(1);
    osg::ref_ptr<MCManipulator> m = new MCManipulator(nullptr);
    m->setNode(new osg::Group);
    const osg::BoundingBox hands = boxAround(-2, 0, 0.8f, 1.3f);
    m->homeFraming(hands, {30.0, 1.0});
    ASSERT_NEAR(m->framingPan().x(), -2.0f, 1e-4f);
    const osg::Vec3f framedOffset = m->eye() - hands.center();
    m->setFollow(true);
    // The followed actor's pelvis (second coordinate negated, as the actors send it): the camera
    // keeps its framed distance from it.
    m->setFollowTarget(osg::Vec3f(-2.0f, 0.0f, 0.94f));
    expectVec(m->panSide(), -2.0f, 0.0f, 0.94f);
    const osg::Vec3f offset = m->eye() - osg::Vec3f(-2.0f, 0.0f, 0.94f);
    expectVec(offset, framedOffset.x(), framedOffset.y(), framedOffset.z());
    GlobalContext::instance()->setCaptureMode(0);
}

TEST(Framing, ASecondaryViewFramesWhatItShowsTooSmall)
{
    const MCManipulatorBase::Lens lens{30.0, 1.0};
    const osg::BoundingBox figure = boxAround(0, 0, 0, 1.8f);
    const osg::BoundingBox far = boxAround(-9, 7, 0, 1.8f, 3.0f);
    for (int index : {1, 2, 3}) {
        SCOPED_TRACE(index);
        osg::ref_ptr<MCManipulatorForNoMainView> plain = new MCManipulatorForNoMainView(index, nullptr);
        plain->setNode(new osg::Group);
        plain->homeFraming(osg::BoundingBox(), lens);
        osg::ref_ptr<MCManipulatorForNoMainView> m = new MCManipulatorForNoMainView(index, nullptr);
        m->setNode(new osg::Group);
        // A figure at the origin: home as always from the front and the side (10 m away, a third of
        // the view tall); from 10 m above it is a small blot, framed.
        m->homeFraming(figure, lens);
        if (index == 2) {
            expectFramed(*m, *plain, figure, lens);
        } else {
            expectVec(m->eye(), plain->eye().x(), plain->eye().y(), plain->eye().z(), 1e-6f);
        }
        // Far aside and wide: brought into view.
        m->homeFraming(far, lens);
        expectFramed(*m, *plain, far, lens);
    }
}
