// The timeline driven the way an operator drives it, on the real recorder, replay owner and replay
// clock (an injected clock): recording a take with the record button, opening it from the take
// manager, playing forward, backward and by frames, pausing, dragging the position, looping.
#include "SampleFrames.h"
#include "TakeFolderFixture.h"

#include "actor/ActorModel.h"
#include "actor/ModelConnection.h"
#include "core/tables/ResourcePaths.h"
#include "docks/AnimationManagerDock.h"
#include "docks/ExportFileDialog.h"
#include "docks/FrameRates.h"
#include "docks/TimeLineDock.h"
#include "takes/AnimationRecordManage.h"
#include "takes/AnimationRecordToRaw.h"
#include "takes/AnimationReplay.h"
#include "actor/KeyFrameRingBuffer.h"
#include "takes/SceneAnimationManager.h"
#include "widgets/LCDNumber.h"
#include "widgets/OffsetSettingControl.h"
#include "widgets/ModalRunner.h"
#include "widgets/SliderWidget.h"
#include "widgets/TimelineSlider.h"

#include "ui_AnimationManagerDock.h"
#include "ui_ExportFileDialog.h"
#include "ui_TimeLineDock.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLCDNumber>
#include <QLineEdit>
#include <QLabel>
#include <QSlider>
#include <QDialog>
#include <QSignalSpy>
#include <QToolButton>
#include <QTranslator>

namespace {

struct ShownActor
{
    ShownActor() : connection(new ModelConnection)
    {
        ActorCreateInfo info;
        info.name = QStringLiteral("Walker");
        info.suitNumber = 0x140300;
        actor = new ActorModel(info);
        // The frames' clock stands still: a take's start stamp never depends on how long the
        // record click took on a loaded machine.
        actor->setTickSource([] { return osg::Timer_t(0); });
        actor->setCalibrated();
        connection->setActorModel(actor);
        connection->setMode(2);
    }
    ~ShownActor() { connection->detachActor(); }
    QSharedPointer<ModelConnection> connection;
    osg::ref_ptr<ActorModel> actor;
};

class TransportTest : public TakeFolderTest
{
protected:
    void SetUp() override
    {
        TakeFolderTest::SetUp();
        previousFolder = TakeFolder();
        setTakeFolder(folder);
        scene = new SceneAnimationManager([this] { return now; });
        recorder.setTakeFolder(folder);
        replay.setSceneAnimationManager(scene.get());
        timeline.connectSceneAnimationManager(scene.get());
        timeline.connectReplay(&replay);
        timeline.setRecorder(&recorder);
        timeline.setRecordButtonEnabled(true);
        dock.setRefreshDelayMs(0);
        dock.setReplay(&replay);
        dock.setTimeline(&timeline);
        dock.setSceneAnimationManager(scene.get());
        dock.setRecordWriter(recorder.getRecordToRaw());
        dock.setTakeFolder(folder);
        ModalRunner::setDialogRunner([this](QDialog& d) {
            dialogs << d.windowTitle();
            return int(QDialog::Rejected);
        });
    }
    void TearDown() override
    {
        ModalRunner::setDialogRunner(nullptr);
        setTakeFolder(previousFolder);
    }
    void advance(double seconds)
    {
        now += seconds;
        scene->update();
    }
    Ui::TimeLineDock& t() { return *timeline.form(); }
    float shown() { return t().lcdNumber->value(); }

    // Records 2 s of frames with the record button and opens the take from the take manager.
    QString recordAndOpen()
    {
        QSignalSpy names(recorder.getRecordToRaw(), &AnimationRecordToRaw::sendAnimationName);
        t().TB_record->click();
        EXPECT_TRUE(recorder.isRecording());
        KeyFrameRingBuffer* ring = recorder.getFrameBuffer(walker.actor.get());
        EXPECT_NE(ring, nullptr);
        if (!ring)
            return QString();
        ring->basicDataFloats() = {1.0f, 2.0f};
        ring->basicDataBools() = {true};
        ring->setBasicDataStored(1);
        const double start = walker.actor->channelTimeNow();
        for (int i = 0; i < 201; ++i)
            ring->push(makeSampleFrame(start + 0.01 * (i + 1), uint32_t(i)));
        t().TB_record->click();
        EXPECT_FALSE(recorder.isRecording());
        EXPECT_EQ(names.size(), 1);
        if (names.isEmpty())
            return QString();
        const QString path = names.at(0).at(0).toString();
        QTreeWidgetItem* row = dock.form()->treeWidget->topLevelItem(0);
        EXPECT_NE(row, nullptr);
        if (!row)
            return QString();
        EXPECT_EQ(row->data(1, AnimationManagerDock::kDataRole).toString(), path);
        dock.form()->treeWidget->setCurrentItem(row);
        dock.form()->openFileBtn->click();
        return path;
    }

    QString previousFolder;
    double now = 100.0;
    osg::ref_ptr<SceneAnimationManager> scene;
    ShownActor walker;
    AnimationRecordManage recorder;
    AnimationReplay replay;
    TimeLineDock timeline;
    AnimationManagerDock dock;
    QStringList dialogs;
};

}  // namespace

TEST_F(TransportTest, ARecordedTakePlaysForwardBackwardAndByFrames)
{
    recorder.addModelConnections(walker.connection);
    const QString take = recordAndOpen();
    ASSERT_FALSE(take.isEmpty());
    ASSERT_EQ(replay.loadedTakes(), QStringList{take});
    const double d = timeline.takeDuration();
    ASSERT_NEAR(d, 2.0, 0.05);
    EXPECT_DOUBLE_EQ(timeline.getKeyFrameRate(), 100.0);
    EXPECT_DOUBLE_EQ(timeline.getRangeStart(), 0.0);
    EXPECT_NEAR(timeline.getRangeEnd(), d * 100.0, 1.0);  // the range editors show whole frames

    // Forward at 1X: 0.5 s of clock advance 0.5 s of take.
    t().TB_forwardPlay->click();
    EXPECT_TRUE(scene->isPlaying());
    advance(0.5);
    EXPECT_NEAR(scene->currentTime(), 0.5, 1e-6);
    EXPECT_NEAR(shown(), 50.0f, 0.01f);
    // 2X: twice as far.
    t().CBX_playSpeed->setCurrentIndex(6);
    EXPECT_DOUBLE_EQ(timeline.getPlaySpeed(), 2.0);
    advance(0.25);
    EXPECT_NEAR(scene->currentTime(), 1.0, 1e-6);
    // Pause holds the position however long the clock runs.
    t().TB_stop->click();
    EXPECT_FALSE(scene->isPlaying());
    advance(3.0);
    EXPECT_NEAR(scene->currentTime(), 1.0, 1e-6);
    // Backward at 2X from frame 99 (one before the display).
    t().TB_backwordPlay->click();
    advance(0.1);
    EXPECT_NEAR(scene->currentTime(), 0.99 - 0.2, 1e-6);
    t().TB_stop->click();
    // Single frames step the display by one key frame.
    const float at = shown();
    t().TB_forwardPlayFrame->click();
    EXPECT_FLOAT_EQ(shown(), at + 1.0f);
    t().TB_backwardPlayFrame->click();
    t().TB_backwardPlayFrame->click();
    EXPECT_FLOAT_EQ(shown(), at - 1.0f);
    EXPECT_NEAR(scene->currentTime(), (at - 1.0f) / 100.0, 1e-6);
    t().TB_backToStart->click();
    EXPECT_FLOAT_EQ(shown(), 0.0f);
}

TEST_F(TransportTest, ADragShowsHundredthsAndPosesThere)
{
    recorder.addModelConnections(walker.connection);
    ASSERT_FALSE(recordAndOpen().isEmpty());
    QSignalSpy played(&timeline, &TimeLineDock::setPlayTime);
    emit timeline.getSliderWidget()->setLCDnum(12.344f);
    EXPECT_EQ(t().lcdNumber->value(), 12.34f);
    ASSERT_EQ(played.size(), 1);
    EXPECT_NEAR(played.at(0).at(0).toDouble(), 0.1234, 1e-6);
    EXPECT_NEAR(scene->currentTime(), 0.1234, 1e-6);
}

TEST_F(TransportTest, LoopWrapsOrStopsAtTheRangeEnd)
{
    recorder.addModelConnections(walker.connection);
    ASSERT_FALSE(recordAndOpen().isEmpty());
    const double end = timeline.getRangeEnd() / 100.0;
    ASSERT_TRUE(t().TB_loopPlay->isChecked());
    t().TB_forwardPlay->click();
    advance(end + 0.3);
    EXPECT_TRUE(scene->isPlaying());
    EXPECT_LT(scene->currentTime(), 0.5);  // wrapped to the start

    t().TB_stop->click();
    t().TB_loopPlay->click();
    ASSERT_FALSE(timeline.isLoopPlayChecked());
    t().TB_backToStart->click();
    t().TB_forwardPlay->click();
    advance(end + 0.3);
    EXPECT_FALSE(scene->isPlaying());
    EXPECT_NEAR(scene->currentTime(), end, 1e-6);
}

TEST_F(TransportTest, RecordWithoutAQualifyingActorUnchecksTheButton)
{
    QSignalSpy started(&timeline, &TimeLineDock::setStartRecord);
    t().TB_record->click();
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(t().TB_record->isChecked());
    EXPECT_EQ(dialogs.size(), 1);
    ASSERT_GE(started.size(), 2);
    EXPECT_FALSE(started.last().at(0).toBool());
}

// The record button on a take folder that cannot be made: the fault names the folder; no
// message tells to calibrate the actors, who are ready.
TEST_F(TransportTest, RecordIntoAFolderThatCannotBeMadeAsksNoCalibration)
{
    QFile file(folder + "plain");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    recorder.addModelConnections(walker.connection);
    recorder.setTakeFolder(folder + "plain/takes/");
    t().TB_record->click();
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(t().TB_record->isChecked());
    EXPECT_EQ(recorder.lastStartOutcome(), AnimationRecordManage::StartOutcome::NoTakeFile);
    EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join(", ").toStdString();
}

// A replayed take's start timecode stands beside the transport and its outages are marked on the
// position slider, in key frames of the rate chosen.
TEST_F(TransportTest, TheTimelineShowsTheStartTimecodeAndMarksOutages)
{
    // Its first frame at 10:15:00.000 UTC.
    ASSERT_TRUE(writeSampleTakeWithOutages(folder + "marked.RAW", 300, {TakeOutage{7u, 0.5, 1.25}}));
    dock.form()->refreshTreeBtn->click();
    QTreeWidget* tree = dock.form()->treeWidget;
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    tree->setCurrentItem(tree->topLevelItem(0));
    dock.form()->openFileBtn->click();
    // Whole in the tooltip; on the row where it has room.
    EXPECT_TRUE(t().startTimecodeLabel->toolTip().contains("10:15:00:00"));
    EXPECT_TRUE(t().startTimecodeLabel->toolTip().contains("1.25"));
    timeline.resize(1600, timeline.height());
    timeline.show();
    QApplication::processEvents();
    EXPECT_TRUE(t().startTimecodeLabel->text().contains("10:15:00:00")) << t().startTimecodeLabel->text().toStdString();
    timeline.hide();
    const double rate = timeline.getKeyFrameRate();
    const auto& spans = timeline.getSliderWidget()->slider()->markedSpans();
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_FLOAT_EQ(spans[0].first, float(0.5 * rate));
    EXPECT_FLOAT_EQ(spans[0].second, float(1.25 * rate));
    EXPECT_FALSE(timeline.getSliderWidget()->slider()->spanRect(spans[0]).isEmpty());
}

// The replay offset panel follows the take manager's play list: one control per take added to it,
// in loading order, gone when its take leaves or a take is loaded alone; a control's slider shifts
// its take's replay actor and poses the scene again at the dock's position. Collapsed, the panel
// still keeps the controls.
TEST_F(TransportTest, TheOffsetPanelFollowsThePlayListAndShiftsATake)
{
    const char* names[] = {"a", "b", "c", "d"};
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(writeSampleTake(folder + names[i] + QStringLiteral(".RAW"), 100 + 50 * i));
    dock.form()->refreshTreeBtn->click();
    auto select = [this](const char* name) {
        QTreeWidget* tree = dock.form()->treeWidget;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(1) == QLatin1String(name))
                tree->setCurrentItem(tree->topLevelItem(i));
    };
    // The controls as the panel stacks them, by file name.
    auto panelRows = [this] {
        QStringList rows;
        QLayout* layout = t().offsetControlsLayout;
        for (int i = 0; i < layout->count(); ++i)
            if (auto* c = qobject_cast<OffsetSettingControl*>(layout->itemAt(i)->widget()))
                rows << c->findChild<QLabel*>(QStringLiteral("label_fileName"))->text();
        return rows;
    };
    // Closed, the dock is held at 100 pixels, or at what its rows need when their font needs more.
    const auto expectClosedHeight = [this] {
        EXPECT_EQ(timeline.minimumHeight(), timeline.maximumHeight());
        EXPECT_GE(timeline.maximumHeight(), 100);
        EXPECT_GE(timeline.maximumHeight(), timeline.widget()->minimumSizeHint().height());
        EXPECT_LT(timeline.maximumHeight(), 150);
    };
    EXPECT_FALSE(t().widget_offset->isVisible());
    expectClosedHeight();

    select("c");
    dock.form()->openFileBtn->click();
    select("a");
    dock.form()->addTolistBtn->click();
    select("b");
    dock.form()->addTolistBtn->click();
    select("d");
    dock.form()->addTolistBtn->click();
    EXPECT_EQ(panelRows(), (QStringList{"a.RAW", "b.RAW", "d.RAW"}));
    EXPECT_EQ(timeline.offsetControls().size(), 3u);

    select("a");
    dock.form()->takeFromListBtn->click();
    EXPECT_EQ(panelRows(), (QStringList{"b.RAW", "d.RAW"}));

    // 40 % of take b: its actor is shifted, the scene posed again at the dock's position. The
    // control's duration is the replay's: the last frame's time truncated to whole milliseconds,
    // so 150 frames 10 ms apart give 1.49 s or, as the sum falls in binary, 1.489 s.
    OffsetSettingControl* control = timeline.offsetControls().at(folder + "b.RAW");
    ActorModel* actorB = replay.findReplayActor((folder + "b.RAW").toStdString());
    ASSERT_NE(actorB, nullptr);
    const double durationB = actorB->getTakeDuration();
    EXPECT_NEAR(durationB, 1.49, 0.0011);
    EXPECT_EQ(control->findChild<QLabel*>(QStringLiteral("label_total"))->text(), QString("1.49"));
    QSignalSpy played(&timeline, &TimeLineDock::setPlayTime);
    emit control->findChild<QSlider*>(QStringLiteral("horizontalSlider"))->sliderMoved(400);
    EXPECT_NEAR(actorB->getReplayTimeOffset(), 0.4 * durationB, 1e-9);
    EXPECT_NEAR(replay.findReplayActor((folder + "c.RAW").toStdString())->getReplayTimeOffset(), 0.0, 1e-9);
    EXPECT_EQ(control->findChild<QLabel*>(QStringLiteral("label_offset"))->text(), QString("0.60"));
    ASSERT_EQ(played.size(), 1);
    EXPECT_DOUBLE_EQ(played.at(0).at(0).toDouble(), timeline.currentTime());

    // A take loaded alone clears the panel.
    select("a");
    dock.form()->openFileBtn->click();
    EXPECT_TRUE(panelRows().isEmpty());
    EXPECT_TRUE(timeline.offsetControls().empty());

    // The toggle opens and closes the panel.
    ASSERT_TRUE(t().pushButton_offset->isCheckable());
    t().pushButton_offset->click();
    EXPECT_FALSE(t().widget_offset->isHidden());
    EXPECT_EQ(timeline.minimumHeight(), 150);
    EXPECT_EQ(timeline.maximumHeight(), 600);
    t().pushButton_offset->click();
    EXPECT_TRUE(t().widget_offset->isHidden());
    expectClosedHeight();
}

// Key-frame rates and play speeds as the combos offer them; the custom rate starts at 100 and a
// cancelled custom entry returns to the rate chosen before.
TEST(TimeLineCombos, RatesSpeedsAndTheCustomEntries)
{
    TimeLineDock timeline;
    QComboBox* rate = timeline.form()->CBX_frameRate;
    const struct { int index; double rate; } rates[] = {{0, 23.976}, {2, 25}, {3, 29.97}, {4, 29.97}, {12, 100},
                                                        {14, 200}};
    for (const auto& r : rates) {
        rate->setCurrentIndex(r.index);
        EXPECT_DOUBLE_EQ(timeline.getKeyFrameRate(), r.rate) << r.index;
    }
    rate->setCurrentIndex(TimeLineDock::kCustomRateIndex);
    EXPECT_DOUBLE_EQ(timeline.getKeyFrameRate(), 100.0);

    rate->setCurrentIndex(5);
    timeline.onSelectKeyFrame(5);
    ModalRunner::setDialogRunner([](QDialog&) { return int(QDialog::Rejected); });
    rate->setCurrentIndex(TimeLineDock::kCustomRateIndex);
    timeline.onSelectKeyFrame(TimeLineDock::kCustomRateIndex);
    ModalRunner::setDialogRunner(nullptr);
    EXPECT_EQ(rate->currentIndex(), 5);
    EXPECT_DOUBLE_EQ(timeline.getKeyFrameRate(), 30.0);

    QComboBox* speed = timeline.form()->CBX_playSpeed;
    const struct { int index; double speed; } speeds[] = {{0, 0.1}, {3, 0.33}, {5, 1.0}, {10, 10.0}};
    for (const auto& s : speeds) {
        speed->setCurrentIndex(s.index);
        EXPECT_FLOAT_EQ(float(timeline.getPlaySpeed()), float(s.speed)) << s.index;
    }
}

// The time line and the export dialog name their rates alike in the user's language: the time
// line shortly (the rate is the long name's tooltip), the export dialog with the rate; both
// offer the same rates in the same order.
TEST(TimeLineCombos, RateNamesAreTranslatedAlikeInTheTimeLineAndTheExportDialog)
{
    const struct
    {
        const char* catalogue;  // empty: the source language
        const char* ntscDrop;
        const char* ntscDropWithRate;
        const char* custom;
    } languages[] = {
        {"", "NTSC 丢帧", "NTSC 丢帧 (29.97 fps)", "自定义"},
        {"kinovara_en.qm", "NTSC drop-frame", "NTSC drop-frame (29.97 fps)", "Custom"},
        {"kinovara_ja.qm", "NTSC ドロップ", "NTSC ドロップフレーム (29.97 fps)", "カスタム"},
    };
    for (const auto& l : languages) {
        SCOPED_TRACE(l.catalogue);
        QTranslator translator;
        if (*l.catalogue) {
            ASSERT_TRUE(translator.load(QString::fromLatin1(l.catalogue))) << "build 'translations'";
            QCoreApplication::installTranslator(&translator);
        }
        {
            TimeLineDock timeline;
            ExportFileDialog dialog;
            QComboBox* shortBox = timeline.form()->CBX_frameRate;
            QComboBox* longBox = dialog.form()->rateBox;
            ASSERT_EQ(shortBox->count(), framerates::kCount + 1);
            ASSERT_EQ(longBox->count(), framerates::kCount);
            EXPECT_EQ(shortBox->itemText(4), QString::fromUtf8(l.ntscDrop));
            EXPECT_EQ(longBox->itemText(4), QString::fromUtf8(l.ntscDropWithRate));
            EXPECT_EQ(shortBox->itemData(4, Qt::ToolTipRole).toString(), longBox->itemText(4));
            EXPECT_EQ(shortBox->itemText(TimeLineDock::kCustomRateIndex), QString::fromUtf8(l.custom));
            for (int i = 0; i < framerates::kCount; ++i) {
                EXPECT_TRUE(longBox->itemText(i).startsWith(shortBox->itemText(i))) << i;
                EXPECT_FALSE(shortBox->itemText(i).contains(QLatin1String("Full"))) << i;
                shortBox->setCurrentIndex(i);
                EXPECT_DOUBLE_EQ(timeline.getKeyFrameRate(), framerates::rate(i)) << i;
            }
            EXPECT_NE(longBox->itemText(3), longBox->itemText(4));
        }
        QCoreApplication::removeTranslator(&translator);
    }
}

// The play head's two number boxes and the range bar's end boxes say what they hold.
TEST(TimeLineLabels, TheNumberBoxesSayWhatTheyHold)
{
    TimeLineDock timeline;
    LCDNumber* head = timeline.form()->lcdNumber;
    SliderWidget* bar = timeline.form()->horizontalSlider;
    for (QWidget* box : {static_cast<QWidget*>(head->wholePart()), static_cast<QWidget*>(head->hundredthsPart()),
                         static_cast<QWidget*>(bar->minimumEditor()), static_cast<QWidget*>(bar->maximumEditor())}) {
        EXPECT_FALSE(box->toolTip().isEmpty());
        EXPECT_EQ(box->accessibleName(), box->toolTip());
    }
    EXPECT_NE(head->wholePart()->toolTip(), head->hundredthsPart()->toolTip());
    // On screen a label names the play head, and a decimal point stands between its parts.
    EXPECT_FALSE(timeline.form()->positionLabel->text().isEmpty());
    auto* point = head->findChild<QLabel*>(QStringLiteral("pointLabel"));
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->text(), QStringLiteral("."));
    timeline.show();
    QCoreApplication::processEvents();
    const int wholeEnd = head->wholePart()->mapTo(head, QPoint(head->wholePart()->width(), 0)).x();
    const int hundredthsStart = head->hundredthsPart()->mapTo(head, QPoint(0, 0)).x();
    EXPECT_LE(wholeEnd, point->x());
    EXPECT_LE(point->geometry().right(), hundredthsStart);
}

// The ruler's context menu sets the play range's ends at the play head; the ruler keeps its zoom,
// an end that would not lie inside the range is refused, and the whole ruler comes back on demand.
TEST(TimeLineRange, TheRulerSetsThePlayRangeAtThePlayHeadWithoutZooming)
{
    TimeLineDock timeline;
    timeline.form()->CBX_frameRate->setCurrentIndex(12);  // 100 key frames a second
    timeline.onSetCurAnimationRange(2.0);                 // 0..200
    SliderWidget* bar = timeline.form()->horizontalSlider;
    Slider* ruler = bar->slider();
    ASSERT_EQ(ruler->contextMenuPolicy(), Qt::ActionsContextMenu);
    const QList<QAction*> menu = ruler->actions();
    for (QAction* a : {timeline.rangeStartAction(), timeline.rangeEndAction(), timeline.rangeClearAction()}) {
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(menu.contains(a));
        EXPECT_FALSE(a->text().isEmpty());
    }

    timeline.onSetLCKnum(50.0f);  // the play head as a drag leaves it
    timeline.rangeStartAction()->trigger();
    timeline.onSetLCKnum(120.0f);
    timeline.rangeEndAction()->trigger();
    EXPECT_FLOAT_EQ(float(timeline.getRangeStart()), 50.0f);
    EXPECT_FLOAT_EQ(float(timeline.getRangeEnd()), 120.0f);
    EXPECT_FLOAT_EQ(ruler->getMinimum(), 0.0f);  // not zoomed
    EXPECT_FLOAT_EQ(ruler->getMaximum(), 200.0f);
    ASSERT_TRUE(ruler->hasRangeBand());
    EXPECT_FLOAT_EQ(ruler->rangeBand().first, 50.0f);
    EXPECT_FLOAT_EQ(ruler->rangeBand().second, 120.0f);

    // Going to the start or end goes to the marked ends.
    timeline.onPlayForwardToEnd();
    EXPECT_FLOAT_EQ(timeline.form()->lcdNumber->value(), 120.0f);
    timeline.onPlayBackwardToStart();
    EXPECT_FLOAT_EQ(timeline.form()->lcdNumber->value(), 50.0f);

    // An end past the other end changes nothing.
    const struct { QAction* action; float head; } refused[] = {
        {timeline.rangeStartAction(), 150.0f}, {timeline.rangeEndAction(), 30.0f}, {timeline.rangeEndAction(), 50.0f}};
    for (const auto& r : refused) {
        timeline.onSetLCKnum(r.head);
        r.action->trigger();
        EXPECT_FLOAT_EQ(float(timeline.getRangeStart()), 50.0f) << r.head;
        EXPECT_FLOAT_EQ(float(timeline.getRangeEnd()), 120.0f) << r.head;
    }

    timeline.rangeClearAction()->trigger();
    EXPECT_FALSE(ruler->hasRangeBand());
    EXPECT_FLOAT_EQ(float(timeline.getRangeStart()), 0.0f);
    EXPECT_FLOAT_EQ(float(timeline.getRangeEnd()), 200.0f);

    // A new take clears marked ends.
    timeline.onSetLCKnum(20.0f);
    timeline.rangeStartAction()->trigger();
    timeline.onSetCurAnimationRange(1.0);
    EXPECT_FALSE(bar->hasMarkedRange());
    EXPECT_FLOAT_EQ(float(timeline.getRangeStart()), 0.0f);
    EXPECT_FLOAT_EQ(float(timeline.getRangeEnd()), 100.0f);
}
