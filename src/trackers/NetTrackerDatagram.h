#pragma once
// The network tracker datagram (docs/tracker-datagram.md): a 16-byte signature followed by 16
// TrackerDeviceInfo records of 244 bytes, 3920 bytes in all, little-endian.
//
// Decoding checks every record on its own: a record with a non-finite or absurd value is refused
// and its slot keeps what it had; text lengths are clamped to their fields. Only the pose and
// device fields come from the wire; the new-pose flag, rotation order, location origin and
// location rotation never do. Pure functions, thread-safe.

#include "core/tables/TrackerDeviceInfo.h"

#include <cstddef>
#include <cstdint>

namespace nettracker {

constexpr std::size_t SignatureSize = 16;
constexpr int RecordCount = 16;
constexpr std::size_t DatagramSize = SignatureSize + RecordCount * TrackerDeviceInfo::WireSize;  // 3920
// Datagrams shorter than this are ignored entirely (not even the update flags are set).
constexpr std::size_t MinimumSize = 4;
// Limits beyond which a record is absurd.
constexpr float MaxCoordinateM = 1000.0f;

// "KINOVARA-TRK-V1" and a zero byte.
extern const char Signature[SignatureSize];

enum class DatagramResult {
    Ignored,       // fewer than MinimumSize bytes
    Incomplete,    // MinimumSize .. DatagramSize - 1 bytes: nothing is read past its end or taken
    BadSignature,  // complete, another signature
    Accepted,      // complete with the signature: its valid records were taken
};

// Decodes a datagram into the 16 slots: records[k] holds slot k on entry; for an accepted datagram
// each valid wire record replaces the slot's pose and device fields (valid[k] says which did).
// Other results leave the slots alone. Bytes after DatagramSize are ignored.
DatagramResult decodeDatagram(const void* data, std::size_t size, TrackerDeviceInfo records[RecordCount],
                              bool valid[RecordCount]);

// Checks one record as it came from the wire and copies its pose and device fields into the
// slot record, lengths clamped. False (slot untouched) for a non-finite or absurd record.
bool takeRecord(const TrackerDeviceInfo& wire, TrackerDeviceInfo& slot);

// Writes a datagram of 16 records (senders, tests, benchmarks).
void encodeDatagram(const TrackerDeviceInfo records[RecordCount], unsigned char out[DatagramSize]);

const char* resultText(DatagramResult result);

}  // namespace nettracker
