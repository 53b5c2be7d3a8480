/*
 * Paints the two glove charts, rows of cells with a name on the left and a value on the right, and
 * reports where the texts land. Both painters follow one path: layout splits the rectangle into
 * names, cells and values, prepareFont decides whether texts are drawn at all, and a loop then
 * draws each row. paintedTexts goes through the same layout without a painter, so its rectangles
 * match the picture only when both get the same rectangle and data. prepareFont must come before
 * drawText, which uses whatever font the painter holds.
 */
#include "widgets/GloveChartPainters.h"

#include "core/PaintedText.h"
#include "core/tables/SensorTables.h"

#include <QPainter>
#include <QPaintEvent>

#include <algorithm>

GloveChartPainter::GloveChartPainter(const QBrush& background, const QBrush& firstCell, const QBrush& secondCell,
                                     const QString& widestValue)
    : background(background), firstCellBrush(firstCell), secondCellBrush(secondCell),
      outlinePen(QPen(Qt::black, 1)), textPen(QPen(Qt::black)), widestValue(widestValue)
{
}

QString GloveChartPainter::rowName(int row)
{
    return QString::fromStdString(SensorPositionNamesZh47[static_cast<std::size_t>(row)]);
}

int GloveChartPainter::textPixelSize(const QRect& drawRect)
{
    // A line of text keeps a pixel above and below it in its row.
    const int size = std::min(MaxTextPixels, int(rowHeight(drawRect)) - 2);
    // 0 means no texts at all. A row 14.7 pixels high allows 14 - 2 = 12, unless MaxTextPixels is
    // lower.
    return size >= MinTextPixels ? size : 0;
}

GloveChartPainter::Layout GloveChartPainter::layout(const QRect& drawRect) const
{
    Layout l;
    const qreal W = drawRect.width();
    const qreal H = drawRect.height();
    l.rowHeight = rowHeight(drawRect);
    l.textPixelSize = textPixelSize(drawRect);
    qreal namesWidth = 0.0;
    qreal valuesWidth = 0.0;
    if (l.textPixelSize > 0) {
        // A copy, as this method is const; its size is the one prepareFont sets later, so the
        // measured widths hold when painting.
        QFont f = font;
        f.setPixelSize(l.textPixelSize);
        const QFontMetrics fm(f);
        int widestName = 0;
        for (int row = 0; row < Rows; ++row)
            widestName = std::max(widestName, fm.horizontalAdvance(rowName(row)));
        namesWidth = widestName + 2 * TextPadding;
        valuesWidth = fm.horizontalAdvance(widestValue) + 2 * TextPadding;
        // The texts take their room only when a pixel per cell is left between them.
        if (W - namesWidth - valuesWidth < Columns) {
            // Example with 100 columns: names 60 and values 40 in a width of 300 leave 200, so a
            // cell is 2 wide. In a width of 180 only 80 would be left, so the texts are dropped
            // and the cells take all 180, 1.8 each.
            l.textPixelSize = 0;
            namesWidth = valuesWidth = 0.0;
        }
    }
    l.names = QRectF(0.0, 0.0, namesWidth, H);
    l.cells = QRectF(namesWidth, 0.0, W - namesWidth - valuesWidth, H);
    l.values = QRectF(W - valuesWidth, 0.0, valuesWidth, H);
    l.columnWidth = float(l.cells.width() / Columns);
    return l;
}

QRect GloveChartPainter::Layout::nameCell(int row) const
{
    // Fractions are cut off: with rows 14.7 high, row 2 starts at 29 (from 29.4) and is 14 high.
    return QRect(int(names.left()), int(row * rowHeight), int(names.width()), int(rowHeight));
}

QRect GloveChartPainter::Layout::valueCell(int row) const
{
    return QRect(int(values.left()), int(row * rowHeight), int(values.width()), int(rowHeight));
}

QRect GloveChartPainter::textRect(const Layout& layout, const QRect& cell, const QString& text) const
{
    QFont f = font;
    // setPixelSize needs a value above 0, and the layout gives 0 when texts are off.
    f.setPixelSize(std::max(1, layout.textPixelSize));
    // The glyphs' ink within the line that is centred in the cell (its leading may reach past the row).
    const QFontMetrics fm(f);
    const QRect line = fm.boundingRect(cell, Qt::AlignCenter | Qt::TextDontClip, text);
    const QRect ink = fm.tightBoundingRect(text);
    // tightBoundingRect is relative to the baseline, so the line's top plus the ascent comes
    // first. With line top 10, ascent 9 and ink top -8 the ink starts at y = 11.
    return QRect(line.left() + ink.left(), line.top() + fm.ascent() + ink.top(), ink.width(), ink.height());
}

bool GloveChartPainter::prepareFont(QPainter* painter, const Layout& layout)
{
    if (layout.textPixelSize < 1)
        return false;
    font.setPixelSize(layout.textPixelSize);
    painter->setFont(font);
    return true;
}

void GloveChartPainter::drawText(QPainter* painter, const QRect& cell, const QString& text)
{
    // Leaves the painter's pen changed, which is why the paint loops set outlinePen again before
    // each rectangle.
    painter->setPen(textPen);
    // The glyphs fit the row; the line's leading may reach past it.
    painter->drawText(cell, Qt::AlignCenter | Qt::TextDontClip, text);
}

SigLevelPainter::SigLevelPainter()
    : GloveChartPainter(QBrush(QColor(255, 255, 255)), QBrush(QColor(117, 138, 153)), QBrush(Qt::green),
                        QStringLiteral("100"))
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
    const Layout l = layout(drawRect);
    const bool text = prepareFont(painter, l);
    for (int i = 0; i < rows; ++i) {
        const int level = levels[static_cast<std::size_t>(i)];
        painter->setBrush(secondCellBrush);
        painter->setPen(outlinePen);
        // The level counts as a percentage of the cell area: 75 in 200 pixels gives a bar of 150.
        painter->drawRect(QRectF(l.cells.left(), i * l.rowHeight, level / 100.0 * l.cells.width(), l.rowHeight));
        if (text) {
            drawText(painter, l.nameCell(i), rowName(i));
            drawText(painter, l.valueCell(i), QString::number(level));
        }
    }
}

QVariantList SigLevelPainter::paintedTexts(const std::array<int, Rows>& levels, const QRect& drawRect) const
{
    QVariantList out;
    const Layout l = layout(drawRect);
    // The same conditions under which paint draws no text, so a chart without texts reports none.
    if (drawRect.width() <= 0 || drawRect.height() <= 0 || l.textPixelSize < 1)
        return out;
    for (int i = 0; i < rows; ++i) {
        const QString value = QString::number(levels[static_cast<std::size_t>(i)]);
        out << paintedText(rowName(i), textRect(l, l.nameCell(i), rowName(i)))
            << paintedText(value, textRect(l, l.valueCell(i), value));
    }
    return out;
}

LostFramePainter::LostFramePainter()
    : GloveChartPainter(QBrush(QColor(117, 138, 153)), QBrush(QColor(117, 138, 153)), QBrush(QColor(46, 223, 163)),
                        shareText(100))
{
}

QString LostFramePainter::shareText(int markedSlots)
{
    // Four significant digits hide the rounding of the division: 7 / 100.0 * 100.0 comes out
    // slightly above 7 but prints as 7%.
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
    const Layout l = layout(drawRect);
    const bool text = prepareFont(painter, l);
    const int size = frameBits.size();
    for (int i = 0; i < rows; ++i) {
        const int marked = countMarked(frameBits, i);
        for (int j = 0; j < columns; ++j) {
            // Bytes lie row after row: with 100 columns, row 2, slot 5 is byte 205.
            const int index = i * columns + j;
            // A short array is allowed: slots beyond its end count as unmarked.
            const bool set = index < size && frameBits[index] != 0;
            painter->setBrush(set ? secondCellBrush : firstCellBrush);
            painter->setPen(outlinePen);
            painter->drawRect(
                QRectF(l.cells.left() + j * l.columnWidth, i * l.rowHeight, l.columnWidth, l.rowHeight));
        }
        if (text) {
            drawText(painter, l.nameCell(i), rowName(i));
            drawText(painter, l.valueCell(i), shareText(marked));
        }
    }
}

int LostFramePainter::countMarked(const QByteArray& frameBits, int row) const
{
    int marked = 0;
    for (int j = 0; j < columns; ++j) {
        const int index = row * columns + j;
        // The same test as in paint, so the percentage agrees with the cells drawn in the second
        // brush.
        marked += index < frameBits.size() && frameBits[index] != 0 ? 1 : 0;
    }
    return marked;
}

QVariantList LostFramePainter::paintedTexts(const QByteArray& frameBits, const QRect& drawRect) const
{
    QVariantList out;
    const Layout l = layout(drawRect);
    if (frameBits.isEmpty() || drawRect.width() <= 0 || drawRect.height() <= 0 || l.textPixelSize < 1)
        return out;
    for (int i = 0; i < rows; ++i) {
        const QString share = shareText(countMarked(frameBits, i));
        out << paintedText(rowName(i), textRect(l, l.nameCell(i), rowName(i)))
            << paintedText(share, textRect(l, l.valueCell(i), share));
    }
    return out;
}
