/*
 * Sends real mouse events to a shown QPRButton and checks which signals come out and which events
 * travel on to its parent. A press and a release give the plain and the button's own signals in a
 * fixed order, without the click, toggle, down state or focus of an ordinary push button.
 */
#include "widgets/QPRButton.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(QPRButton, PressAndReleaseAreItsOwnSignalsAndNothingElse)
{
    QWidget window;
    auto* button = new QPRButton(&window);
    // Without this a click could not toggle the button, and the checks on toggled and isChecked
    // would prove nothing.
    button->setCheckable(true);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QStringList order;
    // Only compared with null afterwards, because the event is gone once it has been delivered.
    QMouseEvent* seen = nullptr;
    QObject::connect(button, &QPushButton::pressed, [&] { order << "pressed"; });
    QObject::connect(button, &QPRButton::pressedBtn, [&](QMouseEvent* e) {
        order << "pressedBtn";
        seen = e;
    });
    QObject::connect(button, &QPRButton::releasedBtn, [&] { order << "releasedBtn"; });
    QObject::connect(button, &QPushButton::released, [&] { order << "released"; });
    QSignalSpy clicked(button, &QPushButton::clicked);
    QSignalSpy toggled(button, &QPushButton::toggled);

    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_NE(seen, nullptr);
    EXPECT_FALSE(button->isDown()) << "the button never goes down";
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    // The button's own signals sit inside the plain pair: pressedBtn follows pressed, and
    // releasedBtn comes before released.
    EXPECT_EQ(order, (QStringList{"pressed", "pressedBtn", "releasedBtn", "released"}));
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(toggled.count(), 0);
    EXPECT_FALSE(button->isChecked());
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(button->hasFocus());
}

// Mouse moves while pressed are left to the parents.
TEST(QPRButton, MovesWhilePressedReachTheParent)
{
    struct Parent : QWidget
    {
        int moves = 0;
        void mouseMoveEvent(QMouseEvent*) override { ++moves; }
    } parent;
    auto* button = new QPRButton(&parent);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QMouseEvent move(QEvent::MouseMove, QPointF(8, 3), button->mapToGlobal(QPoint(8, 3)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    // Sent straight to the button; the parent counts it only if the button leaves the event
    // unaccepted, as Qt then passes it up.
    QApplication::sendEvent(button, &move);
    EXPECT_EQ(parent.moves, 1);
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
}

}  // namespace
