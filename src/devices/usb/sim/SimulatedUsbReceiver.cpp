/*
 * Plays a USB receiver with its suits, sensor nodes and router in memory. step() drives it, called
 * by its own thread or, without ownThread, by the user of the object: under m_mutex it collects
 * due answers, frames, statuses and script events, then runs them after unlocking. send() only
 * queues answers, which a later step hands to the suit objects. Methods ending in Locked expect
 * the caller to hold m_mutex, which is not recursive; whatever they want to tell the owner goes
 * into a list of calls that runs once the lock is gone.
 */
#include "devices/usb/sim/SimulatedUsbReceiver.h"

#include "core/NumericUtils.h"
#include "devices/net/sim/RouterSimulator.h"
#include "devices/net/w9msghandle.h"
#include "devices/usb/firmware/NodeFirmwareImage.h"
#include "platform/LittleEndian.h"
#include "platform/PerformanceCounter.h"

#include <chrono>
#include <cmath>
#include <cstring>

namespace usbsim {

// Milliseconds since this call, so the time starts near 0 and does not jump when the system clock
// is set. The start is copied into the returned function, and each clock counts from its own.
Clock steadyClock()
{
    const auto start = std::chrono::steady_clock::now();
    return [start] {
        return std::int64_t(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    };
}

// Adds the room pressure, the fixed offset of the node and a slow sine drift; framesLocked adds
// the noise. The room pressure is static, so the power is computed once.
float baroWithoutNoisePa(float nodeOffsetPa, std::int64_t nowMs)
{
    // The standard atmosphere's pressure at an altitude (troposphere).
    static const float roomPa = float(BaroSeaLevelPa * std::pow(1.0 - 2.25577e-5 * BaroRoomAltitudeM, 5.25588));
    // Taking the remainder first keeps the angle within one turn however long the program runs. A
    // quarter period gives a sine of 1, the full BaroDriftPa above the middle.
    const double phase = 2.0 * M_PI * double(nowMs % BaroDriftPeriodMs) / double(BaroDriftPeriodMs);
    return roomPa + nodeOffsetPa + BaroDriftPa * float(std::sin(phase));
}

Options Options::suitsFrom(int count)
{
    Options o;
    // A count of 3 gives FirstSuitNumber and the two numbers after it; zero or a negative count
    // adds no suit.
    for (int i = 0; i < count; ++i) {
        SuitSpec s;
        s.number = FirstSuitNumber + std::uint32_t(i);
        o.suits.push_back(s);
    }
    return o;
}

// The initialisers read m_options because options has already been moved from, so m_options must
// stay declared before the members that use it. The barometer noise gets a generator of its own,
// seeded one higher.
SimulatedUsbReceiver::SimulatedUsbReceiver(Options options)
    : m_options(std::move(options)), m_clock(m_options.clock ? m_options.clock : steadyClock()), m_rng(m_options.seed),
      m_baroRng(m_options.seed + 1)
{
    // The router the simulator answers for: a made-up network of its own.
    const char name[] = "MRTKDPU-293r4686053E";
    const char password[] = "sim-router-1";
    // The offsets leave no gap after the name: its 20 characters fill bytes 3 to 22 and the next
    // text starts at 23, so a longer name would be overwritten. The copies leave out the
    // terminating zero.
    m_router[1] = 52;
    std::memcpy(&m_router[3], name, sizeof(name) - 1);
    std::memcpy(&m_router[23], password, sizeof(password) - 1);
    const std::uint8_t address[4] = {192, 168, 1, 100};
    std::memcpy(&m_router[36], address, 4);
    m_router[40] = 6;
    const std::uint8_t mac[6] = {0x00, 0x0C, 0x14, 0x03, 0x05, 0x3E};
    std::memcpy(&m_router[41], mac, 6);
    std::vector<std::function<void()>> none;  // nobody to tell before start()
    std::lock_guard<std::mutex> lock(m_mutex);
    // m_motion is still empty in this loop, so attachLocked does not rebuild the motion for every
    // suit; the one call after the loop covers them all.
    for (const SuitSpec& spec : m_options.suits)
        attachLocked(spec, none);
    rebuildMotionLocked();
}

// The thread uses the members, so it has to be joined before they are destroyed.
SimulatedUsbReceiver::~SimulatedUsbReceiver() { stop(); }

// Tells the owner about suits that were attached before it was known. The announced flag keeps
// attachLocked from announcing the same suit again, and the device count goes last, after the
// suits it counts.
void SimulatedUsbReceiver::start(zkusb& owner)
{
    std::vector<std::function<void()>> announce;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_owner = &owner;
        // Churn is timed from here, not from the construction of the simulator.
        m_lastChurnMs = m_clock();
        for (auto& [number, suit] : m_suits) {
            if (suit->attached && !suit->announced) {
                suit->announced = true;
                const MotionCaptureSuit_Property property = suit->spec.property;
                // A plain copy, since a structured binding cannot be captured by a lambda before
                // C++20. The call then also needs nothing from m_suits once the lock is released.
                const std::uint32_t n = number;
                announce.push_back([&owner, property, n] { owner.announceSuit(property, n); });
            }
        }
        countAnnouncementLocked(announce);
        // stop() leaves m_stopping set, so a start() after it launches no new thread.
        if (m_options.ownThread && !m_thread.joinable() && !m_stopping)
            m_thread = std::thread([this] { run(); });
    }
    // Run without the lock, because the owner may call back into methods that take it.
    for (auto& a : announce)
        a();
}

// Ends the thread and forgets the owner; a second call finds nothing to join. It must not be
// called from the simulator's own thread, which cannot join itself.
void SimulatedUsbReceiver::stop()
{
    {
        // Set under the mutex, so run() cannot test the flag, miss the change and then sleep
        // through the notification. The block ends before the join, because the thread may need
        // the mutex to finish its step.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    // The owner is cleared after the join, when the own thread can no longer be inside a step that
    // uses it.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_owner = nullptr;
}

void SimulatedUsbReceiver::run()
{
    for (;;) {
        // step() takes the mutex itself, so the lock for the wait comes only afterwards.
        step();
        std::unique_lock<std::mutex> lock(m_mutex);
        // Returns the predicate's value: true when stopping, false when the 5 ms have passed and
        // the next step is due.
        if (m_wake.wait_for(lock, std::chrono::milliseconds(5), [this] { return m_stopping; }))
            return;
    }
}

// Detaching a suit does not erase it from m_suits, so the Suit and its object stay valid for calls
// that were queued earlier.
SimulatedUsbReceiver::Suit* SimulatedUsbReceiver::findLocked(std::uint32_t suitNumber)
{
    const auto it = m_suits.find(suitNumber);
    return it == m_suits.end() ? nullptr : it->second.get();
}

const SimulatedUsbReceiver::Suit* SimulatedUsbReceiver::findLocked(std::uint32_t suitNumber) const
{
    const auto it = m_suits.find(suitNumber);
    return it == m_suits.end() ? nullptr : it->second.get();
}

MotionCaptureSuit* SimulatedUsbReceiver::getMotionCaptureSuit(std::uint32_t suitNumber)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Suit* suit = findLocked(suitNumber);
    // A detached suit is reported as absent although its object still exists.
    return suit && suit->attached ? suit->object.get() : nullptr;
}

// Three cases: an unknown number gets a new suit, an attached suit is left alone, and a detached
// one is put back with the spec it was first built from. Messages for the owner are added to
// announce, which the caller runs after unlocking.
void SimulatedUsbReceiver::attachLocked(const SuitSpec& spec, std::vector<std::function<void()>>& announce)
{
    Suit* suit = findLocked(spec.number);
    if (!suit) {
        auto fresh = std::make_unique<Suit>();
        fresh->spec = spec;
        fresh->object = std::make_unique<MotionCaptureSuit>(spec.number, spec.property);
        // The barometers draw from generators of their own: the answers' delays stay as seeded.
        std::mt19937 baroSpread(m_options.seed ^ spec.number);
        // The generator is seeded from the options and the suit number, so a suit gets the same
        // offsets whatever order the suits are attached in.
        std::uniform_real_distribution<float> spread(-BaroNodeSpreadPa, BaroNodeSpreadPa);
        for (std::size_t i = 0; i < fresh->nodes.size(); ++i) {
            Node& n = fresh->nodes[i];
            n.baroOffsetPa = spread(baroSpread);
            // A hands-only suit wears its glove positions only.
            n.online = spec.property == FullSuit || i >= std::size_t(NodeCount);
            n.battery = spec.battery;
            n.firmware = spec.firmware;
            // A sensor id is the suit number times 256 plus the position: suit 300, position 5 is
            // 76805. send() and answerLocked take it apart again with a shift by 8 and the low
            // byte.
            fresh->mix[i] = defaultMixConfig(spec.number * 256u + std::uint32_t(i));
        }
        // Taken before the move; the Suit itself lives on the heap and does not change its
        // address.
        suit = fresh.get();
        m_suits[spec.number] = std::move(fresh);
        // The motion simulator gets its suits when it is built, so a new suit needs a new one.
        if (m_motion)
            rebuildMotionLocked();
    } else if (suit->attached) {
        return;
    } else {
        // Back on the bus: the same object; its nodes start afresh but keep their firmware.
        for (Node& n : suit->nodes) {
            // The online flags are not touched: a node that was switched off before the detach is
            // still off.
            n.state = NodeIdle;
            n.percent = 0;
        }
    }
    suit->attached = true;
    m_lastStatusMs = -1;  // publish at the next step
    // The flag survives a detach, so a returning suit changes the device count but is not
    // announced a second time.
    if (m_owner && !suit->announced) {
        suit->announced = true;
        zkusb* owner = m_owner;
        const MotionCaptureSuit_Property property = spec.property;
        const std::uint32_t n = spec.number;
        announce.push_back([owner, property, n] { owner->announceSuit(property, n); });
    }
    countAnnouncementLocked(announce);
}

// Unknown or already detached suits are left alone, and no new count is sent for them.
void SimulatedUsbReceiver::detachLocked(std::uint32_t suitNumber, std::vector<std::function<void()>>& announce)
{
    Suit* suit = findLocked(suitNumber);
    if (!suit || !suit->attached)
        return;
    suit->attached = false;
    // An update in progress fails: the nodes lost their hub.
    for (Node& n : suit->nodes)
        if (n.state == NodeUpdating)
            n.state = NodeUpdateFailed;
    // step() publishes no status for detached suits, so the last one would stay visible for good;
    // the queued call replaces it with fresh records and takes the gloves offline.
    MotionCaptureSuit* object = suit->object.get();
    announce.push_back([object] {
        object->setSensorStatusVec(
            std::vector<MotionCaptureSuit::ZKR5SensorStatus>(MotionCaptureSuit::SensorPositionCount));
        object->setGloveOnline(false, false);
    });
    countAnnouncementLocked(announce);
}

// Counts the attached suits now, under the lock, and queues the number. With three suits of which
// one is detached, the owner is told 2 hubs. Without an owner nothing is queued.
void SimulatedUsbReceiver::countAnnouncementLocked(std::vector<std::function<void()>>& announce)
{
    if (!m_owner)
        return;
    std::uint32_t hubs = 0;
    for (const auto& entry : m_suits)
        if (entry.second->attached)
            ++hubs;
    zkusb* owner = m_owner;
    announce.push_back([owner, hubs] { owner->announceDeviceCount(0, 0, hubs, 0); });
}

void SimulatedUsbReceiver::attach(const SuitSpec& spec)
{
    std::vector<std::function<void()>> announce;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        attachLocked(spec, announce);
    }
    // The lock is released by now, as the queued calls enter the owner and the suit objects.
    for (auto& a : announce)
        a();
}

void SimulatedUsbReceiver::detach(std::uint32_t suitNumber)
{
    std::vector<std::function<void()>> announce;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        detachLocked(suitNumber, announce);
    }
    for (auto& a : announce)
        a();
}

// Only stores the event; the next step() whose clock has reached atMs runs it. A time already past
// means the next step.
void SimulatedUsbReceiver::schedule(std::int64_t atMs, Event event)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_script.push_back({atMs, std::move(event)});
}

// The fault stays until it is set again, through detach and attach too. An unknown suit is
// ignored.
void SimulatedUsbReceiver::setFault(std::uint32_t suitNumber, Fault fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (Suit* s = findLocked(suitNumber))
        s->fault = fault;
}

// Limited to the body nodes, the only ones that take updates. The value is kept for later updates
// as well; a negative percent switches the failure off, since advanceUpdatesLocked acts only on 0
// and above.
void SimulatedUsbReceiver::failUpdateAt(std::uint32_t suitNumber, int node, int percent)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (Suit* s = findLocked(suitNumber); s && node >= 0 && node < NodeCount)
        s->nodes[std::size_t(node)].failAt = percent;
}

// Clearing m_lastStatusMs makes the next step publish at once, for every attached suit and not
// just this one.
void SimulatedUsbReceiver::setNodeOnline(std::uint32_t suitNumber, int node, bool online)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (Suit* s = findLocked(suitNumber); s && node >= 0 && node < MotionCaptureSuit::SensorPositionCount) {
        s->nodes[std::size_t(node)].online = online;
        m_lastStatusMs = -1;
    }
}

void SimulatedUsbReceiver::setNodeBattery(std::uint32_t suitNumber, int node, std::uint8_t battery)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (Suit* s = findLocked(suitNumber); s && node >= 0 && node < MotionCaptureSuit::SensorPositionCount) {
        s->nodes[std::size_t(node)].battery = battery;
        m_lastStatusMs = -1;
    }
}

// Takes a version packed as by packVersion. Below MinUpdatableVersion the node ignores an
// UpdateStart.
void SimulatedUsbReceiver::setNodeFirmware(std::uint32_t suitNumber, int node, std::uint32_t packedVersion)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (Suit* s = findLocked(suitNumber); s && node >= 0 && node < MotionCaptureSuit::SensorPositionCount) {
        s->nodes[std::size_t(node)].firmware = packedVersion;
        m_lastStatusMs = -1;
    }
}

// With tries at 3, the first two requests stay unanswered and the third and later ones are
// answered. Rate and mix configuration requests share the one counter, which starts again at zero
// here.
void SimulatedUsbReceiver::answerFromTry(std::uint32_t suitNumber, int node, int tries)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (Suit* s = findLocked(suitNumber); s && node >= 0 && node < MotionCaptureSuit::SensorPositionCount) {
        s->nodes[std::size_t(node)].answerFromTry = tries;
        s->nodes[std::size_t(node)].triesSeen = 0;
    }
}

// Also 0 for an unknown suit or a node out of range.
std::uint32_t SimulatedUsbReceiver::nodeFirmware(std::uint32_t suitNumber, int node) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Suit* s = findLocked(suitNumber);
    return s && node >= 0 && node < MotionCaptureSuit::SensorPositionCount ? s->nodes[std::size_t(node)].firmware : 0;
}

bool SimulatedUsbReceiver::nodeOnline(std::uint32_t suitNumber, int node) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Suit* s = findLocked(suitNumber);
    return s && node >= 0 && node < MotionCaptureSuit::SensorPositionCount && s->nodes[std::size_t(node)].online;
}

int SimulatedUsbReceiver::closeAllNodesCalls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closeAllCalls;
}

// Holds refused commands as well, as updateSensor logs them before it checks anything.
std::vector<std::uint8_t> SimulatedUsbReceiver::updateCommands() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_updateCommands;
}

// A copy, so the caller can walk through it while the simulator goes on. Commands to unknown or
// detached suits are in it too.
std::vector<ZkusbCommand> SimulatedUsbReceiver::sent() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sent;
}

// 0 means nothing is staged, either because no image came yet or because the last one was refused.
std::uint32_t SimulatedUsbReceiver::stagedVersion() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stagedVersion;
}

int SimulatedUsbReceiver::attachedSuitCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (const auto& entry : m_suits)
        n += entry.second->attached ? 1 : 0;
    return n;
}

// Empty until the node has received a finished fit, then 12 values.
std::vector<float> SimulatedUsbReceiver::nodeMagFit(std::uint32_t suitNumber, int node) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Suit* s = findLocked(suitNumber);
    return s && node >= 0 && node < MotionCaptureSuit::SensorPositionCount ? s->nodes[std::size_t(node)].magFit
                                                                            : std::vector<float>();
}

// Counts frames when they are queued for the owner, which is shortly before they reach it.
std::uint64_t SimulatedUsbReceiver::framesDelivered() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_framesDelivered;
}

// Builds the status bytes from the node states at this moment; the caller passes the copy on after
// unlocking.
std::vector<MotionCaptureSuit::ZKR5SensorStatus> SimulatedUsbReceiver::statusOfLocked(const Suit& suit) const
{
    std::vector<MotionCaptureSuit::ZKR5SensorStatus> status(MotionCaptureSuit::SensorPositionCount);
    for (std::size_t i = 0; i < status.size(); ++i) {
        const Node& n = suit.nodes[i];
        MotionCaptureSuit::ZKR5SensorStatus& s = status[i];
        s.raw[0] = n.online ? 1 : 0;
        s.raw[2] = n.battery;
        s.raw[4] = n.online ? 90 : 0;  // signal level
        // The version goes out lowest byte first: 0x010228 becomes 0x28, 0x02, 0x01 in bytes 20 to
        // 22.
        s.raw[20] = std::uint8_t(n.firmware);
        s.raw[21] = std::uint8_t(n.firmware >> 8);
        s.raw[22] = std::uint8_t(n.firmware >> 16);
        s.raw[25] = 0;
        s.raw[28] = 42;  // magnetic value 42, little-endian u16
        s.raw[29] = 0;
        s.raw[31] = n.caliState;
    }
    return status;
}

// True means that the suit is on the bus and the command went out, not that an answer will follow:
// an offline node or a silent suit still gives true.
bool SimulatedUsbReceiver::send(const ZkusbCommand& command)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sent.push_back(command);
    Suit* suit = findLocked(command.sensorId >> 8);
    if (!suit || !suit->attached)
        return false;
    answerLocked(*suit, command, m_clock());
    return true;
}

// Applies a command to the node and queues the answer, if there is one. Each early return leaves
// the sender without an answer, so it has to rely on its own timeout and retries.
void SimulatedUsbReceiver::answerLocked(Suit& suit, const ZkusbCommand& command, std::int64_t now)
{
    if (suit.fault == Fault::Silence)
        return;
    const int index = int(command.sensorId & 0xFFu);
    if (index >= MotionCaptureSuit::SensorPositionCount)
        return;
    Node& node = suit.nodes[std::size_t(index)];
    if (!node.online)
        return;
    // Between 5 and 60 ms from now, as the remainder runs from 0 to 55. The number is drawn for
    // every command that reaches an online node, even one without an answer, so the delays depend
    // on the seed and on the order of the commands.
    const std::int64_t due = now + 5 + std::int64_t(m_rng() % 56u);
    // A wrong answer lands on the neighbouring sensor's entry.
    const int target = suit.fault == Fault::WrongAnswer ? (index + 1) % MotionCaptureSuit::SensorPositionCount : index;
    switch (command.kind) {
    case ZkusbCommand::ReqRtTrans: {
        // A request is counted even when it goes unanswered; otherwise the threshold would never
        // be reached.
        if (++node.triesSeen < node.answerFromTry)
            return;
        ReqRtTrans_KD3410_UART_PC2ND_TypeDef reply;
        // A payload of another size is not copied, and the request keeps the defaults of its type.
        if (command.payload.size() == int(sizeof(reply.b)))
            std::memcpy(reply.b, command.payload.constData(), sizeof(reply.b));
        // The rate is stored before the reply is filled in, so a write is answered with the new
        // rate and a read with the current one.
        if (reply.operation() == ReqRtTrans_KD3410_UART_PC2ND_TypeDef::OpWriteRate)
            node.rate = reply.rate();
        reply.setRate(node.rate);
        reply.setAnswered(command.sensorId);
        // The lambda carries its own copies, because it runs from a later step and without the
        // lock.
        m_answers.push_back({due, suit.spec.number, [reply, target](MotionCaptureSuit& s) {
                                 s.setReqRtTransByIndexInSuit(reply, target);
                             }});
        break;
    }
    case ZkusbCommand::ReqSensorMixAlgConfig: {
        if (++node.triesSeen < node.answerFromTry)
            return;
        // Copied now: a write that arrives before the answer is due does not change that answer.
        const SensorMixAlgConfig_KD3410_PC2ND_TypeDef config = suit.mix[std::size_t(index)];
        m_answers.push_back({due, suit.spec.number, [config, target](MotionCaptureSuit& s) {
                                 s.setSensorMixAlgConfigByIndexInSuit(config, target);
                             }});
        break;
    }
    case ZkusbCommand::WriteSensorMixAlgConfig:
        // A write gets no answer, so the sender learns of its effect only by reading the
        // configuration back. A payload of the wrong size is dropped and not counted.
        if (command.payload.size() == int(sizeof(SensorMixAlgConfig_KD3410_PC2ND_TypeDef::b))) {
            std::memcpy(suit.mix[std::size_t(index)].b, command.payload.constData(), command.payload.size());
            ++m_mixWrites;
            if (suit.fault == Fault::OffAfterWrite) {
                node.online = false;  // takes the configuration and switches itself off
                m_lastStatusMs = -1;
            }
        }
        break;
    case ZkusbCommand::NodeCall:
        if (command.name == QLatin1String(zkusb::BeginNodeCalibrationCall)) {
            // Until this time framesLocked marks the node's frames as calibration data; a finished
            // fit ends the period early.
            node.magCaliUntilMs = now + MagCaliLimitMs;
            node.caliState = 0;
            m_lastStatusMs = -1;
        } else if (command.name == QLatin1String(zkusb::SendNodeMagFitCall)) {
            // 12 floats and the "fit done" byte; only a finished fit is taken.
            constexpr int FitBytes = int(12 * sizeof(float));
            // 12 floats are 48 bytes, so the payload must be 49 bytes long with a non-zero byte at
            // index 48.
            if (command.payload.size() != FitBytes + 1 || command.payload[FitBytes] == 0)
                return;
            node.magFit.assign(12, 0.0f);
            std::memcpy(node.magFit.data(), command.payload.constData(), FitBytes);
            // Lies before any clock value, so the very next frame goes out without the calibration
            // flag.
            node.magCaliUntilMs = -1;
            node.caliState = 1;
            m_lastStatusMs = -1;
        }
        break;
    case ZkusbCommand::MultiFaceAccelGyroCali:
        // 1 starts the static preparation, 3 the 32-face turn; 2 and 4 only print.
        if (command.arg == 1)
            node.imuStage = 1;
        else if (command.arg == 3)
            node.imuStage = 2;
        break;
    case ZkusbCommand::ReqMultiFaceAccelGyroCali: {
        // The stage at the time of the request is sent, even if it changes before the answer is
        // due.
        const std::uint8_t stage = node.imuStage;
        m_answers.push_back({due, suit.spec.number, [stage, target](MotionCaptureSuit& s) {
                                 s.setIMUCaliStageByIndexInSuit(target, stage);
                             }});
        break;
    }
    case ZkusbCommand::ReqAccelConfig:
    case ZkusbCommand::ReqGyroConfig:
    case ZkusbCommand::ReqMagConfig: {
        ReqSensorConfig_KD3410_UART_PC2ND_TypeDef request;
        if (command.payload.size() == int(sizeof(request.b)))
            std::memcpy(request.b, command.payload.constData(), sizeof(request.b));
        // A finger's record comes through its hand sensor, for the finger the request names.
        const std::uint32_t named = request.isFinger() ? request.fingerSensorId() : command.sensorId;
        const int namedIndex = int(named & 0xFFu);
        // A request that names a sensor of another suit, or a position out of range, stays
        // unanswered.
        if ((named >> 8) != suit.spec.number || namedIndex >= MotionCaptureSuit::SensorPositionCount)
            return;
        const SensorQuantity quantity = command.kind == ZkusbCommand::ReqAccelConfig  ? SensorQuantity::Accel
                                        : command.kind == ZkusbCommand::ReqGyroConfig ? SensorQuantity::Gyro
                                                                                      : SensorQuantity::Mag;
        // The first bias value depends on the position, 0.05 for position 5, so records of
        // different sensors can be told apart. The scale is the identity matrix.
        const float bias[3] = {0.01f * float(namedIndex), -0.02f, 0.03f};
        const float scale[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
        BiasScall_F_TypeDef record;
        record.fill(named, bias, scale);
        // Worked out anew instead of using target, which follows the sensor addressed: for a
        // finger that is the hand, not the finger named.
        const int cacheIndex = suit.fault == Fault::WrongAnswer ? (namedIndex + 1) % MotionCaptureSuit::SensorPositionCount
                                                                 : namedIndex;
        m_answers.push_back({due, suit.spec.number, [quantity, record, cacheIndex](MotionCaptureSuit& s) {
                                 s.setBiasScall_F_ByIndexInSuit(quantity, record, cacheIndex);
                             }});
        break;
    }
    default:
        break;  // accepted, nothing to answer
    }
}

// Bytes not written here keep the default of the type. The sensor id must be the full one, suit
// number included.
SensorMixAlgConfig_KD3410_PC2ND_TypeDef SimulatedUsbReceiver::defaultMixConfig(std::uint32_t sensorId)
{
    SensorMixAlgConfig_KD3410_PC2ND_TypeDef m;
    le::storeU32(&m.b[1], sensorId);
    m.b[5] = 1;
    le::storeU16(&m.b[6], 100);  // upload rate
    m.b[8] = 1;
    le::storeU16(&m.b[9], 0x1D);  // quaternion, acceleration, angular rate, magnetic field
    m.b[11] = 1;
    m.b[12] = 1;  // magnetometer in the fusion
    le::storeU16(&m.b[14], 60);  // magnetic disturbance threshold
    m.b[16] = 1;
    le::storeU16(&m.b[17], 30);  // combination rate
    return m;
}

// Changes the node directly: no command is logged and mixConfigWrites() does not move.
void SimulatedUsbReceiver::setMixConfig(std::uint32_t suitNumber, int node,
                                        const SensorMixAlgConfig_KD3410_PC2ND_TypeDef& config)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (Suit* s = findLocked(suitNumber); s && node >= 0 && node < MotionCaptureSuit::SensorPositionCount)
        s->mix[std::size_t(node)] = config;
}

SensorMixAlgConfig_KD3410_PC2ND_TypeDef SimulatedUsbReceiver::mixConfig(std::uint32_t suitNumber, int node) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Suit* s = findLocked(suitNumber);
    return s && node >= 0 && node < MotionCaptureSuit::SensorPositionCount ? s->mix[std::size_t(node)]
                                                                           : SensorMixAlgConfig_KD3410_PC2ND_TypeDef{};
}

// Counts only the writes that arrived through send() and had the right size.
int SimulatedUsbReceiver::mixConfigWrites() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mixWrites;
}

void SimulatedUsbReceiver::setRouter(const RouterParaRecord& record, std::uint32_t firmware, std::uint16_t cpuMHz)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_router = record;
    m_routerFirmware = firmware;
    m_routerCpuMHz = cpuMHz;
}

// Sets all three switches at once, so a call that means to change one must repeat the other two.
// They hold until the next call.
void SimulatedUsbReceiver::setRouterFailures(bool firmware, bool read, bool write)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_routerFirmwareFails = firmware;
    m_routerReadFails = read;
    m_routerWriteFails = write;
}

// On failure the output values are left untouched.
bool SimulatedUsbReceiver::routerFirmware(std::uint32_t& firmware, std::uint16_t& cpuMHz, std::uint32_t& other)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_routerFirmwareFails)
        return false;
    firmware = m_routerFirmware;
    cpuMHz = m_routerCpuMHz;
    other = 0;
    return true;
}

// Returns 0 for success and -1 for failure, unlike routerFirmware with its bool.
int SimulatedUsbReceiver::readRouterParameters(RouterParaRecord& record, int& length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_routerReadFails)
        return -1;
    record = m_router;
    length = int(record.size());
    return 0;
}

// The length has to match the whole record; after a refusal the old record stays and the write is
// not counted.
int SimulatedUsbReceiver::writeRouterParameters(const RouterParaRecord& record, int length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_routerWriteFails || length != int(record.size()))
        return -1;
    m_router = record;
    ++m_routerWrites;
    return 0;
}

RouterParaRecord SimulatedUsbReceiver::routerRecord() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_router;
}

int SimulatedUsbReceiver::routerWrites() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_routerWrites;
}

// Adds the device or replaces its configuration. A device must be set here first, because
// writeDeviceConfig refuses ids it does not know.
void SimulatedUsbReceiver::setDeviceConfig(std::uint32_t deviceId, const KD3430Config& config)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devices[deviceId] = config;
}

void SimulatedUsbReceiver::refuseDeviceConfigWrites(bool refuse)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refuseDeviceWrites = refuse;
}

// Takes no lock of its own: deviceConfig locks, and locking twice on one thread would hang.
bool SimulatedUsbReceiver::readDeviceConfig(std::uint32_t deviceId, KD3430Config& config)
{
    return deviceConfig(deviceId, config);
}

// Both refusals, an unknown device and the refuse switch, leave the stored configuration and the
// counter as they were.
bool SimulatedUsbReceiver::writeDeviceConfig(std::uint32_t deviceId, const KD3430Config& config)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_devices.find(deviceId);
    if (it == m_devices.end() || m_refuseDeviceWrites)
        return false;
    it->second = config;
    ++m_deviceWrites;
    return true;
}

bool SimulatedUsbReceiver::deviceConfig(std::uint32_t deviceId, KD3430Config& config) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_devices.find(deviceId);
    if (it == m_devices.end())
        return false;
    config = it->second;
    return true;
}

int SimulatedUsbReceiver::deviceConfigWrites() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_deviceWrites;
}

// Builds the simulator for all known suits, detached ones included; framesLocked leaves their
// records out. The new simulator replaces the old one, so the motion of the other suits begins
// again from the seed.
void SimulatedUsbReceiver::rebuildMotionLocked()
{
    SimConfig config;
    for (const auto& entry : m_suits) {
        SimSuitConfig suit;
        suit.suitNumber = entry.first;
        suit.gloves = entry.second->spec.property == FullSuit;
        suit.glovesOnly = entry.second->spec.property == HandsOnly;
        config.suits.push_back(suit);
    }
    config.seed = m_options.seed;
    m_motion = std::make_unique<RouterSimulator>(std::move(config));
    // Called from within tick(), while framesLocked holds m_mutex, so the sink must not lock. The
    // records are copied for framesLocked to read after the tick.
    m_motion->setRecordSink([this](std::uint32_t suit, const routerproto::SensorRecord* records, int count) {
        for (int i = 0; i < count; ++i)
            m_records.emplace_back(suit, records[i]);
    });
}

// Lets the motion simulator make one set of records, drops those of absent suits and nodes, and
// queues one delivery per suit with the barometer values that belong to it.
void SimulatedUsbReceiver::framesLocked(std::int64_t now, std::vector<std::function<void()>>& work)
{
    // Without somebody to receive frames none are made. A frame period of zero or less switches
    // them off.
    if (!m_owner || !m_owner->hasFrameSink() || m_options.framePeriodMs <= 0 || !m_motion)
        return;
    if (m_lastFrameMs >= 0 && now - m_lastFrameMs < m_options.framePeriodMs)
        return;
    // Counted from now and not from the time the frame was due, so the real spacing is rounded up
    // to the steps: with steps exactly 5 ms apart, a period of 16 ms gives a frame every 20 ms.
    m_lastFrameMs = now;
    m_records.clear();
    m_motion->tick(double(now));
    // Taken once, so all frames of this round carry the same receive time.
    const double receiveMs = perfCounterMs();
    std::map<std::uint32_t, std::vector<SensorFrame>> bySuit;
    std::map<std::uint32_t, std::vector<std::pair<std::uint8_t, float>>> baroBySuit;
    std::normal_distribution<float> baroNoise(0.0f, BaroNoisePa);
    for (auto& [number, record] : m_records) {
        // The position is tested before it is used as an index into the nodes below.
        Suit* suit = findLocked(number);
        if (!suit || !suit->attached || record.position >= MotionCaptureSuit::SensorPositionCount)
            continue;
        const Node& node = suit->nodes[record.position];
        if (!node.online)
            continue;
        if (node.magCaliUntilMs > now)
            record.modeFlags |= SensorFrame::ModeFlagMagCaliData;
        std::vector<SensorFrame>& frames = bySuit[number];
        // An empty vector means the first frame of this suit; the space for a full set is reserved
        // then, once.
        if (frames.empty())
            frames.reserve(MotionCaptureSuit::SensorPositionCount);
        frames.emplace_back();
        w9msghandle::recordToFrame(record, number, receiveMs, frames.back());
        // Only body nodes get a pressure value; glove positions have none.
        if (record.position < NodeCount)
            baroBySuit[number].emplace_back(record.position,
                                            baroWithoutNoisePa(node.baroOffsetPa, now) + baroNoise(m_baroRng));
    }
    zkusb* owner = m_owner;
    for (auto& [number, frames] : bySuit) {
        // Cannot be null: a number enters bySuit only after the same lookup succeeded above.
        MotionCaptureSuit* object = findLocked(number)->object.get();
        // Counted here because the capture below moves the frames out of the vector.
        m_framesDelivered += frames.size();
        work.push_back([owner, object, frames = std::move(frames), baro = std::move(baroBySuit[number])] {
            for (const auto& [position, pascal] : baro)
                object->setLastBaroByIndexInSuit(position, pascal);
            // The static-test samples of each node follow its frames.
            for (const SensorFrame& f : frames) {
                float accel[3], mag[3];
                f.getAccel(accel);
                f.getMag(mag);
                const float zero[3] = {0.0f, 0.0f, 0.0f};
                // Stores lengths, not components: an acceleration of (0.6, 0, 0.8) is kept as 1.0.
                // The angular rate is reported as 0.
                object->setLastSamplesByIndexInSuit(
                    int(f.getSensorPosition()), std::sqrt(accel[0] * accel[0] + accel[1] * accel[1] + accel[2] * accel[2]),
                    0.0f, std::sqrt(mag[0] * mag[0] + mag[1] * mag[1] + mag[2] * mag[2]), zero, zero);
            }
            // Comes last, so a receiver of the frames that asks the suit object already finds the
            // pressure and samples of the same round.
            owner->deliverFrames(frames);
        });
    }
}

bool SimulatedUsbReceiver::downloadFirmware(const QByteArray& image, const std::array<std::uint8_t, 16>& checkA,
                                            const std::array<std::uint8_t, 16>& checkB)
{
    // The hub judges what it is given as the program does; a refused image is not staged.
    const nodefw::ImageVerdict verdict = nodefw::checkImage(image);
    // The image check and this hash use nothing shared and may run over megabytes, so both are
    // done before the lock is taken.
    unsigned char digest[16];
    md5Buffer(image.constData(), std::uint32_t(image.size()), digest);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!verdict.valid() || verdict.header.checkA != checkA || std::memcmp(digest, checkB.data(), 16) != 0) {
        // A refused image also discards the one staged before it, and UpdateStart fails until a
        // good one arrives.
        m_stagedVersion = 0;
        return false;
    }
    m_stagedVersion = verdict.header.version;
    return true;
}

// Works out progress from the time since the start instead of adding it up, so it does not matter
// how often step() and updateSensor call it.
void SimulatedUsbReceiver::advanceUpdatesLocked(Suit& suit, std::int64_t now)
{
    for (int i = 0; i < NodeCount; ++i) {
        Node& n = suit.nodes[std::size_t(i)];
        if (n.state != NodeUpdating)
            continue;
        // At 20 percent per second, 2500 ms give 2500 * 20 / 1000 = 50.
        const std::int64_t percent = (now - n.updateStartMs) * m_options.percentPerSecond / 1000;
        n.percent = int(percent > 100 ? 100 : percent);
        // Tested before completion, so a failAt of 100 still fails. The percent is set back to
        // failAt because a late call may already have passed it.
        if (n.failAt >= 0 && n.percent >= n.failAt) {
            n.percent = n.failAt;
            n.state = NodeUpdateFailed;  // the second slot is dropped, the old firmware stays
        } else if (n.percent >= 100) {
            n.state = NodeUpdated;
            n.firmware = m_stagedVersion;  // complete and verified: switch slots, then power off
            // The node stays off until setNodeOnline switches it on again; its new version shows
            // in the next status.
            n.online = false;
            m_lastStatusMs = -1;
        }
    }
}

// Returns false where a hub would give no usable reply: wrong hub id, absent or silent suit,
// unknown command, or a start with nothing staged. Requests, replyCode and results may each be
// null; a start without requests starts no node.
bool SimulatedUsbReceiver::updateSensor(std::uint32_t hubId, std::uint8_t command,
                                        const std::uint8_t requests[NodeCount][2], int* replyCode,
                                        std::uint8_t results[NodeCount][2])
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_updateCommands.push_back(command);
    if ((hubId & 0xFFu) != HubIndex)
        return false;
    Suit* suit = findLocked(hubId >> 8);
    if (!suit || !suit->attached || suit->fault == Fault::Silence)
        return false;
    const std::int64_t now = m_clock();
    // Brought up to date before the command acts: a poll reports the present percent, and a stop
    // cannot cancel a node whose time is already up.
    advanceUpdatesLocked(*suit, now);
    int code = command;
    switch (command) {
    case UpdateStart:
        if (m_stagedVersion == 0)
            return false;
        for (int i = 0; i < NodeCount; ++i) {
            Node& n = suit->nodes[std::size_t(i)];
            // Nodes that are not asked for, offline or too old are passed over without an error,
            // and the call still succeeds. The caller sees it only in their state.
            if (requests && requests[i][0] == UpdateStart && n.online && n.firmware >= nodefw::MinUpdatableVersion) {
                n.state = NodeUpdating;
                n.percent = 0;
                n.updateStartMs = now;
            }
        }
        break;
    case UpdatePoll:
        break;
    case UpdateStop:
        // Only running nodes are reset; updated and failed ones keep their result.
        for (Node& n : suit->nodes)
            if (n.state == NodeUpdating) {
                n.state = NodeIdle;
                n.percent = 0;
            }
        break;
    default:
        return false;
    }
    // A good reply repeats the command as its code. The wrong one still returns true with valid
    // results, so the caller has to compare the code.
    if (suit->fault == Fault::WrongAnswer)
        code = 7;
    if (replyCode)
        *replyCode = code;
    if (results)
        for (int i = 0; i < NodeCount; ++i) {
            results[i][0] = suit->nodes[std::size_t(i)].state;
            results[i][1] = std::uint8_t(suit->nodes[std::size_t(i)].percent);
        }
    return true;
}

// Switches off the body nodes of a suit; glove positions stay as they are. The call is counted
// even when the suit is absent.
bool SimulatedUsbReceiver::closeAllNodes(std::uint32_t suitNumber)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_closeAllCalls;
    Suit* suit = findLocked(suitNumber);
    if (!suit || !suit->attached)
        return false;
    for (int i = 0; i < NodeCount; ++i) {
        Node& n = suit->nodes[std::size_t(i)];
        if (n.state == NodeUpdating)
            n.state = NodeIdle;  // switched off mid-flash: the old slot stays
        // An updated node keeps its 100, all others go back to 0, failed ones included.
        n.percent = n.state == NodeUpdated ? 100 : 0;
        n.online = false;
    }
    m_lastStatusMs = -1;
    return true;
}

// One round of the simulation. Everything due is gathered under the lock against a single time and
// then run without it: first the queued calls in the order they were gathered, then the script
// events.
void SimulatedUsbReceiver::step()
{
    std::vector<std::function<void()>> work;
    std::vector<Event> events;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::int64_t now = m_clock();
        // Script events that are due, in time order.
        std::stable_sort(m_script.begin(), m_script.end(),
                         [](const Scheduled& a, const Scheduled& b) { return a.atMs < b.atMs; });
        // The sort is stable, so events with the same time run in the order they were scheduled.
        std::size_t due = 0;
        while (due < m_script.size() && m_script[due].atMs <= now)
            events.push_back(std::move(m_script[due++].event));
        // Removed before they run, so an event can call schedule() for a follow-up without
        // disturbing the list.
        m_script.erase(m_script.begin(), m_script.begin() + std::ptrdiff_t(due));

        // Unplugs and replugs the last suit of the options by turns: with churnMs at 5000 it
        // leaves after 5 s and is back after 10 s.
        if (m_options.churnMs > 0 && !m_options.suits.empty() && now - m_lastChurnMs >= m_options.churnMs) {
            m_lastChurnMs = now;
            const SuitSpec& last = m_options.suits.back();
            const Suit* s = findLocked(last.number);
            if (s && s->attached)
                detachLocked(last.number, work);
            else
                attachLocked(last, work);
        }

        // A due answer is removed whether or not its suit is still there; for a detached suit it
        // is lost, as on a real bus.
        for (auto it = m_answers.begin(); it != m_answers.end();) {
            if (it->dueMs <= now) {
                Suit* s = findLocked(it->suit);
                if (s && s->attached) {
                    MotionCaptureSuit* object = s->object.get();
                    auto apply = std::move(it->apply);
                    work.push_back([object, apply] { apply(*object); });
                }
                it = m_answers.erase(it);
            } else {
                ++it;
            }
        }

        framesLocked(now, work);

        // A negative value means publish now; it is set wherever a change should not wait for the
        // period to pass.
        if (m_lastStatusMs < 0 || now - m_lastStatusMs >= m_options.statusPeriodMs) {
            m_lastStatusMs = now;
            for (auto& entry : m_suits) {
                Suit& s = *entry.second;
                if (!s.attached)
                    continue;
                // Done before the status is built, so a node that finishes now is already shown as
                // offline with its new version.
                advanceUpdatesLocked(s, now);
                MotionCaptureSuit* object = s.object.get();
                const bool withGloves = true;
                auto status = statusOfLocked(s);
                work.push_back([object, status, withGloves] {
                    object->setGloveOnline(withGloves, withGloves);
                    object->setSensorStatusVec(status);
                });
            }
        }
    }
    // Outside the lock: the suit objects emit, and receivers may call back into the receiver.
    for (auto& w : work)
        w();
    // Events come last and hold no lock, so they can call attach(), setFault() and the other
    // public methods. What they change is first acted on in the next step.
    for (auto& e : events)
        e(*this);
}

}  // namespace usbsim
