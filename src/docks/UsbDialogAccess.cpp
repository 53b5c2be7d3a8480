/*
 * Completes a copy and leaves the caller's access unchanged; usb is whatever the context holds at
 * the call, so its users still test for null.
 */
#include "docks/UsbDialogAccess.h"

#include "core/GlobalContext.h"
#include "widgets/MessageBoxes.h"

#include <QThread>

UsbDialogAccess UsbDialogAccess::resolved() const
{
    UsbDialogAccess a = *this;
    if (!a.usb)
        a.usb = GlobalContext::instance()->getZkusb();
    if (!a.sleepMs)
        a.sleepMs = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
    if (!a.info)
        a.info = [](const QString& text) { showInfoBox(text); };
    return a;
}
