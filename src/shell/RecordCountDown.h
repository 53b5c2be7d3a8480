#pragma once
// A count-down before a recording starts: started with 1..30 seconds, it says every second how many
// are left (the window shows the number and plays a short sound), then says it has finished (the
// window starts the recording). Cancelling stops it without finishing. The seconds come from a
// ticker: a one-second QTimer by default, a hand-driven one in tests. GUI thread.

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class RecordCountDown : public QObject
{
    Q_OBJECT
public:
    /// Calls the tick once a second between start and stop.
    class Ticker
    {
    public:
        virtual ~Ticker() = default;
        virtual void start(std::function<void()> tick) = 0;
        virtual void stop() = 0;
    };

    explicit RecordCountDown(std::unique_ptr<Ticker> ticker = {}, QObject* parent = nullptr);
    ~RecordCountDown() override;

    /// Starts counting down from seconds (1..30); false, changing nothing, when it runs already or
    /// seconds is outside 1..30. Says the first number at once.
    bool start(int seconds);
    /// Stops a running count-down (cancelled is emitted); does nothing when none runs.
    void cancel();
    bool isRunning() const { return m_remaining > 0; }
    int remaining() const { return m_remaining; }

    /// One second passed (the ticker calls it).
    void tick();

signals:
    /// Seconds left (> 0), once when started and then every second.
    void secondsLeft(int seconds);
    void finished();
    void cancelled();

private:
    std::unique_ptr<Ticker> m_ticker;
    int m_remaining = 0;
};
