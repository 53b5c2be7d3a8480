#pragma once
// Small shared types of the actor subsystem.

#include <QMetaType>
#include <QString>

#include <array>
#include <cstdint>

// How an actor or list row came to be.
enum SuitCreatePolity : int {
    SuitPolicyNone = 0,
    SuitPolicyLiveSuit = 1,   // live network or USB suit
    SuitPolicyRouter = 2,     // a router (gets no list item)
    SuitPolicyReplay = 3,     // a replayed take
    SuitPolicyUsbSensor = 4,  // a single USB sensor
};
Q_DECLARE_METATYPE(SuitCreatePolity)

// Creation input of an ActorModel.
struct ActorCreateInfo
{
    QString name;                            // list name (live) or take base name (replay)
    std::uint32_t suitNumber = 0;            // 0 for a replay actor
    SuitCreatePolity policy = SuitPolicyNone;
    bool live = false;                       // connect the pose step to the multi-timer
    std::int32_t ordinal = -1;               // kept, read by nothing
    std::int32_t reserved = -1;              // kept, read by nothing
};
