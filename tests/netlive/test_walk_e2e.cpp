// End to end: two walking suits from the simulated router through the packet source, the
// decoder and the network receiver into two live actors (their list items connected directly, as
// the actor list connects them), solved tick by tick by the pose step. Each pelvis advances at
// least 70 % of the nominal step length per step and no frame reaches the other suit's actor.
#include "../netdev/NetRig.h"

#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "actor/ModelConnection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr std::uint32_t kSuitA = 0x140300;
constexpr std::uint32_t kSuitB = 0x140301;

struct WalkingActor
{
    osg::ref_ptr<ActorModel> actor;
    QSharedPointer<ModelConnection> connection;
    std::unique_ptr<ActorItem> item;

    WalkingActor(std::uint32_t suit, const double& nowMs)
    {
        connection.reset(new ModelConnection);
        EXPECT_TRUE(connection->load(QStringLiteral(KINO_SOURCE_DIR "/Resources/Templates/stdBipedModel.mcc")));
        connection->setSuitNumber(suit);
        ActorCreateInfo info;
        info.name = QStringLiteral("Walker %1").arg(suit, 0, 16);
        info.suitNumber = suit;
        info.policy = SuitPolicyLiveSuit;
        actor = new ActorModel(info);
        actor->setTickSource([&nowMs] {
            return static_cast<osg::Timer_t>(nowMs / 1000.0 / osg::Timer::instance()->getSecondsPerTick());
        });
        connection->setActorModel(actor);
        actor->setModelConnection(connection);
        SuitCreatePolity policy = SuitPolicyLiveSuit;
        item = std::make_unique<ActorItem>(nullptr, suit, policy, info.name);
        item->setModelConnection(connection);
        // Identity calibration: the sensors sit as the segments do.
        actor->markSensorLayoutValid();
        actor->setupSensorChannels(connection);
        actor->setCalibrated();
        connection->setMode(2);
    }
    ~WalkingActor()
    {
        actor->setSuitObject(nullptr);
        actor->detachConnection();
    }
    osg::Vec3f pelvis() const
    {
        const auto bones = actor->getCallback()->getBoneOutputs();
        const auto& p = bones.at(0).position;
        return osg::Vec3f(p[0], p[1], p[2]);
    }
};

}  // namespace

TEST(NetworkEndToEnd, TwoWalkingSuitsMoveTheirOwnActors)
{
    SimConfig config = SimConfig::suitsFrom(2, kSuitA, false, SimMotion::Walk);
    NetRig rig(config);
    // Discovery first, so the receiver accepts the suits' records.
    rig.steps(2);

    WalkingActor a(kSuitA, rig.nowMs);
    WalkingActor b(kSuitB, rig.nowMs);
    a.actor->setSuitObject(rig.net.findSuit(kSuitA));
    b.actor->setSuitObject(rig.net.findSuit(kSuitB));
    QObject::connect(&rig.net, &llnet::newDataVecfromSuit, a.item.get(), &ActorItem::onNewNetDataVec,
                     Qt::DirectConnection);
    QObject::connect(&rig.net, &llnet::newDataVecfromSuit, b.item.get(), &ActorItem::onNewNetDataVec,
                     Qt::DirectConnection);

    const int stepFrames = config.stepFrames;
    const int steps = 8;
    // Start on a step boundary so every step below is a whole one.
    int delivered = 0;
    while (rig.sim->simulator().ticks() % static_cast<std::uint64_t>(stepFrames) != 0) {
        rig.step();
        ++delivered;
    }
    std::vector<osg::Vec3f> pelvisA, pelvisB;
    for (int i = 0; i < steps * stepFrames; ++i) {
        rig.step();
        ++delivered;
        a.actor->getCallback()->slotThreadCalculatePose(1100);
        b.actor->getCallback()->slotThreadCalculatePose(1100);
        if (i % stepFrames == 0) {
            pelvisA.push_back(a.pelvis());
            pelvisB.push_back(b.pelvis());
        }
    }
    pelvisA.push_back(a.pelvis());
    pelvisB.push_back(b.pelvis());

    const float theta = config.stepAngleDeg / 180.0f * 3.14159265f;
    const float nominalStep = 2.0f * 0.81f * std::sin(theta);
    for (const auto* track : {&pelvisA, &pelvisB}) {
        // Forward is -y; the first step settles the support.
        for (std::size_t s = 2; s < track->size(); ++s) {
            const float advance = (*track)[s - 1].y() - (*track)[s].y();
            EXPECT_GE(advance, 0.7f * nominalStep) << "step " << s;
            EXPECT_LE(advance, 1.3f * nominalStep) << "step " << s;
        }
        for (const osg::Vec3f& p : *track)
            EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z()));
    }

    // No frame crosses suits: every sensor channel holds one keyframe per delivered tick (frames of
    // the other suit would double it).
    for (const WalkingActor* w : {&a, &b}) {
        for (std::uint32_t type : {1u, 12u, 17u}) {
            const int count = w->actor->keyframeCount(ActorModel::KindFrameNumber, type);
            EXPECT_GE(count, delivered) << "sensor type " << type;
            EXPECT_LE(count, delivered + 4) << "sensor type " << type;
        }
    }
}
