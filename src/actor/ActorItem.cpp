/*
 * Passes sensor frames from the network and USB slots to the actor's ModelConnection, one at a
 * time and in the order received. Without a connection the frames are dropped. The two network
 * slots also time this hand-off in the shared latency record, while the USB slot does not.
 */
#include "actor/ActorItem.h"

#include "actor/ActorModel.h"
#include "actor/ModelConnection.h"
#include "core/tables/StartupGlobals.h"

ActorItem::ActorItem(QObject* parent, std::uint32_t suitNumber, const SuitCreatePolity& policy, const QString& name)
    : QObject(parent), m_suitNumber(suitNumber), m_name(name), m_status(tr("未校准")), m_policy(policy)
{
    // Qt needs these types registered by name before a queued signal can carry them.
    registerSensorFrameMetaTypes();
    qRegisterMetaType<SuitCreatePolity>("SuitCreatePolity");
}

void ActorItem::setNetIndexes(int card, int router)
{
    m_cardIndex = card;
    m_routerIndex = router;
}

void ActorItem::setFollowCurModel(bool follow)
{
    if (!m_connection)
        return;
    // The ref_ptr keeps the actor alive during the call; a connection without an actor is skipped.
    if (osg::ref_ptr<ActorModel> actor = m_connection->getActorModel())
        actor->setFollowCurModel(follow);
}

void ActorItem::onNewNetDataVec(const std::vector<SensorFrame>& frames)
{
    LatencyTimerRecord.handOffBegin.setStartTick();
    if (m_connection) {
        for (const SensorFrame& f : frames)
            m_connection->onSensorFrame(f);
    }
    markLatencyEnd(LatencyTimerRecord.handOffBegin, LatencyTimerRecord.handOffEnd, LatencyTimerRecord.handOffUs,
                   LatencyTimerRecord.handOffMs);
}

void ActorItem::onNewNetData(const SensorFrame& frame)
{
    LatencyTimerRecord.handOffBegin.setStartTick();
    if (m_connection)
        m_connection->onSensorFrame(frame);
    markLatencyEnd(LatencyTimerRecord.handOffBegin, LatencyTimerRecord.handOffEnd, LatencyTimerRecord.handOffUs,
                   LatencyTimerRecord.handOffMs);
}

void ActorItem::onNewUsbData(const SensorFrame& frame)
{
    if (m_connection)
        m_connection->onSensorFrame(frame);
}
