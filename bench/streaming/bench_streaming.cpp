// Serialising one actor's frame (JSON and each binary layout) and handing it to the send queue.
#include "framedecoder.h"
#include "streamtestsupport.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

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

void BM_Binary1003Unity3D(benchmark::State& s) { serialiseAndQueue(s, 1); }
void BM_Binary1003MotionBuilder(benchmark::State& s) { serialiseAndQueue(s, 3); }
void BM_Binary4003AllChannels(benchmark::State& s) { serialiseAndQueue(s, 4); }
void BM_BinaryTemplateUnity3DV2(benchmark::State& s) { serialiseAndQueue(s, 5); }
void BM_JsonAllChannels(benchmark::State& s) { serialiseAndQueue(s, 6); }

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
BENCHMARK(BM_JsonDefaultUserRule);
BENCHMARK(BM_JsonAllChannels);
BENCHMARK(BM_SerializeAndSendUnity3D);
