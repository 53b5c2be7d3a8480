/*
 * Edits the program's settings on a stack of pages chosen from a menu tree, and commits them in
 * one go. The constructor loads the stored values into the widgets; edits then stay in the widgets
 * and in m_shortcutMenus until Apply or OK. apply() first runs checkPages, then writes everything
 * through one ConfigWriteSession while collecting the same values in AppliedSettings, and handOver
 * passes these to the running objects even if the file could not be saved. Page numbers tie the
 * tree, the tab widget and the error messages together, so they have to agree everywhere.
 */
#include "settings/ConfigureDialog.h"

#include "core/ConfigReadWrite.h"
#include "core/ConfigWriteSession.h"
#include "core/GlobalContext.h"
#include "core/tables/ResourcePaths.h"
#include "platform/DesktopOpen.h"
#include "settings/SettingsPages.h"
#include "settings/RemoteSettingsPage.h"
#include "settings/VmcSettingsPage.h"
#include "streaming/udpsocket.h"
#include "trackers/NetTrackerPosAtt.h"
#include "trackers/openvrtrack.h"
#include "ui_ConfigureDialog.h"
#include "widgets/FileChooser.h"
#include "widgets/ModalRunner.h"
#include "widgets/ImageResources.h"
#include "widgets/WindowPlacement.h"

#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QTreeWidgetItemIterator>
#include <QUrl>

#include <algorithm>
#include <cstdio>

// What one Apply stores and hands over.
struct AppliedSettings
{
    // apply() fills this struct from the widgets, and handOver works from it and m_shortcutMenus
    // without reading a widget again. What is stored and what the running objects receive
    // therefore come from the same reading of the form.
    UdpTxRule rule;
    std::list<UdpTarget> targets;
    QString frameRate;
    int commandPort = 0;
    int trackerPort = 0;
    bool autoBoot = false;
    QString autoBootCmd;
    int waitSeconds = 0;
    ExportRawBasicConfig csv;
    QString takeFolder;
    VmcSettings vmc;
    RemoteSettings remote;
};

namespace {
// The three functions below each hold one replaceable function for all dialogs. It is empty until
// its setter is called, and the callers then use the standard message box, folder dialog or Steam
// probe; setting an empty function brings that default back.
ConfigureDialog::MessageHook& messageHook()
{
    static ConfigureDialog::MessageHook hook;
    return hook;
}
ConfigureDialog::FolderChooser& folderChooser()
{
    static ConfigureDialog::FolderChooser chooser;
    return chooser;
}
ConfigureDialog::SteamProbe& steamProbe()
{
    static ConfigureDialog::SteamProbe probe;
    return probe;
}

// Each value is both a tab index in optionTabWidget and the number stored under Qt::UserRole in
// the menu tree. Moving a tab without changing its value here would make the menu and refuse()
// open the wrong page.
enum Page { ShortcutPage = 0, DestinationPage = 1, WaitPage = 2, RulePage = 3, PortPage = 4, SteamVRPage = 5,
            CsvPage = 6, FolderPage = 7, SoftwarePage = 8, VmcPage = 9, RemotePage = 10 };
}  // namespace

void ConfigureDialog::setMessageHook(MessageHook hook) { messageHook() = std::move(hook); }
void ConfigureDialog::setFolderChooser(FolderChooser chooser) { folderChooser() = std::move(chooser); }
void ConfigureDialog::setSteamProbe(SteamProbe probe) { steamProbe() = std::move(probe); }

// Fills in only the socket and the SteamVR tracker, and neither when there is no context. The menu
// bar, the tracker receiver and the callbacks are left for the caller to set.
SettingsTargets SettingsTargets::fromContext()
{
    SettingsTargets targets;
    if (GlobalContext* context = GlobalContext::existingInstance()) {
        targets.socket = context->getUdpSocket();
        targets.vrTracker = context->getOpenvrTracker();
    }
    return targets;
}

// The order of steps matters: the form's widgets must exist before the two added pages are
// inserted, m_shortcutMenus must be loaded before its table is shown, and connectPages comes last
// so that loading does not set off the page handlers.
ConfigureDialog::ConfigureDialog(QWidget* parent, SettingsTargets targets)
    : QDialog(parent), ui(std::make_unique<Ui::ConfigureDialog>()), m_targets(std::move(targets))
{
    loadImageResources();
    ui->setupUi(this);
    // The user-defined rule needs at least 450 pixels, more when its boxes need more in this font:
    // the page then scrolls rather than squeezing the boxes.
    ui->widget_user_define->setMinimumHeight(
        std::max(ui->widget_user_define->minimumHeight(), ui->widget_user_define->layout()->minimumSize().height()));
    // Connected before the values are loaded, so setting the wait time below already shows the
    // save marker; it is hidden again further down.
    connectForm();
    setWindowIcon(QIcon(resourcePath(QStringLiteral("/Resources/Images/Daktilune.ico"))));
    ui->optionTabWidget->setCurrentIndex(ShortcutPage);
    ui->LE_cmdRxIPPort->setValidator(new QIntValidator(0, 65535, this));
    ui->LE_locationRxIPPort->setValidator(new QIntValidator(0, 65535, this));
    initMenuTree();
    addVmcPage();
    addRemotePage();
    ui->GBX_ue4->hide();
    ui->widget_user_define->hide();

    const auto settings = ConfigWriteSession::openForReading();
    m_shortcutMenus = loadShortcutLists(m_targets.menuBar, *settings);
    // The running program's value wins over the file's, because after a failed save only the
    // context holds what is in use. The file, with 3 as its fallback, counts only when there is no
    // context.
    const QVariant wait = GlobalContext::existingInstance()
                              ? GlobalContext::existingInstance()->property("ActorConfig/WaitTime")
                              : settings->value("ActorConfig/WaitTime", 3);
    ui->waitTimeEdit->setText(QString::number(wait.toInt()));
    // The slider is not connected yet. If its range clamped the value here, the text box would
    // still show the number that was loaded.
    ui->HS_CaliTime->setValue(wait.toInt());
    const QString waitRange = tr("每个动作校准等待时长：1~%1 秒").arg(GlobalContext::MaxCalibrationWaitSeconds);
    ui->waitTimeEdit->setToolTip(waitRange);
    ui->HS_CaliTime->setToolTip(waitRange);
    settingspages::loadRules(*ui, *settings);
    settingspages::loadSteamVR(*ui, *settings, steamProbe() ? steamProbe()() : probeSteamInstall());
    settingspages::fillHostAddresses(*ui);
    // The text, such as "50Hz", is itself the value: apply() hands the current text to the socket.
    // The entries are added before loadNetwork runs, so it finds them in the box.
    for (int rate : {100, 50, 25})
        ui->CBX_txFramerate->addItem(QString::number(rate) + QStringLiteral("Hz"));

    ui->CBX_IPAddress->setValidator(
        new QRegularExpressionValidator(QRegularExpression(settingspages::ipv4Pattern()), this));
    // The alternatives cover 0 to 65535 without leading zeros: 65535 matches the first one, while
    // 65536 and 080 match none. A plain 0 passes here and is refused later, when portNumber gives
    // 0.
    ui->portLineEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("6553[0-5]|655[0-2][0-9]|65[0-4][0-9]{2}|6[0-4][0-9]{3}|[1-5][0-9]{4}|"
                                          "[1-9][0-9]{3}|[1-9][0-9]{2}|[1-9][0-9]|[0-9]")),
        this));
    // With the tab bar hidden, pages are reached through the menu tree, which is why showPage has
    // to move the tree's mark as well.
    ui->optionTabWidget->tabBar()->hide();
    // Clears the marker that filling the wait time switched on, so the dialog opens as unchanged.
    ui->needSaveShower->hide();
    // Closing deletes the dialog, so it must be created with new and not be used by the caller
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->IPPortListWidget->header()->setDefaultSectionSize(225);
    ui->shortcutKeyTableWidget->horizontalHeader()->setSectionsClickable(false);
    // Fills the table for the menu already selected, since no index change is signalled for it.
    showMenuCommands(ui->menuComboBox->currentIndex());
    QStringList skipped;
    settingspages::loadNetwork(*ui, *settings, &skipped);
    // Unreadable addresses get no row in the list, and the next Apply stores the list as shown, so
    // the user is told beforehand that they will be dropped.
    if (!skipped.isEmpty())
        ui->LBL_addressMessage->setText(tr("已存的转发地址无法识别，应用时将被舍弃：") + skipped.join(QStringLiteral("; ")));

    m_vmcPage->load(*settings);
    m_remotePage->load(*settings);
    settingspages::loadCsv(*ui, *settings);
    settingspages::loadDataFolder(*ui, *settings);
    settingspages::loadSoftware(*ui, *settings);
    settingspages::fitTexts(*this, *ui);
    // On a low screen the pages scroll and the buttons below them stay in view.
    placement::scrollWhenShort(ui->optionTabWidget);
    connectPages();
}

// Defined here because destroying the unique_ptr needs the complete Ui::ConfigureDialog type,
// which the generated header included above supplies.
ConfigureDialog::~ConfigureDialog() = default;

void ConfigureDialog::connectForm()
{
    connect(ui->menuComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &ConfigureDialog::onCurMenuChanged);
    connect(ui->addAddrBtn, &QPushButton::clicked, this, &ConfigureDialog::onAddAddressBtnClicked);
    connect(ui->IPPortListWidget, &QTreeWidget::customContextMenuRequested, this, &ConfigureDialog::onIPRightClicked);
    connect(ui->deleteAddrAction, &QAction::triggered, this, &ConfigureDialog::onDeleteSelectAddrItem);
    connect(ui->IPPortListWidget, &QTreeWidget::itemClicked, this, &ConfigureDialog::onIPItemClicked);
    connect(ui->shortcutKeyTableWidget, &QTableWidget::itemClicked, this, &ConfigureDialog::onCurCommand);
    connect(ui->menuTree, &QTreeWidget::itemClicked, this, &ConfigureDialog::onItemClicked);
    connect(ui->clearBtn, &QPushButton::clicked, this, &ConfigureDialog::onClearShortCutKey);
    connect(ui->resetBtn, &QPushButton::clicked, this, &ConfigureDialog::onResetShortCutKeys);
    connect(ui->waitTimeEdit, &QLineEdit::textChanged, this, &ConfigureDialog::onNeedSaveCurrentTab);
}

// Kept apart from connectForm so that the constructor can call it after loading. The radio
// buttons, the template box and the sliders would otherwise run their handlers on half-loaded
// pages.
void ConfigureDialog::connectPages()
{
    connect(ui->HS_CaliTime, &QSlider::valueChanged, this, &ConfigureDialog::onCaliTimeValueChanged);
    connect(ui->PB_AnimationPath, &QPushButton::clicked, this, &ConfigureDialog::slotBrowseAnimationPath);
    connect(ui->PB_openLibraryPath, &QPushButton::clicked, this, &ConfigureDialog::slotOpenLibraryPath);
    connect(ui->PB_openCSVPath, &QPushButton::clicked, this, &ConfigureDialog::slotOpenLibraryPath);
    connect(ui->RB_ue4, &QRadioButton::toggled, this, &ConfigureDialog::onToggle_UE4);
    connect(ui->CBX_Ue4Template, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ConfigureDialog::onUe4TemplateChanged);
    connect(ui->HS_ue4APoseArmDegree, &QSlider::valueChanged, this, &ConfigureDialog::onUe4APoseArmDegreeValueChanged);
    connect(ui->RB_userDefine, &QRadioButton::toggled, this, &ConfigureDialog::onToggle_UserDefine);
    connect(ui->PB_steamVRselfBootCmd, &QPushButton::clicked, this, &ConfigureDialog::onClick_LBL_steamVRselfBootCmd);
    connect(ui->PB_installSteam, &QPushButton::clicked, this, &ConfigureDialog::onClick_installSteam);
    connect(ui->PB_installSteamVR, &QPushButton::clicked, this, &ConfigureDialog::onClick_installSteamVR);
    connect(ui->PB_Apply, &QPushButton::clicked, this, &ConfigureDialog::onPB_ApplyClicked);
    connect(ui->PB_OK, &QPushButton::clicked, this, &ConfigureDialog::onPB_OKClicked);
    connect(ui->PB_Cancel, &QPushButton::clicked, this, &ConfigureDialog::onPB_CancelClicked);
}

void ConfigureDialog::initMenuTree()
{
    // Menu order: shortcuts, plug-ins (destinations, rules, commands, SteamVR), calibration wait,
    // CSV, data folder, software.
    const int topPages[] = {ShortcutPage, -1, WaitPage, CsvPage, FolderPage, SoftwarePage};
    // Stored on the children by position, so this has to run before addVmcPage and addRemotePage
    // insert their entries. The -1 in topPages marks the plug-in group, which has no page of its
    // own.
    const int pluginPages[] = {DestinationPage, RulePage, PortPage, SteamVRPage};
    for (int i = 0; i < ui->menuTree->topLevelItemCount() && i < 6; ++i)
        ui->menuTree->topLevelItem(i)->setData(0, Qt::UserRole, topPages[i]);
    QTreeWidgetItem* plugins = ui->menuTree->topLevelItem(1);
    for (int i = 0; plugins && i < plugins->childCount() && i < 4; ++i)
        plugins->child(i)->setData(0, Qt::UserRole, pluginPages[i]);
    ui->menuTree->expandAll();
    ui->menuTree->setCurrentItem(ui->menuTree->topLevelItem(0));
}

// The VMC page follows the forwarding rules in the plug-in menu.
void ConfigureDialog::addVmcPage()
{
    // The page gets a pointer to the sender inside the socket, or null without a socket, so the
    // socket has to outlive the page. The tab widget takes ownership of the page.
    m_vmcPage = new VmcSettingsPage(m_targets.socket ? &m_targets.socket->vmcSender() : nullptr);
    ui->optionTabWidget->insertTab(VmcPage, m_vmcPage, tr("VMC 输出"));
    if (QTreeWidgetItem* plugins = ui->menuTree->topLevelItem(1)) {
        auto* item = new QTreeWidgetItem(QStringList{tr("VMC 输出")});
        item->setData(0, Qt::UserRole, int(VmcPage));
        // Puts the entry third: destinations, rules, VMC, port, SteamVR. With fewer than two
        // children it goes to the end.
        plugins->insertChild(std::min(2, plugins->childCount()), item);
    }
}

// The remote-control page follows the command port in the plug-in menu.
void ConfigureDialog::addRemotePage()
{
    m_remotePage = new RemoteSettingsPage;
    // Has to follow addVmcPage: this tab's index is one higher, and an index beyond the end would
    // only append the page at a lower number than RemotePage.
    ui->optionTabWidget->insertTab(RemotePage, m_remotePage, tr("远程控制"));
    if (QTreeWidgetItem* plugins = ui->menuTree->topLevelItem(1)) {
        auto* item = new QTreeWidgetItem(QStringList{tr("远程控制")});
        item->setData(0, Qt::UserRole, int(RemotePage));
        // Position 4 counts the VMC entry already inserted, which gives destinations, rules, VMC,
        // port, remote, SteamVR.
        plugins->insertChild(std::min(4, plugins->childCount()), item);
    }
}

// ------------------------------------------------------------------ frame

void ConfigureDialog::onItemClicked(QTreeWidgetItem* item, int)
{
    // A group without a page of its own (the plug-ins) shows its first entry's page, and the menu
    // marks that entry.
    if (item && item->data(0, Qt::UserRole).toInt() < 0 && item->childCount() > 0) {
        item = item->child(0);
        ui->menuTree->setCurrentItem(item);
    }
    // No item, or a group without children, gives a negative number and leaves the current page
    // showing.
    const int page = item ? item->data(0, Qt::UserRole).toInt() : -1;
    if (page >= 0)
        ui->optionTabWidget->setCurrentIndex(page);
}

// Setting the current item does not emit itemClicked, so onItemClicked is not run a second time
// from here.
void ConfigureDialog::showPage(int page)
{
    ui->optionTabWidget->setCurrentIndex(page);
    QTreeWidgetItemIterator it(ui->menuTree);
    for (; *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == page)
            ui->menuTree->setCurrentItem(*it);
}

void ConfigureDialog::onCurMenuChanged(int menu)
{
    showMenuCommands(menu);
}

void ConfigureDialog::onNeedSaveCurrentTab()
{
    ui->needSaveShower->show();
}

void ConfigureDialog::onPB_ApplyClicked()
{
    apply();
}

void ConfigureDialog::onPB_OKClicked()
{
    // The dialog stays open unless everything was saved and accepted by the running objects, so
    // the user can correct what the message names.
    if (apply())
        onPB_CancelClicked();
}

void ConfigureDialog::onPB_CancelClicked()
{
    // OK ends here too, so the result is Rejected even after a successful Apply and tells the
    // caller nothing about whether settings changed.
    done(QDialog::Rejected);
}

void ConfigureDialog::showMessage(const QString& text)
{
    if (messageHook())
        messageHook()(this, text);
    else
        QMessageBox::warning(this, windowTitle(), text);
}

// The page is switched first because the standard message box blocks; the user then sees the field
// in question behind it.
void ConfigureDialog::refuse(int page, const QString& text)
{
    showPage(page);
    showMessage(text);
}

// Runs before anything is written and stops at the first bad value, so a refused Apply changes
// neither the file nor the running program. VMC targets are not tested here, because a bad one is
// reported without blocking the rest.
bool ConfigureDialog::checkPages()
{
    QString key, first, second;
    if (findDuplicateShortcut(m_shortcutMenus, &key, &first, &second)) {
        refuse(ShortcutPage, tr("快捷键 %1 同时分配给了“%2”和“%3”，请修改其中之一。").arg(key, first, second));
        return false;
    }
    for (int i = 0; i < ui->IPPortListWidget->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = ui->IPPortListWidget->topLevelItem(i);
        // portNumber gives 0 for a port that cannot be used, so the one comparison covers both bad
        // text and the number 0.
        if (!settingspages::isIpv4Text(row->text(0)) || settingspages::portNumber(row->text(1)) == 0) {
            refuse(DestinationPage, tr("转发地址 %1:%2 无效：端口须为 1~65535 的整数。").arg(row->text(0), row->text(1)));
            return false;
        }
    }
    bool ok = false;
    const int wait = ui->waitTimeEdit->text().toInt(&ok);
    // Empty or non-numeric text leaves ok false. The text box is what counts here, not the slider,
    // as a typed value does not move the slider.
    if (!ok || wait < 1 || wait > GlobalContext::MaxCalibrationWaitSeconds) {
        refuse(WaitPage, tr("每个动作校准等待时长须为 1~%1 秒。").arg(GlobalContext::MaxCalibrationWaitSeconds));
        return false;
    }
    const std::pair<QLineEdit*, QLabel*> ports[] = {{ui->LE_cmdRxIPPort, ui->label_8},
                                                     {ui->LE_locationRxIPPort, ui->label_7}};
    // The validators on these two fields let 0 through and do not act on text set by code, so the
    // ports are checked again.
    for (const auto& port : ports)
        if (settingspages::portNumber(port.first->text()) == 0) {
            QString field = port.second->text();
            // Takes the full-width colon off the label text, so that the field's name reads
            // naturally inside the sentence.
            field.remove(QChar(0xFF1A));
            refuse(PortPage, tr("%1须为 1~65535 的整数（当前为“%2”）。").arg(field, port.first->text()));
            return false;
        }
    if (ui->CBX_steamVRSelfBootEn->isChecked() && ui->LE_steamVRselfBootCmd->text().trimmed().isEmpty()) {
        refuse(SteamVRPage, tr("已勾选自动启动，SteamVR自启动命令不能为空。"));
        return false;
    }
    if (!settingspages::folderUsable(ui->lineEdit_AnimationPath->text())) {
        refuse(FolderPage, tr("数据文件保存路径“%1”无法创建或写入，仍使用原路径。").arg(ui->lineEdit_AnimationPath->text()));
        return false;
    }
    const QString remoteRefused = m_remotePage->check();
    if (!remoteRefused.isEmpty()) {
        refuse(RemotePage, remoteRefused);
        return false;
    }
    return true;
}

// Returns true only when the file was saved, every running object took its values and no VMC
// target was refused. After checkPages has passed, the other steps run to the end whatever fails,
// and the problems are gathered into one message.
bool ConfigureDialog::apply()
{
    if (!checkPages())
        return false;
    AppliedSettings values;
    ExportRawBasicConfig storedCsv;
    // Read before the write session opens, so that writeCsv gets the CSV options as they stood
    // before this Apply.
    ConfigReadWrite().getExportRawBasic(storedCsv);
    ConfigWriteSession session;
    writeShortcutLists(m_shortcutMenus, m_targets.menuBar, session);
    values.rule = settingspages::writeRules(*ui, session);
    settingspages::writeSteamVR(*ui, session);
    values.autoBoot = ui->CBX_steamVRSelfBootEn->isChecked();
    values.autoBootCmd = ui->LE_steamVRselfBootCmd->text();
    settingspages::writeNetwork(*ui, session);
    values.targets = settingspages::destinations(*ui);
    values.frameRate = ui->CBX_txFramerate->currentText();
    values.commandPort = settingspages::portNumber(ui->LE_cmdRxIPPort->text());
    values.trackerPort = settingspages::portNumber(ui->LE_locationRxIPPort->text());
    // Needs no check of its own, because checkPages has already proved the text to be a number
    // within range.
    values.waitSeconds = ui->waitTimeEdit->text().toInt();
    session.setValue("ActorConfig/WaitTime", values.waitSeconds);
    values.csv = settingspages::writeCsv(*ui, session, storedCsv);
    values.takeFolder = ui->lineEdit_AnimationPath->text();
    session.setValue("ExportPath/Animation", values.takeFolder);
    settingspages::writeSoftware(*ui, session);
    // VMC targets are stored as typed, a refused one in its place (it gets nothing).
    const QString vmcRefused = m_vmcPage->check();
    m_vmcPage->write(session);
    values.vmc = m_vmcPage->values();
    m_remotePage->write(session);
    values.remote = m_remotePage->values();

    QString error;
    const bool saved = session.commit(&error);
    QStringList messages;
    if (!session.backupPath().isEmpty())
        messages << tr("原设置文件含有无法保留的内容，已备份为 %1。").arg(session.backupPath());
    if (!saved)
        messages << tr("设置未能保存（%1）；本次运行仍使用新设置。").arg(error);
    // Handed over even when the commit failed, which is what the message above promises. `saved`
    // only decides how the shortcuts reach the menus.
    const QStringList failures = handOver(values, saved);
    messages += failures;
    ui->needSaveShower->hide();
    if (!vmcRefused.isEmpty()) {
        // The refusal goes first in the list and its page is opened before the message appears, so
        // the text and the page shown belong together.
        messages.prepend(vmcRefused);
        showPage(VmcPage);
    }
    if (!messages.isEmpty())
        showMessage(messages.join(QLatin1Char('\n')));
    return saved && failures.isEmpty() && vmcRefused.isEmpty();
}

// Passes the values to whichever targets were supplied and skips the null ones. A failure is noted
// and the rest still goes on; for a port, the text names both the wanted number and the one still
// in use.
QStringList ConfigureDialog::handOver(const AppliedSettings& v, bool saved)
{
    QStringList failures;
    // The callback is given no shortcut lists, so it is used only once they are in the file. After
    // a failed save, or without a callback, the lists are applied to the menu bar directly.
    if (saved && m_targets.applyMenuShortcuts)
        m_targets.applyMenuShortcuts();
    else
        applyShortcutLists(m_shortcutMenus, m_targets.menuBar);
    if (UdpSocket* socket = m_targets.socket) {
        socket->applyTxRule(v.rule);
        socket->setAddressList(v.targets);
        socket->setTxFrameRate(v.frameRate);
        socket->applyVmcSettings(v.vmc);
        if (!socket->rebindCommandPort(v.commandPort))
            failures << tr("指令协议接收端口 %1 无法绑定，仍在端口 %2 接收。").arg(v.commandPort).arg(socket->boundCommandPort());
    }
    if (NetTrackerPosAtt* receiver = m_targets.trackerReceiver)
        if (!receiver->rebindPort(v.trackerPort))
            failures << tr("定位协议接收端口 %1 无法绑定，仍在端口 %2 接收。").arg(v.trackerPort).arg(receiver->boundPort());
    if (openvrtrack* tracker = m_targets.vrTracker) {
        tracker->setAutoBoot(v.autoBoot);
        tracker->setAutoBootCmd(v.autoBootCmd);
    }
    // The constructor reads this property first, so the next dialog shows the new wait time even
    // if the file kept the old one.
    if (GlobalContext* context = GlobalContext::existingInstance())
        context->setProperty("ActorConfig/WaitTime", v.waitSeconds);
    if (m_targets.setCsvOptions)
        m_targets.setCsvOptions(v.csv);
    if (m_targets.applyRemote) {
        const QString remoteFailure = m_targets.applyRemote(v.remote);
        if (!remoteFailure.isEmpty())
            failures << tr("远程控制：%1").arg(remoteFailure);
    }
    ::setTakeFolder(v.takeFolder);
    // The callback receives what TakeFolder() returns after the call above, not the raw text of
    // the field.
    if (m_targets.setTakeFolder)
        m_targets.setTakeFolder(TakeFolder());
    return failures;
}

// ------------------------------------------------------------------ shortcut page

void ConfigureDialog::showMenuCommands(int menu)
{
    // An index outside the lists, such as -1 from an empty combo box, gives an empty table; the
    // functions that edit a key test the same range again before using it.
    m_currentShortcutMenu = menu;
    const QList<ShortcutEntry> entries = menu >= 0 && menu < m_shortcutMenus.size() ? m_shortcutMenus[menu]
                                                                                      : QList<ShortcutEntry>();
    QTableWidget* table = ui->shortcutKeyTableWidget;
    table->clearContents();
    table->setRowCount(entries.size());
    for (int r = 0; r < entries.size(); ++r) {
        table->setItem(r, 0, new QTableWidgetItem(commandWithoutMnemonic(entries[r].command)));
        table->setItem(r, 1, new QTableWidgetItem(entries[r].key));
    }
    settingspages::fitShortcutTable(*ui);
    if (!entries.isEmpty()) {
        table->setCurrentCell(0, 0);
        // Setting the current cell by code does not emit itemClicked, so the key field is filled
        // by hand. With an empty list it keeps its text.
        onCurCommand();
    }
}

void ConfigureDialog::onCurCommand()
{
    const int row = ui->shortcutKeyTableWidget->currentRow();
    const QTableWidgetItem* key = row >= 0 ? ui->shortcutKeyTableWidget->item(row, 1) : nullptr;
    ui->LE_ShortKey->setText(key ? key->text() : QString());
}

void ConfigureDialog::onClearShortCutKey()
{
    // Table rows and list entries share one index, so both are changed together. The cleared key
    // reaches the menus and the file only through apply().
    const int row = ui->shortcutKeyTableWidget->currentRow();
    if (row < 0 || m_currentShortcutMenu < 0 || m_currentShortcutMenu >= m_shortcutMenus.size()
        || row >= m_shortcutMenus[m_currentShortcutMenu].size())
        return;
    ui->LE_ShortKey->clear();
    ui->shortcutKeyTableWidget->item(row, 1)->setText(QString());
    m_shortcutMenus[m_currentShortcutMenu][row].key.clear();
}

void ConfigureDialog::onResetShortCutKeys()
{
    // Only the dialog's own copy is replaced; Cancel still leaves the shortcuts in use as they
    // were.
    m_shortcutMenus = defaultShortcutLists(m_targets.menuBar);
    showMenuCommands(ui->menuComboBox->currentIndex());
}

void ConfigureDialog::keyPressEvent(QKeyEvent* event)
{
    // Every key ends here: Return presses no button. Escape cancels, but while a command of the
    // shortcut list is being given its key (the list has the focus) it is a key like any other.
    event->accept();
    // Focus decides what Escape means: with the shortcut table focused it becomes a key for the
    // current command, anywhere else it closes the dialog.
    const bool choosingKey =
        ui->optionTabWidget->currentIndex() == ShortcutPage && focusWidget() == ui->shortcutKeyTableWidget;
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && !choosingKey) {
        onPB_CancelClicked();
        return;
    }
    if (ui->optionTabWidget->currentIndex() != ShortcutPage)
        return;
    const int key = event->key();
    // A modifier pressed alone arrives as a key event of its own. Without this return, holding
    // Ctrl on the way to Ctrl+S would already be taken as the shortcut.
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == 0 || key == Qt::Key_unknown)
        return;
    // The mask drops the keypad flag, so a digit on the keypad and the same digit in the main row
    // are passed on with the same modifiers.
    const QString text = shortcutKeyText(key, event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier
                                                                     | Qt::AltModifier | Qt::MetaModifier));
    // A key already in one of the lists is not assigned again: the field shows the notice, while
    // the table and the list keep the old key.
    if (isShortcutKeyUsed(m_shortcutMenus, text)) {
        ui->LE_ShortKey->setText(tr("该快捷键已经存在！"));
        return;
    }
    ui->LE_ShortKey->setText(text);
    const int row = ui->shortcutKeyTableWidget->currentRow();
    if (row < 0 || m_currentShortcutMenu < 0 || m_currentShortcutMenu >= m_shortcutMenus.size()
        || row >= m_shortcutMenus[m_currentShortcutMenu].size())
        return;
    ui->shortcutKeyTableWidget->item(row, 1)->setText(text);
    m_shortcutMenus[m_currentShortcutMenu][row].key = text;
}

// ------------------------------------------------------------------ destinations

void ConfigureDialog::onAddAddressBtnClicked()
{
    const QString address = ui->CBX_IPAddress->currentText();
    const QString port = ui->portLineEdit->text();
    // Prints a fixed English line to the console and shows the translated text on the page. It
    // returns void, which lets each check below report and leave in one statement.
    auto fail = [this](const char* console, const QString& shown) {
        std::printf("%s", console);
        std::fflush(stdout);
        ui->LBL_addressMessage->setText(shown);
    };
    if (address.isEmpty() || port.isEmpty())
        return fail("[ERROR]IP address or port number is empty!\r\n", tr("IP地址或端口为空！"));
    if (!settingspages::isIpv4Text(address))
        return fail("[ERROR]IP Address is not correct!\r\n", tr("IP地址“%1”不正确！").arg(address));
    if (settingspages::portNumber(port) == 0)
        return fail("[ERROR]Port number is not correct!\r\n", tr("端口须为 1~65535 的整数！"));
    for (int i = 0; i < ui->IPPortListWidget->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = ui->IPPortListWidget->topLevelItem(i);
        if (row->text(0) == address && row->text(1) == port)
            return fail("[ERROR]Already exist ip address!\r\n", tr("%1:%2 已在转发列表中！").arg(address, port));
    }
    auto* item = new QTreeWidgetItem;
    item->setText(0, address);
    item->setText(1, port);
    // The tree widget takes ownership of the row. Nothing is sent to the new address until apply()
    // collects the list.
    ui->IPPortListWidget->addTopLevelItem(item);
    ui->LBL_addressMessage->clear();
}

void ConfigureDialog::onIPRightClicked(const QPoint& position)
{
    // Remembered for the delete action, which is told nothing about the row it was opened on. A
    // click on empty space gives null and shows no menu.
    m_rememberedRow = ui->IPPortListWidget->itemAt(position);
    if (!m_rememberedRow)
        return;
    QMenu menu(this);
    menu.addAction(ui->deleteAddrAction);
    // The position is relative to the viewport, not to the whole widget; mapping from the widget
    // would shift the menu by the header's height.
    ModalRunner::runMenu(menu, ui->IPPortListWidget->viewport()->mapToGlobal(position));
}

void ConfigureDialog::onDeleteSelectAddrItem()
{
    // Deleting a tree item also takes it out of its tree. The pointer is reset so that a second
    // trigger deletes null, which does nothing, and not the same row again.
    delete m_rememberedRow;
    m_rememberedRow = nullptr;
}

void ConfigureDialog::onIPItemClicked(QTreeWidgetItem* item, int)
{
    if (!item)
        return;
    // Copies the row into the entry fields as a starting point. The row itself is not edited, so
    // adding a changed version creates a second row.
    ui->CBX_IPAddress->setEditText(item->text(0));
    ui->portLineEdit->setText(item->text(1));
}

// ------------------------------------------------------------------ rules, wait, folder, SteamVR

void ConfigureDialog::onToggle_UE4(bool on) { ui->GBX_ue4->setVisible(on); }
// toggled is also emitted when a radio button goes off, so choosing another rule hides this box
// without further code.
void ConfigureDialog::onToggle_UserDefine(bool on) { ui->widget_user_define->setVisible(on); }
void ConfigureDialog::onUe4TemplateChanged(int index) { settingspages::showUe4Template(*ui, index); }
void ConfigureDialog::onUe4APoseArmDegreeValueChanged(int degrees) { settingspages::showUe4ArmAngle(*ui, degrees); }
// Goes one way, from slider to text. The text change in turn shows the save marker, and checkPages
// and apply() read the text.
void ConfigureDialog::onCaliTimeValueChanged(int seconds) { ui->waitTimeEdit->setText(QString::number(seconds)); }

void ConfigureDialog::slotBrowseAnimationPath()
{
    const QString caption = tr("选择文件夹：");
    const QString start = ui->lineEdit_AnimationPath->text();
    const QString folder = folderChooser() ? folderChooser()(caption, start)
                                           : filechooser::existingDirectory(nullptr, caption, start);
    // An empty result means the choice was cancelled and keeps the old path. Whether the folder
    // can be used is tested later, in checkPages.
    if (!folder.isEmpty())
        ui->lineEdit_AnimationPath->setText(withTrailingSlash(folder));
}

void ConfigureDialog::slotOpenLibraryPath()
{
    // Opens the path now in the field, even if it has not been applied yet. The button on the CSV
    // page is connected here as well.
    openFolderInDesktop(ui->lineEdit_AnimationPath->text());
}

void ConfigureDialog::onClick_LBL_steamVRselfBootCmd()
{
    // Only fills the field; the command is stored and given to the tracker by the next Apply.
    ui->LE_steamVRselfBootCmd->setText(QString::fromLatin1(ConfigReadWrite::DefaultSteamVRBootCmd));
}

void ConfigureDialog::onClick_installSteam()
{
    openUrlInDesktop(QUrl(QStringLiteral("https://store.steampowered.com/about/"), QUrl::TolerantMode));
}

void ConfigureDialog::onClick_installSteamVR()
{
    openUrlInDesktop(QUrl(QStringLiteral("https://store.steampowered.com/app/250820/"), QUrl::TolerantMode));
}
