#pragma once
// Collects the program's log lines (every qDebug/qWarning/... message) while alive; one capture
// at a time. Lines may come from any thread.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>

class LogCapture
{
public:
    LogCapture()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    /// How many lines contain `text`.
    int count(const QString& text) const
    {
        int n = 0;
        for (const QString& l : lines())
            if (l.contains(text))
                ++n;
        return n;
    }
    bool contains(const QString& text) const { return count(text) > 0; }

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (LogCapture* c = s_current) {
            std::lock_guard<std::mutex> lock(c->m_mutex);
            c->m_lines << message;
        }
    }
    inline static LogCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable std::mutex m_mutex;
    QStringList m_lines;
};
