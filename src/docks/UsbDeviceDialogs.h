#pragma once
// The configuration windows of USB devices, as the actor list opens them: KD3430ConfigDlg for a
// wireless device's transmission settings, and (KD3410SensorConfig.h) the mixing configuration of
// suit nodes. GUI thread only.

#include "docks/KD3410SensorConfig.h"
#include "docks/UsbDialogAccess.h"
#include "platform/zkusb.h"

#include <QWidget>

#include <cstdint>
#include <memory>

namespace Ui {
class KD3430ConfigDlg;
}

// A wireless device's transmission configuration. Only the serial number (suit and body part),
// the radio channel and the data types can be changed; a write is offered after a successful read
// only, and sends every other field back exactly as it was read. A list showing no selection for a
// value it was read with (a serial, body part, channel or frame rate the list does not hold)
// blocks the write.
class KD3430ConfigDlg : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::uint32_t SerialBase = 0x1403003E;
    static constexpr int SerialCount = 255;

    explicit KD3430ConfigDlg(QWidget* parent = nullptr, UsbDialogAccess access = {});
    ~KD3430ConfigDlg() override;

    void setDeviceId(std::uint32_t id) { m_deviceId = id; }
    std::uint32_t deviceId() const { return m_deviceId; }

public slots:
    void onRead();
    void onWrite();
    void onCancel();
    void onCurrentChanged(int index);

private:
    void setStatus(const QString& outcome, bool ok);

    std::unique_ptr<Ui::KD3430ConfigDlg> ui;
    UsbDialogAccess m_access;
    std::uint32_t m_deviceId = 0;
    KD3430Config m_read;
    bool m_haveRead = false;
};
