#include "actor/ActorModelCallback.h"

#include "actor/ActorModel.h"
#include "actor/ActorSegments.h"
#include "actor/CameraFollowHook.h"
#include "actor/FootReportBuffer.h"
#include "actor/ModelConnection.h"
#include "actor/PoseFrameSink.h"
#include "core/Clocks.h"
#include "core/GlobalContext.h"
#include "core/QuatConvert.h"
#include "core/SceneRevision.h"
#include "core/timerMainThread.h"
#include "core/tables/ActorColors.h"
#include "platform/MotionCaptureSuit.h"
#include "solver/BodyPoseSolver.h"
#include "solver/FingerRecords.h"
#include "solver/OsgRecords.h"
#include "actor/FrameBufferSource.h"
#include "actor/KeyFrameRingBuffer.h"

#include <osg/NodeVisitor>
#include <osg/Timer>
#include <osgAnimation/Channel>

#include <mutex>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

using QuatChannel = osgAnimation::QuatSphericalLinearChannel;
using FloatChannel = osgAnimation::FloatStepChannel;
using Vec3Channel = osgAnimation::Vec3StepChannel;

constexpr double kPi = 3.141592653589793;
constexpr float kGravity = 9.80151f;
constexpr double kBudgetMs = 10.0;
constexpr double kGapReportMs = 150.0;

std::mutex g_trackerMutex;
ActorModelCallback::TrackerLocator& trackerLocator()
{
    static ActorModelCallback::TrackerLocator locator;
    return locator;
}
std::atomic<int> g_mainViewMode{0};

// End of the previous working step of any actor (timer thread only); 0 before the first.
osg::Timer_t g_previousStepEnd = 0;

// Samples `channel` (of type ChannelT, or null) at t into out; false (out untouched) when absent
// or empty.
template <typename ChannelT>
bool sampleChannel(osgAnimation::Channel* channel, double t, typename ChannelT::UsingType& out)
{
    if (!channel)
        return false;
    auto* sampler = static_cast<ChannelT*>(channel)->getSamplerTyped();
    if (!sampler || !sampler->getKeyframeContainerTyped() || sampler->getKeyframeContainerTyped()->empty())
        return false;
    sampler->getValueAt(t, out);
    return true;
}

// Quaternion forms: osg::Quat (x, y, z, w) and QuatWXYZ (w, x, y, z).
// Hamilton product a (x) b (the osg operator gives b * a).
osg::Quat hamilton(const osg::Quat& a, const osg::Quat& b) { return b * a; }

double distanceToIdentitySquared(const osg::Quat& q)
{
    const double dx = q.x(), dy = q.y(), dz = q.z(), dw = q.w() - 1.0;
    return dx * dx + dy * dy + dz * dz + dw * dw;
}

int roundHalfAway(double v) { return static_cast<int>(std::lround(v)); }

// The finger joint names of a hand, index = finger * 3 + joint: the keys of the finger channels
// and the names their targets carry. Built once (no allocation per sample or per frame).
const std::array<std::string, 15>& fingerNames(bool left)
{
    static const auto names = [] {
        std::array<std::array<std::string, 15>, 2> n;
        for (std::size_t j = 0; j < 15; ++j) {
            n[0][j] = LeftHandFingerNames[j];
            n[1][j] = RightHandFingerNames[j];
        }
        return n;
    }();
    return names[left ? 0 : 1];
}

// Parent of entry e (1..52) of the 53-entry order for the relative rotations.
int relativeParent(int e)
{
    if (e == 14 || e == 17 || e == 20 || e == 23)
        return 10;
    if (e == 33 || e == 36 || e == 39 || e == 42)
        return 29;
    if (e == 7 || e == 26)
        return 4;
    if (e == 45 || e == 49)
        return 0;
    return e - 1;
}

// Segment parent of each segment 1..22, for the joint angles.
constexpr int kSegmentParent[23] = {-1, 0, 1, 2, 3, 4, 5, 4, 7, 8, 9, 4, 11, 12, 13, 1, 15, 16, 17, 1, 19, 20, 21};

float jointAngleDegrees(const std::vector<boneOutput>& out, int child)
{
    const bool upperLeg = child == 15 || child == 19;
    const Vec3F& pa = out[static_cast<std::size_t>(kSegmentParent[child])].boneVector;
    const Vec3F& b = out[static_cast<std::size_t>(child)].boneVector;
    const float sign = upperLeg ? 1.0f : -1.0f;
    const double ax = sign * pa[0], ay = sign * pa[1], az = sign * pa[2];
    const double la = std::sqrt(ax * ax + ay * ay + az * az);
    const double lb = std::sqrt(double(b[0]) * b[0] + double(b[1]) * b[1] + double(b[2]) * b[2]);
    // A zero bone has no direction: the angle is recorded as 0 rather than a NaN.
    if (!(la > 0.0) || !(lb > 0.0))
        return 0.0f;
    double c = (ax * b[0] + ay * b[1] + az * b[2]) / (la * lb);
    c = std::max(-1.0, std::min(1.0, c));
    return static_cast<float>(std::acos(c) * 180.0 / kPi);
}

}  // namespace

void ActorModelCallback::setTrackerLocator(TrackerLocator locator)
{
    std::lock_guard<std::mutex> lock(g_trackerMutex);
    trackerLocator() = std::move(locator);
}

void ActorModelCallback::shiftRootToTracker(std::vector<boneOutput>& outputs, const float location[3])
{
    if (outputs.empty() || !std::isfinite(location[0]) || !std::isfinite(location[2]))
        return;
    const float dx = location[0] - outputs.front().position[0];
    const float dy = location[2] - outputs.front().position[1];
    auto move = [dx, dy](Vec3F& v) {
        v[0] += dx;
        v[1] += dy;
    };
    for (boneOutput& b : outputs) {
        move(b.position);
        move(b.endPosition);
        move(b.leftHip);
        move(b.rightHip);
        // The sole and heel points in the scene (the first twelve are offsets).
        for (std::size_t i = 12; i < b.footPoints.size(); ++i)
            move(b.footPoints[i]);
    }
}

void ActorModelCallback::setMainViewMode(int mode) { g_mainViewMode.store(mode); }
int ActorModelCallback::mainViewMode() { return g_mainViewMode.load(); }

ActorModelCallback::ActorModelCallback(ActorModel* actor, bool connect) : m_actor(actor)
{
    m_boneDrawing.setActorModel(actor);
    // A live actor's avatar takes its colour-table entry; a replayed take's colour comes with the
    // take (setTakeColor). The creator sets the callback's own colour bytes (setActorColor).
    if (actor && actor->isLiveActor() == 1) {
        const int index = actor->getColorIndex();
        if (isActorColorIndex(index)) {
            const auto& c = actorColorTable[static_cast<std::size_t>(index)];
            m_boneDrawing.setJointColor(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]));
        }
    }
    qRegisterMetaType<std::vector<boneOutput>>("vector<boneOutput>");
    initBoneOutputs(m_outputs.bones);
    initFingerQuats(m_outputs.leftFingerJoints);
    initFingerQuats(m_outputs.rightFingerJoints);
    initFingerQuats(m_outputs.leftFingerSkeleton);
    initFingerQuats(m_outputs.rightFingerSkeleton);
    initFingerPositions(m_outputs.leftFingerPositions);
    initFingerPositions(m_outputs.rightFingerPositions);
    if (connect) {
        timerMainThread* timer = GlobalContext::instance()->getTimerMainThread();
        m_defaultTimerId = timer->getDefaultTimerId();
        QObject::connect(timer, &timerMainThread::arrival, this, &ActorModelCallback::slotThreadCalculatePose,
                         Qt::DirectConnection);
        m_connected = true;
    } else {
        // Not driven by the timer; the default id still selects the pose clock for direct calls.
        GlobalContext* ctx = GlobalContext::existingInstance();
        m_defaultTimerId = ctx ? ctx->getTimerMainThread()->getDefaultTimerId() : 1100;
    }
}

ActorModelCallback::~ActorModelCallback() = default;

void ActorModelCallback::operator()(osg::Node* node, osg::NodeVisitor* nv)
{
    // Once per frame number: a second update traversal of the same frame (several views) and
    // every other traversal only continue.
    if (!nv || nv->getVisitorType() != osg::NodeVisitor::UPDATE_VISITOR || !nv->getFrameStamp() ||
        nv->getFrameStamp()->getFrameNumber() == m_lastSceneFrame) {
        traverse(node, nv);
        return;
    }
    m_lastSceneFrame = nv->getFrameStamp()->getFrameNumber();
    updateRefreshRate(m_lastSceneFrame);

    // One whole published frame; nothing is drawn while the mutex is held.
    bool moveLabel = false;
    osg::Vec3f label;
    {
        std::lock_guard<std::mutex> lock(m_outputMutex);
        m_sceneOutputs = m_outputs;
        moveLabel = m_namePositionPending;
        label = m_pendingNamePosition;
        m_namePositionPending = false;
    }
    ActorModel* actor = m_actor;
    if (actor) {
        if (moveLabel)
            actor->setNamePosition(label);
        updateAnimationTargets(actor);
    }
    m_boneDrawing.positionBones(m_sceneOutputs.bones, m_sceneOutputs.leftFingerSkeleton,
                                m_sceneOutputs.rightFingerSkeleton, m_sceneOutputs.leftFingerPositions,
                                m_sceneOutputs.rightFingerPositions);
    traverse(node, nv);
    if (actor)
        updateCentreOfMassMarker(actor);

    // Only an actor the user chose to follow moves the camera.
    if (m_followCurModel.load() != 0 && !m_sceneOutputs.bones.empty()) {
        const Vec3F& pelvis = m_sceneOutputs.bones.front().position;
        CameraFollowHook::send(osg::Vec3f(pelvis[0], -pelvis[1], pelvis[2]));
    }
}

void ActorModelCallback::updateRefreshRate(unsigned int frame)
{
    const double now = m_sceneClock ? m_sceneClock() : qpcMilliseconds();
    if (now - m_rateWindowStart <= 1000.0)
        return;
    m_rateCurrentFrame = frame;
    m_rateFramesInWindow = static_cast<int>(m_rateCurrentFrame - m_rateWindowFirstFrame);
    m_rateWindowFirstFrame = m_rateCurrentFrame;
    m_rateWindowStart = now;
    if (GlobalContext* ctx = GlobalContext::existingInstance())
        ctx->set3DRefreshRate(m_rateFramesInWindow);
}

void ActorModelCallback::resolveTargetSources(ActorModel* actor)
{
    const std::array<std::string, 15>& leftNames = fingerNames(true);
    const std::array<std::string, 15>& rightNames = fingerNames(false);
    m_targetSources.clear();
    for (const auto& entry : actor->channels(ActorModel::KindQuaternion)) {
        TargetSource source;
        source.channel = entry.second.get();
        if (!source.channel)
            continue;
        const std::string& name = source.channel->getTargetName();
        source.mapped = &actor->mapBoneName(name);
        for (std::size_t j = 0; j < 15; ++j) {
            if (name == leftNames[j] || name == rightNames[j]) {
                source.finger = int(j);
                source.left = name == leftNames[j];
                break;
            }
        }
        m_targetSources.push_back(source);
    }
    m_targetSourcesGeneration = actor->channelGeneration();
}

void ActorModelCallback::updateAnimationTargets(ActorModel* actor)
{
    const std::vector<boneOutput>& bones = m_sceneOutputs.bones;
    std::lock_guard<std::mutex> lock(actor->getChannelMutex());
    if (m_targetSourcesGeneration != actor->channelGeneration())
        resolveTargetSources(actor);
    for (TargetSource& source : m_targetSources) {
        osgAnimation::Target* base = source.channel->getTarget();
        if (base != source.targetBase) {
            source.targetBase = base;
            source.target = dynamic_cast<osgAnimation::QuatTarget*>(base);
        }
        if (!source.target)
            continue;
        // The segment: where it was last found, else searched again (once per output count when
        // absent).
        const bool stillThere = source.bone >= 0 && std::size_t(source.bone) < bones.size() &&
                                bones[std::size_t(source.bone)].name == *source.mapped;
        if (!stillThere && !(source.bone < 0 && source.searchedBones == bones.size())) {
            source.bone = -1;
            for (std::size_t i = 0; i < bones.size(); ++i) {
                if (bones[i].name == *source.mapped) {
                    source.bone = int(i);
                    break;
                }
            }
            source.searchedBones = bones.size();
        }
        osg::Quat q(0, 0, 0, 1);
        if (source.bone >= 0)
            q = toOsg(bones[std::size_t(source.bone)].localRotation);
        if (source.finger >= 0) {
            const auto& joints = source.left ? m_sceneOutputs.leftFingerJoints : m_sceneOutputs.rightFingerJoints;
            if (std::size_t(source.finger) < joints.size())
                q = joints[std::size_t(source.finger)];
        }
        source.target->update(0.0f, q, 0);
    }
}

void ActorModelCallback::updateCentreOfMassMarker(ActorModel* actor)
{
    const std::array<float, 3> c = m_sceneCentreOfMass.calculate(m_sceneOutputs.bones);
    actor->moveCentreOfMassMarker(toOsg(c));
}

void ActorModelCallback::requestNamePosition(const osg::Vec3f& position)
{
    std::lock_guard<std::mutex> lock(m_outputMutex);
    m_pendingNamePosition = position;
    m_namePositionPending = true;
    SceneRevision::touch();
}

void ActorModelCallback::setActorColor(int r, int g, int b)
{
    m_colorRgb.store((std::uint32_t(r & 0xFF) << 16) | (std::uint32_t(g & 0xFF) << 8) | std::uint32_t(b & 0xFF));
    m_boneDrawing.setJointColor(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
    m_boneDrawing.rebuild();
}

void ActorModelCallback::setBoneColor(int index, int r, int g, int b)
{
    if (index < 0 || index >= avatar::kBoneCount)
        return;
    m_boneDrawing.highlightBone(index, static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
    m_boneDrawing.rebuild();
}

void ActorModelCallback::setTakeColor(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    m_boneDrawing.setJointColor(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
    m_boneDrawing.rebuild();
}

void ActorModelCallback::setFingerCaliMode(int mode)
{
    m_fingerCaliMode.store(mode);
    if (mode == 1) {
        m_leftFingerCaliPending.store(1);
        m_rightFingerCaliPending.store(1);
    }
}

void ActorModelCallback::lockHipsLocation()
{
    if (m_actor && m_actor->getBodySolver())
        m_actor->getBodySolver()->setTranslationMode(2);
}

void ActorModelCallback::setCaptureMode0()
{
    if (m_actor && m_actor->getBodySolver()) {
        m_actor->getBodySolver()->setCaptureMode(0);
        m_actor->getBodySolver()->setTranslationMode(0);
    }
}

void ActorModelCallback::setCaptureMode1()
{
    if (m_actor && m_actor->getBodySolver()) {
        m_actor->getBodySolver()->setCaptureMode(1);
        m_actor->getBodySolver()->setTranslationMode(1);
    }
}

void ActorModelCallback::backToOrigin()
{
    if (m_actor && m_actor->getBodySolver())
        m_actor->getBodySolver()->requestBackToOrigin();
}

ActorModelCallback::Outputs ActorModelCallback::getOutputs() const
{
    std::lock_guard<std::mutex> lock(m_outputMutex);
    return m_outputs;
}

void ActorModelCallback::setOutputs(const Outputs& outputs)
{
    {
        std::lock_guard<std::mutex> lock(m_outputMutex);
        m_outputs = outputs;
    }
    SceneRevision::touch();
}

void ActorModelCallback::setOutputs(const std::vector<boneOutput>& bones, const std::vector<osg::Quat>& leftJoints,
                                    const std::vector<osg::Quat>& rightJoints,
                                    const std::vector<osg::Quat>& leftSkeleton,
                                    const std::vector<osg::Quat>& rightSkeleton,
                                    const std::vector<osg::Vec3f>& leftPositions,
                                    const std::vector<osg::Vec3f>& rightPositions)
{
    {
        std::lock_guard<std::mutex> lock(m_outputMutex);
        m_outputs.bones = bones;
        m_outputs.leftFingerJoints = leftJoints;
        m_outputs.rightFingerJoints = rightJoints;
        m_outputs.leftFingerSkeleton = leftSkeleton;
        m_outputs.rightFingerSkeleton = rightSkeleton;
        m_outputs.leftFingerPositions = leftPositions;
        m_outputs.rightFingerPositions = rightPositions;
    }
    SceneRevision::touch();
}

std::vector<boneOutput> ActorModelCallback::getBoneOutputs() const
{
    std::lock_guard<std::mutex> lock(m_outputMutex);
    return m_outputs.bones;
}

std::vector<osg::Quat> ActorModelCallback::getLeftFingerJointQuats() const
{
    std::lock_guard<std::mutex> lock(m_outputMutex);
    return m_outputs.leftFingerJoints;
}

std::vector<osg::Quat> ActorModelCallback::getRightFingerJointQuats() const
{
    std::lock_guard<std::mutex> lock(m_outputMutex);
    return m_outputs.rightFingerJoints;
}

std::vector<osg::Quat> ActorModelCallback::getLeftFingerSkeletonQuats() const
{
    std::lock_guard<std::mutex> lock(m_outputMutex);
    return m_outputs.leftFingerSkeleton;
}

std::vector<osg::Quat> ActorModelCallback::getRightFingerSkeletonQuats() const
{
    std::lock_guard<std::mutex> lock(m_outputMutex);
    return m_outputs.rightFingerSkeleton;
}

int ActorModelCallback::addPoseObserver(PoseObserver observer)
{
    std::lock_guard<std::mutex> lock(m_observerMutex);
    const int id = m_nextObserverId++;
    m_poseObservers.emplace_back(id, std::move(observer));
    return id;
}

void ActorModelCallback::removePoseObserver(int id)
{
    std::lock_guard<std::mutex> lock(m_observerMutex);
    m_poseObservers.erase(std::remove_if(m_poseObservers.begin(), m_poseObservers.end(),
                                         [id](const auto& o) { return o.first == id; }),
                          m_poseObservers.end());
}

void ActorModelCallback::detachActor()
{
    {
        std::lock_guard<std::mutex> lock(m_observerMutex);
        m_poseObservers.clear();
    }
    if (m_connected) {
        if (GlobalContext* ctx = GlobalContext::existingInstance()) {
            // No pass enters the slot once this returns.
            if (timerMainThread* timer = ctx->getTimerMainThread())
                timer->disconnectReceiver(this);
        }
        m_connected = false;
    }
    std::lock_guard<std::mutex> lock(m_stepMutex);
    m_actor = nullptr;
    m_boneDrawing.setActorModel(nullptr);
}

void ActorModelCallback::slotThreadCalculatePose(int id)
{
    if (id != m_defaultTimerId || g_mainViewMode.load() == 1 || m_paused.load() != 0)
        return;
    std::lock_guard<std::mutex> lock(m_stepMutex);
    if (!m_actor)
        return;
    runPoseStep(m_actor);
}

// ---------------------------------------------------------------------------------------------
// Pose step

void ActorModelCallback::rebuildSegments(ActorModel* actor)
{
    actor->getJointPositions(m_jointTable);
    buildSegmentDefinitions(m_segments, m_jointTable);
    initBoneOutputs(m_outputTemplate);
    for (std::size_t i = 0; i < m_segmentKeys.size(); ++i)
        m_segmentKeys[i] = i < m_segments.size() ? actor->mapBoneName(m_segments[i].name) : std::string();
    m_itemConnection.clear();  // keys may have changed: look the items up again
    m_resolvedGeneration = 0;  // and their channels
}

void ActorModelCallback::refreshConnectionItems(const QSharedPointer<ModelConnection>& connection)
{
    if (m_itemConnection.toStrongRef() == connection)
        return;
    for (std::size_t i = 0; i < m_segmentItems.size(); ++i)
        m_segmentItems[i] = m_segmentKeys[i].empty()
                                ? nullptr
                                : connection->findItemByName(QString::fromStdString(m_segmentKeys[i]));
    m_itemConnection = connection.toWeakRef();
}

void ActorModelCallback::resolveChannels(ActorModel* actor)
{
    static_assert(std::tuple_size<ResolvedChannels>::value == ActorModel::KindCount, "one pointer per channel kind");
    const std::uint64_t generation = actor->channelGeneration();
    if (generation == m_resolvedGeneration)
        return;
    auto resolve = [actor](const std::string& key, ResolvedChannels& out) {
        for (int k = 0; k < ActorModel::KindCount; ++k) {
            out[static_cast<std::size_t>(k)] = nullptr;
            if (key.empty())
                continue;
            const ActorModel::ChannelMap& map = actor->channels(static_cast<ActorModel::ChannelKind>(k));
            const auto it = map.find(key);
            if (it != map.end())
                out[static_cast<std::size_t>(k)] = it->second.get();
        }
    };
    for (std::size_t i = 0; i < m_segmentKeys.size(); ++i)
        resolve(m_segmentKeys[i], m_segmentChannels[i]);
    for (std::size_t j = 0; j < 15; ++j) {
        resolve(fingerNames(true)[j], m_fingerChannels[j]);
        resolve(fingerNames(false)[j], m_fingerChannels[15 + j]);
    }
    m_resolvedGeneration = generation;
}

void ActorModelCallback::sampleSegments(ActorModel* actor, double t)
{
    std::mutex& channelMutex = actor->getChannelMutex();
    for (std::size_t i = 0; i < m_workInputs.size() && i < m_segmentKeys.size(); ++i) {
        SegmentDefinition& d = m_workInputs[i];
        float frameNumber = 0.0f;
        osg::Quat q, raw;
        osg::Vec3f accel, linearAccel, mag, gyro;
        if (!m_segmentKeys[i].empty()) {
            std::lock_guard<std::mutex> lock(channelMutex);
            resolveChannels(actor);
            const ResolvedChannels& c = m_segmentChannels[i];
            sampleChannel<FloatChannel>(c[ActorModel::KindFrameNumber], t, frameNumber);
            sampleChannel<QuatChannel>(c[ActorModel::KindQuaternion], t, q);
            sampleChannel<QuatChannel>(c[ActorModel::KindRawQuaternion], t, raw);
            sampleChannel<Vec3Channel>(c[ActorModel::KindAccel], t, accel);
            sampleChannel<Vec3Channel>(c[ActorModel::KindLinearAccel], t, linearAccel);
            sampleChannel<Vec3Channel>(c[ActorModel::KindMag], t, mag);
            sampleChannel<Vec3Channel>(c[ActorModel::KindGyro], t, gyro);
        }
        d.frameNumber = (std::isfinite(frameNumber) && frameNumber >= 0.0f && frameNumber < 4294967296.0f)
                            ? static_cast<std::uint32_t>(frameNumber)
                            : 0u;
        d.orientation = toWxyz(q);
        d.rawOrientation = toWxyz(raw);
        d.accel = toVec3F(accel);
        d.linearAccel = toVec3F(linearAccel);
        d.mag = toVec3F(mag);
        d.gyro = toVec3F(gyro);
    }
}

void ActorModelCallback::runPoseStep(ActorModel* actor)
{
    const osg::Timer* clock = osg::Timer::instance();
    const osg::Timer_t stepStart = clock->tick();

    double t = actor->channelTimeNow();
    if (!(t > 0.0))
        t = 0.0;

    const QSharedPointer<ModelConnection> connection = actor->getModelConnection().toStrongRef();
    if (!connection)
        return;

    BodyPoseSolver* solver = actor->getBodySolver();
    if (solver->hasNewBoneLengths()) {
        BoneLengthList lengths;
        solver->takeNewBoneLengths(lengths);
        actor->applyBoneLengths(lengths);
        m_segmentsReady.store(false);
    }
    // exchange: an invalidation arriving while we rebuild is seen by the next step.
    if (!m_segmentsReady.exchange(true))
        rebuildSegments(actor);
    refreshConnectionItems(connection);

    m_workInputs = m_segments;
    m_workOutputs = m_outputTemplate;
    if (m_workInputs.size() != static_cast<std::size_t>(kSolverSegmentCount))
        return;

    FootReportSample leftFoot, rightFoot;
    if (FootReportBuffer* feet = actor->getFootReportBuffer())
        feet->sampleFeet(t, leftFoot, rightFoot);

    sampleSegments(actor, t);
    float rightForearmFrame = 0.0f;
    for (std::size_t i = 0; i < m_workInputs.size(); ++i) {
        SegmentDefinition& d = m_workInputs[i];
        if (ModelConnectionItem* item = m_segmentItems[i]) {
            osg::Quat caliQuat, sensorBody, poseQuat;
            connection->getItemCalibration(item, caliQuat, sensorBody, poseQuat);
            d.inverseMounting = toWxyz(sensorBody.conj());
        }
        switch (i) {
        case Seg::RightForeArm:
            rightForearmFrame = static_cast<float>(d.frameNumber);
            break;
        case Seg::LeftFoot:
        case Seg::RightFoot: {
            const FootReportSample& f = i == Seg::LeftFoot ? leftFoot : rightFoot;
            SegmentDefinition& toe = m_workInputs[i == Seg::LeftFoot ? Seg::LeftToe : Seg::RightToe];
            toe.status = f.statusFlag == 0 ? 1 : 0;
            toe.footReport = toVec3F(f.footReport);
            toe.footCondition = f.footCondition;
            toe.footPhase = f.footPhase;
            toe.footReportA = toVec3F(f.footReportA);
            toe.footReportB = toVec3F(f.footReportB);
            toe.footValueA = f.footValueA;
            toe.footValueB = f.footValueB;
            break;
        }
        case Seg::LeftHand:
            actor->getLeftFingerValues(d.fingerValues.data());
            break;
        case Seg::RightHand:
            actor->getRightFingerValues(d.fingerValues.data());
            break;
        default:
            break;
        }
    }

    const bool trackerMode = actor->getCaptureMode() == 2;
    const bool hipsLocked = trackerMode && actor->isHipsLocationLocked();
    if (trackerMode) {
        float position[3] = {0.0f, 0.0f, 0.0f};
        float orientation[4] = {1.0f, 0.0f, 0.0f, 0.0f};
        bool known = false;
        {
            std::lock_guard<std::mutex> lock(g_trackerMutex);
            if (trackerLocator())
                known = trackerLocator()(actor->getSuitNumber(), position, orientation);
        }
        known = known && std::isfinite(position[0]) && std::isfinite(position[1]) && std::isfinite(position[2]);
        if (known) {
            m_trackerSeen = true;
            m_trackerLast = {position[0], position[1], position[2], orientation[0],
                             orientation[1], orientation[2], orientation[3]};
        } else {
            position[0] = position[1] = position[2] = 0.0f;
        }
        if (hipsLocked) {
            solver->setTrackerPosition(0.0f, 0.0f, 0.0f);
        } else {
            solver->setTrackerPosition(position[0], position[1], position[2]);
            std::printf("trackerPos,%f,%f,%f\r\n", position[0], position[1], position[2]);
        }
    }

    solver->calculate(m_workInputs, m_workOutputs);
    if (m_workOutputs.size() != static_cast<std::size_t>(kSolverSegmentCount))
        return;

    // Tracker mode: the root follows the tracker (the last known one while it is missing; none
    // before the first), or stays at the origin with the hips locked. Only the outputs move:
    // heights, rotations and the solver's own state stay as solved.
    m_rootUsed = false;
    if (trackerMode && (hipsLocked || m_trackerSeen)) {
        m_rootUsedValues = m_trackerLast;
        if (hipsLocked)
            m_rootUsedValues[0] = m_rootUsedValues[1] = m_rootUsedValues[2] = 0.0f;
        m_rootUsed = true;
        shiftRootToTracker(m_workOutputs, m_rootUsedValues.data());
    }

    osg::Quat leftHand = toOsg(m_workOutputs[Seg::LeftHand].globalRotation);
    osg::Quat rightHand = toOsg(m_workOutputs[Seg::RightHand].globalRotation);
    const SegmentDefinition& inL = m_workInputs[Seg::LeftHand];
    const SegmentDefinition& inR = m_workInputs[Seg::RightHand];
    solveFingers(t, toOsg(inL.rawOrientation), toOsg(inR.rawOrientation), leftHand, rightHand, toOsg(inL.gyro),
                 toOsg(inR.gyro), toOsg(inL.accel), toOsg(inR.accel), m_rawLeft, m_rawRight, m_jointLeft,
                 m_jointRight, m_skelLeft, m_skelRight, inL.fingerValues.data(), inR.fingerValues.data());

    // Glove check: a hand whose glove is offline (or a suit we do not know) shows the bare hand.
    MotionCaptureSuit* suit = actor->getSuitObject();
    if (!suit || !suit->getIsLeftGloveOnline()) {
        std::fill(m_jointLeft.begin(), m_jointLeft.end(), osg::Quat());
        std::fill(m_skelLeft.begin(), m_skelLeft.end(), leftHand);
    }
    if (!suit || !suit->getIsRightGloveOnline()) {
        std::fill(m_jointRight.begin(), m_jointRight.end(), osg::Quat());
        std::fill(m_skelRight.begin(), m_skelRight.end(), rightHand);
    }

    boneOutput& outL = m_workOutputs[Seg::LeftHand];
    boneOutput& outR = m_workOutputs[Seg::RightHand];
    outL.globalRotation = toWxyz(leftHand);
    solver->math.quatDifference(m_workOutputs[Seg::LeftForeArm].globalRotation.data(), outL.globalRotation.data(),
                                outL.localRotation.data());
    outR.globalRotation = toWxyz(rightHand);
    solver->math.quatDifference(m_workOutputs[Seg::RightForeArm].globalRotation.data(),
                                outR.globalRotation.data(), outR.localRotation.data());

    m_posLeft.clear();
    m_posRight.clear();
    actor->getJointPositions(m_jointTable);
    computeFingerJointPositions(m_jointTable, leftHand, rightHand, toOsg(outL.position), toOsg(outR.position),
                                m_skelLeft, m_skelRight, m_posLeft, m_posRight);

    const std::uint32_t frameNumber = m_streamFrameCounter++;
    const std::uint32_t rgb = m_colorRgb.load();
    const std::uint8_t colour[3] = {std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb)};
    if (const std::shared_ptr<PoseFrameSink> sink = actor->getPoseFrameSink())
        sink->sendPoseFrame(0, frameNumber, m_workOutputs, m_jointLeft, m_jointRight, m_skelLeft, m_skelRight,
                            m_posLeft, m_posRight, solver->legLength(), colour);

    setOutputs(m_workOutputs, m_jointLeft, m_jointRight, m_skelLeft, m_skelRight, m_posLeft, m_posRight);
    {
        std::lock_guard<std::mutex> lock(m_observerMutex);
        if (!m_poseObservers.empty()) {
            const PosePublished pose{m_workOutputs, m_jointLeft, m_jointRight, m_skelLeft, m_skelRight};
            for (const auto& observer : m_poseObservers)
                observer.second(pose);
        }
    }

    if (m_recording.load() != 0) {
        outputFrame(t, m_workInputs, m_workOutputs, m_noExtraValues, osg::Quat(), osg::Quat(), leftHand, rightHand,
                    m_jointLeft, m_jointRight, m_skelLeft, m_skelRight, m_posLeft, m_posRight);
    } else {
        m_lastUnrecordedTime = t;
        if (FootReportBuffer* feet = actor->getFootReportBuffer())
            feet->setCurrentTime(t);
    }

    const osg::Timer_t stepEnd = clock->tick();
    const double solveMs = clock->delta_m(stepStart, stepEnd);
    if (GlobalContext* ctx = GlobalContext::existingInstance()) {
        const std::uint32_t suitNumber = actor->getSuitNumber();
        ctx->setSolveTimeMs(suitNumber, static_cast<float>(solveMs));
        if (solveMs > kBudgetMs)
            ctx->addTimeoutFrame(suitNumber);
        else
            ctx->addTotalFrame(suitNumber);
    }
    // Before the first step the previous end is the clock's origin: the first step reports.
    const double gapMs = clock->delta_m(g_previousStepEnd, stepEnd);
    if (gapMs > kGapReportMs)
        std::printf("[%f][FN:%f][DIFF:%f]fromHereToPrevExitAlg\r\n", qpcMilliseconds(),
                    static_cast<double>(rightForearmFrame), gapMs);
    g_previousStepEnd = stepEnd;
}

// ---------------------------------------------------------------------------------------------
// Finger step

ActorModelCallback::FingerSample ActorModelCallback::sampleFingerJoint(ActorModel* actor, bool left, int index,
                                                                       double t)
{
    FingerSample s;
    if (index < 0 || index >= 15)
        return s;
    std::lock_guard<std::mutex> lock(actor->getChannelMutex());
    resolveChannels(actor);
    const ResolvedChannels& c = m_fingerChannels[static_cast<std::size_t>((left ? 0 : 15) + index)];
    sampleChannel<QuatChannel>(c[ActorModel::KindRawQuaternion], t, s.raw);
    s.hasCalibrated = sampleChannel<QuatChannel>(c[ActorModel::KindQuaternion], t, s.calibrated);
    sampleChannel<Vec3Channel>(c[ActorModel::KindAccel], t, s.accel);
    sampleChannel<Vec3Channel>(c[ActorModel::KindGyro], t, s.gyro);
    return s;
}

namespace {

osg::Quat usableRaw(const osg::Quat& raw) { return raw.length() < 0.5 ? osg::Quat() : raw; }

// q (x) s with s the standard-pose quaternion of the hand segment.
osg::Quat skeletonFromChannel(const osg::Quat& q, bool left)
{
    const QuatWXYZ& s = standardPoseQuats()[left ? Seg::LeftHand : Seg::RightHand];
    return hamilton(q, toOsg(s));
}

}  // namespace

osg::Quat ActorModelCallback::sampleFingerSensorQuat(bool left, int index, double t)
{
    std::lock_guard<std::mutex> step(m_stepMutex);
    if (!m_actor)
        return osg::Quat();
    return usableRaw(sampleFingerJoint(m_actor, left, index, t).raw);
}

osg::Quat ActorModelCallback::sampleFingerSkeletonQuat(bool left, int index, double t)
{
    std::lock_guard<std::mutex> step(m_stepMutex);
    if (!m_actor)
        return osg::Quat();
    const FingerSample s = sampleFingerJoint(m_actor, left, index, t);
    return s.hasCalibrated ? skeletonFromChannel(s.calibrated, left) : osg::Quat();
}

osg::Vec3f ActorModelCallback::sampleFingerAccel(bool left, int index, double t)
{
    std::lock_guard<std::mutex> step(m_stepMutex);
    return m_actor ? sampleFingerJoint(m_actor, left, index, t).accel : osg::Vec3f();
}

osg::Vec3f ActorModelCallback::sampleFingerGyro(bool left, int index, double t)
{
    std::lock_guard<std::mutex> step(m_stepMutex);
    return m_actor ? sampleFingerJoint(m_actor, left, index, t).gyro : osg::Vec3f();
}

void ActorModelCallback::solveFingers(double t, osg::Quat leftHandSensor, osg::Quat rightHandSensor,
                                      osg::Quat& leftHand, osg::Quat& rightHand, const osg::Vec3f& leftHandGyro,
                                      const osg::Vec3f& rightHandGyro, const osg::Vec3f& leftHandAccel,
                                      const osg::Vec3f& rightHandAccel, std::vector<osg::Quat>& leftRaw,
                                      std::vector<osg::Quat>& rightRaw, std::vector<osg::Quat>& leftJoints,
                                      std::vector<osg::Quat>& rightJoints, std::vector<osg::Quat>& leftSkeleton,
                                      std::vector<osg::Quat>& rightSkeleton, const float leftValues[5],
                                      const float rightValues[5])
{
    // Called by the pose step with the step mutex held; m_actor is live.
    ActorModel* actor = m_actor;
    leftRaw.clear();
    rightRaw.clear();
    leftJoints.clear();
    rightJoints.clear();
    leftSkeleton.clear();
    rightSkeleton.clear();
    if (!actor)
        return;

    // Steps 1-3: the four channels of every finger joint, one lock per joint.
    std::array<osg::Vec3f, 15> leftAccel, rightAccel, leftGyro, rightGyro;
    for (int hand = 0; hand < 2; ++hand) {
        const bool left = hand == 0;
        for (int i = 0; i < 15; ++i) {
            const FingerSample s = sampleFingerJoint(actor, left, i, t);
            (left ? leftRaw : rightRaw).push_back(usableRaw(s.raw));
            (left ? leftSkeleton : rightSkeleton)
                .push_back(s.hasCalibrated ? skeletonFromChannel(s.calibrated, left) : osg::Quat());
            (left ? leftAccel : rightAccel)[static_cast<std::size_t>(i)] = s.accel;
            (left ? leftGyro : rightGyro)[static_cast<std::size_t>(i)] = s.gyro;
        }
    }
    leftJoints.resize(15);
    rightJoints.resize(15);

    MotionCaptureSuit* suit = actor->getSuitObject();
    for (int hand = 0; hand < 2; ++hand) {
        const bool left = hand == 0;
        const std::vector<osg::Quat>& raw = left ? leftRaw : rightRaw;
        const osg::Quat& sensor = left ? leftHandSensor : rightHandSensor;
        const float* values = left ? leftValues : rightValues;

        // Step 4: glove detection; once valid, a hand stays valid.
        double s1 = 0.0;
        for (const osg::Quat& q : raw)
            s1 += distanceToIdentitySquared(q);
        const double s2 = static_cast<double>(raw.size()) * distanceToIdentitySquared(sensor);
        bool allFive = true;
        for (int f = 0; f < 5; ++f)
            allFive = allFive && values[f] != 0.0f;
        std::atomic<bool>& valid = left ? m_leftGloveValid : m_rightGloveValid;
        if (s1 > 0.0 && s2 > 0.0 && allFive)
            valid.store(true);

        const bool online = suit && (left ? suit->getIsLeftGloveOnline() : suit->getIsRightGloveOnline());
        if (valid.load() && online) {
            solveHand(actor, left, sensor, left ? leftHand : rightHand, left ? leftHandGyro : rightHandGyro,
                      left ? leftHandAccel : rightHandAccel, raw, left ? leftAccel : rightAccel,
                      left ? leftGyro : rightGyro, left ? leftSkeleton : rightSkeleton, values);
        } else {
            // A hand that is not processed loses its pending calibration request.
            (left ? m_leftFingerCaliPending : m_rightFingerCaliPending).store(0);
        }
    }

    // Step 7: joint quaternions relative to the parent (hand, then the previous joint).
    for (int hand = 0; hand < 2; ++hand) {
        const osg::Quat& h = hand == 0 ? leftHand : rightHand;
        const std::vector<osg::Quat>& k = hand == 0 ? leftSkeleton : rightSkeleton;
        std::vector<osg::Quat>& j = hand == 0 ? leftJoints : rightJoints;
        for (std::size_t f = 0; f < 5; ++f) {
            j[3 * f] = hamilton(h.conj(), k[3 * f]);
            j[3 * f + 1] = hamilton(k[3 * f].conj(), k[3 * f + 1]);
            j[3 * f + 2] = hamilton(k[3 * f + 1].conj(), k[3 * f + 2]);
        }
    }
}

void ActorModelCallback::solveHand(ActorModel* actor, bool left, const osg::Quat& handSensor, osg::Quat& hand,
                                   const osg::Vec3f& handGyro, const osg::Vec3f& handAccel,
                                   const std::vector<osg::Quat>& raw, const std::array<osg::Vec3f, 15>& accel,
                                   const std::array<osg::Vec3f, 15>& gyro, std::vector<osg::Quat>& skeleton,
                                   const float values[5])
{
    const int base = left ? 0 : 5;
    FingerSolver* solvers[5];
    for (int f = 0; f < 5; ++f)
        solvers[f] = actor->getFingerSolver(base + f);

    // Stored calibration: loaded once, at most three failed attempts.
    std::atomic<bool>& loaded = left ? m_leftFingerCaliLoaded : m_rightFingerCaliLoaded;
    std::uint32_t& attempts = left ? m_leftCaliLoadAttempts : m_rightCaliLoadAttempts;
    if (!loaded.load() && attempts < 3) {
        if (actor->loadGloveCaliParam(left, !left)) {
            {
                std::lock_guard<std::mutex> lock(actor->getFingerCaliMutex());
                for (FingerSolver* s : solvers)
                    s->calibrationState = 3;
            }
            loaded.store(true);
            publishHandAngles(left);
            attempts = 0;
        } else {
            ++attempts;
        }
    }

    FingerFrameInput input;
    input.handQuat = toWxyz(handSensor);
    if (!left)
        input.spareQuat = toWxyz(raw[8]);
    const float degToRad = static_cast<float>(kPi / 180.0);
    std::atomic<int>& pending = left ? m_leftFingerCaliPending : m_rightFingerCaliPending;
    const int mode = pending.load() != 0 ? 1 : m_fingerCaliMode.load();
    bool calibrationDone = true;
    {
        std::lock_guard<std::mutex> lock(actor->getFingerCaliMutex());
        for (int f = 0; f < 5; ++f) {
            const std::size_t k = static_cast<std::size_t>(3 * f + 2);
            input.fingerQuat = toWxyz(raw[k]);
            for (int c = 0; c < 3; ++c) {
                input.handGyro[c] = handGyro[c] * degToRad;
                input.handAccel[c] = handAccel[c] * kGravity;
                input.fingerGyro[c] = gyro[k][c] * degToRad;
                input.fingerAccel[c] = accel[k][c] * kGravity;
            }
            input.bendValue = values[f];
            input.isLeft = left;
            input.fingerIndex = f;
            FingerSolver* s = solvers[f];
            s->setFrameInput(input);
            s->setCalibrationMode(mode);
            s->clearCalibrationMargin();
            s->calculate();
            s->setHandRotation(hand);
        }
        pending.store(0);

        const QuatWXYZ& h = solvers[0]->output.handOut;
        hand = toOsg(h);
        for (std::size_t f = 0; f < 5; ++f)
            for (std::size_t j = 0; j < 3; ++j)
                skeleton[3 * f + j] = toOsg(solvers[f]->output.jointOut[j]);

        for (int f = 1; f < 5; ++f)
            calibrationDone = calibrationDone && solvers[f]->needsSave;
        if (calibrationDone) {
            for (FingerSolver* s : solvers)
                s->finishCalibration();
            for (int f = 1; f < 5; ++f)
                solvers[f]->needsSave = false;
        }
    }
    if (calibrationDone) {
        if (actor->saveGloveCaliParam(left, !left))
            std::printf(left ? "left 5 figures cali ok\r\n" : "right 5 figures cali ok\r\n");
        publishHandAngles(left);
    }
}

void ActorModelCallback::publishLeftHandAngles()
{
    std::lock_guard<std::mutex> step(m_stepMutex);
    publishHandAngles(true);
}

void ActorModelCallback::publishRightHandAngles()
{
    std::lock_guard<std::mutex> step(m_stepMutex);
    publishHandAngles(false);
}

void ActorModelCallback::publishHandAngles(bool left)
{
    ActorModel* actor = m_actor;
    if (!actor)
        return;
    FingerSolver* thumb = actor->getFingerSolver(left ? 0 : 5);
    if (!thumb)
        return;
    int stretch = 0;
    int fist = 0;
    int pose[3] = {0, 0, 0};
    {
        std::lock_guard<std::mutex> lock(actor->getFingerCaliMutex());
        stretch = roundHalfAway(static_cast<double>(thumb->calibration.stretchAngle) * 180.0 / kPi);
        fist = static_cast<int>(static_cast<double>(thumb->calibration.fistAngle) * 180.0 / kPi);
        const std::array<int32_t, 3> degrees = thumb->calibration.poseDegrees;
        thumb->setPoseAngles(false, static_cast<float>(degrees[0]), true, static_cast<float>(degrees[1]), false,
                             static_cast<float>(degrees[2]));
        float radians[3] = {0.0f, 0.0f, 0.0f};
        thumb->getPoseAngles(radians);
        for (int i = 0; i < 3; ++i)
            pose[i] = roundHalfAway(static_cast<double>(radians[i]) * 180.0 / kPi);
    }
    const quint32 suit = actor->getSuitNumber();
    if (left) {
        emit sigFigureStretchAngle(suit, true, false, stretch, 0);
        emit sigFigureFistAngle(suit, true, false, fist, 0);
    } else {
        emit sigFigureStretchAngle(suit, false, true, 0, stretch);
        emit sigFigureFistAngle(suit, false, true, 0, fist);
    }
    emit sigFigureThumbShowAngle(suit, left, !left, pose[0], pose[1], pose[2]);
}

// ---------------------------------------------------------------------------------------------
// Output step

void ActorModelCallback::outputFrame(double& t, const std::vector<SegmentDefinition>& inputs,
                                     const std::vector<boneOutput>& outputs, const std::vector<float>& extraValues,
                                     const osg::Quat& leftHandLocal, const osg::Quat& rightHandLocal,
                                     const osg::Quat& leftHand, const osg::Quat& rightHand,
                                     const std::vector<osg::Quat>& leftJoints,
                                     const std::vector<osg::Quat>& rightJoints,
                                     const std::vector<osg::Quat>& leftSkeleton,
                                     const std::vector<osg::Quat>& rightSkeleton,
                                     const std::vector<osg::Vec3f>& leftPositions,
                                     const std::vector<osg::Vec3f>& rightPositions)
{
    ActorModel* actor = m_actor;
    FrameBufferSource* source = FrameBufferSource::current();
    KeyFrameRingBuffer* ring = (actor && source) ? source->getFrameBuffer(actor) : nullptr;
    if (!ring)
        return;
    BodyPoseSolver* solver = actor->getBodySolver();
    // First frame of a recording: keep the solver state it starts from, record nothing.
    if (!ring->isBasicDataStored()) {
        ring->basicDataFloats().clear();
        ring->basicDataBools().clear();
        solver->saveBasicDataLatest(ring->basicDataFloats(), ring->basicDataBools());
        ring->setBasicDataStored(1);
        return;
    }
    if (!ring->isDerivationStored()) {
        solver->getDerivation(ring->firstDerivation());
        ring->setDerivationStored(1);
    }
    buildKeyFrame(m_frame, t, inputs, outputs, extraValues, leftHandLocal, rightHandLocal, leftHand, rightHand,
                  leftJoints, rightJoints, leftSkeleton, rightSkeleton, leftPositions, rightPositions);
    ring->push(m_frame);
}

void ActorModelCallback::pushCentreOfMass(const std::vector<boneOutput>& outputs, KeyFrameData& k)
{
    const std::array<float, 3> c = m_centreOfMass.calculate(outputs);
    k.pushMember28(c[0], c[1], c[2]);
}

void ActorModelCallback::buildKeyFrame(KeyFrameData& k, double t, const std::vector<SegmentDefinition>& inputs,
                                       const std::vector<boneOutput>& outputs, const std::vector<float>& extraValues,
                                       const osg::Quat& leftHandLocal, const osg::Quat& rightHandLocal,
                                       const osg::Quat& leftHand, const osg::Quat& rightHand,
                                       const std::vector<osg::Quat>& leftJoints,
                                       const std::vector<osg::Quat>& rightJoints,
                                       const std::vector<osg::Quat>& leftSkeleton,
                                       const std::vector<osg::Quat>& rightSkeleton,
                                       const std::vector<osg::Vec3f>& leftPositions,
                                       const std::vector<osg::Vec3f>& rightPositions)
{
    k.clear();
    if (inputs.size() < static_cast<std::size_t>(kSolverSegmentCount) ||
        outputs.size() < static_cast<std::size_t>(kSolverSegmentCount))
        return;
    k.time = t;
    k.setExtraValues(extraValues);
    const unsigned order = static_cast<unsigned>(m_actor ? m_actor->getRotationOrder() : 4);
    auto fingerAt = [](const std::vector<osg::Quat>& list, std::size_t i) {
        return i < list.size() ? list[i] : osg::Quat();
    };
    auto positionAt = [](const std::vector<osg::Vec3f>& list, std::size_t i) {
        return i < list.size() ? list[i] : osg::Vec3f();
    };

    // Segments: input orientation, output rotation and position.
    for (std::size_t i = 0; i < 23; ++i) {
        const QuatWXYZ& q = inputs[i].orientation;
        k.pushMember0(q[0], q[1], q[2], q[3]);
        const QuatWXYZ& g = outputs[i].globalRotation;
        k.pushMember2(g[0], g[1], g[2], g[3]);
        const Vec3F& p = outputs[i].position;
        k.pushMember4(p[0], p[1], p[2]);
    }

    // Foot reports, left (toe input 22) then right (toe input 18).
    const SegmentDefinition& lf = inputs[Seg::LeftToe];
    const SegmentDefinition& rf = inputs[Seg::RightToe];
    k.pushMember5(lf.footReport[0], lf.footReport[1], lf.footReport[2], rf.footReport[0], rf.footReport[1],
                  rf.footReport[2]);
    k.pushMember7(lf.status, rf.status);
    k.pushMember8(lf.footCondition, rf.footCondition);
    k.pushMember9(lf.footPhase, rf.footPhase);
    k.pushMember10(lf.footReportA[0], lf.footReportA[1], lf.footReportA[2], rf.footReportA[0], rf.footReportA[1],
                   rf.footReportA[2]);
    k.pushMember11(lf.footReportB[0], lf.footReportB[1], lf.footReportB[2], rf.footReportB[0], rf.footReportB[1],
                   rf.footReportB[2]);
    k.pushMember12(lf.footValueA, rf.footValueA);
    k.pushMember13(lf.footValueB, rf.footValueB);
    k.pushMember6(0, 0, 0, 0, 0, 0);

    // The 17 body sensors.
    for (int sensor = 0; sensor < 17; ++sensor) {
        const SegmentDefinition& d = inputs[static_cast<std::size_t>(kSensorSegment[sensor])];
        const QuatWXYZ& r = d.rawOrientation;
        k.pushMember14(r[0], r[1], r[2], r[3]);
        const osg::Vec3f e = QuatConvert::quatToEuler(toOsg(r), order);
        k.pushMember15(e.x(), e.y(), e.z());
        k.pushMember16(d.accel[0], d.accel[1], d.accel[2]);
        k.pushMember17(d.linearAccel[0], d.linearAccel[1], d.linearAccel[2]);
        k.pushMember19(d.gyro[0], d.gyro[1], d.gyro[2]);
        k.pushMember18(d.mag[0], d.mag[1], d.mag[2]);
        const QuatWXYZ& m = d.inverseMounting;
        k.pushMember20(m[0], m[1], m[2], m[3]);
    }

    // 53 bones: local (left fingers first) and global (right fingers first) rotations, positions.
    auto pushSegment = [&](std::size_t i) {
        k.pushMember1(outputs[i].localRotation[0], outputs[i].localRotation[1], outputs[i].localRotation[2],
                      outputs[i].localRotation[3]);
        k.pushMember22(outputs[i].globalRotation[0], outputs[i].globalRotation[1], outputs[i].globalRotation[2],
                       outputs[i].globalRotation[3]);
        k.pushMember23(outputs[i].position[0], outputs[i].position[1], outputs[i].position[2]);
    };
    auto pushFingers = [&](const std::vector<osg::Quat>& local, const std::vector<osg::Quat>& global) {
        for (std::size_t i = 0; i < 15; ++i) {
            const QuatWXYZ l = toWxyz(fingerAt(local, i));
            k.pushMember1(l[0], l[1], l[2], l[3]);
            const QuatWXYZ g = toWxyz(fingerAt(global, i));
            k.pushMember22(g[0], g[1], g[2], g[3]);
            k.pushMember23(0, 0, 0);
        }
    };
    for (std::size_t i = 0; i <= 10; ++i)
        pushSegment(i);
    pushFingers(leftJoints, rightSkeleton);
    for (std::size_t i = 11; i <= 14; ++i)
        pushSegment(i);
    pushFingers(rightJoints, leftSkeleton);
    for (std::size_t i = 15; i <= 22; ++i)
        pushSegment(i);

    auto globalAt = [&](int e) {
        const float* q = &k.member22[static_cast<std::size_t>(e) * 4];
        return osg::Quat(q[1], q[2], q[3], q[0]);
    };
    for (int e = 0; e < 53; ++e) {
        const osg::Vec3f euler = QuatConvert::quatToEuler(globalAt(e), order);
        k.pushMember24(euler.x(), euler.y(), euler.z());
    }
    for (int e = 1; e < 53; ++e) {
        const osg::Quat rel = hamilton(globalAt(relativeParent(e)).conj(), globalAt(e));
        const QuatWXYZ r = toWxyz(rel);
        k.pushMember25(r[0], r[1], r[2], r[3]);
        const osg::Vec3f euler = QuatConvert::quatToEuler(toOsg(r), order);
        k.pushMember26(euler.x(), euler.y(), euler.z());
    }

    // Joint angles in the 52-entry order; finger entries are 0.
    for (int j = 1; j <= 10; ++j)
        k.pushMember27(jointAngleDegrees(outputs, j));
    for (int i = 0; i < 15; ++i)
        k.pushMember27(0.0f);
    for (int j = 11; j <= 14; ++j)
        k.pushMember27(jointAngleDegrees(outputs, j));
    for (int i = 0; i < 15; ++i)
        k.pushMember27(0.0f);
    for (int j = 15; j <= 22; ++j)
        k.pushMember27(jointAngleDegrees(outputs, j));

    pushCentreOfMass(outputs, k);
    if (m_rootUsed) {
        const std::array<float, 7>& r = m_rootUsedValues;
        k.pushMember29(r[0], r[1], r[2], r[3], r[4], r[5], r[6]);
    }

    // Hands and fingers.
    const QuatWXYZ ll = toWxyz(leftHandLocal), rl = toWxyz(rightHandLocal);
    const QuatWXYZ lh = toWxyz(leftHand), rh = toWxyz(rightHand);
    k.pushMember30(ll[0], ll[1], ll[2], ll[3]);
    k.pushMember31(lh[0], lh[1], lh[2], lh[3]);
    for (std::size_t i = 0; i < 15; ++i) {
        const QuatWXYZ j = toWxyz(fingerAt(leftJoints, i));
        k.pushMember30(j[0], j[1], j[2], j[3]);
        const QuatWXYZ g = toWxyz(fingerAt(leftSkeleton, i));
        k.pushMember31(g[0], g[1], g[2], g[3]);
    }
    k.pushMember30(rl[0], rl[1], rl[2], rl[3]);
    k.pushMember31(rh[0], rh[1], rh[2], rh[3]);
    for (std::size_t i = 0; i < 15; ++i) {
        const QuatWXYZ j = toWxyz(fingerAt(rightJoints, i));
        k.pushMember30(j[0], j[1], j[2], j[3]);
        const QuatWXYZ g = toWxyz(fingerAt(rightSkeleton, i));
        k.pushMember31(g[0], g[1], g[2], g[3]);
    }
    for (std::size_t i = 0; i < 15; ++i) {
        const osg::Vec3f p = positionAt(leftPositions, i);
        k.pushMember32(p.x(), p.y(), p.z());
    }
    for (std::size_t i = 0; i < 15; ++i) {
        const osg::Vec3f p = positionAt(rightPositions, i);
        k.pushMember32(p.x(), p.y(), p.z());
    }
}
