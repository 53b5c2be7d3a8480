/*
 * Maps a window of key frames onto a slider with a fixed number of steps and paints its own scale
 * over it. A new window or current value is turned into a step by timeline::sliderPosition, and
 * the handle is shown or hidden depending on whether the value lies in the window. Ticks, numbers
 * and bands are worked out from the bounds and the width on each paint, so nothing has to be kept
 * in step. m_current is in key frames, while QSlider::value() is a step.
 */
#include "widgets/TimelineSlider.h"

#include "core/PaintedText.h"
#include "widgets/TimelineMath.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

Slider::Slider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setTickPosition(QSlider::TicksBelow);
    setFixedHeight(50);
    setPageStep(1);
    setRange(0, timeline::kSliderSteps);
    setStyleSheet(QStringLiteral("QSlider::handle:horizontal {width:22px; }"));
}

void Slider::showHandle()
{
    // The saved step is put back even when the handle is already shown, so each caller sets the
    // real position after this call.
    setValue(m_savedPosition);
    if (!m_handleShown) {
        m_handleShown = true;
        setStyleSheet(QStringLiteral("QSlider::handle:horizontal {width:22px; }"));
    }
}

void Slider::hideHandle()
{
    // A second hide must not save again: the first saved step would be lost if value() had changed
    // while the handle was hidden.
    if (!m_handleShown)
        return;
    m_savedPosition = value();
    m_handleShown = false;
    setStyleSheet(QStringLiteral("QSlider::handle:horizontal {width:0px; }"));
}

void Slider::setBounds(float lo, float hi)
{
    m_lo = lo;
    m_hi = hi;
    update();
    if (lo > m_current || hi < m_current) {
        hideHandle();
    } else {
        showHandle();
        setValue(timeline::sliderPosition(m_current, m_lo, m_hi));
    }
}

// A value outside the bounds is not stored, so m_current keeps the earlier one and a later
// setBounds() judges that one.
void Slider::setCurrentValue(float x)
{
    if (m_lo <= x && x <= m_hi) {
        showHandle();
        m_current = x;
        setValue(timeline::sliderPosition(x, m_lo, m_hi));
    } else {
        hideHandle();
    }
}

void Slider::showEvent(QShowEvent* event)
{
    QSlider::showEvent(event);
    m_current = std::trunc(m_hi - m_lo) / float(timeline::kSliderSteps);
}

namespace {

// The numbers' baseline, below the tick marks.
constexpr int kLabelBaseline = 20;

}  // namespace

QFont Slider::labelFont() const
{
    QFont f = font();
    f.setPointSize(10);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    return f;
}

std::vector<Slider::TickLabel> Slider::tickLabels() const
{
    std::vector<TickLabel> labels;
    if (tickPosition() == QSlider::NoTicks || !(m_hi > m_lo) || orientation() != Qt::Horizontal)
        return labels;
    const QFontMetrics fm(labelFont());
    std::vector<timeline::Tick> majors;
    int widest = 0;
    for (const timeline::Tick& t : timeline::scaleTicks(m_lo, m_hi, width()))
        if (t.major) {
            majors.push_back(t);
            widest = std::max(widest, fm.horizontalAdvance(QString::number(t.k)));
        }
    // Numbers stand apart by at least a space: on a narrow scale only every second (third, ...)
    // major mark gets its number, the same marks wherever the scale starts.
    const int gap = fm.horizontalAdvance(QLatin1Char(' '));
    long long every = 1;
    long long stride = 1;
    if (majors.size() > 1) {
        stride = std::max<long long>(1, majors[1].k - majors[0].k);
        const int apart = std::max(1, majors[1].x - majors[0].x);
        // Rounds up the marks one number needs: widest 18, gap 3 and marks 10 pixels apart give
        // (18 + 3 + 9) / 10 = 3, so every third major mark is numbered.
        every = (widest + gap + apart - 1) / apart;
    }
    int freeFrom = 0;  // where the next number may start
    for (const timeline::Tick& t : majors) {
        // k / stride counts the major marks independently of the window: with stride 5 and every
        // 3, the marks 0, 15 and 30 get numbers.
        if ((t.k / stride) % every != 0)
            continue;
        const QString text = QString::number(t.k);
        const int w = fm.horizontalAdvance(text);
        // A number starts at its tick mark; one that would reach past the right end ends left of
        // its mark instead, so that the mark does not run through it.
        const int x = t.x + w <= width() ? t.x : std::max(0, t.x - w - 2);
        if (x < freeFrom)
            continue;
        freeFrom = x + w + gap;
        labels.push_back({QRect(x, kLabelBaseline - fm.ascent(), w, fm.ascent() + fm.descent()), text});
    }
    return labels;
}

QVariantList Slider::paintedTexts() const
{
    QVariantList out;
    for (const TickLabel& l : tickLabels())
        out << paintedText(l.text, l.rect);
    return out;
}

void Slider::setMarkedSpans(std::vector<std::pair<float, float>> spans)
{
    m_spans = std::move(spans);
    update();
}

void Slider::setRangeBand(std::pair<float, float> band)
{
    m_band = band;
    m_hasBand = true;
    update();
}

void Slider::clearRangeBand()
{
    m_hasBand = false;
    update();
}

QRect Slider::spanRect(const std::pair<float, float>& span) const
{
    if (!(m_hi > m_lo))
        return QRect();
    // As the tick marks: 11 pixels of margin each side, one key frame every (width - 22) / n.
    const double n = std::max(1.0, std::trunc(double(m_hi) - double(m_lo)));
    // At width 622 and a window of 0 to 60, s is 600 / 60 = 10, so the span 12 to 18 runs from x
    // 131 to 191.
    const double s = double(width() - 22) / n;
    const double from = std::max(span.first, m_lo), to = std::min(span.second, m_hi);
    if (!(to >= from))
        return QRect();
    const int x0 = int(std::floor((from - m_lo) * s + 11.0));
    const int x1 = int(std::ceil((to - m_lo) * s + 11.0));
    return QRect(x0, height() - 5, std::max(2, x1 - x0), 5);
}

void Slider::paintEvent(QPaintEvent* event)
{
    QSlider::paintEvent(event);
    if (m_hasBand && orientation() == Qt::Horizontal) {
        QRect r = spanRect(m_band);
        if (!r.isEmpty()) {
            r.moveTop(0);
            // The temporary painter ends with this statement; a widget can have only one active
            // painter at a time, and others follow below.
            QPainter(this).fillRect(r, QColor(52, 152, 219));
        }
    }
    if (!m_spans.empty() && orientation() == Qt::Horizontal) {
        QPainter p(this);
        for (const auto& span : m_spans) {
            const QRect r = spanRect(span);
            if (!r.isEmpty())
                p.fillRect(r, QColor(230, 126, 34));
        }
    }
    if (tickPosition() == QSlider::NoTicks || !(m_hi > m_lo) || orientation() != Qt::Horizontal)
        return;
    QPainter p(this);
    p.setPen(QColor(72, 78, 87));
    p.setFont(labelFont());
    for (const timeline::Tick& t : timeline::scaleTicks(m_lo, m_hi, width()))
        p.drawLine(t.x, -10, t.x, t.major ? 20 : 10);
    for (const TickLabel& l : tickLabels())
        p.drawText(QPoint(l.rect.x(), kLabelBaseline), l.text);
}

void Slider::mousePressEvent(QMouseEvent* event)
{
    // A click beside the handle puts the play head where it was clicked (QSlider would step).
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    if (event->button() != Qt::LeftButton || (m_handleShown && handle.contains(event->pos()))) {
        QSlider::mousePressEvent(event);
        return;
    }
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const int handleWidth = m_handleShown ? handle.width() : 0;
    // The handle's centre travels over the groove less one handle width. With the groove at 0 and
    // 600 wide and a handle of 22, a click at 300 gives 289 of 578, which is step 1000 of 2000.
    const int span = std::max(1, groove.width() - handleWidth);
    const int x = event->pos().x() - groove.x() - handleWidth / 2;
    const int position = QStyle::sliderValueFromPosition(minimum(), maximum(), std::clamp(x, 0, span), span);
    // showHandle() restores the saved step, so it has to run before the clicked step is set.
    showHandle();
    setValue(position);
    // setValue() does not emit sliderMoved, so listeners that follow drags are told here.
    emit sliderMoved(position);
    event->accept();
}
