#pragma once
// The record behind one row of the actor list: suit number, name, calibration status text,
// creation policy, network card and router indexes and, for a live suit, a shared pointer to the
// actor's ModelConnection. The capture thread delivers its frame vectors to onNewNetDataVec
// through a direct connection, so that slot runs on the capture thread.
// Thread rule: the connection is set before the capture signal is connected and never replaced
// afterwards; everything else is used from the GUI thread.

#include "actor/ActorTypes.h"
#include "platform/SensorFrame.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QWeakPointer>

#include <cstdint>
#include <vector>

class ModelConnection;

class ActorItem : public QObject
{
    Q_OBJECT
public:
    ActorItem(QObject* parent, std::uint32_t suitNumber, const SuitCreatePolity& policy, const QString& name);

    std::uint32_t getSuitNumber() const { return m_suitNumber; }
    QString getActorName() const { return m_name; }
    void setActorName(const QString& name) { m_name = name; }
    SuitCreatePolity getPolicy() const { return m_policy; }

    void setModelConnection(QSharedPointer<ModelConnection> connection) { m_connection = connection; }
    QWeakPointer<ModelConnection> getModelConnections() const { return m_connection.toWeakRef(); }
    void setNetIndexes(int card, int router);
    int getCardIndex() const { return m_cardIndex; }
    int getRouterIndex() const { return m_routerIndex; }
    QString getCalibrationStatus() const { return m_status; }
    void setStatusText(const QString& text) { m_status = text; }
    void setFollowCurModel(bool follow);

public slots:
    void onNewNetDataVec(const std::vector<SensorFrame>& frames);
    void onNewNetData(const SensorFrame& frame);
    void onNewUsbData(const SensorFrame& frame);

private:
    std::uint32_t m_suitNumber;
    QString m_name;
    QString m_status;
    QSharedPointer<ModelConnection> m_connection;
    SuitCreatePolity m_policy;
    int m_cardIndex = -1;
    int m_routerIndex = -1;
};
