#include "platform/vr/VrRuntime.h"

#include "platform/DesktopOpen.h"
#include "platform/ProcessList.h"

#include <QCoreApplication>
#include <QMetaObject>

const char* const VrRuntime::MonitorProcessName = "vrmonitor";
const char* const VrRuntime::ServerProcessName = "vrserver";

bool VrRuntime::isProcessRunning(const std::string& executableName) const
{
    return isProgramRunning(executableName);
}

bool VrRuntime::startRuntime(const QString& command)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || command.trimmed().isEmpty())
        return false;
    // Desktop handlers belong to the main thread; the caller does not wait for the start.
    return QMetaObject::invokeMethod(app, [command] { startCommandText(command); }, Qt::QueuedConnection);
}
