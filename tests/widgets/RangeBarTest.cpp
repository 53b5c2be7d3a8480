// The range bar driven as an operator drives it: the window rectangle, its end labels and
// editors, the whole-range editors, and the position slider's handle.
#include "widgets/RangeScrollBar.h"
#include "widgets/SliderWidget.h"
#include "widgets/TimelineSlider.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Delivers the event at once, so results can be checked on the next line. Positions are local to
// w. For a release, or a move with nothing held, pass Qt::NoButton as the buttons.
void sendMouse(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButtons buttons = Qt::LeftButton)
{
    QMouseEvent e(type, local, w->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// A scroll bar whose window area is 600 px wide, over the whole range 0..60.
struct Bar
{
    ScrollBar bar;
    Bar()
    {
        // 600 px for 60 units makes 10 px per unit, the scale behind the pixel numbers in the
        // tests that use Bar.
        bar.resize(600 + 2 * ScrollBar::kButtonWidth, 30);
        bar.setRange(0, 60);
        bar.show();
        bar.resize(600 + 2 * ScrollBar::kButtonWidth, 30);
    }
};

TEST(RangeBar, RectangleAndLabelsFollowTheWindow)
{
    Bar b;
    b.bar.setWindowEnd(10);
    EXPECT_EQ(b.bar.handle()->rectX(), 0);
    EXPECT_EQ(b.bar.handle()->rectWidth(), 100);
    EXPECT_EQ(b.bar.leftLabel()->pos(), QPoint(31, 2));   // inside the rectangle
    EXPECT_EQ(b.bar.rightLabel()->pos(), QPoint(99, 2));
    // 5 units leave 50 px, and both labels move 32 px outwards: the left from 31 to -1, the right
    // from 99 - 50 = 49 to 81.
    b.bar.setWindowEnd(5);
    EXPECT_EQ(b.bar.handle()->rectWidth(), 50);
    EXPECT_EQ(b.bar.leftLabel()->pos(), QPoint(-1, 2));   // outside it
    EXPECT_EQ(b.bar.rightLabel()->pos(), QPoint(81, 2));
}

TEST(RangeBar, DraggingTheWindowStopsAtTheRightEnd)
{
    Bar b;
    b.bar.setWindowStart(0);
    b.bar.setWindowEnd(10);
    QSignalSpy range(&b.bar, &ScrollBar::sendRange);
    Handle* h = b.bar.handle();
    sendMouse(h, QEvent::MouseButtonPress, QPoint(50, 5));
    // 70 px from the press point is 7 units, so 0..10 becomes 7..17 with its width kept.
    sendMouse(h, QEvent::MouseMove, QPoint(120, 5));
    ASSERT_EQ(range.size(), 1);
    EXPECT_FLOAT_EQ(range.last().at(0).toFloat(), 7.0f);
    EXPECT_FLOAT_EQ(range.last().at(1).toFloat(), 17.0f);
    // The rectangle is 100 px wide, so its left edge can go no further than 600 - 100 = 500, which
    // is 50..60.
    sendMouse(h, QEvent::MouseMove, QPoint(2000, 5));
    EXPECT_EQ(h->rectX(), 500);
    EXPECT_FLOAT_EQ(range.last().at(0).toFloat(), 50.0f);
    EXPECT_FLOAT_EQ(range.last().at(1).toFloat(), 60.0f);
    sendMouse(h, QEvent::MouseButtonRelease, QPoint(2000, 5), Qt::NoButton);
    sendMouse(h, QEvent::MouseMove, QPoint(0, 5), Qt::NoButton);
    EXPECT_EQ(h->rectX(), 500);  // released: no drag
    // A press outside the rectangle does not drag.
    sendMouse(h, QEvent::MouseButtonPress, QPoint(10, 5));
    // The rectangle now begins at 500, so the press at 10 missed it.
    sendMouse(h, QEvent::MouseMove, QPoint(0, 5));
    EXPECT_EQ(h->rectX(), 500);
}

TEST(RangeBar, ALabelDraggedAcrossTheOtherEndStopsOneUnitShort)
{
    Bar b;
    b.bar.setWindowStart(10);
    b.bar.setWindowEnd(20);
    QSignalSpy range(&b.bar, &ScrollBar::sendRange);
    MoveLabel* left = b.bar.leftLabel();
    sendMouse(left, QEvent::MouseButtonPress, QPoint(5, 5));
    // 10 + 30 = 40 would pass the right end at 20, so the value is held at 20 - 1 = 19.
    sendMouse(left, QEvent::MouseMove, QPoint(305, 5));  // 300 px = 30 units to the right
    EXPECT_FLOAT_EQ(b.bar.leftValue(), 19.0f);
    ASSERT_GE(range.size(), 1);
    EXPECT_FLOAT_EQ(range.last().at(0).toFloat(), 19.0f);
    EXPECT_FLOAT_EQ(range.last().at(1).toFloat(), 20.0f);
}

TEST(RangeBar, TypedEnds)
{
    Bar b;
    b.bar.setWindowStart(10);
    b.bar.setWindowEnd(20);
    QSignalSpy range(&b.bar, &ScrollBar::sendRange);
    sendMouse(b.bar.leftLabel(), QEvent::MouseButtonDblClick, QPoint(5, 5));
    ASSERT_TRUE(b.bar.leftEditor()->isEnabled());
    b.bar.leftEditor()->setText("-5");
    // setText does not emit editingFinished, so the test does. A number below the lower bound 0 is
    // refused: no signal, the old value stays and the editor remains open.
    emit b.bar.leftEditor()->editingFinished();
    EXPECT_EQ(range.size(), 0);
    EXPECT_TRUE(b.bar.leftEditor()->isEnabled());  // stays open
    EXPECT_FLOAT_EQ(b.bar.leftValue(), 10.0f);
    // Text that is no number is not refused like -5: it gives the lower bound, closes the editor
    // and sends the range.
    b.bar.leftEditor()->setText("abc");
    emit b.bar.leftEditor()->editingFinished();
    EXPECT_FLOAT_EQ(b.bar.leftValue(), 0.0f);  // the lower bound
    EXPECT_FALSE(b.bar.leftEditor()->isEnabled());
    ASSERT_EQ(range.size(), 1);

    sendMouse(b.bar.rightLabel(), QEvent::MouseButtonDblClick, QPoint(5, 5));
    b.bar.rightEditor()->setText("xyz");
    emit b.bar.rightEditor()->editingFinished();
    // The left end is 0 by now, so the fallback is 0 + 1.
    EXPECT_FLOAT_EQ(b.bar.rightValue(), 1.0f);  // one past the left end
    b.bar.releaseMouse();
}

TEST(RangeBar, WholeRangeEditorsKeepMinimumBelowMaximum)
{
    SliderWidget w;
    // 70 lies above the maximum of 60 that the widget starts with, so it becomes 60 - 1 = 59.
    w.minimumEditor()->setText("70");
    w.onSetMinValue();
    EXPECT_EQ(w.minimumEditor()->text(), QString("59"));
    w.minimumEditor()->setText("10");
    w.onSetMinValue();
    // 0 lies below the new minimum 10, so the maximum becomes 10 + 1 = 11.
    w.maximumEditor()->setText("0");
    w.onSetMaxValue();
    EXPECT_EQ(w.maximumEditor()->text(), QString("11"));
    EXPECT_EQ(w.scrollBar()->upperBound(), 11);
    EXPECT_EQ(w.scrollBar()->lowerBound(), 10);
}

TEST(RangeBar, HandleHiddenOutsideTheWindow)
{
    SliderWidget w;
    QSignalSpy play(&w, &SliderWidget::setPlayRange);
    w.setRangeMaximum(300);
    w.setCurrentValue(50);
    // The current value 50 is outside 100..200, so the handle is hidden; the next window, 0..150,
    // brings it back.
    w.onSetSliderRange(100, 200);
    EXPECT_FALSE(w.slider()->isHandleShown());
    w.onSetSliderRange(0, 150);
    EXPECT_TRUE(w.slider()->isHandleShown());
    // The slider has 2000 steps across the window: 50 / 150 * 2000 = 666.67, cut to 666.
    EXPECT_EQ(w.slider()->value(), 666);
    EXPECT_FLOAT_EQ(w.getPlayRangeStart(), 0.0f);
    EXPECT_FLOAT_EQ(w.getPlayRangeEnd(), 150.0f);
    ASSERT_GE(play.size(), 2);
    EXPECT_FLOAT_EQ(play.last().at(1).toFloat(), 150.0f);
}

// A click on the ruler beside the handle moves the play head there, at once.
TEST(RangeBar, AClickOnTheRulerMovesThePlayHead)
{
    SliderWidget w;
    w.resize(700, 80);
    w.show();
    w.setRangeMaximum(100);
    w.onSetSliderRange(0, 100);
    w.setCurrentValue(0);
    QSignalSpy lcd(&w, &SliderWidget::setLCDnum);
    Slider* ruler = w.slider();
    // Right first and then left, so the play head has to move in both directions.
    for (const double share : {0.75, 0.25}) {
        sendMouse(ruler, QEvent::MouseButtonPress, QPoint(int(ruler->width() * share), ruler->height() / 2));
        sendMouse(ruler, QEvent::MouseButtonRelease, QPoint(int(ruler->width() * share), ruler->height() / 2),
                  Qt::NoButton);
        ASSERT_FALSE(lcd.isEmpty());
        // Allows 3 units out of 100, since the click position is rounded to whole pixels and need
        // not map exactly to a value.
        EXPECT_NEAR(lcd.last().at(0).toFloat(), 100 * share, 3.0) << share;
        EXPECT_NEAR(ruler->value(), ruler->maximum() * share, ruler->maximum() * 0.03);
    }
}

TEST(RangeBar, WholeFrameDragSnaps)
{
    SliderWidget w;
    w.onSetSliderRange(0, 10);
    w.setWholeFrames(true);
    QSignalSpy lcd(&w, &SliderWidget::setLCDnum);
    // Position 1150 of 2000 in the window 0..10 is 5.75. It rounds to frame 6, and the handle is
    // put back at 6 / 10 * 2000 = 1200 without a second signal.
    w.onSetSliderPos(1150);
    ASSERT_EQ(lcd.size(), 1);
    EXPECT_FLOAT_EQ(lcd.last().at(0).toFloat(), 6.0f);
    EXPECT_EQ(w.slider()->value(), 1200);
    w.setWholeFrames(false);
    // The same position now keeps its fraction, 5.75.
    w.onSetSliderPos(1150);
    EXPECT_FLOAT_EQ(lcd.last().at(0).toFloat(), 5.75f);
}

TEST(RangeBar, ArrowsStepTheWindow)
{
    Bar b;
    b.bar.setWindowStart(0);
    b.bar.setWindowEnd(10);
    // Step divisor 60: (600 - 100) / 60 = 8 px per click.
    b.bar.onAddValue();
    EXPECT_EQ(b.bar.handle()->rectX(), 8);
    // The first step back goes from 8 to 0; the second would reach -8 and is held at 0.
    b.bar.onReduceValue();
    b.bar.onReduceValue();
    EXPECT_EQ(b.bar.handle()->rectX(), 0);
}

}  // namespace

// The scale's numbers never run together, however many key frames a narrow slider spans; a wide
// slider still numbers every major mark.
TEST(RangeBar, ScaleNumbersStandApart)
{
    struct Case
    {
        float lo, hi;
        int width;
    };
    // The cases mix narrow and wide sliders, ranges that do not start at 0, and numbers of up to
    // five digits, which need the most room.
    for (const Case& c : {Case{0, 600, 500}, Case{0, 600, 900}, Case{90, 3000, 700}, Case{0, 60, 300},
                          Case{1000, 99999, 640}, Case{0, 60, 1400}}) {
        Slider s;
        s.setTickPosition(QSlider::TicksBelow);
        s.resize(c.width, 40);
        s.setBounds(c.lo, c.hi);
        const std::vector<Slider::TickLabel> labels = s.tickLabels();
        ASSERT_FALSE(labels.empty()) << c.lo << ".." << c.hi << " on " << c.width;
        // Starts at 1 because each label is compared with the one before it. QRect::right() is the
        // last pixel inside, so at least one empty pixel must lie between two labels: after a
        // right edge of 49 the next may start at 51.
        for (std::size_t i = 1; i < labels.size(); ++i)
            EXPECT_LT(labels[i - 1].rect.right() + 1, labels[i].rect.left())
                << labels[i - 1].text.toStdString() << " runs into " << labels[i].text.toStdString() << " ("
                << c.lo << ".." << c.hi << " on " << c.width << ")";
        for (const Slider::TickLabel& l : labels)
            EXPECT_TRUE(QRect(0, 0, c.width, 40).contains(l.rect.topLeft())) << l.text.toStdString();
    }
    // 0..60 on 1400 px: a major mark every 5 key frames, each numbered.
    Slider wide;
    wide.setTickPosition(QSlider::TicksBelow);
    wide.resize(1400, 40);
    wide.setBounds(0, 60);
    // 60 / 5 = 12 steps, plus one because both ends carry a number.
    EXPECT_EQ(wide.tickLabels().size(), 13u);
}
