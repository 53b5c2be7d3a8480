#pragma once
// A calibrated live actor for the pose-step benchmarks: suit 3 with both gloves online, frames
// entering through its connection, the step run on a controlled clock, poses streamed nowhere.
#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "actor/ModelConnection.h"
#include "actor/PoseFrameSink.h"
#include "platform/MotionCaptureSuit.h"
#include "test_support.h"

#include <cmath>
#include <cstring>

namespace benchactor {

struct NullSink : PoseFrameSink
{
    std::uint32_t frames = 0;
    void sendPoseFrame(int, std::uint32_t, const std::vector<boneOutput>&, const std::vector<osg::Quat>&,
                       const std::vector<osg::Quat>&, const std::vector<osg::Quat>&, const std::vector<osg::Quat>&,
                       const std::vector<osg::Vec3f>&, const std::vector<osg::Vec3f>&, float,
                       const std::uint8_t*) override
    {
        ++frames;
    }
};

// A calibrated live actor of suit 3 with gloves online; frames enter through its connection.
struct BenchActor
{
    osg::ref_ptr<ActorModel> actor;
    QSharedPointer<ModelConnection> connection;
    MotionCaptureSuit suit{3};
    TestClock clock;
    std::uint32_t frame = 1;

    BenchActor()
    {
        connection.reset(new ModelConnection);
        connection->load(stdBipedModelPath());
        connection->setSuitNumber(3);
        ActorCreateInfo info;
        info.name = QStringLiteral("Bench");
        info.suitNumber = 3;
        info.policy = SuitPolicyLiveSuit;
        actor = new ActorModel(info);
        actor->setTickSource([this] { return clock.tick(); });
        connection->setActorModel(actor);
        actor->setModelConnection(connection);
        actor->setPoseFrameSink(std::make_shared<NullSink>());
        suit.setGloveOnline(true, true);
        actor->setSuitObject(&suit);
        actor->markSensorLayoutValid();
        actor->setupSensorChannels(connection);
        connection->setMode(2);
    }
    ~BenchActor() { actor->detachConnection(); }

    // One frame of every sensor: a gentle sway of the body, fingers bending and opening.
    void deliver()
    {
        const double phase = 0.05 * frame;
        const osg::Quat body(0.1 * std::sin(phase), osg::Vec3d(0, 0, 1));
        const osg::Quat finger(0.6 + 0.4 * std::sin(phase), osg::Vec3d(1, 0, 0));
        const osg::Quat hand(0.2, osg::Vec3d(0, 1, 0));
        std::uint32_t words[5];
        for (int i = 0; i < 5; ++i) {
            const float v = 2.0f + static_cast<float>(std::sin(phase + i));
            std::memcpy(&words[i], &v, sizeof v);
        }
        for (std::uint32_t pos = 0; pos < 47; ++pos) {
            const osg::Quat& q = pos >= 17 ? finger : (pos == 6 || pos == 10) ? hand : body;
            SensorFrame f = makeFrame(3, pos, frame, q);
            if (pos == 6 || pos == 10)
                f.setFingerValues(words);
            connection->onSensorFrame(f);
        }
        ++frame;
    }

    // Frames and steps until every channel holds samples (the gloves valid).
    void warmUp(int ticks = 20)
    {
        for (int i = 0; i < ticks; ++i) {
            clock.nowS += 0.010;
            deliver();
            step();
        }
    }

    void step()
    {
        clock.nowS += 0.010;
        actor->getCallback()->slotThreadCalculatePose(1100);
    }
};

}  // namespace benchactor
