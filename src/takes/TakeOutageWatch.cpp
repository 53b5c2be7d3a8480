/*
 * Turns successive looks at a suit's newest data stamp into a list of outages. begin sets the
 * origin and clock, look feeds observe, which opens and closes gaps, and finish clips the list to
 * the take and drops the clock, so later looks do nothing.
 */
#include "takes/TakeOutageWatch.h"

#include <algorithm>

void TakeOutageWatch::begin(uint32_t suitNumber, double originS, DataClock clock)
{
    m_suit = suitNumber;
    m_origin = originS;
    m_clock = std::move(clock);
    m_seen = false;
    m_open = false;
    m_outages.clear();
    if (!m_clock)
        return;
    double now = 0.0, newest = -1.0;
    m_clock(now, newest);
    // The data before the start tells how long the suit has been quiet already.
    m_seen = newest >= 0.0;
    m_lastData = newest;
}

void TakeOutageWatch::look()
{
    if (!m_clock)
        return;
    double now = 0.0, newest = -1.0;
    m_clock(now, newest);
    observe(now, newest);
}

void TakeOutageWatch::observe(double nowS, double newestDataS)
{
    // Only a newer stamp counts as data; a repeated one lets the quiet time grow.
    if (newestDataS >= 0.0 && (!m_seen || newestDataS > m_lastData)) {
        if (m_open)
            m_outages.push_back(TakeOutage{m_suit, m_openStart - m_origin, newestDataS - m_origin});
        m_open = false;
        m_seen = true;
        m_lastData = newestDataS;
        return;
    }
    // No data since the start counts from the start.
    const double quietSince = m_seen ? std::max(m_lastData, m_origin - kMinGapS) : m_origin;
    if (!m_open && nowS - quietSince >= kMinGapS) {
        m_open = true;
        m_openStart = quietSince;
    }
}

std::vector<TakeOutage> TakeOutageWatch::finish(double takeEndS)
{
    if (m_open)
        m_outages.push_back(TakeOutage{m_suit, m_openStart - m_origin, takeEndS});
    m_open = false;
    m_clock = nullptr;
    std::vector<TakeOutage> kept;
    for (TakeOutage o : m_outages) {
        o.startS = std::max(0.0, o.startS);
        o.endS = std::min(o.endS, takeEndS);
        if (o.startS < takeEndS && o.endS > o.startS)
            kept.push_back(o);
    }
    m_outages.clear();
    return kept;
}
