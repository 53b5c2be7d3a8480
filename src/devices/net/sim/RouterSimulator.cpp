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

struct Quat
{
    float w = 1.0f, x = 0.0f, y = 0.0f, z = 0.0f;
};

Quat axisAngle(float ax, float ay, float az, float angle)
{
    const float s = std::sin(angle / 2.0f);
    return {std::cos(angle / 2.0f), ax * s, ay * s, az * s};
}

Quat mul(const Quat& a, const Quat& b)
{
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

// v expressed in the sensor frame: q⁻¹ ⊗ v ⊗ q.
void rotateInverse(const Quat& q, const float v[3], float out[3])
{
    const Quat c{q.w, -q.x, -q.y, -q.z};
    const Quat r = mul(mul(c, Quat{0.0f, v[0], v[1], v[2]}), q);
    out[0] = r.x;
    out[1] = r.y;
    out[2] = r.z;
}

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
    const float u = 6.0f * (cycles - std::floor(cycles));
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
    const float a = 0.17f + 0.05f * std::sin(2.0f * kPi * 0.3f * t);
    return axisAngle(0.0f, 0.0f, 1.0f, left ? a : -a);
}

}  // namespace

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

RouterSimulator::RouterSimulator(SimConfig config)
    : m_config(std::move(config)), m_rng(m_config.seed), m_hostMac(BroadcastMac), m_hostIp(BroadcastIp)
{
    for (std::size_t i = 0; i < m_config.suits.size(); ++i) {
        SuitState s;
        s.config = m_config.suits[i];
        s.index = static_cast<int>(i);
        s.channel = m_config.channel;
        s.positions = sensorPositions(s.config);
        for (int p : s.positions)
            s.powered[static_cast<std::size_t>(p)] = true;
        m_suits.push_back(s);
    }
}

void RouterSimulator::setTransmit(Transmit transmit)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_transmit = std::move(transmit);
}

void RouterSimulator::setRecordSink(RecordSink sink)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_recordSink = std::move(sink);
}

std::array<std::uint8_t, 6> RouterSimulator::routerMac(int suitIndex)
{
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
        if (!suit.powered[static_cast<std::size_t>(p)])
            continue;
        e.online = 1;
        e.battery = static_cast<std::uint8_t>(60 + (p * 7) % 40);
        e.signal = static_cast<std::int8_t>(70 + (p * 3) % 30);
        e.magFlag = 1;
        e.magValue = static_cast<std::uint16_t>(40 + p);
        e.caliState = magCali ? 3 : suit.caliState;
        e.firmware = 0x020301;  // v2.3.1
    }
    const bool gloves = suit.config.gloves || suit.config.glovesOnly;
    const bool left = gloves && suit.powered[17];
    const bool right = gloves && suit.powered[32];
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

void RouterSimulator::fillMotion(SuitState& suit, int position, SensorRecord& r) const
{
    const std::uint64_t frame = m_ticks;
    const float t = static_cast<float>(frame) * static_cast<float>(PeriodMs) / 1000.0f;
    Quat q;
    switch (suit.config.motion) {
    case SimMotion::TPose:
        break;
    case SimMotion::ArmWave: {
        const float a = 0.6f * std::sin(2.0f * kPi * 0.5f * t);
        if (position == 4 || position == 5)
            q = axisAngle(0.0f, 1.0f, 0.0f, a);
        else if (position == 8 || position == 9)
            q = axisAngle(0.0f, 1.0f, 0.0f, -a);
        break;
    }
    case SimMotion::Exercise: {
        // Knee bends every 4 s (the thighs forward, the shanks back, the feet flat: the knees flex
        // by up to 70 degrees), the arms swing out and in every 2 s, each suit in its own phase.
        const float phase = 1.3f * static_cast<float>(suit.index);
        const float bend = (35.0f / 180.0f * kPi) * 0.5f * (1.0f - std::cos(2.0f * kPi * 0.25f * t + phase));
        const float swing = 0.6f * std::sin(2.0f * kPi * 0.5f * t + phase);
        const float thighRef = 5.0f / 180.0f * kPi;
        const float shankRef = 6.0f / 180.0f * kPi;
        if (position == 11 || position == 14)
            q = axisAngle(1.0f, 0.0f, 0.0f, -thighRef - bend);
        else if (position == 12 || position == 15)
            q = axisAngle(1.0f, 0.0f, 0.0f, -shankRef + bend);
        else if (position == 4 || position == 5)
            q = axisAngle(0.0f, 1.0f, 0.0f, swing);
        else if (position == 8 || position == 9)
            q = axisAngle(0.0f, 1.0f, 0.0f, -swing);
        break;
    }
    case SimMotion::Walk: {
        // Stance leg sweeps from front to back, the swing leg from back to front with a bent knee;
        // the reference pose already inclines the thigh by 5 and the shank by 6 degrees.
        const int stepFrames = std::max(2, m_config.stepFrames);
        const float theta = m_config.stepAngleDeg / 180.0f * kPi;
        const float knee = 50.0f / 180.0f * kPi;
        const int step = static_cast<int>(frame / static_cast<std::uint64_t>(stepFrames));
        const float s = static_cast<float>(frame % static_cast<std::uint64_t>(stepFrames)) / static_cast<float>(stepFrames);
        const int stance = step % 2;  // 0 left, 1 right
        const float thighRef = 5.0f / 180.0f * kPi;
        const float shankRef = 6.0f / 180.0f * kPi;
        const int leg = (position >= 11 && position <= 13) ? 0 : (position >= 14 && position <= 16) ? 1 : -1;
        if (leg < 0)
            break;
        const int joint = position - (leg == 0 ? 11 : 14);  // 0 thigh, 1 shank, 2 foot
        if (joint == 2) {
            r.footCondition = suit.footCondition[leg];
            r.footVectorB[1] = suit.footReportY[leg];
            break;
        }
        if (leg == stance) {
            const float angle = -theta + 2.0f * theta * s;
            q = axisAngle(1.0f, 0.0f, 0.0f, angle - (joint == 0 ? thighRef : shankRef));
        } else {
            const float angle = theta - 2.0f * theta * s;
            const float bend = knee * std::min(1.0f, 4.0f * std::sin(kPi * s));
            q = axisAngle(1.0f, 0.0f, 0.0f,
                          joint == 0 ? angle - thighRef - bend / 2.0f : angle - shankRef + bend / 2.0f);
        }
        break;
    }
    }
    // The gloves: the wearer opens and closes both hands every HandCycleSeconds (the knuckles close
    // by 85 degrees, as in a fist), the wrists slightly tilted and swaying.
    const bool gloves = suit.config.gloves || suit.config.glovesOnly;
    const float closing = handClosing(t / HandCycleSeconds);
    if (gloves && (position == 6 || position == 10))
        q = mul(q, wristTilt(position == 6, t));
    if (position >= BodySensors) {
        const int k = position - BodySensors;
        const int joint = (k % 15) % 3;
        const bool thumb = (k % 15) / 3 == 0;
        static const float fingerDeg[3] = {85.0f, 180.0f, 240.0f};  // knuckle, middle, tip in a fist
        static const float thumbDeg[3] = {30.0f, 70.0f, 100.0f};
        const float bend = (thumb ? thumbDeg : fingerDeg)[joint] / 180.0f * kPi * closing;
        // A finger sensor sits a quarter turn about z from its hand's: it bends about its own y.
        q = mul(wristTilt(k < 15, t), axisAngle(0.0f, 1.0f, 0.0f, bend));
    }
    r.quat[0] = q.w;
    r.quat[1] = q.x;
    r.quat[2] = q.y;
    r.quat[3] = q.z;
    const float gravity[3] = {0.0f, 0.0f, 1.0f};
    const float field[3] = {0.25f, 0.0f, -0.4f};
    rotateInverse(q, gravity, r.accel);
    rotateInverse(q, field, r.mag);
    if (position == 6 || position == 10) {
        for (int i = 0; i < 5; ++i)
            r.fingerValues[i] = floatWord(1.5f + 0.5f * static_cast<float>(i) + 0.8f * closing);
    }
}

void RouterSimulator::sendRecords(SuitState& suit, double nowMs)
{
    // Walking bookkeeping of the foot sensors: a step count at each stance start, the swing foot
    // advancing one stride per swing.
    if (suit.config.motion == SimMotion::Walk) {
        const int stepFrames = std::max(2, m_config.stepFrames);
        const float theta = m_config.stepAngleDeg / 180.0f * kPi;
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
    SensorRecord batch[MaxRecordsPerFrame];
    int count = 0;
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
        if (m_config.lossProbability > 0.0 && m_uniform(m_rng) < m_config.lossProbability)
            continue;
        SensorRecord& r = batch[count];
        r = SensorRecord();
        r.position = static_cast<std::uint8_t>(p);
        r.frameNumber = suit.frameNumber;
        r.statusWord = StatusNodeAngleValid | (calibrating ? StatusCalibrating : 0u);
        r.nodeAngle = static_cast<std::int16_t>(p * 128);
        fillMotion(suit, p, r);
        if (++count == MaxRecordsPerFrame)
            flush();
    }
    flush();
    ++suit.frameNumber;
}

void RouterSimulator::tick(double nowMs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool second = m_ticks % TicksPerSecond == 0;
    for (SuitState& suit : m_suits) {
        if (suit.silent)
            continue;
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
    if (parseUdpFrame(frame, length, ends, payload, payloadLength) != FrameError::None || ends.dstPort != CommandPort)
        return;
    Header header;
    const std::uint8_t* body = nullptr;
    if (parseHeader(payload, payloadLength, header, body) != PayloadError::None)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (header.kind == KindDiscoveryRequest) {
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
        m_commands.push_back(rec);
        applyCommand(suit, rec.text, nowMs);
    }
}

void RouterSimulator::applyCommand(SuitState& suit, const QString& text, double nowMs)
{
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString ap = o.value(QStringLiteral("apcmd")).toString();
    const QString sta = o.value(QStringLiteral("stacmd")).toString();
    if (ap.startsWith(QLatin1String("channel -c "))) {
        bool ok = false;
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
        const int at = words.indexOf(QStringLiteral("caliTotalPeriodMs"));
        if (at >= 0 && at + 1 < words.size())
            totalMs = words[at + 1].toDouble();
        suit.bodyCaliUntilMs = nowMs + totalMs;
        return;
    }
    if (sta.startsWith(QLatin1String("magcali -start"))) {
        suit.magCaliUntilMs = nowMs + 3000.0;
        return;
    }
}

std::vector<SimCommandRecord> RouterSimulator::commandLog() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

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
