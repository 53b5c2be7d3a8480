#pragma once
// The running copy's door for later starts of the program: a local socket of the user's own in the
// runtime folder, beside the instance lock. A later start that finds the lock held hands its take
// (or nothing: "come to the front") through it and ends.
//
// One request per connection, one line of UTF-8: "open\t<absolute take path>\n" or "raise\n"; the
// running copy answers "ok\n" once it has acted on it. A line longer than 64 KiB or of any other
// form is refused and the connection closed. GUI thread (the server lives in the event loop).

#include <QObject>
#include <QString>

class QLocalServer;

class InstanceChannel : public QObject
{
    Q_OBJECT
public:
    // folder empty: SingleInstanceLock::runtimeFolder().
    explicit InstanceChannel(const QString& name, const QString& folder = QString(), QObject* parent = nullptr);
    ~InstanceChannel() override;

    QString socketPath() const { return m_path; }

    /// The running copy opens the door. The caller holds the instance lock, so a socket file left
    /// by a copy that was killed is stale and removed first. False with the reason when it cannot
    /// listen (the program then runs on: later starts simply end).
    bool listen(QString* error = nullptr);

    /// A later start: hands `take` (empty: only bring the window to the front) to the copy that
    /// listens at socketPath and waits for its answer, trying again while that copy is still
    /// starting. False with the reason when no copy answered within timeoutMs.
    static bool handOver(const QString& socketPath, const QString& take, int timeoutMs, QString* error = nullptr);

signals:
    void openRequested(const QString& take);
    void raiseRequested();

private:
    void onNewConnection();

    QString m_path;
    QLocalServer* m_server = nullptr;
};
