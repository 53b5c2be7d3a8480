// Serialising one actor's frame (JSON and each binary layout) and handing it to the send queue,
// in the steady state: every step queues one frame and the send pass drains it. And the latency
// of the running send loop: frame handed over until a receiver on loopback has it.
#include "framedecoder.h"
#include "streamtestsupport.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>
#include <cmath>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The streaming tests' settings file, pose and rules, so the measured frames are the tested ones.
struct Fixture {
    TempSettings settings;
    std::unique_ptr<UdpSocket> socket;
    std::unique_ptr<ActorPosBuffer> buffer;
    std::vector<boneOutput> bones = fixedPose();
    std::vector<osg::Quat> fingers = fingerQuats(0.0f);
    std::vector<osg::Vec3f> positions = fingerPositions(0.0f);

    Fixture()
    {
        static int argc = 1;
        static char name[] = "bench_streaming";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        socket = std::make_unique<UdpSocket>(nullptr, false);
        buffer = std::make_unique<ActorPosBuffer>(liveActorInfo(), socket.get());
        buffer->fillBodyBones(bones);
        buffer->fillFingers(fingers, fingers, fingers, fingers, positions, positions, true);
    }
    ~Fixture()
    {
        buffer.reset();
        socket.reset();
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Layouts 1, 3 and 5: the predefined rules; 4: kind 4 binary with every channel; 6: the same as JSON.
UdpTxRule ruleFor(int layout)
{
    if (layout != 4 && layout != 6)
        return predefinedRule(layout);
    UdpTxRule rule = allBinaryUserRule();
    rule.kind = 4;
    rule.binary = layout == 4;
    rule.text = layout == 6;
    return rule;
}

// Serialise with the rule of the layout, queue the frame and drain the queue (one send pass).
void serialiseAndQueue(benchmark::State& state, int layout)
{
    Fixture& f = fixture();
    const UdpTxRule rule = ruleFor(layout);
    const uint8_t colour[3] = {1, 2, 3};
    const UdpSocket::DatagramWriter discard = [](const char*, int, const UdpTarget&) {};
    uint32_t frame = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        const quint16 length = f.buffer->serializeFrame(rule, 0.94f, colour);
        f.buffer->dispatchFrame(1, frame++, length);
        bytes = length;
        f.socket->sendQueuedPackets(discard);
    }
    f.socket->sendQueuedPackets(discard);
    state.counters["bytes"] = double(bytes);
}

// The same with the rotations changing every frame, as in live capture: the body's 23 bones
// (fingers held still, no glove), or every bone. Poses are precomputed (64, cycled); copying
// one into the tables is part of the measured work.
struct MovingPoses {
    static constexpr int kCount = 64;
    struct Pose {
        std::array<osg::Quat, kStreamBoneCount> global, local, sensor;
    };
    std::vector<Pose> poses;

    explicit MovingPoses(const PoseTables& base)
    {
        for (int i = 0; i < kCount; ++i) {
            Pose p{base.globalRotation, base.localRotation, base.sensorRotation};
            const osg::Quat turn(0.002 * (i + 1), osg::Vec3d(0.3, 0.8, 0.52));
            for (int s = 0; s < kStreamBoneCount; ++s) {
                p.global[size_t(s)] = turn * p.global[size_t(s)];
                p.local[size_t(s)] = turn * p.local[size_t(s)];
                p.sensor[size_t(s)] = turn * p.sensor[size_t(s)];
            }
            poses.push_back(p);
        }
    }
};

void serialiseMoving(benchmark::State& state, int layout, bool fingersToo)
{
    Fixture& f = fixture();
    const PoseTables saved = f.buffer->tables();
    const MovingPoses moving(saved);
    const UdpTxRule rule = ruleFor(layout);
    const uint8_t colour[3] = {1, 2, 3};
    const UdpSocket::DatagramWriter discard = [](const char*, int, const UdpTarget&) {};
    uint32_t frame = 0;
    for (auto _ : state) {
        const MovingPoses::Pose& p = moving.poses[frame % MovingPoses::kCount];
        PoseTables& t = f.buffer->tables();
        for (int s = 0; s < kStreamBoneCount; ++s) {
            if (!fingersToo && ((s >= 11 && s < 26) || (s >= 30 && s < 45)))
                continue;
            t.globalRotation[size_t(s)] = p.global[size_t(s)];
            t.localRotation[size_t(s)] = p.local[size_t(s)];
            t.sensorRotation[size_t(s)] = p.sensor[size_t(s)];
        }
        const quint16 length = f.buffer->serializeFrame(rule, 0.94f, colour);
        f.buffer->dispatchFrame(1, frame++, length);
        f.socket->sendQueuedPackets(discard);
    }
    f.socket->sendQueuedPackets(discard);
    f.buffer->tables() = saved;
}

void BM_Binary1003Unity3D(benchmark::State& s) { serialiseAndQueue(s, 1); }
void BM_Binary1003MotionBuilder(benchmark::State& s) { serialiseAndQueue(s, 3); }
void BM_Binary4003AllChannels(benchmark::State& s) { serialiseAndQueue(s, 4); }
void BM_BinaryTemplateUnity3DV2(benchmark::State& s) { serialiseAndQueue(s, 5); }
void BM_JsonAllChannels(benchmark::State& s) { serialiseAndQueue(s, 6); }
void BM_Binary4003AllChannelsBodyMoving(benchmark::State& s) { serialiseMoving(s, 4, false); }
void BM_Binary4003AllChannelsAllMoving(benchmark::State& s) { serialiseMoving(s, 4, true); }
void BM_JsonAllChannelsBodyMoving(benchmark::State& s) { serialiseMoving(s, 6, false); }
void BM_JsonAllChannelsAllMoving(benchmark::State& s) { serialiseMoving(s, 6, true); }

void BM_JsonDefaultUserRule(benchmark::State& state)
{
    Fixture& f = fixture();
    UdpTxRule rule;
    rule.kind = 4;
    rule.text = true;
    rule.bonePosition.enabled = true;
    rule.skeletonQuat.enabled = true;
    rule.skeletonEuler.enabled = true;
    rule.relativeRotation = true;
    const uint8_t colour[3] = {1, 2, 3};
    const UdpSocket::DatagramWriter discard = [](const char*, int, const UdpTarget&) {};
    uint32_t frame = 0;
    for (auto _ : state) {
        f.buffer->dispatchFrame(1, frame++, f.buffer->serializeFrame(rule, 0.94f, colour));
        f.socket->sendQueuedPackets(discard);
    }
    f.socket->sendQueuedPackets(discard);
}

// The whole per-frame call of the pose slot: tables from the 23 outputs and fingers, unity3D.
void BM_SerializeAndSendUnity3D(benchmark::State& state)
{
    Fixture& f = fixture();
    f.socket->setUnity3DRule();
    const uint8_t colour[3] = {1, 2, 3};
    const UdpSocket::DatagramWriter discard = [](const char*, int, const UdpTarget&) {};
    uint32_t frame = 0;
    for (auto _ : state) {
        f.buffer->serializeAndSend(1, frame++, f.bones, f.fingers, f.fingers, f.fingers, f.fingers, f.positions,
                                   f.positions, 0.94f, colour);
        f.socket->sendQueuedPackets(discard);
    }
    f.socket->sendQueuedPackets(discard);
}

// A blocking UDP receiver on a loopback port of its own.
class LoopbackReceiver
{
public:
    LoopbackReceiver()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        timeval timeout{1, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    ~LoopbackReceiver() { ::close(m_fd); }
    quint16 port() const { return m_port; }
    bool receive()
    {
        char data[kMaxDatagramBytes];
        return ::recv(m_fd, data, sizeof data, 0) > 0;
    }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

// Frame handed to the running send loop until received on loopback; p50/p99/max in µs.
void BM_SendLatencyLoopback(benchmark::State& state)
{
    Fixture& f = fixture();
    LoopbackReceiver receiver;
    UdpSocket socket(nullptr, true);
    UdpTarget target;
    target.address = QHostAddress(QHostAddress::LocalHost);
    target.port = receiver.port();
    socket.setAddressList({target});
    const uint8_t colour[3] = {1, 2, 3};
    const quint16 length = f.buffer->serializeFrame(predefinedRule(1), 0.94f, colour);
    std::vector<double> latencies;
    uint32_t frame = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        socket.enqueuePacket(0, frame++, f.buffer->outputData(), length);
        if (!receiver.receive()) {
            state.SkipWithError("frame not received");
            break;
        }
        latencies.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        // The live stream's spacing: frames come every 10 ms, not back to back.
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::microseconds(state.range(0)));
        state.ResumeTiming();
    }
    if (latencies.empty())
        return;
    std::sort(latencies.begin(), latencies.end());
    auto at = [&](double q) { return latencies[std::min(latencies.size() - 1, size_t(q * double(latencies.size())))]; };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = latencies.back();
}

}  // namespace

BENCHMARK(BM_SendLatencyLoopback)->Arg(2000)->Iterations(2000)->UseRealTime();
BENCHMARK(BM_Binary1003Unity3D);
BENCHMARK(BM_Binary1003MotionBuilder);
BENCHMARK(BM_BinaryTemplateUnity3DV2);
BENCHMARK(BM_Binary4003AllChannels);
BENCHMARK(BM_Binary4003AllChannelsBodyMoving);
BENCHMARK(BM_Binary4003AllChannelsAllMoving);
BENCHMARK(BM_JsonDefaultUserRule);
BENCHMARK(BM_JsonAllChannels);
BENCHMARK(BM_JsonAllChannelsBodyMoving);
BENCHMARK(BM_JsonAllChannelsAllMoving);
BENCHMARK(BM_SerializeAndSendUnity3D);
