// Channel sampling of the pose step: the channels of the 23 segments and the 30 finger joints,
// looked up by target name once per channel set (down to their keyframe containers) and sampled at
// the step's time under the actor's channel mutex, one segment or joint per lock.
#include "actor/ActorModelCallback.h"

#include "actor/ActorModel.h"
#include "actor/KeyframeSampling.h"
#include "actor/PoseStepCommon.h"
#include "actor/SensorChannelTypes.h"
#include "solver/OsgRecords.h"

#include <array>
#include <cmath>
#include <mutex>
#include <tuple>
#include <type_traits>

namespace {

using sensorchannels::FloatChannel;
using sensorchannels::QuatChannel;
using sensorchannels::Vec3Channel;
using posestep::fingerNames;
using posestep::skeletonFromChannel;
using posestep::usableRaw;

// Samples the keyframes of a channel of type ChannelT (or null) at t into out, as the channel's
// own sampler would; false (out untouched) when absent or empty.
template <typename ChannelT>
bool sampleChannel(osgAnimation::KeyframeContainer* keys, double t, typename ChannelT::UsingType& out)
{
    using Keys = typename ChannelT::KeyframeContainerType;
    const Keys* typed = static_cast<const Keys*>(keys);
    if constexpr (std::is_same<ChannelT, QuatChannel>::value)
        return keyframesampling::sampleSlerp(typed, t, out);
    else
        return keyframesampling::sampleStep(typed, t, out);
}

using Resolved = std::array<osgAnimation::KeyframeContainer*, ActorModel::KindCount>;

// The channel kinds a finger joint is sampled for.
constexpr std::array<ActorModel::ChannelKind, 4> kFingerKinds{ActorModel::KindRawQuaternion, ActorModel::KindQuaternion,
                                                              ActorModel::KindAccel, ActorModel::KindGyro};

// Calls visit(tag, keys) for the channels of `kinds` in c, tag a null pointer of the channel type.
template <std::size_t N, typename Visit>
void forKinds(const Resolved& c, const std::array<ActorModel::ChannelKind, N>& kinds, Visit&& visit)
{
    for (ActorModel::ChannelKind kind : kinds) {
        osgAnimation::KeyframeContainer* keys = c[static_cast<std::size_t>(kind)];
        if (!keys)
            continue;
        if (kind == ActorModel::KindQuaternion || kind == ActorModel::KindRawQuaternion)
            visit(static_cast<QuatChannel*>(nullptr), keys);
        else if (kind == ActorModel::KindFrameNumber)
            visit(static_cast<FloatChannel*>(nullptr), keys);
        else
            visit(static_cast<Vec3Channel*>(nullptr), keys);
    }
}

constexpr std::array<ActorModel::ChannelKind, ActorModel::KindCount> kAllKinds{
    ActorModel::KindQuaternion, ActorModel::KindFrameNumber, ActorModel::KindRawQuaternion, ActorModel::KindAccel,
    ActorModel::KindLinearAccel, ActorModel::KindMag, ActorModel::KindGyro};

// The containers of a step's channels are cold (each is read once per step) and each read waits
// for the one before it: the container, then its newest keys. Asking for them ahead lets those
// misses overlap. Headers: only the resolved pointers are read, no lock needed.
template <std::size_t N>
void prefetchHeaders(const Resolved& c, const std::array<ActorModel::ChannelKind, N>& kinds)
{
    forKinds(c, kinds, [](auto* tag, osgAnimation::KeyframeContainer* keys) {
        using Keys = typename std::remove_pointer_t<decltype(tag)>::KeyframeContainerType;
        __builtin_prefetch(static_cast<const Keys*>(keys));
    });
}

// The two newest keys of each container (reads the containers: under the channel mutex).
template <std::size_t N>
void prefetchNewest(const Resolved& c, const std::array<ActorModel::ChannelKind, N>& kinds)
{
    forKinds(c, kinds, [](auto* tag, osgAnimation::KeyframeContainer* keys) {
        using Keys = typename std::remove_pointer_t<decltype(tag)>::KeyframeContainerType;
        const Keys& typed = *static_cast<const Keys*>(keys);
        if (typed.size() >= 2)
            __builtin_prefetch(&typed[typed.size() - 2]);
        if (!typed.empty())
            __builtin_prefetch(&typed.back());
    });
}

// The keyframe container of a channel (null for none).
osgAnimation::KeyframeContainer* keyframesOf(osgAnimation::Channel* channel)
{
    osgAnimation::Sampler* sampler = channel ? channel->getSampler() : nullptr;
    return sampler ? sampler->getKeyframeContainer() : nullptr;
}

}  // namespace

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
                out[static_cast<std::size_t>(k)] = keyframesOf(it->second.get());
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
    PriorityInheritingMutex& channelMutex = actor->getChannelMutex();
    // The fingers are sampled later in the same step.
    for (const ResolvedChannels& c : m_segmentChannels)
        prefetchHeaders(c, kAllKinds);
    for (const ResolvedChannels& c : m_fingerChannels)
        prefetchHeaders(c, kFingerKinds);
    for (std::size_t i = 0; i < m_workInputs.size() && i < m_segmentKeys.size(); ++i) {
        SegmentDefinition& d = m_workInputs[i];
        float frameNumber = 0.0f;
        osg::Quat q, raw;
        osg::Vec3f accel, linearAccel, mag, gyro;
        if (!m_segmentKeys[i].empty()) {
            std::lock_guard<PriorityInheritingMutex> lock(channelMutex);
            resolveChannels(actor);
            const ResolvedChannels& c = m_segmentChannels[i];
            prefetchNewest(c, kAllKinds);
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

ActorModelCallback::FingerSample ActorModelCallback::sampleFingerJoint(ActorModel* actor, bool left, int index,
                                                                       double t)
{
    FingerSample s;
    if (index < 0 || index >= 15)
        return s;
    std::lock_guard<PriorityInheritingMutex> lock(actor->getChannelMutex());
    resolveChannels(actor);
    const ResolvedChannels& c = m_fingerChannels[static_cast<std::size_t>((left ? 0 : 15) + index)];
    prefetchNewest(c, kFingerKinds);
    sampleChannel<QuatChannel>(c[ActorModel::KindRawQuaternion], t, s.raw);
    s.hasCalibrated = sampleChannel<QuatChannel>(c[ActorModel::KindQuaternion], t, s.calibrated);
    sampleChannel<Vec3Channel>(c[ActorModel::KindAccel], t, s.accel);
    sampleChannel<Vec3Channel>(c[ActorModel::KindGyro], t, s.gyro);
    return s;
}

osg::Quat ActorModelCallback::sampleFingerSensorQuat(bool left, int index, double t)
{
    std::lock_guard<PriorityInheritingMutex> step(m_stepMutex);
    if (!m_actor)
        return osg::Quat();
    return usableRaw(sampleFingerJoint(m_actor, left, index, t).raw);
}

osg::Quat ActorModelCallback::sampleFingerSkeletonQuat(bool left, int index, double t)
{
    std::lock_guard<PriorityInheritingMutex> step(m_stepMutex);
    if (!m_actor)
        return osg::Quat();
    const FingerSample s = sampleFingerJoint(m_actor, left, index, t);
    return s.hasCalibrated ? skeletonFromChannel(s.calibrated, left) : osg::Quat();
}

osg::Vec3f ActorModelCallback::sampleFingerAccel(bool left, int index, double t)
{
    std::lock_guard<PriorityInheritingMutex> step(m_stepMutex);
    return m_actor ? sampleFingerJoint(m_actor, left, index, t).accel : osg::Vec3f();
}

osg::Vec3f ActorModelCallback::sampleFingerGyro(bool left, int index, double t)
{
    std::lock_guard<PriorityInheritingMutex> step(m_stepMutex);
    return m_actor ? sampleFingerJoint(m_actor, left, index, t).gyro : osg::Vec3f();
}
