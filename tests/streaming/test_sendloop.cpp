/*
 * Drives the UDP sender from packed pose frames to datagrams, first by hand and then over
 * loopback. In the hand-driven tests an ActorPosBuffer or a direct enqueuePacket call fills the
 * socket's queue, and sendQueuedPackets drains it into a vector that stands in for the network, so
 * counts and order are exact. The loopback tests let the socket's own loop send to a bound
 * receiver, then decode what arrives and compare it with the fixed pose. Both fixtures need their
 * settings in place before the socket is built.
 */
#include "framedecoder.h"

#include <QElapsedTimer>
#include <QUdpSocket>

#include <rapidjson/document.h>

#include <thread>

namespace {

struct Sent {
    std::string payload;
    quint16 port;
};

// The returned writer keeps a reference to the vector, so the vector must outlive it. Each call
// copies the payload bytes, and the record stays valid after the sender reuses its memory.
UdpSocket::DatagramWriter capture(std::vector<Sent>& out)
{
    return [&out](const char* data, int length, const UdpTarget& target) {
        out.push_back({std::string(data, size_t(length)), target.port});
    };
}

// Frame number of a version-1003 frame (name length at offset 2).
uint32_t frameNumberOf(const std::string& f)
{
    // The name's length is the byte at offset 2 and its text starts at 3, with five more bytes
    // before the number. For the name "Take" that is 3 + 4 + 5 = 12. The four bytes from there are
    // read lowest first, so the frame must reach at least four bytes past this offset.
    const size_t at = 3 + uint8_t(f[2]) + 5;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(f[at + size_t(i)])) << (8 * i);
    return v;
}

class SendLoopTest : public ::testing::Test
{
protected:
    TempSettings settings;
    UdpSocket socket{nullptr, false};  // the send loop is driven by hand

    void sendFrame(ActorPosBuffer& buffer, int kind, uint32_t frame)
    {
        buffer.serializeAndSend(kind, frame, fixedPose(), fingerQuats(10), fingerQuats(20), fingerQuats(-10),
                                fingerQuats(-20), fingerPositions(0.3f), fingerPositions(-0.3f), 0.94f, kTestColour());
    }
};

TEST_F(SendLoopTest, EveryPacketGoesToEveryTargetInOrder)
{
    socket.setAddressList({UdpTarget::fromStrings("127.0.0.1", "7001"), UdpTarget::fromStrings("127.0.0.1", "7002")});
    socket.enqueuePacket(1, 0, "p1", 2);
    socket.enqueuePacket(0, 1, "p2", 2);
    socket.enqueuePacket(1, 2, "p3", 2);
    std::vector<Sent> sent;
    // The return value counts packets, not datagrams: three packets to two targets give 3 here but
    // six captured writes.
    EXPECT_EQ(socket.sendQueuedPackets(capture(sent)), 3);
    ASSERT_EQ(sent.size(), 6u);
    const char* order[6][2] = {{"p1", "7001"}, {"p1", "7002"}, {"p2", "7001"}, {"p2", "7002"}, {"p3", "7001"}, {"p3", "7002"}};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(sent[i].payload, order[i][0]);
        EXPECT_EQ(std::to_string(sent[i].port), order[i][1]);
    }
    // A packet leaves the queue once it has gone to its targets, so a second drain finds nothing.
    EXPECT_EQ(socket.sendQueuedPackets(capture(sent)), 0);
}

// Two simulated seconds of the 100 Hz pose slot, with a send-loop tick after every frame: the
// receiver counts exactly 100, 50 or 25 frames per second, in order, none twice.
TEST_F(SendLoopTest, DividersGiveTheirFrameRates)
{
    const struct {
        const char* rate;
        uint32_t divider;
    } cases[] = {{"100Hz", 1}, {"50Hz", 2}, {"25Hz", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        socket.setTxFrameRate(c.rate);
        // A fresh buffer for each rate restarts the pacing at frame 0; the next send frame is kept
        // per buffer, and one left near 200 would hold back the next case.
        ActorPosBuffer buffer(liveActorInfo(), &socket);
        std::vector<Sent> sent;
        for (uint32_t frame = 0; frame < 200; ++frame) {
            sendFrame(buffer, 0, frame);
            socket.sendQueuedPackets(capture(sent));
        }
        // One datagram per sent frame is expected, which relies on the default settings giving a
        // single target. At "25Hz" the count is 200 / 4 = 50, and the last entry, i = 49, is frame
        // 196.
        ASSERT_EQ(sent.size(), size_t(200 / c.divider));
        for (size_t i = 0; i < sent.size(); ++i)
            EXPECT_EQ(frameNumberOf(sent[i].payload), uint32_t(i) * c.divider);
    }
}

TEST_F(SendLoopTest, DividerChangeKindsAndIndependentBuffers)
{
    socket.setTxFrameRate("25Hz");
    ActorPosBuffer live(liveActorInfo(), &socket);
    ActorStreamInfo replayInfo = liveActorInfo("Take");
    replayInfo.liveFlag = 0;
    ActorPosBuffer replay(replayInfo, &socket);
    std::vector<Sent> sent;

    sendFrame(live, 0, 0);      // sent; next at 4
    // The new rate does not move a next send frame that is already set; it takes effect from the
    // next paced send, which is why 4 and 5 both go out.
    socket.setTxFrameRate("100Hz");
    sendFrame(live, 0, 1);      // still waits for 4
    sendFrame(live, 1, 2);      // kind 1: at once
    sendFrame(live, 7, 3);      // other kinds: not sent
    sendFrame(live, 0, 4);
    sendFrame(live, 0, 5);
    sendFrame(replay, 0, 0);    // its own next send frame
    socket.sendQueuedPackets(capture(sent));
    std::vector<uint32_t> frames;
    for (const Sent& s : sent)
        frames.push_back(frameNumberOf(s.payload));
    EXPECT_EQ(frames, (std::vector<uint32_t>{0, 2, 4, 5, 0}));
    EXPECT_EQ(sent.back().payload.substr(3, 4), "Take");
}

TEST_F(SendLoopTest, QueueIsBoundedDroppingTheOldest)
{
    // Each payload is the bytes of its own index, so the survivors show which end was dropped:
    // with five too many, 0 to 4 are gone and 5 is at the front.
    for (size_t i = 0; i < UdpSocket::kMaxQueuedPackets + 5; ++i)
        socket.enqueuePacket(1, 0, reinterpret_cast<const char*>(&i), sizeof i);
    EXPECT_EQ(socket.queuedPacketCount(), UdpSocket::kMaxQueuedPackets);
    EXPECT_EQ(socket.droppedPacketCount(), 5u);
    std::vector<Sent> sent;
    socket.sendQueuedPackets(capture(sent));
    size_t first = 0;
    std::memcpy(&first, sent.front().payload.data(), sizeof first);
    EXPECT_EQ(first, 5u);
}

// The real send loop and a receiver on loopback: every layout decodes back to the pose.
class LoopbackTest : public ::testing::Test
{
protected:
    QUdpSocket receiver;
    std::unique_ptr<TempSettings> settings;
    std::unique_ptr<UdpSocket> socket;

    void SetUp() override
    {
        // Port 0 lets the system pick a free port. The bind has to come first because the address
        // list below is built from the port it yields; if it fails, the test body does not run.
        ASSERT_TRUE(receiver.bind(QHostAddress(QHostAddress::LocalHost), 0));
        settings = std::make_unique<TempSettings>(std::map<std::string, std::string>{
            {"NetUDP/AddressList", "127.0.0.1:" + std::to_string(receiver.localPort())},
            {"PreDefinedUDPTxRule/unity3DSkeletonTemplate", "4"}});
        // Built without the extra arguments of the other fixture, so this socket runs its own send
        // loop.
        socket = std::make_unique<UdpSocket>();
    }
    void TearDown() override { socket.reset(); }

    // Waits in 20 ms slices until enough datagrams are in or the time is up. It can return fewer
    // than count on a timeout, and more when several are pending at once, so callers check the
    // size.
    std::vector<std::vector<uint8_t>> receive(size_t count, int timeoutMs = 1500)
    {
        std::vector<std::vector<uint8_t>> out;
        QElapsedTimer timer;
        timer.start();
        while (out.size() < count && timer.elapsed() < timeoutMs) {
            if (!receiver.hasPendingDatagrams() && !receiver.waitForReadyRead(20))
                continue;
            while (receiver.hasPendingDatagrams()) {
                std::vector<uint8_t> d(size_t(receiver.pendingDatagramSize()));
                receiver.readDatagram(reinterpret_cast<char*>(d.data()), qint64(d.size()));
                out.push_back(std::move(d));
            }
        }
        return out;
    }
    void sendFrame(ActorPosBuffer& buffer, int kind, uint32_t frame)
    {
        buffer.serializeAndSend(kind, frame, fixedPose(), fingerQuats(10), fingerQuats(20), fingerQuats(-10),
                                fingerQuats(-20), fingerPositions(0.3f), fingerPositions(-0.3f), 0.94f, kTestColour());
    }
};

TEST_F(LoopbackTest, EveryLayoutDecodesBackToThePose)
{
    ActorPosBuffer buffer(liveActorInfo(), socket.get());
    std::vector<UdpTxRule> rules = {predefinedRule(1), predefinedRule(3), allBinaryUserRule()};
    for (const UdpTxRule& rule : rules) {
        SCOPED_TRACE(rule.kind);
        socket->applyTxRule(rule);
        // Kind 1 bypasses the pacing, so the same frame number can be sent again under each rule.
        sendFrame(buffer, 1, 42);
        const auto frames = receive(1);
        ASSERT_EQ(frames.size(), 1u);
        const DecodedFrame d = decodeFrame(frames[0], layoutOf(rule), blocksOf(rule));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.frame, 42u);
        expectPose(d, socket->getTxRule());
    }

    socket->setUnity3DV2Rule();  // template 4 from the settings
    const UdpTxRule v2 = socket->getTxRule();
    ASSERT_EQ(v2.templateNumber, 4);
    sendFrame(buffer, 1, 43);
    auto frames = receive(1);
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_EQ(frames[0].size(), 1400u);
    const DecodedFrame d = decodeFrame(frames[0], FrameLayout::Template, blocksOf(v2));
    ASSERT_TRUE(d.ok);
    expectPose(d, v2);
    // The expected values are whole 64ths, such as 1411 / 64 = 22.046875, which a float holds
    // exactly, so plain equality works.
    EXPECT_EQ(d.bones[11].templ, (std::array<float, 3>{1411 / 64.0f, 927 / 64.0f, 1936 / 64.0f}));

    UdpTxRule json;
    json.text = true;
    json.bonePosition.enabled = true;
    json.skeletonQuat.enabled = true;
    json.sensorGyro.enabled = true;
    socket->applyTxRule(json);
    sendFrame(buffer, 1, 44);
    frames = receive(1);
    ASSERT_EQ(frames.size(), 1u);
    const std::string text(frames[0].begin(), frames[0].end());
    rapidjson::Document doc;
    ASSERT_FALSE(doc.Parse(text.c_str()).HasParseError());
    EXPECT_EQ(doc["FrameNumber"].GetInt(), 44);
    const std::vector<boneOutput> pose = fixedPose();
    const char* codes[3] = {"PELV", "rHAND", "lFOOT"};
    // Indexes into the 23-segment pose, paired by position with the bone codes above.
    const size_t segments[3] = {0, 10, 21};
    for (int i = 0; i < 3; ++i) {
        const auto& bone = doc[codes[i]];
        const boneOutput& src = pose[segments[i]];
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(bone["LOC"][k].GetDouble(), src.position[size_t(k)], 1e-3);
            EXPECT_NEAR(bone["G"][k].GetDouble(), src.sensorGyro[size_t(k)], 1e-4);
        }
        // The JSON quaternion has its scalar part last while the pose keeps it first, so element 3
        // is compared with element 0.
        EXPECT_NEAR(bone["KQ"][3].GetDouble(), src.globalRotation[0], 1e-4);
    }
}

// Real time, kept short and tolerant: the 100 Hz producer for 0.6 s at "50Hz"; every paced frame
// arrives once, in order.
TEST_F(LoopbackTest, PacedFramesArriveInOrderOnce)
{
    socket->setTxFrameRate("50Hz");
    ActorPosBuffer buffer(liveActorInfo(), socket.get());
    std::thread producer([&] {
        for (uint32_t frame = 0; frame < 60; ++frame) {
            sendFrame(buffer, 0, frame);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    // 60 frames at divider 2 leave 30, the even numbers 0 to 58. Producing them takes about 0.6 s,
    // so 2 s leaves room for a slow machine.
    const auto frames = receive(30, 2000);
    // Joined before the first assertion that can return early, since destroying a thread that is
    // still joinable ends the program.
    producer.join();
    ASSERT_EQ(frames.size(), 30u);
    for (size_t i = 0; i < frames.size(); ++i) {
        const DecodedFrame d = decodeFrame(frames[i], FrameLayout::V1003, blocksOf(predefinedRule(1)));
        EXPECT_EQ(d.frame, uint32_t(2 * i));
    }
}

}  // namespace
