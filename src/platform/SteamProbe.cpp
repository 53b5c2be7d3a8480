/*
 * Tests both candidate folders without stopping at the first hit, so either one may supply the
 * SteamVR flag while the other only proves Steam itself.
 */
#include "platform/SteamProbe.h"

#include <QDir>
#include <QFileInfo>

SteamInstallState probeSteamInstall(const QString& homeFolder)
{
    const QDir home(homeFolder.isEmpty() ? QDir::homePath() : homeFolder);
    SteamInstallState state;
    for (const char* folder : {".steam/steam", ".local/share/Steam"}) {
        const QString root = home.filePath(QString::fromLatin1(folder));
        // A symbolic link to a folder passes too, as QFileInfo follows it.
        if (!QFileInfo(root).isDir())
            continue;
        state.steam = true;
        if (QFileInfo::exists(QDir(root).filePath(QStringLiteral("steamapps/appmanifest_250820.acf"))))
            state.steamVR = true;
    }
    return state;
}
