#pragma once
// The main window. Its constructor builds the whole program in a fixed order (createComponents,
// MotionSimpleBuild.cpp), registers every long-lived object in the application context, wires
// them (connectComponents) and starts the device threads and the first-show timer
// (startComponents). Closing the window, Exit and a confirmed language or capture-mode change all
// run one quit sequence (MotionSimpleQuit.cpp) that stops every thread in order, ends a running
// recording and export cleanly and returns 0 from the event loop.
//
// Other parts plug in through:
//  - the docks (docks/), created here with the window as parent and reached through the context;
//  - the live-actor wiring (wireLiveActor), which the actor list runs for every new live actor;
//  - the dialog runner (ShellDialogs.h), through which every dialog of the menus is shown;
//  - the quit sequence, to which a part with its own thread adds a named step (addQuitStep).
//
// GUI thread only.

#include "core/ViewModeState.h"
#include "shell/ShellOptions.h"

#include <QMainWindow>
#include <QSharedPointer>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <vector>

#include <functional>
#include <memory>

namespace Ui {
class MotionSimpleClass;
}
class ActorListDock;
class ActorModel;
class ActorOperationsDock;
class AnimationManagerDock;
class AnimationRecordManage;
class AnimationReplay;
class CameraCaptureDock;
class CheckManager;
class DebugOutputLog;
class FaceTrackDock;
class FaultIndicator;
class FaultLog;
class KinematicsDock;
class KineTMMime;
class ModelConnection;
class NetworkServices;
class PlotShowerDock;
class QAction;
class QDockWidget;
class QuitSequence;
class RemoteRecording;
class ShellCalibrationHost;
class StatusBarWidget;
class TimeLineDock;
class TrackerServices;
class UdpSocket;
class zkusb;
class exportData;
class k2glovedock;

class MotionSimple : public QMainWindow
{
    Q_OBJECT
public:
    explicit MotionSimple(const ShellOptions& options, QWidget* parent = nullptr);
    ~MotionSimple() override;

    Ui::MotionSimpleClass* form() const { return ui.get(); }
    bool isGravityChecked() const;

    // The objects the window built (null before createComponents and after the quit).
    NetworkServices* network() const { return m_network.get(); }
    TrackerServices* trackers() const { return m_trackers.get(); }
    ActorListDock* actorListDock() const { return m_actorList; }
    ActorOperationsDock* operationsDock() const { return m_operations; }
    AnimationManagerDock* animationManagerDock() const { return m_takeManager; }
    TimeLineDock* timeLineDock() const { return m_timeLine; }
    PlotShowerDock* plotDock() const { return m_plot; }
    CameraCaptureDock* cameraDock() const { return m_camera; }
    FaceTrackDock* faceTrackDock() const { return m_faceTrack; }
    KinematicsDock* kinematicsDock() const { return m_kinematics; }
    k2glovedock* gloveDock() const { return m_gloveDock; }
    StatusBarWidget* statusBarWidget() const { return m_statusWidget; }
    /// The runtime faults of this run and their status-bar indicator.
    FaultLog* faultLog() const { return m_faultLog.get(); }
    FaultIndicator* faultIndicator() const { return m_faultIndicator; }
    AnimationRecordManage* recorder() const { return m_recorder; }
    /// Recording started by other programs and the count-down (null after the quit began).
    RemoteRecording* remoteRecording() const { return m_remote.get(); }
    AnimationReplay* replay() const { return m_replay; }
    exportData* exporter() const { return m_exporter; }
    UdpSocket* udpSocket() const { return m_udp; }
    zkusb* usbLibrary() const { return m_usb; }
    QWidget* centralView() const { return m_centralView; }
    /// The window's view mode (live or replay), which the view switches and the live actors' pose
    /// steps and the VMC sender read.
    ViewModeHandle viewMode() const { return m_viewMode; }
    /// Says in the status bar why something asked for was refused.
    void sayRefused(const QString& reason);
    QThread& recorderThread() { return m_recorderThread; }
    QThread& exporterThread() { return m_exporterThread; }
    QTimer& firstShowTimer() { return m_firstShowTimer; }
    CheckManager* runningUpdateCheck() const { return m_checker; }
    const ShellOptions& options() const { return m_options; }

    /// Makes a new live actor part of the program: scene, recorder, streaming, suit settings.
    void wireLiveActor(ActorModel* actor, QSharedPointer<ModelConnection> connection);
    /// Adds a step to the quit sequence, run after the device threads stop and before the actors
    /// go. The step must return within the quit's time limit.
    void addQuitStep(const QString& name, std::function<void()> step);
    /// Runs the quit sequence once (later calls do nothing); the event loop then returns 0.
    void quitApplication();
    bool isQuitting() const { return m_quitting; }

    void showPlot(const KineTMMime& request);
    void updateRecordActions(bool recording);
    void startFirstShowTimer();
    /// A later start of the program handed over a take (empty: none): the window opens it, as the
    /// take manager's Open does, and comes to the front.
    void takeFromAnotherStart(const QString& take);
    /// The Window-menu actions and their docks, in the handlers' order.
    QList<QPair<QAction*, QDockWidget*>> dockActions() const;

public slots:
    void slotExitKinovara();
    void onExit();
    void onFistShowPage();
    void onShowUpdateTips(bool found, uint32_t version);
    void onDefaultLayout();
    // Gives the right dock group and an opened plot dock the room they prefer where the window has
    // it (their minimums are smaller, so that the window fits small screens): once the window grew.
    void giveDocksTheirRoom();
    void scheduleDockRoom();
    void keepInsideScreen();
    void onPlotVisibility(bool visible);
    void applyMenuShortcuts();

    void onSetLanguageCH();
    void onSetLanguageEn();
    void onSetLanguageJa();
    void onSetCaptureMode_FullBody();
    void onSetCaptureMode_GloveFigure();
    void onStartRecord();
    void onStopRecord();
    void onSetRecordBtnStatus(bool recording);
    void onStartStandarding();
    void onSetExportFileStatus(int exportable);
    void onGravity(bool shown);

    void onMagneticCalibration();
    void onSetNetCard();
    void onRuntimeInspection();
    void onSetOperations();
    void onAboutKinovara();
    void onKeysPage();
    void onFirstStartPage();
    /// The takes opened last, newest first (at most kRecentTakeCount paths).
    QStringList recentTakes() const;
    /// Fills File → recent takes with the takes that are still there.
    void fillRecentTakes();
    void onSystemInfo();
    void onActionCheckUpdate();
    void onUpdateNodes();
    void onNetDeviceConnectHelp();
    void onAddGloveToListDialogControl();
    void onShowDebugConfDlg() {}

    void onUsageGuideLines();
    void onYoukuVideo();
    void onYouTubeVideo();
    /// Shows only the help entries that lead somewhere: the offline manual when its folder is
    /// installed, a video channel when its address is set; an emptied submenu is hidden too.
    /// Run when the Help menu opens.
    void updateHelpEntries();

    void onControlActorList();
    void onActorDetailsControl();
    void onTimeLineControl();
    void onActionPlot();
    void onCameraCapControl();
    void onRecordManagerAction();
    void onKinematicsControl();
    void onActionLog();
    void onFaceTrackControl();

signals:
    /// The window has been shown for the first time (ms since construction started).
    void firstShown(qint64 ms);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static constexpr int kRecentTakeCount = 8;
    void rememberOpenedTakes(const std::vector<QString>& names);
    void createComponents();
    // The steps of createComponents, in their order.
    void createRunLogAndGloves();
    void createDevices();
    void createActorDocks();
    void createRecorderAndReplay();
    void createExporterAndOperations();
    void createStreaming();
    void createTakeManager();
    void settleWindow();
    /// The settings key of the dock layout for the window's screen size.
    QString dockLayoutKey() const;
    /// Stores the docks, their sizes and front tabs for this screen size (once the window was shown).
    void saveDockLayout();
    /// The docks as stored for this screen size; false (the default layout stays) when none is.
    bool restoreDockLayout();
    void connectComponents();
    void startComponents();
    void applyStartLanguage();
    void hideDisplayOptions();
    void switchLanguage(int language);
    void switchCaptureMode(int mode);
    void toggleDock(QDockWidget* dock, QAction* action);
    void tickDockEntries();
    void buildQuitSequence();
    void writeSuitSettingsBeforeExit();
    // The plot dock's sources (suits, live actors) and its frame and replay-time feeds.
    void wirePlotDock();

    std::unique_ptr<Ui::MotionSimpleClass> ui;
    ShellOptions m_options;
    std::shared_ptr<ViewModeState> m_viewMode = std::make_shared<ViewModeState>();
    // Before every component, so that faults of their start (ports taken) are listed.
    std::unique_ptr<FaultLog> m_faultLog;
    std::unique_ptr<DebugOutputLog> m_runLog;
    std::unique_ptr<NetworkServices> m_network;
    std::unique_ptr<TrackerServices> m_trackers;
    k2glovedock* m_gloveDock = nullptr;
    QWidget* m_centralView = nullptr;
    ActorListDock* m_actorList = nullptr;
    FaceTrackDock* m_faceTrack = nullptr;
    CameraCaptureDock* m_camera = nullptr;
    KinematicsDock* m_kinematics = nullptr;
    StatusBarWidget* m_statusWidget = nullptr;
    FaultIndicator* m_faultIndicator = nullptr;
    AnimationRecordManage* m_recorder = nullptr;
    QThread m_recorderThread;
    TimeLineDock* m_timeLine = nullptr;
    PlotShowerDock* m_plot = nullptr;
    AnimationReplay* m_replay = nullptr;
    exportData* m_exporter = nullptr;
    QThread m_exporterThread;
    ActorOperationsDock* m_operations = nullptr;
    UdpSocket* m_udp = nullptr;
    zkusb* m_usb = nullptr;
    AnimationManagerDock* m_takeManager = nullptr;
    QTimer m_firstShowTimer;
    CheckManager* m_checker = nullptr;
    std::unique_ptr<QuitSequence> m_quit;
    std::unique_ptr<RemoteRecording> m_remote;
    std::unique_ptr<ShellCalibrationHost> m_calibrationHost;  // installed while the window lives
    bool m_quitting = false;
    bool m_shownOnce = false;
    bool m_keepPlotHeight = false;  // the Plots dock's height came from a stored layout
    bool m_dockRoomPending = false;
    qint64 m_constructionStartMs = 0;
};
