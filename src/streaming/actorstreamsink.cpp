/*
 * Feeds each pose frame of one actor to two outputs: the stream buffer, which serializes and sends
 * it, and a VMC channel, which then takes the pose from the buffer's tables. Both go through the
 * buffer's socket, and without a socket the VMC half is skipped. attachActorStream builds the sink
 * from a snapshot of the actor, gives it a state source that reads the actor live, and hands it to
 * the actor. Because that source holds a plain pointer, actorGone has to run before the actor's
 * members are destroyed.
 */
#include "streaming/actorstreamsink.h"

#include "actor/ActorModel.h"
#include "actor/ModelConnection.h"
#include "streaming/udpsocket.h"

// m_vmc reads through m_buffer here, and members are initialised in declaration order, so m_buffer
// must stay declared before m_vmc. The flag is true for liveFlag 0, which actorStreamInfo gives a
// replayed actor.
ActorStreamSink::ActorStreamSink(std::unique_ptr<ActorPosBuffer> buffer)
    : m_buffer(std::move(buffer)), m_vmc(m_buffer->streamInfo().liveFlag == 0)
{
    // The sender receives the address of a member, so the sink must stay at one address until the
    // destructor detaches it.
    if (UdpSocket* socket = m_buffer->socket())
        socket->vmcSender().attach(&m_vmc);
}

ActorStreamSink::~ActorStreamSink()
{
    // The destructor body runs before the members are destroyed, so the buffer and the channel
    // both still exist while detaching.
    if (UdpSocket* socket = m_buffer->socket())
        socket->vmcSender().detach(&m_vmc);
}

void ActorStreamSink::sendPoseFrame(int mode, std::uint32_t frameNumber, const std::vector<boneOutput>& bones,
                                    const std::vector<osg::Quat>& leftJointQuats,
                                    const std::vector<osg::Quat>& rightJointQuats,
                                    const std::vector<osg::Quat>& leftSkeletonQuats,
                                    const std::vector<osg::Quat>& rightSkeletonQuats,
                                    const std::vector<osg::Vec3f>& leftPositions,
                                    const std::vector<osg::Vec3f>& rightPositions, float legLength,
                                    const std::uint8_t colour[3])
{
    // The 0.0 is only a filler: with timed false, send takes the sender's current time instead.
    send(mode, frameNumber, 0.0, bones, leftJointQuats, rightJointQuats, leftSkeletonQuats, rightSkeletonQuats,
         leftPositions, rightPositions, legLength, colour, false);
}

void ActorStreamSink::sendTimedPoseFrame(int mode, std::uint32_t frameNumber, double instantS,
                                         const std::vector<boneOutput>& bones,
                                         const std::vector<osg::Quat>& leftJointQuats,
                                         const std::vector<osg::Quat>& rightJointQuats,
                                         const std::vector<osg::Quat>& leftSkeletonQuats,
                                         const std::vector<osg::Quat>& rightSkeletonQuats,
                                         const std::vector<osg::Vec3f>& leftPositions,
                                         const std::vector<osg::Vec3f>& rightPositions, float legLength,
                                         const std::uint8_t colour[3])
{
    send(mode, frameNumber, instantS, bones, leftJointQuats, rightJointQuats, leftSkeletonQuats, rightSkeletonQuats,
         leftPositions, rightPositions, legLength, colour, true);
}

void ActorStreamSink::send(int mode, std::uint32_t frameNumber, double instantS, const std::vector<boneOutput>& bones,
                           const std::vector<osg::Quat>& leftJointQuats, const std::vector<osg::Quat>& rightJointQuats,
                           const std::vector<osg::Quat>& leftSkeletonQuats,
                           const std::vector<osg::Quat>& rightSkeletonQuats,
                           const std::vector<osg::Vec3f>& leftPositions, const std::vector<osg::Vec3f>& rightPositions,
                           float legLength, const std::uint8_t colour[3], bool timed)
{
    // This call comes first because the VMC push below gets no bones of its own, only the buffer's
    // tables.
    m_buffer->serializeAndSend(mode, frameNumber, bones, leftJointQuats, rightJointQuats, leftSkeletonQuats,
                               rightSkeletonQuats, leftPositions, rightPositions, legLength, colour);
    if (UdpSocket* socket = m_buffer->socket()) {
        VmcSender& sender = socket->vmcSender();
        // A timed frame keeps its own instant, converted from the monotonic clock to the sender's
        // time.
        const double timeS = timed ? sender.fromMonotonic(instantS) : sender.nowS();
        m_vmc.pushFrame(sender, m_buffer->tables(), timeS);
    }
}

void ActorStreamSink::actorGone()
{
    // The empty source replaces the lambda that points at the actor.
    m_vmc.setStateSource({});
}

void ActorStreamSink::setActorName(const QString& name)
{
    // The info is copied, changed in one field and stored whole, so the other fields keep their
    // values.
    ActorStreamInfo info = m_buffer->streamInfo();
    info.actorName = name;
    m_buffer->setStreamInfo(info);
}

void ActorStreamSink::setColorIndex(int index)
{
    // The index is not checked here; the JSON header writes 255, 255, 255 for one that
    // isActorColorIndex rejects.
    ActorStreamInfo info = m_buffer->streamInfo();
    info.colorIndex = index;
    m_buffer->setStreamInfo(info);
}

ActorStreamInfo actorStreamInfo(const ActorModel& actor)
{
    ActorStreamInfo info;
    info.liveFlag = actor.getSuitPolicy() == SuitPolicyReplay ? 0 : 1;
    info.suitNumber = actor.getSuitNumber();
    info.actorName = actor.getActorName();
    info.colorIndex = actor.getColorIndex();
    // The strong reference keeps the connection alive while its number is read. The binary header
    // prefers this number over suitNumber when hasConnection is set.
    if (const QSharedPointer<ModelConnection> connection = actor.getModelConnection().toStrongRef()) {
        info.hasConnection = true;
        info.connectionSuitNumber = connection->getSuitNumber();
    }
    return info;
}

VmcActorChannel::StateSource actorVmcState(const ActorModel& actor)
{
    // The actor owns the sink that calls this and tells it when it goes (actorGone), which takes
    // the source away before the actor's members do.
    const ActorModel* model = &actor;
    return [model]() {
        VmcActorState state;
        const bool replayed = model->getSuitPolicy() == SuitPolicyReplay;
        const bool calibrated = replayed || model->isCalibrated() != 0;
        const bool calibrating = !replayed && model->isCalibrating();
        // Calibrating outranks calibrated: a live actor being calibrated again gives state 2 and
        // tracking 0. A live calibrated actor whose pose is not ready gives 3 and 0, a replayed
        // one always 3 and 1.
        state.calibrationState = calibrating ? 2 : calibrated ? 3 : 0;
        state.calibrationMode = 0;
        state.tracking = calibrated && !calibrating && (replayed || model->isPoseReady()) ? 1 : 0;
        return state;
    };
}

std::shared_ptr<ActorStreamSink> attachActorStream(ActorModel& actor, UdpSocket* socket)
{
    auto sink = std::make_shared<ActorStreamSink>(std::make_unique<ActorPosBuffer>(actorStreamInfo(actor), socket));
    // Set before the actor gets the sink, so the first frame it sends already finds a state
    // source.
    sink->setVmcStateSource(actorVmcState(actor));
    actor.setPoseFrameSink(sink);
    return sink;
}

void streamReplayedPose(ActorModel& actor, std::uint32_t frameNumber, int sendKind, double instantS,
                        const std::vector<boneOutput>& bones, const std::vector<osg::Quat>& leftJointQuats,
                        const std::vector<osg::Quat>& rightJointQuats,
                        const std::vector<osg::Quat>& leftSkeletonQuats,
                        const std::vector<osg::Quat>& rightSkeletonQuats, const std::vector<osg::Vec3f>& leftPositions,
                        const std::vector<osg::Vec3f>& rightPositions, float legLength, std::uint8_t red,
                        std::uint8_t green, std::uint8_t blue)
{
    const std::uint8_t colour[3] = {red, green, blue};
    // The local shared pointer keeps the sink alive through the call. Without a sink the frame is
    // dropped.
    const std::shared_ptr<PoseFrameSink> sink = actor.getPoseFrameSink();
    if (sink)
        sink->sendTimedPoseFrame(sendKind, frameNumber, instantS, bones, leftJointQuats, rightJointQuats,
                                 leftSkeletonQuats, rightSkeletonQuats, leftPositions, rightPositions, legLength,
                                 colour);
}
