#pragma once
// Loading and storing the settings dialog's pages: each load fills a page's widgets from the
// settings file, each write puts the page's keys into the dialog's one write session and returns
// what the running program is handed. GUI thread.

#include "core/ExportRawBasicConfig.h"
#include "platform/SteamProbe.h"
#include "streaming/udptxrule.h"

#include <QString>
#include <QStringList>

#include <list>

class ConfigWriteSession;
class QSettings;
class QWidget;
namespace Ui {
class ConfigureDialog;
}

namespace settingspages {

// Forwarding rules (page 3).
void loadRules(Ui::ConfigureDialog& ui, const QSettings& settings);
UdpTxRule writeRules(const Ui::ConfigureDialog& ui, ConfigWriteSession& session);
/// Shows the arm-angle row for the two A-pose templates only.
void showUe4Template(Ui::ConfigureDialog& ui, int index);
void showUe4ArmAngle(Ui::ConfigureDialog& ui, int degrees);

// SteamVR (page 5).
void loadSteamVR(Ui::ConfigureDialog& ui, const QSettings& settings, const SteamInstallState& installed);
void writeSteamVR(const Ui::ConfigureDialog& ui, ConfigWriteSession& session);

// Destinations, rate and ports (pages 1 and 4). Stored list parts that are no address:port are
// returned in skipped.
void loadNetwork(Ui::ConfigureDialog& ui, const QSettings& settings, QStringList* skipped);
void writeNetwork(const Ui::ConfigureDialog& ui, ConfigWriteSession& session);
std::list<UdpTarget> destinations(const Ui::ConfigureDialog& ui);
/// The local IPv4 addresses: for the address choice and the information list.
void fillHostAddresses(Ui::ConfigureDialog& ui);

// CSV export (page 6).
void loadCsv(Ui::ConfigureDialog& ui, const QSettings& settings);
/// base: the stored options; what the page does not show (centre of mass) is kept from it.
ExportRawBasicConfig writeCsv(const Ui::ConfigureDialog& ui, ConfigWriteSession& session, ExportRawBasicConfig base);

// Data folder (page 7) and software options (page 8).
void loadDataFolder(Ui::ConfigureDialog& ui, const QSettings& settings);
void loadSoftware(Ui::ConfigureDialog& ui, const QSettings& settings);
void writeSoftware(const Ui::ConfigureDialog& ui, ConfigWriteSession& session);

/// Gives every text of the dialog the room it needs in the current language (the page menu, the
/// buttons and labels of every page). The shortcut table is fitted by fitShortcutTable after each fill.
void fitTexts(QWidget& dialog, Ui::ConfigureDialog& ui);
void fitShortcutTable(Ui::ConfigureDialog& ui);

/// Four dotted decimal numbers 0..255 without leading zeros (the address field's pattern).
QString ipv4Pattern();
bool isIpv4Text(const QString& text);
/// A port text as a number 1..65535; 0 when it is none.
int portNumber(const QString& text);
/// The folder exists (made when missing) and a file can be created in it.
bool folderUsable(const QString& folder);

}  // namespace settingspages
