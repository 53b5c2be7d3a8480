/*
 * Tests the dialog that binds network adapters and the one that reports whether capturing can
 * work. Both get their data from functions passed in, so the results do not depend on the
 * machine's adapters or permissions. The binding tests follow the path from the configuration file
 * to the checked rows and back to the file on OK, with a temporary folder for each test. The
 * environment tests change a set of facts, call for a re-check and compare the table with the rows
 * behind it. Dialogs on the heap are watched through a QPointer because they delete themselves on
 * closing.
 */
#include "PassingEnvironment.h"

#include "docks/NetCardConfigDlg.h"
#include "docks/repairNetDriver.h"

#include "devices/net/AdapterConfigFile.h"
#include "devices/net/llnetcardmonitor.h"
#include "devices/net/sim/SimulatedSource.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Stands in for the system's adapter list and leaves the error text alone. Type 6 is shown as
// wired and 71 as wireless; the second adapter keeps the defaults for its state and addresses.
QVector<NetAdapterInfo> fakeAdapters(QString*)
{
    NetAdapterInfo wired;
    wired.name = QStringLiteral("kino-test0");
    wired.description = QStringLiteral("test wired adapter");
    wired.type = 6;
    wired.up = true;
    wired.mac = {0x00, 0x1B, 0x21, 0x0A, 0xBC, 0xDE};
    // The highest byte is the first part of the address: 0xC0 is 192 and 0xA8 is 168.
    wired.ipv4 = 0xC0A80102;  // 192.168.1.2
    NetAdapterInfo wireless;
    wireless.name = QStringLiteral("kino-wifi0");
    wireless.type = 71;
    return {wired, wireless};
}

QTableWidget* table(QWidget& w, const char* name)
{
    return w.findChild<QTableWidget*>(QString::fromLatin1(name));
}

// A failed ASSERT leaves only this helper, not the calling test, which then goes on without the
// file.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, so a missing file and an empty one look alike to
// the caller.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Clicks the real button, so the connection from the button box to the dialog is tested along with
// the saving.
void pressOk(NetCardConfigDlg& dlg)
{
    dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

}  // namespace

TEST(NetCardConfigDlg, ListsAdaptersAndOkWritesTheFileAndReopensTheCards)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("netcardconfig.json"));
    llnetcardmonitor monitor;
    monitor.setAdapterConfigPath(path);
    monitor.loadAdapterConfig();  // missing file: nothing bound
    ASSERT_EQ(monitor.cardCount(), 0);

    // Made on the heap because it deletes itself when closed; the QPointer lets the test see that
    // without touching freed memory.
    QPointer<NetCardConfigDlg> dlg = new NetCardConfigDlg(&monitor, path, fakeAdapters);
    EXPECT_FALSE(dlg->windowIcon().pixmap(16, 16).isNull());
    EXPECT_FALSE(dlg->isReadOnly());
    QTableWidget* rows = table(*dlg, "TW_adapters");
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_EQ(rows->item(0, NetCardConfigDlg::ColName)->text(), QStringLiteral("kino-test0"));
    EXPECT_EQ(rows->item(0, NetCardConfigDlg::ColMac)->text(), QStringLiteral("00:1B:21:0A:BC:DE"));
    EXPECT_EQ(rows->item(0, NetCardConfigDlg::ColIpv4)->text(), QStringLiteral("192.168.1.2"));
    EXPECT_EQ(rows->item(0, NetCardConfigDlg::ColType)->text(), QStringLiteral("有线"));
    EXPECT_EQ(rows->item(1, NetCardConfigDlg::ColType)->text(), QStringLiteral("无线"));
    EXPECT_TRUE(dlg->checkedAdapters().isEmpty());

    // Returns true when the row exists and may be changed; the read-only dialog further down gives
    // false.
    ASSERT_TRUE(dlg->setAdapterChecked(QStringLiteral("kino-test0"), true));
    dlg->show();
    pressOk(*dlg);
    // The deletion is only posted by the closing, so it must be delivered before the pointer is
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dlg.isNull());  // closed and deleted

    const AdapterConfig written = readAdapterConfig(path);
    EXPECT_TRUE(written.valid);
    EXPECT_EQ(written.names, QStringList{QStringLiteral("kino-test0")});
    // The monitor took the new binding at once (the test adapter cannot open; it stays listed).
    ASSERT_EQ(monitor.cardCount(), 1);
    EXPECT_EQ(monitor.getCardName(0), QStringLiteral("kino-test0"));
}

TEST(NetCardConfigDlg, BrokenFileBindsNothingAndStaysUntilOk)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("netcardconfig.json"));
    // The text breaks off inside the adapter object. The name can still be read in it, yet it must
    // not be bound.
    writeFile(path, "{\"adapters\": [{\"name\": \"kino-test0\"");
    llnetcardmonitor monitor;
    monitor.setAdapterConfigPath(path);
    EXPECT_FALSE(monitor.loadAdapterConfig());
    EXPECT_EQ(monitor.cardCount(), 0);

    NetCardConfigDlg dlg(&monitor, path, fakeAdapters);
    // This dialog lives on the stack, so deletion on close is turned off: otherwise Qt would
    // delete an object it must not free.
    dlg.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_TRUE(dlg.checkedAdapters().isEmpty());
    // The hint names the file, so the user can tell which one could not be read.
    EXPECT_TRUE(dlg.findChild<QLabel*>(QStringLiteral("LB_hint"))->text().contains(path));
    dlg.reject();
    // Cancelling leaves the broken bytes exactly as they were, so the user can still repair the
    // file by hand.
    EXPECT_EQ(readFile(path), QByteArray("{\"adapters\": [{\"name\": \"kino-test0\""));
}

TEST(NetCardConfigDlg, MissingBoundAdapterStaysListedAndBound)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("netcardconfig.json"));
    ASSERT_TRUE(writeAdapterConfig(path, {QStringLiteral("kino-test0"), QStringLiteral("kino-gone0")}));
    // There is no monitor here: the dialog still reads and writes the file, with no cards to
    // reopen.
    NetCardConfigDlg dlg(nullptr, path, fakeAdapters);
    dlg.setAttribute(Qt::WA_DeleteOnClose, false);
    QTableWidget* rows = table(dlg, "TW_adapters");
    // The two adapters found come first, and the bound one that was not found is added after them
    // as row 2.
    ASSERT_EQ(rows->rowCount(), 3);
    EXPECT_EQ(rows->item(2, NetCardConfigDlg::ColName)->text(), QStringLiteral("kino-gone0"));
    EXPECT_EQ(rows->item(2, NetCardConfigDlg::ColState)->text(), QStringLiteral("缺失"));
    EXPECT_EQ(dlg.checkedAdapters(), (QStringList{QStringLiteral("kino-test0"), QStringLiteral("kino-gone0")}));

    dlg.setAdapterChecked(QStringLiteral("kino-test0"), false);
    dlg.accept();
    // Only the adapter that was unchecked leaves the file. The absent one keeps its binding
    // through the save, so an adapter that is unplugged for a while is not forgotten.
    EXPECT_EQ(readAdapterConfig(path).names, QStringList{QStringLiteral("kino-gone0")});
}

TEST(NetCardConfigDlg, UnwritableFileKeepsTheDialogOpenWithTheReason)
{
    QTemporaryDir dir;
    // A path that runs through a plain file cannot be opened by any user. Taking away write
    // permission would not stop a test run as root.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    writeFile(blocker, "a file where a folder should be");
    const QString path = blocker + QStringLiteral("/netcardconfig.json");
    NetCardConfigDlg dlg(nullptr, path, fakeAdapters);
    dlg.setAttribute(Qt::WA_DeleteOnClose, false);
    dlg.show();
    dlg.setAdapterChecked(QStringLiteral("kino-wifi0"), true);
    dlg.accept();
    EXPECT_TRUE(dlg.isVisible());
    // Rejected is also the result of a dialog that has not finished, so with the window still
    // visible this shows that accept() did not complete.
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(dlg.findChild<QLabel*>(QStringLiteral("LB_error"))->text().contains(path));
}

TEST(NetCardConfigDlg, SimulatedRunListsItsCardReadOnly)
{
    // The source reads its time from here and it is never moved, so the simulation stands still.
    // It is declared before the monitor that holds the source and so outlives it.
    double now = 0.0;
    llnetcardmonitor monitor;
    monitor.addSource(std::make_shared<SimulatedSource>(SimConfig::suitsFrom(1, 0x140300, false, SimMotion::TPose),
                                                        false, [&now] { return now; }));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("netcardconfig.json"));
    NetCardConfigDlg dlg(&monitor, path, fakeAdapters);
    dlg.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_TRUE(dlg.isReadOnly());
    QTableWidget* rows = table(dlg, "TW_adapters");
    // Only the simulated card is listed; the two adapters of fakeAdapters() do not appear.
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->item(0, NetCardConfigDlg::ColName)->text(), monitor.getCardName(0));
    EXPECT_FALSE(rows->item(0, NetCardConfigDlg::ColName)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(dlg.setAdapterChecked(monitor.getCardName(0), false));
    EXPECT_FALSE(dlg.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
    // Called directly, past the disabled button: even then a read-only dialog must not create the
    // file.
    dlg.accept();
    EXPECT_FALSE(QFile::exists(path));
}

TEST(repairNetDriver, RowsCommandsCopyAndRecheck)
{
    // The dialog's function returns a copy of these facts at each check, so later changes here
    // show only after a re-check.
    CaptureEnvironmentFacts facts;
    facts.pcapVersion = QStringLiteral("libpcap version 1.10.3");
    facts.executablePath = QCoreApplication::applicationFilePath();
    facts.helper.path = QStringLiteral("/usr/libexec/kinovara/kinovara-capture-helper");
    // The helper is in place and has its capability, while capNetRaw for the process itself stays
    // unset, so the permission row fails.
    facts.helper.exists = facts.helper.hasCapNetRaw = true;
    facts.helper.group = QStringLiteral("kinovara");
    facts.adapterFile = QStringLiteral("./Resources/netcardconfig.json");
    facts.adapterFileExists = true;
    CaptureEnvironmentFacts::Adapter down;
    down.name = QStringLiteral("eth1");
    down.present = true;
    facts.adapters.push_back(down);

    QPointer<repairNetDriver> dlg = new repairNetDriver([&facts] { return facts; });
    EXPECT_FALSE(dlg->windowIcon().pixmap(16, 16).isNull());
    EXPECT_FALSE(allChecksPass(dlg->rows()));
    QTableWidget* rows = table(*dlg, "TW_checks");
    // One row each for the capture library, the permission, the adapter file and the single bound
    // adapter, in that order. Rows 1 and 3 fail at first.
    ASSERT_EQ(rows->rowCount(), 4);
    // The fix puts the user into the helper's group, whose name comes from facts.helper.group
    // above.
    const QString setcap = QStringLiteral("sudo usermod -aG kinovara $USER");
    EXPECT_EQ(rows->item(1, repairNetDriver::ColFix)->text(), setcap);
    EXPECT_EQ(rows->item(1, repairNetDriver::ColResult)->text(), QStringLiteral("未通过"));
    EXPECT_EQ(rows->item(3, repairNetDriver::ColFix)->text(), QStringLiteral("sudo ip link set eth1 up"));

    // The copy button is a widget set into the cell, not a table item, so it is reached through
    // cellWidget().
    auto* copy = qobject_cast<QPushButton*>(rows->cellWidget(1, repairNetDriver::ColCopy));
    ASSERT_NE(copy, nullptr);
    copy->click();
    EXPECT_EQ(QApplication::clipboard()->text(), setcap);
    EXPECT_EQ(rows->cellWidget(0, repairNetDriver::ColCopy), nullptr);  // a passing row has nothing to copy

    // The user fixed both; the re-check shows it.
    facts.capNetRaw = true;
    // The adapter must be both up and openable to pass; setting only the first would leave row 3
    // failing.
    facts.adapters[0].up = true;
    facts.adapters[0].openable = true;
    dlg->findChild<QPushButton*>(QStringLiteral("PB_recheck"))->click();
    EXPECT_TRUE(allChecksPass(dlg->rows()));
    for (int row = 0; row < rows->rowCount(); ++row) {
        EXPECT_EQ(rows->item(row, repairNetDriver::ColResult)->text(), QStringLiteral("通过"));
        // The buttons of rows that failed before must go too, or an outdated command could still
        // be copied.
        EXPECT_EQ(rows->cellWidget(row, repairNetDriver::ColCopy), nullptr);
    }

    dlg->show();
    dlg->findChild<QPushButton*>(QStringLiteral("PB_close"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dlg.isNull());
}

// A dialog of the window that opens it: kept above it (transient), closed by Escape.
TEST(repairNetDriver, IsADialogOfItsWindowThatEscapeCloses)
{
    QWidget window;
    window.show();
    // The dialog is a child of a window on the stack. It has to delete itself before that window
    // goes, which the last check confirms.
    QPointer<repairNetDriver> dlg = new repairNetDriver([] { return CaptureEnvironmentFacts(); }, &window);
    EXPECT_TRUE(dlg->isWindow());
    EXPECT_EQ(dlg->parentWidget(), &window);
    dlg->show();
    // windowHandle() is null until the native window exists, so the transient parent is compared
    // only after the window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    EXPECT_EQ(dlg->windowHandle()->transientParent(), window.windowHandle());
    QTest::keyClick(dlg, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dlg.isNull());
}

// Every kind of row, passing and failing: each names what it checks and why it passes or fails; a
// failing row says how to fix it, by a command (which a button copies) or, where the fix is made in
// the program, by the menu path to the adapter binding. The window's fix column and the
// command-line report give the same fix.
TEST(repairNetDriver, EveryFailingRowSaysHowToFix)
{
    const CaptureEnvironmentFacts passing = passingEnvironment();
    using Change = void (*)(CaptureEnvironmentFacts&);
    // One change to an environment that otherwise passes, so exactly one row fails in each case. A
    // plain function pointer is enough because the lambdas capture nothing.
    struct Case
    {
        const char* what;
        Change change;
        bool command;  // the failing row's fix is a command (else a place in the program)
    };
    const Case cases[] = {
        {"no capture library", [](CaptureEnvironmentFacts& f) { f.pcapVersion.clear(); }, true},
        {"no capture permission", [](CaptureEnvironmentFacts& f) { f.capNetRaw = false; }, true},
        {"no adapter file",
         [](CaptureEnvironmentFacts& f) {
             f.adapterFileExists = false;
             // The adapters go with the file: left in place, they would describe bindings that no
             // file holds.
             f.adapters.clear();
         },
         false},
        {"adapter file unreadable",
         [](CaptureEnvironmentFacts& f) {
             f.adapterFileError = QStringLiteral("not JSON");
             f.adapters.clear();
         },
         false},
        {"no adapter bound", [](CaptureEnvironmentFacts& f) { f.adapters.clear(); }, false},
        {"adapter not present", [](CaptureEnvironmentFacts& f) { f.adapters[0].present = false; }, false},
        {"adapter down", [](CaptureEnvironmentFacts& f) { f.adapters[0].up = false; }, true},
        {"adapter refuses for want of permission",
         [](CaptureEnvironmentFacts& f) {
             f.adapters[0].openable = false;
             // The two refusals differ only in this text. A permission error leads to a command,
             // any other error to the adapter binding in the program.
             f.adapters[0].openError = QStringLiteral("Operation not permitted");
         },
         true},
        {"adapter refuses for another reason",
         [](CaptureEnvironmentFacts& f) {
             f.adapters[0].openable = false;
             f.adapters[0].openError = QStringLiteral("No such device exists");
         },
         false},
    };
    CaptureEnvironmentFacts facts = passing;
    repairNetDriver dlg([&facts] { return facts; });
    QTableWidget* table = dlg.findChild<QTableWidget*>(QStringLiteral("TW_checks"));
    // Compares every table row with the row data and the printed report, then counts the failures.
    // The ASSERT inside leaves only this lambda, so the loop over the cases goes on.
    auto checkRows = [&](int expectFailing, bool command) {
        const QString report = formatEnvironmentReport(dlg.rows());
        int failing = 0;
        ASSERT_EQ(table->rowCount(), int(dlg.rows().size()));
        for (int i = 0; i < table->rowCount(); ++i) {
            const EnvironmentCheckRow& r = dlg.rows()[std::size_t(i)];
            SCOPED_TRACE(r.item.toStdString());
            EXPECT_FALSE(r.item.isEmpty());
            EXPECT_FALSE(r.reason.isEmpty());
            EXPECT_EQ(table->item(i, repairNetDriver::ColItem)->text(), r.item);
            EXPECT_EQ(table->item(i, repairNetDriver::ColReason)->text(), r.reason);
            EXPECT_EQ(table->item(i, repairNetDriver::ColFix)->text(), r.remedy());
            // A copy button exists exactly where there is a command; a fix made in the program has
            // text but no button.
            EXPECT_EQ(table->cellWidget(i, repairNetDriver::ColCopy) != nullptr, !r.command.isEmpty());
            if (r.pass) {
                EXPECT_TRUE(r.remedy().isEmpty());
                continue;
            }
            ++failing;
            EXPECT_EQ(!r.command.isEmpty(), command);
            if (!command) {
                EXPECT_EQ(r.fix, QStringLiteral("在 设置 → 网卡配置 中绑定可用的网卡"));
            }
            // The line break and indent are part of the match, so the fix must stand directly
            // under its own failing row.
            const QString printed = QStringLiteral("FAIL  %1: %2\n      fix: %3\n").arg(r.item, r.reason, r.remedy());
            EXPECT_TRUE(report.contains(printed)) << report.toStdString();
        }
        EXPECT_EQ(failing, expectFailing);
        // As many fixes as failures: a passing row must not print one.
        EXPECT_EQ(report.count(QStringLiteral("fix: ")), failing);
    };
    // The unchanged environment comes first, to prove that a later failure is due to the case's
    // own change. With no failing row the second argument is not used.
    checkRows(0, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts again from the passing facts, so the change of one case does not carry over into
        // the next. The dialog sees the new facts only through recheck().
        facts = passing;
        c.change(facts);
        dlg.recheck();
        checkRows(1, c.command);
    }
}
