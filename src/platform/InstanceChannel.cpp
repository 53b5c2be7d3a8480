#include "platform/InstanceChannel.h"

#include "platform/SingleInstanceLock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>

namespace {

constexpr int kMaxLine = 64 * 1024;
const QByteArray kOpen = QByteArrayLiteral("open\t");
const QByteArray kRaise = QByteArrayLiteral("raise");
const QByteArray kOk = QByteArrayLiteral("ok\n");

// Beside the instance lock, named as it is (the user's id included in a shared folder).
QString socketName(const QString& name, const QString& folder)
{
    QString path = SingleInstanceLock(name, folder).lockFilePath();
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
    QLocalServer::removeServer(m_path);
    m_server = new QLocalServer(this);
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
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxLine)
                    socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(kMaxLine + 1).chopped(1);
            QPointer<QLocalSocket> alive(socket);
            if (line.startsWith(kOpen) && line.size() > kOpen.size())
                emit openRequested(QString::fromUtf8(line.mid(kOpen.size())));
            else if (line == kRaise)
                emit raiseRequested();
            else {
                socket->abort();
                return;
            }
            if (alive) {
                socket->write(kOk);
                socket->disconnectFromServer();
            }
        });
    }
}

bool InstanceChannel::handOver(const QString& socketPath, const QString& take, int timeoutMs, QString* error)
{
    const QByteArray request =
        take.isEmpty() ? kRaise + '\n' : kOpen + QDir::current().absoluteFilePath(take).toUtf8() + '\n';
    QDeadlineTimer deadline(timeoutMs);
    QString reason;
    do {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        const auto left = [&deadline] { return int(qMax<qint64>(1, deadline.remainingTime())); };
        if (socket.waitForConnected(left())) {
            socket.write(request);
            socket.waitForBytesWritten(left());
            while (!socket.canReadLine() && socket.waitForReadyRead(left())) {
            }
            if (socket.readLine() == kOk)
                return true;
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
