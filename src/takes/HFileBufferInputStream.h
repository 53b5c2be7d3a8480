#pragma once
// The take reader: the summary of a take (for the take list) and the whole take (for replay).
// Reads only; never writes, creates or renames a file. Safe to call from any thread (no shared
// state); each call opens its own file handle.
//
// Damaged takes: a take whose recording was cut short (no trailer) is recovered up to its last
// complete frame and reported with that duration (`recovered`). A file that is not a take, of an
// unsupported version, or whose counts point past the end gives a clear error naming the file.

#include "actor/KeyFrameData.h"
#include "takes/TakeFileFormat.h"
#include "takes/TakeRecords.h"

#include <QString>

#include <cstdint>
#include <vector>

/// A whole take as read from its file.
struct TakeContents
{
    TakeFileHeader header;
    std::vector<KeyFrameData> frames;
    double duration = 0.0;    // seconds: the trailer's, or the last frame's when recovered
    bool recovered = false;   // no (valid) trailer: the frames end at the last complete one
};

class HFileBufferInputStream
{
public:
    /// Suit block, bone lengths and duration, without reading frames (a recovered take is walked
    /// frame by frame, reading only lengths and time stamps). When the file cannot be opened or is
    /// not a take the record keeps its defaults (duration 0); when the bone-length block cannot
    /// be read whole, duration stays 0. `error` receives the reason (for a recovered take a note
    /// naming the file; the summary is still valid), `recovered` whether the duration came from
    /// the frames rather than the trailer.
    static AnimationDetail readAnimationDetail(const QString& path, QString* error = nullptr,
                                               bool* recovered = nullptr);

    /// Reads header and every frame. False with `error` (naming the file) for a file that is not a
    /// readable take; `out` then holds what was read before the fault. Frame members whose bit
    /// (0..32, 33 the extra values) is clear in `keepMembers` are checked but left empty.
    static bool readTake(const QString& path, TakeContents& out, QString* error = nullptr,
                         uint64_t keepMembers = takefile::kAllFrameMembers);
};
