/*
 * Turns typed sensor calls into command records for a replaceable backend, and passes the
 * backend's announcements and frames back to the program. Most commands go through send or
 * nodeCall to the backend's send, while firmware, router and wireless configuration calls go to
 * backend methods of their own. In the other direction a backend uses the announce methods, which
 * emit signals, and deliverFrames, which calls the installed sink under a mutex. The backend
 * pointer is set in the constructor and never left null, so the methods use it without a check.
 */
#include "platform/zkusb.h"

#include <algorithm>
#include <cstdio>

// The texts appear in the trace line of a dropped command. The switch has no default label, so a
// compiler can warn about a kind added without a name; a value outside the enum gives "unknown".
const char* ZkusbCommand::kindName(Kind kind)
{
    switch (kind) {
    case RawData: return "rawData";
    case RawDataExtBias: return "rawDataExtBias";
    case StartNewTC: return "startNewTC";
    case SaveNewTC: return "saveNewTC";
    case SetZero: return "setZero";
    case ReqRtTrans: return "reqRtTrans";
    case MultiFaceAccelGyroCali: return "multiFaceAccelGyroCali";
    case ReqMultiFaceAccelGyroCali: return "reqMultiFaceAccelGyroCali";
    case ReqAccelConfig: return "reqAccelConfig";
    case ReqGyroConfig: return "reqGyroConfig";
    case ReqMagConfig: return "reqMagConfig";
    case SendRawStreamData: return "sendRawStreamData";
    case ReqSensorMixAlgConfig: return "reqSensorMixAlgConfig";
    case NodeCall: return "nodeCall";
    case WriteSensorMixAlgConfig: return "writeSensorMixAlgConfig";
    }
    return "unknown";
}

bool NoUsbDeviceBackend::send(const ZkusbCommand& command)
{
    // A node call is traced under its own name, since its kind alone would not tell which
    // operation was lost. The array must stay a named local because printf reads the pointer from
    // constData.
    const QByteArray name = command.kind == ZkusbCommand::NodeCall ? command.name.toUtf8()
                                                                   : QByteArray(ZkusbCommand::kindName(command.kind));
    // The id is printed in hex so that suit and index can be read apart: the hub of suit 1 is 1 x
    // 256 + 62 = 318, shown as 0x0000013e.
    std::printf("usb: no USB device, %s to 0x%08x dropped\r\n", name.constData(), unsigned(command.sensorId));
    std::fflush(stdout);
    return false;
}

zkusb::zkusb(QObject* parent) : QObject(parent), m_backend(std::make_unique<NoUsbDeviceBackend>())
{
    // A queued signal can only copy argument types known to the meta-type system, so they are
    // registered before any backend can announce something.
    registerMotionCaptureSuitMetaTypes();
    // The announcements may cross from a backend thread.
    qRegisterMetaType<uint32_t>("uint32_t");
}

// The sink and its mutex are declared after the backend and so are destroyed before it. Stopping
// first keeps a backend thread from delivering frames into members that are already gone.
zkusb::~zkusb()
{
    m_backend->stop();
}

// The backend object stays installed, so its stop is called again by setBackend or the destructor
// and must tolerate that.
void zkusb::stop()
{
    m_backend->stop();
}

// Shares its mutex with deliverFrames, so once this returns the previous sink is no longer
// running. A sink must not call this itself: the mutex is not recursive. The atomic flag lets
// hasFrameSink answer without the lock.
void zkusb::setFrameSink(FrameSink sink)
{
    std::lock_guard<std::mutex> lock(m_sinkMutex);
    m_sink = std::move(sink);
    m_hasSink.store(bool(m_sink));
}

// The sink is tested again under the lock because it may have been cleared since the backend asked
// hasFrameSink. Empty batches never reach it.
void zkusb::deliverFrames(const std::vector<SensorFrame>& frames)
{
    std::lock_guard<std::mutex> lock(m_sinkMutex);
    if (m_sink && !frames.empty())
        m_sink(frames);
}

// The new backend is stored before it starts, so a lookup made in response to its first
// announcement already reaches it. Suit pointers obtained from the previous backend must not be
// used after this call. The frame sink is kept across the change.
void zkusb::setBackend(std::unique_ptr<ZkusbBackend> backend)
{
    m_backend->stop();
    m_backend = backend ? std::move(backend) : std::make_unique<NoUsbDeviceBackend>();
    m_backend->start(*this);
}

MotionCaptureSuit* zkusb::getMotionCaptureSuit(std::uint32_t suitNumber) const
{
    return m_backend->getMotionCaptureSuit(suitNumber);
}

bool zkusb::send(ZkusbCommand::Kind kind, std::uint32_t sensorId, std::uint32_t arg, QByteArray payload)
{
    ZkusbCommand command;
    command.kind = kind;
    command.sensorId = sensorId;
    command.arg = arg;
    command.payload = std::move(payload);
    return m_backend->send(command);
}

namespace {
// Makes a deep copy of the record's bytes, so the command does not depend on the request
// parameter, which ends with the call.
template <typename Record>
QByteArray bytesOf(const Record& record)
{
    return QByteArray(reinterpret_cast<const char*>(record.b), int(sizeof(record.b)));
}
}  // namespace

bool zkusb::rawData(std::uint32_t sensorId) { return send(ZkusbCommand::RawData, sensorId); }
bool zkusb::rawDataExtBias(std::uint32_t sensorId) { return send(ZkusbCommand::RawDataExtBias, sensorId); }
bool zkusb::startNewTC(std::uint32_t sensorId) { return send(ZkusbCommand::StartNewTC, sensorId); }
bool zkusb::saveNewTC(std::uint32_t sensorId) { return send(ZkusbCommand::SaveNewTC, sensorId); }
bool zkusb::setZero(std::uint32_t sensorId, std::uint8_t mode) { return send(ZkusbCommand::SetZero, sensorId, mode); }

bool zkusb::reqRtTrans(std::uint32_t sensorId, ReqRtTrans_KD3410_UART_PC2ND_TypeDef request)
{
    return send(ZkusbCommand::ReqRtTrans, sensorId, 0, bytesOf(request));
}

bool zkusb::multiFaceAccelGyroCali(std::uint32_t sensorId, std::uint8_t stageCommand)
{
    return send(ZkusbCommand::MultiFaceAccelGyroCali, sensorId, stageCommand);
}

bool zkusb::reqMultiFaceAccelGyroCali(std::uint32_t sensorId, std::uint8_t what)
{
    return send(ZkusbCommand::ReqMultiFaceAccelGyroCali, sensorId, what);
}

bool zkusb::reqSensorConfig(SensorQuantity quantity, std::uint32_t sensorId,
                            ReqSensorConfig_KD3410_UART_PC2ND_TypeDef request)
{
    // Indexed by the numeric value of the quantity without a range check, so the entries must stay
    // in the order of the SensorQuantity values.
    static const ZkusbCommand::Kind kinds[] = {ZkusbCommand::ReqAccelConfig, ZkusbCommand::ReqGyroConfig,
                                               ZkusbCommand::ReqMagConfig};
    return send(kinds[int(quantity)], sensorId, 0, bytesOf(request));
}

bool zkusb::reqAccelConfig(std::uint32_t sensorId, ReqAccelConfig_KD3410_UART_PC2ND_TypeDef request)
{
    return reqSensorConfig(SensorQuantity::Accel, sensorId, request);
}

bool zkusb::reqGyroConfig(std::uint32_t sensorId, ReqGyroConfig_KD3410_UART_PC2ND_TypeDef request)
{
    return reqSensorConfig(SensorQuantity::Gyro, sensorId, request);
}

bool zkusb::reqMagConfig(std::uint32_t sensorId, ReqMagConfig_KD3410_UART_PC2ND_TypeDef request)
{
    return reqSensorConfig(SensorQuantity::Mag, sensorId, request);
}

// The length travels in arg as well as in the payload's size; null bytes give an empty payload.
bool zkusb::sendRawStreamData(std::uint32_t sensorId, const std::uint8_t* bytes, std::uint16_t length)
{
    return send(ZkusbCommand::SendRawStreamData, sensorId, length,
                bytes ? QByteArray(reinterpret_cast<const char*>(bytes), length) : QByteArray());
}

bool zkusb::reqSensorMixAlgConfig(std::uint32_t sensorId)
{
    return send(ZkusbCommand::ReqSensorMixAlgConfig, sensorId);
}

bool zkusb::writeSensorMixAlgConfig(std::uint32_t sensorId, SensorMixAlgConfig_KD3410_PC2ND_TypeDef config)
{
    return send(ZkusbCommand::WriteSensorMixAlgConfig, sensorId, 0, bytesOf(config));
}

bool zkusb::beginNodeCalibrationData(std::uint32_t sensorId)
{
    return nodeCall(QString::fromLatin1(BeginNodeCalibrationCall), sensorId);
}

bool zkusb::sendNodeMagCalculateData(std::uint32_t sensorId, const float correctionMatrix[9], const float centre[3],
                                     std::uint8_t fitDone)
{
    if (!correctionMatrix || !centre)
        return false;
    // The payload is packed without gaps: with 4-byte floats the matrix takes bytes 0 to 35, the
    // centre 36 to 47 and the flag byte 48, 49 bytes in all. The floats keep the host's byte
    // order.
    QByteArray payload(reinterpret_cast<const char*>(correctionMatrix), int(9 * sizeof(float)));
    payload.append(reinterpret_cast<const char*>(centre), int(3 * sizeof(float)));
    payload.append(static_cast<char>(fitDone));
    return nodeCall(QString::fromLatin1(SendNodeMagFitCall), sensorId, payload);
}

bool zkusb::kd3420_Download_Stream(const std::uint8_t* image, std::uint32_t length, const std::uint8_t checkA[16],
                                   const std::uint8_t checkB[16])
{
    if (!image || !checkA || !checkB)
        return false;
    std::array<std::uint8_t, 16> a{};
    std::array<std::uint8_t, 16> b{};
    std::copy(checkA, checkA + 16, a.begin());
    std::copy(checkB, checkB + 16, b.begin());
    // The image is copied, so the caller may release its buffer after the call.
    return m_backend->downloadFirmware(QByteArray(reinterpret_cast<const char*>(image), int(length)), a, b);
}

bool zkusb::kd3420_UpdateSensor(std::uint32_t hubId, std::uint8_t command, const std::uint8_t requests[17][2],
                                bool wait, int* replyCode, std::uint8_t results[17][2])
{
    (void)wait;  // every answer is awaited
    return m_backend->updateSensor(hubId, command, requests, replyCode, results);
}

bool zkusb::closeAllNodes(std::uint32_t suitNumber) { return m_backend->closeAllNodes(suitNumber); }

// Each output pointer may be null. The values are read into locals first, so a failed request
// leaves the caller's variables unchanged.
bool zkusb::kd3420_reqFw(std::uint32_t* firmware, std::uint16_t* cpuMHz, std::uint32_t* other)
{
    std::uint32_t f = 0;
    std::uint16_t c = 0;
    std::uint32_t o = 0;
    if (!m_backend->routerFirmware(f, c, o))
        return false;
    if (firmware)
        *firmware = f;
    if (cpuMHz)
        *cpuMHz = c;
    if (other)
        *other = o;
    return true;
}

// The record is written only when the result is 0, but the length is stored after a failed read
// too. A null record returns -1 before the backend is asked.
int zkusb::kd3420_reqRouterPara(std::uint8_t record[64], int* length)
{
    if (!record)
        return -1;
    RouterParaRecord r{};
    int n = 0;
    const int result = m_backend->readRouterParameters(r, n);
    if (result == 0)
        std::copy(r.begin(), r.end(), record);
    if (length)
        *length = n;
    return result;
}

int zkusb::kd3420_writeRouterPara(const std::uint8_t record[64], int length)
{
    // Only a full record is accepted, because the copy below always reads 64 bytes.
    if (!record || length != 64)
        return -1;
    RouterParaRecord r{};
    std::copy(record, record + 64, r.begin());
    return m_backend->writeRouterParameters(r, length);
}

bool zkusb::kd3410_getKD3430Config(std::uint32_t deviceId, KD3430Config* config)
{
    KD3430Config read;
    // A null target is refused before the device is asked, and a failed read leaves the caller's
    // configuration as it was.
    if (!config || !m_backend->readDeviceConfig(deviceId, read))
        return false;
    *config = read;
    return true;
}

bool zkusb::kd3410_setKD3430Config(std::uint32_t deviceId, const KD3430Config& config)
{
    return m_backend->writeDeviceConfig(deviceId, config);
}

// Fills the record itself because the private send takes no name; arg stays 0.
bool zkusb::nodeCall(const QString& name, std::uint32_t sensorId, const QByteArray& bytes)
{
    ZkusbCommand command;
    command.kind = ZkusbCommand::NodeCall;
    command.sensorId = sensorId;
    command.payload = bytes;
    command.name = name;
    return m_backend->send(command);
}

// Emits on the calling thread; receivers living in another thread get the signal through their
// event loop.
void zkusb::announceSuit(MotionCaptureSuit_Property property, std::uint32_t suitNumber)
{
    emit newSuitCreated(property, suitNumber);
}

void zkusb::announceUsbSensor(std::uint32_t serial)
{
    emit newKD3410USBSensorCreated(serial);
}

void zkusb::announceDeviceCount(std::uint32_t routerCount, std::uint32_t chargeCount, std::uint32_t kd3420Count,
                                std::uint32_t kd3410HidSensorCount)
{
    emit usbPlugedUnpluged(routerCount, chargeCount, kd3420Count, kd3410HidSensorCount);
}
