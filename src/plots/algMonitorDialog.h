#pragma once
// The pose-computation monitor: once a second one line per actor with its last solve time, its
// computed and timed-out frames and the frames computed in the last second, from the counters of
// the application context. GUI thread only.

#include <QDialog>
#include <QMap>
#include <QTimer>

#include <cstdint>
#include <memory>

namespace Ui {
class algMonitorDialog;
}

class algMonitorDialog : public QDialog
{
    Q_OBJECT
public:
    explicit algMonitorDialog(QWidget* parent = nullptr);
    ~algMonitorDialog() override;

    QString text() const;
    /// One line of the monitor (hub id = suit number x 256 + 0x3E).
    static QString monitorLine(uint32_t suitNumber, float solveMs, int64_t total, int64_t timedOut, int64_t rate);

public slots:
    void slotUpdateCount();
    void onClickCopy();
    void onClose();

private:
    std::unique_ptr<Ui::algMonitorDialog> ui;
    QTimer updateTimer;
    int updateRateHz = 1;
    QMap<uint32_t, int64_t> lastTotalFrames;
};
