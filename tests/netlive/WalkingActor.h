#pragma once
// A live actor of a suit of the simulated router, calibrated as the sensors sit (as a newly found
// suit is until the user calibrates), on the rig's controlled clock; the test runs its pose step.

#include "../netdev/NetRig.h"

#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "actor/ModelConnection.h"

#include <QSharedPointer>

#include <gtest/gtest.h>

#include <memory>

struct WalkingActor
{
    osg::ref_ptr<ActorModel> actor;
    QSharedPointer<ModelConnection> connection;
    std::unique_ptr<ActorItem> item;
    double aheadMs = 0.0;  // added to the rig's clock while a pose step runs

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
        actor->setTickSource([this, &nowMs] {
            return static_cast<osg::Timer_t>((nowMs + aheadMs) / 1000.0 / osg::Timer::instance()->getSecondsPerTick());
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
    WalkingActor(const WalkingActor&) = delete;
    WalkingActor& operator=(const WalkingActor&) = delete;
    // One pose step, run the sampling delay after the rig's time, so that it samples the frames
    // of that time.
    void poseStep()
    {
        aheadMs = ActorModelCallback::MinSampleDelayS * 1000.0;
        actor->getCallback()->slotThreadCalculatePose(1100);
        aheadMs = 0.0;
    }
    ~WalkingActor()
    {
        actor->setSuitObject(nullptr);
        actor->detachConnection();
    }
    // Where the actor's segment (the solver's segment order: 0 pelvis, 10 right hand, 14 left
    // hand) is now.
    osg::Vec3f segment(int index) const
    {
        const auto bones = actor->getCallback()->getBoneOutputs();
        const auto& p = bones.at(std::size_t(index)).position;
        return osg::Vec3f(p[0], p[1], p[2]);
    }
    osg::Vec3f pelvis() const { return segment(0); }

    // Connects the actor to its suit on the rig's network receiver, as the actor list does.
    void connectTo(NetRig& rig)
    {
        actor->setSuitObject(rig.net.findSuit(actor->getSuitNumber()));
        QObject::connect(&rig.net, &llnet::newDataVecfromSuit, item.get(), &ActorItem::onNewNetDataVec,
                         Qt::DirectConnection);
    }
};

