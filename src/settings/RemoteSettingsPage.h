#pragma once
// The settings dialog's remote-control page: whether other programs may start and stop recording,
// the OSC port and whether other computers are heard, the XML trigger port and targets, and the
// count-down before a recording started in the window. Reads and writes the group [Remote] of
// config.ini; the values are handed to the running window on Apply. GUI thread.

#include "streaming/remoterequests.h"

#include <QWidget>

#include <memory>

class ConfigWriteSession;
class QSettings;
namespace Ui {
class RemoteSettingsPage;
}

class RemoteSettingsPage : public QWidget
{
    Q_OBJECT
public:
    explicit RemoteSettingsPage(QWidget* parent = nullptr);
    ~RemoteSettingsPage() override;

    Ui::RemoteSettingsPage* form() const { return ui.get(); }

    void load(const QSettings& settings);
    /// The values the page shows.
    RemoteSettings values() const;
    /// The message naming a target that is no IPv4 address:port (empty: every one is).
    QString check() const;
    void write(ConfigWriteSession& session) const { values().write(session); }

private:
    std::unique_ptr<Ui::RemoteSettingsPage> ui;
};
