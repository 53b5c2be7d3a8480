/*
 * Accepts drags that carry the plot request format and passes each drop on as acceptDropInput,
 * leaving the reading of the request to the connected slots. It also reports where the axis titles
 * lie by probing the chart as it was last laid out, so those rectangles are only as fresh as the
 * last replot.
 */
#include "plots/PlotChart.h"

#include "core/KineTMMime.h"
#include "core/PaintedText.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

PlotChart::PlotChart(QWidget* parent) : QCustomPlot(parent)
{
    setAcceptDrops(true);
}

QVariantList PlotChart::paintedTexts() const
{
    QVariantList out;
    for (QCPAxisRect* area : axisRects()) {
        for (QCPAxis* axis : area->axes()) {
            if (!axis->visible() || axis->label().trimmed().isEmpty())
                continue;
            // The title is centred along the axis; its band across the axis is where the axis
            // reports its title's part as last drawn.
            const QFontMetrics fm(axis->labelFont());
            const int length = fm.horizontalAdvance(axis->label());
            const bool horizontal = axis->orientation() == Qt::Horizontal;
            const QPoint centre = area->rect().center();
            int from = -1, to = -1;
            const int span = horizontal ? height() : width();
            // Steps pixel by pixel through the centre of the axis rect, downwards for a horizontal
            // axis and across for a vertical one, keeping the first and last pixel that hit the
            // title.
            for (int i = 0; i < span; ++i) {
                const QPointF at = horizontal ? QPointF(centre.x(), i) : QPointF(i, centre.y());
                if (axis->getPartAt(at) != QCPAxis::spAxisLabel)
                    continue;
                if (from < 0)
                    from = i;
                to = i;
            }
            if (from < 0)
                continue;
            // With centre x 200, a text 60 wide and hits from 280 to 291, a horizontal axis gives
            // x 170, y 280, width 60, height 12.
            const QRect rect = horizontal ? QRect(centre.x() - length / 2, from, length, to - from + 1)
                                          : QRect(from, centre.y() - length / 2, to - from + 1, length);
            out << paintedText(axis->label(), rect);
        }
    }
    return out;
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
    // The mime data belongs to the drag and is valid only during this event, so slots must read it
    // directly and not through a queued connection.
    emit acceptDropInput(event->mimeData());
}
