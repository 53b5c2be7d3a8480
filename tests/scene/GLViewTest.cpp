// The views drawn into their OpenGL widgets (needs a display: runs under xvfb-run). Pixels are read
// back from interior regions where a colour is known, with a tolerance of 3 per component; no
// picture is compared with a stored one.
#include "SceneTestSupport.h"

#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "core/GlobalContext.h"
#include "core/tables/Vocabularies.h"
#include "scene/HUDAxis.h"
#include "scene/MainView.h"
#include "scene/MCManipulator.h"
#include "scene/MCViewManage.h"
#include "scene/ToolkitDraw.h"

#include <osg/GraphicsContext>
#include <osg/MatrixTransform>
#include <osg/Notify>
#include <osg/Shape>
#include <osg/ShapeDrawable>
#include <osgViewer/ViewerEventHandlers>

#include <functional>

#include <QCoreApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QOpenGLFunctions>

namespace {

const QColor Background(179, 223, 242);
const QColor Floor(72, 78, 87);

// Collects the scene library's reports of OpenGL errors.
struct GLErrorCatcher : osg::NotifyHandler
{
    std::vector<std::string> errors;
    void notify(osg::NotifySeverity, const char* message) override
    {
        const std::string text(message);
        if (text.find("OpenGL error") != std::string::npos || text.find("GL error") != std::string::npos)
            errors.push_back(text);
    }
};

// OpenGL errors pending in a widget's context.
int pendingGLErrors(ViewGLWidget* widget)
{
    widget->makeCurrent();
    int errors = 0;
    for (int i = 0; i < 16 && widget->context()->functions()->glGetError() != GL_NO_ERROR; ++i)
        ++errors;
    widget->doneCurrent();
    return errors;
}

// Pixels of the rectangle whose colour is not within `tolerance` of `c`.
int pixelsUnlike(const QImage& image, const QRect& r, const QColor& c, int tolerance = 12)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.valid(x, y) && !colorNear(image.pixelColor(x, y), c.red(), c.green(), c.blue(), tolerance))
                ++n;
    return n;
}

// Centre of the pixels of the HUD square (lower-left 80 x 80) that have one pure colour.
QPointF hudCentroid(const QImage& image, const QColor& pure)
{
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = image.height() - 80; y < image.height(); ++y)
        for (int x = 0; x < 80; ++x)
            if (colorNear(image.pixelColor(x, y), pure.red(), pure.green(), pure.blue(), 40)) {
                sx += x;
                sy += y;
                ++n;
            }
    return n == 0 ? QPointF(-1, -1) : QPointF(sx / n, sy / n);
}

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

class GLView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        REQUIRE_GL();
        GlobalContext::instance()->setCaptureMode(0);
        window = std::make_unique<QWidget>();
        window->resize(640, 400);
        auto* layout = new QGridLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        viewer = new ViewerWidget(window.get());
        layout->addWidget(viewer);
        ASSERT_TRUE(showForRendering(window.get(), viewer));
    }
    osgViewer::View* view(int i = 0) { return viewer->getViewManage()->findView(i); }
    QImage frame() { return renderAndGrab(viewer); }
    // One repaint tick and the paint event it asks for; true when a frame was drawn.
    bool tick()
    {
        const quint64 before = viewer->framesDrawn();
        viewer->onRepaintTick();
        QCoreApplication::processEvents();
        return viewer->framesDrawn() > before;
    }

    SceneFiles files;
    std::unique_ptr<QWidget> window;
    ViewerWidget* viewer = nullptr;
};

TEST_F(GLView, BackgroundAboveTheHorizonFloorBelowRedDiscAtTheOrigin)
{
    QImage image = frame();
    ASSERT_FALSE(image.isNull());
    const QColor sky = averageColor(image, QPoint(image.width() / 2, 15));
    EXPECT_TRUE(colorNear(sky, 179, 223, 242)) << describe(sky);
    const QPoint cell = projectToPixel(view(), osg::Vec3d(0.5, 3.5, 0));  // inside a 1 m grid cell
    const QColor floor = averageColor(image, cell);
    EXPECT_TRUE(colorNear(floor, 72, 78, 87)) << describe(floor) << " at " << cell.x() << "," << cell.y();

    for (int i = 0; i < 10; ++i)  // closer, about 2 m from the origin
        viewer->getMainManipulator()->zoomStep(true, MCManipulator::WheelStep);
    image = frame();
    for (const osg::Vec3d p : {osg::Vec3d(0.06, 0.06, 0), osg::Vec3d(-0.06, 0.06, 0), osg::Vec3d(-0.06, -0.06, 0)}) {
        const QPoint at = projectToPixel(view(), p);
        const QColor disc = averageColor(image, at);
        EXPECT_TRUE(colorNear(disc, 237, 28, 36)) << describe(disc) << " at " << at.x() << "," << at.y();
    }
    const QColor outside = averageColor(image, projectToPixel(view(), osg::Vec3d(0.3, 0.3, 0)));
    EXPECT_TRUE(colorNear(outside, 72, 78, 87)) << describe(outside);
}

TEST_F(GLView, HiddenFloorShowsTheBackgroundAndTheFineGridAddsLines)
{
    const QPoint cell = projectToPixel(view(), osg::Vec3d(0.55, 3.45, 0));
    viewer->getToolkitDraw()->setFloorVisible(false);
    QImage image = frame();
    EXPECT_TRUE(colorNear(averageColor(image, cell), 179, 223, 242)) << describe(averageColor(image, cell));
    viewer->getToolkitDraw()->setFloorVisible(true);

    const QPoint a = projectToPixel(view(), osg::Vec3d(-1.5, 1.5, 0));
    const QPoint b = projectToPixel(view(), osg::Vec3d(1.5, 3.0, 0));
    const QRect patch = QRect(a, b).normalized();
    ASSERT_GT(patch.width() * patch.height(), 1000);
    image = frame();
    const int plain = pixelsUnlike(image, patch, Floor);
    viewer->getToolkitDraw()->setSmallGrid(1);  // 0.1 m
    image = frame();
    const int fine = pixelsUnlike(image, patch, Floor);
    EXPECT_GT(fine, plain * 3) << plain << " -> " << fine;
    EXPECT_GT(pixelsUnlike(image, patch, QColor(129, 137, 150), 3), 0);
}

TEST_F(GLView, CornerAxesTurnWithAnOrbitButNotWithAPan)
{
    const QColor red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255);
    const QImage home = frame();
    const QPointF r0 = hudCentroid(home, red), g0 = hudCentroid(home, green), b0 = hudCentroid(home, blue);
    ASSERT_GE(r0.x(), 0) << "the x axis is drawn";
    ASSERT_GE(g0.x(), 0);
    ASSERT_GE(b0.x(), 0);

    MCManipulator* camera = viewer->getMainManipulator();
    camera->setMoveMode(true);
    camera->dragBy(0.4, 0.2);
    camera->setMoveMode(false);
    const QImage panned = frame();
    EXPECT_LT(distance(hudCentroid(panned, red), r0), 0.5);
    EXPECT_LT(distance(hudCentroid(panned, blue), b0), 0.5);

    camera->setRollMode(true);
    camera->dragBy(1.0, 0.4);
    camera->setRollMode(false);
    const QImage turned = frame();
    EXPECT_GT(distance(hudCentroid(turned, red), r0), 3.0);
    EXPECT_GT(distance(hudCentroid(turned, green), g0), 3.0);
}

TEST_F(GLView, ABoxOnAnActorShowsWhereProjectedAndFollowsIt)
{
    ActorCreateInfo info;
    info.name = "boxed";
    osg::ref_ptr<ActorModel> actor = new ActorModel(info);
    osg::ref_ptr<osg::MatrixTransform> place = new osg::MatrixTransform;
    osg::ref_ptr<osg::ShapeDrawable> box = new osg::ShapeDrawable(new osg::Box(osg::Vec3(), 0.4f));
    box->setColor(osg::Vec4(1, 0, 1, 1));
    box->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    place->addChild(box);
    actor->getRootNode()->addChild(place);
    viewer->addActorNode(actor, false);

    const osg::Vec3d first(-1, 1, 0.5), second(1.5, 2, 0.5);
    place->setMatrix(osg::Matrix::translate(first));
    QImage image = frame();
    EXPECT_TRUE(colorNear(averageColor(image, projectToPixel(view(), first)), 255, 0, 255));
    place->setMatrix(osg::Matrix::translate(second));
    image = frame();
    EXPECT_TRUE(colorNear(averageColor(image, projectToPixel(view(), second)), 255, 0, 255));
    EXPECT_FALSE(colorNear(averageColor(image, projectToPixel(view(), first)), 255, 0, 255, 40));
}

// A take replayed away from the view: opened, it is brought into the main view; moved out of view
// again, the space bar brings the camera home framing it. A live actor at the same place is left
// where it is until the space bar.
TEST_F(GLView, AReplayedTakeAwayFromTheOriginIsBroughtIntoViewAndHomeFramesIt)
{
    for (const bool replayed : {true, false}) {
        SCOPED_TRACE(replayed ? "replayed" : "live");
        viewer->getMainManipulator()->homeFraming(osg::BoundingBox(), {});
        ActorCreateInfo info;
        info.name = "aside";
        osg::ref_ptr<ActorModel> actor = new ActorModel(info);
        osg::ref_ptr<osg::MatrixTransform> place = new osg::MatrixTransform;
        osg::ref_ptr<osg::ShapeDrawable> box = new osg::ShapeDrawable(new osg::Box(osg::Vec3(), 0.4f));
        box->setColor(osg::Vec4(1, 0, 1, 1));
        box->getOrCreateStateSet()->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
        place->addChild(box);
        actor->getRootNode()->addChild(place);
        const osg::Vec3d at(-6, 0, 1);  // left of the home view
        place->setMatrix(osg::Matrix::translate(at));
        viewer->addActorNode(actor, replayed);
        frame();  // not posed yet: nothing moves
        EXPECT_EQ(viewer->getMainManipulator()->framingPan(), osg::Vec3f());
        // Its first pose, every segment beside the box.
        ActorModelCallback::Outputs pose = actor->getCallback()->getOutputs();
        for (auto& bone : pose.bones)
            bone.position = {float(at.x()), float(at.y()), float(at.z())};
        actor->getCallback()->setOutputs(pose);
        frame();  // draws it where it is, then brings a replayed take into view
        QImage image = frame();
        const QPoint pixel = projectToPixel(view(), at);
        EXPECT_EQ(image.rect().contains(pixel), replayed) << pixel.x() << "," << pixel.y();
        if (replayed) {
            EXPECT_TRUE(colorNear(averageColor(image, pixel), 255, 0, 255));
        }

        MCManipulator* camera = viewer->getMainManipulator();
        camera->setMoveMode(true);
        camera->dragBy(-1.0, 0.0);  // 2 m further right
        camera->setMoveMode(false);
        QTest::keyClick(viewer->getMainViewWidget(), Qt::Key_Space);
        image = frame();
        const QPoint home = projectToPixel(view(), at);
        ASSERT_TRUE(image.rect().contains(home)) << home.x() << "," << home.y();
        EXPECT_TRUE(colorNear(averageColor(image, home), 255, 0, 255));
        actor->removeFromScene();
    }
}

// The repaint tick asks for a frame only after a change: a published pose, a camera move, a floor
// or background colour, input, a resize, a request; the paint event draws it. A new pose is in the
// very next tick's picture.
TEST_F(GLView, RepaintTicksDrawOnlyAfterAChange)
{
    ActorCreateInfo info;
    info.name = "ticked";
    osg::ref_ptr<ActorModel> actor = new ActorModel(info);
    viewer->addActorNode(actor, false);
    ActorModelCallback* callback = actor->getCallback();
    ActorModelCallback::Outputs pose = callback->getOutputs();
    const auto publishAt = [&](float x) {
        for (auto& bone : pose.bones)
            bone.position = {x, 0.0f, 1.0f};
        callback->setOutputs(pose);
    };
    publishAt(0.0f);
    QCoreApplication::processEvents();
    ASSERT_TRUE(tick());

    struct Case
    {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a new pose", [&] { publishAt(0.5f); }},
        {"a camera drag", [&] {
             MCManipulator* camera = viewer->getMainManipulator();
             camera->setRollMode(true);
             camera->dragBy(0.1, 0.0);
             camera->setRollMode(false);
         }},
        {"the floor colour", [&] { viewer->getToolkitDraw()->setFloorColor(10, 20, 30); }},
        {"the background colour", [&] { viewer->getViewManage()->slotResetBackgroundFloorColor(40, 50, 60); }},
        {"a resize", [&] { window->resize(600, 380); }},
        {"a key released", [&] {
             QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
             QCoreApplication::sendEvent(window.get(), &release);
         }},
        {"a request", [&] { viewer->requestRedraw(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QCoreApplication::processEvents();
        const quint64 before = viewer->framesDrawn();
        EXPECT_FALSE(tick()) << "nothing changed yet";
        c.change();
        // A resize is drawn by the paint event Qt sends for it, the other changes by the tick's.
        QCoreApplication::processEvents();
        tick();
        EXPECT_EQ(viewer->framesDrawn(), before + 1);
        EXPECT_FALSE(tick()) << "drawn once only";
    }

    // The pose of the next tick is the one drawn.
    publishAt(-1.0f);
    ASSERT_TRUE(tick());
    const osg::Matrixd placed = callback->boneDrawing().segmentNodes().at(0)->getMatrix();
    EXPECT_EQ(placed.getTrans(), osg::Vec3d(-1.0, 0.0, 1.0));
}

// Four views: cells, the top view, the way back, and repeated switching without OpenGL errors or
// new context ids.
// "s" in a view belongs to the camera manipulator, which swallows it: the view's statistics
// overlay does not come up. (Given the key back, the handler shows it: the press did arrive.)
TEST_F(GLView, KeySShowsNoStatistics)
{
    osgViewer::StatsHandler* stats = nullptr;
    for (const auto& handler : view()->getEventHandlers())
        if (auto* found = dynamic_cast<osgViewer::StatsHandler*>(handler.get()))
            stats = found;
    ASSERT_NE(stats, nullptr);
    ViewGLWidget* widget = viewer->getViewManage()->getViewWidget(0);
    ASSERT_NE(widget, nullptr);
    auto pressS = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, QStringLiteral("s"));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_S, Qt::NoModifier, QStringLiteral("s"));
        QCoreApplication::sendEvent(widget, &release);
        frame();
    };
    pressS();
    EXPECT_EQ(stats->getCamera()->getGraphicsContext(), nullptr);
    EXPECT_EQ(stats->getCamera()->getNumChildren(), 0u);

    stats->setKeyEventTogglesOnScreenStats('s');
    pressS();
    EXPECT_NE(stats->getCamera()->getGraphicsContext(), nullptr);
}

TEST(GLFourViews, CellsCyclesAndFullWindow)
{
    REQUIRE_GL();
    SceneFiles files;
    GlobalContext::instance()->setCaptureMode(0);
    osg::ref_ptr<GLErrorCatcher> catcher = new GLErrorCatcher;
    osg::setNotifyHandler(catcher.get());

    MainView view;
    view.resize(480, 360);
    ViewerWidget* viewer = view.getViewerWidget();
    ASSERT_TRUE(showForRendering(&view, viewer));
    MCViewManage* views = viewer->getViewManage();

    auto waitForContexts = [&]() {
        for (int i = 0; i < 200; ++i) {
            bool all = true;
            for (int v = 0; v < (views->isFourViews() ? 4 : 1); ++v)
                all = all && views->getViewWidget(v)->isValid();
            if (all)
                return true;
            QTest::qWait(5);
        }
        return false;
    };

    view.setViewCount(4);
    ASSERT_TRUE(waitForContexts());
    for (int i = 0; i < 4; ++i) {
        int row = -1, column = -1, rs, cs;
        const int at = viewer->getGridLayout()->indexOf(views->getViewWidget(i));
        ASSERT_GE(at, 0);
        viewer->getGridLayout()->getItemPosition(at, &row, &column, &rs, &cs);
        EXPECT_EQ(row, i / 2) << i;
        EXPECT_EQ(column, i % 2) << i;
        EXPECT_EQ(views->getViewWidget(i)->objectName(), QString::fromStdString(ViewportNames[i]));
    }
    QImage top = renderAndGrab(viewer, views->getViewWidget(2), 3);
    const QPoint nearCentre = projectToPixel(views->findView(2), osg::Vec3d(0.5, 0.5, 0));
    EXPECT_TRUE(colorNear(averageColor(top, nearCentre), 72, 78, 87)) << describe(averageColor(top, nearCentre));
    const unsigned idsWithFour = osg::GraphicsContext::getMaxContextID();

    view.setViewCount(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(viewer->getGridLayout()->count(), 1);
    EXPECT_EQ(viewer->getGridLayout()->itemAt(0)->widget()->objectName(), QString("LEFTUP_VIEW"));

    for (int cycle = 0; cycle < 10; ++cycle) {
        view.setViewCount(4);
        ASSERT_TRUE(waitForContexts()) << cycle;
        renderAndGrab(viewer, nullptr, 2);
        view.setViewCount(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        renderAndGrab(viewer, nullptr, 1);
    }
    // Full-window display moves the viewer into a window of its own and back; the shared contexts
    // keep the main view's context all along.
    QOpenGLContext* const context = viewer->getMainViewWidget()->context();
    for (int toggle = 0; toggle < 5; ++toggle) {
        view.onFullWindow();
        QTest::qWait(20);
        EXPECT_TRUE(viewer->isWindow());
        renderAndGrab(viewer, nullptr, 2);
        viewer->onExitFullWindow();  // what Esc does
        QTest::qWait(20);
        EXPECT_FALSE(viewer->isWindow());
        ASSERT_TRUE(waitForContexts()) << toggle;
        EXPECT_EQ(viewer->getMainViewWidget()->context(), context) << toggle;
    }
    const QImage image = renderAndGrab(viewer, nullptr, 3);
    EXPECT_TRUE(colorNear(averageColor(image, QPoint(image.width() / 2, 15)), 179, 223, 242))
        << describe(averageColor(image, QPoint(image.width() / 2, 15)));
    EXPECT_EQ(pendingGLErrors(viewer->getMainViewWidget()), 0);
    EXPECT_LE(osg::GraphicsContext::getMaxContextID(), idsWithFour);
    osg::setNotifyHandler(new osg::StandardNotifyHandler);
    EXPECT_TRUE(catcher->errors.empty()) << catcher->errors.front();
}

TEST(GLMultisample, FourSamplesRender)
{
    REQUIRE_GL();
    SceneFiles files(4);
    QWidget window;
    window.resize(320, 200);
    auto* layout = new QGridLayout(&window);
    auto* viewer = new ViewerWidget(&window);
    layout->addWidget(viewer);
    EXPECT_EQ(viewer->multiSamples(), 4);
    EXPECT_EQ(viewer->getMainViewWidget()->format().samples(), 4);  // asked for (the context has none)
    ASSERT_TRUE(showForRendering(&window, viewer));
    const QImage image = renderAndGrab(viewer);
    EXPECT_TRUE(colorNear(averageColor(image, QPoint(image.width() / 2, 10)), 179, 223, 242))
        << describe(averageColor(image, QPoint(image.width() / 2, 10)));
}

}  // namespace
