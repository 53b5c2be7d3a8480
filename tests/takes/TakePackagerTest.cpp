// Packing takes into ZIP archives: read back with libarchive; failures and cancel leave no
// archive and no temporary file, and an earlier archive unchanged.
#include "TakeFolderFixture.h"

#include "takes/TakePackager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>

#include <archive.h>
#include <archive_entry.h>

#include <vector>

namespace {

using takepack::Result;

// Entry name (UTF-8) -> bytes of every entry of a ZIP archive; empty when it cannot be read.
std::map<QString, QByteArray> readZip(const QString& path)
{
    // Keyed by entry name, so two entries of one name would count once and the later data would
    // win.
    std::map<QString, QByteArray> out;
    archive* a = archive_read_new();
    // Only the ZIP reader is enabled, so an archive in another format gives no entries.
    archive_read_support_format_zip(a);
    if (archive_read_open_filename(a, QFile::encodeName(path).constData(), 65536) == ARCHIVE_OK) {
        archive_entry* e = nullptr;
        // Stops at the end of the archive and equally at any status other than ARCHIVE_OK; entries
        // read before that are kept.
        while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
            const char* name = archive_entry_pathname_utf8(e);
            QByteArray data;
            char buf[4096];
            la_ssize_t n;
            // A positive count is data, zero the end of the entry, a negative value an error; the
            // last two both end the loop.
            while ((n = archive_read_data(a, buf, sizeof buf)) > 0)
                data.append(buf, int(n));
            out[QString::fromUtf8(name ? name : "")] = data;
        }
    }
    // Also closes the archive, and is needed when opening failed too.
    archive_read_free(a);
    return out;
}

QStringList hiddenFiles(const QString& folder)
{
    // QDir leaves dot files out unless Hidden is given; the filter then drops ordinary names, so
    // the finished ZIP itself is not counted.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression("^\\."));
}

class TakePackagerTest : public TakeFolderTest
{
protected:
    void SetUp() override
    {
        // The base class comes first because the paths below are built from the folder it
        // provides.
        TakeFolderTest::SetUp();
        walk = folder + QString::fromUtf8("走路.RAW");
        ASSERT_TRUE(writeText(walk, QByteArray(300000, 'r')));
        ASSERT_TRUE(writeText(folder + QString::fromUtf8("走路.TRE"), "tre bytes"));
        // A command-line archiver would take a name with a leading dash for an option; here it
        // must arrive as an ordinary entry.
        ASSERT_TRUE(writeText(folder + "-x.csv", "an option-like name"));
    }
    // Full path of the large take, whose non-ASCII name also has to survive the trip through the
    // archive.
    QString walk;
};

TEST_F(TakePackagerTest, TheArchiveHoldsExactlyTheChosenFilesUnderTheirNames)
{
    const QString zip = outside + "walk.zip";
    std::vector<qint64> seen;
    QString error;
    const Result r = takepack::packFilesToZip(
        zip, {walk, folder + QString::fromUtf8("走路.TRE"), folder + "-x.csv"},
        [&](qint64 done, qint64 total) {
            // The total is the sum of the uncompressed file sizes, 300028 bytes, and must be the
            // same in every call.
            EXPECT_EQ(total, 300000 + 9 + 19);
            seen.push_back(done);
            // Returning true lets the packing go on; the cancel case of the next test returns
            // false.
            return true;
        },
        &error);
    ASSERT_EQ(r, Result::Ok) << error.toStdString();
    const auto entries = readZip(zip);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries.at(QString::fromUtf8("走路.RAW")), QByteArray(300000, 'r'));
    EXPECT_EQ(entries.at(QString::fromUtf8("走路.TRE")), QByteArray("tre bytes"));
    EXPECT_EQ(entries.at("-x.csv"), QByteArray("an option-like name"));
    ASSERT_FALSE(seen.empty());
    // Equal neighbours pass, so a call without new bytes is allowed, but the last one must have
    // reached the full total.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 300028);
    EXPECT_TRUE(hiddenFiles(outside).isEmpty());
}

TEST_F(TakePackagerTest, FailuresAndCancelLeaveNoArchiveAndKeepAnOldOne)
{
    const QString zip = outside + "walk.zip";
    // Stands at the path that three of the cases use as their target, so a failed or cancelled run
    // that touched it would show in the bytes.
    ASSERT_TRUE(writeText(zip, "an older archive"));
    struct Case
    {
        const char* what;
        QString target;
        QStringList files;
        takepack::Progress progress;
        Result expected;
    };
    // A directory in the target's place, which must still be a directory afterwards.
    ASSERT_TRUE(QDir().mkpath(outside + "folder.zip"));
    // In the first case the existing take stands before the missing file, so one good file does
    // not make the result a success. The cases without a callback show that progress is optional.
    const std::vector<Case> cases = {
        {"vanished file", zip, {walk, folder + "gone.csv"}, nullptr, Result::Failed},
        {"cancel", zip, {walk}, [](qint64, qint64) { return false; }, Result::Cancelled},
        {"no folder for the target", outside + "none/walk.zip", {walk}, nullptr, Result::Failed},
        {"target is a folder", outside + "folder.zip", {walk}, nullptr, Result::Failed},
        {"nothing chosen", zip, {}, nullptr, Result::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        EXPECT_EQ(takepack::packFilesToZip(c.target, c.files, c.progress, &error), c.expected);
        if (c.expected == Result::Failed) {
            EXPECT_FALSE(error.isEmpty());
        }
        // Checked after every case, including those with another target, since all of them share
        // one folder and a leftover would spoil the next.
        EXPECT_EQ(fileBytes(zip), QByteArray("an older archive"));
        EXPECT_FALSE(QFile::exists(outside + "none"));
        EXPECT_TRUE(QFileInfo(outside + "folder.zip").isDir());
        EXPECT_TRUE(hiddenFiles(outside).isEmpty()) << hiddenFiles(outside).join(",").toStdString();
    }
}

TEST_F(TakePackagerTest, TheJobPacksInItsWorkerAndReportsRisingProgress)
{
    TakePackJob job;
    // The job's signals come from its worker thread; received here in the test's thread (queued),
    // as the take manager receives them.
    QObject receiver;
    std::vector<int> progress;
    int result = -1;
    bool finished = false;
    // The receiver as context makes both lambdas run in the test's thread, so they can write the
    // local variables without a lock.
    QObject::connect(&job, &TakePackJob::progress, &receiver, [&](int percent) { progress.push_back(percent); });
    QObject::connect(&job, &TakePackJob::finished, &receiver, [&](int r, const QString&) {
        result = r;
        finished = true;
    });
    const QString zip = outside + "job.zip";
    ASSERT_TRUE(job.start(zip, {walk}));
    // Queued signals are delivered only while this thread processes events, so a plain wait would
    // never see the job finish. The 10 s bound turns a hanging job into a failed assertion.
    QDeadlineTimer deadline(10000);
    while (!finished && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(finished);
    EXPECT_EQ(result, int(Result::Ok));
    ASSERT_GE(progress.size(), 1u);
    // Starting from -1 lets 0 percent pass as the first report; after that a repeated value fails,
    // unlike the byte counts of the direct call.
    int last = -1;
    for (int percent : progress) {
        EXPECT_GT(percent, last);
        last = percent;
    }
    EXPECT_EQ(last, 100);
    EXPECT_EQ(readZip(zip).size(), 1u);
}

TEST_F(TakePackagerTest, DestroyingARunningJobCancelsIt)
{
    const QString zip = outside + "late.zip";
    {
        // The inner scope destroys the job before the checks, which need the worker to have
        // stopped touching the folder by then.
        TakePackJob job;
        ASSERT_TRUE(job.start(zip, {walk}));
        job.cancel();
    }
    // Either the job finished before the cancel was seen, or nothing was left.
    if (QFile::exists(zip)) {
        // An archive found here must be complete, with its one entry readable.
        EXPECT_EQ(readZip(zip).size(), 1u);
    }
    EXPECT_TRUE(hiddenFiles(outside).isEmpty());
}

}  // namespace
