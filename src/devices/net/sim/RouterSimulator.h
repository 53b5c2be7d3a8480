#pragma once
// A simulated set of suit routers speaking the router protocol: N suits (17 body sensors,
// optionally two gloves of 15 finger sensors, or gloves only), each moving in a chosen motion at
// 100 Hz, with seeded record loss. Every second each router group announces itself and sends its
// suit status; it answers discovery requests and obeys router commands (channel, power-off, body
// and magnetometer calibration), logging every command it receives.
//
// The simulator keeps no clock of its own: tick(nowMs) makes one 10 ms step, handleHostFrame
// takes one frame the host sent. Outgoing frames go to the transmit function.
// Thread rule: every public method may be called from any thread (one mutex); transmit is called
// with that mutex held and must not call back into the simulator.

#include "devices/net/RouterProtocol.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <random>
#include <vector>

// Walk: a straight walk along -y (the wearer leaves the origin for good). TPose: still. ArmWave:
// both arms swing. Exercise: the wearer stays on the spot, bending the knees (the pelvis goes down
// and up), swinging the arms and moving the fingers, each suit in its own phase; the demonstration
// run uses it, so its actors stay where the view shows them however long it runs.
enum class SimMotion { Walk, TPose, ArmWave, Exercise };

struct SimSuitConfig
{
    std::uint32_t suitNumber = 0;
    bool gloves = false;      // two gloves of 15 finger sensors besides the body
    bool glovesOnly = false;  // gloves without body sensors (suit property 1)
    SimMotion motion = SimMotion::Walk;
};

struct SimConfig
{
    std::vector<SimSuitConfig> suits;
    std::uint32_t seed = 1;
    double lossProbability = 0.0;  // per record
    std::uint8_t channel = 11;     // initial Wi-Fi channel index of every router
    int stepFrames = 50;           // walking: frames per step
    float stepAngleDeg = 15.0f;    // walking: leg swing either side of the vertical

    // N suits numbered from first (consecutive numbers), all with the same options.
    static SimConfig suitsFrom(int count, std::uint32_t first, bool gloves, SimMotion motion);
    // The program's demonstration run: N suits from 0x140300 with gloves, exercising on the spot.
    static SimConfig demonstration(int count);
};

// An orientation of the simulated motion: w, x, y, z.
struct SimQuat
{
    float w = 1.0f, x = 0.0f, y = 0.0f, z = 0.0f;
};

struct SimCommandRecord
{
    std::uint32_t suitNumber = 0;
    std::uint8_t target = 0;
    QString text;
    std::array<std::uint8_t, 6> dstMac{};
    std::uint32_t dstIp = 0;
    std::uint16_t dstPort = 0;
    double timeMs = 0.0;
};

class RouterSimulator
{
public:
    using Transmit = std::function<void(const std::uint8_t* frame, std::size_t length)>;
    static constexpr double PeriodMs = 10.0;
    static constexpr int TicksPerSecond = 100;
    static constexpr float HandCycleSeconds = 6.0f;  // a gloved wearer opens and closes the hands

    explicit RouterSimulator(SimConfig config);

    // The simulated gloves' bend readings: finger f (0 thumb .. 4 little finger) reads
    // GloveOpenReading + f * GloveReadingStep with the hand open and GloveFistRise more in a fist,
    // where the thumb is bent by 100 degrees and each finger by 170 (85 at the knuckle).
    static constexpr float GloveOpenReading = 1.5f;
    static constexpr float GloveReadingStep = 0.5f;
    static constexpr float GloveFistRise = 0.8f;
    // The finger calibration that maps those readings to those bends, as a suit's settings store
    // it for one hand (docs/suit-settings.md): what a finger calibration of a simulated glove gives.
    static std::vector<float> gloveCalibration(bool left);

    void setTransmit(Transmit transmit);
    // Takes the sensor records of each step instead of the transmit function (another transport
    // carries them); announces and status are then not sent. Called with the mutex held.
    using RecordSink = std::function<void(std::uint32_t suitNumber, const routerproto::SensorRecord* records, int count)>;
    void setRecordSink(RecordSink sink);
    // One step: the records of every suit; announces and status on every 100th step (the first
    // included, so a capture begins with them).
    void tick(double nowMs);
    // A frame the host sent (discovery request or router command); anything else is ignored.
    void handleHostFrame(const std::uint8_t* frame, std::size_t length, double nowMs);

    // The addresses of a suit's router (index in the configuration).
    static std::array<std::uint8_t, 6> routerMac(int suitIndex);
    static std::uint32_t routerIp(int suitIndex);
    static std::array<std::uint8_t, 6> hostMac();
    static std::uint32_t hostIp();

    std::vector<SimCommandRecord> commandLog() const;
    int channelOf(std::uint32_t suitNumber) const;
    // A silent router neither announces nor answers nor sends records.
    void setSilent(std::uint32_t suitNumber, bool silent);
    std::uint64_t ticks() const;
    const SimConfig& config() const { return m_config; }

private:
    struct SuitState
    {
        SimSuitConfig config;
        int index = 0;
        std::uint8_t channel = 11;
        bool silent = false;
        std::uint32_t frameNumber = 1;
        std::vector<int> positions;  // the sensor positions the suit wears, ascending
        std::array<bool, routerproto::SensorPositions> powered{};
        double bodyCaliUntilMs = -1.0;
        double magCaliUntilMs = -1.0;
        std::uint8_t caliState = 0;
        std::uint16_t footCondition[2] = {0, 0};
        float footReportY[2] = {0.0f, 0.0f};
        // The orientations and pelvis positions of the frames before, at and after the current one
        // (motionFrame), kept while a tick's records are filled: each record reads those of the
        // sensors up its chain at all three frames, so they would be worked out many times over.
        mutable std::int64_t motionFrame = -100;
        mutable std::array<std::array<SimQuat, routerproto::SensorPositions>, 3> orientations{};
        mutable std::array<std::array<bool, routerproto::SensorPositions>, 3> orientationKnown{};
        mutable std::array<std::array<float, 3>, 3> roots{};
        mutable std::array<bool, 3> rootKnown{};
    };

    void sendPayload(const SuitState& suit, const std::vector<std::uint8_t>& payload);
    void sendRouterInfo(const SuitState& suit, routerproto::Kind kind);
    void sendStatus(const SuitState& suit, double nowMs);
    void sendRecords(SuitState& suit, double nowMs);
    struct ExerciseAngles
    {
        float thigh = 0.0f, shank = 0.0f, swing = 0.0f;  // radians
    };
    struct WalkAngles
    {
        float sweep = 0.0f, thigh = 0.0f, shank = 0.0f;  // radians
    };
    // The motion as a function of the frame (10 ms each): a sensor's orientation (sensor to
    // world), the pelvis position and a sensor's position in metres (z up). Frames before the
    // first are allowed.
    SimQuat orientationAt(const SuitState& suit, int position, std::int64_t frame) const;
    static ExerciseAngles exerciseAngles(const SuitState& suit, float t);
    WalkAngles walkAngles(std::int64_t frame, int leg) const;
    void rootAt(const SuitState& suit, std::int64_t frame, float out[3]) const;
    // orientationAt and rootAt through the suit's kept values of the frames around motionFrame
    // (the same values: they are worked out once).
    static void keepMotionAround(SuitState& suit, std::int64_t frame);
    SimQuat keptOrientation(const SuitState& suit, int position, std::int64_t frame) const;
    void keptRoot(const SuitState& suit, std::int64_t frame, float out[3]) const;
    void sensorPositionAt(const SuitState& suit, int position, std::int64_t frame, float out[3]) const;
    // The record's orientation, angular rate, accelerations, magnetic field and foot and finger
    // values of the current frame.
    void fillMotion(SuitState& suit, int position, routerproto::SensorRecord& r) const;
    void applyCommand(SuitState& suit, const QString& text, double nowMs);
    static std::vector<int> sensorPositions(const SimSuitConfig& suit);

    mutable std::mutex m_mutex;
    SimConfig m_config;
    std::vector<SuitState> m_suits;
    Transmit m_transmit;
    RecordSink m_recordSink;
    std::mt19937 m_rng;
    std::uniform_real_distribution<double> m_uniform{0.0, 1.0};
    std::uint64_t m_ticks = 0;
    std::array<std::uint8_t, 6> m_hostMac;
    std::uint32_t m_hostIp;
    std::vector<SimCommandRecord> m_commands;
    std::vector<std::uint8_t> m_payload;
    std::vector<std::uint8_t> m_frame;
};
