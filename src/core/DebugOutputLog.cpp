#include "core/DebugOutputLog.h"

#include "core/GlobalContext.h"
#include "core/PlatformUtils.h"
#include "core/tables/ResourcePaths.h"
#include "core/tables/RunFolders.h"

#include <QDebug>
#include <QFile>
#include <mutex>

DebugOutputLog::DebugOutputLog(QObject* parent) : QObject(parent)
{
    open(runfolders::logFolder(TakeFolder()));
}

DebugOutputLog::DebugOutputLog(const QString& folder, QObject* parent) : QObject(parent)
{
    open(folder);
}

void DebugOutputLog::open(const QString& folder)
{
    m_path = pathInFolder(folder, "run.log");
    m_file = new QFile(m_path);
    // Write-only text mode creates the file or empties an earlier one.
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate)) {
        delete m_file;
        m_file = nullptr;
    }
}

void DebugOutputLog::appendLine(const QString& line)
{
    std::lock_guard<std::mutex> lock(m_writeMutex);
    if (!m_file)
        return;
    m_file->write(line.toUtf8());
    m_file->write("\n");
    m_file->flush();
}

DebugOutputLog::~DebugOutputLog()
{
    std::lock_guard<std::mutex> lock(m_writeMutex);
    if (m_file) {
        m_file->close();
        delete m_file;
        m_file = nullptr;
    }
}

void writeRunLogLine(const QString& text)
{
    qWarning().noquote() << text;
    if (GlobalContext* context = GlobalContext::existingInstance())
        if (DebugOutputLog* log = context->getDebugOutputLog())
            log->appendLine(text);
}
