#include "core/timerMainThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A multi-timer on a hand-driven clock; each pass is run by the test.
class FakeClockTimer : public ::testing::Test
{
protected:
    double nowMs = 0.0;
    timerMainThread timer{[this] { return nowMs; }};
    std::vector<std::pair<double, int>> fired;  // (time, id)

    void SetUp() override
    {
        QObject::connect(&timer, &timerMainThread::arrival, [this](int id) { fired.emplace_back(nowMs, id); });
    }
    // One pass at each whole millisecond up to and including endMs.
    void runUntil(double endMs)
    {
        while (nowMs < endMs) {
            nowMs += 1.0;
            timer.runPass();
        }
    }
    std::vector<double> timesOf(int id) const
    {
        std::vector<double> t;
        for (const auto& f : fired)
            if (f.second == id)
                t.push_back(f.first);
        return t;
    }
};

TEST_F(FakeClockTimer, IdsStartAt1100AndFailedAddsUseNoId)
{
    EXPECT_EQ(timer.getDefaultTimerId(), 1100);
    EXPECT_EQ(timer.addTimer(0.0), -1);
    EXPECT_EQ(timer.addTimer(-5.0), -1);
    EXPECT_EQ(timer.addTimer(5.0), 1101);
    EXPECT_EQ(timer.addTimer(7.0), 1102);
    timer.runPass();
    EXPECT_EQ(timer.activeTimerIds(), (std::vector<int>{1100, 1101, 1102}));
}

// A receiver that disconnected may still be entered by an emission already under way; the wait
// returns only once that emission is over, and at once inside a handler.
TEST_F(FakeClockTimer, WaitForEmissionReturnsOnlyAfterTheHandlerDid)
{
    std::atomic<bool> entered{false}, release{false}, waited{false}, nestedReturned{false};
    QObject::connect(&timer, &timerMainThread::arrival, [&](int) {
        timer.waitForEmission();  // inside a handler: no wait
        nestedReturned = true;
        entered = true;
        while (!release)
            std::this_thread::yield();
    });
    timer.waitForEmission();  // idle: returns at once
    timer.runPass();          // the default entry takes part from the next pass on
    nowMs = 10.0;
    std::thread pass([&] { timer.runPass(); });
    while (!entered)
        std::this_thread::yield();
    std::thread waiter([&] {
        timer.waitForEmission();
        waited = true;
    });
    for (int i = 0; i < 2000; ++i)
        std::this_thread::yield();
    EXPECT_FALSE(waited.load());
    release = true;
    pass.join();
    waiter.join();
    EXPECT_TRUE(waited.load());
    EXPECT_TRUE(nestedReturned.load());
}

TEST_F(FakeClockTimer, DefaultEntryFiresEveryTenMsAndFirst)
{
    const int other = timer.addTimer(10.0);
    runUntil(100.0);
    std::vector<double> expected;
    for (int k = 1; k <= 10; ++k)
        expected.push_back(10.0 * k);
    EXPECT_EQ(timesOf(1100), expected);
    EXPECT_EQ(timesOf(other), expected);
    ASSERT_GE(fired.size(), 2u);
    EXPECT_EQ(fired[0].second, 1100);  // both due in the same pass: the default one is reported first
    EXPECT_EQ(fired[1].second, other);
}

TEST_F(FakeClockTimer, StallIsCaughtUpOnePeriodPerPass)
{
    runUntil(10.0);
    nowMs = 34.0;  // the thread stalls for about 25 ms
    runUntil(41.0);
    EXPECT_EQ(timesOf(1100), (std::vector<double>{10, 35, 36, 40}));
    // Never two arrivals of one entry in the same pass.
    for (size_t i = 1; i < fired.size(); ++i)
        EXPECT_NE(fired[i].first, fired[i - 1].first);
}

// Past the catch-up bound the entry goes on from its newest period, on its grid, without a burst.
TEST_F(FakeClockTimer, AStallPastTheBoundGoesOnFromTheNewestPeriod)
{
    runUntil(10.0);
    nowMs = 260.0;  // the thread stalls for a quarter of a second
    runUntil(281.0);
    EXPECT_EQ(timesOf(1100), (std::vector<double>{10, 261, 270, 280}));
}

TEST_F(FakeClockTimer, LifetimeEndsTheEntry)
{
    const int id = timer.addTimer(10.0, 1, 35);
    runUntil(50.0);
    EXPECT_EQ(timesOf(id), (std::vector<double>{10, 20, 30}));
    EXPECT_EQ(timer.activeTimerIds(), (std::vector<int>{1100}));
}

TEST_F(FakeClockTimer, DisabledEntryNeitherFiresNorExpires)
{
    const int id = timer.addTimer(5.0, 0, 20);
    runUntil(60.0);
    EXPECT_TRUE(timesOf(id).empty());
    EXPECT_EQ(timer.activeTimerIds(), (std::vector<int>{1100, id}));
}

TEST_F(FakeClockTimer, RemovedEntryFiresNoMore)
{
    const int id = timer.addTimer(2.0);
    runUntil(4.0);
    EXPECT_EQ(timesOf(id), (std::vector<double>{2, 4}));
    timer.removeTimer(id);
    timer.removeTimer(4242);  // never issued: ignored
    runUntil(10.0);
    EXPECT_EQ(timesOf(id), (std::vector<double>{2, 4}));
    EXPECT_EQ(timer.activeTimerIds(), (std::vector<int>{1100}));
}

TEST_F(FakeClockTimer, AddThenRemoveBeforeMergeLeavesNothing)
{
    const int id = timer.addTimer(1.0);
    timer.removeTimer(id);
    runUntil(5.0);
    EXPECT_TRUE(timesOf(id).empty());
    EXPECT_EQ(timer.activeTimerIds(), (std::vector<int>{1100}));
}

TEST_F(FakeClockTimer, HandlerMayAddAndRemoveEntries)
{
    int added = -1;
    QObject::connect(&timer, &timerMainThread::arrival, [&](int id) {
        if (id == 1100 && added < 0)
            added = timer.addTimer(3.0);
        else if (id == added)
            timer.removeTimer(added);
    });
    runUntil(30.0);
    ASSERT_GT(added, 0);
    // Added at 10, first due at 13; removed from its own handler, it fires once.
    EXPECT_EQ(timesOf(added), (std::vector<double>{13}));
}

TEST_F(FakeClockTimer, NewEntryFirstFiresOnePeriodAfterItsAdd)
{
    runUntil(3.0);
    const int id = timer.addTimer(4.0);  // at 3
    runUntil(12.0);
    EXPECT_EQ(timesOf(id), (std::vector<double>{7, 11}));
}

// A handler connected directly reads the instant its period was due, also for periods caught up
// late and after a stall; outside an emission there is none.
TEST_F(FakeClockTimer, HandlersReadTheDueInstantOfTheirPeriod)
{
    std::vector<std::pair<double, double>> due;  // (due instant ms, lateness ms) of the default entry
    QObject::connect(&timer, &timerMainThread::arrival, [&](int id) {
        const timerMainThread::Emission* e = timerMainThread::currentEmission();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->timer, &timer);
        EXPECT_EQ(e->id, id);
        EXPECT_DOUBLE_EQ(timer.nowS(), nowMs / 1000.0);
        if (id == 1100)
            due.emplace_back(e->dueS * 1000.0, e->lateS * 1000.0);
    });
    EXPECT_EQ(timerMainThread::currentEmission(), nullptr);
    runUntil(20.0);
    nowMs = 64.0;  // stalled 44 ms: caught up one period a pass, each with its own instant
    runUntil(70.0);
    nowMs = 300.0;  // stalled past the bound: the newest instant, then on the grid
    runUntil(311.0);
    EXPECT_EQ(timerMainThread::currentEmission(), nullptr);
    const std::vector<std::pair<double, double>> expected = {
        {10, 0}, {20, 0}, {30, 35}, {40, 26}, {50, 17}, {60, 8}, {70, 0}, {300, 1}, {310, 0}};
    ASSERT_EQ(due.size(), expected.size());
    for (std::size_t i = 0; i < due.size(); ++i) {
        EXPECT_NEAR(due[i].first, expected[i].first, 1e-9) << i;
        EXPECT_NEAR(due[i].second, expected[i].second, 1e-9) << i;
    }
}

TEST(TimerMainThread, RealThreadStartsAndStopsCleanly)
{
    timerMainThread timer;
    std::atomic<int> arrivals{0};
    QObject::connect(&timer, &timerMainThread::arrival, &timer, [&](int) { ++arrivals; }, Qt::DirectConnection);
    timer.start();
    // Registration from several threads while the loop runs.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&timer] {
            for (int i = 0; i < 200; ++i) {
                const int id = timer.addTimer(1.0 + i % 3);
                if (i % 2)
                    timer.removeTimer(id);
            }
        });
    for (std::thread& th : threads)
        th.join();
    timer.stopThread();
    EXPECT_TRUE(timer.isFinished());
    EXPECT_TRUE(timer.isStopped());
}

// The running thread wakes for due entries only: with none that can fire (none at all, or one
// disabled) it sleeps until an entry is added, and with a 10 ms entry it passes about once per
// arrival, not every millisecond. A stop wakes it.
TEST(TimerMainThread, RealThreadSleepsUntilAnEntryIsDue)
{
    timerMainThread timer;
    timer.removeTimer(timer.getDefaultTimerId());
    timer.addTimer(1.0, 0);  // disabled
    std::atomic<int> arrivals{0};
    QObject::connect(&timer, &timerMainThread::arrival, &timer, [&](int) { ++arrivals; }, Qt::DirectConnection);
    timer.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_LE(timer.passCount(), 3u) << "passes with no entry that can fire";
    EXPECT_EQ(arrivals.load(), 0);

    const std::uint64_t idlePasses = timer.passCount();
    timer.addTimer(10.0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (arrivals.load() < 20 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int fired = arrivals.load();
    const std::uint64_t passes = timer.passCount() - idlePasses;
    ASSERT_GE(fired, 20) << "the entry added to the sleeping thread fires";
    EXPECT_LE(passes, std::uint64_t(2 * fired + 4)) << "passes for " << fired << " arrivals";

    timer.stopThread();
    EXPECT_TRUE(timer.isFinished());
}

TEST(TimerMainThread, DestructorStopsARunningThread)
{
    auto* timer = new timerMainThread();
    timer->start();
    delete timer;  // must join, not crash
    SUCCEED();
}

TEST(TimerMainThread, StopWithoutStartReturns)
{
    timerMainThread timer;
    timer.stopThread();
    EXPECT_TRUE(timer.isStopped());
}

}  // namespace
