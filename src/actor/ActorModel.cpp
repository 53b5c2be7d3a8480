#include "actor/ActorModel.h"

#include "actor/ActorModelCallback.h"
#include "actor/ActorSegments.h"
#include "actor/FootReportBuffer.h"
#include "actor/ModelConnection.h"
#include "actor/PoseFrameSink.h"
#include "core/ConfigReadWrite.h"
#include "core/ExportRawBasicConfig.h"
#include "core/GlobalContext.h"
#include "core/SceneRevision.h"
#include "core/tables/ActorColors.h"
#include "core/tables/ResourcePaths.h"
#include "core/tables/StartupGlobals.h"
#include "devices/net/MarkerFlash.h"
#include "devices/net/w9SuitMgr.h"
#include "platform/MotionCaptureSuit.h"
#include "solver/BodyPoseSolver.h"
#include "solver/FingerRecords.h"
#include "solver/OsgRecords.h"

#include <osg/AutoTransform>
#include <osg/CullFace>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/ShapeDrawable>
#include <osgText/Text>

#include <QDebug>
#include <QFileInfo>
#include <mutex>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <limits>
#include <type_traits>

namespace {

using QuatChannel = osgAnimation::QuatSphericalLinearChannel;
using FloatChannel = osgAnimation::FloatStepChannel;
using Vec3Channel = osgAnimation::Vec3StepChannel;

std::mutex g_hookMutex;
ActorModel::SuitFinder& suitFinder()
{
    static ActorModel::SuitFinder finder;
    return finder;
}
std::atomic<bool> g_gravityShown{false};

// Finger solver set-up: first phalanx in the 53-bone order, joint factors, pose and base angles.
struct FingerSetup
{
    int firstBone;
    float factors[3];
    float pose[3];
    float base[3];
};
const FingerSetup kFingerSetup[10] = {
    {30, {3, 2, 1}, {-35, -30, 70}, {-40, -20, 70}},  // left thumb
    {33, {1, 1, 1}, {-10, 0, 0}, {0, 0, 0}},
    {36, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}},
    {39, {1, 1, 1}, {10, 0, 0}, {0, 0, 0}},
    {42, {1, 1, 1}, {20, 0, 0}, {0, 0, 0}},
    {11, {1, 2, 3}, {35, -30, -70}, {40, -20, -70}},  // right thumb
    {14, {1, 1, 1}, {10, 0, 0}, {0, 0, 0}},
    {17, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}},
    {20, {1, 1, 1}, {-10, 0, 0}, {0, 0, 0}},
    {23, {1, 1, 1}, {-20, 0, 0}, {0, 0, 0}},
};

template <typename ChannelT>
void resetKeyframes(osgAnimation::Channel* channel, const typename ChannelT::UsingType& initial)
{
    auto* c = static_cast<ChannelT*>(channel);
    auto* kf = c->getOrCreateSampler()->getOrCreateKeyframeContainer();
    kf->reserve(ActorModel::KeyframeReserve);
    kf->clear();
    kf->push_back(osgAnimation::TemplateKeyframe<typename ChannelT::UsingType>(0.0, initial));
    kf->push_back(osgAnimation::TemplateKeyframe<typename ChannelT::UsingType>(0.0, initial));
}

// A sensor channel of `kind` back at its two initial keyframes at 0 s.
void resetSensorChannel(ActorModel::ChannelKind kind, osgAnimation::Channel* channel)
{
    switch (kind) {
    case ActorModel::KindQuaternion:
    case ActorModel::KindRawQuaternion:
        resetKeyframes<QuatChannel>(channel, osg::Quat(0, 0, 0, 1));
        break;
    case ActorModel::KindFrameNumber:
        resetKeyframes<FloatChannel>(channel, 0.0f);
        break;
    default:
        resetKeyframes<Vec3Channel>(channel, kind == ActorModel::KindAccel ? osg::Vec3(0, 0, 1) : osg::Vec3(0, 0, 0));
        break;
    }
}

// Appends (t, v), first dropping the oldest 1000 keyframes at the limit; t never goes before
// the last keyframe, so the container stays sorted. `known`: the caller knows t is not before the
// last keyframe (reading it would cost a cache miss per channel and sample).
template <typename ChannelT>
void appendKeyframe(osgAnimation::Channel* channel, double t, const typename ChannelT::UsingType& v, bool known)
{
    auto* kf = static_cast<ChannelT*>(channel)->getSamplerTyped()->getKeyframeContainerTyped();
    if (kf->size() >= ActorModel::KeyframeLimit)
        kf->erase(kf->begin(), kf->begin() + ActorModel::KeyframeTrim);
    if (!known && !kf->empty() && t < kf->back().getTime())
        t = kf->back().getTime();
    kf->push_back(osgAnimation::TemplateKeyframe<typename ChannelT::UsingType>(t, v));
}

int roundHalfAway(float v) { return static_cast<int>(std::lround(v)); }

}  // namespace

const char* const ActorModel::ChannelKindNames[KindCount] = {"MCQuaternion", "MCFrameNumberOri", "MCQuaternionOri",
                                                             "MCAccel",      "MCLAccel",         "MCMag",
                                                             "MCGyro"};

void ActorModel::setSuitFinder(SuitFinder finder)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    suitFinder() = std::move(finder);
}

void ActorModel::setGravityShownByDefault(bool shown) { g_gravityShown.store(shown); }

ActorModel::ActorModel(const ActorCreateInfo& info)
{
    // 1-2: identity and live flag.
    m_live = (info.suitNumber != 0 || info.live) ? 1 : 0;
    m_ordinal = info.ordinal;
    m_reserved = info.reserved;
    m_replaySolver = std::make_unique<BodyPoseSolver>();
    m_clockStartTick.store(nowTick());

    // 3: rest skeleton.
    initDefaultJointPositions(m_joints);

    // 4-8: scene nodes.
    m_root = new osg::Group;
    m_bones = new osg::Group;
    m_showBoneGroup = new osg::Group;
    m_nameLabel = createNameLabel(m_joints[7] + osg::Vec3f(0, 0, 0.2f), 15.0f, info.name.toStdWString());
    m_gravity = createCentreOfMassMarker();
    m_root->addChild(m_bones);
    m_root->addChild(m_nameLabel);
    m_root->addChild(m_gravity);
    m_gravity->setNodeMask(g_gravityShown.load() ? 1u : 0u);

    // 9-10: the live and the replay solver with the default lengths and the rest-table measures
    // they need; both follow every later rest table (setJointPositions).
    m_solver = std::make_unique<BodyPoseSolver>();
    BoneLengthList lengths;
    getDefaultBoneLengths(lengths);
    for (BodyPoseSolver* solver : {m_solver.get(), m_replaySolver.get()}) {
        solver->setBoneLengths(lengths);
        solver->setLegLength(hipHeight(lengths));
        setRestMeasures(*solver, m_joints);
    }

    // 11-13.
    m_name = info.name;
    m_suitNumber = info.suitNumber;
    m_policy = info.policy;
    m_unboundNames = {QStringLiteral("Spine1"), QStringLiteral("Spine2"), QStringLiteral("Spine4"),
                      QStringLiteral("Neck"), QStringLiteral("RightToeBase"), QStringLiteral("LeftToeBase")};

    // 14: finger solvers, left thumb .. pinky, then right thumb .. pinky.
    for (int i = 0; i < 10; ++i) {
        const FingerSetup& s = kFingerSetup[i];
        m_fingers[static_cast<std::size_t>(i)] = std::make_unique<FingerSolver>();
        FingerSolver* f = m_fingers[static_cast<std::size_t>(i)].get();
        f->firstBone = s.firstBone;
        f->setJointFactors(s.factors[0], s.factors[1], s.factors[2]);
        f->setPoseAngles(true, s.pose[0], true, s.pose[1], true, s.pose[2]);
        f->setBaseAngles(s.base[0], s.base[1], s.base[2]);
    }

    // 16-19.
    initBoneNameMap();
    m_callback = new ActorModelCallback(this, info.live);
    m_animationManager = new osgAnimation::BasicAnimationManager;
    m_animation = new osgAnimation::Animation;
    m_animation->setPlayMode(m_live == 1 ? osgAnimation::Animation::ONCE : osgAnimation::Animation::LOOP);
    m_root->addUpdateCallback(m_callback.get());

    ExportRawBasicConfig exportConfig;
    ConfigReadWrite().getExportRawBasic(exportConfig);
    setRotationOrder(exportConfig.axisOrder);

    // 20: suit object and suit settings.
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        if (suitFinder() && m_suitNumber != 0)
            m_suit.store(suitFinder()(m_suitNumber));
    }
    if (GlobalContext* ctx = GlobalContext::existingInstance())
        m_suitMgr.store(ctx->getW9SuitMgr());
}

ActorModel::~ActorModel()
{
    // No pose step may run on a half-destroyed actor; the callback may outlive us in a scene.
    if (m_callback) {
        m_callback->detachActor();
        if (m_root)
            m_root->removeUpdateCallback(m_callback.get());
    }
    m_footBuffer.reset();
    m_solver.reset();
    for (auto& f : m_fingers)
        f.reset();
}

void ActorModel::removeFromScene()
{
    if (!m_root)
        return;
    const osg::Node::ParentList parents = m_root->getParents();
    for (osg::Group* parent : parents)
        parent->removeChild(m_root.get());
    SceneRevision::touch();
}

void ActorModel::setCaptureMode0() { m_callback->setCaptureMode0(); }
void ActorModel::setCaptureMode1() { m_callback->setCaptureMode1(); }

void ActorModel::setLockHipsLoc(bool locked)
{
    m_callback->lockHipsLocation();
    m_hipsLocked.store(locked);
}

void ActorModel::backToOrigin() { m_callback->backToOrigin(); }
void ActorModel::setFollowCurModel(bool follow) { m_callback->setFollowCurModel(follow ? 1 : 0); }

void ActorModel::setShowBone(bool show)
{
    // The flag answers isBoneShown: a panel bound again shows bones or skin as they were left.
    m_boneShown = show;
    m_showBoneGroup->setNodeMask(show ? ~0u : 0u);
    SceneRevision::touch();
}

void ActorModel::setShowSkin(bool show) { (void)show; }

FingerSolver* ActorModel::getFingerSolver(int index) const
{
    if (index < 0 || index >= 10)
        return nullptr;
    return m_fingers[static_cast<std::size_t>(index)].get();
}

// ---------------------------------------------------------------------------------------------
// Channels and intake

osg::Timer_t ActorModel::nowTick() const
{
    return m_tickSource ? m_tickSource() : osg::Timer::instance()->tick();
}

void ActorModel::setTickSource(TickSource source)
{
    std::lock_guard<std::mutex> lock(m_channelMutex);
    m_tickSource = std::move(source);
    m_clockStartTick.store(nowTick());
}

double ActorModel::channelTimeNow() const
{
    return osg::Timer::instance()->delta_s(m_clockStartTick.load(), nowTick());
}

void ActorModel::getLeftFingerValues(std::uint32_t out[5]) const
{
    for (std::size_t i = 0; i < 5; ++i)
        out[i] = m_leftFingerValues[i].load();
}

void ActorModel::getRightFingerValues(std::uint32_t out[5]) const
{
    for (std::size_t i = 0; i < 5; ++i)
        out[i] = m_rightFingerValues[i].load();
}

void ActorModel::getLeftFingerValues(float out[5]) const
{
    for (std::size_t i = 0; i < 5; ++i) {
        const std::uint32_t word = m_leftFingerValues[i].load();
        std::memcpy(&out[i], &word, sizeof(float));
    }
}

void ActorModel::getRightFingerValues(float out[5]) const
{
    for (std::size_t i = 0; i < 5; ++i) {
        const std::uint32_t word = m_rightFingerValues[i].load();
        std::memcpy(&out[i], &word, sizeof(float));
    }
}

void ActorModel::setPoseFrameSink(std::shared_ptr<PoseFrameSink> sink)
{
    std::lock_guard<std::mutex> lock(m_sinkMutex);
    m_poseSink = std::move(sink);
}

std::shared_ptr<PoseFrameSink> ActorModel::getPoseFrameSink() const
{
    std::lock_guard<std::mutex> lock(m_sinkMutex);
    return m_poseSink;
}

int ActorModel::keyframeCount(ChannelKind kind, std::uint32_t sensorType)
{
    std::lock_guard<std::mutex> lock(m_channelMutex);
    const auto it = m_sensors.find(sensorType);
    const osgAnimation::Channel* channel = it == m_sensors.end() ? nullptr : it->second.channels[kind];
    if (!channel)
        return -1;
    return static_cast<int>(channel->getSampler()->getKeyframeContainer()->size());
}

void ActorModel::setModelConnection(QSharedPointer<ModelConnection> connection)
{
    if (!connection) {
        qDebug() << "conn is Null!";
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_connectionMutex);
        m_connection = connection;
    }
    if (!m_footBuffer)
        m_footBuffer = std::make_unique<FootReportBuffer>();
    qDebug() << "create movetranslate ..................";
}

void ActorModel::detachConnection()
{
    QSharedPointer<ModelConnection> connection;
    {
        std::lock_guard<std::mutex> lock(m_connectionMutex);
        connection.swap(m_connection);
    }
    if (connection)
        connection->detachActor();
}

QWeakPointer<ModelConnection> ActorModel::getModelConnection() const
{
    std::lock_guard<std::mutex> lock(m_connectionMutex);
    return m_connection.toWeakRef();
}

osgAnimation::Channel* ActorModel::createChannel(ChannelKind kind, const std::string& target, std::uint32_t key)
{
    osg::ref_ptr<osgAnimation::Channel> channel;
    switch (kind) {
    case KindQuaternion:
    case KindRawQuaternion:
        channel = new QuatChannel;
        break;
    case KindFrameNumber:
        channel = new FloatChannel;
        break;
    default:
        channel = new Vec3Channel;
        break;
    }
    resetSensorChannel(kind, channel.get());
    channel->setName(ChannelKindNames[kind]);
    channel->setTargetName(target);
    m_channels[kind][target] = channel;
    m_channelGeneration.fetch_add(1);
    m_animation->addChannel(channel.get());
    m_sensors[key].channels[kind] = channel.get();
    return channel.get();
}

void ActorModel::createSensorChannels(const QSharedPointer<ModelConnection>& connection)
{
    const QMap<QString, ModelConnectionItem*> items = connection->getItemsByName();
    std::printf("----------\r\nCreate %d sensor channel.\r\n", static_cast<int>(items.size()));
    for (auto it = items.cbegin(); it != items.cend(); ++it) {
        const std::string target = it.key().toStdString();
        const std::uint32_t key = it.value()->sensorType;
        for (int k = 0; k < KindCount; ++k) {
            createChannel(static_cast<ChannelKind>(k), target, key);
            if (k == KindQuaternion)
                m_sensors[key].restart(nowTick());
        }
        std::printf("%s ", target.c_str());
    }
    std::printf("\r\nend.\r\n----------\r\n----------\r\nCreate extended unbonded channel.\r\n");
    for (const QString& name : m_unboundNames) {
        const std::string target = name.toStdString();
        osg::ref_ptr<QuatChannel> c = new QuatChannel;
        auto* kf = c->getOrCreateSampler()->getOrCreateKeyframeContainer();
        kf->push_back(osgAnimation::QuatKeyframe(0.0, osg::Quat(0, 0, 0, 1)));
        kf->push_back(osgAnimation::QuatKeyframe(0.0, osg::Quat(0, 0, 0, 1)));
        kf->push_back(osgAnimation::QuatKeyframe(100.0, osg::Quat(0, 0, 0, 1)));
        c->setName(ChannelKindNames[KindQuaternion]);
        c->setTargetName(target);
        m_channels[KindQuaternion][target] = c;
        m_channelGeneration.fetch_add(1);
        m_animation->addChannel(c.get());
        std::printf("%s ", target.c_str());
    }
    std::printf("\r\nend.\r\n----------\r\n");
    std::fflush(stdout);
}

void ActorModel::resetChannelKeyframes()
{
    for (auto& sensor : m_sensors)
        for (int k = 0; k < KindCount; ++k)
            if (osgAnimation::Channel* channel = sensor.second.channels[std::size_t(k)])
                resetSensorChannel(static_cast<ChannelKind>(k), channel);
}

void ActorModel::setupSensorChannels(QSharedPointer<ModelConnection> connection)
{
    {
        std::lock_guard<std::mutex> lock(m_channelMutex);
        if (m_channelsCreated) {
            resetChannelKeyframes();
        } else if (connection) {
            for (auto& m : m_channels)
                m.clear();
            m_channelGeneration.fetch_add(1);
            m_sensors.clear();
            createSensorChannels(connection);
            m_channelsCreated = true;
        }
        // A new calibration starts a new time base: the first sample of each sensor is stamped
        // at its arrival, never before the keyframes just reset to 0 s.
        for (auto& t : m_sensors)
            t.second.restart(nowTick());
        m_clockStartTick.store(nowTick());
    }
    m_callback->resume();
    m_poseReady.store(1);
}

void ActorModel::pushSensorSample(ModelConnectionItem* item, std::uint32_t frameNumber, double receiveTimeMs,
                                  const osg::Quat& bodyQuat, bool statusFlag, const osg::Vec3f& footVector,
                                  const osg::Quat& sensorQuat, const osg::Vec3f& accel,
                                  const osg::Vec3f& linearAccel, const osg::Vec3f& mag, const osg::Vec3f& gyro,
                                  std::uint32_t auxValue, std::uint16_t footCondition, std::uint16_t footPhase,
                                  const osg::Vec3f& footVectorA, const osg::Vec3f& footVectorB, float footValueA,
                                  float footValueB, const std::uint32_t* fingerValues)
{
    (void)receiveTimeMs;
    (void)auxValue;
    if (!item)
        return;
    LatencyTimerRecord.intakeBegin.setStartTick();
    const std::uint32_t key = item->sensorType;
    const osg::Timer_t now = nowTick();
    double t = 0.0;
    bool stamped = false;
    {
        std::lock_guard<std::mutex> lock(m_channelMutex);
        const auto rec = m_sensors.find(key);
        SensorRecord* sensor = rec != m_sensors.end() ? &rec->second : nullptr;  // none: no channels
        if (sensor && sensor->channels[KindQuaternion]) {
            const osg::Timer* clock = osg::Timer::instance();
            const double sinceStart = clock->delta_s(m_clockStartTick.load(), now);
            t = sinceStart;
            if (sensor->frameNumber != 0) {
                const double gapMs = clock->delta_m(sensor->arrivalTick, now);
                const std::uint32_t n = frameNumber - sensor->frameNumber;
                if (gapMs > static_cast<double>(n) * m_framePeriodMs + LatenessSlackMs)
                    t = sinceStart - static_cast<double>(n) * m_framePeriodMs / 1000.0;
            }
            // Never before the newest keyframe (the channels stay sorted); the same stamp for
            // every kind of this sample.
            t = std::max(t, sensor->lastStamp);
            sensor->lastStamp = t;
            sensor->arrivalTick = now;
            sensor->frameNumber = frameNumber;
            stamped = true;
        }
        // The tag is a typed null pointer: building a channel object per sample would cost more
        // than the append itself.
        auto append = [&](ChannelKind kind, auto* tag, const auto& value) {
            using ChannelT = std::remove_pointer_t<decltype(tag)>;
            if (osgAnimation::Channel* channel = sensor ? sensor->channels[kind] : nullptr)
                appendKeyframe<ChannelT>(channel, t, value, stamped);
        };
        append(KindQuaternion, static_cast<QuatChannel*>(nullptr), bodyQuat);
        append(KindFrameNumber, static_cast<FloatChannel*>(nullptr), static_cast<float>(frameNumber));
        append(KindRawQuaternion, static_cast<QuatChannel*>(nullptr), sensorQuat);
        append(KindAccel, static_cast<Vec3Channel*>(nullptr), accel);
        append(KindLinearAccel, static_cast<Vec3Channel*>(nullptr), linearAccel);
        append(KindMag, static_cast<Vec3Channel*>(nullptr), mag);
        append(KindGyro, static_cast<Vec3Channel*>(nullptr), gyro);
    }

    if (stamped && item->navigatenode != 0 && m_footBuffer) {
        osg::Quat c, m, p = item->poseQuat;
        QSharedPointer<ModelConnection> connection;
        {
            std::lock_guard<std::mutex> lock(m_connectionMutex);
            connection = m_connection;
        }
        if (connection) {
            if (ModelConnectionItem* again = connection->findItemByKey(key))
                connection->getItemCalibration(again, c, m, p);
        }
        const osg::Quat v(footVector.x(), footVector.y(), footVector.z(), 0.0);
        const osg::Quat r = (p * v) * p.inverse();
        const osg::Vec3f report(static_cast<float>(r.x()), static_cast<float>(r.y()), static_cast<float>(r.z()));
        m_footBuffer->addSample(t, frameNumber, static_cast<std::int32_t>(key), statusFlag ? 1 : 0, report,
                                footCondition, footPhase, footVectorA, footVectorB, footValueA, footValueB);
    }

    if (fingerValues && (key == 7 || key == 11)) {
        auto& dst = key == 7 ? m_leftFingerValues : m_rightFingerValues;
        for (std::size_t i = 0; i < 5; ++i)
            dst[i].store(fingerValues[i]);
    }
    markLatencyEnd(LatencyTimerRecord.intakeBegin, LatencyTimerRecord.intakeEnd, LatencyTimerRecord.intakeUs,
                   LatencyTimerRecord.intakeMs);
}

void ActorModel::storeRawSensorFrame(const SensorFrame& frame)
{
    if (frame.getSensorPosition() >= static_cast<std::uint32_t>(MaxSensorPositions))
        return;
    SensorFrame copy(frame);
    std::lock_guard<std::mutex> lock(m_rawMutex);
    const std::uint32_t id = frame.getSensorId();
    const auto it = m_rawFrames.find(id);
    const std::uint32_t count = (it != m_rawFrames.end() ? it->second.getFirstWord() : frame.getFirstWord()) + 1;
    copy.setFirstWord(count);
    m_rawFrames[id] = copy;
}

void ActorModel::copySensorFrames(std::uint32_t suitNumber, SensorFrame* out, std::uint32_t& count, bool takeOut,
                                  std::uint32_t capacity)
{
    count = 0;
    if (!out)
        return;
    std::lock_guard<std::mutex> lock(m_rawMutex);
    for (auto& entry : m_rawFrames) {
        if (count >= capacity)
            break;
        SensorFrame& f = entry.second;
        if (f.getSuitNumber() != suitNumber || f.getFirstWord() == 0)
            continue;
        out[count++] = f;
        if (takeOut)
            f.setFirstWord(0);
    }
}

// ---------------------------------------------------------------------------------------------
// Calibration hooks

void ActorModel::beginCalibration()
{
    m_callback->pause();
    m_poseReady.store(0);
    if (m_footBuffer)
        m_footBuffer->clear();
}

void ActorModel::setCaliPoseQuatsA(const std::array<QuatWXYZ, 5>& quats) { m_caliA.quats = quats; }
void ActorModel::setCaliPoseQuatsB(const std::array<QuatWXYZ, 5>& quats) { m_caliB.quats = quats; }

void ActorModel::calibrateLimbAxes(bool enable) { m_solver->calibrateLimbAxes(enable, m_caliA, m_caliB); }

void ActorModel::markSensorLayoutValid() { m_solver->setSensorLayoutValid(1); }

void ActorModel::getSensorStatusWords(std::uint32_t* words, std::uint32_t count) const
{
    if (!words)
        return;
    std::vector<MotionCaptureSuit::ZKR5SensorStatus> list;
    if (MotionCaptureSuit* suit = m_suit.load())
        list = suit->getSensorStatusVec();
    for (std::uint32_t i = 0; i < count; ++i)
        words[i] = i < list.size() ? list[i].statusWord() : 0u;
}

std::array<FingerSolver*, 5> ActorModel::handSolvers(bool left) const
{
    const std::size_t base = left ? 0 : 5;
    return {m_fingers[base].get(), m_fingers[base + 1].get(), m_fingers[base + 2].get(), m_fingers[base + 3].get(),
            m_fingers[base + 4].get()};
}

void ActorModel::setThumbFigureAngle(const int left[3], const int right[3])
{
    std::lock_guard<std::mutex> lock(m_fingerCaliMutex);
    if (left)
        m_fingers[0]->setPoseAngles(false, static_cast<float>(left[0]), true, static_cast<float>(left[1]), false,
                                    static_cast<float>(left[2]));
    if (right)
        m_fingers[5]->setPoseAngles(false, static_cast<float>(right[0]), true, static_cast<float>(right[1]), false,
                                    static_cast<float>(right[2]));
}

void ActorModel::setFigureFistAngle(float left, float right)
{
    std::lock_guard<std::mutex> lock(m_fingerCaliMutex);
    for (FingerSolver* f : handSolvers(true))
        f->setFistAngle(left);
    for (FingerSolver* f : handSolvers(false))
        f->setFistAngle(right);
}

void ActorModel::setFigureStretchAngle(float left, float right)
{
    std::lock_guard<std::mutex> lock(m_fingerCaliMutex);
    for (FingerSolver* f : handSolvers(true))
        f->setStretchAngle(left);
    for (FingerSolver* f : handSolvers(false))
        f->setStretchAngle(right);
}

void ActorModel::saveBothGloveCaliParams()
{
    saveGloveCaliParam(true, false);
    saveGloveCaliParam(false, true);
    std::lock_guard<std::mutex> lock(m_fingerCaliMutex);
    for (auto& f : m_fingers)
        f->needsSave = false;
}

std::vector<float> ActorModel::flattenHandCalibration(const std::array<const FingerCalibrationRecord*, 5>& fingers)
{
    std::vector<float> list;
    for (const FingerCalibrationRecord* r : fingers) {
        if (!r)
            return {};
        const std::size_t n = std::min(r->blendAngles.size(), r->blendValues.size());
        list.push_back(r->stretchAngle);
        list.push_back(r->fistAngle);
        list.push_back(r->angleOffset);
        list.push_back(r->valueBaseline);
        list.push_back(r->slope);
        for (int d : r->poseDegrees)
            list.push_back(static_cast<float>(d));
        list.push_back(static_cast<float>(n));
        for (std::size_t i = 0; i < n; ++i) {
            list.push_back(r->blendAngles[i]);
            list.push_back(r->blendValues[i]);
        }
    }
    return list;
}

bool ActorModel::unflattenHandCalibration(const std::vector<float>& list, std::array<FingerCalibrationRecord, 5>& out)
{
    std::array<FingerCalibrationRecord, 5> result;
    std::size_t k = 0;
    for (auto& r : result) {
        if (list.size() < k + 9)
            return false;
        for (std::size_t i = k; i < k + 9; ++i) {
            if (!std::isfinite(list[i]))
                return false;
        }
        r.stretchAngle = list[k];
        r.fistAngle = list[k + 1];
        r.angleOffset = list[k + 2];
        r.valueBaseline = list[k + 3];
        r.slope = list[k + 4];
        for (std::size_t d = 0; d < 3; ++d)
            r.poseDegrees[d] = roundHalfAway(list[k + 5 + d]);
        const float nf = list[k + 8];
        if (nf < 0.0f || nf > static_cast<float>(MaxCalibrationEntries) || std::nearbyint(nf) != nf)
            return false;
        const std::size_t n = static_cast<std::size_t>(nf);
        k += 9;
        if (list.size() < k + 2 * n)
            return false;
        r.blendCount = static_cast<std::int32_t>(n);
        r.blendAngles.clear();
        r.blendValues.clear();
        for (std::size_t i = 0; i < n; ++i) {
            r.blendAngles.push_back(list[k + 2 * i]);
            r.blendValues.push_back(list[k + 2 * i + 1]);
        }
        k += 2 * n;
    }
    if (k != list.size())
        return false;
    out = std::move(result);
    return true;
}

bool ActorModel::loadGloveCaliParam(bool left, bool right)
{
    w9SuitMgr* manager = m_suitMgr.load();
    if (!manager || (!left && !right))
        return false;
    SuitConfigRecord record;
    if (!manager->getSuitConfig(m_suitNumber, record))
        return false;
    const std::vector<float>& list = left ? record.gloveLeftCaliParam : record.gloveRightCaliParam;
    if (list.empty())
        return false;
    std::array<FingerCalibrationRecord, 5> loaded;
    if (!unflattenHandCalibration(list, loaded)) {
        std::printf("stored finger calibration of suit %u has a wrong length, not loaded\r\n", m_suitNumber);
        return false;
    }
    std::lock_guard<std::mutex> lock(m_fingerCaliMutex);
    const auto solvers = handSolvers(left);
    for (std::size_t i = 0; i < 5; ++i) {
        FingerCalibrationRecord& dst = solvers[i]->calibration;
        const FingerCalibrationRecord& src = loaded[i];
        dst.stretchAngle = src.stretchAngle;
        dst.fistAngle = src.fistAngle;
        dst.angleOffset = src.angleOffset;
        dst.valueBaseline = src.valueBaseline;
        dst.slope = src.slope;
        dst.poseDegrees = src.poseDegrees;
        dst.blendCount = src.blendCount;
        dst.blendAngles = src.blendAngles;
        dst.blendValues = src.blendValues;
    }
    return true;
}

bool ActorModel::saveGloveCaliParam(bool left, bool right)
{
    w9SuitMgr* manager = m_suitMgr.load();
    if (!manager || (!left && !right))
        return false;
    SuitConfigRecord record;
    if (!manager->getSuitConfig(m_suitNumber, record))
        return false;
    (left ? record.gloveLeftCaliParam : record.gloveRightCaliParam) = handCalibration(left);
    manager->setSuitConfig(record);
    return true;
}

std::vector<float> ActorModel::handCalibration(bool left) const
{
    std::lock_guard<std::mutex> lock(m_fingerCaliMutex);
    const auto solvers = handSolvers(left);
    return flattenHandCalibration({&solvers[0]->calibration, &solvers[1]->calibration, &solvers[2]->calibration,
                                   &solvers[3]->calibration, &solvers[4]->calibration});
}

// ---------------------------------------------------------------------------------------------
// Skeleton

int ActorModel::getJointPositions(JointPositionTable& out) const
{
    std::lock_guard<std::mutex> lock(m_jointMutex);
    out = m_joints;
    return static_cast<int>(out.size());
}

bool ActorModel::setJointPositions(const JointPositionTable& joints, float legLength)
{
    if (!isValidJointTable(joints) || !std::isfinite(legLength) || legLength <= 0.0f)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_jointMutex);
        m_joints = joints;
    }
    for (BodyPoseSolver* solver : {m_solver.get(), m_replaySolver.get()})
        setRestMeasures(*solver, joints);
    m_solver->requestBoneLengthUpdate();
    m_solver->setLegLength(legLength);
    m_callback->invalidateSegments();
    m_callback->rebuildBones();
    // The label belongs to the scene (GUI thread); a change found by the pose step moves it at
    // the next scene update instead.
    const osg::Vec3f label = joints[7] + osg::Vec3f(0, 0, 0.2f);
    if (QThread::currentThread() == m_callback->thread())
        setNamePosition(label);
    else
        m_callback->requestNamePosition(label);
    return true;
}

bool ActorModel::applyBoneLengths(const BoneLengthList& lengths)
{
    if (!checkBoneLengths(lengths))
        return false;
    JointPositionTable table;
    buildJointPositions(lengths, table);
    return setJointPositions(table, hipHeight(lengths));
}

void ActorModel::initBoneNameMap()
{
    for (const auto& row : ActorSegmentTable)
        m_boneNameMap[row.name] = row.rigName;
    for (const auto& row : ActorSegmentTable)
        m_boneNameMap[row.rigName] = row.name;
}

const std::string& ActorModel::mapBoneName(const std::string& name) const
{
    static const std::string none;
    const auto it = m_boneNameMap.find(name);
    return it == m_boneNameMap.end() ? none : it->second;
}

// ---------------------------------------------------------------------------------------------
// Label and marker

osg::ref_ptr<osg::AutoTransform> ActorModel::createNameLabel(const osg::Vec3f& position, float characterSize,
                                                             const std::wstring& text)
{
    osg::ref_ptr<osg::AutoTransform> at = new osg::AutoTransform;
    at->setName("actorname");
    at->setAutoRotateMode(osg::AutoTransform::ROTATE_TO_SCREEN);
    at->setAutoScaleToScreen(true);
    at->setMinimumScale(0.0);
    at->setMaximumScale(std::numeric_limits<float>::max());
    at->setPosition(position);

    osg::ref_ptr<osg::Geode> geode = new osg::Geode;
    geode->setName("geodetext");
    geode->getOrCreateStateSet()->setMode(GL_DEPTH_TEST, osg::StateAttribute::OFF);
    osg::ref_ptr<osgText::Text> label = new osgText::Text;
    label->setName("text");
    const QString font = resourcePath(FontFilePath);
    if (QFileInfo::exists(font))
        label->setFont(font.toStdString());
    label->setCharacterSize(characterSize);
    label->setText(text.c_str());
    label->setColor(osg::Vec4(1, 1, 1, 1));
    label->setAlignment(osgText::Text::CENTER_CENTER);
    label->setDrawMode(osgText::Text::TEXT);
    geode->addDrawable(label);
    at->addChild(geode);
    return at;
}

osg::ref_ptr<osg::Group> ActorModel::createCentreOfMassMarker()
{
    const osg::Vec4 colour(237.0f / 255.0f, 28.0f / 255.0f, 36.0f / 255.0f, 1.0f);
    osg::ref_ptr<osg::Group> group = new osg::Group;

    osg::ref_ptr<osg::AutoTransform> sphere = new osg::AutoTransform;
    sphere->setName("gravity");
    sphere->setPosition(osg::Vec3(0, 0, 1));
    osg::ref_ptr<osg::Geode> sphereGeode = new osg::Geode;
    osg::ref_ptr<osg::ShapeDrawable> ball = new osg::ShapeDrawable(new osg::Sphere(osg::Vec3(0, 0, 0), 0.07f));
    ball->setColor(colour);
    sphereGeode->addDrawable(ball);
    sphere->addChild(sphereGeode);

    osg::ref_ptr<osg::AutoTransform> disc = new osg::AutoTransform;
    disc->setName("gravityPt");
    disc->setPosition(osg::Vec3(0, 0, 0));
    osg::ref_ptr<osg::Geode> discGeode = new osg::Geode;
    osg::ref_ptr<osg::Geometry> geom = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    const float step = 2.0f * static_cast<float>(M_PI) / 10.0f;
    float a = 0.0f;
    for (int i = 0; i < 10; ++i) {
        vertices->push_back(osg::Vec3(0.1f * std::cos(a), 0.1f * std::sin(a), 0.02f));
        a += step;
    }
    geom->setVertexArray(vertices);
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
    normals->push_back(osg::Vec3(0, 0, 1));
    geom->setNormalArray(normals, osg::Array::BIND_OVERALL);
    osg::ref_ptr<osg::Vec4Array> colours = new osg::Vec4Array;
    colours->push_back(colour);
    geom->setColorArray(colours, osg::Array::BIND_OVERALL);
    geom->addPrimitiveSet(new osg::DrawArrays(GL_POLYGON, 0, 10));
    osg::StateSet* ss = geom->getOrCreateStateSet();
    ss->setMode(GL_LIGHTING, osg::StateAttribute::OFF);
    ss->setAttributeAndModes(new osg::CullFace(osg::CullFace::BACK), osg::StateAttribute::ON);
    discGeode->addDrawable(geom);
    disc->addChild(discGeode);

    group->addChild(sphere);
    group->addChild(disc);
    return group;
}

namespace {
osgText::Text* labelText(osg::AutoTransform* label)
{
    if (!label || label->getNumChildren() == 0)
        return nullptr;
    osg::Geode* geode = label->getChild(0)->asGeode();
    if (!geode || geode->getNumDrawables() == 0)
        return nullptr;
    return dynamic_cast<osgText::Text*>(geode->getDrawable(0));
}
}  // namespace

void ActorModel::setNamePosition(const osg::Vec3f& position)
{
    // Called by the scene update itself, so it counts no change (the pose that moved it did).
    if (m_nameLabel)
        m_nameLabel->setPosition(position);
}

osg::Vec3f ActorModel::getNamePosition() const
{
    return m_nameLabel ? osg::Vec3f(m_nameLabel->getPosition()) : osg::Vec3f();
}

void ActorModel::setNameLabelStyle(float r, float g, float b)
{
    if (osgText::Text* text = labelText(m_nameLabel.get()))
        text->setColor(osg::Vec4(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f));
    SceneRevision::touch();
}

osg::Vec4 ActorModel::getNameLabelColor() const
{
    const osgText::Text* text = labelText(m_nameLabel.get());
    return text ? text->getColor() : osg::Vec4();
}

void ActorModel::setTakeLabelColor(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    m_takeLabelColor.set(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
    if (m_live == 0 && m_callback)
        m_callback->setTakeColor(r, g, b);
}

void ActorModel::refreshNameColor()
{
    if (!labelText(m_nameLabel.get()))
        return;
    if (m_live == 1) {
        const int index = m_colorIndex.load();
        if (!isActorColorIndex(index))
            return;
        const auto& c = actorColorTable[static_cast<std::size_t>(index)];
        setNameLabelStyle(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]));
    } else {
        setNameLabelStyle(m_takeLabelColor.x(), m_takeLabelColor.y(), m_takeLabelColor.z());
    }
}

void ActorModel::moveCentreOfMassMarker(const osg::Vec3f& p)
{
    if (!m_gravity)
        return;
    for (unsigned i = 0; i < m_gravity->getNumChildren(); ++i) {
        auto* at = dynamic_cast<osg::AutoTransform*>(m_gravity->getChild(i));
        if (!at)
            continue;
        if (at->getName() == "gravity") {
            at->setPosition(p);
            if (at->getNumChildren() > 0) {
                osg::Geode* geode = at->getChild(0)->asGeode();
                auto* shape = geode && geode->getNumDrawables() > 0
                                  ? dynamic_cast<osg::ShapeDrawable*>(geode->getDrawable(0))
                                  : nullptr;
                if (shape) {
                    const bool flash = markerFlashFlag().exchange(false);
                    shape->setColor(flash ? osg::Vec4(1, 0, 0, 1) : osg::Vec4(0, 1, 0, 1));
                }
            }
        } else if (at->getName() == "gravityPt") {
            at->setPosition(osg::Vec3f(p.x(), p.y(), 0.0f));
        }
    }
}

void ActorModel::setRecording(bool recording) { m_callback->setRecording(recording ? 1 : 0); }

// ---------------------------------------------------------------------------------------------
// Replay

void ActorModel::setTakeFrames(std::vector<TakePoseFrame> frames) { m_takeFrames = std::move(frames); }

void ActorModel::setTakeGloveInfo(bool left, bool right, std::uint32_t softwareVersion)
{
    m_takeLeftGlove = left;
    m_takeRightGlove = right;
    m_takeSoftwareVersion = softwareVersion;
}

void ActorModel::setTakeSolverState(std::vector<float> floats, std::vector<bool> flags, const ifDerivation& derivation)
{
    m_takeStateFloats = std::move(floats);
    m_takeStateFlags = std::move(flags);
    m_takeDerivation = derivation;
    m_hasTakeState = true;
}

void ActorModel::createGlobalPoseChannels(bool useGloveHands)
{
    m_globalPoseReader = nullptr;
    buildGlobalPoseChannels(
        m_takeFrames.size(),
        [this](std::size_t i) {
            const TakePoseFrame& f = m_takeFrames[i];
            return TakePoseView{f.time, &f.segmentRotations, &f.segmentPositions, &f.handRotations,
                                &f.fingerPositions};
        },
        useGloveHands);
}

void ActorModel::createGlobalPoseChannels(const std::vector<KeyFrameData>& frames, bool useGloveHands)
{
    m_globalPoseReader = nullptr;
    buildGlobalPoseChannels(
        frames.size(),
        [&frames](std::size_t i) {
            const KeyFrameData& f = frames[i];
            return TakePoseView{f.time, &f.member2, &f.member4, &f.member31, &f.member32};
        },
        useGloveHands);
}

void ActorModel::setGlobalPoseSource(std::size_t frameCount, TakeFrameReader read, bool useGloveHands)
{
    m_globalQuatChannels.clear();
    m_globalPosChannels.clear();
    m_globalPoseReader = std::move(read);
    m_globalPoseFrames = m_globalPoseReader ? frameCount : 0;
    m_globalPoseGloveHands = useGloveHands;
}

void ActorModel::buildDeferredGlobalPose()
{
    if (!m_globalPoseReader)
        return;
    const TakeFrameReader read = std::move(m_globalPoseReader);
    m_globalPoseReader = nullptr;
    // One frame at a time through a reused record; a frame that cannot be read is seen empty
    // (and skipped like any frame too short for what is read).
    KeyFrameData frame;
    const KeyFrameData empty;
    buildGlobalPoseChannels(
        m_globalPoseFrames,
        [&](std::size_t i) {
            const KeyFrameData& f = read(i, frame) ? frame : empty;
            return TakePoseView{f.time, &f.member2, &f.member4, &f.member31, &f.member32};
        },
        m_globalPoseGloveHands);
}

void ActorModel::buildGlobalPoseChannels(std::size_t frameCount,
                                         const std::function<TakePoseView(std::size_t)>& frameAt,
                                         bool useGloveHands)
{
    using PosChannel = osgAnimation::Vec3LinearChannel;
    m_globalQuatChannels.clear();
    m_globalPosChannels.clear();
    if (frameCount == 0 || frameAt(0).segmentRotations->empty())
        return;

    auto make = [this](const std::string& target, osgAnimation::QuatKeyframeContainer*& q,
                       osgAnimation::Vec3KeyframeContainer*& p) {
        osg::ref_ptr<QuatChannel> qc = new QuatChannel;
        qc->setName("MCGlobalQuaternion");
        qc->setTargetName(target);
        q = qc->getOrCreateSampler()->getOrCreateKeyframeContainer();
        osg::ref_ptr<PosChannel> pc = new PosChannel;
        pc->setName("MCGlobalPosition");
        pc->setTargetName(target);
        p = pc->getOrCreateSampler()->getOrCreateKeyframeContainer();
        m_globalQuatChannels[target] = qc;
        m_globalPosChannels[target] = pc;
    };
    std::array<osgAnimation::QuatKeyframeContainer*, kSolverSegmentCount> segQ{};
    std::array<osgAnimation::Vec3KeyframeContainer*, kSolverSegmentCount> segP{};
    for (std::size_t i = 0; i < ActorSegmentTable.size(); ++i)
        make(ActorSegmentTable[i].rigName, segQ[i], segP[i]);
    std::array<osgAnimation::QuatKeyframeContainer*, 15> leftQ{}, rightQ{};
    std::array<osgAnimation::Vec3KeyframeContainer*, 15> leftP{}, rightP{};
    for (std::size_t j = 0; j < 15; ++j) {
        make(LeftHandFingerNames[j], leftQ[j], leftP[j]);
        make(RightHandFingerNames[j], rightQ[j], rightP[j]);
    }

    // One key per frame in every list: reserve once instead of growing 106 lists frame by frame.
    for (std::size_t i = 0; i < kSolverSegmentCount; ++i) {
        segQ[i]->reserve(frameCount);
        segP[i]->reserve(frameCount);
    }
    for (std::size_t j = 0; j < 15; ++j) {
        leftQ[j]->reserve(frameCount);
        leftP[j]->reserve(frameCount);
        rightQ[j]->reserve(frameCount);
        rightP[j]->reserve(frameCount);
    }

    JointPositionTable rest;
    getJointPositions(rest);
    auto quatAt = [](const std::vector<float>& v, std::size_t at) {
        return osg::Quat(v[at + 1], v[at + 2], v[at + 3], v[at]);  // stored w, x, y, z
    };
    auto vecAt = [](const std::vector<float>& v, std::size_t at) { return osg::Vec3(v[at], v[at + 1], v[at + 2]); };

    for (std::size_t n = 0; n < frameCount; ++n) {
        const TakePoseView f = frameAt(n);
        // Frames whose members are shorter than what is read are skipped.
        if (f.segmentRotations->size() < 4u * kSolverSegmentCount || f.segmentPositions->size() < 3u * kSolverSegmentCount)
            continue;
        const bool hasHands = f.handRotations->size() >= 128u;
        const bool hasFingers = hasHands && f.fingerPositions->size() >= 90u;
        const double t = f.time;
        osg::Quat qL, qR;
        osg::Vec3f pL, pR;
        for (std::size_t i = 0; i < ActorSegmentTable.size(); ++i) {
            osg::Quat q = quatAt(*f.segmentRotations, 4 * i);
            if (useGloveHands && hasHands && i == 14)
                q = quatAt(*f.handRotations, 0);
            if (useGloveHands && hasHands && i == 10)
                q = quatAt(*f.handRotations, 64);
            if (i == 14)
                qL = q;
            if (i == 10)
                qR = q;
            segQ[i]->push_back(osgAnimation::QuatKeyframe(t, q));
            const osg::Vec3 p = vecAt(*f.segmentPositions, 3 * i);
            if (i == 14)
                pL = p;
            if (i == 10)
                pR = p;
            segP[i]->push_back(osgAnimation::Vec3Keyframe(t, p));
        }
        if (hasFingers) {
            for (std::size_t j = 0; j < 15; ++j) {
                leftQ[j]->push_back(osgAnimation::QuatKeyframe(t, quatAt(*f.handRotations, 4 * j + 4)));
                rightQ[j]->push_back(osgAnimation::QuatKeyframe(t, quatAt(*f.handRotations, 4 * j + 68)));
                leftP[j]->push_back(osgAnimation::Vec3Keyframe(t, vecAt(*f.fingerPositions, 3 * j)));
                rightP[j]->push_back(osgAnimation::Vec3Keyframe(t, vecAt(*f.fingerPositions, 3 * j + 45)));
            }
        } else {
            // No finger data: straight fingers that follow the hands.
            const std::vector<osg::Quat> left(15, qL), right(15, qR);
            std::vector<osg::Vec3f> lp, rp;
            computeFingerJointPositions(rest, qL, qR, pL, pR, left, right, lp, rp);
            for (std::size_t j = 0; j < 15 && j < lp.size() && j < rp.size(); ++j) {
                leftQ[j]->push_back(osgAnimation::QuatKeyframe(t, qL));
                rightQ[j]->push_back(osgAnimation::QuatKeyframe(t, qR));
                leftP[j]->push_back(osgAnimation::Vec3Keyframe(t, lp[j]));
                rightP[j]->push_back(osgAnimation::Vec3Keyframe(t, rp[j]));
            }
        }
    }
}

void ActorModel::restoreSolverState()
{
    if (m_hasTakeState) {
        // An unknown state layout loads nothing; the solver keeps its defaults.
        if (!m_replaySolver->loadBasicData(m_takeStateFloats, m_takeStateFlags))
            std::printf("take solver state of %d floats not loaded\r\n", static_cast<int>(m_takeStateFloats.size()));
        m_replaySolver->setDerivation(m_takeDerivation);
    }
    for (std::size_t i = 0; i < 4; ++i)
        std::memcpy(&m_replaySolver->storedTakeValues[i], &m_takeSegmentTable[23][i], sizeof(std::uint32_t));
    m_replaySolver->setReplayMode();
}
