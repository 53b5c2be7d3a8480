#include "platform/TerminationSignals.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Each signal that ends a session reaches the event loop as received(), not as the end of the
// process; the handlers in place before are back once the object goes.
TEST(TerminationSignals, EachSignalReachesTheEventLoopAndTheOldHandlersComeBack)
{
    for (int sig : TerminationSignals::kSignals) {
        SCOPED_TRACE(sig);
        struct sigaction before {};
        ASSERT_EQ(::sigaction(sig, nullptr, &before), 0);
        {
            TerminationSignals termination;
            ASSERT_TRUE(termination.isActive());
            QList<int> got;
            QObject::connect(&termination, &TerminationSignals::received, [&got](int s) { got << s; });
            ASSERT_EQ(::raise(sig), 0);
            ASSERT_EQ(::raise(sig), 0);
            QElapsedTimer t;
            t.start();
            while (got.size() < 2 && t.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            EXPECT_EQ(got, (QList<int>{sig, sig}));
        }
        struct sigaction after {};
        ASSERT_EQ(::sigaction(sig, nullptr, &after), 0);
        EXPECT_EQ(after.sa_handler, before.sa_handler);
    }
}

TEST(TerminationSignals, OnlyOneObjectHandlesThem)
{
    TerminationSignals first;
    TerminationSignals second;
    EXPECT_TRUE(first.isActive());
    EXPECT_FALSE(second.isActive());
}

}  // namespace

namespace {

// A program that caught a signal and cleaned up ends by that signal, even with a handler of its
// own in place: its parent (a shell loop) sees the signal, not an exit status.
TEST(TerminationSignals, EndBySignalEndsTheProcessByTheSignal)
{
    for (int signalNumber : {SIGINT, SIGTERM}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            ::sigaction(signalNumber, &ignore, nullptr);
            TerminationSignals::endBySignal(signalNumber);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status)) << signalNumber;
        EXPECT_EQ(WTERMSIG(status), signalNumber);
    }
}

}  // namespace
