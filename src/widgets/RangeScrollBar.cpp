/*
 * Lets the user pick a window of values inside fixed limits, by dragging a handle or its end
 * labels, pressing arrows or typing. The window is kept as two float values, and pixels are
 * derived from them through unitPixels(). Handle drags and arrows go from pixels to values in
 * setLineEditPosition(), while label drags, typed numbers and the setters go from values to pixels
 * in refreshLeft() or refreshRight(). Both ways end in moveLabels(), which places the labels and
 * editors and records the handle's ends for the next label drag. User changes are reported through
 * sendRange.
 */
#include "widgets/RangeScrollBar.h"

#include "core/tables/ResourcePaths.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {
int truncToInt(double v)
{
    // Cuts towards zero: 12.9 gives 12 and -1.7 gives -1.
    return static_cast<int>(std::trunc(v));
}

// True when a press at `global` lies outside the widget's rectangle (both bounds inside).
bool pressedOutside(const QWidget* w, const QPoint& global)
{
    const QPoint topLeft = w->mapToGlobal(QPoint(0, 0));
    // The extra pixel makes the far edges count as inside: a widget 50 wide accepts offsets 0 to
    // 50.
    return !QRect(topLeft, QSize(w->width() + 1, w->height() + 1)).contains(global);
}
}  // namespace

// --- Handle ---------------------------------------------------------------------------------

Handle::Handle(QWidget* parent) : QFrame(parent)
{
    setStyleSheet(QStringLiteral("QWidget{ background-color : rgb(0, 0, 0);}"));
}

// Emits nothing, so ScrollBar can place the handle from its values without being called back
// through currentPosition.
void Handle::setRect(int x, int width)
{
    m_topLeft = QPoint(x, 0);
    m_rectWidth = width;
    update();
}

void Handle::mousePressEvent(QMouseEvent* event)
{
    const int x = event->pos().x();
    // Only a press on the grey part starts a drag; one beside it moves nothing.
    if (x >= m_topLeft.x() && x <= m_topLeft.x() + m_rectWidth)
        m_pressed = true;
    m_lastGlobal = event->globalPos();
}

void Handle::mouseReleaseEvent(QMouseEvent*)
{
    m_pressed = false;
}

void Handle::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    int x = std::max(0, m_topLeft.x() + (event->globalPos().x() - m_lastGlobal.x()));
    // Stops at the right end: in a track of 200, a part 50 wide asked to go to 170 stays at 150.
    if (x + m_rectWidth >= width())
        x = width() - m_rectWidth;
    m_topLeft = QPoint(x, 0);
    // The reference follows the mouse even while the handle is held at an end, so the handle turns
    // back as soon as the mouse does.
    m_lastGlobal = event->globalPos();
    update();
    emit currentPosition(m_topLeft);
}

void Handle::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    const QColor grey(200, 200, 200);
    p.setPen(grey);
    p.setBrush(grey);
    // The outline pen adds a pixel to each dimension, hence the - 1.
    p.drawRect(m_topLeft.x(), 0, m_rectWidth - 1, height() - 1);
}

// --- MoveLabel ------------------------------------------------------------------------------

MoveLabel::MoveLabel(QWidget* parent) : QLabel(parent)
{
    setFixedWidth(ScrollBar::kButtonWidth);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 122, 204));
    setPalette(pal);
}

void MoveLabel::mousePressEvent(QMouseEvent* event)
{
    m_pressed = true;
    m_lastGlobal = event->globalPos();
}

void MoveLabel::mouseReleaseEvent(QMouseEvent*)
{
    m_pressed = false;
}

void MoveLabel::mouseDoubleClickEvent(QMouseEvent*)
{
    emit LabelDoubleClicked();
}

void MoveLabel::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    // Global positions are needed because the label itself moves during the drag, which shifts its
    // local coordinates under the mouse.
    const int dx = event->globalPos().x() - m_lastGlobal.x();
    m_lastGlobal = event->globalPos();
    emit movePosition(dx);
}

// --- ScrollLineEdit -------------------------------------------------------------------------

ScrollLineEdit::ScrollLineEdit(QWidget* parent) : QLineEdit(parent)
{
    setFixedWidth(ScrollBar::kButtonWidth);
    setEnabled(false);
}

void ScrollLineEdit::mousePressEvent(QMouseEvent* event)
{
    // While the editor holds the mouse grab, presses elsewhere in the program arrive here too, and
    // one outside closes it. A press inside goes on to QLineEdit.
    if (QWidget::mouseGrabber() == this && pressedOutside(this, event->globalPos())) {
        releaseMouse();
        setEnabled(false);  // takes the focus, which finishes the editing
        emit showMoveLabel();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

// --- ScrollBar ------------------------------------------------------------------------------

ScrollBar::ScrollBar(QWidget* parent)
    : QWidget(parent),
      m_leftArrow(new QPushButton(this)),
      m_rightArrow(new QPushButton(this)),
      m_handle(new Handle(this)),
      m_leftEdit(new ScrollLineEdit(this)),
      m_rightEdit(new ScrollLineEdit(this)),
      m_leftLabel(new MoveLabel(this)),
      m_rightLabel(new MoveLabel(this))
{
    for (QPushButton* b : {m_leftArrow, m_rightArrow}) {
        // Holding an arrow down keeps stepping the window.
        b->setAutoRepeat(true);
        b->setFixedSize(kButtonWidth, 20);
    }
    m_leftArrow->setIcon(QIcon(resourcePath(QStringLiteral("/Resources/Images/left_Arrow.png"))));
    m_rightArrow->setIcon(QIcon(resourcePath(QStringLiteral("/Resources/Images/right_Arrow.png"))));
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_leftArrow);
    // The handle takes all the width between the arrows, which areaWidth() computes. The labels
    // and editors stay out of the layout and are placed by moveLabels().
    layout->addWidget(m_handle, 1);
    layout->addWidget(m_rightArrow);
    m_leftEdit->hide();
    m_rightEdit->hide();

    connect(m_leftArrow, &QPushButton::clicked, this, &ScrollBar::onReduceValue);
    connect(m_rightArrow, &QPushButton::clicked, this, &ScrollBar::onAddValue);
    connect(m_handle, &Handle::currentPosition, this, &ScrollBar::setLineEditPosition);
    // Both ends share their slots, which tell left from right by sender(); these slots must
    // therefore be reached through the signals and not called directly.
    for (ScrollLineEdit* e : {m_leftEdit, m_rightEdit}) {
        connect(e, &QLineEdit::editingFinished, this, &ScrollBar::onChangeHandle);
        connect(e, &ScrollLineEdit::showMoveLabel, this, &ScrollBar::onShowMoveLabel);
    }
    for (MoveLabel* l : {m_leftLabel, m_rightLabel}) {
        connect(l, &MoveLabel::LabelDoubleClicked, this, &ScrollBar::onLabelClicked);
        connect(l, &MoveLabel::movePosition, this, &ScrollBar::onMoveLabel);
    }
}

int ScrollBar::areaWidth() const
{
    // At least 1, so unitPixels() stays above zero and can be divided by.
    return std::max(1, width() - 2 * kButtonWidth);
}

double ScrollBar::unitPixels() const
{
    // With an area of 300 pixels and limits 0..100, a unit is 3 pixels; equal limits count as one
    // unit.
    const int span = std::max(1, m_upper - m_lower);
    return double(areaWidth()) / double(span);
}

void ScrollBar::setRange(int a, int b)
{
    // The window opens to the full limits.
    m_lower = a;
    m_leftValue = float(a);
    m_upper = b;
    m_rightValue = float(b);
    m_leftEdit->setText(QString::number(a));
    m_rightEdit->setText(QString::number(b));
    m_stepDivisor = b;
    emit sendRange(float(a), float(b));
}

void ScrollBar::setMinimum(int m)
{
    m_lower = m;
    if (m >= m_leftEdit->text().toInt()) {
        m_leftValue = float(m);
        m_leftEdit->setText(QString::number(m));
    }
    // An end at or below the new minimum goes one unit above it: a window 10..15 with a minimum of
    // 20 becomes 20..21. Were the end left at 15, refreshLeft() would pull the start back to 14,
    // under the limit.
    if (m >= m_rightEdit->text().toInt()) {
        m_rightValue = float(m + 1);
        m_rightEdit->setText(QString::number(m + 1));
        m_stepDivisor = m + 1;
    }
    refreshLeft();
    emitEditorRange();
}

void ScrollBar::setMaximum(int m)
{
    m_upper = m;
    if (m <= m_rightEdit->text().toInt()) {
        m_rightValue = float(m);
        m_rightEdit->setText(QString::number(m));
        m_stepDivisor = m;
    }
    // The mirror case: a window 40..50 with a maximum of 30 becomes 29..30. The start has to move
    // before refreshRight(), which would otherwise push the end to 41.
    if (m <= m_leftEdit->text().toInt()) {
        m_leftValue = float(m - 1);
        m_leftEdit->setText(QString::number(m - 1));
        m_stepDivisor = m - 1;
    }
    refreshRight();
    emitEditorRange();
}

void ScrollBar::setWindowStart(double v)
{
    m_leftValue = float(v);
    refreshLeft();
    m_leftLabel->show();
    // Disabling a focused editor finishes its editing. refreshLeft() has already replaced the
    // text, so onChangeHandle() reads the new start and not a half-typed one.
    m_leftEdit->setEnabled(false);
    if (QWidget::mouseGrabber() == m_leftEdit)
        m_leftEdit->releaseMouse();
}

void ScrollBar::setWindowEnd(double v)
{
    m_rightValue = float(v);
    refreshRight();
    m_rightLabel->show();
}

void ScrollBar::refreshLeft()
{
    if (m_leftValue <= float(m_lower))
        m_leftValue = float(m_lower);
    // The moved end gives way and the other stays: a start of 60 against an end of 50 becomes 49.
    if (m_leftValue >= m_rightValue)
        m_leftValue = m_rightValue - 1.0f;
    m_leftEdit->setText(QString::number(truncToInt(m_leftValue)));
    const double u = unitPixels();
    // With 3 pixels a unit and a lower limit of 0, the window 20..50 gives x = 60 and w = 90.
    const int x = truncToInt((m_leftValue - m_lower) * u);
    const int w = truncToInt((m_rightValue - m_leftValue) * u);
    m_handle->setRect(x, w);
    placeLabels(x, w);
}

void ScrollBar::refreshRight()
{
    if (m_rightValue >= float(m_upper))
        m_rightValue = float(m_upper);
    // Here the end gives way: 40 against a start of 50 becomes 51.
    if (m_leftValue >= m_rightValue)
        m_rightValue = m_leftValue + 1.0f;
    m_rightEdit->setText(QString::number(truncToInt(m_rightValue)));
    const double u = unitPixels();
    const int x = truncToInt((m_leftValue - m_lower) * u);
    // The width is rounded to the nearest pixel, while refreshLeft() cuts it: 90.6 gives 91 here
    // and 90 there.
    const int w = truncToInt((m_rightValue - m_leftValue) * u + 0.5);
    m_handle->setRect(x, w);
    placeLabels(x, w);
}

void ScrollBar::placeLabels(int x, int w)
{
    QPoint left, right;
    // x counts from the handle's left edge, which lies kButtonWidth into the bar. A handle with
    // room for both labels carries them just inside its ends; a narrower one has them just
    // outside, so they don't overlap.
    if (w < 2 * kButtonWidth) {
        left = QPoint(x - 1, 2);
        right = QPoint(x + w + kButtonWidth + 1, 2);
    } else {
        left = QPoint(x + kButtonWidth + 1, 2);
        right = QPoint(x + w - 1, 2);
    }
    moveLabels(left, right, x, w);
}

// The labels and editors of both ends at their points; the handle spans x .. x + w.
void ScrollBar::moveLabels(const QPoint& left, const QPoint& right, int x, int w)
{
    m_leftLabel->move(left);
    m_leftEdit->move(left);
    m_rightLabel->move(right);
    m_rightEdit->move(right);
    // Anchors are the handle's ends in its own coordinates, free of the labels' offsets, so
    // onMoveLabel() can turn them straight into values.
    m_leftAnchor = x;
    m_rightAnchor = x + w;
}

void ScrollBar::emitEditorRange()
{
    // Sends the numbers as the editors show them: a start of 12.7 set by refreshLeft() goes out as
    // 12.
    emit sendRange(m_leftEdit->text().toFloat(), m_rightEdit->text().toFloat());
}

void ScrollBar::setLineEditPosition(const QPoint& topLeft)
{
    // The handle must already be at topLeft, as only its width is read here. At 3 pixels a unit
    // from 0, x = 61 and w = 90 give about 20.33 and 50.33.
    const double u = unitPixels();
    const int w = m_handle->rectWidth();
    m_leftValue = float(m_lower + topLeft.x() / u);
    m_rightValue = float(std::min(double(m_upper), m_lower + (topLeft.x() + w) / u));
    // The editors show rounded values, 20.7 as 21, while the signal below carries the unrounded
    // ones.
    m_leftEdit->setText(QString::number(truncToInt(m_leftValue + 0.5)));
    m_rightEdit->setText(QString::number(truncToInt(m_rightValue + 0.5)));
    placeLabels(topLeft.x(), w);
    emit sendRange(m_leftValue, m_rightValue);
}

void ScrollBar::onReduceValue()
{
    const int w = m_handle->rectWidth();
    // A step divisor of 0 (a range of one unit) gives no step.
    const int s = m_stepDivisor > 0 ? (areaWidth() - w) / m_stepDivisor : 0;
    // The step is the free track divided by the divisor in whole pixels: an area of 300, a handle
    // of 100 and a divisor of 50 give 4.
    const int x = std::max(0, m_handle->rectX() - s);
    m_handle->setRect(x, w);
    setLineEditPosition(QPoint(x, 0));
}

void ScrollBar::onAddValue()
{
    const int W = areaWidth();
    const int w = m_handle->rectWidth();
    const int s = m_stepDivisor > 0 ? (W - w) / m_stepDivisor : 0;
    int x = m_handle->rectX() + s;
    // Keeps the handle in the track: with an area of 300 and a width of 100, a step to 202 ends at
    // 200.
    if (x + w >= W)
        x = W - w;
    m_handle->setRect(x, w);
    setLineEditPosition(QPoint(x, 0));
}

void ScrollBar::onMoveLabel(int dx)
{
    const bool left = isLeft(sender());
    int& anchor = left ? m_leftAnchor : m_rightAnchor;
    // The drag is added to the recorded end and held to the track: 290 + 20 in an area of 300
    // gives 300. The refresh below then rewrites both anchors from the limited values.
    anchor = std::clamp(anchor + dx, 0, areaWidth());
    const float v = float(m_lower + anchor / unitPixels());
    if (left) {
        m_leftValue = v;
        refreshLeft();
    } else {
        m_rightValue = v;
        refreshRight();
    }
    emitEditorRange();
}

void ScrollBar::onLabelClicked()
{
    const bool left = isLeft(sender());
    MoveLabel* label = left ? m_leftLabel : m_rightLabel;
    ScrollLineEdit* editor = left ? m_leftEdit : m_rightEdit;
    (left ? m_leftEditing : m_rightEditing) = true;
    label->hide();
    editor->show();
    // A disabled editor cannot take the focus, so enabling comes first. The mouse grab then lets
    // the editor notice a press outside itself.
    editor->setEnabled(true);
    editor->setFocus();
    editor->grabMouse();
}

void ScrollBar::onChangeHandle()
{
    const bool left = isLeft(sender());
    bool& editing = left ? m_leftEditing : m_rightEditing;
    // editingFinished can come more than once for one edit, on Return and again when the focus
    // goes; only the first is applied.
    if (!editing)
        return;
    ScrollLineEdit* editor = left ? m_leftEdit : m_rightEdit;
    // Text that is not a number reads as 0 and passes; the refresh then brings it within the
    // limits.
    if (editor->text().toInt() < 0)
        return;  // ignored; the editor stays open
    // Cleared before the editor is disabled below, since losing the focus there calls this slot
    // again.
    editing = false;
    if (left) {
        m_leftValue = editor->text().toFloat();
        refreshLeft();
        m_leftLabel->show();
    } else {
        m_rightValue = editor->text().toFloat();
        refreshRight();
        m_rightLabel->show();
    }
    editor->setEnabled(false);
    // With the grab still held, mouse input would keep going to the closed editor.
    if (QWidget::mouseGrabber() == editor)
        editor->releaseMouse();
    emitEditorRange();
}

void ScrollBar::onShowMoveLabel()
{
    (isLeft(sender()) ? m_leftLabel : m_rightLabel)->show();
}

void ScrollBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const double u = unitPixels();
    // The handle is rebuilt from the editors' whole numbers: 20..50 of 0..100 in an area grown to
    // 600 gives x = 120 and w = 180.
    const int L = m_leftEdit->text().toInt();
    const int R = m_rightEdit->text().toInt();
    const int x = truncToInt((L - m_lower) * u);
    const int w = truncToInt((R - L) * u);
    m_handle->setRect(x, w);
    const QPoint left(x + kButtonWidth + 1, 2), right(x + w - 1, 2);
    moveLabels(left, right, x, w);
}

void ScrollBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Labels and editors sit 2 pixels from the top, so 4 less than the bar's height leaves 2 below
    // as well.
    const int h = std::max(1, height() - 4);
    for (QWidget* w : std::initializer_list<QWidget*>{m_leftEdit, m_rightEdit, m_leftLabel, m_rightLabel})
        w->setFixedHeight(h);
    placeLabels(m_handle->rectX(), m_handle->rectWidth());
}
