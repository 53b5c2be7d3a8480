/*
 * Keeps a second copy of the program from running by holding an exclusive flock() on a file for
 * the life of the object. The constructor only works out the path, in the given folder or the one
 * runtimeFolder() picks, and stores any refusal. acquire() then opens and locks the file or
 * reports that refusal, and the open descriptor is what holds the lock.
 */
#include "platform/SingleInstanceLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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
    // The prefix keeps the name from being empty or hidden: ".a" becomes "kino.a".
    if (out.isEmpty() || out.startsWith('.'))
        out.prepend("kino");
    return out;
}
}  // namespace

QString SingleInstanceLock::fallbackRuntimeFolder()
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("kinovara-%1").arg(::getuid()));
}

QString SingleInstanceLock::privateFolderFault(const QString& path, const struct stat& found, uid_t uid)
{
    const QString refused = QStringLiteral("%1 is %2; it may have been made by another user and is not used. Remove "
                                           "it, or set XDG_RUNTIME_DIR to a folder of your own");
    // Tested before the folder check, which a link found by lstat() would also fail, so that the
    // message names the link.
    if (S_ISLNK(found.st_mode))
        return refused.arg(path, QStringLiteral("a symbolic link, not a folder"));
    if (!S_ISDIR(found.st_mode))
        return refused.arg(path, QStringLiteral("not a folder"));
    if (found.st_uid != uid)
        return refused.arg(path, QStringLiteral("owned by user id %1, not by you (%2)").arg(found.st_uid).arg(uid));
    // The mask takes in the set-id and sticky bits too, so mode 01700 is refused as well as 0755.
    if ((found.st_mode & 07777) != 0700)
        return refused.arg(path, QStringLiteral("open to others (mode %1, not 0700)")
                                     .arg(uint(found.st_mode & 07777), 4, 8, QLatin1Char('0')));
    return QString();
}

QString SingleInstanceLock::runtimeFolder(QString* error)
{
    const QString session = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (!session.isEmpty() && QFileInfo(session).isDir())
        return session;
    const QString dir = fallbackRuntimeFolder();
    const QByteArray path = QFile::encodeName(dir);
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return QString();
    };
    if (::mkdir(path.constData(), 0700) == 0) {
        // The mask may have taken bits away; nobody else could have entered it meanwhile.
        if (::chmod(path.constData(), 0700) != 0)
            return fail(QStringLiteral("%1: %2").arg(dir, QString::fromLocal8Bit(std::strerror(errno))));
    } else if (errno != EEXIST) {
        // EEXIST is no failure here: a folder that already exists goes on to the checks below.
        return fail(QStringLiteral("%1 cannot be made: %2").arg(dir, QString::fromLocal8Bit(std::strerror(errno))));
    }
    struct stat found = {};
    // lstat() describes a link itself, where stat() would describe the folder it points to and
    // hide the link.
    if (::lstat(path.constData(), &found) != 0)
        return fail(QStringLiteral("%1: %2").arg(dir, QString::fromLocal8Bit(std::strerror(errno))));
    const QString fault = privateFolderFault(dir, found, ::getuid());
    if (!fault.isEmpty())
        return fail(fault);
    return dir;
}

SingleInstanceLock::SingleInstanceLock(const QString& name, const QString& folder)
{
    const QString dir = folder.isEmpty() ? runtimeFolder(&m_folderFault) : folder;
    if (!dir.isEmpty())
        m_path = QDir(dir).filePath(safeFileName(name) + ".lock");
}

// The explicit unlock frees the lock even when a forked child still shares the descriptor.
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
    // A second open would get a lock of its own that conflicts with the one already held, even
    // within this process.
    if (m_fd >= 0)
        return Result::Acquired;
    if (m_path.isEmpty()) {
        if (reason)
            *reason = m_folderFault;
        return Result::Unavailable;
    }
    const QByteArray path = QFile::encodeName(m_path);
    // O_CLOEXEC keeps programs started from here from inheriting the descriptor and holding the
    // lock after this process ends.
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
        // Saved first because close() may change errno.
        const int error = errno;
        ::close(fd);
        // The reason stays untouched here; the result alone says it.
        if (error == EWOULDBLOCK)
            return Result::HeldElsewhere;
        if (reason)
            *reason = QString::fromLocal8Bit(std::strerror(error));
        return Result::Unavailable;
    }
    m_fd = fd;
    return Result::Acquired;
}
