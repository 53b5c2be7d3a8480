#pragma once
// Parser of the calibration command datagram received on the command port:
//   offset 0: int32 LE N (byte length of the actor name)
//   offset 4: N bytes of UTF-8 actor name (a zero byte ends it early)
//   offset 4+N: int32 LE value; any further bytes are ignored.
// Pure function of the bytes; safe from any thread.

#include <QString>

#include <cstdint>

// Longest actor name accepted in a command, in bytes; longer names drop the datagram.
inline constexpr int kMaxCalibrateNameBytes = 256;

enum class CalibrateParseResult {
    Ok,
    TooShort,        // fewer than 4 bytes, no length field
    NegativeLength,  // N < 0
    NameTooLong,     // N above kMaxCalibrateNameBytes
    Truncated,       // fewer than N + 8 bytes
};

struct CalibrateCommand {
    QString actorName;
    int value = 0;
};

// Decodes one datagram; on Ok fills *out. The length check cannot overflow.
CalibrateParseResult parseCalibrateCommand(const char* data, qint64 size, CalibrateCommand* out);

const char* calibrateParseResultText(CalibrateParseResult result);
