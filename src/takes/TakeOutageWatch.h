#pragma once
// Watches one recorded suit for outages: stretches in which no data came (a router or suit that
// stopped sending), during which the pose step keeps recording the last pose. The recorder looks
// once per drain round; an outage begins at the last data that came before the gap and ends at
// the newest data of the round in which data came again (so its end is known to within one round).
// A gap shorter than kMinGapS is not an outage (lost frames are counted elsewhere).
//
// Times: `nowS` and the data stamps are on the suit's channel clock; the outages come back in
// seconds of the take (from its time origin), as its frames' times.
// One object per take; used by one thread (the recorder's).

#include "takes/TakeRecords.h"

#include <cstdint>
#include <functional>
#include <vector>

class TakeOutageWatch
{
public:
    static constexpr double kMinGapS = 0.25;

    /// The channel clock now and the stamp of the newest data the suit gave on it (negative: none
    /// yet); called on the recorder thread, so both must be safe to read from there.
    using DataClock = std::function<void(double& nowS, double& newestDataS)>;

    void begin(uint32_t suitNumber, double originS, DataClock clock);
    bool active() const { return static_cast<bool>(m_clock); }
    /// One look at the suit's data (each drain round).
    void look();
    /// Same, with the values given (the clock's answer).
    void observe(double nowS, double newestDataS);
    /// Ends the watch: an outage still running ends at `takeEndS` (take time). Every outage is
    /// clipped to 0 .. takeEndS; those wholly after the end are dropped.
    std::vector<TakeOutage> finish(double takeEndS);

private:
    uint32_t m_suit = 0;
    double m_origin = 0.0;
    DataClock m_clock;
    bool m_seen = false;      // m_lastData holds a data stamp
    double m_lastData = 0.0;
    bool m_open = false;      // an outage runs since m_openStart (channel clock)
    double m_openStart = 0.0;
    std::vector<TakeOutage> m_outages;
};
