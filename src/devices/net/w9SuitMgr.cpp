/*
 * Holds the suit settings in a map and brings them to and from their JSON file. setSuitConfig
 * stamps each change with a rising number; serializeSuitFile copies the map, writes the copy, then
 * clears just the changes that copy contained, so a change made during the write stays pending.
 * loadSuitFile merges the other way: suits with a pending change keep the record in memory. Where
 * both locks are needed, m_fileMutex is taken first and m_mutex second, and m_mutex is held just
 * for short steps in memory.
 */
#include "devices/net/w9SuitMgr.h"

#include "core/FaultLog.h"
#include "core/tables/ResourcePaths.h"
#include "devices/net/NetLog.h"
#include "devices/net/SuitSettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <mutex>

#include <vector>

namespace {

// Anything larger is not a settings file of ours.
constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;

}  // namespace

QString w9SuitMgr::defaultFilePath()
{
    return resourcePath(QStringLiteral("/Resources/w9suitmgr.json"));
}

w9SuitMgr::w9SuitMgr(QObject* parent) : QObject(parent), m_path(defaultFilePath())
{
    m_timer.setInterval(WriteIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &w9SuitMgr::onWriteTimer);
    // Running before the file is loaded does no harm, since serializeSuitFile returns early until
    // loadSuitFile has finished.
    m_timer.start();
}

// The last write happens on the destroying thread and can still log, so whatever the logger uses
// must still exist here. If this write fails, there is no further try.
w9SuitMgr::~w9SuitMgr()
{
    m_timer.stop();
    // Changes of the last timer period are not lost at exit.
    serializeSuitFile();
}

// Changes the path and nothing else: records and pending changes stay, so after a load the next
// write would go to the new file.
void w9SuitMgr::setFilePath(const QString& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_path = path;
}

QString w9SuitMgr::filePath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_path;
}

void w9SuitMgr::setLogger(Logger logger)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_logger = std::move(logger);
}

// The logger is copied under the lock and called without it, so it may call getters such as
// filePath(). Callers here must not hold m_mutex, which cannot be locked twice. Load and write do
// hold m_fileMutex while logging, so a logger must not call loadSuitFile or serializeSuitFile.
void w9SuitMgr::log(int level, const QString& text) const
{
    Logger logger;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        logger = m_logger;
    }
    if (logger)
        logger(level, text);
    else
        netLog().append(level, text, level >= 2);
}

bool w9SuitMgr::loadSuitFile()
{
    std::lock_guard<std::mutex> fileLock(m_fileMutex);
    const QString path = filePath();
    const QString bak = path + QStringLiteral(".bak");

    suitsettings::ParseResult parsed;
    int named = 0;  // suit entries the file names
    bool missing = false;
    const QFileInfo info(path);
    QFile file(path);
    // exists() follows links, so a link to nothing would look like a missing file. It is tested
    // first because a missing file is normal and a dead link is a fault.
    if (info.isSymLink() && !info.exists()) {
        parsed.problems << QStringLiteral("is a link to %1, which does not exist").arg(info.symLinkTarget());
    } else if (!info.exists()) {
        missing = true;
    } else if (!info.isFile()) {
        // Looked at before it is opened: a FIFO is never waited on.
        parsed.problems << (info.isDir() ? QStringLiteral("is a folder") : QStringLiteral("is not a regular file"));
    } else if (info.size() > MaxFileBytes) {
        parsed.problems << QStringLiteral("larger than %1 bytes").arg(MaxFileBytes);
    } else if (!file.open(QIODevice::ReadOnly)) {
        parsed.problems << QStringLiteral("cannot be read (%1)").arg(file.errorString());
    } else {
        const QByteArray bytes = file.readAll();
        // Counted apart from parsing, so that the fault can tell how many suits the file names but
        // did not yield.
        named = suitsettings::suitEntriesNamed(bytes);
        parsed = suitsettings::parse(bytes);
    }

    // A file that is usable but has a single bad entry counts as damaged too, since the next write
    // would drop that entry for good.
    const bool damaged = !missing && (!parsed.usable || !parsed.problems.isEmpty());
    // The damaged file is kept at once (a regular file only), so that the fault can name the copy.
    bool kept = false;
    // QFile::copy does not overwrite, so an older backup has to go first. If the copy fails,
    // m_keepBackup below makes the next write try again.
    if (damaged && info.isFile()) {
        QFile::remove(bak);
        kept = QFile::copy(path, bak);
    }
    const QString keptText = kept ? QStringLiteral("the file is kept as %1").arg(bak)
                                  : QStringLiteral("the file is kept as %1 before it is next written").arg(bak);
    if (!missing && !parsed.usable) {
        log(2, QStringLiteral("suit settings file %1 %2: no suit settings loaded; %3")
                   .arg(path, parsed.problems.value(0, QStringLiteral("is not usable")), keptText));
    } else {
        for (const QString& problem : parsed.problems)
            log(2, QStringLiteral("suit settings file %1: %2").arg(path, problem));
    }
    // With 5 suits named and 3 entries read, 2 are reported as not loaded. A file that was never
    // opened gives 0, for which loadFault has a general wording.
    if (damaged)
        reportFault(loadFault(path, parsed.problems, std::max(0, named - parsed.entriesRead),
                              int(parsed.records.size()), kept ? bak : QString(), info.isFile()));

    std::lock_guard<std::mutex> lock(m_mutex);
    // A record set before or during the read is newer than the file, so it replaces the one just
    // parsed. This and the swap below share one lock, so no change can slip in between them.
    for (const auto& [suit, change] : m_pendingSuits) {
        (void)change;
        const auto it = m_records.find(suit);
        if (it != m_records.end())
            parsed.records[suit] = it->second;
    }
    // Suits that are neither in the file nor pending disappear here.
    m_records = std::move(parsed.records);
    m_keepBackup = damaged && !kept && info.isFile();
    // Set for a missing or unreadable file as well, which permits writing from now on. Loading
    // adds no pending change, so the file stays as it is until the next setSuitConfig.
    m_loaded = true;
    return missing || (parsed.usable && parsed.problems.isEmpty());
}

FaultReport w9SuitMgr::loadFault(const QString& path, const QStringList& problems, int suitsNotLoaded,
                                 int suitsLoaded, const QString& backup, bool isFile)
{
    FaultReport fault;
    // The key differs from the "suitfile:" key of writeFault, which is the one a later successful
    // write reports as ended.
    fault.key = QStringLiteral("suitfile-read:") + path;
    fault.subject = tr("套装设置文件 %1 已损坏").arg(path);
    // At most three problems are shown and the rest are counted: of 5 problems, 3 appear, followed
    // by a note about 2 more.
    fault.reason = problems.mid(0, 3).join(QStringLiteral("; "));
    if (problems.size() > 3)
        fault.reason += tr("（另有 %1 处）").arg(problems.size() - 3);
    const QString lost = suitsNotLoaded == 1 ? tr("1 套装的名称、颜色和校准未能加载")
                         : suitsNotLoaded > 1 ? tr("%1 套装的名称、颜色和校准未能加载").arg(suitsNotLoaded)
                                              : tr("该文件中的套装名称、颜色和校准未能加载");
    fault.stillWorks = lost + (suitsLoaded > 0 ? tr("；其余套装（%1）的设置照常使用。").arg(suitsLoaded)
                                               : tr("；这些套装以默认设置出现，需要重新校准。"));
    // The three cases are a copy already made, a regular file to be copied before the next write,
    // and something that is no regular file, which the user has to remove.
    if (!backup.isEmpty())
        fault.action = tr("原文件已保留为 %1；程序下次保存套装设置时会改写 %2。").arg(backup, path);
    else if (isFile)
        fault.action = tr("程序下次保存套装设置前会把原文件保留为 %1.bak。").arg(path);
    else
        fault.action = tr("删除或改正 %1；在此之前套装设置无法保存。").arg(path);
    return fault;
}

bool w9SuitMgr::isLoaded() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_loaded;
}

bool w9SuitMgr::getSuitConfig(std::uint32_t suitNumber, SuitConfigRecord& out) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_records.find(suitNumber);
    if (it == m_records.end())
        return false;
    out = it->second;
    return true;
}

bool w9SuitMgr::getSuitConfig(std::uint32_t suitNumber, SuitConfigRecord* out) const
{
    // A null pointer turns the call into a test for existence. No lock is taken here because both
    // functions called take it themselves.
    if (!out)
        return hasSuit(suitNumber);
    return getSuitConfig(suitNumber, *out);
}

void w9SuitMgr::setSuitConfig(SuitConfigRecord record)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Read before the record is moved from on the next line.
    const std::uint32_t key = record.suitNumber;
    m_records[key] = std::move(record);
    // The map keeps the last change per suit while m_pending counts calls: setting one suit twice
    // gives one entry and a count of 2. An unchanged record counts as well.
    m_pendingSuits[key] = ++m_changeNumber;
    ++m_pending;
}

bool w9SuitMgr::hasSuit(std::uint32_t suitNumber) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_records.count(suitNumber) != 0;
}

std::vector<std::uint32_t> w9SuitMgr::suitNumbers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::uint32_t> numbers;
    numbers.reserve(m_records.size());
    for (const auto& entry : m_records)
        numbers.push_back(entry.first);
    return numbers;
}

void w9SuitMgr::getColorIndex(std::uint32_t suitNumber, int* colorIndex, bool* found) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_records.find(suitNumber);
    if (found)
        *found = it != m_records.end();
    if (it != m_records.end() && colorIndex)
        *colorIndex = it->second.colorIndex;
}

int w9SuitMgr::pendingWrites() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pending;
}

bool w9SuitMgr::serializeSuitFile()
{
    // Held for the whole call, so that two writers cannot mix up their backup and save steps.
    std::lock_guard<std::mutex> fileLock(m_fileMutex);
    suitsettings::RecordMap records;
    int pendingSnapshot = 0;
    std::uint64_t changeSnapshot = 0;
    bool keepBackup = false;
    QString path;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Also true when nothing was loaded, even if changes are pending; true therefore does not
        // prove that they are on disk.
        if (!m_loaded || m_pending == 0)
            return true;
        records = m_records;
        pendingSnapshot = m_pending;
        changeSnapshot = m_changeNumber;
        keepBackup = m_keepBackup;
        path = m_path;
    }

    // File I/O without the record lock: the pose thread may store calibrations meanwhile.
    QStringList repaired;
    const QByteArray bytes = suitsettings::serialize(records, &repaired);
    QString error;
    const QString bak = path + QStringLiteral(".bak");
    if (keepBackup && QFile::exists(path)) {
        QFile::remove(bak);
        if (!QFile::copy(path, bak))
            error = QStringLiteral("cannot keep the unreadable file as %1").arg(bak);
    }
    // A failed backup skips the save, so an unreadable original is not replaced without a copy.
    // The changes stay pending and the next try starts with the backup again.
    if (error.isEmpty()) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        // QSaveFile writes to a temporary file and puts it in place at commit(), so a failure
        // before that leaves the old file whole.
        QSaveFile save(path);
        if (!save.open(QIODevice::WriteOnly))
            error = save.errorString();
        else if (save.write(bytes) != bytes.size())
            error = save.errorString();
        else if (!save.commit())
            error = save.errorString();
    }

    bool logFailure = false;
    bool recovered = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lastError = error;
        if (error.isEmpty()) {
            // With 3 changes in the snapshot and one more made during the write, the count is 4
            // here and 1 remains for the next timer tick.
            m_pending = std::max(0, m_pending - pendingSnapshot);
            // A suit changed again during the write has a number above the snapshot and keeps its
            // entry.
            for (auto it = m_pendingSuits.begin(); it != m_pendingSuits.end();)
                it = it->second <= changeSnapshot ? m_pendingSuits.erase(it) : std::next(it);
            m_keepBackup = false;
            recovered = m_failureLogged;
            m_failureLogged = false;
        } else if (!m_failureLogged) {
            m_failureLogged = true;
            logFailure = true;
        }
    }
    // Done after m_mutex is released, because log() locks it. The flag keeps a lasting failure
    // from being logged again at each retry.
    if (logFailure) {
        log(2, QStringLiteral("suit settings not written to %1 (%2); the changes stay pending").arg(path, error));
        reportFault(writeFault(path, error));
    }
    if (recovered)
        reportFaultEnded(QStringLiteral("suitfile:") + path);
    // Repairs are logged once the file holds them; a failed write would otherwise repeat these
    // lines at each retry.
    if (error.isEmpty())
        for (const QString& line : repaired)
            log(1, QStringLiteral("suit settings file %1: %2").arg(path, line));
    return error.isEmpty();
}

QString w9SuitMgr::lastWriteError() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastError;
}

FaultReport w9SuitMgr::writeFault(const QString& path, const QString& error)
{
    FaultReport fault;
    fault.key = QStringLiteral("suitfile:") + path;
    fault.subject = tr("套装设置无法写入 %1").arg(path);
    fault.reason = error;
    // The 2 seconds in this text are WriteIntervalMs written out, so the two have to be changed
    // together.
    fault.stillWorks = tr("本次运行仍使用新的套装设置；每 2 秒重试写入。");
    fault.action = tr("检查该文件夹是否可写、磁盘是否已满；退出前若仍无法写入，这些更改将丢失。");
    return fault;
}

// The result is not needed: a failed write stays pending, so the next timeout tries again.
void w9SuitMgr::onWriteTimer()
{
    serializeSuitFile();
}
