#pragma once
// The application as the calibration panels and the magnetic calibration guide see it: the actor
// list's items, the central view's mode and its switch back to live. The rest (recorder, replay,
// trackers) is the base host's, through the application context. The window installs one while
// it lives and takes it out before the actor list goes.
// GUI thread only.

#include "calibration/CalibrationHost.h"

#include <QPointer>
#include <QWidget>

class ActorListDock;

class ShellCalibrationHost : public CalibrationHost
{
public:
    ShellCalibrationHost(ActorListDock* actorList, QWidget* centralView);

    QWeakPointer<ActorItem> getActorItems(std::uint32_t suitNumber) const override;
    QMap<std::uint32_t, QSharedPointer<ActorItem>> getActorMap() const override;
    int viewMode() const override;
    void switchToLive() override;

private:
    QPointer<ActorListDock> m_actorList;
    QPointer<QWidget> m_centralView;
};
