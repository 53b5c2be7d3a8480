#pragma once
// The in-process simulated router as a packet source: the simulator's frames go into a queue the
// capture thread reads (an eventfd wakes it), and the frames the program sends go to the
// simulator. Started, it ticks the simulator every 10 ms on a thread of its own; a test may leave
// it unstarted and call tick() itself.
//
// Thread rule: as PacketSource. The queue is guarded by its own mutex; the tick thread is joined
// by close() and the destructor.

#include "devices/net/PacketSource.h"
#include "devices/net/sim/RouterSimulator.h"

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class SimulatedSource : public PacketSource
{
public:
    using Clock = std::function<double()>;  // milliseconds
    static constexpr std::size_t QueueLimit = 20000;

    // threaded: open() starts the 10 ms tick thread.
    explicit SimulatedSource(SimConfig config, bool threaded = true, Clock clock = {});
    ~SimulatedSource() override;

    QString name() const override { return QStringLiteral("simulated-router"); }
    QString description() const override;
    std::array<std::uint8_t, 6> macAddress() const override { return RouterSimulator::hostMac(); }
    std::uint32_t ipv4Address() const override { return RouterSimulator::hostIp(); }

    bool open(QString& error) override;
    void close() override;
    bool isOpen() const override { return m_open.load(); }
    int waitHandle() const override { return m_eventFd; }
    int readAvailable(FrameSink& sink, int maxFrames) override;
    bool send(const std::uint8_t* frame, std::size_t length, QString& error) override;

    // One simulator step at the source's clock (the thread's, or a test's without the thread); its
    // frames wake the reader once, after the last.
    void tick();
    RouterSimulator& simulator() { return m_sim; }
    std::size_t droppedFrames() const { return m_dropped.load(); }

private:
    struct Queued
    {
        std::vector<std::uint8_t> bytes;
        double timeMs = 0.0;
    };
    void enqueue(const std::uint8_t* frame, std::size_t length);
    void tickLoop();
    void signalReader();

    RouterSimulator m_sim;
    bool m_threaded;
    Clock m_clock;
    std::mutex m_queueMutex;
    std::deque<Queued> m_queue;
    std::vector<Queued> m_spare;
    bool m_holdWake = false;     // a step is being made: its frames wake the reader at its end
    bool m_wakePending = false;  // frames were queued while held
    int m_eventFd = -1;
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_stop{false};
    std::atomic<std::size_t> m_dropped{0};
    std::thread m_thread;
};
