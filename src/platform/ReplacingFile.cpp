#include "platform/ReplacingFile.h"

#include <QCoreApplication>
#include <QString>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The temporary files of the process being written. Creating, renaming and deleting one happen
// under the mutex, so abandonAll never races a rename.
struct Registry
{
    std::mutex mutex;
    std::map<const ReplacingFile*, std::pair<std::string, std::string>> temporaries;   // writer -> temporary, target
    bool abandoned = false;
};

ReplacingFile::Closer& closer()
{
    static ReplacingFile::Closer c = std::fclose;
    return c;
}

Registry& registry()
{
    static Registry r;
    return r;
}

QString reasonOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

std::string openFailure(const std::string& target, const QString& why)
{
    return QCoreApplication::translate("ExportWriter", "无法打开“%1”进行写入：%2")
        .arg(QString::fromStdString(target), why)
        .toStdString();
}

std::string interrupted(const std::string& target)
{
    return QCoreApplication::translate("ExportWriter", "程序被中断，未写入“%1”")
        .arg(QString::fromStdString(target))
        .toStdString();
}

// Opens, locks and empties `temp`; -1 with `error` (EWOULDBLOCK: another writer holds it). A
// descriptor that lost its name between the open and the lock (its writer renamed or deleted it)
// is dropped and the name opened again.
int claimTemporary(const std::string& temp, int& error)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        // O_NONBLOCK: a FIFO of the name must not hang the open. O_NOFOLLOW: never a link's target.
        const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
        if (fd < 0) {
            error = errno;
            return -1;
        }
        struct stat held {}, named {};
        // A file system that keeps no locks (ENOLCK, EOPNOTSUPP...) is written unlocked.
        if ((::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) || ::fstat(fd, &held) != 0) {
            error = errno;
            ::close(fd);
            return -1;
        }
        if (!S_ISREG(held.st_mode)) {
            ::close(fd);
            error = EEXIST;
            return -1;
        }
        if (::stat(temp.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            if (::ftruncate(fd, 0) != 0 || ::fcntl(fd, F_SETFL, 0) != 0) {
                error = errno;
                ::close(fd);
                return -1;
            }
            return fd;
        }
        ::close(fd);
    }
    error = EWOULDBLOCK;
    return -1;
}

}  // namespace

bool ReplacingFile::create(const std::string& target)
{
    discard();
    m_target = target;
    m_failed = false;
    m_failure = 0;
    m_error.clear();
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.abandoned) {
        m_error = interrupted(target);
        return false;
    }
    const std::string temp = temporaryNameOf(target);
    int error = 0;
    const int fd = claimTemporary(temp, error);
    if (fd < 0) {
        // The temporary file is named: that is what could not be made.
        m_error = error == EWOULDBLOCK
                      ? openFailure(temp, QCoreApplication::translate("ExportWriter", "另一个导出正在写入这个文件"))
                      : openFailure(temp, reasonOf(error));
        return false;
    }
    m_file = ::fdopen(fd, "wb");
    if (!m_file) {
        m_error = openFailure(target, reasonOf(errno));
        ::unlink(temp.c_str());
        ::close(fd);
        return false;
    }
    m_temp = temp;
    r.temporaries[this] = {temp, target};
    return true;
}

int ReplacingFile::descriptor() const
{
    return m_file ? ::fileno(m_file) : -1;
}

void ReplacingFile::keepFailure(int error)
{
    if (!m_failed)
        m_failure = error;
    m_failed = true;
}

void ReplacingFile::write(const void* data, size_t size)
{
    if (!m_file || size == 0)
        return;
    if (std::fwrite(data, 1, size, m_file) != size)
        keepFailure(errno);
}

void ReplacingFile::seek(long offset)
{
    if (m_file && std::fseek(m_file, offset, SEEK_SET) != 0)
        keepFailure(errno);
}

bool ReplacingFile::flushForCommit()
{
    // The data reaches the disk before the name: a crash right after the rename leaves the whole
    // new file or the old one, never an empty one under the target's name.
    if (std::fflush(m_file) != 0)
        keepFailure(errno);
    else if (std::ferror(m_file))
        keepFailure(0);
    else if (::fsync(::fileno(m_file)) != 0 && errno != EINVAL && errno != EROFS)
        keepFailure(errno);
    if (!m_failed)
        return true;
    const QString file = QString::fromStdString(m_target);
    m_error = (m_failure != 0 ? QCoreApplication::translate("ExportWriter", "写入“%1”失败：%2").arg(file, reasonOf(m_failure))
                              : QCoreApplication::translate("ExportWriter", "写入“%1”失败").arg(file))
                  .toStdString();
    return false;
}

void ReplacingFile::closeFile(bool published)
{
    // Closing releases the lock: only once the name is renamed or deleted. A published file was
    // flushed and synced before its rename, so a failing close loses nothing of it: it is kept.
    if (m_file && closer()(m_file) != 0 && published)
        qWarning("ReplacingFile: closing %s failed (%s); the file was synced before it was renamed and is kept",
                 m_target.c_str(), std::strerror(errno));
    m_file = nullptr;
    m_temp.clear();
}

void ReplacingFile::setCloser(Closer close)
{
    closer() = close ? close : std::fclose;
}

void ReplacingFile::syncFolderOf(const std::string& target)
{
    const std::string::size_type slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash == 0 ? 1 : slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);  // best effort: some file systems refuse it on folders
    ::close(fd);
}

bool ReplacingFile::commitAll(std::initializer_list<ReplacingFile*> files)
{
    std::string firstError;
    for (ReplacingFile* f : files)
        if (f->m_file && !f->flushForCommit() && firstError.empty())
            firstError = f->m_error;
    Registry& r = registry();
    // Several files replace their targets together: each earlier target is kept under a second
    // name (a hard link) until every rename succeeded, so that a failed rename can put back the
    // files renamed before it. A single file needs none: its rename replaces the target or not.
    const bool together = files.size() > 1;
    std::vector<std::string> previous;  // per file: the kept earlier target, empty when none
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        for (ReplacingFile* f : files) {
            previous.emplace_back();
            if (!f->m_file)
                continue;
            if (firstError.empty() && r.abandoned)
                firstError = interrupted(f->m_target);
            if (firstError.empty() && together) {
                const std::string kept = f->m_temp + ".previous";
                ::unlink(kept.c_str());
                if (::link(f->m_target.c_str(), kept.c_str()) == 0)
                    previous.back() = kept;
            }
            if (firstError.empty() && std::rename(f->m_temp.c_str(), f->m_target.c_str()) != 0) {
                f->keepFailure(errno);
                firstError = QCoreApplication::translate("ExportWriter", "无法替换“%1”：%2")
                                 .arg(QString::fromStdString(f->m_target), reasonOf(f->m_failure))
                                 .toStdString();
                // The files renamed before this one go back to what they were (removed when they
                // are new): none stands without the others, and no earlier file is lost.
                std::size_t i = 0;
                for (ReplacingFile* done : files) {
                    if (done == f)
                        break;
                    if (done->m_file) {
                        if (!previous[i].empty())
                            std::rename(previous[i].c_str(), done->m_target.c_str());
                        else
                            ::unlink(done->m_target.c_str());
                        previous[i].clear();
                    }
                    ++i;
                }
            }
            if (!firstError.empty() && !r.abandoned)
                ::unlink(f->m_temp.c_str());
            r.temporaries.erase(f);
        }
        for (const std::string& kept : previous)
            if (!kept.empty())
                ::unlink(kept.c_str());
    }
    if (firstError.empty())
        for (ReplacingFile* f : files)
            if (f->m_file)
                syncFolderOf(f->m_target);  // the new names reach the disk too
    for (ReplacingFile* f : files) {
        f->closeFile(firstError.empty());
        if (firstError.empty() && !f->m_error.empty())
            firstError = f->m_error;
    }
    if (!firstError.empty())
        for (ReplacingFile* f : files)
            f->m_error = firstError;
    return firstError.empty();
}

void ReplacingFile::discard()
{
    if (m_file) {
        Registry& r = registry();
        {
            std::lock_guard<std::mutex> lock(r.mutex);
            if (!r.abandoned)   // else deleted already, and the name may be another writer's by now
                ::unlink(m_temp.c_str());
            r.temporaries.erase(this);
        }
        std::fclose(m_file);
        m_file = nullptr;
    }
    m_temp.clear();
}

std::vector<std::string> ReplacingFile::abandonAll()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.abandoned = true;
    std::vector<std::string> targets;
    for (const auto& entry : r.temporaries) {
        ::unlink(entry.second.first.c_str());
        targets.push_back(entry.second.second);
    }
    return targets;
}
