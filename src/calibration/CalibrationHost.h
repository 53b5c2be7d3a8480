#pragma once
// The application as the calibration sees it: the actor list, the recorder, the central view,
// the replay and the VR trackers. One host is installed at start-up (install); until then, and
// for every method a host does not override, the host is "absent": no actor item, not recording,
// live view. Each method forwards to its neighbour where that neighbour is below the calibration
// or beside it (the recorder, the replay and the tracker thread, through the application
// context); the rest are overridden by the application's host.
// Thread rule: GUI thread only. The installed host is not owned and must outlive its users.

#include <osg/ref_ptr>

#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QWeakPointer>

#include <cstdint>

class ActorItem;
class ActorModel;
class QWidget;
class w9SuitMgr;

class CalibrationHost
{
public:
    virtual ~CalibrationHost() = default;

    // The installed host, or the absent one.
    static CalibrationHost* instance();
    // Installs a host (null: the absent one again).
    static void install(CalibrationHost* host);

    // Actor list: the suit's item (null when not listed), the whole map in ascending suit
    // number, the suit's actor (through its item and connection; null when any is missing).
    virtual QWeakPointer<ActorItem> getActorItems(std::uint32_t suitNumber) const;
    virtual QMap<std::uint32_t, QSharedPointer<ActorItem>> getActorMap() const;
    virtual osg::ref_ptr<ActorModel> getActorModel(std::uint32_t suitNumber) const;

    // Whether a recording runs (the context's recorder; false without one).
    virtual bool isRecording() const;

    // The central view's mode, 1 replaying and 0 live, and the switch back to live.
    virtual int viewMode() const { return 0; }
    virtual void switchToLive() {}

    // Bones and skin of every replayed actor (the context's replay; nothing without one).
    virtual void showReplayBone(bool show);
    virtual void showReplaySkin(bool show);

    // VR trackers, through the tracker thread of the application context: its state (0 waiting for
    // the runtime, 1 connecting, 2 polling; 0 without a thread), its run flag, the serial chooser
    // (true with chosen set when the user accepted) and a new tracker table widget for the panel.
    virtual int trackerRunState() const;
    virtual void setTrackingEnabled(bool enabled);
    virtual bool chooseTrackerSerial(QWidget* parent, const QString& current, QString& chosen);
    virtual QWidget* createTrackerMonitor(QWidget* parent, const QString& text);
    // Binds a tracker serial to the suit (an empty one unbinds it) in the network receiver of the
    // context and in the suit's record of the given settings (null: none is stored).
    virtual void bindSuitTracker(w9SuitMgr* suits, std::uint32_t suitNumber, const QString& serial);
};
