#pragma once
// The ordered steps of quitting. Each step is named and run once, in the order added; the name is
// logged before the step runs. waitForThread bounds a thread's join: a thread that has not ended
// within the limit is reported, and the caller ends the process without running the destructors
// of what that thread still uses. GUI thread.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QThread;

class QuitSequence
{
public:
    using Logger = std::function<void(const QString& line)>;
    static constexpr int kJoinLimitMs = 2000;

    void setLogger(Logger logger) { m_logger = std::move(logger); }
    void add(const QString& name, std::function<void()> step);
    /// Inserts a step before the step of that name (at the end when there is none).
    void insertBefore(const QString& before, const QString& name, std::function<void()> step);
    /// Runs every step once; false when a thread did not stop in time (see stalled()).
    bool run();
    bool hasRun() const { return m_ran; }
    QStringList stepNames() const;
    /// The steps run so far, in order.
    const QStringList& done() const { return m_done; }
    /// Threads that did not end within the limit.
    const QStringList& stalled() const { return m_stalled; }

    /// Asks the thread's event loop to quit and waits up to the limit; false (and noted) when the
    /// thread still runs.
    bool waitForThread(QThread& thread, const QString& name, int limitMs = kJoinLimitMs);
    void log(const QString& line) const;

private:
    struct Step
    {
        QString name;
        std::function<void()> run;
    };
    std::vector<Step> m_steps;
    Logger m_logger;
    QStringList m_done;
    QStringList m_stalled;
    bool m_ran = false;
};
