#pragma once
// Takes damaged the ways a take file gets damaged, for the tests of opening a take that cannot be
// read: the reader's fault for each, and a writer of the damaged copy.

#include "SolvableTake.h"
#include "takes/HFileBufferInputStream.h"

#include <QByteArray>

#include <random>
#include <vector>

/// Frames of a sample take written by writeDamagedTake: enough that its middle third holds more
/// than 20,000 bytes.
constexpr int kDamagedTakeFrames = 30;

/// One way of damaging a take.
struct TakeDamage
{
    const char* name;
    TakeReadFault::Kind fault;  // what the reader reports for it
    QByteArray (*apply)(const QByteArray& take, int headerBytes);
};

namespace takedamage {

/// 20,000 bytes in the middle third of the take overwritten, with noise or with zeros.
inline QByteArray overwriteMiddle(const QByteArray& take, bool zeros)
{
    QByteArray bytes = take;
    const int at = bytes.size() / 3 + 100;
    std::mt19937 noise(43);
    for (int i = 0; i < 20000; ++i)
        bytes[at + i] = zeros ? char(0) : char(noise() & 0xFF);
    return bytes;
}

inline const std::vector<TakeDamage>& all()
{
    static const std::vector<TakeDamage> damages = {
        {"frames overwritten with noise", TakeReadFault::Frame,
         [](const QByteArray& take, int) { return overwriteMiddle(take, false); }},
        {"frames overwritten with zeros", TakeReadFault::Frame,
         [](const QByteArray& take, int) { return overwriteMiddle(take, true); }},
        {"cut short inside its header", TakeReadFault::Header,
         [](const QByteArray& take, int headerBytes) { return take.left(headerBytes / 2); }},
        {"cut short inside its first frame", TakeReadFault::NoFrames,
         [](const QByteArray& take, int headerBytes) { return take.left(headerBytes + 500); }},
        {"a trailer counting one frame more", TakeReadFault::FrameCount,
         [](const QByteArray& take, int) {
             return withU32(take, take.size() - 16, uint32_t(kDamagedTakeFrames + 1));
         }},
    };
    return damages;
}

}  // namespace takedamage

/// Writes the sample take of kDamagedTakeFrames frames to `path` with `damage` done to it.
inline bool writeDamagedTake(const QString& path, const TakeDamage& damage)
{
    // The header's length: a take without frames is its header and its 20-byte trailer.
    if (!writeSolvableTake(path, 0))
        return false;
    const int headerBytes = fileBytes(path).size() - 20;
    QFile::remove(path);
    if (!writeSolvableTake(path, kDamagedTakeFrames))
        return false;
    return writeBytesTo(path, damage.apply(fileBytes(path), headerBytes));
}
