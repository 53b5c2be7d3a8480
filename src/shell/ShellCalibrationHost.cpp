/*
 * Answers the calibration code from the actor list and the central view. Both are held as
 * QPointers, so after either widget is deleted the calls give an empty result, or do nothing,
 * instead of reaching freed memory.
 */
#include "shell/ShellCalibrationHost.h"

#include "actor/ActorItem.h"
#include "docks/ActorListDock.h"
#include "scene/MainView.h"
#include "shell/ShellScene.h"

ShellCalibrationHost::ShellCalibrationHost(ActorListDock* actorList, QWidget* centralView)
    : m_actorList(actorList), m_centralView(centralView)
{
}

QWeakPointer<ActorItem> ShellCalibrationHost::getActorItems(std::uint32_t suitNumber) const
{
    return m_actorList ? m_actorList->getActorItems(suitNumber) : QWeakPointer<ActorItem>();
}

QMap<std::uint32_t, QSharedPointer<ActorItem>> ShellCalibrationHost::getActorMap() const
{
    const auto* map = m_actorList ? m_actorList->getActorMap() : nullptr;
    // The caller gets its own copy of the map, though the actors in it are shared.
    return map ? *map : QMap<std::uint32_t, QSharedPointer<ActorItem>>();
}

int ShellCalibrationHost::viewMode() const
{
    const auto* view = qobject_cast<const MainView*>(m_centralView.data());
    return view ? view->getMode() : 0;
}

void ShellCalibrationHost::switchToLive()
{
    if (m_centralView)
        switchSceneToLive(m_centralView);
}
