#pragma once
// The actor list (its tree and menus are built later; this much already runs): every suit the
// network-card monitor finds gets a live actor, which is built here, handed to the live-actor
// wiring the main window injects (scene, recorder, streaming, suit settings) and then fed by the
// network receiver.
//
// Threads: GUI thread. Frames reach each actor's list record (ActorItem) straight from the
// capture thread; releaseActors() may run only once the capture thread has stopped.

#include "actor/ActorTypes.h"
#include "docks/DockPanel.h"

#include <QSharedPointer>
#include <QString>

#include <osg/ref_ptr>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class ActorItem;
class ActorModel;
class ModelConnection;
class llnet;
class llnetcardmonitor;

class ActorListDock : public DockPanel
{
    Q_OBJECT
public:
    /// Wires a new live actor into the rest of the program; runs once per actor, before frames flow.
    using LiveActorWiring = std::function<void(ActorModel* actor, QSharedPointer<ModelConnection> connection)>;

    explicit ActorListDock(QWidget* parent = nullptr);
    ~ActorListDock() override;

    void setLiveActorWiring(LiveActorWiring wiring) { m_wiring = std::move(wiring); }
    /// Where suits are found and where their frames come from (either may be null).
    void setNetwork(llnet* receiver, llnetcardmonitor* monitor);
    /// The sensor-to-bone template of new actors.
    void setModelTemplate(const QString& path) { m_template = path; }

    /// Builds the live actor of a suit (nothing when it already has one or the template cannot be
    /// read). Returns the actor.
    ActorModel* addLiveSuit(uint32_t suitNumber);
    int liveActorCount() const { return int(m_live.size()); }
    ActorModel* liveActor(uint32_t suitNumber) const;
    /// The suit's registered list item (null when the suit has none).
    QWeakPointer<ActorItem> getActorItems(uint32_t suitNumber) const;
    /// The suit's actor (null when the suit has none).
    osg::ref_ptr<ActorModel> getActorModel(uint32_t suitNumber) const;
    std::vector<uint32_t> liveSuits() const;
    /// Drops every actor (the capture thread must have stopped): out of the scene, suit and
    /// connection let go.
    void releaseActors();

public slots:
    /// Reads the monitor's routers and builds an actor for each new suit.
    void onRouterListChanged();
    void slotSelectedActorToCal(QString name, int type);
    void onUpdateReplayFile(std::vector<QString> paths);
    /// Camera following of the current actor; false when there is none.
    bool onSetFollowCurModel(bool on);

signals:
    void sigActorListDockClose();
    void suitSelectedLive(uint32_t suitNumber, QString name, SuitCreatePolity policy, int index, int colorIndex);
    void suitSelectedReplay(uint32_t suitNumber, QString name, SuitCreatePolity policy, int index, int colorIndex);
    void suitSelectedToCal(uint32_t suitNumber, QString name, int type, int deviceKind);
    void liveActorAdded(uint32_t suitNumber);

protected:
    void emitCloseSignal() override { emit sigActorListDockClose(); }

private:
    struct LiveEntry;
    LiveActorWiring m_wiring;
    llnet* m_receiver = nullptr;
    llnetcardmonitor* m_monitor = nullptr;
    QString m_template;
    std::map<uint32_t, std::unique_ptr<LiveEntry>> m_live;
};
