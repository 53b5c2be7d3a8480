/*
 * Runs a body on a thread whose sleeps end early on a stop or wake request. Requests are flags set
 * under the mutex and tested by the sleeps, so one made while the body works is still seen.
 */
#include "core/WakeableThread.h"

void WakeableThread::start(std::function<void()> body)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A thread stays joinable after its body returns, so another start needs stop() first.
    if (m_thread.joinable())
        return;
    m_stop = false;
    m_thread = std::thread(std::move(body));
}

void WakeableThread::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    // Joined with the mutex released, since the body needs it to leave its sleep.
    if (m_thread.joinable())
        m_thread.join();
}

void WakeableThread::wake()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_woken = true;
    }
    m_wake.notify_all();
}

bool WakeableThread::sleepFor(double seconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto woken = [this] { return m_stop || m_woken; };
    if (seconds < 0.0)
        m_wake.wait(lock, woken);
    else if (seconds > 0.0)
        m_wake.wait_for(lock, std::chrono::duration<double>(seconds), woken);
    // Uses up the wake, while m_stop stays set until the next start.
    m_woken = false;
    return !m_stop;
}

bool WakeableThread::sleepUntil(std::chrono::steady_clock::time_point due)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wake.wait_until(lock, due, [this] { return m_stop || m_woken; });
    m_woken = false;
    return !m_stop;
}
