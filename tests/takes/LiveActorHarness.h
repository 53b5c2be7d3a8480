#pragma once
// A calibrated live actor driven tick by tick through the pose step on a controlled channel
// clock, with synthetic motion of all 17 body sensors and both gloves (30 finger sensors).
// Used by the recording tests and benchmarks of the takes.

#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "actor/ModelConnection.h"
#include "platform/MotionCaptureSuit.h"
#include "platform/SensorFrame.h"

#include <QSharedPointer>
#include <QString>

#include <osg/Quat>
#include <osg/Timer>
#include <osg/Vec3d>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

inline QString liveActorModelPath()
{
    return QStringLiteral(KINO_SOURCE_DIR "/Resources/Templates/stdBipedModel.mcc");
}

struct LiveActor
{
    static constexpr int kPoseTimerId = 1100;
    static constexpr double kTickS = 0.010;

    MotionCaptureSuit suit;
    osg::ref_ptr<ActorModel> actor;
    QSharedPointer<ModelConnection> connection;
    std::unique_ptr<ActorItem> item;
    double clockS = 10.0;   // the actor's channel clock
    std::uint32_t frame = 100;
    double phase = 0.0;     // makes two actors move differently

    explicit LiveActor(std::uint32_t suitNumber, double motionPhase = 0.0) : suit(suitNumber), phase(motionPhase)
    {
        suit.setGloveOnline(true, true);
        connection.reset(new ModelConnection);
        connection->load(liveActorModelPath());
        connection->setSuitNumber(suitNumber);
        ActorCreateInfo info;
        info.name = QStringLiteral("Live %1").arg(suitNumber);
        info.suitNumber = suitNumber;
        info.policy = SuitPolicyLiveSuit;
        actor = new ActorModel(info);
        actor->setTickSource([this] {
            return static_cast<osg::Timer_t>(clockS / osg::Timer::instance()->getSecondsPerTick());
        });
        connection->setActorModel(actor);
        actor->setModelConnection(connection);
        SuitCreatePolity policy = SuitPolicyLiveSuit;
        item = std::make_unique<ActorItem>(nullptr, suitNumber, policy, info.name);
        item->setModelConnection(connection);
        actor->setSuitObject(&suit);
        actor->markSensorLayoutValid();
        actor->setupSensorChannels(connection);
        actor->setCalibrated();
        actor->setColorIndex(int(suitNumber % 23));
        connection->setMode(2);
    }
    ~LiveActor()
    {
        actor->setSuitObject(nullptr);
        actor->detachConnection();
    }
    LiveActor(const LiveActor&) = delete;
    LiveActor& operator=(const LiveActor&) = delete;

    ActorModelCallback* callback() const { return actor->getCallback(); }

    // A sensor frame at rest in orientation q: gravity in the acceleration.
    SensorFrame sensorFrame(std::uint32_t position, const osg::Quat& q) const
    {
        SensorFrame f;
        f.setSensorId(actor->getSuitNumber(), position);
        f.setFrameNumber(frame);
        f.setQuaternionWxyz(float(q.w()), float(q.x()), float(q.y()), float(q.z()));
        const osg::Vec3d g = q.inverse() * osg::Vec3d(0, 0, 1);
        const float accel[3] = {float(g.x()), float(g.y()), float(g.z())};
        f.setAccel(accel);
        return f;
    }

    // The motion at time t: every sensor swings about its own axis; fingers bend and stretch.
    std::vector<SensorFrame> motionFrames(double t) const
    {
        std::vector<SensorFrame> frames;
        for (std::uint32_t pos = 0; pos < 47; ++pos) {
            const double p = double(pos);
            osg::Vec3d axis(std::sin(p + phase), std::cos(p), 0.5);
            axis.normalize();
            const double amplitude = pos < 17 ? 0.25 : 0.6;
            const double angle = amplitude * std::sin(2.0 * 3.14159265358979 * 0.7 * t + 0.4 * p + phase) +
                                 (pos < 17 ? 0.0 : 0.5);
            frames.push_back(sensorFrame(pos, osg::Quat(angle, pos < 17 ? axis : osg::Vec3d(1, 0, 0))));
        }
        // The hand sensors carry the five finger words.
        std::uint32_t words[5];
        for (int i = 0; i < 5; ++i) {
            const float v = float(1.5 + 0.5 * i + 0.2 * std::sin(t + i));
            std::memcpy(&words[i], &v, sizeof v);
        }
        for (std::uint32_t pos : {6u, 10u})
            frames[pos].setFingerValues(words);
        return frames;
    }

    // Advances the clock by 10 ms, delivers the frames of that time and runs one pose step the
    // sampling delay later, so that it samples those frames; the clock then reads their time again.
    void tick()
    {
        clockS += kTickS;
        item->onNewNetDataVec(motionFrames(clockS));
        clockS += ActorModelCallback::MinSampleDelayS;
        callback()->slotThreadCalculatePose(kPoseTimerId);
        clockS -= ActorModelCallback::MinSampleDelayS;
        ++frame;
    }

    // The same 10 ms with no frames delivered (the router stopped sending): the pose step goes on.
    void silentTick()
    {
        clockS += kTickS;
        clockS += ActorModelCallback::SampleDelayS;
        callback()->slotThreadCalculatePose(kPoseTimerId);
        clockS -= ActorModelCallback::SampleDelayS;
        ++frame;
    }
};
