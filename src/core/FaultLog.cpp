#include "core/FaultLog.h"

#include <QtDebug>

#include <mutex>

namespace {

// The process's log, guarded so a report from a worker never meets a log being destroyed.
std::mutex g_logMutex;
FaultLog* g_log = nullptr;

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
        if (listed.effectiveKey() == key) {
            ++listed.repeats;
            return false;
        }
    }
    m_faults.push_back(std::move(report));
    ++m_unseen;
    emit faultAdded(int(m_faults.size()) - 1);
    emit changed();
    return true;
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
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (!g_log)
        return;
    // Always queued, also from the log's own thread: a report made while the window handles
    // another one (or holds a lock of its own) is listed once that is done.
    FaultLog* log = g_log;
    QMetaObject::invokeMethod(log, [log, report] { log->add(report); }, Qt::QueuedConnection);
}
