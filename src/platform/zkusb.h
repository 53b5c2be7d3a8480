#pragma once
// The USB device library: one object in the application context. It turns the program's sensor
// commands into ZkusbCommand records handed to a backend (the receiver's driver), and announces
// the suits and sensors the backend finds. Commands never wait; replies land in the caches of the
// suit objects (MotionCaptureSuit), which callers read back after a wait.
//
// The shipped backend is NoUsbDeviceBackend: no suit, every command dropped with a trace line.
//
// Threads: commands and getMotionCaptureSuit are called on the GUI thread. A backend may announce
// devices from its own thread through the announce* methods; receivers in the GUI thread get the
// signals queued. setBackend runs on the GUI thread: the previous backend is stopped (its threads
// joined) and destroyed before the new one starts.

#include "platform/MotionCaptureSuit.h"
#include "platform/UsbSensorRecords.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// One command for a sensor or a suit's hub (sensor id = suit number x 256 + index; index 62 the hub).
struct ZkusbCommand
{
    enum Kind {
        RawData,                    // raw data including bias/scale
        RawDataExtBias,             // raw data excluding bias/scale
        StartNewTC,
        SaveNewTC,
        SetZero,                    // arg: 1 set, 2 reset
        ReqRtTrans,                 // payload: the 11-byte request
        MultiFaceAccelGyroCali,     // arg: stage command 1..4
        ReqMultiFaceAccelGyroCali,  // arg: 16
        ReqAccelConfig,             // payload: the 12-byte request
        ReqGyroConfig,
        ReqMagConfig,
        SendRawStreamData,          // payload: the bytes
        ReqSensorMixAlgConfig,      // the 64-byte mixing configuration
        NodeCall,                   // a named node operation; name in `name`, its bytes in payload
        WriteSensorMixAlgConfig,    // payload: the 64-byte mixing configuration to store
    };

    Kind kind = RawData;
    std::uint32_t sensorId = 0;
    std::uint32_t arg = 0;
    QByteArray payload;
    QString name;

    static const char* kindName(Kind kind);
};

// The transmission configuration of a wireless (KD3430-type) device, exchanged field by field.
struct KD3430Config
{
    std::uint16_t uploadFreq = 0;  // Hz
    std::uint32_t serialNum = 0;   // bits 8-31 suit number, bits 0-7 body-part index
    std::uint8_t channel = 0;      // radio channel 1-13
    std::uint16_t dataTypes = 0;   // bit 0 quaternion, 1 Euler, 2 acceleration, 3 angular rate, 4 magnetic field
    std::uint8_t connectMode = 0;  // 0 UDP, 1 2.4 GHz private protocol
    std::array<std::uint8_t, 20> ssid{};
    std::array<std::uint8_t, 13> pwd{};
    std::uint8_t cyptMode = 0;     // 0 none, 1 WPA-PSK, 2 WPA-PSK2
    std::uint32_t remoteAddr = 0;  // first octet in bits 24-31
    std::uint16_t remotePort = 0;
};

// The 64-byte parameter record of a router-type receiver (name, password, address, channel, MAC).
using RouterParaRecord = std::array<std::uint8_t, 64>;

class zkusb;

// The driver of one kind of receiver. Implementations fill the suit objects' caches (any thread,
// the suit objects lock) and announce devices through the owner.
class ZkusbBackend
{
public:
    virtual ~ZkusbBackend() = default;
    virtual QString name() const = 0;
    // Called once after installation, on the GUI thread.
    virtual void start(zkusb& owner) { (void)owner; }
    // Stops every thread of the backend; called on the GUI thread before destruction.
    virtual void stop() {}
    // The suit object of a suit number, owned by the backend; null when it knows none.
    virtual MotionCaptureSuit* getMotionCaptureSuit(std::uint32_t suitNumber) = 0;
    // Sends one command; false when it was dropped.
    virtual bool send(const ZkusbCommand& command) = 0;

    // Node firmware update through a suit's hub; a backend without a receiver refuses (false).
    // The image is judged before it is staged; checkB is its MD5.
    virtual bool downloadFirmware(const QByteArray& image, const std::array<std::uint8_t, 16>& checkA,
                                  const std::array<std::uint8_t, 16>& checkB)
    {
        (void)image, (void)checkA, (void)checkB;
        return false;
    }
    // One hub update command (1 start, 2 progress, 128 stop) with 17 request pairs; fills the
    // reply code and 17 result pairs {node state, percent}.
    virtual bool updateSensor(std::uint32_t hubId, std::uint8_t command, const std::uint8_t requests[17][2],
                              int* replyCode, std::uint8_t results[17][2])
    {
        (void)hubId, (void)command, (void)requests, (void)replyCode, (void)results;
        return false;
    }
    // Switches every node of the suit off.
    virtual bool closeAllNodes(std::uint32_t suitNumber)
    {
        (void)suitNumber;
        return false;
    }
    // The router-type receiver: firmware information and its parameter record (0: done).
    virtual bool routerFirmware(std::uint32_t& firmware, std::uint16_t& cpuMHz, std::uint32_t& other)
    {
        (void)firmware, (void)cpuMHz, (void)other;
        return false;
    }
    virtual int readRouterParameters(RouterParaRecord& record, int& length)
    {
        (void)record, (void)length;
        return -1;
    }
    virtual int writeRouterParameters(const RouterParaRecord& record, int length)
    {
        (void)record, (void)length;
        return -1;
    }
    // A wireless device's transmission configuration; false when the device gives or takes none.
    virtual bool readDeviceConfig(std::uint32_t deviceId, KD3430Config& config)
    {
        (void)deviceId, (void)config;
        return false;
    }
    virtual bool writeDeviceConfig(std::uint32_t deviceId, const KD3430Config& config)
    {
        (void)deviceId, (void)config;
        return false;
    }
};

// No receiver: no suit, every command dropped with a trace line on standard output.
class NoUsbDeviceBackend : public ZkusbBackend
{
public:
    QString name() const override { return QStringLiteral("no USB device"); }
    MotionCaptureSuit* getMotionCaptureSuit(std::uint32_t) override { return nullptr; }
    bool send(const ZkusbCommand& command) override;
};

class zkusb : public QObject
{
    Q_OBJECT
public:
    explicit zkusb(QObject* parent = nullptr);
    ~zkusb() override;

    // Installs a backend (null: the no-device backend).
    void setBackend(std::unique_ptr<ZkusbBackend> backend);
    ZkusbBackend& backend() const { return *m_backend; }

    MotionCaptureSuit* getMotionCaptureSuit(std::uint32_t suitNumber) const;

    bool rawData(std::uint32_t sensorId);
    bool rawDataExtBias(std::uint32_t sensorId);
    bool startNewTC(std::uint32_t sensorId);
    bool saveNewTC(std::uint32_t sensorId);
    bool setZero(std::uint32_t sensorId, std::uint8_t mode);
    bool reqRtTrans(std::uint32_t sensorId, ReqRtTrans_KD3410_UART_PC2ND_TypeDef request);
    bool multiFaceAccelGyroCali(std::uint32_t sensorId, std::uint8_t stageCommand);
    bool reqMultiFaceAccelGyroCali(std::uint32_t sensorId, std::uint8_t what);
    bool reqAccelConfig(std::uint32_t sensorId, ReqAccelConfig_KD3410_UART_PC2ND_TypeDef request);
    bool reqGyroConfig(std::uint32_t sensorId, ReqGyroConfig_KD3410_UART_PC2ND_TypeDef request);
    bool reqMagConfig(std::uint32_t sensorId, ReqMagConfig_KD3410_UART_PC2ND_TypeDef request);
    bool reqSensorConfig(SensorQuantity quantity, std::uint32_t sensorId,
                         ReqSensorConfig_KD3410_UART_PC2ND_TypeDef request);
    bool sendRawStreamData(std::uint32_t sensorId, const std::uint8_t* bytes, std::uint16_t length);
    bool reqSensorMixAlgConfig(std::uint32_t sensorId);
    bool writeSensorMixAlgConfig(std::uint32_t sensorId, SensorMixAlgConfig_KD3410_PC2ND_TypeDef config);
    // Magnetometer calibration of one node, as the node calls named by the constants below: start
    // sending calibration data (its frames then carry mode flag 0x10), and the fit (payload: 9
    // matrix floats row by row, 3 centre floats, one byte "fit done").
    static constexpr const char* BeginNodeCalibrationCall = "beginNodeCalibrationData";
    static constexpr const char* SendNodeMagFitCall = "sendNodeMagCalculateData";
    bool beginNodeCalibrationData(std::uint32_t sensorId);
    bool sendNodeMagCalculateData(std::uint32_t sensorId, const float correctionMatrix[9], const float centre[3],
                                  std::uint8_t fitDone);
    // Node firmware update through the hub of a suit (hub id = suit number x 256 + 0x3E): the
    // image with its check value and MD5, then start (1), progress (2) and stop (128) commands.
    bool kd3420_Download_Stream(const std::uint8_t* image, std::uint32_t length, const std::uint8_t checkA[16],
                                const std::uint8_t checkB[16]);
    bool kd3420_UpdateSensor(std::uint32_t hubId, std::uint8_t command, const std::uint8_t requests[17][2], bool wait,
                             int* replyCode, std::uint8_t results[17][2]);
    bool closeAllNodes(std::uint32_t suitNumber);
    // The router-type receiver: firmware version, CPU clock (MHz) and a third value; its 64-byte
    // parameter record read (0: the buffer holds it) and written (0: the router took it).
    bool kd3420_reqFw(std::uint32_t* firmware, std::uint16_t* cpuMHz, std::uint32_t* other);
    int kd3420_reqRouterPara(std::uint8_t record[64], int* length);
    int kd3420_writeRouterPara(const std::uint8_t record[64], int length);
    // A wireless device's transmission configuration (true: valid values / the device took them).
    bool kd3410_getKD3430Config(std::uint32_t deviceId, KD3430Config* config);
    bool kd3410_setKD3430Config(std::uint32_t deviceId, const KD3430Config& config);
    // Any other node operation, by name (sent to the backend as a NodeCall).
    bool nodeCall(const QString& name, std::uint32_t sensorId, const QByteArray& bytes = {});

    // Stops the backend's threads (quitting); the suit objects stay until the library goes.
    void stop();

    // Where the suits' sensor frames go (the network receiver's dispatch). Clearing it waits for
    // a delivery in progress.
    using FrameSink = std::function<void(const std::vector<SensorFrame>& frames)>;
    void setFrameSink(FrameSink sink);
    // Whether frames would go anywhere (a backend need not make them otherwise); any thread.
    bool hasFrameSink() const { return m_hasSink.load(); }
    // For backends, from their thread: the frames of one suit.
    void deliverFrames(const std::vector<SensorFrame>& frames);

    // For backends, from any thread: emit the announcements.
    void announceSuit(MotionCaptureSuit_Property property, std::uint32_t suitNumber);
    void announceUsbSensor(std::uint32_t serial);
    void announceDeviceCount(std::uint32_t routerCount, std::uint32_t chargeCount, std::uint32_t kd3420Count,
                             std::uint32_t kd3410HidSensorCount);

signals:
    void newSuitCreated(MotionCaptureSuit_Property prop, uint32_t suitNumber);
    void newKD3410USBSensorCreated(uint32_t serial);
    void usbPlugedUnpluged(uint32_t routerCount, uint32_t chargeCount, uint32_t KD3420Count,
                           uint32_t kd3410HidSensorCnt);

private:
    bool send(ZkusbCommand::Kind kind, std::uint32_t sensorId, std::uint32_t arg = 0, QByteArray payload = {});

    std::unique_ptr<ZkusbBackend> m_backend;
    std::mutex m_sinkMutex;  // held while frames are delivered
    FrameSink m_sink;
    std::atomic<bool> m_hasSink{false};
};
