#pragma once
// The online help pages the docks open from their help spot. Their base address is the setting
// "MakerAddress/OnlineHelp" (core/MakerAddresses.h); without it a dock shows no help spot and
// opens nothing.

#include "core/MakerAddresses.h"
#include "platform/DesktopOpen.h"

#include <QString>
#include <QUrl>

/// The help page `page` (for example "timeline.md") of this version of the program; invalid when
/// no help address is set.
inline QUrl helpPageUrl(const QString& page)
{
    return MakerAddresses::onlineHelpPage(QStringLiteral("/software/") + page);
}

/// Opens the page in the desktop's browser; nothing when no help address is set.
inline void openHelpPage(const QString& page)
{
    const QUrl url = helpPageUrl(page);
    if (url.isValid())
        openUrlInDesktop(url);
}
