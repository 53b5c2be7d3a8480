/*
 * Joins the range editors, the scroll bar and the position slider. An edited limit is corrected
 * and passed to the scroll bar; the window it reports through sendRange becomes the slider's
 * bounds. The play range is derived from those bounds, except for an end that has been marked, and
 * is announced by setPlayRange.
 */
#include "widgets/SliderWidget.h"

#include "widgets/RangeScrollBar.h"
#include "widgets/TimelineMath.h"
#include "widgets/TimelineSlider.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

SliderWidget::SliderWidget(QWidget* parent)
    : QWidget(parent),
      m_slider(new Slider(this)),
      m_minEdit(new QLineEdit(QStringLiteral("0"), this)),
      m_maxEdit(new QLineEdit(QStringLiteral("60"), this)),
      m_scrollBar(new ScrollBar(this)),
      m_markStart(std::nanf("")),
      m_markEnd(std::nanf(""))
{
    for (QLineEdit* e : {m_minEdit, m_maxEdit}) {
        e->setFixedWidth(50);
        e->setStyleSheet(QStringLiteral("background-color: white; color: rgb(72, 78, 87);"));
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_minEdit);
    row->addWidget(m_scrollBar, 1);
    row->addWidget(m_maxEdit);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(row);
    column->addWidget(m_slider);

    connect(m_minEdit, &QLineEdit::editingFinished, this, &SliderWidget::onSetMinValue);
    connect(m_maxEdit, &QLineEdit::editingFinished, this, &SliderWidget::onSetMaxValue);
    connect(m_slider, &QSlider::sliderMoved, this, &SliderWidget::onSetSliderPos);
    connect(m_scrollBar, &ScrollBar::sendRange, this, &SliderWidget::onSetSliderRange);
    // Called after the connections so that the sendRange it emits gives the slider its first
    // bounds. The marks must already be NaN by then, as onSetSliderRange reads them.
    m_scrollBar->setRange(0, 60);
}

// The value is checked against the other editor at once, so the order of calls matters when both
// limits move. From 0 to 60, setting the minimum to 100 first yields 59; to move up, set the
// maximum first, and to move down, the minimum.
void SliderWidget::setRangeMinimum(float v)
{
    m_minEdit->setText(QString::number(static_cast<long long>(std::trunc(v))));
    onSetMinValue();
}

void SliderWidget::setRangeMaximum(float v)
{
    m_maxEdit->setText(QString::number(static_cast<long long>(std::trunc(v))));
    onSetMaxValue();
}

void SliderWidget::setWindowStart(double v)
{
    m_scrollBar->setWindowStart(v);
}

void SliderWidget::setWindowEnd(double v)
{
    m_scrollBar->setWindowEnd(v);
}

void SliderWidget::setCurrentValue(float x)
{
    m_slider->setCurrentValue(x);
}

float SliderWidget::getPlayRangeStart() const
{
    return std::isnan(m_markStart) ? m_slider->getMinimum() : m_markStart;
}

float SliderWidget::getPlayRangeEnd() const
{
    return std::isnan(m_markEnd) ? m_slider->getMaximum() : m_markEnd;
}

bool SliderWidget::markRangeStart(float v)
{
    // The negated comparison also rejects an end that is NaN. The other end is its mark if it has
    // one, else the window's.
    if (!std::isfinite(v) || !(v < getPlayRangeEnd()))
        return false;
    m_markStart = v;
    showMarkedRange();
    return true;
}

bool SliderWidget::markRangeEnd(float v)
{
    if (!std::isfinite(v) || !(v > getPlayRangeStart()))
        return false;
    m_markEnd = v;
    showMarkedRange();
    return true;
}

void SliderWidget::clearMarkedRange()
{
    m_markStart = m_markEnd = std::nanf("");
    showMarkedRange();
}

bool SliderWidget::hasMarkedRange() const
{
    return !std::isnan(m_markStart) || !std::isnan(m_markEnd);
}

void SliderWidget::showMarkedRange()
{
    if (hasMarkedRange())
        m_slider->setRangeBand({getPlayRangeStart(), getPlayRangeEnd()});
    else
        m_slider->clearRangeBand();
    emit setPlayRange(getPlayRangeStart(), getPlayRangeEnd());
}

void SliderWidget::onSetMinValue()
{
    int mn = m_minEdit->text().toInt();
    const int mx = m_maxEdit->text().toInt();
    // Text that is not a number counts as 0. With a maximum of 60, an entry of -5 or 75 becomes
    // 59, which keeps the range at least one unit wide.
    if (mn < 0 || mn >= mx)
        mn = mx - 1;
    m_minEdit->setText(QString::number(mn));
    m_scrollBar->setMinimum(mn);
}

void SliderWidget::onSetMaxValue()
{
    const int mn = m_minEdit->text().toInt();
    int mx = m_maxEdit->text().toInt();
    // With a minimum of 20, an entry of 10 becomes 21.
    if (mn >= mx || mx <= 0)
        mx = mn + 1;
    m_maxEdit->setText(QString::number(mx));
    m_scrollBar->setMaximum(mx);
}

void SliderWidget::onSetSliderPos(int position)
{
    const timeline::DragValue d =
        timeline::dragValue(position, m_slider->getMinimum(), m_slider->getMaximum(), m_wholeFrames);
    m_slider->setDraggedValue(d.value);
    emit setLCDnum(d.value);
    // A negative position means there is nothing to snap to. While the slider is held down,
    // QSlider's setValue emits sliderMoved if the position changes, so this slot can run again
    // with the snapped position.
    if (d.snappedPosition >= 0)
        m_slider->setValue(d.snappedPosition);
}

void SliderWidget::onSetSliderRange(float lo, float hi)
{
    // The bounds come first because unmarked ends are read back from the slider. With the start
    // marked at 20, a window change from 0–60 to 10–40 turns the play range from 20–60 into 20–40.
    m_slider->setBounds(lo, hi);
    showMarkedRange();
}
