// The main window fits a small screen in each language: maximised on 1280 x 720 logical pixels
// (a 1366 x 768 laptop, or 1920 x 1080 at scale factor 1.5; ctest runs this program a second
// time with QT_SCALE_FACTOR=1.5), with its default docks and with each dock of the Window menu
// opened in turn (and each tab of a dock group raised), no dock or widget covers another, none
// reaches outside its window, and the window is not larger than the screen.
#include "ShellFixture.h"
#include "TakeFileTestSupport.h"
#include "WindowFit.h"

#include "ui_MotionSimple.h"

#include "docks/ActorListDock.h"
#include "docks/ActorOperationsDock.h"
#include "devices/net/SuitConfigRecord.h"
#include "devices/net/w9SuitMgr.h"
#include "docks/AnimationManagerDock.h"
#include "widgets/CalibrationPanel.h"
#include "shell/StartupLocale.h"
#include "widgets/WindowPlacement.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QHeaderView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTranslator>
#include <QTreeView>
#include <QTreeWidget>

namespace {

// A take as a recording names it.
const QString recordedTake = QStringLiteral("20261216_130316_Actor SN-1403013E");

// The screens of the laptops the window must serve, in logical pixels.
const QRect laptopScreens[] = {QRect(0, 0, 1366, 768), windowfit::smallScreen()};

class WindowFit : public ShellFixture, public ::testing::WithParamInterface<int>
{
protected:
    QTranslator translator, qtTranslator;
    QFont savedFont;
    MotionSimple* main = nullptr;
    QStringList problems;

    void SetUp() override
    {
        ShellFixture::SetUp();
        const int language = GetParam();
        writeIni(QByteArray("[Setting]\nLanguage=") + QByteArray::number(language) + "\n");
        savedFont = QApplication::font();
        applyApplicationFont(language);
        installQtLanguage(*qApp, qtTranslator, language);
        if (language != 0) {
            ASSERT_TRUE(installLanguage(*qApp, translator, language)) << "kinovara_*.qm missing: build 'translations'";
        }
    }

    void TearDown() override
    {
        qApp->removeTranslator(&translator);
        qApp->removeTranslator(&qtTranslator);
        ShellFixture::TearDown();
        QApplication::setFont(savedFont);
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }

    void check(const QString& state)
    {
        settle();
        for (const QString& p : windowfit::fitProblems(main, windowfit::smallScreen()))
            problems << state + QStringLiteral(": ") + p;
    }

    // The first actor's Calibrate button shows whole in the operations dock's view.
    void checkCalibrateButton(const QString& state)
    {
        settle();
        const QList<CalibrationPanel*> panels = main->findChildren<CalibrationPanel*>();
        if (panels.isEmpty()) {
            problems << state + QStringLiteral(": no calibration panel");
            return;
        }
        if (!panels.front()->isVisible())
            return;
        QWidget* button = panels.front()->calibrateButton();
        QScrollArea* area = nullptr;
        for (QWidget* w = panels.front(); w && !area; w = w->parentWidget())
            area = qobject_cast<QScrollArea*>(w);
        if (!button || !area)
            return;
        const QRect shown(button->mapTo(area->viewport(), QPoint(0, 0)), button->size());
        const QRect view = area->viewport()->rect();
        if (shown.top() < 0 || shown.bottom() > view.bottom() || shown.left() < 0 || shown.left() >= view.width())
            problems << state + QStringLiteral(": the Calibrate button at %1 is out of the view %2")
                                    .arg(windowfit::rectText(shown), windowfit::rectText(area->viewport()->rect()));
    }

    // Opens the take manager's first take with a double click on its name.
    void doubleClickFirstTake()
    {
        main->animationManagerDock()->raise();
        settle();
        auto* takeTree = main->animationManagerDock()->findChild<QTreeWidget*>(QStringLiteral("treeWidget"));
        ASSERT_NE(takeTree, nullptr);
        ASSERT_GT(takeTree->topLevelItemCount(), 0);
        const QRect name = takeTree->visualItemRect(takeTree->topLevelItem(0));
        const QPoint at(takeTree->header()->sectionViewportPosition(1) + 4, name.center().y());
        QTest::mouseClick(takeTree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(takeTree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        main->operationsDock()->raise();
        settle();
    }

    // The settings a returning user's two simulated suits left: colours, the tracker capture mode
    // with the hips locked, a hip tracker, connecting at once.
    static void storeSuitSettings(const QString& file)
    {
        w9SuitMgr stored;
        stored.setFilePath(file);
        ASSERT_TRUE(stored.loadSuitFile());
        for (const uint32_t suit : {0x00140300u, 0x00140301u}) {
            SuitConfigRecord record;
            record.suitNumber = suit;
            record.suitId = suit * 256u + 62u;
            record.colorIndex = 7;
            record.mocapMode = 1;
            record.trackerRefMocapModeLockHipsLoc = true;
            record.autoConnect = true;
            record.hipBindHTCTrackerSN = QStringLiteral("LHR-1A2B3C4D");
            stored.setSuitConfig(record);
        }
        ASSERT_TRUE(stored.serializeSuitFile());
    }

    // Raises each dock of a tab group in turn.
    void checkEachTab(const QString& state)
    {
        for (QDockWidget* dock : main->findChildren<QDockWidget*>()) {
            if (dock->isHidden() || dock->isFloating() || main->tabifiedDockWidgets(dock).isEmpty())
                continue;
            dock->raise();
            check(state + QStringLiteral(", ") + dock->objectName() + QStringLiteral(" raised"));
        }
    }
};

TEST_P(WindowFit, MainWindowFitsTheSmallScreen)
{
    ASSERT_TRUE(writeSampleTake(takeFolder + recordedTake + QStringLiteral(".RAW"), 3000));
    main = &build(2);
    windowfit::showOnScreen(main, windowfit::smallScreen(), true);
    // The suits are listed, and a take is open (the time line shows its ruler): double-clicked in
    // the take manager, as a user opens it.
    QTreeView* devices = main->actorListDock()->findChild<QTreeView*>();
    ASSERT_NE(devices, nullptr);
    ASSERT_TRUE(waitFor([&] { return devices->model() && devices->model()->rowCount() >= 2; }));
    ASSERT_NO_FATAL_FAILURE(doubleClickFirstTake());
    ASSERT_TRUE(waitFor([&] { return devices->model()->rowCount() >= 3; })) << "the take is not listed";
    check(QStringLiteral("default docks"));
    checkCalibrateButton(QStringLiteral("default docks"));
    checkEachTab(QStringLiteral("default docks"));

    // Each dock the Window menu offers, opened alone beside the default ones.
    for (QAction* a : main->form()->menu_2->actions()) {
        if (!a->isVisible() || !a->isCheckable() || a->isChecked() || a == main->form()->resetWindowAction)
            continue;
        a->trigger();
        const QString state = a->objectName() + QStringLiteral(" opened");
        check(state);
        checkEachTab(state);
        a->trigger();
        settle();
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.size() << " misfits on "
                                    << qApp->devicePixelRatio() << "x scale:\n  "
                                    << problems.join(QStringLiteral("\n  ")).toStdString();
}

// With a take as a recording names it loaded (given on the command line, or double-clicked in the
// take manager), the maximised window is no wider than a laptop's screen: its long name is
// shortened in its rows, it widens no dock. So too for a returning user (suit settings stored: colours,
// the tracker capture mode, a hip tracker) who opens a take a user named at length.
TEST_P(WindowFit, MainWindowWithATakeLoadedFitsTheLaptopScreens)
{
    const QString path = takeFolder + recordedTake + QStringLiteral(".RAW");
    ASSERT_TRUE(writeSampleTake(path, 3000));
    const QString longPath =
        takeFolder + recordedTake + QStringLiteral(" warm-up of the whole crew on stage two, second try.RAW");
    ASSERT_TRUE(writeSampleTake(longPath, 3000));
    enum Start { CommandLine, DoubleClicked, ReturningUser };
    for (const Start start : {CommandLine, DoubleClicked, ReturningUser}) {
        const QString how = start == CommandLine     ? QStringLiteral("given on the command line")
                            : start == DoubleClicked ? QStringLiteral("double-clicked")
                                                     : QStringLiteral("a long name, suit settings stored");
        ShellOptions options;
        options.simulatedSuits = 2;
        if (start == CommandLine)
            options.takePath = path;
        if (start == ReturningUser) {
            options.takePath = longPath;
            options.suitSettingsFile = dir.filePath(QStringLiteral("returning-w9suitmgr.json"));
            ASSERT_NO_FATAL_FAILURE(storeSuitSettings(options.suitSettingsFile));
        }
        main = &build(options);
        windowfit::showOnScreen(main, laptopScreens[0], true);
        QTreeView* devices = main->actorListDock()->findChild<QTreeView*>();
        ASSERT_NE(devices, nullptr);
        ASSERT_TRUE(waitFor([&] { return devices->model() && devices->model()->rowCount() >= 2; }));
        if (start == DoubleClicked) {
            ASSERT_NO_FATAL_FAILURE(doubleClickFirstTake());
        }
        ASSERT_TRUE(waitFor([&] { return devices->model()->rowCount() >= 3; })) << how.toStdString();
        for (const QRect& screen : laptopScreens) {
            main->hide();
            windowfit::showOnScreen(main, screen, true);
            settle();
            const QString state = how + QStringLiteral(" on %1x%2").arg(screen.width()).arg(screen.height());
            EXPECT_LE(main->minimumSizeHint().width(), screen.width()) << state.toStdString();
            for (const QString& p : windowfit::fitProblems(main, screen))
                problems << state + QStringLiteral(": ") + p;
        }
        window.reset();
        main = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.size() << " misfits on " << qApp->devicePixelRatio() << "x scale:\n  "
                                    << problems.join(QStringLiteral("\n  ")).toStdString();
}

// On the small screen the pose calibration dock shows its panels whole across: no sideways
// scrolling, every control of a panel inside the view's width, for a new user and for a returning
// one whose suits use the tracker capture mode (the tracker group shown).
TEST_P(WindowFit, CalibrationPanelsNeedNoSidewaysScrollOnTheSmallScreen)
{
    for (const bool returning : {false, true}) {
        ShellOptions options;
        options.simulatedSuits = 2;
        if (returning) {
            options.suitSettingsFile = dir.filePath(QStringLiteral("returning-w9suitmgr.json"));
            ASSERT_NO_FATAL_FAILURE(storeSuitSettings(options.suitSettingsFile));
        }
        main = &build(options);
        windowfit::showOnScreen(main, windowfit::smallScreen(), true);
        ASSERT_TRUE(waitFor([&] { return main->findChildren<CalibrationPanel*>().size() >= 2; }));
        main->operationsDock()->raise();
        settle();
        settle();
        const QString state = returning ? QStringLiteral("returning user") : QStringLiteral("new user");
        auto* area = main->operationsDock()->findChild<QScrollArea*>(QStringLiteral("scrollArea"));
        ASSERT_NE(area, nullptr);
        ASSERT_TRUE(area->isVisible()) << state.toStdString();
        EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0)
            << state.toStdString() << ": view " << area->viewport()->width() << " px wide, panels "
            << area->widget()->minimumSizeHint().width() << " px";
        for (CalibrationPanel* panel : main->findChildren<CalibrationPanel*>()) {
            for (QWidget* w : panel->findChildren<QWidget*>()) {
                if (!w->isVisible() || !qobject_cast<QAbstractButton*>(w))
                    continue;
                const QRect shown(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
                if (shown.left() < 0 || shown.right() >= area->viewport()->width())
                    problems << state + QStringLiteral(": %1 at %2 is outside the view's width %3")
                                            .arg(w->objectName(), windowfit::rectText(shown))
                                            .arg(area->viewport()->width());
            }
        }
        window.reset();
        main = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("\n  ")).toStdString();
}

// Where no window manager maximises the window, it opens inside the screen: the least size its
// docks report before the first show, larger than the one they keep, does not leave it wider.
TEST_P(WindowFit, UnmanagedWindowEndsInsideTheScreen)
{
    const QRect screen = windowfit::smallScreen();
    placement::setAvailableAreaHook([screen](const QScreen*) { return screen; });
    main = &build(2);
    main->setWindowState(Qt::WindowNoState);
    fitIntoScreen(main);
    main->show();
    // As the window system does with a window whose least size grows while it is mapped.
    main->resize(screen.width() + 211, main->height());
    for (int i = 0; i < 5; ++i)
        settle();
    const QMargins frame = placement::frameMargins(main);
    EXPECT_LE(main->width() + frame.left() + frame.right(), screen.width());
    EXPECT_LE(main->height() + frame.top() + frame.bottom(), screen.height());
    placement::setAvailableAreaHook({});
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowFit, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 0   ? "Chinese"
                                                : info.param == 1 ? "English"
                                                                  : "Japanese");
                         });

}  // namespace
