// Keys of the main window's menus, set through 设置 → 选项 → 快捷键 as a user does it, and after a
// restart on the same settings file.
#include "ShellFixture.h"

#include "ui_MotionSimple.h"

#include "core/ConfigWriteSession.h"
#include "widgets/MenuShortcuts.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTest>
#include <QUdpSocket>

namespace shortcutwindow {

QString withoutMnemonicText(QString text)
{
    if (text.size() >= 4 && text.endsWith(QLatin1Char(')')) && text.at(text.size() - 3) == QLatin1Char('&'))
        text.chop(4);
    return text;
}

// The key of every shown menu entry: "entry text=key" per menu (the text without its mnemonic
// when asked).
QList<QStringList> windowKeys(MotionSimple& w, bool plainText = false)
{
    QList<QStringList> menus;
    for (QAction* menuAction : w.form()->menuBar->actions()) {
        QStringList keys;
        for (QAction* action : menuAction->menu()->actions())
            if (!action->isSeparator() && !action->menu() && action->isVisible())
                keys << (plainText ? withoutMnemonicText(action->text()) : action->text()) + "="
                            + action->shortcut().toString(QKeySequence::PortableText);
        menus << keys;
    }
    return menus;
}

// The shortcut page's rows of one menu as "command=key", the command with its mnemonic.
QStringList pageRows(QWidget* dialog, int menu)
{
    auto* box = dialog->findChild<QComboBox*>(QStringLiteral("menuComboBox"));
    auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("shortcutKeyTableWidget"));
    box->setCurrentIndex(menu);
    QStringList rows;
    for (int r = 0; r < table->rowCount(); ++r)
        rows << table->item(r, 0)->text() + "=" + table->item(r, 1)->text();
    return rows;
}

// A port nothing holds at this moment, chosen by the system.
quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress(QHostAddress::LocalHost), 0);
    return probe.localPort();
}

class ShortcutWindow : public ShellFixture
{
protected:
    QPointer<QWidget> dialog;

    void SetUp() override
    {
        ShellFixture::SetUp();
        // Free ports: OK rebinds them, and tests running beside this one may hold the usual ones.
        writeIni(QStringLiteral("[NetUDP]\nCalibrateCMDPort=%1\nlocationRxIPPort=%2\n")
                     .arg(freeUdpPort())
                     .arg(freeUdpPort())
                     .toLatin1());
        setDialogRunner([this](QWidget* shown, DialogShow) {
            if (shown->objectName() == QLatin1String("ConfigureDialog"))
                dialog = shown;
            else
                shown->deleteLater();
        });
    }

    QWidget* openOptions(MotionSimple& w)
    {
        w.form()->action_Operations->trigger();
        return dialog.data();
    }

    void pressOk()
    {
        dialog->findChild<QPushButton*>(QStringLiteral("PB_OK"))->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(optionMessages, std::vector<QString>());
    }

    // The page lists exactly the keys the window answers to.
    void expectPageIsWindow(MotionSimple& w)
    {
        const QList<QStringList> keys = windowKeys(w, true);
        for (int m = 0; m < 5; ++m)
            EXPECT_EQ(pageRows(dialog, m), keys[m]) << "menu " << m;
    }

    void expectRecordingKeys(MotionSimple& w, const char* start, const char* stop)
    {
        EXPECT_EQ(w.form()->RecordMotionAct->shortcut().toString(), QString::fromLatin1(start));
        EXPECT_EQ(w.form()->EndRecordAct->shortcut().toString(), QString::fromLatin1(stop));
        // No other shown entry holds these keys, so the keys are not ambiguous.
        int holders = 0;
        for (const QStringList& menu : windowKeys(w))
            for (const QString& entry : menu)
                holders += entry.endsWith(QLatin1Char('=') + QLatin1String(start))
                           || entry.endsWith(QLatin1Char('=') + QLatin1String(stop));
        EXPECT_EQ(holders, 2);
    }
};

TEST_F(ShortcutWindow, OkOnTheCaptureMenuKeepsEveryKeyNowAndAfterARestart)
{
    MotionSimple& first = build(1);
    const QList<QStringList> before = windowKeys(first);
    expectRecordingKeys(first, "F2", "F3");
    ASSERT_TRUE(openOptions(first));
    expectPageIsWindow(first);
    pageRows(dialog, 1);  // the menu box on 动作, nothing else touched
    pressOk();
    EXPECT_TRUE(dialog.isNull());
    expectRecordingKeys(first, "F2", "F3");
    EXPECT_EQ(windowKeys(first), before);

    // A restart on the same settings file.
    window.reset();
    MotionSimple& second = build(1);
    expectRecordingKeys(second, "F2", "F3");
    EXPECT_EQ(windowKeys(second), before);
    ASSERT_TRUE(openOptions(second));
    expectPageIsWindow(second);
    pressOk();
}

TEST_F(ShortcutWindow, KeysEnteredOnThePageHoldNowAndAfterARestart)
{
    MotionSimple& first = build(1);
    ASSERT_TRUE(openOptions(first));
    auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("shortcutKeyTableWidget"));
    // 动作: the recording entries follow 节点校准 (row 0); give them Ctrl+R and Ctrl+T.
    const QStringList rows = pageRows(dialog, 1);
    ASSERT_GE(rows.size(), 3);
    for (const auto& [row, key] : {std::pair<int, Qt::Key>{1, Qt::Key_R}, {2, Qt::Key_T}}) {
        table->setCurrentCell(row, 0);
        table->setFocus();
        QTest::keyClick(dialog, key, Qt::ControlModifier);
    }
    // 帮助: About, the one entry shown, gets F12.
    ASSERT_EQ(pageRows(dialog, 4).size(), 1);
    table->setCurrentCell(0, 0);
    QTest::keyClick(dialog, Qt::Key_F12);
    pageRows(dialog, 1);
    pressOk();
    expectRecordingKeys(first, "Ctrl+R", "Ctrl+T");
    EXPECT_EQ(first.form()->action_About->shortcut().toString(), QStringLiteral("F12"));
    const QList<QStringList> set = windowKeys(first);

    window.reset();
    MotionSimple& second = build(1);
    expectRecordingKeys(second, "Ctrl+R", "Ctrl+T");
    EXPECT_EQ(second.form()->action_About->shortcut().toString(), QStringLiteral("F12"));
    EXPECT_EQ(windowKeys(second), set);
    ASSERT_TRUE(openOptions(second));
    expectPageIsWindow(second);
    pressOk();
}

// A file in which an earlier version stored its listing of the default keys (OK pressed without
// touching a key) gives the default keys: recording on F2 and F3 again.
TEST_F(ShortcutWindow, AnEarlierUntouchedListGivesTheDefaultKeys)
{
    writeIni("[File]\n0=Alt+O\n1=F11\n2=F10\n3=Alt+E\n[Motion]\n0=Alt+S\n1=F1\n2=F2\n3=F3\n"
             "[Config]\n0=Alt+N\n1=\n2=\n[Windows]\n0=Alt+D\n1=\n2=\n3=\n4=\n5=\n6=\n7=\n8=\n[Help]\n0=Alt+G\n");
    MotionSimple& w = build(1);
    expectRecordingKeys(w, "F2", "F3");
    EXPECT_TRUE(w.form()->action_About->shortcut().isEmpty());
}

// A file of an earlier version, keys by menu position, is read by position once: the window takes
// the keys and stores them by the commands' names, so that a later menu change moves none of them.
TEST_F(ShortcutWindow, KeysStoredByPositionAreReadOnceAndStoredByName)
{
    MotionSimple& probe = build(1);
    const QList<QAction*> motion = shortcutActions(shortcutMenus(probe.form()->menuBar)[1]);
    const int start = int(motion.indexOf(probe.form()->RecordMotionAct));
    const int stop = int(motion.indexOf(probe.form()->EndRecordAct));
    ASSERT_GE(start, 0);
    ASSERT_GE(stop, 0);
    window.reset();
    QByteArray ini = readIni();
    ini += QStringLiteral("\n[IndexMenuMap]\nPositions=AllEntries\n[Motion]\n%1=Ctrl+R\n%2=Ctrl+T\n")
               .arg(start)
               .arg(stop)
               .toLatin1();
    useFreshIni();
    writeIni(ini);
    MotionSimple& w = build(1);
    expectRecordingKeys(w, "Ctrl+R", "Ctrl+T");
    QSettings stored(iniPath, QSettings::IniFormat);
    EXPECT_EQ(stored.value(QStringLiteral("IndexMenuMap/Positions")).toString(), QStringLiteral("ByName"));
    EXPECT_EQ(stored.value(QStringLiteral("Shortcuts/RecordMotionAct")).toString(), QStringLiteral("Ctrl+R"));
    EXPECT_EQ(stored.value(QStringLiteral("Shortcuts/EndRecordAct")).toString(), QStringLiteral("Ctrl+T"));
}

}  // namespace shortcutwindow
