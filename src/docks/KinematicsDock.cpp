#include "docks/KinematicsDock.h"

KinematicsDock::KinematicsDock(QWidget* parent) : DockPanel(QStringLiteral("KinematicsDock"), tr("运动学"), parent) {}

void KinematicsDock::onCurrentActor(uint32_t, QString, SuitCreatePolity, int, int) {}
