#include "takes/AnimationRecordToRaw.h"

#include "actor/ActorModel.h"
#include "actor/ActorTypes.h"
#include "core/tables/ActorColors.h"
#include "platform/MotionCaptureSuit.h"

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
            reportFailed(f.path, f.error);
    }
    return finished;
}

void AnimationRecordToRaw::reportFailed(const QString& path, const QString& error)
{
    qWarning("Recording: take \"%s\" stopped, not complete: %s", qUtf8Printable(path), qUtf8Printable(error));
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
        reportFailed(f.path, f.error);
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
