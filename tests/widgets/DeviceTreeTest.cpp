// The device tree model's structure and the device information panel.
#include "widgets/deviceTreeModel.h"
#include "widgets/deviceinfowidget.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {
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
    model.addDevice(1, QStringLiteral("take A"), SuitPolicyReplay);
    model.addDevice(0x1403, QStringLiteral("Actor1"), SuitPolicyLiveSuit);
    model.addDevice(0xAB, QStringLiteral("USB"), SuitPolicyUsbSensor);
    model.addDevice(0x2001, QStringLiteral("router 1"), SuitPolicyRouter);
    model.addDevice(0x1404, QStringLiteral("Actor2"), SuitPolicyLiveSuit);
    model.addDevice(1, QStringLiteral("take B"), SuitPolicyReplay);
    model.addDevice(0x2002, QStringLiteral("router 2"), SuitPolicyRouter);
    EXPECT_EQ(topLevelNames(model), (QStringList{"router 1", "router 2", "Actor1", "Actor2", "take A", "take B", "USB"}));
    EXPECT_EQ(model.countLiveSuits(), 2);
    EXPECT_EQ(model.countReplaySuits(), 2);
    EXPECT_EQ(model.countUsbSensors(), 1);
    EXPECT_FALSE(model.addDevice(5, QStringLiteral("x"), SuitPolicyNone).isValid());
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("磁场强度"));
}

TEST(DeviceTree, SuitRowsCarryIndexesAndSensorAndFingerRows)
{
    deviceTreeModel model;
    model.setRouterLocator([](std::uint32_t suit, int* card, int* inCard) {
        *card = 0;
        *inCard = int(suit & 0xF);
        return true;
    });
    model.addDevice(0x1403, QStringLiteral("Actor1"), SuitPolicyLiveSuit);
    const QModelIndex second = model.addDevice(0x1404, QStringLiteral("Actor2"), SuitPolicyLiveSuit);
    deviceTreeItem* suit = model.getItem(second);
    EXPECT_EQ(suit->nodeType, deviceTreeItem::SuitNode);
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
    EXPECT_EQ(sensor6->child(4)->sensorIndex, 21);
    EXPECT_EQ(sensor6->child(4)->liveIndex, -1);
    EXPECT_EQ(suit->child(10)->child(0)->sensorIndex, 32);
    EXPECT_EQ(suit->child(5)->childCount(), 0);
    EXPECT_EQ(sensor6->child(4)->childNumber(), 4);
    EXPECT_EQ(model.parent(model.indexOf(sensor6->child(4))), model.indexOf(sensor6));

    const QModelIndex take = model.addDevice(1, QStringLiteral("walk"), SuitPolicyReplay);
    deviceTreeItem* takeRow = model.getItem(take);
    EXPECT_EQ(takeRow->nodeType, deviceTreeItem::TakeNode);
    EXPECT_EQ(takeRow->replayIndex, 0);
    EXPECT_EQ(takeRow->child(3)->nodeType, deviceTreeItem::ReplaySensorNode);
    EXPECT_EQ(takeRow->child(3)->replayIndex, 1);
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

    EXPECT_TRUE(model.removeLostRouters({0x11}));
    EXPECT_EQ(topLevelNames(model), (QStringList{"r11", "r12", "s20", "take"}));
    EXPECT_TRUE(model.removeLostRouters({0x11}));
    EXPECT_FALSE(model.removeLostRouters({0x11}));
    EXPECT_TRUE(model.removeItem(model.index(0, 0)));
    EXPECT_EQ(topLevelNames(model), (QStringList{"s20", "take"}));
    EXPECT_FALSE(model.removeItem(QModelIndex()));
}

TEST(DeviceTree, SensorStatusReachesTheSuitsRows)
{
    deviceTreeModel model;
    model.addDevice(0x1403, QStringLiteral("Actor1"), SuitPolicyLiveSuit);
    MotionCaptureSuit suit(0x1403);
    QObject::connect(&suit, &MotionCaptureSuit::sensorStatusChanged, &model, &deviceTreeModel::onSensorStatusChanged);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    std::vector<MotionCaptureSuit::ZKR5SensorStatus> status(47);
    status[3].raw[2] = 77;
    status[40].raw[0] = 1;
    suit.setSensorStatusVec(status);
    const deviceTreeItem* row = model.getItem(model.index(0, 0));
    EXPECT_EQ(row->child(3)->status.battery(), 77);
    EXPECT_EQ(row->child(10)->child(8)->status.online(), 1);
    EXPECT_EQ(changed.size(), 1);
}

TEST(DeviceInfo, PairsUnderARootRowOrTheNoInformationPage)
{
    deviceinfowidget panel;
    EXPECT_TRUE(panel.showsNoInfoPage());
    panel.setDeviceInfo({QStringLiteral("序列号："), QStringLiteral("14033E")});
    EXPECT_FALSE(panel.showsNoInfoPage());
    EXPECT_EQ(panel.shownPairs().size(), 2);
    panel.setDeviceInfo({});
    EXPECT_TRUE(panel.showsNoInfoPage());
}
