// Discovery, router lists and the command queue against the simulated router, on a controlled
// clock: routers are listed with their reply's fields, commands reach the group's router byte for
// byte and in order, a channel change is read back, a silent router leaves the list but keeps its
// index.
#include "NetRig.h"

#include "devices/net/NetLog.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr std::uint32_t kSuitA = 0x140300;
// Must stay kSuitA + 1: twoSuits() gives only the first number and the simulator counts up from
// it, so this is the suit with router index 1.
constexpr std::uint32_t kSuitB = 0x140301;

SimConfig twoSuits()
{
    return SimConfig::suitsFrom(2, kSuitA, false, SimMotion::TPose);
}

}  // namespace

TEST(CardMonitor, RoutersAreListedWithTheReplyFields)
{
    NetRig rig(twoSuits());
    const double start = rig.nowMs;
    std::map<std::uint32_t, RemoteKD3440_TypeDef> routers;
    // A true result can come while only one router is known, so the size is checked as well. The
    // limit inside the loop is on the rig's clock, not real time.
    while (!rig.monitor.getSearchedRouters(routers) || routers.size() < 2) {
        ASSERT_LT(rig.nowMs - start, 1500.0) << "routers not listed within 1.5 s";
        rig.step();
    }
    // Checked before the subscript below, because operator[] on a map would insert an empty entry
    // for a missing suit.
    ASSERT_EQ(routers.count(kSuitB), 1u);
    const RemoteKD3440_TypeDef& g = routers[kSuitB];
    EXPECT_EQ(g.suitNumber, kSuitB);
    EXPECT_EQ(g.suitProperty, 0);
    EXPECT_EQ(g.cardIndex, rig.card);
    ASSERT_EQ(g.childs.size(), 1u);
    EXPECT_EQ(g.childs[0].ipv4, RouterSimulator::routerIp(1));
    EXPECT_EQ(g.childs[0].port, routerproto::CommandPort);
    EXPECT_EQ(g.childs[0].wifiChannel, 11u);
    EXPECT_EQ(g.childs[0].mac, RouterSimulator::routerMac(1));
    EXPECT_EQ(g.childs[0].version, 0x0203u);

    // Start values that differ from the -1 used elsewhere for "none", so an output left unwritten
    // shows up in the checks.
    int card = -7, router = -7;
    ASSERT_TRUE(rig.monitor.findRouterOfSuit(kSuitB, &card, &router));
    EXPECT_EQ(card, rig.card);
    RemoteKD3440_TypeDef info;
    EXPECT_TRUE(rig.monitor.getRouterInfo(card, router, &info));
    EXPECT_EQ(info.suitNumber, kSuitB);
    EXPECT_TRUE(rig.monitor.getRouterInfo(nullptr, card, router, &info));
    EXPECT_FALSE(rig.monitor.getRouterInfo(-1, router, &info));
    EXPECT_FALSE(rig.monitor.getRouterInfo(card, 99, &info));
    EXPECT_EQ(rig.monitor.getCardType(card), 6);
    EXPECT_EQ(rig.monitor.getCardType(5), -1);

    // The overload taking references must leave its outputs alone when the suit is unknown; the
    // caller's start values survive a failed search.
    int untouchedCard = -1, untouchedRouter = -1;
    EXPECT_FALSE(rig.monitor.findRouterOfSuit(0x999, untouchedCard, untouchedRouter));
    EXPECT_EQ(untouchedCard, -1);
    EXPECT_EQ(untouchedRouter, -1);

    // The suit objects exist as soon as their routers are known.
    bool found = false;
    MotionCaptureSuit* suit = rig.net.findSuit(kSuitA, &found);
    ASSERT_TRUE(found);
    ASSERT_NE(suit, nullptr);
    EXPECT_EQ(rig.net.getSuitList().size(), 2u);
    // found is still true from the search above, so the next check proves that a failed search
    // writes false rather than leaving the flag as it was.
    EXPECT_EQ(rig.net.findSuit(0x999, &found), nullptr);
    EXPECT_FALSE(found);
}

TEST(CardMonitor, CommandsReachTheGroupRouterByteForByteInOrder)
{
    NetRig rig(twoSuits());
    // The router has to be known before anything is sent, since a command for a suit without a
    // router is not queued.
    rig.steps(3);
    // Short, long and non-ASCII texts. The two characters of the last staname take six bytes in
    // UTF-8, so a length counted in characters would cut that command short.
    const std::vector<QString> texts = {
        QStringLiteral("{\"stacmd\":\"poweroff\"}"),
        QStringLiteral("{\"apcmd\":\"function -b short\"}"),
        QStringLiteral("{\"stacmd\":\"bodycali -start calikey 7 caliPreparePeriodMs 3000 caliProcessPeriodMs 1000 "
                       "caliTotalPeriodMs 9000 caliStartMs 51234 caliNowMs 51234\"}"),
        QString::fromUtf8("{\"staname\":\"左手\",\"stacmd\":\"poweroff\"}"),
    };
    // Sent back to back from the GUI thread's point of view: none is refused.
    for (const QString& t : texts)
        rig.monitor.sendJson(t, kSuitB, 255);
    rig.monitor.sendJson(QStringLiteral("{\"stacmd\":\"poweroff\"}"), 0x999, 255);  // unknown suit
    // Four, not five: the command for suit 0x999 has no router to go to and takes no place in the
    // queue. Nothing is sent until the next pass.
    EXPECT_EQ(rig.monitor.queuedCommands(rig.card), 4);
    // One pass empties the whole queue, so the log can be compared with the texts index by index.
    rig.step();
    const auto log = rig.sim->simulator().commandLog();
    ASSERT_EQ(log.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(log[i].text.toUtf8(), texts[i].toUtf8()) << i;
        EXPECT_EQ(log[i].suitNumber, kSuitB);
        EXPECT_EQ(log[i].target, 255);
        EXPECT_EQ(log[i].dstMac, RouterSimulator::routerMac(1));
        EXPECT_EQ(log[i].dstIp, RouterSimulator::routerIp(1));
        EXPECT_EQ(log[i].dstPort, routerproto::CommandPort);
    }
    EXPECT_EQ(rig.monitor.queuedCommands(rig.card), 0);
}

TEST(CardMonitor, FullQueueDropsTheOldestAndLongTextsAreRefused)
{
    NetRig rig(twoSuits());
    rig.steps(2);
    // The capacity is 64, so the numbers run from 0 to 66. Numbers 0, 1 and 2 are pushed out as
    // 64, 65 and 66 arrive.
    for (int i = 0; i < llnetcardmonitor::QueueCapacity + 3; ++i)
        rig.monitor.sendJson(QStringLiteral("{\"n\":%1}").arg(i), kSuitA, 255);
    EXPECT_EQ(rig.monitor.queuedCommands(rig.card), llnetcardmonitor::QueueCapacity);
    EXPECT_EQ(rig.monitor.droppedCommands(), 3u);
    bool traced = false;
    // The third and last drop concerns number 2. The log must quote the text of the command that
    // was lost, not of the one that displaced it.
    for (const QString& line : netLog().lines())
        traced = traced || line.contains(QStringLiteral("dropped the oldest command: {\"n\":2}"));
    EXPECT_TRUE(traced);

    // One character over the limit. The queue is full, so its length would stay the same even if
    // this text were accepted; it is the front and back checks below that prove the refusal, since
    // accepting it would have pushed out number 3.
    rig.monitor.sendJson(QString(static_cast<int>(routerproto::MaxCommandText) + 1, QLatin1Char('x')), kSuitA, 255);
    EXPECT_EQ(rig.monitor.queuedCommands(rig.card), llnetcardmonitor::QueueCapacity);
    rig.step();
    const auto log = rig.sim->simulator().commandLog();
    ASSERT_EQ(log.size(), static_cast<std::size_t>(llnetcardmonitor::QueueCapacity));
    EXPECT_EQ(log.front().text, QStringLiteral("{\"n\":3}"));
    EXPECT_EQ(log.back().text, QStringLiteral("{\"n\":66}"));
}

TEST(CardMonitor, ChannelChangeIsReadBackWithinTwoSeconds)
{
    NetRig rig(twoSuits());
    rig.steps(5);
    rig.monitor.sendJson(QStringLiteral("{\"apcmd\":\"channel -c 6\"}"), kSuitA, 255);
    const double sent = rig.nowMs;
    // The loop watches the monitor's own record, which still holds the old channel after the
    // command is queued. Discovery runs a second apart, so two seconds leave room for the round
    // that brings the new value.
    for (;;) {
        rig.step();
        int card = -1, router = -1;
        RemoteKD3440_TypeDef info;
        ASSERT_TRUE(rig.monitor.findRouterOfSuit(kSuitA, &card, &router));
        ASSERT_TRUE(rig.monitor.getRouterInfo(card, router, &info));
        if (info.childs.at(0).wifiChannel == 6u)
            break;
        ASSERT_LT(rig.nowMs - sent, 2000.0) << "channel not read back within 2 s";
    }
    EXPECT_EQ(rig.sim->simulator().channelOf(kSuitA), 6);
    // The other router keeps its starting channel, which shows that the command reached the
    // addressed group alone.
    EXPECT_EQ(rig.sim->simulator().channelOf(kSuitB), 11);
}

TEST(CardMonitor, SilentRouterLeavesTheListAndKeepsItsIndex)
{
    NetRig rig(twoSuits());
    rig.steps(20);
    int cardBefore = -1, routerBefore = -1;
    ASSERT_TRUE(rig.monitor.findRouterOfSuit(kSuitA, &cardBefore, &routerBefore));
    rig.sim->simulator().setSilent(kSuitA, true);
    const double silentFrom = rig.nowMs;
    std::map<std::uint32_t, RemoteKD3440_TypeDef> routers;
    for (;;) {
        rig.step();
        // The same map is passed on each turn, so the call has to take out groups that have left.
        // If it only added entries, kSuitA would stay and the loop would run into its limit.
        rig.monitor.getSearchedRouters(routers);
        if (routers.count(kSuitA) == 0)
            break;
        ASSERT_LT(rig.nowMs - silentFrom, 4100.0) << "silent router still listed";
    }
    // Gone after its last announce has aged 3 s.
    EXPECT_GE(rig.nowMs - silentFrom, 2000.0);
    EXPECT_EQ(routers.count(kSuitB), 1u);
    int card = -1, router = -1;
    // Looking up by suit still finds a lost group, unlike the list. Callers may therefore keep a
    // stored router index while the router is away, and read the lost flag to learn its state.
    ASSERT_TRUE(rig.monitor.findRouterOfSuit(kSuitA, &card, &router));
    EXPECT_EQ(card, cardBefore);
    EXPECT_EQ(router, routerBefore);
    RemoteKD3440_TypeDef info;
    ASSERT_TRUE(rig.monitor.getRouterInfo(card, router, &info));
    EXPECT_TRUE(info.lost);

    // Back again: same index, listed again.
    rig.sim->simulator().setSilent(kSuitA, false);
    // 110 steps are 1100 ms, longer than the one second between discoveries, so at least one
    // request falls in this span and is answered.
    rig.steps(110);
    ASSERT_TRUE(rig.monitor.getSearchedRouters(routers));
    EXPECT_EQ(routers.count(kSuitA), 1u);
    ASSERT_TRUE(rig.monitor.findRouterOfSuit(kSuitA, &card, &router));
    EXPECT_EQ(router, routerBefore);
}

// Between its duties the monitor's thread sleeps: until the next discovery (a second after the
// last), and no longer than until a silent router's group is due to count as lost.
TEST(CardMonitor, SleepsUntilItsNextDuty)
{
    NetRig rig(twoSuits());
    // Taken before the first step because that step's pass runs at this time and sends the first
    // discovery; the next one is due 1000 ms later.
    const double firstPass = rig.nowMs;
    rig.steps(20);
    // A step runs its pass and then advances the clock by 10 ms, so the last pass lies 10 ms back.
    // After 20 steps it ran at firstPass + 190, which leaves 810 ms.
    const double lastPass = rig.nowMs - 10.0;
    EXPECT_DOUBLE_EQ(rig.monitor.msUntilNextDuty(lastPass), firstPass + 1000.0 - lastPass);
    // The duty was due 4000 ms earlier. The result is held at 1 ms instead of going to zero or
    // below.
    EXPECT_DOUBLE_EQ(rig.monitor.msUntilNextDuty(firstPass + 5000.0), 1.0) << "overdue: at once";

    rig.sim->simulator().setSilent(kSuitA, true);
    double sleepBefore = -1.0;
    for (;;) {
        rig.step();
        const double passMs = rig.nowMs - 10.0;
        int card = -1, router = -1;
        RemoteKD3440_TypeDef info;
        ASSERT_TRUE(rig.monitor.findRouterOfSuit(kSuitA, &card, &router));
        ASSERT_TRUE(rig.monitor.getRouterInfo(card, router, &info));
        // Leaves before sleepBefore is updated, so that it keeps the value from the last pass at
        // which the group still counted as present.
        if (info.lost)
            break;
        ASSERT_LT(passMs - firstPass, 6000.0) << "silent router never lost";
        sleepBefore = rig.monitor.msUntilNextDuty(passMs);
        EXPECT_GE(sleepBefore, 1.0);
        EXPECT_LE(sleepBefore, 1000.0);
    }
    // Passes are 10 ms apart and the loss showed at the next one, so a sleep above 10 ms here
    // would have carried the thread past the moment of loss.
    EXPECT_LE(sleepBefore, 10.0) << "the pass before the loss slept no longer than until it";
}

TEST(CardMonitor, AdapterFileNamingNoAdapterOrBrokenLeavesCardsAlone)
{
    QTemporaryDir dir;
    llnetcardmonitor monitor;
    monitor.setAdapterConfigPath(dir.filePath(QStringLiteral("netcardconfig.json")));
    EXPECT_TRUE(monitor.loadAdapterConfig());  // missing: no card, logged
    EXPECT_EQ(monitor.cardCount(), 0);
    QFile f(dir.filePath(QStringLiteral("netcardconfig.json")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"adapters\": [");
    // Closing flushes the buffered text to disk; the monitor reads the file through its own
    // handle.
    f.close();
    // A file that is there but cannot be parsed is a failure, whereas a missing file above is an
    // accepted state that returns true.
    EXPECT_FALSE(monitor.loadAdapterConfig());
    EXPECT_EQ(monitor.cardCount(), 0);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("{\"adapters\": [{\"name\": \"kino-no-such-adapter0\"}]}");
    f.close();
    // An adapter that cannot open stays listed, closed; the program runs on.
    EXPECT_TRUE(monitor.loadAdapterConfig());
    ASSERT_EQ(monitor.cardCount(), 1);
    EXPECT_FALSE(monitor.isCardOpen(0));
    EXPECT_EQ(monitor.getCardName(0), QStringLiteral("kino-no-such-adapter0"));
    // The closed card counts in cardCount() but gives no source to read from, so a card index must
    // not be taken as a position in this list.
    EXPECT_TRUE(monitor.openSources().empty());
}
