// The running copy's door for later starts: a take handed over arrives as an absolute path, a start
// without one asks the window to come to the front, a door nobody opens is a clear failure, a socket
// file left by a killed copy does not keep the next copy from listening, and a malformed request
// is refused.
#include "platform/InstanceChannel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <future>

namespace {

// Runs a later start's hand-over on its own thread while this thread's event loop serves the door.
bool handOverServed(const QString& path, const QString& take, int timeoutMs, QString* error = nullptr)
{
    auto result = std::async(std::launch::async, [=] { return InstanceChannel::handOver(path, take, timeoutMs, error); });
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return result.get();
}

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
    EXPECT_EQ(opened, QStringList{QDir::current().absoluteFilePath(QStringLiteral("sub/雪 take.RAW"))});
    EXPECT_TRUE(handOverServed(channel.socketPath(), QStringLiteral("/abs/take.RAW"), 10000));
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.value(1), QStringLiteral("/abs/take.RAW"));
    EXPECT_EQ(raised, 0);
    EXPECT_TRUE(handOverServed(channel.socketPath(), QString(), 10000));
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

}  // namespace
