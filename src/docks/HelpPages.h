#pragma once
// Addresses of the online help pages the docks open from their help spot.

#include <QString>
#include <QUrl>

/// The help page `page` (for example "timeline.md") of this version of the program.
inline QUrl helpPageUrl(const QString& page)
{
    return QUrl(QStringLiteral("https://help.kinovara.app/v2.0.0/software/") + page);
}
