#include "core/DebugOutputLog.h"

#include "core/GlobalContext.h"
#include "core/PlatformUtils.h"
#include "core/tables/ResourcePaths.h"
#include "core/tables/RunFolders.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens without waiting (a FIFO or a device of that name would block the start) and keeps only a
// regular file: anything else is closed again, -1.
int openRegular(const QByteArray& path, int flags)
{
    const int fd = ::open(path.constData(), flags | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

int openForAppending(const QByteArray& path)
{
    return openRegular(path, O_WRONLY | O_CREAT | O_APPEND);
}

// Whether something other than a regular file holds the name (a FIFO, a device, a folder).
bool notRegular(const QByteArray& path)
{
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && !S_ISREG(info.st_mode);
}

// Whether a running copy of the program holds the log at `path` (it keeps a shared lock on it).
bool heldByAnotherCopy(const QByteArray& path)
{
    const int fd = openRegular(path, O_RDONLY);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

}  // namespace

DebugOutputLog::DebugOutputLog(QObject* parent) : QObject(parent)
{
    open(runfolders::logFolder(TakeFolder()));
}

DebugOutputLog::DebugOutputLog(const QString& folder, QObject* parent) : QObject(parent)
{
    open(folder);
}

QString DebugOutputLog::earlierRunPath(const QString& folder, int run)
{
    return pathInFolder(folder, QStringLiteral("run.%1.log").arg(run));
}

void DebugOutputLog::open(const QString& folder)
{
    m_path = pathInFolder(folder, "run.log");
    const QByteArray path = QFile::encodeName(m_path);
    if (notRegular(path)) {
        // Not ours to move or write into: the run goes without a log.
        qWarning("Run log: \"%s\" is not a regular file; no run log is written", path.constData());
        return;
    }
    m_shared = heldByAnotherCopy(path);
    if (!m_shared && QFile::exists(m_path)) {
        // The earlier runs move up one place; the oldest goes.
        QFile::remove(earlierRunPath(folder, KeptRuns));
        for (int run = KeptRuns - 1; run >= 1; --run)
            QFile::rename(earlierRunPath(folder, run), earlierRunPath(folder, run + 1));
        QFile::rename(m_path, earlierRunPath(folder, 1));
    }
    m_fd = openForAppending(path);
    if (m_fd < 0)
        return;
    // Held while the program runs: a later copy sees it and leaves the file in place.
    ::flock(m_fd, LOCK_SH | LOCK_NB);
    appendLine(QStringLiteral("run started %1 (process %2)%3")
                   .arg(QDateTime::currentDateTime().toString(Qt::ISODate))
                   .arg(::getpid())
                   .arg(m_shared ? QStringLiteral(", beside another running copy") : QString()));
}

void DebugOutputLog::reopenIfGone()
{
    // The file (or its folder: the take folder when run beside the program) was deleted while the
    // program ran: the lines from now on go into a new file of that name, once its folder is
    // there again. Until then they go into the deleted one, as before.
    // The same when it was moved away (its folder renamed): the lines go on at its own path, where
    // the take folder is, once a folder is there again; the moved file says where they went.
    struct stat held {};
    if (::fstat(m_fd, &held) != 0)
        return;
    const QByteArray path = QFile::encodeName(m_path);
    struct stat named {};
    const bool moved = held.st_nlink != 0 && (::stat(path.constData(), &named) != 0 || named.st_dev != held.st_dev ||
                                              named.st_ino != held.st_ino);
    if (held.st_nlink != 0 && !moved)
        return;
    const int fd = openForAppending(path);
    if (fd < 0)
        return;
    if (moved)
        writeWhole(QStringLiteral("run log moved away while the program ran (its folder renamed?): continued in %1")
                       .arg(m_path));
    ::close(m_fd);
    m_fd = fd;
    ::flock(m_fd, LOCK_SH | LOCK_NB);
    writeWhole(moved ? QStringLiteral("run log made again: the file was moved away while the program ran (process %1)")
                           .arg(::getpid())
                     : QStringLiteral("run log made again: the file was deleted while the program ran (process %1)")
                           .arg(::getpid()));
}

void DebugOutputLog::writeWhole(const QString& line)
{
    // One write per line: with O_APPEND, lines of two writers never overlap.
    const QByteArray bytes = line.toUtf8() + '\n';
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        left -= n;
    }
}

void DebugOutputLog::appendLine(const QString& line)
{
    std::lock_guard<std::mutex> lock(m_writeMutex);
    if (m_fd < 0)
        return;
    reopenIfGone();
    writeWhole(line);
}

DebugOutputLog::~DebugOutputLog()
{
    std::lock_guard<std::mutex> lock(m_writeMutex);
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void writeRunLogLine(const QString& text)
{
    qWarning().noquote() << text;
    if (GlobalContext* context = GlobalContext::existingInstance())
        if (DebugOutputLog* log = context->getDebugOutputLog())
            log->appendLine(text);
}
