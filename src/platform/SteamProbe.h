#pragma once
// Whether the Steam client and SteamVR are installed for the current user. A Steam installation
// is one of the folders ".steam/steam" or ".local/share/Steam" under the home folder; SteamVR is
// installed when that folder's library holds "steamapps/appmanifest_250820.acf". Nothing is
// started or opened. Any thread.

#include <QString>

struct SteamInstallState
{
    bool steam = false;
    bool steamVR = false;
};

/// Looks under homeFolder (empty: the user's home folder).
SteamInstallState probeSteamInstall(const QString& homeFolder = QString());
