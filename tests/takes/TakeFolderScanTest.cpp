// The take list of a temporary take folder: which takes are listed, one row per name, the
// summary texts, takes being written and recovered takes.
#include "TakeFolderFixture.h"

#include "takes/TakeFolderScan.h"

#include <QDateTime>
#include <QDir>
#include <QSet>
#include <QFileInfo>

namespace {

using namespace takelist;

// The tests fill a temporary folder from the fixture, run the scan or read one take's details, and
// compare the result with what was written. Expected entries are looked up by name with findEntry,
// since the list is ordered by creation time and takes written within the same second may come in
// either order. Paths are built by plain concatenation, so the fixture's folder has to end in a
// slash.
class TakeFolderScanTest : public TakeFolderTest
{
};

// Gives the first entry of that name, or null. The pointer refers into the caller's vector, so it
// must not outlive or survive a change of that list.
const TakeListEntry* findEntry(const std::vector<TakeListEntry>& list, const QString& name)
{
    for (const TakeListEntry& e : list)
        if (e.detail.name == name)
            return &e;
    return nullptr;
}

TEST_F(TakeFolderScanTest, ListsTakesOfListedDurationOncePerName)
{
    // The listed range leaves out 0 s and ends at 3600 s inclusive: hour.RAW at exactly 3600.0 is
    // kept, long.RAW at 3600.001 is not.
    ASSERT_TRUE(writeTakeWithDuration(folder + "zero.RAW", 0.0));
    ASSERT_TRUE(writeTakeWithDuration(folder + "hour.RAW", 3600.0));
    ASSERT_TRUE(writeTakeWithDuration(folder + "long.RAW", 3600.001));
    // Only the last suffix is cut from a name, so this one is listed as "walk.old".
    ASSERT_TRUE(writeTakeWithDuration(folder + "walk.old.RAW", 12.344));
    ASSERT_TRUE(writeTakeWithDuration(folder + "sub/deep.raw", 2.5));
    ASSERT_TRUE(writeTakeWithDuration(folder + "a/twin.RAW", 1.0));
    ASSERT_TRUE(writeTakeWithDuration(folder + "b/twin.RAW", 2.0));
    ASSERT_TRUE(writeTakeWithDuration(folder + "writing.RAW", 5.0));
    ASSERT_TRUE(writeText(folder + "notes.csv", "not a take"));
    ASSERT_TRUE(writeText(folder + "broken.RAW", "not a take either"));

    // writing.RAW has a listable duration of 5 s, so only its path in the second argument keeps it
    // out.
    const auto list = scanTakeFolder(folder, {folder + "writing.RAW"});
    QStringList names;
    for (const auto& e : list)
        names << e.detail.name;
    names.sort();
    EXPECT_EQ(names, QStringList({"broken", "deep", "hour", "twin", "walk.old"}));  // broken: damaged

    const TakeListEntry* hour = findEntry(list, "hour");
    ASSERT_TRUE(hour);
    EXPECT_EQ(hour->durationText, QString("3600.00"));
    EXPECT_EQ(hour->detail.filePath, folder + "hour.RAW");
    const TakeListEntry* dotted = findEntry(list, "walk.old");
    ASSERT_TRUE(dotted);
    EXPECT_EQ(dotted->detail.filePath, folder + "walk.old.RAW");
    EXPECT_EQ(dotted->durationText, QString("12.34"));
    const TakeListEntry* twin = findEntry(list, "twin");
    ASSERT_TRUE(twin);
    EXPECT_EQ(twin->detail.filePath, folder + "a/twin.RAW");  // first in path order
    EXPECT_DOUBLE_EQ(twin->detail.duration, 1.0);
    EXPECT_EQ(findEntry(list, "deep")->detail.suffix, QString("raw"));

    // Newest first. The times are texts running from year to second, so comparing them as strings
    // compares the instants; equal neighbours are allowed.
    for (std::size_t i = 1; i < list.size(); ++i)
        EXPECT_GE(list[i - 1].detail.createTime, list[i].detail.createTime);
}

TEST_F(TakeFolderScanTest, SummaryTextsAndMissingFolders)
{
    ASSERT_TRUE(writeTakeWithDuration(folder + "walk.RAW", 7.5, 200));
    const AnimationDetail d = getAnimationDetail(folder + "walk.RAW");
    EXPECT_EQ(d.name, QString("walk"));
    EXPECT_EQ(d.suffix, QString("RAW"));
    EXPECT_EQ(d.frameCount, 200u);
    const double mib = double(QFileInfo(folder + "walk.RAW").size()) / 1024.0 / 1024.0;
    EXPECT_EQ(d.fileSize, QString::number(mib, 'f', 2) + "M");
    EXPECT_EQ(QDateTime::fromString(d.createTime, "yyyy-MM-dd hh:mm:ss").isValid(), true);

    // A missing file still gets its name from the path; the empty filePath is what tells it from a
    // take that was read.
    const AnimationDetail gone = getAnimationDetail(folder + "gone.RAW");
    EXPECT_EQ(gone.name, QString("gone"));
    EXPECT_TRUE(gone.filePath.isEmpty());
    EXPECT_EQ(gone.duration, 0.0);

    // Negative durations are shown as zero.
    EXPECT_EQ(durationText(-1.0), QString("0.00"));
    EXPECT_EQ(durationText(12.345), QString("12.35"));
    EXPECT_TRUE(scanTakeFolder(folder + "missing/").empty());
    EXPECT_TRUE(scanTakeFolder(QString()).empty());
}

TEST_F(TakeFolderScanTest, ATakeCutShortIsListedAndMarkedRecovered)
{
    ASSERT_TRUE(writeSampleTake(folder + "cut.RAW", 50));
    QByteArray bytes = fileBytes(folder + "cut.RAW");
    bytes.chop(20);  // the trailer
    ASSERT_TRUE(writeBytesTo(folder + "cut.RAW", bytes));
    const auto list = scanTakeFolder(folder);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].recovered);
    // Fifty frames have 49 steps of 10 ms between them, hence 0.49 s, found without the trailer.
    EXPECT_DOUBLE_EQ(list[0].detail.duration, 0.49);
    EXPECT_EQ(list[0].detail.frameCount, 50u);
}

TEST_F(TakeFolderScanTest, UnreadableFilesAreListedAsDamagedWithTheReason)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    // The comma operator writes the sample take before its path is read back.
    QByteArray newer = fileBytes((writeSampleTake(folder + "sample.tmp", 5), folder + "sample.tmp"));
    newer[8] = char(99);  // a format version this reader does not know
    // Each name is also the file's base name, which the damage text must contain.
    const std::vector<Case> cases = {
        {"empty", QByteArray()},
        {"text", QByteArray("not a take either")},
        {"newer", newer},
        {"headless", QByteArray("KINOTAKE").append(QByteArray(300, '\0'))},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(writeBytesTo(folder + c.name + ".RAW", c.bytes));
    ASSERT_TRUE(QDir().mkpath(folder + "folder.RAW"));  // a folder is not a take file
    const auto list = scanTakeFolder(folder);
    EXPECT_EQ(findEntry(list, "folder"), nullptr);
    QSet<QString> reasons;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TakeListEntry* e = findEntry(list, c.name);
        ASSERT_TRUE(e);
        EXPECT_FALSE(e->detail.damage.isEmpty());
        EXPECT_TRUE(e->detail.damage.contains(c.name)) << e->detail.damage.toStdString();  // names the file
        EXPECT_EQ(e->detail.filePath, folder + c.name + ".RAW");
        // Damaged and recovered exclude each other here: nothing could be read back from these
        // files.
        EXPECT_FALSE(e->recovered);
        reasons.insert(e->detail.damage);
    }
    EXPECT_EQ(reasons.size(), int(cases.size()));  // each says its own reason
}

}  // namespace
