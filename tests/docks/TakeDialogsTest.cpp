// The take dialogs driven as a user drives them: the copy clash dialog, rename, details, packing,
// and files dropped on the take list.
#include "TakeFolderFixture.h"
#include "ThreadSignalLog.h"

#include "docks/AnimationDetailDlg.h"
#include "docks/AnimationRename.h"
#include "docks/AnimationTree.h"
#include "docks/PackageFileDlg.h"
#include "docks/SameFileCopyToTipsDlg.h"
#include "takes/TakePackager.h"
#include "widgets/ModalRunner.h"

#include "ui_AnimationDetailDlg.h"
#include "ui_AnimationRename.h"
#include "ui_PackageFileDlg.h"
#include "ui_SameFileCopyToTipsDlg.h"

#include "core/ConfigReadWrite.h"

#include <QFileDialog>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

namespace {

// Operates the take dialogs through their real widgets, by clicks and typed keys, and checks both
// what they display and what happens to the files on disk. The files live in temporary folders:
// one is the take folder, the other serves as a place outside it. Dialogs opened from within a
// dialog are answered by a runner, so no test waits for a user. Packing runs as a job whose end is
// awaited, after which pending events are processed so the dialog can react.
TEST(CopyClashDialog, ChoicesAndTheNewName)
{
    {
        SameFileCopyToTipsDlg d("walk.RAW");
        EXPECT_TRUE(d.form()->label_title->text().endsWith("walk.RAW"));
        EXPECT_FALSE(d.form()->widget_rename->isEnabled());
        d.form()->pushButton_OK->click();  // untouched: overwrite
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.getSelectedAction(), 1);
    }
    {
        SameFileCopyToTipsDlg d("walk.RAW");
        d.form()->radioButton_rename->setChecked(true);
        EXPECT_TRUE(d.form()->widget_rename->isEnabled());
        EXPECT_FALSE(d.form()->pushButton_OK->isEnabled());  // no name: no ".RAW" file
        d.form()->lineEdit_newName->setFocus();
        // Dot, blank and dash are dropped while typing, so "take_01. x-" leaves "take_01x"; the
        // user types the name without its ending.
        QTest::keyClicks(d.form()->lineEdit_newName, "take_01. x-");
        EXPECT_EQ(d.form()->lineEdit_newName->text(), QString("take_01x"));
        EXPECT_TRUE(d.form()->pushButton_OK->isEnabled());
        // Switching to overwrite and back disables the name box for a while but keeps what was
        // typed, and the click below uses it.
        d.form()->radioButton_cover->setChecked(true);
        EXPECT_FALSE(d.form()->widget_rename->isEnabled());
        d.form()->radioButton_rename->setChecked(true);
        d.form()->pushButton_OK->click();
        EXPECT_EQ(d.getSelectedAction(), 2);
        // The dialog adds the ending itself.
        EXPECT_EQ(d.getNewFileName(), QString("take_01x.RAW"));
    }
    {
        SameFileCopyToTipsDlg d("walk.RAW");
        d.form()->radioButton_cancel->setChecked(true);
        d.form()->pushButton_OK->click();
        // Choosing to cancel the copy still closes the dialog as accepted. The caller has to ask
        // for the action, where 0 means cancel, 1 overwrite and 2 rename.
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.getSelectedAction(), 0);
    }
    SameFileCopyToTipsDlg d("walk.RAW");
    d.form()->radioButton_rename->setChecked(true);
    d.form()->lineEdit_newName->setFocus();
    QTest::keyClicks(d.form()->lineEdit_newName, QString(60, 'a'));
    // Sixty letters are typed and the box stops taking them at 50.
    EXPECT_EQ(d.form()->lineEdit_newName->text().size(), 50);
}

class TakeDialogsTest : public TakeFolderTest
{
};

TEST_F(TakeDialogsTest, RenameDialog)
{
    // The extra dot shows that only the last ending is cut off: the box must offer "walk.old", not
    // "walk".
    ASSERT_TRUE(writeText(folder + "walk.old.RAW", "take"));
    ASSERT_TRUE(writeText(folder + "walk.old.TRE", "tre"));
    // There is no run.RAW, yet this file alone is enough to make the name "run" count as taken.
    ASSERT_TRUE(writeText(folder + "run.csv", "taken"));
    AnimationRename d;
    d.setFilePath(folder + "walk.old.RAW");
    EXPECT_EQ(d.form()->LE_newFileName->text(), QString("walk.old"));  // the name the list shows
    d.form()->LE_newFileName->clear();
    d.form()->PBTN_confirm->click();
    // The message says that the file name cannot be empty.
    EXPECT_EQ(d.form()->legalCheckLabel->text(), QString("文件名不能为空"));
    d.form()->LE_newFileName->setText("run");
    d.form()->PBTN_confirm->click();
    // The message says that a file of this name already exists in the current folder.
    EXPECT_EQ(d.form()->legalCheckLabel->text(), QString("当前文件夹下已存在同名文件"));
    // After a refusal the new path is still the old one, so a caller reading it gets a file that
    // exists.
    EXPECT_EQ(d.getNewPath(), folder + "walk.old.RAW");
    d.form()->LE_newFileName->setText("take_01");
    d.form()->PBTN_confirm->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.getNewPath(), folder + "take_01.RAW");
    // The companion file takes the new name together with the take.
    EXPECT_TRUE(QFile::exists(folder + "take_01.TRE"));
    EXPECT_FALSE(QFile::exists(folder + "walk.old.RAW"));

    AnimationRename gone;
    gone.setFilePath(folder + "gone.RAW");
    gone.form()->LE_newFileName->setText("x");
    gone.form()->PBTN_confirm->click();
    // With the take itself missing, the dialog still closes as accepted but returns the old path.
    // Accepted alone is therefore no proof of a rename; the path tells.
    EXPECT_EQ(gone.result(), QDialog::Accepted);
    EXPECT_EQ(gone.getNewPath(), folder + "gone.RAW");

    AnimationRename cancelled;
    cancelled.setFilePath(folder + "take_01.RAW");
    cancelled.form()->LE_newFileName->setText("other");
    cancelled.form()->PBTN_cancle->click();
    EXPECT_EQ(cancelled.getNewPath(), folder + "take_01.RAW");
    EXPECT_TRUE(QFile::exists(folder + "take_01.RAW"));
}

// A recorded take's own name (time, actor name with a blank and a dash) is kept whole, confirms
// as it is and takes more of the same; only what cannot stand in a file name is refused, with a word.
TEST_F(TakeDialogsTest, RenameKeepsTheProgramsOwnNames)
{
    const QString own = QStringLiteral("20261216_130316_Actor SN-1403013E");
    ASSERT_TRUE(writeText(folder + own + ".RAW", "take"));
    // The companion already carries the name that is confirmed unchanged below, so a take's own
    // files must not count as a clash.
    ASSERT_TRUE(writeText(folder + own + ".csv", "csv"));
    {
        AnimationRename same;
        same.setFilePath(folder + own + ".RAW");
        EXPECT_EQ(same.form()->LE_newFileName->text(), own);
        same.form()->PBTN_confirm->click();
        EXPECT_EQ(same.result(), QDialog::Accepted);
        EXPECT_EQ(same.getNewPath(), folder + own + ".RAW");
        EXPECT_TRUE(QFile::exists(folder + own + ".RAW"));
    }

    // A blank, a dash, brackets and Chinese letters pass unchanged. A slash or backslash is left
    // out of the text, so "walk/run" becomes "walkrun", and the label then names the forbidden
    // characters.
    const struct { const char* typed; const char* kept; bool refused; } rows[] = {
        {"Actor SN-1403013E", "Actor SN-1403013E", false},
        {"走路 第2次 (慢)", "走路 第2次 (慢)", false},
        {"walk/run", "walkrun", true},
        {"walk\\run", "walkrun", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        AnimationRename d;
        d.setFilePath(folder + own + ".RAW");
        // The box starts with the take's present name, which would otherwise stay in the text
        // being compared.
        d.form()->LE_newFileName->clear();
        d.form()->LE_newFileName->setFocus();
        const QString typed = QString::fromUtf8(row.typed);
        for (const QChar c : typed) {  // as typed, one key at a time; letters no key sends are put in
            if (c.unicode() < 0x80)
                QTest::keyClick(d.form()->LE_newFileName, c.toLatin1());
            else
                d.form()->LE_newFileName->insert(QString(c));
        }
        EXPECT_EQ(d.form()->LE_newFileName->text(), QString::fromUtf8(row.kept));
        // The slash serves as the mark of the message: it appears in the label for the backslash
        // row too and is absent when nothing was refused.
        EXPECT_EQ(d.form()->legalCheckLabel->text().contains(QLatin1Char('/')), row.refused)
            << d.form()->legalCheckLabel->text().toStdString();
    }

    AnimationRename more;
    more.setFilePath(folder + own + ".RAW");
    // Puts the cursor behind the last letter without selecting, so the typed " b" is added and
    // does not replace the name.
    more.form()->LE_newFileName->end(false);
    QTest::keyClicks(more.form()->LE_newFileName, " b");
    more.form()->PBTN_confirm->click();
    EXPECT_EQ(more.result(), QDialog::Accepted);
    EXPECT_EQ(more.getNewPath(), folder + own + " b.RAW");
    EXPECT_TRUE(QFile::exists(folder + own + " b.csv"));
}

TEST(DetailDialog, FieldsFromTheSummary)
{
    struct Case
    {
        double duration;
        uint32_t frames;
        uint32_t suit;
        uint32_t version;
        int glove;
        int left;
        const char* durationText;
        const char* framesText;
        const char* serial;
        const char* versionText;
        const char* gloveText;
    };
    // The text "无记录" means "no record" and stands for zero values. The serial is the suit number
    // in lower-case hex without padding, followed by 3E: 0x14030A gives "14030a3E" and 1 gives
    // "13E". Version 0xE6010301 reads 2022.1.3 SP1, while 0x02000002 gives plain 2.0.0 although
    // its last byte is not zero. Model 9 is shown as unknown ("未知"); model 2 without a left glove
    // counts as no record.
    const Case cases[] = {
        {12.3456, 1235, 0x140300, 0x02000000, 1, 1, "12.35", "1235", "1403003E", "2.0.0", "五指触觉手套"},
        {0.5, 50, 0x14030A, 0xE6010301, 9, 1, "0.5", "50", "14030a3E", "2022.1.3 SP1", "未知"},
        {0.0, 0, 0, 0, 2, 0, "无记录", "无记录", "无记录", "无记录", "无记录"},
        {3.0, 300, 1, 0x02000002, 0, 0, "3", "300", "13E", "2.0.0", "无记录"},
    };
    for (const Case& c : cases) {
        AnimationDetail d;
        d.name = "walk";
        d.duration = c.duration;
        d.frameCount = c.frames;
        d.suitInfo.suitNumber = c.suit;
        d.suitInfo.softwareVersion = c.version;
        d.suitInfo.gloveModel = c.glove;
        d.suitInfo.leftGlove = c.left;
        d.suitInfo.colorRed = 10;
        d.suitInfo.colorGreen = 20;
        d.suitInfo.colorBlue = 30;
        AnimationDetailDlg dlg;
        dlg.setAnimationDetail(d);
        const auto* f = dlg.form();
        EXPECT_EQ(f->LE_fileName->text(), QString("walk"));
        // Durations are rounded and lose trailing zeros: 12.3456 gives "12.35" and 3.0 gives "3".
        EXPECT_EQ(f->LE_duration->text(), QString(c.durationText)) << c.duration;
        EXPECT_EQ(f->LE_frames->text(), QString(c.framesText));
        EXPECT_EQ(f->LE_serialNumber->text(), QString(c.serial));
        EXPECT_EQ(f->LE_createKVVersion->text(), QString(c.versionText));
        EXPECT_EQ(f->LE_dataGlove->text(), QString(c.gloveText));
        // The summary's description is never set here, so each row expects "no record".
        EXPECT_EQ(f->LE_createKVDesc->text(), QString("无记录"));
        EXPECT_EQ(f->LBL_identifyColor->styleSheet(), QString("QLabel{background-color: rgb(10,20,30);}"));
    }
}

// Gives each packing test a take with two companions but no AVI, and a settings file of its own.
// The dialog stores its choices as they are made, so without that file one test's ticks would
// reach the next.
class PackDialogTest : public TakeFolderTest
{
protected:
    void SetUp() override
    {
        TakeFolderTest::SetUp();
        ini = root + "/config.ini";
        ConfigReadWrite::setSettingsFilePath(ini);
        take = folder + "walk.RAW";
        ASSERT_TRUE(writeText(take, "take"));
        ASSERT_TRUE(writeText(folder + "walk.tre", "tre"));
        ASSERT_TRUE(writeText(folder + "walk.csv", "csv"));
    }
    void TearDown() override
    {
        // Settings path and runner outlast the test, and the runners refer to locals of the test
        // body, so both are reset here.
        ConfigReadWrite::setSettingsFilePath(QString());
        ModalRunner::setDialogRunner(nullptr);
    }
    QString ini, take;
};

TEST_F(PackDialogTest, ChoicesAreStoredAndOnlyExistingFilesArePacked)
{
    PackageFileDlg d(take);
    // With no folder remembered yet, the archive is offered beside the take and under its name.
    EXPECT_EQ(d.form()->lineEdit_savePath->text(), folder + "walk.zip");
    {
        QSettings s(ini, QSettings::IniFormat);
        for (const char* key : {"PackageFiles/RAW", "PackageFiles/TRE", "PackageFiles/CSV", "PackageFiles/avi"})
            EXPECT_TRUE(s.value(key).toBool()) << key;  // written when the boxes were set
    }
    // The AVI box is ticked as well, but there is no such file, so three paths remain of four
    // choices.
    EXPECT_EQ(d.chosenFiles(), QStringList({take, folder + "walk.tre", folder + "walk.csv"}));
    d.form()->checkBox_raw->setChecked(false);
    d.form()->checkBox_tre->setChecked(false);
    EXPECT_EQ(d.chosenFiles(), QStringList({folder + "walk.csv"}));
    d.form()->checkBox_csv->setChecked(false);
    EXPECT_FALSE(d.form()->pushButton_pack->isEnabled());  // only AVI chosen, and there is none
    // A cleared box is stored at once, without waiting for the dialog to be confirmed.
    EXPECT_FALSE(QSettings(ini, QSettings::IniFormat).value("PackageFiles/RAW").toBool());
    d.form()->checkBox_raw->setChecked(true);
    EXPECT_TRUE(d.form()->pushButton_pack->isEnabled());
}

// A ticked file that is not there, and a disabled pack button, are said in the dialog.
TEST_F(PackDialogTest, MissingFilesAndADisabledButtonAreSaid)
{
    PackageFileDlg d(take);
    QLabel* note = d.form()->label_note;
    struct Case
    {
        bool raw, tre, csv, avi;
        bool enabled;
        QStringList said, unsaid;
    };
    // The first row ticks the missing AVI: the note names it and says it will not be packed, but
    // the button stays enabled for the other three. With AVI alone the note says there is nothing
    // to pack. With no box ticked it asks for at least one. An empty list of expected words means
    // the note is hidden.
    const Case cases[] = {
        {true, true, true, true, true, {"AVI", "不会打包"}, {"TRE", "CSV", "RAW"}},
        {true, true, true, false, true, {}, {}},
        {false, false, false, true, false, {"AVI", "没有可打包的文件"}, {}},
        {false, false, false, false, false, {"请至少勾选一种文件"}, {"AVI"}},
    };
    for (const Case& c : cases) {
        // The same dialog is used for each row, so the four boxes pass through mixed states; note
        // and button are read only after the last one is set.
        d.form()->checkBox_raw->setChecked(c.raw);
        d.form()->checkBox_tre->setChecked(c.tre);
        d.form()->checkBox_csv->setChecked(c.csv);
        d.form()->checkBox_avi->setChecked(c.avi);
        const QString text = note->text();
        EXPECT_EQ(d.form()->pushButton_pack->isEnabled(), c.enabled) << text.toStdString();
        EXPECT_EQ(note->isHidden(), c.said.isEmpty()) << text.toStdString();
        for (const QString& word : c.said)
            EXPECT_TRUE(text.contains(word)) << text.toStdString() << " lacks " << word.toStdString();
        for (const QString& word : c.unsaid)
            EXPECT_FALSE(text.contains(word)) << text.toStdString() << " has " << word.toStdString();
    }
    QFile::remove(take);   // the take itself gone: its box is named too
    // The last row left the boxes clear, so RAW is now the only choice, and with its file gone
    // nothing can be packed.
    d.form()->checkBox_raw->setChecked(true);
    EXPECT_TRUE(note->text().contains("RAW")) << note->text().toStdString();
    EXPECT_FALSE(d.form()->pushButton_pack->isEnabled());
}

TEST_F(PackDialogTest, BrowseRemembersTheFolderAndPackingClosesTheDialog)
{
    const QString archiveFolder = outside;
    {
        PackageFileDlg d(take);
        // Answers the file chooser in the user's place. The cast is checked with EXPECT and a
        // plain return, since a fatal assertion cannot be used in a function that returns a value.
        ModalRunner::setDialogRunner([&](QDialog& dialog) {
            auto* chooser = qobject_cast<QFileDialog*>(&dialog);
            EXPECT_TRUE(chooser);
            if (!chooser)
                return int(QDialog::Rejected);
            chooser->selectFile(archiveFolder + "run.zip");
            return int(QDialog::Accepted);
        });
        d.form()->pushButton_browse->click();
        EXPECT_EQ(d.form()->lineEdit_savePath->text(), archiveFolder + "run.zip");
        // Set up before the click, so a job that ends quickly is not missed.
        ThreadSignalLog finished(d.job(), &TakePackJob::finished);
        d.form()->pushButton_pack->click();
        ASSERT_TRUE(finished.waitForCount(1, 10000));
        // The job's end reaches the dialog through the event loop; until these events are
        // processed the result is not yet Accepted.
        QCoreApplication::processEvents();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_TRUE(QFile::exists(archiveFolder + "run.zip"));
    }
    PackageFileDlg next(take);
    // Only the folder is remembered, not the archive's name: the new dialog offers walk.zip, not
    // run.zip. The closing separator of the path is cut off and put back as one slash.
    EXPECT_EQ(next.form()->lineEdit_savePath->text(), outside.left(outside.size() - 1) + "/walk.zip");
}

TEST_F(PackDialogTest, AFailedPackIsShownAndLeavesNoArchive)
{
    QString shown;
    ModalRunner::setDialogRunner([&](QDialog& dialog) {
        // Qt gives the text label of a message box this object name; the question mark would show
        // that some other dialog had opened.
        shown = dialog.findChild<QLabel*>("qt_msgbox_label") ? dialog.findChild<QLabel*>("qt_msgbox_label")->text()
                                                             : QString("?");
        return int(QDialog::Accepted);
    });
    ConfigReadWrite::setSettingsFilePath(ini);
    {
        QSettings s(ini, QSettings::IniFormat);
        // The remembered folder does not exist, so the archive cannot be created. The inner block
        // ends the settings object, which writes the value out before the dialog reads it.
        s.setValue("PackageZIP/LastPath", root + "/none");
    }
    PackageFileDlg d(take);
    ThreadSignalLog finished(d.job(), &TakePackJob::finished);
    d.form()->pushButton_pack->click();
    ASSERT_TRUE(finished.waitForCount(1, 10000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown.contains("打包失败")) << shown.toStdString();
    // After the message ("打包失败", packing failed) the dialog stays open with its button enabled, so
    // another attempt is possible.
    EXPECT_NE(d.result(), QDialog::Accepted);
    EXPECT_TRUE(d.form()->pushButton_pack->isEnabled());
    // The failed attempt must not create the missing folder either.
    EXPECT_FALSE(QFileInfo::exists(root + "/none"));
}

TEST_F(TakeDialogsTest, DroppedTakesAreCopiedOnceAndTheListIsUpdated)
{
    ASSERT_TRUE(writeText(outside + "a.RAW", "a"));
    ASSERT_TRUE(writeText(outside + "a.TRE", "a tre"));
    ASSERT_TRUE(writeText(outside + "b.raw", "b"));
    ASSERT_TRUE(writeText(outside + "c.csv", "c"));
    ASSERT_TRUE(writeText(outside + "d.RAW", "new d"));
    // The take folder already holds a d.RAW with other contents, so the bytes show below which of
    // the two survived.
    ASSERT_TRUE(writeText(folder + "d.RAW", "old d"));
    AnimationTree tree;
    tree.setTakeFolder(folder);
    QSignalSpy updated(&tree, &AnimationTree::listUpdate);

    QMimeData data;
    // Two new takes, one of them with a lower-case ending, a file that is no take, a take whose
    // name is already used, and a web address instead of a local file.
    data.setUrls({QUrl::fromLocalFile(outside + "a.RAW"), QUrl::fromLocalFile(outside + "b.raw"),
                  QUrl::fromLocalFile(outside + "c.csv"), QUrl::fromLocalFile(outside + "d.RAW"),
                  QUrl("https://example.invalid/x.RAW")});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Item views receive drag and drop events through their viewport, so the events are sent
    // there.
    QCoreApplication::sendEvent(tree.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree.viewport(), &drop);
    // One signal for the whole drop, not one for each copied file.
    EXPECT_EQ(updated.size(), 1);
    EXPECT_TRUE(QFile::exists(folder + "a.RAW"));
    // The companion was not among the dropped files; it is copied along with its take.
    EXPECT_EQ(fileBytes(folder + "a.TRE"), QByteArray("a tre"));
    EXPECT_TRUE(QFile::exists(folder + "b.raw"));
    EXPECT_FALSE(QFile::exists(folder + "c.csv"));
    // The take already in the folder keeps its contents.
    EXPECT_EQ(fileBytes(folder + "d.RAW"), QByteArray("old d"));

    QMimeData text;
    text.setText("plain text");
    QDragEnterEvent textEnter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // The event starts out ignored, so only the tree could turn it into an accepted one.
    textEnter.ignore();
    QCoreApplication::sendEvent(tree.viewport(), &textEnter);
    EXPECT_FALSE(textEnter.isAccepted());
    QDropEvent textDrop(QPointF(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree.viewport(), &textDrop);
    // The count is still the one from the first drop: text without files causes no update.
    EXPECT_EQ(updated.size(), 1);
}

}  // namespace
