/*
 * Turns one raw network frame into router information, a suit status or a list of sensor frames,
 * or names the reason for dropping it. decodeFrame checks from the outside in: UDP frame, header,
 * direction, source and body; without a directory the source check is skipped. Sensor frames then
 * pass acceptFrameNumber, which uses a track per suit to refuse repeats and to note lost numbers
 * in a ring of slots that lostFrameBytes copies out. The tracks are used without a lock here, so
 * decodeFrame, lostFrameBytes and reset must not overlap on different threads.
 */
#include "devices/net/w9msghandle.h"

#include "core/tables/StartupGlobals.h"
#include "devices/net/MarkerFlash.h"

#include <cstring>

using namespace routerproto;

w9msghandle::w9msghandle()
{
    // track() never goes beyond MaxSuits entries, so the storage does not move and a track pointer
    // stays valid until reset().
    m_tracks.reserve(MaxSuits);
}

// Sets the reason, counts it and returns Dropped, so that a check can leave decodeFrame in one
// statement. It is meant for whole frames; single records lost from an accepted frame are counted
// directly instead.
w9msghandle::Result w9msghandle::drop(Output& out, NetDrop reason)
{
    out.drop = reason;
    m_counters.addDrop(reason);
    return Dropped;
}

w9msghandle::Result w9msghandle::decodeFrame(const std::uint8_t* frame, std::size_t length, int card,
                                             double receiveMs, Output& out)
{
    out.frames.clear();
    // Count stands for "not dropped". Kind, suit, router information and status are not cleared,
    // so after an early drop a reused Output can still hold values of an earlier call.
    out.drop = NetDrop::Count;
    m_counters.addFrame();

    const std::uint8_t* payload = nullptr;
    std::size_t payloadLength = 0;
    switch (parseUdpFrame(frame, length, out.ends, payload, payloadLength)) {
    case FrameError::None:
        break;
    case FrameError::NotUdp:
        return drop(out, NetDrop::NotOurs);
    case FrameError::Truncated:
        return drop(out, NetDrop::Truncated);
    case FrameError::Fragment:
        return drop(out, NetDrop::Fragment);
    case FrameError::BadLength:
        return drop(out, NetDrop::BadLength);
    }

    Header header;
    const std::uint8_t* body = nullptr;
    switch (parseHeader(payload, payloadLength, header, body)) {
    case PayloadError::None:
        break;
    case PayloadError::Truncated:
        return drop(out, NetDrop::Truncated);
    case PayloadError::BadLength:
        return drop(out, NetDrop::BadLength);
    case PayloadError::BadMagic:
        return drop(out, NetDrop::BadMagic);
    case PayloadError::BadVersion:
        return drop(out, NetDrop::BadVersion);
    case PayloadError::BadChecksum:
        return drop(out, NetDrop::BadChecksum);
    case PayloadError::UnknownKind:
        return drop(out, NetDrop::UnknownKind);
    }
    // Set as soon as the header has passed, so drops from here on also tell the caller which kind
    // and suit they concern.
    out.kind = static_cast<Kind>(header.kind);
    out.suit = header.suit;

    // Requests and commands travel towards routers: ours echoed back, or another host's.
    if (header.kind == KindDiscoveryRequest || header.kind == KindRouterCommand || out.ends.dstPort != DataPort)
        return drop(out, NetDrop::OwnFrame);

    // Handled before the directory check below, because a router that is not listed yet could
    // otherwise never be heard.
    if (header.kind == KindDiscoveryReply || header.kind == KindAnnounce) {
        if (!parseRouterInfo(body, header.bodyLength, out.routerInfo))
            return drop(out, NetDrop::BadLength);
        m_counters.addRouterInfo();
        return RouterInfo;
    }

    // Sensor records and status only from a router that discovery lists for the suit on this card.
    if (m_directory && !m_directory->isRouterOfSuit(card, header.suit, out.ends.srcIp, out.ends.srcMac))
        return drop(out, NetDrop::UnboundSource);

    if (header.kind == KindSuitStatus) {
        if (!parseSuitStatus(body, header.bodyLength, out.status))
            return drop(out, NetDrop::BadLength);
        m_counters.addStatus();
        return SuitStatus;
    }

    // Fetched before decoding, so a suit beyond the limit costs no decoding work. A new suit takes
    // its place even if its records then prove bad.
    SuitTrack* t = track(header.suit);
    if (!t)
        return drop(out, NetDrop::TooManySuits);

    if (header.kind == KindSensorSingle) {
        // The record is decoded straight into the list, and the new entry is taken off again if
        // the position is refused.
        out.frames.emplace_back();
        if (!decodeSingleSensorRecord(body, header.suit, receiveMs, out.frames.back())) {
            out.frames.pop_back();
            return drop(out, NetDrop::BadPosition);
        }
    } else {
        decodeMultiSensorRecord(body, header.bodyLength, header.suit, receiveMs, out.frames);
    }

    // Frame numbers: drop repeats, fill the lost-frame windows.
    std::size_t kept = 0;
    // Closes gaps in place while keeping the order: if the second of three frames is a repeat, the
    // third is copied into slot 1 and the list is cut to 2.
    for (std::size_t i = 0; i < out.frames.size(); ++i) {
        const SensorFrame& f = out.frames[i];
        if (!acceptFrameNumber(*t, static_cast<int>(f.getSensorPosition()), f.getFrameNumber())) {
            m_counters.addDrop(NetDrop::Duplicate);
            continue;
        }
        if (kept != i)
            out.frames[kept] = f;
        ++kept;
    }
    out.frames.resize(kept);
    m_counters.addSensorFrames(kept);
    // Also returned when no frame was kept, for example when all were repeats, so callers must
    // expect an empty list.
    return SensorRecords;
}

bool w9msghandle::decodeSingleSensorRecord(const std::uint8_t* record, std::uint32_t suit, double receiveMs,
                                           SensorFrame& out)
{
    SensorRecord r;
    readSensorRecord(record, r);
    // acceptFrameNumber uses the position as an array index without checking it, so out-of-range
    // positions have to be stopped here.
    if (r.position >= SensorPositions)
        return false;
    LatencyTimerRecord.decodeBegin.setStartTick();
    recordToFrame(r, suit, receiveMs, out);
    // True for frame numbers such as 0, 100 and 200, and cleared by the next valid record with
    // another number. This comes before the repeat check, so repeated records set it too.
    markerFlashFlag().store(r.frameNumber % 100 == 0);
    return true;
}

void w9msghandle::recordToFrame(const SensorRecord& r, std::uint32_t suit, double receiveMs, SensorFrame& out)
{
    // Starts from a default frame, so nothing of an earlier record in the same object survives.
    out = SensorFrame();
    out.setFrameNumber(r.frameNumber);
    out.setSensorId(suit, r.position);
    out.setReceiveTimeMs(receiveMs);
    out.setQuaternionWxyz(r.quat[0], r.quat[1], r.quat[2], r.quat[3]);
    out.setFootVector(r.footVector);
    out.setAccel(r.accel);
    out.setLinearAccel(r.linearAccel);
    out.setGyro(r.gyro);
    out.setMag(r.mag);
    out.setFingerValues(r.fingerValues);
    out.setFootCondition(r.footCondition);
    out.setFootPhase(r.footPhase);
    out.setFootValueA(r.footValueA);
    out.setFootValueB(r.footValueB);
    out.setFootVectorA(r.footVectorA);
    out.setFootVectorB(r.footVectorB);
    out.setAuxValue(r.auxValue);
    out.setStatusFlag(r.statusFlag);
    out.setModeFlags(r.modeFlags);
    out.setCaliStatus((r.statusWord & StatusCalibrating) ? 1 : 0);
    out.setDisturbFlag((r.statusWord & StatusDisturbed) ? 1 : 0);
    // The raw angle counts in steps of 1/128, so 320 gives 2.5. Without the valid bit the result
    // is 0, which a reader cannot tell from a true angle of 0.
    out.setNodeAngle((r.statusWord & StatusNodeAngleValid) ? static_cast<float>(r.nodeAngle) / 128.0f : 0.0f);
}

int w9msghandle::decodeMultiSensorRecord(const std::uint8_t* body, std::size_t length, std::uint32_t suit,
                                         double receiveMs, std::vector<SensorFrame>& out)
{
    // Must come before body[0] is read, as the body may be empty.
    if (length < MultiBodyPrefix)
        return 0;
    // The count is a single byte, at most 255, so the size computed below cannot overflow.
    const std::size_t count = body[0];
    // All announced records must fit or none is decoded. A longer body is accepted and its extra
    // bytes are ignored.
    if (length < MultiBodyPrefix + count * SensorRecordSize)
        return 0;
    int decoded = 0;
    for (std::size_t i = 0; i < count; ++i) {
        out.emplace_back();
        if (decodeSingleSensorRecord(body + MultiBodyPrefix + i * SensorRecordSize, suit, receiveMs, out.back())) {
            ++decoded;
        } else {
            // One bad position costs that record alone; the remaining ones are still decoded.
            out.pop_back();
            m_counters.addDrop(NetDrop::BadPosition);
        }
    }
    return decoded;
}

// Finds the suit's track or adds one; null means that MaxSuits other suits are already known.
// Places are freed by reset() alone.
w9msghandle::SuitTrack* w9msghandle::track(std::uint32_t suit)
{
    for (SuitTrack& t : m_tracks)
        if (t.suit == suit)
            return &t;
    if (m_tracks.size() >= static_cast<std::size_t>(MaxSuits))
        return nullptr;
    m_tracks.emplace_back();
    m_tracks.back().suit = suit;
    return &m_tracks.back();
}

// Unlike track(), this adds nothing, so asking about an unknown suit does not use up a place.
const w9msghandle::SuitTrack* w9msghandle::findTrack(std::uint32_t suit) const
{
    for (const SuitTrack& t : m_tracks)
        if (t.suit == suit)
            return &t;
    return nullptr;
}

// Decides whether a record is new for its position and keeps the loss window up to date. `seq`
// counts frame numbers since the window began, and `seq` modulo WindowSize is the slot of the
// latest one.
bool w9msghandle::acceptFrameNumber(SuitTrack& t, int position, std::uint32_t frameNumber)
{
    const std::size_t p = static_cast<std::size_t>(position);
    // Positions from BodySensors upwards have no window: repeats are refused for them, but losses
    // are not counted.
    const bool body = position < BodySensors;
    if (!t.seen[p]) {
        t.seen[p] = true;
        t.last[p] = frameNumber;
        if (body) {
            t.seq[p] = 0;
            t.window[p].fill(0);
            t.window[p][0] = 1;
            m_counters.addBody(1, 0);
        }
        return true;
    }
    // Unsigned difference: a wrap from 0xFFFFFFFF to 0 is a step of one.
    const std::uint32_t ahead = frameNumber - t.last[p];
    const std::uint32_t behind = t.last[p] - frameNumber;
    // Slightly older numbers are refused as late: after 10, an 8 is 2 behind. A number further
    // back than StaleWindow passes and shows up as a huge step ahead, which the ResetJump test
    // below takes for a restart.
    if (ahead == 0 || behind <= StaleWindow)
        return false;
    t.last[p] = frameNumber;
    if (!body)
        return true;
    auto& w = t.window[p];
    if (ahead > ResetJump) {
        // A restarted router or a long gap: start the window again.
        w.fill(0);
        t.seq[p] = 0;
        w[0] = 1;
        m_counters.addBody(1, 0);
        return true;
    }
    // Slots of the skipped numbers become 0, the received one 1.
    const std::uint32_t skipped = ahead - 1;
    // The gap covers the whole ring, so it is cleared at once instead of walking over the same
    // slots repeatedly.
    if (skipped >= static_cast<std::uint32_t>(WindowSize)) {
        w.fill(0);
    } else {
        for (std::uint32_t k = 1; k <= skipped; ++k)
            w[static_cast<std::size_t>((t.seq[p] + k) % WindowSize)] = 0;
    }
    // With seq 5 and a step of 3, slots 6 and 7 were cleared above and slot 8 is marked, each
    // modulo WindowSize; 1 frame is counted as received and 2 as lost.
    t.seq[p] += ahead;
    w[static_cast<std::size_t>(t.seq[p] % WindowSize)] = 1;
    m_counters.addBody(1, skipped);
    return true;
}

// Returns WindowSize bytes per body sensor, one sensor after the other, or an empty array for an
// unknown suit. The bytes are in ring order, not oldest first. A 0 means lost, or not reached yet
// since the window was last started.
QByteArray w9msghandle::lostFrameBytes(std::uint32_t suit) const
{
    const SuitTrack* t = findTrack(suit);
    if (!t)
        return {};
    QByteArray bytes(BodySensors * WindowSize, '\0');
    for (int s = 0; s < BodySensors; ++s)
        std::memcpy(bytes.data() + s * WindowSize, t->window[static_cast<std::size_t>(s)].data(), WindowSize);
    return bytes;
}

// The next record of each position is then accepted as a first one, whatever its number. The
// counters keep their values.
void w9msghandle::reset()
{
    m_tracks.clear();
}
