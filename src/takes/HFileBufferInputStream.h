#pragma once
// The take reader: the summary of a take (for the take list) and the whole take (for replay).
// Reads only; never writes, creates or renames a file. Safe to call from any thread (no shared
// state); each call opens its own file handle.
//
// Damaged takes: a take whose recording was cut short (no trailer) is recovered up to its last
// complete frame and reported with that duration (`recovered`). A file that is not a take, of an
// unsupported version, or whose counts point past the end gives a clear error naming the file.
// Frames that end before the trailer at the end of the file were damaged, not cut: an error.
// Only regular files are read (a FIFO or device is refused without waiting on it). A frame time
// outside 0 .. the trailer's duration (at most takefile::kMaxFrameTimeS) is an error naming the
// frame; a frame whose time is not after the one before is left out and counted (skippedFrames),
// and a take with more such frames than others is an error.

#include "actor/KeyFrameData.h"
#include "takes/TakeFileFormat.h"
#include "takes/TakeRecords.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class QFile;

/// Why a take could not be read, in kinds a message to the user can name (the error text gives
/// the detail).
struct TakeReadFault
{
    enum Kind {
        None,
        Unreadable,    // the file cannot be opened or read
        Header,        // not a take, or its header is damaged or incomplete
        Frame,         // frame `frame` is damaged
        FrameCount,    // the trailer counts `trailerFrames` frames, the file holds `frame`
        AfterTrailer,  // bytes follow the trailer
        Changed,       // the file changed while it was read
        NoFrames,      // not one complete frame
    };
    Kind kind = None;
    uint64_t frame = 0;
    uint64_t trailerFrames = 0;
};

/// A whole take as read from its file.
struct TakeContents
{
    TakeFileHeader header;
    std::vector<KeyFrameData> frames;
    double duration = 0.0;    // seconds: the trailer's, or the last frame's when recovered
    bool recovered = false;   // no (valid) trailer: the frames end at the last complete one
    uint64_t skippedFrames = 0;     // frames left out: their time was not after the frame before
    uint64_t firstSkippedFrame = 0; // the first of them, counted in the file from 0
};

/// A take opened without decoding its frames: its header, the time and place of each frame, and
/// the file kept open, from which a frame is decoded when it is asked for. Filled by
/// HFileBufferInputStream::indexTake, which checks every frame as readTake does.
/// read and readAll may be called from any thread.
class TakeFrameIndex
{
public:
    TakeFrameIndex();
    ~TakeFrameIndex();
    TakeFrameIndex(const TakeFrameIndex&) = delete;
    TakeFrameIndex& operator=(const TakeFrameIndex&) = delete;

    const TakeFileHeader& header() const { return m_header; }
    double duration() const { return m_duration; }  // as TakeContents::duration
    bool recovered() const { return m_recovered; }  // as TakeContents::recovered
    uint64_t skippedFrames() const { return m_skipped; }           // as TakeContents::skippedFrames
    uint64_t firstSkippedFrame() const { return m_firstSkipped; }  // as TakeContents::firstSkippedFrame
    std::size_t size() const { return m_times.size(); }
    /// The frames' time stamps, in file order.
    const std::vector<double>& times() const { return m_times; }

    /// Decodes frame `index` into `into` (members whose bit is clear in `keep` left empty; `into`
    /// keeps the capacity of its lists). False when the frame cannot be read any more (the file
    /// was cut or changed since it was opened); `into` is then unspecified.
    bool read(std::size_t index, KeyFrameData& into, uint64_t keep = takefile::kAllFrameMembers) const;
    /// Every frame in order, read in large blocks. False when not all of them can be read any
    /// more; `out` then holds those before the first that could not.
    bool readAll(std::vector<KeyFrameData>& out, uint64_t keep = takefile::kAllFrameMembers) const;

private:
    friend class HFileBufferInputStream;
    bool readBytes(uint64_t offset, uint8_t* into, std::size_t n) const;

    TakeFileHeader m_header;
    double m_duration = 0.0;
    bool m_recovered = false;
    uint64_t m_skipped = 0;
    uint64_t m_firstSkipped = 0;
    std::vector<double> m_times;
    std::vector<uint64_t> m_offsets;  // of each payload in the file
    std::vector<uint32_t> m_lengths;  // of each payload
    std::unique_ptr<QFile> m_file;
    mutable std::mutex m_fileMutex;  // one positioned read at a time
};

/// Sees the frames of a take while HFileBufferInputStream::indexTake checks them.
class TakeFrameVisitor
{
public:
    virtual ~TakeFrameVisitor() = default;
    /// The take's header, before any frame; `expectedFrames` is the trailer's count (0 without).
    virtual void takeHeader(const TakeFileHeader& header, std::size_t expectedFrames) = 0;
    /// One checked frame payload (valid during the call only) and where its members lie.
    virtual void takeFrame(const uint8_t* payload, const takefile::FrameLayout& layout) = 0;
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

    /// Whether the file begins with a whole take header of a supported version (the header check
    /// readAnimationDetail starts with), without reading frames. False with `error` naming the
    /// file. For regular files (opening a FIFO waits for a writer).
    static bool checkHeader(const QString& path, QString* error = nullptr);

    /// Reads header and every frame. False with `error` (naming the file) for a file that is not a
    /// readable take; `out` then holds what was read before the fault. Frame members whose bit
    /// (0..32, 33 the extra values) is clear in `keepMembers` are checked but left empty.
    static bool readTake(const QString& path, TakeContents& out, QString* error = nullptr,
                         uint64_t keepMembers = takefile::kAllFrameMembers);

    /// Opens a take for reading its frames one by one: reads the header and checks every frame
    /// as readTake does (the same takes fail, with the same errors) without decoding them, and
    /// keeps the file open (see TakeFrameIndex). Each frame is shown to `visitor` (if any) as it
    /// is checked, so that one pass over the file serves both. False with `error` and `fault`
    /// otherwise.
    static bool indexTake(const QString& path, TakeFrameIndex& out, QString* error = nullptr,
                          TakeFrameVisitor* visitor = nullptr, TakeReadFault* fault = nullptr);
};
