/*
 * Builds the program's outward addresses from one group of configuration settings. Each function
 * fetches its text through read, which opens the configuration for that call and trims the result,
 * so nothing is kept between calls. The plain getters pass the text on, while the URL builders cut
 * trailing slashes, append a path and give an invalid QUrl when the base is empty.
 */
#include "core/MakerAddresses.h"

#include "core/ConfigReadWrite.h"
#include "core/ConfigWriteSession.h"
#include "core/SoftwareVersion.h"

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
    // The appended part starts with its own slash, so any at the end of the host would double it.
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

QUrl onlineHelpPage(const QString& document)
{
    QString base = onlineHelp();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // Tested after the slashes are cut, so a base of nothing but slashes also counts as unset.
    if (base.isEmpty())
        return {};
    const QUrl url(base + QStringLiteral("/v") + QString::fromStdString(versionToString(getSoftwareVersion())) +
                   document);
    // QUrl calls a relative reference valid, so a base typed without a scheme is caught only by
    // the second test.
    return url.isValid() && !url.scheme().isEmpty() ? url : QUrl();
}

QUrl firmwareVersionTextUrl()
{
    QString server = read("MakerAddress/FirmwareServer");
    while (server.endsWith(QLatin1Char('/')))
        server.chop(1);
    const QUrl url(server + QStringLiteral("/KD3410R2.txt"), QUrl::StrictMode);
    if (server.isEmpty() || !url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return {};
    return url;
}
}  // namespace MakerAddresses
