// Serialising one actor's frame (JSON and each binary layout) and handing it to the send queue.
#include "framedecoder.h"
#include "streamtestsupport.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>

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

// Serialise with the rule of the layout and queue the frame; the queue is drained now and then
// outside the measured work's hot path (one pass per 256 frames).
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
        if ((frame & 255u) == 0)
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
        if ((frame & 255u) == 0)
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
        if ((frame & 255u) == 0)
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
        if ((frame & 255u) == 0)
            f.socket->sendQueuedPackets(discard);
    }
    f.socket->sendQueuedPackets(discard);
}

}  // namespace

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
