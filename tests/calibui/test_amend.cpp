// The contact amendment strip driven with the right mouse button: ranges, the menu's three
// entries, clamping at the edges, ranges past the last frame, and what is painted.
#include "calibration/ui/FrameAmendControl.h"
#include "widgets/ModalRunner.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Ten frames at 0.0, 0.1, ... 0.9 s: contact on frames 0-4, none on 5-9.
QVector<FrameStatusEntry> tenFrames()
{
    QVector<FrameStatusEntry> frames;
    for (int i = 0; i < 10; ++i)
        frames.push_back({i < 5 ? 1 : 0, i * 0.1});
    return frames;
}

struct MenuChoice
{
    QStringList offered;
    int menus = 0;
    explicit MenuChoice(const QString& entry)
    {
        // Stands in for showing the menu: it notes the entries and returns the action whose text
        // equals entry. An entry that matches none, such as the empty string, returns null, which
        // is how a menu closed without a choice is played.
        ModalRunner::setMenuRunner([this, entry](QMenu& menu, const QPoint&) -> QAction* {
            ++menus;
            QAction* chosen = nullptr;
            for (QAction* a : menu.actions()) {
                offered << a->text();
                if (a->text() == entry)
                    chosen = a;
            }
            return chosen;
        });
    }
    ~MenuChoice() { ModalRunner::setMenuRunner({}); }
};

void rightDrag(QWidget& w, int fromX, int toX)
{
    QTest::mousePress(&w, Qt::RightButton, Qt::NoModifier, QPoint(fromX, 10));
    // The move is built by hand so that it reports the right button as held while no button caused
    // the event, as in a real drag.
    QMouseEvent move(QEvent::MouseMove, QPoint(toX, 10), Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &move);
    QTest::mouseRelease(&w, Qt::RightButton, Qt::NoModifier, QPoint(toX, 10));
}

}  // namespace

TEST(FrameAmend, RightDragCases)
{
    // The strip is 100 px wide over 0.0 .. 1.0 s: x = 100 t.
    const struct {
        const char* name;
        int fromX, toX;
        const char* entry;
        int menus;
        // A code of 1 is contact, 0 no contact and 2 the default entry. A last of -1 means that
        // the range ran beyond the last frame: the drag from 50 to 400 stops at the view end, 1.0
        // s, while the last frame is at 0.9 s. In that row the strip's own statuses stay as they
        // were.
        int first, last, code;  // reported range (no report: first -9)
        QVector<int> statuses;
    } rows[] = {
        {"click without movement", 30, 30, "触地", 0, -9, 0, 0, {1, 1, 1, 1, 1, 0, 0, 0, 0, 0}},
        {"no contact on 2..6", 20, 60, "不触地", 1, 2, 6, 0, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"contact, dragged leftwards", 80, 50, "触地", 1, 5, 8, 1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
        {"past the right edge stops at the view end", 50, 400, "触地", 1, 5, -1, 1, {1, 1, 1, 1, 1, 0, 0, 0, 0, 0}},
        {"past the left edge starts at frame 0", 60, -50, "不触地", 1, 0, 6, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"menu closed without a choice", 10, 70, "", 1, -9, 0, 0, {1, 1, 1, 1, 1, 0, 0, 0, 0, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new strip for each row, because a drag rewrites the statuses and would carry over into
        // the next row.
        FrameAmendControl strip;
        strip.resize(100, 20);
        strip.setFrames(tenFrames());
        strip.setViewRange(0.0f, 1.0f);
        QSignalSpy changes(&strip, &FrameAmendControl::sigChangeFrame);
        QSignalSpy times(&strip, &FrameAmendControl::sigSetFrameTime);
        // Must be in place before the drag, since the menu is asked for in the course of it.
        MenuChoice choice(QString::fromUtf8(row.entry));
        rightDrag(strip, row.fromX, row.toX);
        EXPECT_EQ(choice.menus, row.menus);
        if (row.menus) {
            EXPECT_EQ(choice.offered, (QStringList{QStringLiteral("触地"), QStringLiteral("不触地"), QStringLiteral("默认")}));
        }
        // -9 marks a row without a report; -1 could not serve, as it is a real reported value.
        if (row.first == -9) {
            EXPECT_EQ(changes.count(), 0);
        } else {
            ASSERT_EQ(changes.count(), 1);
            EXPECT_EQ(changes[0][0].toInt(), row.first);
            EXPECT_EQ(changes[0][1].toInt(), row.last);
            EXPECT_EQ(changes[0][2].toInt(), row.code);
        }
        QVector<int> statuses;
        for (const FrameStatusEntry& f : strip.frames())
            statuses << f.status;
        EXPECT_EQ(statuses, row.statuses);
        // Times are reported even for a plain click. The last one must lie inside the view
        // although two rows release the button far outside the strip, at x = 400 and x = -50.
        ASSERT_GE(times.count(), 2);
        const float last = times.last()[0].toFloat();
        EXPECT_GE(last, 0.0f);
        EXPECT_LE(last, 1.0f);
        EXPECT_FLOAT_EQ(strip.selectionStart(), -1.0f);  // cleared after the release
    }
}

TEST(FrameAmend, DefaultRestoresTheFirstGivenStatuses)
{
    FrameAmendControl strip;
    strip.resize(100, 20);
    strip.setFrames(tenFrames());
    strip.setViewRange(0.0f, 1.0f);
    {
        MenuChoice contact(QStringLiteral("触地"));
        // Covers 0.0 to 0.9 s, so all ten frames become contact and differ from what setFrames
        // gave on frames 5 to 9.
        rightDrag(strip, 0, 90);
    }
    // Created after the first drag, so the single change counted below belongs to the restoring
    // one.
    QSignalSpy changes(&strip, &FrameAmendControl::sigChangeFrame);
    MenuChoice restore(QStringLiteral("默认"));
    rightDrag(strip, 30, 70);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][2].toInt(), 2);
    QVector<int> statuses;
    for (const FrameStatusEntry& f : strip.frames())
        statuses << f.status;
    // The second drag covers frames 3 to 7. Frames 5 to 7 go back to 0, the status first given,
    // while 8 and 9 lie outside the range and keep the contact set by the first drag.
    EXPECT_EQ(statuses, (QVector<int>{1, 1, 1, 1, 1, 0, 0, 0, 1, 1}));
}

TEST(FrameAmend, PaintsRunsOnlyWhenTheViewHasFramesAtBothEdges)
{
    const struct {
        const char* name;
        float start, end;
        int width;
        bool painted;
    } rows[] = {
        {"whole take", 0.0f, 0.9f, 90, true},
        {"right edge after the last frame", 0.0f, 2.0f, 90, false},
        {"empty view range", 0.5f, 0.5f, 90, false},
        {"zero width", 0.0f, 0.9f, 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FrameAmendControl strip;
        strip.resize(row.width, 20);
        strip.setFrames(tenFrames());
        strip.setViewRange(row.start, row.end);
        strip.setCurrentTime(0.45f);
        // An image of width 0 would be a null image without pixels, so the zero-width row gets one
        // transparent column to sample.
        QImage image(std::max(row.width, 1), 20, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        if (row.width > 0)
            strip.render(&image);
        // A quarter of 90 px is x = 22, or 0.22 s, which lies among the contact frames. Pixel 70
        // below is 0.70 s, among the frames without contact, and the current time 0.45 s falls on
        // x = 45.
        const bool painted = image.pixelColor(std::max(row.width, 1) / 4, 10) == QColor(48, 58, 50);
        EXPECT_EQ(painted, row.painted);
        if (row.painted) {
            EXPECT_EQ(image.pixelColor(70, 10), QColor(97, 108, 108));
            EXPECT_EQ(image.pixelColor(45, 10), QColor(255, 0, 0));  // the current-time line
        }
        // Dragging on a strip that paints nothing still changes nothing it cannot show.
        MenuChoice contact(QStringLiteral("触地"));
        // The row ending at 2.0 s is left out: its view still maps pixels to times, so a drag
        // there can open the menu, as it does in the drag cases whose view also ends after the
        // last frame.
        if (row.width == 0 || row.end <= row.start) {
            rightDrag(strip, 0, 50);
            EXPECT_EQ(contact.menus, 0);
        }
    }
}
