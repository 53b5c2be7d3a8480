// Live and replay plotting costs. Each live iteration is one second of data, so its time over
// one second is the share of a core the plots take:
//  - BM_PlotIngest: 47 sensors x 9 channels at 100 Hz pushed by a producer and drained 30 times a
//    second into graphs (target under 3 % of a core, i.e. under 30 ms per iteration);
//  - BM_PlotLiveBudget: that ingest into 1 or 4 areas of 6 graphs repainted at 30 fps (targets
//    under 200 ms per iteration for 1 area, under 600 ms for 4);
//  - BM_PlotReplayRedraw: one paint of a 30-minute take of 6 graphs (180,000 points each), whole
//    (under 200 ms) and in an 8 s window (under 10 ms);
//  - BM_PlotSession30min: 30 minutes of live samples into 4 areas of 6 graphs; reports the
//    resident set after the session (flat once the windows are full);
//  - BM_PoseStepWithPlots: one pose step of a live actor with gloves, feeding 0 or 4 kinematic
//    plot areas while the GUI thread drains nothing (blocked): the rings are full and overwrite
//    their oldest samples, the step never waits; 4 areas should cost at most about 2 us more.
#include "BenchActor.h"

#include "actor/ActorModel.h"
#include "platform/ProcessMemory.h"
#include "plots/PlotAreaMgr.h"
#include "plots/PlotChart.h"
#include "plots/core/PlotRequests.h"
#include "plots/core/SampleRing.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "bench_plots";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *a;
}

class Owner : public PlotAreaOwner
{
public:
    int getAxisOrder() const override { return 4; }
    void onSetAxisOrderOutSide(int) override {}
    void showRunning() override {}
    void showCurrentTime(double) override {}
    int titleLanguage() const override { return 1; }
};

// Areas showing a live six-graph foot plot, whatever source they name.
struct LiveAreas
{
    explicit LiveAreas(int count)
    {
        ActorCreateInfo info;
        info.name = QStringLiteral("Bench");
        info.suitNumber = 7;
        actor = new ActorModel(info);
        auto sources = std::make_shared<PlotSources>();
        sources->liveActor = [this](uint32_t) { return actor.get(); };
        for (int i = 0; i < count; ++i) {
            areas.push_back(std::make_unique<PlotAreaMgr>(&owner, sources));
            areas.back()->initPlot();
            areas.back()->chart()->resize(660, 300);
            areas.back()->setPlotSource(makePlotRequest(5, 9, 13, 7, QStringLiteral("Bench")));
        }
    }
    Owner owner;
    osg::ref_ptr<ActorModel> actor;
    std::vector<std::unique_ptr<PlotAreaMgr>> areas;
};

void BM_PlotIngest(benchmark::State& state)
{
    app();
    LiveAreas live(47);
    const float raw[5] = {0.1f, 0.2f, 0.3f, 1, 2};
    double t = 0.0;
    for (auto _ : state) {
        for (int drain = 0; drain < 30; ++drain) {
            for (int k = 0; k < 3; ++k, t += 0.01 / 3.0)
                for (auto& area : live.areas)
                    area->sampleRing().push(t, raw, 5);
            for (auto& area : live.areas)
                area->updatePlot(t);
        }
    }
}
BENCHMARK(BM_PlotIngest)->Unit(benchmark::kMillisecond);

void BM_PlotLiveBudget(benchmark::State& state)
{
    app();
    LiveAreas live(int(state.range(0)));
    const float raw[5] = {0.1f, 0.2f, 0.3f, 1, 2};
    QPixmap target(660, 300);
    double t = 0.0;
    for (auto _ : state) {
        for (int frame = 0; frame < 30; ++frame) {
            for (int k = 0; k < 3; ++k, t += 0.01 / 3.0)
                for (auto& area : live.areas)
                    area->sampleRing().push(t, raw, 5);
            for (auto& area : live.areas) {
                area->updatePlot(t);
                area->chart()->replot(QCustomPlot::rpImmediateRefresh);
                area->chart()->render(&target);
            }
        }
    }
}
BENCHMARK(BM_PlotLiveBudget)->ArgNames({"areas", "graphs"})->Args({1, 6})->Args({4, 6})->Unit(benchmark::kMillisecond);

void BM_PlotReplayRedraw(benchmark::State& state)
{
    app();
    Owner owner;
    std::vector<KeyFrameData> frames(180000);
    for (int n = 0; n < 180000; ++n) {
        frames[n].time = n * 0.01;
        for (int s = 0; s < 17; ++s)
            frames[n].pushMember14(std::cos(n * 1e-3f), std::sin(n * 1e-3f), 0, 0);
    }
    auto sources = std::make_shared<PlotSources>();
    sources->take = [&frames](const QString&, PlotSources::Take& take) {
        take.recorded = &frames;
        return true;
    };
    PlotAreaMgr area(&owner, sources);
    area.initPlot();
    area.chart()->resize(1300, 360);
    area.setPlotSource(makePlotRequest(42, 0, 3, 1, QStringLiteral("Take")));
    area.chart()->addGraph()->setData(area.chart()->graph(0)->data());
    area.chart()->addGraph()->setData(area.chart()->graph(1)->data());
    const bool whole = state.range(0) != 0;
    area.chart()->xAxis->setRange(whole ? 0.0 : 900.0, whole ? 1800.0 : 8.0);
    for (auto _ : state)
        area.chart()->replot(QCustomPlot::rpImmediateRefresh);
}
BENCHMARK(BM_PlotReplayRedraw)->ArgName("whole")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_PlotSession30min(benchmark::State& state)
{
    app();
    for (auto _ : state) {
        LiveAreas live(4);
        const float raw[5] = {0.1f, 0.2f, 0.3f, 1, 2};
        double t = 0.0;
        for (int n = 0; n < 180000; ++n) {
            t = n * 0.01;
            for (auto& area : live.areas)
                area->sampleRing().push(t, raw, 5);
            if (n % 3 == 2)
                for (auto& area : live.areas)
                    area->updatePlot(t);
            if (n % 3000 == 0)
                for (auto& area : live.areas)
                    area->chart()->replot(QCustomPlot::rpImmediateRefresh);
        }
        state.counters["rss_MiB"] = double(processWorkingSetBytes()) / (1024.0 * 1024.0);
    }
}
BENCHMARK(BM_PlotSession30min)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PoseStepWithPlots(benchmark::State& state)
{
    app();
    benchactor::BenchActor a;
    a.warmUp();
    Owner owner;
    auto sources = std::make_shared<PlotSources>();
    sources->liveActor = [&a](uint32_t) { return a.actor.get(); };
    // Global rotation of the pelvis, a local joint rotation, a joint's two bone vectors and the
    // centre of mass: each computed in the pose thread when the pose is published.
    const int kinds[4][2] = {{LiveKineSkeleton23_GlobalCoord, 0},
                             {LiveKineJoint22_LocalCoord, 5},
                             {LiveKineJoint22_VectorAngle, 3},
                             {LiveKinePlotSourceCoM, 0}};
    std::vector<std::unique_ptr<PlotAreaMgr>> areas;
    for (int i = 0; i < int(state.range(0)); ++i) {
        areas.push_back(std::make_unique<PlotAreaMgr>(&owner, sources));
        areas.back()->initPlot();
        areas.back()->setPlotSource(makePlotRequest(kinds[i % 4][0], 1, kinds[i % 4][1], 3, QStringLiteral("Bench")));
    }
    // Nothing drains from here on: fill the rings so every push overwrites.
    for (std::size_t i = 0; i < SampleRing::kCapacity; ++i)
        a.step();
    for (auto _ : state)
        a.step();
    if (!areas.empty())
        state.counters["overwritten"] = double(areas.front()->sampleRing().overwritten());
}
BENCHMARK(BM_PoseStepWithPlots)->ArgName("areas")->Arg(0)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace
