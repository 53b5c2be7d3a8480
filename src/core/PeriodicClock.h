#pragma once
// The one time base of the program's periodic work, and the clock that paces it.
//
// monotonicSeconds(): seconds on the steady clock (its origin is unspecified, typically system
// start). Every instant a frame carries from where it is made (a solved step, a replayed frame) to
// where it is sent or stored is on this clock, so instants made on different threads compare.
//
// PeriodicClock: ticks on a fixed grid of instants k * period of an injectable monotonic clock (or
// origin + k * period once startAfter has set an origin). It
// says when the next tick is due and, once it is, the tick's instant and how late it is. A clock
// that falls behind (a busy machine) delivers the ticks it missed one by one, each with its own
// instant, as long as they are at most catchUpS late; a tick later than that (a stall) is given up
// together with every tick before the newest one due, which comes next: after a stall the work
// goes on from the present instead of bursting through old ticks. Not thread-safe: one owner.

#include <cstdint>
#include <functional>

double monotonicSeconds();

class PeriodicClock
{
public:
    using Source = std::function<double()>;  // seconds, never going back

    struct Tick
    {
        std::int64_t index = 0;  // the instant is origin + index * period
        double dueS = 0.0;
        double lateS = 0.0;      // how long after its instant the tick was taken
    };

    // source empty: monotonicSeconds.
    PeriodicClock(double periodS, double catchUpS, Source source = Source());

    double nowS() const { return m_source ? m_source() : monotonicSeconds(); }
    double periodS() const { return m_periodS; }
    // A new period: the grid starts again with the first instant not before now.
    void setPeriod(double periodS);
    // Forgets the ticks so far: the next is the first instant of the grid not before nowS().
    void restart();
    // The grid becomes originS + k * period; its first tick is the one a period after originS.
    void startAfter(double originS);

    // The tick due at nowS (the oldest not yet taken; after a stall the newest), without taking
    // it; false while none is due.
    bool peek(double nowS, Tick& tick);
    // Takes the tick peek gave (the next one is a period later).
    void advance() { ++m_next; }
    // peek and advance.
    bool next(double nowS, Tick& tick);
    // Seconds from nowS until the next tick is due (0 when one is due).
    double secondsUntilDue(double nowS);
    // Ticks given up after stalls so far.
    std::int64_t skipped() const { return m_skipped; }

private:
    void startAt(double nowS);

    double m_periodS;
    double m_catchUpS;
    double m_originS = 0.0;
    Source m_source;
    bool m_started = false;
    std::int64_t m_next = 0;
    std::int64_t m_skipped = 0;
};
