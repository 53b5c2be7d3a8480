/*
 * The main window's reactions to its menus, docks and window events. Most slots hand the work on:
 * recording goes to the timeline dock, dialogs go through runDialog, dock entries through
 * toggleDock. Leaving the program comes down to quitApplication, reached from closeEvent and again
 * from the destructor. Language and capture mode are only written to the settings and then close
 * the window, since they take effect at the next start.
 */
#include "shell/MotionSimple.h"

#include "ui_MotionSimple.h"

#include <QResizeEvent>

#include "core/GlobalContext.h"
#include "actor/ActorModel.h"
#include "core/DebugOutputLog.h"
#include "core/SettingsFileCheck.h"
#include "core/FaultLog.h"
#include "devices/net/NetworkServices.h"
#include "trackers/TrackerServices.h"
#include "core/KineTMMime.h"
#include "core/MakerAddresses.h"
#include "docks/ActorListDock.h"
#include "docks/AddGloveToListDialog.h"
#include "calibration/ui/CalibrationNoticeDialog.h"
#include "shell/ShellCalibrationHost.h"
#include "docks/ActorOperationsDock.h"
#include "docks/AnimationManagerDock.h"
#include "docks/CameraCaptureDock.h"
#include "docks/FaceTrackDock.h"
#include "docks/KinematicsDock.h"
#include "docks/NetCardConfigDlg.h"
#include "docks/PlotShowerDock.h"
#include "docks/TimeLineDock.h"
#include "docks/k2glovedock.h"
#include "docks/kd3440LinkHelpWidget.h"
#include "docks/repairNetDriver.h"
#include "platform/DesktopOpen.h"
#include "settings/ConfigureDialog.h"
#include "shell/AboutKinovara.h"
#include "shell/CheckUpdateVersion.h"
#include "shell/QuitSequence.h"
#include "shell/RemoteRecording.h"
#include "shell/ShellRemote.h"
#include "shell/ShellDialogs.h"
#include "shell/ShellScene.h"
#include "shell/ShellSettings.h"
#include "shell/systeminfodialog.h"
#include "takes/AnimationRecordManage.h"
#include "takes/AnimationReplay.h"
#include "widgets/WindowPlacement.h"
#include "widgets/UpdateNodeDialog.h"
#include "widgets/ImageResources.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QSettings>
#include <QStatusBar>
#include <QFileInfo>
#include <QMenu>
#include <QUrl>

#include <algorithm>

namespace {

const char* const kLanguageKey = "Setting/Language";
const char* const kCaptureModeKey = "Setting/CaptureMode";
constexpr int kRefusalMessageMs = 10000;


}  // namespace

MotionSimple::MotionSimple(const ShellOptions& options, QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::MotionSimpleClass>()), m_options(options)
{
    // Taken first, so that the time given with firstShown covers the whole construction.
    m_constructionStartMs = QDateTime::currentMSecsSinceEpoch();
    loadImageResources();
    ui->setupUi(this);
    // Registered by name, so that queued signals can carry these types as arguments.
    qRegisterMetaType<SuitCreatePolity>("SuitCreatePolity");
    qRegisterMetaType<uint32_t>("uint32_t");
    qRegisterMetaType<std::vector<QString>>("std::vector<QString>");
    // Exists before the first reportFault below, so that damaged settings files can be listed.
    m_faultLog = std::make_unique<FaultLog>();
    // The settings files mended at start (garbage, impossible values) or found unusable are the first
    // faults listed.
    for (const SettingsFileCheck& check : settingsChecksAtStart())
        if (check.damaged())
            reportFault(settingsFileFault(check));
    // The order matters: the parts are created, then connected, then joined by the remote
    // recording, which receives this window, and only then started.
    createComponents();
    connectComponents();
    m_remote = createRemoteRecording(*this);
    startComponents();
}

MotionSimple::~MotionSimple()
{
    // The quit sequence normally ran already; a window destroyed without it (a test, the event
    // loop ending another way) still stops every thread before the members go.
    quitApplication();
    // The docks are hidden as the base class destroys them: their signals must not reach this body.
    if (m_plot)
        disconnect(m_plot, &QDockWidget::visibilityChanged, this, &MotionSimple::onPlotVisibility);
    // The panels and the guide outlive this body (they are child widgets): they see the absent host.
    if (m_calibrationHost && CalibrationHost::instance() == m_calibrationHost.get())
        CalibrationHost::install(nullptr);
}

bool MotionSimple::isGravityChecked() const
{
    return ui->Gravity->isChecked();
}

// Accepts without a question. Every close() ends up here, so the menu's exit, a language change
// and the window's own button all run the same quit sequence.
void MotionSimple::closeEvent(QCloseEvent* event)
{
    event->accept();
    slotExitKinovara();
}

void MotionSimple::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    const QSize now = event->size(), before = event->oldSize();
    // Only growth counts, and one direction is enough: from 1200x800 to 1100x900 schedules, to
    // 1100x700 does not. Resizes before the window is visible are left to showEvent.
    if (isVisible() && (now.width() > before.width() || now.height() > before.height()))
        scheduleDockRoom();
}

void MotionSimple::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Show events come again, for instance after the window was minimised; the layout and the
    // start-up time concern the first one only.
    if (!m_shownOnce) {
        m_shownOnce = true;
        // The stored sizes once more, now that the window has its own: before the first show they
        // were measured against the size the window was built with.
        if (m_keepPlotHeight)
            QMetaObject::invokeMethod(this, &MotionSimple::restoreDockLayout, Qt::QueuedConnection);
        // Asked for here because resizeEvent passes over the sizes set while the window was still
        // hidden.
        scheduleDockRoom();
        emit firstShown(QDateTime::currentMSecsSinceEpoch() - m_constructionStartMs);
    }
}

void MotionSimple::slotExitKinovara()
{
    quitApplication();
}

void MotionSimple::onExit()
{
    // Goes through closeEvent instead of quitting directly, so the window closes as well.
    close();
}

void MotionSimple::showPlot(const KineTMMime& request)
{
    // The source is set first, so the dock does not appear with the previous one.
    m_plot->setPlotSource(request);
    m_plot->show();
}

// --- language and capture mode --------------------------------------------------------------

void MotionSimple::switchLanguage(int language)
{
    // On yes the choice is stored before close(), as quitting follows from it. On no the menu has
    // already moved its tick to the clicked entry, so the ticks are set back from the stored
    // value: with 1 stored, a refused click on Chinese ticks English again.
    const QString title = QObject::tr("提示");
    if (askYesNo(title, QObject::tr("对语言设置的更改只有在环境重新启动后才能生效，是否继续？"))) {
        writeShellSetting(QString::fromLatin1(kLanguageKey), language);
        close();
        return;
    }
    const int stored = openShellSettings()->value(QString::fromLatin1(kLanguageKey), 0).toInt();
    // A stored number outside 0 to 2 matches no entry, so the ticks stay as they are.
    if (stored < 0 || stored > 2)
        return;
    ui->actionChinese->setChecked(stored == 0);
    ui->actionEnglish->setChecked(stored == 1);
    ui->actionJapanese->setChecked(stored == 2);
}

// Comes from HandedOverTakes. An empty take only brings the window to the front, and that happens
// even while quitting; opening a take also needs the take dock and a window that is not quitting.
void MotionSimple::takeFromAnotherStart(const QString& take)
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    if (take.isEmpty() || !m_takeManager || m_quitting)
        return;
    if (m_runLog)
        m_runLog->appendLine(QStringLiteral("take from another start: %1").arg(take));
    m_takeManager->onOpenAction(take);
}

void MotionSimple::onSetLanguageCH() { switchLanguage(0); }
void MotionSimple::onSetLanguageEn() { switchLanguage(1); }
void MotionSimple::onSetLanguageJa() { switchLanguage(2); }

// Works like switchLanguage, with 0 for the full body and 1 for the glove figure. A missing
// setting reads as 0.
void MotionSimple::switchCaptureMode(int mode)
{
    if (askYesNo(QObject::tr("提示"), QObject::tr("对捕捉模式设置的更改只有在环境重新启动后才能生效，是否继续？"))) {
        writeShellSetting(QString::fromLatin1(kCaptureModeKey), mode);
        close();
        return;
    }
    const int stored = openShellSettings()->value(QString::fromLatin1(kCaptureModeKey), 0).toInt();
    ui->actionCaptureMode_FullBody->setChecked(stored == 0);
    ui->actionCaptureMode_GloveFigure->setChecked(stored == 1);
}

void MotionSimple::onSetCaptureMode_FullBody() { switchCaptureMode(0); }
void MotionSimple::onSetCaptureMode_GloveFigure() { switchCaptureMode(1); }

// --- recording and export ------------------------------------------------------------------

// The timeline sets the two actions itself, after the recorder accepted or refused the start.
void MotionSimple::onStartRecord()
{
    // onRecord takes no argument and serves both start and stop, so the wanted state is put on the
    // timeline's button beforehand.
    m_timeLine->setRecordChecked(true);
    m_timeLine->onRecord();
}

void MotionSimple::onStopRecord()
{
    // During a countdown nothing is being recorded yet: stopping then means cancelling the
    // countdown, and the timeline is left alone.
    if (m_remote && m_remote->cancelCountDown())
        return;
    m_timeLine->setRecordChecked(false);
    m_timeLine->onRecord();
}

void MotionSimple::sayRefused(const QString& reason)
{
    statusBar()->showMessage(reason, kRefusalMessageMs);
}

// Locks what would disturb a recording (return to origin, the take list, the camera's capture
// controls) and releases it afterwards. Start and stop are kept opposite, so one of the two is
// enabled at a time. updateRecordActions does only that last part.
void MotionSimple::onSetRecordBtnStatus(bool recording)
{
    ui->RecordMotionAct->setEnabled(!recording);
    ui->EndRecordAct->setEnabled(recording);
    m_operations->setBackToOriginEnabled(!recording);
    setSceneRecording(m_centralView, recording);
    m_takeManager->setContentEnabled(!recording);
    m_camera->setCaptureControlsEnabled(!recording);
}

void MotionSimple::updateRecordActions(bool recording)
{
    ui->RecordMotionAct->setEnabled(!recording);
    ui->EndRecordAct->setEnabled(recording);
}

// Only enables; disabling during a recording is left to onSetRecordBtnStatus.
void MotionSimple::onStartStandarding()
{
    ui->RecordMotionAct->setEnabled(true);
    m_timeLine->setRecordButtonEnabled(true);
}

// The number serves as a flag: any value but 0 enables both export entries.
void MotionSimple::onSetExportFileStatus(int exportable)
{
    ui->action_Export->setEnabled(exportable != 0);
    ui->action_ExportTime->setEnabled(exportable != 0);
}

void MotionSimple::onGravity(bool shown)
{
    // The default reaches figures made later; the two calls below reach those that the replay and
    // the recorder already show. Either may be absent.
    ActorModel::setGravityShownByDefault(shown);
    if (m_replay)
        m_replay->showGravityMarkers(shown);
    if (m_recorder)
        m_recorder->showGravityMarkers(shown);
}

// --- dialogs -------------------------------------------------------------------------------

void MotionSimple::onMagneticCalibration()
{
    auto* dialog = new CalibrationNoticeDialog(this);
    std::uint32_t suit = 0;
    QString name;
    SuitCreatePolity policy = SuitPolicyNone;
    int index = -1;
    int colorIndex = -1;
    // Without the operations dock the dialog receives the values above: suit 0, an empty name, no
    // policy and -1 for both indexes.
    if (m_operations)
        m_operations->getCurrentActor(suit, name, policy, index, colorIndex);
    dialog->onSetCurActor(suit, name, static_cast<int>(policy), index, colorIndex);
    runDialog(dialog, DialogShow::Modeless);
}

void MotionSimple::onSetNetCard()
{
    runDialog(new NetCardConfigDlg(), DialogShow::Modal);
}

void MotionSimple::onRuntimeInspection()
{
    auto* check = new repairNetDriver(this);
    centreOnWindow(check, this);
    runDialog(check, DialogShow::Modeless);
}

void MotionSimple::onSetOperations()
{
    // Collects what the settings dialog may change while the program runs. A function whose
    // component is absent is left unset, so the dialog gets only what can be carried out.
    SettingsTargets targets = SettingsTargets::fromContext();
    targets.socket = m_udp;
    targets.trackerReceiver = m_trackers ? m_trackers->receiver() : nullptr;
    targets.menuBar = ui->menuBar;
    targets.applyMenuShortcuts = [this] { applyMenuShortcuts(); };
    // Captures the dock's pointer by value; a reference to the local targets would not outlive
    // this function, while the dialog does.
    if (m_takeManager)
        targets.setTakeFolder = [dock = m_takeManager](const QString& folder) { dock->setTakeFolder(folder); };
    if (m_recorder)
        targets.setCsvOptions = [recorder = m_recorder](const ExportRawBasicConfig& options) {
            // Asked when the options are applied, not when the dialog opens: with CSV recording
            // off at that moment the recorder keeps its configuration.
            if (recorder->csvEnabled())
                recorder->setCsvConfig(&options);
        };
    if (m_remote)
        targets.applyRemote = [remote = m_remote.get()](const RemoteSettings& settings) {
            // The text stays empty unless applySettings fills it in, and it is returned to the
            // dialog as the result.
            QString error;
            remote->applySettings(settings, &error);
            return error;
        };
    // The form makes the dialog application-modal; show() returns at once and the loops go on.
    runDialog(new ConfigureDialog(this, std::move(targets)), DialogShow::Modeless);
}

void MotionSimple::onAboutKinovara()
{
    runDialog(new AboutKinovara(this), DialogShow::Modeless);
}

void MotionSimple::onSystemInfo()
{
    runDialog(new systeminfodialog(this), DialogShow::Modeless);
}

void MotionSimple::onActionCheckUpdate()
{
    // Runs in its own event loop until it is closed; meanwhile the dialog checks and downloads
    // through signals.
    runDialog(new CheckUpdateVersion(nullptr), DialogShow::Exec);
}

void MotionSimple::onUpdateNodes()
{
    std::uint32_t suitNumber = 0;
    QString name;
    SuitCreatePolity policy{};
    int index = -1;
    int colorIndex = -1;
    // Read before the dialog is built, so the update concerns the actor that is current at the
    // click. Unlike the calibration notice, this needs the operations dock to exist.
    m_operations->getCurrentActor(suitNumber, name, policy, index, colorIndex);
    auto* dialog = new UpdateNodeDialog(m_usb, MakerAddresses::firmwareVersionTextUrl(),
                                        UpdateNodeDialog::defaultHooks(), nullptr);
    dialog->setSuitNumber(suitNumber, name);
    runDialog(dialog, DialogShow::Exec);
}

void MotionSimple::onNetDeviceConnectHelp()
{
    runDialog(new kd3440LinkHelpWidget(), DialogShow::Modeless);
}

void MotionSimple::onAddGloveToListDialogControl()
{
    AddGloveToListDialog* dialog = GlobalContext::instance()->getAddGloveToListDialog();
    // The dialog is shared through the global context rather than made here, so a second request
    // while it is open does nothing.
    if (!dialog || !dialog->isHidden())
        return;
    dialog->setModal(true);
    runDialog(dialog, DialogShow::Modal);
}

// --- help ----------------------------------------------------------------------------------

namespace {
// The one place that names the folder, beside the program file; the menu entry's visibility and
// its action both use it.
QString offlineManualFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/help");
}
}  // namespace

void MotionSimple::onUsageGuideLines()
{
    openFolderInDesktop(offlineManualFolder());
}

// The entries come first, because a menu is then shown or hidden by what is left in it. Separators
// do not count: a menu with two hidden entries and a visible separator disappears.
void MotionSimple::updateHelpEntries()
{
    ui->action_guideLinesAction->setVisible(QFileInfo(offlineManualFolder()).isDir());
    ui->actionYouKuVideo->setVisible(!MakerAddresses::youkuVideo().isEmpty());
    ui->actionYouTubeVideo->setVisible(!MakerAddresses::youTubeVideo().isEmpty());
    for (QMenu* menu : {ui->menu_3, ui->menu_4}) {
        const QList<QAction*> entries = menu->actions();
        menu->menuAction()->setVisible(std::any_of(entries.begin(), entries.end(), [](const QAction* a) {
            return !a->isSeparator() && a->isVisible();
        }));
    }
}

void MotionSimple::onYoukuVideo()
{
    const QString address = MakerAddresses::youkuVideo();
    // fromUserInput also accepts an address written without its scheme.
    if (!address.isEmpty())
        openUrlInDesktop(QUrl::fromUserInput(address));
}

void MotionSimple::onYouTubeVideo()
{
    const QString address = MakerAddresses::youTubeVideo();
    if (!address.isEmpty())
        openUrlInDesktop(QUrl::fromUserInput(address));
}

// --- docks ---------------------------------------------------------------------------------

QList<QPair<QAction*, QDockWidget*>> MotionSimple::dockActions() const
{
    // Pairs each Window menu entry with its dock. tickDockEntries uses the docks without a null
    // test, so it may run only after all of them have been created.
    return {{ui->actionListAction, m_actorList},       {ui->actorDetailAction, m_operations},
            {ui->timeControlAction, m_timeLine},       {ui->action_Plot, m_plot},
            {ui->action_CameraCap, m_camera},          {ui->action_recordManager, m_takeManager},
            {ui->action_kinematics, m_kinematics},     {ui->action_log, m_gloveDock},
            {ui->action_FaceTrack, m_faceTrack}};
}

// While the window itself is hidden, isVisible() is false for every docked child, so the dock's
// own hidden flag decides. In a shown window the dock must also have some visible area: one behind
// a tab has none and is raised, not closed.
void MotionSimple::toggleDock(QDockWidget* dock, QAction* action)
{
    // A dock open behind another tab of its group comes forward; only one in front is closed.
    // (Docks behind a tab stay visible, moved out of the window.)
    const bool inFront = isVisible() ? dock->isVisible() && !dock->visibleRegion().isEmpty() : !dock->isHidden();
    if (!inFront) {
        dock->show();
        dock->raise();
    } else {
        dock->hide();
    }
    // A click flips the tick of a checkable entry by itself. For an open dock behind a tab that
    // would remove the tick although the dock stays open, so the tick is set from the dock's real
    // state.
    action->setChecked(!dock->isHidden());
}

void MotionSimple::tickDockEntries()
{
    // The Window menu ticks every dock that is open, however it was opened or closed.
    for (const auto& [action, dock] : dockActions()) {
        // Plain copies, because C++17 does not allow a lambda to capture structured bindings.
        QAction* entry = action;
        QDockWidget* shown = dock;
        entry->setChecked(!dock->isHidden());
        // Reads isHidden() and not the signal's argument, which is also false for a dock that
        // merely went behind another tab. With the entry as context the connection ends when the
        // entry is destroyed. Each call connects anew, so one call is enough.
        connect(dock, &QDockWidget::visibilityChanged, entry,
                [entry, shown] { entry->setChecked(!shown->isHidden()); });
    }
}

void MotionSimple::onControlActorList() { toggleDock(m_actorList, ui->actionListAction); }
void MotionSimple::onActorDetailsControl() { toggleDock(m_operations, ui->actorDetailAction); }
void MotionSimple::onTimeLineControl() { toggleDock(m_timeLine, ui->timeControlAction); }
void MotionSimple::onActionPlot() { toggleDock(m_plot, ui->action_Plot); }
void MotionSimple::onCameraCapControl() { toggleDock(m_camera, ui->action_CameraCap); }
void MotionSimple::onRecordManagerAction() { toggleDock(m_takeManager, ui->action_recordManager); }
void MotionSimple::onKinematicsControl() { toggleDock(m_kinematics, ui->action_kinematics); }
void MotionSimple::onFaceTrackControl() { toggleDock(m_faceTrack, ui->action_FaceTrack); }

void MotionSimple::onActionLog()
{
    // Read before toggleDock changes it. The first tab is chosen only when the dock was closed;
    // one that was merely behind another dock comes forward with the tab it had.
    const bool showing = m_gloveDock->isHidden();
    toggleDock(m_gloveDock, ui->action_log);
    if (showing)
        m_gloveDock->showTab(0);
}
