#pragma once
// Recording started and stopped by other programs, and the count-down before a recording starts.
//
// Requests arrive on the remote-control ports (RemotePort: OSC and XML capture triggers) and are
// decided here against the window's recording state: a start while recording or counting down, a
// stop while idle or a start with no actor ready is answered with /kinovara/error and changes
// nothing; /kinovara/status is answered with the state, the take's name and the timecode now. A
// start with a delay, and a start from the window while a count-down is set, count down first
// (RecordCountDown); Escape or the stop entry cancels it. When a recording starts or stops the
// XML trigger goes to the configured targets (unless an XML trigger caused it, so that two
// systems do not echo each other). Every remote start and stop is said in the status bar.
//
// The window is reached through the hooks of Window only, so tests drive the decisions without
// one. GUI thread only.

#include "shell/RecordCountDown.h"
#include "streaming/remoteport.h"
#include "streaming/remoterequests.h"

#include <QObject>

#include <functional>
#include <memory>

class RemoteRecording : public QObject
{
    Q_OBJECT
public:
    // The take rate the timecode of /kinovara/status counts frames at.
    static constexpr double kTakeFrameRate = 100.0;

    struct Window
    {
        std::function<bool()> isRecording;
        std::function<bool()> hasReadyActor;
        std::function<void(const QString& takeName)> startNow;  // as the record entry, takes so named
        std::function<void()> stopNow;                          // as the stop entry
        std::function<QString()> takeName;                      // the running recording's name
        std::function<void(const QString& text)> showMessage;   // the status bar
        std::function<void(int seconds)> showCountDown;         // seconds left; 0 hides it
        std::function<qint64()> nowUtcMs;                       // empty: the system clock
    };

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

    Window m_window;
    RemoteSettings m_settings;
    RemotePort m_port;
    RecordCountDown m_countDown;
    QString m_pendingName;          // the take name of the start the count-down leads to
    bool m_triggerCaused = false;   // the running recording was started by an XML trigger
    bool m_startAnnounced = false;  // a start trigger went out for the running recording
    QString m_announcedName;
};
