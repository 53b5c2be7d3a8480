#pragma once

#include <mutex>
#include <QObject>
#include <QString>

class QFile;

// The run log "run.log" in the take folder: created (or emptied) at start and held open while the
// program runs. Problems the user should be able to look up later are written into it, one line
// each (appendLine, or writeRunLogLine through the context). A folder that is missing or not
// writable leaves the file closed, silently. Construction and destruction on the GUI thread;
// appendLine from any thread while the log lives (the network intake writes its counters into it).
class DebugOutputLog : public QObject
{
    Q_OBJECT
public:
    // In the take folder TakeFolder.
    explicit DebugOutputLog(QObject* parent = nullptr);
    // In the given folder.
    DebugOutputLog(const QString& folder, QObject* parent);
    ~DebugOutputLog() override;

    QString path() const { return m_path; }
    bool isOpen() const { return m_file != nullptr; }
    // Appends one line (a newline is added) and flushes it; nothing when the file is closed.
    void appendLine(const QString& line);

private:
    void open(const QString& folder);

    QString m_path;
    QFile* m_file = nullptr;
    std::mutex m_writeMutex;
};

// Writes one line into the run log registered in the application context (GUI thread) and to the
// debug output; without a context or a run log only to the debug output.
void writeRunLogLine(const QString& text);
