// Rename, delete, copy-in and drop of takes with their companions, on a temporary folder; a file
// layer that fails at any chosen step shows that a failed operation leaves every file in place.
#include "TakeFolderFixture.h"

#include "takes/TakeFileOperations.h"

#include <functional>
#include <set>

namespace {

using namespace takefiles;

// Fails the n-th mutating call (1-based; 0: never) and counts the calls.
class FailingLayer : public TakeFileLayer
{
public:
    explicit FailingLayer(int failAt) : m_failAt(failAt) {}
    bool copy(const QString& from, const QString& to) override { return step() && TakeFileLayer::copy(from, to); }
    bool rename(const QString& from, const QString& to) override
    {
        return step() && TakeFileLayer::rename(from, to);
    }
    bool remove(const QString& path) override { return step() && TakeFileLayer::remove(path); }
    bool trash(const QString& path) override { return step() && TakeFileLayer::trash(path); }
    int calls() const { return m_calls; }

private:
    bool step() { return ++m_calls != m_failAt; }
    int m_failAt;
    int m_calls = 0;
};

std::set<QString> names(const std::map<QString, QByteArray>& files)
{
    std::set<QString> out;
    for (const auto& f : files)
        out.insert(f.first);
    return out;
}

class TakeFileOperationsTest : public TakeFolderTest
{
public:
    TrashInFolder trash{tmp.path()};  // deleted takes go to a trash of the test's own

    // walk.RAW in the take folder with companions in mixed suffix case, plus an unrelated take.
    void makeWalk()
    {
        ASSERT_TRUE(writeText(folder + "walk.RAW", "walk take"));
        ASSERT_TRUE(writeText(folder + "walk.tre", "walk tre"));
        ASSERT_TRUE(writeText(folder + "walk.CSV", "walk csv"));
        ASSERT_TRUE(writeText(folder + "walk.avi", "walk avi"));
        ASSERT_TRUE(writeText(folder + "other.RAW", "other take"));
        ASSERT_TRUE(writeText(folder + "other.csv", "other csv"));
    }
    // An outside take with two companions.
    void makeOutsideWalk()
    {
        ASSERT_TRUE(writeText(outside + "walk.RAW", "new take"));
        ASSERT_TRUE(writeText(outside + "walk.TRE", "new tre"));
        ASSERT_TRUE(writeText(outside + "walk.csv", "new csv"));
    }
};

TEST_F(TakeFileOperationsTest, CompanionsAreFoundWhateverTheirSuffixCase)
{
    makeWalk();
    EXPECT_EQ(existingCompanions(folder + "walk.RAW"),
              QStringList({folder + "walk.tre", folder + "walk.CSV", folder + "walk.avi"}));
    EXPECT_TRUE(takeNameTaken(folder + "walk.RAW"));
    EXPECT_TRUE(takeNameTaken(folder + "walk.raw"));  // the take under another suffix case
    ASSERT_TRUE(writeText(folder + "lonely.Tre", "x"));
    EXPECT_TRUE(takeNameTaken(folder + "lonely.RAW"));  // a companion alone takes the name
    EXPECT_FALSE(takeNameTaken(folder + "free.RAW"));
    EXPECT_TRUE(isTakeFileName("a.raw"));
    EXPECT_TRUE(isTakeFileName("a.RaW"));
    EXPECT_FALSE(isTakeFileName("a.raw.csv"));
    EXPECT_EQ(takeName(folder + "walk.old.RAW"), QString("walk.old"));
    EXPECT_TRUE(sameFile(folder + "walk.RAW", folder + "../takes/./walk.RAW"));
    EXPECT_FALSE(sameFile(folder + "walk.RAW", outside + "walk.RAW"));
}

// Each row: set-up, operation, expected result and the files of the take folder afterwards.
TEST_F(TakeFileOperationsTest, OperationsTable)
{
    struct Case
    {
        const char* what;
        std::function<void(TakeFileOperationsTest&)> setUp;
        std::function<bool(TakeFileOperationsTest&, QString*)> run;
        bool ok;
        std::set<QString> after;   // files of the take folder ("takes/..."), empty: unchanged
        const char* errorPart;     // expected in the error text when refused
    };
    const std::vector<Case> cases = {
        {"rename with companions in mixed case", [](auto& t) { t.makeWalk(); },
         [](auto& t, QString* e) {
             QString p;
             const bool ok = renameTake(t.folder + "walk.RAW", "take_01", &p, e);
             EXPECT_EQ(p, ok ? t.folder + "take_01.RAW" : t.folder + "walk.RAW");
             return ok;
         },
         true, {"takes/take_01.RAW", "takes/take_01.tre", "takes/take_01.CSV", "takes/take_01.avi",
                "takes/other.RAW", "takes/other.csv"}, ""},
        {"rename onto a name whose companion alone exists",
         [](auto& t) { t.makeWalk(); ASSERT_TRUE(writeText(t.folder + "run.Avi", "x")); },
         [](auto& t, QString* e) { return renameTake(t.folder + "walk.RAW", "run", nullptr, e); }, false, {},
         "已存在同名文件"},
        {"rename to the unchanged name", [](auto& t) { t.makeWalk(); },
         [](auto& t, QString* e) { return renameTake(t.folder + "walk.RAW", "walk", nullptr, e); }, false, {},
         "已存在同名文件"},
        {"rename to an empty name", [](auto& t) { t.makeWalk(); },
         [](auto& t, QString* e) { return renameTake(t.folder + "walk.RAW", "", nullptr, e); }, false, {},
         "不能为空"},
        {"rename a dotted take",
         [](auto& t) {
             ASSERT_TRUE(writeText(t.folder + "walk.old.RAW", "a"));
             ASSERT_TRUE(writeText(t.folder + "walk.old.TRE", "b"));
             ASSERT_TRUE(writeText(t.folder + "walk.TRE", "not its companion"));
         },
         [](auto& t, QString* e) { return renameTake(t.folder + "walk.old.RAW", "run", nullptr, e); }, true,
         {"takes/run.RAW", "takes/run.TRE", "takes/walk.TRE"}, ""},
        {"rename a take that vanished", [](auto&) {},
         [](auto& t, QString* e) { return renameTake(t.folder + "gone.RAW", "x", nullptr, e); }, false, {}, "gone.RAW"},
        {"delete with companions in mixed case", [](auto& t) { t.makeWalk(); },
         [](auto& t, QString* e) { return deleteTake(t.folder + "walk.RAW", e); }, true,
         {"takes/other.RAW", "takes/other.csv"}, ""},
        {"copy in under a free name", [](auto& t) { t.makeWalk(); t.makeOutsideWalk(); },
         [](auto& t, QString* e) { return copyTakeIn(t.outside + "walk.RAW", t.folder + "walk2.RAW", e); }, true,
         {"takes/walk.RAW", "takes/walk.tre", "takes/walk.CSV", "takes/walk.avi", "takes/other.RAW",
          "takes/other.csv", "takes/walk2.RAW", "takes/walk2.TRE", "takes/walk2.csv"}, ""},
        {"copy in over a take: stale companions dropped", [](auto& t) { t.makeWalk(); t.makeOutsideWalk(); },
         [](auto& t, QString* e) {
             const bool ok = copyTakeIn(t.outside + "walk.RAW", t.folder + "walk.RAW", e);
             EXPECT_EQ(fileBytes(t.folder + "walk.RAW"), QByteArray("new take"));
             EXPECT_EQ(fileBytes(t.folder + "walk.csv"), QByteArray("new csv"));
             return ok;
         },
         true, {"takes/walk.RAW", "takes/walk.TRE", "takes/walk.csv", "takes/other.RAW", "takes/other.csv"}, ""},
        {"copy a take onto itself", [](auto& t) { t.makeWalk(); },
         [](auto& t, QString* e) { return copyTakeIn(t.folder + "walk.RAW", t.folder + "./walk.RAW", e); }, false,
         {}, "相同"},
        {"copy in a missing take", [](auto& t) { t.makeWalk(); },
         [](auto& t, QString* e) { return copyTakeIn(t.outside + "none.RAW", t.folder + "none.RAW", e); }, false,
         {}, "none.RAW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshFolders();
        c.setUp(*this);
        const auto before = snapshot();
        QString error;
        EXPECT_EQ(c.run(*this, &error), c.ok) << error.toStdString();
        const auto after = snapshot();
        if (c.ok) {
            std::set<QString> inFolder;
            for (const QString& n : names(after))
                if (n.startsWith("takes/"))
                    inFolder.insert(n);
            EXPECT_EQ(inFolder, c.after);
        } else {
            EXPECT_EQ(after, before);
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.errorPart))) << error.toStdString();
        }
    }
}

TEST_F(TakeFileOperationsTest, DeleteStopsWhenTheTakeFileCannotBeRemoved)
{
    makeWalk();
    const auto before = snapshot();
    FailingLayer failFirst(1);
    QString error;
    bool removed = true;
    EXPECT_FALSE(deleteTake(folder + "walk.RAW", &error, &removed, failFirst));
    EXPECT_FALSE(removed);
    EXPECT_EQ(failFirst.calls(), 1);
    EXPECT_TRUE(error.contains("walk.RAW"));
    EXPECT_EQ(snapshot(), before);

    FailingLayer failCompanion(3);
    EXPECT_FALSE(deleteTake(folder + "walk.RAW", &error, &removed, failCompanion));
    EXPECT_TRUE(removed);  // the take is gone; the companion that stayed is reported
    EXPECT_TRUE(error.contains("walk.CSV")) << error.toStdString();
    EXPECT_FALSE(QFile::exists(folder + "walk.RAW"));
    EXPECT_TRUE(QFile::exists(folder + "walk.CSV"));
}

// A deleted take and its companions are in the desktop's trash, whole, and can be restored.
TEST_F(TakeFileOperationsTest, DeleteMovesTheTakeAndItsCompanionsToTheTrash)
{
    makeWalk();
    const QByteArray take = fileBytes(folder + "walk.RAW");
    QString error;
    ASSERT_TRUE(deleteTake(folder + "walk.RAW", &error)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(folder + "walk.RAW"));
    EXPECT_EQ(fileBytes(trash.files() + "walk.RAW"), take);
    for (const char* companion : {"walk.tre", "walk.CSV", "walk.avi"})
        EXPECT_TRUE(QFile::exists(trash.files() + companion)) << companion;
    EXPECT_TRUE(QFile::exists(folder + "other.RAW"));
}

// The home trash's folders missing (a fresh account) and the take named relative to the working
// folder: the take still goes to the home trash, nothing lands under the working folder.
TEST_F(TakeFileOperationsTest, ATakeGoesToTheTrashWhenItsFoldersAreMissing)
{
    makeWalk();
    ASSERT_TRUE(QDir(tmp.path() + "/home/.local").removeRecursively());
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder));
    QString error;
    const bool deleted = deleteTake(QStringLiteral("walk.RAW"), &error);
    const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QDir::setCurrent(before);
    ASSERT_TRUE(deleted) << error.toStdString();
    EXPECT_TRUE(QFile::exists(trash.files() + "walk.RAW"));
    EXPECT_EQ(QSet<QString>(left.begin(), left.end()), (QSet<QString>{"other.RAW", "other.csv"}));
}

// Every step of rename, copy-in and drop made to fail in turn: the operation reports the failure
// and every take file and companion is exactly as before (no temporary file left either).
TEST_F(TakeFileOperationsTest, AFailureAtAnyStepLeavesEveryFileInPlace)
{
    struct Op
    {
        const char* what;
        std::function<bool(TakeFileOperationsTest&, TakeFileLayer&)> run;
    };
    const std::vector<Op> ops = {
        {"rename", [](auto& t, TakeFileLayer& l) { return renameTake(t.folder + "walk.RAW", "run", nullptr, nullptr, l); }},
        {"copy over", [](auto& t, TakeFileLayer& l) {
             return copyTakeIn(t.outside + "walk.RAW", t.folder + "walk.RAW", nullptr, l); }},
        {"copy new", [](auto& t, TakeFileLayer& l) {
             return copyTakeIn(t.outside + "walk.RAW", t.folder + "fresh.RAW", nullptr, l); }},
        {"drop", [](auto& t, TakeFileLayer& l) {
             QFile::rename(t.outside + "walk.RAW", t.outside + "dropped.raw");
             QFile::rename(t.outside + "walk.TRE", t.outside + "dropped.TRE");
             return dropTakes({t.outside + "dropped.raw"}, t.folder, l).errors.isEmpty(); }},
    };
    for (const Op& op : ops) {
        int steps = 0;
        for (int n = 0;; ++n) {
            SCOPED_TRACE(QString("%1, failing step %2").arg(op.what).arg(n).toStdString());
            freshFolders();
            makeWalk();
            makeOutsideWalk();
            const auto before = snapshot();
            FailingLayer layer(n);
            const bool ok = op.run(*this, layer);
            if (n == 0) {
                ASSERT_TRUE(ok);
                steps = layer.calls();
                ASSERT_GT(steps, 1);
                continue;
            }
            if (!ok) {
                auto after = snapshot();
                if (std::string(op.what) == "drop") {  // the test's own renames of the source
                    auto expected = before;
                    expected.erase("outside/walk.RAW");
                    expected.erase("outside/walk.TRE");
                    expected["outside/dropped.raw"] = before.at("outside/walk.RAW");
                    expected["outside/dropped.TRE"] = before.at("outside/walk.TRE");
                    EXPECT_EQ(after, expected);
                } else {
                    EXPECT_EQ(after, before);
                }
            } else {
                // Only the clean-up of the replaced files may fail after the take is in place.
                EXPECT_EQ(std::string(op.what), "copy over");
            }
            if (n >= steps)
                break;
        }
    }
}

// A staged take lies beside its destination under hidden temporary names, and nothing else in
// the take folder changes until it is committed: discarded (or let go) it leaves both folders as
// they were; committed it replaces the take and its companions in one step, dropping the stale
// ones. A step that fails, while staging or committing, leaves the take folder as it was.
TEST_F(TakeFileOperationsTest, AStagedTakeChangesNothingUntilCommitted)
{
    makeWalk();
    makeOutsideWalk();
    const auto before = snapshot();
    {
        StagedTake staged(outside + "walk.RAW", folder + "walk.RAW");
        ASSERT_TRUE(staged.isStaged()) << staged.error().toStdString();
        const QString copy = staged.stagedTake();
        EXPECT_EQ(fileBytes(copy), QByteArray("new take"));
        EXPECT_EQ(QFileInfo(copy).absolutePath() + "/", folder);
        EXPECT_TRUE(QFileInfo(copy).fileName().startsWith('.'));
        EXPECT_FALSE(isTakeFileName(QFileInfo(copy).fileName()));
        auto during = snapshot();
        EXPECT_EQ(during.size(), before.size() + 3);  // the take, its TRE and csv
        for (const auto& f : before)
            EXPECT_EQ(during[f.first], f.second) << f.first.toStdString();
        staged.discard();
        EXPECT_FALSE(staged.isStaged());
        EXPECT_EQ(snapshot(), before);
        EXPECT_FALSE(staged.commit());
        EXPECT_EQ(snapshot(), before);
    }
    {
        StagedTake forgotten(outside + "walk.RAW", folder + "walk.RAW");
        ASSERT_TRUE(forgotten.isStaged());
    }
    EXPECT_EQ(snapshot(), before);
    {
        StagedTake staged(outside + "walk.RAW", folder + "walk.RAW");
        QString error;
        ASSERT_TRUE(staged.commit(&error)) << error.toStdString();
        EXPECT_FALSE(staged.isStaged());
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({"other.RAW", "other.csv", "walk.RAW", "walk.TRE", "walk.csv"}));
    EXPECT_EQ(fileBytes(folder + "walk.TRE"), QByteArray("new tre"));

    // Every step made to fail in turn, until one fails that only cleans up after a commit.
    int stagingFailed = 0, commitFailed = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE(QString("failing step %1").arg(n).toStdString());
        freshFolders();
        makeWalk();
        makeOutsideWalk();
        const auto folderBefore = snapshotFiles(folder);
        FailingLayer layer(n);
        StagedTake staged(outside + "walk.RAW", folder + "walk.RAW", layer);
        if (!staged.isStaged()) {
            EXPECT_TRUE(staged.error().contains("walk")) << staged.error().toStdString();
            EXPECT_EQ(snapshotFiles(folder), folderBefore);
            ++stagingFailed;
            continue;
        }
        QString error;
        if (staged.commit(&error)) {
            EXPECT_GE(layer.calls(), n) << "a commit succeeds only when the failing step is its clean-up";
            break;
        }
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(snapshotFiles(folder), folderBefore);
        ++commitFailed;
    }
    EXPECT_GT(stagingFailed, 0);
    EXPECT_GT(commitFailed, 0);
}

TEST_F(TakeFileOperationsTest, DroppedTakesBringTheirCompanionsAndNeverOverwrite)
{
    ASSERT_TRUE(writeText(outside + "a.RAW", "a"));
    ASSERT_TRUE(writeText(outside + "a.TRE", "a tre"));
    ASSERT_TRUE(writeText(outside + "b.raw", "b"));
    ASSERT_TRUE(writeText(outside + "b.Csv", "b csv"));
    ASSERT_TRUE(writeText(outside + "c.csv", "c"));
    ASSERT_TRUE(writeText(outside + "d.RAW", "new d"));
    ASSERT_TRUE(writeText(folder + "d.RAW", "old d"));
    ASSERT_TRUE(writeText(folder + "d.avi", "old d avi"));
    ASSERT_TRUE(writeText(folder + "e.RAW", "e"));

    const DropOutcome out = dropTakes({outside + "a.RAW", outside + "b.raw", outside + "c.csv", outside + "d.RAW",
                                       folder + "e.RAW", outside + "missing.RAW"},
                                      folder);
    EXPECT_EQ(out.copied, QStringList({folder + "a.RAW", folder + "b.raw"}));
    EXPECT_EQ(out.skipped,
              QStringList({outside + "c.csv", outside + "d.RAW", folder + "e.RAW", outside + "missing.RAW"}));
    EXPECT_TRUE(out.errors.isEmpty());
    EXPECT_EQ(fileBytes(folder + "a.TRE"), QByteArray("a tre"));
    EXPECT_EQ(fileBytes(folder + "b.Csv"), QByteArray("b csv"));
    EXPECT_EQ(fileBytes(folder + "d.RAW"), QByteArray("old d"));
    EXPECT_EQ(fileBytes(folder + "d.avi"), QByteArray("old d avi"));
    EXPECT_FALSE(QFile::exists(folder + "c.csv"));
}

}  // namespace
