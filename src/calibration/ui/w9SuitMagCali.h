#pragma once
// The magnetometer calibration panel of one suit: a title in the actor's colour and one status
// column per body sensor (0..16: its sensorCaliStatus and a "校准" button that clears that
// sensor's magnetometer calibration). Clearing all sensors runs a countdown of 4 one-second ticks:
// each tick finds the first sensor still showing a magnetometer calibration (state 3) or a
// magnetic disturbance and sends the suit {"stacmd":"magcali -start"} for all its sensors; the
// countdown ends when every sensor shows state 0 or 1, or when it runs out.
// The suit's status list reaches the panel queued (the receiver emits it on its own thread).
// Thread rule: GUI thread only. Tests call onMagCaliTick() instead of waiting for the timer.

#include "platform/MotionCaptureSuit.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CalibrationDevices;
class sensorCaliStatus;
class QPushButton;
class QTimer;

namespace Ui {
class w9SuitMagCali;
}

class w9SuitMagCali : public QWidget
{
    Q_OBJECT
public:
    static constexpr int SensorCount = 17;
    static constexpr int CountdownTicks = 4;

    explicit w9SuitMagCali(QWidget* parent = nullptr);
    ~w9SuitMagCali() override;

    // devices null: the application's devices.
    void setDevices(CalibrationDevices* devices) { m_devices = devices; }
    void setCurrentActor(const std::uint32_t& suitNumber, const QString& name, const int& policy,
                         const int& actorIndex, const int& colorIndex);
    void setSelected(bool selected) { m_selected = selected; }
    bool isSelected() const { return m_selected; }
    std::uint32_t suitNumber() const { return m_suitNumber; }
    bool isCountingDown() const;
    int countdown() const { return m_countdown; }
    // The picture file each sensor column shows now ("./Resources/Images/magnet....png"; empty: none).
    QString sensorPicture(int sensor) const;

    // The command text for all sensors (empty name) or one named sensor.
    static QString magCaliCommand(const QString& sensorName = QString());

public slots:
    void onClearAllSensorMag();
    void onMagCaliTick();
    void onSensorStatus(const std::vector<MotionCaptureSuit::ZKR5SensorStatus>& statuses);

private:
    struct Column
    {
        sensorCaliStatus* status = nullptr;
        QPushButton* button = nullptr;
        QString pictureFile;
    };
    CalibrationDevices& devices() const;
    std::vector<MotionCaptureSuit::ZKR5SensorStatus> statuses() const;
    void clearSensor(int sensor);

    std::unique_ptr<Ui::w9SuitMagCali> ui;
    CalibrationDevices* m_devices = nullptr;
    std::array<Column, SensorCount> m_columns;
    QTimer* m_countdownTimer = nullptr;
    int m_countdown = 0;
    bool m_selected = true;
    std::uint32_t m_suitNumber = 0;
    int m_policy = 0;
    QPointer<MotionCaptureSuit> m_suit;
    std::vector<MotionCaptureSuit::ZKR5SensorStatus> m_lastStatuses;
};
