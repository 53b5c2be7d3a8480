#include "core/timerMainThread.h"

#include "core/FrameThreadPriority.h"

#include <mutex>

#include <algorithm>
#include <chrono>

namespace {

// The emission under way on this thread (null outside one); emissions do not nest across timers
// in practice, but a scope restores what it found.
thread_local const timerMainThread::Emission* t_emission = nullptr;

class EmissionScope
{
public:
    explicit EmissionScope(const timerMainThread::Emission* emission) : m_previous(t_emission)
    {
        t_emission = emission;
    }
    ~EmissionScope() { t_emission = m_previous; }
    EmissionScope(const EmissionScope&) = delete;
    EmissionScope& operator=(const EmissionScope&) = delete;

private:
    const timerMainThread::Emission* m_previous;
};

}  // namespace

timerMainThread::timerMainThread(ClockMs clockMs)
    : QThread(nullptr), m_clockMs(std::move(clockMs))
{
    m_active.reserve(16);
    m_pending.reserve(16);
    m_pendingRemovals.reserve(16);
    m_merge.reserve(16);
    m_removals.reserve(16);
    // The default entry ticks on the clock's own 10 ms grid (its clock starts at its first pass).
    TimerEntry entry = makeEntry(10.0, 1, 0);
    entry.clock = PeriodicClock(0.010, kCatchUpMs / 1000.0);
    m_defaultId = addEntry(entry);
}

timerMainThread::~timerMainThread()
{
    // The loop must have left and the thread ended before the lists go away.
    if (isRunning())
        stopThread();
}

const timerMainThread::Emission* timerMainThread::currentEmission()
{
    return t_emission;
}

timerMainThread::TimerEntry timerMainThread::makeEntry(double periodMs, int enabled, int lifetimeMs) const
{
    TimerEntry entry;
    entry.creationS = nowS();
    entry.clock = PeriodicClock(periodMs / 1000.0, kCatchUpMs / 1000.0);
    entry.clock.startAfter(entry.creationS);
    entry.lifetimeMs = lifetimeMs;
    entry.enabled = enabled;
    return entry;
}

int timerMainThread::addTimer(double periodMs, int enabled, int lifetimeMs)
{
    if (!(periodMs > 0.0))
        return -1;
    return addEntry(makeEntry(periodMs, enabled, lifetimeMs));
}

int timerMainThread::addEntry(TimerEntry entry)
{
    int id = -1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        id = entry.id = m_nextId++;
        m_pending.push_back(std::move(entry));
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
    m_passS = nowS();
    const double now = m_passS;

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
        if (e.lifetimeMs > 0 && (now - e.creationS) * 1000.0 >= double(e.lifetimeMs)) {
            m_active.erase(m_active.begin() + std::ptrdiff_t(i));
            continue;
        }
        // One period per pass: late periods are caught up one by one, each with its own instant, as
        // long as they are at most kCatchUpMs late; after a longer stall the entry goes on from
        // its newest period due instead of running through the old ones.
        PeriodicClock::Tick tick;
        if (e.clock.next(now, tick))
            emitArrival(e.id, tick);  // e may be invalid after this (a handler can add entries)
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

void timerMainThread::emitArrival(int id, const PeriodicClock::Tick& tick)
{
    const Emission emission{this, id, tick.dueS, tick.lateS};
    std::lock_guard<std::recursive_mutex> emitting(m_emitMutex);
    const EmissionScope scope(&emission);
    emit arrival(id);
}

std::vector<int> timerMainThread::activeTimerIds() const
{
    std::vector<int> ids;
    ids.reserve(m_active.size());
    for (const TimerEntry& e : m_active)
        ids.push_back(e.id);
    return ids;
}

double timerMainThread::sleepMsAfterPass(double passS)
{
    bool any = false;
    double wake = 0.0;
    for (TimerEntry& e : m_active) {
        if (!e.enabled)
            continue;
        double due = passS + e.clock.secondsUntilDue(passS);
        if (e.lifetimeMs > 0)
            due = std::min(due, e.creationS + double(e.lifetimeMs) / 1000.0);
        wake = any ? std::min(wake, due) : due;
        any = true;
    }
    if (!any)
        return -1.0;
    if (m_clockMs)
        return 1.0;
    wake = std::max(wake, passS + 0.001);
    return std::max(0.0, (wake - nowS()) * 1000.0);
}

void timerMainThread::run()
{
    if (m_carriesFrames.load())
        raiseFrameThreadPriority("pose clock");
    m_stopped.store(0);
    while (m_running.load()) {
        runPass();
        const double sleepMs = sleepMsAfterPass(m_passS);
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto woken = [this] { return !m_running.load() || !m_pending.empty(); };
        if (sleepMs < 0.0)
            m_wake.wait(lock, woken);
        else if (sleepMs > 0.0)
            m_wake.wait_for(lock, std::chrono::duration<double, std::milli>(sleepMs), woken);
    }
    m_stopped.store(1);
}
