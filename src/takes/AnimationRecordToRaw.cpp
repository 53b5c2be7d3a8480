/*
 * Moves recorded frames from the running session into take files and tells the rest of the program
 * what became of each take. A repeating timer runs the drain, which writes under the mutex and
 * only afterwards reports failed takes and emits its progress. Ending a recording closes the takes
 * under the same mutex, lists their handles as pending and leaves the slow disk sync to the
 * object's own thread. Opening takes and starting the timer are separate steps, and a drain
 * without an active session does nothing.
 */
#include "takes/AnimationRecordToRaw.h"

#include "actor/ActorModel.h"
#include "actor/ActorTypes.h"
#include "core/tables/ActorColors.h"
#include "platform/MotionCaptureSuit.h"

#include "core/FaultLog.h"
#include "takes/TakeFileWriter.h"

#include <QFileInfo>
#include <QThread>
#include <QTimer>

AnimationRecordToRaw::AnimationRecordToRaw(QObject* parent) : QObject(parent)
{
    // With the sync deferred, end() returns finished takes with a syncHandle; one of 0 or more
    // must be passed on to syncClosedTake.
    m_session.setDeferredSync(true);
}

AnimationRecordToRaw::~AnimationRecordToRaw()
{
    // Takes still open get their trailers and reach the disk; nobody is told any more.
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const TakeRecordingSession::FinishedTake& f : m_session.end())
        if (f.syncHandle >= 0)
            m_pendingSyncs.emplace_back(f.syncHandle, f.path);
    // Qt discards a queued syncFinished once its object is destroyed, so handles still waiting are
    // dealt with here.
    for (const auto& [fd, path] : m_pendingSyncs)  // handed over, not yet run
        TakeFileWriter::syncClosedTake(fd, path);
}

void AnimationRecordToRaw::syncFinished()
{
    std::vector<std::pair<int, QString>> handles;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The swap empties the list under the lock, so each handle is taken once and a second
        // queued call finds nothing. The syncs then run unlocked, because waiting for the disk
        // would hold up drains.
        handles.swap(m_pendingSyncs);
    }
    for (const auto& [fd, path] : handles) {
        QString reason;
        if (TakeFileWriter::syncClosedTake(fd, path, &reason))
            continue;
        qWarning("Recording: take \"%s\" could not be synced to the disk: %s", qUtf8Printable(path),
                 qUtf8Printable(reason));
        FaultReport fault;
        // The prefix differs from the one in reportFailed, so a sync fault and a write fault of
        // the same take have different keys.
        fault.key = QStringLiteral("take-sync:") + path;
        fault.subject = tr("录制文件 %1 未能完整写入磁盘").arg(QFileInfo(path).fileName());
        fault.reason = reason;
        fault.stillWorks = tr("录制文件已关闭；断电时其结尾部分可能丢失。");
        fault.action = tr("检查录制文件夹所在的磁盘。");
        reportFault(fault);
    }
}

bool AnimationRecordToRaw::beginTakes(const std::vector<TakeRecordingSession::Participant>& participants,
                                      const ExportRawBasicConfig* csvConfig, QStringList* errors)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_session.begin(participants, csvConfig, errors);
}

std::vector<TakeRecordingSession::FinishedTake> AnimationRecordToRaw::endTakes()
{
    std::vector<TakeRecordingSession::FinishedTake> finished;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        finished = m_session.end();
    }
    // The last syncs wait for the disk: in this object's thread (the recorder's), not the caller's.
    bool handed = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const TakeRecordingSession::FinishedTake& f : finished)
            if (f.syncHandle >= 0) {
                m_pendingSyncs.emplace_back(f.syncHandle, f.path);
                handed = true;
            }
    }
    // In this object's thread the sync is done before the signals below go out. From another
    // thread it is only queued, so sendAnimationName may arrive before the take is synced.
    if (handed) {
        if (QThread::currentThread() == thread())
            syncFinished();
        else
            QMetaObject::invokeMethod(this, &AnimationRecordToRaw::syncFinished, Qt::QueuedConnection);
    }
    // A take without a frame is only logged, as it is no failure. The mutex is free here, so a
    // directly connected slot can call isActive or openTakePaths without deadlock.
    for (const TakeRecordingSession::FinishedTake& f : finished) {
        if (f.ok)
            emit sendAnimationName(f.path, f.durationS);
        else if (f.noFrame)
            qInfo("Recording: take \"%s\" got no frame and was not kept", qUtf8Printable(f.path));
        else
            reportFailed(f.path, f.error, f.reason, f.removed);
    }
    return finished;
}

void AnimationRecordToRaw::reportFailed(const QString& path, const QString& error, const QString& reason,
                                        bool removed)
{
    qWarning("Recording: take \"%s\" stopped, not complete%s: %s", qUtf8Printable(path),
             removed ? " (nothing recorded, the empty file was removed)" : "", qUtf8Printable(error));
    FaultReport fault;
    fault.key = QStringLiteral("take:") + path;
    fault.subject = tr("录制文件 %1 无法写入，该演员的录制已停止").arg(QFileInfo(path).fileName());
    fault.reason = reason.isEmpty() ? error : reason;
    fault.stillWorks = removed ? tr("未录下任何帧，空的录制文件已删除；实时显示、数据流和其他演员的录制继续。")
                               : tr("已写入的部分保留在录制文件管理中（标为不完整），可回放和导出；实时显示、数据流和其他演员的录制继续。");
    fault.action = tr("在录制文件夹所在的磁盘上腾出空间（或检查该文件夹），然后重新开始录制。");
    reportFault(fault);
    emit takeFailed(path, error);
}

TakeRecordingSession::DrainResult AnimationRecordToRaw::drainNow()
{
    TakeRecordingSession::DrainResult r;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A timer tick may come after endTakes, because onEndRecord stops the timer separately. It
        // then returns a default result and emits nothing.
        if (!m_session.isActive())
            return r;
        r = m_session.drain();
    }
    for (const TakeRecordingSession::FailedTake& f : r.failed)
        reportFailed(f.path, f.error, f.reason, f.removed);
    emit framesDrained(r.elapsedS, r.reportSecond, r.limitReached);
    return r;
}

bool AnimationRecordToRaw::isActive() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_session.isActive();
}

QStringList AnimationRecordToRaw::openTakePaths() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_session.takePaths();
}

// Without a suit object the two glove fields keep the values the caller put into info.
void AnimationRecordToRaw::onWriteSuitInfoToFile(const ActorModel& actor, TakeSuitInfo& info)
{
    info.suitNumber = actor.getSuitNumber();
    actor.getSensorStatusWords(info.sensorStatusWords.data(), TakeSuitInfo::kSensorStatusWordCount);
    const int colour = actor.getColorIndex();
    // An index outside the table counts as colour 0.
    const auto& rgb = actorColorTable[std::size_t(isActorColorIndex(colour) ? colour : 0)];
    info.colorRed = rgb[0];
    info.colorGreen = rgb[1];
    info.colorBlue = rgb[2];
    // Gloves online while recording.
    if (const MotionCaptureSuit* suit = actor.getSuitObject()) {
        info.leftGlove = suit->getIsLeftGloveOnline() ? 1 : 0;
        info.rightGlove = suit->getIsRightGloveOnline() ? 1 : 0;
    }
}

void AnimationRecordToRaw::onStartRecord()
{
    // The timer is made at the first start and then reused. This must run in the object's own
    // thread, since a QTimer can only be started from the thread it lives in.
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setTimerType(Qt::PreciseTimer);
        connect(m_timer, &QTimer::timeout, this, &AnimationRecordToRaw::onDrainTimer);
    }
    if (!m_timer->isActive())
        m_timer->start(kDrainIntervalMs);
}

// Stops the ticks only; the takes stay open until endTakes. Before the first start there is no
// timer to stop.
void AnimationRecordToRaw::onEndRecord()
{
    if (m_timer)
        m_timer->stop();
}

void AnimationRecordToRaw::onDrainTimer()
{
    drainNow();
}
