#pragma once
// The device tree view of the actor list: drag-only; a top-level row (an actor or device) is
// painted whole by the item delegate across all columns, 30 pixels high, centred; the 18th child
// row of a parent (row 17, a spare slot of the suit's sensor list) is not painted at all; every
// other child row is drawn as a plain tree row. GUI thread only.

#include <QTreeView>

class QTreeViewCustom : public QTreeView
{
    Q_OBJECT
public:
    explicit QTreeViewCustom(QWidget* parent = nullptr);

    /// The child row that is never painted.
    static constexpr int kHiddenChildRow = 17;
    /// Height of a top-level row's painted band.
    static constexpr int kTopRowHeight = 30;

    /// The option a top-level row is painted with (exposed for tests).
    QStyleOptionViewItem topLevelRowOption(const QStyleOptionViewItem& option, const QModelIndex& index) const;

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
