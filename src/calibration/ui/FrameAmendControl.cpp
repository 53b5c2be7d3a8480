/*
 * Draws a time strip that colours runs of frames by their status, and lets the user change the
 * status of a range by dragging with the right button. The drag handled in event() sets
 * m_selectionStart and m_selectionEnd in seconds of the strip's time scale; on release a menu
 * leads to amend(), which turns those times into frame indexes, changes m_frames and emits
 * sigChangeFrame. Painting and amending share frameAt() to get from a time to a frame. A negative
 * selection time means that nothing is selected.
 */
#include "calibration/ui/FrameAmendControl.h"

#include "widgets/ModalRunner.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

FrameAmendControl::FrameAmendControl(QWidget* parent) : QWidget(parent) { setMouseTracking(false); }

// The second copy keeps the statuses as delivered, which amend(2) restores by index, so both lists
// must keep the same length. A new call makes the new statuses the defaults.
void FrameAmendControl::setFrames(const QVector<FrameStatusEntry>& frames)
{
    m_frames = frames;
    m_initialFrames = frames;
    update();
}

void FrameAmendControl::setViewRange(float start, float end)
{
    m_viewStart = start;
    m_viewEnd = end;
    update();
}

void FrameAmendControl::setCurrentTime(float time)
{
    m_currentTime = time;
    update();
}

// A frame within 0.001 of the time wins, which absorbs float rounding; otherwise the last frame
// before the time is taken. With frames at 0.00, 0.01 and 0.02, time 0.0104 gives 1, 0.015 also
// gives 1, and 0.03 gives -1. A time before the first frame gives 0. Frames must be in ascending
// time order.
int FrameAmendControl::frameAt(double time) const
{
    const int n = m_frames.size();
    if (n == 0)
        return -1;
    for (int i = 0; i < n; ++i)
        if (std::fabs(m_frames[i].time - time) < 0.001)
            return i;
    if (time > m_frames[n - 1].time)
        return -1;
    for (int i = 0; i < n; ++i)
        if (m_frames[i].time >= time)
            return i > 0 ? i - 1 : 0;
    return -1;
}

int FrameAmendControl::xOfTime(double time) const
{
    const double span = double(m_viewEnd) - double(m_viewStart);
    if (span <= 0.0 || width() <= 0)
        return 0;
    // Adding 0.5 rounds to the nearest pixel: with width 200 and a view of 0 to 10, time 2.53
    // gives 50.6 and so pixel 51.
    return static_cast<int>(width() * (time - m_viewStart) / span + 0.5);
}

double FrameAmendControl::timeOfX(int x) const
{
    if (width() <= 0)
        return m_viewStart;
    return m_viewStart + x * (double(m_viewEnd) - double(m_viewStart)) / width();
}

// While a button is held Qt keeps sending moves from outside the widget, so x may be negative or
// beyond the width. With width 100 and a view of 2 to 4, x = 150 would be time 5 and becomes 4.
float FrameAmendControl::clampedTime(int x) const
{
    return std::max(m_viewStart, std::min(m_viewEnd, static_cast<float>(timeOfX(x))));
}

bool FrameAmendControl::event(QEvent* e)
{
    // A strip without width or without a view range has no time under the cursor.
    const bool usable = !m_frames.isEmpty() && !m_initialFrames.isEmpty() && width() > 0 && m_viewEnd > m_viewStart;
    if (usable) {
        // The cast gives null for events that aren't mouse events; the branches test the type
        // first and only then use the pointer.
        auto* mouse = dynamic_cast<QMouseEvent*>(e);
        if (e->type() == QEvent::MouseButtonPress && mouse->button() == Qt::RightButton) {
            m_dragging = true;
            m_selectionStart = static_cast<float>(timeOfX(mouse->pos().x()));
            m_selectionEnd = m_selectionStart;
            emit sigSetFrameTime(m_selectionStart);
        } else if (e->type() == QEvent::MouseMove && m_dragging) {
            m_selectionEnd = clampedTime(mouse->pos().x());
            emit sigSetFrameTime(m_selectionEnd);
            update();
        } else if (e->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::RightButton && m_dragging) {
            m_dragging = false;
            m_lastX = mouse->pos().x();
            m_selectionEnd = clampedTime(m_lastX);
            emit sigSetFrameTime(m_selectionEnd);
            update();
            // A click without a drag only moves the current time: the selection is cleared and no
            // menu appears.
            if (std::fabs(m_selectionStart - m_selectionEnd) < 0.001f) {
                m_selectionStart = m_selectionEnd = -1.0f;
            } else {
                QMenu menu(this);
                connect(menu.addAction(tr("触地")), &QAction::triggered, this, &FrameAmendControl::onActionContact);
                connect(menu.addAction(tr("不触地")), &QAction::triggered, this, &FrameAmendControl::onActionNoContact);
                connect(menu.addAction(tr("默认")), &QAction::triggered, this, &FrameAmendControl::onActionDefault);
                if (QAction* chosen = ModalRunner::runMenu(menu, mouse->globalPos()))
                    chosen->trigger();
                // The menu's handlers read the selection in amend(), so it may be cleared only
                // after the menu is done.
                m_selectionStart = m_selectionEnd = -1.0f;
                update();
            }
        }
    }
    return QWidget::event(e);
}

void FrameAmendControl::amend(int code)
{
    // A drag to the left leaves the start later than the end, so the two are put in order first.
    const double lo = std::min(m_selectionStart, m_selectionEnd);
    const double hi = std::max(m_selectionStart, m_selectionEnd);
    const int first = frameAt(lo);
    const int last = frameAt(hi);
    // A range without a first frame, or whose later end lies after the last frame, changes nothing.
    if (first >= 0 && last >= first) {
        for (int i = first; i <= last; ++i)
            m_frames[i].status = code == 2 ? m_initialFrames[i].status : code;
    }
    // Sent even when no frame changed; first or last may then be -1, and receivers have to expect
    // that.
    emit sigChangeFrame(first, last, code);
    update();
}

void FrameAmendControl::onActionContact() { amend(1); }
void FrameAmendControl::onActionNoContact() { amend(0); }
void FrameAmendControl::onActionDefault() { amend(2); }

void FrameAmendControl::paintEvent(QPaintEvent*)
{
    // An empty width or view range has nothing to show (and no scale to show it with).
    if (m_viewStart < 0.0f || m_viewEnd < 0.0f || width() <= 0 || m_viewEnd <= m_viewStart)
        return;
    const int left = frameAt(m_viewStart);
    const int right = frameAt(m_viewEnd);
    if (left < 0 || right < 0)
        return;
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    // Neighbouring frames of equal status are filled as one rectangle, up to the start of the next
    // run. With statuses 1, 1, 0, 0, 2 the fills cover frames 0 to 1 and 2 to 3, and the last run
    // stays unpainted. The i < right test also keeps the look at frame i + 1 inside the list.
    int runStart = left;
    for (int i = left; i <= right; ++i) {
        if (i < right && m_frames[i + 1].status == m_frames[runStart].status)
            continue;
        // The first visible frame may begin before the view, so its run starts at pixel 0; the
        // last run likewise reaches the right edge.
        const int x0 = runStart == left ? 0 : xOfTime(m_frames[runStart].time);
        const int x1 = i == right ? width() : xOfTime(m_frames[i + 1].time);
        const int status = m_frames[runStart].status;
        if (status == 1 || status == 0)
            painter.fillRect(QRect(x0, 0, x1 - x0, height()), status == 1 ? QColor(48, 58, 50) : QColor(97, 108, 108));
        runStart = i + 1;
    }
    if (m_selectionStart >= 0.0f && m_selectionEnd >= 0.0f) {
        const int a = std::max(left, std::min(right, frameAt(std::min(m_selectionStart, m_selectionEnd))));
        int b = frameAt(std::max(m_selectionStart, m_selectionEnd));
        // An end after the last frame gives -1 and is drawn up to the last visible frame.
        b = b < 0 ? right : std::max(left, std::min(right, b));
        if (a >= 0) {
            const int x0 = xOfTime(m_frames[a].time);
            const int x1 = xOfTime(m_frames[b].time);
            painter.fillRect(QRect(x0, 0, x1 - x0, height()), QColor(155, 215, 255));
        }
    }
    // The border and the red time line come after the fills, which would otherwise cover them.
    QPen frame(QColor(15, 20, 20), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter.setPen(frame);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect());
    const double span = double(m_viewEnd) - double(m_viewStart);
    const int xNow = static_cast<int>(width() * (m_currentTime - m_viewStart) / span);
    painter.setPen(QPen(QColor(255, 0, 0), 2));
    painter.drawLine(xNow, 0, xNow, height());
}
