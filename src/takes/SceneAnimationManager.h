#pragma once
// The replay clock: advances the play time of the replayed takes on every rendered frame and
// poses them; it publishes where the play time stands (clockShare), from which the replay's
// stream clock streams the takes at the stream's own pace. Lives in the GUI thread; it is the update callback of the scene root, so update()
// runs in the update traversal, and its slots are called from the timeline and the take manager.
// All members are used by the GUI thread only.
//
// Play models: 0 forward, 1 backward, 2 forward by whole key frames, 3 backward by whole key
// frames. The clock is injectable (seconds, monotonic) so playback can be tested without waiting.

#include <osg/observer_ptr>
#include <osgAnimation/BasicAnimationManager>

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class ReplayClockShare;

class ExportSource;
class PlaybackControl;

class SceneAnimationManager : public QObject, public osgAnimation::BasicAnimationManager
{
    Q_OBJECT
public:
    using Clock = std::function<double()>;
    using PoseHandler = std::function<void(double playTimeS)>;
    /// Poses frame `index` of the replayed take and returns its play time (negative: no frame).
    using FrameHandler = std::function<double(int index)>;

    /// `clock` gives seconds on a monotonic clock; empty: a steady clock of the process.
    explicit SceneAnimationManager(Clock clock = Clock());
    ~SceneAnimationManager() override;
    /// Replaces the clock (empty: the steady clock of the process); the next advance measures
    /// from the new clock's present.
    void setClock(Clock clock);

    /// The timeline read on every advance (not owned; may be null: nothing advances).
    void setPlaybackControl(const PlaybackControl* control) { m_control = control; }
    /// Called by playAnimationAtTime with the play time; the replay poses and streams its takes.
    void setPoseHandler(PoseHandler handler) { m_poseHandler = std::move(handler); }
    void setFrameHandler(FrameHandler handler) { m_frameHandler = std::move(handler); }
    /// The export pass over the current replayed take (the replay sets it; not owned).
    void setExportSource(ExportSource* source) { m_exportSource = source; }
    ExportSource* exportSource() const { return m_exportSource; }
    /// Export step = 1 / rate (0 when |rate| < 0.001), on the export source.
    void setExportFrameRate(double rate);
    /// An animation manager of a replayed actor, stopped by stopPlayAnimation().
    void registerAnimationManager(osgAnimation::BasicAnimationManager* manager);
    void unregisterAnimationManager(osgAnimation::BasicAnimationManager* manager);

    /// One advance step (what the update traversal runs each rendered frame).
    void update();
    /// Update callback: advance, then continue the traversal.
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override;

    /// Where the play time stands, for the replay's stream clock (published on every change).
    std::shared_ptr<ReplayClockShare> clockShare() const { return m_share; }

    bool isPlaying() const { return m_playing; }
    int playModel() const { return m_playModel; }
    double currentTime() const { return m_currentTime; }
    double playStart() const { return m_playStart; }
    double playEnd() const { return m_playEnd; }

public slots:
    void stopPlayAnimation();
    void playAnimationAtTime(double playTimeS);
    /// Shows frame `index` of the replayed take and reports its time (currentUpdateTime).
    void playAnimationAtFrame(int index);
    void setPlayData(double startS, double endS);
    void setPlayModel(int model);

signals:
    void currentUpdateTime(double playTimeS);

private:
    static bool isForward(int model) { return model == 0 || model == 2; }
    void poseAt(double playTimeS);
    /// Publishes the play time and how it moves on (at the clock time of the last advance).
    void publishClock(bool manual);

    Clock m_clock;
    std::shared_ptr<ReplayClockShare> m_share;
    const PlaybackControl* m_control = nullptr;
    PoseHandler m_poseHandler;
    FrameHandler m_frameHandler;
    ExportSource* m_exportSource = nullptr;
    std::vector<osg::observer_ptr<osgAnimation::BasicAnimationManager>> m_managers;
    bool m_playing = false;
    int m_playModel = 0;
    double m_playStart = 0.0;
    double m_playEnd = 0.0;
    double m_currentTime = 0.0;
    double m_lastAdvance = 0.0;  // clock time of the last advance (the reference)
};
