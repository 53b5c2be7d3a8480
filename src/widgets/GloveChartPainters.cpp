#include "widgets/GloveChartPainters.h"

#include "core/tables/SensorTables.h"

#include <QPainter>
#include <QPaintEvent>

GloveChartPainter::GloveChartPainter(const QBrush& background, const QBrush& firstCell, const QBrush& secondCell)
    : background(background), firstCellBrush(firstCell), secondCellBrush(secondCell),
      outlinePen(QPen(Qt::black, 1)), textPen(QPen(Qt::black))
{
}

QRect GloveChartPainter::textCell(const QRect& drawRect, int row, int column)
{
    const float rowH = rowHeight(drawRect);
    const float colW = columnWidth(drawRect);
    return QRect(int(column * colW), int(row * rowH), int(colW), int(rowH));
}

bool GloveChartPainter::prepareFont(QPainter* painter, const QRect& drawRect)
{
    const int pixelSize = textPixelSize(drawRect);
    if (pixelSize < 1)
        return false;  // a font of 0 pixels is invalid; such a chart has no room for text
    font.setPixelSize(pixelSize);
    painter->setFont(font);
    return true;
}

void GloveChartPainter::drawCellText(QPainter* painter, const QRect& drawRect, int row, int column,
                                     const QString& text)
{
    painter->setPen(textPen);
    painter->drawText(textCell(drawRect, row, column), Qt::AlignCenter, text);
}

namespace {

QString sensorRowName(int row)
{
    return QString::fromStdString(SensorPositionNamesZh47[static_cast<std::size_t>(row)]);
}

}  // namespace

SigLevelPainter::SigLevelPainter()
    : GloveChartPainter(QBrush(QColor(255, 255, 255)), QBrush(QColor(117, 138, 153)), QBrush(Qt::green))
{
}

void SigLevelPainter::paint(QPainter* painter, QPaintEvent* event, const std::array<int, Rows>& levels,
                            const QRect& drawRect)
{
    const int W = drawRect.width();
    const int H = drawRect.height();
    if (W <= 0 || H <= 0)
        return;
    painter->fillRect(event->rect(), background);
    const bool text = prepareFont(painter, drawRect);
    const float rowH = rowHeight(drawRect);
    for (int i = 0; i < rows; ++i) {
        const float y = i * rowH;
        painter->setBrush(secondCellBrush);
        painter->setPen(outlinePen);
        painter->drawRect(QRectF(0.0, y, levels[static_cast<std::size_t>(i)] / 100.0f * W, rowH));
        if (text) {
            drawCellText(painter, drawRect, i, 0, sensorRowName(i));
            drawCellText(painter, drawRect, i, columns - 1, QString::number(levels[static_cast<std::size_t>(i)]));
        }
    }
}

LostFramePainter::LostFramePainter()
    : GloveChartPainter(QBrush(QColor(117, 138, 153)), QBrush(QColor(117, 138, 153)), QBrush(QColor(46, 223, 163)))
{
}

QString LostFramePainter::shareText(int markedSlots)
{
    return QString::number(markedSlots / 100.0 * 100.0, 'g', 4) + QLatin1Char('%');
}

void LostFramePainter::paint(QPainter* painter, QPaintEvent* event, const QByteArray& frameBits,
                             const QRect& drawRect)
{
    const int W = drawRect.width();
    const int H = drawRect.height();
    if (frameBits.isEmpty() || W <= 0 || H <= 0)
        return;
    painter->fillRect(event->rect(), background);
    const bool text = prepareFont(painter, drawRect);
    const float rowH = rowHeight(drawRect);
    const float colW = columnWidth(drawRect);
    const int size = frameBits.size();
    for (int i = 0; i < rows; ++i) {
        int marked = 0;
        for (int j = 0; j < columns; ++j) {
            const int index = i * columns + j;
            const bool set = index < size && frameBits[index] != 0;
            marked += set ? 1 : 0;
            painter->setBrush(set ? secondCellBrush : firstCellBrush);
            painter->setPen(outlinePen);
            painter->drawRect(QRectF(j * colW, i * rowH, colW, rowH));
        }
        if (text) {
            drawCellText(painter, drawRect, i, 0, sensorRowName(i));
            drawCellText(painter, drawRect, i, columns - 1, shareText(marked));
        }
    }
}
