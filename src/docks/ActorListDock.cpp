// The actor list's registry, discovery and take rows.
#include "docks/ActorListDock.h"

#include "ui_ActorListDock.h"

#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "actor/ActorSepMgr.h"
#include "actor/ModelConnection.h"
#include "actor/PoseFrameSink.h"
#include "core/ConfigReadWrite.h"
#include "core/GlobalContext.h"
#include "core/tables/ActorColors.h"
#include "core/tables/ResourcePaths.h"
#include "devices/net/SuitConfigRecord.h"
#include "devices/net/llnet.h"
#include "devices/net/llnetcardmonitor.h"
#include "devices/net/w9SuitMgr.h"
#include "docks/AnimationManagerDock.h"
#include "docks/HelpPages.h"
#include "docks/miniavata.h"
#include "solver/BodyPoseSolver.h"
#include "takes/TakeRecords.h"
#include "widgets/QTreeViewCustom.h"
#include "widgets/deviceTreeModel.h"
#include "widgets/deviceinfowidget.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QSplitter>
#include <QThread>
#include <QUrl>

#include <cstdio>

// The registry's share of one live suit. The destructor and the unique_ptr members need this type
// complete, so it is defined in this source file, ahead of the code that creates or drops entries.
struct ActorListDock::LiveEntry
{
    // A counted reference, so the raw pointer handed out by liveActor() stays good until
    // releaseActors() clears the registry.
    osg::ref_ptr<ActorModel> actor;
    // Empty until wireReceiver() stores the receiver's connection here. Disconnecting an empty one
    // does nothing, so an entry that was not wired can be released the same way.
    QMetaObject::Connection frames;
};

namespace {
// Appends 62 (hex 3E) as the low byte and prints eight upper-case hex digits: suit 0x1234 gives
// 0x12343E, shown as "0012343E". The product is 32 bits wide, so the top byte of a larger suit
// number drops out.
QString suitIdText(std::uint32_t suitNumber)
{
    return QStringLiteral("%1").arg(suitNumber * 256u + 62u, 8, 16, QLatin1Char('0')).toUpper();
}

// Makes an index usable in actorColorTable: a row or record without a colour (-1) falls back to
// the first entry.
int colorOrZero(int index)
{
    return isActorColorIndex(index) ? index : 0;
}

// The identification colour a take stored as red, green and blue; -1 when it is none of them.
int colorIndexOf(int r, int g, int b)
{
    // All three components must match exactly; the lowest index wins if two entries were equal.
    for (int i = 0; i < ActorColorCount; ++i) {
        const ActorColorEntry& c = actorColorTable[std::size_t(i)];
        if (c[0] == r && c[1] == g && c[2] == b)
            return i;
    }
    return -1;
}

// Flushes after each message so the text appears at once even when stdout is buffered.
void trace(const QByteArray& line)
{
    std::fputs(line.constData(), stdout);
    std::fflush(stdout);
}
}  // namespace

ActorListDock::ActorListDock(QWidget* mainWindow)
    : QDockWidgetHelp(mainWindow != nullptr, nullptr),
      ui(std::make_unique<Ui::ActorListDock>()),
      m_template(resourcePath(QStringLiteral("/Resources/Templates/stdBipedModel.mcc")))
{
    // Queued signals that carry these argument types can be delivered only when the types are
    // registered under the names used in the signatures.
    qRegisterMetaType<SuitCreatePolity>("SuitCreatePolity");
    qRegisterMetaType<uint32_t>("uint32_t");
    // The rule is read from the configuration anew for each name, so a changed setting holds from
    // the next suit on.
    m_nameRule = [] { return ConfigReadWrite().getLiveSuitNameRule(); };
    m_clock.sleepMs = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
    // The timer sits behind a shared pointer so that copies of this function share one start time.
    // It starts at the first call, so readings are relative to that call and not to the time of
    // day.
    m_clock.nowMs = [timer = std::make_shared<QElapsedTimer>()] {
        if (!timer->isValid())
            timer->start();
        return timer->elapsed();
    };
    setHelpShown(helpPageUrl(QStringLiteral("devicelist.md")).isValid());
    // treeModel is null until the view is built, so this has to come before the locator and
    // services are set on it.
    buildView();
    // This and the services below capture the dock and look at m_routers and m_receiver when they
    // are called. A later setNetwork() therefore takes effect without setting them again, and once
    // the network is let go they answer with neutral values: false, null, -1, 0 or an empty text.
    treeModel->setRouterLocator([this](std::uint32_t suit, int* card, int* inCard) {
        return m_routers.findRouterOfSuit && m_routers.findRouterOfSuit(suit, card, inCard);
    });
    deviceTreeModel::Services services;
    services.findSuit = [this](std::uint32_t suit) { return m_receiver ? m_receiver->findSuit(suit) : nullptr; };
    services.sendJson = [this](const QString& json, std::uint32_t suit) {
        if (m_routers.sendJson)
            m_routers.sendJson(json, suit);
    };
    services.cardType = [this](int card) { return m_routers.cardType ? m_routers.cardType(card) : -1; };
    services.hasActor = [this](std::uint32_t suit) { return getActorModel(suit).valid(); };
    services.trackerMode = [this](std::uint32_t suit) {
        const osg::ref_ptr<ActorModel> actor = getActorModel(suit);
        return actor.valid() && actor->getCaptureMode() == 2;
    };
    services.trackerConnected = [this](std::uint32_t suit) {
        return m_receiver && m_receiver->isSuitTrackerConnected(suit);
    };
    services.trackerBattery = [this](std::uint32_t suit) {
        return m_receiver ? m_receiver->getSuitTrackerBattery(suit) : 0u;
    };
    services.trackerVersion = [this](std::uint32_t suit) {
        return m_receiver ? m_receiver->getSuitTrackerVersion(suit) : QString();
    };
    // Cut to 32 bits, so the value wraps after about 49.7 days.
    services.nowMs = [this] { return std::uint32_t(nowMs()); };
    treeModel->setServices(std::move(services));
    connect(&autoTestTimer, &QTimer::timeout, this, &ActorListDock::onAutoTestTimer);
    connect(&m_contiTimer, &QTimer::timeout, this, &ActorListDock::onTestContiTrans);
    connect(&searchTimer, &QTimer::timeout, this, &ActorListDock::onUpdateSearchedKD3440);
    // The timer may run before the network is set: the search returns at once while it has no
    // router access.
    searchTimer.start(searchPeriodMs);
    GlobalContext* context = GlobalContext::instance();
    m_suitMgr = context->getW9SuitMgr();
    m_usb = context->getZkusb();
    // Loaded before a suit can be added, because names, colours and automatic connection are
    // looked up in the manager. A manager given later through setSuitManager() is not loaded by
    // the dock.
    if (m_suitMgr)
        m_suitMgr->loadSuitFile();
}

ActorListDock::~ActorListDock()
{
    searchTimer.stop();
    autoTestTimer.stop();
    m_contiTimer.stop();
    releaseActors();
}

// The functions keep the plain monitor pointer, so the monitor must outlive them: until
// releaseActors(), or until another call replaces them. Without a monitor the router access is
// emptied, which idles discovery, while the receiver is still taken.
void ActorListDock::setNetwork(llnet* receiver, llnetcardmonitor* monitor)
{
    m_receiver = receiver;
    if (!monitor) {
        m_routers = {};
        return;
    }
    m_routers.searchedRouters = [monitor](std::map<std::uint32_t, RemoteKD3440_TypeDef>& out) {
        return monitor->getSearchedRouters(out);
    };
    m_routers.findRouterOfSuit = [monitor](std::uint32_t suit, int* card, int* inCard) {
        return monitor->findRouterOfSuit(suit, card, inCard);
    };
    m_routers.routerInfo = [monitor](int card, int inCard, RemoteKD3440_TypeDef* out) {
        return monitor->getRouterInfo(card, inCard, out);
    };
    m_routers.sendJson = [monitor](const QString& json, std::uint32_t suit) { monitor->sendJson(json, suit, 255); };
    m_routers.cardType = [monitor](int card) { return monitor->getCardType(card); };
}

// A valid stored name comes first, then the naming rule, with 1 when no rule is set. For suit 1
// with no live row before it (id 1 x 256 + 62 = 0x13E), rule 0 gives "Actor1", rule 1 "Actor
// SN-0000013E" and rule 2 "Actor1 SN-0000013E". Another rule number gives an empty name.
QString ActorListDock::liveActorName(int liveRowsBefore, std::uint32_t suitNumber) const
{
    // The name the user gave the suit's actor; one edited into the file by hand that could not be
    // given in the list is not taken.
    SuitConfigRecord record;
    if (m_suitMgr && m_suitMgr->getSuitConfig(suitNumber, &record) && checkActorName(record.actorName).isEmpty())
        return record.actorName;
    const QString hex = suitIdText(suitNumber);
    switch (m_nameRule ? m_nameRule() : 1) {
    case 0: return QStringLiteral("Actor") + QString::number(liveRowsBefore + 1);
    case 1: return QStringLiteral("Actor") + QStringLiteral(" SN-") + hex;
    case 2: return QStringLiteral("Actor") + QString::number(liveRowsBefore + 1) + QStringLiteral(" SN-") + hex;
    default: return QString();
    }
}

// Null is not a sign of failure: router, take and USB rows are added and still return null, since
// they have no live item.
ActorItem* ActorListDock::AddSuit(std::uint32_t suitNumber, QString name, SuitCreatePolity kind)
{
    // This holds for every kind, so without the template file no row is added at all, not even for
    // a router or a take.
    if (!QFileInfo::exists(m_template))
        return nullptr;
    switch (kind) {
    case SuitPolicyRouter:
        treeModel->addDevice(suitNumber, tr("未连接设备 SN-%1").arg(suitIdText(suitNumber)), kind);
        return nullptr;
    case SuitPolicyLiveSuit:
        return addLiveSuit(suitNumber);
    case SuitPolicyReplay: {
        // Counted before the row is added, so it is the new take's zero-based place among the
        // takes.
        const int r = treeModel->countReplaySuits();
        const QModelIndex row = treeModel->addDevice(suitNumber, name, kind);
        int color = -1;
        if (auto* takes = GlobalContext::instance()->getAnimationManagerDock()) {
            // The take stores a colour value, not an index. When it matches no table entry, the
            // row keeps the colour the model gave it and the signal below carries 0.
            const TakeSuitInfo info = takes->getAnimationDetail(takes->findTakePath(name)).suitInfo;
            const int stored = colorIndexOf(info.colorRed, info.colorGreen, info.colorBlue);
            if (isActorColorIndex(stored)) {
                color = stored;
                treeModel->getItem(row)->setColorIndex(color);
            }
        }
        emit suitSelectedReplay(1, name, SuitPolicyReplay, r, colorOrZero(color));
        return nullptr;
    }
    case SuitPolicyUsbSensor:
        if (treeModel->countUsbSensors() >= 1)
            return nullptr;
        treeModel->addDevice(suitNumber, QStringLiteral("USB ") + tr("传感器"), kind);
        return nullptr;
    default:
        trace("not all control paths return a value");
        return nullptr;
    }
}

// Builds the actor and its connection, wires them, registers the item and only then adds and
// selects the row. Whatever reacts to the new row can thus already find the actor. The frame
// signal is connected later, by wireReceiver().
ActorItem* ActorListDock::addLiveSuit(std::uint32_t suitNumber)
{
    // A suit announced again keeps its row, item and actor: frames may still be on their way to them.
    if (suitItemMap.contains(suitNumber))
        return nullptr;
    // Counted before this suit has a row, so the first suit gets 0. The same number decides its
    // default name, its ordinal, its place on the floor and its default colour.
    const int n = treeModel->countLiveSuits();
    const QString actorName = liveActorName(n, suitNumber);

    QSharedPointer<ModelConnection> connection(new ModelConnection(nullptr));
    connection->load(m_template);
    connection->setSuitNumber(suitNumber);
    ActorCreateInfo info;
    info.name = actorName;
    info.suitNumber = suitNumber;
    info.policy = SuitPolicyLiveSuit;
    info.live = suitNumber != 0;
    info.ordinal = n;
    info.reserved = -1;
    auto entry = std::make_unique<LiveEntry>();
    entry->actor = new ActorModel(info);
    ActorModel* actor = entry->actor.get();
    // The actor stands at its own place on the floor from its first pose on: its pose steps begin
    // now (the pose stream and the recorder take them once it is wired), long before its
    // calibration panel is bound and puts it at the same place.
    if (BodyPoseSolver* solver = actor->getBodySolver()) {
        const osg::Vec3f place = ActorSepMgr().getActorOffset(n);
        solver->setOriginOffset(place.x(), place.y(), place.z());
    }
    // The link is set in both directions. getActorModel() reaches the actor through the
    // connection, and releaseActors() detaches the actor from it again.
    connection->setActorModel(entry->actor);
    actor->setModelConnection(connection);
    if (m_receiver && !actor->getSuitObject())
        actor->setSuitObject(m_receiver->findSuit(suitNumber));
    // Until the user calibrates, the sensors are taken to sit as the segments do.
    actor->markSensorLayoutValid();
    actor->setupSensorChannels(connection);
    actor->setCalibrated();
    connection->setMode(2);
    // The actor has its colour before it is wired: the stream may send its first frame at once and
    // takes the colour the actor has then. A stored colour holds; a new suit takes its place's.
    int stored = -1;
    bool found = false;
    if (m_suitMgr)
        m_suitMgr->getColorIndex(suitNumber, &stored, &found);
    // With no stored colour the third suit (n = 2) takes index 2. A count or stored value outside
    // the table gives 0.
    actor->setColorIndex(colorOrZero(found ? stored : n));
    // The suit is not in suitItemMap yet, so getActorModel() and getActorItems() still find
    // nothing for it while the wiring runs; the wiring has to use its two arguments.
    if (m_wiring)
        m_wiring(actor, connection);

    QSharedPointer<ActorItem> item(new ActorItem(nullptr, suitNumber, SuitPolicyLiveSuit, actorName));
    int card = -1, inCard = -1;
    if (m_routers.findRouterOfSuit && m_routers.findRouterOfSuit(suitNumber, &card, &inCard))
        item->setNetIndexes(card, inCard);
    else
        trace(QByteArray("ActorListDock::AddSuit:Not find suit:") +
              QByteArray::number(suitNumber, 16).rightJustified(8, '0') + "\r\n");
    item->setModelConnection(connection);
    // From here on the map keeps the item alive; the pointer returned at the end is a plain one,
    // good until releaseActors().
    suitItemMap.insert(suitNumber, item);
    // Moving the entry leaves the actor where it is, so the plain pointer taken above stays valid.
    m_live[suitNumber] = std::move(entry);

    const QModelIndex row = treeModel->addDevice(suitNumber, actorName, SuitPolicyLiveSuit);
    deviceTreeItem* node = treeModel->getItem(row);
    if (found)
        node->setColorIndex(stored);
    // The colour is read back from the row, because a suit without a stored colour has the one the
    // model gave it. That may differ from the provisional colour set before wiring, which is why
    // the actor is coloured again below.
    const int c = colorOrZero(node->colorIndex);
    const ActorColorEntry& rgb = actorColorTable[std::size_t(c)];
    SuitConfigRecord record;
    // Only a suit without a record gets a fresh one, so a stored name, colour or automatic
    // connection is not overwritten. The record takes the final row colour, and the same suit then
    // finds it when it looks up its settings.
    if (m_suitMgr && !m_suitMgr->getSuitConfig(suitNumber, &record)) {
        SuitConfigRecord fresh;
        fresh.suitNumber = suitNumber;
        fresh.suitId = suitNumber * 256u + 62u;
        fresh.colorIndex = c;
        fresh.colorRGB = {rgb[0], rgb[1], rgb[2]};
        fresh.autoConnect = false;
        fresh.gloveSameConfig = false;
        m_suitMgr->setSuitConfig(fresh);
    }
    treeView->setCurrentIndex(row);
    treeView->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    treeView->expand(row);

    applyActorColour(*actor, c);
    emit suitSelectedLive(suitNumber, actorName, SuitPolicyLiveSuit, node->liveIndex, c);
    emit liveActorAdded(suitNumber);
    return item.data();
}

// The index is used on the table unchecked, so callers must pass one that is in range, as
// colorOrZero() gives. The callback and the stream sink are optional.
void ActorListDock::applyActorColour(ActorModel& actor, int colourIndex)
{
    const ActorColorEntry& rgb = actorColorTable[std::size_t(colourIndex)];
    actor.setColorIndex(colourIndex);
    actor.refreshNameColor();
    if (ActorModelCallback* callback = actor.getCallback())
        callback->setActorColor(rgb[0], rgb[1], rgb[2]);
    // The stream identity was taken when the actor was wired, before it had its colour.
    if (const std::shared_ptr<PoseFrameSink> sink = actor.getPoseFrameSink())
        sink->setColorIndex(colourIndex);
}

void ActorListDock::wireReceiver(std::uint32_t suitNumber, ActorItem* item)
{
    bool found = false;
    MotionCaptureSuit* suit = m_receiver ? m_receiver->findSuit(suitNumber, &found) : nullptr;
    if (m_receiver) {
        const auto it = m_live.find(suitNumber);
        // The signal belongs to the receiver and not to one suit, so each connected item is called
        // for each emission, whichever suit sent it. The direct connection runs the slot in the
        // emitting thread without queueing, so an item must not be destroyed while that thread can
        // still emit.
        QMetaObject::Connection frames = connect(m_receiver, &llnet::newDataVecfromSuit, item,
                                                 &ActorItem::onNewNetDataVec, Qt::DirectConnection);
        // Kept so that releaseActors() can cut the frames before it takes the actor apart.
        if (it != m_live.end())
            it->second->frames = frames;
        trace("Connect g_llNetThread with rootItem\r\n");
    }
    // The default connection type is used here: a status change emitted by another thread is
    // queued to the model's thread, so the tree is not changed from outside it.
    if (found && suit)
        connect(suit, &MotionCaptureSuit::sensorStatusChanged, treeModel, &deviceTreeModel::onSensorStatusChanged);
    else
        trace(QByteArray("Suit :0x") + QByteArray::number(suitNumber, 16).rightJustified(8, '0') + " not exist\r\n");
}

void ActorListDock::onNewSuitCreated(MotionCaptureSuit_Property, uint32_t snNo3E, SuitCreatePolity policy)
{
    ActorItem* item = AddSuit(snNo3E, QString(), policy);
    // AddSuit() gives null for a suit that is already listed, which keeps a repeated announcement
    // from connecting the frames a second time.
    if (policy == SuitPolicyLiveSuit && item)
        wireReceiver(snNo3E, item);
}

void ActorListDock::onNewKD3410USBSensorCreated(uint32_t serialNum)
{
    AddSuit(serialNum, QStringLiteral("KD3410"), SuitPolicyUsbSensor);
    trace(QByteArray("onNewKD3450CUSBSensorCreated:0x") + QByteArray::number(serialNum, 16).rightJustified(8, '0') +
          "\r\n");
}

bool ActorListDock::storedAutoConnect(std::uint32_t suitNumber) const
{
    SuitConfigRecord record;
    // The order matters: the record is read only after the manager has filled it. A suit without a
    // record is not connected automatically.
    return m_suitMgr && m_suitMgr->getSuitConfig(suitNumber, &record) && record.autoConnect;
}

// Runs on the search timer. It adds a row or a live suit for each router not yet listed, then lets
// the model drop the router rows that were not found this time.
void ActorListDock::onUpdateSearchedKD3440()
{
    if (!m_routers.searchedRouters)
        return;
    // No router found at all is every listed router lost: the last one goes as any other would.
    std::map<std::uint32_t, RemoteKD3440_TypeDef> routers;
    if (!m_routers.searchedRouters(routers))
        routers.clear();
    std::vector<std::uint32_t> found;
    for (const auto& entry : routers) {
        // Noted before the check for listed routers, because a router that already has a row must
        // still count as found or its row would be removed below.
        found.push_back(entry.first);
        if (treeModel->containsDevice(entry.first))
            continue;
        if (m_autoConnect || storedAutoConnect(entry.first))
            onNewSuitCreated(FullSuit, entry.first, SuitPolicyLiveSuit);
        else
            onNewSuitCreated(FullSuit, entry.first, SuitPolicyRouter);
    }
    deviceTreeItem* root = treeModel->rootItem();
    // Visits the top-level rows and their direct children; rows nested deeper are not reached.
    auto each = [&](const std::function<void(deviceTreeItem*, const QModelIndex&)>& visit) {
        for (int i = 0; i < root->childCount(); ++i) {
            deviceTreeItem* top = root->child(i);
            const QModelIndex topIndex = treeModel->index(i, 0);
            visit(top, topIndex);
            for (int j = 0; j < top->childCount(); ++j)
                visit(top->child(j), treeModel->index(j, 0, topIndex));
        }
    };
    // Saved before rows can go, and kept in the node instead of by position: when row 1 is
    // removed, the old row 2 becomes row 1 and still carries its own state. It is written back
    // only if something was removed.
    each([&](deviceTreeItem* node, const QModelIndex& index) { node->expanded = treeView->isExpanded(index); });
    if (treeModel->removeLostRouters(found))
        each([&](deviceTreeItem* node, const QModelIndex& index) { treeView->setExpanded(index, node->expanded); });
}

void ActorListDock::onConnectNewFindSuit()
{
    deviceTreeItem* node = currentItem();
    // Only a router row becomes a live suit: a sensor, suit or take row would make a phantom one.
    if (!node || node->deviceKind != SuitPolicyRouter || !node->isTopLevel())
        return;
    // Copied now, because the node goes with its row and must not be used after removeItem().
    const std::uint32_t id = node->deviceId;
    trace(QByteArray("Request connect:") + QByteArray::number(id, 16).rightJustified(8, '0') + "\r\n");
    // The row goes without a neighbour becoming current (and selected) on the way.
    const QPersistentModelIndex row(treeView->currentIndex());
    // Clearing the selection model also clears the current index, so the row had to be remembered
    // first; the persistent index stays valid through this.
    treeView->selectionModel()->clear();
    treeModel->removeItem(row);
    // Comes after the removal so that the same id is not listed as a router and as a live suit at
    // once.
    onNewSuitCreated(FullSuit, id, SuitPolicyLiveSuit);
}

// Replaces the whole set of take rows with the given names; the other rows stay where they are.
void ActorListDock::onUpdateReplayFile(std::vector<QString> files)
{
    deviceTreeItem* root = treeModel->rootItem();
    // The counter moves on only past a row that stays, since a removal pulls the next row into the
    // same place. With a live suit and two takes, both takes are removed at i = 1, and then the
    // loop ends.
    for (int i = 0; i < root->childCount();) {
        if (root->child(i)->deviceKind == SuitPolicyReplay)
            treeModel->removeRows(i, 1);
        else
            ++i;
    }
    // All takes share suit number 1, so they are told apart by name. Each one also emits
    // suitSelectedReplay as it is added, so the last name in the list is announced last.
    for (const QString& name : files)
        AddSuit(1, name, SuitPolicyReplay);
}

void ActorListDock::slotSelectedActorToCal(QString actorName, int calType)
{
    deviceTreeItem* root = treeModel->rootItem();
    for (int i = 0; i < root->childCount(); ++i) {
        const deviceTreeItem* row = root->child(i);
        // Matched by exact name among live rows, first match first; a take of the same name is
        // passed over.
        if (row->deviceKind == SuitPolicyLiveSuit && row->getName() == actorName) {
            emit suitSelectedToCal(row->deviceId, row->getName(), calType, row->deviceKind);
            return;
        }
    }
    qInfo("calibration request for an unknown actor dropped: %s", qUtf8Printable(actorName));
}

int ActorListDock::liveColorIndex(std::uint32_t suitNumber) const
{
    deviceTreeItem* root = treeModel->rootItem();
    for (int i = 0; i < root->childCount(); ++i) {
        const deviceTreeItem* row = root->child(i);
        if (row->deviceKind == SuitPolicyLiveSuit && row->deviceId == suitNumber)
            return colorOrZero(row->colorIndex);
    }
    return 0;
}

bool ActorListDock::hasLiveActorNamed(const QString& name) const
{
    deviceTreeItem* root = treeModel->rootItem();
    for (int i = 0; i < root->childCount(); ++i) {
        const deviceTreeItem* row = root->child(i);
        if (row->deviceKind == SuitPolicyLiveSuit && row->getName() == name)
            return true;
    }
    return false;
}

void ActorListDock::slotDeviceCount(uint32_t, uint32_t, uint32_t, uint32_t) {}

void ActorListDock::GetDeviceStatus(QString deviceName, std::vector<UDPControlNodeInfo>& out)
{
    treeModel->getDeviceStatus(deviceName, out);
}

// The result does not keep the item alive, so a caller must turn it into a strong reference and
// check it before use.
QWeakPointer<ActorItem> ActorListDock::getActorItems(std::uint32_t suitNumber) const
{
    const auto it = suitItemMap.constFind(suitNumber);
    return it == suitItemMap.constEnd() ? QWeakPointer<ActorItem>() : it.value().toWeakRef();
}

osg::ref_ptr<ActorModel> ActorListDock::getActorModel(std::uint32_t suitNumber) const
{
    const auto it = suitItemMap.constFind(suitNumber);
    if (it == suitItemMap.constEnd())
        return nullptr;
    // The strong reference holds the connection while the actor is read from it. The counted
    // result then keeps the actor alive for the caller, even if the registry is released
    // meanwhile.
    QSharedPointer<ModelConnection> connection = it.value()->getModelConnections().toStrongRef();
    return connection ? connection->getActorModel() : nullptr;
}

ActorModel* ActorListDock::liveActor(std::uint32_t suitNumber) const
{
    const auto it = m_live.find(suitNumber);
    return it == m_live.end() ? nullptr : it->second->actor.get();
}

std::vector<std::uint32_t> ActorListDock::liveSuits() const
{
    std::vector<std::uint32_t> suits;
    // Numbers come out in ascending order, the order of the map, and not in the order the suits
    // were connected.
    for (const auto& entry : m_live)
        suits.push_back(entry.first);
    return suits;
}

// Frames are cut first, then each actor is taken apart, and the registry is emptied last. Rows in
// the tree are not touched, so liveColorIndex() and hasLiveActorNamed() still answer from them. A
// second call, such as the destructor's, finds empty maps and changes nothing more.
void ActorListDock::releaseActors()
{
    // Discovery and the commands end with the network they use.
    searchTimer.stop();
    autoTestTimer.stop();
    m_contiTimer.stop();
    m_routers = {};
    m_receiver = nullptr;
    for (auto& [suit, entry] : m_live) {
        disconnect(entry->frames);
        entry->actor->setSuitObject(nullptr);
        entry->actor->setPoseFrameSink(nullptr);
        entry->actor->removeFromScene();
        entry->actor->detachConnection();
    }
    m_live.clear();
    suitItemMap.clear();
}

void ActorListDock::closeEvent(QCloseEvent* event)
{
    // Sent before the base class handles the event, so listeners hear of the request whatever the
    // base class decides.
    emit sigActorListDockClose();
    QDockWidgetHelp::closeEvent(event);
}

QString ActorListDock::helpAddress() const
{
    return helpPageUrl(QStringLiteral("devicelist.md")).toString();
}

void ActorListDock::onClickHelp()
{
    openHelpPage(QStringLiteral("devicelist.md"));
}

void ActorListDock::sleepMs(int ms)
{
    // Without a sleep function the wait is skipped, which lets a replaced clock run the commands
    // without blocking.
    if (m_clock.sleepMs)
        m_clock.sleepMs(ms);
}

qint64 ActorListDock::nowMs() const
{
    return m_clock.nowMs ? m_clock.nowMs() : 0;
}
