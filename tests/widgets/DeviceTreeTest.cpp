// The device tree model's structure, cells, drag payload and live status, and the device
// information panel.
#include "core/GlobalContext.h"
#include "core/KineTMMime.h"
#include "widgets/deviceTreeModel.h"
#include "widgets/deviceinfowidget.h"

#include "ui_deviceinfowidget.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidget>

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFont>
#include <QIcon>
#include <QMimeData>
#include <QSignalSpy>
#include <QSize>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {
// Checks the device tree and the information panel without hardware. Rows are added through
// addDevice and read back through the model's own index, data and mimeData calls, as a view would
// do. For live status, LiveRig injects suits, actors, a command sink and a clock into the model: a
// test stores status in a suit, update() moves the clock and calls the status slot, and the cells
// are then compared. Language and capture mode are global, so tests that change them hold a
// ContextState, which puts the former values back.
QStringList topLevelNames(const deviceTreeModel& model)
{
    QStringList names;
    for (int i = 0; i < model.rowCount(); ++i)
        names << model.getItem(model.index(i, 0))->getName();
    return names;
}
}  // namespace

TEST(DeviceTree, GroupsRoutersThenSuitsThenTakesThenTheUsbSensor)
{
    deviceTreeModel model;
    // Devices arrive deliberately out of group order. A new row goes to the end of its own group,
    // so routers lead although the first one came fourth, and arrival order holds within a group.
    model.addDevice(1, QStringLiteral("take A"), SuitPolicyReplay);
    model.addDevice(0x1403, QStringLiteral("Actor1"), SuitPolicyLiveSuit);
    model.addDevice(0xAB, QStringLiteral("USB"), SuitPolicyUsbSensor);
    model.addDevice(0x2001, QStringLiteral("router 1"), SuitPolicyRouter);
    model.addDevice(0x1404, QStringLiteral("Actor2"), SuitPolicyLiveSuit);
    // Both takes use id 1, so a take's id does not identify its row; the second is added and not
    // merged with the first.
    model.addDevice(1, QStringLiteral("take B"), SuitPolicyReplay);
    model.addDevice(0x2002, QStringLiteral("router 2"), SuitPolicyRouter);
    EXPECT_EQ(topLevelNames(model), (QStringList{"router 1", "router 2", "Actor1", "Actor2", "take A", "take B", "USB"}));
    EXPECT_EQ(model.countLiveSuits(), 2);
    EXPECT_EQ(model.countReplaySuits(), 2);
    EXPECT_EQ(model.countUsbSensors(), 1);
    // A device without a kind gets no row, and the caller sees that from the invalid index.
    EXPECT_FALSE(model.addDevice(5, QStringLiteral("x"), SuitPolicyNone).isValid());
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("磁场强度"));
}

TEST(DeviceTree, SuitRowsCarryIndexesAndSensorAndFingerRows)
{
    deviceTreeModel model;
    // Stands in for the lookup of a suit's receiver card. The place in the card is the low four
    // bits of the number, so 0x1404 must give suitIndexInCard 4.
    model.setRouterLocator([](std::uint32_t suit, int* card, int* inCard) {
        *card = 0;
        *inCard = int(suit & 0xF);
        return true;
    });
    model.addDevice(0x1403, QStringLiteral("Actor1"), SuitPolicyLiveSuit);
    const QModelIndex second = model.addDevice(0x1404, QStringLiteral("Actor2"), SuitPolicyLiveSuit);
    deviceTreeItem* suit = model.getItem(second);
    EXPECT_EQ(suit->nodeType, deviceTreeItem::SuitNode);
    // Indexes count from 0 within the kind, so the second live suit gets 1 for both its live index
    // and its colour.
    EXPECT_EQ(suit->liveIndex, 1);
    EXPECT_EQ(suit->colorIndex, 1);
    EXPECT_EQ(suit->suitIndexInCard, 4);
    ASSERT_EQ(suit->childCount(), 17);
    const deviceTreeItem* sensor6 = suit->child(6);
    EXPECT_EQ(sensor6->sensorIndex, 6);
    EXPECT_EQ(sensor6->liveIndex, 2);  // rows of that kind counted after the new row
    EXPECT_EQ(sensor6->colorIndex, -1);
    EXPECT_EQ(sensor6->getName(), QStringLiteral("Actor2"));
    EXPECT_EQ(sensor6->deviceId, 0x1404u);
    ASSERT_EQ(sensor6->childCount(), 15);
    // Finger rows continue the sensor numbering after the 17 body rows: the left hand, row 6,
    // starts at 17, so its child 4 is sensor 21. The right hand, row 10, starts at 32.
    EXPECT_EQ(sensor6->child(4)->sensorIndex, 21);
    EXPECT_EQ(sensor6->child(4)->liveIndex, -1);
    EXPECT_EQ(suit->child(10)->child(0)->sensorIndex, 32);
    // Body rows other than the two hands have no finger rows; the left shoulder side is sampled
    // here by row 5.
    EXPECT_EQ(suit->child(5)->childCount(), 0);
    EXPECT_EQ(sensor6->child(4)->childNumber(), 4);
    // Going from item to index and up to the parent must land on the hand row again; views depend
    // on this round trip.
    EXPECT_EQ(model.parent(model.indexOf(sensor6->child(4))), model.indexOf(sensor6));

    const QModelIndex take = model.addDevice(1, QStringLiteral("walk"), SuitPolicyReplay);
    deviceTreeItem* takeRow = model.getItem(take);
    EXPECT_EQ(takeRow->nodeType, deviceTreeItem::TakeNode);
    // Takes count separately from live suits, so the first take gets 0 although two suits stand
    // above it. As with live sensors, its child rows already see the new row counted and get 1.
    EXPECT_EQ(takeRow->replayIndex, 0);
    EXPECT_EQ(takeRow->child(3)->nodeType, deviceTreeItem::ReplaySensorNode);
    EXPECT_EQ(takeRow->child(3)->replayIndex, 1);
    // An invalid index stands for the hidden root, which lets callers treat top-level rows like
    // any others.
    EXPECT_EQ(model.getItem(QModelIndex()), model.rootItem());
}

TEST(DeviceTree, ContainsAndRemovesLostRoutersOnePerCall)
{
    deviceTreeModel model;
    model.addDevice(0x10, QStringLiteral("r10"), SuitPolicyRouter);
    model.addDevice(0x11, QStringLiteral("r11"), SuitPolicyRouter);
    model.addDevice(0x12, QStringLiteral("r12"), SuitPolicyRouter);
    model.addDevice(0x20, QStringLiteral("s20"), SuitPolicyLiveSuit);
    model.addDevice(0x30, QStringLiteral("take"), SuitPolicyReplay);
    EXPECT_TRUE(model.containsDevice(0x11));
    EXPECT_TRUE(model.containsDevice(0x20));
    EXPECT_FALSE(model.containsDevice(0x30));  // takes do not count

    // The list names the routers still present. A call removes the first router not on it and
    // reports whether it removed one: r10 goes first, r12 on the second call, and the third finds
    // only r11 and returns false. A caller has to repeat until false.
    EXPECT_TRUE(model.removeLostRouters({0x11}));
    EXPECT_EQ(topLevelNames(model), (QStringList{"r11", "r12", "s20", "take"}));
    EXPECT_TRUE(model.removeLostRouters({0x11}));
    EXPECT_FALSE(model.removeLostRouters({0x11}));
    // Row 0 is r11 by now, the one router that the list had kept.
    EXPECT_TRUE(model.removeItem(model.index(0, 0)));
    EXPECT_EQ(topLevelNames(model), (QStringList{"s20", "take"}));
    EXPECT_FALSE(model.removeItem(QModelIndex()));
}

TEST(DeviceInfo, PairsUnderARootRowOrTheNoInformationPage)
{
    deviceinfowidget panel;
    // The page without information is the starting state, before setDeviceInfo is ever called.
    EXPECT_TRUE(panel.showsNoInfoPage());
    EXPECT_EQ(panel.styleSheet(), QStringLiteral("background-color:rgb(240,240,240);"));
    EXPECT_EQ(panel.form()->label->text(), QStringLiteral("无设备信息"));
    struct Case
    {
        QStringList given;
        QStringList shown;  // empty: the no-information page
    };
    // The input is a flat list of key, value, key, value. A last key without a value is dropped:
    // five strings give two pairs.
    const Case cases[] = {
        {{}, {}},
        {{"序列号：", "14033E", "IP：", "10.0.0.2"}, {"序列号：", "14033E", "IP：", "10.0.0.2"}},
        {{"序列号：", "14033E", "IP：", "10.0.0.2", "unpaired"}, {"序列号：", "14033E", "IP：", "10.0.0.2"}},
    };
    for (const Case& c : cases) {
        // One panel serves all cases, so a call must replace what the former one showed; rows left
        // over from the second case would double the pairs of the third.
        panel.setDeviceInfo(c.given);
        EXPECT_EQ(panel.showsNoInfoPage(), c.shown.isEmpty());
        EXPECT_EQ(panel.shownPairs(), c.shown);
        if (c.shown.isEmpty())
            continue;
        const QTreeWidget* tree = panel.form()->treeWidget;
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("设备信息"));
        // The root row's value column holds a single space, not an empty string.
        EXPECT_EQ(tree->topLevelItem(0)->text(1), QStringLiteral(" "));
        EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
        EXPECT_EQ(tree->header()->sectionResizeMode(0), QHeaderView::ResizeToContents);
    }
}

// At its least height the panel still shows its root row and the first rows below it whole; at the
// width widthForPairs gives it, every row shows its key and value whole without a sideways scroll.
TEST(DeviceInfo, KeepsItsFirstRowsInView)
{
    deviceinfowidget panel;
    // Three rows means the root and the first two pairs below it; the third pair may need
    // scrolling.
    panel.keepRowsInView(3);
    // Twenty wide letters make the first key much wider than the others, so a width worked out
    // from a typical key would be too small.
    const QStringList pairs = {QStringLiteral("序列号：") + QString(20, QLatin1Char('W')), QStringLiteral("14033E"),
                               QStringLiteral("接口信息："), QStringLiteral("网络"), QStringLiteral("接收器："),
                               QStringLiteral("1号")};
    panel.setDeviceInfo(pairs);
    panel.show();
    // Lets the show and its layout run first; sizes read before that would not be the final ones.
    QCoreApplication::processEvents();
    panel.resize(panel.widthForPairs(pairs), panel.minimumHeight());
    QCoreApplication::processEvents();
    const QTreeWidget* tree = panel.form()->treeWidget;
    EXPECT_FALSE(tree->horizontalScrollBar()->isVisible());
    // The header's length is the sum of its column widths, so this catches clipped columns even
    // where no scroll bar is shown.
    EXPECT_LE(tree->header()->length(), tree->viewport()->width());
    const QTreeWidgetItem* root = tree->topLevelItem(0);
    const QTreeWidgetItem* rows[] = {root, root->child(0), root->child(1)};
    // QRect::bottom() is the last pixel row inside the rectangle. In a viewport 90 pixels high the
    // lowest visible pixel row is 89, hence the minus one.
    for (const QTreeWidgetItem* row : rows)
        EXPECT_LE(tree->visualItemRect(row).bottom(), tree->viewport()->height() - 1) << row->text(0).toStdString();
}

namespace {

using Status = std::vector<MotionCaptureSuit::ZKR5SensorStatus>;

// One sensor status record: online, battery, firmware word, magnetic flag and value.
MotionCaptureSuit::ZKR5SensorStatus record(bool online, int battery, std::uint32_t firmware = 0x010229,
                                           int magFlag = 1, int magValue = 42)
{
    MotionCaptureSuit::ZKR5SensorStatus r;
    r.raw[0] = online ? 1 : 0;
    r.raw[2] = std::uint8_t(battery);
    // The version is packed one part to a byte: 0x010229 is 1, 2 and 0x29 = 41, shown as
    // "v1.2.41".
    r.setStatusWord(firmware);
    r.raw[25] = std::uint8_t(magFlag);
    // The value is stored low byte first: 300 is 0x012C, so byte 28 gets 0x2C and byte 29 gets
    // 0x01.
    r.raw[28] = std::uint8_t(magValue & 0xFF);
    r.raw[29] = std::uint8_t(magValue >> 8);
    return r;
}

// Fills the whole sensor range with one record. Its counterpart in the tests is Status(47), 17
// body and 30 finger records left at their defaults, which read as offline.
Status allOnline(int battery = 80)
{
    return Status(MotionCaptureSuit::SensorPositionCount, record(true, battery));
}

// A model with live suits behind injected services and a hand-driven clock.
struct LiveRig
{
    deviceTreeModel model;
    // The rig owns the suits. Erasing an entry plays a suit that the receiver no longer finds.
    std::map<std::uint32_t, std::unique_ptr<MotionCaptureSuit>> suits;
    std::map<std::uint32_t, bool> actors;      // device id -> in tracker mode
    std::vector<std::pair<QString, std::uint32_t>> sent;
    // Milliseconds that move only when a test adds to them, so the model's update interval can be
    // met or missed exactly.
    std::uint32_t now = 1000;

    LiveRig()
    {
        // The services look at the rig's maps and clock when they are called, so a test may change
        // suits, actors or the time later without installing them again.
        deviceTreeModel::Services s;
        s.findSuit = [this](std::uint32_t n) {
            const auto it = suits.find(n);
            return it == suits.end() ? nullptr : it->second.get();
        };
        s.sendJson = [this](const QString& json, std::uint32_t n) { sent.emplace_back(json, n); };
        s.hasActor = [this](std::uint32_t n) { return actors.count(n) > 0; };
        // The count is checked before operator[], which would otherwise insert the suit as an
        // actor and make hasActor answer true from then on.
        s.trackerMode = [this](std::uint32_t n) { return actors.count(n) > 0 && actors[n]; };
        s.trackerConnected = [](std::uint32_t) { return true; };
        s.trackerBattery = [](std::uint32_t) { return 64u; };
        s.trackerVersion = [](std::uint32_t) { return QStringLiteral("tracker 1.4"); };
        // Together with the locator below, this makes odd suit numbers wireless and even ones
        // wired: 0x1405 is on card 1, 0x1404 on card 0.
        s.cardType = [](int card) { return card == 1 ? 71 : 6; };
        s.nowMs = [this] { return now; };
        model.setServices(s);
        model.setRouterLocator([](std::uint32_t n, int* card, int* inCard) {
            *card = int(n & 1u);
            *inCard = 0;
            return true;
        });
    }

    // Puts the suit into the map before its row is added, so findSuit already knows it. The
    // returned reference stays valid until that entry is erased or replaced. The name uses the
    // decimal number: 0x1403 becomes "Actor 5123".
    MotionCaptureSuit& addSuit(std::uint32_t n, MotionCaptureSuit_Property property = FullSuit)
    {
        suits[n] = std::make_unique<MotionCaptureSuit>(n, property);
        model.addDevice(n, QStringLiteral("Actor %1").arg(n), SuitPolicyLiveSuit);
        return *suits[n];
    }
    // Returns the first top-level row with this id, whatever its kind, or null if there is none.
    deviceTreeItem* suitRow(std::uint32_t n) const
    {
        for (int i = 0; i < model.rowCount(); ++i)
            if (model.getItem(model.index(i, 0))->deviceId == n)
                return model.getItem(model.index(i, 0));
        return nullptr;
    }
    // A status signal after `ms` milliseconds.
    void update(std::uint32_t ms)
    {
        now += ms;
        // The argument is empty on purpose: the model takes the status from the suits through
        // findSuit. A step shorter than the model's 200 ms interval is put off, not applied in
        // this call.
        model.onSensorStatusChanged({});
    }
    QVariant cell(const deviceTreeItem* row, int column, int role = Qt::DisplayRole) const
    {
        return model.data(model.indexOf(row, column), role);
    }
    // Copies of one QIcon share a cache key, so equal keys show that the cell returned that very
    // icon without comparing pixels.
    qint64 iconKey(const deviceTreeItem* row, int column) const
    {
        return qvariant_cast<QIcon>(cell(row, column, Qt::DecorationRole)).cacheKey();
    }
    qint64 key(deviceTreeModel::Icon icon) const { return model.icon(icon).cacheKey(); }
};

// Remembers the values when it is built and restores them when it goes out of scope, also when a
// failed ASSERT leaves the test early. Declare it before changing either setting, or it saves the
// changed value.
struct ContextState
{
    int language = GlobalContext::instance()->getLanguage();
    int mode = GlobalContext::instance()->getCaptureMode();
    ~ContextState()
    {
        GlobalContext::instance()->setLanguage(language);
        GlobalContext::instance()->setCaptureMode(mode);
    }
};

}  // namespace

TEST(DeviceTree, ModelStaysConsistentThroughAddRemoveStatusAndHotPlug)
{
    LiveRig rig;
    // The tester listens to the model's signals and checks its structure at each change; Fatal
    // ends the program at the first inconsistency, so rows must be added, removed and announced in
    // the order Qt expects.
    QAbstractItemModelTester tester(&rig.model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    rig.model.addDevice(0x10, QStringLiteral("router"), SuitPolicyRouter);
    MotionCaptureSuit& a = rig.addSuit(0x1403);
    rig.addSuit(0x1404, HandsOnly);
    rig.model.addDevice(1, QStringLiteral("take"), SuitPolicyReplay);
    rig.model.addDevice(0x77, QStringLiteral("USB"), SuitPolicyUsbSensor);
    // Ties the suit's own signal to the slot, so status also arrives the way it does outside
    // LiveRig::update().
    QObject::connect(&a, &MotionCaptureSuit::sensorStatusChanged, &rig.model, &deviceTreeModel::onSensorStatusChanged);
    for (int cycle = 0; cycle < 2; ++cycle) {
        // The clock moves before the status changes, which puts the update past the 200 ms
        // interval; the later update(0) adds no time of its own.
        rig.now += 250;
        a.setGloveOnline(cycle % 2 == 0, true);
        a.setSensorStatusVec(cycle % 2 == 0 ? allOnline(50 + cycle) : Status(47));  // plugged, unplugged
        rig.update(0);
    }
    // 0x10 is not among the routers still present, so its row goes and the two suits move up to
    // rows 0 and 1. The removals below rely on that.
    EXPECT_TRUE(rig.model.removeLostRouters({0x99}));
    EXPECT_TRUE(rig.model.removeItem(rig.model.index(1, 0)));      // the hands-only suit
    EXPECT_TRUE(rig.model.removeRows(3, 1, rig.model.index(0, 0)));  // one sensor row
    // A range reaching past the last row is refused as a whole: the suit still has 16 rows, the 17
    // less the one just removed.
    EXPECT_FALSE(rig.model.removeRows(0, 99, rig.model.index(0, 0)));
    EXPECT_EQ(rig.model.rowCount(rig.model.index(0, 0)), 16);
    // What remains is the full suit, the take and the USB sensor.
    EXPECT_EQ(rig.model.rowCount(), 3);
}

TEST(DeviceTree, SuitRowHasSeventeenSensorsAndFifteenFingersPerHand)
{
    ContextState keep;
    // Cell names are looked up in the current language, so it is set before they are read.
    GlobalContext::instance()->setLanguage(2);
    LiveRig rig;
    rig.addSuit(0x1403);
    const deviceTreeItem* suit = rig.suitRow(0x1403);
    ASSERT_EQ(suit->childCount(), 17);
    for (int hand : {6, 10}) {
        const deviceTreeItem* row = suit->child(hand);
        ASSERT_EQ(row->childCount(), 15);
        // Left fingers take sensors 17 to 31 and right fingers 32 to 46, which together with the
        // body makes 47.
        for (int k = 0; k < 15; ++k)
            EXPECT_EQ(row->child(k)->sensorIndex, (hand == 6 ? 17 : 32) + k);
    }
    // Japanese interface: body rows in Japanese, finger rows in English.
    EXPECT_EQ(rig.cell(suit->child(2), 0).toString(), QStringLiteral("頭"));
    EXPECT_EQ(rig.cell(suit->child(6)->child(0), 0).toString(), QStringLiteral("LeftHandThumb1"));
    // A suit row shows the name it was given and is not translated.
    EXPECT_EQ(rig.cell(suit, 0).toString(), QStringLiteral("Actor 5123"));
}

// Cells of a live suit's sensor rows after one status update: one row per case.
TEST(DeviceTree, CellTable)
{
    ContextState keep;
    // The capture mode is global, so a known value is set in case an earlier test left another.
    GlobalContext::instance()->setCaptureMode(0);
    struct Case
    {
        const char* what;
        MotionCaptureSuit::ZKR5SensorStatus status;
        bool actor;
        bool trackerMode;
        int row;  // sensor row under the suit; -1 the first finger row under the left hand
        QString magText;
        deviceTreeModel::Icon magIcon;
        QString battery;
        QString firmware;
    };
    using I = deviceTreeModel::Icon;
    // With the flag set, value 20 gives icon step 1, 21 gives 2, 42 gives 3, 61 gives 4 and 81
    // gives 5. Value 0 ranks with the strongest, while flag 0 means weak even at 90. Battery 101
    // reads as charging, not as a percentage. Without an actor just the magnetic cell goes blank.
    const Case cases[] = {
        {"charging", record(true, 101), true, false, 3, "中", I(I::IconMag0 + 3), "充电中", "v1.2.41"},
        {"battery 55", record(true, 55), true, false, 3, "中", I(I::IconMag0 + 3), "55%", "v1.2.41"},
        {"initial firmware", record(true, 55, 0x00010000), true, false, 3, "中", I(I::IconMag0 + 3), "55%", "v1.0.0"},
        {"firmware 2.1.3", record(true, 55, 0x00020103), true, false, 3, "中", I(I::IconMag0 + 3), "55%", "v2.1.3"},
        {"flag 0", record(true, 55, 0x010229, 0, 90), true, false, 3, "弱", I::IconMag0, "55%", "v1.2.41"},
        {"value 0", record(true, 55, 0x010229, 1, 0), true, false, 3, "强", I(I::IconMag0 + 5), "55%", "v1.2.41"},
        {"value 20", record(true, 55, 0x010229, 1, 20), true, false, 3, "弱", I(I::IconMag0 + 1), "55%", "v1.2.41"},
        {"value 21", record(true, 55, 0x010229, 1, 21), true, false, 3, "中", I(I::IconMag0 + 2), "55%", "v1.2.41"},
        {"value 61", record(true, 55, 0x010229, 1, 61), true, false, 3, "强", I(I::IconMag0 + 4), "55%", "v1.2.41"},
        {"value 81", record(true, 55, 0x010229, 1, 81), true, false, 3, "强", I(I::IconMag0 + 5), "55%", "v1.2.41"},
        {"no actor", record(true, 55), false, false, 3, "", I::IconEmpty, "55%", "v1.2.41"},
        {"tracker row 0", record(true, 55), true, true, 0, "", I::IconEmpty, "64%", "tracker 1.4"},
        {"tracker first finger", record(true, 55), true, true, -1, "", I::IconEmpty, "64%", "tracker 1.4"},
        {"tracker other row", record(true, 55), true, true, 3, "中", I(I::IconMag0 + 3), "55%", "v1.2.41"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new rig per case, so neither a former status nor the update interval carries over.
        LiveRig rig;
        MotionCaptureSuit& suit = rig.addSuit(0x1403);
        // An entry in the map means that the suit has an actor, and its value whether that actor
        // is in tracker mode; leaving it out plays the suit without an actor.
        if (c.actor)
            rig.actors[0x1403] = c.trackerMode;
        suit.setSensorStatusVec(Status(47, c.status));
        rig.update(500);
        const deviceTreeItem* top = rig.suitRow(0x1403);
        const deviceTreeItem* row = c.row >= 0 ? top->child(c.row) : top->child(6)->child(0);
        EXPECT_EQ(rig.cell(row, 1).toString(), c.magText);
        EXPECT_EQ(rig.iconKey(row, 1), rig.key(c.magIcon));
        EXPECT_EQ(rig.cell(row, 2).toString(), c.battery);
        EXPECT_EQ(rig.cell(row, 3).toString(), c.firmware);
        // In tracker mode just two of the tested rows take their cells from the tracker services:
        // sensor row 0 and the first left finger. Row 3 keeps the suit's own values.
        const bool tracker = c.trackerMode && (c.row == 0 || c.row == -1);
        EXPECT_EQ(rig.iconKey(row, 0), rig.key(tracker ? I::IconTrackerReady : I::IconSensorOnline));
    }
}

TEST(DeviceTree, RowRolesByKindAndCaptureMode)
{
    ContextState keep;
    using I = deviceTreeModel::Icon;
    LiveRig rig;
    rig.model.addDevice(0x20, QStringLiteral("router"), SuitPolicyRouter);
    rig.addSuit(0x1404);  // on a wired card (even numbers)
    rig.addSuit(0x1405);  // on a wireless card
    rig.model.addDevice(1, QStringLiteral("take"), SuitPolicyReplay);
    rig.model.addDevice(0x77, QStringLiteral("USB 传感器"), SuitPolicyUsbSensor);
    EXPECT_EQ(rig.model.countUsbSensors(), 1);
    // Grouping fixes the row numbers: router 0, suits 1 and 2, take 3, USB sensor 4.
    const deviceTreeItem* router = rig.model.getItem(rig.model.index(0, 0));
    const deviceTreeItem* wired = rig.suitRow(0x1404);
    const deviceTreeItem* wireless = rig.suitRow(0x1405);
    const deviceTreeItem* take = rig.model.getItem(rig.model.index(3, 0));
    const deviceTreeItem* usb = rig.model.getItem(rig.model.index(4, 0));
    EXPECT_EQ(rig.iconKey(router, 0), rig.key(I::IconRouter));
    EXPECT_EQ(rig.iconKey(wired, 0), rig.key(I::IconSuitWired));
    EXPECT_EQ(rig.iconKey(wireless, 0), rig.key(I::IconSuitWireless));
    EXPECT_EQ(rig.iconKey(take, 0), rig.key(I::IconTake));
    EXPECT_EQ(rig.iconKey(usb, 0), rig.key(I::IconUsbSensor));
    EXPECT_EQ(rig.cell(usb, 0).toString(), QStringLiteral("USB 传感器"));
    EXPECT_EQ(rig.iconKey(take->child(2), 0), rig.key(I::IconTakeSensor));
    // Recorded sensors have no live battery or firmware, so both cells show a fixed text.
    EXPECT_EQ(rig.cell(take->child(2), 2).toString(), QStringLiteral("NaN"));
    EXPECT_EQ(rig.cell(take->child(2), 3).toString(), QStringLiteral("NaN"));

    EXPECT_EQ(qvariant_cast<QBrush>(rig.cell(router, 0, Qt::BackgroundRole)).color(), QColor(204, 204, 204));
    // The second live suit has colour index 1, which is yellow and takes black text.
    EXPECT_EQ(qvariant_cast<QBrush>(rig.cell(wireless, 0, Qt::BackgroundRole)).color(), QColor(255, 255, 0));
    EXPECT_EQ(qvariant_cast<QBrush>(rig.cell(wireless, 0, Qt::ForegroundRole)).color(), QColor(0, 0, 0));
    // suitRow() hands out a const item; going through its index gives the same row in a form that
    // can be changed.
    rig.model.getItem(rig.model.indexOf(wireless))->setColorIndex(2);
    EXPECT_EQ(qvariant_cast<QBrush>(rig.cell(wireless, 0, Qt::ForegroundRole)).color(), QColor(255, 255, 255));
    // Index 23 has no colour. Both roles then return nothing, which leaves the view to its default
    // colours instead of setting text colour without a background.
    rig.model.getItem(rig.model.indexOf(wireless))->setColorIndex(23);
    EXPECT_FALSE(rig.cell(wireless, 0, Qt::BackgroundRole).isValid());
    EXPECT_FALSE(rig.cell(wireless, 0, Qt::ForegroundRole).isValid());
    // A take's band in the colour its recording stored, its name in the text colour that reads on
    // it: white on black, never black on black.
    deviceTreeItem* takeRow = rig.model.getItem(rig.model.indexOf(take));
    takeRow->setColorIndex(0);
    EXPECT_EQ(qvariant_cast<QBrush>(rig.cell(take, 0, Qt::BackgroundRole)).color(), QColor(255, 0, 0));
    EXPECT_EQ(qvariant_cast<QBrush>(rig.cell(take, 0, Qt::ForegroundRole)).color(), QColor(0, 0, 0));
    takeRow->setColorIndex(8);
    EXPECT_EQ(qvariant_cast<QBrush>(rig.cell(take, 0, Qt::BackgroundRole)).color(), QColor(0, 0, 0));
    EXPECT_EQ(qvariant_cast<QBrush>(rig.cell(take, 0, Qt::ForegroundRole)).color(), QColor(255, 255, 255));
    takeRow->setColorIndex(23);
    EXPECT_FALSE(rig.cell(take, 0, Qt::BackgroundRole).isValid());
    EXPECT_FALSE(rig.cell(take, 0, Qt::ForegroundRole).isValid());

    // These are sums of Qt alignment flags: 128 centres vertically, 132 adds 4 for horizontal
    // centring, and 2 aligns right. An invalid value leaves the choice to the view.
    EXPECT_EQ(rig.cell(wired, 2, Qt::TextAlignmentRole).toInt(), 128);
    EXPECT_EQ(rig.cell(wired->child(1), 1, Qt::TextAlignmentRole).toInt(), 132);
    EXPECT_EQ(rig.cell(wired->child(1), 2, Qt::TextAlignmentRole).toInt(), 2);
    EXPECT_FALSE(rig.cell(wired->child(1), 3, Qt::TextAlignmentRole).isValid());
    EXPECT_EQ(rig.cell(wired, 0, Qt::SizeHintRole).toSize(), QSize(16, 30));
    const QFont font = qvariant_cast<QFont>(rig.cell(wired, 0, Qt::FontRole));
    EXPECT_EQ(font.pointSize(), 12);
    EXPECT_TRUE(font.bold());

    // Glove-figure capture mode: only the two hand rows of each suit keep their height.
    GlobalContext::instance()->setCaptureMode(1);
    for (int k = 0; k < 17; ++k) {
        const QVariant hint = rig.cell(wired->child(k), 0, Qt::SizeHintRole);
        // No hint means the row keeps its normal height; height 0 folds the other body rows away
        // while they stay in the model, so row numbers do not shift.
        if (k == 6 || k == 10)
            EXPECT_FALSE(hint.isValid()) << k;
        else
            EXPECT_EQ(hint.toSize(), QSize(16, 0)) << k;
    }
    EXPECT_FALSE(rig.cell(wired->child(6)->child(2), 0, Qt::SizeHintRole).isValid());
    GlobalContext::instance()->setCaptureMode(0);
    EXPECT_FALSE(rig.cell(wired->child(3), 0, Qt::SizeHintRole).isValid());
}

TEST(DeviceTree, DragPayloadOfSensorRowsOnly)
{
    LiveRig rig;
    rig.addSuit(0x1403);
    const QModelIndex take = rig.model.addDevice(1, QStringLiteral("动作3"), SuitPolicyReplay);
    const QModelIndex suit = rig.model.index(0, 0);
    EXPECT_FALSE(rig.model.flags(suit).testFlag(Qt::ItemIsDragEnabled));
    // Nothing draggable gives a null pointer, not an empty payload, so the caller has to check
    // before using it.
    EXPECT_EQ(rig.model.mimeData({}), nullptr);
    EXPECT_EQ(rig.model.mimeData({suit}), nullptr);

    // Row 4 under the right hand, whose sensors start at 32, is sensor 36, the number expected in
    // the payload.
    const QModelIndex finger = rig.model.index(4, 0, rig.model.index(10, 0, suit));
    EXPECT_TRUE(rig.model.flags(finger).testFlag(Qt::ItemIsDragEnabled));
    // mimeData() hands the object to its caller, so the test holds it in a unique_ptr.
    std::unique_ptr<QMimeData> live(rig.model.mimeData({finger}));
    ASSERT_NE(live, nullptr);
    const QByteArray bytes = live->data(QStringLiteral("kinematics/selItem"));
    // The size is fixed whatever the name: the name starts at byte 18, leaving 256 bytes to the
    // end.
    ASSERT_EQ(bytes.size(), 274);
    KineTMMime request;
    ASSERT_TRUE(request.fromBytes(bytes));
    EXPECT_EQ(request.plotType, 7);
    EXPECT_EQ(request.sensorIndex, 36);
    // The cast matters because char may be signed: 0xFF would then compare as -1, not 255.
    EXPECT_EQ(std::uint8_t(bytes[13]), 0xFF);
    EXPECT_EQ(request.nodeType, 0);
    EXPECT_EQ(request.deviceKind, 1);
    EXPECT_EQ(std::uint32_t(request.deviceId), 0x1403u);
    EXPECT_EQ(request.nameText(), QStringLiteral("Actor 5123"));

    const QModelIndex replayRow = rig.model.index(2, 0, take);
    EXPECT_TRUE(rig.model.flags(replayRow).testFlag(Qt::ItemIsDragEnabled));
    std::unique_ptr<QMimeData> replay(rig.model.mimeData({replayRow}));
    ASSERT_TRUE(request.fromBytes(replay->data(QStringLiteral("kinematics/selItem"))));
    EXPECT_EQ(request.plotType, 36);
    // The payload tells its source apart by this number: 1 for a live suit, 3 for a take. plotType
    // differs as well, 7 against 36.
    EXPECT_EQ(request.deviceKind, 3);
    // Two Chinese characters and a digit: the 7 UTF-8 bytes, zero after them.
    const QByteArray raw = replay->data(QStringLiteral("kinematics/selItem"));
    EXPECT_EQ(raw.mid(18, 8), QByteArray("动作3") + '\0');

    // A name longer than the field is cut on a character, never inside one.
    const QString longName(100, QChar(0x4E2D));  // 300 bytes of UTF-8
    rig.model.setData(rig.model.index(1, 0), longName, Qt::DisplayRole);
    // Sensor rows carry their own copy of the suit's name, so the loop below renames them too; the
    // dragged row is one of those children.
    rig.model.getItem(rig.model.index(1, 0))->name = longName;
    const deviceTreeItem* suitRow = rig.model.getItem(rig.model.index(1, 0));
    for (int k = 0; k < suitRow->childCount(); ++k)
        suitRow->child(k)->name = longName;
    std::unique_ptr<QMimeData> cut(rig.model.mimeData({rig.model.index(0, 0, rig.model.index(1, 0))}));
    ASSERT_TRUE(request.fromBytes(cut->data(QStringLiteral("kinematics/selItem"))));
    // A character takes 3 bytes here. 85 of them fill 255 bytes and leave room for one zero; an
    // 86th would need 258 and would be split.
    EXPECT_EQ(request.nameText(), QString(85, QChar(0x4E2D)));
}

TEST(DeviceTree, StatusUpdateFollowsTheSuitAtMostEvery200Ms)
{
    LiveRig rig;
    MotionCaptureSuit& suit = rig.addSuit(0x1403);
    const deviceTreeItem* row = rig.suitRow(0x1403);
    suit.setSensorStatusVec(allOnline(70));
    // The first update is applied at once and starts the 200 ms interval that the next step falls
    // into.
    rig.update(500);
    EXPECT_EQ(rig.cell(row->child(3), 2).toString(), QStringLiteral("70%"));
    EXPECT_EQ(rig.iconKey(row->child(3), 0), rig.key(deviceTreeModel::IconSensorOnline));

    // 150 ms later: not applied at once, but when the interval ends (here 51 ms of the view's clock).
    suit.setSensorStatusVec(Status(47));
    rig.update(150);
    EXPECT_EQ(rig.cell(row->child(3), 2).toString(), QStringLiteral("70%"));
    // 150 and 60 make 210 ms since the last applied update, so when the model's delayed run comes,
    // its interval is over on the injected clock too.
    rig.now += 60;
    QDeadlineTimer limit(3000);
    // The delayed update runs from the event loop in real time, so events are processed until the
    // row changes. The 3 second limit turns a missing update into a failed check instead of a
    // hang.
    while (row->child(3)->online && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(rig.iconKey(row->child(3), 0), rig.key(deviceTreeModel::IconSensorOffline));

    // A suit the receiver no longer finds keeps its rows.
    rig.suits.erase(0x1403);
    rig.update(500);
    EXPECT_EQ(row->child(3)->online, 0);
}

TEST(DeviceTree, StatusTable)
{
    // Which rows change and what is stored for the device list, by suit property.
    LiveRig rig;
    MotionCaptureSuit& full = rig.addSuit(0x1403);
    MotionCaptureSuit& hands = rig.addSuit(0x1404, HandsOnly);
    Status s = allOnline(60);
    // Three magnetic values test what is stored: 0 becomes 100, 150 is capped at 100, and 37 stays
    // as it is.
    s[4] = record(true, 60, 0x010229, 1, 0);
    s[5] = record(true, 60, 0x010229, 1, 150);
    s[7] = record(true, 60, 0x010229, 1, 37);
    // Finger records follow the body: 20 - 17 = 3 on the left hand, and 40 - 32 = 8 on the right.
    s[20] = record(true, 33);  // left finger 3
    s[40] = record(true, 44);  // right finger 8
    full.setSensorStatusVec(s);
    hands.setSensorStatusVec(s);
    // Created after the rows were added, so it counts the signals of the updates alone.
    QSignalSpy changed(&rig.model, &QAbstractItemModel::dataChanged);
    rig.update(500);

    std::vector<UDPControlNodeInfo> info;
    rig.model.getDeviceStatus(QStringLiteral("Actor 5123"), info);
    // The list holds the 17 body sensors without the fingers. An unknown name leaves the caller's
    // vector as it was, here with its two entries.
    ASSERT_EQ(info.size(), 17u);
    // (packed fields: compared by value)
    EXPECT_EQ(int(info[4].magValue), 100);
    EXPECT_EQ(int(info[5].magValue), 100);
    EXPECT_EQ(int(info[7].magValue), 37);
    EXPECT_EQ(int(info[7].battery), 60);
    EXPECT_EQ(int(info[7].online), 1);
    std::vector<UDPControlNodeInfo> untouched(2);
    rig.model.getDeviceStatus(QStringLiteral("nobody"), untouched);
    EXPECT_EQ(untouched.size(), 2u);

    const deviceTreeItem* f = rig.suitRow(0x1403);
    EXPECT_EQ(f->child(6)->child(3)->battery, 33);
    EXPECT_EQ(f->child(10)->child(8)->battery, 44);
    const deviceTreeItem* h = rig.suitRow(0x1404);
    EXPECT_EQ(h->child(0)->battery, 60);
    EXPECT_EQ(h->child(1)->battery, 60);
    // Both suits received the same status, yet the hands-only suit takes over rows 0 and 1 alone;
    // the others keep the 0 they started with.
    EXPECT_EQ(h->child(2)->battery, 0);
    EXPECT_EQ(h->child(6)->child(3)->battery, 0);
    // Full suit: 17 body rows and 30 finger rows; hands only: rows 0 and 1.
    EXPECT_EQ(changed.size(), 17 + 30 + 2);

    // Unchanged status: only the two hand rows of the full suit are announced again.
    changed.clear();
    rig.update(500);
    EXPECT_EQ(changed.size(), 2);

    // The left glove goes offline: row 6 no longer shows a glove.
    full.setGloveOnline(true, false);
    rig.update(500);
    EXPECT_EQ(rig.iconKey(f->child(6), 0), rig.key(deviceTreeModel::IconLeftHandOnline));
    EXPECT_EQ(rig.iconKey(f->child(10), 0), rig.key(deviceTreeModel::IconSensorOnline));
    full.setGloveOnline(false, false);
    rig.update(500);
    // After the second call no glove is linked any more, and row 6 falls back to the plain sensor
    // icon; its sensor stayed online throughout.
    EXPECT_FALSE(f->child(6)->gloveLinked);
    EXPECT_EQ(rig.iconKey(f->child(6), 0), rig.key(deviceTreeModel::IconSensorOnline));
}

TEST(DeviceTree, HandSensorPowerOffOneSuitPerTimerRun)
{
    LiveRig rig;
    MotionCaptureSuit& a = rig.addSuit(0x1403);
    MotionCaptureSuit& b = rig.addSuit(0x1404);
    a.setSensorStatusVec(allOnline());
    b.setSensorStatusVec(allOnline());
    // The two arguments are the left and the right hand. This suit asks for both to be switched
    // off, the next one for the left alone.
    a.setSensorOnlineWhileGloveLinked(1, 1);
    b.setSensorOnlineWhileGloveLinked(1, 0);
    rig.update(500);
    // The first suit in row order is queued for both hands; the second waits.
    EXPECT_TRUE(rig.model.powerOffPending());
    EXPECT_EQ(rig.model.leftPowerOffList(), (std::vector<std::uint32_t>{0x1403}));
    EXPECT_EQ(rig.model.rightPowerOffList(), (std::vector<std::uint32_t>{0x1403}));
    rig.update(500);  // while the timer runs nobody else is queued
    EXPECT_EQ(rig.model.leftPowerOffList().size(), 1u);

    // Calls the timer's slot directly instead of waiting for it. It sends what is queued, left
    // hand before right, then empties the lists and ends the pending state so that another suit
    // can be queued.
    rig.model.onAutoPowerOffSensorTimer();
    ASSERT_EQ(rig.sent.size(), 2u);
    // The command is compared as exact text, so key order and spacing count as part of it.
    EXPECT_EQ(rig.sent[0].first, QStringLiteral("{\"staname\":\"leftHand\",\"stacmd\":\"poweroff\"}"));
    EXPECT_EQ(rig.sent[1].first, QStringLiteral("{\"staname\":\"rightHand\",\"stacmd\":\"poweroff\"}"));
    EXPECT_EQ(rig.sent[0].second, 0x1403u);
    EXPECT_FALSE(rig.model.powerOffPending());
    EXPECT_TRUE(rig.model.leftPowerOffList().empty());

    // Clearing the first suit's flags takes it out of the running; the search goes in row order
    // and would otherwise meet it again before the second suit.
    a.setSensorOnlineWhileGloveLinked(0, 0);
    rig.update(500);  // the second suit's turn
    EXPECT_EQ(rig.model.leftPowerOffList(), (std::vector<std::uint32_t>{0x1404}));
    EXPECT_TRUE(rig.model.rightPowerOffList().empty());
    rig.model.onAutoPowerOffSensorTimer();
    // The second suit had its left hand flagged alone, so this run adds one command to the two
    // sent before.
    ASSERT_EQ(rig.sent.size(), 3u);
    EXPECT_EQ(rig.sent[2].second, 0x1404u);
}
