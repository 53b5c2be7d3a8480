#pragma once
// Records a signal's emissions from whichever thread emits them, under a lock. QSignalSpy appends
// from the emitting thread without one, so reading it here while a worker thread emits is a data
// race (and under the address sanitizer an occasional crash).

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTest>
#include <QVariant>

#include <mutex>

class ThreadSignalLog
{
public:
    template <typename Sender, typename... Args>
    ThreadSignalLog(const Sender* sender, void (Sender::*signal)(Args...))
    {
        QObject::connect(
            sender, signal, &m_context,
            [this](Args... args) {
                const QList<QVariant> call{QVariant::fromValue(args)...};
                std::lock_guard<std::mutex> lock(m_mutex);
                m_calls.append(call);
            },
            Qt::DirectConnection);
    }

    int size() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls.size();
    }
    bool isEmpty() const { return size() == 0; }
    QList<QVariant> last() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls.isEmpty() ? QList<QVariant>() : m_calls.last();
    }
    QList<QList<QVariant>> calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    // Runs this thread's events until `count` emissions were recorded or `timeoutMs` passed.
    bool waitForCount(int count, int timeoutMs = 60000) const
    {
        QElapsedTimer clock;
        clock.start();
        while (size() < count && clock.elapsed() < timeoutMs)
            QTest::qWait(5);
        return size() >= count;
    }

private:
    QObject m_context;
    mutable std::mutex m_mutex;
    QList<QList<QVariant>> m_calls;
};
