// The actor list's USB sensor service commands: single commands, transfer rates, zeroing, axis
// locks, the two-stage multi-face calibration, bias/scale reads and the configuration windows.
// Every command addresses the current row; replies are read back from the suit object's caches
// after the fixed waits of the injectable clock.
#include "docks/ActorListDock.h"

#include "devices/net/llnet.h"
#include "docks/UsbDeviceDialogs.h"
#include "platform/zkusb.h"
#include "widgets/QTreeViewCustom.h"
#include "widgets/deviceTreeModel.h"

#include <QByteArray>

#include <cstdio>


namespace {
// The format must hold exactly one conversion that takes an unsigned value. The flush brings the
// line out at once even when stdout is a pipe or a file.
void tracef(const char* format, unsigned value)
{
    std::printf(format, value);
    std::fflush(stdout);
}
}  // namespace

// Resolves the row afresh on each call, so a command acts on whatever row is current at that
// moment. Without a current row it returns the default Target, and callers test valid before they
// use the ids.
ActorListDock::Target ActorListDock::currentTarget() const
{
    Target t;
    const QModelIndex current = treeView->currentIndex();
    if (!current.isValid())
        return t;
    const deviceTreeItem* node = treeModel->getItem(current);
    t.valid = true;
    t.topLevel = !current.parent().isValid();
    t.deviceId = node->deviceId;
    // A negative sensorIndex means the node carries no index of its own, and the row's position
    // among its siblings stands in: the third row below its parent then gives 2.
    t.index = node->sensorIndex >= 0 ? node->sensorIndex : current.row();
    t.kind = node->deviceKind;
    return t;
}

// Null when there is no USB object or when it hands back no suit, so callers check the pointer
// before any cache access.
MotionCaptureSuit* ActorListDock::usbSuit(std::uint32_t suitNumber) const
{
    return m_usb ? m_usb->getMotionCaptureSuit(suitNumber) : nullptr;
}

// Repeats the send without looking for a reply. The wait follows the fifth send too, so a caller
// is held for about 100 ms.
void ActorListDock::sendFiveTimes(const std::function<void()>& send)
{
    for (int i = 0; i < 5; ++i) {
        send();
        sleepMs(20);
    }
}

// Takes the command as a member pointer, so one validity check serves all the plain commands. The
// bool that the command returns is dropped.
void ActorListDock::sendOne(bool (zkusb::*command)(std::uint32_t), bool toHub)
{
    if (const Target t = currentTarget(); t.valid && m_usb)
        (m_usb->*command)(toHub ? t.hubId() : t.sensorId());
}

void ActorListDock::onRawDataIncludeBiasScall() { sendOne(&zkusb::rawData, false); }
void ActorListDock::onRawDataAllIncludeBiasScall() { sendOne(&zkusb::rawData, true); }
void ActorListDock::onRawDataExtBiasScall() { sendOne(&zkusb::rawDataExtBias, false); }
void ActorListDock::onStartNewTC() { sendOne(&zkusb::startNewTC, false); }
void ActorListDock::onSaveNewTC() { sendOne(&zkusb::saveNewTC, false); }

void ActorListDock::onSetZero() { sendZero(1); }
void ActorListDock::onResetZero() { sendZero(2); }

// Zero mode 1 sets the sensor's zero, 2 resets it; a suit row sends to its hub five times.
void ActorListDock::sendZero(std::uint8_t mode)
{
    const Target t = currentTarget();
    if (!t.valid || !m_usb)
        return;
    // The lambda may capture locals by reference because sendFiveTimes calls it only before
    // returning and does not keep it.
    if (t.topLevel)
        sendFiveTimes([&] { m_usb->setZero(t.hubId(), mode); });
    else
        m_usb->setZero(t.sensorId(), mode);
}

void ActorListDock::writeRate(std::uint16_t hz, bool hubAlways)
{
    const Target t = currentTarget();
    if (!t.valid || !m_usb)
        return;
    // The condition groups as (hubAlways || topLevel), so hubAlways sends to the hub even from a
    // sensor row.
    const std::uint32_t id = hubAlways || t.topLevel ? t.hubId() : t.sensorId();
    ReqRtTrans_KD3410_UART_PC2ND_TypeDef request;
    request.setOperation(ReqRtTrans_KD3410_UART_PC2ND_TypeDef::OpWriteRate);
    request.setRate(hz);
    sendFiveTimes([&] { m_usb->reqRtTrans(id, request); });
}

void ActorListDock::onWriteAllRtTrans1Hz() { writeRate(1, true); }
void ActorListDock::onWriteAllRtTrans50Hz() { writeRate(50, true); }
void ActorListDock::onWriteAllRtTrans100Hz() { writeRate(100, true); }
void ActorListDock::onWriteRtTrans10Hz() { writeRate(10, false); }
void ActorListDock::onWriteRtTrans20Hz() { writeRate(20, false); }

// Asks the sensor for its rate and polls the suit's cache, up to five rounds of 300 ms. The first
// answer ends the loop; after about 1.5 s without one it returns and prints nothing.
void ActorListDock::onReqRtTrans()
{
    const Target t = currentTarget();
    if (!t.valid || !m_usb)
        return;
    MotionCaptureSuit* suit = usbSuit(t.deviceId);
    // Without a suit object there is nothing to read back.
    if (!suit) {
        tracef("ReqRtTrans: no suit 0x%08x\r\n", t.deviceId);
        return;
    }
    // Overwrites the cached reply with an empty one before asking, so that an answer left from an
    // earlier read is not printed as the current rate.
    suit->setReqRtTransByIndexInSuit(ReqRtTrans_KD3410_UART_PC2ND_TypeDef{}, t.index);
    ReqRtTrans_KD3410_UART_PC2ND_TypeDef request;
    request.setOperation(ReqRtTrans_KD3410_UART_PC2ND_TypeDef::OpReadRate);
    for (int round = 0; round < 5; ++round) {
        m_usb->reqRtTrans(t.sensorId(), request);
        sleepMs(300);
        const ReqRtTrans_KD3410_UART_PC2ND_TypeDef reply = suit->getReqRtTransByIndexInSuit(t.index);
        if (reply.answered() != 0) {
            tracef("ReqRtTrans:%d\r\n", reply.rate());
            return;
        }
    }
}

// Goes to the sensor id for every kind of row; unlike writeRate there is no hub branch for a
// top-level row.
void ActorListDock::onReqReboot()
{
    const Target t = currentTarget();
    if (!t.valid || !m_usb)
        return;
    ReqRtTrans_KD3410_UART_PC2ND_TypeDef request;
    request.setOperation(ReqRtTrans_KD3410_UART_PC2ND_TypeDef::OpReboot);
    request.setReboot(true);
    sendFiveTimes([&] { m_usb->reqRtTrans(t.sensorId(), request); });
}

// Works on the suit object alone and sends no USB command from here. All three flags are passed
// each time, so choosing Y after X passes false for X; a top-level row applies them to every body
// sensor index.
void ActorListDock::lockAxes(bool x, bool y, bool z)
{
    const Target t = currentTarget();
    MotionCaptureSuit* suit = t.valid ? usbSuit(t.deviceId) : nullptr;
    if (!suit)
        return;
    if (t.topLevel) {
        for (int i = 0; i < MotionCaptureSuit::BodySensorCount; ++i)
            suit->setQuatAxisLockByIndexInSuit(i, x, y, z);
    } else {
        suit->setQuatAxisLockByIndexInSuit(t.index, x, y, z);
    }
}

void ActorListDock::onLockXAxis() { lockAxes(true, false, false); }
void ActorListDock::onLockYAxis() { lockAxes(false, true, false); }
void ActorListDock::onLockZAxis() { lockAxes(false, false, true); }
void ActorListDock::onUnLockXYZAxis() { lockAxes(false, false, false); }

// Sends a calibration command, then asks for the sensor's stage and compares it with the expected
// one. A wrong stage repeats the whole exchange, command included, up to five rounds of about 110
// ms each; it blocks the caller meanwhile.
void ActorListDock::stageExchange(std::uint8_t command, std::uint8_t expectedStage)
{
    const Target t = currentTarget();
    MotionCaptureSuit* suit = t.valid && m_usb ? usbSuit(t.deviceId) : nullptr;
    if (!suit)
        return;
    if (!suit->getOnlineStatusByIndexInSuit(t.index)) {
        tracef("Sensor:0x%08x offline.\r\n", t.sensorId());
        return;
    }
    for (int round = 0; round < 5; ++round) {
        m_usb->multiFaceAccelGyroCali(t.sensorId(), command);
        std::printf("MultiFaceAccelGyroCali send.\r\n");
        sleepMs(10);
        // Zero is neither of the expected stages 1 and 2, so clearing the cache before the request
        // means a match can only come from a value stored after this point.
        suit->setIMUCaliStageByIndexInSuit(t.index, 0);
        m_usb->reqMultiFaceAccelGyroCali(t.sensorId(), 16);
        sleepMs(100);
        const int stage = suit->getIMUCaliStageByIndexInSuit(t.index);
        if (stage == expectedStage) {
            std::printf(expectedStage == 1 ? "MultiFaceAccelGyroCali in static prepare\r\n"
                                           : "MultiFaceAccelGyroCali in 32face\r\n");
            std::fflush(stdout);
            return;
        }
        std::printf("MultiFaceAccelGyroCali in wrong Stage:%d\r\n", stage);
    }
    // Reached only when no round matched; the wrong-stage lines printed above are flushed together
    // here.
    std::fflush(stdout);
}

// Sends the command once, with the same online check as stageExchange but without reading a stage
// back.
void ActorListDock::printStep(std::uint8_t command)
{
    const Target t = currentTarget();
    MotionCaptureSuit* suit = t.valid && m_usb ? usbSuit(t.deviceId) : nullptr;
    if (!suit)
        return;
    if (!suit->getOnlineStatusByIndexInSuit(t.index)) {
        tracef("Sensor:0x%08x offline.\r\n", t.sensorId());
        return;
    }
    m_usb->multiFaceAccelGyroCali(t.sensorId(), command);
}

// The command number and the stage it leads to differ: command 1 expects stage 1, command 3
// expects stage 2. Commands 2 and 4 go through printStep and expect none.
void ActorListDock::onMultiFaceAccelGyroCali_Prepare() { stageExchange(1, 1); }
void ActorListDock::onMultiFaceAccelGyroCali_32Face() { stageExchange(3, 2); }
void ActorListDock::onMultiFaceAccelGyroCali_PreparePrint() { printStep(2); }
void ActorListDock::onMultiFaceAccelGyroCali_32FacePrint() { printStep(4); }

// Uses the router's command path, not USB, and acts only on the top-level row of a live suit. The
// auto test calls it as well.
void ActorListDock::onAllMultiFaceAccelGyroCali_Prepare()
{
    const Target t = currentTarget();
    if (t.valid && t.kind == SuitPolicyLiveSuit && t.topLevel)
        sendRouterCommand(QStringLiteral("{\"stacmd\":\"imucali -fix\"}"), t.deviceId);
}

// A row below a live suit qualifies here too, since only the kind is tested; in return the
// receiver must know the suit before the command goes out.
void ActorListDock::onAllMultiFaceAccelGyroCali_32Face()
{
    const Target t = currentTarget();
    if (!t.valid || t.kind != SuitPolicyLiveSuit || !m_receiver)
        return;
    bool found = false;
    if (m_receiver->findSuit(t.deviceId, &found) && found)
        sendRouterCommand(QStringLiteral("{\"stacmd\":\"imucali -dynamic\"}"), t.deviceId);
}

// Empties the suit's cached values, then requests and polls up to five times, 100 ms apart. The
// first filled record is printed with its bias and its 3x3 scale row by row; if none arrives
// nothing is printed.
void ActorListDock::readBiasScale(SensorQuantity quantity)
{
    const Target t = currentTarget();
    if (!t.valid || !m_usb)
        return;
    MotionCaptureSuit* suit = usbSuit(t.deviceId);
    if (!suit) {
        tracef("ReqCfg: no suit 0x%08x\r\n", t.deviceId);
        return;
    }
    // Both cached forms are cleared, though only the F form is read back. Without this, filled()
    // could accept a record from an earlier request.
    suit->setBiasScall_I_ByIndexInSuit(quantity, BiasScall_I_TypeDef{}, t.index);
    suit->setBiasScall_F_ByIndexInSuit(quantity, BiasScall_F_TypeDef{}, t.index);
    // Indexed by the numeric value of quantity, so the order must follow the SensorQuantity
    // enumerators.
    static const char* const heads[] = {"AccelCfg:", "GyroCfg:", "MagCfg:"};
    for (int round = 0; round < 5; ++round) {
        m_usb->reqSensorConfig(quantity, t.sensorId(), ReqSensorConfig_KD3410_UART_PC2ND_TypeDef{});
        sleepMs(100);
        const BiasScall_F_TypeDef r = suit->getBiasScall_F_ByIndexInSuit(quantity, t.index);
        if (r.filled()) {
            std::printf("%s\r\nsn:0x%08x\r\nBias:%f %f %f\r\nScall:%f %f %f\r\n%f %f %f\r\n%f %f %f\r\n",
                        heads[int(quantity)], unsigned(r.serial()), double(r.bias(0)), double(r.bias(1)),
                        double(r.bias(2)), double(r.scale(0, 0)), double(r.scale(0, 1)), double(r.scale(0, 2)),
                        double(r.scale(1, 0)), double(r.scale(1, 1)), double(r.scale(1, 2)), double(r.scale(2, 0)),
                        double(r.scale(2, 1)), double(r.scale(2, 2)));
            std::fflush(stdout);
            return;
        }
    }
}

void ActorListDock::onReqAccelCfg() { readBiasScale(SensorQuantity::Accel); }
void ActorListDock::onReqGyroCfg() { readBiasScale(SensorQuantity::Gyro); }
void ActorListDock::onReqMagCfg() { readBiasScale(SensorQuantity::Mag); }

// One interval is a minute, and the first one has to pass before anything is sent.
void ActorListDock::onStartAutoTest()
{
    autoTestTimer.start(60000);
}

void ActorListDock::onStopAutoTest()
{
    autoTestTimer.stop();
}

// Takes the row current at the tick, not the one current when the test started; on any other row
// than a live suit's top one the tick does nothing.
void ActorListDock::onAutoTestTimer()
{
    onAllMultiFaceAccelGyroCali_Prepare();
}

// The dialog has no parent and deletes itself on close, so no pointer is kept. show() returns at
// once while the application modality holds input to the other windows. The id is set before
// onRead, which needs it.
void ActorListDock::onKD3430Config()
{
    const Target t = currentTarget();
    if (!t.valid)
        return;
    auto* dialog = new KD3430ConfigDlg(nullptr, UsbDialogAccess{m_usb, m_clock.sleepMs, {}});
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setDeviceId(t.deviceId);
    dialog->onRead();
    dialog->show();
}

void ActorListDock::onKD3410SensorConfig()
{
    const Target t = currentTarget();
    if (!t.valid)
        return;
    auto* dialog = new KD3410SensorConfig(nullptr, UsbDialogAccess{m_usb, m_clock.sleepMs, {}});
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    // This window works on one sensor, so it gets the sensor id where KD3430ConfigDlg gets the
    // device id; it must be set before onRead below.
    dialog->setSensorId(t.sensorId());
    dialog->show();
    dialog->onRead();
}

// The device id goes in through the constructor, and no read is started from here.
void ActorListDock::onKD3410SensorMultiConfig()
{
    const Target t = currentTarget();
    if (!t.valid)
        return;
    auto* dialog = new KD3410SensorMultiConfig(t.deviceId, nullptr, UsbDialogAccess{m_usb, m_clock.sleepMs, {}});
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
}

void ActorListDock::onTestContiTrans()
{
    // One 64-byte block every 15 ms to the sensor of the row current at the start, its first four
    // bytes a running counter (little-endian); onStopContiTrans ends it.
    if (!m_contiTimer.isActive()) {
        const Target t = currentTarget();
        if (!t.valid || !m_usb)
            return;
        // Captured once at the start: moving the selection while blocks are running does not
        // redirect them.
        m_contiSensor = t.sensorId();
        m_contiCounter = 0;
        m_contiTimer.start(15);
    }
    // Bytes 4 to 63 stay zero. A counter of 258 is stored as 02 01 00 00, and the call that starts
    // the timer already sends block 0.
    std::uint8_t block[64] = {};
    le::storeU32(block, m_contiCounter++);
    if (m_usb)
        m_usb->sendRawStreamData(m_contiSensor, block, sizeof block);
}

// With the timer stopped, the next onTestContiTrans takes the current row anew and counts from 0
// again.
void ActorListDock::onStopContiTrans()
{
    m_contiTimer.stop();
}
