/*
 * Encodes a take's frames and appends them to one open file that stays tied to its path. Encoded
 * bytes gather in a pending buffer, which is handed to the system when it grows large or at a
 * flush. Each flush then compares the device and inode at the path with those of the created file
 * and decides whether to go on, follow a moved file, rebuild it in a new folder or fail the take.
 * A failure sticks until the next open, and finishing writes the trailer, then the outage table,
 * then syncs. Writers in one process share a count of remade folders, kept under a mutex.
 */
#include "takes/TakeFileWriter.h"

#include "core/tables/ResourcePaths.h"
#include "actor/KeyFrameRingBuffer.h"
#include "takes/TakeFileFormat.h"

#include "core/FaultLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cerrno>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Bytes gathered before they are handed to the system between two flushes.
constexpr std::size_t kPendingLimitBytes = 64 * 1024;

// Null selects systemWrite. It is atomic because the setter may run on another thread than the
// writers that load it.
std::atomic<TakeWriteCall> g_writeCall{nullptr};

// How often each take folder was made again after it was deleted while recording (any writer of
// this process): a writer whose file is missing from a folder made again since it noted it moves
// its take there too.
std::mutex g_remakeMutex;
// Keyed by absolute folder path. Counts only go up, so a writer detects a remake by comparing the
// count with the one it noted.
std::map<QString, unsigned long long> g_folderRemakes;

// Takes g_remakeMutex itself, so a caller must not hold it: std::mutex is not recursive. A folder
// that was never remade has no entry and counts as 0.
unsigned long long folderRemakes(const QString& folder)
{
    std::lock_guard<std::mutex> lock(g_remakeMutex);
    const auto it = g_folderRemakes.find(folder);
    return it == g_folderRemakes.end() ? 0 : it->second;
}

// Steady clock, so a change of the wall clock neither delays nor hurries the next sync.
double monotonicS()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Makes the folder's entries (a new or renamed file in it) durable; false with errno set.
bool syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // a file system without folder sync
    // close() may change errno, and the callers build their error text from it after this returns.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

long systemWrite(int fd, const void* data, unsigned long size)
{
    return long(::write(fd, data, size));
}

}  // namespace

void setTakeWriteCallForTesting(TakeWriteCall call)
{
    g_writeCall.store(call);
}

TakeFileWriter::~TakeFileWriter()
{
    if (isOpen())
        finish();
}

bool TakeFileWriter::open(const QString& path, const TakeFileHeader& header,
                          const ExportRawBasicConfig* csvConfig, QString* error)
{
    // An open writer ends its earlier take properly before any of that take's state is reset.
    if (isOpen())
        finish();
    m_path = path;
    m_header = header;
    m_headerWritten = false;
    m_failed = false;
    // A time origin set before open() is dropped here, so setTimeOrigin() has to follow open().
    // The same goes for setOutages(), since the header was just replaced.
    m_originSet = false;
    m_lastTime = 0.0;
    m_frames = 0;
    m_error.clear();
    m_reason.clear();
    m_csv.reset();
    m_csvPath.clear();
    m_headerBytes = 0;
    m_bytesKept = 0;
    m_pending.clear();
    m_file.setFileName(path);
    // Read access too: a take whose folder is deleted is copied from the open file (below).
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        m_error = QStringLiteral("Take file \"%1\": cannot be created (%2)").arg(path, m_file.errorString());
        if (error)
            *error = m_error;
        return false;
    }
    // Taken from the open handle rather than the path, so the identity is that of the file created
    // here even if the name changes hands meanwhile.
    struct stat info {};
    if (::fstat(m_file.handle(), &info) == 0) {
        m_device = static_cast<unsigned long long>(info.st_dev);
        m_inode = static_cast<unsigned long long>(info.st_ino);
    }
    noteFolder();
    // The new file and its name reach the disk at the first flush (the recorder's thread).
    m_createdSynced = false;
    m_finishing = false;
    if (csvConfig) {
        m_csv = std::make_unique<TakeCsvWriter>();
        QString csvError;
        m_csvPath = companionFilePath(path, QString::fromStdString(CsvFileSuffix));
        // A CSV failure still returns true but fills the error text, so the caller must judge by
        // the return value and not by whether the text is empty.
        if (!m_csv->open(m_csvPath, *csvConfig, &csvError)) {
            // The take itself is still recorded; the CSV output is an extra.
            m_error = csvError;
            if (error)
                *error = csvError;
            m_csv.reset();
            m_csvPath.clear();
        }
    }
    return true;
}

// The failed state makes later appends, writes and flushes return false at once, and only open()
// clears it. The error names the file and the step, while the reason holds just the cause.
void TakeFileWriter::fail(const QString& why, const QString& reason)
{
    m_failed = true;
    m_error = QStringLiteral("Take file \"%1\": %2").arg(m_path, why);
    m_reason = reason;
}

// True means accepted, not written: below the limit the bytes only wait in memory. With 65,535
// bytes pending nothing is handed over; one more byte triggers the write.
bool TakeFileWriter::writeBytes(const std::vector<uint8_t>& bytes)
{
    if (m_failed)
        return false;
    m_pending.insert(m_pending.end(), bytes.begin(), bytes.end());
    return m_pending.size() < kPendingLimitBytes || writePending();
}

// Loops because the system may take only part of the bytes. If 100,000 are pending and a call
// takes 60,000 before the next one fails, those 60,000 are erased from the buffer and counted in
// m_bytesKept, and the take fails with 40,000 left unwritten.
bool TakeFileWriter::writePending()
{
    // Written with the system call itself, so a failure keeps the system's reason (a short
    // write followed by a failing one would otherwise lose it).
    const TakeWriteCall injected = g_writeCall.load();
    const TakeWriteCall call = injected ? injected : &systemWrite;
    std::size_t done = 0;
    while (done < m_pending.size()) {
        // Cleared so that a call returning -1 without setting errno is not reported with a stale
        // code from earlier.
        errno = 0;
        const long n = call(m_file.handle(), m_pending.data() + done, static_cast<unsigned long>(m_pending.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int code = n < 0 && errno != 0 ? errno : ENOSPC;  // nothing written: no room
            m_pending.erase(m_pending.begin(), m_pending.begin() + long(done));
            const QString reason = qt_error_string(code);
            fail(QStringLiteral("write failed (%1)").arg(reason), reason);
            return false;
        }
        done += std::size_t(n);
        // Counted per call, not at the end, so a partly written buffer is included when
        // discardIfNothingKept() decides.
        m_bytesKept += static_cast<unsigned long long>(n);
    }
    m_pending.clear();
    return true;
}

// Pending bytes go out first because restoreIntoNewFolder() copies from the file and would miss
// whatever is still in memory. A moved file is looked for before a replaced folder, since after a
// folder rename the old folder is missing too and the take would be copied needlessly.
bool TakeFileWriter::flushAndCheck()
{
    if (m_failed || !writePending())
        return false;
    struct stat info {};
    const bool there = ::stat(QFile::encodeName(m_path).constData(), &info) == 0;
    if (!there && followMovedFile())
        return true;
    if (!there && folderReplaced())
        return restoreIntoNewFolder();
    // Reached when the file alone was deleted while its folder stayed, or when another file now
    // has its name.
    if (!there || static_cast<unsigned long long>(info.st_dev) != m_device
        || static_cast<unsigned long long>(info.st_ino) != m_inode) {
        fail(QStringLiteral("the file was removed or replaced while recording"),
             QCoreApplication::translate("TakeFileWriter", "录制时文件被删除或替换"));
        return false;
    }
    if (m_finishing)
        return true;  // finish() syncs, or hands the sync over
    // The first flush also syncs the folder entry. Later ones wait for the interval: after a sync
    // at 10.0 s, a flush at 10.9 s skips it and one at 11.0 s syncs.
    if (!m_createdSynced || monotonicS() - m_lastSyncS >= syncIntervalS())
        return syncToDisk(!m_createdSynced);
    return true;
}

bool TakeFileWriter::followMovedFile()
{
    // A file the system still names (its folder renamed or moved while recording) is finished
    // where it is now, through the open file: no copy is made, nothing is left cut short.
    struct stat held {};
    // A link count of 0 means the file was deleted, so there is no new name to follow.
    if (!m_file.isOpen() || ::fstat(m_file.handle(), &held) != 0 || held.st_nlink == 0)
        return false;
    // On Linux this link shows the current path of an open descriptor. The text alone proves
    // nothing, so the path is checked below to lead to the same device and inode.
    const QString now = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(m_file.handle()));
    struct stat there {};
    if (now.isEmpty() || ::stat(QFile::encodeName(now).constData(), &there) != 0 || there.st_dev != held.st_dev ||
        there.st_ino != held.st_ino)
        return false;
    const QString oldFolder = QFileInfo(m_path).absolutePath();
    const QString newFolder = QFileInfo(now).absolutePath();
    m_path = now;
    // Keeps the CSV path beside the moved take, so that a later discard removes the CSV output
    // from the new folder.
    if (!m_csvPath.isEmpty())
        m_csvPath = companionFilePath(now, QString::fromStdString(CsvFileSuffix));
    // Must follow the change of m_path, from which the folder is derived; otherwise the next check
    // would compare against the old folder.
    noteFolder();
    qWarning("Take file: the take folder \"%s\" was renamed to \"%s\" while recording; the take is finished there",
             qUtf8Printable(oldFolder), qUtf8Printable(newFolder));
    FaultReport fault;
    fault.key = QStringLiteral("takefolder-renamed:") + oldFolder;
    fault.subject = QCoreApplication::translate("TakeFileWriter", "录制时录制文件夹 %1 被改名为 %2")
                        .arg(QDir::toNativeSeparators(oldFolder), QDir::toNativeSeparators(newFolder));
    fault.reason = QCoreApplication::translate("TakeFileWriter", "正在录制的录制文件在改名后的文件夹中完整写完");
    fault.stillWorks = QCoreApplication::translate("TakeFileWriter", "录制继续；之后的录制写入设置的录制文件夹 %1。")
                           .arg(QDir::toNativeSeparators(oldFolder));
    fault.action = QCoreApplication::translate("TakeFileWriter", "录制期间请勿改名或移动录制文件夹。");
    reportFault(fault);
    return true;
}

// Uses no writer state, so it can run on another thread after the writer has moved on. The handle
// is closed on failure too, after errno has been read, and the caller must not use it again.
bool TakeFileWriter::syncClosedTake(int fd, const QString& path, QString* reason)
{
    const bool ok = ::fdatasync(fd) == 0 && syncFolder(QFileInfo(path).absolutePath());
    if (!ok && reason)
        *reason = qt_error_string(errno);
    ::close(fd);
    return ok;
}

int TakeFileWriter::takeSyncHandle()
{
    // Clearing the member passes ownership on: a second call returns -1, so the handle is not
    // closed twice.
    const int fd = m_syncFd;
    m_syncFd = -1;
    return fd;
}

bool TakeFileWriter::syncToDisk(bool folderToo)
{
    // Noted before the disk is waited for, so the interval runs from the start of the sync: one
    // that takes 0.4 s leaves 0.6 s until the next is due.
    m_lastSyncS = monotonicS();
    m_createdSynced = true;
    ++m_syncs;
    const bool ok = ::fdatasync(m_file.handle()) == 0
                    && (!folderToo || syncFolder(QFileInfo(m_path).absolutePath()));
    if (!ok) {
        const QString reason = qt_error_string(errno);
        fail(QStringLiteral("the take could not be synced to the disk (%1)").arg(reason), reason);
    }
    return ok;
}

// Records the remake count along with device and inode. If the folder cannot be read, its identity
// is not compared later and only a missing folder or a changed count reveals a replacement.
void TakeFileWriter::noteFolder()
{
    const QString folder = QFileInfo(m_path).absolutePath();
    m_folderRemakes = folderRemakes(folder);
    struct stat info {};
    m_folderKnown = ::stat(QFile::encodeName(folder).constData(), &info) == 0;
    m_folderDevice = m_folderKnown ? static_cast<unsigned long long>(info.st_dev) : 0;
    m_folderInode = m_folderKnown ? static_cast<unsigned long long>(info.st_ino) : 0;
}

bool TakeFileWriter::folderReplaced() const
{
    const QString folder = QFileInfo(m_path).absolutePath();
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || folderRemakes(folder) != m_folderRemakes)
        return true;
    return m_folderKnown && (static_cast<unsigned long long>(info.st_dev) != m_folderDevice
                             || static_cast<unsigned long long>(info.st_ino) != m_folderInode);
}

// The duplicated handle keeps the deleted file's data reachable after m_file closes, so m_file can
// be opened on the new file. NewOnly makes the copy fail rather than overwrite a file that someone
// else put at the path.
bool TakeFileWriter::restoreIntoNewFolder()
{
    const QString folder = QFileInfo(m_path).absolutePath();
    const int oldFd = ::dup(m_file.handle());
    m_file.close();
    QFile copy(m_path);
    // Has to be asked before mkpath(), after which the folder exists in either case.
    const bool madeAgain = !QFileInfo::exists(folder);  // else another take's writer made it again
    bool ok = oldFd >= 0 && QDir().mkpath(folder)
              && copy.open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered);
    std::vector<char> block(1 << 16);
    for (off_t at = 0; ok;) {
        const ssize_t n = ::pread(oldFd, block.data(), block.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A read of 0 bytes is the end of the old file and a success; a negative result is a
            // read error.
            ok = n == 0;
            break;
        }
        ok = copy.write(block.data(), n) == n;
        at += n;
    }
    const QString why = ok ? QString() : (copy.isOpen() ? copy.errorString() : qt_error_string(errno));
    copy.close();
    if (oldFd >= 0)
        ::close(oldFd);
    m_file.setFileName(m_path);
    struct stat info {};
    // Opened without O_APPEND (the outage table is written in place at the end); writes go on at
    // the end of the copy.
    if (!ok || !m_file.open(QIODevice::ReadWrite | QIODevice::Unbuffered) || ::fstat(m_file.handle(), &info) != 0
        || ::lseek(m_file.handle(), 0, SEEK_END) < 0) {
        fail(QStringLiteral("the take folder was deleted while recording and the take could not be made again (%1)")
                 .arg(why),
             QCoreApplication::translate("TakeFileWriter", "录制时录制文件夹被删除，且无法重新创建"));
        return false;
    }
    // Without the new identity the next flush would take the copy for a foreign file and fail the
    // take.
    m_device = static_cast<unsigned long long>(info.st_dev);
    m_inode = static_cast<unsigned long long>(info.st_ino);
    // Only the writer that made the folder counts it. With takes A and B in one folder at count 0,
    // A remakes it and raises the count to 1; B then finds the folder present but 1 instead of 0,
    // moves its take there as well and leaves the count alone.
    if (madeAgain) {
        std::lock_guard<std::mutex> lock(g_remakeMutex);
        ++g_folderRemakes[folder];
    }
    // Comes after the count is raised, or this writer would take its own remake for another one at
    // a later check. The lock is released by then, as noteFolder() takes it again.
    noteFolder();
    qWarning("Take file \"%s\": the take folder was deleted while recording; it was made again and the take "
             "goes on there", qUtf8Printable(m_path));
    FaultReport fault;
    fault.key = QStringLiteral("takefolder:") + folder;
    fault.subject = QCoreApplication::translate("TakeFileWriter", "录制时录制文件夹 %1 被删除")
                        .arg(QDir::toNativeSeparators(folder));
    fault.reason = QCoreApplication::translate("TakeFileWriter", "文件夹已重新创建，已录制的部分已保存到其中，录制继续");
    fault.stillWorks = QCoreApplication::translate("TakeFileWriter", "录制继续；该录制的 CSV 输出已随文件夹删除。");
    fault.action = QCoreApplication::translate("TakeFileWriter", "录制期间请勿删除录制文件夹。");
    reportFault(fault);
    return syncToDisk(true);  // the copy and its new name
}

// The header is marked written before the attempt, so it is not encoded twice; after a failure
// later calls return false. It is flushed at once, so a full disk shows up with the first frame.
// It overwrites m_buffer, so a frame must be encoded after this call.
bool TakeFileWriter::writeHeaderIfNeeded()
{
    if (m_headerWritten)
        return !m_failed;
    m_buffer.clear();
    takefile::encodeHeader(m_header, m_buffer);
    m_headerWritten = true;
    m_headerBytes = m_buffer.size();
    return writeBytes(m_buffer) && flushAndCheck();
}

bool TakeFileWriter::appendFrame(const KeyFrameData& frame)
{
    if (!isOpen() || m_failed)
        return false;
    if (!m_originSet) {
        m_origin = frame.time;
        m_originSet = true;
    }
    // With an origin of 10.0 s, a frame stamped 12.5 s is stored at 2.5 s; a record start of
    // 1,000,000 ms then gives a first frame instant of 1,002,500 ms.
    const double t = frame.time - m_origin;
    if (!m_headerWritten && m_header.recordStartUtcMs > 0) {
        m_header.marks.hasStartTime = true;
        m_header.marks.firstFrameUtcMs = m_header.recordStartUtcMs + std::llround(t * 1000.0);
    }
    if (!writeHeaderIfNeeded())
        return false;
    m_buffer.clear();
    takefile::encodeFrame(frame, t, m_buffer);
    if (!writeBytes(m_buffer))
        return false;
    if (m_csv)
        m_csv->appendFrame(frame, t);
    // Updated only once the bytes were accepted, so the trailer does not count a frame that was
    // refused.
    m_lastTime = t;
    ++m_frames;
    // setFlushInterval() keeps the interval at 1 or more, so this never divides by zero. At 100,
    // frames 100, 200 and so on flush.
    if (m_frames % uint32_t(m_flushInterval) == 0) {
        if (!flushAndCheck())
            return false;
        if (m_csv)
            m_csv->flush();
    }
    return true;
}

// Returns 0 when the ring is empty. A failure gives -1 even if earlier frames of the same call
// were appended, and the frame that failed has already left the ring.
int TakeFileWriter::drain(KeyFrameRingBuffer& ring)
{
    if (!isOpen() || m_failed)
        return -1;
    int written = 0;
    while (ring.pop(m_scratch)) {
        if (!m_headerWritten) {
            // The producer stored the start state before pushing this frame.
            if (ring.isBasicDataStored()) {
                m_header.basicDataFloats = ring.basicDataFloats();
                m_header.basicDataBools = ring.basicDataBools();
            }
            if (ring.isDerivationStored())
                m_header.derivation = ring.firstDerivation();
        }
        if (!appendFrame(m_scratch))
            return -1;
        ++written;
    }
    return written;
}

void TakeFileWriter::setOutages(const std::vector<TakeOutage>& outages)
{
    TakeMarks& marks = m_header.marks;
    // Set for an empty list too: that says the take was watched and had no outage, unlike a take
    // that was not watched.
    marks.outagesKnown = true;
    // The full number, even when the table below holds only the first kMaxStoredOutages entries,
    // so a reader can tell that some were left out.
    marks.outageCount = uint32_t(outages.size());
    marks.outages.assign(outages.begin(),
                         outages.begin() + long(std::min<std::size_t>(outages.size(), TakeMarks::kMaxStoredOutages)));
}

bool TakeFileWriter::writeMarks()
{
    std::vector<uint8_t> area(std::size_t(takefile::kPrefixSize - takefile::kPrefixMarksOffset));
    takefile::encodeMarks(m_header.marks, area.data());
    std::size_t done = 0;
    while (done < area.size()) {
        // pwrite() at a fixed offset overwrites the area inside the header and leaves the append
        // position alone. The retry after a short write advances both the data and the offset by
        // the bytes done.
        const ssize_t n = ::pwrite(m_file.handle(), area.data() + done, area.size() - done,
                                   off_t(takefile::kPrefixMarksOffset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The take itself is whole; it reads as a take whose outages are not known.
            qWarning("Take file \"%s\": the outage table could not be written (%s)", qUtf8Printable(m_path),
                     qUtf8Printable(qt_error_string(n < 0 ? errno : ENOSPC)));
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

bool TakeFileWriter::finish(double* durationS)
{
    m_finishing = true;
    const double duration = takefile::roundToMs(m_lastTime);
    // Filled in before the open check, so the caller gets the duration of the last frame even when
    // finishing fails.
    if (durationS)
        *durationS = duration;
    if (!isOpen())
        return false;
    // A take without frames still gets its header here, and so a complete file with a trailer.
    bool ok = writeHeaderIfNeeded();
    if (ok) {
        m_buffer.clear();
        takefile::encodeTrailer(m_frames, duration, m_buffer);
        ok = writeBytes(m_buffer);
    }
    // Done before writeMarks() because a flush may switch m_file to a restored copy, and the table
    // has to land in the file that is kept.
    ok = flushAndCheck() && ok;
    if (ok && m_header.marks.outagesKnown)
        writeMarks();
    // The trailer (and the outage table) reach the disk, with the folder's entry: now, or by
    // whoever takes the sync handle over.
    if (ok && m_deferredSync)
        m_syncFd = ::dup(m_file.handle());
    // Also the fallback when the handle could not be duplicated: the take is then synced here
    // instead of going unsynced.
    if (ok && m_syncFd < 0)
        ok = syncToDisk(true);
    m_file.close();
    if (m_csv) {
        m_csv->close();
        m_csv.reset();
    }
    return ok;
}

bool TakeFileWriter::discardIfNothingKept()
{
    if (isOpen() || m_path.isEmpty())
        return false;
    // The smallest frame that could be recovered. If the header took 500 bytes and this were 100,
    // a take with 599 bytes kept is removed and one with 600 stays.
    const unsigned long long oneFrame = 4 + takefile::kMinFramePayload;
    if (m_headerBytes != 0 && m_bytesKept >= m_headerBytes + oneFrame)
        return false;  // the reader recovers what was written
    return removeOwnFiles();
}

// Goes by the frames accepted, not by bytes written, so a file with just a header and trailer is
// removed.
bool TakeFileWriter::discardIfNoFrame()
{
    if (isOpen() || m_path.isEmpty() || m_frames != 0)
        return false;
    return removeOwnFiles();
}

bool TakeFileWriter::removeOwnFiles()
{
    struct stat info {};
    if (::stat(QFile::encodeName(m_path).constData(), &info) != 0
        || static_cast<unsigned long long>(info.st_dev) != m_device
        || static_cast<unsigned long long>(info.st_ino) != m_inode)
        return false;  // gone already, or another file now: not ours to remove
    if (!QFile::remove(m_path))
        return false;
    // The CSV output goes only after the take file was removed. Its own removal is not checked, so
    // true speaks for the take file alone.
    if (!m_csvPath.isEmpty())
        QFile::remove(m_csvPath);
    return true;
}

// Bytes still pending are not handed over, so the file ends with what the system already took. The
// destructor then finds the file closed and adds no trailer.
void TakeFileWriter::abandon()
{
    if (!isOpen())
        return;
    m_file.close();
    if (m_csv) {
        m_csv->close();
        m_csv.reset();
    }
}
