#pragma once
// The replay owner: loads takes for replay, each onto its own replay actor with a replay
// animation, poses them for a play time, and names the take the export works on.
// A QObject living in the GUI thread; every member is used by the GUI thread only, except the
// export source, whose exportFrameAtTime the export thread calls (see TakeExportSource), and the
// load worker, which touches nothing of the object but hands its result back by a queued call.
//
// Loading checks and indexes the take's frames without decoding them (in the caller's thread, or
// in a worker with the Async variant), building the replay animation in the same pass over the
// file. A frame is decoded from the file when it is posed; every frame (the members the replay
// uses) only when all are needed (a re-run, the plots). The solver state of every frame is found
// in the take's frame-amendment file, read entry by entry when a frame is re-solved; the take is
// re-run when that file is missing or stale. A take that cannot be read (or holds no complete
// frame) is not loaded, changes nothing (the loaded takes stay, no signal of a load is sent, no
// file is written) and is reported through sigLoadFailed, lastLoadFailure and the run log; a
// frame that can no longer be read when it is asked for (the file was cut after loading) is not
// shown, and counted.

#include "takes/HFileBufferInputStream.h"
#include "takes/ReplayStreamClock.h"
#include "takes/TakeExportSource.h"

#include <osg/observer_ptr>
#include <osg/ref_ptr>
#include <osgAnimation/Animation>

#include <QObject>
#include <QString>
#include <QTimer>

#include <osg/Quat>
#include <osg/Vec3f>

#include "solver/SegmentRecords.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class ActorModel;
class SceneAnimationManager;

class AnimationReplay : public QObject
{
    Q_OBJECT
public:
    /// Sends a replayed pose of a replay actor to the pose stream (the actor's pose buffer): the
    /// frame number (play time in hundredths of a second), the send kind (1 at once, 3 paced by
    /// the stream's rate), the posed outputs, the leg length and the take's colour bytes. Called
    /// by the replay's stream clock (see ReplayStreamClock), in its thread.
    using PoseStreamer = ReplayStreamClock::Streamer;

    explicit AnimationReplay(QObject* parent = nullptr);
    ~AnimationReplay() override;

    /// The scene animation manager that plays the takes: its pose handler is set to poseAtTime
    /// and the replay actors' animation managers are registered with it (may be null; watched,
    /// not owned, so either object may be destroyed first).
    void setSceneAnimationManager(SceneAnimationManager* manager);

    /// What made the last load fail.
    struct LoadFailure
    {
        QString path;
        QString error;  // the reader's reason, naming the file
        TakeReadFault fault;
    };

    /// Loads the take of that path, unless it is loaded: beside the loaded takes (IsAddList) or
    /// in place of them once it has been read.
    void setSelectAnimation(bool IsAddList, QString filePath);
    /// The same, with the reading and re-running in a worker thread; the actor is built and the
    /// signals of setSelectAnimation are emitted back in the GUI thread, then sigLoadingFinished.
    /// One load at a time: false (nothing started) while another runs.
    bool setSelectAnimationAsync(bool IsAddList, QString filePath);
    bool isLoading() const { return m_loading.load(); }
    const LoadFailure& lastLoadFailure() const { return m_lastFailure; }
    /// Reads the take whole as a load does (every frame checked, at least one complete frame),
    /// without loading it or writing anything: the takes a load refuses fail here, with the same
    /// fault. False with `failure` filled. Any thread.
    static bool checkTake(const QString& path, LoadFailure& failure);
    /// Reads the take as a load does (the same checks and the same replay animation and rest
    /// joints) and makes it the take of `source`, without a replay actor, a re-run or any file
    /// written: the export of a take without the window. False with `failure` filled (source
    /// unchanged). `duration` receives the take's duration as a load gives it, `cutShort` whether
    /// the take ends without its end record (a recording cut short: its frames up to the last
    /// complete one are exported). Any thread.
    /// `skipped` receives skippedFramesNote of the take.
    static bool prepareExport(const QString& path, TakeExportSource& source, double& duration, LoadFailure& failure,
                              bool* cutShort = nullptr, QString* skipped = nullptr);
    /// Why frames of a take were left out (their time was not after the frame before), counted
    /// and naming the first; empty when none was.
    static QString skippedFramesNote(const TakeFrameIndex& index);
    /// The same for a loaded take (empty when it is not loaded).
    QString skippedFramesNote(const QString& path) const;
    /// Reports a take found unreadable before its load (by checkTake) as a failed load is
    /// reported: lastLoadFailure, the run log and sigLoadFailed.
    void reportLoadFailure(const LoadFailure& failure);
    void removeAnimation(std::string path);
    void setCurrentAnimation(std::string path);
    osg::ref_ptr<ActorModel> getAnimationActor(QString path) const;
    ActorModel* findReplayActor(std::string path) const;
    ActorModel* getReplayActor() const;
    /// The frames of the loaded take listed under `name` (its file's base name), decoded on the
    /// first call and kept: valid until that take is unloaded; null when no loaded take has that
    /// name. The gloves the take was recorded with go to the two flags.
    const std::vector<KeyFrameData>* takeFramesByName(const QString& name, bool* leftGlove = nullptr,
                                                      bool* rightGlove = nullptr) const;
    /// The export pass over the current take (set by setCurrentAnimation).
    TakeExportSource& exportSource() { return m_export; }
    /// Tells whether an export runs; meanwhile the export source is not changed (the export
    /// thread reads it): setCurrentAnimation and offsets of the current take wait for the end, and
    /// unloading the current take leaves the export its own reference to the animation.
    void setExportBusyCheck(std::function<bool()> busy) { m_exportBusy = std::move(busy); }

    /// Where replayed takes are streamed (none: not streamed). GUI thread.
    void setPoseStreamer(PoseStreamer streamer) { m_streamClock.setStreamer(std::move(streamer)); }
    /// Starts the stream clock's thread: the loaded takes are streamed at the play time of every
    /// 10 ms (the replay clock of the scene animation manager). Without it (tests) streamTick
    /// streams one tick at the scene clock's present.
    void startStreamClock() { m_streamClock.start(); }
    void stopStreamClock() { m_streamClock.stop(); }
    bool streamClockAsleep() const { return m_streamClock.isAsleep(); }
    int streamTick(double ageS = 0.0) { return m_streamClock.runTick(ageS); }
    int streamDueTicks() { return m_streamClock.runDueTicks(); }

    /// Paths of the loaded takes, in load order.
    QStringList loadedTakes() const;
    /// A loaded take's replay offset in seconds (the actor is posed at play time + offset).
    void setReplayOffset(const QString& path, double offsetS);

    /// Poses every loaded take at play time t + its offset (at 0 when negative), for the view.
    void poseAtTime(double playTimeS);
    /// Poses frame `index` (clamped) of the current take, or of the first loaded take when none is
    /// current, with every take at that frame's play time; that take's pose is then re-solved from
    /// the state kept before the frame. Returns the play time (-1: no frame).
    double poseAtFrame(int index);
    /// The frame of a take shown at take time t: the last frame not after t (the first before it).
    static std::size_t frameIndexAt(const std::vector<KeyFrameData>& frames, double t);

    /// The selected (current) take's actor label blinks red and white while it is selected; this
    /// is the timer's step (every kLightPeriodMs).
    void onSetModelLightTimer();
    static constexpr int kLightPeriodMs = 500;
    bool isLabelBlinking() const { return m_lightTimer.isActive(); }

    void showBone(bool show);
    void showSkin(bool show);
    void hideReplayActors(bool hide);
    void showGravityMarkers(bool show);

signals:
    void sigLoadMovieFile(QString moviePath, double totalTime);
    void sigAddReplayOffset(QString path, double duration);
    void sigClearReplayOffset();
    void sigSubReplayOffset(QString path);
    void currentAnimationTotalTime(double duration);
    /// The frame count of the take loaded as the only take (with currentAnimationTotalTime).
    void currentAnimationTotalFrames_debug(int frames);
    /// A replay actor to add to / remove from the scene (connect to the 3D view).
    void sigReplayActorAdded(ActorModel* actor);
    void sigReplayActorRemoved(ActorModel* actor);
    /// A take was read and is about to be added, before the takes it replaces are unloaded (GUI
    /// thread; a receiver may unload takes).
    void sigTakeRead(QString path);
    void sigLoadFailed(QString path, QString error);
    /// An asynchronous load ended (loaded, already loaded or failed).
    void sigLoadingFinished(QString path);

private:
    struct LoadedTake;
    LoadedTake* find(const QString& path) const;
    /// Indexes the take, builds its animation and finds its solver states (any thread; no shared
    /// state).
    static std::shared_ptr<LoadedTake> prepare(const QString& path, LoadFailure& failure);
    /// Indexes the take's frames (each one shown to `visitor`) and asks for one complete frame:
    /// the check of both prepare and checkTake.
    static bool indexForReplay(const QString& path, TakeFrameIndex& index, TakeFrameVisitor* visitor,
                               LoadFailure& failure);
    /// Frame `index` of a loaded take, decoded (kept until another frame of the take is asked
    /// for); null, counted and reported once, when it can no longer be read.
    static const KeyFrameData* frameOf(LoadedTake& take, std::size_t index);
    /// Decodes every frame of the take into its contents, once; false when not all of them could
    /// still be read (the contents then hold those before the first that could not).
    static bool decodeAllFrames(LoadedTake& take);
    /// Builds the replay actor of a prepared take (GUI thread).
    void attachActor(LoadedTake& take);
    /// Adds a prepared take (in place of the loaded ones unless IsAddList), or reports why it could
    /// not be read.
    void finishLoad(bool IsAddList, const QString& filePath, std::shared_ptr<LoadedTake> take,
                    const LoadFailure& failure);
    void unload(std::shared_ptr<LoadedTake>& take);
    /// Ends the blinking of the current take's label, which takes its own colour again.
    void stopLabelBlink();
    void unloadAll();
    /// Hands the stream clock the loaded takes, but `leaving` (waits for a tick under way).
    void refreshStreamTakes(const LoadedTake* leaving = nullptr);
    static QString moviePath(const QString& takePath);

    osg::observer_ptr<SceneAnimationManager> m_scene;  // not owned; may go first
    std::vector<std::shared_ptr<LoadedTake>> m_takes;
    std::thread m_worker;  // the asynchronous load; joined before the next one and on destruction
    std::atomic<bool> m_loading{false};
    LoadedTake* m_current = nullptr;
    TakeExportSource m_export;
    QTimer m_lightTimer;
    bool m_lightOn = false;  // the blinking label is red now
    std::function<bool()> m_exportBusy;
    LoadFailure m_lastFailure;
    ReplayStreamClock m_streamClock;  // last member: stopped first, before the takes it reads go

    bool exportBusy() const { return m_exportBusy && m_exportBusy(); }
};
