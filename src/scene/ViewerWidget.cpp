#include "scene/ViewerWidget.h"

#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "actor/CameraFollowHook.h"
#include "core/ConfigReadWrite.h"
#include "core/DebugOutputLog.h"
#include "core/GlobalContext.h"
#include "core/SceneRevision.h"
#include "core/tables/ResourcePaths.h"
#include "scene/AxesModel.h"
#include "scene/HUDAxis.h"
#include "scene/MCManipulator.h"
#include "scene/MCViewManage.h"
#include "scene/ScenceCallback.h"
#include "scene/ToolkitDraw.h"
#include "scene/ViewGLWidget.h"
#include "takes/SceneAnimationManager.h"

#include <osg/AutoTransform>
#include <osg/ComputeBoundsVisitor>
#include <osg/DisplaySettings>
#include <osg/Geode>
#include <osgDB/ReadFile>
#include <osgDB/Registry>
#include <osgGA/CameraManipulator>
#include <osgGA/EventQueue>
#include <osgText/Text>

#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>
#include <limits>

namespace {

// The characters whose glyphs are built on the first draw.
const char* const WarmUpGlyphs = "1234567890abcdefghigklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";

// An invisible text (character size 0) far below the scene: drawing it loads the interface font
// and builds its glyphs before any label needs them.
osg::ref_ptr<osg::Node> glyphWarmUpText()
{
    osg::ref_ptr<osgText::Text> text = new osgText::Text;
    text->setName("text");
    const QString font = resourcePath(FontFilePath);
    if (QFileInfo::exists(font))
        text->setFont(font.toStdString());
    text->setCharacterSize(0.0f);
    text->setColor(osg::Vec4(1, 0, 0, 1));
    text->setAlignment(osgText::Text::CENTER_CENTER);
    text->setDrawMode(osgText::Text::TEXT);
    text->setText(WarmUpGlyphs);

    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->setName("geodetext");
    geode->getOrCreateStateSet()->setMode(GL_DEPTH_TEST, osg::StateAttribute::OFF);
    geode->addDrawable(text);

    osg::ref_ptr<osg::AutoTransform> at = new osg::AutoTransform;
    at->setAutoRotateMode(osg::AutoTransform::ROTATE_TO_SCREEN);
    at->setAutoScaleToScreen(true);
    at->setMinimumScale(0.0);
    at->setMaximumScale(std::numeric_limits<float>::max());
    at->setPosition(osg::Vec3d(-100, -100, -100));
    at->addChild(geode);
    return at;
}

// The bounds of what is drawn, leaving out the parts that keep a size on screen (name labels,
// centre-of-mass markers) and every node that is hidden.
class DrawnBounds : public osg::ComputeBoundsVisitor
{
public:
    using osg::ComputeBoundsVisitor::apply;
    void apply(osg::Transform& transform) override
    {
        if (dynamic_cast<osg::AutoTransform*>(&transform))
            return;
        osg::ComputeBoundsVisitor::apply(transform);
    }
};

}  // namespace

ViewerWidget::ViewerWidget(QWidget* parent, Qt::WindowFlags flags,
                           osgViewer::ViewerBase::ThreadingModel threadingModel)
    : QWidget(parent, flags)
{
    m_viewer = new osgViewer::CompositeViewer;
    m_viewer->setThreadingModel(threadingModel);
    m_viewer->setKeyEventSetsDone(0);
    m_samples = ConfigReadWrite().getViewMultiSamples();
    osg::DisplaySettings::instance()->setNumMultiSamples(static_cast<unsigned>(m_samples));

    m_root = new osg::Group;
    m_actorGroup = new osg::Group;
    m_floorGroup = new osg::Group;
    m_viewManage = std::make_unique<MCViewManage>(this);

    m_animationManager = new SceneAnimationManager;
    m_root->setUpdateCallback(m_animationManager.get());
    m_scenceCallback = new ScenceCallback;
    m_animationManager->addNestedCallback(m_scenceCallback.get());

    m_root->addChild(glyphWarmUpText());
    readAxesModel();
    buildScene();

    connect(&m_repaintTimer, &QTimer::timeout, this, &ViewerWidget::onRepaintTick);
    m_repaintTimer.start(1000 / m_rate);
    m_rateClock.start();
    // A click, key or wheel anywhere may change what the views show (a dialog's colour, a label);
    // the next tick draws.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);

    CameraFollowHook::install(this, [this](const osg::Vec3f& position) { setCameraFollow(position); });
}

ViewerWidget::~ViewerWidget()
{
    m_repaintTimer.stop();
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    CameraFollowHook::remove(this);
    if (GlobalContext* context = GlobalContext::existingInstance())
        if (context->getToolkitDraw() == m_toolkitDraw.get())
            context->setToolkitDraw(nullptr);
    // Every view's OpenGL objects go in their own contexts before the widgets and the viewer go.
    m_viewManage->releaseAll();
    m_viewer = nullptr;
}

void ViewerWidget::readAxesModel()
{
    osgDB::FilePathList& paths = osgDB::Registry::instance()->getDataFilePathList();
    const std::string folder = resourcePath8(ModelsFolder);
    if (std::find(paths.begin(), paths.end(), folder) == paths.end())
        paths.push_back(folder);
    m_axesModel = osgDB::readRefNodeFile(AxesModelFileName);
    if (!m_axesModel)
        writeRunLogLine(QString("3D view: the axes model %1 cannot be read from %2; the corner axes stay empty")
                            .arg(AxesModelFileName, QString::fromStdString(folder)));
}

void ViewerWidget::buildScene()
{
    m_gridLayout = new QGridLayout(this);
    m_gridLayout->setContentsMargins(1, 1, 1, 1);
    m_gridLayout->setSpacing(5);

    m_mainManipulator = new MCManipulator(this);
    m_mainManipulator->setFramingSource([widget = QPointer<ViewerWidget>(this)] {
        return widget ? widget->shownActorsBox() : osg::BoundingBox();
    });
    osgViewer::View* mainView = m_viewManage->getView(0);
    m_viewer->addView(mainView);
    mainView->setSceneData(m_root.get());
    mainView->setCameraManipulator(m_mainManipulator.get(), true);
    m_gridLayout->addWidget(m_viewManage->getViewWidget(0), 0, 0);

    m_root->addChild(m_actorGroup);
    m_root->addChild(m_floorGroup);

    m_toolkitDraw = std::make_unique<ToolkitDraw>();
    GlobalContext::instance()->setToolkitDraw(m_toolkitDraw.get());
    m_floorGroup->addChild(m_toolkitDraw->createFloor());

    m_hud = new HUDAxis;
    if (m_axesModel)
        m_hud->addChild(osg::clone(m_axesModel.get(), osg::CopyOp::DEEP_COPY_ALL));
    m_hud->setMainCamera(m_viewManage->findView(0)->getCamera());
    m_root->addChild(m_hud);
}

SceneAnimationManager* ViewerWidget::getSceneAnimationManager() const { return m_animationManager.get(); }
osg::ref_ptr<ScenceCallback> ViewerWidget::getScenceCallback() const { return m_scenceCallback; }
MCManipulator* ViewerWidget::getMainManipulator() const { return m_mainManipulator.get(); }
HUDAxis* ViewerWidget::getHUD() const { return m_hud.get(); }
ViewGLWidget* ViewerWidget::getMainViewWidget() const { return m_viewManage->getViewWidget(0); }

void ViewerWidget::addActorNode(ActorModel* model, bool isReplay)
{
    if (!model)
        return;
    osg::ref_ptr<osg::Group> root = model->getRootNode();
    if (!root || m_actorGroup->containsNode(root.get()))
        return;
    m_actorGroup->addChild(root);
    if (isReplay)
        m_replayToShow = model;
    SceneRevision::touch();
}

osg::BoundingBox ViewerWidget::drawnBox(osg::Node& node)
{
    DrawnBounds bounds;
    node.accept(bounds);
    return bounds.getBoundingBox();
}

osg::BoundingBox ViewerWidget::shownActorsBox() const { return drawnBox(*m_actorGroup); }

void ViewerWidget::bringReplayIntoView()
{
    osg::ref_ptr<ActorModel> actor;
    if (!m_replayToShow.lock(actor))
        return;
    const osg::ref_ptr<osg::Group> replayed = actor->getRootNode();
    if (!replayed || !m_actorGroup->containsNode(replayed.get())) {
        m_replayToShow = nullptr;
        return;
    }
    // Drawn in a pose of its take: shown, and posed (before its first pose an actor's outputs
    // hold every segment at the origin).
    const ActorModelCallback* callback = actor->getCallback();
    const std::vector<boneOutput> bones = callback ? callback->getBoneOutputs() : std::vector<boneOutput>();
    const bool posed = !bones.empty() && (bones.front().position[0] != 0.0f || bones.front().position[1] != 0.0f ||
                                          bones.front().position[2] != 0.0f);
    if (replayed->getNodeMask() == 0 || !posed)
        return;
    const osg::BoundingBox box = drawnBox(*replayed);
    if (!box.valid())
        return;
    m_replayToShow = nullptr;
    // Every view goes home, framing the actors shown.
    for (int i = 0; i < 4; ++i) {
        osgViewer::View* view = m_viewManage->findView(i);
        if (auto* camera = view ? dynamic_cast<MCManipulatorBase*>(view->getCameraManipulator()) : nullptr)
            camera->homeFraming(shownActorsBox(), MCManipulatorBase::lensOf(*view));
    }
    requestRedraw();
}

void ViewerWidget::frameShownActors()
{
    if (osgViewer::View* main = m_viewManage->findView(0))
        m_mainManipulator->homeFraming(shownActorsBox(), MCManipulatorBase::lensOf(*main));
    requestRedraw();
}

bool ViewerWidget::renderFrame()
{
    ViewGLWidget* main = getMainViewWidget();
    if (!m_viewer || !main || !main->isValid())
        return false;
    // Read before the frame: a change made while it runs (another pose published) draws again.
    m_drawnRevision = SceneRevision::current();
    m_redrawRequested = false;
    m_viewer->frame();
    bringReplayIntoView();
    m_drawnCameras = currentCameras();
    ++m_framesDrawn;
    return true;
}

bool ViewerWidget::isMinimised() const
{
    const QWidget* top = window();
    return top && top->isMinimized();
}

void ViewerWidget::plotTick()
{
    if (m_scenceCallback)
        emit m_scenceCallback->sigUpdatePlot();
}

void ViewerWidget::updateWithoutDrawing()
{
    // The update traversal places avatars nobody sees; the first frame drawn places them at the
    // newest pose. Only a playing replay needs it: it advances, poses and streams the take there.
    const bool playing = m_animationManager && m_animationManager->isPlaying();
    if (!m_viewer || !playing) {
        plotTick();
        return;
    }
    m_viewer->advance();
    m_viewer->updateTraversal();
    ++m_updatesWithoutDrawing;
}

bool ViewerWidget::onRepaintTick()
{
    const bool minimised = isMinimised();
    const bool changed = sceneChanged();
    // Not painted: the paint asked for at an earlier tick has not come (the window is hidden or
    // unmapped), or the window is minimised (some platforms go on painting it).
    const bool notPainted = m_paintAsked || minimised;
    // Nobody sees the view: tick only to hand the plots their samples (they hold more than a
    // second of them) and to keep the paint asked for; shown again, the paint draws at once without
    // waiting for a tick. A playing replay keeps the full rate: it advances only after more than
    // 10 ms, so 10 ms ticks would halve its stream whenever a tick came a little early.
    const bool playing = m_animationManager && m_animationManager->isPlaying();
    setTickInterval(notPainted && !playing ? HiddenTickMs : 1000 / m_rate);
    if (notPainted)
        updateWithoutDrawing();
    else if (!changed)
        plotTick();
    updateDrawnRate();
    if (!changed || minimised)
        return false;
    // Asked again while the window is not painted, so the paint stays due.
    for (ViewGLWidget* widget : viewWidgets()) {
        widget->setPaintPending(true);
        widget->update();
    }
    m_paintAsked = true;
    return true;
}

std::vector<ViewGLWidget*> ViewerWidget::viewWidgets() const
{
    std::vector<ViewGLWidget*> widgets;
    for (unsigned i = 0; m_viewer && i < m_viewer->getNumViews(); ++i) {
        const osgViewer::View* view = m_viewer->getView(i);
        const osg::Camera* camera = view ? view->getCamera() : nullptr;
        const auto* window = camera ? dynamic_cast<const QtGraphicsWindow*>(camera->getGraphicsContext()) : nullptr;
        if (ViewGLWidget* widget = window ? window->getGLWidget() : nullptr)
            widgets.push_back(widget);
    }
    return widgets;
}

void ViewerWidget::paintFrame(ViewGLWidget* painted)
{
    // One frame for the view widgets a tick asked to paint: the first of them draws it, the others
    // (painted in the same pass) compose their part of it.
    if (painted->isPaintPending() && !m_paintAsked)
        return;
    m_paintAsked = false;
    setTickInterval(1000 / m_rate);
    if (isMinimised() || !sceneChanged())
        return;
    // Its own paint is running: its swap must not ask for another one.
    painted->setPaintPending(true);
    renderFrame();
}

void ViewerWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    requestRedraw();
    for (ViewGLWidget* widget : viewWidgets())
        widget->update();
}

std::vector<ViewerWidget::DrawnCamera> ViewerWidget::currentCameras() const
{
    std::vector<DrawnCamera> cameras;
    for (unsigned i = 0; i < m_viewer->getNumViews(); ++i) {
        const osgViewer::View* view = m_viewer->getView(i);
        const osg::Camera* camera = view ? view->getCamera() : nullptr;
        if (!camera)
            continue;
        DrawnCamera c;
        const osgGA::CameraManipulator* manipulator = view->getCameraManipulator();
        c.view = manipulator ? manipulator->getInverseMatrix() : camera->getViewMatrix();
        c.projection = camera->getProjectionMatrix();
        if (const osg::Viewport* vp = camera->getViewport())
            c.viewport.set(vp->x(), vp->y(), vp->width(), vp->height());
        c.clearColor = camera->getClearColor();
        cameras.push_back(c);
    }
    return cameras;
}

bool ViewerWidget::sceneChanged() const
{
    if (!m_viewer)
        return false;
    if (m_redrawRequested || SceneRevision::current() != m_drawnRevision)
        return true;
    if (m_animationManager && m_animationManager->isPlaying())
        return true;
    for (unsigned i = 0; i < m_viewer->getNumViews(); ++i) {
        const osgViewer::View* view = m_viewer->getView(i);
        const osg::Camera* camera = view ? view->getCamera() : nullptr;
        const auto* window = camera ? dynamic_cast<const osgViewer::GraphicsWindow*>(camera->getGraphicsContext()) : nullptr;
        if (window && window->getEventQueue() && !window->getEventQueue()->empty())
            return true;
    }
    return !(currentCameras() == m_drawnCameras);
}

void ViewerWidget::updateDrawnRate()
{
    const qint64 now = m_rateClock.elapsed();
    if (m_rateWindowStartMs < 0) {
        m_rateWindowStartMs = now;
        m_rateWindowFirstFrame = m_framesDrawn;
        return;
    }
    if (now - m_rateWindowStartMs <= 1000)
        return;
    const quint64 frames = m_framesDrawn - m_rateWindowFirstFrame;
    m_rateWindowStartMs = now;
    m_rateWindowFirstFrame = m_framesDrawn;
    if (GlobalContext* context = GlobalContext::existingInstance())
        context->set3DRefreshRate(static_cast<int>(frames));
}

bool ViewerWidget::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Paint:
        // A view widget is about to be painted (composed into the window): the frame goes first.
        if (auto* widget = qobject_cast<ViewGLWidget*>(watched); widget && isAncestorOf(widget))
            paintFrame(widget);
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
        m_redrawRequested = true;
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void ViewerWidget::setTickInterval(int ms)
{
    if (m_repaintTimer.interval() != ms)
        m_repaintTimer.setInterval(ms);
}

void ViewerWidget::setRepaintTimerActive(bool active)
{
    if (active)
        m_repaintTimer.start(1000 / m_rate);
    else
        m_repaintTimer.stop();
}

void ViewerWidget::onChangeView(int count)
{
    if (count == 1)
        m_viewManage->setSingleView();
    else if (count == 4)
        m_viewManage->setFourViews();
}

void ViewerWidget::onChangeView() { onChangeView(1); }

void ViewerWidget::setToolMode(DragMode mode, bool on)
{
    switch (mode) {
    case DragMode::Roll:
        m_mainManipulator->setRollMode(on);
        break;
    case DragMode::Move:
        m_mainManipulator->setMoveMode(on);
        break;
    case DragMode::Scale:
        m_mainManipulator->setScaleMode(on);
        break;
    }
}

void ViewerWidget::pressTool(DragMode mode, QMouseEvent* event)
{
    // The cursor hides at the press point while the button is held (one override, taken back on
    // release); a held flag, not the point's sign, marks the drag, so screens left of or above the
    // primary one work too.
    if (!m_dragHeld)
        QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    m_dragHeld = true;
    m_pressPoint = event ? event->screenPos() : QCursor::pos();
    setToolMode(mode, true);
}

void ViewerWidget::releaseTool(DragMode mode)
{
    setToolMode(mode, false);
    if (!m_dragHeld)
        return;
    QGuiApplication::restoreOverrideCursor();
    QCursor::setPos(static_cast<int>(m_pressPoint.x()), static_cast<int>(m_pressPoint.y()));
    m_pressPoint = QPointF(-1, -1);
    m_dragHeld = false;
}

void ViewerWidget::onButtonRollPressed(QMouseEvent* event) { pressTool(DragMode::Roll, event); }
void ViewerWidget::onButtonRollReleased() { releaseTool(DragMode::Roll); }
void ViewerWidget::onButtonMovePressed(QMouseEvent* event) { pressTool(DragMode::Move, event); }
void ViewerWidget::onButtonMoveReleased() { releaseTool(DragMode::Move); }
void ViewerWidget::onButtonScalePressed(QMouseEvent* event) { pressTool(DragMode::Scale, event); }
void ViewerWidget::onButtonScaleReleased() { releaseTool(DragMode::Scale); }

void ViewerWidget::handleMouseMove(QMouseEvent* event)
{
    if (!m_dragHeld || !event)
        return;
    const double dx = event->screenPos().x() - m_pressPoint.x();
    const double dy = event->screenPos().y() - m_pressPoint.y();
    if (dx == 0.0 && dy == 0.0)
        return;  // the move the cursor warp itself produces
    QCursor::setPos(static_cast<int>(m_pressPoint.x()), static_cast<int>(m_pressPoint.y()));
    m_mainManipulator->dragBy(dx / 200.0, -dy / 200.0);
}

void ViewerWidget::onSetFollow(bool on)
{
    // Following starts from home framing the actors shown, so the followed one is in view even
    // before it moves (a paused take sends its place only when a frame is drawn).
    if (on)
        frameShownActors();
    m_mainManipulator->setFollow(on);
}

void ViewerWidget::setCameraFollow(const osg::Vec3f& position) { m_mainManipulator->setFollowTarget(position); }

void ViewerWidget::onExitFullWindow() { emit ExitFullWindowWidget(); }
