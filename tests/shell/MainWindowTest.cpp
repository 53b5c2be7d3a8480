// The main window driven as a user drives it: start with a simulated router, watch the actors
// move, use every menu entry, record and close.
#include "ShellFixture.h"
#include "TakeFileTestSupport.h"

#include "ui_MotionSimple.h"

#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "docks/ActorListDock.h"
#include "docks/ActorOperationsDock.h"
#include "docks/AnimationManagerDock.h"
#include "docks/CameraCaptureDock.h"
#include "docks/ExportFileDialog.h"
#include "docks/FaceTrackDock.h"
#include "docks/KinematicsDock.h"
#include "docks/PlotShowerDock.h"
#include "docks/TimeLineDock.h"
#include "docks/k2glovedock.h"
#include "plots/PlotChart.h"
#include "plots/core/PlotRequests.h"
#include "shell/QuitSequence.h"
#include "shell/ShellScene.h"
#include "shell/StatusBarWidget.h"
#include "widgets/ModalRunner.h"
#include "widgets/SliderWidget.h"
#include "takes/HFileBufferInputStream.h"
#include "takes/AnimationReplay.h"
#include "takes/SceneAnimationManager.h"
#include "core/GlobalContext.h"
#include "video/FrameSource.h"
#include "video/MovieForOpenCV.h"
#include "video/TestPatternSource.h"
#include "video/VideoEncoder.h"
#include "video/CameraForOpenCV.h"
#if __has_include("solver/BoneLengths.h")
#include "solver/BoneLengths.h"
#else
#include "actor/BoneLengths.h"
#endif
#include "export/ExportData.h"
#include "export/SyntheticExportSource.h"

#include <QComboBox>
#include <QDialog>
#include <QLCDNumber>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QMetaType>
#include <QSet>
#include <QToolBar>

#include <QThread>

#include <atomic>
#include <cmath>

namespace {

int threadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

osg::Vec3f pelvisOf(ActorModel* actor)
{
    const auto bones = actor->getCallback()->getBoneOutputs();
    const auto& p = bones.at(0).position;
    return osg::Vec3f(p[0], p[1], p[2]);
}

// Whether the action's triggered() reaches the window or the take manager (the connection is
// taken away to find out).
bool isWired(QAction* action, MotionSimple& w)
{
    bool wired = false;
    for (QObject* receiver : {static_cast<QObject*>(&w), static_cast<QObject*>(w.animationManagerDock())})
        wired = QObject::disconnect(action, &QAction::triggered, receiver, nullptr) || wired;
    return wired;
}

QStringList takeFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.raw"), QStringLiteral("*.RAW")}, QDir::Files);
}

}  // namespace

using MainWindow = ShellFixture;

TEST_F(MainWindow, SimulatedSuitsMoveRecordAndCloseInOrder)
{
    const int threadsBefore = threadCount();
    MotionSimple& w = build(2);
    w.show();

    ASSERT_TRUE(waitFor([&] { return w.actorListDock()->liveActorCount() == 2; })) << "no live actors";
    ActorModel* actor = w.actorListDock()->liveActor(w.actorListDock()->liveSuits().front());
    ASSERT_NE(actor, nullptr);
    // The walking suit moves the actor's pelvis.
    ASSERT_TRUE(waitFor([&] { return pelvisOf(actor).length() > 0.0f; }));
    const osg::Vec3f start = pelvisOf(actor);
    EXPECT_TRUE(waitFor([&] { return (pelvisOf(actor) - start).length() > 0.05f; })) << "the actor does not move";

    // Recording is offered once the pose-calibration dock holds the panel of the selected suit.
    ASSERT_NE(w.operationsDock()->latestPanel(), nullptr);
    ASSERT_TRUE(w.form()->RecordMotionAct->isEnabled());
    w.form()->RecordMotionAct->trigger();
    EXPECT_FALSE(w.form()->RecordMotionAct->isEnabled());
    EXPECT_TRUE(w.form()->EndRecordAct->isEnabled());
    EXPECT_FALSE(w.animationManagerDock()->isContentEnabled());
    EXPECT_FALSE(w.cameraDock()->captureControlsEnabled());
    ASSERT_TRUE(waitFor([&] { return takeFiles(takeFolder).size() == 2; })) << takeFiles(takeFolder).join(',').toStdString();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 300);

    // Closing while recording: every take gets its trailer.
    w.close();
    EXPECT_TRUE(w.isQuitting());
    EXPECT_TRUE(qApp->property("isQuit").toBool());
    qApp->setProperty("isQuit", QVariant());
    for (const QString& name : takeFiles(takeFolder)) {
        QString error;
        bool recovered = true;
        const AnimationDetail detail =
            HFileBufferInputStream::readAnimationDetail(takeFolder + name, &error, &recovered);
        EXPECT_FALSE(recovered) << name.toStdString() << ": " << error.toStdString();
        EXPECT_GT(detail.duration, 0.0) << name.toStdString();
    }
    window.reset();
    EXPECT_TRUE(waitFor([&] { return threadCount() <= threadsBefore; }, 3000))
        << threadCount() << " threads, " << threadsBefore << " before";
}

TEST_F(MainWindow, ClosingDuringAnExportLeavesNoFile)
{
    MotionSimple& w = build(1);
    JointPositionTable rest;
    initDefaultJointPositions(rest);
    SyntheticExportSource source(rest);
    std::atomic<int> steps{0};
    source.onStep = [&steps](double) {
        ++steps;
        QThread::msleep(1);
    };
    const std::string path = dir.filePath(QStringLiteral("export.bvh")).toStdString();
    w.exporter()->setExportSource(&source);
    w.exporter()->setExportTarget(0, path);
    QString error;
    ASSERT_TRUE(w.exporter()->startExport(0.0, 600.0, 100.0, &error)) << error.toStdString();
    ASSERT_TRUE(waitFor([&] { return steps.load() > 5; }));
    w.close();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
    qApp->setProperty("isQuit", QVariant());
}

TEST_F(MainWindow, QuitStepsRunOnceInOrder)
{
    MotionSimple& w = build(1);
    QStringList extra;
    w.addQuitStep(QStringLiteral("added"), [&extra] { extra << QStringLiteral("ran"); });
    w.form()->exitAction->trigger();
    EXPECT_TRUE(w.isQuitting());
    w.quitApplication();
    EXPECT_EQ(extra, QStringList{QStringLiteral("ran")});
    qApp->setProperty("isQuit", QVariant());
}

// What each shown menu or tool-bar entry does.
TEST_F(MainWindow, EveryShownEntryReachesItsHandler)
{
    MotionSimple& w = build(1);
    w.show();
    Ui::MotionSimpleClass* ui = w.form();
    for (const auto& [action, dock] : w.dockActions()) {
        if (!action->isVisible())
            continue;
        const bool wasHidden = dock->isHidden();
        action->trigger();
        EXPECT_EQ(dock->isHidden(), !wasHidden) << action->objectName().toStdString();
        EXPECT_EQ(action->isChecked(), wasHidden) << action->objectName().toStdString();
        action->trigger();
        EXPECT_EQ(dock->isHidden(), wasHidden) << action->objectName().toStdString();
    }

    // Shown entries are triggered; hidden ones (an action hidden is also disabled) run their handler.
    struct DialogCase
    {
        std::function<void()> use;
        const char* objectName;
        DialogShow how;
    };
    const DialogCase dialogCases[] = {
        {[&] { ui->nodeCalibrationAction->trigger(); }, "CalibrationNoticeDialog", DialogShow::Modeless},
        {[&] { ui->action_netCard->trigger(); }, "NetCardConfigDlg", DialogShow::Modal},
        {[&] { ui->action_runtimeInspection->trigger(); }, "repairNetDriver", DialogShow::Modeless},
        {[&] { ui->action_Operations->trigger(); }, "ConfigureDialog", DialogShow::Modeless},
        {[&] { ui->action_About->trigger(); }, "AboutKinovara", DialogShow::Modeless},
        {[&] { w.onSystemInfo(); }, "systeminfodialog", DialogShow::Modeless},
        {[&] { w.onActionCheckUpdate(); }, "CheckUpdateVersion", DialogShow::Exec},
        {[&] { w.onUpdateNodes(); }, "UpdateNodeDialog", DialogShow::Exec},
        {[&] { w.onNetDeviceConnectHelp(); }, "kd3440LinkHelpWidget", DialogShow::Modeless},
        {[&] { w.statusBarWidget()->onClickCurrentMs(); }, "algMonitorDialog", DialogShow::Exec},
    };
    for (const DialogCase& c : dialogCases) {
        dialogs.clear();
        c.use();
        ASSERT_EQ(dialogs.size(), 1u) << c.objectName;
        EXPECT_TRUE(dialogs[0].objectName == QLatin1String(c.objectName) ||
                    dialogs[0].className == QLatin1String(c.objectName))
            << c.objectName << " got " << dialogs[0].objectName.toStdString();
        EXPECT_EQ(dialogs[0].how, c.how) << c.objectName;
    }

    AnimationManagerDock* takes = w.animationManagerDock();
    QStringList chosen;
    ModalRunner::setDialogRunner([&](QDialog& dialog) {
        chosen << QString::fromLatin1(dialog.metaObject()->className());
        return int(QDialog::Rejected);
    });
    ui->action_open->trigger();
    ModalRunner::setDialogRunner({});
    EXPECT_EQ(chosen, QStringList{QStringLiteral("QFileDialog")});
    // Export entries wait for an exportable take.
    EXPECT_FALSE(ui->action_Export->isEnabled());
    emit takes->sendExportStatus(1);
    ASSERT_TRUE(ui->action_Export->isEnabled());
    ASSERT_TRUE(ui->action_ExportTime->isEnabled());
    // Without a take chosen in the list there is nothing to export yet.
    ui->action_Export->trigger();
    ui->action_ExportTime->trigger();
    EXPECT_TRUE(takes->exportDialog()->isHidden());
    emit takes->sendExportStatus(0);
    EXPECT_FALSE(ui->action_Export->isEnabled());

    // Language entries ask first; "No" keeps the stored language and its mark.
    answer = false;
    questions.clear();
    ui->actionEnglish->trigger();
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_TRUE(ui->actionChinese->isChecked());
    EXPECT_FALSE(ui->actionEnglish->isChecked());
    EXPECT_FALSE(w.isQuitting());

    // Every shown entry of every menu and of the tool bar is connected.
    QSet<QAction*> shownActions;
    for (QAction* menuAction : ui->menuBar->actions()) {
        if (!menuAction->isVisible() || !menuAction->menu())
            continue;
        std::vector<QMenu*> menus{menuAction->menu()};
        while (!menus.empty()) {
            QMenu* menu = menus.back();
            menus.pop_back();
            for (QAction* action : menu->actions()) {
                if (action->menu()) {
                    if (action->isVisible())
                        menus.push_back(action->menu());
                    continue;
                }
                if (action->isSeparator() || !action->isVisible())
                    continue;
                shownActions.insert(action);
            }
        }
    }
    for (QAction* action : ui->toolBar->actions()) {
        if (!action->isSeparator())
            shownActions.insert(action);
    }
    EXPECT_EQ(shownActions.size(), 26);
    for (QAction* action : shownActions)
        EXPECT_TRUE(isWired(action, w)) << action->objectName().toStdString();

    // The argument types of queued signals are registered.
    for (const char* type : {"SuitCreatePolity", "uint32_t", "std::vector<QString>"})
        EXPECT_NE(QMetaType::type(type), 0) << type;
}

TEST_F(MainWindow, ConfirmedLanguageIsStoredAndQuits)
{
    MotionSimple& w = build(1);
    answer = true;
    w.form()->actionJapanese->trigger();
    EXPECT_TRUE(w.isQuitting());
    EXPECT_TRUE(readIni().contains("Language=2")) << readIni().toStdString();
    qApp->setProperty("isQuit", QVariant());
}

TEST_F(MainWindow, StartLanguageComesFromTheSettings)
{
    struct Case
    {
        QByteArray ini;
        bool chinese, english, japanese;
        QByteArray fileAfter;  // contained in the file afterwards
    };
    const Case cases[] = {
        {"", true, false, false, "Language=0"},
        {"[Setting]\nLanguage=1\n", false, true, false, "Language=1"},
        {"[Setting]\nLanguage=2\n", false, false, true, "Language=2"},
        {"[Setting]\nLanguage=5\n", true, false, false, "Language=5"},
    };
    for (const Case& c : cases) {
        useFreshIni();
        if (!c.ini.isEmpty())
            writeIni(c.ini);
        MotionSimple& w = build(1);
        EXPECT_EQ(w.form()->actionChinese->isChecked(), c.chinese) << c.ini.toStdString();
        EXPECT_EQ(w.form()->actionEnglish->isChecked(), c.english) << c.ini.toStdString();
        EXPECT_EQ(w.form()->actionJapanese->isChecked(), c.japanese) << c.ini.toStdString();
        EXPECT_TRUE(readIni().contains(c.fileAfter)) << readIni().toStdString();
        window.reset();
    }
}

TEST_F(MainWindow, StartStateOfTheForm)
{
    writeIni("[Setting]\nCaptureMode=0\n");
    MotionSimple& w = build(1);
    Ui::MotionSimpleClass* ui = w.form();
    EXPECT_TRUE(ui->actionCaptureMode_GloveFigure->isChecked());
    EXPECT_FALSE(ui->actionCaptureMode_FullBody->isChecked());
    EXPECT_FALSE(ui->Gravity->isVisible());
    EXPECT_FALSE(w.isGravityChecked());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Daktilune 2.0.0"));
    // Five menus are shown; the debug menu is not.
    QStringList shown;
    for (QAction* a : ui->menuBar->actions())
        if (a->isVisible())
            shown << a->menu()->objectName();
    EXPECT_EQ(shown, (QStringList{"menu_f", "menu_A", "menu", "menu_2", "menu_H"}));
    // The tool bar: five buttons between separators.
    QStringList tools;
    for (QAction* a : ui->toolBar->actions())
        tools << (a->isSeparator() ? QStringLiteral("|") : a->objectName());
    EXPECT_EQ(tools, (QStringList{"action_open", "|", "action_Operations", "|", "nodeCalibrationAction", "|",
                                  "action_netCard", "|", "action_runtimeInspection"}));
}

TEST_F(MainWindow, ShortcutsFollowTheShownEntries)
{
    struct Case
    {
        QByteArray ini;
        std::vector<std::pair<const char*, const char*>> keys;  // action, key ("" none)
    };
    const Case cases[] = {
        {"",
         {{"action_open", "Alt+O"}, {"action_Export", "F11"}, {"action_ExportTime", "F10"}, {"exitAction", "Alt+E"},
          {"nodeCalibrationAction", "Alt+S"}, {"RecordMotionAct", "F1"}, {"EndRecordAct", "F2"},
          {"action_netCard", "Alt+N"}, {"action_runtimeInspection", ""}, {"resetWindowAction", "Alt+D"},
          {"actionListAction", ""}, {"action_About", "Alt+G"}, {"actionDlgDebug", ""}}},
        {"[IndexMenuMap]\n0=File\n[File]\n0=Ctrl+O\n",
         {{"action_open", "Ctrl+O"}, {"action_Export", ""}, {"RecordMotionAct", ""}, {"action_About", ""}}},
    };
    for (const Case& c : cases) {
        useFreshIni();
        writeIni(c.ini);
        MotionSimple& w = build(1);
        for (const auto& [name, key] : c.keys) {
            auto* action = w.findChild<QAction*>(QString::fromLatin1(name));
            ASSERT_NE(action, nullptr) << name;
            EXPECT_EQ(action->shortcut().toString(QKeySequence::PortableText), QString::fromLatin1(key)) << name;
        }
        window.reset();
    }
}

TEST_F(MainWindow, DefaultLayoutComesBack)
{
    MotionSimple& w = build(1);
    w.show();
    w.operationsDock()->setFloating(true);
    w.actorListDock()->close();
    EXPECT_TRUE(w.actorListDock()->isHidden());
    EXPECT_FALSE(w.form()->actionListAction->isChecked());
    w.plotDock()->show();
    w.form()->resetWindowAction->trigger();
    EXPECT_FALSE(w.operationsDock()->isFloating());
    EXPECT_FALSE(w.actorListDock()->isHidden());
    EXPECT_TRUE(w.form()->actionListAction->isChecked());
    EXPECT_TRUE(w.plotDock()->isHidden());
    EXPECT_TRUE(w.faceTrackDock()->isHidden());
    EXPECT_TRUE(w.gloveDock()->isHidden());
    EXPECT_EQ(w.dockWidgetArea(w.actorListDock()), Qt::LeftDockWidgetArea);
    EXPECT_EQ(w.dockWidgetArea(w.operationsDock()), Qt::RightDockWidgetArea);
    EXPECT_EQ(w.dockWidgetArea(w.timeLineDock()), Qt::BottomDockWidgetArea);
    const QList<QDockWidget*> group = w.tabifiedDockWidgets(w.operationsDock());
    EXPECT_TRUE(group.contains(w.kinematicsDock()));
    EXPECT_TRUE(group.contains(w.animationManagerDock()));
    EXPECT_TRUE(group.contains(w.cameraDock()));
}

TEST_F(MainWindow, RecordStatesFollowTheTimeline)
{
    MotionSimple& w = build(1);
    Ui::MotionSimpleClass* ui = w.form();
    for (bool recording : {true, false}) {
        emit w.timeLineDock()->setStartRecord(recording);
        EXPECT_EQ(ui->RecordMotionAct->isEnabled(), !recording);
        EXPECT_EQ(ui->EndRecordAct->isEnabled(), recording);
        EXPECT_EQ(w.operationsDock()->isBackToOriginEnabled(), !recording);
        EXPECT_EQ(w.animationManagerDock()->isContentEnabled(), !recording);
        EXPECT_EQ(w.cameraDock()->captureControlsEnabled(), !recording);
        EXPECT_EQ(w.centralView()->property("recording").toBool(), recording);
    }
}

// The camera and face-tracking panels in the window: their entries, the view's mode, the
// timeline's time, the replay's video and the take manager's release reach them; under the
// simulated router the check lists the test pattern and starts it; quitting stops the camera.
TEST_F(MainWindow, CameraAndFacePanelsFollowTheWindow)
{
    MotionSimple& w = build(1);
    w.show();
    Ui::MotionSimpleClass* ui = w.form();
    CameraCaptureDock* camera = w.cameraDock();
    FaceTrackDock* face = w.faceTrackDock();
    ASSERT_TRUE(camera && face);
    EXPECT_EQ(GlobalContext::instance()->getCameraCaptureDock(), camera);

    // The face panel starts hidden; its handler shows it, its close button hides it and clears
    // the entry's mark, and it comes back with the same panel.
    EXPECT_TRUE(face->isHidden());
    EXPECT_FALSE(ui->action_FaceTrack->isChecked());
    QWidget* panel = face->widget();
    w.onFaceTrackControl();
    EXPECT_FALSE(face->isHidden());
    EXPECT_TRUE(ui->action_FaceTrack->isChecked());
    face->close();
    EXPECT_TRUE(face->isHidden());
    EXPECT_FALSE(ui->action_FaceTrack->isChecked());
    w.onFaceTrackControl();
    EXPECT_FALSE(face->isHidden());
    EXPECT_EQ(face->widget(), panel);
    EXPECT_FALSE(camera->isHidden());
    camera->close();
    EXPECT_TRUE(camera->isHidden());
    EXPECT_FALSE(ui->action_CameraCap->isChecked());
    ui->action_CameraCap->trigger();
    EXPECT_FALSE(camera->isHidden());
    EXPECT_TRUE(ui->action_CameraCap->isChecked());

    // The view's mode decides whose frames the panel shows.
    for (bool replay : {true, false}) {
        emit w.animationManagerDock()->setReplayMode(replay);
        EXPECT_EQ(camera->playMode(), replay ? 1 : 0);
    }
    QSignalSpy times(camera, &CameraCaptureDock::sigPalyFrameTime);
    emit w.timeLineDock()->setPlayTimeToAmend(1.25f);
    ASSERT_EQ(times.size(), 1);
    EXPECT_DOUBLE_EQ(times.at(0).at(0).toDouble(), 1.25);

    const QString video = dir.filePath(QStringLiteral("Clip.avi"));
    {
        std::unique_ptr<video::VideoEncoder> encoder = video::makeOpenCvEncoder();
        ASSERT_TRUE(encoder->open(video, 160, 120, 30.0));
        cv::Mat frame;
        for (int i = 0; i < 3; ++i) {
            TestPatternSource::render(frame, 160, 120, i);
            ASSERT_TRUE(encoder->write(frame));
        }
        ASSERT_TRUE(encoder->close());
    }
    emit w.replay()->sigLoadMovieFile(video, 0.1);
    EXPECT_TRUE(camera->moviePlayer()->isLoaded());
    emit w.animationManagerDock()->releaseMovie();
    EXPECT_FALSE(camera->moviePlayer()->isLoaded());

    // Simulated: with no camera attached the check lists only the test pattern and starts it.
    camera->setCameraSources([](int index) -> std::unique_ptr<video::FrameSource> {
        return index == video::kTestPatternDevice ? video::defaultFrameSourceFactory()(index) : nullptr;
    });
    auto* devices = camera->findChild<QComboBox*>(QStringLiteral("comboBox_dev"));
    auto* picture = camera->findChild<QLabel*>(QStringLiteral("label_bmp"));
    ASSERT_TRUE(devices && picture);
    camera->findChild<QPushButton*>(QStringLiteral("pushButton_check"))->click();
    ASSERT_EQ(devices->count(), 1);
    EXPECT_EQ(devices->itemText(0), "TestPattern");
    EXPECT_EQ(devices->currentIndex(), 0);
    EXPECT_TRUE(waitFor([&] { return camera->cameraThread()->isCapturing(); }));
    EXPECT_TRUE(waitFor([&] { return !picture->pixmap(Qt::ReturnByValue).isNull(); }));

    w.close();
    EXPECT_FALSE(camera->cameraThread()->isRunning());
    qApp->setProperty("isQuit", QVariant());
}

// A replayed take plotted from the window: the plot's cursor and time display follow the
// timeline's time when the user drags the slider, steps a frame, and while the take plays.
TEST_F(MainWindow, ReplayPlotCursorFollowsTheTimeline)
{
    const QString take = takeFolder + QStringLiteral("Walk.RAW");
    ASSERT_TRUE(writeSampleTake(take, 200));
    MotionSimple& w = build(1);
    w.show();
    w.replay()->setSelectAnimation(false, take);
    ASSERT_EQ(w.replay()->loadedTakes(), QStringList{take});

    w.showPlot(makePlotRequest(ReplayAHRSSensorAccel, 0, 3, kReplayTakeDeviceId, QStringLiteral("Walk")));
    PlotShowerDock* dock = w.plotDock();
    EXPECT_FALSE(dock->isHidden());
    PlotAreaMgr* area = dock->areas().at(0);
    ASSERT_EQ(area->chart()->graphCount(), 4);
    ASSERT_EQ(area->chart()->graph(0)->dataCount(), 200);
    auto* lcd = dock->findChild<QLCDNumber*>(QStringLiteral("LCD_time"));
    ASSERT_NE(lcd, nullptr);
    // The cursor sits at the replay time, in the middle of the time axis.
    auto expectCursorAt = [&](double t) {
        EXPECT_NEAR(area->getReplayTime(), t, 1e-9);
        EXPECT_NEAR(area->chart()->xAxis->range().center(), t, 1e-9);
        EXPECT_NEAR(lcd->value(), t, 1e-9);
    };

    TimeLineDock* timeline = w.timeLineDock();
    ASSERT_DOUBLE_EQ(timeline->getKeyFrameRate(), 100.0);
    emit timeline->getSliderWidget()->setLCDnum(50.0f);  // the slider dragged to key frame 50
    expectCursorAt(0.5);
    const QString atHalf = area->chart()->graph(0)->name();
    timeline->onPlayForwardFrame();
    expectCursorAt(timeline->currentTime());
    EXPECT_NEAR(timeline->currentTime(), 0.51, 1e-6);
    EXPECT_NE(area->chart()->graph(0)->name(), atHalf);  // the legend reads the values there
    timeline->onPlayBackwardToStart();
    expectCursorAt(0.0);

    // Playing: the play time of every advance (one per rendered frame) reaches the plot.
    SceneAnimationManager* scene = sceneAnimationManager(w.centralView());
    ASSERT_NE(scene, nullptr);
    QSignalSpy played(scene, &SceneAnimationManager::currentUpdateTime);
    timeline->onPlayForward();
    ASSERT_TRUE(waitFor([&] {
        scene->update();
        return played.size() >= 3;
    })) << "the take does not play";
    timeline->onStopPlay();
    const double last = played.constLast().at(0).toDouble();
    EXPECT_GT(last, 0.0);
    expectCursorAt(last);
}
