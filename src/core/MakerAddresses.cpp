#include "core/MakerAddresses.h"

#include "core/ConfigReadWrite.h"
#include "core/ConfigWriteSession.h"

#include <QSettings>

namespace {
QString read(const char* key)
{
    const auto settings = ConfigWriteSession::openForReading();
    return ConfigReadWrite::valueText(*settings, QString::fromLatin1(key), QString()).trimmed();
}
}  // namespace

namespace MakerAddresses {
QString downloadPage() { return read("MakerAddress/DownloadPage"); }
QString installerHost() { return read("MakerAddress/InstallerHost"); }

QUrl installerUrl(const QString& versionText)
{
    QString host = installerHost();
    if (host.isEmpty())
        return {};
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return QUrl::fromEncoded(
        (host + QStringLiteral("/Kinovara_Setup_") + versionText + QStringLiteral(".exe")).toLocal8Bit(),
        QUrl::TolerantMode);
}

QString webSite() { return read("MakerAddress/WebSite"); }
QString youkuVideo() { return read("MakerAddress/YoukuVideo"); }
QString youTubeVideo() { return read("MakerAddress/YouTubeVideo"); }
QString onlineHelp() { return read("MakerAddress/OnlineHelp"); }
}  // namespace MakerAddresses
