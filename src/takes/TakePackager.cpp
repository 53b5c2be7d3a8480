/*
 * Packs files in two passes: the first rejects anything that is not a regular file and sums the
 * sizes, the second streams each file through one reused block into libarchive. The ZIP grows in a
 * hidden temporary file, and a rename puts it in place as the last step that can fail, so an early
 * return has nothing to undo by hand. The job class runs this on a thread of its own. The progress
 * callback links the two: it carries byte counts out as percentages and brings the cancel flag
 * back in.
 */
#include "takes/TakePackager.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace takepack {

namespace {

// Also the step between two progress calls, and so the most that is still packed after a cancel.
constexpr qint64 kBlockBytes = 256 * 1024;

struct ArchiveDeleter
{
    void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryDeleter
{
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

QString archiveError(archive* a)
{
    // libarchive returns null when no message was set, and a QString built from that would say
    // nothing.
    const char* text = archive_error_string(a);
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown archive error");
}

// Returns Failed so that an error path is a single return statement; callers may pass no `error`.
Result fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return Result::Failed;
}

}  // namespace

Result packFilesToZip(const QString& archivePath, const QStringList& files, const Progress& progress, QString* error)
{
    const QFileInfo target(archivePath);
    if (files.isEmpty())
        return fail(error, QObject::tr("没有要打包的文件"));
    qint64 total = 0;
    for (const QString& f : files) {
        const QFileInfo info(f);
        // Also false for a folder, so folders are refused with the same message as missing files.
        // Nothing has been created yet at this point.
        if (!info.isFile())
            return fail(error, QObject::tr("文件不存在：%1").arg(f));
        total += info.size();
    }

    // Placed in the target's own folder because rename() cannot move a file between file systems.
    // Qt replaces the XXXXXX with a unique part.
    QTemporaryFile tmp(target.absolutePath() + "/." + target.fileName() + ".XXXXXX.part");
    if (!tmp.open())
        return fail(error, QObject::tr("无法写入 %1：%2").arg(archivePath, tmp.errorString()));

    // Declared after `tmp`, so on every return the archive is freed first, while the descriptor it
    // writes to is still open.
    std::unique_ptr<archive, ArchiveDeleter> zip(archive_write_new());
    // libarchive's codes sink further below zero as they get graver: the option call may end in a
    // warning, the other calls must return ARCHIVE_OK.
    if (!zip || archive_write_set_format_zip(zip.get()) != ARCHIVE_OK ||
        archive_write_zip_set_compression_deflate(zip.get()) != ARCHIVE_OK ||
        archive_write_set_options(zip.get(), "hdrcharset=UTF-8") < ARCHIVE_WARN ||
        archive_write_open_fd(zip.get(), tmp.handle()) != ARCHIVE_OK)
        return fail(error, QObject::tr("无法创建压缩包：%1").arg(zip ? archiveError(zip.get()) : QString()));

    qint64 done = 0;
    std::vector<char> block(static_cast<std::size_t>(kBlockBytes));
    for (const QString& path : files) {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return fail(error, QObject::tr("无法读取 %1：%2").arg(path, in.errorString()));
        const QFileInfo info(path);
        const qint64 size = in.size();
        std::unique_ptr<archive_entry, EntryDeleter> entry(archive_entry_new());
        archive_entry_set_pathname_utf8(entry.get(), info.fileName().toUtf8().constData());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        // The size goes into the entry's header before any data is read; the check after the read
        // loop holds the file to it.
        archive_entry_set_size(entry.get(), size);
        archive_entry_set_mtime(entry.get(), info.lastModified().toSecsSinceEpoch(), 0);
        if (archive_write_header(zip.get(), entry.get()) != ARCHIVE_OK)
            return fail(error, QObject::tr("无法写入 %1：%2").arg(info.fileName(), archiveError(zip.get())));
        qint64 written = 0;
        for (;;) {
            const qint64 n = in.read(block.data(), kBlockBytes);
            if (n < 0)
                return fail(error, QObject::tr("无法读取 %1：%2").arg(path, in.errorString()));
            if (n == 0)
                break;
            // Anything but the full block counts as a failure, be it a negative code or a short
            // count.
            if (archive_write_data(zip.get(), block.data(), std::size_t(n)) != n)
                return fail(error, QObject::tr("无法写入 %1：%2").arg(info.fileName(), archiveError(zip.get())));
            written += n;
            done += n;
            // Returns without touching `error`: a cancel has no reason to report. The file, entry,
            // archive and temporary file are released by their destructors.
            if (progress && !progress(done, total))
                return Result::Cancelled;
        }
        // A file that shrinks while it is read ends the loop early: with 1000 bytes announced and
        // 600 read, the entry would contradict its header, so the whole archive is given up.
        if (written != size)
            return fail(error, QObject::tr("打包时文件被修改：%1").arg(path));
        if (archive_write_finish_entry(zip.get()) != ARCHIVE_OK)
            return fail(error, QObject::tr("无法写入 %1：%2").arg(info.fileName(), archiveError(zip.get())));
    }
    // Closing writes the ZIP's central directory, without which the archive cannot be opened
    // normally, so it has to succeed before the rename.
    if (archive_write_close(zip.get()) != ARCHIVE_OK)
        return fail(error, QObject::tr("无法完成压缩包：%1").arg(archiveError(zip.get())));
    zip.reset();
    if (!tmp.flush())
        return fail(error, QObject::tr("无法写入 %1：%2").arg(archivePath, tmp.errorString()));
    // QTemporaryFile creates its file for the owner alone; this gives the archive the usual 0644.
    tmp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                       QFileDevice::ReadOther);
    // Replace the target in one step (an earlier archive stays until then).
    if (std::rename(QFile::encodeName(tmp.fileName()).constData(), QFile::encodeName(archivePath).constData()) != 0)
        return fail(error, QObject::tr("无法写入 %1").arg(archivePath));
    // After the rename the temporary name no longer exists, so the destructor has nothing to
    // remove.
    tmp.setAutoRemove(false);
    return Result::Ok;
}

}  // namespace takepack

TakePackJob::TakePackJob(QObject* parent) : QObject(parent) {}

TakePackJob::~TakePackJob()
{
    // The worker uses this object's members, so it must have ended before they go. Without the
    // cancel, the join would wait for the whole archive.
    cancel();
    join();
}

void TakePackJob::join()
{
    if (m_worker.joinable())
        m_worker.join();
}

bool TakePackJob::start(const QString& archivePath, const QStringList& files)
{
    if (m_running.load())
        return false;
    // A worker that has finished stays joinable until joined, and assigning to a joinable
    // std::thread ends the program.
    join();
    // Cleared only after the join, so that a cancel meant for the previous job does not stop this
    // one. The running flag is set before the thread exists; set afterwards, it could overwrite
    // the false stored by a very short job.
    m_cancel.store(false);
    m_running.store(true);
    // Path and list are captured by value because the caller's may be gone before the worker reads
    // them. The inner callback may capture by reference, since it runs only while packFilesToZip
    // does.
    m_worker = std::thread([this, archivePath, files] {
        int lastPercent = -1;
        QString error;
        const takepack::Result result =
            takepack::packFilesToZip(archivePath, files, [&](qint64 done, qint64 total) {
                // 1 MiB of 3 MiB gives 33. Many blocks of a large job fall on the same percentage,
                // and the comparison below emits it once.
                const int percent = total > 0 ? int(done * 100 / total) : 100;
                if (percent != lastPercent) {
                    lastPercent = percent;
                    emit progress(percent);
                }
                return !m_cancel.load();
            }, &error);
        // Cleared before the signal, so that a receiver in the owner's thread can call start()
        // again as soon as it hears of the end.
        m_running.store(false);
        emit finished(int(result), error);
    });
    return true;
}
