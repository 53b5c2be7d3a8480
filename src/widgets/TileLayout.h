#pragma once
// Lays out equal tiles in rows: as many tiles in a row as the width holds (all of them in one row
// when there is room), the rows as even as can be (17 tiles in two rows give 9 and 8), each tile
// as wide as the widest tile needs and the tiles of a row sharing its width. The layout has a
// height for each width, so a scroll area or a box layout gives it the rows it needs.
// GUI thread only.

#include <QLayout>
#include <QList>

class TileLayout : public QLayout
{
public:
    explicit TileLayout(QWidget* parent = nullptr);
    ~TileLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    /// One tile (the layout can always fall back to one column).
    QSize minimumSize() const override;
    /// Every tile in one row.
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

    /// The tiles in a row for the given width of the layout (margins included).
    int columnsFor(int width) const;

private:
    QSize tileSize() const;
    int rowsFor(int columns) const;
    int spacingOrDefault() const;

    QList<QLayoutItem*> m_items;
};
