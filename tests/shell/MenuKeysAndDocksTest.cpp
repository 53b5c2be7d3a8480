// The main window's keys against its menus' letters in each language, the Window menu's entries
// against the docks they name, Enter on a take, the Plots dock on a small screen, and the dock
// layout across a restart.
#include "ShellFixture.h"
#include "TakeFileTestSupport.h"
#include "WindowFit.h"

#include "ui_MotionSimple.h"

#include "core/ShortCutKeyMap.h"
#include "docks/ActorListDock.h"
#include "docks/AnimationManagerDock.h"
#include "docks/PlotShowerDock.h"
#include "shell/HelpTextDialog.h"
#include "shell/StartupLocale.h"
#include "widgets/MenuMnemonics.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>
#include <QToolBar>
#include <QTranslator>
#include <QTreeView>
#include <QTreeWidget>

namespace {

QStringList caughtMessages;

void catchMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    caughtMessages << text;
}

// A dock shown in front: docks behind another tab of their group stay visible, moved out of the
// window.
bool inFront(const QWidget* dock)
{
    return dock->isVisible() && !dock->visibleRegion().isEmpty();
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

class MenuKeys : public ShellFixture, public ::testing::WithParamInterface<int>
{
protected:
    QTranslator translator;

    void SetUp() override
    {
        ShellFixture::SetUp();
        const int language = GetParam();
        writeIni(QByteArray("[Setting]\nLanguage=") + QByteArray::number(language) + "\n");
        if (language != 0) {
            ASSERT_TRUE(installLanguage(*qApp, translator, language)) << "kinovara_*.qm missing: build 'translations'";
        }
    }

    void TearDown() override
    {
        qApp->removeTranslator(&translator);
        ShellFixture::TearDown();
    }
};

// No default key of any entry is the letter of a menu title, in any language, and no two commands
// of the window answer one key; pressing Alt+S (the Settings menu's letter) is not ambiguous.
TEST_P(MenuKeys, NoKeyIsAMenusLetterOrTwoCommands)
{
    MotionSimple& w = build();
    QList<QKeySequence> letters;
    for (QAction* menu : w.form()->menuBar->actions())
        if (!menuMnemonic(menu->text()).isEmpty())
            letters << menuMnemonic(menu->text());
    ASSERT_GE(letters.size(), 5);
    ASSERT_TRUE(letters.contains(QKeySequence(QStringLiteral("Alt+S"))));

    const ShortCutKeyMap map;
    for (int m = 0; m < ShortCutKeyMap::kMenuCount; ++m)
        for (int p = 0; !map.getDefaultKey(m, p).isEmpty(); ++p)
            EXPECT_FALSE(letters.contains(QKeySequence(map.getDefaultKey(m, p))))
                << "menu " << m << " entry " << p << ": " << map.getDefaultKey(m, p).toStdString();

    QMap<QKeySequence, QString> owners;
    for (QAction* action : w.findChildren<QAction*>()) {
        if (action->shortcut().isEmpty() || action->menu())
            continue;
        const QString name = action->objectName();
        EXPECT_FALSE(letters.contains(action->shortcut())) << name.toStdString();
        EXPECT_FALSE(owners.contains(action->shortcut()))
            << name.toStdString() << " and " << owners.value(action->shortcut()).toStdString() << " share "
            << action->shortcut().toString().toStdString();
        owners.insert(action->shortcut(), name);
    }
    EXPECT_EQ(w.form()->nodeCalibrationAction->shortcut(), QKeySequence(QStringLiteral("Alt+M")));

    // No two tool-bar buttons show the same marked letter: they show none.
    for (QAction* action : w.form()->toolBar->actions()) {
        if (!action->isSeparator()) {
            EXPECT_FALSE(action->iconText().contains(QLatin1Char('(')) || action->iconText().contains(QLatin1Char('&')))
                << action->iconText().toStdString();
        }
    }

    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    caughtMessages.clear();
    const QtMessageHandler before = qInstallMessageHandler(catchMessage);
    QTest::keyClick(&w, Qt::Key_S, Qt::AltModifier);
    QTest::keyClick(&w, Qt::Key_Escape);
    settle();
    qInstallMessageHandler(before);
    EXPECT_FALSE(caughtMessages.join(QLatin1Char('\n')).contains(QStringLiteral("Ambiguous")))
        << caughtMessages.join(QLatin1Char('\n')).toStdString();
}

// A key kept in the settings file from an earlier version that is a menu's letter is left out:
// the menu keeps its letter.
TEST_P(MenuKeys, AStoredKeyThatIsAMenusLetterIsLeftOut)
{
    writeIni(QByteArray("[Setting]\nLanguage=") + QByteArray::number(GetParam())
             + "\n[IndexMenuMap]\nPositions=AllEntries\n[Motion]\n0=Alt+S\n2=F1\n");
    MotionSimple& w = build();
    EXPECT_TRUE(w.form()->nodeCalibrationAction->shortcut().isEmpty());
    EXPECT_EQ(w.form()->RecordMotionAct->shortcut(), QKeySequence(Qt::Key_F1));
}

INSTANTIATE_TEST_SUITE_P(Languages, MenuKeys, ::testing::Values(0, 1, 2), [](const ::testing::TestParamInfo<int>& info) {
    return std::string(info.param == 0 ? "Chinese" : info.param == 1 ? "English" : "Japanese");
});

using WindowDocks = ShellFixture;

// Window → Takes brings the take manager forward from behind another tab, and only closes it when
// it is in front; the entry is ticked whenever the dock is open, also when a menu opened it.
TEST_F(WindowDocks, WindowMenuBringsDocksForwardAndTicksOpenOnes)
{
    MotionSimple& w = build();
    windowfit::showOnScreen(&w, windowfit::smallScreen(), true);
    QAction* takes = w.form()->action_recordManager;
    QDockWidget* manager = w.animationManagerDock();
    ASSERT_FALSE(inFront(manager)) << "the take manager starts behind the operations tab";
    ASSERT_TRUE(takes->isChecked());
    takes->trigger();
    settle();
    EXPECT_TRUE(inFront(manager));
    EXPECT_TRUE(takes->isChecked());
    takes->trigger();
    settle();
    EXPECT_TRUE(manager->isHidden());
    EXPECT_FALSE(takes->isChecked());
    takes->trigger();
    settle();
    EXPECT_TRUE(inFront(manager));
    EXPECT_TRUE(takes->isChecked());

    QAction* plots = w.form()->action_Plot;
    ASSERT_FALSE(plots->isChecked());
    w.showPlot(makePlotRequest(10, 1, 6, 1, QStringLiteral("Act")));
    settle();
    EXPECT_TRUE(w.plotDock()->isVisible());
    EXPECT_TRUE(plots->isChecked());
    w.plotDock()->close();
    settle();
    EXPECT_FALSE(plots->isChecked());
}

// Enter on a take in the take manager opens it, as a double click does.
TEST_F(WindowDocks, EnterOnATakeOpensIt)
{
    ASSERT_TRUE(writeSampleTake(takeFolder + QStringLiteral("20261216_130316_Actor SN-1.RAW"), 300));
    MotionSimple& w = build(1);
    windowfit::showOnScreen(&w, windowfit::smallScreen(), true);
    QTreeView* devices = w.actorListDock()->findChild<QTreeView*>();
    ASSERT_TRUE(waitFor([&] { return devices->model() && devices->model()->rowCount() >= 1; }));
    const int before = devices->model()->rowCount();
    w.animationManagerDock()->raise();
    settle();
    auto* tree = w.animationManagerDock()->findChild<QTreeWidget*>(QStringLiteral("treeWidget"));
    ASSERT_NE(tree, nullptr);
    ASSERT_GT(tree->topLevelItemCount(), 0);
    tree->setFocus();
    tree->setCurrentItem(tree->topLevelItem(0));
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return devices->model()->rowCount() > before; })) << "the take did not open";
}

// With the Plots dock open the maximised window fits a 1280 x 720 screen and the device list
// still shows more than one row. (The window's own fit: WindowFitTest checks every widget.)
TEST_F(WindowDocks, PlotsOnASmallScreenLeaveTheDeviceRows)
{
    MotionSimple& w = build(2);
    windowfit::showOnScreen(&w, windowfit::smallScreen(), true);
    QTreeView* devices = w.actorListDock()->findChild<QTreeView*>();
    ASSERT_TRUE(waitFor([&] { return devices->model() && devices->model()->rowCount() >= 2; }));
    w.form()->action_Plot->trigger();
    for (int i = 0; i < 5; ++i)
        settle();
    ASSERT_TRUE(w.plotDock()->isVisible());
    const QStringList problems = windowfit::fitProblems(&w, windowfit::smallScreen())
                                     .filter(QRegularExpression(QStringLiteral("^MotionSimpleClass\\(MotionSimple\\): ")));
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QStringLiteral("\n")).toStdString();
    const int row = devices->sizeHintForRow(0);
    ASSERT_GT(row, 0);
    EXPECT_GT(devices->viewport()->height(), row + row / 4)
        << "the device list shows " << devices->viewport()->height() << " px, a row is " << row << " px";
    // Quantities joined in the dock still leave the window on the screen.
    for (const int type : {10, 11, 12, 13})
        w.showPlot(makePlotRequest(type, 1, 6, 1, QStringLiteral("Act")));
    for (int i = 0; i < 5; ++i)
        settle();
    EXPECT_TRUE(windowfit::fitProblems(&w, windowfit::smallScreen())
                    .filter(QRegularExpression(QStringLiteral("^MotionSimpleClass\\(MotionSimple\\): ")))
                    .isEmpty());
}

// The docks, the front tab of a group and a dock's size come back after a restart on the same
// screen; the default layout is kept where nothing was stored.
TEST_F(WindowDocks, DockLayoutComesBackAfterARestart)
{
    const QRect screen = windowfit::smallScreen();
    {
        MotionSimple& w = build();
        windowfit::showOnScreen(&w, screen, true);
        ASSERT_FALSE(inFront(w.animationManagerDock()));
        ASSERT_TRUE(w.plotDock()->isHidden());
        w.animationManagerDock()->raise();
        w.form()->action_Plot->trigger();
        settle();
        w.resizeDocks({w.plotDock()}, {180}, Qt::Vertical);
        for (int i = 0; i < 3; ++i)
            settle();
        ASSERT_TRUE(inFront(w.animationManagerDock()));
        ASSERT_NEAR(w.plotDock()->height(), 180, 8);
    }
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    MotionSimple& again = build();
    windowfit::showOnScreen(&again, screen, true);
    for (int i = 0; i < 3; ++i)
        settle();
    EXPECT_TRUE(inFront(again.animationManagerDock())) << "the take manager's tab is not in front";
    EXPECT_TRUE(again.plotDock()->isVisible());
    EXPECT_TRUE(again.form()->action_Plot->isChecked());
    EXPECT_NEAR(again.plotDock()->height(), 180, 8);

    // Default Layout still gives the default docks.
    again.form()->resetWindowAction->trigger();
    settle();
    EXPECT_TRUE(again.plotDock()->isHidden());
}

}  // namespace

namespace {

using HelpPages = ShellFixture;

// Help lists the keys the window answers and a first-start page that names the take folder; File
// offers the takes opened last that are still there.
TEST_F(HelpPages, KeysFirstStartAndRecentTakes)
{
    const QString take = takeFolder + QStringLiteral("20261216_130316_Actor SN-1.RAW");
    ASSERT_TRUE(writeSampleTake(take, 300));
    MotionSimple& w = build(1);
    std::vector<QPointer<QWidget>> shown;
    setDialogRunner([&shown](QWidget* dialog, DialogShow) { shown.push_back(dialog); });

    w.form()->actionKeys->trigger();
    ASSERT_EQ(shown.size(), 1u);
    auto* keys = qobject_cast<HelpTextDialog*>(shown.back().data());
    ASSERT_NE(keys, nullptr);
    EXPECT_TRUE(keys->plainText().contains(QStringLiteral("F11"))) << keys->plainText().toStdString();
    EXPECT_TRUE(keys->plainText().contains(QKeySequence(QStringLiteral("Alt+M")).toString(QKeySequence::NativeText)));
    EXPECT_TRUE(keys->plainText().contains(QStringLiteral("Enter")));

    w.form()->actionFirstStart->trigger();
    ASSERT_EQ(shown.size(), 2u);
    auto* first = qobject_cast<HelpTextDialog*>(shown.back().data());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->plainText().contains(QDir::toNativeSeparators(QFileInfo(takeFolder).absoluteFilePath())))
        << first->plainText().toStdString();
    EXPECT_TRUE(first->plainText().contains(QStringLiteral("--simulate")));
    for (const QPointer<QWidget>& d : shown)
        delete d.data();

    // No take opened yet: the submenu says so.
    w.fillRecentTakes();
    ASSERT_EQ(w.form()->menu_recent->actions().size(), 1);
    EXPECT_FALSE(w.form()->menu_recent->actions().first()->isEnabled());
    // Opened, it is listed first; once deleted it is no longer offered.
    w.animationManagerDock()->onOpenAction(take);
    ASSERT_TRUE(waitFor([&] { return !w.recentTakes().isEmpty(); })) << "the opened take is not remembered";
    EXPECT_TRUE(QFileInfo(w.recentTakes().first()).fileName() == QFileInfo(take).fileName());
    w.fillRecentTakes();
    ASSERT_EQ(w.form()->menu_recent->actions().size(), 1);
    EXPECT_EQ(w.form()->menu_recent->actions().first()->text(), QFileInfo(take).completeBaseName());
    EXPECT_TRUE(w.form()->menu_recent->actions().first()->isEnabled());
}

}  // namespace
