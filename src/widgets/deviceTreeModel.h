#pragma once
// The device tree of the actor list: routers found by discovery, live suits, takes and the USB
// sensor as top-level rows (in that group order, each group in order of addition); a suit or take
// has its 17 sensor rows with 15 finger rows below each hand sensor (6 and 10). The model decides
// every cell's text, icon, colours, font, alignment and height, gives sensor rows a drag payload
// (KineTMMime under "kinematics/selItem"), and keeps the live suits' rows in step with their
// suits' status (at most every 200 ms), powering off a hand sensor that is online while a glove
// is linked to that hand.
//
// Thread rule: GUI thread only; the suits' status signals arrive queued. getDeviceStatus may be
// called from any thread (the status map has its own mutex).

#include "actor/ActorTypes.h"
#include "platform/MotionCaptureSuit.h"
#include "widgets/deviceTreeItem.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QMap>
#include <QMutex>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#pragma pack(push, 1)
// The status of one body sensor as the device list hands it out.
struct UDPControlNodeInfo
{
    std::uint8_t online = 0;
    std::int32_t battery = 0;   // percent; 101 charging
    std::int32_t magValue = 0;  // 1..100; 0 and values above 100 are kept as 100
};
#pragma pack(pop)
static_assert(sizeof(UDPControlNodeInfo) == 9, "9-byte status entry");

class deviceTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    static constexpr int ColumnCount = 4;
    static constexpr std::uint32_t StatusIntervalMs = 200;
    static constexpr int PowerOffDelayMs = 1000;

    // Finds where a suit's router is served: card index and suit index in the card; false: nowhere.
    using RouterLocator = std::function<bool(std::uint32_t suitNumber, int* cardIndex, int* suitIndexInCard)>;

    // What the model asks the rest of the program (the actor list fills it; unset entries answer
    // "none").
    struct Services
    {
        std::function<MotionCaptureSuit*(std::uint32_t suitNumber)> findSuit;  // live suits' status
        std::function<void(const QString& json, std::uint32_t suitNumber)> sendJson;  // to the suit's router
        std::function<int(int cardIndex)> cardType;
        std::function<bool(std::uint32_t deviceId)> hasActor;
        // The device's actor exists and uses the tracker bound to its suit (capture mode 2).
        std::function<bool(std::uint32_t deviceId)> trackerMode;
        std::function<bool(std::uint32_t deviceId)> trackerConnected;
        std::function<unsigned(std::uint32_t deviceId)> trackerBattery;
        std::function<QString(std::uint32_t deviceId)> trackerVersion;
        std::function<std::uint32_t()> nowMs;  // default: the performance counter
    };

    enum Icon {
        IconEmpty,
        IconSensorOnline,
        IconSensorOffline,
        IconTrackerReady,
        IconTrackerStandby,
        IconLeftHandOnline,
        IconLeftHandOffline,
        IconRightHandOnline,
        IconRightHandOffline,
        IconMag0,
        IconMag5 = IconMag0 + 5,
        IconRouter,
        IconSuitWired,
        IconSuitWireless,
        IconTake,
        IconTakeSensor,
        IconUsbSensor,
        IconCount
    };

    explicit deviceTreeModel(QObject* parent = nullptr);
    ~deviceTreeModel() override;

    void setRouterLocator(RouterLocator locator) { m_locator = std::move(locator); }
    void setServices(Services services);
    const QIcon& icon(Icon which) const { return m_icons[std::size_t(which)]; }

    // Adds a top-level row (and its sensor rows for a suit or take, built before the row is
    // announced); invalid index for a kind outside 1..4.
    QModelIndex addDevice(std::uint32_t deviceId, const QString& name, SuitCreatePolity kind);
    deviceTreeItem* getItem(const QModelIndex& index) const;
    /// Gives a top-level row (and the sensor rows below it, which carry their suit's name) a new name.
    void renameDevice(deviceTreeItem* row, const QString& name);
    deviceTreeItem* rootItem() const { return m_root.get(); }

    unsigned short countLiveSuits() const { return countTopLevel(SuitPolicyLiveSuit); }
    unsigned short countReplaySuits() const { return countTopLevel(SuitPolicyReplay); }
    unsigned short countUsbSensors() const { return countTopLevel(SuitPolicyUsbSensor); }
    unsigned short countRouters() const { return countTopLevel(SuitPolicyRouter); }
    // A top-level router or live-suit row with that device id.
    bool containsDevice(const std::uint32_t& id) const;
    // Removes the first router row whose id is not in `found`; true when one went.
    bool removeLostRouters(const std::vector<std::uint32_t>& found);
    bool removeItem(const QModelIndex& index);

    // The last status list of a live suit row by its name; `out` unchanged without one.
    void getDeviceStatus(const QString& deviceName, std::vector<UDPControlNodeInfo>& out) const;
    bool powerOffPending() const { return m_powerOffTimer.isActive(); }
    // A status change arrived too soon and waits for the end of the interval.
    bool statusUpdatePending() const { return m_trailingUpdate.isActive(); }
    std::vector<std::uint32_t> leftPowerOffList() const { return m_leftPowerOff; }
    std::vector<std::uint32_t> rightPowerOffList() const { return m_rightPowerOff; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    QModelIndex indexOf(const deviceTreeItem* item, int column = 0) const;

public slots:
    // A live suit's status changed: every live suit row is refreshed from its suit (at most once
    // per 200 ms; a change inside that time is applied when it ends). The list itself is not used.
    void onSensorStatusChanged(std::vector<MotionCaptureSuit::ZKR5SensorStatus> statuses);
    // Sends the queued hand-sensor power-off commands, empties both lists, stops the timer.
    void onAutoPowerOffSensorTimer();

private:
    unsigned short countTopLevel(int kind) const;
    void addSensorRows(deviceTreeItem* suitRow, int kind, int nodeType, int indexAfter);
    void updateStatus();
    // Copies one status record into a row; true when a field changed.
    static bool copyStatus(deviceTreeItem* row, const MotionCaptureSuit::ZKR5SensorStatus& status);
    void announceRow(deviceTreeItem* row);
    bool trackerMode(std::uint32_t deviceId) const;
    bool hasActor(std::uint32_t deviceId) const;
    QVariant childData(const deviceTreeItem* item, int column, int role) const;
    QVariant topLevelData(const deviceTreeItem* item, int column, int role) const;

    std::unique_ptr<deviceTreeItem> m_root;
    QString m_headers[ColumnCount];
    RouterLocator m_locator;
    Services m_services;
    QIcon m_icons[IconCount];

    std::vector<std::uint32_t> m_leftPowerOff;
    std::vector<std::uint32_t> m_rightPowerOff;
    QTimer m_powerOffTimer;
    QTimer m_trailingUpdate;
    mutable QMutex m_statusMutex;
    QMap<QString, std::vector<UDPControlNodeInfo>> m_deviceStatus;
    std::uint32_t m_lastUpdateMs = 0;
};
