#pragma once
// The messages between the program and its capture helper (kinovara-capture-helper), which is
// started with one end of a SOCK_SEQPACKET socket pair as its standard input. One message is one
// datagram:
//   'K' 'C'  type (1 byte)  0 (1 byte)  payload length (4 bytes, little-endian)  payload
// Helper to program: Ready (no payload) once the adapter is open, Failed (UTF-8 text, why the
// adapter cannot be opened) instead, then Frame (one captured Ethernet frame) for each frame.
// Program to helper: Send (one Ethernet frame to put on the wire).
//
// Either side treats what it reads as untrusted: a datagram whose magic, type or length does not
// check out, or that is longer than any message, is refused whole. The helper puts on the wire
// only IPv4/UDP frames to the routers' command port.
//
// Plain C++ without Qt: the helper holds the capture capability and links libpcap alone.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace capturehelper {

constexpr std::size_t HeaderSize = 8;
constexpr std::size_t MaxFrame = 2048;  // the capture's snap length
constexpr std::size_t MaxText = 1024;
constexpr std::size_t MaxMessage = HeaderSize + MaxFrame;
constexpr std::size_t MaxSendFrame = 1514;  // an Ethernet frame without its check sequence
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
// Whether a frame is one the helper may send: IPv4/UDP (unfragmented) to SendPort, at most
// MaxSendFrame bytes, its IPv4 and UDP lengths consistent with the frame.
bool isRouterCommandFrame(const std::uint8_t* frame, std::size_t length);

}  // namespace capturehelper
