#pragma once
// Internal to the actor folder: the channel types of the sensor channels (per target name and
// kind) and of the replay pose channels. Quaternions interpolate spherically between keys; frame
// numbers and vectors hold the key at or before the time asked for.

#include <osgAnimation/Channel>

namespace sensorchannels {

using QuatChannel = osgAnimation::QuatSphericalLinearChannel;
using FloatChannel = osgAnimation::FloatStepChannel;
using Vec3Channel = osgAnimation::Vec3StepChannel;

}  // namespace sensorchannels
