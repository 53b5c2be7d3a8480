/*
 * Stamps a line, stores it in the ring under the mutex, then hands it on with the mutex released.
 */
#include "devices/net/NetLog.h"

#include <QDebug>
#include <QTime>

NetLog::NetLog(QObject* parent) : QObject(parent) {}

void NetLog::append(int level, const QString& text, bool toRunLog)
{
    const QString line = QStringLiteral("[%1] %2").arg(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")), text);
    // Copied under the lock and called after it, so a writer that itself calls append() or lines()
    // does not block on this non-recursive mutex.
    RunLogWriter writer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_lines.size() >= static_cast<std::size_t>(Capacity)) {
            m_lines.pop_front();
            ++m_dropped;
        }
        m_lines.push_back(line);
        if (toRunLog)
            writer = m_runLog;
    }
    if (level >= 2)
        qWarning().noquote() << "net:" << text;
    else
        qInfo().noquote() << "net:" << text;
    if (writer)
        writer(line);
    // Receivers get the bare text; the time stamp is only in the ring and in the run log line.
    emit lineAdded(text, level);
}

QStringList NetLog::lines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return QStringList(m_lines.begin(), m_lines.end());
}

int NetLog::droppedLines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dropped;
}

void NetLog::setRunLogWriter(RunLogWriter writer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_runLog = std::move(writer);
}

NetLog& netLog()
{
    static NetLog log;
    return log;
}
