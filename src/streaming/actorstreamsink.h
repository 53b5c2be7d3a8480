#pragma once
// Connects an actor's pose step to the pose stream: the actor hands every solved frame to its
// PoseFrameSink, and this sink forwards it to the actor's ActorPosBuffer, which serialises the
// frame by the active rule and queues it on the streaming socket, and then to the actor's VMC
// channel, which sends the same frame as VMC messages when that output is on.
//
// Threads: sendPoseFrame runs in the actor's pose thread (the buffer's single producer; the
// replay's stream thread for a replayed actor);
// setColorIndex and setActorName may run in the GUI thread (the buffer copies the identity under a mutex).
// The VMC state source is set before the first frame and called in the producer thread.

#include "actor/PoseFrameSink.h"
#include "streaming/actorposbuffer.h"
#include "streaming/vmcsender.h"

#include <memory>

class ActorModel;
class UdpSocket;

class ActorStreamSink : public PoseFrameSink
{
public:
    // Takes the actor's place in the VMC sender's list of the buffer's socket.
    explicit ActorStreamSink(std::unique_ptr<ActorPosBuffer> buffer);
    ~ActorStreamSink() override;

    ActorPosBuffer* buffer() const { return m_buffer.get(); }
    VmcActorChannel& vmcChannel() { return m_vmc; }
    void setVmcStateSource(VmcActorChannel::StateSource source) { m_vmc.setStateSource(std::move(source)); }

    void sendPoseFrame(int mode, std::uint32_t frameNumber, const std::vector<boneOutput>& bones,
                       const std::vector<osg::Quat>& leftJointQuats, const std::vector<osg::Quat>& rightJointQuats,
                       const std::vector<osg::Quat>& leftSkeletonQuats,
                       const std::vector<osg::Quat>& rightSkeletonQuats,
                       const std::vector<osg::Vec3f>& leftPositions, const std::vector<osg::Vec3f>& rightPositions,
                       float legLength, const std::uint8_t colour[3]) override;
    void setColorIndex(int index) override;
    void setActorName(const QString& name) override;
    void actorGone() override;
    // A frame with the instant of its pose (monotonic clock): VMC samples it at that instant,
    // whenever it is handed over. sendPoseFrame, without one, takes the VMC sender's present.
    void sendTimedPoseFrame(int mode, std::uint32_t frameNumber, double instantS, const std::vector<boneOutput>& bones,
                            const std::vector<osg::Quat>& leftJointQuats, const std::vector<osg::Quat>& rightJointQuats,
                            const std::vector<osg::Quat>& leftSkeletonQuats,
                            const std::vector<osg::Quat>& rightSkeletonQuats,
                            const std::vector<osg::Vec3f>& leftPositions, const std::vector<osg::Vec3f>& rightPositions,
                            float legLength, const std::uint8_t colour[3]) override;

private:
    // timed: instantS is the pose's instant on the monotonic clock; else the VMC sender's present.
    void send(int mode, std::uint32_t frameNumber, double instantS, const std::vector<boneOutput>& bones,
              const std::vector<osg::Quat>& leftJointQuats, const std::vector<osg::Quat>& rightJointQuats,
              const std::vector<osg::Quat>& leftSkeletonQuats, const std::vector<osg::Quat>& rightSkeletonQuats,
              const std::vector<osg::Vec3f>& leftPositions, const std::vector<osg::Vec3f>& rightPositions,
              float legLength, const std::uint8_t colour[3], bool timed);

    std::unique_ptr<ActorPosBuffer> m_buffer;
    VmcActorChannel m_vmc;
};

// The actor's state as VMC receivers are told it: calibrated (or replayed) and posed, or not.
VmcActorChannel::StateSource actorVmcState(const ActorModel& actor);

// The stream identity of an actor: live actors by suit number, replayed ones by name.
ActorStreamInfo actorStreamInfo(const ActorModel& actor);

// Sends a replayed pose of a replay actor to its sink with the send kind the replay's stream
// clock gives (1 at once, 3 paced by the stream's rate) and the instant of its tick on the
// monotonic clock (for the VMC output); nothing when the actor has no sink. The
// stream clock's thread (the sink's producer for a replayed actor).
void streamReplayedPose(ActorModel& actor, std::uint32_t frameNumber, int sendKind, double instantS,
                        const std::vector<boneOutput>& bones,
                        const std::vector<osg::Quat>& leftJointQuats, const std::vector<osg::Quat>& rightJointQuats,
                        const std::vector<osg::Quat>& leftSkeletonQuats,
                        const std::vector<osg::Quat>& rightSkeletonQuats, const std::vector<osg::Vec3f>& leftPositions,
                        const std::vector<osg::Vec3f>& rightPositions, float legLength, std::uint8_t red,
                        std::uint8_t green, std::uint8_t blue);

// Creates the actor's pose buffer on socket (may be null: frames are built, not sent), installs
// the sink on the actor and returns it (the actor shares ownership).
std::shared_ptr<ActorStreamSink> attachActorStream(ActorModel& actor, UdpSocket* socket);
