/*
 * Runs a list of named steps in order, a single time. A name joins m_done once its step has
 * returned, while waitForThread collects timeouts in m_stalled, and that list alone decides what
 * run returns.
 */
#include "shell/QuitSequence.h"

#include <QThread>

void QuitSequence::add(const QString& name, std::function<void()> step)
{
    m_steps.push_back({name, std::move(step)});
}

void QuitSequence::insertBefore(const QString& before, const QString& name, std::function<void()> step)
{
    auto it = m_steps.begin();
    while (it != m_steps.end() && it->name != before)
        ++it;
    m_steps.insert(it, {name, std::move(step)});
}

bool QuitSequence::run()
{
    if (m_ran)
        return m_stalled.isEmpty();
    // Set before the loop, so a step that calls run again returns at once instead of starting the
    // steps over.
    m_ran = true;
    for (const Step& step : m_steps) {
        log(QStringLiteral("quit: %1").arg(step.name));
        if (step.run)
            step.run();
        m_done << step.name;
    }
    return m_stalled.isEmpty();
}

QStringList QuitSequence::stepNames() const
{
    QStringList names;
    for (const Step& step : m_steps)
        names << step.name;
    return names;
}

bool QuitSequence::waitForThread(QThread& thread, const QString& name, int limitMs)
{
    thread.quit();
    if (thread.wait(static_cast<unsigned long>(limitMs)))
        return true;
    m_stalled << name;
    log(QStringLiteral("quit: %1 did not stop within %2 ms").arg(name).arg(limitMs));
    return false;
}

void QuitSequence::log(const QString& line) const
{
    if (m_logger)
        m_logger(line);
}
