// The actor's sensor channels: created per connected sensor (seven kinds per target name), reset
// at each calibration, fed by the intake one sample at a time on the channel clock, and the
// glove words that come with the hand sensors. The connection they are built from is held here.
#include "actor/ActorModel.h"

#include "actor/ActorModelCallback.h"
#include "actor/FootReportBuffer.h"
#include "actor/ModelConnection.h"
#include "actor/SensorChannelTypes.h"
#include "core/tables/StartupGlobals.h"

#include <QDebug>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <type_traits>

namespace {

using sensorchannels::FloatChannel;
using sensorchannels::QuatChannel;
using sensorchannels::Vec3Channel;

// The caller must pass the ChannelT that createChannel built for this kind, since the cast is
// unchecked. An existing container is cleared, not replaced, so the pointers kept in
// SensorRecord::keys stay valid across a reset.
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
    // These cases must pair kinds with channel types exactly as createChannel does, or
    // resetKeyframes casts to the wrong type. Acceleration rests at (0, 0, 1), the other vectors
    // at zero.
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
void appendKeyframe(osgAnimation::KeyframeContainer* keys, double t, const typename ChannelT::UsingType& v, bool known)
{
    auto* kf = static_cast<typename ChannelT::KeyframeContainerType*>(keys);
    // Erasing from the front moves every remaining keyframe, so a whole block goes at once and the
    // cost falls on one append in KeyframeTrim rather than on each.
    if (kf->size() >= ActorModel::KeyframeLimit)
        kf->erase(kf->begin(), kf->begin() + ActorModel::KeyframeTrim);
    if (!known && !kf->empty() && t < kf->back().getTime())
        t = kf->back().getTime();
    kf->push_back(osgAnimation::TemplateKeyframe<typename ChannelT::UsingType>(t, v));
}

}  // namespace

// Predicts the stamp from the frame counter, which spaces samples evenly, and uses the arrival to
// bound and correct it. With a 10 ms period, a last stamp of 2.00 s and a counter that moved on by
// 3, the expected stamp is 2.03 s; an arrival at 2.034 s leaves a lag of 4 ms.
double ActorModel::stampOf(const SensorRecord& sensor, std::uint32_t frameNumber, double arrivalS) const
{
    // Frames since the previous sample (unsigned: a wrapped counter gives 1); a counter that went
    // back or jumped far ahead gives a stamp after the arrival, which then holds.
    const std::uint32_t n = frameNumber - sensor.frameNumber;
    const double framesS = static_cast<double>(n) * m_framePeriodMs / 1000.0;
    const double expected = sensor.lastStamp + framesS;
    const double lag = arrivalS - expected;
    if (lag < 0.0)
        return arrivalS;
    const double slackS = LatenessSlackMs / 1000.0;
    // A late previous sample followed by normal spacing means the delay is lasting, so the stamps
    // jump to the arrival. Samples arriving closer together than their frame numbers say are a
    // backlog being delivered, and they keep their counted spacing instead of being squeezed
    // together.
    const bool previousLate = sensor.lastArrival - sensor.lastStamp > slackS;
    const bool inBurst = arrivalS - sensor.lastArrival < framesS - slackS;
    if (previousLate && !inBurst)
        return arrivalS;
    // Even within a burst a stamp may trail its arrival by no more than MaxStampLagS.
    if (lag > MaxStampLagS)
        return arrivalS - MaxStampLagS;
    // Moves the stamp a share of the lag towards the arrival, so a difference between the sensor's
    // clock and this one does not add up. If the pull were 0.1, a 4 ms lag would shift the stamp
    // by 0.4 ms.
    return expected + lag * StampDriftPull;
}

// Indexed by ChannelKind, so the order must follow that enum; createChannel gives these strings to
// the channels as their names.
const char* const ActorModel::ChannelKindNames[KindCount] = {"MCQuaternion", "MCFrameNumberOri", "MCQuaternionOri",
                                                             "MCAccel",      "MCLAccel",         "MCMag",
                                                             "MCGyro"};

// A tick source must count in osg::Timer ticks, because the results go through delta_s. An empty
// source falls back to the OSG timer.
osg::Timer_t ActorModel::nowTick() const
{
    return m_tickSource ? m_tickSource() : osg::Timer::instance()->tick();
}

void ActorModel::setTickSource(TickSource source)
{
    std::lock_guard<PriorityInheritingMutex> lock(m_channelMutex);
    m_tickSource = std::move(source);
    // The start tick is taken again from the new source, since a difference between ticks of two
    // sources would be meaningless.
    m_clockStartTick.store(nowTick());
}

// Keeps the largest lateness as whole nanoseconds: 0.5 s is stored as 500000000. A failed exchange
// reloads `seen`, so the loop ends as soon as another thread has stored an equal or larger value.
void ActorModel::noteLateness(double lateS)
{
    const auto ns = std::int64_t(lateS * 1.0e9);
    std::int64_t seen = m_sampleLatenessNs.load();
    while (ns > seen && !m_sampleLatenessNs.compare_exchange_weak(seen, ns)) {
    }
}

// Uses the same start tick as the arrival times in pushSensorSample, so the result compares
// directly with keyframe times.
double ActorModel::channelTimeNow() const
{
    return osg::Timer::instance()->delta_s(m_clockStartTick.load(), nowTick());
}

// Each word is loaded atomically on its own; the five together are not one snapshot while the
// intake is storing.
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

// The stored words are float bit patterns here, not integers to convert: 0x3F800000 reads as 1.0.
// Copying the bytes avoids an aliasing cast.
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

// Gives -1 when the sensor or its channel does not exist, which differs from a channel just reset,
// whose count is 2.
int ActorModel::keyframeCount(ChannelKind kind, std::uint32_t sensorType)
{
    std::lock_guard<PriorityInheritingMutex> lock(m_channelMutex);
    const auto it = m_sensors.find(sensorType);
    const osgAnimation::Channel* channel = it == m_sensors.end() ? nullptr : it->second.channels[kind];
    if (!channel)
        return -1;
    return static_cast<int>(channel->getSampler()->getKeyframeContainer()->size());
}

// A null connection is refused and leaves the current one in place; detachConnection is the way to
// drop it. The foot buffer is created once and kept when the connection changes.
void ActorModel::setModelConnection(QSharedPointer<ModelConnection> connection)
{
    if (!connection) {
        qDebug() << "conn is Null!";
        return;
    }
    {
        std::lock_guard<PriorityInheritingMutex> lock(m_connectionMutex);
        m_connection = connection;
    }
    if (!m_footBuffer)
        m_footBuffer = std::make_unique<FootReportBuffer>();
    qDebug() << "create movetranslate ..................";
}

// The pointer is swapped out under the lock, but detachActor runs after the lock is released, so
// code it reaches can take m_connectionMutex. A second call finds nothing to detach.
void ActorModel::detachConnection()
{
    QSharedPointer<ModelConnection> connection;
    {
        std::lock_guard<PriorityInheritingMutex> lock(m_connectionMutex);
        connection.swap(m_connection);
    }
    if (connection)
        connection->detachActor();
}

QWeakPointer<ModelConnection> ActorModel::getModelConnection() const
{
    std::lock_guard<PriorityInheritingMutex> lock(m_connectionMutex);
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
    // Must come before addChannel and before the container is cached below: a new channel has no
    // sampler until the reset creates one.
    resetSensorChannel(kind, channel.get());
    channel->setName(ChannelKindNames[kind]);
    channel->setTargetName(target);
    m_channels[kind][target] = channel;
    m_channelGeneration.fetch_add(1);
    m_animation->addChannel(channel.get());
    SensorRecord& sensor = m_sensors[key];
    sensor.channels[kind] = channel.get();
    // Cached so that pushSensorSample can append without going through the channel and its sampler
    // for each sample.
    sensor.keys[kind] = channel->getSampler()->getKeyframeContainer();
    return channel.get();
}

// Runs with m_channelMutex held by setupSensorChannels. Each connected item gets one channel per
// kind, so 17 items give 17 x 7 = 119 channels.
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
                m_sensors[key].restart();
        }
        std::printf("%s ", target.c_str());
    }
    std::printf("\r\nend.\r\n----------\r\n----------\r\nCreate extended unbonded channel.\r\n");
    // These targets have no sensor record, so neither the intake nor resetChannelKeyframes touches
    // them: they hold the identity rotation from 0 to 100 s.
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

// Resets the channel objects in place, so the animation and the maps need no update. The caller
// holds m_channelMutex.
void ActorModel::resetChannelKeyframes()
{
    for (auto& sensor : m_sensors)
        for (int k = 0; k < KindCount; ++k)
            if (osgAnimation::Channel* channel = sensor.second.channels[std::size_t(k)])
                resetSensorChannel(static_cast<ChannelKind>(k), channel);
}

// Channels are built once, on the first call with a connection; later calls only reset them and do
// not look at the argument. The last steps undo beginCalibration.
void ActorModel::setupSensorChannels(QSharedPointer<ModelConnection> connection)
{
    {
        std::lock_guard<PriorityInheritingMutex> lock(m_channelMutex);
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
            t.second.restart();
        m_clockStartTick.store(nowTick());
        // Below any arrival time, so the first sample replaces it even when it arrives at 0 s.
        m_newestArrivalS.store(-1.0);
    }
    // Resumed only after the keyframes, sensor records and clock start are all renewed, and with
    // m_channelMutex released.
    m_callback->resume();
    m_poseReady.store(1);
    m_calibrating.store(0);
}

// Stamps one sample and appends it under that single time to the sensor's channels, then passes on
// the foot report and the finger words. A sensor without channels gets no stamp and no foot
// report, but its finger words are still stored.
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
    // Read before taking the lock, so time spent waiting for the mutex does not count as a later
    // arrival.
    const osg::Timer_t now = nowTick();
    double t = 0.0;
    bool stamped = false;
    {
        std::lock_guard<PriorityInheritingMutex> lock(m_channelMutex);
        const auto rec = m_sensors.find(key);
        SensorRecord* sensor = rec != m_sensors.end() ? &rec->second : nullptr;  // none: no channels
        if (sensor && sensor->channels[KindQuaternion]) {
            const double arrival = osg::Timer::instance()->delta_s(m_clockStartTick.load(), now);
            // A stored frame number of 0 means there is no earlier sample to count from, so the
            // arrival itself is the stamp.
            t = sensor->frameNumber != 0 ? stampOf(*sensor, frameNumber, arrival) : arrival;
            // Never before the newest keyframe (the channels stay sorted); the same stamp for
            // every kind of this sample.
            t = std::max(t, sensor->lastStamp);
            noteLateness(arrival - t);
            sensor->lastStamp = t;
            sensor->lastArrival = arrival;
            if (arrival > m_newestArrivalS.load())
                m_newestArrivalS.store(arrival);
            sensor->frameNumber = frameNumber;
            stamped = true;
        }
        // The tag is a typed null pointer: building a channel object per sample would cost more
        // than the append itself.
        auto append = [&](ChannelKind kind, auto* tag, const auto& value) {
            using ChannelT = std::remove_pointer_t<decltype(tag)>;
            if (osgAnimation::KeyframeContainer* keys = sensor ? sensor->keys[kind] : nullptr)
                appendKeyframe<ChannelT>(keys, t, value, stamped);
        };
        append(KindQuaternion, static_cast<QuatChannel*>(nullptr), bodyQuat);
        append(KindFrameNumber, static_cast<FloatChannel*>(nullptr), static_cast<float>(frameNumber));
        append(KindRawQuaternion, static_cast<QuatChannel*>(nullptr), sensorQuat);
        append(KindAccel, static_cast<Vec3Channel*>(nullptr), accel);
        append(KindLinearAccel, static_cast<Vec3Channel*>(nullptr), linearAccel);
        append(KindMag, static_cast<Vec3Channel*>(nullptr), mag);
        append(KindGyro, static_cast<Vec3Channel*>(nullptr), gyro);
    }

    // Only stamped samples go on, because the foot buffer shares the channels' time base. The
    // channel lock is already released here.
    if (stamped && item->navigatenode != 0 && m_footBuffer) {
        // The item's own pose serves as the fallback; the connection's calibration replaces it
        // when the connection still has this key.
        osg::Quat c, m, p = item->poseQuat;
        QSharedPointer<ModelConnection> connection;
        {
            std::lock_guard<PriorityInheritingMutex> lock(m_connectionMutex);
            connection = m_connection;
        }
        if (connection) {
            if (ModelConnectionItem* again = connection->findItemByKey(key))
                connection->getItemCalibration(again, c, m, p);
        }
        const osg::Quat v(footVector.x(), footVector.y(), footVector.z(), 0.0);
        // osg::Quat multiplies in the reverse of the usual order, so this turns the vector by the
        // inverse of p. With p a 90 degree turn about z, (1, 0, 0) becomes (0, -1, 0).
        const osg::Quat r = (p * v) * p.inverse();
        const osg::Vec3f report(static_cast<float>(r.x()), static_cast<float>(r.y()), static_cast<float>(r.z()));
        m_footBuffer->addSample(t, frameNumber, static_cast<std::int32_t>(key), statusFlag ? 1 : 0, report,
                                footCondition, footPhase, footVectorA, footVectorB, footValueA, footValueB);
    }

    // Key 7 feeds the left hand and key 11 the right; other keys leave the finger words unchanged.
    // The words are stored as raw bits, for both the integer and the float getters.
    if (fingerValues && (key == 7 || key == 11)) {
        auto& dst = key == 7 ? m_leftFingerValues : m_rightFingerValues;
        for (std::size_t i = 0; i < 5; ++i)
            dst[i].store(fingerValues[i]);
    }
    markLatencyEnd(LatencyTimerRecord.intakeBegin, LatencyTimerRecord.intakeEnd, LatencyTimerRecord.intakeUs,
                   LatencyTimerRecord.intakeMs);
}

