#pragma once
// Updates the firmware of a USB suit's 17 body nodes through its receiver hub, from the firmware
// server (online) or a local image (offline), and shows each node's version and progress.
// Every image is read once and judged (devices/usb/firmware) before its bytes go to the receiver;
// an update ends when every chosen node reports 100 % or has failed, or after a minute without
// progress. Closing while updating (window button or Esc) asks, stops the update and switches the
// nodes off. GUI thread only.

#include "devices/usb/firmware/FirmwareVersionText.h"
#include "devices/usb/firmware/NodeUpdateProgress.h"
#include "platform/MotionCaptureSuit.h"

#include <QDialog>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace Ui {
class UpdateNodeDialog;
}
class QNetworkAccessManager;
class QNetworkReply;
class QProgressBar;
class RouterParaPage;
class USBManager;
class zkusb;

class UpdateNodeDialog : public QDialog
{
    Q_OBJECT
public:
    // What the dialog asks of the user and of time; tests replace them.
    struct Hooks
    {
        std::function<bool(const QString& title, const QString& text)> ask;
        std::function<void(const QString& text)> info;
        std::function<QString()> browse;
        std::function<void(int ms)> sleep;
        std::function<std::int64_t()> now;  // milliseconds
        std::function<bool()> initUsb;      // the USB environment can be used
    };
    static Hooks defaultHooks();

    // versionTextUrl: the firmware server's version text (https); empty: no online check.
    UpdateNodeDialog(zkusb* usb, const QUrl& versionTextUrl, Hooks hooks, QWidget* parent = nullptr);
    ~UpdateNodeDialog() override;

    void setSuitNumber(std::uint32_t suitNumber, const QString& name = QString());
    bool isUpdating() const { return m_updating; }
    QNetworkAccessManager* network() const { return m_network; }
    void setImagePath(const QString& path);

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void onSwitchOnlineUpdate();
    void onSwitchOfflineUpdate();
    void onOnlineUpdate();
    void onBrowseOfflineUpdateFile();
    void onOfflineUpdate();
    void onSensorStatusChanged(std::vector<MotionCaptureSuit::ZKR5SensorStatus> statuses);
    void onVersionTextFinished();
    void onImageFinished();
    void onCheckSensorUpdatePercent();

    void fillNodeTable();
    void refreshVersionColumn();
    void offerOnlineUpdate();
    nodefw::NodeChoice chooseNodes() const;
    // Hands the judged image to the receiver, asks, and starts; false when nothing started.
    bool sendImageAndStart(const QByteArray& image, const std::array<std::uint8_t, 16>& checkA);
    void startSensorUpdate();
    void stopSensorUpdate();
    void finishUpdate();
    bool confirmCancel();
    void setButtonsEnabled(bool on);
    std::uint32_t hubId() const { return (m_suitNumber << 8) | 0x3Eu; }

    std::unique_ptr<Ui::UpdateNodeDialog> m_ui;
    zkusb* m_usb;
    Hooks m_hooks;
    QTimer* m_pollTimer;  // "pollTimer": 500 ms while an update runs
    bool m_updating = false;
    USBManager* m_usbManager = nullptr;
    RouterParaPage* m_router = nullptr;
    std::uint32_t m_suitNumber = 0;
    std::vector<QProgressBar*> m_bars;
    std::array<std::uint8_t, nodefw::BodyNodeCount> m_battery{};
    std::array<std::uint32_t, nodefw::BodyNodeCount> m_firmware{};
    bool m_statusSeen = false;
    QNetworkAccessManager* m_network = nullptr;
    QNetworkReply* m_reply = nullptr;
    nodefw::OnlineRelease m_release;
    bool m_releaseKnown = false;
    bool m_onlineOffered = false;
    nodefw::NodeUpdateProgress m_progress;
    QMetaObject::Connection m_statusConnection;
};
