// Recording live actors through the pose step with the recorder in its own thread, and opening a
// ten-minute take for replay with and without its frame-amendment file.
#include "LiveActorHarness.h"

#include "core/tables/ResourcePaths.h"
#include "takes/AnimationRecordManage.h"
#include "takes/AnimationRecordToRaw.h"
#include "takes/AnimationReplay.h"
#include "takes/HFileBufferInputStream.h"
#include "actor/KeyFrameRingBuffer.h"
#include "takes/TakeAnimation.h"
#include "takes/TakeFileWriter.h"
#include "takes/TreFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

// The recorder's thread and timers want an application object.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_takes";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        static QCoreApplication app(argc, argv);
}

// Records `actorCount` live actors for `seconds` of channel time. With `paced`, each 10 ms tick
// starts on a real 10 ms schedule (as the timer thread runs it); otherwise ticks run back to back.
// The recorder lives in its own thread and drains the rings from its 10 ms timer.
struct LiveRecordingResult
{
    int highestFill = 0;
    uint64_t overflows = 0;
    uint64_t pushed = 0;
    uint64_t framesInTakes = 0;
    double lateTicks = 0;  // paced ticks that started more than one tick late
};

LiveRecordingResult recordLive(int actorCount, int seconds, bool paced)
{
    LiveRecordingResult r;
    QTemporaryDir dir;
    std::vector<std::unique_ptr<LiveActor>> actors;
    for (int i = 0; i < actorCount; ++i)
        actors.push_back(std::make_unique<LiveActor>(60u + uint32_t(i), 0.3 * i));
    for (int i = 0; i < 10; ++i)
        for (const auto& a : actors)
            a->tick();

    QThread recorderThread;
    auto* recorder = new AnimationRecordManage;
    recorder->setTakeFolder(dir.path());
    recorder->setNowFunction([] { return QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0)); });
    for (const auto& a : actors)
        recorder->addModelConnections(a->connection);
    recorder->moveToThread(&recorderThread);
    recorderThread.start();

    recorder->startRecording();  // queues the drain timer's start into the recorder thread
    std::vector<KeyFrameRingBuffer*> rings;
    for (const auto& a : actors)
        rings.push_back(recorder->getFrameBuffer(a->actor.get()));

    using Clock = std::chrono::steady_clock;
    const auto begin = Clock::now();
    const int ticks = seconds * 100 + 1;
    for (int i = 0; i < ticks; ++i) {
        if (paced) {
            const auto due = begin + std::chrono::microseconds(10000LL * i);
            if (Clock::now() > due + std::chrono::milliseconds(10))
                ++r.lateTicks;
            std::this_thread::sleep_until(due);
        }
        for (const auto& a : actors)
            a->tick();
    }
    for (KeyFrameRingBuffer* ring : rings) {
        if (!ring)
            continue;
        r.highestFill = std::max(r.highestFill, ring->highestFill());
        r.overflows += ring->overflowCount();
        r.pushed += ring->pushedCount();
    }
    QStringList paths = recorder->getRecordToRaw()->openTakePaths();
    recorder->stopRecording();
    QMetaObject::invokeMethod(recorder, [recorder] { delete recorder; }, Qt::BlockingQueuedConnection);
    recorderThread.quit();
    recorderThread.wait();
    for (const QString& p : paths) {
        TakeContents take;
        if (HFileBufferInputStream::readTake(p, take))
            r.framesInTakes += take.frames.size();
    }
    return r;
}

void reportRecording(benchmark::State& state, const LiveRecordingResult& r)
{
    state.counters["highestFill"] = r.highestFill;
    state.counters["overflows"] = double(r.overflows);
    state.counters["framesPushed"] = double(r.pushed);
    state.counters["framesInTakes"] = double(r.framesInTakes);
    state.counters["lateTicks"] = r.lateTicks;
    if (r.overflows != 0 || r.framesInTakes != r.pushed)
        state.SkipWithError("frames were dropped");
}

}  // namespace

// Eight actors at 100 Hz for 60 s of channel time, ticks on a real 10 ms schedule.
static void BM_Record8LiveActors60sPaced(benchmark::State& state)
{
    ensureApplication();
    LiveRecordingResult r;
    for (auto _ : state)
        r = recordLive(8, 60, true);
    reportRecording(state, r);
}
BENCHMARK(BM_Record8LiveActors60sPaced)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The same with the ticks back to back (faster than real time): the rings must absorb the lead.
static void BM_Record8LiveActors60sUnpaced(benchmark::State& state)
{
    ensureApplication();
    LiveRecordingResult r;
    for (auto _ : state)
        r = recordLive(8, 60, false);
    reportRecording(state, r);
}
BENCHMARK(BM_Record8LiveActors60sUnpaced)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

namespace {

// A ten-minute take (60,000 frames) of a live actor: one minute recorded through the pose step,
// repeated ten times on a continuing clock.
QString tenMinuteTake(const QString& folder)
{
    const QString path = folder + "/ten_minutes.RAW";
    if (QFile::exists(path))
        return path;
    QString minute;
    {
        LiveActor actor(70);
        for (int i = 0; i < 10; ++i)
            actor.tick();
        AnimationRecordManage recorder;
        recorder.setTakeFolder(folder);
        recorder.addModelConnections(actor.connection);
        recorder.startRecording();
        for (int i = 0; i < 6001; ++i) {
            actor.tick();
            if (i % 100 == 0)
                recorder.getRecordToRaw()->drainNow();
        }
        const QStringList open = recorder.getRecordToRaw()->openTakePaths();
        recorder.stopRecording();
        if (open.isEmpty())
            return QString();
        minute = open.front();
    }
    TakeContents take;
    if (!HFileBufferInputStream::readTake(minute, take) || take.frames.size() != 6000)
        return QString();
    TakeFileWriter writer;
    if (!writer.open(path, take.header))
        return QString();
    writer.setTimeOrigin(0.0);
    for (int lap = 0; lap < 10; ++lap) {
        for (KeyFrameData f : take.frames) {
            f.time += 60.0 * lap;
            if (!writer.appendFrame(f))
                return QString();
        }
    }
    return writer.finish() ? path : QString();
}

QTemporaryDir& benchFolder()
{
    static QTemporaryDir dir;
    return dir;
}

}  // namespace

// Opening the take for replay the first time: read, re-solved and the amendment file written.
static void BM_OpenTenMinuteTakeRerun(benchmark::State& state)
{
    ensureApplication();
    const QString path = tenMinuteTake(benchFolder().path());
    if (path.isEmpty()) {
        state.SkipWithError("could not record the take");
        return;
    }
    const QString tre = companionFilePath(path, QString::fromStdString(AmendmentFileSuffix));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(tre);
        state.ResumeTiming();
        auto replay = std::make_unique<AnimationReplay>();
        replay->setSelectAnimation(false, path);
        benchmark::DoNotOptimize(replay->findReplayActor(path.toStdString()));
        state.PauseTiming();  // closing is not opening
        if (!QFile::exists(tre))
            state.SkipWithError("no amendment file written");
        replay.reset();
        state.ResumeTiming();
    }
    state.counters["frames"] = 60000;
}
BENCHMARK(BM_OpenTenMinuteTakeRerun)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// Opening it again: the amendment file is read instead of re-running.
static void BM_OpenTenMinuteTakeCached(benchmark::State& state)
{
    ensureApplication();
    const QString path = tenMinuteTake(benchFolder().path());
    if (path.isEmpty()) {
        state.SkipWithError("could not record the take");
        return;
    }
    {
        AnimationReplay warm;  // makes sure the amendment file exists
        warm.setSelectAnimation(false, path);
    }
    for (auto _ : state) {
        auto replay = std::make_unique<AnimationReplay>();
        replay->setSelectAnimation(false, path);
        benchmark::DoNotOptimize(replay->findReplayActor(path.toStdString()));
        state.PauseTiming();  // closing is not opening
        replay.reset();
        state.ResumeTiming();
    }
    state.counters["frames"] = 60000;
}
BENCHMARK(BM_OpenTenMinuteTakeCached)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The parts of the cached opening: indexing the take with its replay animation built in the same
// pass (what the replay does), indexing its amendment file; and, for comparison, reading the take
// whole, reading its amendment file whole, building the animation from the frames read.
static void BM_TenMinuteTakeParts(benchmark::State& state)
{
    ensureApplication();
    const QString path = tenMinuteTake(benchFolder().path());
    if (path.isEmpty()) {
        state.SkipWithError("could not record the take");
        return;
    }
    {
        AnimationReplay warm;
        warm.setSelectAnimation(false, path);
    }
    const QString tre = companionFilePath(path, QString::fromStdString(AmendmentFileSuffix));
    using Clock = std::chrono::steady_clock;
    double indexS = 0, treIndexS = 0, readS = 0, treS = 0, animationS = 0;
    for (auto _ : state) {
        const auto i0 = Clock::now();
        {
            TakeFrameIndex index;
            takeanimation::AnimationBuilder builder;
            HFileBufferInputStream::indexTake(path, index, nullptr, &builder);
            benchmark::DoNotOptimize(builder.finish().get());
        }
        const auto i1 = Clock::now();
        std::vector<uint64_t> offsets;
        TreFile::index(tre, uint64_t(QFileInfo(path).size()), HFileBufferInputStream::readAnimationDetail(path).duration,
                       offsets);
        const auto i2 = Clock::now();
        indexS += std::chrono::duration<double>(i1 - i0).count();
        treIndexS += std::chrono::duration<double>(i2 - i1).count();
        const auto t0 = Clock::now();
        TakeContents take;
        HFileBufferInputStream::readTake(path, take, nullptr, uint64_t(state.range(0)));
        const auto t1 = Clock::now();
        std::vector<SolverStateRecord> states;
        TreFile::read(tre, uint64_t(QFileInfo(path).size()), take.duration, states);
        const auto t2 = Clock::now();
        osg::ref_ptr<osgAnimation::Animation> animation = takeanimation::buildAnimation(take);
        const auto t3 = Clock::now();
        readS += std::chrono::duration<double>(t1 - t0).count();
        treS += std::chrono::duration<double>(t2 - t1).count();
        animationS += std::chrono::duration<double>(t3 - t2).count();
    }
    const double n = double(state.iterations());
    state.counters["indexTakeAndAnimationMs"] = 1000.0 * indexS / n;
    state.counters["indexTreMs"] = 1000.0 * treIndexS / n;
    state.counters["readTakeMs"] = 1000.0 * readS / n;
    state.counters["readTreMs"] = 1000.0 * treS / n;
    state.counters["buildAnimationMs"] = 1000.0 * animationS / n;
    state.counters["takeMB"] = double(QFileInfo(path).size()) / 1e6;
    state.counters["treMB"] = double(QFileInfo(tre).size()) / 1e6;
}
// Argument: the frame members read (every member; the replay's members).
BENCHMARK(BM_TenMinuteTakeParts)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime()
    ->Arg(int64_t(takefile::kAllFrameMembers))
    ->Arg(int64_t(0x1C05F7FB5ull));  // members 0, 2, 4, 5, 7..14, 16..20, 22, 30..32
