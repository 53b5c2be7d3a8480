#pragma once
// A live actor of one suit with its model connection and list item, on a controllable channel
// clock: the actor the intake and pose step tests drive.

#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/ModelConnection.h"
#include "test_support.h"

#include <QSharedPointer>
#include <QString>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

struct LiveSuitActor
{
    osg::ref_ptr<ActorModel> actor;
    QSharedPointer<ModelConnection> connection;
    std::unique_ptr<ActorItem> item;
    TestClock clock;

    LiveSuitActor(std::uint32_t suit, const QString& name)
    {
        connection.reset(new ModelConnection);
        EXPECT_TRUE(connection->load(stdBipedModelPath()));
        connection->setSuitNumber(suit);
        ActorCreateInfo info;
        info.name = name;
        info.suitNumber = suit;
        info.policy = SuitPolicyLiveSuit;
        actor = new ActorModel(info);
        actor->setTickSource([this] { return clock.tick(); });
        connection->setActorModel(actor);
        actor->setModelConnection(connection);
        SuitCreatePolity policy = SuitPolicyLiveSuit;
        item = std::make_unique<ActorItem>(nullptr, suit, policy, info.name);
        item->setModelConnection(connection);
    }
    ~LiveSuitActor() { actor->detachConnection(); }
    LiveSuitActor(const LiveSuitActor&) = delete;
    LiveSuitActor& operator=(const LiveSuitActor&) = delete;

    // Identity calibration: the sensor layout counts as valid, the channels are set up and the
    // connection is in mode 2.
    void finishCalibration()
    {
        actor->markSensorLayoutValid();
        actor->setupSensorChannels(connection);
        connection->setMode(2);
    }
};
