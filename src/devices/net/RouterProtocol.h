#pragma once
// The router protocol (docs/router-protocol.md): Ethernet II / IPv4 / UDP frames between the
// program and the suit routers, each UDP payload a 16-byte header, a body and nothing else.
// This header holds the constants, the wire records and pure encode/decode helpers; it keeps no
// state and every function is thread-safe. Decoders are bounds-checked: they never read past the
// length they are given.

#include "core/NumericUtils.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace routerproto {

// UDP ports. Routers send every frame to the host on DataPort; they listen for requests and
// commands on the port they announce (CommandPort for every router we know).
constexpr std::uint16_t DataPort = 7401;
constexpr std::uint16_t CommandPort = 7402;

constexpr std::uint32_t Magic = 0x50524E4Bu;  // the bytes "KNRP"
constexpr std::uint8_t Version = 1;
constexpr std::size_t HeaderSize = 16;
constexpr std::size_t EthernetHeaderSize = 14;
constexpr std::size_t Ipv4HeaderSize = 20;  // as we write it; options are accepted on reading
constexpr std::size_t UdpHeaderSize = 8;
constexpr std::size_t MaxPayload = 1472;    // one unfragmented frame on a 1500-byte MTU
constexpr std::size_t MaxFrame = EthernetHeaderSize + Ipv4HeaderSize + UdpHeaderSize + MaxPayload;

enum Kind : std::uint8_t {
    KindSensorSingle = 0x17,
    KindSensorMulti = 0x21,
    KindDiscoveryRequest = 0x30,
    KindDiscoveryReply = 0x31,
    KindAnnounce = 0x32,
    KindSuitStatus = 0x40,
    KindRouterCommand = 0x50,
};

constexpr std::uint32_t AllSuits = 0xFFFFFFFFu;
constexpr int SensorPositions = 47;
constexpr int BodySensors = 17;
constexpr int MaxRoutersPerGroup = 8;

// One sensor record, 152 bytes on the wire.
constexpr std::size_t SensorRecordSize = 152;
constexpr std::size_t MultiBodyPrefix = 4;
constexpr int MaxRecordsPerFrame = static_cast<int>((MaxPayload - HeaderSize - MultiBodyPrefix) / SensorRecordSize);

// Status word bits of a sensor record.
constexpr std::uint32_t StatusNodeAngleValid = 1u << 6;
constexpr std::uint32_t StatusDisturbed = 1u << 8;
constexpr std::uint32_t StatusCalibrating = 1u << 9;

struct SensorRecord
{
    std::uint8_t position = 0;
    std::uint8_t statusFlag = 0;
    std::uint8_t modeFlags = 0;
    std::uint32_t statusWord = 0;
    std::uint32_t frameNumber = 0;
    std::int16_t nodeAngle = 0;  // degrees x 128, valid with StatusNodeAngleValid
    float quat[4] = {1.0f, 0.0f, 0.0f, 0.0f};  // w, x, y, z
    float footVector[3] = {};
    float accel[3] = {};
    float linearAccel[3] = {};
    float gyro[3] = {};
    float mag[3] = {};
    std::uint32_t fingerValues[5] = {};
    std::uint16_t footCondition = 0;
    std::uint16_t footPhase = 0;
    float footValueA = 0.0f;
    float footValueB = 0.0f;
    float footVectorA[3] = {};
    float footVectorB[3] = {};
    std::uint32_t auxValue = 0;
};

// One router of a group as discovery reports it.
struct RouterEntry
{
    std::uint32_t ipv4 = 0;     // first octet in the most significant byte
    std::uint16_t port = CommandPort;
    std::uint8_t channel = 0;   // Wi-Fi channel index, 1..39
    std::array<std::uint8_t, 6> mac{};
    std::uint32_t version = 0;  // major << 8 | minor
};
constexpr std::size_t RouterEntrySize = 20;

struct RouterInfoBody
{
    std::uint8_t property = 0;  // 0 full suit, 1 gloves only
    std::vector<RouterEntry> routers;
};

// Per-sensor status in a suit status frame.
struct SensorStatusEntry
{
    std::uint8_t online = 0;
    std::uint8_t battery = 0;    // percent, 101 charging
    std::int8_t signal = 0;      // percent, negative: no signal
    std::uint8_t magFlag = 0;
    std::uint16_t magValue = 0;
    std::uint8_t caliState = 0;  // 0 none, 1 calibrated, 3 magnetometer calibration running
    std::uint32_t firmware = 0;  // patch | minor << 8 | major << 16
};
constexpr std::size_t SensorStatusEntrySize = 12;

// Glove flags of a suit status frame.
constexpr std::uint8_t GloveLeftOnline = 0x01;
constexpr std::uint8_t GloveRightOnline = 0x02;
constexpr std::uint8_t GloveLeftSensorWhileLinked = 0x04;
constexpr std::uint8_t GloveRightSensorWhileLinked = 0x08;

struct SuitStatusBody
{
    std::uint8_t gloveFlags = 0;
    std::vector<SensorStatusEntry> sensors;  // index = sensor position
};

struct RouterCommandBody
{
    std::uint8_t target = 255;
    std::string text;  // UTF-8 JSON
};

struct Header
{
    std::uint8_t version = Version;
    std::uint8_t kind = 0;
    std::uint16_t bodyLength = 0;
    std::uint32_t suit = 0;
    std::uint32_t crc = 0;
};

// Addresses of one frame.
struct Endpoints
{
    std::array<std::uint8_t, 6> srcMac{};
    std::array<std::uint8_t, 6> dstMac{};
    std::uint32_t srcIp = 0;
    std::uint32_t dstIp = 0;
    std::uint16_t srcPort = 0;
    std::uint16_t dstPort = 0;
};

constexpr std::array<std::uint8_t, 6> BroadcastMac{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr std::uint32_t BroadcastIp = 0xFFFFFFFFu;

// CRC-32 (IEEE 802.3, reflected, initial and final value 0xFFFFFFFF).
inline std::uint32_t crc32(const std::uint8_t* data, std::size_t length, std::uint32_t crc = 0)
{
    return crc32Ieee(data, length, crc);
}

// --- Payload building (appends to out; false when the result would exceed MaxPayload) ---
bool buildSensorSingle(std::uint32_t suit, const SensorRecord& record, std::vector<std::uint8_t>& out);
bool buildSensorMulti(std::uint32_t suit, const SensorRecord* records, int count, std::vector<std::uint8_t>& out);
bool buildDiscoveryRequest(std::vector<std::uint8_t>& out);
bool buildRouterInfo(Kind kind, std::uint32_t suit, const RouterInfoBody& body, std::vector<std::uint8_t>& out);
bool buildSuitStatus(std::uint32_t suit, const SuitStatusBody& body, std::vector<std::uint8_t>& out);
bool buildRouterCommand(std::uint32_t suit, const RouterCommandBody& body, std::vector<std::uint8_t>& out);
// Longest command text that fits one frame.
constexpr std::size_t MaxCommandText = MaxPayload - HeaderSize - 4;

// --- Payload parsing ---
enum class PayloadError {
    None,
    Truncated,   // shorter than a header, or than the header's body length
    BadLength,   // body length does not fit the payload or the kind's layout
    BadMagic,
    BadVersion,
    BadChecksum,
    UnknownKind,
};
// Checks magic, version, length and CRC; on success fills header and points body at the body.
PayloadError parseHeader(const std::uint8_t* payload, std::size_t length, Header& header,
                         const std::uint8_t*& body);
void readSensorRecord(const std::uint8_t* p, SensorRecord& out);  // SensorRecordSize bytes
void writeSensorRecord(const SensorRecord& record, std::uint8_t* p);
bool parseRouterInfo(const std::uint8_t* body, std::size_t length, RouterInfoBody& out);
bool parseSuitStatus(const std::uint8_t* body, std::size_t length, SuitStatusBody& out);
bool parseRouterCommand(const std::uint8_t* body, std::size_t length, RouterCommandBody& out);

// --- Ethernet / IPv4 / UDP ---
// Wraps a payload; out is replaced. Writes the IPv4 header checksum, UDP checksum 0.
void buildUdpFrame(const Endpoints& ends, const std::uint8_t* payload, std::size_t length,
                   std::vector<std::uint8_t>& out);

enum class FrameError {
    None,
    NotUdp,     // not IPv4/UDP, or not the data or command port
    Truncated,  // cut inside a header or before the UDP length's end
    Fragment,   // IPv4 fragment (MF set or offset non-zero)
    BadLength,  // IPv4 or UDP length fields inconsistent
};
// Finds the UDP payload of an Ethernet frame. The payload pointer points into frame.
FrameError parseUdpFrame(const std::uint8_t* frame, std::size_t length, Endpoints& ends,
                         const std::uint8_t*& payload, std::size_t& payloadLength);

}  // namespace routerproto
