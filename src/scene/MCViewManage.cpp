/*
 * Builds the views of the central widget on demand and takes them down again. A view is found by
 * name in m_views and its widget by object name in m_widgets, so the name table ties the two lists
 * together. Asking for a widget also makes its view, graphics window and camera set-up when they
 * are missing. The secondary views get their scene and manipulator at once but their widgets only
 * from the timer, and the way back runs through removeOtherView before the grid is emptied.
 */
#include "scene/MCViewManage.h"

#include "core/tables/Vocabularies.h"
#include "scene/HUDAxis.h"
#include "scene/MCManipulator.h"
#include "scene/SceneColors.h"
#include "scene/ViewGLWidget.h"
#include "scene/ViewerWidget.h"

#include <osg/DisplaySettings>
#include <osgViewer/CompositeViewer>
#include <osgViewer/ViewerEventHandlers>

#include <QGridLayout>
#include <QPointer>

#include <algorithm>

namespace {
// Guards the subscripts into ViewportNames: 0 and 3 pass, -1 and 4 do not.
bool validIndex(int index) { return index >= 0 && index < 4; }
// A key code no key event carries.
constexpr int NoStatsKey = -1;
}  // namespace

MCViewManage::MCViewManage(ViewerWidget* host) : m_host(host)
{
    connect(&m_createCheckTimer, &QTimer::timeout, this, &MCViewManage::checkOtherViewIsCreated);
}

MCViewManage::~MCViewManage() = default;

// The pointer is borrowed: m_views holds the reference, so do not keep it past removeOtherView or
// releaseAll.
osgViewer::View* MCViewManage::findView(int index) const
{
    if (!validIndex(index))
        return nullptr;
    for (const auto& view : m_views)
        if (view->getName() == ViewportNames[index])
            return view.get();
    return nullptr;
}

osgViewer::View* MCViewManage::getView(int index)
{
    if (!validIndex(index))
        return nullptr;
    if (osgViewer::View* view = findView(index))
        return view;
    osg::ref_ptr<osgViewer::View> view = new osgViewer::View;
    // The statistics handler sees a key before the camera manipulator does; "s" is the
    // manipulator's (it swallows it), so no key shows the statistics overlay.
    osg::ref_ptr<osgViewer::StatsHandler> stats = new osgViewer::StatsHandler;
    stats->setKeyEventTogglesOnScreenStats(NoStatsKey);
    view->addEventHandler(stats);
    view->setName(ViewportNames[index]);
    // The list's own reference keeps the view alive once the local one goes out of scope, which is
    // why a plain pointer can be returned.
    m_views.push_back(view);
    return view.get();
}

ViewGLWidget* MCViewManage::findWidget(const QString& name) const
{
    // The entries are QPointers, which turn null when Qt deletes the widget, so each is tested
    // before its name is read.
    for (const auto& widget : m_widgets)
        if (widget && widget->objectName() == name)
            return widget.data();
    return nullptr;
}

QtGraphicsWindow* MCViewManage::createGraphicsWindow(int x, int y, int width, int height, const std::string& name,
                                                     bool windowDecoration)
{
    osg::DisplaySettings* ds = osg::DisplaySettings::instance().get();
    osg::ref_ptr<osg::GraphicsContext::Traits> traits = new osg::GraphicsContext::Traits;
    traits->windowName = name;
    traits->windowDecoration = windowDecoration;
    traits->x = x;
    traits->y = y;
    traits->width = width;
    traits->height = height;
    traits->doubleBuffer = true;
    traits->alpha = ds->getMinimumNumAlphaBits();
    traits->stencil = ds->getMinimumNumStencilBits();
    traits->sampleBuffers = ds->getMultiSamples();
    traits->samples = ds->getNumMultiSamples();
    osg::ref_ptr<QtGraphicsWindow> window = new QtGraphicsWindow(traits.get());
    // The widget holds the window; the caller keeps it through the widget or the camera.
    new ViewGLWidget(window.get(), static_cast<int>(traits->samples), m_host);
    // release() gives up the local reference without deleting the window; a caller should take its
    // own ref_ptr, as getViewWidget does.
    return window.release();
}

ViewGLWidget* MCViewManage::getViewWidget(int index)
{
    if (!validIndex(index))
        return nullptr;
    const QString name = QString::fromStdString(ViewportNames[index]);
    if (ViewGLWidget* widget = findWidget(name))
        return widget;

    osgViewer::View* view = getView(index);
    osg::ref_ptr<QtGraphicsWindow> window = createGraphicsWindow(0, 0, 100, 100, ViewportNames[index], false);
    osg::Camera* camera = view->getCamera();
    camera->setGraphicsContext(window.get());

    const SceneRgb bg = SceneColors::readBackground();
    camera->setClearColor(osg::Vec4(bg.r / 255.0f, bg.g / 255.0f, bg.b / 255.0f, 0.8f));
    const osg::GraphicsContext::Traits* traits = window->getTraits();
    camera->setViewport(new osg::Viewport(0, 0, traits->width, traits->height));
    // The cast keeps the aspect ratio from being an integer division: 150 by 100 gives 1.5, not 1.
    // The 100 by 100 window made above starts at 1.0.
    camera->setProjectionMatrixAsPerspective(30.0, static_cast<double>(traits->width) / traits->height, 1.0,
                                             10000.0);

    ViewGLWidget* widget = window->getGLWidget();
    widget->setAttribute(Qt::WA_AcceptTouchEvents);
    widget->setObjectName(name);
    // Stored once it carries its name, so the next call finds it in findWidget and builds no
    // second window for the same view.
    m_widgets.push_back(widget);
    return widget;
}

void MCViewManage::createOtherView(int index)
{
    if (index < 1 || index > 3)
        return;
    osg::ref_ptr<MCManipulatorForNoMainView> manipulator = new MCManipulatorForNoMainView(index, m_host);
    // The lambda watches the host through a QPointer, since the manipulator may outlive it; with
    // the host gone it returns an invalid box, which frames nothing.
    manipulator->setFramingSource([host = QPointer<ViewerWidget>(m_host)] {
        return host ? host->shownActorsBox() : osg::BoundingBox();
    });
    osgViewer::View* view = getView(index);
    m_host->getCompositeViewer()->addView(view);

    osg::ref_ptr<osg::Group> scene = new osg::Group;
    scene->addChild(m_host->getActorGroup());
    scene->addChild(m_host->getFloorGroup());
    osg::ref_ptr<HUDAxis> hud = new HUDAxis;
    // Each view gets a deep copy of the axes, so changing one view's axes leaves the model and the
    // other views alone. Without a model the HUD is added empty.
    if (osg::ref_ptr<osg::Node> axes = m_host->getAxesModel())
        hud->addChild(osg::clone(axes.get(), osg::CopyOp::DEEP_COPY_ALL));
    hud->setMainCamera(view->getCamera());
    scene->addChild(hud);

    view->setSceneData(scene);
    // Comes after setSceneData: the manipulator then has its node, and the reset asked for by true
    // can go home and frame the actors. Without a node home does nothing.
    view->setCameraManipulator(manipulator, true);
}

void MCViewManage::removeOtherView(int index)
{
    if (!validIndex(index))
        return;
    const QString name = QString::fromStdString(ViewportNames[index]);
    ViewGLWidget* widget = index == 0 ? nullptr : findWidget(name);
    // The view's OpenGL objects go in the view's own context, while the widget still has it.
    if (widget)
        widget->releaseGLResources();
    if (osgViewer::View* view = findView(index)) {
        osgViewer::CompositeViewer* viewer = m_host->getCompositeViewer();
        // Focus is dropped before the view leaves, so the viewer does not go on naming a removed
        // view's camera as the focused one.
        if (viewer->getViewWithFocus() == view)
            viewer->setCameraWithFocus(nullptr);
        viewer->removeView(view);
        m_views.erase(std::remove_if(m_views.begin(), m_views.end(),
                                     [view](const osg::ref_ptr<osgViewer::View>& v) { return v.get() == view; }),
                      m_views.end());
    }
    if (index == 0)
        return;
    auto it = std::find_if(m_widgets.begin(), m_widgets.end(),
                           [&name](const QPointer<ViewGLWidget>& w) { return w && w->objectName() == name; });
    // Only the list entry goes here. Since the old widget is deleted later, dropping the entry now
    // makes the next getViewWidget build a new one instead of finding the dying one.
    if (it != m_widgets.end())
        m_widgets.erase(it);
}

void MCViewManage::setSingleView()
{
    m_createCheckTimer.stop();  // the views whose widgets it would place go now
    for (int i = 1; i <= 3; ++i)
        removeOtherView(i);
    QGridLayout* grid = m_host->getGridLayout();
    const QString mainName = QString::fromStdString(ViewportNames[0]);
    int i = 0;
    // Taking an item moves the later ones down, so i advances only past the main widget. With the
    // main widget first and three others, i stops at 1 and takeAt(1) runs three times, until one
    // item is left.
    while (grid->count() >= 2 && i < grid->count()) {
        QWidget* widget = grid->itemAt(i)->widget();
        if (widget && widget->objectName() == mainName) {
            ++i;
            continue;
        }
        // This deletes the layout item, not the widget in it; the widget is hidden at once and
        // deleted when control is back in the event loop.
        delete grid->takeAt(i);
        if (widget) {
            widget->hide();
            widget->deleteLater();
        }
    }
}

// Asks about views, not widgets, so it is already true while the placement is pending and a second
// request in that time is ignored.
bool MCViewManage::isFourViews() const { return findView(1) && findView(2) && findView(3); }

void MCViewManage::setFourViews()
{
    if (isFourViews())
        return;
    m_createFlag = 0;
    // Starting the timer before the views exist is harmless: its event needs the event loop, and a
    // check that finds the flag at 0 leaves the timer repeating.
    m_createCheckTimer.start(10);
    for (int i = 1; i <= 3; ++i)
        createOtherView(i);
    m_createFlag = 1;
}

void MCViewManage::checkOtherViewIsCreated()
{
    if (m_createFlag == 0)
        return;
    m_createFlag = 1;
    m_createCheckTimer.stop();
    placeOtherViewWidgets();
}

// The widgets are made here by getViewWidget, which finds the views createOtherView left in
// m_views and gives their cameras a graphics context for the first time.
void MCViewManage::placeOtherViewWidgets()
{
    QGridLayout* grid = m_host->getGridLayout();
    grid->addWidget(getViewWidget(1), 0, 1);
    grid->addWidget(getViewWidget(2), 1, 0);
    grid->addWidget(getViewWidget(3), 1, 1);
}

void MCViewManage::releaseAll()
{
    m_createCheckTimer.stop();
    // Runs before the views leave the viewer, while the widgets still have their contexts. The
    // widgets are not deleted here.
    for (const auto& widget : m_widgets)
        if (widget)
            widget->releaseGLResources();
    osgViewer::CompositeViewer* viewer = m_host->getCompositeViewer();
    if (viewer) {
        viewer->setCameraWithFocus(nullptr);
        for (const auto& view : m_views)
            viewer->removeView(view.get());
    }
    m_views.clear();
}

void MCViewManage::slotResetBackgroundFloorColor(int r, int g, int b)
{
    // Only view 0 changes colour; the secondary cameras keep what they read from the colour file
    // when their widgets were made.
    if (osgViewer::View* view = getView(0))
        view->getCamera()->setClearColor(osg::Vec4(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f));
}
