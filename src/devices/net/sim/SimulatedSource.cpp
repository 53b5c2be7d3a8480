#include "devices/net/sim/SimulatedSource.h"

#include "core/PeriodicClock.h"
#include "platform/PerformanceCounter.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

SimulatedSource::SimulatedSource(SimConfig config, bool threaded, Clock clock)
    : m_sim(std::move(config)), m_threaded(threaded),
      m_clock(clock ? std::move(clock) : Clock([] { return perfCounterMs(); }))
{
    m_eventFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_sim.setTransmit([this](const std::uint8_t* frame, std::size_t length) { enqueue(frame, length); });
}

SimulatedSource::~SimulatedSource()
{
    close();
    m_sim.setTransmit({});
    if (m_eventFd >= 0)
        ::close(m_eventFd);
}

QString SimulatedSource::description() const
{
    return QStringLiteral("simulated router, %1 suit(s)").arg(m_sim.config().suits.size());
}

bool SimulatedSource::open(QString& error)
{
    if (m_eventFd < 0) {
        error = QStringLiteral("cannot create the wake-up descriptor");
        return false;
    }
    if (m_open.exchange(true))
        return true;
    if (m_threaded) {
        m_stop.store(false);
        m_thread = std::thread([this] { tickLoop(); });
    }
    return true;
}

void SimulatedSource::close()
{
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
    m_open.store(false);
}

void SimulatedSource::tick()
{
    // The frames of one step wake the reader once, after the last: a router's frames of a step
    // reach the card within microseconds, and a wake-up per frame only costs a system call each
    // and lets the reader take them one at a time.
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_holdWake = true;
    }
    m_sim.tick(m_clock());
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_holdWake = false;
        wake = std::exchange(m_wakePending, false);
    }
    if (wake)
        signalReader();
}

void SimulatedSource::signalReader()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t r = ::write(m_eventFd, &one, sizeof one);
}

void SimulatedSource::tickLoop()
{
    // Behind its pace (a busy machine), the ticks missed follow back to back, as a router keeps
    // sending the frames of its sensors while the host is slow to take them: every frame stays the
    // motion of its own time. More than a second behind (a stalled machine), those frames are lost
    // and the pace goes on from the newest tick.
    // A router keeps its own phase: the simulated one sends half a period off the program's pose
    // steps (the 10 ms grid of the monotonic clock), so a step does not contend with the frame
    // arriving at its own instant.
    PeriodicClock clock(0.010, 1.0);
    clock.startAfter(std::floor(clock.nowS() / 0.010) * 0.010 + 0.005);
    PeriodicClock::Tick due;
    while (!m_stop.load()) {
        while (!m_stop.load() && clock.next(clock.nowS(), due))
            this->tick();
        std::this_thread::sleep_for(std::chrono::duration<double>(clock.secondsUntilDue(clock.nowS())));
    }
}

void SimulatedSource::enqueue(const std::uint8_t* frame, std::size_t length)
{
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        if (m_queue.size() >= QueueLimit) {
            m_dropped.fetch_add(1);
            return;
        }
        Queued q;
        if (!m_spare.empty()) {
            q = std::move(m_spare.back());
            m_spare.pop_back();
        }
        q.bytes.assign(frame, frame + length);
        q.timeMs = m_clock();
        m_queue.push_back(std::move(q));
        if (m_holdWake) {
            m_wakePending = true;
            return;
        }
    }
    signalReader();
}

int SimulatedSource::readAvailable(FrameSink& sink, int maxFrames)
{
    std::uint64_t counter;
    [[maybe_unused]] const ssize_t r = ::read(m_eventFd, &counter, sizeof counter);
    int n = 0;
    while (n < maxFrames) {
        Queued q;
        {
            std::lock_guard<std::mutex> lock(m_queueMutex);
            if (m_queue.empty())
                break;
            q = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // The time a frame reached the card is the time it was queued.
        sink.onFrame(q.bytes.data(), q.bytes.size(), q.timeMs);
        ++n;
        std::lock_guard<std::mutex> lock(m_queueMutex);
        if (m_spare.size() < 64)
            m_spare.push_back(std::move(q));
    }
    if (n == maxFrames) {
        // More may wait: keep the descriptor readable.
        signalReader();
    }
    return n;
}

bool SimulatedSource::send(const std::uint8_t* frame, std::size_t length, QString&)
{
    m_sim.handleHostFrame(frame, length, m_clock());
    return true;
}
