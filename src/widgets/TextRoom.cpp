#include "widgets/TextRoom.h"

#include "core/MnemonicText.h"

#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace textroom {

namespace {

int widestLine(const QFontMetrics& fm, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

// A widget that no layout places keeps its position and grows to the right and down.
bool placedByHand(const QWidget* w)
{
    const QWidget* parent = w->parentWidget();
    return w->isWindow() || !parent || !parent->layout() || parent->layout()->indexOf(const_cast<QWidget*>(w)) < 0;
}

void invalidateNested(QLayout* layout)
{
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout* nested = layout->itemAt(i)->layout())
            invalidateNested(nested);
    layout->invalidate();
}

// Raises a widget to `need` pixels high.
void raiseHeight(QWidget* w, int need)
{
    if (w->maximumHeight() < need)
        w->setMaximumHeight(need);
    if (w->minimumHeight() > 0 && w->minimumHeight() < need)
        w->setMinimumHeight(need);
    if (placedByHand(w) && w->height() < need)
        w->resize(w->width(), need);
}

// Raises a widget to `need` pixels wide.
void raiseWidth(QWidget* w, int need)
{
    if (w->width() >= need && w->minimumWidth() >= std::min(need, w->maximumWidth()) &&
        w->maximumWidth() >= need)
        return;
    if (w->maximumWidth() < need)
        w->setMaximumWidth(need);
    if (w->minimumWidth() < need)
        w->setMinimumWidth(need);
    if (placedByHand(w) && w->width() < need)
        w->resize(need, w->height());
}

}  // namespace

int buttonWidthForText(const QAbstractButton* button)
{
    button->ensurePolished();  // a style sheet's font and padding count
    const QString text = drawnText(button->text());
    if (text.trimmed().isEmpty())
        return 0;
    QStyleOptionButton opt;
    opt.initFrom(button);
    opt.text = button->text();
    opt.icon = button->icon();
    opt.iconSize = button->iconSize();
    const QFontMetrics fm = button->fontMetrics();
    const int iconRoom = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
    QSize contents(widestLine(fm, text) + iconRoom, fm.height());
    QStyle::ContentsType type = QStyle::CT_PushButton;
    if (qobject_cast<const QCheckBox*>(button)) {
        type = QStyle::CT_CheckBox;
    } else if (qobject_cast<const QRadioButton*>(button)) {
        type = QStyle::CT_RadioButton;
    } else if (auto* tool = qobject_cast<const QToolButton*>(button)) {
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return 0;
        return tool->sizeHint().width();
    } else if (auto* push = qobject_cast<const QPushButton*>(button)) {
        // A dialog's (auto-)default button keeps room for its default frame.
        if (push->isFlat())
            opt.features |= QStyleOptionButton::Flat;
        if (push->menu())
            opt.features |= QStyleOptionButton::HasMenu;
        if (push->isDefault())
            opt.features |= QStyleOptionButton::DefaultButton;
        if (push->autoDefault())
            opt.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->menu())
            contents.rwidth() += button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &opt, button);
        // The style's margins (and a style sheet's padding and border) around the contents.
        const QRect inner = button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
        return contents.width() + std::max(0, button->width() - inner.width());
    }
    if (type == QStyle::CT_CheckBox || type == QStyle::CT_RadioButton) {
        const QStyle::PixelMetric indicator =
            type == QStyle::CT_CheckBox ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth;
        const QStyle::PixelMetric spacing =
            type == QStyle::CT_CheckBox ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing;
        return contents.width() + button->style()->pixelMetric(indicator, &opt, button) +
               button->style()->pixelMetric(spacing, &opt, button) + 2;
    }
    return button->style()->sizeFromContents(type, &opt, contents, button).width();
}

void fitButton(QAbstractButton* button)
{
    const int need = buttonWidthForText(button);
    if (need > 0)
        raiseWidth(button, need);
}

void fitLabel(QLabel* label)
{
    if (label->wordWrap() || label->text().isEmpty() || !label->pixmap(Qt::ReturnByValue).isNull())
        return;
    label->ensurePolished();
    const QSize need = label->minimumSizeHint();
    raiseWidth(label, need.width());
    raiseHeight(label, need.height());
}

namespace {

// The closed combo box `width` pixels wide as its style paints it showing entry `row`.
QImage paintedBox(const QComboBox* combo, int row, int width)
{
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    opt.editable = false;
    opt.frame = combo->hasFrame();
    opt.currentText = combo->itemText(row);
    opt.currentIcon = combo->itemIcon(row);
    opt.iconSize = combo->iconSize();
    opt.subControls = QStyle::SC_All;
    opt.rect = QRect(0, 0, width, std::max(combo->height(), combo->minimumSizeHint().height()));
    QImage image(opt.rect.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    combo->style()->drawComplexControl(QStyle::CC_ComboBox, &opt, &painter, combo);
    combo->style()->drawControl(QStyle::CE_ComboBoxLabel, &opt, &painter, combo);
    return image;
}

// The entry of a combo box's list as the list's delegate paints it in a row `width` pixels wide
// (a list drawn as a menu lays its rows out as menu items, with margins, a check column and an
// icon column that only its style knows).
QImage paintedListRow(const QComboBox* combo, int row, int width)
{
    const QModelIndex index = combo->model()->index(row, combo->modelColumn(), combo->rootModelIndex());
    QAbstractItemView* view = combo->view();
    QStyleOptionViewItem opt;
    opt.initFrom(view);
    opt.font = view->font();
    opt.decorationSize = combo->iconSize();
    opt.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    opt.textElideMode = view->textElideMode();
    opt.rect = QRect(0, 0, width, std::max(view->fontMetrics().height(), 1));
    const int height = std::max(opt.rect.height(), view->itemDelegate(index)->sizeHint(opt, index).height());
    opt.rect.setHeight(height);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    view->itemDelegate(index)->paint(&painter, opt, index);
    return image;
}

bool sameColumns(const QImage& a, const QImage& b, int columns)
{
    if (a.width() < columns)
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < columns; ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

// The least width from `from` on at which `paint` shows its text as it shows it `ample` pixels
// wide (not elided, not cut by an arrow or a margin): a style may keep room beside a text that its
// measures do not tell. The column `background` of the ample picture lies past the text, on bare
// background.
int leastWholeWidth(const std::function<QImage(int)>& paint, int from, int ample, int background)
{
    const QImage whole = paint(ample);
    int end = -1;  // the text's last column
    for (int x = background - 1; x >= 0 && end < 0; --x)
        for (int y = 0; y < whole.height(); ++y)
            if (whole.pixel(x, y) != whole.pixel(background, y)) {
                end = x;
                break;
            }
    int low = std::max(from, end + 1), high = ample;  // `ample` shows it whole
    while (low < high) {
        const int mid = (low + high) / 2;
        if (sameColumns(paint(mid), whole, end + 1))
            high = mid;
        else
            low = mid + 1;
    }
    return high;
}

}  // namespace

int comboWidthForItems(const QComboBox* combo)
{
    combo->ensurePolished();  // a style sheet's font and padding count
    const QFontMetrics fm = combo->fontMetrics();
    int widest = 0;
    bool icons = false;
    for (int i = 0; i < combo->count(); ++i) {
        widest = std::max(widest, fm.horizontalAdvance(combo->itemText(i)));
        icons = icons || !combo->itemIcon(i).isNull();
    }
    if (widest == 0)
        return 0;
    if (icons)
        widest += combo->iconSize().width() + 4;
    // What the frame, the arrow and the style's margins take beside the text, on a wide box; an
    // editable box's line edit keeps 2 pixels on each side of its text.
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    opt.editable = combo->isEditable();
    opt.frame = combo->hasFrame();
    opt.rect = QRect(0, 0, 1000, std::max(combo->height(), combo->minimumSizeHint().height()));
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
    const int measured = widest + (opt.rect.width() - field.width()) + (combo->isEditable() ? 4 : 0);
    if (combo->isEditable())
        return measured;
    int need = measured;
    for (int i = 0; i < combo->count(); ++i)
        if (!combo->itemText(i).trimmed().isEmpty())
            need = std::max(need, leastWholeWidth([&](int w) { return paintedBox(combo, i, w); }, measured,
                                                  measured + 300, measured + 150));
    return need;
}

void fitComboBox(QComboBox* combo)
{
    if (combo->count() == 0)
        return;
    raiseWidth(combo, comboWidthForItems(combo));
    // The list: as wide as its widest entry as its delegate lays it out, with the view's frame and
    // the scroll bar of a list that scrolls.
    combo->ensurePolished();
    QAbstractItemView* view = combo->view();
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i) {
        const int ample = view->fontMetrics().horizontalAdvance(combo->itemText(i)) + combo->iconSize().width() + 300;
        if (!combo->itemText(i).trimmed().isEmpty())
            widest = std::max(widest, leastWholeWidth([&](int w) { return paintedListRow(combo, i, w); }, 0, ample,
                                                      ample - 60));
    }
    int need = widest + 2 * view->frameWidth();
    if (combo->count() > combo->maxVisibleItems())
        need += view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    if (view->minimumWidth() < need)
        view->setMinimumWidth(need);
}

void fitTexts(QWidget* root)
{
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            fitButton(b);
        else if (auto* l = qobject_cast<QLabel*>(w))
            fitLabel(l);
        else if (auto* c = qobject_cast<QComboBox*>(w))
            fitComboBox(c);
    }
}

int sectionWidthForText(const QHeaderView* header, int logicalIndex)
{
    const QAbstractItemModel* model = header->model();
    if (!model)
        return 0;
    const QString text = model->headerData(logicalIndex, header->orientation(), Qt::DisplayRole).toString();
    if (text.isEmpty())
        return 0;
    QStyleOptionHeader opt;
    opt.initFrom(header);
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, &opt, header);
    int need = widestLine(header->fontMetrics(), text) + 2 * margin;
    if (header->isSortIndicatorShown() && header->sortIndicatorSection() == logicalIndex)
        need += header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, &opt, header) + margin;
    if (!model->headerData(logicalIndex, header->orientation(), Qt::DecorationRole).isNull())
        need += header->style()->pixelMetric(QStyle::PM_SmallIconSize, &opt, header) + margin;
    return need;
}

void fitHeaderSections(QHeaderView* header)
{
    for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i) || header->sectionSize(i) <= 0)
            continue;
        const int need = sectionWidthForText(header, i);
        if (header->sectionSize(i) < need)
            header->resizeSection(i, need);
    }
}

void fitColumnToItems(QTreeView* view, int column)
{
    // The header's own measure of the column's contents (items and header text).
    const int need = std::max(view->header()->sectionSizeHint(column), columnWidthForItems(view, column));
    if (need > view->columnWidth(column))
        view->setColumnWidth(column, need);
}

int lineEditWidthForText(const QLineEdit* edit, const QString& text)
{
    // What the frame, the style's margins and the edit's text margins take around its contents,
    // measured on a wide field; a line edit keeps 2 pixels on each side of its text.
    edit->ensurePolished();
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    opt.rect = QRect(0, 0, 1000, std::max(edit->height(), edit->minimumSizeHint().height()));
    opt.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
    const QRect field = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit);
    const QMargins m = edit->textMargins();
    return edit->fontMetrics().horizontalAdvance(text) + 4 + m.left() + m.right() + (opt.rect.width() - field.width());
}

void fitLineEdit(QLineEdit* edit, const QString& sample)
{
    const QString text = sample.isEmpty() ? edit->text() : sample;
    if (!text.isEmpty())
        raiseWidth(edit, lineEditWidthForText(edit, text));
}

void fitNameField(QLineEdit* edit, int widest)
{
    if (edit->text().isEmpty())
        return;
    raiseWidth(edit, std::min(lineEditWidthForText(edit, edit->text()), widest));
    edit->setCursorPosition(0);
}

void fitToLayout(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        QLayout* layout = w->layout();
        if (!layout)
            continue;
        // Before the first show the nested layouts still hold what they measured before the texts
        // were set.
        invalidateNested(layout);
        QSize need = layout->totalMinimumSize();
        // Wrapped texts are tallest at the least width: that height is never too little.
        if (layout->hasHeightForWidth())
            need.setHeight(std::max(need.height(), layout->totalHeightForWidth(need.width())));
        if (w->maximumWidth() < need.width())
            w->setMaximumWidth(need.width());
        if (w->maximumHeight() < need.height())
            w->setMaximumHeight(need.height());
        // A minimum the form gave (a fixed size) rises with the maximum.
        if (w->minimumWidth() > 0 && w->minimumWidth() < need.width())
            w->setMinimumWidth(need.width());
        if (w->minimumHeight() > 0 && w->minimumHeight() < need.height())
            w->setMinimumHeight(need.height());
        if (placedByHand(w) && (w->width() < need.width() || w->height() < need.height()))
            w->resize(w->size().expandedTo(need));
    }
}

void fitColumnToItems(QTableView* view, int column)
{
    const QAbstractItemView* items = view;
    const int need = std::max(view->horizontalHeader()->sectionSizeHint(column), items->sizeHintForColumn(column));
    if (need > view->columnWidth(column))
        view->setColumnWidth(column, need);
}

void fitViewToItems(QTreeView* view)
{
    const QAbstractItemModel* model = view->model();
    if (!model)
        return;
    int need = 2 * view->frameWidth();
    for (int c = 0; c < model->columnCount(); ++c)
        if (!view->isColumnHidden(c))
            need += std::max(columnWidthForItems(view, c), view->header()->isHidden() ? 0 : sectionWidthForText(view->header(), c));
    if (view->verticalScrollBar()->isVisible() || view->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        need += view->verticalScrollBar()->sizeHint().width();
    if (need <= view->minimumWidth())
        return;
    raiseWidth(view, need);
    if (QWidget* parent = view->parentWidget())
        fitToLayout(parent);
}

int columnWidthForItems(const QTreeView* view, int column, int fromDepth)
{
    const QAbstractItemModel* model = view->model();
    if (!model)
        return 0;
    int widest = 0;
    QStyleOptionViewItem opt;
    opt.initFrom(view);
    opt.font = view->font();
    opt.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
    // The delegate adds the room of a text, an icon or a check mark for the items that have one.
    opt.features = QStyleOptionViewItem::None;
    std::vector<std::pair<QModelIndex, int>> todo{{QModelIndex(), 0}};
    while (!todo.empty()) {
        const auto [parent, depth] = todo.back();
        todo.pop_back();
        for (int r = 0; r < model->rowCount(parent); ++r) {
            if (view->isRowHidden(r, parent))
                continue;
            const QModelIndex index = model->index(r, column, parent);
            const QSize hint = view->itemDelegate(index)->sizeHint(opt, index);
            if (hint.height() <= 0)
                continue;
            if (depth >= fromDepth) {
                int w = hint.width();
                if (column == 0)
                    w += view->indentation() * (depth + (view->rootIsDecorated() ? 1 : 0));
                widest = std::max(widest, w);
            }
            const QModelIndex first = model->index(r, 0, parent);
            if (view->isExpanded(first))
                todo.emplace_back(first, depth + 1);
        }
    }
    return widest;
}

int dockLengthForTitle(const QDockWidget* dock)
{
    const QString title = dock->windowTitle();
    if (dock->titleBarWidget() || title.trimmed().isEmpty())
        return 0;
    const QDockWidget::DockWidgetFeatures features = dock->features();
    QStyleOptionDockWidget opt;
    opt.initFrom(dock);
    opt.title = title;
    opt.closable = features.testFlag(QDockWidget::DockWidgetClosable);
    opt.movable = features.testFlag(QDockWidget::DockWidgetMovable);
    opt.floatable = features.testFlag(QDockWidget::DockWidgetFloatable);
    opt.verticalTitleBar = features.testFlag(QDockWidget::DockWidgetVerticalTitleBar);
    // What the buttons take of a title bar does not depend on its length: measure a long one.
    constexpr int probe = 10000;
    const int thickness = dock->fontMetrics().height() + 8;
    opt.rect = opt.verticalTitleBar ? QRect(0, 0, thickness, probe) : QRect(0, 0, probe, thickness);
    const QRect text = dock->style()->subElementRect(QStyle::SE_DockWidgetTitleBarText, &opt, dock);
    const int taken = probe - (opt.verticalTitleBar ? text.height() : text.width());
    const int margin = dock->style()->pixelMetric(QStyle::PM_DockWidgetTitleMargin, &opt, dock);
    return taken + 2 * margin + widestLine(dock->fontMetrics(), title);
}

QSize layoutMinimumSize(QWidget* widget)
{
    QLayout* layout = widget->layout();
    if (!layout)
        return {};
    invalidateNested(layout);
    return layout->totalMinimumSize();
}

void fitMinimumWidthToLayout(QWidget* widget)
{
    QLayout* layout = widget->layout();
    if (!layout)
        return;
    layout->activate();
    const int need = layout->totalMinimumSize().width();
    if (widget->minimumWidth() < need)
        widget->setMinimumWidth(need);
}

}  // namespace textroom
