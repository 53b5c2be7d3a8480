#pragma once
// The kinematics tree of the selected actor (placeholder until its tree is built). It has no close
// signal. GUI thread only.

#include "actor/ActorTypes.h"
#include "docks/DockPanel.h"

#include <cstdint>

class KinematicsDock : public DockPanel
{
    Q_OBJECT
public:
    explicit KinematicsDock(QWidget* parent = nullptr);

public slots:
    void onCurrentActor(uint32_t suitNumber, QString name, SuitCreatePolity policy, int index, int colorIndex);
};
