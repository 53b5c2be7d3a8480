#include "devices/net/CaptureHelperProtocol.h"

namespace capturehelper {

namespace {

constexpr std::uint8_t Magic0 = 'K';
constexpr std::uint8_t Magic1 = 'C';

std::uint16_t be16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

}  // namespace

std::size_t maxPayload(Type type)
{
    switch (type) {
    case Type::Ready:
        return 0;
    case Type::Failed:
        return MaxText;
    case Type::Frame:
        return MaxFrame;
    case Type::Send:
        return MaxSendFrame;
    }
    return 0;
}

DecodeError decode(const std::uint8_t* data, std::size_t size, Message& out)
{
    if (!data || size < HeaderSize)
        return DecodeError::Short;
    if (size > MaxMessage)
        return DecodeError::TooLong;
    if (data[0] != Magic0 || data[1] != Magic1 || data[3] != 0)
        return DecodeError::BadMagic;
    const std::uint8_t type = data[2];
    if (type < static_cast<std::uint8_t>(Type::Ready) || type > static_cast<std::uint8_t>(Type::Send))
        return DecodeError::UnknownType;
    const std::uint32_t length = static_cast<std::uint32_t>(data[4]) | (static_cast<std::uint32_t>(data[5]) << 8) |
                                 (static_cast<std::uint32_t>(data[6]) << 16) | (static_cast<std::uint32_t>(data[7]) << 24);
    out.type = static_cast<Type>(type);
    if (length != size - HeaderSize || length > maxPayload(out.type))
        return DecodeError::BadLength;
    out.payload = data + HeaderSize;
    out.length = length;
    return DecodeError::None;
}

bool encode(Type type, const std::uint8_t* payload, std::size_t length, std::vector<std::uint8_t>& out)
{
    if (length > maxPayload(type) || (length > 0 && !payload))
        return false;
    out.resize(HeaderSize + length);
    out[0] = Magic0;
    out[1] = Magic1;
    out[2] = static_cast<std::uint8_t>(type);
    out[3] = 0;
    for (int i = 0; i < 4; ++i)
        out[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((length >> (8 * i)) & 0xFFu);
    for (std::size_t i = 0; i < length; ++i)
        out[HeaderSize + i] = payload[i];
    return true;
}

const char* describe(DecodeError error)
{
    switch (error) {
    case DecodeError::None:
        return "valid";
    case DecodeError::Short:
        return "shorter than a message header";
    case DecodeError::BadMagic:
        return "not a capture helper message";
    case DecodeError::UnknownType:
        return "unknown message type";
    case DecodeError::BadLength:
        return "length does not match the message";
    case DecodeError::TooLong:
        return "longer than any message";
    }
    return "invalid";
}

bool isRouterCommandFrame(const std::uint8_t* frame, std::size_t length)
{
    constexpr std::size_t Eth = 14;
    if (!frame || length < Eth + 20 + 8 || length > MaxSendFrame)
        return false;
    if (be16(frame + 12) != 0x0800)
        return false;  // IPv4 only
    const std::uint8_t* ip = frame + Eth;
    const std::size_t ihl = static_cast<std::size_t>(ip[0] & 0x0F) * 4;
    if ((ip[0] >> 4) != 4 || ihl < 20 || Eth + ihl + 8 > length || ip[9] != 17)
        return false;
    if ((be16(ip + 6) & 0x3FFF) != 0)
        return false;  // a fragment
    const std::size_t ipLength = be16(ip + 2);
    if (ipLength < ihl + 8 || Eth + ipLength > length)
        return false;
    const std::uint8_t* udp = ip + ihl;
    const std::size_t udpLength = be16(udp + 4);
    return be16(udp + 2) == SendPort && udpLength >= 8 && udpLength <= ipLength - ihl;
}

}  // namespace capturehelper
