#pragma once
// The settings dialog's VMC page: whether the pose goes out as VMC, to which targets (one per
// actor, in the device list's order) and at which rate, and what is being sent now. Reads and
// writes the group [VMC] of config.ini; the values are handed to the running sender on Apply.
// GUI thread.

#include "streaming/vmcsender.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <memory>

class ConfigWriteSession;
class QSettings;
namespace Ui {
class VmcSettingsPage;
}

class VmcSettingsPage : public QWidget
{
    Q_OBJECT
public:
    // sender may be null (no streaming socket): the page then only stores the settings.
    explicit VmcSettingsPage(VmcSender* sender, QWidget* parent = nullptr);
    ~VmcSettingsPage() override;

    Ui::VmcSettingsPage* form() const { return ui.get(); }

    void load(const QSettings& settings);
    // Checks the targets as written, without looking names up (the sender's VmcHostLookup does,
    // away from the window). The tick, the rate and every entry as typed, in its place, are kept
    // for values() and write(); a refused entry stays in the text (the field is marked) and
    // nothing is sent to its place. Returns the message naming every refused entry (empty: none).
    QString check(const VmcResolver& resolver = vmcLiteralAddress);
    VmcSettings values() const { return m_checked; }
    void write(ConfigWriteSession& session) const;
    // The message for a refused entry (entry: 1-based place in the list).
    static QString refusalText(const VmcTargetEntry& entry, int place);

    // Shows what the sender sends (called every second while the page is open).
    void refreshStatus();

private:
    void markRefused(bool refused);

    std::unique_ptr<Ui::VmcSettingsPage> ui;
    VmcSender* m_sender;
    VmcSettings m_checked;
    QTimer m_statusTimer;
    QElapsedTimer m_statusClock;
    std::uint64_t m_lastMessages = 0;
};
