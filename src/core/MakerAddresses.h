#pragma once
// The maker's addresses the program may reach: the download page the update check reads, the
// host of the installers, the web site, the video channels and the online help. They are settings
// of "Resources/config.ini" (group "MakerAddress"), empty by default: with an empty address the
// feature that needs it does nothing (the update check reports a failed connection, the link is
// not shown). GUI-free; any thread (each call opens its own reader).

#include <QString>
#include <QUrl>

namespace MakerAddresses {
/// "MakerAddress/DownloadPage": the page listing the released versions.
QString downloadPage();
/// "MakerAddress/InstallerHost": scheme and host of the installers ("https://files.example").
QString installerHost();
/// The installer of a version: installer host + "/Kinovara_Setup_" + version text + ".exe";
/// invalid when the host is not set.
QUrl installerUrl(const QString& versionText);
/// "MakerAddress/WebSite".
QString webSite();
/// "MakerAddress/YoukuVideo" and "MakerAddress/YouTubeVideo": the two video channel pages.
QString youkuVideo();
QString youTubeVideo();
/// "MakerAddress/OnlineHelp": base address of the online help pages.
QString onlineHelp();
/// A help document of this version: the base address + "/v" + version text ("2.0.0") + document
/// ("/software/timeline.md"); invalid when no base address is set.
QUrl onlineHelpPage(const QString& document);
/// The version text of the node firmware server: "MakerAddress/FirmwareServer" + "/KD3410R2.txt".
/// Invalid unless the server address is an https address (images are only fetched over https).
QUrl firmwareVersionTextUrl();
}  // namespace MakerAddresses
