#pragma once
// The take writer of the recorder: holds the running recording's take files and drains the
// actors' rings into them every 10 ms. Created by AnimationRecordManage as its child and lives in
// the recorder thread with it.
//
// Thread rule: beginTakes/endTakes/drainNow may be called from any thread (the recorder's GUI-side
// calls and its own drain timer); the session is guarded by m_mutex, which is never held while a
// signal is emitted. The drain timer is created and run in the object's own thread, and so are the
// syncs of finished takes to the disk (endTakes hands them over queued when called elsewhere).

#include "core/ExportRawBasicConfig.h"
#include "takes/TakeRecordingSession.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <mutex>
#include <utility>
#include <vector>

class ActorModel;
class QTimer;

class AnimationRecordToRaw : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDrainIntervalMs = 10;

    explicit AnimationRecordToRaw(QObject* parent = nullptr);
    ~AnimationRecordToRaw() override;

    /// Opens the takes of a starting recording (see TakeRecordingSession::begin).
    bool beginTakes(const std::vector<TakeRecordingSession::Participant>& participants,
                    const ExportRawBasicConfig* csvConfig, QStringList* errors = nullptr);
    /// Final drain and trailers; emits sendAnimationName for each take completed with its trailer
    /// and takeFailed for each that could not be.
    std::vector<TakeRecordingSession::FinishedTake> endTakes();
    /// One drain now (what the timer runs); emits takeFailed for each take stopped by a write
    /// failure, then framesDrained.
    TakeRecordingSession::DrainResult drainNow();
    bool isActive() const;
    /// Paths of the takes now open.
    QStringList openTakePaths() const;

    /// The suit block of an actor's take: suit number, its 47 sensor status words, the actor's
    /// identification colour (an index outside the table counts as 0) and the gloves online now.
    static void onWriteSuitInfoToFile(const ActorModel& actor, TakeSuitInfo& info);

public slots:
    /// A recording started: run the drain timer (in this object's thread).
    void onStartRecord();
    /// The recording ended: stop the drain timer.
    void onEndRecord();

signals:
    /// One per take file when a recording stops: its path and duration (seconds, rounded to
    /// milliseconds, the trailer's value).
    void sendAnimationName(QString path, double duration);
    /// After each drain: newest frame's time since the start, whole seconds to report (-1: none)
    /// and whether the length limit was passed.
    void framesDrained(double elapsedS, int reportSecond, bool limitReached);
    /// A take stopped by a write failure (disk full, file removed): never announced as
    /// complete. Also written to the log with the error.
    void takeFailed(QString path, QString error);

private slots:
    void onDrainTimer();

private:
    /// Syncs finished takes to the disk and closes their handles (this object's thread); a take the
    /// disk refused is listed among the faults.
    void syncFinished();

private:
    /// Logs a take stopped by a failure, lists it among the faults the window shows and emits
    /// takeFailed. `removed`: nothing was recorded and the empty take file was removed.
    void reportFailed(const QString& path, const QString& error, const QString& reason, bool removed);

private:
    mutable std::mutex m_mutex;
    TakeRecordingSession m_session;
    std::vector<std::pair<int, QString>> m_pendingSyncs;  // finished takes' handles to sync (m_mutex)
    QTimer* m_timer = nullptr;
};
