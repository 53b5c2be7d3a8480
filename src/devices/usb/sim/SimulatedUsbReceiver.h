#pragma once
// A simulated USB receiver behind the device library: suits of property 0 (17 body nodes and two
// gloves) or 1 (gloves only), each with its hub, and the answers a receiver gives. It runs on its
// own thread (or is stepped by a test), reads time from an injectable clock, and takes a script
// of timed events: hot-plug, nodes going off, battery, faults.
//
// What it answers:
// - the status of every attached suit, published through the suit object (sensorStatusChanged);
// - real-time-transfer and mixing-configuration requests, into the suit object's caches 5-60 ms
//   after the request (a seeded delay), unless a fault says otherwise;
// - the sensor frames of every online node at 100 Hz (the router simulator's motion), handed to
//   the library's frame sink; a node asked for magnetometer calibration data marks its frames with
//   mode flag 0x10 until its fit arrives;
// - the air pressure of every online body node (the standard atmosphere at the room's altitude,
//   about 100,750 Pa, with the node's own offset, a slow drift and a little noise), into the suit
//   object's last values just before its frames;
// - the magnetometer fit (node calibration state 1), the six-face calibration stage, bias/scale
//   reads and static-test samples;
// - mixing-configuration writes (kept, read back as written); the router-type receiver's firmware
//   information and parameter record; wireless devices' transmission configurations;
// - node firmware updates through the hub: an image is judged before it is staged; each selected
//   node flashes a second slot and switches to it only once the image is complete, then reports
//   the new version and powers off; a failing or stopped node keeps its old version.
//
// Threads: every public method may be called from any thread (one mutex guards the state). Suit
// objects are created on attach and kept, offline and unlisted while detached, until the receiver
// is destroyed; a re-attached suit is the same object. stop() joins the thread; the destructor
// calls it.

#include "platform/zkusb.h"

#include "devices/net/RouterProtocol.h"

class RouterSimulator;

#include <QByteArray>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace usbsim {

// Milliseconds from an arbitrary start; never goes backwards.
using Clock = std::function<std::int64_t()>;
Clock steadyClock();

constexpr std::uint32_t FirstSuitNumber = 0x140400;
constexpr std::uint8_t HubIndex = 0x3E;
constexpr int NodeCount = 17;
// A node asked for magnetometer calibration data sends it until its fit arrives, at most this long.
constexpr std::int64_t MagCaliLimitMs = 60000;

// The body nodes' barometers: the standard atmosphere at BaroRoomAltitudeM (the middle of the
// pressure chart's range), each node off by up to BaroNodeSpreadPa, all drifting together by up
// to BaroDriftPa over BaroDriftPeriodMs (the weather), each reading with noise of BaroNoisePa
// (standard deviation).
constexpr float BaroSeaLevelPa = 101325.0f;
constexpr float BaroRoomAltitudeM = 48.0f;
constexpr float BaroNodeSpreadPa = 20.0f;
constexpr float BaroDriftPa = 40.0f;
constexpr std::int64_t BaroDriftPeriodMs = 600000;
constexpr float BaroNoisePa = 1.5f;
// The pressure a body node reads at a time, without the noise.
float baroWithoutNoisePa(float nodeOffsetPa, std::int64_t nowMs);

// Per-node state code in byte 0 of each update result entry; byte 1 is the percent.
enum NodeUpdateState : std::uint8_t { NodeIdle = 0, NodeUpdating = 1, NodeUpdated = 2, NodeUpdateFailed = 3 };

// Hub update commands.
enum UpdateCommand : std::uint8_t { UpdateStart = 1, UpdatePoll = 2, UpdateStop = 128 };

// Faults a suit can be told to show.
enum class Fault {
    None,
    Silence,      // no answer to anything
    WrongAnswer,  // answers with the wrong sensor's record / an unexpected reply code
    OffAfterWrite,  // a node switches off right after a configuration write
};

struct SuitSpec
{
    std::uint32_t number = FirstSuitNumber;
    MotionCaptureSuit_Property property = FullSuit;
    std::uint32_t firmware = 0x010229;  // every node's packed version at start
    std::uint8_t battery = 80;
};

struct Options
{
    std::vector<SuitSpec> suits;  // attached at start
    Clock clock;                  // default: steady clock
    bool ownThread = true;        // false: the test calls step()
    int statusPeriodMs = 100;
    int percentPerSecond = 20;    // node update speed (5 s for a whole image)
    int churnMs = 0;              // > 0: the last suit is detached and re-attached every churnMs
    int framePeriodMs = 10;       // sensor frames of every online node; 0: none
    std::uint32_t seed = 1;

    // N full suits numbered from FirstSuitNumber.
    static Options suitsFrom(int count);
};

class SimulatedUsbReceiver : public ZkusbBackend
{
public:
    explicit SimulatedUsbReceiver(Options options);
    ~SimulatedUsbReceiver() override;

    QString name() const override { return QStringLiteral("simulated USB receiver"); }
    void start(zkusb& owner) override;
    void stop() override;
    MotionCaptureSuit* getMotionCaptureSuit(std::uint32_t suitNumber) override;
    bool send(const ZkusbCommand& command) override;
    bool downloadFirmware(const QByteArray& image, const std::array<std::uint8_t, 16>& checkA,
                          const std::array<std::uint8_t, 16>& checkB) override;
    bool updateSensor(std::uint32_t hubId, std::uint8_t command, const std::uint8_t requests[NodeCount][2],
                      int* replyCode, std::uint8_t results[NodeCount][2]) override;
    bool closeAllNodes(std::uint32_t suitNumber) override;
    bool routerFirmware(std::uint32_t& firmware, std::uint16_t& cpuMHz, std::uint32_t& other) override;
    int readRouterParameters(RouterParaRecord& record, int& length) override;
    int writeRouterParameters(const RouterParaRecord& record, int length) override;
    bool readDeviceConfig(std::uint32_t deviceId, KD3430Config& config) override;
    bool writeDeviceConfig(std::uint32_t deviceId, const KD3430Config& config) override;

    // A node's mixing configuration as it leaves the factory: 100 Hz, every data type, magnetometer
    // on, threshold 60, combination rate 30.
    static SensorMixAlgConfig_KD3410_PC2ND_TypeDef defaultMixConfig(std::uint32_t sensorId);

    // Runs what is due at the clock's time: answers, script events, churn, status. The own
    // thread calls it every few milliseconds.
    void step();

    // --- Script and faults (any thread) ---
    using Event = std::function<void(SimulatedUsbReceiver&)>;
    // Runs the event inside step() once the clock reaches atMs.
    void schedule(std::int64_t atMs, Event event);
    void attach(const SuitSpec& suit);
    void detach(std::uint32_t suitNumber);
    void setFault(std::uint32_t suitNumber, Fault fault);
    // The node's update fails once it reaches percent.
    void failUpdateAt(std::uint32_t suitNumber, int node, int percent);
    void setNodeOnline(std::uint32_t suitNumber, int node, bool online);
    void setNodeBattery(std::uint32_t suitNumber, int node, std::uint8_t battery);
    void setNodeFirmware(std::uint32_t suitNumber, int node, std::uint32_t packedVersion);
    // Answers real-time-transfer and mixing-configuration requests of this node only from the
    // n-th on (retries).
    void answerFromTry(std::uint32_t suitNumber, int node, int tries);
    void setMixConfig(std::uint32_t suitNumber, int node, const SensorMixAlgConfig_KD3410_PC2ND_TypeDef& config);
    // The router: its record and firmware information; which of its operations fail.
    void setRouter(const RouterParaRecord& record, std::uint32_t firmware, std::uint16_t cpuMHz);
    void setRouterFailures(bool firmware, bool read, bool write);
    // A wireless device by id; writes to it are refused while refuse is set.
    void setDeviceConfig(std::uint32_t deviceId, const KD3430Config& config);
    void refuseDeviceConfigWrites(bool refuse);

    // --- What tests read back ---
    std::uint32_t nodeFirmware(std::uint32_t suitNumber, int node) const;
    bool nodeOnline(std::uint32_t suitNumber, int node) const;
    int closeAllNodesCalls() const;
    std::vector<std::uint8_t> updateCommands() const;  // every hub command received, in order
    std::vector<ZkusbCommand> sent() const;
    std::uint32_t stagedVersion() const;
    SensorMixAlgConfig_KD3410_PC2ND_TypeDef mixConfig(std::uint32_t suitNumber, int node) const;
    int mixConfigWrites() const;
    RouterParaRecord routerRecord() const;
    int routerWrites() const;
    bool deviceConfig(std::uint32_t deviceId, KD3430Config& config) const;
    int deviceConfigWrites() const;
    int attachedSuitCount() const;
    // The magnetometer fit a node was sent last (9 matrix floats, 3 centre floats); empty if none.
    std::vector<float> nodeMagFit(std::uint32_t suitNumber, int node) const;
    std::uint64_t framesDelivered() const;

private:
    struct Node
    {
        bool online = true;
        std::uint8_t battery = 80;
        std::uint32_t firmware = 0;
        std::uint8_t state = NodeIdle;
        int percent = 0;
        int failAt = -1;
        std::int64_t updateStartMs = 0;
        int answerFromTry = 1;
        int triesSeen = 0;
        std::uint16_t rate = 100;
        std::int64_t magCaliUntilMs = -1;  // frames carry mode flag 0x10 until then
        float baroOffsetPa = 0.0f;         // this node's barometer against the others
        std::uint8_t caliState = 0;        // status byte 31: 1 once a fit was taken
        std::uint8_t imuStage = 0;         // six-face accelerometer/gyroscope calibration stage
        std::vector<float> magFit;
    };
    struct Suit
    {
        SuitSpec spec;
        std::unique_ptr<MotionCaptureSuit> object;
        bool attached = false;
        bool announced = false;
        Fault fault = Fault::None;
        std::array<Node, MotionCaptureSuit::SensorPositionCount> nodes{};
        std::array<SensorMixAlgConfig_KD3410_PC2ND_TypeDef, MotionCaptureSuit::SensorPositionCount> mix{};
    };
    struct Answer
    {
        std::int64_t dueMs = 0;
        std::uint32_t suit = 0;
        std::function<void(MotionCaptureSuit&)> apply;
    };
    struct Scheduled
    {
        std::int64_t atMs = 0;
        Event event;
    };

    Suit* findLocked(std::uint32_t suitNumber);
    const Suit* findLocked(std::uint32_t suitNumber) const;
    void attachLocked(const SuitSpec& spec, std::vector<std::function<void()>>& announce);
    void detachLocked(std::uint32_t suitNumber, std::vector<std::function<void()>>& announce);
    void countAnnouncementLocked(std::vector<std::function<void()>>& announce);
    void advanceUpdatesLocked(Suit& suit, std::int64_t now);
    std::vector<MotionCaptureSuit::ZKR5SensorStatus> statusOfLocked(const Suit& suit) const;
    void answerLocked(Suit& suit, const ZkusbCommand& command, std::int64_t now);
    void rebuildMotionLocked();
    void framesLocked(std::int64_t now, std::vector<std::function<void()>>& work);
    void run();

    Options m_options;
    Clock m_clock;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    zkusb* m_owner = nullptr;
    std::map<std::uint32_t, std::unique_ptr<Suit>> m_suits;
    std::vector<Answer> m_answers;
    std::vector<Scheduled> m_script;
    std::vector<ZkusbCommand> m_sent;
    std::vector<std::uint8_t> m_updateCommands;
    std::uint32_t m_stagedVersion = 0;
    int m_closeAllCalls = 0;
    int m_mixWrites = 0;
    RouterParaRecord m_router{};
    std::uint32_t m_routerFirmware = 0x010203;
    std::uint16_t m_routerCpuMHz = 72;
    bool m_routerFirmwareFails = false;
    bool m_routerReadFails = false;
    bool m_routerWriteFails = false;
    int m_routerWrites = 0;
    std::map<std::uint32_t, KD3430Config> m_devices;
    bool m_refuseDeviceWrites = false;
    int m_deviceWrites = 0;
    std::int64_t m_lastStatusMs = -1;
    std::int64_t m_lastChurnMs = 0;
    std::int64_t m_lastFrameMs = -1;
    std::unique_ptr<RouterSimulator> m_motion;  // the nodes' motion, one suit per attached number
    std::uint64_t m_framesDelivered = 0;
    std::vector<std::pair<std::uint32_t, routerproto::SensorRecord>> m_records;  // one motion step
    std::mt19937 m_rng;
    std::mt19937 m_baroRng;  // the barometers' noise
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace usbsim
