/*
 * Feeds the settings dialog bad or damaged input and checks the file, the messages and the
 * streaming socket afterwards. The main test runs a table of bad edits through apply() and expects
 * one message, a jump to the page at fault and no side effect. The others cover the destination
 * list's add button and context menu, and a damaged file that apply() still stores after copying
 * it. The file is written before a dialog or socket is built, because both take their starting
 * values from it.
 */
#include "ui_ConfigureDialog.h"  // generated for this program from the dialog's form

#include "SettingsDialogFixture.h"

#include "streaming/udpsocket.h"
#include "widgets/ModalRunner.h"

#include <QFile>
#include <QKeyEvent>
#include <QTest>

#include <functional>

namespace {

// Starting file with one destination, a command port and a wait time in range. The list is quoted
// because QSettings ends an unquoted INI value at a semicolon.
const QByteArray kValidFile = "[NetUDP]\nAddressList=\"127.0.0.1:5001;\"\nCalibrateCMDPort=6500\n"
                              "[ActorConfig]\nWaitTime=3\n";

struct Refusal
{
    const char* label;
    // Index of the tab that must be in front after the refusal.
    int page;
    std::function<void(Ui::ConfigureDialog&, QTemporaryDir&)> edit;
    const char* message;  // a part of the message
    // Replaced only where the fault sits in the file itself and the edit does nothing.
    QByteArray file = kValidFile;
};

TEST_F(SettingsDialogTest, ABadValueIsRefusedAndNothingIsWrittenOrHandedOver)
{
    const Refusal cases[] = {
        {"empty command port", 4, [](auto& u, auto&) { u.LE_cmdRxIPPort->setText(""); }, "指令协议接收端口"},
        {"command port 0", 4, [](auto& u, auto&) { u.LE_cmdRxIPPort->setText("0"); }, "指令协议接收端口"},
        {"command port 70000", 4, [](auto& u, auto&) { u.LE_cmdRxIPPort->setText("70000"); }, "70000"},
        {"command port letters", 4, [](auto& u, auto&) { u.LE_cmdRxIPPort->setText("abc"); }, "abc"},
        {"tracker port 0", 4, [](auto& u, auto&) { u.LE_locationRxIPPort->setText("0"); }, "定位协议接收端口"},
        {"destination port 0", 1,
         [](auto& u, auto&) {
             // The row goes straight into the list, past the add button's own checks, so that
             // apply() has to find port 0 itself.
             auto* row = new QTreeWidgetItem;
             row->setText(0, "10.0.0.9");
             row->setText(1, "0");
             u.IPPortListWidget->addTopLevelItem(row);
         },
         "10.0.0.9:0"},
        {"wait time 0", 2, [](auto& u, auto&) { u.waitTimeEdit->setText("0"); }, "1~59"},
        {"wait time not a number", 2, [](auto& u, auto&) { u.waitTimeEdit->setText("x"); }, "1~59"},
        // Longer waits would be cut to 59 s by the calibration: refused where they are set.
        {"wait time 60", 2, [](auto& u, auto&) { u.waitTimeEdit->setText("60"); }, "1~59"},
        {"wait time 99", 2, [](auto& u, auto&) { u.waitTimeEdit->setText("99"); }, "1~59"},
        {"auto start without command", 5,
         [](auto& u, auto&) {
             u.CBX_steamVRSelfBootEn->setChecked(true);
             u.LE_steamVRselfBootCmd->clear();
         },
         "SteamVR"},
        {"data folder under a file", 7,
         [](auto& u, QTemporaryDir& dir) {
             // With an ordinary file named plain in the way, no folder plain/takes/ can be
             // created. A failed ASSERT here only leaves the lambda, not the test.
             QFile plain(dir.filePath("plain"));
             ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
             u.lineEdit_AnimationPath->setText(dir.filePath("plain/takes/"));
         },
         "plain/takes/"},
        {"a key on two commands in a hand-edited file", 0, [](auto&, auto&) {}, "Ctrl+K",
         kValidFile + "[File]\n0=Ctrl+K\n[Motion]\n2=Ctrl+K\n"},
    };
    writeIni(kValidFile);
    // One socket serves all the cases, so a setting that leaked out of a refused apply() would
    // also show in the later ones.
    UdpSocket socket(nullptr, false);
    const std::list<UdpTarget> targetsBefore = socket.getAddressList();
    const quint16 portBefore = socket.boundCommandPort();
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.label);
        writeIni(c.file);
        messages.clear();
        SettingsTargets targets = baseTargets();
        targets.socket = &socket;
        int folderCalls = 0;
        targets.setTakeFolder = [&](const QString&) { ++folderCalls; };
        ::ConfigureDialog* d = open(targets);
        // A valid change beside the bad one: a partly applied form would show up in the file or in
        // the send interval.
        d->form()->CBX_txFramerate->setCurrentIndex(2);
        c.edit(*d->form(), dir);
        // Taken after opening and editing, so the comparison below sees apply() alone.
        const QByteArray before = readIni();
        EXPECT_FALSE(d->apply());
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QString::fromUtf8(c.message))) << messages[0].toStdString();
        // The message must name both commands of the clash. The file has no
        // IndexMenuMap/Positions, so the hidden entry is not counted and Motion/2 is the third
        // visible command: 开始 0, 校准一 1, 校准二 2.
        if (QString(c.label) == "a key on two commands in a hand-edited file") {
            EXPECT_TRUE(messages[0].contains(QString::fromUtf8("打开"))) << messages[0].toStdString();
            EXPECT_TRUE(messages[0].contains(QString::fromUtf8("校准二"))) << messages[0].toStdString();
        }
        EXPECT_EQ(d->form()->optionTabWidget->currentIndex(), c.page);
        EXPECT_EQ(readIni(), before);
        EXPECT_EQ(socket.getSendInterval(), 1);
        EXPECT_EQ(socket.getAddressList(), targetsBefore);
        EXPECT_EQ(socket.boundCommandPort(), portBefore);
        EXPECT_EQ(folderCalls, 0);
    }
}

TEST_F(SettingsDialogTest, TheAddButtonSaysWhyItRefuses)
{
    writeIni(kValidFile);
    ::ConfigureDialog* d = open();
    Ui::ConfigureDialog& u = *d->form();
    struct Case
    {
        const char* address;
        const char* port;
        const char* shown;
        int rows;
    };
    const Case cases[] = {
        {"127.0.0.1", "", "为空", 1},
        {"", "5001", "为空", 1},
        {"192.168.1", "5001", "不正确", 1},
        {"127.0.0.1", "5001", "已在转发列表中", 1},
        {"127.0.0.1", "5002", "", 2},
    };
    for (const Case& c : cases) {
        u.CBX_IPAddress->setEditText(c.address);
        u.portLineEdit->setText(c.port);
        u.addAddrBtn->click();
        EXPECT_TRUE(u.LBL_addressMessage->text().contains(QString::fromUtf8(c.shown))) << c.address << ":" << c.port;
        EXPECT_EQ(u.IPPortListWidget->topLevelItemCount(), c.rows) << c.address << ":" << c.port;
    }
    EXPECT_TRUE(u.needSaveShower->isHidden());

    // A row's context menu deletes it; an empty area shows no menu.
    int menus = 0;
    // Stands in for the blocking menu: it counts the call and triggers the first action, as a
    // user's click would.
    ModalRunner::setMenuRunner([&](QMenu& menu, const QPoint&) {
        ++menus;
        QAction* chosen = menu.actions().value(0);
        if (chosen)
            chosen->trigger();
        return chosen;
    });
    d->show();
    u.optionTabWidget->setCurrentIndex(1);
    const QRect second = u.IPPortListWidget->visualItemRect(u.IPPortListWidget->topLevelItem(1));
    d->onIPRightClicked(second.center());
    d->onIPRightClicked(QPoint(5, 1000));
    // Removed before the assertions, since the runner refers to local variables and a failed
    // ASSERT would return with it still installed.
    ModalRunner::setMenuRunner({});
    EXPECT_EQ(menus, 1);
    ASSERT_EQ(u.IPPortListWidget->topLevelItemCount(), 1);
    EXPECT_EQ(u.IPPortListWidget->topLevelItem(0)->text(1), QString("5001"));
}

TEST_F(SettingsDialogTest, ADamagedFileKeepsItsForeignKeysAndIsCopiedFirst)
{
    const QString folder = dir.filePath(QString::fromUtf8("录制/数据/"));
    // The line without an equals sign is the damage. The list is unquoted as well, yet both
    // destinations have to survive.
    const QByteArray original = "; written by hand\n"
                                "[General]\nlanguageHint=2\n"
                                "[Vendor]\nkey=value\nother=1,2\n"
                                "this line has no equals sign\n"
                                "[NetUDP]\nAddressList=127.0.0.1:5001;10.0.0.2:6000;\n"
                                "[ExportPath]\nAnimation="
                                + folder.toUtf8() + "\n";
    writeIni(original);
    UdpSocket socket(nullptr, false);
    // What the socket reads from the damaged file is the yardstick for the restarted one at the
    // end.
    std::list<UdpTarget> expected = socket.getAddressList();
    ASSERT_EQ(expected.size(), 2u);

    ::ConfigureDialog* d = open();
    EXPECT_EQ(d->form()->IPPortListWidget->topLevelItemCount(), 2);
    EXPECT_EQ(d->form()->lineEdit_AnimationPath->text(), folder);
    ASSERT_TRUE(d->apply());  // stored; the message names the copy
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(iniPath + ".bak")) << messages[0].toStdString();
    QFile copy(iniPath + ".bak");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), original);

    EXPECT_EQ(stored("languageHint"), QString("2"));
    EXPECT_EQ(stored("Vendor/key"), QString("value"));
    EXPECT_EQ(stored("Vendor/other"), QString("1,2"));
    EXPECT_EQ(stored("NetUDP/AddressList"), QString("127.0.0.1:5001;10.0.0.2:6000;"));
    EXPECT_EQ(stored("ExportPath/Animation"), folder);
    UdpSocket restarted(nullptr, false);
    EXPECT_EQ(restarted.getAddressList(), expected);
}

}  // namespace
