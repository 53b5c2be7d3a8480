/*
 * Turns requests from the port into starts, stops and answers, using the window's hooks for the
 * recording itself. A start goes through the rate limit and the state checks, then either calls
 * startNow at once or waits in m_pendingName and m_pendingRequest until the count-down ends. The
 * window's own starts use the same count-down with no pending request. recordingStarted and
 * recordingStopped send the triggers afterwards, with m_triggerCaused suppressing those for a
 * recording that a trigger began.
 */
#include "shell/RemoteRecording.h"

#include "core/Timecode.h"

#include <QDateTime>

RemoteRecording::RemoteRecording(Window window, std::unique_ptr<RecordCountDown::Ticker> ticker, QObject* parent)
    : QObject(parent), m_window(std::move(window)), m_countDown(std::move(ticker))
{
    connect(&m_port, &RemotePort::sigRequest, this, &RemoteRecording::handle);
    connect(&m_countDown, &RecordCountDown::secondsLeft, this, [this](int seconds) {
        if (m_window.showCountDown)
            m_window.showCountDown(seconds);
    });
    connect(&m_countDown, &RecordCountDown::finished, this, &RemoteRecording::countDownFinished);
    // Every cancel ends here, whether it came from the window or from a remote stop, so the
    // pending start is forgotten in this one place.
    connect(&m_countDown, &RecordCountDown::cancelled, this, [this] {
        if (m_window.showCountDown)
            m_window.showCountDown(0);
        if (m_window.showMessage)
            m_window.showMessage(tr("倒计时已取消，未开始录制"));
        m_pendingName.clear();
        m_pendingRequest.reset();
        emit countDownRunning(false);
    });
    // elapsed() means nothing until the timer is started, and the rate limit reads it when no
    // monotonicMs hook is given.
    m_steady.start();
}

qint64 RemoteRecording::monotonicNowMs() const
{
    return m_window.monotonicMs ? m_window.monotonicMs() : m_steady.elapsed();
}

bool RemoteRecording::takeStartSlot()
{
    // A sliding window over the times of accepted starts, oldest first. With starts at 0, 400 and
    // 900 ms a fourth at 999 is refused; at 1000 the first has left the window and the start is
    // taken. A refused one is not stored, so repeated requests do not prolong the block.
    const qint64 now = monotonicNowMs();
    while (!m_startTimesMs.empty() && now - m_startTimesMs.front() >= 1000)
        m_startTimesMs.pop_front();
    if (int(m_startTimesMs.size()) >= kMaxStartsPerSecond)
        return false;
    m_startTimesMs.push_back(now);
    return true;
}

RemoteRecording::~RemoteRecording() = default;

bool RemoteRecording::applySettings(const RemoteSettings& settings, QString* error)
{
    m_settings = settings;
    return m_port.apply(settings, error);
}

QString RemoteRecording::senderText(const RemoteRequest& request) const
{
    const QString kind = request.origin == RemoteRequest::Origin::Osc ? QStringLiteral("OSC") : QStringLiteral("XML");
    return QStringLiteral("%1 %2:%3").arg(kind, request.sender.toString()).arg(request.senderPort);
}

void RemoteRecording::refuse(const RemoteRequest& request, const QString& reason)
{
    m_port.answer(request, oscErrorMessage(reason));
}

void RemoteRecording::handle(const RemoteRequest& request)
{
    switch (request.kind) {
    case RemoteRequest::Kind::Status: {
        const bool recording = m_window.isRecording();
        // Recording takes precedence, so the state and the name in one answer belong together even
        // if a count-down still runs.
        const bool countingDown = !recording && m_countDown.isRunning();
        const int state = recording ? StatusRecording : countingDown ? StatusCountingDown : StatusIdle;
        const QString name = recording ? m_window.takeName() : countingDown ? m_pendingName : QString();
        const qint64 now = m_window.nowUtcMs ? m_window.nowUtcMs() : QDateTime::currentMSecsSinceEpoch();
        m_port.answer(request, oscStatusMessage(state, name, timecodeText(now, kTakeFrameRate)));
        return;
    }
    case RemoteRequest::Kind::Start: startRequested(request); return;
    case RemoteRequest::Kind::Stop: stopRequested(request); return;
    }
}

void RemoteRecording::startRequested(const RemoteRequest& request)
{
    // The slot is used up before the other checks, so starts refused for a reason further down
    // count towards the limit too.
    if (!takeStartSlot())
        return refuse(request, QStringLiteral("too many start requests (at most %1 a second)").arg(kMaxStartsPerSecond));
    if (m_window.isRecording())
        return refuse(request, QStringLiteral("already recording"));
    if (m_countDown.isRunning())
        return refuse(request, QStringLiteral("a count-down to a recording is running"));
    if (!m_window.hasReadyActor())
        return refuse(request, QStringLiteral("no actor is ready to record"));
    const QString from = senderText(request);
    if (request.delaySeconds > 0) {
        // Stored before the count-down starts, because its start emits the first number at once
        // and the pending data should be complete by then.
        m_pendingName = request.takeName;
        m_pendingRequest = request;
        m_triggerCaused = request.origin == RemoteRequest::Origin::Trigger;
        m_countDown.start(request.delaySeconds);
        emit countDownRunning(true);
        m_window.showMessage(tr("远程开始录制（%1）：%2 秒后开始").arg(from).arg(request.delaySeconds));
        return;
    }
    // Set before startNow, so the cause is known whenever recordingStarted is called; a failure
    // takes it back.
    m_triggerCaused = request.origin == RemoteRequest::Origin::Trigger;
    const QString failure = m_window.startNow(request.takeName);
    if (!failure.isEmpty()) {
        m_triggerCaused = false;
        m_window.showMessage(tr("远程开始录制（%1）未能开始：%2").arg(from, failure));
        return refuse(request, failure);
    }
    m_window.showMessage(request.takeName.isEmpty() ? tr("远程开始录制（%1）").arg(from)
                                                    : tr("远程开始录制（%1）：%2").arg(from, request.takeName));
}

void RemoteRecording::stopRequested(const RemoteRequest& request)
{
    const QString from = senderText(request);
    if (m_countDown.isRunning()) {
        // The cancelled slot runs inside this call and shows its general message, so the message
        // naming the sender has to come after it to remain visible.
        m_countDown.cancel();
        m_window.showMessage(tr("远程取消倒计时（%1）").arg(from));
        return;
    }
    if (!m_window.isRecording())
        return refuse(request, QStringLiteral("not recording"));
    // Read before stopNow, while there is still a running recording to name.
    const QString name = m_window.takeName();
    m_window.stopNow();
    m_window.showMessage(name.isEmpty() ? tr("远程结束录制（%1）").arg(from)
                                        : tr("远程结束录制（%1）：%2").arg(from, name));
}

bool RemoteRecording::takeOverWindowStart()
{
    // True here keeps the window from starting at once beside the running count-down, which goes
    // on unchanged.
    if (m_countDown.isRunning())
        return true;
    // Nothing to count down to: the window starts at once and says why nothing records.
    if (m_settings.countDownSeconds <= 0 || !m_window.hasReadyActor())
        return false;
    // With no pending request, the end of this count-down answers nobody, and its recording sends
    // triggers like any other local one.
    m_pendingName.clear();
    m_pendingRequest.reset();
    m_triggerCaused = false;
    m_countDown.start(m_settings.countDownSeconds);
    emit countDownRunning(true);
    return true;
}

bool RemoteRecording::cancelCountDown()
{
    if (!m_countDown.isRunning())
        return false;
    m_countDown.cancel();
    return true;
}

void RemoteRecording::countDownFinished()
{
    if (m_window.showCountDown)
        m_window.showCountDown(0);
    emit countDownRunning(false);
    // Copied and cleared before startNow, so nothing of this start is left over for a later
    // count-down, whether it succeeds or fails.
    const QString name = m_pendingName;
    const std::optional<RemoteRequest> request = m_pendingRequest;
    m_pendingName.clear();
    m_pendingRequest.reset();
    // A recording may have begun some other way during the count-down; that is treated as a failed
    // start and leaves the running one alone.
    const QString failure =
        m_window.isRecording() ? QStringLiteral("already recording") : m_window.startNow(name);
    if (failure.isEmpty()) {
        if (request)
            m_window.showMessage(name.isEmpty() ? tr("远程开始录制（%1）").arg(senderText(*request))
                                                : tr("远程开始录制（%1）：%2").arg(senderText(*request), name));
        return;
    }
    // Nobody may be at the machine: the failure is said in the status bar and answered, no box.
    m_triggerCaused = false;
    m_window.showMessage(tr("倒计时结束，录制未能开始：%1").arg(failure));
    if (request)
        refuse(*request, failure);
}

void RemoteRecording::recordingStarted()
{
    // Queued: a recording over meanwhile is not announced (nor its stop).
    if (m_startAnnounced || !m_window.isRecording())
        return;
    m_startAnnounced = true;
    // Kept for the stop trigger, so both triggers of a recording carry the same name.
    m_announcedName = m_window.takeName();
    if (!m_triggerCaused)
        m_port.sendTrigger(true, m_announcedName);
}

void RemoteRecording::recordingStopped()
{
    // A stop is sent only after an announced start, so targets do not get a stop without its
    // start.
    if (!m_startAnnounced)
        return;
    m_startAnnounced = false;
    if (!m_triggerCaused)
        m_port.sendTrigger(false, m_announcedName);
    m_triggerCaused = false;
}
