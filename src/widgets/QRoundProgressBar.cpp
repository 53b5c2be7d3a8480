/*
 * Paints the progress disc in layers into an off-screen image: background, base circle, value
 * sector, inner disc, then text. The setters here store their value and ask for a repaint, and new
 * colours or a new range also mark the sector's brush for rebuilding. The next paint rebuilds it
 * before any layer is drawn and keeps it in the widget's palette as the Highlight brush, where the
 * sector step picks it up.
 */
#include "widgets/QRoundProgressBar.h"

#include "core/PaintedText.h"

#include <QConicalGradient>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

QRoundProgressBar::QRoundProgressBar(QWidget* parent) : QWidget(parent) {}

double QRoundProgressBar::clamp(double value) const
{
    if (value < m_minimum)
        return m_minimum;
    if (value > m_maximum)
        return m_maximum;
    return value;
}

void QRoundProgressBar::setRange(double minimum, double maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    // Reversed limits are swapped, so clamp() and sweepFor() can rely on minimum <= maximum.
    if (m_minimum > m_maximum)
        std::swap(m_minimum, m_maximum);
    // The stored value follows the new limits: 25 becomes 50 when the range changes to 50..100.
    m_value = clamp(m_value);
    if (!m_dataColors.isEmpty())
        m_rebuildBrush = true;
    update();
}

// Passing through setRange means a minimum of 150 over a maximum of 100 gives the range 100..150.
void QRoundProgressBar::setMinimum(double minimum) { setRange(minimum, m_maximum); }
void QRoundProgressBar::setMaximum(double maximum) { setRange(m_minimum, maximum); }

void QRoundProgressBar::setValue(double value)
{
    if (value == m_value)
        return;
    m_value = clamp(value);
    update();
}

void QRoundProgressBar::setValue(int value) { setValue(double(value)); }

void QRoundProgressBar::setDataColors(const QGradientStops& stops)
{
    if (stops == m_dataColors)
        return;
    m_dataColors = stops;
    m_rebuildBrush = true;
    update();
}

void QRoundProgressBar::setDataPenWidth(double width)
{
    if (width == m_dataPenWidth)
        return;
    m_dataPenWidth = width;
    update();
}

void QRoundProgressBar::setDecimalCount(int count)
{
    if (count < 0 || count == m_decimalCount)
        return;
    m_decimalCount = count;
    formatChanged();
}

double QRoundProgressBar::sweepFor(double value) const
{
    const double span = m_maximum - m_minimum;
    // With 0..100, a value of 25 gives 90 degrees; an empty range gives 0 instead of a division by
    // zero.
    return span > 0 ? 360.0 * (value - m_minimum) / span : 0.0;
}

int QRoundProgressBar::centreTextPixelSize(double innerDiameter) const
{
    // One decimal gives 0.27 of the diameter, so a disc of 75 gets 20 pixels. Each further decimal
    // takes off 0.08 to make room for the digit, down to the floor of 0.05 reached at four
    // decimals.
    return int(innerDiameter * std::max(0.05, 0.35 - 0.08 * m_decimalCount));
}

void QRoundProgressBar::paintEvent(QPaintEvent*)
{
    const double side = std::min(width(), height());
    const QRectF baseRect(1, 1, side - 2, side - 2);
    const int pixels = static_cast<int>(side);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    {
        // The block ends this painter before the finished image is drawn on the widget.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_rebuildBrush)
            rebuildDataBrush();
        paintBackground(p, QRectF(image.rect()));
        paintBaseCircle(p, baseRect);
        paintValuePie(p, baseRect, m_value, sweepFor(m_value));
        QRectF innerRect;
        double innerDiameter = 0;
        innerCircleRect(baseRect, side, innerRect, innerDiameter);
        paintInnerCircle(p, innerRect);
        paintCentreText(p, innerRect, innerDiameter, m_value);
    }
    QPainter painter(this);
    painter.fillRect(baseRect, palette().window());
    painter.drawImage(0, 0, image);
}

void QRoundProgressBar::paintBackground(QPainter& painter, const QRectF& rect)
{
    painter.fillRect(rect, palette().window());
}

void QRoundProgressBar::paintBaseCircle(QPainter& painter, const QRectF& baseRect)
{
    painter.setPen(QPen(palette().shadow().color(), m_outlinePenWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(palette().base());
    painter.drawEllipse(baseRect);
}

void QRoundProgressBar::paintValuePie(QPainter& painter, const QRectF& baseRect, double value, double sweep)
{
    // At the minimum even a sector of no width would leave its outline, a line from the centre to
    // the rim.
    if (value == m_minimum)
        return;
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(baseRect.center());
    // Qt counts angles counter-clockwise from 3 o'clock: 90 starts at the top and the negative
    // sweep turns clockwise.
    path.arcTo(baseRect, m_nullPosition, -sweep);
    path.lineTo(baseRect.center());
    painter.setBrush(palette().highlight());
    painter.setPen(QPen(palette().shadow().color(), m_dataPenWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawPath(path);
}

void QRoundProgressBar::innerCircleRect(const QRectF&, double side, QRectF& innerRect, double& innerDiameter)
{
    // A side of 100 gives a disc of 75 at offset 12.5, which leaves the ring its width.
    innerDiameter = side * 0.75;
    const double offset = (side - innerDiameter) / 2;
    innerRect = QRectF(offset, offset, innerDiameter, innerDiameter);
}

void QRoundProgressBar::paintInnerCircle(QPainter& painter, const QRectF& innerRect)
{
    // Only the brush is set: the outline uses the pen left by the sector step, or by the base
    // circle when no sector was drawn.
    painter.setBrush(palette().alternateBase());
    painter.drawEllipse(innerRect);
}

QFont QRoundProgressBar::centreFont(double innerDiameter) const
{
    QFont f(font());
    // A font's pixel size must be above zero, which a tiny widget would otherwise miss.
    f.setPixelSize(std::max(1, centreTextPixelSize(innerDiameter)));
    return f;
}

QVariantList QRoundProgressBar::paintedTexts()
{
    const QString text = textForValue(m_value);
    if (text.isEmpty())
        return {};
    // Repeats the geometry of paintEvent; the two must stay in step or the reported rectangle no
    // longer matches the painted text.
    const double side = std::min(width(), height());
    QRectF innerRect;
    double innerDiameter = 0;
    innerCircleRect(QRectF(1, 1, side - 2, side - 2), side, innerRect, innerDiameter);
    const QFontMetrics fm(centreFont(innerDiameter));
    return {paintedText(text, fm.boundingRect(innerRect.toAlignedRect(), Qt::AlignCenter, text))};
}

void QRoundProgressBar::paintCentreText(QPainter& painter, const QRectF& innerRect, double innerDiameter, double value)
{
    painter.setFont(centreFont(innerDiameter));
    painter.setPen(palette().text().color());
    painter.drawText(innerRect, Qt::AlignCenter, textForValue(value));
}

QString QRoundProgressBar::textForValue(double) const { return m_text; }

void QRoundProgressBar::formatChanged() { update(); }

void QRoundProgressBar::rebuildDataBrush()
{
    m_rebuildBrush = false;
    QConicalGradient gradient(0.5, 0.5, m_nullPosition);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    // A conical gradient runs counter-clockwise while the sector grows clockwise, so positions are
    // mirrored: a stop at 0.25 is set at 0.75, a quarter turn clockwise from the start.
    for (const QGradientStop& stop : m_dataColors)
        gradient.setColorAt(1.0 - stop.first, stop.second);
    QPalette p(palette());
    p.setBrush(QPalette::Highlight, gradient);
    setPalette(p);
}
