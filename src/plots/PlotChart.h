#pragma once
// The chart of a plot area: a QCustomPlot that accepts dragged plot requests (mime type
// "kinematics/selItem") and reports each drop. GUI thread only.

#include <qcustomplot.h>

class QMimeData;

class PlotChart : public QCustomPlot
{
    Q_OBJECT
public:
    explicit PlotChart(QWidget* parent = nullptr);

    /// The axes' titles as last drawn (text and the rectangle its glyphs take), for the text checks.
    Q_INVOKABLE QVariantList paintedTexts() const;

signals:
    void acceptDropInput(const QMimeData* data);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
