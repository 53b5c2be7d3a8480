#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// A worker thread that sleeps between its rounds of work and is woken at once when it is asked to
// stop (or earlier, by wake()). The body runs on the thread until it returns; it sleeps through
// sleepFor()/sleepUntil(), which say false once the thread is to stop.
class WakeableThread
{
public:
    WakeableThread() = default;
    WakeableThread(const WakeableThread&) = delete;
    WakeableThread& operator=(const WakeableThread&) = delete;
    ~WakeableThread() { stop(); }

    // Starts `body` on a new thread unless one is running.
    void start(std::function<void()> body);
    // Asks the body to stop, wakes it and joins it. Safe to call when nothing runs.
    void stop();
    bool running() const { return m_thread.joinable(); }
    // Ends the current sleep early, or the next one when the body is not asleep (a wake between
    // two rounds is not lost).
    void wake();

    // For the body: sleeps for `seconds` (none when 0; until woken when negative); false once the
    // thread is to stop.
    bool sleepFor(double seconds);
    bool sleepUntil(std::chrono::steady_clock::time_point due);

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;  // under m_mutex
    bool m_woken = false;  // under m_mutex
    std::thread m_thread;
};
