// The list of faults the window shows: each fault once, counted while unseen, and reports from
// worker threads handed to the log's thread by value.

#include "core/FaultLog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

FaultReport fault(const QString& key, const QString& subject, const QString& reason)
{
    FaultReport r;
    r.key = key;
    r.subject = subject;
    r.reason = reason;
    return r;
}

bool processEventsUntil(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

}  // namespace

TEST(FaultLog, EachFaultIsListedOnceAndRepeatsAreCounted)
{
    FaultLog log;
    QSignalSpy added(&log, &FaultLog::faultAdded);
    struct Case
    {
        FaultReport report;
        bool listed;
    };
    const std::vector<Case> cases = {
        {fault("port:5002", "Command port 5002", "Address in use"), true},
        {fault("port:5002", "Command port 5002", "Address in use"), false},  // the same fault
        {fault("port:5003", "Tracker port 5003", "Address in use"), true},
        {fault("", "Export walk.bvh", "No space left on device"), true},
        {fault("", "Export walk.bvh", "No space left on device"), false},  // same subject and reason
        {fault("", "Export walk.bvh", "Permission denied"), true},          // another reason
    };
    for (const Case& c : cases)
        EXPECT_EQ(log.add(c.report), c.listed) << c.report.subject.toStdString();
    ASSERT_EQ(log.faults().size(), 4u);
    EXPECT_EQ(added.count(), 4);
    EXPECT_EQ(log.unseenCount(), 4);
    EXPECT_EQ(log.faults()[0].repeats, 1);
    EXPECT_TRUE(log.faults()[0].time.isValid());

    log.acknowledge();
    EXPECT_EQ(log.unseenCount(), 0);
    log.add(fault("port:5002", "Command port 5002", "Address in use"));
    EXPECT_EQ(log.unseenCount(), 0);  // a repeat is not news
    log.add(fault("vmc:1", "VMC target", "Connection refused"));
    EXPECT_EQ(log.unseenCount(), 1);
}

// Reports from several threads at once reach the log in its own thread, by value, each key once.
TEST(FaultLog, ReportsFromWorkerThreadsArriveQueuedInTheLogsThread)
{
    FaultLog log;
    EXPECT_EQ(FaultLog::instance(), &log);
    std::vector<Qt::HANDLE> addedIn;
    QObject::connect(&log, &FaultLog::faultAdded, &log, [&addedIn](int) { addedIn.push_back(QThread::currentThreadId()); });

    constexpr int kThreads = 4;
    constexpr int kReports = 50;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([t] {
            for (int i = 0; i < kReports; ++i) {
                // Every thread reports the same five faults, ten times each.
                QString reason = QStringLiteral("reason %1").arg(i % 5);
                reportFault(fault(QStringLiteral("k%1").arg(i % 5), QStringLiteral("thread %1").arg(t), reason));
            }
        });
    }
    for (std::thread& w : workers)
        w.join();
    EXPECT_TRUE(log.faults().empty());  // nothing arrives before the log's thread runs its events
    EXPECT_TRUE(processEventsUntil([&log] {
        int repeats = 0;
        for (const FaultReport& f : log.faults())
            repeats += f.repeats + 1;
        return repeats == kThreads * kReports;
    }));
    ASSERT_EQ(log.faults().size(), 5u);
    for (Qt::HANDLE h : addedIn)
        EXPECT_EQ(h, QThread::currentThreadId());
}

// Without a log a report goes to the debug output only; a log destroyed with reports still queued
// drops them.
TEST(FaultLog, ReportsWithoutALogOrToADestroyedLogAreDropped)
{
    reportFault(fault("x", "nobody listens", "none"));
    QCoreApplication::processEvents();
    {
        auto log = std::make_unique<FaultLog>();
        reportFault(fault("y", "queued", "then the log goes"));
        log.reset();
    }
    EXPECT_EQ(FaultLog::instance(), nullptr);
    QCoreApplication::processEvents();  // nothing left to deliver to
    FaultLog fresh;
    QCoreApplication::processEvents();
    EXPECT_TRUE(fresh.faults().empty());
}

// A fault that ended is marked so; when it happens again it is current again, counted, and news
// (the indicator lights again); Clear forgets the list.
TEST(FaultLog, AnEndedFaultThatHappensAgainIsNewsAgain)
{
    FaultLog log;
    QSignalSpy changed(&log, &FaultLog::changed);
    log.add(fault("silent:7", "Suit 7 stopped sending", "no frame for 3 s"));
    log.add(fault("port:command:5002", "Command port 5002", "Address in use"));
    log.acknowledge();
    EXPECT_EQ(log.end(QStringLiteral("silent:7")), 1);
    EXPECT_TRUE(log.faults()[0].ended);
    EXPECT_TRUE(log.faults()[0].endedTime.isValid());
    EXPECT_FALSE(log.faults()[1].ended);
    EXPECT_EQ(log.end(QStringLiteral("silent:7")), 0);  // ended already
    EXPECT_EQ(log.unseenCount(), 0);
    // The suit goes silent a second time.
    EXPECT_FALSE(log.add(fault("silent:7", "Suit 7 stopped sending", "no frame for 3 s")));
    EXPECT_FALSE(log.faults()[0].ended);
    EXPECT_EQ(log.faults()[0].repeats, 1);
    EXPECT_EQ(log.unseenCount(), 1);
    // A prefix ends every fault under it.
    log.add(fault("port:command:5003", "Command port 5003", "Address in use"));
    EXPECT_EQ(log.end(QStringLiteral("port:command:")), 2);
    const int before = changed.count();
    log.clear();
    EXPECT_TRUE(log.faults().empty());
    EXPECT_EQ(log.unseenCount(), 0);
    EXPECT_GT(changed.count(), before);
}

// Reports of an end from any thread arrive queued like the faults.
TEST(FaultLog, EndsReportedFromAWorkerArriveQueued)
{
    FaultLog log;
    reportFault(fault("send:10.0.0.5:39539", "VMC target", "Network unreachable"));
    std::thread worker([] { reportFaultEnded(QStringLiteral("send:10.0.0.5:39539")); });
    worker.join();
    ASSERT_TRUE(processEventsUntil([&log] { return !log.faults().empty() && log.faults()[0].ended; }));
}
