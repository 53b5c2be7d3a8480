// The window with the simulated router: a router found by discovery is connected from the actor
// list, its actor moves, and a calibration request naming it reaches its panel.
#include "CalibrateDatagram.h"
#include "LogCapture.h"
#include "ShellFixture.h"

#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "docks/ActorListDock.h"
#include "docks/ActorOperationsDock.h"
#include "docks/StandInCalibrationPanel.h"
#include "streaming/udpsocket.h"
#include "widgets/deviceTreeModel.h"

#include <QHostAddress>
#include <QTreeView>

namespace {
osg::Vec3f pelvis(ActorModel* actor)
{
    const auto bones = actor->getCallback()->getBoneOutputs();
    const auto& p = bones.at(0).position;
    return osg::Vec3f(p[0], p[1], p[2]);
}
}  // namespace

using ActorDocksWindow = ShellFixture;

TEST_F(ActorDocksWindow, AConnectedRouterBecomesALiveActorThatTakesCalibrationByName)
{
    MotionSimple& w = build(1);
    ActorListDock* list = w.actorListDock();
    list->setAutoConnectRouters(false);
    w.show();
    deviceTreeModel* model = list->model();
    ASSERT_TRUE(waitFor([&] { return model->countRouters() == 1; })) << "no router listed";
    const QModelIndex router = model->index(0, 0);
    EXPECT_TRUE(model->getItem(router)->getName().startsWith(QStringLiteral("未连接设备 SN-")));
    EXPECT_EQ(list->liveActorCount(), 0);

    list->view()->setCurrentIndex(router);
    list->onConnectNewFindSuit();
    ASSERT_EQ(list->liveActorCount(), 1);
    const uint32_t suit = list->liveSuits().front();
    const QString name =
        QStringLiteral("Actor SN-") + QStringLiteral("%1").arg(suit * 256 + 62, 8, 16, QLatin1Char('0')).toUpper();
    EXPECT_TRUE(list->hasLiveActorNamed(name)) << name.toStdString();
    ActorModel* actor = list->liveActor(suit);
    ASSERT_TRUE(waitFor([&] { return pelvis(actor).length() > 0.0f; })) << "no frames reach the actor";
    const osg::Vec3f start = pelvis(actor);
    EXPECT_TRUE(waitFor([&] { return (pelvis(actor) - start).length() > 0.05f; })) << "the actor does not move";
    EXPECT_TRUE(waitFor([&] { return model->countRouters() == 0; }));  // not listed again as a router

    auto* panel = qobject_cast<StandInCalibrationPanel*>(w.operationsDock()->panel(suit));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->suitNumber(), suit);
    UdpSocket* socket = w.udpSocket();
    EXPECT_TRUE(socket->handleCommandDatagram(calibrateDatagram(name, 0xFFFFFF1), QHostAddress::LocalHost, 40000));
    EXPECT_TRUE(waitFor([&] { return panel->refusedStarts() == 1; }));

    LogCapture log;
    const quint64 unknownBefore = socket->unknownActorCommandCount();
    EXPECT_FALSE(socket->handleCommandDatagram(calibrateDatagram(QStringLiteral("Nobody"), 0xFFFFFF1),
                                               QHostAddress::LocalHost, 40000));
    EXPECT_EQ(socket->unknownActorCommandCount(), unknownBefore + 1);
    EXPECT_FALSE(log.lines().filter(QStringLiteral("Nobody")).isEmpty()) << log.lines().join('\n').toStdString();
    EXPECT_EQ(panel->refusedStarts(), 1);
}
