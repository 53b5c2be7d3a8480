// Serialising one actor's frame (JSON and each binary layout) and handing it to the send queue.
#include "core/ConfigReadWrite.h"
#include "streaming/actorposbuffer.h"
#include "streaming/udpsocket.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

QuatWXYZ axisAngle(float degrees, float ax, float ay, float az)
{
    const float n = std::sqrt(ax * ax + ay * ay + az * az);
    const float half = degrees * 3.14159265f / 360.0f;
    const float s = std::sin(half) / n;
    return {std::cos(half), ax * s, ay * s, az * s};
}

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<UdpSocket> socket;
    std::unique_ptr<ActorPosBuffer> buffer;
    std::vector<boneOutput> bones;
    std::vector<osg::Quat> fingers;
    std::vector<osg::Vec3f> fingerPositions;

    Fixture()
    {
        static int argc = 1;
        static char name[] = "bench_streaming";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        const QString path = dir.path() + "/config.ini";
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("[NetUDP]\nCalibrateCMDPort=0\n");
        file.close();
        ConfigReadWrite::setSettingsFilePath(path);
        socket = std::make_unique<UdpSocket>(nullptr, false);
        ActorStreamInfo info;
        info.suitNumber = 0x1234;
        info.actorName = "Actor(Live)";
        info.colorIndex = 5;
        buffer = std::make_unique<ActorPosBuffer>(info, socket.get());
        const char* names[23] = {"pelvis", "l5", "l3", "t12", "t8", "neck", "head", "rightshoulder",
                                 "rightupperarm", "rightforearm", "righthand", "leftshoulder", "leftupperarm",
                                 "leftforearm", "lefthand", "rightupperleg", "rightlowerleg", "rightfoot",
                                 "righttoe", "leftupperleg", "leftlowerleg", "leftfoot", "lefttoe"};
        for (int i = 0; i < 23; ++i) {
            boneOutput b(names[i]);
            b.position = {0.05f * i - 0.5f, 0.9f - 0.03f * i, 0.01f * i};
            b.globalRotation = axisAngle(7.0f * i - 60.0f, 1, 2, 3);
            b.localRotation = axisAngle(5.0f * i - 40.0f, 0, 1, 0.5f);
            b.sensorRotation = axisAngle(3.0f * i + 10.0f, 1, 0, -1);
            b.sensorAccel = {0.1f * i - 1.0f, 0.5f, -0.02f * i};
            b.sensorLinearAccel = {0.01f * i, -0.2f, 0.3f};
            b.sensorGyro = {1.5f * i - 10.0f, 0.25f, -3.0f};
            b.sensorMag = {0.4f, -0.1f, 0.75f};
            bones.push_back(b);
        }
        for (int i = 0; i < 15; ++i) {
            const QuatWXYZ q = axisAngle(4.0f * i, 0, 0, 1);
            fingers.emplace_back(q[1], q[2], q[3], q[0]);
            fingerPositions.emplace_back(0.01f * i, 1.2f, -0.1f * i);
        }
        buffer->fillBodyBones(bones);
        buffer->fillFingers(fingers, fingers, fingers, fingers, fingerPositions, fingerPositions, true);
    }
    ~Fixture()
    {
        buffer.reset();
        socket.reset();
        ConfigReadWrite::setSettingsFilePath(QString());
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

UdpTxRule ruleFor(int layout)
{
    UdpTxRule rule;
    if (layout == 4 || layout == 6) {
        for (UdpTxChannel* c : {&rule.bonePosition, &rule.skeletonQuat, &rule.skeletonEuler, &rule.sensorQuat,
                                &rule.sensorEuler, &rule.sensorAccel, &rule.sensorLinearAccel, &rule.sensorGyro,
                                &rule.sensorMag})
            c->enabled = true;
        rule.kind = 4;
        rule.binary = layout == 4;
        rule.text = layout == 6;  // JSON with every channel
        return rule;
    }
    rule.kind = layout;
    rule.skeletonQuat.enabled = layout == 3;
    rule.skeletonEuler.enabled = layout != 3;
    rule.relativeRotation = true;
    rule.bonePosition.enabled = true;
    rule.binary = true;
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
        f.buffer->serializeAndSend(1, frame++, f.bones, f.fingers, f.fingers, f.fingers, f.fingers,
                                   f.fingerPositions, f.fingerPositions, 0.94f, colour);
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
