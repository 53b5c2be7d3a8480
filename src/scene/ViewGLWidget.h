#pragma once
// One 3D view's OpenGL surface: a QOpenGLWidget paired with the viewer's graphics window
// (QtGraphicsWindow) through which the composite viewer renders into it.
//
// Rendering: the viewer renders outside paintGL (in the paint event of a view widget, before
// paintGL, see ViewerWidget). Its frame makes the graphics window current, which makes the
// widget's context current and hands the widget's framebuffer object to the scene library as the
// default framebuffer; the view is drawn there; "swapping" asks the widget for a paint unless one
// is pending already (setPaintPending), and Qt composes the framebuffer into the window when it
// paints the widget. paintGL draws nothing, and the update behaviour is PartialUpdate, so the drawn
// picture stays until the next frame (grabFramebuffer returns it).
//
// Input: mouse, wheel, key and resize events go into the graphics window's event queue, positions
// and sizes in device pixels with y pointing down; buttons 1 left, 2 middle, 3 right; the wheel as
// scroll up/down/left/right; each held modifier sets both its left and its right bit. Mouse
// tracking is on, so moving over a view gives it the viewer's focus (wheel and keys go there).
//
// Context lifetime: the graphics window is valid while the widget has a context and an OSG state.
// Before Qt destroys the context (widget destroyed, or a new top-level window without shared
// contexts), the OSG objects of that context are released in it and its context id given back; a
// later context gets a fresh OSG state with a new id. The application sets
// Qt::AA_ShareOpenGLContexts, so moving a view into a full-screen window keeps its context.
//
// GUI thread only. The widget holds the graphics window by reference; the graphics window watches
// the widget (a guarded pointer), so either may go first.

#include <osgViewer/GraphicsWindow>

#include <QOpenGLWidget>
#include <QPointer>

class ViewGLWidget;

class QtGraphicsWindow : public osgViewer::GraphicsWindow
{
public:
    /// The traits give the name, size and buffer wishes; the widget is attached afterwards.
    explicit QtGraphicsWindow(osg::GraphicsContext::Traits* traits);

    ViewGLWidget* getGLWidget() const { return m_widget.data(); }

    bool valid() const override;
    bool realizeImplementation() override;
    bool isRealizedImplementation() const override { return m_realized; }
    void closeImplementation() override;
    bool makeCurrentImplementation() override;
    bool makeContextCurrentImplementation(osg::GraphicsContext* readContext) override;
    bool releaseContextImplementation() override;
    void swapBuffersImplementation() override;
    void requestRedraw() override;
    bool setWindowRectangleImplementation(int x, int y, int width, int height) override;
    bool setWindowDecorationImplementation(bool flag) override;
    void setWindowName(const std::string& name) override;
    void grabFocus() override;
    void grabFocusIfPointerInWindow() override;
    void raiseWindow() override;
    void useCursor(bool cursorOn) override;
    void setCursor(MouseCursor cursor) override;

protected:
    ~QtGraphicsWindow() override;

private:
    friend class ViewGLWidget;
    void attach(ViewGLWidget* widget) { m_widget = widget; }
    /// A context is ready: gives the window an OSG state when it has none (the first context, or
    /// one after a context went).
    void contextReady();
    /// The widget's context is about to go: releases the OSG objects of that context while it can
    /// still be made current, then drops the state and its context id.
    void contextGoing();

    QPointer<ViewGLWidget> m_widget;
    bool m_realized = false;
};

class ViewGLWidget : public QOpenGLWidget
{
    Q_OBJECT
public:
    /// `samples`: samples per pixel of the widget's framebuffer (0: no multisampling).
    ViewGLWidget(QtGraphicsWindow* window, int samples, QWidget* parent = nullptr);
    ~ViewGLWidget() override;

    QtGraphicsWindow* getGraphicsWindow() const { return m_window.get(); }
    /// Marks a paint of the widget as coming (asked for with update(), or running now): a swap then
    /// asks for no other one. The widget's paint event clears the mark.
    void setPaintPending(bool pending) { m_paintPending = pending; }
    bool isPaintPending() const { return m_paintPending; }
    /// Releases the OSG objects of the current context now (the widget is about to go).
    void releaseGLResources();

    /// Key code of the scene library for a Qt key event (its text for printable keys).
    static int osgKey(int qtKey, const QString& text);
    /// Modifier bits of the scene library for Qt modifiers (both the left and the right bit).
    static unsigned osgModifiers(Qt::KeyboardModifiers modifiers);
    /// Mouse button number of the scene library: 1 left, 2 middle, 3 right, 0 other.
    static unsigned osgButton(Qt::MouseButton button);

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void paintEvent(QPaintEvent* event) override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void syncSize();
    void mouseButtonEvent(QMouseEvent* event);
    void setModifiers(Qt::KeyboardModifiers modifiers);
    float deviceX(double x) const;
    float deviceY(double y) const;

    osg::ref_ptr<QtGraphicsWindow> m_window;
    QMetaObject::Connection m_contextConnection;
    bool m_paintPending = false;
};
