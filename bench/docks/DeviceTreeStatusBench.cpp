// One status update of the device list over N live suits (target: under 1 ms for 16): every
// suit's 47 status records are read, its 17 stored for the device list, and the rows that changed
// (half the sensors each time, so every update announces rows) are updated and announced to a view.
#include "widgets/deviceTreeModel.h"

#include "BenchApp.h"

#include <QApplication>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

void BM_DeviceTreeStatusUpdate(benchmark::State& state)
{
    ensureApp();
    const int count = int(state.range(0));
    deviceTreeModel model;
    QTreeView view;  // a listening view, as in the window
    view.setModel(&model);
    std::map<std::uint32_t, std::unique_ptr<MotionCaptureSuit>> suits;
    std::uint32_t now = 1000;
    deviceTreeModel::Services services;
    services.findSuit = [&suits](std::uint32_t n) { return suits.at(n).get(); };
    services.hasActor = [](std::uint32_t) { return true; };
    services.nowMs = [&now] { return now; };
    model.setServices(services);
    for (int i = 0; i < count; ++i) {
        const std::uint32_t n = 0x1400 + std::uint32_t(i);
        suits[n] = std::make_unique<MotionCaptureSuit>(n);
        model.addDevice(n, QStringLiteral("Actor %1").arg(i), SuitPolicyLiveSuit);
        view.expand(model.index(i, 0));
    }
    std::vector<MotionCaptureSuit::ZKR5SensorStatus> status(47);
    int tick = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++tick;
        for (std::size_t k = 0; k < status.size(); ++k) {
            status[k].raw[0] = 1;
            status[k].raw[2] = std::uint8_t(50 + (k % 2 == std::size_t(tick % 2) ? tick % 40 : 0));
        }
        for (auto& entry : suits)
            entry.second->setSensorStatusVec(status);
        now += 250;
        state.ResumeTiming();
        model.onSensorStatusChanged({});
    }
}
BENCHMARK(BM_DeviceTreeStatusUpdate)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace
