#pragma once
// The running copy's door for later starts of the program: a local socket in the user's private
// runtime folder, beside the instance lock. A later start that finds the lock held hands its take
// (or nothing: "come to the front") through it and ends.
//
// One request per connection, one line of UTF-8: "open\t<absolute take path>\n" or "raise\n". The
// running copy answers at once, before it acts: "ok\n" when it takes the request, or
// "refused\t<reason>\n" (one line) when the judge refuses the take. What it does with a take it
// took (openRequested) comes afterwards, queued on its own thread, never inside the socket's
// handler: a question that opening raises belongs to the window, and nothing is written to the
// socket after the answer. A line longer than 64 KiB or of any other form is refused and the
// connection closed.
//
// Both ends check that the other end is a process of the same user (SO_PEERCRED): the running copy
// drops a connection from another user unanswered, and a later start sends nothing to a socket
// another user listens on.
//
// GUI thread (the server lives in the event loop); handOver is for a later start's only thread.

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

class InstanceChannel : public QObject
{
    Q_OBJECT
public:
    /// Decides at once whether a take handed over is taken: empty when it is, otherwise the reason
    /// it is refused, in the user's words. It must not wait for anything (no dialog).
    using Judge = std::function<QString(const QString& take)>;

    // folder empty: SingleInstanceLock::runtimeFolder().
    explicit InstanceChannel(const QString& name, const QString& folder = QString(), QObject* parent = nullptr);
    ~InstanceChannel() override;

    QString socketPath() const { return m_path; }

    /// Without a judge every take is taken.
    void setJudge(Judge judge) { m_judge = std::move(judge); }

    /// The running copy opens the door. The caller holds the instance lock, so a socket file left
    /// by a copy that was killed is stale and removed first. False with the reason when it cannot
    /// listen (the program then runs on: later starts simply end).
    bool listen(QString* error = nullptr);

    /// A later start: hands `take` (empty: only bring the window to the front) to the copy that
    /// listens at socketPath and waits for its answer, trying again while that copy is still
    /// starting. False with the reason when the take was refused (the running copy's reason), when
    /// the socket belongs to another user, or when no copy answered within timeoutMs.
    static bool handOver(const QString& socketPath, const QString& take, int timeoutMs, QString* error = nullptr);

signals:
    /// A take was handed over and taken (queued: emitted after the answer went out).
    void openRequested(const QString& take);
    void raiseRequested();

private:
    void onNewConnection();
    void onRequest(QLocalSocket* socket);

    QString m_path;
    QLocalServer* m_server = nullptr;
    Judge m_judge;
};
