/*
 * Serves the tree of devices to Qt's item views and keeps its live rows up to date. addDevice
 * places a row in its group and builds the sensor and finger rows below it; index() stores the
 * node's address in the model index, and data() goes from there to topLevelData or childData.
 * Status signals pass through onSensorStatusChanged, which limits their rate, to updateStatus,
 * which copies the suits' records into the rows and announces them. Functions set by setServices
 * connect the model to suits, actors and trackers. A mutex guards the status lists kept by suit
 * name; the nodes have no lock.
 */
#include "widgets/deviceTreeModel.h"

#include "core/Clocks.h"
#include "core/GlobalContext.h"
#include "core/KineTMMime.h"
#include "core/tables/ActorColors.h"
#include "core/tables/ResourcePaths.h"
#include "core/tables/SensorTables.h"

#include <QBrush>
#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QMimeData>
#include <QMutexLocker>
#include <QSize>

#include <algorithm>
#include <functional>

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
// Finger entries follow the body's in one numbering: left hand 17..31, right hand 32..46. Both the
// sensor index of a finger row and its place in a suit's status records are counted this way.
constexpr int FirstLeftFinger = 17;
constexpr int FirstRightFinger = 32;
constexpr int WirelessCard = 71;

int language()
{
    const GlobalContext* context = GlobalContext::existingInstance();
    return context ? context->getLanguage() : 0;
}

int captureMode()
{
    const GlobalContext* context = GlobalContext::existingInstance();
    return context ? context->getCaptureMode() : 0;
}

// Body rows in the interface language; finger rows in Chinese or else English.
QString rowLabel(int sensorIndex, int lang)
{
    // Language 0 stays as it is and any other becomes 1 for a finger row: sensor 20 in language 3
    // is looked up in language 1, sensor 5 still in 3.
    if (sensorIndex >= BodySensorCount && lang != 0)
        lang = 1;
    return QString::fromStdString(sensorPositionName(sensorIndex, lang));
}

// The magnetic field's strength at a sensor, in the window's language.
QString magneticText(const deviceTreeItem* item)
{
    // QT_TRANSLATE_NOOP only marks the words for the translation tools; the look-up happens at
    // each call below, so the cell follows a change of translator once it is painted again.
    const char* weak = QT_TRANSLATE_NOOP("deviceTreeModel", "弱");
    const char* medium = QT_TRANSLATE_NOOP("deviceTreeModel", "中");
    const char* strong = QT_TRANSLATE_NOOP("deviceTreeModel", "强");
    const int v = item->magValue;
    // Without a valid state the value is ignored and the text is weak. Otherwise 1..20 is weak,
    // 21..60 medium and above 60 strong; 0 counts as strong, not as no field.
    const char* level = item->magState == 0 ? weak : (v == 0 || v > 60) ? strong : v <= 20 ? weak : medium;
    return QCoreApplication::translate("deviceTreeModel", level);
}

int magneticLevel(const deviceTreeItem* item)
{
    if (item->magState == 0)
        return 0;
    const int v = item->magValue;
    if (v == 0 || v > 80)
        return 5;
    // Steps of twenty: 20 gives 19 / 20 + 1 = 1, 21 gives 2 and 80 gives 4. With 0 and 5 returned
    // above, the result stays within the six icons that childData counts from IconMag0.
    return (v - 1) / 20 + 1;
}

// A palette colour; none for an index outside the palette.
QVariant paletteBrush(const std::array<ActorColorEntry, ActorColorCount>& table, int index)
{
    if (!isActorColorIndex(index))
        return {};
    const ActorColorEntry& c = table[std::size_t(index)];
    return QBrush(QColor(c[0], c[1], c[2]));
}
}  // namespace

deviceTreeModel::deviceTreeModel(QObject* parent)
    : QAbstractItemModel(parent), m_root(std::make_unique<deviceTreeItem>(nullptr, deviceTreeItem::RootNode))
{
    registerMotionCaptureSuitMetaTypes();
    m_headers[0] = tr("设备");
    m_headers[1] = tr("磁场强度");
    m_headers[2] = tr("电量");
    m_headers[3] = tr("固件");

    // The place in this list is the icon's number in m_icons, so the order has to follow the Icon
    // constants. The six magnetic images must stay together and ascending, because childData adds
    // the level to IconMag0. The null entry leaves an empty icon.
    static const char* const files[IconCount] = {
        nullptr,
        "/Resources/Images/kd3410_24x24_Green.png",
        "/Resources/Images/nodeNotLinked.png",
        "/Resources/Images/SteamVR/htc/resources/icons/tracker_status_ready.b4bfb144.png",
        "/Resources/Images/SteamVR/htc/resources/icons/tracker_status_standby.b4bfb144.png",
        "/Resources/Images/lefthand_online_24px.png",
        "/Resources/Images/lefthand_offline_24px.png",
        "/Resources/Images/righthand_online_24px.png",
        "/Resources/Images/righthand_offline_24px.png",
        "/Resources/Images/magdisturb_LV0.png",
        "/Resources/Images/magdisturb_LV1.png",
        "/Resources/Images/magdisturb_LV2.png",
        "/Resources/Images/magdisturb_LV3.png",
        "/Resources/Images/magdisturb_LV4.png",
        "/Resources/Images/magdisturb_LV5.png",
        "/Resources/Images/help24x24.png",
        "/Resources/Images/netlink.png",
        "/Resources/Images/wificonnect.png",
        "/Resources/Images/replayListHeader.png",
        "/Resources/Images/replaySensor.png",
        "/Resources/Images/kd3410Linked.png",
    };
    for (int i = 0; i < IconCount; ++i)
        if (files[i])
            m_icons[i].addFile(resourcePath(QLatin1String(files[i])));

    m_powerOffTimer.setParent(this);
    m_powerOffTimer.setSingleShot(false);
    connect(&m_powerOffTimer, &QTimer::timeout, this, &deviceTreeModel::onAutoPowerOffSensorTimer);
    m_trailingUpdate.setParent(this);
    m_trailingUpdate.setSingleShot(true);
    connect(&m_trailingUpdate, &QTimer::timeout, this, &deviceTreeModel::updateStatus);
}

deviceTreeModel::~deviceTreeModel() = default;

void deviceTreeModel::setServices(Services services)
{
    m_services = std::move(services);
}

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
        // Takes are left out: their device id is 1 and would be mistaken for suit number 1.
        if ((row->deviceKind == SuitPolicyLiveSuit || row->deviceKind == SuitPolicyRouter) && row->deviceId == id)
            return true;
    }
    return false;
}

// Gives a device row one row for each body sensor and hangs fifteen finger rows below each of the
// two hand rows. The new rows copy the device row's id, name and, for a live suit, card place, so
// addDevice must set those first. indexAfter goes to the body rows only; finger rows keep -1.
void deviceTreeModel::addSensorRows(deviceTreeItem* suitRow, int kind, int nodeType, int indexAfter)
{
    const int lang = language();
    auto makeRow = [&](deviceTreeItem* parent, int sensorIndex, int level) {
        auto row = std::make_unique<deviceTreeItem>(parent, deviceTreeItem::NodeType(nodeType));
        row->deviceKind = kind;
        row->sensorIndex = sensorIndex;
        row->level = level;
        row->deviceId = suitRow->deviceId;
        row->name = suitRow->name;
        // The label is worked out here once and data() hands out the stored text; after a change
        // of language a new one has to be written through setData.
        row->label = rowLabel(sensorIndex, lang);
        if (kind == SuitPolicyLiveSuit) {
            row->cardIndex = suitRow->cardIndex;
            row->suitIndexInCard = suitRow->suitIndexInCard;
        }
        return parent->insertChild(parent->childCount(), std::move(row));
    };
    for (int s = 0; s < BodySensorCount; ++s) {
        deviceTreeItem* sensor = makeRow(suitRow, s, 2);
        if (kind == SuitPolicyLiveSuit)
            sensor->liveIndex = indexAfter;
        else
            sensor->replayIndex = indexAfter;
        if (s == LeftHandSensor || s == RightHandSensor) {
            const int first = s == LeftHandSensor ? FirstLeftFinger : FirstRightFinger;
            for (int f = 0; f < FingersPerHand; ++f)
                makeRow(sensor, first + f, 3);
        }
    }
}

QModelIndex deviceTreeModel::addDevice(std::uint32_t deviceId, const QString& name, SuitCreatePolity kind)
{
    if (kind < SuitPolicyLiveSuit || kind > SuitPolicyUsbSensor)
        return {};
    const int rank = groupRank(kind);
    // Walks past the rows whose group comes no later than the new one's and so ends behind the
    // last row of its own group. With one router, two live suits and a take, a new live suit gets
    // position 3 and sameKindBefore 2: its live and colour index are 2, and its body sensor rows
    // carry 3.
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
    row->level = 1;
    if (kind == SuitPolicyRouter || kind == SuitPolicyLiveSuit) {
        if (m_locator && m_locator(deviceId, &row->cardIndex, &row->suitIndexInCard)) {
            if (m_services.cardType)
                row->cardType = m_services.cardType(row->cardIndex);
        } else {
            // A locator may have written to these before it failed, so both go back to none.
            row->cardIndex = -1;
            row->suitIndexInCard = -1;
        }
        row->liveIndex = sameKindBefore;  // a router's position among the routers
        if (kind == SuitPolicyLiveSuit)
            row->colorIndex = sameKindBefore;
    } else if (kind == SuitPolicyReplay) {
        row->nodeType = deviceTreeItem::TakeNode;
        row->replayIndex = sameKindBefore;
    } else {
        row->nodeType = deviceTreeItem::UsbSensorNode;
    }
    // The whole subtree exists before views hear of the row.
    if (kind == SuitPolicyLiveSuit)
        addSensorRows(row.get(), kind, deviceTreeItem::LiveSensorNode, sameKindBefore + 1);
    else if (kind == SuitPolicyReplay)
        addSensorRows(row.get(), kind, deviceTreeItem::ReplaySensorNode, sameKindBefore + 1);
    // Views are told the position before the root's child count changes, as Qt's models require.
    // The row is then moved into the root, so the returned index is built from the position.
    beginInsertRows(QModelIndex(), position, position);
    m_root->insertChild(position, std::move(row));
    endInsertRows();
    return index(position, 0);
}

// An invalid index stands for the root, as is usual in Qt's models. Methods that need a real row
// test isValid() first, or they would work on the root.
deviceTreeItem* deviceTreeModel::getItem(const QModelIndex& index) const
{
    if (index.isValid())
        if (auto* item = static_cast<deviceTreeItem*>(index.internalPointer()))
            return item;
    return m_root.get();
}

bool deviceTreeModel::removeLostRouters(const std::vector<std::uint32_t>& found)
{
    // An empty list means every router is lost (the last one goes like any other).
    for (int i = 0; i < m_root->childCount(); ++i) {
        const deviceTreeItem* row = m_root->child(i);
        // At most one router goes in a call, since a removal shifts the rows this loop is
        // counting. A caller that wants all lost routers gone calls again until the result is
        // false.
        if (row->deviceKind == SuitPolicyRouter && std::find(found.begin(), found.end(), row->deviceId) == found.end())
            return removeItem(index(i, 0));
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
    // A plain removal: views keep their selection and expansion of the other rows.
    deviceTreeItem* parentItem = getItem(parent);
    // The range is checked before beginRemoveRows: once views have heard of the removal, it has to
    // happen. removeChildren destroys the nodes with all that hangs below them, so pointers to
    // them must not be kept.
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
    // Rows directly below the root have no parent index, because the root itself has none; any
    // other parent is named by its column 0.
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

bool deviceTreeModel::hasActor(std::uint32_t deviceId) const
{
    return m_services.hasActor && m_services.hasActor(deviceId);
}

bool deviceTreeModel::trackerMode(std::uint32_t deviceId) const
{
    return hasActor(deviceId) && m_services.trackerMode && m_services.trackerMode(deviceId);
}

QVariant deviceTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const deviceTreeItem* item = getItem(index);
    return item->isTopLevel() ? topLevelData(item, index.column(), role) : childData(item, index.column(), role);
}

QVariant deviceTreeModel::topLevelData(const deviceTreeItem* item, int column, int role) const
{
    const bool liveSuit = item->deviceKind == SuitPolicyLiveSuit && item->nodeType == deviceTreeItem::SuitNode;
    const bool router = item->deviceKind == SuitPolicyRouter && item->nodeType == deviceTreeItem::SuitNode;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:  // a name too long for the band is shortened: its tooltip holds it whole
        return column == 0 ? QVariant(item->name) : QVariant();
    case Qt::DecorationRole:
        if (column != 0)
            return {};
        if (liveSuit)
            return m_icons[item->cardType == WirelessCard ? IconSuitWireless : IconSuitWired];
        if (router)
            return m_icons[IconRouter];
        if (item->deviceKind == SuitPolicyReplay && item->nodeType == deviceTreeItem::TakeNode)
            return m_icons[IconTake];
        if (item->deviceKind == SuitPolicyUsbSensor && item->nodeType == deviceTreeItem::UsbSensorNode)
            return m_icons[IconUsbSensor];
        return {};
    case Qt::BackgroundRole:
        // A live suit gets its colour index in addDevice; a take starts at -1 and has no brush
        // until setColorIndex gives it one. The text colour is looked up with the same index, so
        // the two belong together.
        if (liveSuit || item->deviceKind == SuitPolicyReplay)
            return paletteBrush(actorColorTable, item->colorIndex);
        return router ? QVariant(QBrush(QColor(204, 204, 204))) : QVariant();
    case Qt::ForegroundRole:
        // The text colour that reads on the band's colour (white on black, blue and the dark ones).
        if (liveSuit || item->deviceKind == SuitPolicyReplay)
            return paletteBrush(actorTextColorTable, item->colorIndex);
        return router ? QVariant(QBrush(QColor(0, 0, 0))) : QVariant();
    case Qt::TextAlignmentRole:
        return int(Qt::AlignVCenter);
    case Qt::SizeHintRole:
        return QSize(16, 30);
    case Qt::FontRole: {
        QFont font;
        font.setPointSize(12);
        font.setBold(true);
        return font;
    }
    default:
        return {};
    }
}

QVariant deviceTreeModel::childData(const deviceTreeItem* item, int column, int role) const
{
    const int position = item->childNumber();
    const bool take = item->deviceKind == SuitPolicyReplay;
    const bool live = item->deviceKind == SuitPolicyLiveSuit && item->nodeType == deviceTreeItem::LiveSensorNode;
    const bool tracker = position == 0 && trackerMode(item->deviceId);
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case 0: return item->label;
        case 1:
            if (!hasActor(item->deviceId) || tracker)
                return QString();
            return magneticText(item);
        case 2:
            if (take)
                return QStringLiteral("NaN");
            // The tracker's battery comes from its service and has to be asked for before the
            // row's own value, which belongs to the sensor. A service that is not set reads as 0%.
            if (live && tracker)
                return QString::number(m_services.trackerBattery ? m_services.trackerBattery(item->deviceId) : 0u) +
                       QStringLiteral("%");
            if (!live)
                return {};
            if (item->battery == 101)
                return tr("充电中");
            return QString::number(item->battery) + QStringLiteral("%");
        case 3:
            if (take)
                return QStringLiteral("NaN");
            if (live && tracker)
                return m_services.trackerVersion ? m_services.trackerVersion(item->deviceId) : QString();
            if (!live)
                return {};
            // Each part is one byte: 0x00020A05 reads v2.10.5, and a row's initial 0x00010000
            // reads v1.0.0. The top byte is not shown.
            return QStringLiteral("v%1.%2.%3")
                .arg((item->firmware >> 16) & 0xFFu)
                .arg((item->firmware >> 8) & 0xFFu)
                .arg(item->firmware & 0xFFu);
        default: return {};
        }
    case Qt::DecorationRole:
        if (column == 0) {
            if (take && item->nodeType == deviceTreeItem::ReplaySensorNode)
                return m_icons[IconTakeSensor];
            // The level test keeps finger rows out, since positions 6 and 10 occur below a hand
            // too. A hand without a linked glove goes on to the plain sensor icons.
            if (item->level == 2 && position == LeftHandSensor && item->gloveLinked)
                return m_icons[item->leftGloveOnline ? IconLeftHandOnline : IconLeftHandOffline];
            if (item->level == 2 && position == RightHandSensor && item->gloveLinked)
                return m_icons[item->rightGloveOnline ? IconRightHandOnline : IconRightHandOffline];
            if (tracker)
                return m_icons[m_services.trackerConnected && m_services.trackerConnected(item->deviceId)
                                   ? IconTrackerReady
                                   : IconTrackerStandby];
            return m_icons[item->online ? IconSensorOnline : IconSensorOffline];
        }
        if (column == 1) {
            if (!hasActor(item->deviceId) || tracker)
                return m_icons[IconEmpty];
            return m_icons[IconMag0 + magneticLevel(item)];
        }
        return {};
    case Qt::TextAlignmentRole:
        if (column == 1)
            return int(Qt::AlignCenter);
        if (column == 2)
            return int(Qt::AlignRight);
        return {};
    case Qt::SizeHintRole:
        // In capture mode 1 the other body rows shrink to height 0 but stay in the model, so a
        // row's position still equals its sensor index. The two hands keep their height.
        if (captureMode() == 1 && item->level == 2 && position != LeftHandSensor && position != RightHandSensor)
            return QSize(16, 0);
        return {};
    default:
        return {};
    }
}

void deviceTreeModel::renameDevice(deviceTreeItem* row, const QString& name)
{
    if (!row || !row->isTopLevel())
        return;
    {
        // The status list is kept by suit name: it moves to the new one.
        QMutexLocker lock(&m_statusMutex);
        // Tested first, since take() on a name without an entry would store an empty list under
        // the new one. This has to run before the rename below, which overwrites the old name.
        if (m_deviceStatus.contains(row->name))
            m_deviceStatus.insert(name, m_deviceStatus.take(row->name));
    }
    // Sensor and finger rows carry the suit's name too, and mimeData writes it into the drag
    // record, so the new name goes down the whole subtree. The lock is released by now, so a slot
    // that answers dataChanged can call getDeviceStatus.
    std::function<void(deviceTreeItem*)> rename = [&](deviceTreeItem* item) {
        item->name = name;
        for (int i = 0; i < item->childCount(); ++i)
            rename(item->child(i));
    };
    rename(row);
    const QModelIndex index = indexOf(row, 0);
    emit dataChanged(index, index);
}

bool deviceTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Writes are taken under DisplayRole and refused under Qt's usual EditRole. Only this one row
    // changes; renameDevice is what carries a name down to the sensor rows and the status list.
    if (!index.isValid() || role != Qt::DisplayRole || index.column() != 0)
        return false;
    deviceTreeItem* item = getItem(index);
    (item->isTopLevel() ? item->name : item->label) = value.toString();
    emit dataChanged(index, index);
    return true;
}

QVariant deviceTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return m_headers[section];
}

bool deviceTreeModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (orientation != Qt::Horizontal || role != Qt::EditRole || section < 0 || section >= ColumnCount)
        return false;
    m_headers[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

QStringList deviceTreeModel::mimeTypes() const
{
    return {QString::fromLatin1(KineTMMimeType)};
}

QMimeData* deviceTreeModel::mimeData(const QModelIndexList& indexes) const
{
    // Only the first index counts, whatever else is selected. A null result means that no drag
    // starts; otherwise the new object belongs to the caller, as with other Qt models.
    if (indexes.isEmpty() || !indexes.front().isValid())
        return nullptr;
    const deviceTreeItem* item = getItem(indexes.front());
    KineTMMime record;
    if (item->nodeType == deviceTreeItem::LiveSensorNode)
        record.plotType = KineTMMime::kPlotLiveSensorDrag;
    else if (item->nodeType == deviceTreeItem::ReplaySensorNode)
        record.plotType = KineTMMime::kPlotReplaySensorDrag;
    else
        return nullptr;  // only sensor and finger rows are dragged
    record.sensorIndex = std::uint8_t(item->sensorIndex);
    record.reserved = 0xFF;
    record.nodeType = item->nodeType;
    record.deviceKind = item->deviceKind;
    record.deviceId = item->deviceId;
    record.setName(item->name);
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(KineTMMimeType), record.toBytes());
    return mime;
}

Qt::ItemFlags deviceTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const deviceTreeItem* item = getItem(index);
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if ((item->deviceKind == SuitPolicyLiveSuit && item->nodeType == deviceTreeItem::LiveSensorNode) ||
        (item->deviceKind == SuitPolicyReplay && item->nodeType == deviceTreeItem::ReplaySensorNode))
        f |= Qt::ItemIsDragEnabled;
    return f;
}

// ------------------------------------------------------------------ status

void deviceTreeModel::getDeviceStatus(const QString& deviceName, std::vector<UDPControlNodeInfo>& out) const
{
    QMutexLocker lock(&m_statusMutex);
    // The list is copied under the lock. For an unknown name the caller's vector stays as it was
    // passed in; it is not cleared.
    const auto it = m_deviceStatus.constFind(deviceName);
    if (it != m_deviceStatus.constEnd())
        out = it.value();
}

// The records in the signal are not used: updateStatus reads the current ones from the suits, so a
// skipped signal loses nothing as long as a later update runs.
void deviceTreeModel::onSensorStatusChanged(std::vector<MotionCaptureSuit::ZKR5SensorStatus>)
{
    const std::uint32_t now = m_services.nowMs ? m_services.nowMs() : std::uint32_t(std::uint64_t(qpcMilliseconds()));
    // Unsigned subtraction survives the wrap of the 32-bit millisecond count: last 0xFFFFFFF0 and
    // now 0x10 give 32.
    const std::uint32_t since = now - m_lastUpdateMs;
    // Signals that come while the timer runs leave it alone, so a steady stream cannot put the
    // update off. The extra millisecond takes the wait past the limit, which this test still
    // counts as too soon: with exactly the interval gone, the timer runs for 1 ms.
    if (since <= StatusIntervalMs) {
        // Too soon: the change is applied once the interval has passed (a suit that stops
        // reporting, unplugged, would otherwise keep its last rows).
        if (!m_trailingUpdate.isActive())
            m_trailingUpdate.start(int(StatusIntervalMs - since) + 1);
        return;
    }
    updateStatus();
}

// Stores one status record and returns whether a value differs from before, so that callers can
// announce only rows with news. Flags are compared after they are reduced to 0 or 1, so a raw flag
// going from 0 to 2 is no change.
bool deviceTreeModel::copyStatus(deviceTreeItem* row, const MotionCaptureSuit::ZKR5SensorStatus& status)
{
    const std::uint8_t online = status.online() == 1 ? 1 : 0;
    const std::uint8_t magState = status.magneticFlag() == 1 ? 1 : 0;
    const std::uint8_t battery = status.battery();
    const std::uint32_t firmware = status.statusWord();
    const std::uint16_t magValue = status.magneticValue();
    const bool changed = row->online != online || row->magState != magState || row->battery != battery ||
                         row->firmware != firmware || row->magValue != magValue;
    row->online = online;
    row->magState = magState;
    row->battery = battery;
    row->firmware = firmware;
    row->magValue = magValue;
    return changed;
}

void deviceTreeModel::announceRow(deviceTreeItem* row)
{
    const QModelIndex first = indexOf(row, 0);
    emit dataChanged(first, first.siblingAtColumn(ColumnCount - 1));
}

void deviceTreeModel::updateStatus()
{
    // This pass makes a pending trailing one needless; left running, it would repeat the work
    // shortly afterwards.
    m_trailingUpdate.stop();
    m_lastUpdateMs = m_services.nowMs ? m_services.nowMs() : std::uint32_t(std::uint64_t(qpcMilliseconds()));
    for (int i = 0; i < m_root->childCount(); ++i) {
        deviceTreeItem* suitRow = m_root->child(i);
        if (suitRow->deviceKind != SuitPolicyLiveSuit || !m_services.findSuit)
            continue;
        MotionCaptureSuit* suit = m_services.findSuit(suitRow->deviceId);
        if (!suit)
            continue;
        const std::vector<MotionCaptureSuit::ZKR5SensorStatus> status = suit->getSensorStatusVec();
        // Finger entries are read up to index 46 below. A shorter list would be read past its end,
        // so the suit's rows keep their last values.
        if (status.size() < std::size_t(MotionCaptureSuit::SensorPositionCount))
            continue;

        // This list, for getDeviceStatus, holds the body sensors only and evens out the magnetic
        // value: 0 or above 100 becomes 100, 45 stays 45. The rows keep the raw value, which
        // magneticText and magneticLevel sort out themselves.
        std::vector<UDPControlNodeInfo> info(BodySensorCount);
        for (int k = 0; k < BodySensorCount; ++k) {
            const auto& s = status[std::size_t(k)];
            info[std::size_t(k)].online = s.online() == 1 ? 1 : 0;
            info[std::size_t(k)].battery = s.battery();
            const int mag = s.magneticValue();
            info[std::size_t(k)].magValue = mag == 0 || mag > 100 ? 100 : mag;
        }
        {
            QMutexLocker lock(&m_statusMutex);
            m_deviceStatus[suitRow->name] = std::move(info);
        }

        const int property = suit->getSuitProperty();
        if (property == FullSuit) {
            // Suits are queued only while the timer is idle. Status passes go on during the wait,
            // and without this test each could add the same suit again and its command would be
            // sent as often.
            if (suit->getIsLeftSensorOnlineWhileGloveLinked() != 0 && !m_powerOffTimer.isActive())
                m_leftPowerOff.push_back(suit->getSuitNumber());
            if (suit->getIsRightSensorOnlineWhileGloveLinked() != 0 && !m_powerOffTimer.isActive())
                m_rightPowerOff.push_back(suit->getSuitNumber());
            if ((!m_leftPowerOff.empty() || !m_rightPowerOff.empty()) && !m_powerOffTimer.isActive())
                m_powerOffTimer.start(PowerOffDelayMs);
            const bool left = suit->getIsLeftGloveOnline();
            const bool right = suit->getIsRightGloveOnline();
            for (int k = 0; k < BodySensorCount && k < suitRow->childCount(); ++k) {
                deviceTreeItem* row = suitRow->child(k);
                bool changed = copyStatus(row, status[std::size_t(k)]);
                if (k == LeftHandSensor) {
                    row->gloveLinked = left;
                    row->leftGloveOnline = left;
                    // The glove flags are set without a comparison, so a hand row is announced on
                    // each pass even when its record stayed the same.
                    changed = true;
                } else if (k == RightHandSensor) {
                    row->gloveLinked = right;
                    row->rightGloveOnline = right;
                    changed = true;
                }
                if (changed)
                    announceRow(row);
            }
            const struct
            {
                int row;
                int firstEntry;
            } hands[] = {{RightHandSensor, FirstRightFinger}, {LeftHandSensor, FirstLeftFinger}};
            for (const auto& hand : hands) {
                deviceTreeItem* handRow = suitRow->child(hand.row);
                for (int m = 0; handRow && m < handRow->childCount() && m < FingersPerHand; ++m) {
                    deviceTreeItem* finger = handRow->child(m);
                    // Row m below a hand reads entry firstEntry + m: the third finger row of the
                    // right hand (m = 2) takes entry 34.
                    if (copyStatus(finger, status[std::size_t(hand.firstEntry + m)]))
                        announceRow(finger);
                }
            }
        } else if (property == HandsOnly) {
            // The hands sit on rows 0 and 1, which have no finger rows.
            for (int k = 0; k < 2 && k < suitRow->childCount(); ++k) {
                deviceTreeItem* row = suitRow->child(k);
                if (copyStatus(row, status[std::size_t(k)]))
                    announceRow(row);
            }
        }
    }
}

void deviceTreeModel::onAutoPowerOffSensorTimer()
{
    const QString left = QStringLiteral("{\"staname\":\"leftHand\",\"stacmd\":\"poweroff\"}");
    const QString right = QStringLiteral("{\"staname\":\"rightHand\",\"stacmd\":\"poweroff\"}");
    for (std::uint32_t suit : m_leftPowerOff)
        if (m_services.sendJson)
            m_services.sendJson(left, suit);
    m_leftPowerOff.clear();
    for (std::uint32_t suit : m_rightPowerOff)
        if (m_services.sendJson)
            m_services.sendJson(right, suit);
    m_rightPowerOff.clear();
    // The timer repeats until it is stopped. Stopping it also lets updateStatus queue suits again,
    // so a hand sensor still reported online gets another command after a further delay.
    m_powerOffTimer.stop();
}
