/*
 * Encodes and decodes router messages in two layers: a payload with a CRC-protected header, and
 * the Ethernet/IPv4/UDP frame around it. A payload builder checks its counts where it has any, has
 * beginPayload append a zeroed block, fills the body and calls finishPayload last, because the CRC
 * covers the finished bytes; buildUdpFrame can then wrap the result. On the way in, parseUdpFrame
 * finds the payload, parseHeader verifies it, and the body goes to the reader for its kind. Parsed
 * payload and body pointers refer to the caller's buffer, which must outlive them. Payload numbers
 * are little-endian, network header fields big-endian.
 */
#include "devices/net/RouterProtocol.h"

#include "platform/LittleEndian.h"

#include <cstring>

namespace routerproto {

namespace {

// n little-endian numbers at p, p stepped past them.
template <typename T, std::size_t N>
void putArray(std::uint8_t*& p, const T (&v)[N])
{
    le::storeArray(p, v, N);
    // The array comes in by reference, so sizeof gives its full byte size, 16 for a float[4], and
    // not the size of a pointer.
    p += sizeof v;
}

template <typename T, std::size_t N>
void getArray(const std::uint8_t*& p, T (&v)[N])
{
    le::loadArray(p, v, N);
    p += sizeof v;
}

// Appends a header with a zero CRC and a zeroed body of bodyLength bytes; returns the body's start.
std::uint8_t* beginPayload(Kind kind, std::uint32_t suit, std::size_t bodyLength, std::vector<std::uint8_t>& out,
                           std::size_t& start)
{
    start = out.size();
    // The resize may move the buffer, so the returned pointer holds only until out grows again;
    // start is an offset and stays usable.
    out.resize(start + HeaderSize + bodyLength, 0);
    std::uint8_t* h = out.data() + start;
    le::storeU32(h, Magic);
    h[4] = Version;
    h[5] = kind;
    // The length field has 16 bits. The callers' limits keep the body well inside it: the longest
    // is a command, 4 + 1452 = 1456 bytes.
    le::storeU16(h + 6, static_cast<std::uint16_t>(bodyLength));
    le::storeU32(h + 8, suit);
    return h + HeaderSize;
}

// Runs the CRC from start to the end of out, so the payload must still be the last thing in the
// buffer and its body complete. Payloads appended earlier are left alone.
void finishPayload(std::vector<std::uint8_t>& out, std::size_t start)
{
    std::uint8_t* h = out.data() + start;
    le::storeU32(h + 12, 0);
    le::storeU32(h + 12, crc32(h, out.size() - start));
}

// Ones' complement sum of big-endian 16-bit words, as the IPv4 header needs it. The checksum field
// itself must be zero while summing; n is expected to be even, since a last odd byte is not added.
std::uint16_t ipChecksum(const std::uint8_t* p, std::size_t n)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < n; i += 2)
        sum += static_cast<std::uint32_t>((p[i] << 8) | p[i + 1]);
    // Carries are folded back into the low 16 bits until none is left: 0x1FFFE becomes 0xFFFE + 1
    // = 0xFFFF, whose complement is 0.
    while (sum >> 16)
        sum = (sum & 0xFFFFu) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

void putBe16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
void putBe32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
std::uint16_t getBe16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
std::uint32_t getBe32(const std::uint8_t* p)
{
    // The bytes are widened before shifting because a byte promoted to int could overflow its sign
    // bit at << 24.
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

}  // namespace

// Fills exactly SensorRecordSize bytes at p: 16 fixed bytes, 76 of motion vectors, 20 of finger
// values, 12 of foot scalars, 24 of foot vectors and 4 for auxValue, 152 together. The order of
// the calls is the wire layout, so any change must be mirrored in readSensorRecord and in the size
// constant.
void writeSensorRecord(const SensorRecord& r, std::uint8_t* p)
{
    p[0] = r.position;
    p[1] = r.statusFlag;
    p[2] = r.modeFlags;
    // Byte 3 and bytes 14 to 15 are filler: written as zero here and skipped by the reader.
    p[3] = 0;
    le::storeU32(p + 4, r.statusWord);
    le::storeU32(p + 8, r.frameNumber);
    le::storeU16(p + 12, static_cast<std::uint16_t>(r.nodeAngle));
    le::storeU16(p + 14, 0);
    p += 16;
    putArray(p, r.quat);
    putArray(p, r.footVector);
    putArray(p, r.accel);
    putArray(p, r.linearAccel);
    putArray(p, r.gyro);
    putArray(p, r.mag);
    putArray(p, r.fingerValues);
    le::storeU16(p, r.footCondition);
    le::storeU16(p + 2, r.footPhase);
    p += 4;
    le::storeF32(p, r.footValueA);
    le::storeF32(p + 4, r.footValueB);
    p += 8;
    putArray(p, r.footVectorA);
    putArray(p, r.footVectorB);
    le::storeU32(p, r.auxValue);
}

void readSensorRecord(const std::uint8_t* p, SensorRecord& r)
{
    r.position = p[0];
    r.statusFlag = p[1];
    r.modeFlags = p[2];
    r.statusWord = le::loadU32(p + 4);
    r.frameNumber = le::loadU32(p + 8);
    // Going through int16_t restores the sign: 0xFF80 is read as -128, which is -1 degree at 128
    // steps per degree.
    r.nodeAngle = static_cast<std::int16_t>(le::loadU16(p + 12));
    p += 16;
    getArray(p, r.quat);
    getArray(p, r.footVector);
    getArray(p, r.accel);
    getArray(p, r.linearAccel);
    getArray(p, r.gyro);
    getArray(p, r.mag);
    getArray(p, r.fingerValues);
    r.footCondition = le::loadU16(p);
    r.footPhase = le::loadU16(p + 2);
    p += 4;
    r.footValueA = le::loadF32(p);
    r.footValueB = le::loadF32(p + 4);
    p += 8;
    getArray(p, r.footVectorA);
    getArray(p, r.footVectorB);
    r.auxValue = le::loadU32(p);
}

bool buildSensorSingle(std::uint32_t suit, const SensorRecord& record, std::vector<std::uint8_t>& out)
{
    std::size_t start = 0;
    std::uint8_t* body = beginPayload(KindSensorSingle, suit, SensorRecordSize, out, start);
    writeSensorRecord(record, body);
    finishPayload(out, start);
    return true;
}

bool buildSensorMulti(std::uint32_t suit, const SensorRecord* records, int count, std::vector<std::uint8_t>& out)
{
    // MaxRecordsPerFrame is (1472 - 16 - 4) / 152 = 9, so a full body has 4 + 9 * 152 = 1372
    // bytes. A refused count leaves out unchanged.
    if (count < 1 || count > MaxRecordsPerFrame)
        return false;
    std::size_t start = 0;
    std::uint8_t* body = beginPayload(KindSensorMulti, suit,
                                      MultiBodyPrefix + static_cast<std::size_t>(count) * SensorRecordSize, out, start);
    body[0] = static_cast<std::uint8_t>(count);
    for (int i = 0; i < count; ++i)
        writeSensorRecord(records[i], body + MultiBodyPrefix + static_cast<std::size_t>(i) * SensorRecordSize);
    finishPayload(out, start);
    return true;
}

bool buildDiscoveryRequest(std::vector<std::uint8_t>& out)
{
    std::size_t start = 0;
    // There is no body to fill, so the returned pointer is dropped and the payload is the 16-byte
    // header alone.
    beginPayload(KindDiscoveryRequest, AllSuits, 0, out, start);
    finishPayload(out, start);
    return true;
}

bool buildRouterInfo(Kind kind, std::uint32_t suit, const RouterInfoBody& info, std::vector<std::uint8_t>& out)
{
    if (info.routers.empty() || info.routers.size() > static_cast<std::size_t>(MaxRoutersPerGroup))
        return false;
    std::size_t start = 0;
    std::uint8_t* body = beginPayload(kind, suit, 4 + info.routers.size() * RouterEntrySize, out, start);
    body[0] = info.property;
    body[1] = static_cast<std::uint8_t>(info.routers.size());
    // Entries follow a 4-byte prefix in steps of 20 bytes. Bytes 7, 14 and 15 of an entry are not
    // written and keep the zeros from beginPayload.
    std::uint8_t* p = body + 4;
    for (const RouterEntry& r : info.routers) {
        le::storeU32(p, r.ipv4);
        le::storeU16(p + 4, r.port);
        p[6] = r.channel;
        std::memcpy(p + 8, r.mac.data(), 6);
        le::storeU32(p + 16, r.version);
        p += RouterEntrySize;
    }
    finishPayload(out, start);
    return true;
}

bool buildSuitStatus(std::uint32_t suit, const SuitStatusBody& status, std::vector<std::uint8_t>& out)
{
    // An empty sensor list is allowed here, unlike the router list, and gives a 4-byte body. An
    // entry carries no position of its own: its place in the list is the sensor position.
    if (status.sensors.size() > static_cast<std::size_t>(SensorPositions))
        return false;
    std::size_t start = 0;
    std::uint8_t* body = beginPayload(KindSuitStatus, suit, 4 + status.sensors.size() * SensorStatusEntrySize, out, start);
    body[0] = static_cast<std::uint8_t>(status.sensors.size());
    body[1] = status.gloveFlags;
    std::uint8_t* p = body + 4;
    for (const SensorStatusEntry& s : status.sensors) {
        p[0] = s.online;
        p[1] = s.battery;
        p[2] = static_cast<std::uint8_t>(s.signal);
        p[3] = s.magFlag;
        le::storeU16(p + 4, s.magValue);
        p[6] = s.caliState;
        le::storeU32(p + 8, s.firmware);
        p += SensorStatusEntrySize;
    }
    finishPayload(out, start);
    return true;
}

bool buildRouterCommand(std::uint32_t suit, const RouterCommandBody& command, std::vector<std::uint8_t>& out)
{
    // Checked before beginPayload, so a text that is too long adds nothing to out. The limit is
    // 1472 - 16 - 4 = 1452 bytes, counted in bytes and not characters.
    if (command.text.size() > MaxCommandText)
        return false;
    std::size_t start = 0;
    std::uint8_t* body = beginPayload(KindRouterCommand, suit, 4 + command.text.size(), out, start);
    body[0] = command.target;
    le::storeU16(body + 2, static_cast<std::uint16_t>(command.text.size()));
    if (!command.text.empty())
        std::memcpy(body + 4, command.text.data(), command.text.size());
    finishPayload(out, start);
    return true;
}

// The header fields are filled once the magic matches, so they are set even when a later check
// fails; body is set only on success.
PayloadError parseHeader(const std::uint8_t* payload, std::size_t length, Header& header, const std::uint8_t*& body)
{
    if (length < HeaderSize)
        return PayloadError::Truncated;
    if (le::loadU32(payload) != Magic)
        return PayloadError::BadMagic;
    header.version = payload[4];
    header.kind = payload[5];
    header.bodyLength = le::loadU16(payload + 6);
    header.suit = le::loadU32(payload + 8);
    header.crc = le::loadU32(payload + 12);
    if (header.version != Version)
        return PayloadError::BadVersion;
    // A body that runs past the data is Truncated, while surplus bytes after it are BadLength. The
    // caller must therefore pass the exact payload length, without frame padding.
    if (HeaderSize + header.bodyLength > length)
        return PayloadError::Truncated;
    if (HeaderSize + header.bodyLength != length)
        return PayloadError::BadLength;
    // CRC over the payload with the CRC field read as zero.
    static const std::uint8_t zero[4] = {0, 0, 0, 0};
    // The CRC is chained over three pieces, bytes 0 to 11, four zeros and the body, which matches
    // finishPayload without modifying the input.
    std::uint32_t crc = crc32(payload, 12);
    crc = crc32(zero, 4, crc);
    crc = crc32(payload + HeaderSize, header.bodyLength, crc);
    if (crc != header.crc)
        return PayloadError::BadChecksum;
    // Kinds are examined after the CRC, so UnknownKind means an intact payload of another type.
    // Sensor bodies get their full size check here, because readSensorRecord takes no length; the
    // other parsers check their own bodies.
    switch (header.kind) {
    case KindSensorSingle:
        if (header.bodyLength != SensorRecordSize)
            return PayloadError::BadLength;
        break;
    case KindSensorMulti: {
        if (header.bodyLength < MultiBodyPrefix)
            return PayloadError::BadLength;
        const std::size_t count = payload[HeaderSize];
        if (count < 1 || header.bodyLength != MultiBodyPrefix + count * SensorRecordSize)
            return PayloadError::BadLength;
        break;
    }
    case KindDiscoveryRequest:
    case KindDiscoveryReply:
    case KindAnnounce:
    case KindSuitStatus:
    case KindRouterCommand:
        break;
    default:
        return PayloadError::UnknownKind;
    }
    body = payload + HeaderSize;
    return PayloadError::None;
}

bool parseRouterInfo(const std::uint8_t* body, std::size_t length, RouterInfoBody& out)
{
    if (length < 4)
        return false;
    const std::size_t count = body[1];
    // The length must match the count exactly: two routers need 4 + 2 * 20 = 44 bytes. All checks
    // come before the first write, so out keeps its old content on failure.
    if (count < 1 || count > static_cast<std::size_t>(MaxRoutersPerGroup) || length != 4 + count * RouterEntrySize)
        return false;
    out.property = body[0];
    out.routers.resize(count);
    const std::uint8_t* p = body + 4;
    for (RouterEntry& r : out.routers) {
        r.ipv4 = le::loadU32(p);
        r.port = le::loadU16(p + 4);
        r.channel = p[6];
        std::memcpy(r.mac.data(), p + 8, 6);
        r.version = le::loadU32(p + 16);
        p += RouterEntrySize;
    }
    return true;
}

bool parseSuitStatus(const std::uint8_t* body, std::size_t length, SuitStatusBody& out)
{
    if (length < 4)
        return false;
    const std::size_t count = body[0];
    // A count of zero is valid with a length of 4 and leaves the sensor list empty.
    if (count > static_cast<std::size_t>(SensorPositions) || length != 4 + count * SensorStatusEntrySize)
        return false;
    out.gloveFlags = body[1];
    out.sensors.resize(count);
    const std::uint8_t* p = body + 4;
    for (SensorStatusEntry& s : out.sensors) {
        s.online = p[0];
        s.battery = p[1];
        s.signal = static_cast<std::int8_t>(p[2]);
        s.magFlag = p[3];
        s.magValue = le::loadU16(p + 4);
        s.caliState = p[6];
        s.firmware = le::loadU32(p + 8);
        p += SensorStatusEntrySize;
    }
    return true;
}

bool parseRouterCommand(const std::uint8_t* body, std::size_t length, RouterCommandBody& out)
{
    if (length < 4)
        return false;
    const std::size_t textLength = le::loadU16(body + 2);
    if (length != 4 + textLength)
        return false;
    out.target = body[0];
    // The explicit length keeps zero bytes inside the text, and the body needs no terminator.
    out.text.assign(reinterpret_cast<const char*>(body + 4), textLength);
    return true;
}

void buildUdpFrame(const Endpoints& ends, const std::uint8_t* payload, std::size_t length,
                   std::vector<std::uint8_t>& out)
{
    // The assign overwrites out, so payload must not point into it. It also zeroes the IPv4
    // checksum field, which has to be zero when the header is summed.
    out.assign(EthernetHeaderSize + Ipv4HeaderSize + UdpHeaderSize + length, 0);
    std::uint8_t* p = out.data();
    std::memcpy(p, ends.dstMac.data(), 6);
    std::memcpy(p + 6, ends.srcMac.data(), 6);
    putBe16(p + 12, 0x0800);
    std::uint8_t* ip = p + EthernetHeaderSize;
    // Version 4 with a header of 5 words, 20 bytes, so no options.
    ip[0] = 0x45;
    ip[1] = 0;
    // Both length fields have 16 bits, so length should stay within MaxPayload. A 16-byte payload
    // gives 44 here, 24 in the UDP header and a 58-byte frame.
    putBe16(ip + 2, static_cast<std::uint16_t>(Ipv4HeaderSize + UdpHeaderSize + length));
    putBe16(ip + 4, 0);       // identification
    putBe16(ip + 6, 0x4000);  // don't fragment
    ip[8] = 64;
    ip[9] = 17;
    putBe32(ip + 12, ends.srcIp);
    putBe32(ip + 16, ends.dstIp);
    putBe16(ip + 10, ipChecksum(ip, Ipv4HeaderSize));
    std::uint8_t* udp = ip + Ipv4HeaderSize;
    putBe16(udp, ends.srcPort);
    putBe16(udp + 2, ends.dstPort);
    putBe16(udp + 4, static_cast<std::uint16_t>(UdpHeaderSize + length));
    putBe16(udp + 6, 0);
    if (length)
        std::memcpy(udp + UdpHeaderSize, payload, length);
}

FrameError parseUdpFrame(const std::uint8_t* frame, std::size_t length, Endpoints& ends,
                         const std::uint8_t*& payload, std::size_t& payloadLength)
{
    if (length < EthernetHeaderSize)
        return FrameError::Truncated;
    if (getBe16(frame + 12) != 0x0800)
        return FrameError::NotUdp;
    const std::uint8_t* ip = frame + EthernetHeaderSize;
    const std::size_t ipAvail = length - EthernetHeaderSize;
    if (ipAvail < Ipv4HeaderSize)
        return FrameError::Truncated;
    if ((ip[0] >> 4) != 4)
        return FrameError::NotUdp;
    // The low nibble counts 4-byte words: 5 gives 20 bytes, 6 gives 24 with options. The UDP
    // header is located from this value, not from Ipv4HeaderSize.
    const std::size_t ihl = static_cast<std::size_t>(ip[0] & 0x0F) * 4;
    if (ihl < Ipv4HeaderSize)
        return FrameError::BadLength;
    if (ipAvail < ihl)
        return FrameError::Truncated;
    if (ip[9] != 17)
        return FrameError::NotUdp;
    const std::uint16_t flags = getBe16(ip + 6);
    // 0x2000 is the more-fragments bit and 0x1FFF the offset; the don't-fragment bit 0x4000
    // passes.
    if ((flags & 0x2000) || (flags & 0x1FFF))
        return FrameError::Fragment;
    const std::size_t totalLength = getBe16(ip + 2);
    if (totalLength < ihl + UdpHeaderSize)
        return FrameError::BadLength;
    // Only a total length beyond the data is an error; extra bytes are taken as Ethernet padding.
    // A 58-byte frame padded to 60 has 46 bytes available against a total of 44.
    if (totalLength > ipAvail)
        return FrameError::Truncated;
    const std::uint8_t* udp = ip + ihl;
    const std::size_t udpLength = getBe16(udp + 4);
    if (udpLength < UdpHeaderSize || udpLength > totalLength - ihl)
        return FrameError::BadLength;
    std::memcpy(ends.dstMac.data(), frame, 6);
    std::memcpy(ends.srcMac.data(), frame + 6, 6);
    ends.srcIp = getBe32(ip + 12);
    ends.dstIp = getBe32(ip + 16);
    ends.srcPort = getBe16(udp);
    ends.dstPort = getBe16(udp + 2);
    // The addresses are already stored at this point, so ends is overwritten even when the port is
    // refused; payload and payloadLength are not.
    if (ends.dstPort != DataPort && ends.dstPort != CommandPort)
        return FrameError::NotUdp;
    payload = udp + UdpHeaderSize;
    // Taken from the UDP length and not from the frame size, so padding never reaches parseHeader,
    // which rejects surplus bytes.
    payloadLength = udpLength - UdpHeaderSize;
    return FrameError::None;
}

}  // namespace routerproto
