/*
 * Paces periodic work by counting whole periods from an origin instead of adding up delays, so
 * rounding does not accumulate. The first query after a restart places the next index on the grid;
 * peek then reports the due tick and advance moves past it.
 */
#include "core/PeriodicClock.h"

#include <algorithm>
#include <chrono>
#include <cmath>

double monotonicSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A period that is not positive becomes 0.01 s, since later steps divide by it.
PeriodicClock::PeriodicClock(double periodS, double catchUpS, Source source)
    : m_periodS(periodS > 0.0 ? periodS : 0.01), m_catchUpS(std::max(0.0, catchUpS)), m_source(std::move(source))
{
}

void PeriodicClock::setPeriod(double periodS)
{
    if (periodS > 0.0 && periodS != m_periodS) {
        m_periodS = periodS;
        m_started = false;
    }
}

void PeriodicClock::restart()
{
    m_started = false;
}

void PeriodicClock::startAfter(double originS)
{
    m_originS = originS;
    m_next = 1;
    m_started = true;
}

void PeriodicClock::startAt(double nowS)
{
    // With origin 0 and period 0.01, 0.035 gives index 4; the tolerance keeps an instant just
    // reached from being rounded up to the next.
    m_next = std::int64_t(std::ceil((nowS - m_originS) / m_periodS - 1e-9));
    m_started = true;
}

bool PeriodicClock::peek(double nowS, Tick& tick)
{
    if (!m_started)
        startAt(nowS);
    double due = m_originS + double(m_next) * m_periodS;
    if (due > nowS + 1e-9)
        return false;
    // With period 0.01, catch-up 0.05 and index 10 pending at 0.205, the tick is 0.105 late: index
    // 20 comes next and 10 are counted as skipped.
    if (nowS - due > m_catchUpS) {
        // A stall: the newest instant due comes next, the ones before it are given up.
        const auto newest = std::int64_t(std::floor((nowS - m_originS) / m_periodS + 1e-9));
        m_skipped += std::max<std::int64_t>(0, newest - m_next);
        m_next = std::max(m_next, newest);
        due = m_originS + double(m_next) * m_periodS;
    }
    tick.index = m_next;
    tick.dueS = due;
    tick.lateS = std::max(0.0, nowS - due);
    return true;
}

bool PeriodicClock::next(double nowS, Tick& tick)
{
    if (!peek(nowS, tick))
        return false;
    advance();
    return true;
}

double PeriodicClock::secondsUntilDue(double nowS)
{
    if (!m_started)
        startAt(nowS);
    return std::max(0.0, m_originS + double(m_next) * m_periodS - nowS);
}
