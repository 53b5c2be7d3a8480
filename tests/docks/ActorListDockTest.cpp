// The actor list dock driven as the operator drives it: discovery ticks, connecting routers,
// selecting rows, the context menu's entries, router commands, colours and plot requests.
#include "ListRig.h"

#include "actor/ActorItem.h"
#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "actor/ActorSepMgr.h"
#include "actor/PoseFrameSink.h"
#include "core/ConfigReadWrite.h"
#include "core/GlobalContext.h"
#include "core/timerMainThread.h"
#include "core/tables/ActorColors.h"
#include "devices/net/SuitConfigRecord.h"
#include "docks/actorColorSelectDialog.h"
#include "docks/miniavata.h"
#include "widgets/ModalRunner.h"
#include "widgets/deviceinfowidget.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QInputDialog>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>

// Each call of onUpdateSearchedKD3440 is one discovery tick. New routers are all listed in a
// single tick, while lost ones leave one per tick, so the two lost here need two calls.
TEST(ActorList, DiscoveredRoutersAreListedAndLostOnesGoOnePerTickKeepingExpansion)
{
    ListRig rig;
    rig.addRouter(0x1403);
    rig.addRouter(0x1404);
    rig.addRouter(0x1405);
    rig.dock.onUpdateSearchedKD3440();
    // The number in a row's text is the suit number times 256 plus 62, in hex and padded to eight
    // digits: 0x1403 gives 0x14033E, shown as 0014033E.
    EXPECT_EQ(rig.topLevelNames(), (QStringList{"未连接设备 SN-0014033E", "未连接设备 SN-0014043E",
                                                "未连接设备 SN-0014053E"}));
    rig.dock.onUpdateSearchedKD3440();
    EXPECT_EQ(rig.dock.model()->rowCount(), 3);

    // The connect slot works on the current row, so the selection has to come first.
    rig.select(rig.topLevel(2));
    rig.dock.onConnectNewFindSuit();  // 0x1405 becomes a live suit
    // Everything is closed first so that just the suit row and its row 6 are open afterwards. Row
    // 10 stays closed and shows later that the expansion was kept row by row and not simply set
    // for the whole tree.
    rig.dock.view()->collapseAll();
    // The index is fetched again because connecting changes the rows, and a plain QModelIndex must
    // not be kept across such a change.
    const QModelIndex suitRow = rig.topLevel(2);
    rig.dock.view()->expand(suitRow);
    rig.dock.view()->expand(rig.dock.model()->index(6, 0, suitRow));

    rig.routers.erase(0x1403);
    rig.routers.erase(0x1404);
    rig.dock.onUpdateSearchedKD3440();
    // One of the two lost routers is gone after this tick: three rows become two.
    EXPECT_EQ(rig.dock.model()->rowCount(), 2);
    rig.dock.onUpdateSearchedKD3440();
    EXPECT_EQ(rig.topLevelNames(), (QStringList{"Actor SN-0014053E"}));
    EXPECT_TRUE(rig.dock.view()->isExpanded(rig.topLevel(0)));
    // The suit has moved from row 2 to row 0, so the indices are built anew. Its open state must
    // have moved along with it.
    EXPECT_TRUE(rig.dock.view()->isExpanded(rig.dock.model()->index(6, 0, rig.topLevel(0))));
    EXPECT_FALSE(rig.dock.view()->isExpanded(rig.dock.model()->index(10, 0, rig.topLevel(0))));
    rig.dock.onUpdateSearchedKD3440();  // the connected router is not listed again
    EXPECT_EQ(rig.dock.model()->rowCount(), 1);
}

// A suit whose stored settings say "autoConnect": true is connected as soon as its router is
// found; the others are listed as routers to connect.
TEST(ActorList, ASuitStoredToConnectByItselfIsConnectedWhenItAppears)
{
    ListRig rig;
    SuitConfigRecord stored;
    stored.suitNumber = 0x1404;
    stored.autoConnect = true;
    rig.suits.setSuitConfig(stored);
    // This record leaves autoConnect at its default, and 0x1403 has no record at all. Both must
    // stay routers, so a stored record by itself is not enough to connect a suit.
    SuitConfigRecord manual;
    manual.suitNumber = 0x1405;
    rig.suits.setSuitConfig(manual);
    rig.addRouter(0x1403);
    rig.addRouter(0x1404);
    rig.addRouter(0x1405);
    rig.dock.onUpdateSearchedKD3440();
    // The live suit stands after the routers although its number lies between theirs.
    EXPECT_EQ(rig.topLevelNames(), (QStringList{"未连接设备 SN-0014033E", "未连接设备 SN-0014053E",
                                                "Actor SN-0014043E"}));
    EXPECT_EQ(rig.dock.liveActorCount(), 1);
    EXPECT_NE(rig.dock.liveActor(0x1404), nullptr);
}

TEST(ActorList, TheLastRouterLostGoesAsAnyLostRouterDoes)
{
    // Whether other routers are still found or none at all, a lost router's row goes (one per
    // tick) and a connected one keeps its live actor.
    const struct {
        const char* name;
        std::vector<std::uint32_t> routers;
        std::vector<std::uint32_t> connected;
        std::vector<std::uint32_t> lost;
        // The top-level names in row order, after as many ticks as routers were lost.
        QStringList after;
    } cases[] = {
        {"one router, then none", {0x1403}, {}, {0x1403}, {}},
        {"two routers, one lost", {0x1403, 0x1404}, {}, {0x1403}, {"未连接设备 SN-0014043E"}},
        {"two routers, both lost", {0x1403, 0x1404}, {}, {0x1403, 0x1404}, {}},
        {"one connected router, then none", {0x1403}, {0x1403}, {0x1403}, {"Actor SN-0014033E"}},
        {"connected router lost, another found",
         {0x1403, 0x1404},
         {0x1403},
         {0x1403},
         {"未连接设备 SN-0014043E", "Actor SN-0014033E"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListRig rig;
        for (std::uint32_t suit : c.routers)
            rig.addRouter(suit);
        rig.dock.onUpdateSearchedKD3440();
        // Connecting moves rows, so the row of each suit is searched by its device id at the
        // moment it is needed.
        for (std::uint32_t suit : c.connected) {
            for (int row = 0; row < rig.dock.model()->rowCount(); ++row)
                if (rig.dock.model()->getItem(rig.topLevel(row))->deviceId == suit)
                    rig.select(rig.topLevel(row));
            rig.dock.onConnectNewFindSuit();
        }
        for (std::uint32_t suit : c.lost)
            rig.routers.erase(suit);
        // A tick removes at most one lost row, so "both lost" needs two rounds to reach the empty
        // list.
        for (std::size_t tick = 0; tick < c.lost.size(); ++tick)
            rig.dock.onUpdateSearchedKD3440();
        EXPECT_EQ(rig.topLevelNames(), c.after);
        // Losing the router does not end a connected suit: the count still equals the number of
        // suits connected above, and the actor and its item can still be looked up.
        EXPECT_EQ(rig.dock.liveActorCount(), int(c.connected.size()));
        for (std::uint32_t suit : c.connected) {
            EXPECT_NE(rig.dock.liveActor(suit), nullptr);
            EXPECT_FALSE(rig.dock.getActorItems(suit).isNull());
        }
        rig.addRouter(0x1403);  // found again: listed again unless it is connected
        rig.dock.onUpdateSearchedKD3440();
        // The serial number appears in the router text and in the actor name alike. A count of 1
        // therefore means that the suit is listed either as a router or as an actor, but not as
        // both.
        EXPECT_EQ(rig.topLevelNames().filter("SN-0014033E").size(), 1);
    }
}

TEST(ActorList, ConnectingARouterMakesANamedLiveActorWithItsSettings)
{
    // The naming rule is tried on the second live suit, where the count shows: rule 0 gives the
    // numbered name, rule 1 the serial number, rule 2 both, and rule 7 an empty name.
    const struct {
        int rule;
        QString second;
    } cases[] = {
        {0, QStringLiteral("Actor2")},
        {1, QStringLiteral("Actor SN-0014033E")},
        {2, QStringLiteral("Actor2 SN-0014033E")},
        {7, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        ListRig rig;
        rig.rule = c.rule;
        rig.addRouter(0x1404);
        // Added last but listed first: router rows follow the suit number and not the order of
        // discovery, so row 0 is 0x1403 and row 1 is 0x1404.
        rig.addRouter(0x1403);
        rig.dock.onUpdateSearchedKD3440();
        rig.select(rig.topLevel(1));
        rig.dock.onConnectNewFindSuit();  // 0x1404, the first live suit
        // The spy starts after the first suit was connected, so it counts the signals of the
        // second one alone.
        QSignalSpy live(&rig.dock, &ActorListDock::suitSelectedLive);
        rig.select(rig.topLevel(0));
        EXPECT_EQ(live.size(), 0);  // a router row selects no actor
        rig.dock.onConnectNewFindSuit();

        ASSERT_EQ(live.size(), 2);  // the selection of the new row, then the announcement
        for (const auto& args : live) {
            EXPECT_EQ(args[0].value<uint32_t>(), 0x1403u);
            EXPECT_EQ(args[1].toString(), c.second);
            // Places count from 0, so the second live suit has place 1. Argument 4 is the colour,
            // which with no stored value follows the place and is 1 as well.
            EXPECT_EQ(args[3].toInt(), 1);
            EXPECT_EQ(args[4].toInt(), 1);
        }
        EXPECT_EQ(rig.dock.liveActorCount(), 2);
        EXPECT_EQ(rig.wired.size(), 2u);
        EXPECT_EQ(rig.wired.back(), rig.dock.liveActor(0x1403));
        // The shared pointer and the raw pointer have to lead to the same actor, while an unknown
        // number such as 0x9999 gives a null item and no new entry.
        EXPECT_EQ(rig.dock.getActorModel(0x1403).get(), rig.dock.liveActor(0x1403));
        EXPECT_FALSE(rig.dock.getActorItems(0x1403).isNull());
        EXPECT_TRUE(rig.dock.getActorItems(0x9999).isNull());
        EXPECT_EQ(rig.dock.liveActor(0x1403)->getColorIndex(), 1);
        // Connecting a suit without a record creates one. It holds the colour index and its RGB
        // value, and autoConnect stays off, so connecting by hand once does not make the suit
        // connect by itself later.
        SuitConfigRecord record;
        ASSERT_TRUE(rig.suits.getSuitConfig(0x1403, record));
        EXPECT_EQ(record.colorIndex, 1);
        // The stored id is the number shown in the row: 0x1403 * 256 + 62 = 0x14033E.
        EXPECT_EQ(record.suitId, 0x1403u * 256 + 62);
        EXPECT_EQ(record.colorRGB, (std::array<int, 3>{255, 255, 0}));
        EXPECT_FALSE(record.autoConnect);
        // The new row becomes the current one and is opened, so commands given right after
        // connecting act on the new suit.
        const QModelIndex current = rig.dock.view()->currentIndex();
        EXPECT_EQ(rig.dock.model()->getItem(current)->deviceId, 0x1403u);
        EXPECT_TRUE(rig.dock.view()->isExpanded(current));
    }
}

TEST(ActorList, AStoredColourIsKeptAndItsRecordUnchanged)
{
    ListRig rig;
    SuitConfigRecord stored;
    stored.suitNumber = 0x1403;
    stored.colorIndex = 30;  // outside the table: shown as colour 0
    stored.autoConnect = true;
    rig.suits.setSuitConfig(stored);
    QSignalSpy live(&rig.dock, &ActorListDock::suitSelectedLive);
    rig.dock.onNewSuitCreated(FullSuit, 0x1403);
    // As after a connection by hand, the selection of the new row and the announcement each emit
    // the signal once. The second one carries the colour that is shown.
    ASSERT_EQ(live.size(), 2);
    EXPECT_EQ(live[1][4].toInt(), 0);
    SuitConfigRecord record;
    ASSERT_TRUE(rig.suits.getSuitConfig(0x1403, record));
    // The fallback to colour 0 is for display. Writing it back would lose the stored 30, and a
    // freshly made record would lose autoConnect.
    EXPECT_EQ(record.colorIndex, 30);
    EXPECT_TRUE(record.autoConnect);
}

TEST(ActorList, OnlyARouterRowCanBeConnected)
{
    ListRig rig;
    rig.addRouter(0x1403);
    rig.dock.onUpdateSearchedKD3440();
    rig.dock.onNewSuitCreated(FullSuit, 0x2000);
    rig.dock.onUpdateReplayFile({QStringLiteral("walk")});
    // The rows are now the router (0), the live suit (1) and the take (2).
    const QModelIndex suit = rig.topLevel(1);
    const QModelIndex rows[] = {rig.dock.model()->index(3, 0, suit), rig.topLevel(2),
                                rig.dock.model()->index(0, 0, rig.topLevel(2)), suit};
    for (const QModelIndex& row : rows) {
        rig.select(rig.topLevel(0));  // the bar remembers the router row while another row is current
        rig.select(row);
        rig.dock.onConnectNewFindSuit();
        // Both ways of connecting are tried, the slot and the bar's button. Neither may fall back
        // on the router row that was selected before.
        rig.dock.buttonBar()->connectButton()->click();
        EXPECT_EQ(rig.dock.liveActorCount(), 1);
        EXPECT_EQ(rig.dock.model()->rowCount(), 3);
    }
    // A take's row carries device id 1, so connecting it by mistake would show up as a live suit
    // 1.
    EXPECT_EQ(rig.dock.liveActor(1), nullptr);
}

TEST(ActorList, TheButtonBarsIconsLoadFromTheWorkingFolderOrThePrograms)
{
    // The working folder belongs to the whole process. The destructor puts it back even when an
    // ASSERT leaves the test early, so later tests do not run in the temporary folder.
    const struct Restore {
        QString path;
        ~Restore() { QDir::setCurrent(path); }
    } start{QDir::currentPath()};
    QTemporaryDir elsewhere;  // no Resources folder: the copies built into the program are used
    for (const QString& folder : {start.path, elsewhere.path()}) {
        SCOPED_TRACE(folder.toStdString());
        ASSERT_TRUE(QDir::setCurrent(folder));
        miniavata bar(nullptr);
        // With no suit set the button carries its disconnect icon; a router as the current suit
        // turns it into the connect icon. The icons are drawn into images because images can be
        // compared by their pixels.
        const QImage disconnect = bar.connectButton()->icon().pixmap(32, 32).toImage();
        bar.setCurrentSuit(0x1403, QString(), SuitPolicyRouter, -1);
        const QImage connect = bar.connectButton()->icon().pixmap(32, 32).toImage();
        std::vector<QImage> others;
        // The buttons are found by object name, so renaming one in the form has to be followed
        // here.
        for (const char* button : {"PB_expandAll", "PB_collapseAll", "PB_identifyColor"}) {
            auto* b = bar.findChild<QPushButton*>(QLatin1String(button));
            ASSERT_NE(b, nullptr) << button;
            others.push_back(b->icon().pixmap(30, 30).toImage());
            EXPECT_FALSE(others.back().isNull()) << button;
        }
        EXPECT_FALSE(disconnect.isNull());
        EXPECT_FALSE(connect.isNull());
        // Icons that load but come from the same picture would pass the null checks, so the pairs
        // are compared as well.
        EXPECT_NE(connect, disconnect);
        EXPECT_NE(others[0], others[1]);
    }
}

TEST(ActorList, ASuitAnnouncedAgainKeepsItsItemActorAndRow)
{
    ListRig rig;
    rig.dock.onNewSuitCreated(FullSuit, 0x1403);
    // Holding the first item keeps its memory in use. A replacement could otherwise be made at the
    // same address and pass the comparison below.
    const QSharedPointer<ActorItem> item = rig.dock.getActorItems(0x1403).toStrongRef();
    ActorModel* actor = rig.dock.liveActor(0x1403);
    rig.dock.onNewSuitCreated(FullSuit, 0x1403);
    EXPECT_EQ(rig.dock.getActorItems(0x1403).toStrongRef(), item);
    EXPECT_EQ(rig.dock.liveActor(0x1403), actor);
    EXPECT_EQ(rig.dock.model()->rowCount(), 1);
    // The wiring must not run a second time for the same actor, or the suit would be connected to
    // its receivers twice.
    EXPECT_EQ(rig.wired.size(), 1u);
}

TEST(ActorList, WithoutTheTemplateNothingIsAdded)
{
    ListRig rig;
    rig.dock.setModelTemplate(QStringLiteral("/nonexistent/stdBipedModel.mcc"));
    rig.addRouter(0x1403);
    rig.dock.onUpdateSearchedKD3440();
    rig.dock.onNewSuitCreated(FullSuit, 0x1404);
    // The router row is missing too, not just the actor: both kinds of row depend on the model
    // template.
    EXPECT_EQ(rig.dock.model()->rowCount(), 0);
    EXPECT_EQ(rig.dock.liveActorCount(), 0);
}

TEST(ActorList, TakeRowsFollowThePlayListAndTheUsbSensorIsListedOnce)
{
    ListRig rig;
    rig.dock.onNewSuitCreated(FullSuit, 0x1403);
    QSignalSpy replay(&rig.dock, &ActorListDock::suitSelectedReplay);
    rig.dock.onUpdateReplayFile({QStringLiteral("walk"), QStringLiteral("run")});
    // Each take is announced once, in the order of the play list: argument 1 is its name, argument
    // 3 its place from 0 and argument 4 its colour, which is 0 for the second take also.
    ASSERT_EQ(replay.size(), 2);
    EXPECT_EQ(replay[0][0].value<uint32_t>(), 1u);
    EXPECT_EQ(replay[0][1].toString(), QStringLiteral("walk"));
    EXPECT_EQ(replay[1][3].toInt(), 1);
    EXPECT_EQ(replay[1][4].toInt(), 0);
    EXPECT_EQ(rig.topLevelNames(), (QStringList{"Actor SN-0014033E", "walk", "run"}));
    rig.dock.onNewKD3410USBSensorCreated(0xABCD);
    // A second USB sensor with another number adds no row.
    rig.dock.onNewKD3410USBSensorCreated(0xABCE);
    EXPECT_EQ(rig.dock.model()->countUsbSensors(), 1);
    // An empty play list takes away the take rows and leaves the live suit and the USB sensor.
    rig.dock.onUpdateReplayFile({});
    EXPECT_EQ(rig.topLevelNames(), (QStringList{"Actor SN-0014033E", "USB 传感器"}));
}

TEST(ActorList, SelectingRowsAnnouncesTheirActorOrTake)
{
    ListRig rig;
    // The router data is set before the suit is created and belongs to 0x1403 alone, so the panel
    // shows which of the two suits filled it.
    rig.routerInfo[0x1403] = ListRig::twoRouterRecord();
    rig.dock.onNewSuitCreated(FullSuit, 0x1403);
    rig.dock.onNewSuitCreated(FullSuit, 0x1404);  // no router data
    rig.dock.onUpdateReplayFile({QStringLiteral("walk")});
    // The router comes last but takes row 0. The suits follow at 1 and 2 and the take at 3, which
    // the row numbers below rely on.
    rig.addRouter(0x1500);
    rig.dock.onUpdateSearchedKD3440();
    // The spies are made after the setup, which emits the same signals when rows are added.
    QSignalSpy live(&rig.dock, &ActorListDock::suitSelectedLive);
    QSignalSpy replay(&rig.dock, &ActorListDock::suitSelectedReplay);

    const QModelIndex first = rig.topLevel(1);
    rig.select(rig.dock.model()->index(4, 0, first));  // a sensor row selects its suit
    ASSERT_EQ(live.size(), 1);
    EXPECT_EQ(live[0][1].toString(), QStringLiteral("Actor SN-0014033E"));
    // The panel holds a flat list of label and value in turn. Position 0 is the serial number's
    // label, so position 1 is its value.
    EXPECT_EQ(rig.dock.infoPanel()->shownPairs().value(1), QStringLiteral("14033E"));
    rig.select(rig.dock.model()->index(2, 0, rig.dock.model()->index(6, 0, first)));  // a finger row: nothing
    EXPECT_EQ(live.size(), 1);
    rig.select(rig.topLevel(2));  // a suit without router data keeps the panel
    EXPECT_EQ(live.size(), 2);
    // The second suit has no router data, so the text of the first one stays although the
    // selection was announced.
    EXPECT_EQ(rig.dock.infoPanel()->shownPairs().value(1), QStringLiteral("14033E"));

    const QModelIndex take = rig.topLevel(3);
    rig.select(rig.dock.model()->index(3, 0, take));
    ASSERT_EQ(replay.size(), 1);
    EXPECT_EQ(replay[0][1].toString(), QStringLiteral("walk"));
    EXPECT_EQ(replay[0][3].toInt(), 0);
    rig.select(rig.dock.model()->index(0, 0, rig.dock.model()->index(10, 0, take)));  // a take's finger row
    EXPECT_EQ(replay.size(), 1);

    rig.select(rig.topLevel(0));  // the router row empties the panel
    EXPECT_TRUE(rig.dock.infoPanel()->showsNoInfoPage());
    // The router row clears the panel without announcing an actor, so the count stays at 2.
    EXPECT_EQ(live.size(), 2);
}

TEST(ActorList, RouterInformationListsEachRouterWithASeparatorBetween)
{
    const QStringList info = ActorListDock::routerInfoList(0x1403, ListRig::twoRouterRecord());
    // Labels and values alternate, and the separator is a pair of its own, so a label keeps an
    // even position in both blocks. In 14(36) the first number is the place in the channel table
    // counted from 1: index 13 is channel 36, as index 0 is channel 1 in 1(1).
    const QStringList expected = {
        "序列号：", "14033E", "接口信息：", "网络",
        "接收器：", "1号", "接收器IP地址：", "192.168.1.20", "接收器发送端口：", "7402",
        "信道：", "14(36)", "MAC地址：", "00:1A:2B:3C:4D:5E", "接收器版本：", "V2.7",
        "----", "----",
        "接收器：", "2号", "接收器IP地址：", "10.0.0.2", "接收器发送端口：", "7403",
        "信道：", "1(1)", "MAC地址：", "FF:00:00:00:00:01", "接收器版本：", "V1.0"};
    EXPECT_EQ(info, expected);
}

TEST(ActorList, MenuEntriesDependOnTheRow)
{
    ListRig rig;
    rig.addRouter(0x1500);
    rig.dock.onUpdateSearchedKD3440();
    rig.dock.onNewSuitCreated(FullSuit, 0x1403);
    rig.dock.onUpdateReplayFile({QStringLiteral("walk")});
    rig.dock.onNewKD3410USBSensorCreated(0xABCD);
    auto* m = rig.dock.model();
    const QModelIndex suit = rig.topLevel(1), take = rig.topLevel(2);
    const QStringList livePlots = {"显示加速度", "显示线性加速度", "显示角速度", "显示磁力值", "显示四元数", "显示欧拉角"};
    const QStringList replayPlots = {"(Replay)显示加速度", "(Replay)显示线性加速度", "(Replay)显示角速度",
                                     "(Replay)显示磁力值", "(Replay)显示四元数", "(Replay)显示欧拉角"};
    // Of the two sensor rows, 6 offers the bend value and 5 does not. A live finger row has the
    // six plots but neither power-off nor air pressure, and a take's finger row offers nothing.
    const struct {
        const char* row;
        QModelIndex index;
        QStringList texts;
    } cases[] = {
        {"nothing current", QModelIndex(), {}},
        {"router", rig.topLevel(0), {"连接"}},
        {"live suit", suit, {"复制", "重命名…", "关机", "滴", "选择颜色"}},
        {"sensor 6", m->index(6, 0, suit), QStringList{"关机", "弯曲值"} + livePlots + QStringList{"显示气压"}},
        {"sensor 5", m->index(5, 0, suit), QStringList{"关机"} + livePlots + QStringList{"显示气压"}},
        {"finger under 10", m->index(3, 0, m->index(10, 0, suit)), livePlots},
        {"take sensor", m->index(2, 0, take), replayPlots},
        {"take finger", m->index(0, 0, m->index(6, 0, take)), {}},
        {"take", take, {"复制"}},
        {"USB sensor", rig.topLevel(3), {"设置"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // An invalid index leaves no current row, and the list of entries must then be empty.
        rig.select(c.index);
        QStringList texts;
        for (const auto& entry : rig.dock.menuEntries())
            texts << entry.text;
        EXPECT_EQ(texts, c.texts);
    }
    // The menu runs through the runner and the chosen entry's slot acts on the row.
    rig.select(suit);
    // Position 3 in a live suit's menu is the beep, after copy, rename and power off. The runner
    // stands in for the menu on the screen, which would wait for a click.
    ModalRunner::setMenuRunner([](QMenu& menu, const QPoint&) { return menu.actions().value(3); });
    rig.dock.onSensorOperatorMenu(QPoint());
    // The runner is shared by the whole program, so it is taken out again before the next test
    // opens a menu.
    ModalRunner::setMenuRunner({});
    ASSERT_EQ(rig.sent.size(), 1u);
    EXPECT_EQ(rig.sent[0].json, QStringLiteral("{\"apcmd\":\"function -b short\"}"));
}

TEST(ActorList, PowerOffIsSentFourTimesAQuarterSecondApart)
{
    ListRig rig;
    rig.dock.onNewSuitCreated(FullSuit, 0x1403);
    rig.select(rig.topLevel(0));
    // Asked first: Cancel sends nothing.
    rig.answer = QMessageBox::Cancel;
    rig.dock.onCloseAllSensors();
    // The question names the actor, so the operator sees which suit is about to be switched off.
    ASSERT_EQ(rig.questions.size(), 1);
    EXPECT_TRUE(rig.questions[0].contains(rig.dock.model()->getItem(rig.topLevel(0))->getName()));
    EXPECT_TRUE(rig.sent.empty());
    rig.answer = QMessageBox::Yes;
    rig.dock.onCloseAllSensors();
    ASSERT_EQ(rig.sent.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rig.sent[i].json, QStringLiteral("{\"stacmd\":\"poweroff\"}"));
        EXPECT_EQ(rig.sent[i].suit, 0x1403u);
        // The first command goes out after a quarter second as well, not at once: the times are
        // 250, 500, 750 and 1000.
        EXPECT_EQ(rig.sent[i].atMs, qint64(250 * (i + 1)));
    }
    rig.sent.clear();
    // Row 6 is the left hand. With a linked glove that is online, the command goes to the glove,
    // under its own station name, and not to the whole suit.
    deviceTreeItem* hand = rig.dock.model()->getItem(rig.dock.model()->index(6, 0, rig.topLevel(0)));
    hand->gloveLinked = true;
    hand->leftGloveOnline = true;
    rig.select(rig.dock.model()->index(6, 0, rig.topLevel(0)));
    rig.dock.onCloseAllSensors();
    // A single station gets the same four commands as a whole suit.
    ASSERT_EQ(rig.sent.size(), 4u);
    EXPECT_EQ(rig.sent[0].json, QStringLiteral("{\"stacmd\":\"poweroff\",\"staname\":\"LeftHandGlove\"}"));
}

TEST(ActorList, StationNamesOfTheSinglePowerOff)
{
    ListRig rig;
    // A hand takes its glove's name just when the glove of its own side is online: index 6 with
    // only the right glove stays LeftHand. Finger stations follow the body, 15 for each hand (five
    // fingers of three): the left ones are 17 to 31, the right ones 32 to 46. For indices other
    // than the hands the glove flags change nothing.
    const struct {
        int index;
        bool left, right;
        const char* name;
    } cases[] = {
        {6, true, false, "LeftHandGlove"}, {6, false, true, "LeftHand"},  {10, false, true, "RightHandGlove"},
        {13, false, false, "LeftFoot"},     {5, true, true, "LeftForearm"}, {17, false, false, "LeftHandThumb1"},
        {31, false, false, "LeftHandPinky3"}, {32, false, false, "RightHandThumb1"},
        {46, true, true, "RightHandPinky3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rig.dock.makeSingleSensorpowerOffNetCmd(c.index, c.left, c.right),
                  QStringLiteral("{\"stacmd\":\"poweroff\",\"staname\":\"%1\"}").arg(QLatin1String(c.name)));
}

TEST(ActorList, TheBeepGoesOnlyFromASuitRowAndRoutersTakesSendNothing)
{
    ListRig rig;
    rig.addRouter(0x1500);
    rig.dock.onUpdateSearchedKD3440();
    rig.dock.onNewSuitCreated(FullSuit, 0x1403);
    rig.dock.onUpdateReplayFile({QStringLiteral("walk")});
    // A sensor row, the router row and the take row in turn. The beep is a command for the whole
    // suit, so even a sensor of a live suit sends nothing.
    for (const QModelIndex& row : {rig.dock.model()->index(2, 0, rig.topLevel(1)), rig.topLevel(0), rig.topLevel(2)}) {
        rig.select(row);
        rig.dock.onRouterBeep();
    }
    rig.select(rig.topLevel(0));
    // Power-off is refused on a router row too, since no live suit stands behind it.
    rig.dock.onCloseAllSensors();
    EXPECT_TRUE(rig.sent.empty());
    rig.select(rig.topLevel(1));
    rig.dock.onRouterBeep();
    ASSERT_EQ(rig.sent.size(), 1u);
    // The beep command {"apcmd":"function -b short"} has 29 characters; the menu test compares its
    // text in full.
    EXPECT_EQ(rig.sent[0].json.size(), 29);
}

TEST(ActorList, ColourChoices)
{
    const struct {
        const char* name;
        bool accept;
        int chosen;
        bool calibrated;
        // What the row, the stored settings and the actor hold afterwards, and how many signals
        // were sent. Before calibration the row and the settings take the new colour while the
        // actor keeps 0, so the three can differ for a time.
        int rowAfter, settingsAfter, actorAfter, emitted;
    } cases[] = {
        {"cancelled", false, 5, true, 0, 0, 0, 0},
        {"same colour", true, 0, true, 0, 0, 0, 0},
        {"new colour before calibration", true, 20, false, 20, 20, 0, 1},
        {"new colour of a calibrated actor", true, 20, true, 20, 20, 20, 1},
        {"above the table", true, 40, true, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListRig rig;
        rig.dock.onNewSuitCreated(FullSuit, 0x1403);
        // A new actor takes a colour at once; beginning a calibration puts it into the state where
        // it does not.
        if (!c.calibrated)
            rig.dock.liveActor(0x1403)->beginCalibration();
        rig.select(rig.topLevel(0));
        // A value that no row can hold, so a chooser that was not called at all shows up in the
        // check for 0.
        int offered = -2;
        rig.dock.setColorChooser([&](QWidget*, int old, int* chosen) {
            offered = old;
            *chosen = c.chosen;
            // The chooser writes its pick even when it reports a cancel (colour 5 in the first
            // case), so the dock has to go by the returned value.
            return c.accept;
        });
        QSignalSpy live(&rig.dock, &ActorListDock::suitSelectedLive);
        rig.dock.onActorColorSelect();
        EXPECT_EQ(offered, 0);
        EXPECT_EQ(rig.dock.model()->getItem(rig.topLevel(0))->colorIndex, c.rowAfter);
        SuitConfigRecord record;
        ASSERT_TRUE(rig.suits.getSuitConfig(0x1403, record));
        EXPECT_EQ(record.colorIndex, c.settingsAfter);
        EXPECT_EQ(rig.dock.liveActor(0x1403)->getColorIndex(), c.actorAfter);
        // A cancelled choice, the same colour and an index outside the table emit nothing. This
        // has to be an assertion, as the first signal is read below.
        ASSERT_EQ(live.size(), c.emitted);
        if (c.emitted) {
            EXPECT_EQ(live[0][4].toInt(), c.chosen);
        }
    }
}

TEST(ActorColorDialog, OpensOnTheGivenColourAndReturnsThePick)
{
    actorColorSelectDialog dialog(nullptr, 12);
    EXPECT_EQ(dialog.buttons()->checkedId(), 12);
    EXPECT_EQ(dialog.buttons()->checkedButton()->text(), QStringLiteral("湖绿"));
    dialog.buttons()->button(20)->click();
    dialog.buttons()->button(20)->click();  // clicking the checked one again changes nothing
    EXPECT_EQ(dialog.getColorIndex(), 20);
    // The value -1 means no colour: no button is checked and the same -1 comes back.
    actorColorSelectDialog none(nullptr, -1);
    EXPECT_EQ(none.buttons()->checkedButton(), nullptr);
    EXPECT_EQ(none.getColorIndex(), -1);
    for (int i = 0; i < ActorColorCount; ++i) {
        const bool white = i == 2 || i == 8 || i == 14 || i == 18 || i == 22;
        // Five of the colours carry white text. The semicolon and space in the searched text keep
        // a white background-color from being taken for a white text colour.
        EXPECT_EQ(actorColorSelectDialog::buttonStyle(i).contains(QStringLiteral("; color:rgb(255,255,255)")), white) << i;
    }
    EXPECT_EQ(none.windowTitle(), QStringLiteral("选择颜色"));
}

TEST(ActorList, TheColourDialogRunsThroughTheRunner)
{
    ListRig rig;
    rig.dock.onNewSuitCreated(FullSuit, 0x1403);
    rig.select(rig.topLevel(0));
    ModalRunner::setDialogRunner([](QDialog& dialog) {
        // The cast relies on the colour dialog being the one dialog this command opens. The click
        // goes through the real button group, so the dock reads the pick just as it does from an
        // operator.
        static_cast<actorColorSelectDialog&>(dialog).buttons()->button(7)->click();
        return int(QDialog::Accepted);
    });
    rig.dock.onActorColorSelect();
    // Taken out again, since the runner would cast the next test's dialog to the wrong type.
    ModalRunner::setDialogRunner({});
    EXPECT_EQ(rig.dock.model()->getItem(rig.topLevel(0))->colorIndex, 7);
}

TEST(ActorList, PlotRequestBytes)
{
    ListRig rig;
    rig.dock.onNewSuitCreated(FullSuit, 0x1403);
    rig.dock.onUpdateReplayFile({QStringLiteral("跑步 walk")});
    auto* m = rig.dock.model();
    const QModelIndex suit = rig.topLevel(0), take = rig.topLevel(1);
    // Finger rows are turned into sensor numbers by adding the row to 17 under row 6 and to 32
    // under row 10: finger row 4 under 6 is 17 + 4 = 21. Tracker plots have no sensor and carry
    // 0xFF, which keeps them apart from sensor 0. Replay plots carry the take's device id 1.
    const struct {
        const char* name;
        QModelIndex row;
        void (ActorListDock::*slot)();
        int type, sensor, kind;
        uint32_t device;
    } cases[] = {
        {"finger row 4 under 6", m->index(4, 0, m->index(6, 0, suit)), &ActorListDock::onPlotLiveSensorRawDataAccel,
         10, 21, 1, 0x1403},
        {"first finger under 10", m->index(0, 0, m->index(10, 0, suit)), &ActorListDock::onPlotLiveSensorRawDataGyro,
         12, 32, 1, 0x1403},
        {"sensor row 7", m->index(7, 0, suit), &ActorListDock::onPlotLiveSensorRawDataAccel, 10, 7, 1, 0x1403},
        {"bend under 6", m->index(2, 0, m->index(6, 0, suit)), &ActorListDock::onNetBlendSensor, 9, 19, 1, 0x1403},
        {"replay gyro row 3", m->index(3, 0, take), &ActorListDock::onPlotReplaySensorRawGyro, 40, 3, 0, 1},
        {"tracker", m->index(3, 0, suit), &ActorListDock::onPlotLiveTrackerPosition, 18, 0xFF, 0, 0x1403},
        {"replay tracker", take, &ActorListDock::onPlotReplayTrackerEulerAngle, 44, 0xFF, 0, 1},
        {"foot", m->index(5, 0, suit), &ActorListDock::onPlotLiveFootConditionPhase, 4, 5, 0, 0x1403},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so the size check below proves that one command makes one
        // request.
        rig.plots.clear();
        rig.select(c.row);
        (rig.dock.*c.slot)();
        ASSERT_EQ(rig.plots.size(), 1u);
        const QByteArray bytes = rig.plots[0].toBytes();
        ASSERT_EQ(bytes.size(), 274);
        EXPECT_EQ(rig.plots[0].plotType, c.type);
        EXPECT_EQ(rig.plots[0].nodeType, 0);
        EXPECT_EQ(rig.plots[0].deviceKind, c.kind);
        // Byte 12 of the record is the sensor number and byte 13 a fixed 0xFF. The raw bytes are
        // checked because the receiver of a drag gets the record in this form.
        EXPECT_EQ(std::uint8_t(bytes[12]), c.sensor);
        EXPECT_EQ(std::uint8_t(bytes[13]), 0xFF);
        const uint32_t deviceId = rig.plots[0].deviceId;  // a packed field: copied, not bound
        EXPECT_EQ(deviceId, c.device);
    }
    rig.plots.clear();
    rig.select(m->index(1, 0, take));
    rig.dock.onPlotReplaySensorRawAccel();
    ASSERT_EQ(rig.plots.size(), 1u);
    // The array is built up to the first zero byte, so this shows that the take's name is stored
    // as UTF-8 and properly ended.
    EXPECT_EQ(QByteArray(rig.plots[0].name), QStringLiteral("跑步 walk").toUtf8());
}

TEST(ActorList, CalibrationByNameReachesOnlyALiveSuitOfThatName)
{
    ListRig rig;
    rig.dock.onNewSuitCreated(FullSuit, 0x1403);
    rig.dock.onUpdateReplayFile({QStringLiteral("walk")});
    QSignalSpy cal(&rig.dock, &ActorListDock::suitSelectedToCal);
    // Neither call may reach a suit: the first name belongs to a take, the second differs from the
    // live suit's name in its letter case.
    rig.dock.slotSelectedActorToCal(QStringLiteral("walk"), 1);
    rig.dock.slotSelectedActorToCal(QStringLiteral("actor sn-0014033e"), 1);
    EXPECT_EQ(cal.size(), 0);
    rig.dock.slotSelectedActorToCal(QStringLiteral("Actor SN-0014033E"), 0xFFFFFF2);
    ASSERT_EQ(cal.size(), 1);
    EXPECT_EQ(cal[0][0].value<uint32_t>(), 0x1403u);
    // The second argument of the slot is handed on unchanged as argument 2 of the signal. The
    // large value still fits a positive int.
    EXPECT_EQ(cal[0][2].toInt(), 0xFFFFFF2);
    EXPECT_EQ(cal[0][3].toInt(), 1);
}

// The view's follow button is granted whenever a row is current. Only a live suit's rows set an
// actor's follow flag: a take row carries device id 1 and must not reach live suit 1.
TEST(ActorList, CameraFollowIsGrantedForAnyCurrentRow)
{
    ListRig rig;
    rig.addRouter(0x1500);
    rig.dock.onUpdateSearchedKD3440();
    // Number 1 is chosen on purpose: it equals the device id of a take's row, so a lookup by
    // number alone would find this live suit.
    rig.dock.onNewSuitCreated(FullSuit, 1);
    rig.dock.onUpdateReplayFile({QStringLiteral("walk")});
    rig.dock.onNewKD3410USBSensorCreated(0xABCD);
    ASSERT_EQ(rig.topLevelNames(),
              (QStringList{"未连接设备 SN-0015003E", "Actor SN-0000013E", "walk", "USB 传感器"}));
    ASSERT_EQ(rig.wired.size(), 1u);
    EXPECT_EQ(rig.dock.liveActorCount(), 1);
    const ActorModelCallback* live = rig.wired[0]->getCallback();
    ASSERT_NE(live, nullptr);

    rig.select(QModelIndex());
    // With no current row the request is refused, and the flag of the live actor stays at 0.
    EXPECT_FALSE(rig.dock.onSetFollowCurModel(true));
    EXPECT_EQ(live->followCurModel(), 0);

    struct Case
    {
        const char* row;
        QModelIndex index;
        bool follow;
        // The cases share one rig and the flag carries over from case to case, so their order
        // matters. The live sensor sets it to 1, stopping on the take must leave that 1, and
        // stopping on the live suit clears it.
        int liveFlagAfter;
    };
    const QModelIndex liveRow = rig.topLevel(1), takeRow = rig.topLevel(2);
    const Case cases[] = {
        {"take", takeRow, true, 0},
        {"router", rig.topLevel(0), true, 0},
        {"USB sensor", rig.topLevel(3), true, 0},
        {"take sensor", rig.dock.model()->index(3, 0, takeRow), true, 0},
        {"live sensor", rig.dock.model()->index(3, 0, liveRow), true, 1},
        {"take, stop", takeRow, false, 1},
        {"live suit, stop", liveRow, false, 0},
        {"live suit", liveRow, true, 1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.index.isValid()) << c.row;
        rig.select(c.index);
        // The answer is true for rows without an actor too; just the flag tells whether an actor
        // was reached.
        EXPECT_TRUE(rig.dock.onSetFollowCurModel(c.follow)) << c.row;
        EXPECT_EQ(live->followCurModel(), c.liveFlagAfter) << c.row;
    }
}

TEST(ActorList, TheHelpPageLiesUnderTheConfiguredHelpAddress)
{
    ListRig rig;
    QTemporaryDir settingsDir;
    const QString ini = settingsDir.filePath(QStringLiteral("config.ini"));
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[MakerAddress]\nOnlineHelp=https://help.example\n");
    // Closing writes the buffered text to the disk before the settings are read through their
    // path.
    file.close();
    ConfigReadWrite::setSettingsFilePath(ini);
    // The configured address, the program's version with a leading v and the page's path are
    // joined with one slash between them.
    EXPECT_EQ(rig.dock.helpAddress(), QStringLiteral("https://help.example/v2.0.0/software/devicelist.md"));
    // The settings path is shared by the whole program and would otherwise point into a folder
    // that is deleted at the end of this test.
    ConfigReadWrite::setSettingsFilePath(QString());
}

// What the stream knows of each live actor's colour: the colour stored for its suit as soon as
// the actor is listed (the wiring ran before), then the one the colour command picks.
TEST(ActorList, TheStreamLearnsEachLiveActorsColour)
{
    struct ColourSink : PoseFrameSink
    {
        // No colour has this index, so a sink that was never told a colour cannot pass by chance.
        int colour = -100;
        void sendPoseFrame(int, std::uint32_t, const std::vector<boneOutput>&, const std::vector<osg::Quat>&,
                           const std::vector<osg::Quat>&, const std::vector<osg::Quat>&,
                           const std::vector<osg::Quat>&, const std::vector<osg::Vec3f>&,
                           const std::vector<osg::Vec3f>&, float, const std::uint8_t[3]) override
        {
        }
        void setColorIndex(int index) override { colour = index; }
    };
    ListRig rig;
    std::map<ActorModel*, std::shared_ptr<ColourSink>> sinks;
    std::map<ActorModel*, int> colourWhenWired;  // what a stream made at wiring starts with
    rig.dock.setLiveActorWiring([&](ActorModel* actor, QSharedPointer<ModelConnection>) {
        // Read while the wiring runs: the actor must have its colour before that, or a stream that
        // is set up here would begin with the wrong one.
        colourWhenWired[actor] = actor->getColorIndex();
        sinks[actor] = std::make_shared<ColourSink>();
        actor->setPoseFrameSink(sinks[actor]);
    });
    const std::uint32_t suits[2] = {0x1403, 0x1404};
    // Different from the places 0 and 1, so a colour given by place and not by the record would be
    // noticed.
    const int stored[2] = {3, 5};
    for (int i = 0; i < 2; ++i) {
        SuitConfigRecord record;
        record.suitNumber = suits[i];
        record.colorIndex = stored[i];
        rig.suits.setSuitConfig(record);
        rig.dock.onNewSuitCreated(FullSuit, suits[i]);
    }
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(sinks.at(rig.dock.liveActor(suits[i]))->colour, stored[i]) << i;
        EXPECT_EQ(colourWhenWired.at(rig.dock.liveActor(suits[i])), stored[i]) << i;
    }
    // A suit with no stored colour takes its place among the live suits, from the first frame on.
    const std::uint32_t newcomer = 0x1405;
    rig.dock.onNewSuitCreated(FullSuit, newcomer);
    // Two suits are live already, so the third takes place 2 and with it colour 2.
    EXPECT_EQ(colourWhenWired.at(rig.dock.liveActor(newcomer)), 2);
    EXPECT_EQ(sinks.at(rig.dock.liveActor(newcomer))->colour, 2);

    for (int r = 0; r < rig.dock.model()->rowCount(); ++r)
        if (rig.dock.model()->getItem(rig.topLevel(r))->deviceId == suits[0])
            rig.select(rig.topLevel(r));
    rig.dock.setColorChooser([](QWidget*, int, int* chosen) {
        *chosen = 9;
        return true;
    });
    rig.dock.onActorColorSelect();
    EXPECT_EQ(sinks.at(rig.dock.liveActor(suits[0]))->colour, 9);
    // The pick must reach the stream of the selected suit and leave the other at its stored 5.
    EXPECT_EQ(sinks.at(rig.dock.liveActor(suits[1]))->colour, stored[1]);
    // The sinks are taken from the actors before the local objects go. The rig is declared earlier
    // than the map and so outlives it.
    for (const auto& entry : sinks)
        entry.first->setPoseFrameSink(nullptr);
}

TEST(ActorList, EveryLiveActorIsStreamedAtItsPlaceFromItsFirstFrame)
{
    // The pelvis of the first frame each actor streams (frames may come from the pose clock's
    // thread as well as from this one).
    struct FirstFrameSink : PoseFrameSink
    {
        std::mutex mutex;
        bool got = false;
        osg::Vec3f pelvis;
        void sendPoseFrame(int, std::uint32_t, const std::vector<boneOutput>& bones, const std::vector<osg::Quat>&,
                           const std::vector<osg::Quat>&, const std::vector<osg::Quat>&,
                           const std::vector<osg::Quat>&, const std::vector<osg::Vec3f>&,
                           const std::vector<osg::Vec3f>&, float, const std::uint8_t[3]) override
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Just the first frame that has bones counts. A later one could already show the right
            // place and hide a wrong start.
            if (got || bones.empty())
                return;
            got = true;
            pelvis.set(bones[0].position[0], bones[0].position[1], bones[0].position[2]);
        }
        void setColorIndex(int) override {}
    };
    ListRig rig;
    std::map<ActorModel*, std::shared_ptr<FirstFrameSink>> sinks;
    rig.dock.setLiveActorWiring([&](ActorModel* actor, QSharedPointer<ModelConnection>) {
        sinks[actor] = std::make_shared<FirstFrameSink>();
        actor->setPoseFrameSink(sinks[actor]);
        // The first pose step after wiring, before the actor's calibration panel is bound.
        actor->getCallback()->slotThreadCalculatePose(GlobalContext::instance()->getTimerMainThread()->getDefaultTimerId());
    });
    const std::uint32_t suits[3] = {0x1403, 0x1404, 0x1405};
    for (const std::uint32_t suit : suits)
        rig.dock.onNewSuitCreated(FullSuit, suit);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ActorModel* actor = rig.dock.liveActor(suits[i]);
        ASSERT_NE(actor, nullptr);
        FirstFrameSink& sink = *sinks.at(actor);
        const osg::Vec3f place = ActorSepMgr().getActorOffset(i);  // 0, -2 and -4 m along x
        // The pose clock's thread may still deliver a frame, so the flag and the position are read
        // under the sink's lock. It is released at the end of each round, before the sinks are
        // taken off below.
        std::lock_guard<std::mutex> lock(sink.mutex);
        ASSERT_TRUE(sink.got);
        // Only x and y are compared, because the pelvis stands at body height in z. The actors are
        // 2 m apart, so an actor streamed at its neighbour's place misses the half metre clearly.
        EXPECT_LT(osg::Vec2f(sink.pelvis.x() - place.x(), sink.pelvis.y() - place.y()).length(), 0.5f)
            << sink.pelvis.x() << " " << sink.pelvis.y();
    }
    for (const auto& entry : sinks)
        entry.first->setPoseFrameSink(nullptr);
}

// An actor named from the device list (its menu entry, or a double click on its row): the row,
// the actor (whose name the takes and the 3D label take), its stream and the per-suit settings
// take the name; a refused name changes nothing; the next start lists the suit by that name.
TEST(ActorList, AnActorNamedInTheListKeepsItsNameEverywhereAndAfterARestart)
{
    struct NameSink : PoseFrameSink
    {
        QString name;
        void sendPoseFrame(int, std::uint32_t, const std::vector<boneOutput>&, const std::vector<osg::Quat>&,
                           const std::vector<osg::Quat>&, const std::vector<osg::Quat>&,
                           const std::vector<osg::Quat>&, const std::vector<osg::Vec3f>&,
                           const std::vector<osg::Vec3f>&, float, const std::uint8_t[3]) override
        {
        }
        void setActorName(const QString& n) override { name = n; }
    };
    auto sink = std::make_shared<NameSink>();
    // Lives outside the block below, so the copied settings file is still there when the second
    // rig reads it.
    const QTemporaryDir kept;
    const QString suitFile = kept.filePath(QStringLiteral("w9suitmgr.json"));
    {
        ListRig rig;
        // A settings file that does not exist yet counts as loaded.
        ASSERT_TRUE(rig.suits.loadSuitFile());  // none yet
        rig.dock.setLiveActorWiring([&](ActorModel* actor, QSharedPointer<ModelConnection>) {
            if (actor->getSuitNumber() == 0x1403)
                actor->setPoseFrameSink(sink);
        });
        rig.dock.onNewSuitCreated(FullSuit, 0x1403);
        rig.dock.onNewSuitCreated(FullSuit, 0x1404);
        const QString other = rig.dock.model()->getItem(rig.topLevel(1))->getName();
        QStringList typed;  // the names typed in turn; none left: cancelled
        // Answers each dialog of the rename in place of the operator. A dialog that is no text
        // input is the message with the reason and is confirmed. The text input takes the next
        // typed name, and once the list is empty it is cancelled, which ends the asking.
        rig.onDialog = [&](QDialog& d) {
            auto* ask = qobject_cast<QInputDialog*>(&d);
            if (!ask)
                return int(QMessageBox::Ok);  // a refusal's reason
            if (typed.isEmpty())
                return int(QDialog::Rejected);
            ask->setTextValue(typed.takeFirst());
            return int(QDialog::Accepted);
        };
        // Refused: nothing changes, the reason is shown and the name asked for again.
        for (const QString& bad : {QStringLiteral("Bob/1"), QStringLiteral("   "), other, QStringLiteral("a\tb")}) {
            SCOPED_TRACE(bad.toStdString());
            rig.questions.clear();
            rig.select(rig.topLevel(0));
            typed = QStringList{bad};
            rig.dock.onRenameActor();
            EXPECT_EQ(rig.questions.size(), 3);  // asked, refused, asked again (cancelled)
            // Compared with the trimmed text: for the name of three blanks this means that the
            // row's name has not become empty.
            EXPECT_NE(rig.dock.model()->getItem(rig.topLevel(0))->getName(), bad.trimmed());
        }
        // The field takes at most 40 characters; a longer name is refused all the same.
        EXPECT_FALSE(ActorListDock::checkActorName(QString(41, QLatin1Char('x'))).isEmpty());
        // An empty reason means that the name is accepted, so 40 characters pass and 41 do not.
        EXPECT_TRUE(ActorListDock::checkActorName(QString(40, QLatin1Char('x'))).isEmpty());
        QString error;
        // An unknown suit number is refused with a reason as well, even though the name itself is
        // allowed.
        EXPECT_FALSE(rig.dock.renameLiveActor(0x9999, QStringLiteral("Nobody"), &error));
        EXPECT_FALSE(error.isEmpty());

        // Named by a double click on its row, its name's spaces at the ends dropped.
        QSignalSpy live(&rig.dock, &ActorListDock::suitSelectedLive);
        rig.select(rig.topLevel(0));
        // Emptied after the selection, which may announce the actor itself, so that the one signal
        // counted below comes from the new name.
        live.clear();
        typed = QStringList{QStringLiteral("  Anna K ")};
        emit rig.dock.view()->doubleClicked(rig.topLevel(0));
        const QString anna = QStringLiteral("Anna K");
        EXPECT_EQ(rig.dock.model()->getItem(rig.topLevel(0))->getName(), anna);
        EXPECT_EQ(rig.dock.model()->index(0, 0).data().toString(), anna);
        // A sensor row answers with the name of its actor, so it has to follow the change too.
        EXPECT_EQ(rig.dock.model()->getItem(rig.dock.model()->index(3, 0, rig.topLevel(0)))->getName(), anna);
        EXPECT_EQ(rig.dock.liveActor(0x1403)->getActorName(), anna);
        EXPECT_EQ(rig.dock.getActorItems(0x1403).toStrongRef()->getActorName(), anna);
        EXPECT_EQ(sink->name, anna);
        EXPECT_TRUE(rig.dock.hasLiveActorNamed(anna));
        ASSERT_EQ(live.size(), 1);
        EXPECT_EQ(live[0][1].toString(), anna);
        EXPECT_EQ(rig.dock.model()->getItem(rig.topLevel(1))->getName(), other);  // the other actor keeps its name

        // Named again from the menu.
        typed = QStringList{QStringLiteral("Ben")};
        ModalRunner::setMenuRunner([](QMenu& menu, const QPoint&) {
            // The entry is looked up by its text, so adding another entry does not shift it.
            // Without a match the menu ends as if it had been closed.
            for (QAction* a : menu.actions())
                if (a->text() == QStringLiteral("重命名…"))
                    return a;
            // The cast gives both returns of the lambda the same type; a bare nullptr would have a
            // type of its own.
            return static_cast<QAction*>(nullptr);
        });
        rig.dock.onSensorOperatorMenu(QPoint());
        ModalRunner::setMenuRunner({});
        EXPECT_EQ(rig.dock.liveActor(0x1403)->getActorName(), QStringLiteral("Ben"));
        SuitConfigRecord record;
        ASSERT_TRUE(rig.suits.getSuitConfig(0x1403, record));
        EXPECT_EQ(record.actorName, QStringLiteral("Ben"));
        ASSERT_TRUE(rig.suits.serializeSuitFile());
        // Copied while the rig still exists, since the path is taken from its settings object.
        ASSERT_TRUE(QFile::copy(rig.suits.filePath(), suitFile));
    }
    // The next start: the suit's actor has its name from the start.
    ListRig next;
    // The path has to be set before loading, and the loading has to come before the suit is
    // created, because the actor takes its name from the record at that moment.
    next.suits.setFilePath(suitFile);
    ASSERT_TRUE(next.suits.loadSuitFile());
    SuitConfigRecord stored;
    ASSERT_TRUE(next.suits.getSuitConfig(0x1403, stored));
    EXPECT_EQ(stored.actorName, QStringLiteral("Ben"));
    next.dock.onNewSuitCreated(FullSuit, 0x1403);
    EXPECT_EQ(next.dock.model()->getItem(next.topLevel(0))->getName(), QStringLiteral("Ben"));
    EXPECT_EQ(next.dock.liveActor(0x1403)->getActorName(), QStringLiteral("Ben"));
}

// While the list's window is not on screen its columns are not fitted to new rows; the first
// paint after it is shown again fits them.
TEST(ActorList, ColumnsAreFittedOnceTheWindowIsOnScreenAgain)
{
    ListRig rig;
    rig.dock.show();
    // Showing a window merely asks for it. Waiting until it is exposed makes sure that the widths
    // read below come from a list that is on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.dock));
    QTreeView* view = rig.dock.view();
    const int emptyWidth = view->columnWidth(0);
    const int emptyLeast = rig.dock.minimumWidth();

    rig.dock.hide();
    rig.dock.onNewSuitCreated(FullSuit, 0x1403);
    view->expandAll();
    // The fit the new rows asked for ran and left the columns for later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rig.dock.columnFitWaitsForScreen(); }, 2000));
    // Checked after the wait above: without it the width would be unchanged simply because the
    // requested fit had not run yet.
    EXPECT_EQ(view->columnWidth(0), emptyWidth);
    EXPECT_EQ(rig.dock.minimumWidth(), emptyLeast);

    rig.dock.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.dock));
    // The fit comes with a paint, which may follow some time after the window is exposed, so the
    // width is polled for up to two seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->columnWidth(0) > emptyWidth; }, 2000));
    // The dock's least width grows with the column, so the window cannot be made too narrow for
    // the fitted rows.
    EXPECT_GT(rig.dock.minimumWidth(), emptyLeast);
}
