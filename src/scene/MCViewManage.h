#pragma once
// Makes and unmakes the views of the central 3D widget: one view (the main view, index 0) or four
// in a two-by-two grid. Views and their widgets are named by the view names table:
//   0 "LEFTUP_VIEW" (0, 0), the main view; 1 "RIGHTUP_VIEW" (0, 1), front; 2 "LEFTDOWN_VIEW" (1, 0),
//   top; 3 "RIGHTDOWN_VIEW" (1, 1), side.
// Each view gets an OpenGL widget with its graphics window, a camera (clear colour from the
// scene-colour file, alpha 0.8; perspective 30 degrees vertical, near 1, far 10000) and a frame
// statistics handler that no key toggles ("s" is the camera manipulator's). A secondary view shares the host's actor and floor groups under a root of its
// own with its own corner axes and manipulator.
//
// Four views: the three secondary views are built at once and the creation flag set; their widgets
// (with their graphics windows) are made and placed in the grid by the creation check, a 10 ms
// timer of the GUI thread's event loop started with the request, at its first event.
// Going back to one view drops a placement still pending, releases each secondary view's OpenGL
// objects in its own context, then removes the view from the viewer and deletes its widget. A
// second request for four views while four are shown is ignored. View 0 and its widget are never
// removed.
//
// GUI thread only. The host (the viewer widget) owns this object and outlives it.

#include <osg/ref_ptr>
#include <osgViewer/View>

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <string>
#include <vector>

class QtGraphicsWindow;
class ViewGLWidget;
class ViewerWidget;

class MCViewManage : public QObject
{
    Q_OBJECT
public:
    explicit MCViewManage(ViewerWidget* host);
    ~MCViewManage() override;

    /// The view of that index; null for an index outside 0..3 or a view not made yet.
    osgViewer::View* findView(int index) const;
    /// The same, making the view when it is missing (null only for an index outside 0..3).
    osgViewer::View* getView(int index);
    /// The view's widget, made (with its graphics window and camera set-up) on the first request;
    /// null for an index outside 0..3.
    ViewGLWidget* getViewWidget(int index);
    /// A graphics window of that name and size; its widget (with the samples of the global
    /// display settings) is made with it.
    QtGraphicsWindow* createGraphicsWindow(int x, int y, int width, int height, const std::string& name,
                                           bool windowDecoration);
    /// Builds secondary view 1, 2 or 3 (scene, corner axes, manipulator) and adds it to the viewer.
    void createOtherView(int index);
    /// Removes secondary view 1, 2 or 3 (its OpenGL objects released first); its widget leaves the
    /// widget list (setSingleView deletes it).
    void removeOtherView(int index);
    void setSingleView();
    void setFourViews();
    /// Puts the widgets of views 1, 2 and 3 into the host's grid at (0, 1), (1, 0), (1, 1).
    void placeOtherViewWidgets();
    bool isFourViews() const;
    /// Releases every view's OpenGL objects and removes every view from the viewer (the host goes).
    void releaseAll();
    /// 1 once the secondary views of the last four-view request are built, 0 while they are built
    /// (and before any request).
    int creationFlag() const { return m_createFlag; }
    const QTimer& creationCheckTimer() const { return m_createCheckTimer; }

public slots:
    /// The creation check: once the secondary views are built, stops its timer and places their
    /// widgets; before that it waits for the next timer event.
    void checkOtherViewIsCreated();
    /// The main view's background (r, g, b on 0-255, alpha 1).
    void slotResetBackgroundFloorColor(int r, int g, int b);

private:
    ViewGLWidget* findWidget(const QString& name) const;

    ViewerWidget* m_host;
    std::vector<osg::ref_ptr<osgViewer::View>> m_views;
    std::vector<QPointer<ViewGLWidget>> m_widgets;
    QTimer m_createCheckTimer;  // the creation check's timer, 10 ms while a placement is pending
    int m_createFlag = 0;
};
