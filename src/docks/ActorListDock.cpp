#include "docks/ActorListDock.h"

#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/ModelConnection.h"
#include "devices/net/llnet.h"
#include "devices/net/llnetcardmonitor.h"

struct ActorListDock::LiveEntry
{
    osg::ref_ptr<ActorModel> actor;
    QSharedPointer<ModelConnection> connection;
    QSharedPointer<ActorItem> item;
    QMetaObject::Connection frames;
};

ActorListDock::ActorListDock(QWidget* parent)
    : DockPanel(QStringLiteral("ActorListDock"), tr("设备列表"), parent),
      m_template(QStringLiteral("./Resources/Templates/stdBipedModel.mcc"))
{
}

ActorListDock::~ActorListDock()
{
    releaseActors();
}

void ActorListDock::setNetwork(llnet* receiver, llnetcardmonitor* monitor)
{
    m_receiver = receiver;
    if (m_monitor)
        disconnect(m_monitor, nullptr, this, nullptr);
    m_monitor = monitor;
    if (m_monitor)
        connect(m_monitor, &llnetcardmonitor::sigRouterListChanged, this, &ActorListDock::onRouterListChanged);
}

void ActorListDock::onRouterListChanged()
{
    if (!m_monitor)
        return;
    std::map<std::uint32_t, RemoteKD3440_TypeDef> routers;
    m_monitor->getSearchedRouters(routers);
    for (const auto& entry : routers)
        addLiveSuit(entry.first);
}

ActorModel* ActorListDock::addLiveSuit(uint32_t suitNumber)
{
    if (suitNumber == 0)
        return nullptr;
    if (ActorModel* existing = liveActor(suitNumber))
        return existing;
    auto entry = std::make_unique<LiveEntry>();
    entry->connection.reset(new ModelConnection);
    if (!entry->connection->load(m_template))
        return nullptr;
    entry->connection->setSuitNumber(suitNumber);
    ActorCreateInfo info;
    info.name = QStringLiteral("Actor %1").arg(suitNumber, 0, 16).toUpper();
    info.suitNumber = suitNumber;
    info.policy = SuitPolicyLiveSuit;
    info.live = true;
    entry->actor = new ActorModel(info);
    entry->actor->setColorIndex(int(m_live.size() % 23));
    entry->connection->setActorModel(entry->actor);
    entry->actor->setModelConnection(entry->connection);
    SuitCreatePolity policy = SuitPolicyLiveSuit;
    entry->item.reset(new ActorItem(nullptr, suitNumber, policy, info.name));
    entry->item->setModelConnection(entry->connection);
    if (m_receiver && !entry->actor->getSuitObject())
        entry->actor->setSuitObject(m_receiver->findSuit(suitNumber));
    // Until the user calibrates, the sensors are taken to sit as the segments do.
    entry->actor->markSensorLayoutValid();
    entry->actor->setupSensorChannels(entry->connection);
    entry->actor->setCalibrated();
    entry->connection->setMode(2);
    if (m_wiring)
        m_wiring(entry->actor.get(), entry->connection);
    if (m_receiver)
        entry->frames = connect(m_receiver, &llnet::newDataVecfromSuit, entry->item.get(), &ActorItem::onNewNetDataVec,
                                Qt::DirectConnection);
    ActorModel* actor = entry->actor.get();
    m_live.emplace(suitNumber, std::move(entry));
    emit liveActorAdded(suitNumber);
    if (m_live.size() == 1)
        emit suitSelectedLive(suitNumber, info.name, SuitPolicyLiveSuit, 0, actor->getColorIndex());
    return actor;
}

ActorModel* ActorListDock::liveActor(uint32_t suitNumber) const
{
    const auto it = m_live.find(suitNumber);
    return it == m_live.end() ? nullptr : it->second->actor.get();
}

QWeakPointer<ActorItem> ActorListDock::getActorItems(uint32_t suitNumber) const
{
    const auto it = m_live.find(suitNumber);
    return it == m_live.end() ? QWeakPointer<ActorItem>() : it->second->item.toWeakRef();
}

osg::ref_ptr<ActorModel> ActorListDock::getActorModel(uint32_t suitNumber) const
{
    return liveActor(suitNumber);
}

std::vector<uint32_t> ActorListDock::liveSuits() const
{
    std::vector<uint32_t> suits;
    for (const auto& entry : m_live)
        suits.push_back(entry.first);
    return suits;
}

void ActorListDock::releaseActors()
{
    for (auto& [suit, entry] : m_live) {
        disconnect(entry->frames);
        entry->actor->setSuitObject(nullptr);
        entry->actor->setPoseFrameSink(nullptr);
        entry->actor->removeFromScene();
        entry->actor->detachConnection();
    }
    m_live.clear();
}

void ActorListDock::slotSelectedActorToCal(QString, int) {}

void ActorListDock::onUpdateReplayFile(std::vector<QString>) {}

bool ActorListDock::onSetFollowCurModel(bool on)
{
    if (m_live.empty())
        return false;
    m_live.begin()->second->actor->setFollowCurModel(on);
    return true;
}
