#include "platform/SingleInstanceLock.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
// Lock file names keep only harmless characters of the instance name.
QString safeFileName(const QString& name)
{
    QString out;
    for (QChar c : name) {
        if (c.isLetterOrNumber() || c == '-' || c == '_' || c == '{' || c == '}' || c == '.')
            out.append(c);
        else
            out.append('_');
    }
    if (out.isEmpty() || out.startsWith('.'))
        out.prepend("kino");
    return out;
}
}  // namespace

QString SingleInstanceLock::runtimeFolder()
{
    QString dir = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (dir.isEmpty() || !QDir(dir).exists())
        dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty() || !QDir(dir).exists())
        dir = QDir::tempPath();
    return dir;
}

SingleInstanceLock::SingleInstanceLock(const QString& name, const QString& folder)
{
    const QString dir = folder.isEmpty() ? runtimeFolder() : folder;
    // The shared temporary folder (no runtime folder of the user's own): one lock for each user, so
    // that one user's copy neither stops nor is stopped by another's.
    const QString user = QDir(dir) == QDir(QDir::tempPath()) ? QStringLiteral("-%1").arg(::getuid()) : QString();
    m_path = QDir(dir).filePath(safeFileName(name) + user + ".lock");
}

SingleInstanceLock::~SingleInstanceLock()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
}

SingleInstanceLock::Result SingleInstanceLock::acquire(QString* reason)
{
    if (m_fd >= 0)
        return Result::Acquired;
    const QByteArray path = QFile::encodeName(m_path);
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (reason)
            *reason = QString::fromLocal8Bit(std::strerror(errno));
        return Result::Unavailable;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Result::HeldElsewhere;
        if (reason)
            *reason = QString::fromLocal8Bit(std::strerror(error));
        return Result::Unavailable;
    }
    m_fd = fd;
    return Result::Acquired;
}
