#include "widgets/TextRoom.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QAbstractItemDelegate>
#include <QStyleOption>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <utility>
#include <vector>

namespace textroom {

namespace {

// A text as drawn: without its mnemonic marks ("&&" stays one "&").
QString drawnText(const QString& text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            out += text[i];
        else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&'))
            out += text[++i];
    }
    return out;
}

int widestLine(const QFontMetrics& fm, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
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
    // A widget that no layout places keeps its position and grows to the right.
    const QWidget* parent = w->parentWidget();
    if (!parent || !parent->layout() || parent->layout()->indexOf(w) < 0)
        if (w->width() < need)
            w->resize(need, w->height());
}

}  // namespace

int buttonWidthForText(const QAbstractButton* button)
{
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
    raiseWidth(label, label->minimumSizeHint().width());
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

int lineEditWidthForText(const QLineEdit* edit)
{
    const QString text = edit->text();
    if (text.isEmpty())
        return 0;
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    opt.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
    const QRect field = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit);
    const QMargins margins = edit->textMargins();
    // A line edit keeps 2 pixels each side of its text.
    return edit->fontMetrics().horizontalAdvance(text) + 4 + margins.left() + margins.right() +
           std::max(0, edit->width() - field.width());
}

void fitLineEdit(QLineEdit* edit)
{
    const int need = lineEditWidthForText(edit);
    if (need > 0)
        raiseWidth(edit, need);
}

void fitToLayout(QWidget* widget)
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
