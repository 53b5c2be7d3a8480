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
    connect(&m_countDown, &RecordCountDown::cancelled, this, [this] {
        if (m_window.showCountDown)
            m_window.showCountDown(0);
        if (m_window.showMessage)
            m_window.showMessage(tr("倒计时已取消，未开始录制"));
        m_pendingName.clear();
        emit countDownRunning(false);
    });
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
        const qint64 now = m_window.nowUtcMs ? m_window.nowUtcMs() : QDateTime::currentMSecsSinceEpoch();
        m_port.answer(request, oscStatusMessage(recording, recording ? m_window.takeName() : QString(),
                                                timecodeText(now, kTakeFrameRate)));
        return;
    }
    case RemoteRequest::Kind::Start: startRequested(request); return;
    case RemoteRequest::Kind::Stop: stopRequested(request); return;
    }
}

void RemoteRecording::startRequested(const RemoteRequest& request)
{
    if (m_window.isRecording())
        return refuse(request, QStringLiteral("already recording"));
    if (m_countDown.isRunning())
        return refuse(request, QStringLiteral("a count-down to a recording is running"));
    if (!m_window.hasReadyActor())
        return refuse(request, QStringLiteral("no actor is ready to record"));
    const QString from = senderText(request);
    if (request.delaySeconds > 0) {
        m_pendingName = request.takeName;
        m_triggerCaused = request.origin == RemoteRequest::Origin::Trigger;
        m_countDown.start(request.delaySeconds);
        emit countDownRunning(true);
        m_window.showMessage(tr("远程开始录制（%1）：%2 秒后开始").arg(from).arg(request.delaySeconds));
        return;
    }
    m_triggerCaused = request.origin == RemoteRequest::Origin::Trigger;
    m_window.startNow(request.takeName);
    if (!m_window.isRecording()) {
        m_triggerCaused = false;
        return refuse(request, QStringLiteral("the recording could not start"));
    }
    m_window.showMessage(request.takeName.isEmpty() ? tr("远程开始录制（%1）").arg(from)
                                                    : tr("远程开始录制（%1）：%2").arg(from, request.takeName));
}

void RemoteRecording::stopRequested(const RemoteRequest& request)
{
    const QString from = senderText(request);
    if (m_countDown.isRunning()) {
        m_countDown.cancel();
        m_window.showMessage(tr("远程取消倒计时（%1）").arg(from));
        return;
    }
    if (!m_window.isRecording())
        return refuse(request, QStringLiteral("not recording"));
    m_window.stopNow();
    m_window.showMessage(tr("远程结束录制（%1）").arg(from));
}

bool RemoteRecording::takeOverWindowStart()
{
    if (m_countDown.isRunning())
        return true;
    // Nothing to count down to: the window starts at once and says why nothing records.
    if (m_settings.countDownSeconds <= 0 || !m_window.hasReadyActor())
        return false;
    m_pendingName.clear();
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
    const QString name = m_pendingName;
    m_pendingName.clear();
    if (!m_window.isRecording())
        m_window.startNow(name);
}

void RemoteRecording::recordingStarted()
{
    if (m_startAnnounced)
        return;
    m_startAnnounced = true;
    m_announcedName = m_window.takeName();
    if (!m_triggerCaused)
        m_port.sendTrigger(true, m_announcedName);
}

void RemoteRecording::recordingStopped()
{
    if (!m_startAnnounced)
        return;
    m_startAnnounced = false;
    if (!m_triggerCaused)
        m_port.sendTrigger(false, m_announcedName);
    m_triggerCaused = false;
}
