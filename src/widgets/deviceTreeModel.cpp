#include "widgets/deviceTreeModel.h"

#include "core/GlobalContext.h"
#include "core/tables/SensorTables.h"

#include <algorithm>

namespace {
// Group order of the top-level rows: routers, live suits, takes, the USB sensor.
int groupRank(int kind)
{
    switch (kind) {
    case SuitPolicyRouter: return 0;
    case SuitPolicyLiveSuit: return 1;
    case SuitPolicyReplay: return 2;
    default: return 3;
    }
}

constexpr int LeftHandSensor = 6;
constexpr int RightHandSensor = 10;
constexpr int FingersPerHand = 15;
}  // namespace

deviceTreeModel::deviceTreeModel(QObject* parent)
    : QAbstractItemModel(parent), m_root(std::make_unique<deviceTreeItem>(nullptr, deviceTreeItem::RootNode))
{
    registerMotionCaptureSuitMetaTypes();
}

deviceTreeModel::~deviceTreeModel() = default;

unsigned short deviceTreeModel::countTopLevel(int kind) const
{
    unsigned short n = 0;
    for (int i = 0; i < m_root->childCount(); ++i)
        if (m_root->child(i)->deviceKind == kind)
            ++n;
    return n;
}

bool deviceTreeModel::containsDevice(const std::uint32_t& id) const
{
    for (int i = 0; i < m_root->childCount(); ++i) {
        const deviceTreeItem* row = m_root->child(i);
        if ((row->deviceKind == SuitPolicyLiveSuit || row->deviceKind == SuitPolicyRouter) && row->deviceId == id)
            return true;
    }
    return false;
}

void deviceTreeModel::addSensorRows(deviceTreeItem* suitRow, int kind, int nodeType, int indexAfter)
{
    auto makeRow = [&](deviceTreeItem* parent, int sensorIndex) {
        auto row = std::make_unique<deviceTreeItem>(parent, deviceTreeItem::NodeType(nodeType));
        row->deviceKind = kind;
        row->sensorIndex = sensorIndex;
        row->deviceId = suitRow->deviceId;
        row->name = suitRow->name;
        row->cardIndex = suitRow->cardIndex;
        row->suitIndexInCard = suitRow->suitIndexInCard;
        return parent->insertChild(parent->childCount(), std::move(row));
    };
    for (int s = 0; s < BodySensorCount; ++s) {
        deviceTreeItem* sensor = makeRow(suitRow, s);
        if (kind == SuitPolicyLiveSuit)
            sensor->liveIndex = indexAfter;
        else
            sensor->replayIndex = indexAfter;
        if (s == LeftHandSensor || s == RightHandSensor) {
            const int first = s == LeftHandSensor ? BodySensorCount : BodySensorCount + FingersPerHand;
            for (int f = 0; f < FingersPerHand; ++f)
                makeRow(sensor, first + f);
        }
    }
}

QModelIndex deviceTreeModel::addDevice(std::uint32_t deviceId, const QString& name, SuitCreatePolity kind)
{
    if (kind < SuitPolicyLiveSuit || kind > SuitPolicyUsbSensor)
        return {};
    const int rank = groupRank(kind);
    int position = 0;
    int sameKindBefore = 0;
    while (position < m_root->childCount() && groupRank(m_root->child(position)->deviceKind) <= rank) {
        if (m_root->child(position)->deviceKind == kind)
            ++sameKindBefore;
        ++position;
    }
    auto row = std::make_unique<deviceTreeItem>(m_root.get(), deviceTreeItem::SuitNode);
    row->deviceKind = kind;
    row->deviceId = deviceId;
    row->name = name;
    if (kind == SuitPolicyRouter || kind == SuitPolicyLiveSuit) {
        if (m_locator)
            m_locator(deviceId, &row->cardIndex, &row->suitIndexInCard);
        if (kind == SuitPolicyLiveSuit) {
            row->liveIndex = sameKindBefore;
            row->colorIndex = sameKindBefore;
        } else {
            row->liveIndex = sameKindBefore;  // the router's position among the routers
        }
    } else if (kind == SuitPolicyReplay) {
        row->nodeType = deviceTreeItem::TakeNode;
        row->replayIndex = sameKindBefore;
    } else {
        row->nodeType = deviceTreeItem::UsbSensorNode;
    }
    beginInsertRows(QModelIndex(), position, position);
    deviceTreeItem* added = m_root->insertChild(position, std::move(row));
    if (kind == SuitPolicyLiveSuit)
        addSensorRows(added, kind, deviceTreeItem::LiveSensorNode, countLiveSuits());
    else if (kind == SuitPolicyReplay)
        addSensorRows(added, kind, deviceTreeItem::ReplaySensorNode, countReplaySuits());
    endInsertRows();
    return index(position, 0);
}

deviceTreeItem* deviceTreeModel::getItem(const QModelIndex& index) const
{
    if (index.isValid())
        if (auto* item = static_cast<deviceTreeItem*>(index.internalPointer()))
            return item;
    return m_root.get();
}

bool deviceTreeModel::removeLostRouters(const std::vector<std::uint32_t>& found)
{
    for (int i = 0; i < m_root->childCount(); ++i) {
        const deviceTreeItem* row = m_root->child(i);
        if (row->deviceKind == SuitPolicyRouter && std::find(found.begin(), found.end(), row->deviceId) == found.end())
            return removeRows(i, 1);
    }
    return false;
}

bool deviceTreeModel::removeItem(const QModelIndex& index)
{
    if (!index.isValid())
        return false;
    return removeRows(index.row(), 1, index.parent());
}

bool deviceTreeModel::removeRows(int row, int count, const QModelIndex& parent)
{
    deviceTreeItem* parentItem = getItem(parent);
    if (count <= 0 || row < 0 || row + count > parentItem->childCount())
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    const bool removed = parentItem->removeChildren(row, count);
    endRemoveRows();
    return removed;
}

QModelIndex deviceTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column >= ColumnCount || (parent.isValid() && parent.column() != 0))
        return {};
    deviceTreeItem* child = getItem(parent)->child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex deviceTreeModel::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    deviceTreeItem* parentItem = getItem(index)->parent();
    if (!parentItem || parentItem == m_root.get())
        return {};
    return createIndex(parentItem->childNumber(), 0, parentItem);
}

QModelIndex deviceTreeModel::indexOf(const deviceTreeItem* item, int column) const
{
    if (!item || item == m_root.get())
        return {};
    return createIndex(item->childNumber(), column, const_cast<deviceTreeItem*>(item));
}

int deviceTreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return getItem(parent)->childCount();
}

int deviceTreeModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

QVariant deviceTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole || index.column() != 0)
        return {};
    const deviceTreeItem* item = getItem(index);
    if (item->nodeType == deviceTreeItem::LiveSensorNode || item->nodeType == deviceTreeItem::ReplaySensorNode)
    {
        const GlobalContext* context = GlobalContext::existingInstance();
        return QString::fromStdString(sensorPositionName(item->sensorIndex, context ? context->getLanguage() : 0));
    }
    return item->name;
}

QVariant deviceTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0: return tr("设备");
    case 1: return tr("磁场强度");
    case 2: return tr("电量");
    case 3: return tr("固件");
    default: return {};
    }
}

Qt::ItemFlags deviceTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void deviceTreeModel::onSensorStatusChanged(std::vector<MotionCaptureSuit::ZKR5SensorStatus> statuses)
{
    if (auto* suit = qobject_cast<MotionCaptureSuit*>(sender()))
        applySensorStatus(suit->getSuitNumber(), statuses);
}

void deviceTreeModel::applySensorStatus(std::uint32_t suitNumber,
                                        const std::vector<MotionCaptureSuit::ZKR5SensorStatus>& statuses)
{
    for (int i = 0; i < m_root->childCount(); ++i) {
        deviceTreeItem* suitRow = m_root->child(i);
        if (suitRow->deviceKind != SuitPolicyLiveSuit || suitRow->deviceId != suitNumber)
            continue;
        for (int s = 0; s < suitRow->childCount(); ++s) {
            deviceTreeItem* sensor = suitRow->child(s);
            if (sensor->sensorIndex >= 0 && std::size_t(sensor->sensorIndex) < statuses.size())
                sensor->status = statuses[std::size_t(sensor->sensorIndex)];
            for (int f = 0; f < sensor->childCount(); ++f) {
                deviceTreeItem* finger = sensor->child(f);
                if (finger->sensorIndex >= 0 && std::size_t(finger->sensorIndex) < statuses.size())
                    finger->status = statuses[std::size_t(finger->sensorIndex)];
            }
        }
        if (suitRow->childCount() > 0)
            emit dataChanged(index(0, 0, indexOf(suitRow)), index(suitRow->childCount() - 1, ColumnCount - 1,
                                                                     indexOf(suitRow)));
    }
}
