/*
 * Builds a viewer widget on top of a SceneFiles fixture and checks what it wires together: scene
 * graph, update callbacks, view layout, mouse drags, follow hook and log. SceneFiles is declared
 * before the viewer in these tests, so it also outlives it. Secondary views appear in two steps,
 * the view at the request and its widget at a timer event, and fireCreationCheck stands in for the
 * event loop between them. GlobalContext, the hook and the override cursor are process-wide, so a
 * test must leave them as it found them. The last test compares the axes model on disk with the
 * one built in code.
 */
#include "SceneTestSupport.h"

#include "actor/ActorModel.h"
#include "actor/CameraFollowHook.h"
#include "core/DebugOutputLog.h"
#include "core/GlobalContext.h"
#include "scene/AxesModel.h"
#include "scene/HUDAxis.h"
#include "scene/MCManipulator.h"
#include "scene/MCViewManage.h"
#include "scene/ScenceCallback.h"
#include "scene/ToolkitDraw.h"
#include "takes/SceneAnimationManager.h"

#include <osg/AutoTransform>
#include <osgDB/ReadFile>
#include <osgDB/Registry>
#include <osgUtil/UpdateVisitor>

#include <QDir>
#include <QGridLayout>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTimer>
#include <QTimerEvent>

namespace {

// The creation check's timer event, delivered now rather than after its 10 ms.
void fireCreationCheck(MCViewManage* views)
{
    // The accessor gives const access, but sendEvent needs a mutable receiver.
    auto& timer = const_cast<QTimer&>(views->creationCheckTimer());
    // An idle timer has no id to deliver, so the call then does nothing. ViewCountTable relies on
    // this: it calls here after every step, including those that start no check.
    if (!timer.isActive())
        return;
    // QTimer ignores a timer event whose id is not its own, so the event must carry the running
    // timer's id.
    QTimerEvent event(timer.timerId());
    QCoreApplication::sendEvent(&timer, &event);
}

osg::ref_ptr<ActorModel> makeActor(const QString& name)
{
    ActorCreateInfo info;
    info.name = name;
    return new ActorModel(info);
}

TEST(ViewerWidget, SceneGraphOfTheMainView)
{
    SceneFiles files;
    ViewerWidget viewer;
    osg::ref_ptr<osg::Group> root = viewer.getSceneNodeRef();
    // An assertion rather than an expectation, because the lines below index children 0 to 3.
    ASSERT_EQ(root->getNumChildren(), 4u);
    EXPECT_NE(dynamic_cast<osg::AutoTransform*>(root->getChild(0)), nullptr);  // glyph warm-up text
    EXPECT_EQ(root->getChild(1), viewer.getActorGroup().get());
    EXPECT_EQ(root->getChild(2), viewer.getFloorGroup().get());
    EXPECT_EQ(root->getChild(3), viewer.getHUD());
    EXPECT_EQ(viewer.getHUD()->getMainCamera(), viewer.getViewManage()->findView(0)->getCamera());
    EXPECT_EQ(viewer.getHUD()->getNumChildren(), 1u) << "a copy of the axes model";
    // The HUD must not hang the shared node itself in the graph, hence a different pointer from
    // getAxesModel().
    EXPECT_NE(viewer.getHUD()->getChild(0), viewer.getAxesModel().get());
    EXPECT_EQ(viewer.getFloorGroup()->getChild(0)->getName(), "Floor");
    EXPECT_EQ(GlobalContext::instance()->getToolkitDraw(), viewer.getToolkitDraw());

    // Update callbacks: the animation manager, with the scene callback nested.
    EXPECT_EQ(root->getUpdateCallback(), static_cast<osg::Callback*>(viewer.getSceneAnimationManager()));
    // A nested callback runs only if the outer one passes the traversal on;
    // OneUpdatePassRunsTheCallbacksInOrder checks that this happens.
    EXPECT_EQ(root->getUpdateCallback()->getNestedCallback(), viewer.getScenceCallback().get());

    EXPECT_EQ(viewer.getCompositeViewer()->getNumViews(), 1u);
    EXPECT_EQ(viewer.getViewManage()->findView(0)->getCameraManipulator(), viewer.getMainManipulator());
    EXPECT_EQ(viewer.getCompositeViewer()->getThreadingModel(), osgViewer::ViewerBase::SingleThreaded);
    // Zero means no key ends the viewer; OSG's own default is Escape.
    EXPECT_EQ(viewer.getCompositeViewer()->getKeyEventSetsDone(), 0);
    EXPECT_EQ(viewer.rate(), 250);
    EXPECT_EQ(viewer.multiSamples(), 0);
    EXPECT_EQ(viewer.getGridLayout()->spacing(), 5);

    auto* widget = viewer.getMainViewWidget();
    EXPECT_EQ(widget->objectName(), QString("LEFTUP_VIEW"));
    EXPECT_EQ(widget->updateBehavior(), QOpenGLWidget::PartialUpdate);
    const osg::Vec4 clear = viewer.getViewManage()->findView(0)->getCamera()->getClearColor();
    // Compared on the 0 to 255 scale, where the tolerance is far below one colour step and still
    // absorbs float rounding of 179/255.
    EXPECT_NEAR(clear.r() * 255, 179, 1e-3);
    EXPECT_NEAR(clear.a(), 0.8, 1e-6);
}

TEST(ViewerWidget, OneUpdatePassRunsTheCallbacksInOrder)
{
    SceneFiles files;
    ViewerWidget viewer;
    QSignalSpy plot(viewer.getScenceCallback().get(), &ScenceCallback::sigUpdatePlot);
    // The update traversal is run by hand, without a rendered frame, so the frame stamp that a
    // viewer would supply has to be set here as well.
    osgUtil::UpdateVisitor update;
    osg::ref_ptr<osg::FrameStamp> stamp = new osg::FrameStamp;
    stamp->setFrameNumber(1);
    update.setFrameStamp(stamp.get());
    viewer.getSceneNodeRef()->accept(update);
    // The signal comes from the nested scene callback. A count of 0 would mean the animation
    // manager did not pass the traversal on, 2 that the callback ran twice in one pass.
    EXPECT_EQ(plot.count(), 1);
}

TEST(ViewerWidget, ActorsOfBothKindsShareOneGroupOnce)
{
    SceneFiles files;
    ViewerWidget viewer;
    osg::ref_ptr<ActorModel> live = makeActor("live");
    osg::ref_ptr<ActorModel> replayed = makeActor("take");
    viewer.addActorNode(live, false);
    viewer.addActorNode(replayed, true);
    viewer.addActorNode(live, false);  // already there
    viewer.addActorNode(nullptr, false);
    // Four calls leave two children: the repeated actor and the null pointer add nothing, and the
    // replay flag does not choose another group.
    ASSERT_EQ(viewer.getActorGroup()->getNumChildren(), 2u);
    EXPECT_EQ(viewer.getActorGroup()->getChild(0), live->getRootNode().get());
    EXPECT_EQ(viewer.getActorGroup()->getChild(1), replayed->getRootNode().get());

    // Four views: the secondary roots hold the same groups.
    viewer.onChangeView(4);
    // Index 0 is the main view, checked elsewhere. The secondary roots have no warm-up text in
    // front, so actors, floor and HUD sit at 0, 1 and 2 instead of 1, 2 and 3. No timer event is
    // needed, since the views and their scene data exist as soon as onChangeView returns.
    for (int i = 1; i <= 3; ++i) {
        osg::Group* scene = viewer.getViewManage()->findView(i)->getSceneData()->asGroup();
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->getChild(0), viewer.getActorGroup().get());
        EXPECT_EQ(scene->getChild(1), viewer.getFloorGroup().get());
        auto* hud = dynamic_cast<HUDAxis*>(scene->getChild(2));
        ASSERT_NE(hud, nullptr);
        // Groups are shared but the HUD is not: it is tied to one camera, so a view needs its own.
        EXPECT_EQ(hud->getMainCamera(), viewer.getViewManage()->findView(i)->getCamera());
    }
}

// View counts: only 1 and 4 change anything; a repeated request for four views is ignored;
// going back leaves the main view's widget, camera and manipulator alone.
TEST(ViewerWidget, ViewCountTable)
{
    SceneFiles files;
    ViewerWidget viewer;
    MCViewManage* views = viewer.getViewManage();
    auto* mainWidget = viewer.getMainViewWidget();
    osg::Camera* mainCamera = views->findView(0)->getCamera();
    // A row holds the requested count, then the views and grid widgets expected afterwards. State
    // carries over from row to row, so the order matters: 2 is asked for while one view is open
    // and leaves one, 3 while four are open and leaves four.
    const struct
    {
        int count;
        unsigned views;
        int widgets;
    } steps[] = {{2, 1, 1}, {4, 4, 4}, {4, 4, 4}, {3, 4, 4}, {1, 1, 1}, {1, 1, 1}, {0, 1, 1}, {4, 4, 4}, {1, 1, 1}};
    // A guarded pointer turns null when its widget is destroyed, which is how the test sees the
    // deletion.
    QPointer<QWidget> firstRightUp;
    for (const auto& s : steps) {
        viewer.onChangeView(s.count);
        // Without this event a step to four views would still show one widget in the grid.
        fireCreationCheck(views);
        // Deferred deletions wait for an event loop that does not run here, so they are flushed by
        // hand before counting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(viewer.getCompositeViewer()->getNumViews(), s.views) << s.count;
        EXPECT_EQ(viewer.getGridLayout()->count(), s.widgets) << s.count;
        // The pointer is null again after the first return to one view, so the later request for
        // four refills it. The check after the loop therefore speaks of the second set of widgets.
        if (s.count == 4 && !firstRightUp)
            firstRightUp = views->getViewWidget(1);
    }
    EXPECT_TRUE(firstRightUp.isNull()) << "secondary widgets are deleted when going back";
    EXPECT_EQ(views->getViewWidget(0), mainWidget);
    EXPECT_EQ(views->findView(0)->getCamera(), mainCamera);
    EXPECT_EQ(views->findView(0)->getCameraManipulator(), viewer.getMainManipulator());
    EXPECT_EQ(views->findView(1), nullptr);
    // The view slots run from 0 to 3; an index just past either end has to give null instead of
    // reading outside them.
    EXPECT_EQ(views->getView(4), nullptr);
    EXPECT_EQ(views->getViewWidget(-1), nullptr);
    EXPECT_EQ(views->findView(2), nullptr) << "findView never makes a view";
}

// Four views are built at once; their widgets are made and placed by the creation check's first
// timer event. Going back to one view before that event drops the placement.
TEST(ViewerWidget, TheCreationCheckPlacesTheSecondaryViews)
{
    SceneFiles files;
    ViewerWidget viewer;
    MCViewManage* views = viewer.getViewManage();
    EXPECT_EQ(views->creationFlag(), 0);
    EXPECT_FALSE(views->creationCheckTimer().isActive());

    viewer.onChangeView(4);
    EXPECT_EQ(viewer.getCompositeViewer()->getNumViews(), 4u);
    EXPECT_EQ(views->creationFlag(), 1);
    EXPECT_TRUE(views->creationCheckTimer().isActive());
    EXPECT_EQ(views->creationCheckTimer().interval(), 10);
    EXPECT_EQ(viewer.getGridLayout()->count(), 1) << "no widget before the check";
    // The view exists but has no widget to draw into, so its camera has no graphics context yet.
    // The same check turns non-null once the widget is placed.
    EXPECT_EQ(views->findView(1)->getCamera()->getGraphicsContext(), nullptr);

    fireCreationCheck(views);
    EXPECT_FALSE(views->creationCheckTimer().isActive());
    // The flag stays at 1 after the check has run, so it does not tell whether the widgets are
    // placed; the timer's state does.
    EXPECT_EQ(views->creationFlag(), 1);
    ASSERT_EQ(viewer.getGridLayout()->count(), 4);
    for (int i = 1; i <= 3; ++i) {
        // Row and column start at -1 because getItemPosition leaves its outputs alone for an index
        // that is not in the layout, so a missing widget fails the checks below.
        int row = -1, column = -1, rows, columns;
        viewer.getGridLayout()->getItemPosition(viewer.getGridLayout()->indexOf(views->getViewWidget(i)), &row,
                                                &column, &rows, &columns);
        // A two by two grid: view 1 goes to row 0, column 1, view 2 to row 1, column 0, view 3 to
        // row 1, column 1. Cell 0, 0 stays with the main view.
        EXPECT_EQ(row, i / 2) << i;
        EXPECT_EQ(column, i % 2) << i;
        EXPECT_NE(views->findView(i)->getCamera()->getGraphicsContext(), nullptr) << i;
    }
    viewer.onChangeView(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    viewer.onChangeView(4);
    viewer.onChangeView(1);  // before the check's event
    // The check must be stopped here, otherwise it would fire later for views that are already
    // gone.
    EXPECT_FALSE(views->creationCheckTimer().isActive());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(viewer.getGridLayout()->count(), 1);
    EXPECT_EQ(views->findView(1), nullptr);
    EXPECT_EQ(viewer.getCompositeViewer()->getNumViews(), 1u);
}

TEST(ViewerWidget, SecondaryViewsTakeTheFileColourAndMainOnlyTheDialogs)
{
    SceneFiles files;
    // Written before the viewer is built, so the colours are in place whenever they are read.
    files.writeColors("[General]\nbackgroundColor_r=10\nbackgroundColor_g=20\nbackgroundColor_b=30\n");
    ViewerWidget viewer;
    MCViewManage* views = viewer.getViewManage();
    // Set while the main view is the only one. The views made afterwards show the file's 10, 20,
    // 30, which proves they do not copy the main view's current colour.
    views->slotResetBackgroundFloorColor(200, 100, 50);
    viewer.onChangeView(4);
    fireCreationCheck(views);
    const osg::Vec4 main = views->findView(0)->getCamera()->getClearColor();
    const osg::Vec4 other = views->findView(2)->getCamera()->getClearColor();
    EXPECT_NEAR(main.r() * 255, 200, 1e-3);
    // The dialog's colour is opaque, while a colour from the file keeps the alpha of 0.8.
    EXPECT_NEAR(main.a(), 1.0, 1e-6);
    EXPECT_NEAR(other.r() * 255, 10, 1e-3);
    EXPECT_NEAR(other.b() * 255, 30, 1e-3);
    EXPECT_NEAR(other.a(), 0.8, 1e-6);
}

TEST(ViewerWidget, ToolButtonDragsUseAHeldFlagAndOneOverrideCursor)
{
    SceneFiles files;
    ViewerWidget viewer;
    MCManipulator* camera = viewer.getMainManipulator();
    const osg::Vec3f eye0 = camera->eye();
    // The local position stays at 0, 0 and just the window and screen positions vary, so a drag
    // measured in local coordinates would see no movement. The event type is a move even for the
    // press, since the handlers are called directly.
    auto mouse = [](QPointF screen) {
        return QMouseEvent(QEvent::MouseMove, QPointF(0, 0), screen, screen, Qt::LeftButton, Qt::LeftButton,
                           Qt::NoModifier);
    };
    // Pressed on a screen left of and above the primary one (negative coordinates).
    QMouseEvent press = mouse(QPointF(-800, -20));
    viewer.onButtonScalePressed(&press);
    EXPECT_TRUE(viewer.isDragHeld());
    // Override cursors form a stack in Qt, so a press must push one and its release pop it; an
    // extra push would leave the cursor blank after the drag.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    QMouseEvent same = mouse(QPointF(-800, -20));
    viewer.handleMouseMove(&same);  // the warp's own move: nothing
    EXPECT_EQ(camera->eye(), eye0);
    // From y -20 to y -50 is 30 pixels up, and 0.15 over 30 pixels is 0.005 a pixel.
    QMouseEvent up = mouse(QPointF(-800, -50));  // 30 pixels up: zoom in by 0.15
    viewer.handleMouseMove(&up);
    EXPECT_NEAR(camera->eye().y(), -8.5f, 1e-4);
    viewer.onButtonScaleReleased();
    EXPECT_FALSE(viewer.isDragHeld());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "release takes the override back";
    const osg::Vec3f eye1 = camera->eye();
    QMouseEvent after = mouse(QPointF(-700, 100));
    viewer.handleMouseMove(&after);
    EXPECT_EQ(camera->eye(), eye1) << "moves after the release change nothing";
    viewer.onButtonRollReleased();  // a release without a press changes nothing
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(ViewerWidget, InstallsTheFollowHookAndRemovesItWhenItGoes)
{
    SceneFiles files;
    {
        ViewerWidget viewer;
        ASSERT_TRUE(CameraFollowHook::isInstalled());
        viewer.onSetFollow(true);
        const osg::Vec3f side0 = viewer.getMainManipulator()->panSide();
        CameraFollowHook::send(osg::Vec3f(2, 3, 0));
        // The offset is added to the pan with its y turned round: 2, 3, 0 arrives as 2, -3, 0.
        EXPECT_EQ(viewer.getMainManipulator()->panSide(), side0 + osg::Vec3f(2, -3, 0));
        viewer.onSetFollow(false);
    }
    // The inner scope has destroyed the viewer, so the hook must no longer lead to it.
    EXPECT_FALSE(CameraFollowHook::isInstalled());
    CameraFollowHook::send(osg::Vec3f(1, 1, 1));  // nothing to call
    // The viewer registered its ToolkitDraw here, so leaving the pointer set would make it dangle.
    EXPECT_EQ(GlobalContext::instance()->getToolkitDraw(), nullptr);
}

TEST(ViewerWidget, MissingAxesModelLeavesTheHudEmptyAndLogsOneLine)
{
    SceneFiles files;
    QTemporaryDir elsewhere;
    const QString saved = QDir::currentPath();
    QDir::setCurrent(elsewhere.path());  // no Resources/Models here
    // The search path is process-wide; cleared so that an entry left by an earlier viewer cannot
    // still find the model.
    osgDB::Registry::instance()->getDataFilePathList().clear();
    QTemporaryDir logDir;
    DebugOutputLog log(logDir.path(), nullptr);
    // Set before the viewer is built, because the missing model is noticed during construction.
    GlobalContext::instance()->setDebugOutputLog(&log);
    {
        ViewerWidget viewer;
        EXPECT_FALSE(viewer.getAxesModel().valid());
        EXPECT_EQ(viewer.getHUD()->getNumChildren(), 0u);
        // These views are also without axes, yet the log checked below gains no second line.
        viewer.onChangeView(4);  // secondary views without axes too
    }
    // Reset after the viewer is gone and before the local log is destroyed, so the context never
    // points to a dead log.
    GlobalContext::instance()->setDebugOutputLog(nullptr);
    QDir::setCurrent(saved);
    osgDB::Registry::instance()->getDataFilePathList().clear();
    QFile runLog(log.path());
    ASSERT_TRUE(runLog.open(QIODevice::ReadOnly));
    // The log's own first line says when the run started; the view adds one line of its own.
    QList<QByteArray> lines = runLog.readAll().split('\n');
    ASSERT_FALSE(lines.isEmpty());
    // Splitting text that ends in a line end leaves an empty last piece: "a\nb\n" gives "a", "b"
    // and "".
    EXPECT_TRUE(lines.takeLast().isEmpty());  // the final line end
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.takeFirst().startsWith("run started"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("axes.osgt"));
}

// The committed model is what the builder makes.
TEST(AxesModel, CommittedFileMatchesTheBuilder)
{
    // Read by its path in the source tree, so neither the current directory nor the search path
    // matters.
    osg::ref_ptr<osg::Node> committed = osgDB::readRefNodeFile(KINO_SOURCE_DIR "/Resources/Models/axes.osgt");
    ASSERT_TRUE(committed.valid());
    osg::ref_ptr<osg::Node> built = buildAxesModel();
    osg::Geode* a = committed->asGeode();
    osg::Geode* b = built->asGeode();
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->getNumDrawables(), 3u);
    ASSERT_EQ(b->getNumDrawables(), 3u);
    // Red, green and blue for the x, y and z arrows, in drawable order.
    const osg::Vec4 colors[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    for (unsigned i = 0; i < 3; ++i) {
        osg::Geometry* ga = a->getDrawable(i)->asGeometry();
        osg::Geometry* gb = b->getDrawable(i)->asGeometry();
        ASSERT_NE(ga, nullptr);
        EXPECT_EQ(ga->getName(), gb->getName());
        auto* va = static_cast<const osg::Vec3Array*>(ga->getVertexArray());
        auto* vb = static_cast<const osg::Vec3Array*>(gb->getVertexArray());
        // Sizes must agree first, as the loop reads both arrays with one index.
        ASSERT_EQ(va->size(), vb->size());
        for (std::size_t k = 0; k < va->size(); ++k)
            EXPECT_LT(((*va)[k] - (*vb)[k]).length(), 1e-6f) << i << " " << k;
        // The file stores colours as text, but 0 and 1 survive that exactly, so no tolerance is
        // needed here, unlike for the vertices.
        EXPECT_EQ(static_cast<const osg::Vec4Array*>(ga->getColorArray())->at(0), colors[i]);
    }
    // Each arrow ends one unit out along its axis.
    const osg::BoundingBox box = b->getDrawable(0)->asGeometry()->getBoundingBox();
    EXPECT_NEAR(box.xMax(), 1.0, 1e-6);
    EXPECT_NEAR(box.xMin(), 0.0, 1e-6);
    // With lighting off the arrows show their plain colours from any direction.
    EXPECT_EQ(a->getStateSet()->getMode(GL_LIGHTING), osg::StateAttribute::OFF);
}

}  // namespace
