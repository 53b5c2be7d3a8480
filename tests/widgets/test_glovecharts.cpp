/*
 * Checks two charts of seventeen rows, one drawing level bars and one drawing a cell for each of
 * 100 frame slots, and the widgets that show them. The painters draw into an off-screen image
 * filled with a sentinel colour, and single pixels are then compared. Sample columns come from the
 * painter's own layout, because the text columns beside the cells depend on font metrics. Layout
 * is also tested by itself, while the widget test covers only stored data and sizes.
 */
#include "widgets/GLLostFrameWidget.h"
#include "widgets/GLSigLevelWidget.h"
#include "widgets/GloveChartPainters.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPaintEvent>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Seventeen rows in 170 pixels make each row 10 high, so row r has its middle at y = 10 * r + 5.
// The pixel checks below rely on this.
const QRect kRect(0, 0, 1000, 170);
// Must differ from every colour the charts draw, or untouched() could not tell painted pixels from
// unpainted ones.
const QColor kSentinel(1, 2, 3);

QImage paintLevels(const std::array<int, 17>& levels, const QRect& drawRect = kRect)
{
    QImage image(1000, 170, QImage::Format_RGB32);
    image.fill(kSentinel);
    QPainter painter(&image);
    SigLevelPainter chart;
    // The event always covers the whole image, so drawRect alone decides what gets painted.
    QPaintEvent event(QRect(0, 0, 1000, 170));
    chart.paint(&painter, &event, levels, drawRect);
    return image;
}

// bits holds one byte per slot, row after row: slot s of row r is byte 100 * r + s, 1700 bytes for
// a full chart.
QImage paintBits(const QByteArray& bits, const QRect& drawRect = kRect)
{
    QImage image(1000, 170, QImage::Format_RGB32);
    image.fill(kSentinel);
    QPainter painter(&image);
    LostFramePainter chart;
    QPaintEvent event(QRect(0, 0, 1000, 170));
    chart.paint(&painter, &event, bits, drawRect);
    return image;
}

bool untouched(const QImage& image)
{
    // Only every seventh pixel is read in each direction. That still meets each 10-pixel row at
    // least once, but a finer mark could slip through.
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            if (image.pixelColor(x, y) != kSentinel)
                return false;
    return true;
}

// The expected cell colours for a nonzero and a zero byte.
const QColor kMarked(46, 223, 163);
const QColor kUnmarked(117, 138, 153);

// The middle of frame slot `column` of the lost-frame chart in kRect.
int slotCentre(int column)
{
    // The left edge moves with the width of the row names in the current font, so it is taken from
    // the layout and not written as a number.
    const GloveChartPainter::Layout l = LostFramePainter().layout(kRect);
    return int(l.cells.left() + (column + 0.5) * l.columnWidth);
}

}  // namespace

TEST(GloveCharts, LayoutOfAThousandBySeventy)
{
    const GloveChartPainter::Layout l = LostFramePainter().layout(kRect);
    EXPECT_FLOAT_EQ(GloveChartPainter::rowHeight(kRect), 10.0f);
    EXPECT_FLOAT_EQ(l.rowHeight, 10.0f);
    EXPECT_EQ(l.textPixelSize, 8);
    // The names on the left, the shares on the right, the 100 slots between them.
    EXPECT_EQ(l.names.left(), 0.0);
    EXPECT_EQ(l.cells.left(), l.names.right());
    EXPECT_EQ(l.values.left(), l.cells.right());
    EXPECT_EQ(l.values.right(), 1000.0);
    EXPECT_FLOAT_EQ(l.columnWidth, float(l.cells.width() / 100.0));
    // Text cells are truncated from the floating layout.
    EXPECT_EQ(l.valueCell(2), QRect(int(l.values.left()), 20, int(l.values.width()), 10));
    // 180 / 17 is about 10.59, so row 3 starts at 31.76 and is cut to 31, and its height is cut to
    // 10.
    const GloveChartPainter::Layout high = LostFramePainter().layout(QRect(0, 0, 1005, 180));
    EXPECT_EQ(high.nameCell(3), QRect(0, 31, int(high.names.width()), 10));
}

// The row names and values get a readable font sized to the rows, and columns as wide as their
// widest texts in it; rows too low for text leave the whole width to the cells.
TEST(GloveCharts, TextColumnsHoldTheirWidestTexts)
{
    const struct
    {
        QRect rect;
        int pixels;
    } cases[] = {
        {QRect(0, 0, 1000, 170), 8},   // rows of 10 pixels
        {QRect(0, 0, 1480, 245), 12},  // the log dock's usual size
        {QRect(0, 0, 600, 340), 12},   // tall rows: no larger than 12
        {QRect(0, 0, 200, 170), 8},
        {QRect(0, 0, 1000, 140), 0},   // rows of 8 pixels: no text
        {QRect(0, 0, 150, 340), 0},    // no pixel per slot beside the texts
    };
    QStringList names;
    for (int row = 0; row < GloveChartPainter::Rows; ++row)
        names << GloveChartPainter::rowName(row);
    EXPECT_EQ(names.first(), QStringLiteral("胯"));
    EXPECT_EQ(names.last(), QStringLiteral("右脚"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rect.width());
        const LostFramePainter lost;
        const SigLevelPainter sig;
        // Each painter is paired with the widest value it can show; the lost-frame chart needs
        // room for the percent sign as well.
        for (const auto& [l, widest] : {std::make_pair(lost.layout(c.rect), QStringLiteral("100%")),
                                        std::make_pair(sig.layout(c.rect), QStringLiteral("100"))}) {
            EXPECT_EQ(l.textPixelSize, c.pixels);
            // A text size of 0 means no text at all: both text columns collapse and the cells take
            // the full width.
            if (c.pixels == 0) {
                EXPECT_EQ(l.names.width(), 0.0);
                EXPECT_EQ(l.values.width(), 0.0);
                EXPECT_EQ(l.cells.width(), c.rect.width());
                continue;
            }
            QFont font;
            font.setPixelSize(c.pixels);
            const QFontMetrics fm(font);
            // nameCell() is truncated to whole pixels, so this also checks that the truncation
            // doesn't cut into the text or its padding.
            for (const QString& name : names)
                EXPECT_GE(l.nameCell(0).width(), fm.horizontalAdvance(name) + 2 * GloveChartPainter::TextPadding)
                    << name.toStdString();
            EXPECT_GE(l.valueCell(0).width(), fm.horizontalAdvance(widest) + 2 * GloveChartPainter::TextPadding);
            EXPECT_GE(l.columnWidth, 1.0f);
            // The three columns fill the rectangle with no gap and no overlap.
            EXPECT_EQ(l.names.width() + l.cells.width() + l.values.width(), c.rect.width());
        }
    }
}

TEST(GloveCharts, LevelBarsAreLevelPercentOfTheWidth)
{
    std::array<int, 17> levels{};
    levels[0] = 50;
    levels[1] = 100;
    levels[2] = 0;
    const QImage image = paintLevels(levels);
    const GloveChartPainter::Layout l = SigLevelPainter().layout(kRect);
    // Turns a share of the bar area, 0 to 1, into an image column; a level of 50 should end at
    // at(0.5).
    const auto at = [&](double share) { return int(l.cells.left() + share * l.cells.width()); };
    // Row 0: green up to half the bars' width, white after it.
    EXPECT_EQ(image.pixelColor(at(0.25), 5), QColor(Qt::green));
    // Three pixels either side of the edge leave room for rounding and for a blended edge pixel.
    EXPECT_EQ(image.pixelColor(at(0.5) - 3, 5), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(at(0.5) + 3, 5), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(at(0.8), 5), QColor(Qt::white));
    // Row 1: the whole width.
    EXPECT_EQ(image.pixelColor(at(0.9), 15), QColor(Qt::green));
    // Row 2: no filled bar.
    EXPECT_EQ(image.pixelColor(at(0.25), 25), QColor(Qt::white));
}

TEST(GloveCharts, EmptyRectangleDrawsNothing)
{
    std::array<int, 17> levels{};
    // A level of 80 in each row would show as a bar, so an untouched image can't be explained by
    // empty data.
    levels.fill(80);
    EXPECT_TRUE(untouched(paintLevels(levels, QRect(0, 0, 0, 170))));
    EXPECT_TRUE(untouched(paintLevels(levels, QRect(0, 0, 1000, 0))));
    QByteArray bits(1700, 1);
    EXPECT_TRUE(untouched(paintBits(bits, QRect(0, 0, 0, 0))));
    // A narrow chart draws its cells but has no room for text.
    EXPECT_FALSE(untouched(paintLevels(levels, QRect(0, 0, 200, 170))));
}

TEST(GloveCharts, ShareTexts)
{
    EXPECT_EQ(LostFramePainter::shareText(37), "37%");
    EXPECT_EQ(LostFramePainter::shareText(100), "100%");
    EXPECT_EQ(LostFramePainter::shareText(1), "1%");
    EXPECT_EQ(LostFramePainter::shareText(0), "0%");
}

TEST(GloveCharts, LostFrameCellsFollowTheirBytes)
{
    QByteArray bits(1700, 0);
    // Slots 0 to 36 are set, which makes slot 37 the first unmarked one in the row.
    for (int j = 0; j < 37; ++j)
        bits[100 + j] = 1;  // row 1: 37 of 100
    // Byte 550 is slot 50 of row 5. Any nonzero byte marks a slot, including 0xFF, which is
    // negative where char is signed.
    bits[5 * 100 + 50] = char(0xFF);
    const QImage image = paintBits(bits);
    const int x10 = slotCentre(10), x36 = slotCentre(36), x37 = slotCentre(37), x49 = slotCentre(49),
              x50 = slotCentre(50);
    EXPECT_EQ(image.pixelColor(x10, 15), kMarked);
    EXPECT_EQ(image.pixelColor(x36, 15), kMarked);
    EXPECT_EQ(image.pixelColor(x37, 15), kUnmarked);
    EXPECT_EQ(image.pixelColor(x50, 55), kMarked);
    EXPECT_EQ(image.pixelColor(x49, 55), kUnmarked);
    // y = 165 lies in row 16, the last one, whose bytes are all zero.
    EXPECT_EQ(image.pixelColor(x50, 165), kUnmarked);
}

// No bytes at all means no chart, not even unmarked cells. This differs from an array that is
// merely too short, which is drawn in full.
TEST(GloveCharts, EmptyBytesLeaveTheChartUnpainted)
{
    EXPECT_TRUE(untouched(paintBits(QByteArray())));
}

TEST(GloveCharts, ShortByteArrayShowsMissingSlotsAsZero)
{
    // Slot 40 of row 1 is byte 140 and present; slot 60 is byte 160 and beyond the end, as is byte
    // 1040 for row 10. Reads past the array must count as zero.
    QByteArray bits(150, 1);  // row 0 and half of row 1
    const QImage image = paintBits(bits);
    EXPECT_EQ(image.pixelColor(slotCentre(40), 15), kMarked);
    EXPECT_EQ(image.pixelColor(slotCentre(60), 15), kUnmarked);
    EXPECT_EQ(image.pixelColor(slotCentre(40), 105), kUnmarked);
}

TEST(GloveCharts, WidgetsKeepTheirRectangleAndData)
{
    // The painters are declared before the widgets that receive their addresses, so they are
    // destroyed after them.
    SigLevelPainter sigPainter;
    LostFramePainter lostPainter;
    GLSigLevelWidget sig(&sigPainter, nullptr);
    GLLostFrameWidget lost(&lostPainter, nullptr);
    // With an empty rectangle the widget falls back to this size.
    EXPECT_EQ(sig.baseSize(), QSize(1000, 170));
    EXPECT_TRUE(sig.drawRect().isEmpty());
    EXPECT_TRUE(lost.lostFrameBits().isEmpty());
    EXPECT_FALSE(sig.autoFillBackground());

    sig.setDrawRect(QRect(4, 6, 600, 340));
    lost.setDrawRect(QRect(4, 6, 800, 170));
    // The size follows the rectangle's width and height; its offset of (4, 6) is not added.
    EXPECT_EQ(sig.baseSize(), QSize(600, 340));
    EXPECT_EQ(lost.baseSize(), QSize(800, 170));
    EXPECT_EQ(lost.drawRect(), QRect(4, 6, 800, 170));

    GLSigLevelWidget::Levels levels{};
    // Index 16 is the last of the 17 rows, so this also shows that the whole array is kept.
    levels[16] = 77;
    sig.setLevels(levels);
    EXPECT_EQ(sig.levels()[16], 77);
    lost.setLostFrameBits(QByteArray(1700, 1));
    EXPECT_EQ(lost.lostFrameBits().size(), 1700);
}
