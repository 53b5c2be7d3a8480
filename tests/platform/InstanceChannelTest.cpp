// The running copy's door for later starts: a take handed over arrives as an absolute path, a start
// without one asks the window to come to the front, a door nobody opens is a clear failure, a socket
// file left by a killed copy does not keep the next copy from listening, and a malformed request
// is refused. The judge's refusal reaches the later start, which has its answer before the take is
// opened; a connection from another user is dropped unanswered, and a later start sends nothing
// to a socket another user serves.
#include "HandOverClient.h"
#include "platform/InstanceChannel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

TEST(InstanceChannel, HandsOverATakeOrAsksToComeToTheFront)
{
    QTemporaryDir dir;
    InstanceChannel channel(QStringLiteral("{test-instance}"), dir.path());
    EXPECT_TRUE(channel.socketPath().startsWith(dir.path()));
    QString error;
    ASSERT_TRUE(channel.listen(&error)) << error.toStdString();
    QStringList opened;
    int raised = 0;
    QObject::connect(&channel, &InstanceChannel::openRequested, [&](const QString& take) { opened << take; });
    QObject::connect(&channel, &InstanceChannel::raiseRequested, [&] { ++raised; });

    EXPECT_TRUE(handOverServed(channel.socketPath(), QStringLiteral("sub/雪 take.RAW"), 10000));
    QCoreApplication::processEvents();  // the opening is queued behind the answer
    EXPECT_EQ(opened, QStringList{QDir::current().absoluteFilePath(QStringLiteral("sub/雪 take.RAW"))});
    EXPECT_TRUE(handOverServed(channel.socketPath(), QStringLiteral("/abs/take.RAW"), 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.value(1), QStringLiteral("/abs/take.RAW"));
    EXPECT_EQ(raised, 0);
    EXPECT_TRUE(handOverServed(channel.socketPath(), QString(), 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(opened.size(), 2);
}

TEST(InstanceChannel, NoRunningCopyIsAFailureWithAReason)
{
    QTemporaryDir dir;
    const InstanceChannel channel(QStringLiteral("{test-instance}"), dir.path());
    QElapsedTimer clock;
    clock.start();
    QString error;
    EXPECT_FALSE(InstanceChannel::handOver(channel.socketPath(), QStringLiteral("t.RAW"), 300, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST(InstanceChannel, ASocketFileLeftBehindIsReplaced)
{
    QTemporaryDir dir;
    InstanceChannel channel(QStringLiteral("{test-instance}"), dir.path());
    QFile stale(channel.socketPath());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    QString error;
    ASSERT_TRUE(channel.listen(&error)) << error.toStdString();
    int raised = 0;
    QObject::connect(&channel, &InstanceChannel::raiseRequested, [&] { ++raised; });
    EXPECT_TRUE(handOverServed(channel.socketPath(), QString(), 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(raised, 1);
}

TEST(InstanceChannel, AMalformedRequestIsRefused)
{
    QTemporaryDir dir;
    InstanceChannel channel(QStringLiteral("{test-instance}"), dir.path());
    ASSERT_TRUE(channel.listen());
    int requests = 0;
    QObject::connect(&channel, &InstanceChannel::openRequested, [&](const QString&) { ++requests; });
    QObject::connect(&channel, &InstanceChannel::raiseRequested, [&] { ++requests; });
    for (const QByteArray& request : {QByteArray("bogus\n"), QByteArray("open\t\n"), QByteArray(70 * 1024, 'x')}) {
        QLocalSocket socket;
        socket.connectToServer(channel.socketPath());
        ASSERT_TRUE(socket.waitForConnected(5000));
        socket.write(request);
        socket.flush();
        QElapsedTimer clock;
        clock.start();
        while (socket.state() == QLocalSocket::ConnectedState && clock.elapsed() < 5000) {
            QCoreApplication::processEvents();
            socket.waitForReadyRead(5);
        }
        EXPECT_NE(socket.state(), QLocalSocket::ConnectedState) << request.left(20).toStdString();
        EXPECT_TRUE(socket.readAll().isEmpty()) << request.left(20).toStdString();
    }
    EXPECT_EQ(requests, 0);
}

TEST(InstanceChannel, ARefusedTakeGetsItsReasonBackAndIsNotOpened)
{
    QTemporaryDir dir;
    InstanceChannel channel(QStringLiteral("{test-instance}"), dir.path());
    ASSERT_TRUE(channel.listen());
    QStringList judged, opened;
    channel.setJudge([&](const QString& take) {
        judged << take;
        return take.endsWith(QLatin1String("bad.RAW")) ? QStringLiteral("damaged:\nits header is cut short")
                                                       : QString();
    });
    QObject::connect(&channel, &InstanceChannel::openRequested, [&](const QString& take) { opened << take; });

    QString error;
    EXPECT_FALSE(handOverServed(channel.socketPath(), QStringLiteral("/t/bad.RAW"), 10000, &error));
    EXPECT_EQ(error, QStringLiteral("damaged: its header is cut short"));  // one line
    EXPECT_TRUE(handOverServed(channel.socketPath(), QStringLiteral("/t/good.RAW"), 10000, &error));
    QCoreApplication::processEvents();
    EXPECT_EQ(judged, (QStringList{QStringLiteral("/t/bad.RAW"), QStringLiteral("/t/good.RAW")}));
    EXPECT_EQ(opened, QStringList{QStringLiteral("/t/good.RAW")});
}

// The window opens a take with questions that wait for the user: the later start has its answer
// before, and the connection may be gone while a question waits.
TEST(InstanceChannel, TheAnswerGoesOutBeforeTheTakeIsOpened)
{
    QTemporaryDir dir;
    InstanceChannel channel(QStringLiteral("{test-instance}"), dir.path());
    ASSERT_TRUE(channel.listen());
    QString error;
    std::future<bool> laterStart;
    bool answeredBeforeOpening = false;
    bool opened = false;
    QObject::connect(&channel, &InstanceChannel::openRequested, [&](const QString&) {
        // A question waiting in its own event loop.
        QElapsedTimer clock;
        clock.start();
        while (laterStart.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
               clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        answeredBeforeOpening = laterStart.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        opened = true;
    });
    laterStart = startHandOver(channel.socketPath(), QStringLiteral("/t/take.RAW"), 10000, &error);
    QElapsedTimer clock;
    clock.start();
    while (!opened && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(answeredBeforeOpening);
    EXPECT_TRUE(laterStart.get()) << error.toStdString();
}

// Another user's process, made by a root test run: a child that takes the user id of nobody.
constexpr uid_t kOtherUser = 65534;

sockaddr_un unixAddress(const QString& path)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), std::min(sizeof address.sun_path - 1, size_t(name.size())));
    return address;
}

int connectAs(uid_t uid, const QString& path, const QByteArray& request)
{
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    if (::setgid(uid) != 0 || ::setuid(uid) != 0)
        ::_exit(10);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = unixAddress(path);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        ::_exit(11);
    // The running copy may have dropped the connection before anything was written.
    (void)!::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
    pollfd wait = {fd, POLLIN, 0};
    char answer[64];
    // 0: closed without an answer; 1: answered; 13: neither within 5 s.
    const int polled = ::poll(&wait, 1, 5000);
    const ssize_t got = polled == 1 ? ::read(fd, answer, sizeof answer) : 0;
    ::_exit(polled != 1 ? 13 : got > 0 ? 1 : 0);
}

int waitForChild(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(InstanceChannel, AConnectionFromAnotherUserIsDroppedUnanswered)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    InstanceChannel channel(QStringLiteral("{test-instance}"), dir.path());
    ASSERT_TRUE(channel.listen());
    // Only the user's own processes may connect anyway; opened here to reach the second check.
    ASSERT_EQ(::chmod(QFile::encodeName(channel.socketPath()).constData(), 0777), 0);
    int requests = 0;
    channel.setJudge([&](const QString&) {
        ++requests;
        return QString();
    });
    QObject::connect(&channel, &InstanceChannel::raiseRequested, [&] { ++requests; });
    for (const QByteArray& request : {QByteArray("open\t/t/take.RAW\n"), QByteArray("raise\n")}) {
        const pid_t child = connectAs(kOtherUser, channel.socketPath(), request);
        ASSERT_GT(child, 0);
        EXPECT_EQ(waitForChild(child), 0) << request.toStdString();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(requests, 0);
    // The user's own start is still served.
    EXPECT_TRUE(handOverServed(channel.socketPath(), QString(), 10000));
}

TEST(InstanceChannel, ALaterStartSendsNothingToAnotherUsersSocket)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString path = dir.filePath(QStringLiteral("squatted.socket"));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t squatter = ::fork();
    ASSERT_GE(squatter, 0);
    if (squatter == 0) {
        // Listens, takes one connection and says by its exit code whether anything was sent.
        if (::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0)
            ::_exit(10);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = unixAddress(path);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0 ||
            ::chmod(address.sun_path, 0777) != 0)
            ::_exit(11);
        (void)!::write(ready[1], "r", 1);
        const int peer = ::accept(fd, nullptr, nullptr);
        pollfd wait = {peer, POLLIN, 0};
        char got[256];
        const int polled = ::poll(&wait, 1, 5000);
        const ssize_t n = polled == 1 ? ::read(peer, got, sizeof got) : 0;
        ::_exit(polled != 1 ? 12 : n > 0 ? 1 : 0);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    QString error;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(InstanceChannel::handOver(path, QStringLiteral("/t/secret take.RAW"), 10000, &error));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(error.contains(QStringLiteral("user id %1").arg(kOtherUser))) << error.toStdString();
    EXPECT_EQ(waitForChild(squatter), 0) << "the take's path was sent to another user";
}

}  // namespace
