#pragma once
// Keeper of the standardizing (calibration) data of actors: one quaternion per skeleton id, a
// timer for periodic checks while standardizing and a signal for quaternion differences. The
// check does nothing yet and the signal is not emitted.
// Thread rule: a QObject of the GUI thread.

#include <osg/Quat>

#include <QMap>
#include <QObject>
#include <QTimer>

#include <cstdint>

class ActorModelDateMan : public QObject
{
    Q_OBJECT
public:
    explicit ActorModelDateMan(QObject* parent = nullptr);

    const QMap<unsigned, osg::Quat>& quatById() const { return m_quatById; }
    const QTimer& checkTimer() const { return m_checkTimer; }
    qint64 startTime() const { return m_startTime; }

public slots:
    // For an id other than 0: makes sure an entry exists (identity when new).
    void onSetSkeleton(unsigned id, osg::Quat quat);
    // Starts the 10 ms check timer and notes the start time (ms since the epoch).
    void onStartStandardizing();
    void onCheckStandardizingDate() {}

signals:
    void sendQuatDiffValue(unsigned id, osg::Quat quat);

private:
    QMap<unsigned, osg::Quat> m_quatById;
    QTimer m_checkTimer;
    qint64 m_startTime = 0;
};
