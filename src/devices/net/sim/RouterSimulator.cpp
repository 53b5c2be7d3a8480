/*
 * Simulates the routers of a configured set of suits. Each tick computes every powered sensor's
 * orientation, position, angular rate and acceleration from the frame counter, then sends them as
 * UDP frames through the transmit callback, or as bare records to the record sink when one is set.
 * In the other direction, host frames teach it where to send and change a suit's channel, power or
 * calibration state. Motion time comes from the tick count, while the caller's nowMs drives the
 * calibration deadlines and command times. One mutex guards the suits, the command log and the
 * reused payload and frame buffers; both callbacks run while it is held.
 */
#include "devices/net/sim/RouterSimulator.h"

#include "core/tables/SensorTables.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cmath>
#include <cstring>

using namespace routerproto;

namespace {

constexpr float kPi = 3.14159265358979f;

using Quat = SimQuat;

// The axis must have unit length, otherwise the result is not a unit quaternion and the conjugate
// used elsewhere as its inverse is wrong. A quarter turn about z gives about (0.707, 0, 0, 0.707).
Quat axisAngle(float ax, float ay, float az, float angle)
{
    const float s = std::sin(angle / 2.0f);
    return {std::cos(angle / 2.0f), ax * s, ay * s, az * s};
}

// The product is not commutative: when the result turns a vector, b acts first and a second.
// Equivalently, b is a turn about the axes that a has already turned.
Quat mul(const Quat& a, const Quat& b)
{
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

// v expressed in the sensor frame: q⁻¹ ⊗ v ⊗ q.
void rotateInverse(const Quat& q, const float v[3], float out[3])
{
    // The conjugate equals the inverse for unit quaternions only.
    const Quat c{q.w, -q.x, -q.y, -q.z};
    const Quat r = mul(mul(c, Quat{0.0f, v[0], v[1], v[2]}), q);
    out[0] = r.x;
    out[1] = r.y;
    out[2] = r.z;
}

// Copies the bits rather than converting the value, so 1.0f becomes 0x3F800000. memcpy avoids the
// undefined behaviour of reading a float through an integer pointer.
std::uint32_t floatWord(float v)
{
    std::uint32_t w;
    std::memcpy(&w, &v, sizeof w);
    return w;
}

// How far a gloved hand is closed (0 open, 1 a fist) at a point of its cycle: held open for a
// third of the cycle, closed over a sixth, held closed for a third, opened over a sixth.
float handClosing(float cycles)
{
    // Maps the fraction of the cycle to 0..6, so each unit is a sixth. For example, 2.75 cycles
    // give u = 4.5, which falls in the closed phase and returns 1.
    const float u = 6.0f * (cycles - std::floor(cycles));
    // The slope is zero at both ends, so the fingers start and stop without a jump in the angular
    // rate that fillMotion derives from this curve.
    auto smooth = [](float x) { return x * x * (3.0f - 2.0f * x); };
    if (u < 2.0f)
        return 0.0f;
    if (u < 3.0f)
        return smooth(u - 2.0f);
    if (u < 5.0f)
        return 1.0f;
    return 1.0f - smooth(u - 5.0f);
}

// The hand's orientation on a gloved wrist: tilted by about 10 degrees and swaying by 3.
Quat wristTilt(bool left, float t)
{
    // In radians: 0.17 is about 9.7 degrees and 0.05 about 2.9, swaying at 0.3 Hz. The sign of the
    // whole angle flips for the right hand, which mirrors the left.
    const float a = 0.17f + 0.05f * std::sin(2.0f * kPi * 0.3f * t);
    return axisAngle(0.0f, 0.0f, 1.0f, left ? a : -a);
}

}  // namespace

// Suit numbers run upwards from first: three suits from 100 are 100, 101 and 102. A count of zero
// or less gives a configuration without suits.
SimConfig SimConfig::suitsFrom(int count, std::uint32_t first, bool gloves, SimMotion motion)
{
    SimConfig c;
    for (int i = 0; i < count; ++i) {
        SimSuitConfig s;
        s.suitNumber = first + static_cast<std::uint32_t>(i);
        s.gloves = gloves;
        s.motion = motion;
        c.suits.push_back(s);
    }
    return c;
}

SimConfig SimConfig::demonstration(int count)
{
    return suitsFrom(count, 0x140300, true, SimMotion::Exercise);
}

// The baseline and the rise must agree with the finger readings that fillMotion generates, or a
// reader applying this list would compute the wrong bend.
std::vector<float> RouterSimulator::gloveCalibration(bool left)
{
    // Per finger: spread open and in a fist (radians), angle offset, reading baseline, reading per
    // radian of bend (flexion is negative), the thumb's pose in degrees, then the calibration
    // table's entries (angle, reading above the baseline).
    const float degree = kPi / 180.0f;
    std::vector<float> list;
    for (int f = 0; f < 5; ++f) {
        // Flexion is negative, so the reading per radian below is negative too, and a full fist
        // comes out at exactly GloveFistRise above the baseline.
        const float fist = (f == 0 ? -100.0f : -170.0f) * degree;
        const float side = left ? 1.0f : -1.0f;
        list.insert(list.end(), {10.0f * degree, 0.0f, 0.0f, GloveOpenReading + GloveReadingStep * static_cast<float>(f),
                                 GloveFistRise / fist});
        // The entries differ in length: the thumb adds four values and has no table pairs, while
        // the other fingers add eight, ending in two pairs (open and fist). With the five common
        // values that makes 9 for the thumb and 13 for each other finger, 61 in all, so a reader
        // cannot use a fixed stride.
        if (f == 0)
            list.insert(list.end(), {-35.0f * side, -30.0f, 70.0f * side, 0.0f});
        else
            list.insert(list.end(), {0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f, fist, GloveFistRise});
    }
    return list;
}

// The seed is read from the member because the parameter has been moved from; m_config must
// therefore be declared before m_rng. Until a discovery request arrives, frames go to the
// broadcast addresses.
RouterSimulator::RouterSimulator(SimConfig config)
    : m_config(std::move(config)), m_rng(m_config.seed), m_hostMac(BroadcastMac), m_hostIp(BroadcastIp)
{
    for (std::size_t i = 0; i < m_config.suits.size(); ++i) {
        SuitState s;
        s.config = m_config.suits[i];
        // The index fixes the suit's router addresses and its motion phase, so it must stay the
        // suit's place in the list.
        s.index = static_cast<int>(i);
        s.channel = m_config.channel;
        s.positions = sensorPositions(s.config);
        for (int p : s.positions)
            s.powered[static_cast<std::size_t>(p)] = true;
        m_suits.push_back(s);
    }
}

// The callback is invoked with m_mutex held, so it must not call back into a method that takes the
// lock, such as ticks() or commandLog(): the mutex is not recursive.
void RouterSimulator::setTransmit(Transmit transmit)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_transmit = std::move(transmit);
}

// With a sink set, sensor records bypass frame building, and tick leaves out the announces and the
// status. Like the transmit callback, the sink runs under the lock.
void RouterSimulator::setRecordSink(RecordSink sink)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_recordSink = std::move(sink);
}

std::array<std::uint8_t, 6> RouterSimulator::routerMac(int suitIndex)
{
    // The last two bytes stay distinct across the wrap: index 255 gives 0 and 0, index 256 gives 1
    // and 1.
    return {0x02, 0x4B, 0x4E, 0x52, static_cast<std::uint8_t>(suitIndex >> 8), static_cast<std::uint8_t>(suitIndex + 1)};
}

std::uint32_t RouterSimulator::routerIp(int suitIndex)
{
    return 0xC0A84D00u + 10u + static_cast<std::uint32_t>(suitIndex);  // 192.168.77.10 + i
}

std::array<std::uint8_t, 6> RouterSimulator::hostMac()
{
    return {0x02, 0x4B, 0x4E, 0x48, 0x00, 0x01};
}

std::uint32_t RouterSimulator::hostIp()
{
    return 0xC0A84D01u;  // 192.168.77.1
}

// The order of this list is the order in which sendRecords emits the sensors. A gloves-only suit
// has just the two hand sensors, 6 and 10, ahead of the finger positions.
std::vector<int> RouterSimulator::sensorPositions(const SimSuitConfig& suit)
{
    std::vector<int> positions;
    if (suit.glovesOnly) {
        positions = {6, 10};
    } else {
        for (int p = 0; p < BodySensors; ++p)
            positions.push_back(p);
    }
    if (suit.gloves || suit.glovesOnly)
        for (int p = BodySensors; p < SensorPositions; ++p)
            positions.push_back(p);
    return positions;
}

// Expects m_mutex to be held. The frame buffer is reused by the next call, so the transmit
// callback must copy the bytes if it needs them after returning.
void RouterSimulator::sendPayload(const SuitState& suit, const std::vector<std::uint8_t>& payload)
{
    if (!m_transmit)
        return;
    Endpoints ends;
    ends.srcMac = routerMac(suit.index);
    ends.srcIp = routerIp(suit.index);
    ends.srcPort = CommandPort;
    ends.dstMac = m_hostMac;
    ends.dstIp = m_hostIp;
    ends.dstPort = DataPort;
    buildUdpFrame(ends, payload.data(), payload.size(), m_frame);
    m_transmit(m_frame.data(), m_frame.size());
}

// Announces and discovery replies carry the same body and differ in kind alone. The channel is the
// current one, so an accepted channel command shows in the next announce.
void RouterSimulator::sendRouterInfo(const SuitState& suit, Kind kind)
{
    RouterInfoBody info;
    info.property = suit.config.glovesOnly ? 1 : 0;
    RouterEntry r;
    r.ipv4 = routerIp(suit.index);
    r.port = CommandPort;
    r.channel = suit.channel;
    r.mac = routerMac(suit.index);
    r.version = 0x0203;
    info.routers.push_back(r);
    m_payload.clear();
    buildRouterInfo(kind, suit.config.suitNumber, info, m_payload);
    sendPayload(suit, m_payload);
}

void RouterSimulator::sendStatus(const SuitState& suit, double nowMs)
{
    SuitStatusBody status;
    status.sensors.resize(SensorPositions);
    const bool magCali = nowMs < suit.magCaliUntilMs;
    for (int p = 0; p < SensorPositions; ++p) {
        SensorStatusEntry& e = status.sensors[static_cast<std::size_t>(p)];
        // A sensor that is switched off or not part of the suit keeps the default entry.
        if (!suit.powered[static_cast<std::size_t>(p)])
            continue;
        e.online = 1;
        // Made-up but repeatable values that differ between sensors: battery stays within 60..99
        // and signal within 70..99. Position 6 gives 60 + 42 % 40 = 62 and 70 + 18 = 88.
        e.battery = static_cast<std::uint8_t>(60 + (p * 7) % 40);
        e.signal = static_cast<std::int8_t>(70 + (p * 3) % 30);
        e.magFlag = 1;
        e.magValue = static_cast<std::uint16_t>(40 + p);
        // State 3 is reported while a magnetic calibration runs; tick sets the stored state to 1
        // once it has ended.
        e.caliState = magCali ? 3 : suit.caliState;
        e.firmware = 0x020301;  // v2.3.1
    }
    const bool gloves = suit.config.gloves || suit.config.glovesOnly;
    // Each glove's online flag follows its first finger position, 17 on the left and 32 on the
    // right.
    const bool left = gloves && suit.powered[17];
    const bool right = gloves && suit.powered[32];
    // Has to come after the loop, which fills entries 6 and 10. Those two stay filled as well.
    if (suit.config.glovesOnly) {
        // Gloves-only suits report their two hands as sensors 0 (left) and 1 (right).
        status.sensors[0] = status.sensors[6];
        status.sensors[1] = status.sensors[10];
    }
    status.gloveFlags = static_cast<std::uint8_t>((left ? GloveLeftOnline : 0) | (right ? GloveRightOnline : 0));
    m_payload.clear();
    buildSuitStatus(suit.config.suitNumber, status, m_payload);
    sendPayload(suit, m_payload);
}

// Depends on the configuration, the suit index, the position and the frame alone, which is what
// allows keptOrientation to store the results. Anything that changes within a tick must not enter
// here.
SimQuat RouterSimulator::orientationAt(const SuitState& suit, int position, std::int64_t frame) const
{
    const float t = static_cast<float>(frame) * static_cast<float>(PeriodMs) / 1000.0f;
    Quat q;
    switch (suit.config.motion) {
    case SimMotion::TPose:
        break;
    case SimMotion::ArmWave: {
        // Swings by 0.6 radians, about 34 degrees, once every 2 seconds. The other arm takes the
        // opposite sign, so the two mirror each other.
        const float a = 0.6f * std::sin(2.0f * kPi * 0.5f * t);
        if (position == 4 || position == 5)
            q = axisAngle(0.0f, 1.0f, 0.0f, a);
        else if (position == 8 || position == 9)
            q = axisAngle(0.0f, 1.0f, 0.0f, -a);
        break;
    }
    case SimMotion::Exercise: {
        const ExerciseAngles e = exerciseAngles(suit, t);
        if (position == 11 || position == 14)
            q = axisAngle(1.0f, 0.0f, 0.0f, e.thigh);
        else if (position == 12 || position == 15)
            q = axisAngle(1.0f, 0.0f, 0.0f, e.shank);
        else if (position == 4 || position == 5)
            q = axisAngle(0.0f, 1.0f, 0.0f, e.swing);
        else if (position == 8 || position == 9)
            q = axisAngle(0.0f, 1.0f, 0.0f, -e.swing);
        break;
    }
    case SimMotion::Walk: {
        // The feet, 13 and 16, deliberately fall to -1 with the rest of the body: they keep the
        // default orientation while thighs and shanks swing.
        const int leg = (position >= 11 && position <= 12) ? 0 : (position >= 14 && position <= 15) ? 1 : -1;
        if (leg < 0)
            break;
        const WalkAngles w = walkAngles(frame, leg);
        q = axisAngle(1.0f, 0.0f, 0.0f, position == 11 || position == 14 ? w.thigh : w.shank);
        break;
    }
    }
    // The gloves: the wearer opens and closes both hands every HandCycleSeconds (the knuckles close
    // by 85 degrees, as in a fist), the wrists slightly tilted and swaying.
    const bool gloves = suit.config.gloves || suit.config.glovesOnly;
    if (gloves && (position == 6 || position == 10))
        q = mul(q, wristTilt(position == 6, t));
    if (position >= BodySensors) {
        // Each hand has five fingers of three joints, the left hand first. With 17 body sensors,
        // position 37 gives k = 20, so k % 15 = 5: right hand, finger 1 (next to the thumb), joint
        // 2 (the tip).
        const int k = position - BodySensors;
        const int joint = (k % 15) % 3;
        const bool thumb = (k % 15) / 3 == 0;
        static const float fingerDeg[3] = {85.0f, 180.0f, 240.0f};  // knuckle, middle, tip in a fist
        static const float thumbDeg[3] = {30.0f, 70.0f, 100.0f};
        // The table angles are measured from the hand, not from the previous joint: the middle
        // segment's 180 degrees already include the knuckle's 85. Each segment can thus be
        // computed without its neighbours.
        const float bend = (thumb ? thumbDeg : fingerDeg)[joint] / 180.0f * kPi * handClosing(t / HandCycleSeconds);
        // A finger sensor sits a quarter turn about z from its hand's: it bends about its own y.
        q = mul(wristTilt(k < 15, t), axisAngle(0.0f, 1.0f, 0.0f, bend));
    }
    return q;
}

RouterSimulator::ExerciseAngles RouterSimulator::exerciseAngles(const SuitState& suit, float t)
{
    // Knee bends every 4 s (the thighs forward, the shanks back, the feet flat: the knees flex by
    // up to 70 degrees), the arms swing out and in every 2 s, each suit in its own phase; the
    // reference pose already inclines the thigh by 5 and the shank by 6 degrees.
    const float phase = 1.3f * static_cast<float>(suit.index);
    // Runs from 0 to 35 degrees. Thigh and shank turn by this amount in opposite directions, which
    // doubles it at the knee. Suit 0 at t = 2 s has the cosine at -1, so the thigh is at -5 - 35 =
    // -40 degrees and the shank at -6 + 35 = 29.
    const float bend = (35.0f / 180.0f * kPi) * 0.5f * (1.0f - std::cos(2.0f * kPi * 0.25f * t + phase));
    ExerciseAngles e;
    e.swing = 0.6f * std::sin(2.0f * kPi * 0.5f * t + phase);
    e.thigh = -5.0f / 180.0f * kPi - bend;
    e.shank = -6.0f / 180.0f * kPi + bend;
    return e;
}

RouterSimulator::WalkAngles RouterSimulator::walkAngles(std::int64_t frame, int leg) const
{
    // Stance leg sweeps from front to back, the swing leg from back to front with a bent knee;
    // the reference pose already inclines the thigh by 5 and the shank by 6 degrees.
    const std::int64_t stepFrames = std::max(2, m_config.stepFrames);
    const float theta = m_config.stepAngleDeg / 180.0f * kPi;
    const float knee = 50.0f / 180.0f * kPi;
    const std::int64_t step = frame / stepFrames;
    const float s = static_cast<float>(frame % stepFrames) / static_cast<float>(stepFrames);
    const float thighRef = 5.0f / 180.0f * kPi;
    const float shankRef = 6.0f / 180.0f * kPi;
    WalkAngles w;
    if (leg == static_cast<int>(step % 2)) {  // stance: 0 left, 1 right
        // The stance leg goes from -theta to +theta and the swing leg back again, so each leg's
        // sweep is continuous when the roles change.
        w.sweep = -theta + 2.0f * theta * s;
        w.thigh = w.sweep - thighRef;
        w.shank = w.sweep - shankRef;
    } else {
        w.sweep = theta - 2.0f * theta * s;
        // The knee is straight at both ends of the swing. The factor 4 with the cap at 1 bends it
        // fully within about the first 8 percent of the step, holds it, then straightens it as
        // quickly. Half goes to the thigh and half to the shank, in opposite directions.
        const float bend = knee * std::min(1.0f, 4.0f * std::sin(kPi * s));
        w.thigh = w.sweep - thighRef - bend / 2.0f;
        w.shank = w.sweep - shankRef + bend / 2.0f;
    }
    return w;
}

void RouterSimulator::rootAt(const SuitState& suit, std::int64_t frame, float out[3]) const
{
    // The pelvis: over the planted foot (feet flat while exercising; the stance foot while walking,
    // each step planting it one step further along -y), otherwise standing still.
    constexpr float thigh = 0.41f, shank = 0.40f, ankle = 0.08f;
    out[0] = 0.0f;
    out[1] = 0.0f;
    out[2] = thigh + shank + ankle;
    if (suit.config.motion == SimMotion::Exercise) {
        const ExerciseAngles e = exerciseAngles(suit, static_cast<float>(frame) * static_cast<float>(PeriodMs) / 1000.0f);
        // A leg segment of length L turned by angle a about x ends L sin(a) along y from its upper
        // joint. Moving the pelvis by the negated sum keeps the foot at y = 0.
        out[1] = -(thigh * std::sin(e.thigh) + shank * std::sin(e.shank));
        out[2] = thigh * std::cos(e.thigh) + shank * std::cos(e.shank) + ankle;
    } else if (suit.config.motion == SimMotion::Walk) {
        const std::int64_t stepFrames = std::max(2, m_config.stepFrames);
        const float theta = m_config.stepAngleDeg / 180.0f * kPi;
        const float leg = thigh + shank;
        const int stance = static_cast<int>((frame / stepFrames) % 2);
        const float sweep = walkAngles(frame, stance).sweep;
        // One step is 2 * leg * sin(theta) long: 0.81 m at a 30 degree step angle. At the end of a
        // step the pelvis is exactly at this anchor, and the next step starts from the same point,
        // so the path has no jump that would show up as a spike in acceleration.
        const float anchor = -2.0f * leg * std::sin(theta) * static_cast<float>(frame / stepFrames);
        out[1] = anchor - leg * std::sin(sweep) + leg * std::sin(theta);
        out[2] = leg * std::cos(sweep) + ankle;
    }
}

// Opens a three-frame store around frame. Must run for each suit before its records are filled in
// a tick: slots are relative to motionFrame, so flags left from an earlier tick would pass off old
// poses as current. Storing pays off because all sensors of a limb share the orientations further
// up.
void RouterSimulator::keepMotionAround(SuitState& suit, std::int64_t frame)
{
    suit.motionFrame = frame;
    for (auto& known : suit.orientationKnown)
        known.fill(false);
    suit.rootKnown.fill(false);
}

SimQuat RouterSimulator::keptOrientation(const SuitState& suit, int position, std::int64_t frame) const
{
    // Slot 0 is the frame before, 1 the kept frame and 2 the one after. Frames or positions
    // outside the store are computed directly and not remembered.
    const std::int64_t slot = frame - suit.motionFrame + 1;
    if (slot < 0 || slot > 2 || position < 0 || position >= SensorPositions)
        return orientationAt(suit, position, frame);
    const auto i = static_cast<std::size_t>(slot);
    const auto p = static_cast<std::size_t>(position);
    // Filled on first use through a const reference, so the caller must hold m_mutex even though
    // this looks like a read.
    if (!suit.orientationKnown[i][p]) {
        suit.orientations[i][p] = orientationAt(suit, position, frame);
        suit.orientationKnown[i][p] = true;
    }
    return suit.orientations[i][p];
}

void RouterSimulator::keptRoot(const SuitState& suit, std::int64_t frame, float out[3]) const
{
    const std::int64_t slot = frame - suit.motionFrame + 1;
    if (slot < 0 || slot > 2) {
        rootAt(suit, frame, out);
        return;
    }
    const auto i = static_cast<std::size_t>(slot);
    if (!suit.rootKnown[i]) {
        rootAt(suit, frame, suit.roots[i].data());
        suit.rootKnown[i] = true;
    }
    for (int k = 0; k < 3; ++k)
        out[k] = suit.roots[i][static_cast<std::size_t>(k)];
}

// Walks from the pelvis out to the sensor, adding each body segment turned by its own sensor's
// orientation. The at call sets out and must come first, since along adds to it. Units are metres.
void RouterSimulator::sensorPositionAt(const SuitState& suit, int position, std::int64_t frame, float out[3]) const
{
    float root[3];
    keptRoot(suit, frame, root);
    auto at = [&](float x, float y, float z) {
        out[0] = root[0] + x;
        out[1] = root[1] + y;
        out[2] = root[2] + z;
    };
    // Adds the segment vector v, turned by the orientation of sensor p, to out.
    auto along = [&](int p, float x, float y, float z) {
        const Quat q = keptOrientation(suit, p, frame);
        const Quat c{q.w, -q.x, -q.y, -q.z};
        // Turns a vector from sensor axes to world axes, the opposite of rotateInverse.
        const Quat r = mul(mul(q, Quat{0.0f, x, y, z}), c);
        out[0] += r.x;
        out[1] += r.y;
        out[2] += r.z;
    };
    // The position indexes the table directly; rows 4 to 6 are filler that this condition keeps
    // out of reach.
    if (position <= 2 || position == 3 || position == 7) {
        // Trunk, head and shoulders stay upright over the pelvis (the wearer faces -y).
        static const float trunk[][3] = {{0.0f, 0.08f, 0.0f}, {0.0f, 0.1f, 0.35f}, {0.0f, 0.0f, 0.65f},
                                         {0.1f, 0.05f, 0.5f}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {-0.1f, 0.05f, 0.5f}};
        at(trunk[position][0], trunk[position][1], trunk[position][2]);
        return;
    }
    if (position >= 11 && position <= 16) {
        const bool left = position <= 13;
        const int first = left ? 11 : 14;
        at(left ? 0.09f : -0.09f, 0.0f, 0.0f);
        // A segment's own sensor sits part of the way along it, while sensors further down need
        // its whole length. The thigh sensor is 0.205 m down the thigh; the shank sensor takes the
        // full 0.41 m and then 0.2 m of shank.
        const float thighShare[3] = {0.5f, 1.0f, 1.0f};
        along(first, 0.0f, 0.0f, -0.41f * thighShare[position - first]);
        if (position - first >= 1)
            along(first + 1, 0.0f, 0.0f, position - first == 1 ? -0.2f : -0.4f);
        if (position - first == 2)
            along(first + 2, 0.0f, -0.05f, -0.03f);
        return;
    }
    // Arms, hands and fingers: shoulder, upper arm, forearm, hand along +x on the left, -x on the right.
    const bool left = (position >= 4 && position <= 6) || (position >= BodySensors && position < BodySensors + 15);
    const float side = left ? 1.0f : -1.0f;
    const int upper = left ? 4 : 8;
    // For the right forearm, position 9, this is 9 - 8 = 1: the full upper arm of 0.28 m, then
    // 0.13 m along the forearm.
    const int chain = position >= BodySensors ? 3 : position - upper;  // 0 upper arm .. 2 hand, 3 finger
    at(0.18f * side, 0.0f, 0.5f);
    along(upper, side * (chain == 0 ? 0.14f : 0.28f), 0.0f, 0.0f);
    if (chain >= 1)
        along(upper + 1, side * (chain == 1 ? 0.13f : 0.26f), 0.0f, 0.0f);
    if (chain >= 2)
        along(upper + 2, side * (chain == 2 ? 0.05f : 0.1f), 0.0f, 0.0f);
    if (chain == 3)
        along(position, side * 0.03f, 0.0f, 0.0f);
}

void RouterSimulator::fillMotion(SuitState& suit, int position, SensorRecord& r) const
{
    // Sampled at the neighbouring frames (the first frame as the second) so that the angular rate
    // and the acceleration are those of the motion itself.
    const std::int64_t frame = std::max<std::int64_t>(1, static_cast<std::int64_t>(m_ticks));
    // The orientation is that of the tick itself, while the rates below are centred on frame,
    // which is at least 1. At tick 0 the two differ: the pose is frame 0 and the rates use frames
    // 0 to 2, so no negative frame is sampled.
    const Quat q = keptOrientation(suit, position, static_cast<std::int64_t>(m_ticks));
    if (suit.config.motion == SimMotion::Walk && (position == 13 || position == 16)) {
        const int leg = position == 13 ? 0 : 1;
        r.footCondition = suit.footCondition[leg];
        r.footVectorB[1] = suit.footReportY[leg];
    }
    r.quat[0] = q.w;
    r.quat[1] = q.x;
    r.quat[2] = q.y;
    r.quat[3] = q.z;

    // Angular rate in degrees per second about the sensor's own axes: the turn from the frame
    // before to the frame after, q(before)^-1 * q(after), over their two periods.
    const float dt = static_cast<float>(PeriodMs) / 1000.0f;
    const Quat before = keptOrientation(suit, position, frame - 1);
    const Quat after = keptOrientation(suit, position, frame + 1);
    Quat turn = mul(Quat{before.w, -before.x, -before.y, -before.z}, after);
    // q and -q are the same rotation. Choosing the one with w >= 0 yields the short way round;
    // otherwise a tiny turn could read as nearly 360 degrees.
    if (turn.w < 0.0f)
        turn = {-turn.w, -turn.x, -turn.y, -turn.z};
    const float sinHalf = std::sqrt(turn.x * turn.x + turn.y * turn.y + turn.z * turn.z);
    const float angle = 2.0f * std::atan2(sinHalf, turn.w);
    // Dividing by sinHalf turns the vector part into a unit axis, and the zero check covers a
    // sensor that does not move. With a period of 10 ms, a 1 degree turn across the two periods
    // reads as 50 degrees per second.
    const float rate = sinHalf > 0.0f ? angle / (2.0f * dt) / sinHalf * 180.0f / kPi : 0.0f;
    r.gyro[0] = turn.x * rate;
    r.gyro[1] = turn.y * rate;
    r.gyro[2] = turn.z * rate;

    // Acceleration of the sensor's place in g, without gravity (linear) and with the 1 g that
    // holds it up (what an accelerometer reads), both in the sensor's own axes.
    float p0[3], p1[3], p2[3];
    sensorPositionAt(suit, position, frame - 1, p0);
    sensorPositionAt(suit, position, frame, p1);
    sensorPositionAt(suit, position, frame + 1, p2);
    constexpr float g = 9.80665f;
    float linear[3], specific[3];
    for (int i = 0; i < 3; ++i) {
        // Second difference of three neighbouring positions. With a period of 10 ms, places at 0,
        // 1 and 4 mm give 2 mm / 0.0001 s² = 20 m/s², about 2.04 g.
        linear[i] = (p2[i] - 2.0f * p1[i] + p0[i]) / (dt * dt) / g;
        specific[i] = linear[i] + (i == 2 ? 1.0f : 0.0f);
    }
    rotateInverse(q, linear, r.linearAccel);
    rotateInverse(q, specific, r.accel);
    // A fixed vector in world axes, so the magnetometer reading changes with the sensor's
    // orientation and not with its place.
    const float field[3] = {0.25f, 0.0f, -0.4f};
    rotateInverse(q, field, r.mag);
    // The hand sensors carry the readings of their five fingers, as float bits in integer words.
    // They use the same closing curve and time as orientationAt, so readings and finger
    // orientations move together.
    if (position == 6 || position == 10) {
        const float t = static_cast<float>(m_ticks) * dt;
        const float closing = handClosing(t / HandCycleSeconds);
        for (int i = 0; i < 5; ++i)
            r.fingerValues[i] =
                floatWord(GloveOpenReading + GloveReadingStep * static_cast<float>(i) + GloveFistRise * closing);
    }
}

void RouterSimulator::sendRecords(SuitState& suit, double nowMs)
{
    // Walking bookkeeping of the foot sensors: a step count at each stance start, the swing foot
    // advancing one stride per swing.
    if (suit.config.motion == SimMotion::Walk) {
        const int stepFrames = std::max(2, m_config.stepFrames);
        const float theta = m_config.stepAngleDeg / 180.0f * kPi;
        // The swing foot covers two step lengths, from behind the stance foot to in front of it;
        // 0.81 is the length of thigh plus shank. At 30 degrees that is 1.62 m, spread evenly over
        // the frames of the step.
        const float stride = 2.0f * 2.0f * 0.81f * std::sin(theta);
        const int stance = static_cast<int>((m_ticks / static_cast<std::uint64_t>(stepFrames)) % 2);
        for (int f = 0; f < 2; ++f) {
            if (m_ticks % static_cast<std::uint64_t>(stepFrames) == 0 && stance == f)
                ++suit.footCondition[f];
            if (stance != f)
                suit.footReportY[f] -= stride / static_cast<float>(stepFrames);
        }
    }
    const bool calibrating = nowMs < suit.bodyCaliUntilMs;
    // Must use the same frame as fillMotion, so that the three frames sampled there fall into the
    // stored slots.
    keepMotionAround(suit, std::max<std::int64_t>(1, static_cast<std::int64_t>(m_ticks)));
    SensorRecord batch[MaxRecordsPerFrame];
    int count = 0;
    // Hands over the collected records and empties the batch. The sink receives a pointer to this
    // local array, valid during the call only.
    auto flush = [&] {
        if (count == 0)
            return;
        if (m_recordSink) {
            m_recordSink(suit.config.suitNumber, batch, count);
            count = 0;
            return;
        }
        m_payload.clear();
        buildSensorMulti(suit.config.suitNumber, batch, count, m_payload);
        sendPayload(suit, m_payload);
        count = 0;
    };
    for (int p : suit.positions) {
        if (!suit.powered[static_cast<std::size_t>(p)])
            continue;
        // Loss strikes single sensor records, not whole frames. The frame number below still
        // advances, so the receiver sees a gap as with a real loss.
        if (m_config.lossProbability > 0.0 && m_uniform(m_rng) < m_config.lossProbability)
            continue;
        SensorRecord& r = batch[count];
        // Slots are reused after a flush; the reset keeps one sensor's finger or foot values from
        // leaking into another's record.
        r = SensorRecord();
        r.position = static_cast<std::uint8_t>(p);
        r.frameNumber = suit.frameNumber;
        r.statusWord = StatusNodeAngleValid | (calibrating ? StatusCalibrating : 0u);
        r.nodeAngle = static_cast<std::int16_t>(p * 128);
        fillMotion(suit, p, r);
        if (++count == MaxRecordsPerFrame)
            flush();
    }
    // Sends the last, partly filled batch; it does nothing when the count just reached the limit
    // or no sensor was sent.
    flush();
    ++suit.frameNumber;
}

// Produces one frame for each suit that is not silent. Motion advances by one PeriodMs per call
// whatever nowMs says, so the caller has to keep that pace for real-time motion.
void RouterSimulator::tick(double nowMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool second = m_ticks % TicksPerSecond == 0;
    for (SuitState& suit : m_suits) {
        // A silent suit's frame number and foot reports stand still while m_ticks runs on, so its
        // motion resumes further along.
        if (suit.silent)
            continue;
        // Comes before the status, so a status sent in this same tick already shows the finished
        // state. The -1 makes it happen once per calibration.
        if (suit.magCaliUntilMs > 0.0 && nowMs >= suit.magCaliUntilMs) {
            suit.magCaliUntilMs = -1.0;
            suit.caliState = 1;
        }
        if (second && !m_recordSink) {
            sendRouterInfo(suit, KindAnnounce);
            sendStatus(suit, nowMs);
        }
        sendRecords(suit, nowMs);
    }
    ++m_ticks;
}

void RouterSimulator::handleHostFrame(const std::uint8_t* frame, std::size_t length, double nowMs)
{
    Endpoints ends;
    const std::uint8_t* payload = nullptr;
    std::size_t payloadLength = 0;
    // Parsing works on the caller's buffer alone, so the lock is taken only after a frame has
    // proved to be a well-formed one for the command port.
    if (parseUdpFrame(frame, length, ends, payload, payloadLength) != FrameError::None || ends.dstPort != CommandPort)
        return;
    Header header;
    const std::uint8_t* body = nullptr;
    if (parseHeader(payload, payloadLength, header, body) != PayloadError::None)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (header.kind == KindDiscoveryRequest) {
        // From here on all suits send to this host, even if the request names a suit that is not
        // simulated. A later request from another host replaces it.
        m_hostMac = ends.srcMac;
        m_hostIp = ends.srcIp;
        for (const SuitState& suit : m_suits)
            if (!suit.silent && (header.suit == AllSuits || header.suit == suit.config.suitNumber))
                sendRouterInfo(suit, KindDiscoveryReply);
        return;
    }
    if (header.kind != KindRouterCommand)
        return;
    RouterCommandBody command;
    if (!parseRouterCommand(body, header.bodyLength, command))
        return;
    for (SuitState& suit : m_suits) {
        // A command must match the suit number and both of that router's addresses. Unlike
        // discovery, it has no form that reaches all suits.
        if (suit.silent || suit.config.suitNumber != header.suit || ends.dstMac != routerMac(suit.index) ||
            ends.dstIp != routerIp(suit.index))
            continue;
        SimCommandRecord rec;
        rec.suitNumber = header.suit;
        rec.target = command.target;
        rec.text = QString::fromStdString(command.text);
        rec.dstMac = ends.dstMac;
        rec.dstIp = ends.dstIp;
        rec.dstPort = ends.dstPort;
        rec.timeMs = nowMs;
        // Logged before it is applied, so texts that applyCommand does not recognise appear in the
        // log too.
        m_commands.push_back(rec);
        applyCommand(suit, rec.text, nowMs);
    }
}

void RouterSimulator::applyCommand(SuitState& suit, const QString& text, double nowMs)
{
    // Text that is not a JSON object yields an empty object and so two empty strings, which match
    // no branch: the command has no effect.
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString ap = o.value(QStringLiteral("apcmd")).toString();
    const QString sta = o.value(QStringLiteral("stacmd")).toString();
    if (ap.startsWith(QLatin1String("channel -c "))) {
        bool ok = false;
        // 11 is the length of the prefix including its trailing space. Text that is not wholly a
        // number, or is outside 1..39, leaves the channel as it was.
        const int c = ap.mid(11).trimmed().toInt(&ok);
        if (ok && c >= 1 && c <= 39)
            suit.channel = static_cast<std::uint8_t>(c);
        return;
    }
    if (sta == QLatin1String("poweroff")) {
        const QString name = o.value(QStringLiteral("staname")).toString();
        auto off = [&suit](int from, int to) {
            for (int p = from; p <= to; ++p)
                suit.powered[static_cast<std::size_t>(p)] = false;
        };
        // Without a name the whole suit is switched off. A name that matches neither a glove nor a
        // sensor changes nothing.
        if (name.isEmpty()) {
            off(0, SensorPositions - 1);
        } else if (name.compare(QLatin1String("LeftHandGlove"), Qt::CaseInsensitive) == 0) {
            off(17, 31);
        } else if (name.compare(QLatin1String("RightHandGlove"), Qt::CaseInsensitive) == 0) {
            off(32, 46);
        } else {
            for (int p = 0; p < SensorPositions; ++p)
                if (name.compare(QString::fromStdString(SensorPositionNames47[static_cast<std::size_t>(p)]),
                                 Qt::CaseInsensitive) == 0)
                    off(p, p);
        }
        return;
    }
    if (sta.startsWith(QLatin1String("bodycali -start"))) {
        double totalMs = 9000.0;
        const QStringList words = sta.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The duration is the word after this one; without it 9 seconds apply. A word that is not
        // a number converts to 0, which ends the calibration at once.
        const int at = words.indexOf(QStringLiteral("caliTotalPeriodMs"));
        if (at >= 0 && at + 1 < words.size())
            totalMs = words[at + 1].toDouble();
        suit.bodyCaliUntilMs = nowMs + totalMs;
        return;
    }
    if (sta.startsWith(QLatin1String("magcali -start"))) {
        // For these 3 seconds sendStatus reports state 3; a new start while one is running extends
        // the deadline.
        suit.magCaliUntilMs = nowMs + 3000.0;
        return;
    }
}

// Returns a copy, so the caller can read it while other threads add commands.
std::vector<SimCommandRecord> RouterSimulator::commandLog() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

// Gives -1 for a suit number that is not simulated.
int RouterSimulator::channelOf(std::uint32_t suitNumber) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const SuitState& s : m_suits)
        if (s.config.suitNumber == suitNumber)
            return s.channel;
    return -1;
}

void RouterSimulator::setSilent(std::uint32_t suitNumber, bool silent)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (SuitState& s : m_suits)
        if (s.config.suitNumber == suitNumber)
            s.silent = silent;
}

std::uint64_t RouterSimulator::ticks() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ticks;
}
