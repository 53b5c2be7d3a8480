#pragma once
// The widget that owns the 3D scene and runs its frame loop. It holds a composite viewer (one or
// four views, see MCViewManage) and builds the scene graph of the main view:
//   root (update callbacks: the scene animation manager, then the scene callback)
//     glyph warm-up text (never visible; loads the font's glyphs on the first draw)
//     actor group   one child per actor, live or replayed (addActorNode); shared by every view
//     floor group   the floor of ToolkitDraw; shared by every view
//     HUD           the main view's corner axes
// and the main view's camera manipulator. The secondary views share the actor and floor groups.
//
// Frame loop: frames are drawn only in paint events, so a window that is not on screen draws
// nothing (Qt sends no paint event to a hidden, minimised or unmapped window). A 4 ms timer ticks
// (onRepaintTick) and asks Qt to paint the view widgets when something the views show changed
// since the last frame drawn; the first of their paint events (seen through the event filter,
// before the widget composes its picture into the window) draws a frame of the composite viewer
// (renderFrame: the event traversal (manipulators), one update traversal for every view (the
// animation manager advances a replay, the scene callback signals the plot dock, each actor's
// update callback poses its avatar once per frame number), then the rendering of every view into
// its widget). A change is:
//  - the scene's revision moved (SceneRevision: a published pose, an avatar rebuilt or recoloured,
//    a node shown or hidden, an actor added or removed, the floor changed);
//  - a camera would move (its manipulator's matrix differs from the one last drawn), or a view's
//    projection, viewport or background colour changed;
//  - a view's event queue holds input or a resize;
//  - a replay is playing (its clock advances in the update traversal);
//  - the user clicked, typed or scrolled anywhere in the application, or requestRedraw was called.
// A tick with no change only lets the plot dock take its sample; a paint event with no change
// (the other view widgets of the same pass, an expose) draws nothing either.
//
// While the window is not painted (a paint asked for at an earlier tick has not come, or the
// window is minimised) nothing is drawn and no avatar is placed: while a replay plays, a tick runs
// the update traversal alone (the replay advances, poses and streams the take, the plot dock takes
// its sample); else the plot dock's sample only. The paint asked for stays due, so the window draws
// the newest pose the moment it is on screen again; a widget shown again (restored from minimised)
// asks for its paint at once. Meanwhile the timer ticks every 10 ms (the pose rate: live actors
// change the scene no more often) unless a replay plays, and every 4 ms again from the first
// paint. The frame numbers therefore count the frames drawn and the update traversals run
// without drawing.
//
// The viewer widget installs the camera-follow hook through which every actor's update hands the
// followed position to setCameraFollow, and removes it when it goes. It registers its ToolkitDraw
// in the application context (and clears that entry again when it goes).
//
// Threads: GUI thread only; no other thread touches a node of the scene. The actors' pose threads
// publish their outputs under their own locks; the update callbacks copy them out.

#include <osg/BoundingBox>
#include <osg/Group>
#include <osg/observer_ptr>
#include <osg/ref_ptr>
#include <osgViewer/CompositeViewer>

#include <QElapsedTimer>
#include <QPointF>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class ActorModel;
class HUDAxis;
class MCManipulator;
class MCViewManage;
class QGridLayout;
class QMouseEvent;
class SceneAnimationManager;
class ScenceCallback;
class ToolkitDraw;
class ViewGLWidget;

class ViewerWidget : public QWidget
{
    Q_OBJECT
public:
    /// The samples per pixel of every view come from "View/MultiSamples" of the settings file.
    explicit ViewerWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags(),
                          osgViewer::ViewerBase::ThreadingModel threadingModel =
                              osgViewer::ViewerBase::SingleThreaded);
    ~ViewerWidget() override;

    osg::ref_ptr<osg::Group> getSceneNodeRef() const { return m_root; }
    MCViewManage* getViewManage() const { return m_viewManage.get(); }
    QGridLayout* getGridLayout() const { return m_gridLayout; }
    /// The axes model read at start (null when it could not be read).
    osg::ref_ptr<osg::Node> getAxesModel() const { return m_axesModel; }
    osg::ref_ptr<osg::Group> getActorGroup() const { return m_actorGroup; }
    osg::ref_ptr<osg::Group> getFloorGroup() const { return m_floorGroup; }
    SceneAnimationManager* getSceneAnimationManager() const;
    osg::ref_ptr<ScenceCallback> getScenceCallback() const;
    ToolkitDraw* getToolkitDraw() const { return m_toolkitDraw.get(); }
    MCManipulator* getMainManipulator() const;
    HUDAxis* getHUD() const;
    osgViewer::CompositeViewer* getCompositeViewer() const { return m_viewer.get(); }
    /// The main view's widget.
    ViewGLWidget* getMainViewWidget() const;
    /// Samples per pixel of the views (0: none).
    int multiSamples() const { return m_samples; }

    /// Adds an actor's root node to the actor group, shown in every view; live (false) and replayed
    /// (true) actors go to the same group. An actor already in the group is not added twice. A
    /// replayed actor is brought into view once it is first drawn in a pose of its take (its pelvis
    /// no longer at the origin, where an actor stands before its first pose): every view goes home,
    /// framing the actors shown, as the space bar does.
    void addActorNode(ActorModel* model, bool isReplay);
    /// The box of what the actors shown draw (their bones and joints; not their name labels nor
    /// their centre-of-mass markers, which keep a size on screen). Invalid while none is drawn.
    osg::BoundingBox shownActorsBox() const;
    /// The box of what one node draws, in the same way.
    static osg::BoundingBox drawnBox(osg::Node& node);
    /// The main camera goes home, framing the actors shown (what the space bar does in it).
    void frameShownActors();

    /// One frame of every view, whether or not anything changed. False, drawing nothing, while the
    /// main view has no OpenGL context yet (not shown).
    bool renderFrame();
    /// One tick of the repaint timer (see above): asks for a paint event when something changed
    /// since the last frame drawn, and runs the scene without drawing while the window is not
    /// painted. True when it asked for a paint.
    bool onRepaintTick();
    /// The next tick draws a frame.
    void requestRedraw() { m_redrawRequested = true; }
    /// Frames drawn since the widget was made.
    quint64 framesDrawn() const { return m_framesDrawn; }
    /// Update traversals run without drawing (the window not painted) since the widget was made.
    quint64 updatesWithoutDrawing() const { return m_updatesWithoutDrawing; }
    /// Starts or stops the repaint timer (it runs from construction; tests drive frames themselves).
    void setRepaintTimerActive(bool active);
    int rate() const { return m_rate; }
    /// The repaint timer's interval now: 1000 / rate() while the window is painted or a replay
    /// plays, HiddenTickMs while neither.
    int tickIntervalMs() const { return m_repaintTimer.interval(); }
    static constexpr int HiddenTickMs = 100;

    /// True while a press-and-drag tool button is held.
    bool isDragHeld() const { return m_dragHeld; }

public slots:
    /// 1: single view; 4: four views; any other count: nothing.
    void onChangeView(int count);
    void onChangeView();
    void onButtonRollPressed(QMouseEvent* event);
    void onButtonRollReleased();
    void onButtonMovePressed(QMouseEvent* event);
    void onButtonMoveReleased();
    void onButtonScalePressed(QMouseEvent* event);
    void onButtonScaleReleased();
    /// One drag step of the held tool button: the cursor goes back to the press point and the main
    /// manipulator gets 1/200 of the offset (vertical sign reversed).
    void handleMouseMove(QMouseEvent* event);
    /// On: the main camera goes home framing the actors shown, then follows; off: it stays.
    void onSetFollow(bool on);
    /// The followed actor's position (used only while following is on).
    void setCameraFollow(const osg::Vec3f& position);
    void onExitFullWindow();

signals:
    void ExitFullWindowWidget();

protected:
    /// Also sees the paint events of the view widgets (paintFrame).
    bool eventFilter(QObject* watched, QEvent* event) override;
    /// Shown again (restored from minimised): a frame at once.
    void showEvent(QShowEvent* event) override;

private:
    // What a view showed in the last frame drawn.
    struct DrawnCamera
    {
        osg::Matrixd view;
        osg::Matrixd projection;
        osg::Vec4d viewport;
        osg::Vec4 clearColor;
        bool operator==(const DrawnCamera& o) const
        {
            return view == o.view && projection == o.projection && viewport == o.viewport &&
                   clearColor == o.clearColor;
        }
    };
    bool sceneChanged() const;
    bool isMinimised() const;
    /// The widgets of the views the viewer has.
    std::vector<ViewGLWidget*> viewWidgets() const;
    /// A view widget's paint event is coming: draws a frame when something changed since the last
    /// one (never while minimised).
    void paintFrame(ViewGLWidget* painted);
    /// What a frame does except the drawing (see above).
    void updateWithoutDrawing();
    void plotTick();
    /// Sets the repaint timer's interval (a change only: setting it restarts a running timer).
    void setTickInterval(int ms);
    std::vector<DrawnCamera> currentCameras() const;
    void updateDrawnRate();

    enum class DragMode { Roll, Move, Scale };
    void pressTool(DragMode mode, QMouseEvent* event);
    void releaseTool(DragMode mode);
    void setToolMode(DragMode mode, bool on);
    void buildScene();
    void readAxesModel();
    /// After a frame: the replayed actor waiting to be brought into view, once it is drawn.
    void bringReplayIntoView();

    osg::ref_ptr<osgViewer::CompositeViewer> m_viewer;
    QTimer m_repaintTimer;
    int m_rate = 250;
    bool m_redrawRequested = false;
    bool m_paintAsked = false;  // a view widget's paint asked for and not come yet
    quint64 m_framesDrawn = 0;
    quint64 m_updatesWithoutDrawing = 0;
    std::uint64_t m_drawnRevision = 0;
    std::vector<DrawnCamera> m_drawnCameras;
    qint64 m_rateWindowStartMs = -1;
    quint64 m_rateWindowFirstFrame = 0;
    QElapsedTimer m_rateClock;
    int m_samples = 0;
    QPointF m_pressPoint{-1, -1};
    bool m_dragHeld = false;
    osg::ref_ptr<SceneAnimationManager> m_animationManager;
    osg::ref_ptr<osg::Group> m_root;
    osg::ref_ptr<osg::Group> m_actorGroup;
    osg::ref_ptr<osg::Group> m_floorGroup;
    osg::ref_ptr<ScenceCallback> m_scenceCallback;
    osg::ref_ptr<osg::Node> m_axesModel;
    osg::ref_ptr<HUDAxis> m_hud;
    std::unique_ptr<MCViewManage> m_viewManage;
    QGridLayout* m_gridLayout = nullptr;
    osg::ref_ptr<MCManipulator> m_mainManipulator;
    osg::observer_ptr<ActorModel> m_replayToShow;
    std::unique_ptr<ToolkitDraw> m_toolkitDraw;
};
