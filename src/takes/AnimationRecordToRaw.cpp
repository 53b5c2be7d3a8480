#include "takes/AnimationRecordToRaw.h"

#include "actor/ActorModel.h"
#include "actor/ActorTypes.h"
#include "core/tables/ActorColors.h"
#include "platform/MotionCaptureSuit.h"

#include "core/FaultLog.h"

#include <QFileInfo>
#include <QTimer>

AnimationRecordToRaw::AnimationRecordToRaw(QObject* parent) : QObject(parent) {}

AnimationRecordToRaw::~AnimationRecordToRaw()
{
    // Takes still open get their trailers; nobody is told any more.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_session.end();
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
    for (const TakeRecordingSession::FinishedTake& f : finished) {
        if (f.ok)
            emit sendAnimationName(f.path, f.durationS);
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
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setTimerType(Qt::PreciseTimer);
        connect(m_timer, &QTimer::timeout, this, &AnimationRecordToRaw::onDrainTimer);
    }
    if (!m_timer->isActive())
        m_timer->start(kDrainIntervalMs);
}

void AnimationRecordToRaw::onEndRecord()
{
    if (m_timer)
        m_timer->stop();
}

void AnimationRecordToRaw::onDrainTimer()
{
    drainNow();
}
