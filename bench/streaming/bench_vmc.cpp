// The VMC output of one actor frame: the humanoid pose from the 53 bones, the OSC bundles, and
// the whole step an actor's pose sink takes (route, pacing off at 100 Hz, tables to bundles,
// handing the bundles over). Target: one actor's frame within 5 microseconds.
#include "vmctestsupport.h"

#include "streaming/oscwriter.h"
#include "streaming/vmcsender.h"

#include <benchmark/benchmark.h>

namespace {

void BM_VmcHumanoidAndBundles(benchmark::State& state)
{
    const vmctest::Actor actor = vmctest::posedActor(7, 60.0);
    VmcHumanoidPose pose{};
    OscBundleWriter writer;
    const VmcActorState status;
    for (auto _ : state) {
        vmcHumanoidPose(actor.frame, pose);
        vmcEncodeFrame(pose, status, 1.0f, writer);
        benchmark::DoNotOptimize(writer.bundleData(0));
    }
    state.counters["bundles"] = writer.bundleCount();
    state.counters["messages"] = writer.messageCount();
}
BENCHMARK(BM_VmcHumanoidAndBundles);

// The two steps apart: the humanoid pose, and the bundles of a pose.
void BM_VmcHumanoidPose(benchmark::State& state)
{
    const vmctest::Actor actor = vmctest::posedActor(7, 60.0);
    VmcHumanoidPose pose{};
    for (auto _ : state) {
        vmcHumanoidPose(actor.frame, pose);
        benchmark::DoNotOptimize(pose.bones[51].rotation[0]);
    }
}
BENCHMARK(BM_VmcHumanoidPose);

void BM_VmcBundles(benchmark::State& state)
{
    VmcHumanoidPose pose{};
    vmcHumanoidPose(vmctest::posedActor(7, 60.0).frame, pose);
    OscBundleWriter writer;
    const VmcActorState status;
    for (auto _ : state) {
        vmcEncodeFrame(pose, status, 1.0f, writer);
        benchmark::DoNotOptimize(writer.bundleData(0));
    }
}
BENCHMARK(BM_VmcBundles);

void BM_VmcActorChannelFrame(benchmark::State& state)
{
    std::size_t bytes = 0;
    VmcSender sender([&bytes](const char*, int length, const UdpTarget&) { bytes += std::size_t(length); });
    VmcSettings settings;
    settings.enabled = true;
    settings.rate = 100;
    settings.targets = parseVmcTargets(QStringLiteral("127.0.0.1:39539"));
    sender.apply(settings);
    VmcActorChannel channel;
    sender.attach(&channel);
    PoseTables tables;
    const vmctest::Actor actor = vmctest::posedActor(8, 60.0);
    for (int b = 0; b < 53; ++b) {
        tables.present[size_t(b)] = true;
        tables.position[size_t(b)] = vmctest::osgVec(actor.frame.position[size_t(b)]);
        tables.globalRotation[size_t(b)] = vmctest::osgQuat(actor.frame.rotation[size_t(b)]);
    }
    // The sender's clock is injected: every frame is made 10 ms after the one before and a clock
    // pass sends the instants it covers, as the pose step and the VMC thread do.
    double nowS = 1.0;
    sender.setClock([&nowS] { return nowS; });
    uint32_t frame = 0;
    for (auto _ : state) {
        nowS += 0.01;
        channel.pushFrame(sender, tables, nowS);
        benchmark::DoNotOptimize(sender.runClockPass());
        ++frame;
    }
    sender.detach(&channel);
    state.counters["bytes/frame"] = double(bytes) / double(std::max<uint32_t>(frame, 1));
}
BENCHMARK(BM_VmcActorChannelFrame);

}  // namespace
