/*
 * Checks how a dock's help spot reacts to hover moves, presses and releases, and which square it
 * repaints. Synthetic events go straight to the widget, a probe subclass counts what arrives, and
 * the hovered and pressed flags are read back. A hover move sets or clears the hovered flag, and
 * presses and releases go by that flag and not by their own position, so a test must send the
 * hover first. The click comes on release.
 */
#include "widgets/QDockWidgetHelp.h"

#include <QApplication>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QPaintEvent>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts help clicks, the paint rectangles and the mouse events that reach QWidget's handlers.
class ProbeDock : public QDockWidgetHelp
{
public:
    explicit ProbeDock(bool horizontal) : QDockWidgetHelp(horizontal) {}

    int clicks = 0;
    int pressesSeen = 0;
    int releasesSeen = 0;
    // Stays -1 until the first click, then holds 0 or 1 as sampled inside the callback.
    int pressedAtClick = -1;
    std::vector<QRect> painted;

protected:
    void onClickHelp() override
    {
        ++clicks;
        // Sampled here because only during the call can a test see whether the flag was cleared
        // before it or after it.
        pressedAtClick = isHelpPressed() ? 1 : 0;
    }
    void paintEvent(QPaintEvent* event) override
    {
        // Recorded before the base class paints; rect() is the bounding box of the area to
        // repaint.
        painted.push_back(event->rect());
        QDockWidgetHelp::paintEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        ++pressesSeen;
        QDockWidgetHelp::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        ++releasesSeen;
        QDockWidgetHelp::mouseReleaseEvent(event);
    }
};

// A dock that keeps the base's empty onClickHelp.
class PlainDock : public QDockWidgetHelp
{
public:
    PlainDock() : QDockWidgetHelp(true) {}
};

// sendEvent() delivers synchronously, so the flags are up to date on return and no real cursor is
// involved. The old position is fixed outside the widget.
void hoverTo(QWidget* w, QPoint pos)
{
    QHoverEvent event(QEvent::HoverMove, pos, QPoint(-1, -1));
    QApplication::sendEvent(w, &event);
}

void mouse(QWidget* w, QEvent::Type type, QPoint pos)
{
    // Qt's button state includes the pressed button during a press and no longer includes it on
    // release, so the last argument differs between the two.
    QMouseEvent event(type, pos, Qt::RightButton, type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

struct SpotCase
{
    bool horizontal;
    QPoint pos;
    bool over;
};

class HelpSpotTable : public ::testing::TestWithParam<SpotCase>
{
};

}  // namespace

TEST_P(HelpSpotTable, HoverSetsOrClearsBothFlags)
{
    const SpotCase c = GetParam();
    EXPECT_EQ(QDockWidgetHelp::isOverHelpSpot(c.horizontal, 300, c.pos), c.over);

    ProbeDock dock(c.horizontal);
    // The same width of 300 as passed to isOverHelpSpot() above, so that both checks refer to one
    // geometry.
    dock.resize(300, 200);
    // Start hovered and pressed, so a miss must clear both flags.
    const QPoint inside = c.horizontal ? QPoint(253, 8) : QPoint(8, 40);
    hoverTo(&dock, inside);
    mouse(&dock, QEvent::MouseButtonPress, inside);
    // If the flags weren't set at this point, the cases that miss the spot would pass without
    // proving anything.
    ASSERT_TRUE(dock.isHelpHovered());
    ASSERT_TRUE(dock.isHelpPressed());

    hoverTo(&dock, c.pos);
    EXPECT_EQ(dock.isHelpHovered(), c.over);
    EXPECT_EQ(dock.isHelpPressed(), c.over);  // a hover over the spot keeps the press
}

// The points pin the edges, which are inclusive. At width 300 the horizontal spot covers x 253 to
// 264 and y 3 to 14; the vertical one covers x 2 to 15 and y 35 to 48. The misses lie one pixel
// beyond an edge.
INSTANTIATE_TEST_SUITE_P(Docks, HelpSpotTable,
                         ::testing::Values(SpotCase{true, {253, 8}, true}, SpotCase{true, {264, 14}, true},
                                           SpotCase{true, {253, 3}, true}, SpotCase{true, {252, 8}, false},
                                           SpotCase{true, {265, 8}, false}, SpotCase{true, {253, 2}, false},
                                           SpotCase{true, {253, 15}, false}, SpotCase{false, {2, 35}, true},
                                           SpotCase{false, {15, 48}, true}, SpotCase{false, {1, 40}, false},
                                           SpotCase{false, {8, 49}, false}, SpotCase{false, {16, 40}, false},
                                           SpotCase{false, {8, 34}, false}));

// Each square encloses its hit area: x 251 to 266 and y 0 to 15 for the horizontal dock, x 1 to 16
// and y 34 to 49 for the vertical one.
TEST(QDockWidgetHelp, RepaintSquares)
{
    EXPECT_EQ(QDockWidgetHelp::helpRepaintRect(true, 300), QRect(251, 0, 16, 16));
    EXPECT_EQ(QDockWidgetHelp::helpRepaintRect(false, 300), QRect(1, 34, 16, 16));
}

TEST(QDockWidgetHelp, PressAndReleaseClickOnceOnReleaseAndReachTheDock)
{
    ProbeDock dock(true);
    dock.resize(300, 200);
    hoverTo(&dock, {253, 8});
    mouse(&dock, QEvent::MouseButtonPress, {253, 8});
    EXPECT_TRUE(dock.isHelpPressed());
    EXPECT_EQ(dock.clicks, 0);
    mouse(&dock, QEvent::MouseButtonRelease, {253, 8});
    EXPECT_EQ(dock.clicks, 1);
    EXPECT_EQ(dock.pressedAtClick, 0);  // the press flag is cleared before the call
    EXPECT_FALSE(dock.isHelpPressed());
    EXPECT_TRUE(dock.isHelpHovered());
    EXPECT_EQ(dock.pressesSeen, 1);
    EXPECT_EQ(dock.releasesSeen, 1);
}

// The release clicks on the hovered flag alone; the pressed flag is not a condition.
TEST(QDockWidgetHelp, ReleaseAfterAPressElsewhereStillClicks)
{
    ProbeDock dock(true);
    dock.resize(300, 200);
    mouse(&dock, QEvent::MouseButtonPress, {100, 100});
    EXPECT_FALSE(dock.isHelpPressed());
    hoverTo(&dock, {253, 8});
    mouse(&dock, QEvent::MouseButtonRelease, {253, 8});
    EXPECT_EQ(dock.clicks, 1);
}

TEST(QDockWidgetHelp, PressOrReleaseOffTheSpotDoNothing)
{
    ProbeDock dock(false);
    dock.resize(300, 200);
    hoverTo(&dock, {100, 100});
    // (8, 40) is on the vertical spot, but the last hover was elsewhere, so neither event counts
    // for help. Both still reach the dock's handlers.
    mouse(&dock, QEvent::MouseButtonPress, {8, 40});
    mouse(&dock, QEvent::MouseButtonRelease, {8, 40});
    EXPECT_EQ(dock.clicks, 0);
    EXPECT_FALSE(dock.isHelpHovered());
    EXPECT_FALSE(dock.isHelpPressed());
    EXPECT_EQ(dock.pressesSeen, 1);
    EXPECT_EQ(dock.releasesSeen, 1);
}

TEST(QDockWidgetHelp, EveryHoverMoveRepaintsTheSquare)
{
    ProbeDock dock(true);
    dock.resize(300, 200);
    dock.show();
    // Lets the paints caused by show() finish, so they aren't counted below.
    QApplication::processEvents();
    const QRect square = QDockWidgetHelp::helpRepaintRect(true, 300);
    for (const QPoint p : {QPoint(100, 100), QPoint(101, 100), QPoint(253, 8), QPoint(254, 8)}) {
        dock.painted.clear();
        hoverTo(&dock, p);
        // The event loop isn't run after the hover, so the paint must happen inside the handler:
        // repaint() passes, a deferred update() would not. The moves cover staying off the spot,
        // entering it and moving within it.
        ASSERT_EQ(dock.painted.size(), 1u) << p.x();
        EXPECT_EQ(dock.painted.front(), square);
    }
    dock.painted.clear();
    mouse(&dock, QEvent::MouseButtonPress, {254, 8});
    mouse(&dock, QEvent::MouseButtonRelease, {254, 8});
    // One paint for the press and one for the release.
    EXPECT_EQ(dock.painted.size(), 2u);
}

TEST(QDockWidgetHelp, BaseClickDoesNothing)
{
    PlainDock dock;
    dock.resize(300, 200);
    hoverTo(&dock, {253, 8});
    mouse(&dock, QEvent::MouseButtonPress, {253, 8});
    mouse(&dock, QEvent::MouseButtonRelease, {253, 8});
    EXPECT_TRUE(dock.isHelpHovered());
    EXPECT_FALSE(dock.isHelpPressed());
    // Without this attribute Qt sends the widget no hover events, and the hovered flag would never
    // change in real use.
    EXPECT_TRUE(dock.testAttribute(Qt::WA_Hover));
}
