/*
 * Counts seconds down with m_remaining as the whole state: above zero means running. The ticker
 * drives tick, and both ways to the end stop the ticker before they emit, so a slot may start a
 * new count-down.
 */
#include "shell/RecordCountDown.h"

#include "streaming/remoterequests.h"

namespace {

class TimerTicker : public RecordCountDown::Ticker
{
public:
    void start(std::function<void()> tick) override
    {
        // Drops the former connection first, or a second start without a stop would tick twice a
        // second.
        QObject::disconnect(m_connection);
        m_connection = QObject::connect(&m_timer, &QTimer::timeout, std::move(tick));
        m_timer.start(1000);
    }
    void stop() override
    {
        m_timer.stop();
        QObject::disconnect(m_connection);
    }

private:
    QTimer m_timer;
    QMetaObject::Connection m_connection;
};

}  // namespace

RecordCountDown::RecordCountDown(std::unique_ptr<Ticker> ticker, QObject* parent)
    : QObject(parent), m_ticker(ticker ? std::move(ticker) : std::make_unique<TimerTicker>())
{
}

RecordCountDown::~RecordCountDown()
{
    m_ticker->stop();
}

bool RecordCountDown::start(int seconds)
{
    if (isRunning() || seconds < 1 || seconds > kMaxCountDownSeconds)
        return false;
    m_remaining = seconds;
    m_ticker->start([this] { tick(); });
    emit secondsLeft(m_remaining);
    return true;
}

void RecordCountDown::cancel()
{
    if (!isRunning())
        return;
    m_ticker->stop();
    m_remaining = 0;
    emit cancelled();
}

void RecordCountDown::tick()
{
    if (!isRunning())
        return;
    // After start(3) has emitted 3, two ticks emit 2 and 1, and the third reaches 0 and finishes.
    if (--m_remaining > 0) {
        emit secondsLeft(m_remaining);
        return;
    }
    m_ticker->stop();
    emit finished();
}
