#pragma once
// The permanent widget of the main window's status bar: the last status message, the pose
// computation counters (refreshed five times a second) and the router, USB sensor and tracker
// indicators (refreshed once a second). GUI thread only; the counters are read from the
// application context, the routers from the network-card monitor registered there.

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

namespace Ui {
class StatusBarWidget;
}

class StatusBarWidget : public QWidget
{
    Q_OBJECT
public:
    /// Counts the generic trackers (none until a tracker source is installed).
    using TrackerCounter = std::function<int()>;

    explicit StatusBarWidget(QWidget* parent = nullptr);
    ~StatusBarWidget() override;

    Ui::StatusBarWidget* form() const { return ui.get(); }
    void setTrackerCounter(TrackerCounter counter) { m_trackerCounter = std::move(counter); }
    void stopTimers();

    /// The counter text from its five values.
    static QString counterText(float solveRateHz, float solveTimeMs, int64_t totalFrames, int64_t timeoutFrames,
                               int refreshRate3D);

public slots:
    void slotUpdateCount();
    void onUpdateSearchedKD3440();
    void slotDeviceCount(uint32_t routers, uint32_t chargers, uint32_t unused, uint32_t unpairedSensors);
    void onStatusMsgChanged(const QString& message);
    void onClickCurrentMs();
    void onClickHands() {}

protected:
    bool event(QEvent* event) override;

private:
    /// Sets the counters' least width to their text with the widest figures expected.
    void reserveCounterRoom();

    std::unique_ptr<Ui::StatusBarWidget> ui;
    QTimer m_countTimer;
    QTimer* m_searchTimer = nullptr;
    TrackerCounter m_trackerCounter;
};
