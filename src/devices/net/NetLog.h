#pragma once
// The network log: the last lines of the capture and card-monitor threads in a bounded ring, a
// signal per line for the glove dock's log page, and a writer that puts chosen lines into the
// run log. Levels: 0 normal, 1 information, 2 error.
//
// Thread rule: append and lines from any thread (one mutex); lineAdded is emitted on the
// appending thread and reaches GUI receivers queued. setRunLogWriter on the GUI thread while no
// other thread appends (at start-up and before the run log goes).

#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <mutex>

class NetLog : public QObject
{
    Q_OBJECT
public:
    static constexpr int Capacity = 512;

    explicit NetLog(QObject* parent = nullptr);

    // One line to the ring, the debug stream and lineAdded; toRunLog: also to the run log writer.
    void append(int level, const QString& text, bool toRunLog = false);
    QStringList lines() const;
    int droppedLines() const;

    using RunLogWriter = std::function<void(const QString&)>;
    void setRunLogWriter(RunLogWriter writer);

signals:
    void lineAdded(QString text, int level);

private:
    mutable std::mutex m_mutex;
    std::deque<QString> m_lines;
    int m_dropped = 0;
    RunLogWriter m_runLog;
};

// The log of the running program's network services.
NetLog& netLog();
