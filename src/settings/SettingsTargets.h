#pragma once
// What the settings dialog hands its applied values to. Every entry may be empty: its hand-over is
// then skipped (the values are still stored). fromContext() fills the entries the application
// context registers; the main window adds the ones only it can reach (take manager, recorder,
// its own menu shortcuts). GUI thread.

#include "core/ExportRawBasicConfig.h"

#include <QString>

#include <functional>

class NetTrackerPosAtt;
struct RemoteSettings;
class QMenuBar;
class UdpSocket;
class openvrtrack;

struct SettingsTargets
{
    UdpSocket* socket = nullptr;              // destinations, rate, rule, command port
    NetTrackerPosAtt* trackerReceiver = nullptr;  // tracker port
    openvrtrack* vrTracker = nullptr;         // SteamVR automatic start (its setters lock)
    const QMenuBar* menuBar = nullptr;        // the commands listed on the shortcut page
    std::function<void()> applyMenuShortcuts;               // the main window takes the stored keys
    std::function<void(const QString&)> setTakeFolder;      // the take manager lists the new folder
    std::function<void(const ExportRawBasicConfig&)> setCsvOptions;  // the recorder's next take
    std::function<QString(const RemoteSettings&)> applyRemote;  // remote-control ports; returns a failure

    /// The socket, tracker receiver and tracker thread of the application context.
    static SettingsTargets fromContext();
};
