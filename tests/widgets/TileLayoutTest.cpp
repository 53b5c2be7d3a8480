// Equal tiles in rows: one row when the width holds them all, else as few even rows as the width
// allows, never less than one tile in a row; the height follows the rows.
#include "widgets/TileLayout.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(TileLayout, RowsFollowTheWidth)
{
    const struct Case
    {
        int tiles, width, columns, height;
    } cases[] = {
        {17, 17 * 60 + 16 * 2, 17, 40},  // room for all: one row
        {17, 16 * 60 + 15 * 2, 9, 82},   // one short: two rows of 9 and 8
        {17, 7 * 60 + 6 * 2, 6, 124},    // seven fit: three rows of 6, 6 and 5
        {17, 30, 1, 17 * 40 + 16 * 2},   // narrower than a tile: one column
        {3, 2000, 3, 40},
    };
    for (const Case& c : cases) {
        QWidget host;
        auto* layout = new TileLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        for (int i = 0; i < c.tiles; ++i) {
            auto* tile = new QWidget(&host);
            tile->setMinimumSize(60, 40);
            layout->addWidget(tile);
        }
        EXPECT_EQ(layout->columnsFor(c.width), c.columns) << c.tiles << " tiles in " << c.width;
        EXPECT_EQ(layout->heightForWidth(c.width), c.height) << c.tiles << " tiles in " << c.width;
        EXPECT_EQ(layout->minimumSize(), QSize(60, 40));
        // Laid out, the last tile stands in the last row and every tile within the width.
        layout->setGeometry(QRect(0, 0, c.width, c.height));
        const QRect last = layout->itemAt(c.tiles - 1)->geometry();
        EXPECT_EQ(last.bottom(), c.height - 1) << c.tiles << " tiles in " << c.width;
        if (c.width >= 60) {
            for (int i = 0; i < c.tiles; ++i)
                EXPECT_LE(layout->itemAt(i)->geometry().right(), c.width - 1) << "tile " << i;
        }
    }
}

}  // namespace
