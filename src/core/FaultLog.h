#pragma once
// The faults a user must know of while working (a take that cannot be written, a port that cannot
// be bound, a device that stopped sending, a target that cannot be reached, an export that
// failed), gathered in one list the window shows. Each fault is listed once: a report whose key
// is already listed counts as a repeat. A fault can end (the port is bound after all, the suit
// sends again): it stays listed, marked ended; when it happens again it is current again, counted,
// and counts as news (the indicator lights). The user may clear the list. Every fault, repeat and
// end is also written to the run log.
//
// Threads: reportFault() may be called from any thread. The report is handed over by value to
// the thread the log lives in (the GUI thread) through a queued call; everything else (the list,
// the signals, acknowledge) is that thread's alone. Without a log (command-line programs, tests
// of lower folders) a report goes to the debug output only. The log is created and destroyed on
// the GUI thread; a report queued to a log that is destroyed meanwhile is dropped by Qt.

#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <vector>

/// One fault as the user reads it. The texts are already in the window's language.
struct FaultReport
{
    /// What identifies the fault for listing once ("take:<path>", "port:udp:5002"); empty: the
    /// subject and the reason together.
    QString key;
    QDateTime time;     // when it happened; set on reporting when empty
    QString subject;    // what failed ("Take file 20261216_101500_A.RAW", "Command port 5002")
    QString reason;     // in the system's words ("No space left on device")
    QString stillWorks; // what carries on
    QString action;     // what the user can do
    bool blocking = false;  // work cannot go on: the window also says so in a box
    int repeats = 0;        // further reports of the same key (the log counts them)
    bool ended = false;     // it is over (the log marks it)
    QDateTime endedTime;    // when it ended


    QString effectiveKey() const { return key.isEmpty() ? subject + QLatin1Char('\n') + reason : key; }
};
Q_DECLARE_METATYPE(FaultReport)

class FaultLog : public QObject
{
    Q_OBJECT
public:
    /// Becomes the process's log (reportFault() reaches it) until destroyed. GUI thread.
    explicit FaultLog(QObject* parent = nullptr);
    ~FaultLog() override;

    /// The process's log; null when none. Only for the thread it lives in.
    static FaultLog* instance();

    /// Adds a fault (in the log's own thread); a key already listed counts as a repeat (news
    /// again when the fault had ended). True when it was listed as new.
    bool add(FaultReport report);
    /// Marks ended every current fault whose key starts with `keyPrefix`; the number marked.
    int end(const QString& keyPrefix);
    /// Forgets every listed fault (the run log keeps them).
    void clear();
    const std::vector<FaultReport>& faults() const { return m_faults; }
    /// Faults listed since the user last looked.
    int unseenCount() const { return m_unseen; }
    /// The user has seen the list.
    void acknowledge();

signals:
    /// A fault listed for the first time (its index in faults()).
    void faultAdded(int index);
    /// The list or the unseen count changed.
    void changed();
    /// A listed fault that had not ended happened again (its index; its repeats count grew).
    void repeated(int index);

private:
    std::vector<FaultReport> m_faults;
    int m_unseen = 0;
};

/// Hands a fault to the process's log (any thread; by value, queued to the log's thread) and
/// writes it to the debug output.
void reportFault(FaultReport report);
/// The faults whose key starts with `keyPrefix` are over (any thread; queued like reportFault).
void reportFaultEnded(const QString& keyPrefix);
