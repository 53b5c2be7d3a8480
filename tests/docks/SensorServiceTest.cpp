// The actor list's USB sensor service commands and the sensor diagnostic report, run against the
// scripted USB receiver.
#include "FakeZkusbBackend.h"
#include "ListRig.h"

#include "platform/zkusb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace {
// Runs the actor list's sensor commands against a fake USB receiver that records what is sent and
// can answer through a script. The rig puts one suit, 0x1403, into both the receiver and the list;
// a test selects a row, calls a slot of the dock and then looks at the recorded commands, the
// printed text and the simulated clock. Scripted replies are written straight into the suit
// object, where the dock looks for them. The report tests use the same path with a whole scripted
// suit and compare the file with a stored one.
struct UsbRig : ListRig
{
    UsbRig()
    {
        auto owned = std::make_unique<FakeZkusbBackend>();
        // The plain pointer is taken before ownership moves to the library object; it stays usable
        // only as long as that object keeps this backend.
        fake = owned.get();
        suit = fake->addSuit(0x1403);
        usb.setBackend(std::move(owned));
        dock.setUsbLibrary(&usb);
        // When the dock sleeps in simulated time, the fake first works off its queue, so a
        // scripted reply is in place when the dock looks again.
        onSleep = [this] { fake->waitIdle(); };
        dock.onNewSuitCreated(FullSuit, 0x1403);
    }
    QModelIndex sensorRow(int row) const { return dock.model()->index(row, 0, topLevel(0)); }
    // Finger rows hang below a sensor row, so the hand is given as that sensor's row in the suit.
    QModelIndex fingerRow(int hand, int row) const { return dock.model()->index(row, 0, sensorRow(hand)); }
    std::vector<ZkusbCommand> usbSent(ZkusbCommand::Kind kind) const
    {
        std::vector<ZkusbCommand> out;
        for (const ZkusbCommand& c : fake->sent())
            if (c.kind == kind)
                out.push_back(c);
        return out;
    }

    zkusb usb;
    FakeZkusbBackend* fake = nullptr;
    MotionCaptureSuit* suit = nullptr;
};

std::string captured(const std::function<void()>& run)
{
    // Flushed before the capture starts, so text still buffered from earlier does not end up in
    // the result.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    run();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

ReqRtTrans_KD3410_UART_PC2ND_TypeDef rtOf(const ZkusbCommand& c)
{
    // Meant for ReqRtTrans commands only: the payload must hold at least as many bytes as the
    // structure, since the copy does not check its length.
    ReqRtTrans_KD3410_UART_PC2ND_TypeDef r;
    std::memcpy(r.b, c.payload.constData(), sizeof r.b);
    return r;
}
}  // namespace

TEST(SensorService, HubOrSensorAddressingAndFiveSends)
{
    // A suit row addresses the hub, the suit number followed by the byte 3E: 0x1403 gives
    // 0x14033E. A sensor row puts its own number there, so row 4 gives 0x140304 and row 16 gives
    // 0x140310. The "all" commands go to the hub even from a sensor row. Zeroing is sent five
    // times to the hub but once to a single sensor, while rate changes go out five times in both
    // cases. A rate of -1 means the payload is not looked at.
    const struct {
        const char* name;
        int row;  // -1 suit row, -2 finger row 4 under sensor 6
        void (ActorListDock::*slot)();
        ZkusbCommand::Kind kind;
        std::size_t count;
        std::uint32_t target;
        int rate;
    } cases[] = {
        {"set zero on the suit row", -1, &ActorListDock::onSetZero, ZkusbCommand::SetZero, 5, 0x14033E, -1},
        {"set zero on a sensor row", 4, &ActorListDock::onSetZero, ZkusbCommand::SetZero, 1, 0x140304, -1},
        {"reset zero on the suit row", -1, &ActorListDock::onResetZero, ZkusbCommand::SetZero, 5, 0x14033E, -1},
        {"all at 50 Hz from a sensor row", 3, &ActorListDock::onWriteAllRtTrans50Hz, ZkusbCommand::ReqRtTrans, 5,
         0x14033E, 50},
        {"10 Hz on a sensor row", 2, &ActorListDock::onWriteRtTrans10Hz, ZkusbCommand::ReqRtTrans, 5, 0x140302, 10},
        {"20 Hz on the suit row", -1, &ActorListDock::onWriteRtTrans20Hz, ZkusbCommand::ReqRtTrans, 5, 0x14033E, 20},
        {"raw data of the hub", 9, &ActorListDock::onRawDataAllIncludeBiasScall, ZkusbCommand::RawData, 1, 0x14033E,
         -1},
        {"raw data of a finger", -2, &ActorListDock::onRawDataIncludeBiasScall, ZkusbCommand::RawData, 1, 0x140315, -1},
        {"new TC of a sensor", 16, &ActorListDock::onStartNewTC, ZkusbCommand::StartNewTC, 1, 0x140310, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case starts with an empty list of sent commands and no earlier
        // selection.
        UsbRig rig;
        rig.select(c.row == -1 ? rig.topLevel(0) : c.row == -2 ? rig.fingerRow(6, 4) : rig.sensorRow(c.row));
        (rig.dock.*c.slot)();
        // Commands may still be queued when the slot returns, so the fake has to be idle before
        // they are counted.
        rig.fake->waitIdle();
        const auto sent = rig.fake->sent();
        ASSERT_EQ(sent.size(), c.count);
        for (const ZkusbCommand& command : sent) {
            EXPECT_EQ(command.kind, c.kind);
            EXPECT_EQ(command.sensorId, c.target);
            if (c.rate > 0) {
                // Operation 1 writes a rate; the read-back test below expects 2 for a request.
                EXPECT_EQ(rtOf(command).operation(), 1);
                EXPECT_EQ(rtOf(command).rate(), c.rate);
            }
        }
    }
}

TEST(SensorService, RateReadBackClearsTheCacheAndWaitsForAFreshReply)
{
    UsbRig rig;
    ReqRtTrans_KD3410_UART_PC2ND_TypeDef old;
    old.setAnswered(1);
    old.setRate(10);
    // A stale answer of 10 Hz is left in the cache. If the dock did not clear it, it would print
    // 10 without waiting for the receiver.
    rig.suit->setReqRtTransByIndexInSuit(old, 4);
    int requests = 0;
    rig.fake->setScript([&](const ZkusbCommand& c, FakeZkusbBackend&) {
        // The kind is tested first, so other commands do not raise the counter; the first two rate
        // requests stay unanswered and the third gets 50 Hz.
        if (c.kind != ZkusbCommand::ReqRtTrans || ++requests < 3)
            return;
        ReqRtTrans_KD3410_UART_PC2ND_TypeDef reply;
        reply.setAnswered(c.sensorId);
        reply.setRate(50);
        rig.suit->setReqRtTransByIndexInSuit(reply, 4);
    });
    rig.select(rig.sensorRow(4));
    const std::string out = captured([&] { rig.dock.onReqRtTrans(); });
    EXPECT_EQ(rig.usbSent(ZkusbCommand::ReqRtTrans).size(), 3u);
    EXPECT_EQ(rtOf(rig.usbSent(ZkusbCommand::ReqRtTrans)[0]).operation(), 2);
    EXPECT_NE(out.find("ReqRtTrans:50\r\n"), std::string::npos) << out;
    // Three requests took 900 ms of simulated time, 300 ms for each on average.
    EXPECT_EQ(rig.nowMs, 900);
}

TEST(SensorService, ReadBacksWithoutASuitObjectDoNothing)
{
    UsbRig rig;
    // The list gets a second suit as top-level row 1, but the fake receiver was only given 0x1403.
    rig.dock.onNewSuitCreated(FullSuit, 0x1404);  // no USB suit object
    rig.select(rig.dock.model()->index(2, 0, rig.topLevel(1)));
    rig.fake->clearSent();
    const std::string out = captured([&] {
        rig.dock.onReqRtTrans();
        rig.dock.onReqMagCfg();
        rig.dock.onLockXAxis();
        rig.dock.onMultiFaceAccelGyroCali_Prepare();
    });
    EXPECT_TRUE(rig.fake->sent().empty());
    EXPECT_NE(out.find("no suit 0x00001404"), std::string::npos) << out;
    // The clock has not moved, so the slots gave up before their first wait instead of running
    // into a timeout.
    EXPECT_EQ(rig.nowMs, 0);
}

TEST(SensorService, StageExchangeBiasReadAndAxisLocks)
{
    UsbRig rig;
    rig.fake->setScript([&](const ZkusbCommand& c, FakeZkusbBackend&) {
        // The low byte of the address is the sensor's index in the suit: 0x140305 gives 5.
        const int index = int(c.sensorId & 0xFF);
        if (c.kind == ZkusbCommand::ReqMultiFaceAccelGyroCali)
            rig.suit->setIMUCaliStageByIndexInSuit(index, 2);
        if (c.kind == ZkusbCommand::ReqGyroConfig) {
            BiasScall_F_TypeDef r;
            // Halves and quarters are exact in a float, so the six printed decimals can be
            // compared as text.
            const float bias[3] = {0.5f, 0.25f, -1};
            const float scale[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
            r.fill(0xBEEF, bias, scale);
            rig.suit->setBiasScall_F_ByIndexInSuit(SensorQuantity::Gyro, r, index);
        }
    });
    rig.select(rig.sensorRow(5));
    std::string out = captured([&] { rig.dock.onMultiFaceAccelGyroCali_32Face(); });
    EXPECT_NE(out.find("MultiFaceAccelGyroCali in 32face\r\n"), std::string::npos) << out;
    // The first reply already reports the stage this step accepts, so the command is sent only
    // once.
    ASSERT_EQ(rig.usbSent(ZkusbCommand::MultiFaceAccelGyroCali).size(), 1u);
    EXPECT_EQ(rig.usbSent(ZkusbCommand::MultiFaceAccelGyroCali)[0].arg, 3u);
    EXPECT_EQ(rig.usbSent(ZkusbCommand::ReqMultiFaceAccelGyroCali)[0].arg, 16u);

    out = captured([&] { rig.dock.onMultiFaceAccelGyroCali_Prepare(); });  // expects stage 1: five rounds
    // The sent list was not cleared: one command from the 32-face step and five from this one make
    // six.
    EXPECT_EQ(rig.usbSent(ZkusbCommand::MultiFaceAccelGyroCali).size(), 6u);
    EXPECT_NE(out.find("MultiFaceAccelGyroCali in wrong Stage:2\r\n"), std::string::npos) << out;

    out = captured([&] { rig.dock.onReqGyroCfg(); });
    // The serial number is printed as eight lower-case hex digits, so 0xBEEF becomes 0x0000beef.
    EXPECT_NE(out.find("GyroCfg:\r\nsn:0x0000beef\r\nBias:0.500000 0.250000 -1.000000\r\n"), std::string::npos) << out;

    FakeZkusbBackend::setOnline(*rig.suit, 5, false);
    rig.fake->clearSent();
    out = captured([&] { rig.dock.onMultiFaceAccelGyroCali_PreparePrint(); });
    EXPECT_NE(out.find("Sensor:0x00140305 offline.\r\n"), std::string::npos) << out;
    // An offline sensor is reported before anything goes out, hence the empty list.
    EXPECT_TRUE(rig.fake->sent().empty());

    rig.select(rig.topLevel(0));
    rig.dock.onLockYAxis();
    // Locking from the suit row reaches the sensors below it, sampled here at index 16; the array
    // is in the order X, Y, Z.
    EXPECT_EQ(rig.suit->getQuatAxisLockByIndexInSuit(16), (std::array<bool, 3>{false, true, false}));
    rig.select(rig.sensorRow(2));
    rig.dock.onUnLockXYZAxis();
    EXPECT_EQ(rig.suit->getQuatAxisLockByIndexInSuit(2), (std::array<bool, 3>{false, false, false}));
    // Unlocking from a sensor row touches that sensor alone, so its neighbour keeps the Y lock set
    // from the suit row.
    EXPECT_EQ(rig.suit->getQuatAxisLockByIndexInSuit(3), (std::array<bool, 3>{false, true, false}));
}

TEST(SensorService, SuitWideCalibrationStartGoesToTheRouterOfALiveSuit)
{
    UsbRig rig;
    // The replay file becomes top-level row 1, below the live suit in row 0.
    rig.dock.onUpdateReplayFile({QStringLiteral("walk")});
    rig.select(rig.sensorRow(3));
    rig.dock.onAllMultiFaceAccelGyroCali_Prepare();
    // With a sensor row selected the suit-wide start sends nothing; it needs the suit row.
    EXPECT_TRUE(rig.sent.empty());
    rig.select(rig.topLevel(0));
    rig.dock.onAutoTestTimer();
    ASSERT_EQ(rig.sent.size(), 1u);
    EXPECT_EQ(rig.sent[0].json, QStringLiteral("{\"stacmd\":\"imucali -fix\"}"));
    rig.select(rig.topLevel(1));
    rig.dock.onAutoTestTimer();
    // Still the one message from the live suit: the replay row adds none.
    EXPECT_EQ(rig.sent.size(), 1u);
}

namespace {
// The scripted suit of the report: sensor 3 offline, sensor 5's accelerometer at 0.98 g, sensor 7's
// magnetic modulus at 0.3, every sensor's gyroscope 0.5 deg/s off on Y, sensor 40 never answering.
void scriptReportSuit(UsbRig& rig)
{
    MotionCaptureSuit& suit = *rig.suit;
    FakeZkusbBackend::setOnline(suit, 3, false);
    for (int i = 0; i < MotionCaptureSuit::SensorPositionCount; ++i) {
        const float la[3] = {0.01f, -0.02f, 0.03f};
        const float gyro[3] = {0.05f, 0.5f, -0.05f};
        suit.setLastSamplesByIndexInSuit(i, i == 5 ? 0.98f : 1.005f, 0.004f, i == 7 ? 0.3f : 0.45f, la, gyro);
    }
    // The script stays with the fake after this function returns, so it holds a copy of the
    // pointer and no reference to a local.
    MotionCaptureSuit* target = rig.suit;
    rig.fake->setScript([target](const ZkusbCommand& c, FakeZkusbBackend&) {
        if (c.kind != ZkusbCommand::ReqAccelConfig && c.kind != ZkusbCommand::ReqGyroConfig &&
            c.kind != ZkusbCommand::ReqMagConfig)
            return;
        ReqSensorConfig_KD3410_UART_PC2ND_TypeDef request;
        std::memcpy(request.b, c.payload.constData(), sizeof request.b);
        // A finger's address is inside the payload; for other sensors the command's own address is
        // used.
        const std::uint32_t id = request.isFinger() ? request.fingerSensorId() : c.sensorId;
        const int index = int(id & 0xFF);
        if (index == 40)
            return;
        // Relies on the accelerometer, gyroscope and magnetometer requests following one another
        // in the same order as SensorQuantity, giving 0, 1 and 2.
        const int q = c.kind - ZkusbCommand::ReqAccelConfig;
        // The values depend on sensor and quantity, so a mixed-up row shows in the report. Sensor
        // 16 at 0x140310 gets bias 0.016 on X, 1.0016 as its last scale and serial 0x5A140310.
        const float bias[3] = {0.001f * float(index), -0.5f, float(q)};
        const float scale[9] = {1.0f, 0.0025f, 0, 0, 0.99f, 0, 0, 0, 1.0f + 0.0001f * float(index)};
        BiasScall_F_TypeDef r;
        r.fill(0x5A000000u + id, bias, scale);
        target->setBiasScall_F_ByIndexInSuit(SensorQuantity(q), r, index);
    });
}

QString readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so a missing golden file shows up as a
    // difference.
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

bool lastSendsRestoreFullRate(UsbRig& rig)
{
    const auto rates = rig.usbSent(ZkusbCommand::ReqRtTrans);
    // Besides refusing too short a list, this keeps the unsigned subtraction below from wrapping
    // round.
    if (rates.size() < 25)
        return false;
    // Only rate commands are looked at: the last 25 of them must set the hub to 100 Hz, whatever
    // other kinds were sent in between.
    for (std::size_t i = rates.size() - 25; i < rates.size(); ++i)
        if (rates[i].sensorId != 0x14033Eu || rtOf(rates[i]).rate() != 100)
            return false;
    return true;
}
}  // namespace

TEST(SensorReport, AScriptedSuitGivesTheGoldenReport)
{
    UsbRig rig;
    scriptReportSuit(rig);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.csv"));
    QString offered;
    rig.dock.setSaveFileChooser([&](QWidget*, const QString& title, const QString& start, const QString& filter) {
        offered = title + QLatin1Char('|') + start + QLatin1Char('|') + filter;
        return path;
    });
    QString opened;
    rig.dock.setFileOpener([&](const QString& p) { opened = p; });
    rig.select(rig.topLevel(0));
    // The printed text is dropped here; capturing it just keeps it out of the test output.
    captured([&] { rig.dock.onReqAllCfg(); });

    EXPECT_EQ(offered, QStringLiteral("Save File|VORANTE_N6_Sensor_diagnostic_report_SN_0x14033E|Excel "
                                      "Comma-Separated Values(*.csv)"));
    EXPECT_EQ(opened, path);
    EXPECT_TRUE(lastSendsRestoreFullRate(rig));
    const auto first = rig.usbSent(ZkusbCommand::ReqRtTrans).front();
    // The report first slows the suit to 10 Hz, which is why the full rate has to be restored at
    // the end.
    EXPECT_EQ(rtOf(first).rate(), 10);
    EXPECT_EQ(first.sensorId, 0x14033Eu);

    QStringList lines = readFile(path).split(QStringLiteral("\r\n"));
    ASSERT_GT(lines.size(), 3);
    EXPECT_FALSE(lines[2].isEmpty());
    // The third line changes from run to run, so it is only checked for not being empty and then
    // replaced by the placeholder the golden file holds.
    lines[2] = QStringLiteral("<date>");
    const QString golden = readFile(QStringLiteral(KINO_SOURCE_DIR "/tests/docks/data/sensor-report.csv"));
    const QString actual = lines.join(QStringLiteral("\r\n"));
    if (actual != golden) {
        // The text is written with the placeholder already in it, so it can be compared directly
        // with the golden file.
        QFile out(QDir::temp().filePath(QStringLiteral("sensor-report.actual.csv")));
        if (out.open(QIODevice::WriteOnly))
            out.write(actual.toUtf8());
        ADD_FAILURE() << "report differs from the golden file; written to " << out.fileName().toStdString();
    }
}

TEST(SensorReport, EveryWayOutRestoresTheFullRate)
{
    const struct {
        const char* name;
        bool cancel;
    } cases[] = {{"cancelled", true}, {"unopenable file", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UsbRig rig;
        QString warned;
        rig.dock.setSaveFileChooser([&](QWidget*, const QString&, const QString&, const QString&) {
            // An empty path stands for a cancelled chooser and must give no warning; the other
            // path lies in a folder that does not exist, so opening it fails.
            return c.cancel ? QString() : QStringLiteral("/nonexistent-folder/report.csv");
        });
        rig.dock.setWarningBox([&](QWidget*, const QString& title, const QString& text) { warned = title + text; });
        rig.dock.setFileOpener([](const QString&) { FAIL() << "nothing to open"; });
        rig.select(rig.topLevel(0));
        captured([&] { rig.dock.onReqAllCfg(); });
        EXPECT_TRUE(lastSendsRestoreFullRate(rig));
        // Title and text were joined without a separator, hence the run-together words.
        EXPECT_EQ(warned, c.cancel ? QString() : QStringLiteral("errorSave File Error!"));
    }
}

TEST(SensorReport, WithoutASuitObjectTheSectionsAreEmpty)
{
    UsbRig rig;
    rig.dock.onNewSuitCreated(FullSuit, 0x1404);
    rig.select(rig.topLevel(1));
    // The suit is in the list but has no USB object, so there is nothing to report on and the
    // sections come back empty.
    EXPECT_TRUE(rig.dock.onCheckIfNotIMUCali().isEmpty());
    EXPECT_TRUE(rig.dock.onReqAllGyroBiasScallCfg().isEmpty());
}
