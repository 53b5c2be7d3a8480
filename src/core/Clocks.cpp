/*
 * Converts performance counter ticks to seconds, using the first reading as the sign that the
 * frequency is cached.
 */
#include "core/Clocks.h"

#include "platform/PerformanceCounter.h"

#include <atomic>

namespace {
// Both zero until the first call; racing first calls store equal values.
std::atomic<int64_t> g_firstReading{0};
std::atomic<double> g_frequency{0.0};
}  // namespace

double qpcSeconds()
{
    const int64_t now = perfCounterTicks();
    if (g_firstReading.load(std::memory_order_acquire) == 0) {
        // Stored before the exchange publishes the first reading, so a thread that acquires a
        // non-zero reading also sees the frequency.
        g_frequency.store(perfCounterFrequency(), std::memory_order_relaxed);
        int64_t expected = 0;
        g_firstReading.compare_exchange_strong(expected, now, std::memory_order_acq_rel);
        return 0.0;
    }
    return double(now) / g_frequency.load(std::memory_order_relaxed);
}

double qpcMilliseconds()
{
    return qpcSeconds() * 1000.0;
}

double qpcMicroseconds()
{
    return qpcSeconds() * 1000000.0;
}
