#pragma once
// One actor: a live actor fed by a suit, or a replay actor built for a take. Holds the scene
// nodes (root group with bones group, name label and centre-of-mass marker), the rest skeleton
// (66 joints), the live and replay body solvers, ten finger solvers, the pose callback, the
// per-sensor sample channels and the foot report buffer.
//
// Ownership: reference counted (osg::Node); held by osg::ref_ptr. The actor holds its
// ModelConnection by shared pointer and the connection holds the actor by counted reference;
// detachConnection() breaks that cycle when the actor leaves the list. Before the last
// reference goes, the creator takes the root group out of the scene (removeFromScene).
//
// Threads:
//  - Construction, destruction and setters: GUI thread.
//  - pushSensorSample, storeRawSensorFrame: network capture thread.
//  - The pose step (multi-timer thread) samples the channels under the channel mutex.
//  - The channel mutex guards every keyframe container, the name and sensor indexes and the
//    timing records; setupSensorChannels rebuilds them under it. The raw-frame mutex guards the
//    raw store. The two are never held together; the foot report buffer is called with neither.
//  - The rest joint table is guarded by its own mutex; getJointPositions copies it out.
//  - Finger values are atomics (written by the capture thread, read whole by the pose thread).

#include "actor/ActorTypes.h"
#include "actor/KeyFrameData.h"
#include "solver/BoneLengths.h"
#include "platform/SensorFrame.h"
#include "solver/SegmentRecords.h"
#include "platform/PriorityInheritingMutex.h"

#include <osg/Group>
#include <osg/Node>
#include <osg/Quat>
#include <osg/Timer>
#include <osg/Vec3f>
#include <osg/ref_ptr>
#include <osgAnimation/Animation>
#include <osgAnimation/BasicAnimationManager>
#include <osgAnimation/Channel>

#include <mutex>
#include <QSharedPointer>
#include <QString>
#include <QWeakPointer>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ActorModelCallback;
class BodyPoseSolver;
class PoseFrameSink;
class FingerSolver;
struct FingerCalibrationRecord;
class FootReportBuffer;
class ModelConnection;
class ModelConnectionItem;
class MotionCaptureSuit;
class w9SuitMgr;
namespace osg {
class AutoTransform;
}

class ActorModel : public osg::Node
{
public:
    using ChannelMap = std::map<std::string, osg::ref_ptr<osgAnimation::Channel>>;
    enum ChannelKind { KindQuaternion = 0, KindFrameNumber, KindRawQuaternion, KindAccel, KindLinearAccel,
                       KindMag, KindGyro, KindCount };
    static const char* const ChannelKindNames[KindCount];  // "MCQuaternion", ...

    static constexpr unsigned KeyframeLimit = 4000;
    static constexpr unsigned KeyframeReserve = 5000;
    static constexpr unsigned KeyframeTrim = 1000;
    static constexpr double SampleRateHz = 100.0;
    // A sample is stamped by its frame number: the previous sample's stamp plus the frames
    // between them, so samples that arrive late or in a burst keep their own times. The stamps
    // follow the earliest arrivals (a sample arriving before its stamp moves them to its arrival)
    // and are pulled towards later arrivals by StampDriftPull of the difference per sample, so a
    // sender whose clock runs slow does not fall behind. A late sample followed by one that is
    // not in a burst (it comes at least its frames' time, less LatenessSlackMs, after it) shows
    // that the stream itself paused: that one is stamped at its arrival. No stamp lies more than
    // MaxStampLagS before its sample's arrival.
    static constexpr double LatenessSlackMs = 3.0;
    static constexpr double StampDriftPull = 0.02;
    static constexpr double MaxStampLagS = 0.100;
    static constexpr int MaxSensorPositions = 47;

    // Where a live actor finds its suit object (the network receiver installs its lookup).
    using SuitFinder = std::function<MotionCaptureSuit*(std::uint32_t suitNumber)>;
    static void setSuitFinder(SuitFinder finder);
    // The finger calibration a suit's gloves come with (the stored list of one hand), used while
    // the suit's settings store none; empty when the gloves come without one. The simulated
    // gloves install theirs. Any thread.
    using GloveCalibrationSource = std::function<std::vector<float>(std::uint32_t suitNumber, bool left)>;
    static void setFactoryGloveCalibration(GloveCalibrationSource source);
    static std::vector<float> factoryGloveCalibration(std::uint32_t suitNumber, bool left);
    // Initial visibility of new centre-of-mass markers (the main window's gravity action).
    static void setGravityShownByDefault(bool shown);
    // Clock of the channels, in osg::Timer ticks (tests install a controlled one).
    using TickSource = std::function<osg::Timer_t()>;

    explicit ActorModel(const ActorCreateInfo& info);

    // Identity and modes.
    int isLiveActor() const { return m_live; }
    QString getActorName() const { return m_name; }
    /// A new name for the actor and its label in the 3D view (GUI thread, as every reader of the name).
    void setActorName(const QString& name);
    std::uint32_t getSuitNumber() const { return m_suitNumber; }
    SuitCreatePolity getSuitPolicy() const { return m_policy; }
    int getColorIndex() const { return m_colorIndex.load(); }
    void setColorIndex(int index) { m_colorIndex.store(index); }
    int getCaptureMode() const { return m_captureMode.load(); }
    void setCaptureMode(int mode) { m_captureMode.store(mode); }
    void setCaptureMode0();
    void setCaptureMode1();
    void setLockHipsLoc(bool locked);
    bool isHipsLocationLocked() const { return m_hipsLocked.load(); }
    void backToOrigin();
    void setFollowCurModel(bool follow);
    void setCalibrated() { m_calibrated.store(1); }
    int isCalibrated() const { return m_calibrated.load(); }
    bool isBoneShown() const { return m_boneShown; }
    // Rotation order (0..5: XYZ, XZY, YXZ, YZX, ZXY, ZYX) of the actor's Euler values: the
    // raw-export axis order of the settings, read at construction (default ZXY, 4).
    int getRotationOrder() const { return m_rotationOrder.load(); }
    void setRotationOrder(int order) { m_rotationOrder.store((order >= 0 && order <= 5) ? order : 4); }
    void setShowBone(bool show);
    void setShowSkin(bool show);

    // Scene, solvers and companions.
    osg::ref_ptr<osg::Group> getRootNode() const { return m_root; }
    osg::ref_ptr<osg::Group> getBonesNode() const { return m_bones; }
    osg::ref_ptr<osg::Group> getGravityNode() const { return m_gravity; }
    osg::ref_ptr<osgAnimation::BasicAnimationManager> getAnimationManager() const { return m_animationManager; }
    osg::ref_ptr<osgAnimation::Animation> getAnimation() const { return m_animation; }
    ActorModelCallback* getCallback() const { return m_callback.get(); }
    BodyPoseSolver* getBodySolver() const { return m_solver.get(); }
    BodyPoseSolver* getReplaySolver() const { return m_replaySolver.get(); }
    FootReportBuffer* getFootReportBuffer() const { return m_footBuffer.get(); }
    QWeakPointer<ModelConnection> getModelConnection() const;
    MotionCaptureSuit* getSuitObject() const { return m_suit.load(); }
    void setSuitObject(MotionCaptureSuit* suit) { m_suit.store(suit); }
    w9SuitMgr* getSuitManager() const { return m_suitMgr.load(); }
    void setSuitManager(w9SuitMgr* mgr) { m_suitMgr.store(mgr); }
    // Where the pose step sends each solved frame (null: no streaming). Any thread.
    void setPoseFrameSink(std::shared_ptr<PoseFrameSink> sink);
    std::shared_ptr<PoseFrameSink> getPoseFrameSink() const;
    void removeFromScene();

    FingerSolver* getLeftThumbSolver() const { return m_fingers[0].get(); }
    FingerSolver* getLeftIndexSolver() const { return m_fingers[1].get(); }
    FingerSolver* getLeftMiddleSolver() const { return m_fingers[2].get(); }
    FingerSolver* getLeftRingSolver() const { return m_fingers[3].get(); }
    FingerSolver* getLeftPinkySolver() const { return m_fingers[4].get(); }
    FingerSolver* getRightThumbSolver() const { return m_fingers[5].get(); }
    FingerSolver* getRightIndexSolver() const { return m_fingers[6].get(); }
    FingerSolver* getRightMiddleSolver() const { return m_fingers[7].get(); }
    FingerSolver* getRightRingSolver() const { return m_fingers[8].get(); }
    FingerSolver* getRightPinkySolver() const { return m_fingers[9].get(); }
    // Left thumb..pinky are 0..4, right thumb..pinky 5..9.
    FingerSolver* getFingerSolver(int index) const;

    // Sample channels (read under the channel mutex). The mutable accessors count as a change of
    // the channel set (channelGeneration): whoever holds a map may add or remove channels.
    ChannelMap& getQuaternionChannels() { return getChannels(KindQuaternion); }
    ChannelMap& getFrameNumberChannels() { return getChannels(KindFrameNumber); }
    ChannelMap& getRawQuaternionChannels() { return getChannels(KindRawQuaternion); }
    ChannelMap& getAccelChannels() { return getChannels(KindAccel); }
    ChannelMap& getLinearAccelChannels() { return getChannels(KindLinearAccel); }
    ChannelMap& getMagChannels() { return getChannels(KindMag); }
    ChannelMap& getGyroChannels() { return getChannels(KindGyro); }
    ChannelMap& getChannels(ChannelKind kind)
    {
        m_channelGeneration.fetch_add(1);
        return m_channels[kind];
    }
    // Read-only view of a channel map (under the channel mutex); not a change.
    const ChannelMap& channels(ChannelKind kind) const { return m_channels[kind]; }
    // Changes whenever channels may have been added, removed or replaced; readers that keep
    // channel pointers look them up again when it differs from the value they resolved at.
    std::uint64_t channelGeneration() const { return m_channelGeneration.load(); }
    PriorityInheritingMutex& getChannelMutex() { return m_channelMutex; }
    osg::Timer_t getClockStartTick() const { return m_clockStartTick.load(); }
    // Seconds from the channel clock's start to now.
    double channelTimeNow() const;
    // Arrival of the newest sensor sample on the channel clock (negative: none since the clock
    // started). Any thread.
    double newestSampleArrivalS() const { return m_newestArrivalS.load(); }
    // How much later than its stamp the latest sample arrived, at most, since the previous call
    // (seconds, 0 when none was late); the pose step sizes its sampling delay by it.
    double takeSampleLateness() { return double(m_sampleLatenessNs.exchange(0)) / 1.0e9; }
    void setTickSource(TickSource source);
    // The five glove words of a hand (float bit patterns), thumb to pinky.
    void getLeftFingerValues(std::uint32_t out[5]) const;
    void getRightFingerValues(std::uint32_t out[5]) const;
    // The same words as the floats they carry.
    void getLeftFingerValues(float out[5]) const;
    void getRightFingerValues(float out[5]) const;
    // Number of keyframes of a sensor type's container of one kind (-1: none). Takes the mutex.
    int keyframeCount(ChannelKind kind, std::uint32_t sensorType);
    bool channelsCreated() const { return m_channelsCreated; }

    // Connection, channels and intake.
    void setModelConnection(QSharedPointer<ModelConnection> connection);
    // Breaks the actor/connection reference cycle (both sides let go).
    void detachConnection();
    void setupSensorChannels(QSharedPointer<ModelConnection> connection);
    void pushSensorSample(ModelConnectionItem* item, std::uint32_t frameNumber, double receiveTimeMs,
                          const osg::Quat& bodyQuat, bool statusFlag, const osg::Vec3f& footVector,
                          const osg::Quat& sensorQuat, const osg::Vec3f& accel, const osg::Vec3f& linearAccel,
                          const osg::Vec3f& mag, const osg::Vec3f& gyro, std::uint32_t auxValue,
                          std::uint16_t footCondition, std::uint16_t footPhase, const osg::Vec3f& footVectorA,
                          const osg::Vec3f& footVectorB, float footValueA, float footValueB,
                          const std::uint32_t* fingerValues);
    // Calibration intake; positions without a sensor (47 and above) are not stored.
    void storeRawSensorFrame(const SensorFrame& frame);
    // Copies at most capacity stored frames of the suit whose count is above 0.
    void copySensorFrames(std::uint32_t suitNumber, SensorFrame* out, std::uint32_t& count, bool takeOut,
                          std::uint32_t capacity);

    // Calibration hooks.
    void beginCalibration();
    bool isPoseReady() const { return m_poseReady.load() != 0; }
    // From beginCalibration until the sensor channels are set up again (any thread).
    bool isCalibrating() const { return m_calibrating.load() != 0; }
    void setCaliPoseQuatsA(const std::array<QuatWXYZ, 5>& quats);
    void setCaliPoseQuatsB(const std::array<QuatWXYZ, 5>& quats);
    CaliPoseQuats getCaliPoseQuatsA() const { return m_caliA; }
    CaliPoseQuats getCaliPoseQuatsB() const { return m_caliB; }
    void calibrateLimbAxes(bool enable);
    void markSensorLayoutValid();
    void getSensorStatusWords(std::uint32_t* words, std::uint32_t count) const;
    void setThumbFigureAngle(const int left[3], const int right[3]);
    void setFigureFistAngle(float left, float right);
    void setFigureStretchAngle(float left, float right);
    void saveBothGloveCaliParams();
    // Guards the finger solvers' angle settings and calibration records against the pose step:
    // the GUI-thread setters above and the stored-calibration load/save take it; the pose step
    // holds it while it runs a hand's five solvers. Never held across load/save calls.
    std::mutex& getFingerCaliMutex() const { return m_fingerCaliMutex; }

    // Stored finger calibration (per suit, through the suit settings manager).
    // Loads the stored finger calibration of a hand (left when left is set) into its solvers, or
    // else the one its gloves come with; false when there is none.
    bool loadGloveCaliParam(bool left, bool right);
    bool saveGloveCaliParam(bool left, bool right);
    // Any thread: a copy of a hand's five calibration records as the stored list, taken under
    // the finger calibration mutex (what saveGloveCaliParam stores).
    std::vector<float> handCalibration(bool left) const;
    // A hand's five calibration records as the flat stored list, and back. The reader refuses a
    // list whose length does not match its entry counts or whose counts are not whole numbers
    // in 0..MaxCalibrationEntries.
    static constexpr int MaxCalibrationEntries = 1000;
    static std::vector<float> flattenHandCalibration(const std::array<const FingerCalibrationRecord*, 5>& fingers);
    static bool unflattenHandCalibration(const std::vector<float>& list, std::array<FingerCalibrationRecord, 5>& out);

    // Skeleton.
    int getJointPositions(JointPositionTable& out) const;
    // Replaces the rest table; a table that is not 66 finite joints is refused (false).
    bool setJointPositions(const JointPositionTable& joints, float legLength);
    // Builds and installs the table of a list; a list that gives no complete skeleton is refused.
    bool applyBoneLengths(const BoneLengthList& lengths);
    // The rig name of a segment name and back; empty when unknown. No copy: read per frame.
    const std::string& mapBoneName(const std::string& name) const;
    const std::vector<QString>& getUnboundSegmentNames() const { return m_unboundNames; }

    // Take data of a replay actor (filled by the take loader) and its replay channels.
    struct TakePoseFrame
    {
        double time = 0.0;                    // seconds from the take start
        std::vector<float> segmentRotations;  // 23 x (w, x, y, z), global
        std::vector<float> segmentPositions;  // 23 x (x, y, z)
        std::vector<float> handRotations;     // empty or 128: left hand, 15 left joints, right hand, 15 right
        std::vector<float> fingerPositions;   // empty or 90: 15 left, then 15 right joint positions
    };
    using TakeSegmentTable = std::array<std::array<float, 4>, 25>;
    void setTakeFrames(std::vector<TakePoseFrame> frames);
    std::size_t takeFrameCount() const { return m_takeFrames.size(); }
    void setTakeGloveInfo(bool left, bool right, std::uint32_t softwareVersion);
    bool takeHasLeftGlove() const { return m_takeLeftGlove; }
    bool takeHasRightGlove() const { return m_takeRightGlove; }
    std::uint32_t getTakeSoftwareVersion() const { return m_takeSoftwareVersion; }
    void setTakeSolverState(std::vector<float> floats, std::vector<bool> flags, const ifDerivation& derivation);
    void setTakeSegmentTable(const TakeSegmentTable& table) { m_takeSegmentTable = table; }
    const TakeSegmentTable& getTakeSegmentTable() const { return m_takeSegmentTable; }
    // Builds one global orientation and one global position channel per segment and finger
    // joint (53 + 53) from the take frames. Frames too short for what is read are skipped.
    void createGlobalPoseChannels(bool useGloveHands);
    // The same from a take's own frames (their members 2, 4, 31 and 32), read in place: the take
    // frames need not be copied into the actor first.
    void createGlobalPoseChannels(const std::vector<KeyFrameData>& frames, bool useGloveHands);
    /// Reads take frame `index` into `into` (at least members 2, 4, 31 and 32); false when it
    /// cannot be read (the frame is then skipped).
    using TakeFrameReader = std::function<bool(std::size_t index, KeyFrameData& into)>;
    // The same, deferred: the channels are built from `frameCount` frames read one at a time
    // through `read` when they are first asked for (not at all when nobody asks).
    void setGlobalPoseSource(std::size_t frameCount, TakeFrameReader read, bool useGloveHands);
    ChannelMap& getGlobalQuaternionChannels()
    {
        buildDeferredGlobalPose();
        return m_globalQuatChannels;
    }
    ChannelMap& getGlobalPositionChannels()
    {
        buildDeferredGlobalPose();
        return m_globalPosChannels;
    }
    // Puts the take's stored solver state into the replay solver and switches it to replay.
    void restoreSolverState();
    double getTakeDuration() const { return m_takeDuration; }
    void setTakeDuration(double seconds) { m_takeDuration = seconds; }
    double getReplayTimeOffset() const { return m_replayTimeOffset; }
    void setReplayTimeOffset(double seconds) { m_replayTimeOffset = seconds; }

    // Label and marker.
    osg::ref_ptr<osg::AutoTransform> createNameLabel(const osg::Vec3f& position, float characterSize,
                                                     const std::wstring& text);
    osg::ref_ptr<osg::Group> createCentreOfMassMarker();
    void setNamePosition(const osg::Vec3f& position);
    osg::Vec3f getNamePosition() const;
    void setNameLabelStyle(float r, float g, float b);
    osg::Vec4 getNameLabelColor() const;
    void refreshNameColor();
    // Colour of a replay actor: the take's stored colour (0..255) for its label and its avatar.
    void setTakeLabelColor(std::uint32_t r, std::uint32_t g, std::uint32_t b);
    void moveCentreOfMassMarker(const osg::Vec3f& position);
    void setRecording(bool recording);

protected:
    ~ActorModel() override;

private:
    // One sensor, found with one lookup per sample: its channels (created together, appended
    // together), the stamp of their newest keyframe and that sample's frame number.
    struct SensorRecord
    {
        std::uint32_t frameNumber = 0;
        double lastStamp = 0.0;
        double lastArrival = 0.0;  // seconds on the channel clock
        std::array<osgAnimation::Channel*, KindCount> channels{};  // null: no channel of that kind
        // Their keyframe containers (each channel keeps its own for its life): a sample is
        // appended without going through the channel and its sampler.
        std::array<osgAnimation::KeyframeContainer*, KindCount> keys{};

        // A new time base (the channels reset to their two keyframes at 0 s); the channels stay.
        void restart()
        {
            frameNumber = 0;
            lastStamp = 0.0;
            lastArrival = 0.0;
        }
    };

    void initBoneNameMap();
    void createSensorChannels(const QSharedPointer<ModelConnection>& connection);
    void resetChannelKeyframes();
    osg::Timer_t nowTick() const;
    // The stamp (seconds on the channel clock) of a sample of `sensor` with that frame number,
    // arriving at arrivalS; the sensor has had a sample since its channels were (re)started.
    double stampOf(const SensorRecord& sensor, std::uint32_t frameNumber, double arrivalS) const;
    void noteLateness(double lateS);
    osgAnimation::Channel* createChannel(ChannelKind kind, const std::string& target, std::uint32_t key);
    std::array<FingerSolver*, 5> handSolvers(bool left) const;

    int m_live = 0;
    QString m_name;
    std::uint32_t m_suitNumber = 0;
    SuitCreatePolity m_policy = SuitPolicyNone;
    std::int32_t m_ordinal = -1;
    std::int32_t m_reserved = -1;
    std::atomic<int> m_colorIndex{-1};
    std::atomic<int> m_captureMode{0};
    std::atomic<bool> m_hipsLocked{false};
    std::atomic<int> m_calibrated{0};
    bool m_boneShown = false;
    std::atomic<int> m_rotationOrder{4};

    mutable PriorityInheritingMutex m_jointMutex;
    JointPositionTable m_joints;
    std::vector<QString> m_unboundNames;
    std::map<std::string, std::string> m_boneNameMap;

    osg::ref_ptr<osg::Group> m_root;
    osg::ref_ptr<osg::Group> m_bones;
    osg::ref_ptr<osg::Group> m_showBoneGroup;
    osg::ref_ptr<osg::AutoTransform> m_nameLabel;
    osg::ref_ptr<osg::Group> m_gravity;
    osg::Vec3f m_takeLabelColor{255, 255, 255};

    std::unique_ptr<BodyPoseSolver> m_solver;
    std::unique_ptr<BodyPoseSolver> m_replaySolver;
    std::array<std::unique_ptr<FingerSolver>, 10> m_fingers;
    mutable std::mutex m_fingerCaliMutex;  // stored-calibration load and save
    osg::ref_ptr<ActorModelCallback> m_callback;
    std::unique_ptr<FootReportBuffer> m_footBuffer;
    mutable PriorityInheritingMutex m_sinkMutex;
    std::shared_ptr<PoseFrameSink> m_poseSink;
    mutable PriorityInheritingMutex m_connectionMutex;  // m_connection: set by the GUI thread, read by the intake
    QSharedPointer<ModelConnection> m_connection;
    // Read by the pose thread, set by the GUI thread or the wiring.
    std::atomic<MotionCaptureSuit*> m_suit{nullptr};
    std::atomic<w9SuitMgr*> m_suitMgr{nullptr};
    osg::ref_ptr<osgAnimation::BasicAnimationManager> m_animationManager;
    osg::ref_ptr<osgAnimation::Animation> m_animation;

    // Channels (guarded by m_channelMutex).
    PriorityInheritingMutex m_channelMutex;
    bool m_channelsCreated = false;
    std::array<ChannelMap, KindCount> m_channels;
    std::atomic<std::uint64_t> m_channelGeneration{1};
    std::map<std::uint32_t, SensorRecord> m_sensors;  // by sensor type
    std::atomic<osg::Timer_t> m_clockStartTick{0};
    std::atomic<std::int64_t> m_sampleLatenessNs{0};  // the largest arrival less stamp since taken
    TickSource m_tickSource;
    double m_framePeriodMs = 1000.0 / SampleRateHz;
    std::array<std::atomic<std::uint32_t>, 5> m_leftFingerValues{};
    std::array<std::atomic<std::uint32_t>, 5> m_rightFingerValues{};

    // Raw frames of the calibration (guarded by m_rawMutex).
    std::mutex m_rawMutex;
    std::map<std::uint32_t, SensorFrame> m_rawFrames;

    // Take data (GUI thread).
    std::vector<TakePoseFrame> m_takeFrames;
    // What the global pose channels read of one take frame.
    struct TakePoseView
    {
        double time = 0.0;
        const std::vector<float>* segmentRotations = nullptr;
        const std::vector<float>* segmentPositions = nullptr;
        const std::vector<float>* handRotations = nullptr;
        const std::vector<float>* fingerPositions = nullptr;
    };
    void buildGlobalPoseChannels(std::size_t frameCount, const std::function<TakePoseView(std::size_t)>& frameAt,
                                 bool useGloveHands);
    void buildDeferredGlobalPose();
    // The deferred source of the global pose channels (setGlobalPoseSource); empty once built.
    TakeFrameReader m_globalPoseReader;
    std::size_t m_globalPoseFrames = 0;
    bool m_globalPoseGloveHands = false;
    bool m_takeLeftGlove = false;
    bool m_takeRightGlove = false;
    std::uint32_t m_takeSoftwareVersion = 0;
    std::vector<float> m_takeStateFloats;
    std::vector<bool> m_takeStateFlags;
    ifDerivation m_takeDerivation;
    bool m_hasTakeState = false;
    TakeSegmentTable m_takeSegmentTable{};
    ChannelMap m_globalQuatChannels;
    ChannelMap m_globalPosChannels;
    double m_takeDuration = 0.0;
    double m_replayTimeOffset = 0.0;

    std::atomic<int> m_poseReady{0};
    std::atomic<int> m_calibrating{0};
    std::atomic<double> m_newestArrivalS{-1.0};  // written by the intake only
    CaliPoseQuats m_caliA;
    CaliPoseQuats m_caliB;
};
