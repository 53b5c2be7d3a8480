/*
 * Splits row painting in two: drawRow hands top-level rows to their delegate with an option built
 * by topLevelRowOption, and passes child rows on to QTreeView unless they are the hidden one.
 */
#include "widgets/QTreeViewCustom.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>

QTreeViewCustom::QTreeViewCustom(QWidget* parent) : QTreeView(parent)
{
    setDragDropMode(QAbstractItemView::DragOnly);
}

QStyleOptionViewItem QTreeViewCustom::topLevelRowOption(const QStyleOptionViewItem& option,
                                                        const QModelIndex& index) const
{
    QStyleOptionViewItem copy = option;
    if (selectionModel() && selectionModel()->isSelected(index))
        copy.state |= QStyle::State_Selected;
    copy.displayAlignment = Qt::AlignCenter;
    copy.decorationAlignment = Qt::AlignCenter;
    const QHeaderView* head = header();
    // First and last are taken in visual order, so the band still spans the whole header after
    // columns are moved.
    const int first = head->logicalIndex(0);
    const int last = head->logicalIndex(head->count() - 1);
    const int left = head->sectionViewportPosition(first) + indentation() - 10;
    const int right = head->sectionViewportPosition(last) + head->sectionSize(last);
    copy.rect.setLeft(left);
    copy.rect.setWidth(right - left);
    copy.rect.setHeight(kTopRowHeight);
    copy.decorationSize = QSize(right - left - 20, kTopRowHeight);
    return copy;
}

void QTreeViewCustom::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.parent().isValid()) {
        // Without columns there is no first or last section to measure.
        if (header()->count() == 0)
            return;
        itemDelegate(index)->paint(painter, topLevelRowOption(option, index), index);
        return;
    }
    // Only the painting is skipped; the row keeps its place in the layout.
    if (index.row() == kHiddenChildRow)
        return;
    QTreeView::drawRow(painter, option, index);
}
