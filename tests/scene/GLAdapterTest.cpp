#include "SceneTestSupport.h"

#include <osg/GraphicsContext>
#include <osg/observer_ptr>
#include <osg/State>
#include <osgGA/EventQueue>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {

using osgGA::GUIEventAdapter;

osg::ref_ptr<QtGraphicsWindow> makeWindow()
{
    osg::ref_ptr<osg::GraphicsContext::Traits> traits = new osg::GraphicsContext::Traits;
    traits->width = 100;
    traits->height = 100;
    return new QtGraphicsWindow(traits.get());
}

// The widget with its context set-up reachable (as Qt calls it when a new context is made).
struct TestGLWidget : ViewGLWidget
{
    using ViewGLWidget::ViewGLWidget;
    using ViewGLWidget::initializeGL;
};

std::vector<osg::ref_ptr<GUIEventAdapter>> takeEvents(QtGraphicsWindow* window)
{
    osgGA::EventQueue::Events events;
    window->getEventQueue()->takeEvents(events);
    std::vector<osg::ref_ptr<GUIEventAdapter>> out;
    for (auto& e : events)
        if (GUIEventAdapter* ea = e->asGUIEventAdapter())
            if (ea->getEventType() != GUIEventAdapter::RESIZE)
                out.push_back(ea);
    return out;
}

// Qt input becomes the scene library's events: buttons 1/2/3, y down in device pixels, wheel
// 3/4, both bits of each held modifier.
TEST(GLAdapter, InputTranslation)
{
    osg::ref_ptr<QtGraphicsWindow> window = makeWindow();
    TestGLWidget widget(window.get(), 0);
    widget.resize(200, 100);
    takeEvents(window.get());

    auto mouse = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
        QMouseEvent e(type, at, widget.mapToGlobal(at.toPoint()), button, button, mods);
        QApplication::sendEvent(&widget, &e);
    };
    mouse(QEvent::MouseButtonPress, QPointF(10, 20), Qt::LeftButton, Qt::NoModifier);
    mouse(QEvent::MouseMove, QPointF(30, 25), Qt::NoButton, Qt::AltModifier);
    mouse(QEvent::MouseButtonRelease, QPointF(30, 25), Qt::MiddleButton, Qt::ControlModifier);
    mouse(QEvent::MouseButtonPress, QPointF(5, 5), Qt::RightButton, Qt::ShiftModifier | Qt::AltModifier);
    QWheelEvent up(QPointF(5, 5), widget.mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &up);
    QWheelEvent down(QPointF(5, 5), widget.mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &down);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, "\x1b");
    QApplication::sendEvent(&widget, &esc);
    QKeyEvent s(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, "s");
    QApplication::sendEvent(&widget, &s);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(&widget, &space);

    const auto events = takeEvents(window.get());
    ASSERT_EQ(events.size(), 9u);
    const double ratio = widget.devicePixelRatioF();
    EXPECT_EQ(events[0]->getEventType(), GUIEventAdapter::PUSH);
    EXPECT_EQ(events[0]->getButton(), int(GUIEventAdapter::LEFT_MOUSE_BUTTON));
    EXPECT_FLOAT_EQ(events[0]->getX(), 10 * ratio);
    EXPECT_FLOAT_EQ(events[0]->getY(), 20 * ratio);
    EXPECT_EQ(events[0]->getMouseYOrientation(), GUIEventAdapter::Y_INCREASING_DOWNWARDS);
    EXPECT_EQ(events[0]->getModKeyMask(), 0);
    EXPECT_EQ(events[1]->getEventType(), GUIEventAdapter::DRAG);  // the left button is still down
    EXPECT_EQ(events[1]->getModKeyMask(), 0x30);
    EXPECT_EQ(events[2]->getEventType(), GUIEventAdapter::RELEASE);
    EXPECT_EQ(events[2]->getButton(), int(GUIEventAdapter::MIDDLE_MOUSE_BUTTON));
    EXPECT_EQ(events[2]->getModKeyMask(), 0x0C);
    EXPECT_EQ(events[3]->getButton(), int(GUIEventAdapter::RIGHT_MOUSE_BUTTON));
    EXPECT_EQ(events[3]->getModKeyMask(), 0x33);
    EXPECT_EQ(events[4]->getScrollingMotion(), GUIEventAdapter::SCROLL_UP);
    EXPECT_EQ(events[4]->getScrollingMotion(), 3);
    EXPECT_EQ(events[5]->getScrollingMotion(), 4);
    EXPECT_EQ(events[6]->getKey(), 65307);
    EXPECT_EQ(events[7]->getKey(), 115);
    EXPECT_EQ(events[8]->getKey(), 32);
}

// A context that goes takes its OSG objects and its context id with it; the next context gets a
// fresh OSG state.
TEST(GLAdapter, ContextLossReleasesAndANewContextGetsAFreshState)
{
    REQUIRE_GL();
    osg::ref_ptr<QtGraphicsWindow> window = makeWindow();
    auto* widget = new TestGLWidget(window.get(), 0);
    widget->resize(64, 48);
    EXPECT_FALSE(window->valid()) << "no context before the widget is shown";
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
    for (int i = 0; i < 100 && !widget->isValid(); ++i)
        QTest::qWait(10);
    ASSERT_TRUE(window->valid());
    EXPECT_EQ(window->getTraits()->width, 64);
    // The first state is watched, not remembered by its address: once released, its memory may
    // hold the next state.
    osg::observer_ptr<osg::State> first(window->getState());
    const unsigned maxId = osg::GraphicsContext::getMaxContextID();
    ASSERT_TRUE(window->makeCurrent());
    EXPECT_EQ(QOpenGLContext::currentContext(), widget->context());
    EXPECT_EQ(window->getDefaultFboId(), widget->defaultFramebufferObject());
    window->releaseContext();

    emit widget->context()->aboutToBeDestroyed();
    EXPECT_EQ(window->getState(), nullptr);
    EXPECT_FALSE(window->valid());

    widget->makeCurrent();
    widget->initializeGL();  // what Qt runs for a new context
    widget->doneCurrent();
    ASSERT_NE(window->getState(), nullptr);
    // A fresh state: the window had none in between, and the first one, if anything still holds it,
    // is another object.
    osg::ref_ptr<osg::State> firstAlive;
    if (first.lock(firstAlive)) {
        EXPECT_NE(window->getState(), firstAlive.get());
    }
    EXPECT_TRUE(window->valid());
    EXPECT_LE(osg::GraphicsContext::getMaxContextID(), maxId) << "the id given back is used again";

    delete widget;  // releases again; the window outlives it
    EXPECT_EQ(window->getState(), nullptr);
    EXPECT_EQ(window->getGLWidget(), nullptr);
    EXPECT_FALSE(window->valid());
}

}  // namespace
