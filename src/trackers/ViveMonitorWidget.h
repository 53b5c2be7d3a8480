#pragma once
// A small table of the first 16 entries of the tracked-device table: serial, Euler angles in
// degrees and position, rewritten every 100 ms from one copy of the table, visible or not.
// The calibration panel embeds one. The table comes from the tracker thread given to the
// constructor, else from the application context's. GUI thread only.

#include <QString>
#include <QTimer>
#include <QWidget>

class openvrtrack;

namespace Ui {
class ViveMonitorWidget;
}

class ViveMonitorWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int Rows = 16;
    static constexpr int RefreshPeriodMs = 100;

    // The text is not used.
    ViveMonitorWidget(QWidget* parent, const QString& text, const openvrtrack* tracker = nullptr);
    ~ViveMonitorWidget() override;

    void initTable();
    // "-" for values below 0, else a blank; then |x| with 3 decimals ("-1.500", " 2.000").
    static QString formatCoordinate(float x);

public slots:
    void onTimerCheckStandardStatus();

private:
    const openvrtrack* source() const;

    Ui::ViveMonitorWidget* ui = nullptr;
    QTimer refreshTimer;
    const openvrtrack* m_tracker = nullptr;
};
