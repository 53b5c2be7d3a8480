#pragma once
// One recording, as the recorder thread runs it: one take file per recorded actor, filled from
// the actor's ring. Not a QObject and not tied to actors, so it is tested on its own; the
// recorder (AnimationRecordManage) owns one and calls it from its thread only.
//
// Time: each participant has a start stamp on the clock of its frames' time stamps; frame times
// are stored relative to it, and the recording's elapsed time is the newest frame's time since
// its participant's start.

#include "core/ExportRawBasicConfig.h"
#include "takes/TakeFileWriter.h"
#include "takes/TakeOutageWatch.h"
#include "takes/TakeRecords.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class KeyFrameRingBuffer;

class TakeRecordingSession
{
public:
    /// A recording stops by itself once a frame lies this far after the start.
    static constexpr double kMaxRecordingS = 1800.0;

    struct Participant
    {
        QString takePath;
        TakeFileHeader header;
        KeyFrameRingBuffer* ring = nullptr;  // not owned; outlives the session's use of it
        double startTimeS = 0.0;             // start stamp on the frames' clock
        /// The suit's data clock, watched for outages (none: the take's outages are not known).
        TakeOutageWatch::DataClock dataClock = nullptr;
    };

    /// A take that stopped because its file could not be written (disk full, file removed):
    /// closed without a trailer, no longer drained.
    struct FailedTake
    {
        QString path;
        QString error;
        QString reason;                      // as the user reads it (TakeFileWriter::lastReason)
        KeyFrameRingBuffer* ring = nullptr;  // the participant's ring (whose actor to stop)
        bool removed = false;                // nothing could be kept: the empty take was removed
    };

    struct DrainResult
    {
        std::vector<FailedTake> failed;  // takes stopped by this call
        int frames = 0;             // frames written by this call
        double elapsedS = 0.0;      // newest frame's time since the start (0 before any)
        int reportSecond = -1;      // whole seconds to report now (at most one report a second)
        bool limitReached = false;  // a frame lies more than kMaxRecordingS after the start
    };

    struct FinishedTake
    {
        QString path;
        double durationS = 0.0;  // rounded to milliseconds, as in the trailer
        bool ok = false;         // complete, with its trailer
        QString error;           // why not, when !ok
        QString reason;          // the same as the user reads it
        bool removed = false;    // failed with nothing to keep: the empty take was removed
        bool noFrame = false;    // complete but without a frame: not kept (its file was removed)
        int syncHandle = -1;     // deferred sync: the handle to sync and close (the caller owns it)
    };

    /// The takes' last sync is left to the caller of end() (FinishedTake::syncHandle), so that
    /// the thread that ends a recording does not wait for the disk.
    void setDeferredSync(bool deferred) { m_deferredSync = deferred; }

    TakeRecordingSession() = default;
    ~TakeRecordingSession();

    /// Opens every participant's take (and CSV output when `csvConfig` is given). A take that
    /// cannot be opened is left out and its error added to `errors`. True when at least one
    /// take is open.
    bool begin(const std::vector<Participant>& participants, const ExportRawBasicConfig* csvConfig,
               QStringList* errors = nullptr);
    bool isActive() const { return !m_takes.empty(); }
    /// Paths of the open takes, in participant order.
    QStringList takePaths() const;

    /// Moves every frame the rings hold into the take files. A take whose file fails is stopped
    /// (closed, left out from then on) and listed in the result.
    DrainResult drain();
    /// Final drain, outage tables and trailers written, files closed. Takes that fail in the final drain or on
    /// their trailer come back with ok false and the error. A take that got no frame is removed
    /// (ok false, noFrame true).
    std::vector<FinishedTake> end();

private:
    struct Take
    {
        Participant participant;
        std::unique_ptr<TakeFileWriter> writer;
        std::unique_ptr<TakeOutageWatch> watch;
    };
    std::vector<Take> m_takes;
    int m_lastReported = 0;
    bool m_deferredSync = false;
    double m_elapsed = 0.0;
};
