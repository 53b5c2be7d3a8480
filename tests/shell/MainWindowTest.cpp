// The main window driven as a user drives it: start with a simulated router, watch the actors
// move, use every menu entry, record and close.
#include "ShellFixture.h"
#include "TakeFileTestSupport.h"

#include "ui_MotionSimple.h"

#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "calibration/ui/StandPosWidget.h"
#include "core/SoftwareVersion.h"
#include "core/StartupSettings.h"
#include "docks/ActorListDock.h"
#include "docks/ActorOperationsDock.h"
#include "docks/AnimationManagerDock.h"
#include "docks/CameraCaptureDock.h"
#include "docks/AddGloveToListDialog.h"
#include "docks/ExportFileDialog.h"
#include "docks/FaceTrackDock.h"
#include "docks/KinematicsDock.h"
#include "docks/PlotShowerDock.h"
#include "docks/TimeLineDock.h"
#include "docks/k2glovedock.h"
#include "platform/DesktopOpen.h"
#include "plots/PlotChart.h"
#include "plots/core/PlotRequests.h"
#include "platform/TerminationSignals.h"
#include "scene/MainView.h"
#include "shell/QuitSequence.h"
#include "shell/ShellScene.h"
#include "shell/StatusBarWidget.h"
#include "widgets/ModalRunner.h"
#include "widgets/SliderWidget.h"
#include "takes/HFileBufferInputStream.h"
#include "takes/AnimationReplay.h"
#include "takes/SceneAnimationManager.h"
#include "core/ConfigWriteSession.h"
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
#include <QMouseEvent>
#include <QSet>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <QThread>

#include <atomic>
#include <csignal>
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

// Takes the test's modal-box runner and desktop hook away when the test ends, however it ends.
struct HooksReset
{
    ~HooksReset()
    {
        ModalRunner::setDialogRunner({});
        setDesktopOpenHook({});
    }
};

QStringList takeFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.raw"), QStringLiteral("*.RAW")}, QDir::Files);
}

// Waits until the timeline's record clock shows a whole recorded second. A wait on the event
// queue alone ends as soon as the queue is empty, which without a drawing view is at once.
bool waitForARecordedSecond(MotionSimple& w)
{
    auto* clock = w.timeLineDock()->findChild<QLCDNumber*>(QStringLiteral("recordTimeShower"));
    return clock && ShellFixture::waitFor([clock] { return clock->intValue() >= 1; });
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
    // What the view draws does not matter: a minimised window (or one without OpenGL) records.
    w.showMinimized();
    ASSERT_TRUE(waitForARecordedSecond(w)) << "the recording time does not advance";

    // Closing while recording: every take gets its trailer and most of the second recorded (the
    // takes of one recording start when each actor's next pose step comes).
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
        EXPECT_GT(detail.duration, 0.5) << name.toStdString();
        EXPECT_GT(detail.frameCount, 50u) << name.toStdString();
    }
    window.reset();
    EXPECT_TRUE(waitFor([&] { return threadCount() <= threadsBefore; }, 3000))
        << threadCount() << " threads, " << threadsBefore << " before";
}

// A logout or kill while recording takes the window's ordered quit: every take gets its trailer.
TEST_F(MainWindow, TerminationSignalWhileRecordingClosesInOrder)
{
    MotionSimple& w = build(2);
    w.show();
    ASSERT_TRUE(waitFor([&] { return w.actorListDock()->liveActorCount() == 2; })) << "no live actors";
    ASSERT_TRUE(waitFor([&] { return w.form()->RecordMotionAct->isEnabled(); }));
    w.form()->RecordMotionAct->trigger();
    ASSERT_TRUE(waitFor([&] { return takeFiles(takeFolder).size() == 2; }));
    ASSERT_TRUE(waitForARecordedSecond(w)) << "the recording time does not advance";

    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &w, &QWidget::close);
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(waitFor([&] { return w.isQuitting(); })) << "the signal did not close the window";
    qApp->setProperty("isQuit", QVariant());
    for (const QString& name : takeFiles(takeFolder)) {
        QString error;
        bool recovered = true;
        const AnimationDetail detail =
            HFileBufferInputStream::readAnimationDetail(takeFolder + name, &error, &recovered);
        EXPECT_FALSE(recovered) << name.toStdString() << ": " << error.toStdString();
        EXPECT_GT(detail.duration, 0.5) << name.toStdString();
    }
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

// Every shown menu and tool-bar entry, used once as a user uses it: the dialog, dock or action it
// reaches is the real one (its class and a child its form names). The handlers of the hidden
// entries and the status bar's monitor open their real dialogs too.
TEST_F(MainWindow, EveryShownEntryReachesTheRealOne)
{
    const HooksReset resetHooks;
    writeIni("[MakerAddress]\nYoukuVideo=https://video.example/youku\nYouTubeVideo=https://video.example/youtube\n");
    const QString take = takeFolder + QStringLiteral("Walk.RAW");
    ASSERT_TRUE(writeSampleTake(take, 200));
    MotionSimple& w = build(1);
    w.show();
    Ui::MotionSimpleClass* ui = w.form();
    ASSERT_TRUE(waitFor([&] { return w.actorListDock()->liveActorCount() == 1; })) << "no live actor";
    ASSERT_NE(w.operationsDock()->latestPanel(), nullptr);

    QStringList boxes;  // modal boxes and file dialogs, by class
    ModalRunner::setDialogRunner([&](QDialog& dialog) {
        boxes << QString::fromLatin1(dialog.metaObject()->className());
        return int(QDialog::Rejected);
    });
    QList<QUrl> opened;
    setDesktopOpenHook([&](const QUrl& url) {
        opened << url;
        return true;
    });
    auto* recordButton = w.timeLineDock()->findChild<QToolButton*>(QStringLiteral("TB_record"));
    auto* takeTree = w.animationManagerDock()->findChild<QTreeWidget*>(QStringLiteral("treeWidget"));
    ASSERT_TRUE(recordButton && takeTree);

    auto expectDialog = [&](const char* className, const char* child, DialogShow how) {
        ASSERT_EQ(dialogs.size(), 1u) << className;
        const CaughtDialog& d = dialogs.front();
        EXPECT_EQ(d.className, QLatin1String(className));
        ASSERT_FALSE(d.widget.isNull()) << className;
        EXPECT_NE(d.widget->findChild<QObject*>(QLatin1String(child)), nullptr) << className << " has no " << child;
        EXPECT_EQ(d.how, how) << className;
    };
    auto expectDock = [&](QAction* action, const char* className, const char* child) {
        QDockWidget* dock = nullptr;
        for (const auto& [dockAction, d] : w.dockActions())
            if (dockAction == action)
                dock = d;
        ASSERT_NE(dock, nullptr) << className;
        EXPECT_EQ(QLatin1String(dock->metaObject()->className()), QLatin1String(className));
        EXPECT_NE(dock->findChild<QObject*>(QLatin1String(child)), nullptr) << className << " has no " << child;
        // A dock open behind another tab comes forward first.
        if (w.isVisible() && !dock->isHidden() && dock->visibleRegion().isEmpty()) {
            action->trigger();
            EXPECT_FALSE(dock->isHidden()) << className;
            EXPECT_FALSE(dock->visibleRegion().isEmpty()) << className;
            EXPECT_TRUE(action->isChecked()) << className;
        }
        const bool wasHidden = dock->isHidden();
        action->trigger();
        EXPECT_EQ(dock->isHidden(), !wasHidden) << className;
        EXPECT_EQ(action->isChecked(), wasHidden) << className;
        action->trigger();
        EXPECT_EQ(dock->isHidden(), wasHidden) << className;
        EXPECT_EQ(action->isChecked(), !wasHidden) << className;
    };
    auto expectLanguageQuestion = [&](QAction* action) {
        answer = false;
        action->trigger();
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_TRUE(questions.front().contains(QStringLiteral("语言"))) << questions.front().toStdString();
        // "No": the stored language keeps its mark alone.
        const int stored = readLanguageSetting();
        EXPECT_EQ(ui->actionChinese->isChecked(), stored == 0);
        EXPECT_EQ(ui->actionEnglish->isChecked(), stored == 1);
        EXPECT_EQ(ui->actionJapanese->isChecked(), stored == 2);
        EXPECT_FALSE(w.isQuitting());
    };

    // In the order a session might use them; the exit comes last.
    const std::vector<std::pair<const char*, std::function<void(QAction*)>>> entries = {
        {"RecordMotionAct",
         [&](QAction* a) {
             ASSERT_TRUE(a->isEnabled());
             a->trigger();
             EXPECT_TRUE(recordButton->isChecked());
             EXPECT_FALSE(a->isEnabled());
             EXPECT_TRUE(ui->EndRecordAct->isEnabled());
             EXPECT_TRUE(boxes.isEmpty()) << boxes.join(',').toStdString();
             EXPECT_TRUE(waitFor([&] { return !takeFiles(takeFolder).isEmpty(); }));
         }},
        {"EndRecordAct",
         [&](QAction* a) {
             a->trigger();
             EXPECT_FALSE(recordButton->isChecked());
             EXPECT_FALSE(a->isEnabled());
             EXPECT_TRUE(ui->RecordMotionAct->isEnabled());
         }},
        {"action_open",
         [&](QAction* a) {
             a->trigger();
             EXPECT_EQ(boxes, QStringList{QStringLiteral("QFileDialog")});
         }},
        {"action_Export",
         [&](QAction* a) {
             // The take opened from the take manager and chosen there can be exported.
             QTreeWidgetItem* row = nullptr;
             for (int i = 0; i < takeTree->topLevelItemCount(); ++i)
                 if (takeTree->topLevelItem(i)->text(1) == QLatin1String("Walk"))
                     row = takeTree->topLevelItem(i);
             ASSERT_NE(row, nullptr);
             takeTree->setCurrentItem(row);
             w.animationManagerDock()->findChild<QPushButton*>(QStringLiteral("openFileBtn"))->click();
             ASSERT_EQ(w.replay()->loadedTakes(), QStringList{take});
             takeTree->setCurrentItem(nullptr);  // chosen again, now a played take
             takeTree->setCurrentItem(row);
             ASSERT_TRUE(a->isEnabled());
             a->trigger();
             ExportFileDialog* exportDialog = w.animationManagerDock()->exportDialog();
             EXPECT_TRUE(exportDialog->isVisible());
             EXPECT_NE(exportDialog->findChild<QObject*>(QStringLiteral("CBX_existFilePolicy")), nullptr);
             exportDialog->hide();
         }},
        {"action_ExportTime",
         [&](QAction* a) {
             ASSERT_TRUE(a->isEnabled());
             a->trigger();
             EXPECT_TRUE(w.animationManagerDock()->exportDialog()->isVisible());
             w.animationManagerDock()->exportDialog()->hide();
         }},
        {"nodeCalibrationAction",
         [&](QAction* a) {
             a->trigger();
             expectDialog("CalibrationNoticeDialog", "showCalibrationStepsWidget", DialogShow::Modeless);
         }},
        {"action_netCard",
         [&](QAction* a) {
             a->trigger();
             expectDialog("NetCardConfigDlg", "TW_adapters", DialogShow::Modal);
         }},
        {"action_runtimeInspection",
         [&](QAction* a) {
             a->trigger();
             expectDialog("repairNetDriver", "TW_checks", DialogShow::Modeless);
         }},
        {"action_Operations",
         [&](QAction* a) {
             a->trigger();
             expectDialog("ConfigureDialog", "optionTabWidget", DialogShow::Modeless);
         }},
        {"actionChinese", expectLanguageQuestion},
        {"actionEnglish", expectLanguageQuestion},
        {"actionJapanese", expectLanguageQuestion},
        {"resetWindowAction",
         [&](QAction* a) {
             w.operationsDock()->setFloating(true);
             w.plotDock()->show();
             a->trigger();
             EXPECT_FALSE(w.operationsDock()->isFloating());
             EXPECT_TRUE(w.plotDock()->isHidden());
         }},
        {"actionListAction", [&](QAction* a) { expectDock(a, "ActorListDock", "GL_quickSelect"); }},
        {"actorDetailAction", [&](QAction* a) { expectDock(a, "ActorOperationsDock", "TBT_listLayout"); }},
        {"timeControlAction", [&](QAction* a) { expectDock(a, "TimeLineDock", "TB_record"); }},
        {"action_Plot", [&](QAction* a) { expectDock(a, "PlotShowerDock", "LCD_time"); }},
        {"action_CameraCap", [&](QAction* a) { expectDock(a, "CameraCaptureDock", "comboBox_dev"); }},
        {"action_recordManager", [&](QAction* a) { expectDock(a, "AnimationManagerDock", "openFileBtn"); }},
        {"action_kinematics", [&](QAction* a) { expectDock(a, "KinematicsDock", "labelSelActor"); }},
        {"action_log",
         [&](QAction* a) {
             expectDock(a, "k2glovedock", "TB_LostFrame");
             // Shown from the menu, the glove dock opens on its log page.
             auto* pages = w.gloveDock()->findChild<QTabWidget*>(QStringLiteral("TW_pages"));
             ASSERT_NE(pages, nullptr);
             pages->setCurrentIndex(1);
             a->trigger();
             EXPECT_EQ(pages->currentIndex(), 0);
             a->trigger();
         }},
        {"actionYouKuVideo",
         [&](QAction* a) {
             a->trigger();
             EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://video.example/youku"))});
         }},
        {"actionYouTubeVideo",
         [&](QAction* a) {
             a->trigger();
             EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://video.example/youtube"))});
         }},
        {"action_About",
         [&](QAction* a) {
             a->trigger();
             expectDialog("AboutKinovara", "label_8", DialogShow::Modeless);
         }},
        {"actionKeys",
         [&](QAction* a) {
             a->trigger();
             expectDialog("HelpTextDialog", "textBrowser", DialogShow::Modeless);
         }},
        {"actionFirstStart",
         [&](QAction* a) {
             a->trigger();
             expectDialog("HelpTextDialog", "textBrowser", DialogShow::Modeless);
         }},
        {"recentTakesNone", [&](QAction* a) { EXPECT_FALSE(a->isEnabled()); }},
        {"exitAction",
         [&](QAction* a) {
             a->trigger();
             EXPECT_TRUE(w.isQuitting());
             qApp->setProperty("isQuit", QVariant());
         }},
    };

    // The shown entries of every menu and of the tool bar are exactly those of the table.
    QSet<QString> shown;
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
                if (!action->isSeparator() && action->isVisible())
                    shown.insert(action->objectName());
            }
        }
    }
    for (QAction* action : ui->toolBar->actions())
        if (!action->isSeparator())
            shown.insert(action->objectName());
    QSet<QString> listed;
    for (const auto& entry : entries)
        listed.insert(QString::fromLatin1(entry.first));
    EXPECT_EQ(shown, listed);
    EXPECT_EQ(shown.size(), 28);  // no offline manual is installed: its entry is hidden

    for (const auto& [name, use] : entries) {
        SCOPED_TRACE(name);
        auto* action = w.findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr);
        dialogs.clear();
        questions.clear();
        boxes.clear();
        opened.clear();
        use(action);
    }
    ModalRunner::setDialogRunner({});
    setDesktopOpenHook({});
}

// The Help menu shows only what leads somewhere: a video channel whose address is set, the offline
// manual when its folder is installed (none is here); a submenu left empty is hidden with it. The
// help documents always hold the keys and first-start pages.
TEST_F(MainWindow, HelpShowsOnlyEntriesThatLeadSomewhere)
{
    const struct { const char* ini; bool youku, youTube; } rows[] = {
        {"", false, false},
        {"[MakerAddress]\nYouTubeVideo=https://video.example/youtube\n", false, true},
        {"[MakerAddress]\nYoukuVideo=https://video.example/youku\nYouTubeVideo=https://video.example/youtube\n", true,
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ini);
        writeIni(row.ini);
        MotionSimple& w = build(0);
        Ui::MotionSimpleClass* ui = w.form();
        emit ui->menu_H->aboutToShow();
        EXPECT_EQ(ui->actionYouKuVideo->isVisible(), row.youku);
        EXPECT_EQ(ui->actionYouTubeVideo->isVisible(), row.youTube);
        EXPECT_EQ(ui->menu_4->menuAction()->isVisible(), row.youku || row.youTube);
        EXPECT_FALSE(ui->action_guideLinesAction->isVisible());
        EXPECT_TRUE(ui->menu_3->menuAction()->isVisible());
        EXPECT_TRUE(ui->actionKeys->isVisible());
        EXPECT_TRUE(ui->actionFirstStart->isVisible());
        EXPECT_TRUE(ui->action_About->isVisible());
    }
}

// The Window menu names the pose-calibration and take docks as their title bars do.
TEST_F(MainWindow, WindowMenuNamesTheDocksByTheirTitles)
{
    MotionSimple& w = build(0);
    EXPECT_EQ(w.form()->actorDetailAction->text(), QStringLiteral("姿态校准(&A)"));
    EXPECT_EQ(w.operationsDock()->windowTitle(), QStringLiteral("姿态校准"));
    EXPECT_EQ(w.form()->action_recordManager->text(), w.animationManagerDock()->windowTitle());
}

// The handlers of the hidden entries, and the status bar's monitor, open the real dialogs.
TEST_F(MainWindow, HiddenEntriesOpenTheRealDialogs)
{
    MotionSimple& w = build(1);
    struct DialogCase
    {
        std::function<void()> use;
        const char* className;
        const char* child;
        DialogShow how;
    };
    const DialogCase cases[] = {
        {[&] { w.onSystemInfo(); }, "systeminfodialog", "TE_sysInfo", DialogShow::Modeless},
        {[&] { w.onActionCheckUpdate(); }, "CheckUpdateVersion", "label_newVersion", DialogShow::Exec},
        {[&] { w.onUpdateNodes(); }, "UpdateNodeDialog", "NodeSlotTable", DialogShow::Exec},
        {[&] { w.onNetDeviceConnectHelp(); }, "kd3440LinkHelpWidget", "TB_steps", DialogShow::Modeless},
        {[&] { w.statusBarWidget()->onClickCurrentMs(); }, "algMonitorDialog", "TE_main", DialogShow::Exec},
    };
    for (const DialogCase& c : cases) {
        dialogs.clear();
        c.use();
        ASSERT_EQ(dialogs.size(), 1u) << c.className;
        EXPECT_EQ(dialogs[0].className, QLatin1String(c.className));
        ASSERT_FALSE(dialogs[0].widget.isNull()) << c.className;
        EXPECT_NE(dialogs[0].widget->findChild<QObject*>(QLatin1String(c.child)), nullptr) << c.className;
        EXPECT_EQ(dialogs[0].how, c.how) << c.className;
    }
    // The hidden entries are hidden; their actions are still wired.
    for (QAction* action : {w.form()->actionSysInfo, w.form()->actionCheckUpdate, w.form()->action_Update,
                            w.form()->action_netDeviceConnectHelp}) {
        EXPECT_FALSE(action->isVisible()) << action->objectName().toStdString();
        EXPECT_TRUE(isWired(action, w)) << action->objectName().toStdString();
    }
    // The argument types of queued signals are registered.
    for (const char* type : {"SuitCreatePolity", "uint32_t", "std::vector<QString>"})
        EXPECT_NE(QMetaType::type(type), 0) << type;
}

// No entry opens the glove binding window; its handler shows it once, modal, and a second request
// while it is shown does nothing.
TEST_F(MainWindow, GloveBindingWindowIsShownOnceOnRequest)
{
    MotionSimple& w = build(1);
    AddGloveToListDialog* glove = GlobalContext::instance()->getAddGloveToListDialog();
    ASSERT_NE(glove, nullptr);
    EXPECT_TRUE(glove->isHidden());
    setDialogRunner([&](QWidget* dialog, DialogShow how) {
        dialogs.push_back({dialog->objectName(), QString::fromLatin1(dialog->metaObject()->className()), how, dialog});
        dialog->show();
    });
    w.onAddGloveToListDialogControl();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].widget.data(), static_cast<QWidget*>(glove));
    EXPECT_EQ(dialogs[0].how, DialogShow::Modal);
    EXPECT_TRUE(glove->isModal());
    w.onAddGloveToListDialogControl();
    EXPECT_EQ(dialogs.size(), 1u);
    glove->close();
    EXPECT_TRUE(glove->isHidden());
}

// A recording start the recorder refuses (no actor to record yet: the simulated suit has not been
// found, no event has run) leaves the start entry on and the stop entry off.
TEST_F(MainWindow, RefusedRecordingStartLeavesTheRecordEntries)
{
    const HooksReset resetHooks;
    MotionSimple& w = build(1);
    ASSERT_EQ(w.actorListDock()->liveActorCount(), 0);
    QStringList boxes;
    ModalRunner::setDialogRunner([&](QDialog& dialog) {
        boxes << QString::fromLatin1(dialog.metaObject()->className());
        return int(QDialog::Rejected);
    });
    emit w.operationsDock()->startStandarding();
    Ui::MotionSimpleClass* ui = w.form();
    ASSERT_TRUE(ui->RecordMotionAct->isEnabled());
    ui->RecordMotionAct->trigger();
    ModalRunner::setDialogRunner({});
    EXPECT_EQ(boxes, QStringList{QStringLiteral("QMessageBox")});
    EXPECT_TRUE(ui->RecordMotionAct->isEnabled());
    EXPECT_FALSE(ui->EndRecordAct->isEnabled());
    EXPECT_FALSE(w.timeLineDock()->findChild<QToolButton*>(QStringLiteral("TB_record"))->isChecked());
    EXPECT_TRUE(w.animationManagerDock()->isContentEnabled());
}

// The replay, the central view and the exporter are in the application context: the view's mode
// shows a replayed take's avatar in replay mode only, the calibration panel's bone display reaches
// the replayed avatars in replay mode, and the timeline's frame requests reach the replay clock.
TEST_F(MainWindow, ReplayedAvatarFollowsTheViewMode)
{
    const HooksReset resetHooks;
    const QString take = takeFolder + QStringLiteral("Walk.RAW");
    ASSERT_TRUE(writeSampleTake(take, 200));
    MotionSimple& w = build(1);
    w.show();
    GlobalContext* context = GlobalContext::instance();
    auto* view = qobject_cast<MainView*>(w.centralView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(context->getMainView(), view);
    EXPECT_EQ(context->getViewerWidget(), view->getViewerWidget());
    EXPECT_EQ(context->getAnimationReplay(), w.replay());
    EXPECT_EQ(context->getExportData(), w.exporter());
    EXPECT_EQ(context->getExportFileToFbx(), &w.exporter()->fbxExport());
    ASSERT_TRUE(waitFor([&] { return w.actorListDock()->liveActorCount() == 1; })) << "no live actor";
    auto* panel = dynamic_cast<StandPosWidget*>(w.operationsDock()->latestPanel());
    ASSERT_NE(panel, nullptr);
    ActorModel* live = w.actorListDock()->liveActor(w.actorListDock()->liveSuits().front());
    ASSERT_NE(live, nullptr);

    // Opened from the take manager: replay mode, the take's avatar shown, the live one hidden.
    QSignalSpy frames(w.replay(), &AnimationReplay::currentAnimationTotalFrames_debug);
    auto* tree = w.animationManagerDock()->findChild<QTreeWidget*>(QStringLiteral("treeWidget"));
    ASSERT_NE(tree, nullptr);
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(1) == QLatin1String("Walk"))
            row = tree->topLevelItem(i);
    ASSERT_NE(row, nullptr);
    tree->setCurrentItem(row);
    w.animationManagerDock()->findChild<QPushButton*>(QStringLiteral("openFileBtn"))->click();
    ActorModel* replayed = w.replay()->findReplayActor(take.toStdString());
    ASSERT_NE(replayed, nullptr);
    EXPECT_EQ(view->getMode(), 1);
    EXPECT_NE(replayed->getRootNode()->getNodeMask(), 0u);
    EXPECT_EQ(live->getRootNode()->getNodeMask(), 0u);
    // The frame count goes to the timeline with the take's length.
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames.at(0).at(0).toInt(), 200);
    EXPECT_TRUE(QObject::disconnect(w.replay(), &AnimationReplay::currentAnimationTotalFrames_debug,
                                    w.timeLineDock(), &TimeLineDock::onSetCurAnimationFrames_debug));

    // The panel's bone display, in replay mode, is the replayed avatars'.
    panel->onShowBoneChecked(0);
    EXPECT_FALSE(replayed->isBoneShown());
    panel->onShowBoneChecked(2);
    EXPECT_TRUE(replayed->isBoneShown());

    // A frame index from the timeline poses the take there.
    SceneAnimationManager* scene = sceneAnimationManager(view);
    ASSERT_NE(scene, nullptr);
    QSignalSpy times(scene, &SceneAnimationManager::currentUpdateTime);
    emit w.timeLineDock()->sigPalyIndex_debug(50);
    emit w.timeLineDock()->sigPalyIndex_debug(100);
    ASSERT_EQ(times.size(), 2);
    EXPECT_NEAR(times.at(1).at(0).toDouble() - times.at(0).at(0).toDouble(), 0.5, 1e-6);  // 10 ms frames

    // Back to live from the view's mode menu: the replayed avatar hidden, the live one shown; and
    // back to replay.
    auto* liveMode = view->findChild<QAction*>(QStringLiteral("_NormalModelAction"));
    auto* replayMode = view->findChild<QAction*>(QStringLiteral("_ReplayModelAction"));
    ASSERT_TRUE(liveMode && replayMode);
    liveMode->trigger();
    EXPECT_EQ(view->getMode(), 0);
    EXPECT_EQ(replayed->getRootNode()->getNodeMask(), 0u);
    EXPECT_NE(live->getRootNode()->getNodeMask(), 0u);
    replayMode->trigger();
    EXPECT_NE(replayed->getRootNode()->getNodeMask(), 0u);
    // Starting a recording returns to live mode and hides the take.
    ModalRunner::setDialogRunner([](QDialog&) { return int(QDialog::Rejected); });
    w.form()->RecordMotionAct->trigger();
    EXPECT_EQ(view->getMode(), 0);
    EXPECT_EQ(replayed->getRootNode()->getNodeMask(), 0u);
    w.form()->EndRecordAct->trigger();
    ModalRunner::setDialogRunner({});
}

// The help spots of the docks lead to the configured online help, of this version; without a help
// address (the default) no dock shows a help spot and none opens anything.
TEST_F(MainWindow, HelpSpotsOpenTheConfiguredHelp)
{
    const HooksReset resetHooks;
    struct Case
    {
        QByteArray ini;
        const char* base;  // nullptr: no help
    };
    const Case cases[] = {
        {"", nullptr},
        {"[MakerAddress]\nOnlineHelp=https://help.example/kino/\n", "https://help.example/kino/v2.0.0/software/"},
    };
    QList<QUrl> opened;
    setDesktopOpenHook([&](const QUrl& url) {
        opened << url;
        return true;
    });
    for (const Case& c : cases) {
        useFreshIni();
        writeIni(c.ini);
        MotionSimple& w = build(1);
        w.show();
        const std::pair<QDockWidgetHelp*, const char*> pages[] = {
            {w.timeLineDock(), "timeline.md"},
            {w.plotDock(), "plot.md"},
            {w.animationManagerDock(), "filemgr.md"},
            {w.actorListDock(), "devicelist.md"},
            {w.operationsDock(), nullptr},
            {w.cameraDock(), nullptr},
        };
        for (const auto& [dock, page] : pages) {
            SCOPED_TRACE(dock->metaObject()->className());
            const bool hasHelp = c.base && page;
            EXPECT_EQ(dock->isHelpShown(), hasHelp);
            // A click on the spot, as the user makes it.
            opened.clear();
            const QPoint spot =
                QDockWidgetHelp::helpRepaintRect(dock->hasHorizontalTitleBar(), dock->width()).center();
            QHoverEvent hover(QEvent::HoverMove, spot, QPoint(-1, -1));
            QCoreApplication::sendEvent(dock, &hover);
            QMouseEvent press(QEvent::MouseButtonPress, spot, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(dock, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, spot, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(dock, &release);
            if (hasHelp)
                EXPECT_EQ(opened, QList<QUrl>{QUrl(QString::fromLatin1(c.base) + QString::fromLatin1(page))});
            else
                EXPECT_TRUE(opened.isEmpty());
        }
        EXPECT_EQ(w.actorListDock()->helpAddress().isEmpty(), c.base == nullptr);
        window.reset();
    }
    setDesktopOpenHook({});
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

// A stored language wins; with none stored the user's locale decides (LC_ALL, then LC_MESSAGES,
// then LANG) and is stored for the next start.
TEST_F(MainWindow, StartLanguageComesFromTheSettingsElseTheLocale)
{
    struct Case
    {
        QByteArray ini;
        QByteArray lcAll, lcMessages, lang;
        bool chinese, english, japanese;
        QByteArray fileAfter;  // contained in the file afterwards
    };
    const Case cases[] = {
        {"", "", "", "en_US.UTF-8", false, true, false, "Language=1"},
        {"", "", "", "ja_JP.UTF-8", false, false, true, "Language=2"},
        {"", "", "", "zh_CN.UTF-8", true, false, false, "Language=0"},
        {"", "", "", "C.UTF-8", false, true, false, "Language=1"},
        {"", "", "", "", false, true, false, "Language=1"},
        {"", "ja_JP.UTF-8", "zh_CN.UTF-8", "en_US.UTF-8", false, false, true, "Language=2"},
        {"", "", "zh_TW.UTF-8", "en_US.UTF-8", true, false, false, "Language=0"},
        {"[Setting]\nLanguage=0\n", "", "", "ja_JP.UTF-8", true, false, false, "Language=0"},
        {"[Setting]\nLanguage=1\n", "", "", "zh_CN.UTF-8", false, true, false, "Language=1"},
        {"[Setting]\nLanguage=2\n", "", "", "en_US.UTF-8", false, false, true, "Language=2"},
        {"[Setting]\nLanguage=5\n", "", "", "en_US.UTF-8", true, false, false, "Language=5"},
    };
    const QByteArray saved[] = {qgetenv("LC_ALL"), qgetenv("LC_MESSAGES"), qgetenv("LANG")};
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const Case& c : cases) {
        useFreshIni();
        if (!c.ini.isEmpty())
            writeIni(c.ini);
        const QByteArray values[] = {c.lcAll, c.lcMessages, c.lang};
        for (int i = 0; i < 3; ++i)
            qputenv(names[i], values[i]);
        const std::string label = (c.ini + " " + c.lcAll + "/" + c.lcMessages + "/" + c.lang).toStdString();
        EXPECT_EQ(readLanguageSetting(), c.ini.isEmpty() ? languageFromEnvironment() : c.fileAfter.right(1).toInt())
            << label;
        MotionSimple& w = build(1);
        EXPECT_EQ(w.form()->actionChinese->isChecked(), c.chinese) << label;
        EXPECT_EQ(w.form()->actionEnglish->isChecked(), c.english) << label;
        EXPECT_EQ(w.form()->actionJapanese->isChecked(), c.japanese) << label;
        EXPECT_TRUE(readIni().contains(c.fileAfter)) << label << readIni().toStdString();
        window.reset();
    }
    for (int i = 0; i < 3; ++i)
        saved[i].isNull() ? qunsetenv(names[i]) : qputenv(names[i], saved[i]);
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
    EXPECT_EQ(w.windowTitle(), QString::fromStdString(getSoftwareTitle()));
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
        // After the settings dialog applies the keys again: the same.
        std::vector<std::pair<const char*, const char*>> keysLater;
    };
    const Case cases[] = {
        // The default table by every entry's position; the hidden entries (Gravity too, in this
        // capture mode) answer no key.
        {"",
         {{"action_open", "Alt+O"}, {"action_Export", "F11"}, {"action_ExportTime", "F10"}, {"exitAction", "Alt+E"},
          {"nodeCalibrationAction", "Alt+M"}, {"actionDataGloveConfig", ""}, {"RecordMotionAct", "F2"},
          {"EndRecordAct", "F3"}, {"Gravity", ""}, {"action_netCard", "Alt+N"}, {"action_runtimeInspection", ""},
          {"resetWindowAction", "Alt+D"}, {"actionListAction", ""}, {"action_Update", ""},
          {"actionCheckUpdate", ""}, {"actionSysInfo", ""}, {"action_About", ""}, {"actionDlgDebug", ""}},
         {{"RecordMotionAct", "F2"}, {"EndRecordAct", "F3"}, {"action_About", ""}, {"action_open", "Alt+O"}}},
        {"[IndexMenuMap]\n0=File\n[File]\n0=Ctrl+O\n",
         {{"action_open", "Ctrl+O"}, {"action_Export", ""}, {"RecordMotionAct", ""}, {"action_About", ""}},
         {{"action_open", "Ctrl+O"}, {"RecordMotionAct", ""}}},
    };
    for (const Case& c : cases) {
        useFreshIni();
        writeIni(c.ini);
        MotionSimple& w = build(1);
        auto expectKeys = [&](const std::vector<std::pair<const char*, const char*>>& keys) {
            for (const auto& [name, key] : keys) {
                auto* action = w.findChild<QAction*>(QString::fromLatin1(name));
                ASSERT_NE(action, nullptr) << name;
                EXPECT_EQ(action->shortcut().toString(QKeySequence::PortableText), QString::fromLatin1(key)) << name;
            }
        };
        expectKeys(c.keys);
        // The file holds the key map and the default keys, the user's keys kept.
        auto settings = ConfigWriteSession::openForReading();
        EXPECT_EQ(settings->value(QStringLiteral("IndexMenuMap/0")).toString(), QStringLiteral("File"));
        EXPECT_EQ(settings->value(QStringLiteral("DefaultIndexMenuMap/4")).toString(), QStringLiteral("DefaultHelp"));
        EXPECT_EQ(settings->value(QStringLiteral("DefaultMotion/1")).toString(), QStringLiteral("F1"));
        EXPECT_EQ(settings->value(QStringLiteral("DefaultHelp/2")).toString(), QStringLiteral("Alt+I"));
        if (!c.ini.isEmpty()) {
            EXPECT_EQ(settings->value(QStringLiteral("File/0")).toString(), QStringLiteral("Ctrl+O"));
        }
        w.applyMenuShortcuts();
        expectKeys(c.keysLater);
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

    // Playing: the play time of every advance (one per rendered frame) reaches the plot. The
    // start is shown at 0 first; an advance that comes later than the take is long (a loaded
    // machine) wraps to 0 again, so the wait is for an advance past the start.
    SceneAnimationManager* scene = sceneAnimationManager(w.centralView());
    ASSERT_NE(scene, nullptr);
    QSignalSpy played(scene, &SceneAnimationManager::currentUpdateTime);
    timeline->onPlayForward();
    ASSERT_TRUE(waitFor([&] {
        scene->update();
        return played.size() >= 3 && played.constLast().at(0).toDouble() > 0.0;
    })) << "the take does not play";
    timeline->onStopPlay();
    const double last = played.constLast().at(0).toDouble();
    EXPECT_GT(last, 0.0);
    expectCursorAt(last);
}
