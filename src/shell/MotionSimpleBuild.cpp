// The main window's build order: every long-lived object, created in a fixed order and registered
// in the application context, then wired, then started.
#include "shell/MotionSimple.h"

#include "ui_MotionSimple.h"

#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "actor/ModelConnection.h"
#include "calibration/ui/StandPosWidget.h"
#include "core/DebugOutputLog.h"
#include "core/FaultLog.h"
#include "core/StartupSettings.h"
#include "core/GlobalContext.h"
#include "widgets/MenuMnemonics.h"
#include "widgets/FaultIndicator.h"
#include "widgets/MessageBoxes.h"
#include "core/tables/ResourcePaths.h"
#include "core/SoftwareVersion.h"
#include "devices/net/NetLog.h"
#include "devices/net/NetworkServices.h"
#include "devices/net/llnet.h"
#include "devices/net/llnetcardmonitor.h"
#include "docks/ActorListDock.h"
#include "docks/AddGloveToListDialog.h"
#include "docks/ActorOperationsDock.h"
#include "docks/AnimationManagerDock.h"
#include "docks/CameraCaptureDock.h"
#include "docks/FaceTrackDock.h"
#include "docks/KinematicsDock.h"
#include "docks/PlotShowerDock.h"
#include "plots/core/PlotRequests.h"
#include "plots/kinematicsTreeView.h"
#include "takes/SceneAnimationManager.h"
#include "docks/TimeLineDock.h"
#include "docks/k2glovedock.h"
#include "export/ExportData.h"
#include "platform/FileAssociation.h"
#include "scene/MainView.h"
#include "scene/ScenceCallback.h"
#include "scene/ViewerWidget.h"
#include "platform/zkusb.h"
#include "devices/usb/sim/SimulatedUsbReceiver.h"
#include "shell/CheckManager.h"
#include "shell/CheckUpdateVersion.h"
#include "shell/QuitSequence.h"
#include "shell/ShellCalibrationHost.h"
#include "shell/ShellDialogs.h"
#include "shell/ShellNetwork.h"
#include "shell/ShellScene.h"
#include "shell/ShellSettings.h"
#include "shell/StatusBarWidget.h"
#include "core/MakerAddresses.h"
#include "streaming/actorposbuffer.h"
#include "streaming/actorstreamsink.h"
#include "streaming/udpsocket.h"
#include "takes/AnimationRecordManage.h"
#include "takes/AnimationReplay.h"
#include "trackers/TrackerServices.h"
#include "trackers/openvrtrack.h"

#include <QCoreApplication>
#include <QStatusBar>

namespace {
// Widest fault message of the status bar, in pixels.
constexpr int kFaultMessageChars = 48;  // the room of a fault message in the status bar
}  // namespace

// Each step uses pointers set by the steps before it, often without a null test: the actor docks
// need the network, trackers and USB library, the recorder step connects to the camera and
// kinematics docks, and the take manager is handed the replay, time line, exporter and recorder.
// Moving a step up can therefore dereference a null member.
void MotionSimple::createComponents()
{
    createRunLogAndGloves();
    createDevices();
    createActorDocks();
    createRecorderAndReplay();
    createExporterAndOperations();
    createStreaming();
    createTakeManager();
    settleWindow();
}

// The context learns of the window first; then the run log, the glove dock and the capture mode.
void MotionSimple::createRunLogAndGloves()
{
    GlobalContext* context = GlobalContext::instance();
    context->setMotionSimple(this);
    m_checker = nullptr;
    setDockOptions(QMainWindow::AllowNestedDocks | QMainWindow::AllowTabbedDocks);

    m_runLog = std::make_unique<DebugOutputLog>();
    context->setDebugOutputLog(m_runLog.get());
    // The writer captures the plain pointer, not the window. It is valid only while m_runLog
    // lives, so no network log line may be written through it after the run log is gone.
    DebugOutputLog* runLog = m_runLog.get();
    netLog().setRunLogWriter([runLog](const QString& line) { runLog->appendLine(line); });

    m_gloveDock = new k2glovedock(this);
    context->setK2glovedock(m_gloveDock);
    // The glove binding window is made once, hidden, and shown on request.
    context->setAddGloveToListDialog(new AddGloveToListDialog(this));

    // Every start is in capture mode 1 (fingers); the stored mode is not read.
    context->setCaptureMode(1);
    // setChecked emits toggled but not triggered, and the menu slots hang on triggered, so setting
    // these two marks does not start a capture-mode switch.
    ui->actionCaptureMode_FullBody->setChecked(false);
    ui->actionCaptureMode_GloveFigure->setChecked(true);
}

// The 3D view, the network receiver with its adapter monitor and suit settings, the trackers and
// the USB library.
void MotionSimple::createDevices()
{
    GlobalContext* context = GlobalContext::instance();
    m_centralView = createCentralView(this, m_viewMode, [this](const QString& reason) { sayRefused(reason); });

    // The network comes first because createShellTrackers takes it by reference. The members are
    // declared in the same order, so on destruction the trackers go before the network they were
    // built on.
    m_network = createShellNetwork(m_options);
    context->setLlnet(m_network->receiver());
    context->setLlnetcardmonitor(m_network->cardMonitor());
    context->setW9SuitMgr(m_network->suitManager());
    m_trackers = createShellTrackers(m_options, *m_network);

    // At this point the library has no simulated backend. startComponents sets one, if asked for,
    // after the signals of m_usb have been connected.
    m_usb = new zkusb(this);
    context->setZkusb(m_usb);
    // The receiver lists the library's suits and carries their frames.
    m_network->receiver()->followLibrary(m_usb);
}

// The actor list and the docks that follow the selected actor, and the status bar.
void MotionSimple::createActorDocks()
{
    GlobalContext* context = GlobalContext::instance();
    // The docks are children of the window, so Qt deletes any still alive in the base-class
    // destructor. That runs after the window's own members, such as m_network, are destroyed.
    m_actorList = new ActorListDock(this);
    context->setActorListDock(m_actorList);
    m_actorList->setNetwork(m_network->receiver(), m_network->cardMonitor());
    // The lambda runs later, when a live actor appears. It reads m_recorder and m_udp at that
    // time, although both are still null here, and wireLiveActor tests them before use.
    m_actorList->setLiveActorWiring(
        [this](ActorModel* actor, QSharedPointer<ModelConnection> connection) { wireLiveActor(actor, connection); });
    m_actorList->setUsbLibrary(m_usb);
    m_actorList->setPlotSink([this](const KineTMMime& request) { showPlot(request); });
    // The simulated routers of a demonstration run are connected as soon as they are found.
    m_actorList->setAutoConnectRouters(m_options.simulatedSuits > 0);
    connect(m_usb, &zkusb::newSuitCreated, m_actorList, &ActorListDock::onNewSuitAnnounced);
    connect(m_usb, &zkusb::newKD3410USBSensorCreated, m_actorList, &ActorListDock::onNewKD3410USBSensorCreated);
    connect(m_usb, &zkusb::usbPlugedUnpluged, m_actorList, &ActorListDock::slotDeviceCount);
    // The view gets the actor list's own result back, so whether following starts is decided by
    // the list and not by the view.
    setSceneFollowSelector(m_centralView, [this](bool on) { return m_actorList->onSetFollowCurModel(on); });
    m_faceTrack = new FaceTrackDock(this);
    m_camera = new CameraCaptureDock(this);
    m_camera->setTestPatternListed(m_options.simulatedSuits > 0);
    context->setCameraCaptureDock(m_camera);
    // The dock receives the capture mode at construction, so createRunLogAndGloves must have put
    // it in the context before this line.
    m_kinematics = new KinematicsDock(this, context->getCaptureMode());
    context->setKinematicsDock(m_kinematics);

    m_statusWidget = new StatusBarWidget(this);
    // Without a tracker object no counter is set. Otherwise the lambda keeps a plain pointer to
    // it, so the status widget must not ask for a count once the tracker is gone.
    if (openvrtrack* tracker = m_trackers->tracker())
        m_statusWidget->setTrackerCounter([tracker] { return tracker->countTrackers(); });
    context->setStatusBar(ui->statusBar);
    // The second argument is a stretch factor: with 300 against 0, spare width goes to this widget
    // while the fault indicator keeps its own size. Permanent widgets also stay visible while a
    // temporary message is shown.
    ui->statusBar->addPermanentWidget(m_statusWidget, 300);
    // Faults a user must know of light the indicator and are said in the status bar at once.
    m_faultIndicator = new FaultIndicator(m_faultLog.get(), this);
    ui->statusBar->addPermanentWidget(m_faultIndicator, 0);
    FaultLog* faults = m_faultLog.get();
    // With the status bar as context object, a fault reported from another thread is handled in
    // the GUI thread, and the connection ends with the bar. The signal carries only an index, so
    // the entry is read from the log when the signal is delivered.
    connect(faults, &FaultLog::faultAdded, ui->statusBar, [bar = ui->statusBar, faults](int index) {
        const FaultReport& fault = faults->faults()[std::size_t(index)];
        // Shortened at its end with "…" (what failed comes first, the reason after it), so that the
        // status bar never asks for more room than the window has; the list holds the whole text.
        const QString text = tr("故障：%1（%2）").arg(fault.subject, fault.reason);
        // The limit is a pixel width made from a number of average characters: at 7 pixels per
        // character, 48 of them give 336 pixels. Text in wider glyphs is therefore cut after fewer
        // than 48 characters.
        const QFontMetrics metrics = bar->fontMetrics();
        bar->showMessage(metrics.elidedText(text, Qt::ElideRight, metrics.averageCharWidth() * kFaultMessageChars));
    });
}

// The recorder in its thread, the time line, the plot dock and the replay.
void MotionSimple::createRecorderAndReplay()
{
    GlobalContext* context = GlobalContext::instance();
    // The recorder has no parent because Qt refuses to move an object with a parent to another
    // thread. Its software information is set before the move, while it still belongs to this
    // thread.
    m_recorder = new AnimationRecordManage(nullptr);
    m_recorder->setSoftwareInfo(getSoftwareTitle(), getSoftwareVersion(), r5SuitProductName());
    m_recorder->moveToThread(&m_recorderThread);
    m_recorderThread.setObjectName(QStringLiteral("recorder"));
    // A QThread must not be destroyed while it runs. This one is a member of the window, so it has
    // to be stopped and waited for before the window is destroyed.
    m_recorderThread.start(QThread::InheritPriority);

    m_timeLine = new TimeLineDock(this);
    context->setTimeLineDock(m_timeLine);
    m_timeLine->setRecorder(m_recorder);
    m_plot = new PlotShowerDock(this);

    // The replay has no parent either, so deleting the window does not delete it. Unlike the
    // recorder and the exporter it is not moved and stays in the GUI thread.
    m_replay = new AnimationReplay(nullptr);
    context->setAnimationReplay(m_replay);
    connect(m_replay, &AnimationReplay::sigLoadMovieFile, m_camera, &CameraCaptureDock::slotLoadMovieFile);
    // The recorder lives in its own thread and the camera dock in the GUI thread, so signals
    // emitted from the recorder thread are queued and the dock acts on them slightly later,
    // without holding up the recording.
    connect(m_recorder, &AnimationRecordManage::onStartMovieRecord, m_camera, &CameraCaptureDock::slotRecordData);
    connect(m_recorder, &AnimationRecordManage::onEndMovieRecord, m_camera, &CameraCaptureDock::slotEndRecordData);
    connect(m_timeLine, &TimeLineDock::setPlayTimeToAmend, m_camera, &CameraCaptureDock::slotSetReplayTime);
    // The central view is only known as a QWidget. If it is not a MainView, the cast gives null
    // and the docks simply get no play-mode changes from it.
    if (auto* view = qobject_cast<MainView*>(m_centralView)) {
        connect(view, &MainView::sigSetPlayMode, m_camera, &CameraCaptureDock::slotSetPlayMode);
        connect(view, &MainView::sigSetPlayMode, m_kinematics, &KinematicsDock::onPlayMode);
    }
    m_timeLine->connectReplay(m_replay);
    // This must follow the creation of the actor list, time line, plot dock and replay.
    // wirePlotDock copies the list and replay pointers into its lookups, and a pointer that is
    // null at that moment would stay null in the copy.
    wirePlotDock();
    if (SceneAnimationManager* scene = sceneAnimationManager(m_centralView)) {
        m_timeLine->connectSceneAnimationManager(scene);
        m_replay->setSceneAnimationManager(scene);
    }
    // The last argument marks a replayed actor; wireLiveActor passes false. createStreaming
    // connects a second handler to the same signal, and Qt runs handlers in connection order, so
    // the actor is in the scene before its stream is attached.
    connect(m_replay, &AnimationReplay::sigReplayActorAdded, this,
            [this](ActorModel* actor) { addActorToScene(m_centralView, actor, true); });
}

// The exporter in its thread, the calibration host and the operations dock.
void MotionSimple::createExporterAndOperations()
{
    GlobalContext* context = GlobalContext::instance();
    // As with the recorder, there is no parent, so that the move to the exporter thread works.
    // Calls made directly on m_exporter still run in the caller's thread; only queued signals
    // reach its own.
    m_exporter = new exportData(nullptr);
    context->setExportData(m_exporter);
    m_exporter->moveToThread(&m_exporterThread);
    m_exporterThread.setObjectName(QStringLiteral("exporter"));
    m_exporterThread.start(QThread::InheritPriority);

    // The host is built from the actor list and the 3D view, so both must exist. install receives
    // a plain pointer while m_calibrationHost keeps the ownership.
    m_calibrationHost = std::make_unique<ShellCalibrationHost>(m_actorList, m_centralView);
    CalibrationHost::install(m_calibrationHost.get());
    m_operations = new ActorOperationsDock(this);
    m_operations->setPanelFactory([](QWidget* parent) -> CalibrationPanel* { return new StandPosWidget(parent); });
    context->setActorOperationsDock(m_operations);
    // Selecting a live suit updates the operations, kinematics and glove docks. Selecting a
    // replayed one reaches only the kinematics dock here, so the other two keep the last live suit
    // they were given.
    connect(m_actorList, &ActorListDock::suitSelectedLive, m_operations, &ActorOperationsDock::onCurrentActor);
    connect(m_actorList, &ActorListDock::suitSelectedLive, m_kinematics, &KinematicsDock::onCurrentActor);
    connect(m_actorList, &ActorListDock::suitSelectedReplay, m_kinematics, &KinematicsDock::onCurrentActor);
    connect(m_actorList, &ActorListDock::suitSelectedLive, m_gloveDock, &k2glovedock::onCurrentActor);
}

// The pose stream, fed by live and replayed actors.
void MotionSimple::createStreaming()
{
    GlobalContext* context = GlobalContext::instance();
    m_udp = new UdpSocket(this);
    context->setUdpSocket(m_udp);
    // The sender shares the window's view-mode object, the same one that the central view and each
    // live actor's callback receive, so a switch between live and replay reaches them without a
    // signal.
    m_udp->vmcSender().setViewMode(m_viewMode);
    // A calibration asked for over the network goes to the actor of that name.
    connect(m_udp, &UdpSocket::sigCalibrateActor, m_actorList, &ActorListDock::slotSelectedActorToCal);
    m_udp->setActorLookup([this](const QString& name) { return m_actorList->hasLiveActorNamed(name); });
    // Replayed takes stream as live actors do: each replay actor gets its pose buffer (registered
    // under its name), and the replay's stream clock hands it the take's pose every 10 ms of play.
    connect(m_replay, &AnimationReplay::sigReplayActorAdded, this, [this](ActorModel* actor) {
        if (actor && m_udp)
            attachActorStream(*actor, m_udp);
    });
    // The pose function is set before the clock starts, so that no tick of the clock finds the
    // replay without a place to send its pose.
    m_replay->setPoseStreamer(&streamReplayedPose);
    m_replay->startStreamClock();
    // The request reaches the operations dock with the colour of the suit's row.
    connect(m_actorList, &ActorListDock::suitSelectedToCal, m_operations,
            [this](uint32_t suit, QString name, int type, int kind) {
                // The signal carries the kind as a plain int, which is turned back into its enum
                // here without a range check, so the sender must pass a value of SuitCreatePolity.
                // The colour is looked up when the request arrives, not stored beforehand.
                m_operations->onCurrentActorCal(suit, name, type, static_cast<SuitCreatePolity>(kind),
                                                m_actorList->liveColorIndex(suit));
            });
}

// The take manager, which opens, replays and exports takes.
void MotionSimple::createTakeManager()
{
    GlobalContext* context = GlobalContext::instance();
    m_takeManager = new AnimationManagerDock(this);
    context->setAnimationManagerDock(m_takeManager);
    connect(m_takeManager, &AnimationManagerDock::sigOpenedRawFile, m_actorList, &ActorListDock::onUpdateReplayFile);
    // The objects handed over here come from four earlier steps, which is why the take manager is
    // built last. It gets the record writer from the recorder, not the recorder itself.
    m_takeManager->setReplay(m_replay);
    m_takeManager->setTimeline(m_timeLine);
    m_takeManager->setExporter(m_exporter);
    m_takeManager->setRecordWriter(m_recorder->getRecordToRaw());
    m_takeManager->setSceneAnimationManager(sceneAnimationManager(m_centralView));
    m_takeManager->setTakeFolder(TakeFolder());
    // While a recording runs or counts down the live actors go on: no take opens.
    m_takeManager->setOpenGate([this] {
        // An empty reason means that the take may open, which is also the answer when there is no
        // recorder. Any other text blocks the opening, is shown in the status bar and is returned
        // to the take manager.
        const QString why = m_recorder ? m_recorder->busyReason() : QString();
        if (!why.isEmpty())
            sayRefused(why);
        return why;
    });
    connect(m_takeManager, &AnimationManagerDock::releaseMovie, m_camera, &CameraCaptureDock::releaseMovie);
    connect(m_takeManager, &AnimationManagerDock::setReplayMode, this,
            [this](bool replay) { setSceneReplayMode(m_centralView, replay); });
}

// The actions' first states, the central widget, the dock layout, the title and
// the language.
void MotionSimple::settleWindow()
{
    // The slot takes an int, so false arrives as 0: nothing can be exported until the take manager
    // reports otherwise through sendExportStatus.
    onSetExportFileStatus(false);
    ui->RecordMotionAct->setEnabled(false);
    ui->EndRecordAct->setEnabled(false);
    for (QAction* action : {ui->actionListAction, ui->actorDetailAction, ui->timeControlAction, ui->action_FaceTrack,
                            ui->action_CameraCap, ui->action_kinematics, ui->action_recordManager})
        action->setChecked(true);
    ui->action_Plot->setChecked(false);
    hideDisplayOptions();
    // The main window takes ownership of the view here. It is set before the layout calls so that
    // the docks are arranged around it.
    setCentralWidget(m_centralView);
    // The default layout goes first as the fallback. In the opposite order it would overwrite the
    // docks just restored for this screen size.
    onDefaultLayout();
    restoreDockLayout();
    setWindowTitle(QString::fromStdString(getSoftwareTitle()));
    setWindowState(Qt::WindowMaximized);
    applyStartLanguage();
    ui->menuDebug->menuAction()->setVisible(false);
    // The quit sequence is built last, when every object that its steps may have to stop exists.
    buildQuitSequence();
}

// Each option is cleared as well as hidden; one left checked would have no menu entry through
// which the user could clear it.
void MotionSimple::hideDisplayOptions()
{
    ui->action_frameAmend->setChecked(false);
    ui->action_frameAmend->setVisible(false);
    for (QAction* action : {ui->actionTracker, ui->actionSensorRaw, ui->actionPositionPoint,
                            ui->actionPositionDisplay, ui->actionContact_Point, ui->actionFreeBones}) {
        action->setChecked(false);
        action->setVisible(false);
    }
}

// The language is 0 for Chinese, 1 for English and 2 for Japanese. A stored value outside that
// range, such as 5, leaves the three marks and the context's language as they were, while a stored
// text that is not a number reads as 0 and gives Chinese.
void MotionSimple::applyStartLanguage()
{
    const QString key = QStringLiteral("Setting/Language");
    auto settings = openShellSettings();
    // Not stored yet: the user's locale decides, and is stored for the next start.
    const bool stored = settings->contains(key);
    const int language = stored ? settings->value(key).toInt() : languageFromEnvironment();
    // The settings object is released before writeShellSetting runs, so this reader is no longer
    // open while the new value is written.
    settings.reset();
    if (!stored)
        writeShellSetting(key, language);
    if (language < 0 || language > 2)
        return;
    // Setting the marks does not emit triggered, so the start language is applied without entering
    // the language-change slots, which end in a quit once confirmed.
    ui->actionChinese->setChecked(language == 0);
    ui->actionEnglish->setChecked(language == 1);
    ui->actionJapanese->setChecked(language == 2);
    GlobalContext::instance()->setLanguage(language);
}

void MotionSimple::connectComponents()
{
    ui->actionDataGloveConfig->setVisible(false);
    ui->actionSysInfo->setText(QObject::tr("系统信息"));
    ui->action_netCard->setVisible(true);
    ui->action_runtimeInspection->setText(QObject::tr("运行环境检测"));
    ui->action_netDeviceConnectHelp->setVisible(false);
    // createRunLogAndGloves has set mode 1 by now, so the Gravity entry is hidden at this start.
    // The test has to stay above applyMenuShortcuts, which needs the final visibility of the
    // entries.
    if (GlobalContext::instance()->getCaptureMode() == 1)
        ui->Gravity->setVisible(false);
    ui->action_log->setText(QObject::tr("日志"));
    // Every entry the window hides is hidden now (here and by the default layout): hidden entries
    // answer no key.
    applyMenuShortcuts();
    labelToolBarPlainly(ui->toolBar);
    tickDockEntries();

    connect(ui->actionDlgDebug, &QAction::triggered, this, &MotionSimple::onShowDebugConfDlg);
    // A dock's close signal leads to the same slot as its menu entry in the table below, so the
    // slot cannot tell from its call which of the two was used.
    connect(m_timeLine, &TimeLineDock::timeLineDockClose, this, &MotionSimple::onTimeLineControl);
    connect(m_faceTrack, &FaceTrackDock::faceTrackDockClose, this, &MotionSimple::onFaceTrackControl);
    connect(m_camera, &CameraCaptureDock::sigCameraCaptureDockClose, this, &MotionSimple::onCameraCapControl);
    connect(m_actorList, &ActorListDock::sigActorListDockClose, this, &MotionSimple::onControlActorList);
    connect(m_operations, &ActorOperationsDock::actorOperatorDockClose, this, &MotionSimple::onActorDetailsControl);
    connect(m_takeManager, &AnimationManagerDock::sigAnimationManagerDockClose, this,
            &MotionSimple::onRecordManagerAction);
    connect(m_plot, &PlotShowerDock::sigPlotShowerDockClose, this, &MotionSimple::onActionPlot);
    // Qt also emits visibilityChanged when a tabbed dock goes behind another tab, so false does
    // not prove that the plot dock was closed.
    connect(m_plot, &QDockWidget::visibilityChanged, this, &MotionSimple::onPlotVisibility);
    connect(m_gloveDock, &k2glovedock::sigLogDockClose, this, &MotionSimple::onActionLog);

    // The table takes slots without parameters; Qt drops the checked flag that triggered carries.
    // A slot that needs the flag, such as onGravity, or that belongs to another object gets its
    // own connect below.
    const struct {
        QAction* action;
        void (MotionSimple::*slot)();
    } menuSlots[] = {
        {ui->exitAction, &MotionSimple::onExit},
        {ui->actionListAction, &MotionSimple::onControlActorList},
        {ui->action_FaceTrack, &MotionSimple::onFaceTrackControl},
        {ui->action_CameraCap, &MotionSimple::onCameraCapControl},
        {ui->action_kinematics, &MotionSimple::onKinematicsControl},
        {ui->action_recordManager, &MotionSimple::onRecordManagerAction},
        {ui->action_About, &MotionSimple::onAboutKinovara},
        {ui->actionKeys, &MotionSimple::onKeysPage},
        {ui->actionFirstStart, &MotionSimple::onFirstStartPage},
        {ui->actionSysInfo, &MotionSimple::onSystemInfo},
        {ui->actionCheckUpdate, &MotionSimple::onActionCheckUpdate},
        {ui->actionYouKuVideo, &MotionSimple::onYoukuVideo},
        {ui->actionYouTubeVideo, &MotionSimple::onYouTubeVideo},
        {ui->action_guideLinesAction, &MotionSimple::onUsageGuideLines},
        {ui->action_Update, &MotionSimple::onUpdateNodes},
        {ui->resetWindowAction, &MotionSimple::onDefaultLayout},
        {ui->timeControlAction, &MotionSimple::onTimeLineControl},
        {ui->actorDetailAction, &MotionSimple::onActorDetailsControl},
        {ui->nodeCalibrationAction, &MotionSimple::onMagneticCalibration},
        {ui->action_Operations, &MotionSimple::onSetOperations},
        {ui->action_netCard, &MotionSimple::onSetNetCard},
        {ui->action_runtimeInspection, &MotionSimple::onRuntimeInspection},
        {ui->action_netDeviceConnectHelp, &MotionSimple::onNetDeviceConnectHelp},
        {ui->actionCaptureMode_FullBody, &MotionSimple::onSetCaptureMode_FullBody},
        {ui->actionCaptureMode_GloveFigure, &MotionSimple::onSetCaptureMode_GloveFigure},
        {ui->actionChinese, &MotionSimple::onSetLanguageCH},
        {ui->actionEnglish, &MotionSimple::onSetLanguageEn},
        {ui->actionJapanese, &MotionSimple::onSetLanguageJa},
        {ui->action_Plot, &MotionSimple::onActionPlot},
        {ui->action_log, &MotionSimple::onActionLog},
        {ui->RecordMotionAct, &MotionSimple::onStartRecord},
        {ui->EndRecordAct, &MotionSimple::onStopRecord},
    };
    for (const auto& entry : menuSlots)
        connect(entry.action, &QAction::triggered, this, entry.slot);
    // onOpenAction is overloaded: this cast picks the form without arguments, while onFistShowPage
    // calls the one that takes a path. Without the cast the call would not compile.
    connect(ui->action_open, &QAction::triggered, m_takeManager,
            static_cast<void (AnimationManagerDock::*)()>(&AnimationManagerDock::onOpenAction));
    connect(ui->action_Export, &QAction::triggered, m_takeManager, &AnimationManagerDock::onExportFile);
    connect(ui->action_ExportTime, &QAction::triggered, m_takeManager, &AnimationManagerDock::onExportTimeFile);
    connect(ui->Gravity, &QAction::triggered, this, &MotionSimple::onGravity);
    connect(ui->menu_H, &QMenu::aboutToShow, this, &MotionSimple::updateHelpEntries);
    connect(ui->menu_recent, &QMenu::aboutToShow, this, &MotionSimple::fillRecentTakes);
    // The actor list was connected to this signal in createTakeManager, so it handles the opened
    // takes before they are remembered in the recent list.
    connect(m_takeManager, &AnimationManagerDock::sigOpenedRawFile, this, &MotionSimple::rememberOpenedTakes);
    // Both are also run once now, so that the two menus are right before their first aboutToShow.
    fillRecentTakes();
    updateHelpEntries();

    // Fault messages shown by the handler in createActorDocks pass through here too. Qt sends an
    // empty text when a message is cleared.
    connect(ui->statusBar, &QStatusBar::messageChanged, m_statusWidget, &StatusBarWidget::onStatusMsgChanged);
    connect(m_usb, &zkusb::usbPlugedUnpluged, m_statusWidget, &StatusBarWidget::slotDeviceCount);
    connect(m_timeLine, &TimeLineDock::setStartRecord, this, &MotionSimple::onSetRecordBtnStatus);
    connect(m_timeLine, &TimeLineDock::updateRecordActions, this, &MotionSimple::updateRecordActions);
    connect(m_takeManager, &AnimationManagerDock::sendExportStatus, this, &MotionSimple::onSetExportFileStatus);
    connect(m_operations, &ActorOperationsDock::startStandarding, this, &MotionSimple::onStartStandarding);
}

void MotionSimple::startComponents()
{
    startShellNetwork(*m_network);
    // Installed once its announcements have receivers.
    if (m_options.simulatedUsbSuits > 0) {
        // suitsFrom receives only the number of suits, so the churn time is added separately
        // before the options are moved into the backend. The library takes over the backend
        // through the unique_ptr.
        usbsim::Options usbOptions = usbsim::Options::suitsFrom(m_options.simulatedUsbSuits);
        usbOptions.churnMs = m_options.simulatedUsbChurnMs;
        m_usb->setBackend(std::make_unique<usbsim::SimulatedUsbReceiver>(std::move(usbOptions)));
    }
    m_trackers->start();
    startFirstShowTimer();
    checkInstallPathAscii();
}

// The timer repeats until onFistShowPage stops it. UniqueConnection keeps a second call from
// connecting the slot twice; such a call only restarts the 500 ms wait.
void MotionSimple::startFirstShowTimer()
{
    connect(&m_firstShowTimer, &QTimer::timeout, this, &MotionSimple::onFistShowPage, Qt::UniqueConnection);
    m_firstShowTimer.start(500);
}

// The actor gets its view mode before it enters the scene and its stream sink last. The recorder,
// network and stream are each skipped when absent, so an actor can be wired with only some of
// them, but the actor list must pass an actor that is not null for anything to happen.
void MotionSimple::wireLiveActor(ActorModel* actor, QSharedPointer<ModelConnection> connection)
{
    if (!actor)
        return;
    if (ActorModelCallback* callback = actor->getCallback())
        callback->setViewMode(m_viewMode);
    addActorToScene(m_centralView, actor, false);
    // A new live actor always brings the scene back to live, even if a take was being shown.
    switchSceneToLive(m_centralView);
    // Finger angles leave the pose thread for the operations dock's sliders.
    if (ActorModelCallback* callback = m_operations ? actor->getCallback() : nullptr) {
        // The dock is the context object of these connections, so Qt queues each lambda to the
        // dock's thread and drops the connection when the dock is deleted. Without that context
        // the lambda would run in the emitting thread and touch widgets from there.
        ActorOperationsDock* ops = m_operations;
        connect(callback, &ActorModelCallback::sigFigureStretchAngle, ops,
                [ops](quint32 suit, bool l, bool r, int a, int b) { ops->setFigureStrenchAngle(suit, l, r, a, b); });
        connect(callback, &ActorModelCallback::sigFigureFistAngle, ops,
                [ops](quint32 suit, bool l, bool r, int a, int b) { ops->setFigureFistAngle(suit, l, r, a, b); });
        connect(callback, &ActorModelCallback::sigFigureThumbShowAngle, ops,
                [ops](quint32 suit, bool l, bool r, int x, int y, int z) {
                    // One set of angles serves both hands, and a null pointer marks a hand without
                    // new values: with l true and r false, the left gets x, y, z and the right
                    // gets null. The array lives only until the call returns, so the pointers must
                    // not be kept.
                    int angles[3] = {x, y, z};
                    ops->setFigureThumbShowAngle(suit, l, r, l ? angles : nullptr, r ? angles : nullptr);
                });
    }
    // The recorder gets a weak reference, so it does not keep a removed actor's connection alive.
    // This is a direct call and runs in the GUI thread although the recorder belongs to another.
    if (m_recorder)
        m_recorder->addModelConnections(connection.toWeakRef());
    if (m_network)
        actor->setSuitManager(m_network->suitManager());
    if (m_udp) {
        // The name, suit number and colour are read once, when the actor is wired. Without a
        // connection connectionSuitNumber still holds the actor's suit number, so hasConnection is
        // what tells the two cases apart.
        ActorStreamInfo info;
        info.liveFlag = 1;
        info.suitNumber = actor->getSuitNumber();
        info.actorName = actor->getActorName();
        info.colorIndex = actor->getColorIndex();
        info.hasConnection = !connection.isNull();
        info.connectionSuitNumber = actor->getSuitNumber();
        // The sink is complete, with its buffer and VMC state source, before the actor receives
        // it, because pose frames may start to flow as soon as it is set.
        auto sink = std::make_shared<ActorStreamSink>(std::make_unique<ActorPosBuffer>(info, m_udp));
        sink->setVmcStateSource(actorVmcState(*actor));
        actor->setPoseFrameSink(sink);
    }
}

// Work that waits until the window is up: an optional update check, an optional question about the
// file type, and last the take named at the start. The take therefore opens only after the
// question has been answered.
void MotionSimple::onFistShowPage()
{
    // The timer is stopped first because the question below waits in its own event loop, where a
    // repeating timer would fire again and enter this method a second time.
    if (m_firstShowTimer.isActive())
        m_firstShowTimer.stop();
    auto settings = openShellSettings();
    // The check runs only if the setting is stored as true, and not while another is under way.
    // Its result comes later through finished, and onShowUpdateTips then deletes the checker.
    if (settings->value(QStringLiteral("SoftSetting/AutoUpdateSoft"), false).toBool() && !m_checker) {
        m_checker = new CheckManager(nullptr);
        connect(m_checker, &CheckManager::finished, this, &MotionSimple::onShowUpdateTips);
        m_checker->append(MakerAddresses::downloadPage());
    }
    if (settings->value(QStringLiteral("SoftSetting/SuffixCheck"), false).toBool()) {
        const QString executable = QCoreApplication::applicationFilePath();
        const AssociationPlaces places = AssociationPlaces::fromEnvironment();
        // The association is tested first, so a user whose files already open with this program is
        // not asked. A failed change goes to the run log only and does not hold up the rest.
        if (!FileAssociation::isAssociated(executable, places) &&
            askYesNo(tr("提示"), tr("发现系统默认（.RAW）文件打开方式不是本程序，是否设为默认？"))) {
            QString error;
            if (!FileAssociation::associate(executable, places, &error) && m_runLog)
                m_runLog->appendLine(QStringLiteral("file association: %1").arg(error));
        }
    }
    if (!m_options.takePath.isEmpty())
        m_takeManager->onOpenAction(m_options.takePath);
}

void MotionSimple::onShowUpdateTips(bool found, uint32_t version)
{
    // The checker's thread is stopped before the object is deleted, and the null pointer lets a
    // later check begin. This happens whatever the result, while a check that found nothing ends
    // without a message.
    if (m_checker) {
        m_checker->stopThread();
        delete m_checker;
        m_checker = nullptr;
    }
    if (!found)
        return;
    // The same text is used for the installer address and for the dialog, so the version shown is
    // the one offered for download.
    const QString versionText = QString::fromStdString(versionToString(version));
    runDialog(new CheckUpdateVersion(MakerAddresses::installerUrl(versionText), versionText, nullptr),
              DialogShow::Exec);
}

// The plot dock gets lookup functions instead of objects: each request searches again by suit
// number or take name, and a suit, actor or take that is gone gives null or false. Nothing found
// by one lookup is kept for the next.
void MotionSimple::wirePlotDock()
{
    PlotSources sources;
    sources.suit = [](uint32_t suitNumber, LiveSuitSource where) -> MotionCaptureSuit* {
        // Network suits and the USB library's suits (adopted by the network receiver) alike.
        if (where == LiveSuitSource::None)
            return nullptr;
        // This lookup goes through the context instead of the window, and both a missing context
        // and a missing receiver count as no suit.
        const GlobalContext* context = GlobalContext::existingInstance();
        llnet* network = context ? context->getLlnet() : nullptr;
        return network ? network->findSuit(suitNumber) : nullptr;
    };
    sources.liveActor = [list = QPointer<ActorListDock>(m_actorList)](uint32_t suitNumber) -> ActorModel* {
        return list ? list->liveActor(suitNumber) : nullptr;
    };
    // The take receives plain pointers to the frame list that the replay returned and does not own
    // it, so they are good only while that list exists. For an unknown name both pointers are null
    // and the result is false.
    sources.take = [replay = QPointer<AnimationReplay>(m_replay)](const QString& name, PlotSources::Take& take) {
        const std::vector<KeyFrameData>* frames =
            replay ? replay->takeFramesByName(name, &take.leftGlove, &take.rightGlove) : nullptr;
        // One list serves both: a take's recorded kinematics are those its re-run computes.
        take.recorded = frames;
        take.recomputed = frames;
        return frames != nullptr;
    };
    m_plot->setPlotSources(sources);
    // The tree view finds live actors through the same function as the plot dock, so both resolve
    // a suit number alike. sources is still needed here and must not be moved into setPlotSources.
    m_kinematics->treeView()->setActorLookup(sources.liveActor);
    m_kinematics->treeView()->setPlotRequester([this](const KineTMMime& request) { showPlot(request); });
    // Every rendered frame of the 3D view drains the live plots.
    if (auto* view = qobject_cast<MainView*>(m_centralView))
        if (const osg::ref_ptr<ScenceCallback> frames = view->getViewerWidget()->getScenceCallback())
            connect(frames.get(), &ScenceCallback::sigUpdatePlot, m_plot, &PlotShowerDock::slotFromScenceUpdatePlot);
    // The replay cursor follows the play time: while playing from the scene, when the timeline
    // seeks or steps from the timeline itself.
    if (SceneAnimationManager* scene = sceneAnimationManager(m_centralView))
        connect(scene, &SceneAnimationManager::currentUpdateTime, m_plot, &PlotShowerDock::playAnimationAtTime);
    // This connection does not depend on the test above: without a scene animation manager the
    // cursor still follows the time line.
    connect(m_timeLine, &TimeLineDock::setPlayTime, m_plot, &PlotShowerDock::playAnimationAtTime);
}
