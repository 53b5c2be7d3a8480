/*
 * Turns user input on the take list into work for its owner. Dropped local files go to
 * takefiles::dropTakes, the outcome is kept, and listUpdate then asks for a rescan; the Enter keys
 * become openRequested. The take folder has to be set before a drop, and layOutColumns has to run
 * before widthForColumns, which reads the name column it stored.
 */
#include "docks/AnimationTree.h"

#include "widgets/ShortNames.h"

#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QToolTip>
#include <QUrl>

#include <algorithm>

AnimationTree::AnimationTree(QWidget* parent) : QTreeWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("AnimationTree"));
    setAcceptDrops(true);
}

void AnimationTree::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls()) {
        // acceptProposedAction sets the drop action to the proposed one, so the copy action has to
        // be set after it or it would be overwritten.
        event->acceptProposedAction();
        event->setDropAction(Qt::CopyAction);
    }
}

// Left empty so that the item view's own handler, which judges the item under the cursor, does not
// run.
void AnimationTree::dragMoveEvent(QDragMoveEvent*) {}

void AnimationTree::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasUrls())
        return;
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    m_lastDrop = takefiles::dropTakes(paths, m_takeFolder);
    // Errors are only logged; listUpdate follows regardless, and by then lastDrop already holds
    // this drop's outcome.
    for (const QString& error : m_lastDrop.errors)
        qWarning() << "take drop:" << error;
    event->acceptProposedAction();
    emit listUpdate();
}

void AnimationTree::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Without a current row, or while a cell is being edited, the key keeps its usual meaning in
    // the base class.
    if (enter && currentItem() && state() != QAbstractItemView::EditingState) {
        emit openRequested(currentItem());
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void AnimationTree::layOutColumns(int nameColumn)
{
    m_nameColumn = nameColumn;
    QHeaderView* head = header();
    head->setStretchLastSection(false);
    // This sets the mode of all columns, so the name column's Stretch has to come after it.
    head->setSectionResizeMode(QHeaderView::ResizeToContents);
    head->setSectionResizeMode(nameColumn, QHeaderView::Stretch);
    setItemDelegateForColumn(nameColumn, new ShortNameDelegate(this));
}

int AnimationTree::widthForColumns(int nameRoom) const
{
    const QHeaderView* head = header();
    int columns = 0;
    // With nameRoom 200 and two other visible columns needing 60 and 80, the columns add up to
    // 340; the frame and the scroll bar's width, counted even while it is hidden, come on top.
    for (int c = 0; c < columnCount(); ++c)
        if (!isColumnHidden(c))
            columns += c == m_nameColumn ? nameRoom : std::max(sizeHintForColumn(c), head->sectionSizeHint(c));
    return columns + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
}

bool AnimationTree::viewportEvent(QEvent* event)
{
    // A value shortened to fit its column shows whole in its tooltip (unless the row has its own).
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        QTreeWidgetItem* row = itemFromIndex(index);
        if (row && row->toolTip(index.column()).isEmpty()) {
            const QString text = row->text(index.column());
            const QRect rect = visualRect(index);
            // The 8 pixels allow for cell padding: a 95 pixel text in a 100 pixel column already
            // counts as shortened (103 > 100).
            if (fontMetrics().horizontalAdvance(text) + 8 > rect.width())
                QToolTip::showText(help->globalPos(), text, viewport(), rect);
            else
                QToolTip::hideText();
            return true;
        }
    }
    return QTreeWidget::viewportEvent(event);
}
