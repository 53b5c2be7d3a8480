#pragma once
// Painter objects of the glove dock's two charts: the signal level of the 17 body sensors as
// horizontal bars (SigLevelPainter) and, per body sensor, a row of 100 frame slots with the share
// of marked slots (LostFramePainter). They hold the colours, pens and font; the chart widgets
// (GLSigLevelWidget, GLLostFrameWidget) call paint() from their paint events.
//
// Layout: with W and H the drawing rectangle's width and height, rows are H / 17 and columns
// W / 100 high and wide (single precision); texts are centred in integer cells, in a font of
// column width / 3 pixels. Drawing starts at the widget's origin. GUI thread.

#include <QBrush>
#include <QByteArray>
#include <QFont>
#include <QPen>
#include <QRect>

#include <array>

class QPainter;
class QPaintEvent;

class GloveChartPainter
{
public:
    static constexpr int Rows = 17;
    static constexpr int Columns = 100;

    // Row and column sizes of a drawing rectangle.
    static float rowHeight(const QRect& drawRect) { return float(drawRect.height()) / Rows; }
    static float columnWidth(const QRect& drawRect) { return float(drawRect.width()) / Columns; }
    // Text pixel size of a drawing rectangle (column width / 3, truncated).
    static int textPixelSize(const QRect& drawRect) { return int(columnWidth(drawRect) / 3.0f); }
    // The integer text cell of row `row`, column `column`.
    static QRect textCell(const QRect& drawRect, int row, int column);

protected:
    GloveChartPainter(const QBrush& background, const QBrush& firstCell, const QBrush& secondCell);
    // Sets the font's pixel size for the rectangle; false when it is too small for any text.
    bool prepareFont(QPainter* painter, const QRect& drawRect);
    void drawCellText(QPainter* painter, const QRect& drawRect, int row, int column, const QString& text);

    QBrush background;
    QBrush firstCellBrush;
    QBrush secondCellBrush;
    QFont font;
    QPen outlinePen;
    QPen textPen;
    int columns = Columns;
    int rows = Rows;
};

class SigLevelPainter : public GloveChartPainter
{
public:
    SigLevelPainter();
    // Levels in percent, one per body sensor; nothing is drawn when the rectangle is empty.
    void paint(QPainter* painter, QPaintEvent* event, const std::array<int, Rows>& levels, const QRect& drawRect);
};

class LostFramePainter : public GloveChartPainter
{
public:
    LostFramePainter();
    // frameBits: 17 rows of 100 bytes, row-major; non-zero bytes are marked. A shorter array
    // shows its missing slots as zero bytes; nothing is drawn when it is empty or the
    // rectangle is.
    void paint(QPainter* painter, QPaintEvent* event, const QByteArray& frameBits, const QRect& drawRect);

    // The row's share text: marked slots of 100 as a percentage, 4 significant digits ("37%").
    static QString shareText(int markedSlots);
};
