#pragma once
// Packs chosen files of a take into a ZIP archive (deflate, UTF-8 entry names, each entry the
// file's name without its folder), with libarchive: no external archiver, so no file name can be
// taken for an option and nothing can be missing at run time.
//
// The archive is written to a temporary file beside the target, which replaces the target only
// when every file was packed; a failure or a cancel leaves no temporary file and an earlier archive
// of that name unchanged.
//
// Threads: packFilesToZip runs in the calling thread. TakePackJob runs it in a worker thread it
// owns; start, cancel and the destructor are called from the owner's thread (the GUI thread),
// progress and finished are emitted from the worker (queued to receivers in other threads). The
// destructor cancels a running job and joins the worker.

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <thread>

namespace takepack {

enum class Result { Ok = 0, Failed = 1, Cancelled = 2 };

/// Called after every block written: bytes of the files read so far and their total. Returning
/// false cancels.
using Progress = std::function<bool(qint64 done, qint64 total)>;

/// Packs `files` (each must exist) into the ZIP archive `archivePath`. `error` receives the reason
/// of a failure, naming the file.
Result packFilesToZip(const QString& archivePath, const QStringList& files, const Progress& progress,
                      QString* error = nullptr);

}  // namespace takepack

class TakePackJob : public QObject
{
    Q_OBJECT
public:
    explicit TakePackJob(QObject* parent = nullptr);
    ~TakePackJob() override;

    /// Starts packing in the worker; false (nothing started) while a job runs.
    bool start(const QString& archivePath, const QStringList& files);
    /// Asks the running job to stop; it then finishes with Cancelled.
    void cancel() { m_cancel.store(true); }
    bool isRunning() const { return m_running.load(); }

signals:
    /// 0..100 by bytes packed, rising.
    void progress(int percent);
    /// Once per job: a takepack::Result value and, unless Ok, the reason.
    void finished(int result, QString error);

private:
    void join();

    std::thread m_worker;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_running{false};
};
