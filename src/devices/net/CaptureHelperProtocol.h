#pragma once
// The messages between the program and its capture helper (kinovara-capture-helper), which is
// started with one end of a SOCK_SEQPACKET socket pair as its standard input. One message is one
// datagram:
//   'K' 'C'  type (1 byte)  0 (1 byte)  payload length (4 bytes, little-endian)  payload
// Helper to program: Ready (no payload) once the adapter is open, Failed (UTF-8 text, why the
// adapter cannot be opened) instead, then Frame for each captured frame: the kernel's capture
// instant (seconds since the Unix epoch, u64 little-endian; nanoseconds, u32 little-endian) and
// the Ethernet frame.
// Program to helper: Send: a destination (IPv4 address, 4 bytes in network order; UDP port, 2
// bytes in network order) and the UDP payload. The helper builds the Ethernet, IPv4 and UDP
// headers itself (CaptureHelperSender.h); what goes on the wire is described in
// docs/capture-helper.md.
//
// Either side treats what it reads as untrusted: a datagram whose magic, type or length does not
// check out, or that is longer than any message, is refused whole.
//
// Plain C++ without Qt: the helper holds the capture capability and links libpcap alone.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace capturehelper {

constexpr std::size_t HeaderSize = 8;
constexpr std::size_t MaxFrame = 2048;  // the capture's snap length
constexpr std::size_t MaxText = 1024;
constexpr std::size_t FrameTimeSize = 12;  // the capture instant before each captured frame
constexpr std::size_t MaxMessage = HeaderSize + FrameTimeSize + MaxFrame;
constexpr std::size_t SendAddressSize = 6;  // IPv4 address and UDP port before a payload to send
constexpr std::size_t MaxSendPayload = 1472;  // one datagram in one 1500-byte frame
// The routers' UDP ports (the router protocol's data and command port): the helper captures the
// first and sends to the second only.
constexpr std::uint16_t CapturedPort = 7401;
constexpr std::uint16_t SendPort = 7402;
// The name the helper program is installed under, in the program's helper folder.
constexpr const char* ProgramName = "kinovara-capture-helper";

enum class Type : std::uint8_t { Ready = 1, Failed = 2, Frame = 3, Send = 4 };

enum class DecodeError { None, Short, BadMagic, UnknownType, BadLength, TooLong };

struct Message
{
    Type type = Type::Ready;
    const std::uint8_t* payload = nullptr;  // points into the datagram
    std::size_t length = 0;
};

// The largest payload of a type (0 for Ready).
std::size_t maxPayload(Type type);
// Checks one received datagram of `size` bytes; on success fills out.
DecodeError decode(const std::uint8_t* data, std::size_t size, Message& out);
// One message; false (out untouched) when the payload is longer than the type allows.
bool encode(Type type, const std::uint8_t* payload, std::size_t length, std::vector<std::uint8_t>& out);
const char* describe(DecodeError error);
// A captured frame as the payload of a Frame message: the capture instant, then the frame (cut
// to MaxFrame).
struct CapturedFrame
{
    std::uint64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
    const std::uint8_t* data = nullptr;  // points into the message
    std::size_t length = 0;
};
bool encodeFrame(std::uint64_t seconds, std::uint32_t nanoseconds, const std::uint8_t* frame, std::size_t length,
                 std::vector<std::uint8_t>& out);
// False when the payload is too short for the capture instant or its nanoseconds reach a second.
bool decodeFrame(const Message& message, CapturedFrame& out);

// A datagram to send as the payload of a Send message.
struct SendRequest
{
    std::uint32_t ipv4 = 0;  // host order: the first octet in the most significant byte
    std::uint16_t port = 0;
    const std::uint8_t* payload = nullptr;  // points into the message
    std::size_t length = 0;
};
bool encodeSend(std::uint32_t ipv4, std::uint16_t port, const std::uint8_t* payload, std::size_t length,
                std::vector<std::uint8_t>& out);
bool decodeSend(const Message& message, SendRequest& out);

}  // namespace capturehelper
