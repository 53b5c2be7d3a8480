/*
 * Lets OpenSceneGraph render into a Qt OpenGL widget and feeds Qt's input to the viewer's event
 * queue. The widget supplies the context and framebuffer; the graphics window holds the OSG state
 * and passes make-current, release and redraw requests on to the widget. The state is made with
 * the window, dropped when the Qt context goes away and made afresh by the next initializeGL().
 * Sizes and mouse positions are both converted to device pixels, so they stay on one scale. The
 * window checks for its widget before using it, because the widget detaches itself when destroyed.
 */
#include "scene/ViewGLWidget.h"

#include <osg/State>
#include <osgGA/EventQueue>
#include <osgGA/GUIEventAdapter>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QWheelEvent>

namespace {
using osgGA::GUIEventAdapter;
}  // namespace

// ---- graphics window ----

QtGraphicsWindow::QtGraphicsWindow(osg::GraphicsContext::Traits* traits)
{
    // The traits must be set first, because the event queue takes its window rectangle from them.
    _traits = traits;
    contextReady();
    getEventQueue()->syncWindowRectangleWithGraphicsContext();
}

QtGraphicsWindow::~QtGraphicsWindow() = default;

void QtGraphicsWindow::contextReady()
{
    // An existing state is kept, so repeated calls do not use up further context ids.
    if (getState())
        return;
    setState(new osg::State);
    getState()->setGraphicsContext(this);
    getState()->setContextID(osg::GraphicsContext::createNewContextID());
    // False when called from the constructor, as no widget is attached yet.
    m_realized = m_widget && m_widget->isValid();
}

void QtGraphicsWindow::contextGoing()
{
    // Makes a second call harmless: both the context's signal and the widget's destructor can lead
    // here.
    if (!getState())
        return;
    // Releases every OSG object of this context in the context (made current through the widget
    // while it still can be), gives the context id back and drops the state.
    close(true);
}

bool QtGraphicsWindow::valid() const
{
    return m_widget && m_widget->isValid() && getState() != nullptr;
}

// Qt creates the context, so there is nothing to open here and only the flag changes.
bool QtGraphicsWindow::realizeImplementation()
{
    m_realized = true;
    return true;
}

void QtGraphicsWindow::closeImplementation() { m_realized = false; }

bool QtGraphicsWindow::makeCurrentImplementation()
{
    ViewGLWidget* widget = m_widget.data();
    if (!widget || !widget->isValid())
        return false;
    widget->makeCurrent();
    // makeCurrent() returns nothing, so success is checked by comparing contexts; OSG must not
    // issue GL calls into another one.
    if (QOpenGLContext::currentContext() != widget->context())
        return false;
    // QOpenGLWidget draws into its own framebuffer object, not framebuffer 0, and recreates it on
    // a resize, so the id is read again each time.
    setDefaultFboId(widget->defaultFramebufferObject());
    return true;
}

// The separate read context is ignored; the widget's context serves for both drawing and reading.
bool QtGraphicsWindow::makeContextCurrentImplementation(osg::GraphicsContext*)
{
    return makeCurrentImplementation();
}

bool QtGraphicsWindow::releaseContextImplementation()
{
    if (m_widget && m_widget->isValid())
        m_widget->doneCurrent();
    // Also true without a usable widget, as there is then nothing to release.
    return true;
}

void QtGraphicsWindow::swapBuffersImplementation()
{
    // Qt composes the widget's framebuffer into the window on its next paint.
    if (m_widget && !m_widget->isPaintPending())
        m_widget->update();
}

void QtGraphicsWindow::requestRedraw()
{
    if (m_widget)
        m_widget->update();
}

bool QtGraphicsWindow::setWindowRectangleImplementation(int, int, int, int)
{
    return false;  // the layout places the widget
}

bool QtGraphicsWindow::setWindowDecorationImplementation(bool) { return false; }
void QtGraphicsWindow::setWindowName(const std::string& name)
{
    if (_traits)
        _traits->windowName = name;
}
void QtGraphicsWindow::grabFocus()
{
    if (m_widget)
        m_widget->setFocus(Qt::OtherFocusReason);
}
void QtGraphicsWindow::grabFocusIfPointerInWindow()
{
    if (m_widget && m_widget->underMouse())
        m_widget->setFocus(Qt::OtherFocusReason);
}
void QtGraphicsWindow::raiseWindow()
{
    if (m_widget)
        m_widget->raise();
}
void QtGraphicsWindow::useCursor(bool cursorOn) { setCursor(cursorOn ? InheritCursor : NoCursor); }
// Only hiding is honoured: NoCursor blanks the pointer, and every other shape returns the widget
// to the cursor it inherits.
void QtGraphicsWindow::setCursor(MouseCursor cursor)
{
    if (!m_widget)
        return;
    if (cursor == NoCursor)
        m_widget->setCursor(Qt::BlankCursor);
    else
        m_widget->unsetCursor();
}

// ---- widget ----

ViewGLWidget::ViewGLWidget(QtGraphicsWindow* window, int samples, QWidget* parent)
    : QOpenGLWidget(parent), m_window(window)
{
    // Keeps the framebuffer's contents between paints. The viewer draws outside paintGL(), and the
    // default behaviour could discard that image before Qt composes it.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    // Without tracking, Qt reports moves only while a button is held.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Starts from the application's default format to keep its depth and stencil sizes, and must
    // be set before Qt creates the context. A negative sample count becomes 0.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSamples(samples > 0 ? samples : 0);
    setFormat(format);
    m_window->attach(this);
}

ViewGLWidget::~ViewGLWidget()
{
    // The base class destroys the context after this class's members are gone, so the handler that
    // uses m_window must be disconnected first.
    QObject::disconnect(m_contextConnection);
    // Must come before detaching, because the window needs the widget to make the context current
    // while it frees its objects.
    releaseGLResources();
    m_window->attach(nullptr);
}

void ViewGLWidget::releaseGLResources() { m_window->contextGoing(); }

void ViewGLWidget::initializeGL()
{
    // Qt calls this again for each new context, so the connection to the previous one is dropped
    // first.
    QObject::disconnect(m_contextConnection);
    m_window->contextReady();
    // Needed even after contextReady(), which returns early on the first run because the
    // constructor already made the state, leaving the realized flag false.
    m_window->realizeImplementation();
    m_contextConnection =
        connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this]() { m_window->contextGoing(); });
    syncSize();
}

void ViewGLWidget::resizeGL(int, int) { syncSize(); }

void ViewGLWidget::paintGL()
{
    // The viewer has drawn into the framebuffer already (see the header).
}

void ViewGLWidget::paintEvent(QPaintEvent* event)
{
    // Cleared before the base class paints, so a swap from here on can request another update.
    m_paintPending = false;
    QOpenGLWidget::paintEvent(event);
}

void ViewGLWidget::syncSize()
{
    // Qt sizes are logical: a width of 801 at a ratio of 1.5 gives 1201.5, rounded to 1202 device
    // pixels.
    const int w = qRound(width() * devicePixelRatioF());
    const int h = qRound(height() * devicePixelRatioF());
    // An empty widget keeps the last size, which spares the cameras a zero-sized viewport.
    if (w <= 0 || h <= 0)
        return;
    const osg::GraphicsContext::Traits* traits = m_window->getTraits();
    // resized() adjusts the cameras' viewports, so it runs only on a real change; the resize event
    // below is queued every time.
    if (!traits || traits->width != w || traits->height != h || traits->x != 0 || traits->y != 0)
        m_window->resized(0, 0, w, h);
    m_window->getEventQueue()->windowResize(0, 0, w, h);
}

// Applies the same ratio as syncSize() but without rounding; y keeps Qt's downward direction.
float ViewGLWidget::deviceX(double x) const { return static_cast<float>(x * devicePixelRatioF()); }
float ViewGLWidget::deviceY(double y) const { return static_cast<float>(y * devicePixelRatioF()); }

// Call before queuing an event: the queue copies its current state, modifier mask included, into
// each new event.
void ViewGLWidget::setModifiers(Qt::KeyboardModifiers modifiers)
{
    m_window->getEventQueue()->getCurrentEventState()->setModKeyMask(osgModifiers(modifiers));
}

// Qt's flags do not tell left from right, so both bits are set; Ctrl+Shift gives four bits.
unsigned ViewGLWidget::osgModifiers(Qt::KeyboardModifiers modifiers)
{
    unsigned mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= GUIEventAdapter::MODKEY_LEFT_SHIFT | GUIEventAdapter::MODKEY_RIGHT_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= GUIEventAdapter::MODKEY_LEFT_CTRL | GUIEventAdapter::MODKEY_RIGHT_CTRL;
    if (modifiers & Qt::AltModifier)
        mask |= GUIEventAdapter::MODKEY_LEFT_ALT | GUIEventAdapter::MODKEY_RIGHT_ALT;
    if (modifiers & Qt::MetaModifier)
        mask |= GUIEventAdapter::MODKEY_LEFT_META | GUIEventAdapter::MODKEY_RIGHT_META;
    return mask;
}

// Gives osgGA's button numbers, 1 left, 2 middle, 3 right; 0 marks a button the caller drops.
unsigned ViewGLWidget::osgButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::MiddleButton:
        return 2;
    case Qt::RightButton:
        return 3;
    default:
        return 0;
    }
}

// Tries the named keys, the function keys, the typed text and the bare key code, in that order. 0
// means no match, and the callers then queue nothing.
int ViewGLWidget::osgKey(int qtKey, const QString& text)
{
    struct Pair
    {
        int qt;
        int osg;
    };
    static const Pair specials[] = {
        {Qt::Key_Escape, GUIEventAdapter::KEY_Escape},     {Qt::Key_Space, GUIEventAdapter::KEY_Space},
        {Qt::Key_Return, GUIEventAdapter::KEY_Return},     {Qt::Key_Enter, GUIEventAdapter::KEY_KP_Enter},
        {Qt::Key_Tab, GUIEventAdapter::KEY_Tab},           {Qt::Key_Backspace, GUIEventAdapter::KEY_BackSpace},
        {Qt::Key_Delete, GUIEventAdapter::KEY_Delete},     {Qt::Key_Insert, GUIEventAdapter::KEY_Insert},
        {Qt::Key_Home, GUIEventAdapter::KEY_Home},         {Qt::Key_End, GUIEventAdapter::KEY_End},
        {Qt::Key_PageUp, GUIEventAdapter::KEY_Page_Up},    {Qt::Key_PageDown, GUIEventAdapter::KEY_Page_Down},
        {Qt::Key_Left, GUIEventAdapter::KEY_Left},         {Qt::Key_Right, GUIEventAdapter::KEY_Right},
        {Qt::Key_Up, GUIEventAdapter::KEY_Up},             {Qt::Key_Down, GUIEventAdapter::KEY_Down},
        {Qt::Key_Shift, GUIEventAdapter::KEY_Shift_L},     {Qt::Key_Control, GUIEventAdapter::KEY_Control_L},
        {Qt::Key_Alt, GUIEventAdapter::KEY_Alt_L},         {Qt::Key_Meta, GUIEventAdapter::KEY_Meta_L},
    };
    for (const Pair& p : specials)
        if (p.qt == qtKey)
            return p.osg;
    // Relies on both enumerations running without gaps: F5 becomes KEY_F1 + 4.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return GUIEventAdapter::KEY_F1 + (qtKey - Qt::Key_F1);
    // The text keeps its case, so Shift+A gives 'A' (65). Control characters below 32 are passed
    // over: Ctrl+A arrives as 1 and falls through to the key code, giving 'a' (97).
    if (text.size() == 1 && text.at(0).unicode() >= 32)
        return text.at(0).unicode();
    if (qtKey > 0 && qtKey < 0x80)
        return QChar(qtKey).toLower().unicode();
    return 0;
}

void ViewGLWidget::mouseButtonEvent(QMouseEvent* event)
{
    const unsigned button = osgButton(event->button());
    if (button == 0)
        return;
    setModifiers(event->modifiers());
    const float x = deviceX(event->localPos().x());
    const float y = deviceY(event->localPos().y());
    osgGA::EventQueue* queue = m_window->getEventQueue();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        queue->mouseButtonPress(x, y, button);
        break;
    case QEvent::MouseButtonRelease:
        queue->mouseButtonRelease(x, y, button);
        break;
    // Qt sends this in place of the second press, so it must be queued as a press to match the
    // release that follows.
    case QEvent::MouseButtonDblClick:
        queue->mouseDoubleButtonPress(x, y, button);
        break;
    default:
        break;
    }
}

void ViewGLWidget::mousePressEvent(QMouseEvent* event) { mouseButtonEvent(event); }
void ViewGLWidget::mouseReleaseEvent(QMouseEvent* event) { mouseButtonEvent(event); }
void ViewGLWidget::mouseDoubleClickEvent(QMouseEvent* event) { mouseButtonEvent(event); }

void ViewGLWidget::mouseMoveEvent(QMouseEvent* event)
{
    setModifiers(event->modifiers());
    // The queue itself decides between a move and a drag from the buttons it holds as pressed.
    m_window->getEventQueue()->mouseMotion(deviceX(event->localPos().x()), deviceY(event->localPos().y()));
}

void ViewGLWidget::wheelEvent(QWheelEvent* event)
{
    const QPoint d = event->angleDelta();
    if (d.isNull())
        return;
    GUIEventAdapter::ScrollingMotion motion;
    // The larger axis wins and a tie counts as vertical, so (120, 120) scrolls up. The size of the
    // delta is dropped: 15 and 240 each queue one scroll event.
    if (std::abs(d.y()) >= std::abs(d.x()))
        motion = d.y() > 0 ? GUIEventAdapter::SCROLL_UP : GUIEventAdapter::SCROLL_DOWN;
    else
        motion = d.x() > 0 ? GUIEventAdapter::SCROLL_LEFT : GUIEventAdapter::SCROLL_RIGHT;
    setModifiers(event->modifiers());
    m_window->getEventQueue()->mouseScroll(motion);
}

void ViewGLWidget::keyPressEvent(QKeyEvent* event)
{
    const int key = osgKey(event->key(), event->text());
    if (key == 0)
        return;
    setModifiers(event->modifiers());
    m_window->getEventQueue()->keyPress(key);
}

void ViewGLWidget::keyReleaseEvent(QKeyEvent* event)
{
    // A held key makes Qt send release and press pairs; dropping those releases leaves repeated
    // presses and one final release.
    if (event->isAutoRepeat())
        return;
    const int key = osgKey(event->key(), event->text());
    if (key == 0)
        return;
    setModifiers(event->modifiers());
    m_window->getEventQueue()->keyRelease(key);
}
