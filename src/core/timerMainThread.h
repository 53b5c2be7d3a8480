#pragma once

#include "core/PeriodicClock.h"

#include <QThread>

#include <condition_variable>
#include <mutex>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

// Software multi-timer: a thread that emits arrival(id) each time one of its registered periods has
// elapsed. Each entry ticks on its own PeriodicClock: the default 10 ms entry on the grid of
// instants k * 10 ms of the timer's clock (the grid the other periodic clocks of the program use),
// an added entry on the grid that starts at its creation (its first arrival is a period after it
// was added). The loop sleeps until the next period falls due (passes at least 1 ms apart) and,
// with no entry that can fire, until an entry is added, so an idle timer costs nothing. A late
// pass is caught up one period per pass, so missed periods are delivered late and never bunched
// into one pass; a period more than kCatchUpMs late (a stall) is given up with those before the
// newest (PeriodicClock's catch-up rule).
//
// A handler connected directly to arrival runs inside the emission and may ask currentEmission()
// for the instant its period was due: a step run late still knows the instant it stands for.
//
// Threads:
//  - addTimer and removeTimer may be called from any thread, also from a handler connected
//    directly to arrival (it runs inside the timer thread); they only touch the pending lists
//    under m_mutex, which is never held while arrival is emitted.
//  - The active list is owned by the timer thread (or, before start, by whoever calls runPass).
//  - stopThread is called from the owning thread; it clears the run flag and joins the thread.
//  - A handler connected directly to arrival may still be entered once after disconnect() returns
//    (the emission had already read the connection). A receiver leaves with disconnectReceiver(),
//    which disconnects while no emission is under way; waitForEmission() returns only when no
//    emission is under way.
//  - currentEmission() is the calling thread's own: null on any thread but the one emitting.
//
// Time comes from a clock in milliseconds (double); by default the program's monotonic clock
// (monotonicSeconds, in ms). Tests inject their own clock and call runPass() directly, one pass at
// a time. A running thread with an injected clock cannot know when that clock reaches a due time,
// so it passes every millisecond while an entry can fire.
class timerMainThread : public QThread
{
    Q_OBJECT
public:
    using ClockMs = std::function<double()>;
    static constexpr double kCatchUpMs = 100.0;

    // Registers the default 10 ms entry (id 1100); the thread is not started.
    explicit timerMainThread(ClockMs clockMs = ClockMs());
    // Stops and joins the thread if it still runs.
    ~timerMainThread() override;

    // Registers a period; returns its id (from 1100 up, never reused) or -1 when periodMs <= 0.
    // enabled 0: the entry neither fires nor expires. lifetimeMs > 0: the entry removes itself
    // that many ms after creation. The entry takes part from the next pass on.
    int addTimer(double periodMs, int enabled = 1, int lifetimeMs = 0);
    // The entry with that id fires no more from the next pass on (also one not merged yet);
    // unknown ids are ignored.
    void removeTimer(int id);
    // Clears the run flag and waits until the loop has left and the thread has ended.
    void stopThread();
    int getDefaultTimerId() const { return m_defaultId; }
    // The timer's clock now, in seconds: monotonicSeconds() unless a clock was injected (which
    // only the threads its owner allows may read).
    double nowS() const { return m_clockMs ? m_clockMs() / 1000.0 : monotonicSeconds(); }

    // The arrival being emitted on the calling thread: the timer, the entry, the instant its period
    // was due (seconds on the timer's clock, nowS) and how late the pass emitted it.
    struct Emission
    {
        const timerMainThread* timer = nullptr;
        int id = -1;
        double dueS = 0.0;
        double lateS = 0.0;
    };
    // Null outside an emission (also on other threads while this one emits).
    static const Emission* currentEmission();

    // One pass of the loop without the sleep: fire due entries, apply removals, merge new entries.
    void runPass();
    // Ids of the active entries in list order (only while the loop is not running).
    std::vector<int> activeTimerIds() const;
    bool isStopped() const { return m_stopped.load() != 0; }
    // Passes run so far (by the thread or by runPass).
    std::uint64_t passCount() const { return m_passes.load(); }
    // Waits until the emission under way, if any, has returned (at once inside a handler).
    void waitForEmission();
    // Takes every connection from this timer's signals to `receiver` while no emission is under
    // way: no pass enters the receiver's slots afterwards, and the slot objects Qt frees here were
    // last used by an emission that has returned.
    void disconnectReceiver(const QObject* receiver);
    // The thread asks for real-time priority as it starts (the program's pose clock carries
    // frames; other timers keep the normal scheduler). Before start.
    void setCarriesFrames(bool carries) { m_carriesFrames.store(carries); }

signals:
    void arrival(int id);

protected:
    void run() override;

private:
    struct TimerEntry
    {
        int id = 0;
        PeriodicClock clock{0.01, kCatchUpMs / 1000.0};  // given the pass's now, never read itself
        double creationS = 0.0;
        int lifetimeMs = 0;
        int enabled = 1;
    };

    TimerEntry makeEntry(double periodMs, int enabled, int lifetimeMs) const;
    int addEntry(TimerEntry entry);
    void emitArrival(int id, const PeriodicClock::Tick& tick);
    // How long the loop may sleep after the pass that started at passS: until the earliest due
    // time or lifetime end of an enabled entry, at least 1 ms after passS; negative when no
    // entry can fire (sleep until woken).
    double sleepMsAfterPass(double passS);

    int m_nextId = 1100;
    std::vector<TimerEntry> m_active;
    std::vector<TimerEntry> m_pending;   // guarded by m_mutex
    std::vector<int> m_pendingRemovals;  // guarded by m_mutex
    std::vector<TimerEntry> m_merge;     // scratch of the timer thread, keeps capacity
    std::vector<int> m_removals;         // scratch of the timer thread, keeps capacity
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;  // with m_mutex: an entry was added or the loop must stop
    std::recursive_mutex m_emitMutex;  // held by the timer thread while arrival is emitted
    double m_passS = 0.0;  // the clock when the latest pass started
    std::atomic<int> m_running{1};
    std::atomic<int> m_stopped{0};
    std::atomic<std::uint64_t> m_passes{0};
    std::atomic<bool> m_carriesFrames{false};
    int m_defaultId = -1;
    ClockMs m_clockMs;
};
