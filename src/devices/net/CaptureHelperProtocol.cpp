/*
 * Packs and unpacks the datagrams that pass between the program and its helper. encodeFrame and
 * encodeSend lay out the inner payload in a buffer of their own and hand it to encode, which puts
 * the header in front. On receipt decode checks the header first, then decodeFrame or decodeSend
 * splits the payload of the Message it filled. Payload bytes are not copied on the way in: the
 * results point into the received datagram, so its buffer must outlive them.
 */
#include "devices/net/CaptureHelperProtocol.h"

#include <cstring>

namespace capturehelper {

namespace {

constexpr std::uint8_t Magic0 = 'K';
constexpr std::uint8_t Magic1 = 'C';

std::uint16_t be16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

}  // namespace

// Both directions share this limit: encode refuses to build more and decode refuses to accept
// more. A Frame may carry 12 + 2048 = 2060 bytes, a Send 6 + 1472 = 1478.
std::size_t maxPayload(Type type)
{
    switch (type) {
    case Type::Ready:
        return 0;
    case Type::Failed:
        return MaxText;
    case Type::Frame:
        return FrameTimeSize + MaxFrame;
    case Type::Send:
        return SendAddressSize + MaxSendPayload;
    }
    // Reached only for a value outside the enum; 0 then allows no payload.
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
    // Compared as a raw byte, so only a declared type is cast to the enum below. A type added
    // after Send has to move the upper bound.
    if (type < static_cast<std::uint8_t>(Type::Ready) || type > static_cast<std::uint8_t>(Type::Send))
        return DecodeError::UnknownType;
    const std::uint32_t length = static_cast<std::uint32_t>(data[4]) | (static_cast<std::uint32_t>(data[5]) << 8) |
                                 (static_cast<std::uint32_t>(data[6]) << 16) | (static_cast<std::uint32_t>(data[7]) << 24);
    out.type = static_cast<Type>(type);
    // The stated length must match the datagram exactly, with no trailing bytes. size is at least
    // HeaderSize here, so the subtraction cannot wrap: a 30-byte datagram must state 22.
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
    // Resized only after the check, so a refused message leaves out as it was. payload must not
    // lie inside out, since resizing may move the buffer.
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

bool encodeFrame(std::uint64_t seconds, std::uint32_t nanoseconds, const std::uint8_t* frame, std::size_t length,
                 std::vector<std::uint8_t>& out)
{
    if (length > MaxFrame || (length > 0 && !frame))
        return false;
    std::vector<std::uint8_t> payload(FrameTimeSize + length);
    for (int i = 0; i < 8; ++i)
        payload[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((seconds >> (8 * i)) & 0xFFu);
    for (int i = 0; i < 4; ++i)
        payload[8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((nanoseconds >> (8 * i)) & 0xFFu);
    if (length)
        std::memcpy(payload.data() + FrameTimeSize, frame, length);
    return encode(Type::Frame, payload.data(), payload.size(), out);
}

bool decodeFrame(const Message& message, CapturedFrame& out)
{
    if (message.type != Type::Frame || message.length < FrameTimeSize)
        return false;
    std::uint64_t seconds = 0;
    // Runs from the most significant byte down, undoing the little-endian order encodeFrame
    // writes.
    for (int i = 7; i >= 0; --i)
        seconds = (seconds << 8) | message.payload[i];
    std::uint32_t nanoseconds = 0;
    for (int i = 3; i >= 0; --i)
        nanoseconds = (nanoseconds << 8) | message.payload[8 + i];
    // Tested before out is written, so a refused message leaves it unchanged.
    if (nanoseconds >= 1000000000u)
        return false;
    out.seconds = seconds;
    out.nanoseconds = nanoseconds;
    out.data = message.payload + FrameTimeSize;
    out.length = message.length - FrameTimeSize;
    return true;
}

bool encodeSend(std::uint32_t ipv4, std::uint16_t port, const std::uint8_t* payload, std::size_t length,
                std::vector<std::uint8_t>& out)
{
    if (length > MaxSendPayload || (length > 0 && !payload))
        return false;
    std::vector<std::uint8_t> body(SendAddressSize + length);
    // Highest octet first, unlike the little-endian numbers of a Frame: 0x01020304 is written as
    // 1, 2, 3, 4.
    for (int i = 0; i < 4; ++i)
        body[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((ipv4 >> (24 - 8 * i)) & 0xFFu);
    body[4] = static_cast<std::uint8_t>(port >> 8);
    body[5] = static_cast<std::uint8_t>(port & 0xFFu);
    if (length)
        std::memcpy(body.data() + SendAddressSize, payload, length);
    return encode(Type::Send, body.data(), body.size(), out);
}

bool decodeSend(const Message& message, SendRequest& out)
{
    if (message.type != Type::Send || message.length < SendAddressSize)
        return false;
    const std::uint8_t* p = message.payload;
    out.ipv4 = (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
               (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
    out.port = be16(p + 4);
    out.payload = p + SendAddressSize;
    out.length = message.length - SendAddressSize;
    return true;
}

}  // namespace capturehelper
