/*
 * Drives the settings dialog through its own controls and checks that Apply reaches running
 * objects as well as the ini file. The usual path is to write the ini, fill SettingsTargets with
 * live objects or recording callbacks, open the dialog, change controls, call apply() and compare
 * both sides. Targets have to be complete before open(), which takes them as its argument.
 * Shortcut tests go on to build a second menu bar from the stored keys, standing for a restarted
 * program. The tracker test runs on a simulated clock, so long waits take no real time.
 */
#include "ui_ConfigureDialog.h"  // generated for this program from the dialog's form

#include "CalibrateDatagram.h"
#include "SettingsDialogFixture.h"

#include "core/GlobalContext.h"
#include "streaming/udpsocket.h"
#include "platform/vr/SimulatedVrRuntime.h"
#include "trackers/NetTrackerPosAtt.h"
#include "trackers/openvrtrack.h"
#include "widgets/MenuShortcuts.h"

#include <QKeyEvent>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <cstdint>

namespace {

QByteArray calibrateCommand(const QByteArray& name)
{
    return calibrateDatagram(name, 1);
}

// Waits up to about two seconds (100 turns of 20 ms) for the wanted count, then 30 ms more so that
// a surplus command would show too. Returns the spy's total, so a caller comparing for equality
// also catches extra commands, and must clear the spy before a second round.
int receivedCommands(QSignalSpy& spy, int want)
{
    for (int i = 0; i < 100 && spy.count() < want; ++i)
        spy.wait(20);
    QTest::qWait(30);
    return spy.count();
}

TEST_F(SettingsDialogTest, NetworkValuesReachTheRunningSocketWithoutARestart)
{
    // Port 0 lets the system choose, so the test does not depend on a fixed port being free.
    writeIni("[NetUDP]\nCalibrateCMDPort=0\n[ActorConfig]\nWaitTime=3\n");
    UdpSocket socket;  // with its send loop
    const quint16 oldPort = socket.boundCommandPort();
    ASSERT_NE(oldPort, 0);
    // Two destinations on ports of the system's choice, standing for programs that receive the
    // stream.
    QUdpSocket first, second;
    ASSERT_TRUE(first.bind(QHostAddress(QHostAddress::LocalHost), 0));
    ASSERT_TRUE(second.bind(QHostAddress(QHostAddress::LocalHost), 0));

    SettingsTargets targets = baseTargets();
    targets.socket = &socket;
    ::ConfigureDialog* d = open(targets);
    Ui::ConfigureDialog& u = *d->form();
    u.IPPortListWidget->clear();
    // Each pass fills the address and port fields and presses the add button, as a user would; the
    // list was cleared first, so it holds these two entries alone.
    for (QUdpSocket* receiver : {&first, &second}) {
        u.CBX_IPAddress->setEditText("127.0.0.1");
        u.portLineEdit->setText(QString::number(receiver->localPort()));
        u.addAddrBtn->click();
    }
    const quint16 newPort = freeUdpPort();
    u.LE_cmdRxIPPort->setText(QString::number(newPort));
    u.CBX_txFramerate->setCurrentText("25Hz");
    u.RB_userDefine->setChecked(true);
    u.RB_string->setChecked(true);
    ASSERT_TRUE(d->apply()) << messages.join('\n').toStdString();

    // Read from the running socket and not from the file: the 25Hz choice has to arrive in its
    // send loop.
    EXPECT_EQ(socket.getSendInterval(), 4);
    const UdpTxRule rule = socket.getTxRule();
    EXPECT_EQ(rule.kind, int(UdpTxRule::UserDef));
    EXPECT_TRUE(rule.text);
    // Both destinations receive what is queued.
    socket.enqueuePacket(1, 0, "{\"frame\":1}", 11);
    // UDP delivery is not immediate, so each receiver gets up to two seconds before the check.
    for (QUdpSocket* receiver : {&first, &second}) {
        for (int i = 0; i < 100 && !receiver->hasPendingDatagrams(); ++i)
            receiver->waitForReadyRead(20);
        EXPECT_TRUE(receiver->hasPendingDatagrams());
    }
    // Commands arrive on the new port only.
    ASSERT_EQ(socket.boundCommandPort(), newPort);
    // Attached after the port has moved, so it counts the commands sent below and nothing earlier.
    QSignalSpy spy(&socket, &UdpSocket::sigCalibrateActor);
    QUdpSocket sender;
    // Sent to the old port first: if that port were still heard, the count would reach 2 or the
    // first name would be "Old".
    sender.writeDatagram(calibrateCommand("Old"), QHostAddress(QHostAddress::LocalHost), oldPort);
    sender.writeDatagram(calibrateCommand("New"), QHostAddress(QHostAddress::LocalHost), newPort);
    ASSERT_EQ(receivedCommands(spy, 1), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QString("New"));

    // A port another socket holds: said so, and the current port keeps receiving.
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress(QHostAddress::LocalHost), 0));
    u.LE_cmdRxIPPort->setText(QString::number(holder.localPort()));
    messages.clear();
    // Apply reports failure because the port could not be taken over, with a single message that
    // names it.
    EXPECT_FALSE(d->apply());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QString::number(holder.localPort()))) << messages[0].toStdString();
    // The wanted port is stored even though binding failed, so the file and the running socket now
    // differ.
    EXPECT_EQ(stored("NetUDP/CalibrateCMDPort"), QString::number(holder.localPort()));
    // receivedCommands counts from the last clear; without this the earlier "New" would already
    // satisfy the wait.
    spy.clear();
    sender.writeDatagram(calibrateCommand("Still"), QHostAddress(QHostAddress::LocalHost), newPort);
    ASSERT_EQ(receivedCommands(spy, 1), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QString("Still"));
}

TEST_F(SettingsDialogTest, TheTrackerPortMovesAndAnUnchangedOneStaysBound)
{
    writeIni("[NetUDP]\nCalibrateCMDPort=6500\n");
    NetTrackerPosAtt::Options options;
    // Any free port will do as the starting point; the dialog then moves the receiver to a known
    // one.
    options.port = 0;
    NetTrackerPosAtt receiver(options);
    const quint16 first = receiver.boundPort();
    SettingsTargets targets = baseTargets();
    targets.trackerReceiver = &receiver;
    ::ConfigureDialog* d = open(targets);
    const quint16 next = freeUdpPort();
    d->form()->LE_locationRxIPPort->setText(QString::number(next));
    ASSERT_TRUE(d->apply()) << messages.join('\n').toStdString();
    EXPECT_EQ(receiver.boundPort(), next);
    EXPECT_NE(first, next);
    // A second Apply with nothing changed must leave the receiver listening on the same port.
    ASSERT_TRUE(d->apply());
    EXPECT_EQ(receiver.boundPort(), next);
}

TEST_F(SettingsDialogTest, FolderWaitTimeAndCsvOptionsReachTheirUsers)
{
    writeIni("[NetUDP]\nCalibrateCMDPort=6500\n");
    // A local guard, so the global context is released even when an ASSERT leaves the test early.
    struct ContextRelease
    {
        ~ContextRelease() { GlobalContext::release(); }
    } releaseContext;
    // Starts at 3, so the 5 read after Apply must have come from the slider.
    GlobalContext::instance()->setProperty("ActorConfig/WaitTime", 3);
    QString listed;
    ExportRawBasicConfig csv;
    SettingsTargets targets = baseTargets();
    targets.setTakeFolder = [&](const QString& folder) { listed = folder; };
    targets.setCsvOptions = [&](const ExportRawBasicConfig& c) { csv = c; };
    ::ConfigureDialog* d = open(targets);
    Ui::ConfigureDialog& u = *d->form();
    EXPECT_EQ(u.waitTimeEdit->text(), QString("3"));
    // The range the calibration keeps is said where the wait is set.
    EXPECT_TRUE(u.waitTimeEdit->toolTip().contains("1~59")) << u.waitTimeEdit->toolTip().toStdString();
    EXPECT_TRUE(u.HS_CaliTime->toolTip().contains("1~59"));
    // isHidden looks at the label's own state, whereas isVisible would also depend on the dialog
    // being on screen. The unsaved-changes mark is off after loading, comes on with the first edit
    // and goes off again after Apply.
    EXPECT_TRUE(u.needSaveShower->isHidden());
    u.HS_CaliTime->setValue(5);
    EXPECT_FALSE(u.needSaveShower->isHidden());
    // Neither folder level needs to exist yet, and the name is not ASCII: this covers creating the
    // path at Apply as well as its encoding.
    const QString chosen = dir.filePath(QString::fromUtf8("新建/takes"));
    // Replaces the folder dialog, which would otherwise wait for a user, so it must be set before
    // the button is clicked.
    ConfigureDialog::setFolderChooser([&](const QString&, const QString&) { return chosen; });
    u.PB_AnimationPath->click();
    // The page adds the closing slash, and the stored folder and the listed one carry it too.
    EXPECT_EQ(u.lineEdit_AnimationPath->text(), chosen + "/");
    u.RD_sensorAngleQuat->setChecked(true);
    u.radioButton_csv_yxz->setChecked(true);
    ASSERT_TRUE(d->apply()) << messages.join('\n').toStdString();
    EXPECT_TRUE(u.needSaveShower->isHidden());

    EXPECT_EQ(GlobalContext::instance()->property("ActorConfig/WaitTime").toInt(), 5);
    EXPECT_EQ(listed, chosen + "/");
    EXPECT_EQ(TakeFolder(), chosen + "/");
    EXPECT_TRUE(QFileInfo(chosen).isDir());
    EXPECT_TRUE(csv.rawAttitudeQuat);
    EXPECT_FALSE(csv.rawAttitudeEuler);
    EXPECT_EQ(csv.axisOrder, 2);
}

// The main window's side: the bar's actions take the stored keys by the shared numbering.
void applyStored(QMenuBar* bar)
{
    // Opened anew on the file, so the keys come from what was stored and not from the dialog's
    // memory.
    QSettings settings(ConfigReadWrite::settingsFilePath(), QSettings::IniFormat);
    // Qt 5 reads ini files as Latin-1 unless told otherwise, which would garble the Chinese text.
    settings.setIniCodec("UTF-8");
    applyMenuShortcuts(bar, settings);
}

// Finds an action by menu and position in the shared numbering, which counts hidden entries and
// skips submenus. Both indices must exist; they are not checked here.
QAction* numbered(QMenuBar* bar, int menu, int item)
{
    return shortcutActions(shortcutMenus(bar)[menu])[item];
}

TEST_F(SettingsDialogTest, KeysPressedOnThePageReachTheWindowAndSurviveARestart)
{
    writeIni("[NetUDP]\nCalibrateCMDPort=6500\n");
    SettingsTargets targets = baseTargets();
    targets.applyMenuShortcuts = [this] { applyStored(bar.get()); };
    ::ConfigureDialog* d = open(targets);
    Ui::ConfigureDialog& u = *d->form();
    // Motion menu, third listed command ("校准二"; the hidden entry is not listed).
    u.menuComboBox->setCurrentIndex(1);
    // Row 2 in the table is position 3 in the numbering, because the table leaves out the hidden
    // entry above it.
    u.shortcutKeyTableWidget->setCurrentCell(2, 0);
    EXPECT_EQ(u.shortcutKeyTableWidget->item(2, 0)->text(), QString::fromUtf8("校准二"));
    QTest::keyClick(d, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(u.LE_ShortKey->text(), QString("Ctrl+K"));
    QTest::keyClick(d, Qt::Key_Control);  // a modifier alone changes nothing
    EXPECT_EQ(u.LE_ShortKey->text(), QString("Ctrl+K"));
    u.shortcutKeyTableWidget->setCurrentCell(0, 0);
    QTest::keyClick(d, Qt::Key_K, Qt::ControlModifier);  // taken by another command
    // The key field shows the refusal ("this shortcut already exists") instead of the key, and the
    // row keeps its former Alt+M.
    EXPECT_EQ(u.LE_ShortKey->text(), QString::fromUtf8("该快捷键已经存在！"));
    EXPECT_EQ(d->shortcutLists()[1][0].key, QString("Alt+M"));
    u.clearBtn->click();
    EXPECT_TRUE(d->shortcutLists()[1][0].key.isEmpty());
    ASSERT_TRUE(d->apply()) << messages.join('\n').toStdString();

    // Its position counts the hidden entry; the submenu is not numbered.
    EXPECT_EQ(numbered(bar.get(), 1, 3)->text(), QString::fromUtf8("校准二"));
    EXPECT_EQ(numbered(bar.get(), 1, 3)->shortcut(), QKeySequence("Ctrl+K"));
    // A cleared key must stay cleared: falling back to the default would bring Alt+M back.
    EXPECT_TRUE(numbered(bar.get(), 1, 0)->shortcut().isEmpty());
    // A menu that was not touched keeps its keys through Apply.
    EXPECT_EQ(numbered(bar.get(), 0, 0)->shortcut(), QKeySequence("Alt+O"));

    // A restart: a new window hides its actions first, then applies the stored keys.
    auto restarted = makeMenuBar();
    applyStored(restarted.get());
    // Compares the five menus position by position; the new bar has seen nothing but the file, so
    // equality means the keys survived.
    for (int m = 0; m < 5; ++m)
        for (int n = 0; n < shortcutActions(shortcutMenus(bar.get())[m]).size(); ++n)
            EXPECT_EQ(numbered(restarted.get(), m, n)->shortcut(), numbered(bar.get(), m, n)->shortcut()) << m << "/" << n;
}

// Keys are stored by the action's name: a later version that adds a command above another, or
// moves it, leaves every key on its own command; a command the file does not name gets its
// default key.
TEST_F(SettingsDialogTest, AKeyStaysWithItsCommandWhenTheMenuChanges)
{
    writeIni("[NetUDP]\nCalibrateCMDPort=6500\n");
    ::ConfigureDialog* d = open();
    Ui::ConfigureDialog& u = *d->form();
    u.menuComboBox->setCurrentIndex(1);
    u.shortcutKeyTableWidget->setCurrentCell(2, 0);
    ASSERT_EQ(u.shortcutKeyTableWidget->item(2, 0)->text(), QString::fromUtf8("校准二"));
    QTest::keyClick(d, Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(d->apply()) << messages.join('\n').toStdString();

    // The next version: a new command first in the Motion menu, "校准一" moved to the end.
    auto changed = makeMenuBar();
    QMenu* motion = shortcutMenus(changed.get())[1];
    QAction* added = new QAction(QStringLiteral("新命令"), motion);
    added->setObjectName(QStringLiteral("action_new"));
    // Inserted before the first entry, which moves the existing commands down by one place.
    motion->insertAction(motion->actions().value(0), added);
    // "校准一" was at position 2 and is at 3 after the insertion.
    QAction* moved = shortcutActions(motion)[3];
    ASSERT_EQ(moved->text(), QString::fromUtf8("校准一"));
    motion->removeAction(moved);
    motion->addAction(moved);
    applyStored(changed.get());
    // Going by position would fail here: "开始(&S)" has moved from 0 to 1, so its Alt+M would land
    // on the new command. "校准二" alone would not show it, since the insertion and the removal above
    // it cancel out and leave it at 3.
    for (QAction* action : shortcutActions(motion)) {
        const QString text = action->text();
        if (text == QString::fromUtf8("校准二")) {
            EXPECT_EQ(action->shortcut(), QKeySequence("Ctrl+K"));
        } else if (text == QString::fromUtf8("开始(&S)")) {
            EXPECT_EQ(action->shortcut(), QKeySequence("Alt+M"));
        } else if (text == QString::fromUtf8("校准一")) {
            EXPECT_EQ(action->shortcut(), QKeySequence("F2"));
        } else if (action == added) {  // not in the file: the default of its place is taken
            EXPECT_TRUE(action->shortcut().isEmpty());
        }
    }
}

TEST_F(SettingsDialogTest, TheMenuTreeChoosesThePageAndEscapeCancels)
{
    writeIni("[NetUDP]\nCalibrateCMDPort=6500\n");
    ::ConfigureDialog* d = open();
    Ui::ConfigureDialog& u = *d->form();
    EXPECT_EQ(u.optionTabWidget->currentIndex(), 0);
    EXPECT_EQ(u.menuTree->currentItem(), u.menuTree->topLevelItem(0));
    struct Case
    {
        QTreeWidgetItem* item;
        int page;
    };
    QTreeWidgetItem* plugins = u.menuTree->topLevelItem(1);
    // Page numbers do not follow the tree's order: the third plug-in entry opens page 9 and the
    // fifth page 10. The group itself opens page 1, the page of its first entry.
    const Case cases[] = {{plugins->child(0), 1}, {u.menuTree->topLevelItem(2), 2}, {plugins->child(1), 3},
                          {plugins->child(2), 9}, {plugins->child(3), 4}, {plugins, 1}, {plugins->child(4), 10},
                          {plugins->child(5), 5},
                          {u.menuTree->topLevelItem(3), 6}, {u.menuTree->topLevelItem(4), 7},
                          {u.menuTree->topLevelItem(5), 8}, {u.menuTree->topLevelItem(0), 0}};
    for (const Case& c : cases) {
        // visualItemRect is in viewport coordinates, which is why the click below goes to the
        // viewport and not to the tree.
        const QRect rect = u.menuTree->visualItemRect(c.item);
        d->show();
        QTest::mouseClick(u.menuTree->viewport(), Qt::LeftButton, {}, rect.center());
        EXPECT_EQ(u.optionTabWidget->currentIndex(), c.page) << c.item->text(0).toStdString();
        // The plug-in group shows its first entry's page and marks that entry.
        EXPECT_EQ(u.menuTree->currentItem(), c.item == plugins ? plugins->child(0) : c.item);
    }
    // While the shortcut list has the focus Escape is a key like any other; elsewhere it cancels.
    QPointer<::ConfigureDialog> alive(d);
    u.shortcutKeyTableWidget->setFocus();
    QTest::keyClick(u.shortcutKeyTableWidget, Qt::Key_Escape);
    QCoreApplication::processEvents();
    ASSERT_TRUE(alive);
    EXPECT_TRUE(d->isVisible());
    // The first row of the first menu takes Escape as its new key, which shows that the list
    // received the press and the dialog did not act on it.
    EXPECT_EQ(d->shortcutLists()[0][0].key, QString("Esc"));
    u.menuTree->setFocus();
    QTest::keyClick(u.menuTree, Qt::Key_Escape);
    QCoreApplication::processEvents();
    // Cancelling may already have destroyed the dialog or just scheduled that, so it is touched
    // only while the guarded pointer is set.
    if (alive) {
        EXPECT_FALSE(d->isVisible());
    }
    // Runs a deletion that is still waiting; after it the dialog must be gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
}

}  // namespace

// The automatic start of the VR runtime reaches the running tracker thread at Apply: the next
// start it makes uses the new command, and switching it off stops the starts.
TEST_F(SettingsDialogTest, ApplyHandsTheAutomaticStartToTheRunningTrackerThread)
{
    writeIni("[NetUDP]\nCalibrateCMDPort=6500\n[SteamVR]\nautoBoot=false\n");
    // One simulated clock for the runtime and the tracker, both capturing it by reference, so they
    // agree on the time.
    double nowMs = 0.0;
    auto runtime = std::make_shared<SimulatedVrRuntime>(1, [&nowMs] { return nowMs; });
    // With no runtime process running the tracker has a reason to start one, which makes the count
    // of start requests meaningful.
    runtime->setProcessesRunning(false);
    openvrtrack tracker(nullptr, runtime, [&nowMs] { return nowMs; });
    tracker.setLogSink([](const QString&) {});
    tracker.setConsoleSink([](const QString&) {});
    tracker.setTrackingEnabled(true);
    ASSERT_FALSE(tracker.autoBoot());
    // Takes the tracker's turns on the calling thread and moves the clock by the wait that a turn
    // returns. The extra 1 ms guarantees progress when a turn asks for no wait, so the loop ends.
    auto runFor = [&](double ms) {
        for (const double end = nowMs + ms; nowMs < end;)
            nowMs += tracker.runTurn() + 1.0;
    };
    runFor(45000.0);
    // After 45 simulated seconds without a request, the later starts can be put down to the switch
    // set in the dialog.
    EXPECT_EQ(runtime->startRequests(), 0);

    SettingsTargets targets = baseTargets();
    targets.vrTracker = &tracker;
    ::ConfigureDialog* d = open(targets);
    Ui::ConfigureDialog& u = *d->form();
    EXPECT_FALSE(u.CBX_steamVRSelfBootEn->isChecked());
    u.CBX_steamVRSelfBootEn->setChecked(true);
    u.LE_steamVRselfBootCmd->setText(QStringLiteral("vrstartup --fast"));
    ASSERT_TRUE(d->apply()) << messages.join('\n').toStdString();
    EXPECT_TRUE(tracker.autoBoot());
    EXPECT_EQ(tracker.autoBootCmd(), QStringLiteral("vrstartup --fast"));
    // Long enough for at least one start; the exact number depends on the retry rhythm, so just a
    // lower bound is checked.
    runFor(25000.0);
    EXPECT_GE(runtime->startRequests(), 1);
    EXPECT_EQ(runtime->lastStartCommand(), QStringLiteral("vrstartup --fast"));

    u.CBX_steamVRSelfBootEn->setChecked(false);
    ASSERT_TRUE(d->apply()) << messages.join('\n').toStdString();
    EXPECT_FALSE(tracker.autoBoot());
    // Counted after switching off, so starts made before do not matter and any new one breaks the
    // equality below.
    const int starts = runtime->startRequests();
    runFor(45000.0);
    EXPECT_EQ(runtime->startRequests(), starts);
    EXPECT_EQ(stored("SteamVR/autoBoot"), QStringLiteral("false"));
    // Switching the automatic start off keeps the command in the file for the next time it is
    // switched on.
    EXPECT_EQ(stored("SteamVR/autoBootCmd"), QStringLiteral("vrstartup --fast"));
}
