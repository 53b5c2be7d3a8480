#pragma once
// The actor's pose slot and scene update callback. The pose slot runs on the multi-timer thread
// (direct connection, live actors only) and publishes its outputs under the output mutex; the
// scene update callback runs on the GUI thread and draws the last published outputs.
//
// One pose step (runPoseStep): sample the actor's channels at the step's own time, solve the body, solve
// the fingers, check the gloves, place the finger joints, hand the frame to the pose sink
// (stream), publish it, record it while recording (outputFrame), count the solve statistics.
//
// Threads:
//  - Flags (paused, recording, segments-ready, modes) and the actor colour are atomics written by
//    the GUI thread and read by the pose slot. The hands' glove-worn and calibration-loaded flags
//    are atomics written by the pose slot, for any thread to read.
//  - Published outputs: written by the pose slot (or setOutputs for replay) and copied out by
//    the scene callback and other readers, all under the output mutex.
//  - The step's working records and lists, the finger-step state and the segment tables are the
//    pose thread's alone (the step mutex is held by a running step).
//  - Finger angles for the operations dock leave the pose thread only through the three
//    sigFigure* signals; connect them queued (auto connection to a GUI-thread receiver).
//  - The actor pointer is not counted (the actor owns this callback through its root group);
//    the actor calls detachActor() in its destructor, which waits for a running pose step.
//  - The bone drawing is the GUI thread's (scene update, colour setters); rebuildBones() may be
//    called from any thread and only raises the drawing's rebuild flag.

#include "actor/DrawActorBones.h"
#include "solver/CenterOfMass.h"
#include "solver/SegmentRecords.h"
#include "actor/KeyFrameData.h"
#include "core/ViewModeState.h"
#include "core/timerMainThread.h"
#include "platform/PriorityInheritingMutex.h"

#include <osg/NodeCallback>
#include <osgAnimation/Target>
#include <osg/Quat>
#include <osg/Timer>
#include <osg/Vec3f>

#include <QObject>
#include <QSharedPointer>
#include <QWeakPointer>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class ActorModel;
class BodyPoseSolver;
class FingerSolver;
struct FootReportSample;
namespace osgAnimation {
class Channel;
class KeyframeContainer;
}
class ModelConnection;
class ModelConnectionItem;

class ActorModelCallback : public QObject, public osg::NodeCallback
{
    Q_OBJECT
public:
    // The pose clock: one step every PosePeriodS, run by the multi-timer's 10 ms entry. A step
    // stands for the instant its period was due (timerMainThread::currentEmission), however late
    // the pass ran it: the timer catches missed periods up one by one, each with its own instant,
    // and after a stall goes on from the newest (its catch-up rule is the only one). A step run
    // outside the timer (a first step as an actor is wired) works its instant out from the
    // channel clock: the previous one plus a period unless that is more than MaxStepLagS behind,
    // never ahead of now. It samples the channels a sampling delay before its instant:
    // a sample that arrives up to that much late (a busy machine, a router sending in bursts)
    // still belongs to the step of its time, and the pose of every step is its own. The delay
    // adapts: MinSampleDelayS while samples arrive at most that late (the step takes the newest
    // sample); once LateStepsToAdapt steps within LateWindowS find samples later than the
    // present delay covers, as late as they came and a sample period more (so the step's instant
    // lies between two samples that have come), plus SampleDelayMarginS, up to SampleDelayS;
    // shrinking back by SampleDelayShrinkS a step after (so the steps' sampled instants keep their
    // pace). A sample late now and then (a sender or the capture held up once) is not waited for:
    // its step holds the pose before it, rather than every step of the next seconds coming later.
    static constexpr double PosePeriodS = 0.010;
    static constexpr double SampleDelayS = 0.020;
    static constexpr double MinSampleDelayS = 0.002;
    static constexpr double SampleDelayMarginS = 0.001;
    static constexpr double SampleDelayShrinkS = 0.00005;
    static constexpr int LateStepsToAdapt = 3;
    static constexpr double LateWindowS = 1.0;
    static constexpr double MaxStepLagS = 0.100;

    // Published outputs of one frame.
    struct Outputs
    {
        std::vector<boneOutput> bones;             // 23 records
        std::vector<osg::Quat> leftFingerJoints;   // 15, relative to the parent joint
        std::vector<osg::Quat> rightFingerJoints;
        std::vector<osg::Quat> leftFingerSkeleton; // 15, global
        std::vector<osg::Quat> rightFingerSkeleton;
        std::vector<osg::Vec3f> leftFingerPositions;  // 15
        std::vector<osg::Vec3f> rightFingerPositions;
    };

    // One live pose just published, for observers (references valid during the call only).
    struct PosePublished
    {
        const std::vector<boneOutput>& bones;
        const std::vector<osg::Quat>& leftFingerJoints;
        const std::vector<osg::Quat>& rightFingerJoints;
        const std::vector<osg::Quat>& leftFingerSkeleton;
        const std::vector<osg::Quat>& rightFingerSkeleton;
    };
    // Called on the pose thread after each live step's publication; it must be quick and must not
    // add or remove observers.
    using PoseObserver = std::function<void(const PosePublished&)>;

    // The tracker bound to a suit: fills its aligned location (metres, y up) and orientation
    // (w, x, y, z) and returns true when it is known; false (outputs untouched) when the suit has
    // no tracker or its pose is not valid. Installed by the application; called from the pose
    // thread.
    using TrackerLocator = std::function<bool(std::uint32_t suitNumber, float position[3], float orientationWxyz[4])>;
    static void setTrackerLocator(TrackerLocator locator);
    // Capture mode 2: moves every output horizontally (x, y; z up) so that the pelvis stands at
    // (location x, location z) of a tracker location (y up). Heights and rotations stay.
    static void shiftRootToTracker(std::vector<boneOutput>& outputs, const float location[3]);
    // The view mode the shell owns: while it replays this actor's pose step computes nothing.
    // Without one the step computes. Any thread.
    void setViewMode(ViewModeHandle state) { std::atomic_store(&m_viewMode, std::move(state)); }

    ActorModelCallback(ActorModel* actor, bool connect);

    // Scene update callback (GUI thread).
    void operator()(osg::Node* node, osg::NodeVisitor* nv) override;

    void pause() { m_paused.store(1); }
    void resume() { m_paused.store(0); }
    bool isPaused() const { return m_paused.load() != 0; }
    void setRecording(int flag) { m_recording.store(flag); }
    int isRecording() const { return m_recording.load(); }
    void invalidateSegments() { m_segmentsReady.store(false); }
    // The sampling delay of the latest step (pose thread; tests).
    double sampleDelayS() const { return m_sampleDelayS; }
    bool segmentsReady() const { return m_segmentsReady.load(); }
    // Any thread: the avatar is built again from the actor's rest joints at the next frame.
    void rebuildBones() { m_boneDrawing.rebuild(); }
    bool bonesDirty() const { return m_boneDrawing.rebuildPending(); }
    // The actor's colour (low bytes of r, g, b): the joint colour of the avatar, then a rebuild.
    void setActorColor(int r, int g, int b);
    // Highlights bone `index` of the 53-bone order (others back to grey), then a rebuild; an index
    // outside 0-52 changes nothing.
    void setBoneColor(int index, int r, int g, int b);
    // The colour a replayed take stores for its actor: the avatar's joint colour, then a rebuild.
    void setTakeColor(std::uint32_t r, std::uint32_t g, std::uint32_t b);
    void setFingerCaliMode(int mode);
    int fingerCaliMode() const { return m_fingerCaliMode.load(); }
    // Any thread: whether the pose step takes a hand's glove as worn (once taken, it stays), and
    // whether it gave the hand its stored calibration (the finger solvers are restored by then).
    bool leftGloveValid() const { return m_leftGloveValid.load(); }
    bool rightGloveValid() const { return m_rightGloveValid.load(); }
    bool leftFingerCaliLoaded() const { return m_leftFingerCaliLoaded.load(); }
    bool rightFingerCaliLoaded() const { return m_rightFingerCaliLoaded.load(); }
    void lockHipsLocation();
    void setCaptureMode0();
    void setCaptureMode1();
    void backToOrigin();
    // Camera following: on each scene frame an actor whose follow flag is set hands its pelvis
    // position, second coordinate negated, to the 3D view through CameraFollowHook.
    void setFollowCurModel(int flag) { m_followCurModel.store(flag); }
    int followCurModel() const { return m_followCurModel.load(); }
    bool isConnectedToTimer() const { return m_connected; }
    // The avatar (GUI thread).
    DrawActorBones& boneDrawing() { return m_boneDrawing; }
    // Clock of the 3D refresh-rate window, milliseconds (qpcMilliseconds unless a test sets one).
    void setSceneClock(std::function<double()> clock) { m_sceneClock = std::move(clock); }

    // Pose observers (any thread); removing one waits for a call in progress, so what it uses may
    // be released afterwards. A detached actor's callback drops them all.
    int addPoseObserver(PoseObserver observer);
    void removePoseObserver(int id);

    // Copy of the published outputs / replacing them (replay).
    Outputs getOutputs() const;
    void setOutputs(const Outputs& outputs);
    void setOutputs(const std::vector<boneOutput>& bones, const std::vector<osg::Quat>& leftJoints,
                    const std::vector<osg::Quat>& rightJoints, const std::vector<osg::Quat>& leftSkeleton,
                    const std::vector<osg::Quat>& rightSkeleton, const std::vector<osg::Vec3f>& leftPositions,
                    const std::vector<osg::Vec3f>& rightPositions);
    std::vector<boneOutput> getBoneOutputs() const;
    std::vector<osg::Quat> getLeftFingerJointQuats() const;
    std::vector<osg::Quat> getRightFingerJointQuats() const;
    std::vector<osg::Quat> getLeftFingerSkeletonQuats() const;
    std::vector<osg::Quat> getRightFingerSkeletonQuats() const;

    // Pose-step values for inspection (read while no step runs, e.g. in tests).
    std::uint32_t streamFrameCounter() const { return m_streamFrameCounter; }
    double lastUnrecordedPoseTime() const { return m_lastUnrecordedTime; }
    // Capture mode 2: whether the last step placed the root by a tracker, and the tracker
    // location and orientation it used (x, y, z, w, x, y, z; recorded as member 29).
    bool lastStepUsedTrackerRoot() const { return m_rootUsed; }
    std::array<float, 7> lastTrackerRoot() const { return m_rootUsedValues; }
    std::uint32_t leftCaliLoadAttempts() const { return m_leftCaliLoadAttempts; }
    std::uint32_t rightCaliLoadAttempts() const { return m_rightCaliLoadAttempts; }

    // Finger step: called by the pose step (or by a caller while no step can run, e.g. a test).
    // Fills the six lists (cleared first) and may replace the two hand orientations by the
    // finger solvers' rounded copies.
    void solveFingers(double t, osg::Quat leftHandSensor, osg::Quat rightHandSensor, osg::Quat& leftHand,
                      osg::Quat& rightHand, const osg::Vec3f& leftHandGyro, const osg::Vec3f& rightHandGyro,
                      const osg::Vec3f& leftHandAccel, const osg::Vec3f& rightHandAccel,
                      std::vector<osg::Quat>& leftRaw, std::vector<osg::Quat>& rightRaw,
                      std::vector<osg::Quat>& leftJoints, std::vector<osg::Quat>& rightJoints,
                      std::vector<osg::Quat>& leftSkeleton, std::vector<osg::Quat>& rightSkeleton,
                      const float leftValues[5], const float rightValues[5]);
    // Channel samplers of finger joint index (3 * finger + joint) of a hand.
    osg::Quat sampleFingerSensorQuat(bool left, int index, double t);
    osg::Quat sampleFingerSkeletonQuat(bool left, int index, double t);
    osg::Vec3f sampleFingerAccel(bool left, int index, double t);
    osg::Vec3f sampleFingerGyro(bool left, int index, double t);
    // Sends the hand's finger angles to the operations dock (through the signals).
    void publishLeftHandAngles();
    void publishRightHandAngles();

    // Output step (pose thread, same rule as solveFingers): records one solved frame into the
    // actor's recording ring, found through FrameBufferSource::current(); no source or no ring
    // for this actor: nothing happens. The first call of a recording stores the solver state
    // into the ring and records nothing, so a re-run of the take starts from that state. t is the
    // frame's time: the pose step gives its step's instant on the channel clock.
    void outputFrame(double& t, const std::vector<SegmentDefinition>& inputs, const std::vector<boneOutput>& outputs,
                     const std::vector<float>& extraValues, const osg::Quat& leftHandLocal,
                     const osg::Quat& rightHandLocal, const osg::Quat& leftHand, const osg::Quat& rightHand,
                     const std::vector<osg::Quat>& leftJoints, const std::vector<osg::Quat>& rightJoints,
                     const std::vector<osg::Quat>& leftSkeleton, const std::vector<osg::Quat>& rightSkeleton,
                     const std::vector<osg::Vec3f>& leftPositions, const std::vector<osg::Vec3f>& rightPositions);
    // Builds the frame record outputFrame pushes (no ring needed).
    void buildKeyFrame(KeyFrameData& k, double t, const std::vector<SegmentDefinition>& inputs,
                       const std::vector<boneOutput>& outputs, const std::vector<float>& extraValues,
                       const osg::Quat& leftHandLocal, const osg::Quat& rightHandLocal, const osg::Quat& leftHand,
                       const osg::Quat& rightHand, const std::vector<osg::Quat>& leftJoints,
                       const std::vector<osg::Quat>& rightJoints, const std::vector<osg::Quat>& leftSkeleton,
                       const std::vector<osg::Quat>& rightSkeleton, const std::vector<osg::Vec3f>& leftPositions,
                       const std::vector<osg::Vec3f>& rightPositions);
    void pushCentreOfMass(const std::vector<boneOutput>& outputs, KeyFrameData& k);

signals:
    // Finger angles of a hand for the operations dock, whole degrees; `left`/`right` say which
    // hand's value is meant (the other value is 0).
    void sigFigureStretchAngle(quint32 suitNumber, bool left, bool right, int leftDegrees, int rightDegrees);
    void sigFigureFistAngle(quint32 suitNumber, bool left, bool right, int leftDegrees, int rightDegrees);
    void sigFigureThumbShowAngle(quint32 suitNumber, bool left, bool right, int x, int y, int z);

public:
    // Moves the actor's name label at the next scene update (for changes made off the GUI thread).
    void requestNamePosition(const osg::Vec3f& position);

    // Called by the actor's destructor: no later pose step touches the actor.
    void detachActor();

public slots:
    // The multi-timer's arrival: runs one pose step for the default timer id while not paused.
    void slotThreadCalculatePose(int id);

protected:
    ~ActorModelCallback() override;

    // One pose step; called with the step mutex held and a live actor.
    virtual void runPoseStep(ActorModel* actor);

private:
    // Channels of one finger joint sampled under one lock: raw and calibrated orientation,
    // acceleration, angular rate. Absent channels give identity / zero; has* tell which exist.
    struct FingerSample
    {
        osg::Quat raw;
        osg::Quat calibrated;
        bool hasCalibrated = false;
        osg::Vec3f accel;
        osg::Vec3f gyro;
    };
    FingerSample sampleFingerJoint(ActorModel* actor, bool left, int index, double t);
    // The keyframes of the sampled channels of one segment or finger joint, by channel kind (null
    // when absent); a channel keeps its keyframe container for its whole life.
    using ResolvedChannels = std::array<osgAnimation::KeyframeContainer*, 7>;
    // Looks the channels of the segments and finger joints up again when the actor's channel set
    // or the segment keys changed since the last look-up. Called with the channel mutex held.
    void resolveChannels(ActorModel* actor);
    void sampleSegments(ActorModel* actor, double t);
    // The pose step's stages, in the order runPoseStep runs them (pose thread, step mutex held).
    // Capture mode 2 as the step read it before the body solve.
    struct TrackerModeRead
    {
        bool active = false;
        bool hipsLocked = false;
    };
    // The step's sampling time: its own instant on the channel clock (the period the timer ran it
    // for, however late) less the sampling delay, so that a sample arriving late still lands in
    // the step of its own time.
    double samplingTime(ActorModel* actor);
    // The step's instant: the timer's due instant, or (outside the timer) one worked out from
    // the channel clock. Both set m_stepTimeS and m_stepInstantS.
    void takeDueInstant(ActorModel* actor, const timerMainThread::Emission& pass);
    void workOutInstant(ActorModel* actor);
    // The timer's clock less the actor's channel clock (kept while it holds; see PoseStep.cpp).
    double channelClockOffset(ActorModel* actor, const timerMainThread& timer);
    void applyNewBoneLengths(ActorModel* actor, BodyPoseSolver* solver);
    void ensureSegmentDefinitions(ActorModel* actor, const QSharedPointer<ModelConnection>& connection);
    void rebuildSegments(ActorModel* actor);
    void refreshConnectionItems(const QSharedPointer<ModelConnection>& connection);
    bool copyWorkingRecords();
    static void sampleFootReports(ActorModel* actor, double t, FootReportSample& left, FootReportSample& right);
    // Returns the sampled frame number of the right forearm, for the step's timing line.
    float fillSegmentInputs(ActorModel* actor, ModelConnection& connection, double t,
                            const FootReportSample& leftFoot, const FootReportSample& rightFoot);
    TrackerModeRead handTrackerPosition(ActorModel* actor, BodyPoseSolver* solver);
    bool solveBody(BodyPoseSolver* solver);
    void placeRootAtTracker(const TrackerModeRead& mode);
    void readHandRotations(osg::Quat& leftHand, osg::Quat& rightHand) const;
    void runFingerStep(double t, osg::Quat& leftHand, osg::Quat& rightHand);
    void applyGloveCheck(ActorModel* actor, const osg::Quat& leftHand, const osg::Quat& rightHand);
    void writeHandsBack(BodyPoseSolver* solver, const osg::Quat& leftHand, const osg::Quat& rightHand);
    void placeFingerJoints(ActorModel* actor, const osg::Quat& leftHand, const osg::Quat& rightHand);
    void streamPose(ActorModel* actor, BodyPoseSolver* solver);
    void publishPose();
    void recordOrKeepTime(ActorModel* actor, double t, const osg::Quat& leftHand, const osg::Quat& rightHand);
    void reportStepTiming(ActorModel* actor, osg::Timer_t stepStart, float rightForearmFrame);
    void solveHand(ActorModel* actor, bool left, const osg::Quat& handSensor, osg::Quat& hand,
                   const osg::Vec3f& handGyro, const osg::Vec3f& handAccel, const std::vector<osg::Quat>& raw,
                   const std::array<osg::Vec3f, 15>& accel, const std::array<osg::Vec3f, 15>& gyro,
                   std::vector<osg::Quat>& skeleton, const float values[5]);
    void publishHandAngles(bool left);
    // Scene update steps (GUI thread).
    void updateRefreshRate(unsigned int frame);
    void updateAnimationTargets(ActorModel* actor);
    // Where a quaternion channel's target takes its rotation from: the segment of the mapped name,
    // overridden by a finger joint of the same name. Found by name once per channel set.
    struct TargetSource
    {
        osgAnimation::Channel* channel = nullptr;
        osgAnimation::Target* targetBase = nullptr;  // the channel's target when `target` was cast
        osgAnimation::QuatTarget* target = nullptr;
        const std::string* mapped = nullptr;  // the segment name (ActorModel::mapBoneName)
        int bone = -1;                        // index in the outputs where `mapped` was last found
        std::size_t searchedBones = 0;        // bone == -1: the output count it was not found in
        int finger = -1;                      // finger joint 0..14, or -1
        bool left = false;
    };
    void resolveTargetSources(ActorModel* actor);
    void updateCentreOfMassMarker(ActorModel* actor);

    PriorityInheritingMutex m_stepMutex;  // held by a running pose step and by detachActor
    PriorityInheritingMutex m_observerMutex;  // held while the observers run
    std::vector<std::pair<int, PoseObserver>> m_poseObservers;
    int m_nextObserverId = 1;
    ActorModel* m_actor;
    bool m_connected = false;
    int m_defaultTimerId = -1;
    std::atomic<int> m_paused{1};
    ViewModeHandle m_viewMode;  // std::atomic_load / std::atomic_store only
    std::atomic<int> m_recording{0};
    std::atomic<bool> m_segmentsReady{false};
    std::atomic<int> m_fingerCaliMode{0};
    std::atomic<int> m_leftFingerCaliPending{0};
    std::atomic<int> m_rightFingerCaliPending{0};
    std::atomic<int> m_followCurModel{0};
    std::atomic<std::uint32_t> m_colorRgb{0};  // 0x00RRGGBB, set by the GUI, read whole by the step
    // Scene update state (GUI thread).
    DrawActorBones m_boneDrawing;
    unsigned int m_lastSceneFrame = 0;
    std::function<double()> m_sceneClock;
    double m_rateWindowStart = 0.0;
    unsigned int m_rateWindowFirstFrame = 0;
    unsigned int m_rateCurrentFrame = 0;
    int m_rateFramesInWindow = 0;
    Outputs m_sceneOutputs;
    std::vector<TargetSource> m_targetSources;
    std::uint64_t m_targetSourcesGeneration = 0;  // channel generation they were found at
    CenterOfMass m_sceneCentreOfMass;
    mutable PriorityInheritingMutex m_outputMutex;
    Outputs m_outputs;
    bool m_namePositionPending = false;  // with m_pendingNamePosition, under m_outputMutex
    osg::Vec3f m_pendingNamePosition;

    // Pose-thread state.
    double m_lastUnrecordedTime = 0.0;
    double m_stepTimeS = -1.0;  // the previous step's instant on the channel clock; < 0: none yet
    double m_stepInstantS = 0.0;  // the same on the timer's clock (monotonicSeconds)
    // The timer's clock less the channel clock, and whether a clean reading gave it.
    static constexpr double kOffsetReadS = 0.0002;
    double m_channelOffsetS = 0.0;
    bool m_channelOffsetKnown = false;
    double m_sampleDelayS = MinSampleDelayS;  // pose thread
    // The channel instants of the last steps that found late samples while the delay was at its
    // shortest, newest last; unused entries are -inf.
    std::array<double, LateStepsToAdapt - 1> m_lateStepTimesS;
    bool m_lateStepCounted = false;  // the previous step was late and counted
    void adaptSampleDelay(double lateS);
    bool lateStepsKeepComing();
    // Capture mode 2 (pose thread): the last known tracker of this actor and what the last step
    // used for its root.
    bool m_trackerSeen = false;
    std::array<float, 7> m_trackerLast{0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    bool m_rootUsed = false;
    std::array<float, 7> m_rootUsedValues{};
    std::uint32_t m_streamFrameCounter = 0;
    std::vector<SegmentDefinition> m_segments;    // built from the rest joints
    std::vector<boneOutput> m_outputTemplate;     // fresh records
    std::array<std::string, 23> m_segmentKeys;    // channel target of each segment
    std::array<ModelConnectionItem*, 23> m_segmentItems{};
    QWeakPointer<ModelConnection> m_itemConnection;  // whose items m_segmentItems are
    // Channels of the segment keys and of the 30 finger joints (left 0..14, right 15..29), valid
    // while the actor's channel generation equals m_resolvedGeneration (0: not resolved).
    std::array<ResolvedChannels, 23> m_segmentChannels{};
    std::array<ResolvedChannels, 30> m_fingerChannels{};
    std::uint64_t m_resolvedGeneration = 0;
    // Written by the pose step only; atomics so that any thread may ask.
    std::atomic<bool> m_leftGloveValid{false};
    std::atomic<bool> m_rightGloveValid{false};
    std::atomic<bool> m_leftFingerCaliLoaded{false};
    std::atomic<bool> m_rightFingerCaliLoaded{false};
    std::uint32_t m_leftCaliLoadAttempts = 0;
    std::uint32_t m_rightCaliLoadAttempts = 0;
    // Working copies of one step (kept to reuse their storage).
    std::vector<SegmentDefinition> m_workInputs;
    std::vector<boneOutput> m_workOutputs;
    std::vector<osg::Quat> m_rawLeft, m_rawRight, m_jointLeft, m_jointRight, m_skelLeft, m_skelRight;
    std::vector<osg::Vec3f> m_posLeft, m_posRight;
    std::vector<osg::Vec3f> m_jointTable;
    std::vector<float> m_noExtraValues;
    KeyFrameData m_frame;
    CenterOfMass m_centreOfMass;
};
