// The window with the simulated router: a router found by discovery is connected from the actor
// list, its actor moves and gets its calibration panel, and a calibration request naming it runs
// the calibration there, down to the router, the list, the suit settings file and a restart.
#include "CalibrateDatagram.h"
#include "TakeFileTestSupport.h"
#include "LogCapture.h"
#include "ShellFixture.h"

#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "solver/FingerRecords.h"
#include "docks/ActorListDock.h"
#include "docks/ActorOperationsDock.h"
#include "docks/actorColorSelectDialog.h"
#include "docks/PlotShowerDock.h"
#include "plots/PlotAreaMgr.h"
#include "plots/PlotChart.h"
#include "plots/core/PlotRequests.h"
#include "calibration/CalibrationConsole.h"
#include "calibration/ui/StandPosWidget.h"
#include "devices/net/NetworkServices.h"
#include "devices/net/SuitConfigRecord.h"
#include "devices/net/w9SuitMgr.h"
#include "docks/TimeLineDock.h"
#include "core/tables/ActorColors.h"
#include "takes/AnimationRecordManage.h"
#include "takes/AnimationReplay.h"
#include "widgets/ModalRunner.h"
#include "widgets/SliderWidget.h"
#include "streaming/udpsocket.h"
#include "widgets/deviceTreeModel.h"

#include "actor/ActorItem.h"
#include "actor/ModelConnection.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QHostAddress>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>

#include <cstdlib>
#include <mutex>

namespace {
osg::Vec3f pelvis(ActorModel* actor)
{
    const auto bones = actor->getCallback()->getBoneOutputs();
    const auto& p = bones.at(0).position;
    return osg::Vec3f(p[0], p[1], p[2]);
}

// The panels the window makes run their calibration timer on this clock, pass by pass.
// The clock is shared with the panels, which may outlive this object.
struct PanelClock
{
    std::shared_ptr<double> ms = std::make_shared<double>(1000.0);
    PanelClock()
    {
        StandPosWidget::PanelEnv env;
        env.poseClockMs = [now = ms] { return *now; };
        env.startPoseTimer = false;
        env.playSound = [](const QString&) {};
        StandPosWidget::setDefaultEnv(env);
    }
    ~PanelClock() { StandPosWidget::setDefaultEnv({}); }
    PanelClock(const PanelClock&) = delete;
    PanelClock& operator=(const PanelClock&) = delete;
    void pass(StandPosWidget& panel)
    {
        *ms += 10.0;
        panel.sequence().timer().runPass();
    }
};

struct ConsoleCapture
{
    QByteArray text;
    CalibrationConsole::Sink previous;
    ConsoleCapture() { previous = CalibrationConsole::setSink([this](const QByteArray& t) { text += t; }); }
    ~ConsoleCapture() { CalibrationConsole::setSink(previous); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;
};

// A program on this computer receiving the pose stream as JSON text: the last frame of each actor.
struct JsonStreamReceiver
{
    QUdpSocket socket;
    QMap<QString, QJsonObject> latest;

    // Binds a loopback port and points the window's stream at it, in JSON text.
    bool listenTo(UdpSocket& stream)
    {
        if (!socket.bind(QHostAddress(QHostAddress::LocalHost), 0))
            return false;
        stream.setAddressList({UdpTarget::fromStrings(QStringLiteral("127.0.0.1"), QString::number(socket.localPort()))});
        UdpTxRule rule;
        rule.kind = UdpTxRule::UserDef;
        rule.text = true;
        rule.bonePosition.enabled = true;
        stream.applyTxRule(rule);
        return true;
    }
    void read()
    {
        while (socket.hasPendingDatagrams()) {
            const QJsonObject frame = QJsonDocument::fromJson(socket.receiveDatagram().data()).object();
            if (!frame.isEmpty())
                latest[frame.value(QStringLiteral("ActorName")).toString()] = frame;
        }
    }
    void forget()
    {
        read();
        latest.clear();
    }
    std::array<int, 3> colour(const QString& actor) const
    {
        const QJsonArray rgb = latest.value(actor).value(QStringLiteral("idColorRGB")).toArray();
        return {rgb.at(0).toInt(-1), rgb.at(1).toInt(-1), rgb.at(2).toInt(-1)};
    }
};

QString statusText(StandPosWidget& panel)
{
    return panel.findChild<QLabel*>(QStringLiteral("label_standardStatusTime"))->text();
}

QString listStatus(ActorListDock& list, uint32_t suit)
{
    const QSharedPointer<ActorItem> item = list.getActorItems(suit).toStrongRef();
    return item ? item->getCalibrationStatus() : QString();
}
}  // namespace

using ActorDocksWindow = ShellFixture;

TEST_F(ActorDocksWindow, AConnectedRouterBecomesALiveActorThatTakesCalibrationByName)
{
    PanelClock clock;  // the calibration started below does not run on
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

    auto* panel = qobject_cast<StandPosWidget*>(w.operationsDock()->panel(suit));
    ASSERT_NE(panel, nullptr) << "the operations dock shows the calibration panel";
    EXPECT_EQ(panel->suitNumber(), suit);
    EXPECT_EQ(panel->actorModel().get(), actor);
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("labelSelActor"))->text(), name);
    UdpSocket* socket = w.udpSocket();
    EXPECT_TRUE(socket->handleCommandDatagram(calibrateDatagram(name, 0xFFFFFF1), QHostAddress::LocalHost, 40000));
    EXPECT_TRUE(waitFor([&] { return panel->isCalibrating(); }));

    LogCapture log;
    const quint64 unknownBefore = socket->unknownActorCommandCount();
    EXPECT_FALSE(socket->handleCommandDatagram(calibrateDatagram(QStringLiteral("Nobody"), 0xFFFFFF1),
                                               QHostAddress::LocalHost, 40000));
    EXPECT_EQ(socket->unknownActorCommandCount(), unknownBefore + 1);
    EXPECT_FALSE(log.lines().filter(QStringLiteral("Nobody")).isEmpty()) << log.lines().join('\n').toStdString();
}

TEST_F(ActorDocksWindow, ACalibrationDatagramCalibratesTheActorAndARestartRestoresIt)
{
    PanelClock clock;
    ConsoleCapture console;
    ShellOptions options;
    options.simulatedSuits = 1;
    options.suitSettingsFile = dir.filePath(QStringLiteral("w9suitmgr.json"));
    build(options).show();
    ActorListDock* list = window->actorListDock();
    ASSERT_TRUE(waitFor([&] { return list->liveActorCount() == 1; })) << "the simulated router is not connected";
    const uint32_t suit = list->liveSuits().front();
    ActorModel* actor = list->liveActor(suit);
    ASSERT_TRUE(waitFor([&] { return pelvis(actor).length() > 0.0f; })) << "no frames reach the actor";
    auto* panel = qobject_cast<StandPosWidget*>(window->operationsDock()->panel(suit));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(statusText(*panel), QStringLiteral("未校准"));

    ASSERT_TRUE(window->udpSocket()->handleCommandDatagram(calibrateDatagram(actor->getActorName(), 0xFFFFFF1),
                                                           QHostAddress::LocalHost, 40000));
    ASSERT_TRUE(waitFor([&] { return panel->isCalibrating(); }));
    // The router runs in real time: the passes keep pace with it until its nodes report that they
    // calibrate, then run as fast as they can.
    QElapsedTimer real;
    real.start();
    int passes = 0;
    while (!console.text.contains("All In Cali Status.") && real.elapsed() < 2500) {
        if (real.elapsed() >= 10 * passes) {
            clock.pass(*panel);
            ++passes;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    EXPECT_TRUE(console.text.contains("{\"stacmd\":\"bodycali -start calikey")) << console.text.toStdString();
    EXPECT_TRUE(console.text.contains("All In Cali Status.")) << "the router's nodes do not report calibrating";
    for (int guard = 0; panel->isCalibrating() && guard < 2000; ++guard) {
        clock.pass(*panel);
        if (guard % 20 == 0)
            QCoreApplication::processEvents();
    }
    EXPECT_FALSE(panel->isCalibrating());
    EXPECT_EQ(statusText(*panel), QStringLiteral("已校准"));
    EXPECT_TRUE(listStatus(*list, suit).startsWith(QStringLiteral("已校准"))) << listStatus(*list, suit).toStdString();
    EXPECT_TRUE(actor->isCalibrated());

    // Quitting writes the suit's calibration lists to its settings file.
    window.reset();
    w9SuitMgr stored;
    stored.setFilePath(options.suitSettingsFile);
    ASSERT_TRUE(stored.loadSuitFile());
    SuitConfigRecord record;
    ASSERT_TRUE(stored.getSuitConfig(suit, record));
    ASSERT_FALSE(record.m_sensorBodyCaliQuat.isEmpty());
    for (const std::vector<float>& list8 : record.m_sensorBodyCaliQuat)
        EXPECT_EQ(list8.size(), 8u);

    // A restart binds the actor again and restores them.
    build(options).show();
    list = window->actorListDock();
    ASSERT_TRUE(waitFor([&] { return list->liveActorCount() == 1; }));
    panel = qobject_cast<StandPosWidget*>(window->operationsDock()->panel(suit));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(statusText(*panel), QStringLiteral("已校准"));
    EXPECT_TRUE(list->liveActor(suit)->isCalibrated());
    const QSharedPointer<ModelConnection> connection =
        list->getActorItems(suit).toStrongRef()->getModelConnections().toStrongRef();
    ASSERT_TRUE(connection);
    int restored = 0;
    for (ModelConnectionItem* item : connection->getItemsByName()) {
        const auto it = record.m_sensorBodyCaliQuat.constFind(item->connectedBone);
        if (it == record.m_sensorBodyCaliQuat.constEnd())
            continue;
        osg::Quat cali, sensorBody, pose;
        connection->getItemCalibration(item, cali, sensorBody, pose);
        EXPECT_NEAR(sensorBody.x(), (*it)[0], 1e-6) << item->connectedBone.toStdString();
        EXPECT_NEAR(sensorBody.w(), (*it)[3], 1e-6) << item->connectedBone.toStdString();
        EXPECT_NEAR(cali.y(), (*it)[5], 1e-6) << item->connectedBone.toStdString();
        ++restored;
    }
    EXPECT_EQ(restored, record.m_sensorBodyCaliQuat.size());
}

// The simulated wearer opens and closes the gloved hands; the panel's finger step is held at the
// open hand when its sampling starts and at the closed hand when it ends, as a wearer following
// the prompts would. The hand's calibration reaches the settings file and a restart restores it.
TEST_F(ActorDocksWindow, AFingerCalibrationOfTheSimulatedGlovesIsStoredAndRestoredOnRestart)
{
    PanelClock clock;
    ShellOptions options;
    options.simulatedSuits = 1;
    options.suitSettingsFile = dir.filePath(QStringLiteral("w9suitmgr.json"));
    build(options).show();
    ActorListDock* list = window->actorListDock();
    ASSERT_TRUE(waitFor([&] { return list->liveActorCount() == 1; })) << "the simulated router is not connected";
    const uint32_t suit = list->liveSuits().front();
    ActorModel* actor = list->liveActor(suit);
    ActorModelCallback* callback = actor->getCallback();
    ASSERT_TRUE(waitFor([&] { return callback->leftGloveValid() && callback->rightGloveValid(); }))
        << "the simulated gloves are not taken as worn";
    auto* panel = qobject_cast<StandPosWidget*>(window->operationsDock()->panel(suit));
    ASSERT_NE(panel, nullptr);
    // How far the left hand is closed, from its index finger's bend reading (0 open, 1 a fist).
    auto closing = [actor] {
        float values[5];
        actor->getLeftFingerValues(values);
        return (values[1] - 2.0f) / 0.8f;
    };
    auto passUntil = [&](const std::function<bool()>& done) {
        for (int guard = 0; !done() && guard < 3000; ++guard)
            clock.pass(*panel);
        return done();
    };

    panel->findChild<QPushButton*>(QStringLiteral("PB_autoStartCalibration"))->click();
    ASSERT_TRUE(panel->isCalibrating());
    ASSERT_TRUE(passUntil([&] { return callback->fingerCaliMode() == 4; })) << "no finger step";
    ASSERT_TRUE(waitFor([&] { return closing() < 0.05f; }));
    ASSERT_TRUE(passUntil([&] { return callback->fingerCaliMode() == 5; }));
    ASSERT_TRUE(waitFor([&] { return closing() > 0.95f; }));
    ASSERT_TRUE(passUntil([&] { return callback->fingerCaliMode() != 5; }));
    ASSERT_TRUE(passUntil([&] { return !panel->isCalibrating(); }));
    EXPECT_EQ(statusText(*panel), QStringLiteral("已校准"));
    // The hands finish on the frames that follow the end of sampling and hand their lists over.
    w9SuitMgr* manager = actor->getSuitManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(waitFor([&] {
        SuitConfigRecord now;
        return manager->getSuitConfig(suit, now) && !now.gloveLeftCaliParam.empty() &&
               !now.gloveRightCaliParam.empty();
    })) << "no hand calibration handed to the suit settings";
    const std::vector<float> left = actor->handCalibration(true), right = actor->handCalibration(false);

    window.reset();
    w9SuitMgr stored;
    stored.setFilePath(options.suitSettingsFile);
    ASSERT_TRUE(stored.loadSuitFile());
    SuitConfigRecord record;
    ASSERT_TRUE(stored.getSuitConfig(suit, record));
    EXPECT_EQ(record.gloveLeftCaliParam, left);
    EXPECT_EQ(record.gloveRightCaliParam, right);
    ASSERT_GT(record.gloveLeftCaliParam.size(), 5u * 11u) << "no blend map stored";

    // A restart gives the hands their stored calibration.
    build(options).show();
    list = window->actorListDock();
    ASSERT_TRUE(waitFor([&] { return list->liveActorCount() == 1; }));
    actor = list->liveActor(suit);
    callback = actor->getCallback();
    ASSERT_TRUE(waitFor([&] { return callback->leftFingerCaliLoaded() && callback->rightFingerCaliLoaded(); }));
    EXPECT_EQ(actor->handCalibration(true), left);
    EXPECT_EQ(actor->handCalibration(false), right);
    // The pose step changes the solvers' state under the finger calibration mutex.
    EXPECT_TRUE(waitFor([&] {
        std::lock_guard<std::mutex> lock(actor->getFingerCaliMutex());
        return actor->getFingerSolver(1)->calibrationState == 3;
    }));
}

// (How soon the battery shows is measured on an injected clock by the actor list's USB tests; a
// loaded machine can take longer here.)
TEST_F(ActorDocksWindow, ASimulatedUsbSuitIsListedWithItsSensorsAndBatteryAndMoves)
{
    ShellOptions options;
    options.simulatedUsbSuits = 1;
    window = std::make_unique<MotionSimple>(options);
    window->show();
    deviceTreeModel* model = window->actorListDock()->model();
    auto listed = [&] {
        if (model->countLiveSuits() != 1)
            return false;
        const QModelIndex suit = model->index(0, 0);
        return model->rowCount(suit) == 17 &&
               model->data(model->index(3, 2, suit), Qt::DisplayRole).toString() == QStringLiteral("80%");
    };
    EXPECT_TRUE(waitFor(listed)) << "no USB suit row with its sensors and battery";
    ActorModel* actor = window->actorListDock()->liveActor(model->getItem(model->index(0, 0))->deviceId);
    ASSERT_NE(actor, nullptr);
    EXPECT_TRUE(waitFor([&] { return pelvis(actor).length() > 0.0f; })) << "no frames reach the actor";
    // Its frames reach a live plot as a network suit's do.
    const uint32_t suitNumber = model->getItem(model->index(0, 0))->deviceId;
    window->showPlot(makePlotRequest(LiveAHRSSensorAccel, 4, 3, suitNumber, QStringLiteral("usb")));
    PlotShowerDock* dock = window->plotDock();
    PlotAreaMgr* area = dock->areas().at(0);
    ASSERT_TRUE(area->isRunning());
    EXPECT_TRUE(waitFor([&] {
        dock->slotFromScenceUpdatePlot();
        return area->chart()->graphCount() > 0 && area->chart()->graph(0)->dataCount() > 10;
    })) << "no USB frames reach the plot";

    // The air pressure of a sensor, asked for from its row as the list's menu does, fills the
    // chart with values inside the chart's range.
    window->actorListDock()->view()->setCurrentIndex(model->index(3, 0, model->index(0, 0)));
    window->actorListDock()->onPlotLiveSensorRawBaro();
    area = dock->areas().at(1);  // beside the acceleration
    ASSERT_EQ(area->plotSource().plotType, LiveAHRSSensorBaro);
    ASSERT_TRUE(area->isRunning());
    EXPECT_TRUE(area->emptyNote().isEmpty()) << area->emptyNote().toStdString();
    ASSERT_TRUE(waitFor([&] {
        dock->slotFromScenceUpdatePlot();
        return area->chart()->graphCount() == 1 && area->chart()->graph(0)->dataCount() > 10;
    })) << "no air pressure reaches the plot";
    const QCPRange shown = area->chart()->yAxis->range();
    for (int i = 0; i < area->chart()->graph(0)->dataCount(); ++i)
        EXPECT_TRUE(shown.contains(area->chart()->graph(0)->data()->at(i)->value))
            << area->chart()->graph(0)->data()->at(i)->value;
}

// A replayed take streams too: its actor's buffer is registered under the take's name, and every
// frame the timeline shows reaches a receiver, numbered by its play time in hundredths.
TEST_F(ActorDocksWindow, ReplayedTakesAreStreamed)
{
    const QString take = takeFolder + QStringLiteral("Walk.RAW");
    ASSERT_TRUE(writeSampleTake(take, 200));
    MotionSimple& w = build(1);
    w.show();
    JsonStreamReceiver receiver;
    ASSERT_TRUE(receiver.listenTo(*w.udpSocket()));
    w.replay()->setSelectAnimation(false, take);
    ASSERT_EQ(w.replay()->loadedTakes(), QStringList{take});
    EXPECT_NE(w.udpSocket()->replayPosBuffer(QStringLiteral("Walk")), nullptr);

    for (int frame : {50, 120}) {
        receiver.forget();
        emit w.timeLineDock()->getSliderWidget()->setLCDnum(float(frame));
        // A datagram of the frame shown before may still be on its way: wait for the new one.
        ASSERT_TRUE(waitFor([&] {
            receiver.read();
            return receiver.latest.contains(QStringLiteral("Walk")) &&
                   std::abs(receiver.latest.value(QStringLiteral("Walk")).value(QStringLiteral("FrameNumber")).toInt() -
                            frame) <= 1;
        })) << "frame " << frame << " not streamed";
        const QJsonObject f = receiver.latest.value(QStringLiteral("Walk"));
        EXPECT_NEAR(f.value(QStringLiteral("FrameNumber")).toInt(), frame, 1);
        EXPECT_EQ(f.value(QStringLiteral("streamVer")).toString(), QStringLiteral("V1003"));
        EXPECT_EQ(f.value(QStringLiteral("SkeletonCount")).toInt(), 53);
    }
    w.replay()->removeAnimation(take.toStdString());
    EXPECT_EQ(w.udpSocket()->replayPosBuffer(QStringLiteral("Walk")), nullptr);
}

// Each live actor's JSON frames name the colour stored for its suit from the first frame on, and
// the colour the user then picks for it in the actor list; the other actor keeps its own.
TEST_F(ActorDocksWindow, LiveStreamsCarryTheStoredColoursAndFollowAColourChoice)
{
    const uint32_t suits[2] = {0x00140300, 0x00140301};  // the simulated router's two suits
    const int storedColour[2] = {3, 5};
    const int chosenColour = 9;
    ShellOptions options;
    options.simulatedSuits = 2;
    options.suitSettingsFile = dir.filePath(QStringLiteral("w9suitmgr.json"));
    {
        // Written as the program writes it: read first (nothing is written over a file not read).
        w9SuitMgr stored;
        stored.setFilePath(options.suitSettingsFile);
        ASSERT_TRUE(stored.loadSuitFile());
        for (int i = 0; i < 2; ++i) {
            SuitConfigRecord record;
            record.suitNumber = suits[i];
            record.suitId = suits[i] * 256u + 62u;
            record.colorIndex = storedColour[i];
            const ActorColorEntry& rgb = actorColorTable[std::size_t(storedColour[i])];
            record.colorRGB = {rgb[0], rgb[1], rgb[2]};
            stored.setSuitConfig(record);
        }
        ASSERT_TRUE(stored.serializeSuitFile());
        ASSERT_TRUE(QFile::exists(options.suitSettingsFile));
    }
    auto rgbOf = [](int index) {
        const ActorColorEntry& c = actorColorTable[std::size_t(index)];
        return std::array<int, 3>{c[0], c[1], c[2]};
    };

    MotionSimple& w = build(options);
    JsonStreamReceiver receiver;
    ASSERT_TRUE(receiver.listenTo(*w.udpSocket()));
    w.show();
    ActorListDock* list = w.actorListDock();
    ASSERT_TRUE(waitFor([&] { return list->liveActorCount() == 2; })) << "the simulated suits are not connected";
    QString names[2];
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(list->liveActor(suits[i]), nullptr) << i;
        names[i] = list->liveActor(suits[i])->getActorName();
    }
    auto bothStreamed = [&] {
        return waitFor([&] {
            receiver.read();
            return receiver.latest.contains(names[0]) && receiver.latest.contains(names[1]);
        });
    };
    ASSERT_TRUE(bothStreamed()) << "the live actors are not streamed";
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(receiver.colour(names[i]), rgbOf(storedColour[i])) << names[i].toStdString();

    // The first actor's row, its colour entry, the colour dialog answered with another colour.
    deviceTreeModel* model = list->model();
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->getItem(model->index(r, 0))->deviceId == suits[0])
            list->view()->setCurrentIndex(model->index(r, 0));
    struct RunnerReset
    {
        ~RunnerReset() { ModalRunner::setDialogRunner({}); }
    } runnerReset;
    int dialogs = 0;
    ModalRunner::setDialogRunner([&](QDialog& dialog) {
        ++dialogs;
        auto* chooser = qobject_cast<actorColorSelectDialog*>(&dialog);
        if (!chooser)
            return int(QDialog::Rejected);
        chooser->buttons()->button(chosenColour)->click();
        chooser->findChild<QPushButton*>(QStringLiteral("PB_OK"))->click();
        return chooser->result();
    });
    list->onActorColorSelect();
    EXPECT_EQ(dialogs, 1);
    receiver.forget();
    ASSERT_TRUE(bothStreamed());
    EXPECT_EQ(receiver.colour(names[0]), rgbOf(chosenColour));
    EXPECT_EQ(receiver.colour(names[1]), rgbOf(storedColour[1]));
    int kept = -1;
    w.network()->suitManager()->getColorIndex(suits[0], &kept, nullptr);
    EXPECT_EQ(kept, chosenColour) << "the choice is stored for the suit";
}

// A colour chosen from any row of a suit (its own row, a sensor row, a finger row) goes to that
// suit alone and shows on its row, with takes listed beside it: its record, its actor and the take
// it records next carry it, the other suit keeps its own, and a restart lists both as stored.
TEST_F(ActorDocksWindow, AColourChosenFromASuitsSensorRowStaysWithThatSuitAcrossARestart)
{
    const uint32_t suits[2] = {0x00140300, 0x00140301};  // the simulated router's two suits
    const int green = 3;
    ShellOptions options;
    options.simulatedSuits = 2;
    options.suitSettingsFile = dir.filePath(QStringLiteral("w9suitmgr.json"));
    const QString take = takeFolder + QStringLiteral("Walk.RAW");
    ASSERT_TRUE(writeSampleTake(take, 50));  // a take of the first suit, stored in another colour

    MotionSimple& w = build(options);
    w.show();
    ActorListDock* list = w.actorListDock();
    ASSERT_TRUE(waitFor([&] { return list->liveActorCount() == 2; })) << "the simulated suits are not connected";
    list->onUpdateReplayFile({QStringLiteral("Walk"), QStringLiteral("Walk")});
    deviceTreeModel* model = list->model();
    auto suitRow = [&](uint32_t suit) {
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->getItem(model->index(r, 0))->deviceId == suit &&
                model->getItem(model->index(r, 0))->deviceKind == SuitPolicyLiveSuit)
                return model->index(r, 0);
        return QModelIndex();
    };
    ASSERT_EQ(model->countReplaySuits(), 2);
    const int before[2] = {model->getItem(suitRow(suits[0]))->colorIndex, model->getItem(suitRow(suits[1]))->colorIndex};
    ASSERT_NE(before[0], green);
    ASSERT_NE(before[1], green);

    struct RunnerReset
    {
        ~RunnerReset() { ModalRunner::setDialogRunner({}); }
    } runnerReset;
    int offered = -2;
    ModalRunner::setDialogRunner([&](QDialog& dialog) {
        auto* chooser = qobject_cast<actorColorSelectDialog*>(&dialog);
        if (!chooser)
            return int(QDialog::Rejected);
        offered = chooser->getColorIndex();
        chooser->buttons()->button(green)->click();
        chooser->findChild<QPushButton*>(QStringLiteral("PB_OK"))->click();
        return chooser->result();
    });
    // The second suit's left hand, one of its finger rows.
    const QModelIndex hand = model->index(6, 0, suitRow(suits[1]));
    ASSERT_GT(model->rowCount(hand), 0);
    list->view()->setCurrentIndex(model->index(0, 0, hand));
    list->onActorColorSelect();
    EXPECT_EQ(offered, before[1]) << "the chooser opens on the suit's colour";
    EXPECT_EQ(model->getItem(suitRow(suits[1]))->colorIndex, green) << "the suit's row shows the choice";
    EXPECT_EQ(model->getItem(suitRow(suits[0]))->colorIndex, before[0]);
    w9SuitMgr* stored = w.network()->suitManager();
    for (int i = 0; i < 2; ++i) {
        const int expected = i == 1 ? green : before[i];
        SuitConfigRecord record;
        ASSERT_TRUE(stored->getSuitConfig(suits[i], record)) << i;
        EXPECT_EQ(record.colorIndex, expected) << i;
        EXPECT_EQ(list->liveActor(suits[i])->getColorIndex(), expected) << i;
    }

    // A take recorded now stores each actor's own colour.
    TakeFileHeader header;
    for (int i = 0; i < 2; ++i) {
        w.recorder()->fillTakeHeader(*list->liveActor(suits[i]), header);
        const ActorColorEntry& rgb = actorColorTable[std::size_t(i == 1 ? green : before[i])];
        EXPECT_EQ(header.suitInfo.colorRed, rgb[0]) << i;
        EXPECT_EQ(header.suitInfo.colorGreen, rgb[1]) << i;
        EXPECT_EQ(header.suitInfo.colorBlue, rgb[2]) << i;
    }

    window.reset();
    MotionSimple& again = build(options);
    again.show();
    list = again.actorListDock();
    ASSERT_TRUE(waitFor([&] { return list->liveActorCount() == 2; }));
    model = list->model();
    for (int i = 0; i < 2; ++i) {
        const int expected = i == 1 ? green : before[i];
        EXPECT_EQ(model->getItem(suitRow(suits[i]))->colorIndex, expected) << i;
        EXPECT_EQ(list->liveActor(suits[i])->getColorIndex(), expected) << i;
    }
}
