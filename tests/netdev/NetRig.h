#pragma once
// The network services on a simulated router, driven step by step on one controlled clock: no
// thread runs, every 10 ms step ticks the simulator, lets the capture pass read what it sent and
// lets the card monitor do its pass.

#include "devices/net/PcapSources.h"
#include "devices/net/llnet.h"
#include "devices/net/llnetcardmonitor.h"
#include "devices/net/sim/SimulatedSource.h"

#include <QString>

#include <memory>
#include <vector>

struct NetRig
{
    double nowMs = 1000.0;
    llnetcardmonitor monitor;
    llnet net;
    std::shared_ptr<SimulatedSource> sim;
    int card = -1;

    explicit NetRig(SimConfig config)
    {
        monitor.setClock([this] { return nowMs; });
        sim = std::make_shared<SimulatedSource>(std::move(config), false, [this] { return nowMs; });
        card = monitor.addSource(sim);
        net.setCardMonitor(&monitor);
    }
    ~NetRig() { net.setCardMonitor(nullptr); }

    // One 10 ms step: the routers send, the capture pass reads, the monitor serves its queue.
    void step()
    {
        sim->tick();
        net.pumpOnce(0);
        monitor.serviceOnce(nowMs);
        net.pumpOnce(0);  // replies to what the monitor just sent
        nowMs += 10.0;
    }
    void steps(int n)
    {
        for (int i = 0; i < n; ++i)
            step();
    }
};

// Writes ticks 10 ms steps of a simulator with config to a capture file at path, time stamps from
// 0 ms; false with error when the file cannot be created.
inline bool writeSimulatedCapture(const QString& path, SimConfig config, int ticks, QString& error)
{
    PcapFileWriter writer;
    if (!writer.open(path, error))
        return false;
    RouterSimulator sim(std::move(config));
    double now = 0.0;
    sim.setTransmit([&](const std::uint8_t* f, std::size_t n) { writer.write(f, n, now); });
    for (int i = 0; i < ticks; ++i, now += RouterSimulator::PeriodMs)
        sim.tick(now);
    return true;
}

// Collects every frame vector llnet emits.
struct FrameCollector
{
    std::vector<std::vector<SensorFrame>> batches;
    void attach(llnet& net)
    {
        QObject::connect(&net, &llnet::newDataVecfromSuit, &net,
                         [this](const std::vector<SensorFrame>& frames) { batches.push_back(frames); },
                         Qt::DirectConnection);
    }
    std::vector<SensorFrame> all() const
    {
        std::vector<SensorFrame> out;
        for (const auto& b : batches)
            out.insert(out.end(), b.begin(), b.end());
        return out;
    }
};
