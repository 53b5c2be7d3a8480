#pragma once
// Writes one take file (.RAW), and optionally its CSV output, from the recorder's thread.
// One object per recorded actor; used by one thread at a time.
//
// Sequence: open() creates the file (an existing file is never replaced) and keeps the header;
// the header is written with the first frame (or at finish), once the recording ring holds the
// solver state of the start; appendFrame()/drain() add frames; finish() writes the end marker and
// the trailer with the duration and closes. Frames are handed to the system every
// flushInterval() frames (a second at 100 frames a second), so a crash of the program keeps all
// but the frames of that last second. What the system holds reaches the disk when the writer
// syncs it (fdatasync): at the first flush after the file is created (with its folder, so the new
// name is kept), then at a flush at most once every syncIntervalS() seconds, and at finish (file
// and folder; or, with setDeferredSync, by whoever takes the handle over). A power loss or a crash
// of the system therefore costs the frames of the last sync interval and the flush interval
// before it, about two seconds; the reader recovers the frames before them (a take cut short has
// no trailer). The flushes run on the recorder's thread, so the syncs never hold up the window.
//
// Failures are never silent: a write or flush that fails (disk full, with the system's reason) or a take file that is no
// longer at its path (removed or replaced while recording; checked at every flush) puts the
// writer in the failed state: drain() returns -1, finish() returns false, lastError() says why.
// A take whose whole folder was deleted while recording is kept instead: the folder is made
// again, the bytes written so far are copied from the still open file into a new take file of
// the same name, and the recording goes on there (listed among the faults; its CSV output is lost).
// A take whose folder was renamed or moved while recording is finished where it now is, through
// the open file (listed among the faults, path() then names it there); no copy is made.
//
// Frame times are stored in seconds from the take's time origin: the value given to
// setTimeOrigin(), or else the first frame's time stamp. The header's recordStartUtcMs is the
// wall-clock instant of that origin; the first frame's instant (the origin's plus the first frame's
// time) goes into the header with it, so the take carries its start time.

#include "core/ExportRawBasicConfig.h"
#include "actor/KeyFrameData.h"
#include "takes/TakeCsvWriter.h"
#include "takes/TakeRecords.h"

#include <QFile>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class KeyFrameRingBuffer;

/// The system call that hands a take's bytes to the file (write(2): bytes written, or -1 with
/// errno set). Tests put in one that fails as a full disk does.
using TakeWriteCall = long (*)(int fd, const void* data, unsigned long size);
/// Makes every take writer write through `call` (null: write(2) again). Any thread.
void setTakeWriteCallForTesting(TakeWriteCall call);

class TakeFileWriter
{
public:
    TakeFileWriter() = default;
    /// Finishes an open take (trailer written), so frames already taken are kept.
    ~TakeFileWriter();
    TakeFileWriter(const TakeFileWriter&) = delete;
    TakeFileWriter& operator=(const TakeFileWriter&) = delete;

    /// Creates the take file at `path` and, when `csvConfig` is given, its CSV output beside it
    /// (the take path less its last three characters, plus "csv"). Fails, touching nothing,
    /// when the take file exists or cannot be created.
    bool open(const QString& path, const TakeFileHeader& header,
              const ExportRawBasicConfig* csvConfig = nullptr, QString* error = nullptr);
    bool isOpen() const { return m_file.isOpen(); }
    QString path() const { return m_path; }

    /// The header still to be written (changeable until the first frame).
    TakeFileHeader& pendingHeader() { return m_header; }
    bool headerWritten() const { return m_headerWritten; }

    void setTimeOrigin(double timeS) { m_origin = timeS; m_originSet = true; }
    /// The outages found while recording (see TakeOutageWatch); finish() writes them, with the
    /// flag that the take was watched, into the prefix's outage table.
    void setOutages(const std::vector<TakeOutage>& outages);
    void setFlushInterval(int frames) { m_flushInterval = frames < 1 ? 1 : frames; }
    int flushInterval() const { return m_flushInterval; }
    /// Seconds between two syncs to the disk (at the flushes; 0: at every flush).
    static constexpr double syncIntervalS() { return 1.0; }
    /// How often the take was synced to the disk so far (tests).
    int syncCount() const { return m_syncs; }
    /// finish() leaves its sync to the caller: it keeps a duplicate of the file's handle, which
    /// takeSyncHandle() hands over (for syncClosedTake on a thread that may wait for the disk).
    void setDeferredSync(bool deferred) { m_deferredSync = deferred; }
    /// The handle finish() kept for the deferred sync (-1: none); the caller owns it.
    int takeSyncHandle();
    /// fdatasync of a finished take's handle and fsync of its folder, then closes the handle;
    /// false with the system's reason when the disk refused.
    static bool syncClosedTake(int fd, const QString& path, QString* reason = nullptr);

    /// Appends one frame; writes the header first when it is not written yet.
    bool appendFrame(const KeyFrameData& frame);
    /// Takes every frame the ring holds now and appends it. Before the header is written, the
    /// ring's stored solver state and support flags go into it. Returns the number of frames
    /// written, or -1 after a write failure (see lastError()).
    int drain(KeyFrameRingBuffer& ring);

    /// Writes the end marker and trailer (duration = last frame time rounded to milliseconds)
    /// and closes both files. The duration is returned through `durationS`. False when the take
    /// failed before or the trailer could not be written.
    bool finish(double* durationS = nullptr);
    /// Closes both files without a trailer (after a failure; the reader recovers the frames
    /// that were written).
    void abandon();
    /// After a failed take is closed (abandon, or a finish that failed): when the system got less
    /// than the header and one whole frame, nothing of the take can be recovered, and the take
    /// file (still the one created, not a file put there since) and its CSV output are removed,
    /// so a start on a full disk leaves no empty take behind. True when it removed them.
    bool discardIfNothingKept();
    /// After finish: a take that holds no frame is no take; its file (still the one created) and
    /// its CSV output are removed. True when it removed them.
    bool discardIfNoFrame();
    bool failed() const { return m_failed; }

    uint32_t frameCount() const { return m_frames; }
    /// Seconds from the origin of the last frame written (0 before any).
    double lastFrameTimeS() const { return m_lastTime; }
    QString lastError() const { return m_error; }
    /// Why the take failed as the user reads it: the system's words ("No space left on device"),
    /// or what happened to the file.
    QString lastReason() const { return m_reason; }

private:
    bool writeHeaderIfNeeded();
    /// Writes the prefix's extension area again, with the outage table (after the trailer).
    bool writeMarks();
    /// Adds bytes to those the system gets at the next flush (sooner when many gather).
    bool writeBytes(const std::vector<uint8_t>& bytes);
    /// Hands the gathered bytes to the system; a failure keeps the system's reason.
    bool writePending();
    /// Hands the buffered bytes to the system and checks that the file is still at its path.
    bool flushAndCheck();
    /// The take file is no longer at its path but the system still names it (its folder was
    /// renamed or moved): goes on writing it where it is now, and says so. False otherwise.
    bool followMovedFile();
    /// The take's folder was deleted: makes it again and moves the take into a new file there.
    bool restoreIntoNewFolder();
    /// Keeps the identity of the take's folder as it is now.
    void noteFolder();
    /// Whether the take's folder is gone, or is another folder than the one the take was made in:
    /// deleted and made again by someone else, or by the writer of another take in it (which
    /// counts the folders it made again, as a new folder may get the old one's inode number).
    bool folderReplaced() const;
    void fail(const QString& why, const QString& reason);
    /// fdatasync of the take file (and fsync of its folder when `folderToo`); a failure fails the
    /// take with the system's reason.
    bool syncToDisk(bool folderToo);
    /// Removes the take file, when it is still the one created, and its CSV output.
    bool removeOwnFiles();

    QFile m_file;
    QString m_path;
    unsigned long long m_device = 0;  // identity of the created file
    unsigned long long m_inode = 0;
    bool m_folderKnown = false;             // identity of the folder the file is in
    unsigned long long m_folderDevice = 0;
    unsigned long long m_folderInode = 0;
    unsigned long long m_folderRemakes = 0;  // how often this process had made the folder again
    TakeFileHeader m_header;
    bool m_headerWritten = false;
    bool m_failed = false;
    double m_origin = 0.0;
    bool m_originSet = false;
    double m_lastTime = 0.0;
    uint32_t m_frames = 0;
    int m_flushInterval = 100;
    double m_lastSyncS = 0.0;  // monotonic seconds of the last sync
    int m_syncs = 0;
    bool m_createdSynced = false;  // the new file and its folder entry reached the disk
    bool m_finishing = false;
    bool m_deferredSync = false;
    int m_syncFd = -1;
    std::vector<uint8_t> m_buffer;
    std::vector<uint8_t> m_pending;  // encoded, not yet handed to the system
    KeyFrameData m_scratch;
    std::unique_ptr<TakeCsvWriter> m_csv;
    QString m_csvPath;                  // the CSV output created with the take (empty: none)
    unsigned long long m_headerBytes = 0;  // length of the header, once encoded
    unsigned long long m_bytesKept = 0;    // bytes the system took
    QString m_error;
    QString m_reason;
};
