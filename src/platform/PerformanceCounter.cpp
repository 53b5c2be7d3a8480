/*
 * Reads the steady clock in nanoseconds; the millisecond value divides that count, 2,500,000 ticks
 * giving 2.5.
 */
#include "platform/PerformanceCounter.h"

#include <chrono>

int64_t perfCounterTicks()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

double perfCounterFrequency()
{
    return 1.0e9;
}

double perfCounterMs()
{
    return double(perfCounterTicks()) / 1.0e6;
}
