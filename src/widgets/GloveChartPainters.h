#pragma once
// Painter objects of the glove dock's two charts: the signal level of the 17 body sensors as
// horizontal bars (SigLevelPainter) and, per body sensor, a row of 100 frame slots with the share
// of marked slots (LostFramePainter). They hold the colours, pens and font; the chart widgets
// (GLSigLevelWidget, GLLostFrameWidget) call paint() from their paint events.
//
// Layout: with H the drawing rectangle's height, rows are H / 17 high (single precision). The
// texts are drawn in a font sized to the rows: the row names in a column on the left as wide as
// the widest name, the values in a column on the right as wide as the widest value; the cells
// (100 frame slots, or the level bar) fill the width between them. Drawing starts at the widget's
// origin. GUI thread.

#include <QBrush>
#include <QByteArray>
#include <QFont>
#include <QPen>
#include <QRect>
#include <QString>
#include <QVariantList>

#include <array>

class QPainter;
class QPaintEvent;

class GloveChartPainter
{
public:
    static constexpr int Rows = 17;
    static constexpr int Columns = 100;
    // Text sizes in pixels: the largest used, and the smallest still drawn (lower rows get none).
    static constexpr int MaxTextPixels = 12;
    static constexpr int MinTextPixels = 7;
    // Room left and right of a text in its column.
    static constexpr int TextPadding = 3;

    // Where the parts of a chart go in a drawing rectangle (from the widget's origin).
    struct Layout
    {
        int textPixelSize = 0;  // 0: the rows are too low for text, the cells take the whole width
        float rowHeight = 0.0f;
        float columnWidth = 0.0f;  // of one of the Columns cells
        QRectF names;              // the row names' column
        QRectF cells;              // the slots or the bars
        QRectF values;             // the values' column

        // The integer text cells of a row in the names' and the values' columns.
        QRect nameCell(int row) const;
        QRect valueCell(int row) const;
    };

    // Row height of a drawing rectangle.
    static float rowHeight(const QRect& drawRect) { return float(drawRect.height()) / Rows; }
    // Text pixel size for rows of the rectangle (0: none).
    static int textPixelSize(const QRect& drawRect);
    // The name of a row: the body sensor's position.
    static QString rowName(int row);
    // The layout of the rectangle in this painter's font.
    Layout layout(const QRect& drawRect) const;
    // The rectangle the glyphs of a text take, centred in its cell as drawn.
    QRect textRect(const Layout& layout, const QRect& cell, const QString& text) const;

protected:
    // widestValue: the widest text the values' column shows.
    GloveChartPainter(const QBrush& background, const QBrush& firstCell, const QBrush& secondCell,
                      const QString& widestValue);
    // Sets the painter's font for the layout; false when it has no room for text.
    bool prepareFont(QPainter* painter, const Layout& layout);
    void drawText(QPainter* painter, const QRect& cell, const QString& text);

    QBrush background;
    QBrush firstCellBrush;
    QBrush secondCellBrush;
    QFont font;
    QPen outlinePen;
    QPen textPen;
    QString widestValue;
    int columns = Columns;
    int rows = Rows;
};

class SigLevelPainter : public GloveChartPainter
{
public:
    SigLevelPainter();
    // Levels in percent, one per body sensor; nothing is drawn when the rectangle is empty.
    void paint(QPainter* painter, QPaintEvent* event, const std::array<int, Rows>& levels, const QRect& drawRect);
    // The row names and values as paint draws them (text and rectangle), for the text checks.
    QVariantList paintedTexts(const std::array<int, Rows>& levels, const QRect& drawRect) const;
};

class LostFramePainter : public GloveChartPainter
{
public:
    LostFramePainter();
    // frameBits: 17 rows of 100 bytes, row-major; non-zero bytes are marked. A shorter array
    // shows its missing slots as zero bytes; nothing is drawn when it is empty or the
    // rectangle is.
    void paint(QPainter* painter, QPaintEvent* event, const QByteArray& frameBits, const QRect& drawRect);
    // The row names and shares as paint draws them (text and rectangle), for the text checks.
    QVariantList paintedTexts(const QByteArray& frameBits, const QRect& drawRect) const;

    // The row's share text: marked slots of 100 as a percentage, 4 significant digits ("37%").
    static QString shareText(int markedSlots);

private:
    // The marked slots of a row.
    int countMarked(const QByteArray& frameBits, int row) const;
};
