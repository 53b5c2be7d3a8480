#pragma once
// The dock of charts: four plot areas shown in one of five grids, the rotation order of the live
// Euler angles, a time display and the halt/start button of the live plots. It passes the 3D
// view's frame tick to every area (samples are drained on every tick; visible charts repaint at
// most every 33 ms), the replay time to every area, and menu requests to its first area.
// GUI thread only.

#include "core/KineTMMime.h"
#include "plots/PlotAreaMgr.h"
#include "widgets/QDockWidgetHelp.h"

#include <QIcon>
#include <QList>

#include <functional>
#include <memory>

namespace Ui {
class PlotShowerDock;
}

class PlotShowerDock : public QDockWidgetHelp, public PlotAreaOwner
{
    Q_OBJECT
public:
    static constexpr double kRepaintIntervalSeconds = 0.033;

    explicit PlotShowerDock(QWidget* parent = nullptr);
    ~PlotShowerDock() override;

    /// Where the areas find suits, live actors and replayed takes.
    void setPlotSources(const PlotSources& sources);
    /// The monotonic clock of the live plots, seconds (core's clock unless a test sets one).
    void setClock(std::function<double()> clock) { m_clock = std::move(clock); }

    /// Hands a menu request to the first area.
    void setPlotSource(const KineTMMime& request);
    const KineTMMime& plotSource() const;

    const QList<PlotAreaMgr*>& areas() const { return plotAreas; }
    bool isPlotsRunning() const { return plotsRunning; }
    /// Repaints requested by the frame tick so far.
    int repaintCount() const { return m_repaints; }

    int getAxisOrder() const override { return axisOrder; }
    void onSetAxisOrderOutSide(int order) override;
    void showRunning() override;
    void showStopped();
    void showCurrentTime(double seconds) override;
    int titleLanguage() const override;

public slots:
    void slotFromScenceUpdatePlot();
    void playAnimationAtTime(double t);
    void onSetWinSplit(int choice);
    void onSetAxisOrder(int index);
    void onPlotAreaFocus();
    void onSnapOnFrameStateChanged(int state);
    void onHaltStartClick();

signals:
    void sigPlotShowerDockClose();

public:
    // Tall enough for the axes and the legend where the screen has room; on a small screen the
    // dock can be lower (down to what its rows need).
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void onClickHelp() override;

private:
    void clearGrid();

    std::unique_ptr<Ui::PlotShowerDock> ui;
    QIcon playIcon;
    QIcon stopIcon;
    bool plotsRunning = false;
    QList<PlotAreaMgr*> plotAreas;
    int axisOrder = 4;
    std::shared_ptr<PlotSources> m_sources;
    std::function<double()> m_clock;
    double m_lastRepaint = -1.0;
    int m_repaints = 0;
    int m_lastMenuArea = 0;  // the area the last menu request went to
};
