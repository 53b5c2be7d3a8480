#include "core/FaultLog.h"

#include "core/DebugOutputLog.h"
#include "core/GlobalContext.h"

#include <QtDebug>

#include <mutex>

namespace {

// The process's log, guarded so a report from a worker never meets a log being destroyed.
std::mutex g_logMutex;
FaultLog* g_log = nullptr;

// The run log of the application context, when there is one (the log's thread).
void writeToRunLog(const QString& line)
{
    if (GlobalContext* context = GlobalContext::existingInstance())
        if (DebugOutputLog* log = context->getDebugOutputLog())
            log->appendLine(line);
}

QString logLine(const FaultReport& fault)
{
    QString line = QStringLiteral("%1 fault: %2: %3").arg(fault.time.toString(Qt::ISODate), fault.subject, fault.reason);
    if (!fault.stillWorks.isEmpty())
        line += QStringLiteral(" | ") + fault.stillWorks;
    if (!fault.action.isEmpty())
        line += QStringLiteral(" | ") + fault.action;
    return line;
}

// Hands `call` to the log's thread, queued (also from that thread: a report made while the window
// handles another one, or holds a lock of its own, is taken once that is done).
template <typename Call>
void queueToLog(Call call)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (!g_log)
        return;
    FaultLog* log = g_log;
    QMetaObject::invokeMethod(log, [log, call] { call(log); }, Qt::QueuedConnection);
}

}  // namespace

FaultLog::FaultLog(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<FaultReport>("FaultReport");
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_log = this;
}

FaultLog::~FaultLog()
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (g_log == this)
        g_log = nullptr;
}

FaultLog* FaultLog::instance()
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    return g_log;
}

bool FaultLog::add(FaultReport report)
{
    if (!report.time.isValid())
        report.time = QDateTime::currentDateTime();
    const QString key = report.effectiveKey();
    for (FaultReport& listed : m_faults) {
        if (listed.effectiveKey() != key)
            continue;
        ++listed.repeats;
        writeToRunLog(QStringLiteral("%1 fault again (%2 times in all): %3: %4")
                          .arg(report.time.toString(Qt::ISODate))
                          .arg(listed.repeats + 1)
                          .arg(listed.subject, report.reason));
        if (!listed.ended) {
            emit repeated(int(&listed - m_faults.data()));
            return false;
        }
        // It had ended and happens again: current again, and news.
        listed.ended = false;
        listed.endedTime = QDateTime();
        listed.time = report.time;
        listed.reason = report.reason;
        ++m_unseen;
        emit changed();
        return false;
    }
    writeToRunLog(logLine(report));
    m_faults.push_back(std::move(report));
    ++m_unseen;
    emit faultAdded(int(m_faults.size()) - 1);
    emit changed();
    return true;
}

int FaultLog::end(const QString& keyPrefix)
{
    int marked = 0;
    const QDateTime now = QDateTime::currentDateTime();
    for (FaultReport& listed : m_faults) {
        if (listed.ended || !listed.effectiveKey().startsWith(keyPrefix))
            continue;
        listed.ended = true;
        listed.endedTime = now;
        writeToRunLog(QStringLiteral("%1 fault ended: %2").arg(now.toString(Qt::ISODate), listed.subject));
        ++marked;
    }
    if (marked > 0)
        emit changed();
    return marked;
}

void FaultLog::clear()
{
    if (m_faults.empty() && m_unseen == 0)
        return;
    m_faults.clear();
    m_unseen = 0;
    emit changed();
}

void FaultLog::acknowledge()
{
    if (m_unseen == 0)
        return;
    m_unseen = 0;
    emit changed();
}

void reportFault(FaultReport report)
{
    if (!report.time.isValid())
        report.time = QDateTime::currentDateTime();
    qWarning("Fault: %s: %s", qUtf8Printable(report.subject), qUtf8Printable(report.reason));
    queueToLog([report](FaultLog* log) { log->add(report); });
}

void reportFaultEnded(const QString& keyPrefix)
{
    queueToLog([keyPrefix](FaultLog* log) { log->end(keyPrefix); });
}
