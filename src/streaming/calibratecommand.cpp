/*
 * Turns the bytes of one datagram into an actor name and a value, checking each length before
 * reading what it covers, and gives each outcome a short text.
 */
#include "streaming/calibratecommand.h"

#include "platform/LittleEndian.h"

#include <cstring>

CalibrateParseResult parseCalibrateCommand(const char* data, qint64 size, CalibrateCommand* out)
{
    if (data == nullptr || size < 4)
        return CalibrateParseResult::TooShort;
    const int32_t nameBytes = le::loadI32(data);
    if (nameBytes < 0)
        return CalibrateParseResult::NegativeLength;
    if (nameBytes > kMaxCalibrateNameBytes)
        return CalibrateParseResult::NameTooLong;
    // 64-bit arithmetic: N + 8 cannot wrap.
    if (size < qint64(nameBytes) + 8)
        return CalibrateParseResult::Truncated;
    // With N = 3 the datagram needs 11 bytes and the value is read from offset 7.
    const char* name = data + 4;
    const void* zero = std::memchr(name, 0, size_t(nameBytes));
    // A zero byte shortens only the name; the value's offset still uses the full N.
    const int nameLength = zero ? int(static_cast<const char*>(zero) - name) : nameBytes;
    // With a null out the datagram is only checked.
    if (out) {
        out->actorName = QString::fromUtf8(name, nameLength);
        out->value = le::loadI32(data + 4 + nameBytes);
    }
    return CalibrateParseResult::Ok;
}

const char* calibrateParseResultText(CalibrateParseResult result)
{
    switch (result) {
    case CalibrateParseResult::Ok: return "ok";
    case CalibrateParseResult::TooShort: return "shorter than 4 bytes";
    case CalibrateParseResult::NegativeLength: return "negative name length";
    case CalibrateParseResult::NameTooLong: return "name length above limit";
    case CalibrateParseResult::Truncated: return "shorter than name length + 8";
    }
    return "?";
}
