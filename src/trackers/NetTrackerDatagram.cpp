/*
 * Turns the bytes of a tracker datagram into device records and back. decodeDatagram sorts the
 * input by size and signature, then unpacks each record and passes it to takeRecord, which checks
 * it and merges it into the caller's slot. A refused record costs only its own slot an update.
 * encodeDatagram writes the same layout, and nothing here keeps state between calls.
 */
#include "trackers/NetTrackerDatagram.h"

#include <cmath>
#include <cstring>

namespace nettracker {

const char Signature[SignatureSize] = {'K', 'I', 'N', 'O', 'V', 'A', 'R', 'A', '-', 'T', 'R', 'K', '-', 'V', '1', '\0'};

namespace {

bool finiteAll(const float* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// Brings a length from the wire into 0 .. capacity, so the copies below stay inside the field:
// with capacity 32, -3 gives 0 and 40 gives 32.
int clampLength(std::int32_t length, int capacity)
{
    return length < 0 ? 0 : (length > capacity ? capacity : int(length));
}

}  // namespace

// All checks come before the first write to the slot, so a refused record leaves it exactly as it
// was.
bool takeRecord(const TrackerDeviceInfo& wire, TrackerDeviceInfo& slot)
{
    const float q[4] = {wire.quatX, wire.quatY, wire.quatZ, wire.quatW};
    float euler[3], position[3];
    std::memcpy(euler, wire.euler, sizeof euler);
    std::memcpy(position, wire.position, sizeof position);
    const float battery = wire.battery;
    // Must precede the range checks: every comparison with NaN is false, so a NaN would pass them.
    if (!finiteAll(q, 4) || !finiteAll(euler, 3) || !finiteAll(position, 3) || !std::isfinite(battery))
        return false;
    for (float p : position)
        if (std::fabs(p) > MaxCoordinateM)
            return false;
    if (battery < 0.0f || battery > 1.0f)
        return false;
    if (wire.deviceClass < 0 || wire.deviceClass > 5)
        return false;
    if (wire.poseValid) {
        // Squared length, so no root is needed: 0.81 .. 1.21 accepts lengths 0.9 .. 1.1. Four
        // components of 0.5 give 1 and pass. Without a valid pose the quaternion may have any
        // finite values.
        const float n = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
        if (n < 0.81f || n > 1.21f)
            return false;  // a valid pose needs a unit quaternion
    }

    slot.quatX = q[0];
    slot.quatY = q[1];
    slot.quatZ = q[2];
    slot.quatW = q[3];
    std::memcpy(slot.euler, euler, sizeof euler);
    std::memcpy(slot.position, position, sizeof position);
    slot.poseValid = wire.poseValid ? 1 : 0;
    slot.trackingResult = wire.trackingResult;
    slot.battery = battery;
    slot.firmwareVersion = wire.firmwareVersion;
    slot.connected = wire.connected ? 1 : 0;
    slot.activityLevel = wire.activityLevel;
    slot.deviceClass = wire.deviceClass;

    const int serialLength = clampLength(wire.serialLength, int(sizeof slot.serial));
    slot.serialLength = serialLength;
    // Cleared first, so a shorter serial leaves no tail of a longer earlier one.
    std::memset(slot.serial, 0, sizeof slot.serial);
    std::memcpy(slot.serial, wire.serial, std::size_t(serialLength));

    // One byte less than the field, so the text always ends in a zero; the serial may fill its
    // field whole.
    const int revisionLength = clampLength(wire.hardwareRevisionLength, int(sizeof slot.hardwareRevision) - 1);
    slot.hardwareRevisionLength = revisionLength;
    std::memset(slot.hardwareRevision, 0, sizeof slot.hardwareRevision);
    std::memcpy(slot.hardwareRevision, wire.hardwareRevision, std::size_t(revisionLength));
    return true;
}

DatagramResult decodeDatagram(const void* data, std::size_t size, TrackerDeviceInfo records[RecordCount],
                              bool valid[RecordCount])
{
    if (!data || size < MinimumSize)
        return DatagramResult::Ignored;
    if (size < DatagramSize)
        return DatagramResult::Incomplete;
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (std::memcmp(bytes, Signature, SignatureSize) != 0)
        return DatagramResult::BadSignature;
    for (int k = 0; k < RecordCount; ++k) {
        TrackerDeviceInfo wire;
        // Record k starts at 16 + k * 244; the last, k = 15, at 3676, and ends at 3920, the size
        // checked above.
        TrackerDeviceInfo::fromBytes(bytes + SignatureSize + std::size_t(k) * TrackerDeviceInfo::WireSize,
                                     TrackerDeviceInfo::WireSize, wire);
        valid[k] = takeRecord(wire, records[k]);
    }
    return DatagramResult::Accepted;
}

void encodeDatagram(const TrackerDeviceInfo records[RecordCount], unsigned char out[DatagramSize])
{
    std::memcpy(out, Signature, SignatureSize);
    for (int k = 0; k < RecordCount; ++k)
        records[k].toBytes(out + SignatureSize + std::size_t(k) * TrackerDeviceInfo::WireSize);
}

const char* resultText(DatagramResult result)
{
    switch (result) {
    case DatagramResult::Ignored:
        return "too short";
    case DatagramResult::Incomplete:
        return "incomplete";
    case DatagramResult::BadSignature:
        return "unknown signature";
    case DatagramResult::Accepted:
        return "accepted";
    }
    return "?";
}

}  // namespace nettracker
