#pragma once
// Keeper of the per-suit settings records (SuitConfigRecord), keyed by suit number, and of their
// file Resources/w9suitmgr.json (format: docs/suit-settings.md).
//
// Records: getSuitConfig, setSuitConfig and getColorIndex may be called from any thread (the pose
// thread stores finger calibrations, the GUI thread the panels' options); the map is guarded by
// one mutex and records cross by value. Each setSuitConfig counts one pending change.
//
// File: loadSuitFile reads it (at start-up); from then on the 2000 ms timer writes the records
// whenever changes are pending, through QSaveFile and never holding the record lock during file
// I/O. Nothing is written before the file has been loaded, so a manager that never loaded cannot
// replace the suits stored there. A failed write stays pending (with the count) and is logged
// once and reported to the fault list; a file that could not be read is kept as
// w9suitmgr.json.bak before it is first replaced.
// The destructor writes what is still pending. The timer lives in the manager's thread (the GUI
// thread); serializeSuitFile may be called from any thread.

#include "devices/net/SuitConfigRecord.h"

struct FaultReport;

#include <mutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class w9SuitMgr : public QObject
{
    Q_OBJECT
public:
    static constexpr int WriteIntervalMs = 2000;
    static QString defaultFilePath();  // "./Resources/w9suitmgr.json"

    explicit w9SuitMgr(QObject* parent = nullptr);
    ~w9SuitMgr() override;

    // The file; set before loadSuitFile.
    void setFilePath(const QString& path);
    QString filePath() const;

    // Where load and write problems go (level 0 normal, 1 information, 2 error). By default the
    // network log.
    using Logger = std::function<void(int level, const QString& text)>;
    void setLogger(Logger logger);

    // Reads the file: its suits replace the records that have no pending change (pending changes
    // are never discarded). A missing file loads nothing; a file that cannot be read gives no
    // records and a log line naming it; a bad suit entry is skipped and logged, the rest load; of a
    // file cut short the whole entries before the cut load. A damaged file is copied to
    // w9suitmgr.json.bak at once and reported to the fault list (loadFault); a folder, a link to
    // nothing or a FIFO in its place is reported without being opened.
    // True when the file was missing or read without any problem.
    bool loadSuitFile();
    bool isLoaded() const;

    // Copies the suit's record into out; false (out unchanged) when the suit has none.
    bool getSuitConfig(std::uint32_t suitNumber, SuitConfigRecord& out) const;
    bool getSuitConfig(std::uint32_t suitNumber, SuitConfigRecord* out) const;
    // Inserts or replaces the record of its suit number; one more pending change.
    void setSuitConfig(SuitConfigRecord record);
    bool hasSuit(std::uint32_t suitNumber) const;
    // The suit numbers that have a record, ascending.
    std::vector<std::uint32_t> suitNumbers() const;
    // The suit's stored colour index; found false (colorIndex untouched) when it is not stored.
    // Either pointer may be null.
    void getColorIndex(std::uint32_t suitNumber, int* colorIndex, bool* found) const;

    // Changes not yet written to the file.
    int pendingWrites() const;
    bool isDirty() const { return pendingWrites() > 0; }

    // Writes the records now when the file is loaded and changes are pending. True when nothing
    // had to be written or the write succeeded. The first failure of a run of failures is also
    // reported to the fault list (writeFault); the next success ends that fault.
    bool serializeSuitFile();
    // Why the last write failed; empty after a success.
    QString lastWriteError() const;
    // The fault of a file that could not be read whole (texts in the window's language): its
    // problems, how many suits it named that were not loaded and how many were, where the damaged
    // file was kept (empty: not yet), and whether it is a regular file at all.
    static FaultReport loadFault(const QString& path, const QStringList& problems, int suitsNotLoaded,
                                 int suitsLoaded, const QString& backup, bool isFile);
    // The fault of a failed write (texts in the window's language).
    static FaultReport writeFault(const QString& path, const QString& error);

private:
    void onWriteTimer();
    void log(int level, const QString& text) const;

    mutable std::mutex m_mutex;  // records and bookkeeping below
    std::map<std::uint32_t, SuitConfigRecord> m_records;
    std::map<std::uint32_t, std::uint64_t> m_pendingSuits;  // suit -> change number of its last change
    std::uint64_t m_changeNumber = 0;
    int m_pending = 0;
    bool m_loaded = false;
    bool m_keepBackup = false;       // the file on disk could not be read as it is
    bool m_failureLogged = false;
    QString m_lastError;
    QString m_path;
    Logger m_logger;

    std::mutex m_fileMutex;  // one load or write at a time; never held together with m_mutex for I/O
    QTimer m_timer;
};
