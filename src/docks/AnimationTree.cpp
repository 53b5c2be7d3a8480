#include "docks/AnimationTree.h"

#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

AnimationTree::AnimationTree(QWidget* parent) : QTreeWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("AnimationTree"));
    setAcceptDrops(true);
}

void AnimationTree::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        event->setDropAction(Qt::CopyAction);
    }
}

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
    for (const QString& error : m_lastDrop.errors)
        qWarning() << "take drop:" << error;
    event->acceptProposedAction();
    emit listUpdate();
}
