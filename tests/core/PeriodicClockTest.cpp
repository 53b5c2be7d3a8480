// The periodic clock on an injected clock: ticks on the grid of its period, each with its instant
// and lateness, the missed ones caught up one by one within the bound, and after a stall the newest
// instant next instead of a burst.
#include "core/PeriodicClock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Taken
{
    std::vector<PeriodicClock::Tick> ticks;
};

// Takes every tick due at now.
Taken takeAll(PeriodicClock& clock, double now)
{
    Taken out;
    PeriodicClock::Tick tick;
    while (clock.next(now, tick))
        out.ticks.push_back(tick);
    return out;
}

}  // namespace

TEST(PeriodicClock, TicksOnTheGridOfItsPeriodFromTheFirstInstantNotBeforeNow)
{
    double now = 5.0037;
    PeriodicClock clock(0.01, 0.1, [&] { return now; });
    EXPECT_NEAR(clock.secondsUntilDue(now), 0.0063, 1e-9);
    EXPECT_TRUE(takeAll(clock, now).ticks.empty());
    for (int k = 0; k < 300; ++k) {
        now = 5.01 + 0.01 * k + 0.0002;  // woken 0.2 ms after every instant
        const Taken t = takeAll(clock, now);
        ASSERT_EQ(t.ticks.size(), 1u) << k;
        EXPECT_EQ(t.ticks[0].index, 501 + k);
        EXPECT_NEAR(t.ticks[0].dueS, 5.01 + 0.01 * k, 1e-9);
        EXPECT_NEAR(t.ticks[0].lateS, 0.0002, 1e-9);
    }
    EXPECT_EQ(clock.skipped(), 0);
}

// How a late wake-up is caught up, by lateness: within the bound every missed tick in order, each
// with its own instant; past it, only the newest instant.
TEST(PeriodicClock, LateWakeUpsCatchUpWithinTheBoundAndJumpAfterAStall)
{
    struct Case
    {
        double lateS;
        std::size_t ticks;
        std::int64_t skipped;
    };
    const Case cases[] = {
        {0.0, 1, 0}, {0.035, 4, 0}, {0.095, 10, 0}, {0.105, 1, 10}, {1.2, 1, 120},
    };
    for (const Case& c : cases) {
        double now = 1.0;
        PeriodicClock clock(0.01, 0.1, [&] { return now; });
        ASSERT_EQ(takeAll(clock, now).ticks.size(), 1u);  // the instant 1.0 itself
        now = 1.01 + c.lateS;
        const Taken t = takeAll(clock, now);
        ASSERT_EQ(t.ticks.size(), c.ticks) << c.lateS;
        for (std::size_t i = 1; i < t.ticks.size(); ++i) {
            EXPECT_EQ(t.ticks[i].index, t.ticks[i - 1].index + 1);
            EXPECT_NEAR(t.ticks[i - 1].lateS - t.ticks[i].lateS, 0.01, 1e-9);
        }
        EXPECT_LT(t.ticks.back().lateS, 0.01 + 1e-9) << c.lateS;  // the newest instant last
        EXPECT_EQ(clock.skipped(), c.skipped) << c.lateS;
    }
}

// A tick peeked and not taken stays due (a consumer waiting for its frame), until it is a stall.
TEST(PeriodicClock, APeekedTickStaysDueUntilTakenOrGivenUp)
{
    double now = 2.0;
    PeriodicClock clock(1.0 / 60.0, 0.1, [&] { return now; });
    PeriodicClock::Tick tick;
    ASSERT_TRUE(clock.peek(now, tick));
    const std::int64_t first = tick.index;
    now += 0.05;
    ASSERT_TRUE(clock.peek(now, tick));
    EXPECT_EQ(tick.index, first);
    EXPECT_NEAR(tick.lateS, 0.05, 1e-9);
    now += 0.2;
    ASSERT_TRUE(clock.peek(now, tick));
    EXPECT_EQ(tick.index, first + 15);  // 2.25 s: the newest instant of the 1/60 s grid
    clock.advance();
    EXPECT_FALSE(clock.peek(now, tick));
    EXPECT_NEAR(clock.secondsUntilDue(now), double(first + 16) / 60.0 - now, 1e-9);
}

TEST(PeriodicClock, ANewPeriodStartsTheGridAgainAtNow)
{
    double now = 3.0;
    PeriodicClock clock(0.01, 0.5, [&] { return now; });
    takeAll(clock, now);
    now = 3.004;
    clock.setPeriod(1.0 / 30.0);
    EXPECT_NEAR(clock.secondsUntilDue(now), 91.0 / 30.0 - now, 1e-9);
    now = 3.2;
    clock.restart();
    const Taken t = takeAll(clock, now);
    ASSERT_EQ(t.ticks.size(), 1u);
    EXPECT_EQ(t.ticks[0].index, 96);
}

// A grid started after an origin: its first tick a period after it, stalls jumping on that grid.
TEST(PeriodicClock, AGridStartedAfterAnOriginKeepsItsPhase)
{
    PeriodicClock clock(0.004, 0.1);
    clock.startAfter(2.0013);
    EXPECT_NEAR(clock.secondsUntilDue(2.003), 0.0023, 1e-9);
    PeriodicClock::Tick tick;
    EXPECT_FALSE(clock.next(2.005, tick));
    ASSERT_TRUE(clock.next(2.0053, tick));
    EXPECT_EQ(tick.index, 1);
    EXPECT_NEAR(tick.dueS, 2.0053, 1e-12);
    ASSERT_TRUE(clock.next(2.5, tick));  // a stall: the newest instant on the same grid
    EXPECT_NEAR(tick.dueS, 2.0013 + 0.004 * 124, 1e-12);
    EXPECT_NEAR(tick.lateS, 2.5 - tick.dueS, 1e-12);
    EXPECT_EQ(clock.skipped(), 122);
}

TEST(PeriodicClock, MonotonicSecondsNeverGoBack)
{
    double previous = monotonicSeconds();
    for (int i = 0; i < 1000; ++i) {
        const double now = monotonicSeconds();
        ASSERT_GE(now, previous);
        previous = now;
    }
}
