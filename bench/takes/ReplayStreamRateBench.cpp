// A replayed take's VMC frames and pose-stream frames as a receiver on the loopback counts them,
// on a busy machine: twice as many busy loops as cores for the three seconds of the run, the
// replay clock advanced by a "view" that draws 18 frames a second (a large window on a busy
// machine). Reported: VMC frames a second at Rate 60 (vmc_fps, to be at least 57), the largest gap
// between two of them (vmc_max_gap_ms) and the pose stream's frames a second at 100 Hz
// (stream_fps).
//
//   cmake --build build-rel --target bench_takes && build-rel/bench/takes/bench_takes \
//       --benchmark_filter=ReplayStream
#include "TakeFileTestSupport.h"
#include "streamtestsupport.h"

#include "actor/ActorModel.h"
#include "streaming/actorstreamsink.h"
#include "streaming/udpsocket.h"
#include "takes/AnimationReplay.h"
#include "takes/PlaybackControl.h"
#include "takes/SceneAnimationManager.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

struct WholeTake : PlaybackControl
{
    double getPlaySpeed() const override { return 1.0; }
    double getKeyFrameRate() const override { return 100.0; }
    bool isLoopPlayChecked() const override { return true; }
    double getRangeStart() const override { return 0.0; }
    double getRangeEnd() const override { return 999.0; }
};

// Busy loops on every core, twice over, until destroyed.
struct BusyMachine
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> loops;
    explicit BusyMachine(unsigned factor)
    {
        const unsigned n = std::max(1u, std::thread::hardware_concurrency()) * factor;
        for (unsigned i = 0; i < n; ++i)
            loops.emplace_back([this] {
                volatile std::uint64_t x = 0;
                while (!stop.load(std::memory_order_relaxed))
                    x = x + 1;
            });
    }
    ~BusyMachine()
    {
        stop.store(true);
        for (std::thread& t : loops)
            t.join();
    }
};

}  // namespace

static void BM_ReplayStreamRateUnderLoad(benchmark::State& state)
{
    int argc = 0;
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, nullptr);
    (void)app;
    QTemporaryDir dir;
    const QString take = dir.filePath(QStringLiteral("walk.RAW"));
    if (!writeSampleTake(take, 1000)) {
        state.SkipWithError("could not write the take");
        return;
    }
    QUdpSocket vmcIn, streamIn;
    vmcIn.bind(QHostAddress(QHostAddress::LocalHost), 0);
    streamIn.bind(QHostAddress(QHostAddress::LocalHost), 0);
    TempSettings settings({{"VMC/Enabled", "1"},
                           {"VMC/Rate", "60"},
                           {"VMC/Targets", "127.0.0.1:" + std::to_string(vmcIn.localPort())},
                           {"NetUDP/AddressList", "127.0.0.1:" + std::to_string(streamIn.localPort())},
                           {"NetUDP/txFrameRate", "100Hz"}});
    UdpSocket socket(nullptr, true);
    socket.vmcSender().setReplayShownSource([] { return true; });
    WholeTake timeline;
    osg::ref_ptr<SceneAnimationManager> scene = new SceneAnimationManager();
    scene->setPlaybackControl(&timeline);
    AnimationReplay replay;
    replay.setSceneAnimationManager(scene.get());
    QObject::connect(&replay, &AnimationReplay::sigReplayActorAdded, &replay,
                     [&socket](ActorModel* actor) { attachActorStream(*actor, &socket); });
    replay.setPoseStreamer(&streamReplayedPose);
    replay.setSelectAnimation(false, take);
    replay.startStreamClock();

    for (auto _ : state) {
        BusyMachine busy(2);
        scene->setPlayData(0.0, 9.99);
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        const auto end = start + std::chrono::seconds(3);
        auto nextDraw = start;
        int vmcFrames = 0, streamFrames = 0;
        double maxGapMs = 0.0;
        Clock::time_point lastVmc{};
        QByteArray datagram;
        while (Clock::now() < end) {
            if (Clock::now() >= nextDraw) {
                scene->update();  // the view's redraw
                nextDraw += std::chrono::microseconds(55555);
            }
            while (vmcIn.hasPendingDatagrams()) {
                datagram.resize(int(vmcIn.pendingDatagramSize()));
                vmcIn.readDatagram(datagram.data(), datagram.size());
                if (!datagram.contains("/VMC/Ext/Root/Pos"))
                    continue;
                const auto now = Clock::now();
                if (vmcFrames > 0)
                    maxGapMs = std::max(maxGapMs, std::chrono::duration<double, std::milli>(now - lastVmc).count());
                lastVmc = now;
                ++vmcFrames;
            }
            while (streamIn.hasPendingDatagrams()) {
                datagram.resize(int(streamIn.pendingDatagramSize()));
                streamIn.readDatagram(datagram.data(), datagram.size());
                ++streamFrames;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.counters["vmc_fps"] = vmcFrames / seconds;
        state.counters["vmc_max_gap_ms"] = maxGapMs;
        state.counters["stream_fps"] = streamFrames / seconds;
        scene->stopPlayAnimation();
    }
    replay.stopStreamClock();
    if (osg::ref_ptr<ActorModel> actor = replay.getAnimationActor(take))
        actor->setPoseFrameSink(nullptr);
}
BENCHMARK(BM_ReplayStreamRateUnderLoad)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
