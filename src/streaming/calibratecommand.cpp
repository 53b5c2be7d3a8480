#include "streaming/calibratecommand.h"

#include <cstring>

namespace {
int32_t readInt32LE(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    const uint32_t v = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) |
                       (uint32_t(b[3]) << 24);
    int32_t result;
    std::memcpy(&result, &v, sizeof result);
    return result;
}
}  // namespace

CalibrateParseResult parseCalibrateCommand(const char* data, qint64 size, CalibrateCommand* out)
{
    if (data == nullptr || size < 4)
        return CalibrateParseResult::TooShort;
    const int32_t nameBytes = readInt32LE(data);
    if (nameBytes < 0)
        return CalibrateParseResult::NegativeLength;
    if (nameBytes > kMaxCalibrateNameBytes)
        return CalibrateParseResult::NameTooLong;
    // 64-bit arithmetic: N + 8 cannot wrap.
    if (size < qint64(nameBytes) + 8)
        return CalibrateParseResult::Truncated;
    const char* name = data + 4;
    const void* zero = std::memchr(name, 0, size_t(nameBytes));
    const int nameLength = zero ? int(static_cast<const char*>(zero) - name) : nameBytes;
    if (out) {
        out->actorName = QString::fromUtf8(name, nameLength);
        out->value = readInt32LE(data + 4 + nameBytes);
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
