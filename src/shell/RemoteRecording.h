#pragma once
// Recording started and stopped by other programs, and the count-down before a recording starts.
//
// Requests arrive on the remote-control ports (RemotePort: OSC and XML capture triggers) and are
// decided here against the window's recording state: a start while recording or counting down, a
// stop while idle, a start with no actor ready or one more than kMaxStartsPerSecond within a
// second is answered with /kinovara/error and changes nothing; /kinovara/status is answered with
// the state (0 idle, 1 recording, 2 counting down), the take's name and the timecode now. A start
// with a delay, and a start from the window while a count-down is set, count down first
// (RecordCountDown); Escape or the stop entry cancels it. A remote start that fails when its
// count-down ends is answered then with /kinovara/error and the reason. When a recording has
// started or stopped the XML trigger goes to the configured targets (unless an XML trigger caused
// it, so that two systems do not echo each other; a recording over before the start could be
// announced sends neither). Every remote start and stop is said in the status bar with the take's
// name. Nothing here opens a window: a failure is answered and said in the status bar.
//
// The window is reached through the hooks of Window only, so tests drive the decisions without
// one. GUI thread only.

#include "shell/RecordCountDown.h"
#include "streaming/remoteport.h"
#include "streaming/remoterequests.h"

#include <QElapsedTimer>
#include <QObject>

#include <deque>
#include <optional>

#include <functional>
#include <memory>

class RemoteRecording : public QObject
{
    Q_OBJECT
public:
    // The take rate the timecode of /kinovara/status counts frames at.
    static constexpr double kTakeFrameRate = 100.0;

    // At most this many start requests are taken in any second; the others are refused.
    static constexpr int kMaxStartsPerSecond = 3;

    struct Window
    {
        std::function<bool()> isRecording;
        std::function<bool()> hasReadyActor;
        /// As the record entry, takes so named, without a box: empty when it records, otherwise why
        /// not (the /kinovara/error reason).
        std::function<QString(const QString& takeName)> startNow;
        std::function<void()> stopNow;                          // as the stop entry
        std::function<QString()> takeName;                      // the running recording's name
        std::function<void(const QString& text)> showMessage;   // the status bar
        std::function<void(int seconds)> showCountDown;         // seconds left; 0 hides it
        std::function<qint64()> nowUtcMs;                       // empty: the system clock
        std::function<qint64()> monotonicMs;                    // empty: a steady clock
    };

    /// The /kinovara/status states.
    enum StatusState { StatusIdle = 0, StatusRecording = 1, StatusCountingDown = 2 };

    explicit RemoteRecording(Window window, std::unique_ptr<RecordCountDown::Ticker> ticker = {},
                             QObject* parent = nullptr);
    ~RemoteRecording() override;

    /// Opens or closes the ports as the settings say; false with *error when a port cannot be bound.
    bool applySettings(const RemoteSettings& settings, QString* error = nullptr);
    const RemoteSettings& settings() const { return m_settings; }
    RemotePort& port() { return m_port; }
    RecordCountDown& countDown() { return m_countDown; }

    /// Decides one request (the port's requests arrive here).
    void handle(const RemoteRequest& request);

    /// The window's record entry asks for a start: true when the window's count-down takes it over
    /// (or one runs already), false when the window should start at once.
    bool takeOverWindowStart();
    /// Cancels a running count-down; false when none runs.
    bool cancelCountDown();

    /// The recorder started / stopped (sends the XML triggers).
    void recordingStarted();
    void recordingStopped();

signals:
    void countDownRunning(bool running);

private:
    void startRequested(const RemoteRequest& request);
    void stopRequested(const RemoteRequest& request);
    void refuse(const RemoteRequest& request, const QString& reason);
    void countDownFinished();
    QString senderText(const RemoteRequest& request) const;
    /// Whether one more start may be taken now (at most kMaxStartsPerSecond in any second).
    bool takeStartSlot();
    qint64 monotonicNowMs() const;

    Window m_window;
    RemoteSettings m_settings;
    RemotePort m_port;
    RecordCountDown m_countDown;
    QString m_pendingName;          // the take name of the start the count-down leads to
    std::optional<RemoteRequest> m_pendingRequest;  // the remote start the count-down leads to
    std::deque<qint64> m_startTimesMs;              // starts taken within the last second
    QElapsedTimer m_steady;
    bool m_triggerCaused = false;   // the running recording was started by an XML trigger
    bool m_startAnnounced = false;  // a start trigger went out for the running recording
    QString m_announcedName;
};
