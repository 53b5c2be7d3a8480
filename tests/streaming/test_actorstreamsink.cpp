/*
 * Checks how attachActorStream ties an ActorModel to a UdpSocket: the sink it returns is also set
 * on the actor, and the sink's buffer can be looked up in the socket, by suit number for a live
 * suit and by name for a replay. The tests push a frame into the sink and count queued packets, or
 * generate JSON from the buffer and search its text. Each test also clears the actor's sink, since
 * the actor shares ownership of it.
 */
#include "streamtestsupport.h"

#include "actor/ActorModel.h"
#include "core/tables/ActorColors.h"
#include "streaming/actorstreamsink.h"

namespace {

osg::ref_ptr<ActorModel> makeActor(const QString& name, uint32_t suit, SuitCreatePolity policy)
{
    ActorCreateInfo info;
    info.name = name;
    info.suitNumber = suit;
    info.policy = policy;
    return new ActorModel(info);
}

void sendOne(PoseFrameSink& sink, int mode, uint32_t frame)
{
    sink.sendPoseFrame(mode, frame, fixedPose(), fingerQuats(10), fingerQuats(20), fingerQuats(-10), fingerQuats(-20),
                       fingerPositions(0.3f), fingerPositions(-0.3f), 0.94f, kTestColour());
}

}  // namespace

// A live actor's frames reach the buffer registered under its suit number and are queued.
TEST(ActorStreamSink, LiveActorFramesAreQueuedUnderItsSuitNumber)
{
    TempSettings settings;
    UdpSocket socket{nullptr, false};
    osg::ref_ptr<ActorModel> actor = makeActor(QStringLiteral("Sink Actor"), 7, SuitPolicyLiveSuit);
    const std::shared_ptr<ActorStreamSink> sink = attachActorStream(*actor, &socket);

    EXPECT_EQ(actor->getPoseFrameSink(), sink);
    EXPECT_EQ(socket.livePosBuffer(7), sink->buffer());
    EXPECT_EQ(sink->buffer()->streamInfo().actorName, QStringLiteral("Sink Actor"));

    sendOne(*sink, 0, 1);
    EXPECT_EQ(socket.queuedPacketCount(), 1u);

    // The actor holds a share of the sink. Once it lets go, a use count of 1 shows that the local
    // pointer is the last owner and the socket keeps no share.
    actor->setPoseFrameSink(nullptr);
    EXPECT_EQ(sink.use_count(), 1);
}

// A replayed actor is registered by name; the buffer leaves the registry with the sink.
TEST(ActorStreamSink, ReplayedActorIsRegisteredByNameUntilTheSinkGoes)
{
    TempSettings settings;
    UdpSocket socket{nullptr, false};
    osg::ref_ptr<ActorModel> actor = makeActor(QStringLiteral("Take A"), 0, SuitPolicyReplay);
    std::shared_ptr<ActorStreamSink> sink = attachActorStream(*actor, &socket);
    EXPECT_EQ(sink->buffer()->streamInfo().liveFlag, 0);
    EXPECT_EQ(socket.replayPosBuffer(QStringLiteral("Take A")), sink->buffer());

    actor->setPoseFrameSink(nullptr);
    // The actor's share had to go first: reset() destroys the sink only as its last owner. The
    // null lookup afterwards shows that the registration does not keep the buffer alive.
    sink.reset();
    EXPECT_EQ(socket.replayPosBuffer(QStringLiteral("Take A")), nullptr);
}

// A colour chosen after the actor was wired reaches its JSON frames; the rest of the identity
// stays as it was.
TEST(ActorStreamSink, ANewColourIndexReachesTheJsonFrames)
{
    TempSettings settings;
    UdpSocket socket{nullptr, false};
    osg::ref_ptr<ActorModel> actor = makeActor(QStringLiteral("Sink Actor"), 7, SuitPolicyLiveSuit);
    const std::shared_ptr<ActorStreamSink> sink = attachActorStream(*actor, &socket);
    EXPECT_EQ(sink->buffer()->streamInfo().colorIndex, -1);

    sink->setColorIndex(9);
    const ActorStreamInfo info = sink->buffer()->streamInfo();
    EXPECT_EQ(info.colorIndex, 9);
    EXPECT_EQ(info.actorName, QStringLiteral("Sink Actor"));
    EXPECT_EQ(info.suitNumber, 7u);
    UdpTxRule rule;
    rule.kind = UdpTxRule::UserDef;
    rule.text = true;
    const quint16 length = sink->buffer()->genJsonStream_rapidJson(rule);
    const std::string text(sink->buffer()->outputData(), length);
    const ActorColorEntry& c = actorColorTable[9];
    // The JSON carries the colour itself, not the index: the three entries of row 9, joined by
    // commas without spaces.
    const std::string expected = "\"idColorRGB\":[" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," +
                                 std::to_string(c[2]) + "]";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    actor->setPoseFrameSink(nullptr);
}
