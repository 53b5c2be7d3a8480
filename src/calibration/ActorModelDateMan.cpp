/*
 * Gives each new non-zero skeleton id an identity quaternion, leaving the passed one unused, and
 * wires a repeating timer to a check slot that is empty so far.
 */
#include "calibration/ActorModelDateMan.h"

#include <QDateTime>

ActorModelDateMan::ActorModelDateMan(QObject* parent) : QObject(parent)
{
    connect(&m_checkTimer, &QTimer::timeout, this, &ActorModelDateMan::onCheckStandardizingDate);
}

void ActorModelDateMan::onSetSkeleton(unsigned id, osg::Quat quat)
{
    (void)quat;
    if (id != 0 && !m_quatById.contains(id))
        m_quatById.insert(id, osg::Quat());
}

void ActorModelDateMan::onStartStandardizing()
{
    m_checkTimer.start(10);
    m_startTime = QDateTime::currentMSecsSinceEpoch();
}
