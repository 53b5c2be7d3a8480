#pragma once
// The plot panel (placeholder until its plots are built). GUI thread only.

#include "core/KineTMMime.h"
#include "docks/DockPanel.h"

class PlotShowerDock : public DockPanel
{
    Q_OBJECT
public:
    explicit PlotShowerDock(QWidget* parent = nullptr);

    /// What to plot next.
    void setPlotSource(const KineTMMime& request) { m_source = request; }
    const KineTMMime& plotSource() const { return m_source; }

public slots:
    void slotFromScenceUpdatePlot() {}
    void playAnimationAtTime(double) {}

signals:
    void sigPlotShowerDockClose();

protected:
    void emitCloseSignal() override { emit sigPlotShowerDockClose(); }

private:
    KineTMMime m_source;
};
