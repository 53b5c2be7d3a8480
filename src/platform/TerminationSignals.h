#pragma once
// SIGTERM, SIGINT and SIGHUP (a desktop logout, kill, Ctrl+C in the terminal) turned into a Qt
// signal on the thread that owns the object, so the program quits the ordered way instead of
// ending at once. The handler only writes the signal's number to a socket pair; the event loop
// reads it and emits received(). One object at a time; it restores the previous handlers when it
// goes. GUI thread.

#include <QObject>

#include <array>
#include <csignal>

class QSocketNotifier;

class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    /// SIGTERM, SIGINT, SIGHUP.
    static constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};
    /// False when the handlers could not be installed (the signals then end the process as before).
    bool isActive() const { return m_notifier != nullptr; }

    /// Ends the process by `signalNumber` as if no handler had caught it (the default action
    /// restored, the signal unblocked and raised), so that the parent sees the signal, as a shell
    /// loop needs to stop on Ctrl+C. Never returns (exit status 128 + n if the signal would not end
    /// the process). For a program that has cleaned up after catching the signal.
    [[noreturn]] static void endBySignal(int signalNumber);

signals:
    void received(int signalNumber);

private:
    void readSignals();

    int m_fds[2] = {-1, -1};
    QSocketNotifier* m_notifier = nullptr;
    std::array<struct sigaction, kSignals.size()> m_previous{};
};
