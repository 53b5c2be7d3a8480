/*
 * Checks the one shared context: creation on first use, the empty registry, per-suit solve
 * statistics and the property bag. instance() makes the context on demand and the fixture's
 * TearDown releases it, so no test inherits another's state. The property tests write the ini file
 * before their first instance() call, so the stored content is already there when the context is
 * made.
 */
#include "SettingsFixture.h"

#include "core/GlobalContext.h"

#include <QDateTime>
#include <QFileInfo>

#include <thread>
#include <vector>

namespace {

class GlobalContextTest : public SettingsFixture
{
protected:
    void TearDown() override
    {
        // The context goes before the fixture's own teardown; left alive, it would carry counters
        // and properties into the next test. A test may have released it already, which release()
        // allows.
        GlobalContext::release();
        SettingsFixture::TearDown();
    }
};

TEST_F(GlobalContextTest, CreatedOnFirstUseAndStartedOnce)
{
    // Has to precede instance(): existingInstance() only looks and must not create a context.
    EXPECT_EQ(GlobalContext::existingInstance(), nullptr);
    GlobalContext* a = GlobalContext::instance();
    GlobalContext* b = GlobalContext::instance();
    EXPECT_EQ(a, b);
    EXPECT_TRUE(a->getTimerMainThread()->isRunning());
    EXPECT_EQ(a->getTimerMainThread()->getDefaultTimerId(), 1100);
    timerMainThread* timer = a->getTimerMainThread();
    GlobalContext::release();
    EXPECT_EQ(GlobalContext::existingInstance(), nullptr);
    (void)timer;  // destroyed with the context after its thread was joined
}

TEST_F(GlobalContextTest, RegistryStartsEmpty)
{
    GlobalContext* c = GlobalContext::instance();
    EXPECT_EQ(c->getMotionSimple(), nullptr);
    EXPECT_EQ(c->getMainView(), nullptr);
    EXPECT_EQ(c->getUdpSocket(), nullptr);
    EXPECT_EQ(c->getOpenvrTracker(), nullptr);
    EXPECT_EQ(c->getDebugOutputLog(), nullptr);
    EXPECT_EQ(c->getStatusBar(), nullptr);
    EXPECT_EQ(c->getCaptureMode(), 0);
    EXPECT_EQ(c->getLanguage(), 0);
    EXPECT_FLOAT_EQ(c->getSolveRateHz(), 100.0f);
    EXPECT_EQ(c->get3DRefreshRate(), 0);
    c->set3DRefreshRate(60);
    EXPECT_EQ(c->get3DRefreshRate(), 60);
}

TEST_F(GlobalContextTest, StatisticsReportTheSmallestSuitNumber)
{
    GlobalContext* c = GlobalContext::instance();
    EXPECT_EQ(c->getSolveTimeMs(), 0.0f);
    EXPECT_EQ(c->getTotalFrameCount(), 0);
    EXPECT_EQ(c->getTimeoutFrameCount(), 0);

    // The pose step's rule: more than 10.0 ms is over budget, exactly 10.0 is within.
    auto report = [c](uint32_t key, float ms) {
        c->setSolveTimeMs(key, ms);
        if (ms > 10.0f)
            c->addTimeoutFrame(key);
        else
            c->addTotalFrame(key);
    };
    // Suit 3 ends with two frames in budget (10.0 and 4.5) and one over (10.001), suit 7 with one
    // of each (2.0 and 12.0). The getters without a key answer for suit 3, the smallest number,
    // although suit 7 reported first.
    report(7, 2.0f);
    report(3, 10.0f);
    report(3, 10.001f);
    report(7, 12.0f);
    report(3, 4.5f);
    EXPECT_FLOAT_EQ(c->getSolveTimeMs(), 4.5f);
    EXPECT_EQ(c->getTotalFrameCount(), 2);
    EXPECT_EQ(c->getTimeoutFrameCount(), 1);
    const auto totals = c->getTotalFrameMap();
    EXPECT_EQ(totals.value(7), 1);
    EXPECT_EQ(totals.value(3), 2);
    EXPECT_EQ(c->getTimeoutFrameMap().value(7), 1);
    EXPECT_FLOAT_EQ(c->getSolveTimeMap().value(7), 12.0f);
    // Unsigned keys: 0x80000000 sorts after 3.
    report(0x80000000u, 1.0f);
    // Compared as signed, 0x80000000 would be the smallest key and this would read 1.0.
    EXPECT_FLOAT_EQ(c->getSolveTimeMs(), 4.5f);
}

TEST_F(GlobalContextTest, StatisticsFromManyThreads)
{
    GlobalContext* c = GlobalContext::instance();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([c, t] {
            // Each thread counts under its own key but all share the maps, and each reads a whole
            // map while the others write. A lost increment would leave a count below 1000.
            for (int i = 0; i < 1000; ++i) {
                c->setSolveTimeMs(uint32_t(t), float(i));
                c->addTotalFrame(uint32_t(t));
                (void)c->getTotalFrameMap();
            }
        });
    for (auto& th : threads)
        th.join();
    for (uint32_t t = 0; t < 4; ++t)
        EXPECT_EQ(c->getTotalFrameMap().value(t), 1000);
}

TEST_F(GlobalContextTest, PropertyBagDefaultsAndFileUnchanged)
{
    writeIni("[Other]\nkey=1\n");
    // The time is compared too, since a rewrite with the same bytes would pass the content check.
    const QDateTime before = QFileInfo(iniPath).lastModified();
    GlobalContext* c = GlobalContext::instance();
    EXPECT_EQ(c->property("NetUDP/isBrodcast"), QVariant(true));
    EXPECT_EQ(c->property("NetUDP/brodcastPort"), QVariant(5001));
    EXPECT_EQ(c->property("ActorConfig/WaitTime"), QVariant(3));
    EXPECT_FALSE(c->property("Never/Set").isValid());
    // QObject::setProperty returns false for a dynamic property even though it stores the value,
    // so a false return passes if 5 reads back.
    EXPECT_TRUE(c->setProperty("ActorConfig/WaitTime", 5) || c->property("ActorConfig/WaitTime") == QVariant(5));
    EXPECT_EQ(c->property("ActorConfig/WaitTime"), QVariant(5));
    // Released before the file is read, so that a write made during destruction would be noticed
    // as well.
    GlobalContext::release();
    EXPECT_EQ(readIni(), QByteArray("[Other]\nkey=1\n"));
    EXPECT_EQ(QFileInfo(iniPath).lastModified(), before);
}

TEST_F(GlobalContextTest, PropertyBagReadsStoredValues)
{
    writeIni("[NetUDP]\nisBrodcast=false\nbrodcastPort=6000\n[ActorConfig]\nWaitTime=7\n");
    GlobalContext* c = GlobalContext::instance();
    EXPECT_EQ(c->property("NetUDP/isBrodcast"), QVariant(false));
    EXPECT_EQ(c->property("NetUDP/brodcastPort"), QVariant(6000));
    EXPECT_EQ(c->property("ActorConfig/WaitTime"), QVariant(7));
}

TEST_F(GlobalContextTest, ReleaseWithoutInstanceIsHarmless)
{
    GlobalContext::release();
    GlobalContext::release();
    EXPECT_EQ(GlobalContext::existingInstance(), nullptr);
}

}  // namespace
