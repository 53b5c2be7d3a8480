/*
 * Arranges items in a grid of equal cells whose column count follows the width on offer.
 * heightForWidth and setGeometry both take their columns from columnsFor, so the height reported
 * to a parent matches the rows placed later. Nothing is cached here: the cell size is measured
 * from the items on each call.
 */
#include "widgets/TileLayout.h"

#include <QWidget>

#include <algorithm>

TileLayout::TileLayout(QWidget* parent) : QLayout(parent) {}

TileLayout::~TileLayout()
{
    // The layout owns its items; takeAt hands each one over, and its null on an empty list ends
    // the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void TileLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

int TileLayout::count() const
{
    return m_items.size();
}

QLayoutItem* TileLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* TileLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations TileLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

bool TileLayout::hasHeightForWidth() const
{
    return true;
}

int TileLayout::spacingOrDefault() const
{
    // A negative spacing, Qt's mark for unset, counts as 0.
    return std::max(0, spacing());
}

QSize TileLayout::tileSize() const
{
    QSize tile(0, 0);
    // Empty items, such as those of hidden widgets, do not enlarge the tile.
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty())
            tile = tile.expandedTo(item->minimumSize());
    return tile;
}

int TileLayout::columnsFor(int width) const
{
    const int tiles = count();
    if (tiles == 0)
        return 0;
    const QMargins m = contentsMargins();
    const int room = width - m.left() - m.right();
    const int step = tileSize().width() + spacingOrDefault();
    // A row's last tile has no gap after it, so the room gains one: 320 wide, tiles of 100 and gap
    // 10 give 330 / 110 = 3. A step of 0 would divide by zero.
    int columns = step > 0 ? (room + spacingOrDefault()) / step : tiles;
    columns = std::clamp(columns, 1, tiles);
    // As few rows as that needs, filled evenly.
    const int rows = (tiles + columns - 1) / columns;
    // For 17 tiles with room for 16, rows is 2 and this gives 9.
    return (tiles + rows - 1) / rows;
}

int TileLayout::rowsFor(int columns) const
{
    return columns > 0 ? (count() + columns - 1) / columns : 0;
}

int TileLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const int rows = rowsFor(columnsFor(width));
    // Zero rows would otherwise subtract a gap.
    if (rows == 0)
        return m.top() + m.bottom();
    return m.top() + m.bottom() + rows * tileSize().height() + (rows - 1) * spacingOrDefault();
}

QSize TileLayout::minimumSize() const
{
    const QMargins m = contentsMargins();
    return tileSize() + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize TileLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    const QSize tile = tileSize();
    const int tiles = count();
    const int width = tiles * tile.width() + std::max(0, tiles - 1) * spacingOrDefault();
    return QSize(width + m.left() + m.right(), tile.height() + m.top() + m.bottom());
}

void TileLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    // Takes the full width because columnsFor subtracts the margins itself.
    const int columns = columnsFor(rect.width());
    if (columns == 0)
        return;
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int gap = spacingOrDefault();
    // Also the least width used below: in an area narrower than one tile, the single column keeps
    // this width and runs past the edge.
    const QSize tile = tileSize();
    // The tiles of a row share its width.
    const int width = std::max(tile.width(), (area.width() - (columns - 1) * gap) / columns);
    for (int i = 0; i < m_items.size(); ++i) {
        // With 3 columns, item 4 lands in row 1, column 1.
        const int row = i / columns, column = i % columns;
        m_items[i]->setGeometry(
            QRect(area.left() + column * (width + gap), area.top() + row * (tile.height() + gap), width, tile.height()));
    }
}
