#pragma once
// Holds the libusb context of the node firmware update dialog: created with it, it initialises
// libusb and warns once when the USB environment cannot be used; the context is released when
// the manager ends. GUI thread only.

#include <QObject>

#include <functional>

struct libusb_context;
struct libusb_device_handle;

class USBManager : public QObject
{
    Q_OBJECT
public:
    // Initialises a context; false on failure. Default: libusb_init.
    using Init = std::function<bool(libusb_context** context)>;
    using Warn = std::function<void(const QString& title, const QString& text)>;

    explicit USBManager(QObject* parent = nullptr, Init init = {}, Warn warn = {});
    ~USBManager() override;

    bool isReady() const { return m_ready; }

signals:
    void restartRead(libusb_device_handle* handle);
    void stopReadWork();
    void ChargeStatusChanged(bool charging);
    void USBstatusChanged(bool connected);

private:
    libusb_device_handle* m_handle = nullptr;
    libusb_context* m_context = nullptr;
    bool m_ready = false;
    bool m_ownsContext = false;
};
