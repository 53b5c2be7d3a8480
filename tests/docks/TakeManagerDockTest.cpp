// The take manager on a temporary take folder with the real replay owner: which takes are listed,
// the play list (open, add, remove, double click, its limit), takes that vanish, and the rename
// and delete buttons, the wait box while a take loads, and takes that cannot be read.
#include "DamagedTakes.h"
#include "TakeFolderFixture.h"

#include "core/ConfigReadWrite.h"
#include "core/tables/ResourcePaths.h"
#include "actor/ActorModel.h"
#include "docks/AnimationManagerDock.h"
#include "docks/AnimationRename.h"
#include "docks/ExportFileDialog.h"
#include "docks/SameFileCopyToTipsDlg.h"
#include "takes/AnimationReplay.h"
#include "takes/PlaybackControl.h"
#include "takes/TakeFiles.h"
#include "widgets/LCDNumber.h"
#include "widgets/DlgWait.h"
#include "widgets/ModalRunner.h"

#include "ui_AnimationManagerDock.h"
#include "ui_AnimationRename.h"
#include "ui_SameFileCopyToTipsDlg.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QLabel>
#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

class TakeManagerDockTest : public TakeFolderTest
{
protected:
    void SetUp() override
    {
        TakeFolderTest::SetUp();
        previousFolder = TakeFolder();
        setTakeFolder(folder);
        ModalRunner::setDialogRunner([this](QDialog& d) {
            auto* box = qobject_cast<QMessageBox*>(&d);
            boxes << (box ? box->text() : d.windowTitle());
            return onDialog ? onDialog(d) : int(QDialog::Rejected);
        });
    }
    void TearDown() override
    {
        ModalRunner::setDialogRunner(nullptr);
        setTakeFolder(previousFolder);
    }
    // A dock over the folder as it is now, on the replay owner.
    void openDock()
    {
        dock = std::make_unique<AnimationManagerDock>();
        dock->setRefreshDelayMs(0);
        dock->setReplay(&replay);
        dock->setTakeFolder(folder);
    }
    QStringList rowNames() const
    {
        QStringList names;
        QTreeWidget* tree = dock->form()->treeWidget;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            names << tree->topLevelItem(i)->text(1);
        names.sort();
        return names;
    }
    QTreeWidgetItem* row(const QString& name) const
    {
        QTreeWidget* tree = dock->form()->treeWidget;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(1) == name)
                return tree->topLevelItem(i);
        return nullptr;
    }
    void select(const QString& name)
    {
        QTreeWidgetItem* r = row(name);
        ASSERT_NE(r, nullptr) << name.toStdString();
        dock->form()->treeWidget->setCurrentItem(r);
    }

    // A fresh take folder whose recorded take "walk" plays, with its companions: the frame
    // amendments its load wrote, the CSV data and the video.
    void playRecordedWalk()
    {
        freshFolders();
        setTakeFolder(folder);
        for (const QString& take : replay.loadedTakes())
            replay.removeAnimation(take.toStdString());
        ASSERT_TRUE(writeSolvableTake(folder + "walk.RAW", 20));
        ASSERT_TRUE(writeText(folder + "walk.csv", "recorded csv"));
        ASSERT_TRUE(writeText(folder + "walk.avi", "recorded avi"));
        openDock();
        dock->setRefreshDelayMs(60000);
        select("walk");
        dock->form()->openFileBtn->click();
        ASSERT_EQ(dock->playList(), std::vector<QString>{"walk"});
        ASSERT_TRUE(QFile::exists(folder + "walk.TRE"));
    }
    // Answers the file chooser with `chosen` and the clash dialog with its default (OK untouched:
    // overwrite), noting the clashes asked about.
    void answerChooserAndClash()
    {
        onDialog = [this](QDialog& d) {
            if (auto* chooser = qobject_cast<QFileDialog*>(&d)) {
                chooser->selectFile(chosen);
                return int(QDialog::Accepted);
            }
            if (auto* ask = qobject_cast<SameFileCopyToTipsDlg*>(&d)) {
                clashes << ask->form()->label_title->text();
                ask->form()->pushButton_OK->click();
                return ask->result();
            }
            return int(QDialog::Rejected);
        };
    }

    QString previousFolder;
    QString chosen;
    QStringList clashes;
    AnimationReplay replay;
    std::unique_ptr<AnimationManagerDock> dock;
    QStringList boxes;
    std::function<int(QDialog&)> onDialog;
};

}  // namespace

TEST_F(TakeManagerDockTest, ListsTakesOfListedDurationsOncePerNameWithTheirFullPaths)
{
    const struct { const char* file; double duration; bool listed; } takes[] = {
        {"zero.RAW", 0.0, false},       {"hour.RAW", 3600.0, true},    {"long.RAW", 3600.001, false},
        {"walk.old.RAW", 1.5, true},    {"sub/deep.raw", 2.0, true},   {"zsub/walk.old.RAW", 4.0, false},
    };
    for (const auto& t : takes)
        ASSERT_TRUE(writeTakeWithDuration(folder + t.file, t.duration)) << t.file;
    openDock();
    EXPECT_EQ(rowNames(), (QStringList{"deep", "hour", "walk.old"}));
    QTreeWidgetItem* dotted = row("walk.old");
    ASSERT_NE(dotted, nullptr);
    EXPECT_EQ(dotted->data(1, AnimationManagerDock::kDataRole).toString(), folder + "walk.old.RAW");
    EXPECT_EQ(dotted->text(2), QString("1.50"));  // the first file of that name in path order
    EXPECT_EQ(dock->findTakePath("deep"), folder + "sub/deep.raw");
    EXPECT_EQ(dock->findTakePath("walk"), QString());
    EXPECT_EQ(row("hour")->text(2), QString("3600.00"));
}

// A row shows the take's start timecode in its tooltip and, in its state column, outages with their times; a file
// that cannot be read as a take is listed as damaged with the reader's reason.
TEST_F(TakeManagerDockTest, RowsShowStartTimecodeOutagesAndDamage)
{
    // Its first frame at 10:15:00.000 UTC.
    ASSERT_TRUE(writeSampleTakeWithOutages(folder + "marked.RAW", 200, {TakeOutage{7u, 0.5, 1.25}}));
    ASSERT_TRUE(writeText(folder + "garbage.RAW", "not a take"));
    openDock();
    EXPECT_EQ(rowNames(), (QStringList{"garbage", "marked"}));
    QTreeWidgetItem* marked = row("marked");
    ASSERT_NE(marked, nullptr);
    EXPECT_FALSE(marked->text(0).isEmpty());
    EXPECT_TRUE(marked->toolTip(1).contains("10:15:00:00")) << marked->toolTip(1).toStdString();
    EXPECT_TRUE(marked->toolTip(0).contains("0.50") && marked->toolTip(0).contains("1.25"))
        << marked->toolTip(0).toStdString();
    QTreeWidgetItem* garbage = row("garbage");
    ASSERT_NE(garbage, nullptr);
    EXPECT_FALSE(garbage->text(0).isEmpty());
    EXPECT_NE(garbage->text(0), marked->text(0));
    EXPECT_TRUE(garbage->toolTip(0).contains("garbage.RAW")) << garbage->toolTip(0).toStdString();
    EXPECT_FALSE(garbage->toolTip(1).contains("10:15"));
    ASSERT_TRUE(writeSampleTake(folder + "plain.RAW", 50));  // no outage: the name's tooltip has the start
    dock->form()->refreshTreeBtn->click();
    ASSERT_NE(row("plain"), nullptr);
    EXPECT_TRUE(row("plain")->text(0).isEmpty());
    const QString start = QCoreApplication::translate("AnimationManagerDock", "开始时间码 %1（UTC，每秒 %2 帧）");
    EXPECT_EQ(row("plain")->toolTip(1), "plain\n" + start.arg("10:15:00:00").arg(100));
}

// Opening a folder whose name ends in .RAW says that it is a folder, not that it does not exist.
TEST_F(TakeManagerDockTest, OpeningAFolderNamedLikeATakeSaysItIsAFolder)
{
    QTemporaryDir outside;
    const QString path = outside.filePath("walk.RAW");
    ASSERT_TRUE(QDir().mkpath(path));
    openDock();
    dock->onOpenAction(path);
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.last(), notATakeFileReason(path));
    EXPECT_NE(notATakeFileReason(path), notATakeFileReason(outside.filePath("gone.RAW")));
    EXPECT_TRUE(notATakeFileReason(outside.filePath("gone.RAW")).contains("gone.RAW"));
}

TEST_F(TakeManagerDockTest, PlayListOnTheReplayOwner)
{
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(writeSampleTake(folder + QString("take%1.RAW").arg(i), 20 + i));
    openDock();
    QSignalSpy opened(dock.get(), &AnimationManagerDock::sigOpenedRawFile);
    Ui::AnimationManagerDock& f = *dock->form();

    select("take0");
    f.openFileBtn->click();
    EXPECT_EQ(replay.loadedTakes(), QStringList{folder + "take0.RAW"});
    // The replay actor of a take, by the take's name.
    ASSERT_TRUE(dock->getTakeAnimationManager("take0").valid());
    EXPECT_EQ(dock->getTakeAnimationManager("take0"), replay.getAnimationActor(folder + "take0.RAW"));
    EXPECT_FALSE(dock->getTakeAnimationManager("take1").valid());  // listed, not loaded
    EXPECT_FALSE(dock->getTakeAnimationManager("nothing").valid());
    EXPECT_FALSE(f.openFileBtn->isEnabled());
    EXPECT_TRUE(f.takeFromListBtn->isEnabled());
    ASSERT_EQ(opened.size(), 1);

    for (int i = 1; i < 6; ++i) {
        select(QString("take%1").arg(i));
        f.addTolistBtn->click();
    }
    EXPECT_EQ(dock->playList().size(), std::size_t(AnimationManagerDock::kPlayListLimit));
    EXPECT_EQ(replay.loadedTakes().size(), AnimationManagerDock::kPlayListLimit);
    EXPECT_FALSE(replay.loadedTakes().contains(folder + "take5.RAW"));
    EXPECT_FALSE(dock->noticeText().isEmpty());

    select("take2");
    f.takeFromListBtn->click();
    EXPECT_FALSE(replay.loadedTakes().contains(folder + "take2.RAW"));
    EXPECT_EQ(dock->playList().size(), 4u);

    // A double click plays that take alone.
    const int before = opened.size();
    emit f.treeWidget->itemDoubleClicked(row("take6"), 1);
    EXPECT_EQ(replay.loadedTakes(), QStringList{folder + "take6.RAW"});
    EXPECT_EQ(dock->playList(), std::vector<QString>{"take6"});
    EXPECT_EQ(opened.size(), before + 1);
    emit f.treeWidget->itemDoubleClicked(row("take6"), 1);  // nothing changed: no signal
    EXPECT_EQ(opened.size(), before + 1);

    // The played take's file vanishes: the refresh unloads it.
    ASSERT_TRUE(QFile::remove(folder + "take6.RAW"));
    f.refreshTreeBtn->click();
    EXPECT_TRUE(replay.loadedTakes().isEmpty());
    EXPECT_TRUE(dock->playList().empty());
    EXPECT_EQ(row("take6"), nullptr);
    EXPECT_EQ(opened.size(), before + 2);
}

// 导出 exports the whole take, 导出时间轴范围内的数据 (menu and context menu) the timeline's range;
// a dialog closed without exporting leaves nothing for the next opening, whichever entry opens it.
TEST_F(TakeManagerDockTest, EachExportEntryExportsWhatItsNameSays)
{
    struct RangeTimeline : PlaybackControl
    {
        double getPlaySpeed() const override { return 1.0; }
        double getKeyFrameRate() const override { return 100.0; }
        bool isLoopPlayChecked() const override { return false; }
        double getRangeStart() const override { return 10.0; }
        double getRangeEnd() const override { return 30.0; }
    } timeline;
    LCDNumber display;
    ConfigReadWrite::setSettingsFilePath(root + "/config.ini");  // the dialog keeps its choices there
    struct SettingsReset
    {
        ~SettingsReset() { ConfigReadWrite::setSettingsFilePath(QString()); }
    } settingsReset;
    ASSERT_TRUE(writeSampleTake(folder + "walk.RAW", 50));  // 0.49 s
    openDock();
    select("walk");
    dock->form()->openFileBtn->click();
    ASSERT_EQ(dock->playList(), std::vector<QString>{"walk"});
    ExportFileDialog* dialog = dock->exportDialog();
    dialog->setTimeline(&timeline, &display);

    using Entry = void (AnimationManagerDock::*)();
    const struct { const char* name; Entry entry; bool whole; } entries[] = {
        {"导出", &AnimationManagerDock::onExportFile, true},
        {"导出时间轴范围内的数据", &AnimationManagerDock::onExportTimeFile, false},
        {"context menu", &AnimationManagerDock::onExportData, false},
    };
    const struct { const char* how; std::function<void()> close; } closings[] = {
        {"Cancel", [dialog] { dialog->findChild<QPushButton*>(QStringLiteral("cancleBtn"))->click(); }},
        {"Escape", [dialog] { QTest::keyClick(dialog, Qt::Key_Escape); }},
        {"close box", [dialog] { dialog->close(); }},
    };
    for (const auto& closing : closings)
        for (const auto& first : entries)
            for (const auto& next : entries) {
                SCOPED_TRACE(std::string(first.name) + ", " + closing.how + ", " + next.name);
                (dock.get()->*first.entry)();
                ASSERT_TRUE(dialog->isVisible());
                closing.close();
                ASSERT_FALSE(dialog->isVisible());
                (dock.get()->*next.entry)();
                ASSERT_TRUE(dialog->isVisible());
                EXPECT_EQ(dialog->isWholeTake(), next.whole);
                EXPECT_DOUBLE_EQ(dialog->beginTime(), next.whole ? 0.0 : 0.1);
                EXPECT_NEAR(dialog->endTime(), next.whole ? 0.49 : 0.3, 0.011);
                dialog->hide();
            }

    // Open, the same entry closes the dialog; the other entry turns it to its own range.
    dock->onExportFile();
    dock->onExportTimeFile();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isWholeTake());
    EXPECT_DOUBLE_EQ(dialog->endTime(), 0.3);
    dock->onExportData();
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(TakeManagerDockTest, RenameAndDeleteKeepTakesWithTheirCompanions)
{
    ASSERT_TRUE(writeSampleTake(folder + "walk.RAW", 20));
    ASSERT_TRUE(writeText(folder + "walk.tre", "tre"));
    ASSERT_TRUE(writeText(folder + "walk.CSV", "csv"));
    ASSERT_TRUE(writeSampleTake(folder + "run.RAW", 20));
    openDock();

    select("walk");
    onDialog = [](QDialog& d) {
        auto* rename = qobject_cast<AnimationRename*>(&d);
        if (!rename)
            return int(QDialog::Rejected);
        rename->form()->LE_newFileName->setText("stroll");
        rename->form()->PBTN_confirm->click();
        return rename->result();
    };
    dock->form()->renameBtn->click();
    EXPECT_EQ(rowNames(), (QStringList{"run", "stroll"}));
    EXPECT_EQ(dock->findTakePath("stroll"), folder + "stroll.RAW");
    EXPECT_TRUE(QFile::exists(folder + "stroll.tre"));
    EXPECT_TRUE(QFile::exists(folder + "stroll.CSV"));
    EXPECT_FALSE(QFile::exists(folder + "walk.RAW"));

    // Delete asks first: No keeps the take; Yes moves it with its companions to the trash, and
    // no other row becomes current, so a second click deletes nothing.
    const TrashInFolder trash(tmp.path());
    onDialog = nullptr;  // the question answered No
    select("stroll");
    boxes.clear();
    dock->form()->deleteFileBtn->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("stroll")) << boxes[0].toStdString();
    EXPECT_EQ(rowNames(), (QStringList{"run", "stroll"}));
    EXPECT_TRUE(QFile::exists(folder + "stroll.RAW"));
    onDialog = [](QDialog&) { return int(QMessageBox::Yes); };
    dock->form()->deleteFileBtn->click();
    EXPECT_EQ(rowNames(), QStringList{"run"});
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"run.RAW"});
    EXPECT_TRUE(QFile::exists(trash.files() + "stroll.RAW"));
    EXPECT_TRUE(QFile::exists(trash.files() + "stroll.tre"));
    EXPECT_TRUE(QFile::exists(trash.files() + "stroll.CSV"));
    EXPECT_EQ(dock->form()->treeWidget->currentItem(), nullptr);
    boxes.clear();
    dock->form()->deleteFileBtn->click();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(rowNames(), QStringList{"run"});
    EXPECT_TRUE(QFile::exists(folder + "run.RAW"));
}

TEST_F(TakeManagerDockTest, FolderChangesAreGatheredIntoOneRescan)
{
    ASSERT_TRUE(writeSampleTake(folder + "walk.RAW", 20));
    openDock();
    dock->setRefreshDelayMs(60000);
    dock->onDirectoryChanged(folder);
    dock->onDirectoryChanged(folder);
    EXPECT_TRUE(dock->refreshPending());
    ASSERT_TRUE(writeSampleTake(folder + "jump.RAW", 20));
    EXPECT_EQ(rowNames(), QStringList{"walk"});
    dock->runPendingRefresh();
    EXPECT_FALSE(dock->refreshPending());
    EXPECT_EQ(rowNames(), (QStringList{"jump", "walk"}));
}

namespace {
// Notes every wait box that shows and runs `onShow` then (while the take loads).
class WaitBoxSpy : public QObject
{
public:
    explicit WaitBoxSpy(std::function<void()> onShow = {}) : m_onShow(std::move(onShow))
    {
        qApp->installEventFilter(this);
    }
    ~WaitBoxSpy() override { qApp->removeEventFilter(this); }
    QList<QPointer<DlgWait>> shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* box = qobject_cast<DlgWait*>(watched)) {
                shown << box;
                if (m_onShow)
                    m_onShow();
            }
        return false;
    }

private:
    std::function<void()> m_onShow;
};
}  // namespace

// Opening a take shows the wait box, not modal, for as long as the take is read; it is gone once
// the take is in.
TEST_F(TakeManagerDockTest, AWaitBoxShowsWhileATakeLoads)
{
    ASSERT_TRUE(writeSampleTake(folder + "walk.RAW", 20));
    openDock();
    QStringList upWhenLoaded;  // the texts of the wait boxes on screen when the load ends
    QObject::connect(&replay, &AnimationReplay::sigLoadingFinished, dock.get(), [&upWhenLoaded] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<DlgWait*>(w); box && box->isVisible() && !box->isModal())
                upWhenLoaded << box->text();
    });
    WaitBoxSpy spy;
    select("walk");
    dock->form()->openFileBtn->click();

    EXPECT_EQ(replay.loadedTakes(), QStringList{folder + "walk.RAW"});
    ASSERT_EQ(spy.shown.size(), 1);
    EXPECT_EQ(upWhenLoaded, QStringList{"加载中，请稍后..."});
    EXPECT_TRUE(spy.shown.front().isNull());
    EXPECT_FALSE(replay.isLoading());
}

// The take folder changes while a take loads: the list is rebuilt only once the take is in, so the
// row being opened stays valid.
TEST_F(TakeManagerDockTest, AFolderChangeDuringALoadRebuildsTheListAfterIt)
{
    ASSERT_TRUE(writeSampleTake(folder + "walk.RAW", 20));
    openDock();
    select("walk");
    QTreeWidgetItem* opened = row("walk");
    WaitBoxSpy spy([this] {
        dock->onDirectoryChanged(folder);
        dock->runPendingRefresh();
    });
    dock->form()->openFileBtn->click();
    ASSERT_EQ(spy.shown.size(), 1);
    EXPECT_EQ(replay.loadedTakes(), QStringList{folder + "walk.RAW"});
    EXPECT_EQ(row("walk"), opened);
    EXPECT_EQ(dock->form()->treeWidget->currentItem(), opened);
    EXPECT_TRUE(dock->refreshPending());
    dock->runPendingRefresh();
    EXPECT_EQ(rowNames(), QStringList{"walk"});
    EXPECT_FALSE(dock->refreshPending());
}

// A take opened from another folder is copied in. A name already taken asks what to do, again
// while the new name is taken too: cancel keeps everything, rename copies under the new name,
// overwrite replaces the take, reloading it when it is in the play list. A take already in the
// folder is opened without a copy.
TEST_F(TakeManagerDockTest, CopyInAsksOnAClashAndOverwritesALoadedTake)
{
    ASSERT_TRUE(writeSampleTake(folder + "walk.RAW", 20));    // 0.19 s
    ASSERT_TRUE(writeSampleTake(outside + "walk.RAW", 40));   // 0.39 s
    ASSERT_TRUE(writeSampleTake(outside + "run.RAW", 30));    // no clash
    const QByteArray inFolder = fileBytes(folder + "walk.RAW");
    const QByteArray fromOutside = fileBytes(outside + "walk.RAW");
    ASSERT_NE(inFolder, fromOutside);
    openDock();
    select("walk");
    dock->form()->openFileBtn->click();
    ASSERT_EQ(replay.loadedTakes(), QStringList{folder + "walk.RAW"});

    // The answers to the clash dialog, in turn: {action, new name}; action 0 cancel, 1
    // overwrite, 2 rename; a null name rejects the dialog (closed by its title bar).
    std::vector<std::pair<int, QString>> answers;
    QStringList asked;
    onDialog = [&](QDialog& d) {
        auto* ask = qobject_cast<SameFileCopyToTipsDlg*>(&d);
        if (!ask || answers.empty())
            return int(QDialog::Rejected);
        asked << ask->form()->label_title->text();
        const auto [action, name] = answers.front();
        answers.erase(answers.begin());
        if (name.isNull() && action == 0)
            return int(QDialog::Rejected);
        QRadioButton* choice[] = {ask->form()->radioButton_cancel, ask->form()->radioButton_cover,
                                  ask->form()->radioButton_rename};
        choice[action]->click();
        ask->form()->lineEdit_newName->setText(name);
        ask->form()->pushButton_OK->click();
        return ask->result();
    };

    // Closed, then cancelled: nothing copied, the loaded take untouched.
    for (const auto& answer : {std::make_pair(0, QString()), std::make_pair(0, QString(""))}) {
        answers = {answer};
        asked.clear();
        dock->onOpenAction(outside + "walk.RAW");
        EXPECT_EQ(asked, QStringList{QString::fromUtf8("同名文件：walk.RAW")});
        EXPECT_EQ(fileBytes(folder + "walk.RAW"), inFolder);
        EXPECT_EQ(replay.loadedTakes(), QStringList{folder + "walk.RAW"});
    }

    // Overwritten while in the play list: the take is replaced and replayed from its new bytes.
    answers = {{1, QString("")}};
    asked.clear();
    dock->onOpenAction(outside + "walk.RAW");
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(fileBytes(folder + "walk.RAW"), fromOutside);
    EXPECT_EQ(replay.loadedTakes(), QStringList{folder + "walk.RAW"});
    ASSERT_NE(row("walk"), nullptr);
    EXPECT_EQ(row("walk")->text(2), QString("0.39"));
    EXPECT_EQ(QDir(folder).entryList({"*.RAW"}, QDir::Files).size(), 1) << "no temporary file left";

    // Renamed to a name that is taken too (asked again), then to a free one.
    answers = {{2, "walk"}, {2, "walk_2"}};
    asked.clear();
    dock->onOpenAction(outside + "walk.RAW");
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(fileBytes(folder + "walk_2.RAW"), fromOutside);
    EXPECT_EQ(fileBytes(folder + "walk.RAW"), fromOutside);
    ASSERT_NE(row("walk_2"), nullptr);
    EXPECT_EQ(row("walk_2")->text(2), QString("0.39"));

    // No clash: copied without a question; a take of the folder itself is only opened.
    asked.clear();
    dock->onOpenAction(outside + "run.RAW");
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(fileBytes(folder + "run.RAW"), fileBytes(outside + "run.RAW"));
    EXPECT_EQ(replay.loadedTakes(), QStringList{folder + "run.RAW"});
    dock->onOpenAction(folder + "walk_2.RAW");
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(replay.loadedTakes(), QStringList{folder + "walk_2.RAW"});
    EXPECT_EQ(QDir(folder).entryList({"*.RAW"}, QDir::Files).size(), 3);
}

// A take that cannot be read, opened from each entry of the take manager, is reported in one box
// naming the file and the reason. It is not marked played, takes no play-list slot, sends nothing
// to the actor list or the view, leaves the take that plays, and changes no file of either
// folder. A good take opened next plays as usual.
TEST_F(TakeManagerDockTest, ATakeThatCannotBeReadIsReportedAndChangesNothing)
{
    struct Entry
    {
        const char* name;
        bool fromOutside;  // the takes are opened from another folder, else from their rows
        bool addsToList;   // a take opened joins the one that plays
        std::function<void(const QString& take)> open;
    };
    const Entry entries[] = {
        {"open button", false, false,
         [this](const QString& take) {
             select(take);
             dock->form()->openFileBtn->click();
         }},
        {"double click", false, false,
         [this](const QString& take) { emit dock->form()->treeWidget->itemDoubleClicked(row(take), 1); }},
        {"play list", false, true,
         [this](const QString& take) {
             select(take);
             dock->form()->addTolistBtn->click();
         }},
        {"another folder", true, false, [this](const QString& take) { dock->onOpenAction(outside + take + ".RAW"); }},
    };
    for (const Entry& entry : entries) {
        for (const TakeDamage& damage : takedamage::all()) {
            SCOPED_TRACE(std::string(entry.name) + ": " + damage.name);
            freshFolders();
            setTakeFolder(folder);
            for (const QString& take : replay.loadedTakes())
                replay.removeAnimation(take.toStdString());
            const QString from = entry.fromOutside ? outside : folder;
            for (const char* take : {"playing", "bad", "after"})
                ASSERT_TRUE(writeSolvableTake(from + take + ".RAW", 20));
            openDock();
            dock->setRefreshDelayMs(60000);
            entry.open("playing");
            ASSERT_EQ(dock->playList(), std::vector<QString>{"playing"});
            // The take is damaged once it is listed.
            ASSERT_TRUE(QFile::remove(from + "bad.RAW"));
            ASSERT_TRUE(writeDamagedTake(from + "bad.RAW", damage));
            const std::map<QString, QByteArray> files = snapshot();
            const QStringList loaded = replay.loadedTakes();
            QSignalSpy opened(dock.get(), &AnimationManagerDock::sigOpenedRawFile);
            QSignalSpy replayMode(dock.get(), &AnimationManagerDock::setReplayMode);
            boxes.clear();

            entry.open("bad");
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_TRUE(boxes[0].startsWith(QString::fromUtf8("无法打开录制文件 ")));
            EXPECT_TRUE(boxes[0].contains(QDir::toNativeSeparators(from + "bad.RAW"))) << boxes[0].toStdString();
            EXPECT_EQ(replay.lastLoadFailure().fault.kind, damage.fault);
            EXPECT_EQ(dock->playList(), std::vector<QString>{"playing"});
            EXPECT_EQ(replay.loadedTakes(), loaded);
            EXPECT_EQ(opened.size(), 0);
            EXPECT_EQ(replayMode.size(), 0);
            EXPECT_TRUE(snapshot() == files);
            if (entry.fromOutside) {
                EXPECT_EQ(row("bad"), nullptr);
            } else {
                ASSERT_NE(row("bad"), nullptr);
                EXPECT_EQ(row("bad")->icon(0).cacheKey(), row("after")->icon(0).cacheKey()) << "shown as played";
            }

            entry.open("after");
            EXPECT_EQ(boxes.size(), 1);
            EXPECT_EQ(dock->playList(), entry.addsToList ? (std::vector<QString>{"playing", "after"})
                                                         : std::vector<QString>{"after"});
            EXPECT_TRUE(replay.loadedTakes().contains(folder + "after.RAW"));
            ASSERT_TRUE(replay.getAnimationActor(folder + "after.RAW").valid());
            EXPECT_NEAR(replay.getAnimationActor(folder + "after.RAW")->getTakeDuration(), 0.19, 1e-9);
            EXPECT_EQ(opened.size(), 1);
            ASSERT_EQ(replayMode.size(), 1);
            EXPECT_TRUE(replayMode.at(0).at(0).toBool());
        }
    }
}

// A take that cannot be read, opened from another folder by the file chooser or by its path, under
// the name of the recorded take that plays (the clash answered with its default, overwrite) or
// under a free name, or the playing take itself damaged in place and opened by its path: one box
// names the file and the fault, and nothing else happens. Every file of the take folder keeps its
// bytes, the take and its companions alike (no copy is left, not even under a temporary name), the
// take keeps playing, the view stays in replay and the take's video is not released.
TEST_F(TakeManagerDockTest, ATakeThatCannotBeReadNeverReplacesARecordedOne)
{
    struct Way
    {
        const char* name;
        const char* take;  // opened from the other folder; null: the playing take, damaged in place
        bool chooser;      // chosen in the file chooser, else handed over as a path
    };
    const Way ways[] = {
        {"file chooser, a namesake", "walk", true}, {"file chooser, a free name", "fresh", true},
        {"path, a namesake", "walk", false},        {"path, a free name", "fresh", false},
        {"path of the playing take", nullptr, false},
    };
    answerChooserAndClash();
    for (const Way& way : ways) {
        for (const TakeDamage& damage : takedamage::all()) {
            SCOPED_TRACE(std::string(way.name) + ": " + damage.name);
            ASSERT_NO_FATAL_FAILURE(playRecordedWalk());
            QString bad = folder + "walk.RAW";
            if (way.take) {
                bad = outside + way.take + ".RAW";
                ASSERT_TRUE(writeText(outside + way.take + ".TRE", "damaged take's tre"));
                ASSERT_TRUE(writeText(outside + way.take + ".csv", "damaged take's csv"));
                ASSERT_TRUE(writeText(outside + way.take + ".AVI", "damaged take's avi"));
            } else {
                ASSERT_TRUE(QFile::remove(bad));
            }
            ASSERT_TRUE(writeDamagedTake(bad, damage));
            const std::map<QString, QByteArray> files = snapshot();
            const QStringList loaded = replay.loadedTakes();
            QSignalSpy opened(dock.get(), &AnimationManagerDock::sigOpenedRawFile);
            QSignalSpy replayMode(dock.get(), &AnimationManagerDock::setReplayMode);
            QSignalSpy released(dock.get(), &AnimationManagerDock::releaseMovie);
            boxes.clear();
            clashes.clear();

            chosen = bad;
            if (way.chooser)
                dock->onOpenAction();
            else
                dock->onOpenAction(bad);

            EXPECT_EQ(clashes, way.take && QString(way.take) == "walk" ? QStringList{"同名文件：walk.RAW"}
                                                                       : QStringList());
            const QStringList failures = boxes.filter(QString::fromUtf8("无法打开录制文件 "));
            ASSERT_EQ(failures.size(), 1) << boxes.join('|').toStdString();
            EXPECT_EQ(boxes.last(), failures[0]);
            EXPECT_TRUE(failures[0].contains(QDir::toNativeSeparators(bad))) << failures[0].toStdString();
            EXPECT_EQ(replay.lastLoadFailure().fault.kind, damage.fault);
            EXPECT_TRUE(snapshot() == files);
            EXPECT_EQ(replay.loadedTakes(), loaded);
            EXPECT_EQ(dock->playList(), std::vector<QString>{"walk"});
            EXPECT_EQ(opened.size(), 0);
            EXPECT_EQ(replayMode.size(), 0);
            EXPECT_EQ(released.size(), 0);
            EXPECT_EQ(row("fresh"), nullptr);
        }
    }
}

// A readable take of the recorded take's name, opened by the file chooser or by its path and
// overwriting at the clash dialog's default, replaces the take with its companions (the recorded
// video, which the new take lacks, goes) and plays in its place, once its video was released.
TEST_F(TakeManagerDockTest, AReadableNamesakeReplacesTheTakeAndItsCompanions)
{
    answerChooserAndClash();
    for (const bool byChooser : {true, false}) {
        SCOPED_TRACE(byChooser ? "file chooser" : "path");
        ASSERT_NO_FATAL_FAILURE(playRecordedWalk());
        const QByteArray recordedTre = fileBytes(folder + "walk.TRE");
        ASSERT_TRUE(writeSolvableTake(outside + "walk.RAW", 30));
        {
            // Its own frame amendments, written by a load beside it.
            AnimationReplay elsewhere;
            elsewhere.setSelectAnimation(false, outside + "walk.RAW");
            ASSERT_TRUE(QFile::exists(outside + "walk.TRE"));
        }
        ASSERT_NE(fileBytes(outside + "walk.TRE"), recordedTre);
        ASSERT_TRUE(writeText(outside + "walk.csv", "new csv"));
        QSignalSpy released(dock.get(), &AnimationManagerDock::releaseMovie);
        boxes.clear();
        clashes.clear();

        chosen = outside + "walk.RAW";
        if (byChooser)
            dock->onOpenAction();
        else
            dock->onOpenAction(chosen);

        EXPECT_EQ(clashes, QStringList{"同名文件：walk.RAW"});
        EXPECT_TRUE(boxes.filter(QString::fromUtf8("无法打开录制文件 ")).isEmpty()) << boxes.join('|').toStdString();
        EXPECT_EQ(released.size(), 1);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                  QStringList({"walk.RAW", "walk.TRE", "walk.csv"}));
        for (const char* file : {"walk.RAW", "walk.TRE", "walk.csv"})
            EXPECT_EQ(fileBytes(folder + file), fileBytes(outside + file)) << file;
        EXPECT_EQ(dock->playList(), std::vector<QString>{"walk"});
        EXPECT_EQ(replay.loadedTakes(), QStringList{folder + "walk.RAW"});
        ASSERT_NE(row("walk"), nullptr);
        EXPECT_EQ(row("walk")->text(2), QString("0.29"));
    }
}
