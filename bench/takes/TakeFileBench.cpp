// Take file speed: listing (summaries of 1,000 takes), recording (60,000 frames) and the ring.
#include "SampleFrames.h"
#include "TakeFileTestSupport.h"
#include "solver/BodyPoseSolver.h"
#include "takes/HFileBufferInputStream.h"
#include "takes/TakeRerun.h"
#include "actor/KeyFrameRingBuffer.h"
#include "takes/TakeFileWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// Summaries of 1,000 takes of 100 frames each (one second at 100 Hz), as one take-list scan.
static void BM_ReadDetailsOf1000Takes(benchmark::State& state)
{
    QTemporaryDir dir;
    std::vector<QString> paths;
    for (int i = 0; i < 1000; ++i) {
        paths.push_back(dir.filePath(QString("take%1.RAW").arg(i)));
        if (!writeSampleTake(paths.back(), 100)) {
            state.SkipWithError("could not write the takes");
            return;
        }
    }
    for (auto _ : state) {
        double total = 0.0;
        for (const QString& p : paths)
            total += HFileBufferInputStream::readAnimationDetail(p).duration;
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(BM_ReadDetailsOf1000Takes)->Unit(benchmark::kMillisecond);

// Recording ten minutes at 100 Hz: 60,000 full frames drained from the ring into a take file.
static void BM_Write60000Frames(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("long.RAW");
    KeyFrameRingBuffer ring;
    KeyFrameData frame = makeSampleFrame(0.0, 7);
    for (auto _ : state) {
        QFile::remove(path);
        TakeFileWriter writer;
        writer.open(path, makeSampleHeader());
        for (int i = 0; i < 60000; ++i) {
            frame.time = 0.01 * i;
            ring.push(frame);
            if (ring.size() >= 100)
                writer.drain(ring);
        }
        writer.drain(ring);
        writer.finish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 60000);
    state.counters["MB"] = double(QFile(path).size()) / 1e6;
}
BENCHMARK(BM_Write60000Frames)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reading a 60,000-frame take whole (replay load).
static void BM_ReadTake60000Frames(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("long.RAW");
    {
        TakeFileWriter writer;
        writer.open(path, makeSampleHeader());
        KeyFrameData frame = makeSampleFrame(0.0, 7);
        for (int i = 0; i < 60000; ++i) {
            frame.time = 0.01 * i;
            writer.appendFrame(frame);
        }
        writer.finish();
    }
    for (auto _ : state) {
        TakeContents c;
        HFileBufferInputStream::readTake(path, c);
        benchmark::DoNotOptimize(c.frames.size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 60000);
}
BENCHMARK(BM_ReadTake60000Frames)->Unit(benchmark::kMillisecond)->Iterations(2);

// One push and one pop of a full frame (the pose step's and the recorder's share per frame).
static void BM_RingPushPop(benchmark::State& state)
{
    KeyFrameRingBuffer ring;
    KeyFrameData frame = makeSampleFrame(0.0, 3);
    KeyFrameData out = frame;
    for (auto _ : state) {
        ring.push(frame);
        ring.pop(out);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_RingPushPop);

// Opening a take for replay the first time: re-running 6,000 frames (one minute at 100 Hz)
// through the solver, keeping the state after each frame.
static void BM_RerunTake6000Frames(benchmark::State& state)
{
    TakeContents take;
    take.header = makeSampleHeader();
    BodyPoseSolver fresh;
    take.header.basicDataFloats.clear();
    take.header.basicDataBools.clear();
    fresh.saveBasicDataLatest(take.header.basicDataFloats, take.header.basicDataBools);
    for (int i = 0; i < 6000; ++i)
        take.frames.push_back(makeSampleFrame(0.01 * i, uint32_t(i)));
    for (auto _ : state) {
        std::vector<SolverStateRecord> states;
        takererun::rerun(take, states);
        benchmark::DoNotOptimize(states.size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 6000);
}
BENCHMARK(BM_RerunTake6000Frames)->Unit(benchmark::kMillisecond)->Iterations(2);
