#pragma once
// The device tree of the actor list: routers found by discovery, live suits, takes and the USB
// sensor as top-level rows (in that group order, each group in order of addition); a suit or take
// has its 17 sensor rows with 15 finger rows below each hand sensor (6 and 10).
// Thread rule: GUI thread only; sensor status lists arrive queued from the suit objects.

#include "actor/ActorTypes.h"
#include "platform/MotionCaptureSuit.h"
#include "widgets/deviceTreeItem.h"

#include <QAbstractItemModel>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class deviceTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    static constexpr int ColumnCount = 4;
    // Finds where a suit's router is served: card index and suit index in the card; false: nowhere.
    using RouterLocator = std::function<bool(std::uint32_t suitNumber, int* cardIndex, int* suitIndexInCard)>;

    explicit deviceTreeModel(QObject* parent = nullptr);
    ~deviceTreeModel() override;

    void setRouterLocator(RouterLocator locator) { m_locator = std::move(locator); }

    // Adds a top-level row (and its sensor rows for a suit or take); invalid index for a kind
    // outside 1..4.
    QModelIndex addDevice(std::uint32_t deviceId, const QString& name, SuitCreatePolity kind);
    deviceTreeItem* getItem(const QModelIndex& index) const;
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

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;

    QModelIndex indexOf(const deviceTreeItem* item, int column = 0) const;

public slots:
    // The status list of a suit object (the sender) changed: its sensor rows take the new records.
    void onSensorStatusChanged(std::vector<MotionCaptureSuit::ZKR5SensorStatus> statuses);
    // The same for a known suit number (what the slot above does with the sender's number).
    void applySensorStatus(std::uint32_t suitNumber, const std::vector<MotionCaptureSuit::ZKR5SensorStatus>& statuses);

private:
    unsigned short countTopLevel(int kind) const;
    void addSensorRows(deviceTreeItem* suitRow, int kind, int nodeType, int indexAfter);

    std::unique_ptr<deviceTreeItem> m_root;
    RouterLocator m_locator;
};
