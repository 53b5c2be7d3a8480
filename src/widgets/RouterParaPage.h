#pragma once
// The router tab of the node firmware update window: reads the router-type receiver's firmware
// information and parameters, and writes the parameters back. Only the Wi-Fi channel and the fifth
// MAC byte (with the network name that follows it) can be chosen; a write is offered after a
// successful read only and sends every other byte as it was read. A list without a selection (a
// channel or MAC byte the router holds that the lists cannot show) blocks the write. GUI thread.

#include "platform/zkusb.h"

#include <QObject>

#include <functional>

namespace Ui {
class UpdateNodeDialog;
}

class RouterParaPage : public QObject
{
    Q_OBJECT
public:
    struct Access
    {
        std::function<void(int ms)> sleep;
        std::function<void(const QString& text)> info;
    };
    RouterParaPage(zkusb* usb, Ui::UpdateNodeDialog* ui, Access access, QObject* parent);

    // Reads firmware information and parameters into the page.
    void read();
    void write();
    // The router's tab was shown: read unless both reads have succeeded once.
    void shown();

private:
    void onSerialChanged(int index);
    void setTips(const QString& text, bool ok);

    zkusb* m_usb;
    Ui::UpdateNodeDialog* ui;
    Access m_access;
    bool m_firmwareRead = false;
    bool m_parametersRead = false;
    RouterParaRecord m_read{};
    bool m_nameChosen = false;  // the network name was rebuilt from the chosen MAC byte
};
