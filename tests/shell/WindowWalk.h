#pragma once
// A walk through the program's windows as a user opens them: the main window with a simulated
// suit and a take, every entry of its menus and tool bars, the 3D view's buttons, the device
// list's context menus, the take manager's own windows and the shared message boxes. Each window
// the walk reaches (dialogs caught by the runners and hooks, windows shown directly) is handed to
// measure() before it is closed; the main window is handed over again after every command.
// Parameter: the language (0 Chinese, 1 English, 2 Japanese), installed as at start-up.
#include "ShellFixture.h"
#include "TakeFileTestSupport.h"
#include "TextFit.h"

#include "ui_MotionSimple.h"

#include "docks/ActorListDock.h"
#include "docks/AnimationManagerDock.h"
#include "scene/MainView.h"
#include "shell/StartupLocale.h"
#include "widgets/MessageBoxes.h"
#include "widgets/ModalRunner.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QToolBar>
#include <QTranslator>
#include <QTreeView>
#include <QTreeWidget>

class WindowWalk : public ShellFixture, public ::testing::WithParamInterface<int>
{
protected:
    QTranslator translator, qtTranslator;
    MotionSimple* main = nullptr;
    // Chooses the entry of a pop-up menu (null: none); every menu's entries are noted.
    std::function<QAction*(QMenu&)> chooseEntry;
    QStringList menuEntries;
    QSet<QString> measured;  // the classes of the windows measured

    // Measures a window the walk reached (shown or not yet shown).
    virtual void measure(const QString& where, QWidget* window) = 0;

    void SetUp() override
    {
        ShellFixture::SetUp();
        const int language = GetParam();
        writeIni(QByteArray("[Setting]\nLanguage=") + QByteArray::number(language) + "\n");
        // As start-up: the application font, Qt's catalogue and ours.
        savedFont = QApplication::font();
        applyApplicationFont(language);
        installQtLanguage(*qApp, qtTranslator, language);
        if (language != 0) {
            ASSERT_TRUE(installLanguage(*qApp, translator, language)) << "kinovara_*.qm missing: build 'translations'";
        }
        catchDialogs();
    }

    void TearDown() override
    {
        qApp->removeTranslator(&translator);
        qApp->removeTranslator(&qtTranslator);
        ModalRunner::setDialogRunner({});
        ModalRunner::setMenuRunner({});
        MainView::setDialogRunner({});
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

    void checkWindow(const QString& where, QWidget* window)
    {
        measured.insert(QString::fromLatin1(window->metaObject()->className()));
        measure(where, window);
    }

    void checkMain() { checkWindow(QStringLiteral("main window"), main); }

    // Dialogs the runners and hooks catch are measured, then closed.
    void catchDialogs()
    {
        setDialogRunner([this](QWidget* dialog, DialogShow) {
            QPointer<QWidget> alive(dialog);
            checkWindow(textfit::Checker::name(dialog), dialog);
            if (alive) {
                dialog->hide();
                dialog->deleteLater();
            }
        });
        ModalRunner::setDialogRunner([this](QDialog& dialog) {
            checkWindow(textfit::Checker::name(&dialog), &dialog);
            dialog.hide();
            return int(QDialog::Rejected);
        });
        MainView::setDialogRunner([this](QDialog& dialog) {
            checkWindow(textfit::Checker::name(&dialog), &dialog);
            dialog.hide();
        });
        ModalRunner::setMenuRunner([this](QMenu& menu, const QPoint&) -> QAction* {
            for (QAction* a : menu.actions())
                if (!a->isSeparator())
                    menuEntries << a->text();
            return chooseEntry ? chooseEntry(menu) : nullptr;
        });
        setQuestionHook([](const QString&, const QString&) { return false; });
    }

    // Runs a command; the windows it shows without a runner are measured and closed, and the
    // main window is measured again.
    void run(const QString& what, const std::function<void()>& command)
    {
        QSet<QWidget*> before;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->isVisible())
                before.insert(t);
        command();
        QCoreApplication::processEvents();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (before.contains(w) || !w->isVisible() || w == main)
                continue;
            checkWindow(textfit::Checker::name(w), w);
            w->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(main->isQuitting()) << what.toStdString();
        checkMain();
    }

    // Every shown entry of a menu and its submenus.
    static void collectEntries(QMenu* menu, QList<QAction*>& entries)
    {
        for (QAction* a : menu->actions()) {
            if (!a->isVisible() || a->isSeparator())
                continue;
            if (a->menu())
                collectEntries(a->menu(), entries);
            else if (!entries.contains(a))
                entries << a;
        }
    }

    // Opens the context menu of `view` on the row `index` and chooses each of its entries in turn,
    // but those that `skip` names.
    void walkContextMenu(QAbstractItemView* view, const QModelIndex& index, const QStringList& skip)
    {
        view->setCurrentIndex(index);
        menuEntries.clear();
        chooseEntry = nullptr;
        emit view->customContextMenuRequested(view->visualRect(index).center());
        const QStringList entries = menuEntries;
        for (int k = 0; k < entries.size(); ++k) {
            if (skip.contains(entries[k]))
                continue;
            view->setCurrentIndex(index);
            chooseEntry = [k](QMenu& menu) -> QAction* {
                int n = 0;
                for (QAction* a : menu.actions())
                    if (!a->isSeparator() && n++ == k)
                        return a;
                return nullptr;
            };
            run(entries[k], [&] { emit view->customContextMenuRequested(view->visualRect(index).center()); });
        }
        chooseEntry = nullptr;
    }

    // The take manager's row of a take.
    static QTreeWidgetItem* rowOf(QTreeWidget* tree, const QString& take)
    {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(1) == take)
                return tree->topLevelItem(i);
        return nullptr;
    }

    // The main window with two simulated suits, once the suits are listed with their battery and
    // magnetic readings.
    void startWithSuits()
    {
        main = &build(2);
        textfit::showAtDefaultSize(main);
        QTreeView* devices = main->actorListDock()->findChild<QTreeView*>();
        ASSERT_NE(devices, nullptr);
        ASSERT_TRUE(waitFor([&] {
            QAbstractItemModel* m = devices->model();
            for (int r = 0; m && r < m->rowCount(); ++r)
                for (int k = 0; k < m->rowCount(m->index(r, 0)); ++k)
                    for (int c = 0; c < m->columnCount(); ++c)
                        if (m->index(k, c, m->index(r, 0)).data().toString().endsWith(QLatin1Char('%')))
                            return true;
            return false;
        })) << "no battery reading";
        settle();
        checkMain();
    }

    // Walks through every window; each is measured.
    void walk()
    {
    ASSERT_TRUE(writeSampleTake(takeFolder + QStringLiteral("Walk.RAW"), 3000));
    // A take named as a recording names it: longer than a name field is wide.
    const QString recorded = QStringLiteral("20261215_203203_Actor SN-1403013E");
    ASSERT_TRUE(writeSampleTake(takeFolder + recorded + QStringLiteral(".RAW"), 300));
    startWithSuits();
    if (::testing::Test::HasFatalFailure())
        return;
    QTreeView* devices = main->actorListDock()->findChild<QTreeView*>();

    // The computation monitor behind the status bar's counters.
    if (auto* counters = main->findChild<QAbstractButton*>(QStringLiteral("PB_currentProcMs_t")))
        run(QStringLiteral("computation monitor"), [counters] { counters->click(); });

    // A take opened for replay, so that the export entries are offered.
    AnimationManagerDock* takes = main->animationManagerDock();
    auto* takeTree = takes->findChild<QTreeWidget*>(QStringLiteral("treeWidget"));
    ASSERT_NE(takeTree, nullptr);
    ASSERT_GT(takeTree->topLevelItemCount(), 0);
    takeTree->setCurrentItem(rowOf(takeTree, QStringLiteral("Walk")));
    run(QStringLiteral("open take"), [&] { takes->findChild<QAbstractButton*>(QStringLiteral("openFileBtn"))->click(); });

    // Every entry of the menus and tool bars, but the one that ends the program.
    QList<QAction*> entries;
    for (QAction* a : main->menuBar()->actions())
        if (a->isVisible() && a->menu())
            collectEntries(a->menu(), entries);
    for (QToolBar* bar : main->findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (a->isVisible() && !a->isSeparator() && !a->menu() && !entries.contains(a))
                entries << a;
    entries.removeAll(main->form()->exitAction);
    ASSERT_GT(entries.size(), 15);
    for (QAction* a : entries)
        if (a->isEnabled())
            run(a->objectName() + QLatin1Char(' ') + a->text(), [a] { a->trigger(); });

    // The 3D view's buttons: their menus' entries, and the plain ones that open a window.
    QList<QAction*> viewEntries;
    for (QPushButton* b : main->centralView()->findChildren<QPushButton*>())
        if (b->isVisible() && b->menu())
            collectEntries(b->menu(), viewEntries);
    for (QAction* a : viewEntries)
        if (a->isEnabled())
            run(a->text(), [a] { a->trigger(); });
    if (auto* background = main->centralView()->findChild<QAbstractButton*>(QStringLiteral("PB_bgColor")))
        run(QStringLiteral("background"), [background] { background->click(); });

    // The device list's context menus on a suit and on a glove, but for switching the suit off.
    const QString powerOff = QCoreApplication::translate("ActorListDock", "关机");
    QAbstractItemModel* model = devices->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex suit = model->index(r, 0);
        if (model->rowCount(suit) == 0)
            continue;
        walkContextMenu(devices, suit, {powerOff});
        devices->expand(suit);
        for (int k = 0; k < model->rowCount(suit); ++k)
            if (!devices->isRowHidden(k, suit)) {
                walkContextMenu(devices, model->index(k, 0, suit), {powerOff});
                break;
            }
        break;
    }

    // The take manager's own windows: properties, packing, export of the take that is open; the
    // rename of the recorded one (a take that is open is not renamed); and the question asked
    // when a take of the same name is opened from another folder.
    takeTree->setCurrentItem(rowOf(takeTree, QStringLiteral("Walk")));
    for (const char* name : {"fileInfoAction", "packageFilesAction", "_exportData"})
        if (auto* a = takes->findChild<QAction*>(QString::fromLatin1(name)); a && a->isEnabled())
            run(QString::fromLatin1(name), [a] { a->trigger(); });
    QTreeWidgetItem* recordedRow = rowOf(takeTree, recorded);
    ASSERT_NE(recordedRow, nullptr);
    takeTree->setCurrentItem(recordedRow);
    for (const char* name : {"fileInfoAction", "renameAction"})
        if (auto* a = takes->findChild<QAction*>(QString::fromLatin1(name)); a && a->isEnabled())
            run(QString::fromLatin1(name), [a] { a->trigger(); });
    QDir().mkpath(dir.filePath(QStringLiteral("outside")));
    const QString outside = dir.filePath(QStringLiteral("outside/Walk.RAW"));
    ASSERT_TRUE(QFile::copy(takeFolder + QStringLiteral("Walk.RAW"), outside));
    run(QStringLiteral("same name"), [&] { takes->onOpenAction(outside); });

    // The shared question and information boxes (the question of start-up in a folder whose path
    // holds Chinese, the information of the USB devices' windows).
    run(QStringLiteral("question box"), [] { checkInstallPathAscii(QStringLiteral("/opt/运行")); });
    run(QStringLiteral("information box"),
        [] { showInfoBox(QCoreApplication::translate("PlatformUtils", "提示")); });

    // The walk reached these windows. Not reachable in a simulated run: the node firmware update,
    // the update check and the system information (entries of the hidden debug menu); the bone
    // lengths and the tracker binding (on the full-body page of a calibration panel, which the
    // glove capture mode every start is in does not offer); the USB devices' windows (no USB
    // receiver).
    for (const char* window : {"MotionSimple", "ConfigureDialog", "CalibrationNoticeDialog", "NetCardConfigDlg",
                               "repairNetDriver", "AboutKinovara", "setBackgroundColor", "actorColorSelectDialog",
                               "AnimationDetailDlg", "PackageFileDlg", "AnimationRename", "ExportFileDialog",
                               "SameFileCopyToTipsDlg", "QFileDialog", "algMonitorDialog", "QMessageBox"})
        EXPECT_TRUE(measured.contains(QString::fromLatin1(window))) << window << " not reached";

    }

private:
    QFont savedFont;
};

/// The name of a language parameter, for the tests' names.
inline std::string languageName(const ::testing::TestParamInfo<int>& info)
{
    return std::string(info.param == 0 ? "Chinese" : info.param == 1 ? "English" : "Japanese");
}
