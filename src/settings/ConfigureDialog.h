#pragma once
// The settings dialog: a page menu beside eleven pages, with Apply, OK and Cancel. Built afresh on
// every opening from the settings file and the running program; deleted when closed.
//
// Apply checks every page first. On a refusal (a port that is no whole number 1..65535, a
// destination without a valid address and port, a VMC target that is refused, a key given to two commands, a wait time outside
// 1..99, a data folder that cannot be made or written, automatic start without a command) nothing
// is written or handed over: the page is shown and a message names the field. Otherwise every key
// is written in one session (config.ini; a damaged file is copied first and the copy named), and
// the values are handed to the running program (SettingsTargets); a failed save is reported, the
// values still apply for this run, and OK then keeps the dialog open. GUI thread only.

#include "platform/SteamProbe.h"
#include "settings/SettingsTargets.h"
#include "settings/ShortcutLists.h"

#include <QDialog>

#include <functional>
#include <memory>

struct AppliedSettings;
class QKeyEvent;
class QTreeWidgetItem;
class RemoteSettingsPage;
class VmcSettingsPage;
namespace Ui {
class ConfigureDialog;
}

class ConfigureDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ConfigureDialog(QWidget* parent = nullptr, SettingsTargets targets = SettingsTargets::fromContext());
    ~ConfigureDialog() override;

    Ui::ConfigureDialog* form() const { return ui.get(); }
    VmcSettingsPage* vmcPage() const { return m_vmcPage; }
    RemoteSettingsPage* remotePage() const { return m_remotePage; }
    const ShortcutMenus& shortcutLists() const { return m_shortcutMenus; }

    /// Apply: true when every value was accepted, stored and handed over.
    bool apply();

    // Hooks for tests; an empty one restores the default. Messages: a message box.
    using MessageHook = std::function<void(QWidget* dialog, const QString& text)>;
    static void setMessageHook(MessageHook hook);
    // The folder chooser: returns the chosen folder, empty when cancelled.
    using FolderChooser = std::function<QString(const QString& caption, const QString& start)>;
    static void setFolderChooser(FolderChooser chooser);
    using SteamProbe = std::function<SteamInstallState()>;
    static void setSteamProbe(SteamProbe probe);

    // Frame.
    void onItemClicked(QTreeWidgetItem* item, int column);
    void onCurMenuChanged(int menu);
    void onNeedSaveCurrentTab();
    void onPB_ApplyClicked();
    void onPB_OKClicked();
    void onPB_CancelClicked();
    // Shortcut page.
    void onCurCommand();
    void onClearShortCutKey();
    void onResetShortCutKeys();
    // Destinations.
    void onAddAddressBtnClicked();
    void onIPRightClicked(const QPoint& position);
    void onDeleteSelectAddrItem();
    void onIPItemClicked(QTreeWidgetItem* item, int column);
    // Rules.
    void onToggle_UE4(bool on);
    void onToggle_UserDefine(bool on);
    void onUe4TemplateChanged(int index);
    void onUe4APoseArmDegreeValueChanged(int degrees);
    // Wait time, folder, SteamVR.
    void onCaliTimeValueChanged(int seconds);
    void slotBrowseAnimationPath();
    void slotOpenLibraryPath();
    void onClick_LBL_steamVRselfBootCmd();
    void onClick_installSteam();
    void onClick_installSteamVR();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void connectForm();
    void connectPages();
    void initMenuTree();
    void addVmcPage();
    void addRemotePage();
    void showMenuCommands(int menu);
    bool checkPages();
    void refuse(int page, const QString& text);
    void showPage(int page);
    QStringList handOver(const AppliedSettings& values, bool saved);
    void showMessage(const QString& text);

    std::unique_ptr<Ui::ConfigureDialog> ui;
    SettingsTargets m_targets;
    int m_currentShortcutMenu = 0;
    QTreeWidgetItem* m_rememberedRow = nullptr;
    ShortcutMenus m_shortcutMenus;
    VmcSettingsPage* m_vmcPage = nullptr;  // a page of optionTabWidget
    RemoteSettingsPage* m_remotePage = nullptr;  // a page of optionTabWidget
};
