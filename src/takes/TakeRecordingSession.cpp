/*
 * Runs one recording as a list of open takes, each holding its participant, a file writer and an
 * outage watch. begin() fills the list, drain() is called repeatedly to move frames from the rings
 * to the files, and end() drains once more, completes what is left and empties the list. A take
 * that fails leaves the list at once while the others go on. Elapsed time and the last reported
 * second are shared by the takes and reset by begin().
 */
#include "takes/TakeRecordingSession.h"

#include "actor/KeyFrameRingBuffer.h"
#include "takes/TakeFileFormat.h"

#include <cmath>

TakeRecordingSession::~TakeRecordingSession()
{
    end();
}

bool TakeRecordingSession::begin(const std::vector<Participant>& participants,
                                 const ExportRawBasicConfig* csvConfig, QStringList* errors)
{
    // Completes takes left from an earlier recording, so that the list holds only the new ones.
    end();
    m_lastReported = 0;
    m_elapsed = 0.0;
    for (const Participant& p : participants) {
        // Skipped without an entry in `errors`; if no participant has a ring, begin() returns
        // false with no error given.
        if (!p.ring)
            continue;
        auto writer = std::make_unique<TakeFileWriter>();
        writer->setDeferredSync(m_deferredSync);
        QString error;
        if (!writer->open(p.takePath, p.header, csvConfig, &error)) {
            if (errors)
                errors->append(error);
            continue;
        }
        if (!error.isEmpty() && errors)
            errors->append(error);  // the take is open; its CSV output is not
        writer->setTimeOrigin(p.startTimeS);
        auto watch = std::make_unique<TakeOutageWatch>();
        // Without a clock the watch is never begun; end() asks active() before it takes outages
        // from it.
        if (p.dataClock)
            watch->begin(p.header.suitInfo.suitNumber, p.startTimeS, p.dataClock);
        m_takes.push_back(Take{p, std::move(writer), std::move(watch)});
    }
    return !m_takes.empty();
}

QStringList TakeRecordingSession::takePaths() const
{
    QStringList paths;
    for (const Take& t : m_takes)
        paths.append(t.participant.takePath);
    return paths;
}

TakeRecordingSession::DrainResult TakeRecordingSession::drain()
{
    DrainResult r;
    for (auto it = m_takes.begin(); it != m_takes.end();) {
        Take& t = *it;
        t.watch->look();
        const int n = t.writer->drain(*t.participant.ring);
        if (n < 0) {
            // The path and error texts are copied into the result before erase() destroys the
            // writer. erase() returns the next take, hence no increment on this path.
            t.writer->abandon();
            const bool removed = t.writer->discardIfNothingKept();
            // Where the take is now (its folder may have been renamed while recording).
            r.failed.push_back(FailedTake{t.writer->path(), t.writer->lastError(), t.writer->lastReason(),
                                          t.participant.ring, removed});
            it = m_takes.erase(it);
            continue;
        }
        if (n > 0) {
            r.frames += n;
            // The maximum over the takes: an actor whose frames lag behind does not turn the
            // elapsed time back.
            m_elapsed = std::max(m_elapsed, t.writer->lastFrameTimeS());
        }
        ++it;
    }
    r.elapsedS = m_elapsed;
    // With 3 reported last and 5.7 s elapsed, 5 is reported and 4 is skipped; the next report is
    // due at 6.0 s.
    if (m_elapsed >= m_lastReported + 1.0) {
        m_lastReported = int(std::floor(m_elapsed));
        r.reportSecond = m_lastReported;
    }
    r.limitReached = m_elapsed > kMaxRecordingS;
    return r;
}

std::vector<TakeRecordingSession::FinishedTake> TakeRecordingSession::end()
{
    std::vector<FinishedTake> finished;
    if (m_takes.empty())
        return finished;
    // Takes failing here have already left the list, so the loop below does not meet them again.
    // They come first in the result, with `ok` still false.
    for (const FailedTake& failed : drain().failed) {
        FinishedTake f;
        f.path = failed.path;
        f.error = failed.error;
        f.reason = failed.reason;
        f.removed = failed.removed;
        finished.push_back(f);
    }
    for (Take& t : m_takes) {
        FinishedTake f;
        f.path = t.writer->path();  // where the take is finished (see TakeFileWriter)
        // The outages are handed over before finish(), which completes the file. The last frame's
        // time, rounded to milliseconds, serves as the take's end.
        if (t.watch->active())
            t.writer->setOutages(t.watch->finish(takefile::roundToMs(t.writer->lastFrameTimeS())));
        f.ok = t.writer->finish(&f.durationS);
        f.syncHandle = t.writer->takeSyncHandle();
        // A take completed without a frame gets `noFrame` and no error text, which sets it apart
        // from a failed one.
        if (f.ok && t.writer->discardIfNoFrame()) {
            f.ok = false;
            f.noFrame = true;
        } else if (!f.ok) {
            f.error = t.writer->lastError();
            f.reason = t.writer->lastReason();
            f.removed = t.writer->discardIfNothingKept();
        }
        finished.push_back(f);
    }
    m_takes.clear();
    return finished;
}
