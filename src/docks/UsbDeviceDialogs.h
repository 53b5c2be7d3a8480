#pragma once
// The hub and sensor configuration windows of USB devices, as the actor list opens them. These
// are placeholders until the configuration tools exist: each stores its device or sensor id,
// says that the tools come later, and reads nothing. GUI thread only.

#include <QWidget>

#include <cstdint>

class QLabel;

class UsbDeviceToolWindow : public QWidget
{
    Q_OBJECT
public:
    explicit UsbDeviceToolWindow(const QString& title, QWidget* parent = nullptr);
    QString noticeText() const;

private:
    QLabel* m_notice;
};

class KD3430ConfigDlg : public UsbDeviceToolWindow
{
    Q_OBJECT
public:
    explicit KD3430ConfigDlg(QWidget* parent = nullptr);
    void setDeviceId(std::uint32_t id) { m_deviceId = id; }
    std::uint32_t deviceId() const { return m_deviceId; }
    void onRead() {}

private:
    std::uint32_t m_deviceId = 0;
};

class KD3410SensorConfig : public UsbDeviceToolWindow
{
    Q_OBJECT
public:
    explicit KD3410SensorConfig(QWidget* parent = nullptr);
    // Stores the sensor id and titles the window with the sensor's position name.
    void setSensorId(std::uint32_t id);
    std::uint32_t sensorId() const { return m_sensorId; }
    void onRead() {}

private:
    std::uint32_t m_sensorId = 0;
};

class KD3410SensorMultiConfig : public UsbDeviceToolWindow
{
    Q_OBJECT
public:
    explicit KD3410SensorMultiConfig(std::uint32_t suitNumber, QWidget* parent = nullptr);
    std::uint32_t suitNumber() const { return m_suit; }

private:
    std::uint32_t m_suit;
};
