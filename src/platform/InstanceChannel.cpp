/*
 * Passes a one-line request from a newly started process to the one already running, over a local
 * socket, and brings the answer back. On the running side, listen leads to onNewConnection, which
 * checks the caller's user, and then to onRequest, which answers and queues the signal. On the
 * other side, handOver connects, checks the listener's user, sends and blocks for the answer. Both
 * sides use the same line constants and peerUid, so a change of format affects both.
 */
#include "platform/InstanceChannel.h"

#include "platform/SingleInstanceLock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kMaxLine = 64 * 1024;
const QByteArray kOpen = QByteArrayLiteral("open\t");
const QByteArray kRaise = QByteArrayLiteral("raise");
const QByteArray kOk = QByteArrayLiteral("ok\n");
const QByteArray kRefused = QByteArrayLiteral("refused\t");

// The user id of the process at the other end of a connected local socket; -1 when unknown.
qint64 peerUid(qintptr descriptor)
{
    struct ucred peer = {};
    socklen_t size = sizeof peer;
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        size != sizeof peer)
        return -1;
    // Widened to 64 bits, a real user id is not negative and cannot be mistaken for the -1 of a
    // failed lookup.
    return qint64(peer.uid);
}

QString userText(qint64 uid)
{
    return uid < 0 ? QStringLiteral("an unknown user") : QStringLiteral("user id %1").arg(uid);
}

// Beside the instance lock, named as it is; empty when the runtime folder is refused.
QString socketName(const QString& name, const QString& folder)
{
    QString path = SingleInstanceLock(name, folder).lockFilePath();
    if (path.isEmpty())
        return path;
    // Relies on the lock path ending in ".lock": "name.lock" becomes "name.socket" in the same
    // folder.
    path.chop(int(qstrlen(".lock")));
    return path + QStringLiteral(".socket");
}

}  // namespace

InstanceChannel::InstanceChannel(const QString& name, const QString& folder, QObject* parent)
    : QObject(parent), m_path(socketName(name, folder))
{
}

InstanceChannel::~InstanceChannel() = default;

bool InstanceChannel::listen(QString* error)
{
    if (m_server && m_server->isListening())
        return true;
    if (m_path.isEmpty()) {
        if (error)
            *error = QStringLiteral("no private runtime folder");
        return false;
    }
    QLocalServer::removeServer(m_path);
    m_server = new QLocalServer(this);
    // Must be set before listen(), which creates the socket file with these access rights.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        if (error)
            *error = m_server->errorString();
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &InstanceChannel::onNewConnection);
    return true;
}

void InstanceChannel::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const qint64 peer = peerUid(socket->socketDescriptor());
        if (peer != qint64(::getuid())) {
            qWarning("Refused a connection to %s from %s", qPrintable(m_path), qPrintable(userText(peer)));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onRequest(socket); });
    }
}

void InstanceChannel::onRequest(QLocalSocket* socket)
{
    // readyRead may come with part of a line; the bytes stay buffered until a newline arrives or
    // the limit is passed.
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxLine)
            socket->abort();
        return;
    }
    QByteArray line = socket->readLine(kMaxLine + 1);
    QString take;
    // The size check drops an open request without a path: "open\t\n" is 6 bytes, not more than 5
    // + 1, and falls through to the abort. An empty take below therefore means raise.
    if (line.endsWith('\n') && line.startsWith(kOpen) && line.size() > kOpen.size() + 1)
        take = QString::fromUtf8(line.mid(kOpen.size()).chopped(1));
    else if (line != kRaise + '\n') {
        socket->abort();
        return;
    }
    // One request per connection: the answer goes out now, before anything is done about it.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    const QString refusal = take.isEmpty() || !m_judge ? QString() : m_judge(take);
    // Turns line breaks inside the reason into spaces, as the answer has to stay one line.
    const QString reason = refusal.simplified();
    socket->write(refusal.isEmpty() ? kOk : kRefused + reason.toUtf8() + '\n');
    socket->flush();
    socket->disconnectFromServer();
    if (!refusal.isEmpty())
        return;
    QMetaObject::invokeMethod(
        this,
        [this, take] {
            if (take.isEmpty())
                emit raiseRequested();
            else
                emit openRequested(take);
        },
        Qt::QueuedConnection);
}

bool InstanceChannel::handOver(const QString& socketPath, const QString& take, int timeoutMs, QString* error)
{
    // The path is made absolute here because the running copy may have another working directory.
    const QByteArray request =
        take.isEmpty() ? kRaise + '\n' : kOpen + QDir::current().absoluteFilePath(take).toUtf8() + '\n';
    QDeadlineTimer deadline(timeoutMs);
    QString reason;
    do {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        // All waits draw on one time budget: if connecting used 1500 of 2000 ms, 500 remain for
        // sending and the answer. The minimum of 1 ms gives even a late step a short wait.
        const auto left = [&deadline] { return int(qMax<qint64>(1, deadline.remainingTime())); };
        if (socket.waitForConnected(left())) {
            const qint64 peer = peerUid(socket.socketDescriptor());
            if (peer != qint64(::getuid())) {
                reason = QStringLiteral("%1 is served by %2, not by you; nothing was sent to it")
                             .arg(socketPath, userText(peer));
                // Once connected, every outcome leaves the loop, so the request is not sent twice;
                // only a failed connection is tried again.
                break;
            }
            socket.write(request);
            socket.waitForBytesWritten(left());
            // Ends at a full line, at a timeout or when the connection closes.
            while (!socket.canReadLine() && socket.waitForReadyRead(left())) {
            }
            const QByteArray answer = socket.readLine(kMaxLine + 1);
            if (answer == kOk)
                return true;
            if (answer.startsWith(kRefused) && answer.endsWith('\n')) {
                reason = QString::fromUtf8(answer.mid(kRefused.size()).chopped(1));
                break;
            }
            reason = socket.errorString();
            break;
        }
        reason = socket.errorString();
        // The running copy may still be starting: its door opens once its window is built.
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    if (error)
        *error = reason;
    return false;
}
