/*
 * Names the dock, titles it and ignores changes of actor.
 */
#include "docks/k2glovedock.h"

k2glovedock::k2glovedock(QWidget* parent) : DockPanel(QStringLiteral("k2glovedock"), tr("日志"), parent) {}

void k2glovedock::onCurrentActor(uint32_t, QString, SuitCreatePolity, int, int) {}
