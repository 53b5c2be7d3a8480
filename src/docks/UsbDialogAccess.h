#pragma once
// What the USB device windows reach outside themselves: the device library, the waits they make
// on the GUI thread while a device answers, and the information box. Empty entries take the
// application's: the context's library, a real sleep, showInfoBox. Tests give their own.

#include <QString>

#include <functional>

class zkusb;

struct UsbDialogAccess
{
    zkusb* usb = nullptr;
    std::function<void(int ms)> sleepMs;
    std::function<void(const QString& text)> info;

    // The same access with every empty entry filled in.
    UsbDialogAccess resolved() const;
};
