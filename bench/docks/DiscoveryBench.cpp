// One router discovery tick of the actor list with 16 routers waiting to be connected and 16 live
// suits (target: under 1 ms), steady and with one router lost per tick.
#include "docks/ActorListDock.h"

#include "widgets/deviceTreeModel.h"

#include "BenchApp.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <map>

namespace {

struct DiscoveryRig
{
    DiscoveryRig()
    {
        dock.setModelTemplate(QStringLiteral(KINO_SOURCE_DIR "/Resources/Templates/stdBipedModel.mcc"));
        ActorListDock::RouterAccess access;
        access.searchedRouters = [this](std::map<std::uint32_t, RemoteKD3440_TypeDef>& out) {
            out = routers;
            return !out.empty();
        };
        dock.setRouterAccess(access);
        for (std::uint32_t s = 0; s < 32; ++s)
            routers[0x1400 + s].suitNumber = 0x1400 + s;
        for (std::uint32_t s = 16; s < 32; ++s)
            dock.onNewSuitCreated(FullSuit, 0x1400 + s);
        dock.onUpdateSearchedKD3440();
    }
    ActorListDock dock{nullptr};
    std::map<std::uint32_t, RemoteKD3440_TypeDef> routers;
};

void BM_DiscoveryTick(benchmark::State& state)
{
    ensureApp();
    DiscoveryRig rig;
    for (auto _ : state)
        rig.dock.onUpdateSearchedKD3440();
    state.counters["rows"] = rig.dock.model()->rowCount();
}
BENCHMARK(BM_DiscoveryTick)->Unit(benchmark::kMicrosecond);

void BM_DiscoveryTickLosingARouter(benchmark::State& state)
{
    ensureApp();
    DiscoveryRig rig;
    for (auto _ : state) {
        state.PauseTiming();
        rig.routers.erase(0x1400);
        state.ResumeTiming();
        rig.dock.onUpdateSearchedKD3440();  // removes the lost row, restores the expansion
        state.PauseTiming();
        rig.routers[0x1400].suitNumber = 0x1400;
        rig.dock.onUpdateSearchedKD3440();  // lists it again
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DiscoveryTickLosingARouter)->Unit(benchmark::kMicrosecond);

}  // namespace
