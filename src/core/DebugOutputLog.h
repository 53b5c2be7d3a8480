#pragma once

#include <mutex>
#include <QObject>
#include <QString>

// The run log "run.log" (in the state folder when installed, else in the take folder), held open
// while the program runs. Problems the user should be able to look up later are written into it,
// one line each (appendLine, or writeRunLogLine through the context); every fault of the fault
// list goes there too.
//
// The logs of earlier runs are kept: at start the log of the last run becomes run.1.log, the one
// before run.2.log, up to run.<KeptRuns>.log (the oldest goes). A copy of the program that is still
// writing its run.log holds a lock on it: a second copy started meanwhile then writes into the same
// file without renaming anything. The file is opened for appending and every line is one write, so
// two writers never overwrite each other's lines.
//
// A log file deleted while the program runs (with the take folder it lies in), or moved away (the
// take folder renamed), is made again at its path at the next line, when its folder is there again;
// a moved file ends with a line naming where the log goes on.
//
// A folder that is missing or not writable leaves the file closed, silently. The file is opened
// without waiting and only when it is a regular file: something else of that name (a FIFO, a
// device, a folder) is left alone, said once on the debug output, and the run has no log. Construction and
// destruction on the GUI thread; appendLine from any thread while the log lives (the network
// intake writes its counters into it).
class DebugOutputLog : public QObject
{
    Q_OBJECT
public:
    // The earlier runs' logs kept beside run.log.
    static constexpr int KeptRuns = 4;

    // In runfolders::logFolder of the take folder.
    explicit DebugOutputLog(QObject* parent = nullptr);
    // In the given folder.
    DebugOutputLog(const QString& folder, QObject* parent);
    ~DebugOutputLog() override;

    QString path() const { return m_path; }
    bool isOpen() const { return m_fd >= 0; }
    // Another running copy of the program writes into the same file.
    bool isShared() const { return m_shared; }
    // Appends one line (a newline is added); nothing when the file is closed.
    void appendLine(const QString& line);

    // The name of an earlier run's log in `folder` (1: the last run).
    static QString earlierRunPath(const QString& folder, int run);

private:
    void open(const QString& folder);
    // Under m_writeMutex, with the file open: a new file at the log's path when the open one was
    // deleted or moved away.
    void reopenIfGone();
    void writeWhole(const QString& line);

    QString m_path;
    int m_fd = -1;
    bool m_shared = false;
    std::mutex m_writeMutex;
};

// Writes one line into the run log registered in the application context (GUI thread) and to the
// debug output; without a context or a run log only to the debug output.
void writeRunLogLine(const QString& text);
