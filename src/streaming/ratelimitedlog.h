#pragma once
// A warning that is written at most once per interval; occurrences in between are counted and
// reported with the next line. Thread-safe.

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

class RateLimitedLog
{
public:
    explicit RateLimitedLog(std::chrono::milliseconds interval = std::chrono::seconds(5))
        : m_interval(interval)
    {
    }

    // Counts one occurrence; returns true (and the number of suppressed occurrences since the
    // last written line) when a line should be written now.
    bool shouldLog(uint64_t* suppressed = nullptr)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_total;
        const auto now = std::chrono::steady_clock::now();
        if (m_logged && now - m_last < m_interval) {
            ++m_suppressed;
            return false;
        }
        if (suppressed)
            *suppressed = m_suppressed;
        m_suppressed = 0;
        m_last = now;
        m_logged = true;
        return true;
    }

    uint64_t total() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_total;
    }

private:
    mutable std::mutex m_mutex;
    std::chrono::milliseconds m_interval;
    std::chrono::steady_clock::time_point m_last{};
    bool m_logged = false;
    uint64_t m_suppressed = 0;
    uint64_t m_total = 0;
};
