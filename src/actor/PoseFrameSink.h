#pragma once
// Where an actor's pose step hands each solved frame for streaming. The application installs
// one per live actor (ActorModel::setPoseFrameSink), normally a thin adapter over the actor's
// pose streaming buffer; the actor library itself knows nothing of the stream. Without a sink
// the pose step runs all the same.
//
// Threads: sendPoseFrame runs in the pose thread (multi-timer thread) of the actor, one frame
// after another; every argument is a plain value owned by the caller for the call's duration.
// The actor keeps the sink alive (shared ownership) while a call runs.

#include "solver/SegmentRecords.h"

#include <QString>

#include <osg/Quat>
#include <osg/Vec3f>

#include <cstdint>
#include <vector>

class PoseFrameSink
{
public:
    virtual ~PoseFrameSink() = default;

    // One frame: send mode (0 paced by the stream's rate divider, 1 at once), the actor's stream
    // frame number, the 23 output records, the finger joint (local) and skeleton (global)
    // quaternion lists and the finger joint positions (15 each), the solver's leg length and the
    // actor colour (red, green, blue).
    virtual void sendPoseFrame(int mode, std::uint32_t frameNumber, const std::vector<boneOutput>& bones,
                               const std::vector<osg::Quat>& leftJointQuats,
                               const std::vector<osg::Quat>& rightJointQuats,
                               const std::vector<osg::Quat>& leftSkeletonQuats,
                               const std::vector<osg::Quat>& rightSkeletonQuats,
                               const std::vector<osg::Vec3f>& leftPositions,
                               const std::vector<osg::Vec3f>& rightPositions, float legLength,
                               const std::uint8_t colour[3]) = 0;

    // The same frame with the instant of its pose on the program's monotonic clock
    // (monotonicSeconds: the solved step's instant, the replayed frame's tick), for sinks that
    // carry it on; the others ignore it.
    virtual void sendTimedPoseFrame(int mode, std::uint32_t frameNumber, double /*instantS*/,
                                    const std::vector<boneOutput>& bones, const std::vector<osg::Quat>& leftJointQuats,
                                    const std::vector<osg::Quat>& rightJointQuats,
                                    const std::vector<osg::Quat>& leftSkeletonQuats,
                                    const std::vector<osg::Quat>& rightSkeletonQuats,
                                    const std::vector<osg::Vec3f>& leftPositions,
                                    const std::vector<osg::Vec3f>& rightPositions, float legLength,
                                    const std::uint8_t colour[3])
    {
        sendPoseFrame(mode, frameNumber, bones, leftJointQuats, rightJointQuats, leftSkeletonQuats, rightSkeletonQuats,
                      leftPositions, rightPositions, legLength, colour);
    }

    // The actor's colour index changed (any thread): frames that name the colour by index use
    // the new one from now on.
    virtual void setColorIndex(int /*index*/) {}
    // The actor was renamed (GUI thread): frames name the actor by the new name from now on.
    virtual void setActorName(const QString& /*name*/) {}

    // The actor is being destroyed (its destructor, before any of its members goes): the sink
    // calls back into the actor no more.
    virtual void actorGone() {}
};
