#pragma once
// The update checker: fetches the maker's download page in a thread of its own, reads the
// versions it lists and reports whether one is newer than this program.
//
// The page is fetched by a worker object living in the checker's thread (its network access and
// reply stay there); the checker itself lives in the thread that created it (the GUI thread), and
// its signals are emitted there. A page larger than kMaxPageBytes, or one that has not arrived
// within the timeout, counts as not fetched. A checker checks one page; append hands the address
// to the worker. stopThread (also run by the destructor) aborts a fetch, quits the thread and
// joins it.

#include <QObject>
#include <QString>
#include <QThread>
#include <QUrl>

#include <cstdint>

class CheckManagerWorker;

class CheckManager : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kMaxPageBytes = 1024 * 1024;
    static constexpr int kDefaultTimeoutMs = 10000;

    /// Starts the checker's thread. The parent is ignored: the owner deletes the checker.
    explicit CheckManager(QObject* parent = nullptr);
    ~CheckManager() override;

    /// The address as 8-bit text, read in tolerant mode.
    void append(const QString& address);
    void append(const QUrl& address);
    /// Aborts a running fetch, ends the thread and waits for it (a thread still running after
    /// 2 s is logged, then waited for).
    void stopThread();
    bool isThreadRunning() const { return m_thread.isRunning(); }

    /// Time allowed for the whole page (tests shorten it). Set before append.
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

signals:
    /// found and the newer version; or false and 1 (versions listed, none newer) or 0 (nothing
    /// listed, or the page could not be fetched).
    void finished(bool found, uint32_t version);
    /// A percentage for a progress bar (100 when the check ends).
    void process(int percent);

private:
    QThread m_thread;
    CheckManagerWorker* m_worker = nullptr;
    bool m_threadStarted = false;
    int m_timeoutMs = kDefaultTimeoutMs;
};
