#include "widgets/GLLostFrameWidget.h"
#include "widgets/GLSigLevelWidget.h"
#include "widgets/GloveChartPainters.h"

#include <QImage>
#include <QPainter>
#include <QPaintEvent>

#include <gtest/gtest.h>

namespace {

const QRect kRect(0, 0, 1000, 170);
const QColor kSentinel(1, 2, 3);

QImage paintLevels(const std::array<int, 17>& levels, const QRect& drawRect = kRect)
{
    QImage image(1000, 170, QImage::Format_RGB32);
    image.fill(kSentinel);
    QPainter painter(&image);
    SigLevelPainter chart;
    QPaintEvent event(QRect(0, 0, 1000, 170));
    chart.paint(&painter, &event, levels, drawRect);
    return image;
}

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
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            if (image.pixelColor(x, y) != kSentinel)
                return false;
    return true;
}

const QColor kMarked(46, 223, 163);
const QColor kUnmarked(117, 138, 153);

}  // namespace

TEST(GloveCharts, LayoutOfAThousandBySeventy)
{
    EXPECT_FLOAT_EQ(GloveChartPainter::rowHeight(kRect), 10.0f);
    EXPECT_FLOAT_EQ(GloveChartPainter::columnWidth(kRect), 10.0f);
    EXPECT_EQ(GloveChartPainter::textPixelSize(kRect), 3);
    EXPECT_EQ(GloveChartPainter::textCell(kRect, 2, 99), QRect(990, 20, 10, 10));
    // Cells are truncated from the floating layout.
    EXPECT_EQ(GloveChartPainter::textCell(QRect(0, 0, 1005, 180), 3, 99), QRect(994, 31, 10, 10));
}

TEST(GloveCharts, LevelBarsAreLevelPercentOfTheWidth)
{
    std::array<int, 17> levels{};
    levels[0] = 50;
    levels[1] = 100;
    levels[2] = 0;
    const QImage image = paintLevels(levels);
    // Row 0: green up to x = 500, white after it.
    EXPECT_EQ(image.pixelColor(250, 5), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(497, 5), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(503, 5), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(800, 5), QColor(Qt::white));
    // Row 1: the whole width.
    EXPECT_EQ(image.pixelColor(900, 15), QColor(Qt::green));
    // Row 2: no filled bar.
    EXPECT_EQ(image.pixelColor(250, 25), QColor(Qt::white));
}

TEST(GloveCharts, EmptyRectangleDrawsNothing)
{
    std::array<int, 17> levels{};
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
    for (int j = 0; j < 37; ++j)
        bits[100 + j] = 1;  // row 1: 37 of 100
    bits[5 * 100 + 50] = char(0xFF);
    const QImage image = paintBits(bits);
    EXPECT_EQ(image.pixelColor(5 + 10 * 10, 15), kMarked);
    EXPECT_EQ(image.pixelColor(5 + 36 * 10, 15), kMarked);
    EXPECT_EQ(image.pixelColor(5 + 37 * 10, 15), kUnmarked);
    EXPECT_EQ(image.pixelColor(5 + 50 * 10, 55), kMarked);
    EXPECT_EQ(image.pixelColor(5 + 49 * 10, 55), kUnmarked);
    EXPECT_EQ(image.pixelColor(5 + 50 * 10, 165), kUnmarked);
}

TEST(GloveCharts, EmptyBytesLeaveTheChartUnpainted)
{
    EXPECT_TRUE(untouched(paintBits(QByteArray())));
}

TEST(GloveCharts, ShortByteArrayShowsMissingSlotsAsZero)
{
    QByteArray bits(150, 1);  // row 0 and half of row 1
    const QImage image = paintBits(bits);
    EXPECT_EQ(image.pixelColor(5 + 40 * 10, 15), kMarked);
    EXPECT_EQ(image.pixelColor(5 + 60 * 10, 15), kUnmarked);
    EXPECT_EQ(image.pixelColor(5 + 40 * 10, 105), kUnmarked);
}

TEST(GloveCharts, WidgetsKeepTheirRectangleAndData)
{
    SigLevelPainter sigPainter;
    LostFramePainter lostPainter;
    GLSigLevelWidget sig(&sigPainter, nullptr);
    GLLostFrameWidget lost(&lostPainter, nullptr);
    EXPECT_EQ(sig.baseSize(), QSize(1000, 170));
    EXPECT_TRUE(sig.drawRect().isEmpty());
    EXPECT_TRUE(lost.lostFrameBits().isEmpty());
    EXPECT_FALSE(sig.autoFillBackground());

    sig.setDrawRect(QRect(4, 6, 600, 340));
    lost.setDrawRect(QRect(4, 6, 800, 170));
    EXPECT_EQ(sig.baseSize(), QSize(600, 340));
    EXPECT_EQ(lost.baseSize(), QSize(800, 170));
    EXPECT_EQ(lost.drawRect(), QRect(4, 6, 800, 170));

    GLSigLevelWidget::Levels levels{};
    levels[16] = 77;
    sig.setLevels(levels);
    EXPECT_EQ(sig.levels()[16], 77);
    lost.setLostFrameBits(QByteArray(1700, 1));
    EXPECT_EQ(lost.lostFrameBits().size(), 1700);
}
