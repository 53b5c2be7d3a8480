// Data handed between threads through Qt's own means: queued and blocking calls, queued signals to
// lambdas and single-shot functors. Every program here hands its frames, commands and results over
// this way; under ThreadSanitizer (scripts/tsan.sh) these hand-overs must not be reported as races,
// so this test fails there if the sanitizer cannot see how Qt orders them.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <QVector>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class Sender : public QObject
{
    Q_OBJECT
signals:
    void block(const QVector<int>& values);
};

// Runs the main thread's events until done() or ten seconds have passed.
template <typename Done>
bool processUntil(Done done)
{
    const QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

class CrossThreadHandOver : public ::testing::Test
{
protected:
    void SetUp() override
    {
        worker = new QObject;
        worker->moveToThread(&thread);
        thread.start();
    }
    void TearDown() override
    {
        QMetaObject::invokeMethod(worker, [w = worker] { delete w; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }

    QThread thread;
    QObject* worker = nullptr;
    QObject mainSide;
};

TEST_F(CrossThreadHandOver, QueuedCallsThereAndBackCarryWhatWasWritten)
{
    constexpr int kCalls = 200;
    long sum = 0;
    int received = 0;
    for (int i = 0; i < kCalls; ++i) {
        QMetaObject::invokeMethod(
            worker,
            [this, &sum, &received, i] {
                auto* values = new std::vector<int>(100, i);  // written in the worker
                QMetaObject::invokeMethod(
                    &mainSide,
                    [values, &sum, &received] {  // read and freed in the main thread
                        for (int v : *values)
                            sum += v;
                        delete values;
                        ++received;
                    },
                    Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    }
    ASSERT_TRUE(processUntil([&] { return received == kCalls; }));
    EXPECT_EQ(sum, 100L * (kCalls - 1) * kCalls / 2);
}

TEST_F(CrossThreadHandOver, BlockingCallsReturnWhatTheOtherThreadWrote)
{
    for (int i = 0; i < 50; ++i) {
        std::vector<int> result;
        QMetaObject::invokeMethod(worker, [&result, i] { result.assign(10, i); }, Qt::BlockingQueuedConnection);
        ASSERT_EQ(result, std::vector<int>(10, i));
        int returned = 0;
        QMetaObject::invokeMethod(worker, [i] { return i * 2; }, Qt::BlockingQueuedConnection, &returned);
        ASSERT_EQ(returned, i * 2);
    }
}

TEST_F(CrossThreadHandOver, QueuedSignalsToLambdasAndSingleShotsInAnotherThread)
{
    qRegisterMetaType<QVector<int>>();
    Sender sender;
    long sum = 0;
    int received = 0;
    auto connection = QObject::connect(&sender, &Sender::block, worker,
                                       [this, &sum, &received](const QVector<int>& values) {
                                           long local = 0;
                                           for (int v : values)
                                               local += v;
                                           QMetaObject::invokeMethod(&mainSide, [&sum, &received, local] {
                                               sum += local;
                                               ++received;
                                           });
                                       });
    for (int i = 0; i < 100; ++i)
        emit sender.block(QVector<int>(10, i));
    ASSERT_TRUE(processUntil([&] { return received == 100; }));
    QObject::disconnect(connection);  // the connection's lambda is freed here, after the worker ran it
    EXPECT_EQ(sum, 10L * 99 * 100 / 2);

    bool fired = false;
    auto shared = std::make_shared<int>(7);
    QTimer::singleShot(0, worker, [this, shared, &fired] {
        const int seen = *shared;
        QMetaObject::invokeMethod(&mainSide, [&fired, seen] { fired = seen == 7; });
    });
    shared.reset();
    ASSERT_TRUE(processUntil([&] { return fired; }));
}

}  // namespace

#include "CrossThreadHandOverTest.moc"
