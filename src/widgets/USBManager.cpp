/*
 * Initialises a libusb context on construction, through an injected function or libusb_init, and
 * releases it on destruction only if libusb_init made it.
 */
#include "widgets/USBManager.h"

#include "widgets/ModalRunner.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <libusb.h>

USBManager::USBManager(QObject* parent, Init init, Warn warn) : QObject(parent)
{
    const bool ok = init ? init(&m_context) : libusb_init(&m_context) == 0;
    if (ok) {
        m_ready = true;
        // A context from an injected function is not released by the destructor.
        m_ownsContext = !init;
        return;
    }
    m_context = nullptr;
    const QString title = QCoreApplication::translate("USBManager", "警告");
    const QString text = QCoreApplication::translate("USBManager", "usb环境不正确,请确认!");
    if (warn)
        warn(title, text);
    else {
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok);
        ModalRunner::run(box);
    }
}

USBManager::~USBManager()
{
    // libusb wants device handles closed before their context is exited, so this comes first.
    if (m_handle)
        libusb_close(m_handle);
    m_handle = nullptr;
    // The context ends with the manager (not left open until the process ends).
    if (m_ownsContext && m_context)
        libusb_exit(m_context);
    m_context = nullptr;
    m_ready = false;
    emit ChargeStatusChanged(false);
}
