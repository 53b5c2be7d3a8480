#include "plots/PlotChart.h"

#include "core/KineTMMime.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

PlotChart::PlotChart(QWidget* parent) : QCustomPlot(parent)
{
    setAcceptDrops(true);
}

void PlotChart::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(KineTMMimeType)))
        event->acceptProposedAction();
}

void PlotChart::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasFormat(QString::fromLatin1(KineTMMimeType)))
        event->acceptProposedAction();
}

void PlotChart::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasFormat(QString::fromLatin1(KineTMMimeType)))
        return;
    event->acceptProposedAction();
    emit acceptDropInput(event->mimeData());
}
