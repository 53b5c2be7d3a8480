// The export dialog with the real replay owner and the export driver in its own thread: exports
// of two loaded takes in turn, progress, refusals, the existing-file policies and cancel.
#include "DriverHarness.h"
#include "ThreadSignalLog.h"
#include "TakeFolderFixture.h"

#include "core/ConfigReadWrite.h"
#include "export/ExportJoints.h"
#include "platform/DesktopOpen.h"
#include "docks/ExportFileDialog.h"
#include "takes/AnimationReplay.h"
#include "takes/PlaybackControl.h"
#include "widgets/LCDNumber.h"
#include "widgets/ModalRunner.h"
#include "widgets/WindowPlacement.h"

#include "ui_ExportFileDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QDir>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSettings>
#include <QTest>
#include <QTranslator>

namespace {

// Stands in for the playback timeline with values a test sets directly. It sends no signals, so a
// test assigns the range before the dialog calls that make it compute its frame fields, such as
// setTakeDuration.
struct FixedTimeline : PlaybackControl
{
    // The range is in key frames and the rate in key frames per second, so a time is the key
    // divided by the rate: key 300 at rate 100 is 3 s.
    double rate = 100.0, start = 0.0, end = 0.0;
    double getPlaySpeed() const override { return 1.0; }
    double getKeyFrameRate() const override { return rate; }
    bool isLoopPlayChecked() const override { return true; }
    double getRangeStart() const override { return start; }
    double getRangeEnd() const override { return end; }
};

// The driver reports from its own thread, possibly before a wait starts: poll the log.
bool waitForSignals(const ThreadSignalLog& log, int count)
{
    // The outcome of the wait is kept until the events have run, so queued deliveries happen even
    // when the wait timed out, and the caller still learns that it did.
    const bool ok = log.waitForCount(count);
    QCoreApplication::processEvents();  // the dialog's queued copy of the result
    return ok;
}

// Reads the frame count from the text of a BVH: it finds "Frames:", skips its 7 characters and
// takes what is left of that line. For "Frames: 50" the newline is 10 characters after the start,
// so 10 - 7 = 3 characters, " 50", are trimmed and give 50. Without the marker the result is -1,
// which no expected count equals.
int bvhFrames(const QString& path)
{
    const QByteArray text = fileBytes(path);
    const int at = text.indexOf("Frames:");
    return at < 0 ? -1 : text.mid(at + 7, text.indexOf('\n', at) - at - 7).trimmed().toInt();
}

// Wires a real dialog to a real replay and export driver, with only the timeline faked. A test
// gives the dialog a path, duration and name, clicks Export and reads the driver's result from a
// ThreadSignalLog. Message boxes never block: the runner stores their text in boxes and returns
// answer, so a test can check both that a refusal was shown and that a good export showed none.
class ExportDialogTest : public TakeFolderTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the paths below are built on its root and folder.
        TakeFolderTest::SetUp();
        // Settings go to a file under the fixture's root, so the choices a dialog stores stay
        // inside the test.
        ConfigReadWrite::setSettingsFilePath(root + "/config.ini");
        walk = folder + "walk.RAW";
        jump = folder + "jump.RAW";
        // Samples are 0.01 s apart and the first is at 0, so 50 of them span 49 intervals, 0.49 s,
        // and 20 span 0.19 s.
        ASSERT_TRUE(writeSampleTake(walk, 50));  // 0.49 s
        ASSERT_TRUE(writeSampleTake(jump, 20));  // 0.19 s
        // The replay holds two takes, picked by the flag. The dialog can export from either, and
        // later tests put a longer take in the place of jump.
        replay.setSelectAnimation(false, walk);
        replay.setSelectAnimation(true, jump);
        dialog.setExporter(h.driver);
        dialog.setReplay(&replay);
        dialog.setTimeline(&timeline, &display);
        dialog.setFolder(outside);
        // The lambda reads answer when a box comes up, not now, so a test may change it up to the
        // click. For a dialog that is not a message box the window title is recorded instead.
        ModalRunner::setDialogRunner([this](QDialog& d) {
            auto* box = qobject_cast<QMessageBox*>(&d);
            boxes << (box ? box->text() : d.windowTitle());
            return int(answer);
        });
    }
    void TearDown() override
    {
        // The runner captured this fixture, so it has to go before the fixture does.
        ModalRunner::setDialogRunner(nullptr);
        ConfigReadWrite::setSettingsFilePath(QString());
    }
    // Clicks Export and waits for the driver's result; false when nothing started.
    bool exportAndWait(const ThreadSignalLog& finished)
    {
        // The log gathers results over the whole test, so the wait is for one more than it held
        // before the click, not for a fixed number.
        const int before = finished.size();
        dialog.form()->exportBtn->click();
        // A short export can be over before this line runs, so isExporting() alone would not tell
        // it from a refusal. Only when nothing is running and no result was added did nothing
        // start, and then there is no point in waiting.
        if (!h.driver->isExporting() && finished.size() == before)
            return false;
        return waitForSignals(finished, before + 1);
    }

    QString walk, jump;
    // Members are destroyed in reverse order: the dialog, declared after the driver, replay,
    // timeline and display it was given, goes before them. Keep it below them.
    DriverHarness h;
    AnimationReplay replay;
    FixedTimeline timeline;
    LCDNumber display;
    ExportFileDialog dialog;
    QStringList boxes;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
};

// Exports two takes through the same dialog and driver, and tells them apart by their length: 1 +
// 0.49 x 100 = 50 frames for walk, 1 + 0.19 x 100 = 20 for jump. A driver still holding the first
// take would write the wrong count for the second.
TEST_F(ExportDialogTest, TwoTakesInTurnEachFromItsOwnTake)
{
    ThreadSignalLog finished(h.driver, &exportData::sigExportFinished);
    ThreadSignalLog progress(h.driver, &exportData::onSendProgressBarValue);
    QSignalSpy exported(&dialog, &ExportFileDialog::sigExported);
    dialog.form()->rateBox->setCurrentIndex(12);  // 100 fps
    const struct { QString path; const char* name; double duration; } takes[] = {{walk, "walk", 0.49},
                                                                                 {jump, "jump", 0.19}};
    for (const auto& t : takes) {
        const int frames = exportStepCount(0.0, t.duration, 1.0 / 100.0);
        // Set again in each round because a finished export clears it, as the end of the loop
        // checks. Without it the second export would take the timeline's range, which is empty
        // here.
        dialog.setWholeTake(1);
        dialog.setTakePath(t.path);
        dialog.setTakeDuration(t.duration);
        dialog.setTakeName(t.name);
        dialog.show();
        EXPECT_EQ(dialog.form()->LE_TotalFrame->text().toInt(), frames);
        ASSERT_TRUE(exportAndWait(finished)) << boxes.join("|").toStdString();
        EXPECT_TRUE(finished.last().at(0).toBool()) << finished.last().at(1).toString().toStdString();
        QCoreApplication::processEvents();
        const QString file = outside + t.name + ".bvh";
        EXPECT_EQ(bvhFrames(file), frames) << t.name;
        ASSERT_FALSE(exported.isEmpty());  // where the file went
        // takeLast() removes the entry, so in the next round the check above can only pass on a
        // new signal.
        EXPECT_EQ(exported.takeLast().at(0).toString(), file);
        EXPECT_FALSE(dialog.isVisible());  // closed at 100
        EXPECT_TRUE(dialog.form()->exportBtn->isEnabled());
        EXPECT_FALSE(dialog.isWholeTake());
    }
    // The log covers both exports. Progress may fall only from 100 to 0, where the second export
    // begins: 0, 40, 100, 0, 30 passes, while 0, 40, 20 fails. Starting at -1 lets the first 0
    // through.
    int last = -1;
    for (const auto& args : progress.calls()) {
        const int p = args.at(0).toInt();
        if (p == 0 && last == 100) {
            last = 0;
            continue;  // the next export
        }
        EXPECT_GE(p, last);
        last = p;
    }
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
}

// The path matches neither take given to the replay, so the dialog refuses with a single box,
// writes nothing and leaves Export enabled for another try.
TEST_F(ExportDialogTest, ATakeThatIsNotLoadedIsRefused)
{
    dialog.setTakePath(folder + "other.RAW");
    dialog.setTakeName("other");
    dialog.setWholeTake(1);
    dialog.setTakeDuration(1.0);
    dialog.form()->exportBtn->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains("未加载"));
    EXPECT_TRUE(dialog.form()->exportBtn->isEnabled());
    EXPECT_FALSE(QFile::exists(outside + "other.bvh"));
    // An empty name does nothing, and Export can be clicked again.
    dialog.setTakeName("");
    dialog.form()->exportBtn->click();
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_TRUE(dialog.form()->exportBtn->isEnabled());
}

// Goes through what happens when the target name is taken: asking and being told to cancel, then
// renaming. The "old" contents show whether the existing file was touched.
TEST_F(ExportDialogTest, ExistingFilePolicies)
{
    ThreadSignalLog finished(h.driver, &exportData::sigExportFinished);
    ASSERT_TRUE(writeText(outside + "Actor.bvh", "old"));
    ASSERT_TRUE(writeText(outside + "Actor_1.bvh", "old 1"));
    // The suffix is added to the name last tried, not counted up: Actor.bvh is taken, Actor_1.bvh
    // is taken, so the result is Actor_1_1.bvh and not Actor_2.bvh. A free name comes back
    // unchanged.
    EXPECT_EQ(ExportFileDialog::autoRenameFile(outside + "Actor.bvh"), outside + "Actor_1_1.bvh");
    EXPECT_EQ(ExportFileDialog::autoRenameFile(outside + "free.bvh"), outside + "free.bvh");

    dialog.setTakePath(walk);
    dialog.setTakeName("Actor");
    dialog.setWholeTake(1);
    dialog.setTakeDuration(0.49);
    dialog.form()->CBX_existFilePolicy->setCurrentIndex(2);  // ask
    answer = QMessageBox::Cancel;
    dialog.form()->exportBtn->click();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], QString("覆盖同名文件？"));
    EXPECT_EQ(fileBytes(outside + "Actor.bvh"), QByteArray("old"));
    EXPECT_TRUE(dialog.form()->exportBtn->isEnabled());

    // The cancelled attempt left path, name, duration and whole-take setting in the dialog, so
    // only the policy has to change before the next click.
    dialog.form()->CBX_existFilePolicy->setCurrentIndex(0);  // auto-rename
    ASSERT_TRUE(exportAndWait(finished));
    EXPECT_TRUE(QFile::exists(outside + "Actor_1_1.bvh"));
    EXPECT_EQ(fileBytes(outside + "Actor.bvh"), QByteArray("old"));

    // Type 1 with the biped suffix; switching to FBX disables the box.
    dialog.form()->typeBox->setCurrentIndex(1);
    EXPECT_TRUE(dialog.form()->CBX_bipedSuffix->isEnabled());
    EXPECT_EQ(dialog.form()->LBL_mainFileSuffix->text(), QString("_biped.bvh"));
    dialog.form()->typeBox->setCurrentIndex(2);
    EXPECT_FALSE(dialog.form()->CBX_bipedSuffix->isEnabled());
    EXPECT_EQ(dialog.form()->LBL_mainFileSuffix->text(), QString(".fbx"));
    EXPECT_EQ(dialog.exportType(), 2);
}

// Follows the three export options from the form to exportOptions(), to the driver, into the
// written file, and through the settings into new dialogs.
TEST_F(ExportDialogTest, NamingUnitAndAxisGoWithTheExportAndAreRemembered)
{
    ThreadSignalLog finished(h.driver, &exportData::sigExportFinished);
    Ui::ExportFileDialog* form = dialog.form();
    dialog.setTakePath(walk);
    dialog.setTakeName("named");
    dialog.setWholeTake(1);
    dialog.setTakeDuration(0.49);
    dialog.show();
    EXPECT_EQ(dialog.exportOptions(), ExportOptions());   // ours, centimetres, Y up
    EXPECT_EQ(form->CBX_naming->count(), SkeletonNamingCount);

    // The naming for every type but the biped BVH; unit and axis for BVH and FBX.
    const struct { int type; bool named; bool scaled; } types[] = {
        {1, false, false}, {2, true, true}, {6, true, true}, {8, true, false}, {0, true, true}};
    // Type 0 stands last on purpose for what follows: the export below then writes a plain BVH,
    // where naming, unit and axis are all enabled.
    for (const auto& t : types) {
        form->typeBox->setCurrentIndex(t.type);
        EXPECT_EQ(form->CBX_naming->isEnabled(), t.named) << t.type;
        EXPECT_EQ(form->CBX_unit->isEnabled(), t.scaled) << t.type;
        EXPECT_EQ(form->CBX_upAxis->isEnabled(), t.scaled) << t.type;
    }

    form->CBX_naming->setCurrentIndex(static_cast<int>(SkeletonNaming::Unity));
    form->CBX_unit->setCurrentIndex(1);     // metres
    form->CBX_upAxis->setCurrentIndex(1);   // Z
    ExportOptions chosen;
    chosen.naming = SkeletonNaming::Unity;
    chosen.centimetres = false;
    chosen.yUp = false;
    EXPECT_EQ(dialog.exportOptions(), chosen);
    ASSERT_TRUE(exportAndWait(finished)) << boxes.join("|").toStdString();
    EXPECT_TRUE(finished.last().at(0).toBool()) << finished.last().at(1).toString().toStdString();
    // Equal options in the driver show that the dialog handed over its choices with the export;
    // the joint names read below show that the writer used them.
    EXPECT_EQ(h.driver->exportOptions(), chosen);
    const QByteArray bvh = fileBytes(outside + "named.bvh");
    EXPECT_TRUE(bvh.contains("JOINT UpperChest")) << bvh.left(300).toStdString();
    EXPECT_TRUE(bvh.contains("JOINT LeftLowerLeg"));

    // Closed, the choices are stored; a new dialog shows them, and an unknown naming is ours.
    dialog.close();
    const QSettings ini(root + "/config.ini", QSettings::IniFormat);
    EXPECT_EQ(ini.value("ExportFileDlg/Naming").toString(), QString("unity"));
    EXPECT_EQ(ini.value("ExportFileDlg/Unit").toString(), QString("m"));
    EXPECT_EQ(ini.value("ExportFileDlg/UpAxis").toString(), QString("Z"));
    {
        // Each dialog lives in its own block and is closed there, so its choices are stored before
        // the next one is built. This one first shows the stored set, then stores another naming,
        // which the following dialog must pick up.
        ExportFileDialog again;
        again.show();
        EXPECT_EQ(again.exportOptions(), chosen);
        again.form()->CBX_naming->setCurrentIndex(static_cast<int>(SkeletonNaming::Mannequin));
        again.close();
    }
    {
        ExportFileDialog again;
        again.show();
        EXPECT_EQ(again.exportOptions().naming, SkeletonNaming::Mannequin);
        again.close();
    }
    // Puts values into the settings that match no choice. sync() writes them out at once, before
    // the next dialog is built. That dialog must fall back to its defaults, our own naming and
    // centimetres, rather than keep an invalid selection.
    QSettings broken(root + "/config.ini", QSettings::IniFormat);
    broken.setValue("ExportFileDlg/Naming", "klingon");
    broken.setValue("ExportFileDlg/Unit", "furlong");
    broken.sync();
    ExportFileDialog last;
    last.show();
    EXPECT_EQ(last.exportOptions().naming, SkeletonNaming::Own);
    EXPECT_TRUE(last.exportOptions().centimetres);
    last.close();
}

// Walks through the whole type list, where the index in the box is also the export type. A type
// with a writer must give a file beginning with the right bytes; one without must give a box, no
// running export and no file.
TEST_F(ExportDialogTest, EveryTypeIsOfferedAndThoseWithoutAWriterAreRefused)
{
    ThreadSignalLog finished(h.driver, &exportData::sigExportFinished);
    // The row number is the type number and also part of the take name, so the rows must keep the
    // order of the list. Type 1 adds its biped suffix to the file name. The C3D head is given with
    // its length because it ends in a zero byte, which a plain string would drop.
    const struct { const char* text; const char* file; QByteArray head; bool written; } types[] = {
        {"Biovision BVH (*.bvh)", "t0.bvh", "HIERARCHY", true},
        {"3Ds Max Biped BVH (*.bvh)", "t1_biped.bvh", "HIERARCHY", true},
        {"FBX 二进制 (*.fbx)", "t2.fbx", "Kaydara FBX Binary", true},
        {"FBX 文本 (*.fbx)", "t3.fbx", "; FBX 7.4", true},
        {"FBX 加密 (*.fbx)", "t4.fbx", "", false},
        {"FBX 6.0 二进制 (*.fbx)", "t5.fbx", "Kaydara FBX Binary", true},
        {"FBX 6.0 文本 (*.fbx)", "t6.fbx", "; FBX 6.1", true},
        {"FBX 6.0 加密 (*.fbx)", "t7.fbx", "", false},
        {"C3D(*.c3d)", "t8.c3d", QByteArray("\x02\x50\x35\x00", 4), true},
        {"glTF 2.0 binary (*.glb)", "t9.glb", "glTF", true},
        {"glTF 2.0 (*.gltf)", "t10.gltf", "{", true},
    };
    ASSERT_EQ(dialog.form()->typeBox->count(), 11);
    dialog.form()->CBX_existFilePolicy->setCurrentIndex(1);  // overwrite
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dialog.form()->typeBox->itemText(i), QString::fromUtf8(types[i].text));
        dialog.form()->typeBox->setCurrentIndex(i);
        EXPECT_EQ(dialog.exportType(), i);
        dialog.setTakePath(walk);
        dialog.setTakeName(QString("t%1").arg(i));
        dialog.setWholeTake(1);
        dialog.setTakeDuration(0.49);
        boxes.clear();
        if (types[i].written) {
            ASSERT_TRUE(exportAndWait(finished)) << boxes.join("|").toStdString();
            EXPECT_TRUE(finished.last().at(0).toBool()) << finished.last().at(1).toString().toStdString();
            QCoreApplication::processEvents();
            EXPECT_TRUE(fileBytes(outside + types[i].file).startsWith(types[i].head))
                << fileBytes(outside + types[i].file).left(40).toStdString();
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
        } else {
            dialog.form()->exportBtn->click();
            EXPECT_FALSE(h.driver->isExporting());
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_FALSE(boxes[0].isEmpty());
            EXPECT_FALSE(QFile::exists(outside + types[i].file));
            EXPECT_TRUE(dialog.form()->exportBtn->isEnabled());
        }
    }
    // Version 6.1 in the binary file of type 5 (little-endian 6100 after the 23-byte magic).
    const QByteArray binary6 = fileBytes(outside + "t5.fbx");
    // The version takes the four bytes after the magic, 23 to 26, so the file needs at least 27
    // bytes before they are indexed.
    ASSERT_GE(binary6.size(), 27);
    // 6100 is 0x17D4, stored as D4 17: 212 + 23 x 256 = 6100. The quint8 casts matter because D4
    // as a signed char would be negative and spoil the sum.
    EXPECT_EQ(quint8(binary6[23]) | quint8(binary6[24]) << 8, 6100);
}

TEST_F(ExportDialogTest, FrameFieldsUseTheExactRateAndTheDriversStepCount)
{
    timeline.rate = 29.97;
    timeline.start = 0;
    timeline.end = 300;
    dialog.form()->rateBox->setCurrentIndex(5);  // 30 fps
    // The take is longer than the range, so the end comes from the timeline and not from the take.
    dialog.setTakeDuration(20.0);
    EXPECT_DOUBLE_EQ(dialog.endTime(), 300 / 29.97);
    EXPECT_EQ(dialog.form()->LE_StartFrame->text(), QString("0"));
    EXPECT_EQ(dialog.form()->LE_TotalFrame->text().toInt(), exportStepCount(0, 300 / 29.97, 1.0 / 30));
    // From here the timeline's range no longer counts: the frames follow from the take's 10 s
    // alone.
    dialog.setWholeTake(1);
    dialog.form()->rateBox->setCurrentIndex(1);  // 24 fps
    dialog.setTakeDuration(10.0);
    EXPECT_EQ(dialog.form()->LE_TotalFrame->text().toInt(), exportStepCount(0, 10, 1.0 / 24));
    // Frame numbers start at 0 and the end frame is included, so with a start of 0 the last number
    // is one below the total.
    EXPECT_EQ(dialog.form()->LE_EndFrame->text().toInt(), dialog.form()->LE_TotalFrame->text().toInt() - 1);
}

// A timeline range of A to B seconds gives 1 + (B - A) x rate frames, in the fields and the file.
TEST_F(ExportDialogTest, RangesGiveOneFramePerStepUpToTheirEnd)
{
    const QString take = folder + "long.RAW";
    ASSERT_TRUE(writeSampleTake(take, 351));  // 3.5 s
    // The dialog only exports takes the replay holds, so the long take is loaded in the place of
    // jump.
    replay.setSelectAnimation(true, take);
    ThreadSignalLog finished(h.driver, &exportData::sigExportFinished);
    const struct
    {
        double startKey, endKey;   // key frames at 100 a second
        int rateIndex, frames;
    } cases[] = {
        {100, 200, 12, 101}, {300, 330, 12, 31}, {0, 300, 13, 361}, {50, 250, 1, 49}, {100, 200, 5, 31},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        timeline.rate = 100.0;
        timeline.start = c.startKey;
        timeline.end = c.endKey;
        dialog.form()->rateBox->setCurrentIndex(c.rateIndex);
        dialog.setTakePath(take);
        dialog.setTakeDuration(3.5);
        // A name of its own for each case keeps the existing-file policy out of play; n still has
        // the number shown in the trace.
        const QString name = QStringLiteral("range%1").arg(n++);
        dialog.setTakeName(name);
        dialog.show();
        EXPECT_EQ(dialog.form()->LE_TotalFrame->text().toInt(), c.frames);
        ASSERT_TRUE(exportAndWait(finished)) << boxes.join("|").toStdString();
        EXPECT_TRUE(finished.last().at(0).toBool()) << finished.last().at(1).toString().toStdString();
        EXPECT_EQ(bvhFrames(outside + name + ".bvh"), c.frames);
    }
}

// A range typed in the frame fields is the range exported, frame for frame: a start and an end,
// a start and a total, an end past the take (its last frame), an end before the start (the start).
TEST_F(ExportDialogTest, ATypedRangeIsExportedWithExactlyItsFrames)
{
    const QString take = folder + "typed.RAW";
    ASSERT_TRUE(writeSampleTake(take, 351));  // 3.5 s
    replay.setSelectAnimation(true, take);
    ThreadSignalLog finished(h.driver, &exportData::sigExportFinished);
    const struct
    {
        // The expected values follow from an end that is included. From 10 to 40 are 31 frames. A
        // start of 24 with a total of 25 ends at 48. At 30 fps the last frame of 3.5 s is 105, so
        // 9999 becomes 105 and 105 - 3 + 1 = 103 remain. An end of 20 before a start of 50 leaves
        // frame 50 alone.
        const char *start, *end, *total;  // typed (null: left as shown)
        int rateIndex, firstFrame, frames;
    } cases[] = {
        {"10", "40", nullptr, 12, 10, 31},   // 100 fps
        {"24", nullptr, "25", 1, 24, 25},    // 24 fps, a start and a total
        {"3", "9999", nullptr, 5, 3, 103},   // 30 fps, the end past the take: up to 3.5 s
        {"50", "20", nullptr, 7, 50, 1},     // 50 fps, an end before the start
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        // The timeline covers the whole take, 350 / 100 = 3.5 s, so a field left untyped starts
        // from the full range.
        timeline.rate = 100.0;
        timeline.start = 0;
        timeline.end = 350;
        dialog.form()->rateBox->setCurrentIndex(c.rateIndex);
        dialog.setTakePath(take);
        dialog.setTakeDuration(3.5);
        const QString name = QStringLiteral("typed%1").arg(n++);
        dialog.setTakeName(name);
        dialog.show();
        const std::pair<QLineEdit*, const char*> typed[] = {{dialog.form()->LE_StartFrame, c.start},
                                                            {dialog.form()->LE_EndFrame, c.end},
                                                            {dialog.form()->LE_TotalFrame, c.total}};
        for (const auto& [field, text] : typed) {
            if (!text)
                continue;
            // Typed over the shown number, then finished by leaving the field.
            QApplication::setActiveWindow(&dialog);
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, QString::fromLatin1(text));
            // Moving the focus to the name field ends the edit, so each number is taken over
            // before the next field is typed in.
            dialog.form()->newNameEdit->setFocus();
        }
        EXPECT_EQ(dialog.form()->LE_StartFrame->text().toInt(), c.firstFrame);
        EXPECT_EQ(dialog.form()->LE_TotalFrame->text().toInt(), c.frames);
        EXPECT_EQ(dialog.form()->LE_EndFrame->text().toInt(), c.firstFrame + c.frames - 1);
        ASSERT_TRUE(exportAndWait(finished)) << boxes.join("|").toStdString();
        EXPECT_TRUE(finished.last().at(0).toBool()) << finished.last().at(1).toString().toStdString();
        EXPECT_EQ(bvhFrames(outside + name + ".bvh"), c.frames);
    }
    // Typed and Export clicked at once, without finishing the field: the typed end holds.
    dialog.setTakeDuration(3.5);
    dialog.setTakeName(QStringLiteral("typedAtOnce"));
    dialog.form()->rateBox->setCurrentIndex(12);
    dialog.show();
    dialog.form()->LE_EndFrame->selectAll();
    QTest::keyClicks(dialog.form()->LE_EndFrame, QStringLiteral("19"));
    ASSERT_TRUE(exportAndWait(finished));
    // Frames 0 to 19 are 20. The start typed in the last case, 50, is gone: with it the end of 19
    // would lie before the start and leave one frame.
    EXPECT_EQ(bvhFrames(outside + "typedAtOnce.bvh"), 20);
}

// A finished export names its folder absolutely, even when the folder was given relative to the
// working folder, and its notice opens that folder on request.
TEST_F(ExportDialogTest, TheExportNoticeGivesTheAbsoluteFolderAndOpensIt)
{
    // The working folder belongs to the whole process, so it is saved here and put back as soon as
    // the export is over.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root));
    QList<QUrl> opened;
    // Records what would be opened instead of starting a file manager. It refers to a local list,
    // so it is taken out again below once the button was clicked.
    setDesktopOpenHook([&](const QUrl& url) {
        opened << url;
        return true;
    });
    ThreadSignalLog finished(h.driver, &exportData::sigExportFinished);
    dialog.setFolder(QStringLiteral("outside/"));
    dialog.setWholeTake(1);
    dialog.setTakePath(walk);
    dialog.setTakeDuration(0.49);
    dialog.setTakeName(QStringLiteral("noticed"));
    dialog.show();
    // The result is kept and checked only after the working folder is restored, because a failing
    // ASSERT leaves the test at once.
    const bool exported = exportAndWait(finished);
    QDir::setCurrent(before);
    ASSERT_TRUE(exported) << boxes.join("|").toStdString();
    ASSERT_TRUE(finished.last().at(0).toBool());
    QMessageBox* notice = dialog.exportedNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    const QString folder = QFileInfo(outside + "noticed.bvh").absolutePath();
    EXPECT_TRUE(notice->text().contains("noticed.bvh")) << notice->text().toStdString();
    EXPECT_TRUE(notice->informativeText().contains(QDir::toNativeSeparators(folder)))
        << notice->informativeText().toStdString();
    QPushButton* open = nullptr;
    // The button is found by its role, since its caption depends on the language.
    for (QAbstractButton* b : notice->buttons())
        if (notice->buttonRole(b) == QMessageBox::ActionRole)
            open = qobject_cast<QPushButton*>(b);
    ASSERT_NE(open, nullptr);
    open->click();
    setDesktopOpenHook({});
    ASSERT_EQ(opened.size(), 1);
    // Both sides are made canonical, as the temporary folder may be reached through a symbolic
    // link and then has two valid spellings.
    EXPECT_EQ(QFileInfo(opened[0].toLocalFile()).canonicalFilePath(), QFileInfo(folder).canonicalFilePath());
}

// A cancelled export must report false without an error box, keep the file it was going to
// overwrite and leave no partial file behind.
TEST_F(ExportDialogTest, CancelLeavesNoNewFileAndTheOlderOneIntact)
{
    ThreadSignalLog finished(h.driver, &exportData::sigExportFinished);
    ASSERT_TRUE(writeText(outside + "walk.bvh", "older export"));
    dialog.form()->CBX_existFilePolicy->setCurrentIndex(1);  // overwrite
    dialog.setTakePath(walk);
    dialog.setTakeName("walk");
    dialog.setWholeTake(1);
    dialog.setTakeDuration(0.49);
    dialog.show();
    // Hold the export thread until Cancel was pressed.
    QSemaphore release;
    // The queued call runs in the driver's thread and blocks it there. As it is posted before the
    // click, the export's own work has to wait behind it. Without this hold, so short a take could
    // be finished before Cancel was pressed.
    QMetaObject::invokeMethod(h.driver, [&release] { release.acquire(); }, Qt::QueuedConnection);
    dialog.form()->exportBtn->click();
    ASSERT_TRUE(h.driver->isExporting());
    dialog.form()->cancleBtn->click();
    release.release();
    ASSERT_TRUE(waitForSignals(finished, 1));
    EXPECT_FALSE(finished.last().at(0).toBool());
    QCoreApplication::processEvents();
    EXPECT_EQ(fileBytes(outside + "walk.bvh"), QByteArray("older export"));
    // Hidden files are listed too, so a leftover temporary file with the take's name would raise
    // the count above the one older export.
    EXPECT_TRUE(QDir(outside).entryList(QDir::Files | QDir::Hidden).filter("walk").size() == 1);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();  // a cancel is no error
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialog.form()->exportBtn->isEnabled());
}

}  // namespace

// The refusals of the types nothing can be written for are in the window's language: Chinese with
// no catalogue, English with the English one.
TEST_F(ExportDialogTest, RefusalsSpeakTheWindowsLanguage)
{
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral("kinovara_en.qm"))) << "kinovara_en.qm missing: build 'translations'";
    const struct { int type; const char* chinese; const char* english; const char* englishType; } rows[] = {
        {4, "不支持加密的FBX", "encrypted FBX is not supported", "FBX encrypted (*.fbx)"},
        {7, "不支持加密的FBX", "encrypted FBX is not supported", "FBX 6.0 encrypted (*.fbx)"},
    };
    // The untranslated round comes first, since the translator stays installed from the second
    // round until the end of the test.
    for (const bool translated : {false, true}) {
        if (translated)
            QCoreApplication::installTranslator(&english);
        for (const auto& row : rows) {
            SCOPED_TRACE(testing::Message() << row.type << (translated ? " English" : " Chinese"));
            dialog.form()->typeBox->setCurrentIndex(row.type);
            dialog.setTakePath(walk);
            dialog.setTakeName(QStringLiteral("refused"));
            dialog.setWholeTake(1);
            dialog.setTakeDuration(0.49);
            boxes.clear();
            dialog.form()->exportBtn->click();
            ASSERT_EQ(boxes.size(), 1);
            const QString text = boxes[0];
            EXPECT_TRUE(text.contains(QString::fromUtf8(translated ? row.english : row.chinese)))
                << text.toStdString();
            // The type is named as the list names it (the list was filled before the translator came).
            const QString type = translated ? QString::fromLatin1(row.englishType)
                                            : dialog.form()->typeBox->itemText(row.type);
            EXPECT_TRUE(text.contains(type)) << text.toStdString();
            if (translated) {
                EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))))
                    << text.toStdString();
            }
        }
    }
    QCoreApplication::removeTranslator(&english);
    // None of the four refusals may have left a file, under the plain name or with a suffix.
    EXPECT_EQ(QDir(outside).entryList({QStringLiteral("refused*")}, QDir::Files), QStringList());
}

// On a screen narrower than the options and the file's fields side by side need, the options stand
// above the fields and the window fits; on a wide screen they stand side by side again.
TEST_F(ExportDialogTest, OptionsStandAboveTheFieldsOnANarrowScreen)
{
    auto* options = dialog.findChild<QWidget*>(QStringLiteral("groupBox"));
    auto* fields = dialog.findChild<QWidget*>(QStringLiteral("groupBox_2"));
    ASSERT_TRUE(options && fields);
    int sideBySide = 0;
    // Plays the screen's free area. While sideBySide is 0 it is 4000 wide; once a width is stored,
    // it is one pixel narrower than that: a dialog needing 900 side by side is offered 899.
    placement::setAvailableAreaHook([&sideBySide](const QScreen*) {
        return QRect(0, 0, sideBySide > 0 ? sideBySide - 1 : 4000, 2000);
    });
    // The last wide round checks that the same dialog goes back to side by side after it was
    // stacked.
    for (const bool narrow : {false, true, false}) {
        SCOPED_TRACE(narrow ? "narrow" : "wide");
        sideBySide = 0;
        // The needed width is measured rather than assumed: the dialog is first shown on the wide
        // screen, its minimum width is stored, and it is hidden so that the next show places it on
        // the narrow one.
        if (narrow) {
            dialog.show();
            sideBySide = dialog.minimumWidth();
            dialog.hide();
        }
        dialog.show();
        QCoreApplication::processEvents();
        // The fields begin below the options only when the two are stacked; side by side this is
        // false.
        EXPECT_EQ(fields->geometry().top() > options->geometry().bottom(), narrow);
        if (narrow) {
            EXPECT_LT(dialog.minimumWidth(), sideBySide);
        }
        dialog.hide();
    }
    // The hook refers to a local variable, so it must not outlive the test.
    placement::setAvailableAreaHook({});
}
