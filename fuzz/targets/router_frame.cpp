// Captured router frames through the capture thread's decoder. The input is a series of frames,
// each [u16 length][u8 mode][length bytes]: mode bit 0 wraps the bytes as a UDP payload to the data
// port, bit 1 then makes the payload's header consistent (magic, version, body length, CRC), so the
// body parsers are reached; with mode 0 the bytes are the whole Ethernet frame.

#include "FuzzEntry.h"
#include "RouterEndpoints.h"

#include "core/NumericUtils.h"
#include "devices/net/RouterProtocol.h"
#include "devices/net/w9msghandle.h"

#include <cstring>

using namespace routerproto;

namespace {

void sealHeader(std::vector<std::uint8_t>& payload)
{
    if (payload.size() < HeaderSize)
        payload.resize(HeaderSize, 0);
    if (payload.size() > HeaderSize + 0xFFFF)
        payload.resize(HeaderSize + 0xFFFF);
    std::uint8_t* p = payload.data();
    p[0] = 0x4B; p[1] = 0x4E; p[2] = 0x52; p[3] = 0x50;
    p[4] = Version;
    const std::size_t body = payload.size() - HeaderSize;
    p[6] = std::uint8_t(body & 0xFF);
    p[7] = std::uint8_t(body >> 8);
    std::memset(p + 12, 0, 4);
    const std::uint32_t crc = crc32(p, payload.size());
    for (int k = 0; k < 4; ++k)
        p[12 + k] = std::uint8_t(crc >> (8 * k));
}

}  // namespace

KINO_FUZZ_ENTRY(router_frame)(const std::uint8_t* data, std::size_t size)
{
    w9msghandle decoder;
    w9msghandle::Output out;
    std::vector<std::uint8_t> frame;
    double timeMs = 0.0;
    while (size >= 3) {
        std::size_t length = std::size_t(data[0]) | (std::size_t(data[1]) << 8);
        const std::uint8_t mode = data[2];
        data += 3;
        size -= 3;
        if (length > size)
            length = size;
        if (mode & 1) {
            std::vector<std::uint8_t> payload(data, data + length);
            if (mode & 2)
                sealHeader(payload);
            const Endpoints ends = routerToHost((mode & 4) ? CommandPort : DataPort);
            buildUdpFrame(ends, payload.data(), payload.size(), frame);
        } else {
            frame.assign(data, data + length);
        }
        decoder.decodeFrame(frame.data(), frame.size(), mode >> 4, timeMs, out);
        timeMs += 10.0;
        data += length;
        size -= length;
    }
    for (std::uint32_t suit : {0u, 1u, 2u})
        (void)decoder.lostFrameBytes(suit);
    return 0;
}
