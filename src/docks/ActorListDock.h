#pragma once
// The device list: routers found by discovery, live suits with their sensor and finger rows,
// replayed takes and the USB sensor, with the button bar above and the information panel below.
// It owns the registry of live actors: a suit announced by the USB library or connected from a
// router row gets its sensor-to-bone connection, its actor (handed to the live-actor wiring the
// main window injects: scene, recorder, streaming, suit settings) and its list item, which the
// network receiver feeds. Selecting a row tells the other docks which actor is current. Router
// and USB sensor commands, plot requests and the sensor diagnostic report act on the current row.
//
// Threads: GUI thread. Frames reach each item (ActorItem::onNewNetDataVec) straight from the
// capture thread; a suit announced again keeps its item, and items are released only by
// releaseActors(), once the capture thread has stopped. The fixed waits of the commands (power
// off, read-backs, report) block the GUI thread through the injectable clock.

#include "actor/ActorTypes.h"
#include "core/KineTMMime.h"
#include "devices/net/RouterRecords.h"
#include "platform/MotionCaptureSuit.h"
#include "widgets/QDockWidgetHelp.h"
#include "widgets/deviceTreeModel.h"

#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWeakPointer>

#include <osg/ref_ptr>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace Ui {
class ActorListDock;
}
class ActorItem;
class ActorModel;
class ModelConnection;
class QItemSelection;
class QTreeView;
class deviceinfowidget;
class deviceTreeItem;
class deviceTreeModel;
class llnet;
class llnetcardmonitor;
class miniavata;
class w9SuitMgr;
class zkusb;

class ActorListDock : public QDockWidgetHelp
{
    Q_OBJECT
public:
    /// Wires a new live actor into the rest of the program; runs once per actor, before frames flow.
    using LiveActorWiring = std::function<void(ActorModel* actor, QSharedPointer<ModelConnection> connection)>;
    /// What the dock uses of the network-card monitor (replaceable in tests).
    struct RouterAccess
    {
        std::function<bool(std::map<std::uint32_t, RemoteKD3440_TypeDef>&)> searchedRouters;
        std::function<bool(std::uint32_t suit, int* cardIndex, int* suitIndexInCard)> findRouterOfSuit;
        std::function<bool(int cardIndex, int suitIndexInCard, RemoteKD3440_TypeDef*)> routerInfo;
        std::function<void(const QString& json, std::uint32_t suit)> sendJson;
        std::function<int(int cardIndex)> cardType;  // 6 wired, 71 wireless
    };
    /// The fixed waits of the commands and the clock they are measured with.
    struct Clock
    {
        std::function<void(int ms)> sleepMs;
        std::function<qint64()> nowMs;
    };
    /// One entry of the context menu: its text and the slot it runs.
    struct MenuEntry
    {
        QString text;
        void (ActorListDock::*slot)();
    };
    using PlotSink = std::function<void(const KineTMMime& request)>;
    using ColorChooser = std::function<bool(QWidget* parent, int oldIndex, int* newIndex)>;
    using SaveFileChooser = std::function<QString(QWidget* parent, const QString& title, const QString& start,
                                                  const QString& filter)>;
    using FileOpener = std::function<void(const QString& path)>;
    using WarningBox = std::function<void(QWidget* parent, const QString& title, const QString& text)>;

    explicit ActorListDock(QWidget* mainWindow = nullptr);
    ~ActorListDock() override;

    // --- Set-up (the main window, or a test) ---
    void setLiveActorWiring(LiveActorWiring wiring) { m_wiring = std::move(wiring); }
    /// The network receiver (frames, suit objects) and the card monitor (routers, commands).
    void setNetwork(llnet* receiver, llnetcardmonitor* monitor);
    void setRouterAccess(RouterAccess access) { m_routers = std::move(access); }
    void setUsbLibrary(zkusb* library) { m_usb = library; }
    void setSuitManager(w9SuitMgr* manager) { m_suitMgr = manager; }
    void setModelTemplate(const QString& path) { m_template = path; }
    void setNameRule(std::function<int()> rule) { m_nameRule = std::move(rule); }
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setPlotSink(PlotSink sink) { m_plotSink = std::move(sink); }
    void setColorChooser(ColorChooser chooser) { m_colorChooser = std::move(chooser); }
    void setSaveFileChooser(SaveFileChooser chooser) { m_saveChooser = std::move(chooser); }
    void setFileOpener(FileOpener opener) { m_fileOpener = std::move(opener); }
    void setWarningBox(WarningBox box) { m_warningBox = std::move(box); }
    /// Connects every newly discovered router at once (the simulated routers of a demo run).
    /// Without it a router is connected at once when its suit's stored settings say
    /// "autoConnect": true (storedAutoConnect).
    void setAutoConnectRouters(bool on) { m_autoConnect = on; }
    bool storedAutoConnect(std::uint32_t suitNumber) const;

    // --- Registry ---
    /// Adds the row of a device or take and, for a live suit, its actor; the new live item or null.
    ActorItem* AddSuit(std::uint32_t suitNumber, QString name, SuitCreatePolity kind);
    const QMap<std::uint32_t, QSharedPointer<ActorItem>>* getActorMap() const { return &suitItemMap; }
    QWeakPointer<ActorItem> getActorItems(std::uint32_t suitNumber) const;
    osg::ref_ptr<ActorModel> getActorModel(std::uint32_t suitNumber) const;
    int liveActorCount() const { return suitItemMap.size(); }
    ActorModel* liveActor(std::uint32_t suitNumber) const;
    std::vector<std::uint32_t> liveSuits() const;
    /// The colour index (0..22) of a live suit's row; 0 when it has none or is not listed.
    int liveColorIndex(std::uint32_t suitNumber) const;
    /// Whether a live suit's row carries exactly that name.
    bool hasLiveActorNamed(const QString& name) const;
    /// Names a live suit's actor: its row, the actor and its 3D label, its stream and the takes
    /// recorded from now on; kept in the per-suit settings for the next start. Refused (false,
    /// `error` says why) for a name checkActorName refuses, one another live actor has, or a suit
    /// that is not listed.
    bool renameLiveActor(std::uint32_t suitNumber, const QString& name, QString* error = nullptr);
    /// Why a name cannot be an actor's (empty: it can): empty, longer than MaxActorNameLength,
    /// spaces at its ends, a control character or one of / \ : * ? " < > |.
    static QString checkActorName(const QString& name);
    static constexpr int MaxActorNameLength = 40;
    /// Drops every actor (the capture thread must have stopped): out of the scene, items released;
    /// discovery stops and the network is let go (quitting).
    void releaseActors();

    // --- View ---
    deviceTreeModel* model() const { return treeModel; }
    QTreeView* view() const;
    /// The columns wait for the window to be on screen again to fit the rows added meanwhile.
    bool columnFitWaitsForScreen() const { return m_fitPending; }
    deviceinfowidget* infoPanel() const { return deviceInfo; }
    miniavata* buttonBar() const { return miniBar; }
    Ui::ActorListDock* form() const { return ui.get(); }
    /// The context menu's entries for the current row.
    std::vector<MenuEntry> menuEntries() const;
    /// The router information list of a router group record.
    static QStringList routerInfoList(std::uint32_t suitNumber, const RemoteKD3440_TypeDef& record);
    /// The device-list help page; empty when no help address is set.
    QString helpAddress() const;

    // --- Plot requests and sensor addressing of the current row ---
    enum class SensorRule { Own, Bend, Row, None };
    KineTMMime makePlotRequest(int plotType, SensorRule rule, bool withDeviceKind) const;

public slots:
    // Registry and discovery.
    void onNewSuitCreated(MotionCaptureSuit_Property prop, uint32_t snNo3E,
                          SuitCreatePolity policy = SuitPolicyLiveSuit);
    void onNewSuitAnnounced(MotionCaptureSuit_Property prop, uint32_t snNo3E)
    {
        onNewSuitCreated(prop, snNo3E, SuitPolicyLiveSuit);
    }
    void onNewKD3410USBSensorCreated(uint32_t serialNum);
    void onUpdateSearchedKD3440();
    void onConnectNewFindSuit();
    void onUpdateReplayFile(std::vector<QString> files);
    void slotSelectedActorToCal(QString actorName, int calType);
    void slotDeviceCount(uint32_t routerCount, uint32_t chargeCount, uint32_t KD3420Count, uint32_t kd3410HidSensorCnt);
    /// The last status list of a live suit row, by its name (any thread).
    void GetDeviceStatus(QString deviceName, std::vector<UDPControlNodeInfo>& out);

    // View.
    void onSelectionChanged(const QItemSelection& newSelection, const QItemSelection& oldSelection);
    void onPasteToClipBoard();
    void expandAllItems();
    void collapseAllItems();
    bool onSetFollowCurModel(bool bFollow);
    void onSensorOperatorMenu(const QPoint& pos);

    // Network commands and colour. Power off asks first (through ModalRunner).
    void onCloseAllSensors();
    QString makeSingleSensorpowerOffNetCmd(int index, bool isLeftGloveOnline, bool isRightGloveOnline);
    void onRouterBeep();
    void onActorColorSelect();
    /// Asks for the current live suit's actor name (through ModalRunner) and gives it.
    void onRenameActor();

    // Plot requests.
    void onPlotLiveSensorRawDataAccel();
    void onPlotLiveSensorRawDataLAccel();
    void onPlotLiveSensorRawDataGyro();
    void onPlotLiveSensorRawDataMag();
    void onPlotLiveSensorRawDataQuat();
    void onPlotLiveSensorRawDataEuler();
    void onPlotLiveSensorRawBaro();
    void onNetBlendSensor();
    void onPlotLiveFootConditionPhase();
    void onPlotLiveTrackerEulerAngle();
    void onPlotLiveTrackerPosition();
    void onPlotReplaySensorRawAccel();
    void onPlotReplaySensorRawLAccel();
    void onPlotReplaySensorRawGyro();
    void onPlotReplaySensorRawMag();
    void onPlotReplaySensorRawQuat();
    void onPlotReplaySensorRawEuler();
    void onPlotReplayTrackerEulerAngle();
    void onPlotReplayTrackerPosition();
    void onPlotReplayFootConditionPhase();
    void onPlotReplayFootPhaseVelocity();
    void onPlotReplayFootPhaseDistance();
    void onPlotReplayFootVelocityConditionPhase();
    void onPlotReplayFootDistanceConditionPhase();

    // USB sensor service commands (reached by name).
    void onRawDataIncludeBiasScall();
    void onRawDataAllIncludeBiasScall();
    void onRawDataExtBiasScall();
    void onStartNewTC();
    void onSaveNewTC();
    void onSetZero();
    void onResetZero();
    void onWriteAllRtTrans1Hz();
    void onWriteAllRtTrans50Hz();
    void onWriteAllRtTrans100Hz();
    void onWriteRtTrans10Hz();
    void onWriteRtTrans20Hz();
    void onReqRtTrans();
    void onReqReboot();
    void onLockXAxis();
    void onLockYAxis();
    void onLockZAxis();
    void onUnLockXYZAxis();
    void onMultiFaceAccelGyroCali_Prepare();
    void onMultiFaceAccelGyroCali_32Face();
    void onMultiFaceAccelGyroCali_PreparePrint();
    void onMultiFaceAccelGyroCali_32FacePrint();
    void onAllMultiFaceAccelGyroCali_Prepare();
    void onAllMultiFaceAccelGyroCali_32Face();
    void onReqAccelCfg();
    void onReqGyroCfg();
    void onReqMagCfg();
    void onStartAutoTest();
    void onStopAutoTest();
    void onAutoTestTimer();
    void onKD3430Config();
    void onKD3410SensorConfig();
    void onKD3410SensorMultiConfig();
    void onTestContiTrans();
    void onStopContiTrans();
    void onGetFrameRate() {}
    void onDoNothing() {}

    // Sensor diagnostic report (reached by name).
    void onReqAllCfg();
    QString onCheckIfNotIMUCali();
    QString onReqAllAccelCfg();
    QString onReqAllGyroBiasScallCfg();
    QString onReqAllMagCfg();

signals:
    void suitSelectedLive(uint32_t suitNum, QString actorName, SuitCreatePolity createPolicy, int liveIndex,
                          int liveIdentifyColorIndex);
    void suitSelectedReplay(uint32_t suitNum, QString actorName, SuitCreatePolity createPolicy, int replayIndex,
                            int replayIdentifyColorIndex);
    void suitSelectedToCal(uint32_t suitNum, QString actorName, int calType, int createPolicy);
    void sigActorListDockClose();
    void liveActorAdded(uint32_t suitNumber);

protected:
    void closeEvent(QCloseEvent* event) override;
    void onClickHelp() override;

private:
    /// A yes/cancel question through ModalRunner; true for yes (`yesText` on its button).
    bool confirm(const QString& question, const QString& yesText);
    /// Gives a live actor its colour (index 0..22): label, pose colour and stream identity.
    static void applyActorColour(ActorModel& actor, int colourIndex);
    struct LiveEntry;
    // The current row's addressing: sensor id = device id x 256 + index, hub id = device id x 256 + 62.
    struct Target
    {
        bool valid = false;
        bool topLevel = false;
        std::uint32_t deviceId = 0;
        int index = 0;  // the row's own sensor index (a finger row's too); the row for rows without one
        int kind = 0;

        std::uint32_t sensorId() const { return deviceId * 256u + std::uint32_t(index); }
        std::uint32_t hubId() const { return deviceId * 256u + 62u; }
    };

    void buildView();
    // Widens the columns to their header texts and shown sensor rows, and the dock to its columns.
    // While the list is not on screen (its window minimised or unmapped, the dock closed) it waits
    // for the list's next paint: measuring texts for nobody costs more than anything else the
    // window does then.
    void fitColumns();
    bool eventFilter(QObject* watched, QEvent* event) override;
    ActorItem* addLiveSuit(std::uint32_t suitNumber);
    void wireReceiver(std::uint32_t suitNumber, ActorItem* item);
    QString liveActorName(int liveRowsBefore, std::uint32_t suitNumber) const;
    void onRowDoubleClicked(const QModelIndex& index);
    deviceTreeItem* currentItem() const;
    Target currentTarget() const;
    void sendRouterCommand(const QString& json, std::uint32_t suit);
    void plot(int plotType, SensorRule rule, bool withDeviceKind);
    void sleepMs(int ms);
    qint64 nowMs() const;
    MotionCaptureSuit* usbSuit(std::uint32_t suitNumber) const;
    void sendFiveTimes(const std::function<void()>& send);
    // One command to the current row's sensor (or its suit's hub).
    void sendOne(bool (zkusb::*command)(std::uint32_t), bool toHub);
    void sendZero(std::uint8_t mode);
    void writeRate(std::uint16_t hz, bool hubAlways);
    void stageExchange(std::uint8_t command, std::uint8_t expectedStage);
    void printStep(std::uint8_t command);
    void lockAxes(bool x, bool y, bool z);
    void readBiasScale(SensorQuantity quantity);
    QString collectConfigSection(SensorQuantity quantity);
    QString staticTestSection(std::uint32_t deviceId, MotionCaptureSuit& suit);
    void restoreFullRate();

    std::unique_ptr<Ui::ActorListDock> ui;
    QMap<std::uint32_t, QSharedPointer<ActorItem>> suitItemMap;
    std::map<std::uint32_t, std::unique_ptr<LiveEntry>> m_live;
    QTreeView* treeView = nullptr;
    deviceTreeModel* treeModel = nullptr;
    QTimer autoTestTimer;
    int searchPeriodMs = 200;
    QTimer searchTimer;
    QTimer m_contiTimer;
    std::uint32_t m_contiCounter = 0;
    std::uint32_t m_contiSensor = 0;
    deviceinfowidget* deviceInfo = nullptr;
    miniavata* miniBar = nullptr;
    int m_formMinWidth = 0;
    // Gathers the model's changes (status updates come row by row) into one fit of the columns.
    QTimer m_fitColumnsTimer;
    bool m_fitPending = false;  // a fit waits for the window to be on screen again
    w9SuitMgr* m_suitMgr = nullptr;

    LiveActorWiring m_wiring;
    llnet* m_receiver = nullptr;
    RouterAccess m_routers;
    zkusb* m_usb = nullptr;
    QString m_template;
    std::function<int()> m_nameRule;
    Clock m_clock;
    PlotSink m_plotSink;
    ColorChooser m_colorChooser;
    SaveFileChooser m_saveChooser;
    FileOpener m_fileOpener;
    WarningBox m_warningBox;
    bool m_autoConnect = false;
};
