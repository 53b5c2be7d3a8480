// The worker thread the clocks run on: a stop ends its sleep at once, wake() ends one sleep and the
// body goes on, start() while it runs starts nothing more, and it starts again after a stop.
#include "core/WakeableThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

TEST(WakeableThread, StopEndsALongSleepAndWakeEndsOneSleep)
{
    WakeableThread thread;
    EXPECT_FALSE(thread.running());
    thread.stop();  // nothing runs: nothing to do

    std::atomic<int> rounds{0};
    std::atomic<int> bodies{0};
    std::promise<void> asleep;
    std::promise<void> woken;
    bool lastSleep = true;
    thread.start([&] {
        ++bodies;
        while (true) {
            ++rounds;
            if (rounds == 1)
                asleep.set_value();
            if (rounds == 2)
                woken.set_value();
            if (!thread.sleepFor(3600.0)) {
                lastSleep = false;
                return;
            }
        }
    });
    EXPECT_TRUE(thread.running());
    thread.start([&] { ++bodies; });  // already running: ignored
    asleep.get_future().wait();
    // wake() may come before the sleep begins, so it is repeated until the second round is seen.
    std::future<void> second = woken.get_future();
    while (second.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        thread.wake();
    thread.stop();  // ends the hour's sleep
    EXPECT_FALSE(thread.running());
    EXPECT_FALSE(lastSleep);
    EXPECT_GE(rounds.load(), 2);
    EXPECT_EQ(bodies.load(), 1);

    // Again after the stop: sleepUntil a time long past returns at once while not stopping.
    std::promise<bool> past;
    thread.start([&] { past.set_value(thread.sleepUntil(std::chrono::steady_clock::now() - std::chrono::hours(1))); });
    EXPECT_TRUE(past.get_future().get());
    thread.stop();
    EXPECT_FALSE(thread.running());
}

// A body with nothing to do sleeps until woken; a wake that comes before the sleep is not lost.
TEST(WakeableThread, ASleepWithoutEndLastsUntilAWake)
{
    WakeableThread thread;
    std::promise<bool> firstSleep;
    std::promise<bool> secondSleep;
    thread.wake();  // before the body runs: kept for its first sleep
    thread.start([&] {
        firstSleep.set_value(thread.sleepFor(-1.0));
        secondSleep.set_value(thread.sleepFor(-1.0));
    });
    EXPECT_TRUE(firstSleep.get_future().get());
    std::future<bool> second = secondSleep.get_future();
    thread.wake();
    EXPECT_TRUE(second.get());
    thread.stop();
}
