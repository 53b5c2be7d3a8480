#include "core/timerMainThread.h"

#include "platform/PerformanceCounter.h"
#include "platform/ThreadPriority.h"

#include <mutex>

#include <algorithm>
#include <chrono>
#include <cmath>

timerMainThread::timerMainThread(ClockMs clockMs)
    : QThread(nullptr), m_clockMs(std::move(clockMs))
{
    m_active.reserve(16);
    m_pending.reserve(16);
    m_pendingRemovals.reserve(16);
    m_merge.reserve(16);
    m_removals.reserve(16);
    m_frequency = perfCounterFrequency();
    m_defaultId = addTimer(10.0, 1, 0);
}

timerMainThread::~timerMainThread()
{
    // The loop must have left and the thread ended before the lists go away.
    if (isRunning())
        stopThread();
}

int64_t timerMainThread::readCounter() const
{
    if (m_clockMs)
        return int64_t(std::llround(m_clockMs() * (m_frequency / 1000.0)));
    return perfCounterTicks();
}

int timerMainThread::addTimer(double periodMs, int enabled, int lifetimeMs)
{
    if (!(periodMs > 0.0))
        return -1;
    TimerEntry entry;
    entry.periodMs = periodMs;
    entry.creationTick = readCounter();
    entry.lastTick = entry.creationTick;
    entry.lifetimeMs = lifetimeMs;
    entry.enabled = enabled;
    int id = -1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        id = entry.id = m_nextId++;
        m_pending.push_back(entry);
    }
    m_wake.notify_all();  // a sleeping loop merges it now and sleeps again with it counted
    return id;
}

void timerMainThread::removeTimer(int id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An entry not merged yet is dropped at once, so an add followed quickly by a remove never
    // leaves a running entry behind.
    auto it = std::find_if(m_pending.begin(), m_pending.end(), [id](const TimerEntry& e) { return e.id == id; });
    if (it != m_pending.end()) {
        m_pending.erase(it);
        return;
    }
    m_pendingRemovals.push_back(id);
}

void timerMainThread::stopThread()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running.store(0);
    }
    m_wake.notify_all();
    if (QThread::currentThread() == this)
        return;  // called from a handler in the loop: the loop leaves after this pass
    if (isRunning())
        wait();
    else
        m_stopped.store(1);
}

void timerMainThread::waitForEmission()
{
    std::lock_guard<std::recursive_mutex> wait(m_emitMutex);
}

void timerMainThread::disconnectReceiver(const QObject* receiver)
{
    std::lock_guard<std::recursive_mutex> idle(m_emitMutex);
    QObject::disconnect(this, nullptr, receiver, nullptr);
}

void timerMainThread::runPass()
{
    m_passes.fetch_add(1, std::memory_order_relaxed);
    m_currentTick = readCounter();
    const int64_t now = m_currentTick;
    const double ticksPerMs = m_frequency / 1000.0;

    // Removals requested before this pass take effect now, so a removed entry fires no more.
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_removals.swap(m_pendingRemovals);
    }
    for (int id : m_removals) {
        auto it = std::find_if(m_active.begin(), m_active.end(), [id](const TimerEntry& e) { return e.id == id; });
        if (it != m_active.end())
            m_active.erase(it);
    }
    m_removals.clear();

    for (size_t i = 0; i < m_active.size();) {
        TimerEntry& e = m_active[i];
        if (!e.enabled) {
            ++i;
            continue;
        }
        if (e.lifetimeMs > 0 && double(now - e.creationTick) / ticksPerMs >= double(e.lifetimeMs)) {
            m_active.erase(m_active.begin() + std::ptrdiff_t(i));
            continue;
        }
        const double elapsedMs = double(now - e.lastTick) / ticksPerMs;
        if (elapsedMs >= e.periodMs) {
            // Advance by exactly one period: late periods are caught up one per pass, as long as
            // they are at most kCatchUpMs late. After a longer stall the entry goes on from its
            // newest period due instead of running through the old ones.
            const double periods = std::floor(elapsedMs / e.periodMs);
            const double step = elapsedMs - e.periodMs > kCatchUpMs ? periods : 1.0;
            e.lastTick = int64_t(step * e.periodMs * ticksPerMs + double(e.lastTick));
            const int id = e.id;
            {
                std::lock_guard<std::recursive_mutex> emitting(m_emitMutex);
                emit arrival(id);  // e may be invalid after this (a handler can add entries)
            }
        }
        ++i;
    }

    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_merge.swap(m_pending);
    }
    if (!m_merge.empty()) {
        m_active.insert(m_active.end(), m_merge.begin(), m_merge.end());
        m_merge.clear();
    }
}

std::vector<int> timerMainThread::activeTimerIds() const
{
    std::vector<int> ids;
    ids.reserve(m_active.size());
    for (const TimerEntry& e : m_active)
        ids.push_back(e.id);
    return ids;
}

double timerMainThread::sleepMsAfterPass(int64_t passTick) const
{
    const double ticksPerMs = m_frequency / 1000.0;
    bool any = false;
    int64_t wake = 0;
    for (const TimerEntry& e : m_active) {
        if (!e.enabled)
            continue;
        int64_t due = e.lastTick + int64_t(e.periodMs * ticksPerMs);
        if (e.lifetimeMs > 0)
            due = std::min(due, e.creationTick + int64_t(double(e.lifetimeMs) * ticksPerMs));
        wake = any ? std::min(wake, due) : due;
        any = true;
    }
    if (!any)
        return -1.0;
    if (m_clockMs)
        return 1.0;
    wake = std::max(wake, passTick + int64_t(ticksPerMs));
    return std::max(0.0, double(wake - readCounter()) / ticksPerMs);
}

void timerMainThread::run()
{
    raiseCurrentThreadPriority();
    m_stopped.store(0);
    while (m_running.load()) {
        runPass();
        const double sleepMs = sleepMsAfterPass(m_currentTick);
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto woken = [this] { return !m_running.load() || !m_pending.empty(); };
        if (sleepMs < 0.0)
            m_wake.wait(lock, woken);
        else if (sleepMs > 0.0)
            m_wake.wait_for(lock, std::chrono::duration<double, std::milli>(sleepMs), woken);
    }
    m_stopped.store(1);
}
