// The node firmware update window driven as a user drives it, against the simulated receiver on
// an injected clock: offline updates, refused images, a failing node, cancelling and unplugging
// mid-update.
#include "widgets/UpdateNodeDialog.h"
#include "widgets/ModalRunner.h"

#include "devices/usb/firmware/NodeFirmwareImage.h"
#include "devices/usb/sim/SimulatedUsbReceiver.h"
#include "platform/LittleEndian.h"
#include "platform/UsbDeviceText.h"

#include <QCryptographicHash>
#include <QFile>
#include <QComboBox>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTabWidget>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QApplication>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace usbsim;

namespace {

const std::uint32_t Suit = FirstSuitNumber;
const std::array<std::uint8_t, 16> CheckA{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};

struct Rig
{
    std::int64_t now = 0;
    zkusb usb;
    SimulatedUsbReceiver* sim = nullptr;
    QStringList infos;
    // Titles of the questions asked; the wording of a question is not kept.
    QStringList asked;
    // The reply to whatever the window asks; false plays the user saying no.
    bool answer = true;
    int usbInitCalls = 0;
    bool usbInitOk = true;
    QTemporaryDir dir;
    // Handed to the window when it is constructed, so a test that wants online updates sets it
    // before open().
    QUrl versionText;
    // Last member and so the first destroyed: the window points to usb, and its hooks write to the
    // members above.
    std::unique_ptr<UpdateNodeDialog> dialog;

    Rig()
    {
        Options options = Options::suitsFrom(1);
        options.ownThread = false;
        options.clock = [this] { return now; };
        auto backend = std::make_unique<SimulatedUsbReceiver>(options);
        sim = backend.get();
        usb.setBackend(std::move(backend));
    }
    // Builds the window, chooses the suit and then steps the receiver once, so the window is
    // already listening when the first status arrives. Without withStatus the test decides when
    // that status comes.
    void open(bool withStatus = true)
    {
        UpdateNodeDialog::Hooks hooks;
        hooks.ask = [this](const QString& title, const QString&) {
            asked << title;
            return answer;
        };
        hooks.info = [this](const QString& text) { infos << text; };
        // A pause moves the injected clock instead of waiting. It does not step the receiver, so
        // simulated progress waits for the next poll().
        hooks.sleep = [this](int ms) { now += ms; };
        hooks.now = [this] { return now; };
        hooks.initUsb = [this] {
            ++usbInitCalls;
            return usbInitOk;
        };
        dialog = std::make_unique<UpdateNodeDialog>(&usb, versionText, hooks);
        dialog->setSuitNumber(Suit);
        if (withStatus)
            sim->step();  // first status
    }
    // The file is closed, and its buffered bytes written, when f goes out of scope, so the
    // returned path can be read in full.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    template <typename T>
    T* child(const char* name)
    {
        return dialog->findChild<T*>(QString::fromLatin1(name));
    }
    QTableWidget* table() { return child<QTableWidget>("NodeSlotTable"); }
    // Column 3 of the table holds a bar as a cell widget; a cell without one gives null here.
    QProgressBar* bar(int row) { return qobject_cast<QProgressBar*>(table()->cellWidget(row, 3)); }
    // click() does nothing on a disabled button, so this has an effect only when the window offers
    // the offline update.
    void startOffline(const QString& path)
    {
        dialog->setImagePath(path);
        child<QPushButton>("PB_offlineUpdate")->click();
    }
    // One tick of the progress poll after ms of (injected) time.
    void poll(std::int64_t ms)
    {
        now += ms;
        // The receiver moves on first, so that the tick below asks about the state at the new time
        // and not at the old one.
        sim->step();
        QTimer* timer = child<QTimer>("pollTimer");
        // An ASSERT in a helper ends just the helper; the calling test goes on.
        ASSERT_TRUE(timer);
        // Emits the timer's signal directly. Its slots run before this returns, and no real time
        // has to pass for a tick.
        QMetaObject::invokeMethod(timer, "timeout");
    }
};

// The body of 800 bytes leaves room for the cut at 500 and the changed byte at 200 in the refused
// images.
QByteArray image(std::uint32_t version) { return nodefw::buildImage(version, QByteArray(800, 'f'), CheckA); }

}  // namespace

// Builds the window by hand rather than through open(), because it needs to see the table before
// the first status as well as after it.
TEST(UpdateNodeDialog, TableShowsPositionsSerialsAndVersions)
{
    Rig rig;
    UpdateNodeDialog::Hooks hooks;
    hooks.initUsb = [] { return true; };
    UpdateNodeDialog fresh(&rig.usb, QUrl(), hooks);
    fresh.setSuitNumber(Suit);
    QTableWidget* t = fresh.findChild<QTableWidget*>(QStringLiteral("NodeSlotTable"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->item(0, 0)->text(), QStringLiteral("Hip"));
    // The serial is the node's address in hexadecimal: the suit number times 256 plus the index,
    // here 16.
    EXPECT_EQ(t->item(16, 1)->text(), QString::number(Suit * 256 + 16, 16));
    // No status has arrived yet, so the version column says offline; the step below brings the
    // status and with it V1.2.41.
    EXPECT_EQ(t->item(5, 2)->text(), QStringLiteral("未上线"));
    rig.sim->step();
    EXPECT_EQ(t->item(5, 2)->text(), QStringLiteral("V1.2.41"));
    // A version that does not qualify stays readable on the table's background.
    const QColor text = t->item(5, 2)->foreground().color();
    const QColor back = t->palette().color(QPalette::Base);
    // Compares grey values from 0 to 255, so a theme with a dark background is covered as well as
    // a light one.
    EXPECT_GT(std::abs(qGray(text.rgb()) - qGray(back.rgb())), 100) << text.name().toStdString() << " on "
                                                                     << back.name().toStdString();
}

// A complete offline update with one node that fails and one that is too old. The window has to
// carry on with the others, end by itself and give one message that names the failed node.
TEST(UpdateNodeDialog, OfflineUpdateCompletesForChosenNodesOnly)
{
    Rig rig;
    // Node 3 will stop at 40 percent; its name in the table is LeftShoulder.
    rig.sim->failUpdateAt(Suit, 3, 40);
    rig.sim->setNodeFirmware(Suit, 7, 0x010227);  // below 1.2.40: left alone
    rig.open();
    const QString path = rig.write(QStringLiteral("node_v1.2.42.bin"), image(0x01022A));
    rig.startOffline(path);
    ASSERT_EQ(rig.asked, QStringList{QStringLiteral("确认更新")});
    ASSERT_TRUE(rig.dialog->isUpdating());
    EXPECT_FALSE(rig.child<QPushButton>("PB_offlineUpdate")->isEnabled());
    // At 500 ms a poll, twelve polls give 6000 ms, while the simulated transfer takes 5000 ms. The
    // bound keeps a window that does not finish from looping forever, and the check after the loop
    // reports it.
    for (int i = 0; i < 12 && rig.dialog->isUpdating(); ++i)
        rig.poll(500);
    ASSERT_FALSE(rig.dialog->isUpdating());
    ASSERT_EQ(rig.infos.size(), 1);
    EXPECT_TRUE(rig.infos[0].contains(QStringLiteral("LeftShoulder"))) << rig.infos[0].toStdString();
    EXPECT_TRUE(rig.bar(3)->styleSheet().contains(QStringLiteral("220"))) << "failed node shows red";
    // The failed bar stays where the transfer stopped instead of going to 0 or 100.
    EXPECT_EQ(rig.bar(3)->value(), 40);
    EXPECT_EQ(rig.bar(1)->value(), 100);
    EXPECT_EQ(rig.sim->nodeFirmware(Suit, 3), 0x010229u);
    EXPECT_EQ(rig.sim->nodeFirmware(Suit, 1), 0x01022Au);
    // 0x010227 is 1.2.39 (0x27 = 39), just under the limit, so the node is left out of the update
    // and its bar stays at 0.
    EXPECT_EQ(rig.sim->nodeFirmware(Suit, 7), 0x010227u);
    EXPECT_EQ(rig.bar(7)->value(), 0);
    EXPECT_TRUE(rig.child<QPushButton>("PB_offlineUpdate")->isEnabled());
}

// Each path has to be turned down before the confirmation question, with one message and without a
// byte staged or a command sent.
TEST(UpdateNodeDialog, RefusedImagesSendNothing)
{
    Rig rig;
    rig.open();
    QByteArray crc = image(0x01022A);
    // Flips one bit and leaves the size alone, so the length checks pass and the checksum has to
    // catch it.
    crc[200] = char(crc[200] ^ 1);
    QByteArray pastEnd = image(0x01022A);
    // A length this close to the top of 32 bits would wrap when an offset is added to it:
    // 0xFFFFFFF0 + 0x20 gives 0x10, which looks as if it fits. The image has to be refused all the
    // same.
    le::storeU32(pastEnd.data() + 16, 0xFFFFFFF0u);  // body length
    // The last two cases are not damaged images: an empty file has no header to read, and the
    // folder is a path that exists but holds no file contents.
    const struct
    {
        const char* name;
        QString path;
    } cases[] = {
        {"cut", rig.write(QStringLiteral("cut.bin"), image(0x01022A).left(500))},
        {"crc", rig.write(QStringLiteral("crc.bin"), crc)},
        {"model", rig.write(QStringLiteral("model.bin"), nodefw::buildImage(0x01022A, "x", CheckA, 0x1234))},
        {"length past the end", rig.write(QStringLiteral("long.bin"), pastEnd)},
        {"older than 1.2.40", rig.write(QStringLiteral("old.bin"), image(0x010227))},
        {"empty", rig.write(QStringLiteral("empty.bin"), QByteArray())},
        {"folder", rig.dir.path()},
    };
    for (const auto& c : cases) {
        rig.infos.clear();
        rig.startOffline(c.path);
        ASSERT_EQ(rig.infos.size(), 1) << c.name;
        // Compares the beginning alone, since the reason after the colon differs from case to
        // case.
        EXPECT_TRUE(rig.infos[0].startsWith(QStringLiteral("固件文件无效："))) << c.name;
        EXPECT_EQ(rig.sim->stagedVersion(), 0u) << c.name;
        EXPECT_TRUE(rig.sim->updateCommands().empty()) << c.name;
        // No question either: the file is judged before the user is asked to confirm.
        EXPECT_TRUE(rig.asked.isEmpty()) << c.name;
    }
}

// The levels are set before open(), so the first status already carries them. 49 has to be refused
// as well as 30, which puts the limit above 49.
TEST(UpdateNodeDialog, LowBatteryNamesTheNodesAndSendsNothing)
{
    Rig rig;
    rig.sim->setNodeBattery(Suit, 2, 30);
    rig.sim->setNodeBattery(Suit, 9, 49);
    rig.open();
    rig.startOffline(rig.write(QStringLiteral("good.bin"), image(0x01022A)));
    ASSERT_EQ(rig.infos.size(), 1);
    // The names stand one per line in the order of the node indexes: 2 is Head and 9 is
    // RightForearm.
    EXPECT_TRUE(rig.infos[0].contains(QStringLiteral("Head\r\nRightForearm"))) << rig.infos[0].toStdString();
    EXPECT_EQ(rig.sim->stagedVersion(), 0u);
}

// Here the image is staged but the start gets no answer. The window must not stay in its updating
// state, or the buttons would remain disabled.
TEST(UpdateNodeDialog, FailedStartOffersTheButtonsAgain)
{
    Rig rig;
    rig.open();
    rig.sim->setFault(Suit, Fault::Silence);  // the hub takes the image but not the start
    rig.startOffline(rig.write(QStringLiteral("good.bin"), image(0x01022A)));
    // One start and nothing else: no second attempt, and no stop for an update that did not begin.
    EXPECT_EQ(rig.sim->updateCommands(), std::vector<std::uint8_t>{UpdateStart});
    EXPECT_FALSE(rig.dialog->isUpdating());
    EXPECT_TRUE(rig.child<QPushButton>("PB_offlineUpdate")->isEnabled());
}

// Leaves the window in the middle of an update in two ways, by closing it and by Esc, each first
// with the answer no and then with yes. Both ways have to go through the same question and the
// same clean-up.
TEST(UpdateNodeDialog, ClosingOrEscMidUpdateStopsAndKeepsVersions)
{
    for (const bool esc : {false, true}) {
        Rig rig;
        rig.open();
        // Shown for real, because the checks below use isVisible() to tell whether the window
        // closed.
        rig.dialog->show();
        rig.startOffline(rig.write(QStringLiteral("good.bin"), image(0x01022A)));
        // 500 ms is about a tenth of the transfer, so the nodes are still busy when the user
        // leaves.
        rig.poll(500);
        ASSERT_TRUE(rig.dialog->isUpdating());

        rig.answer = false;  // "no": stays open and updating
        if (esc)
            rig.dialog->reject();
        else
            rig.dialog->close();
        EXPECT_TRUE(rig.dialog->isVisible());
        EXPECT_TRUE(rig.dialog->isUpdating());

        rig.answer = true;
        if (esc) {
            // Sent as a key event so that the dialog's own key handling is tested; QDialog turns
            // Esc into reject(), which the first attempt called directly.
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(rig.dialog.get(), &key);
        } else {
            rig.dialog->close();
        }
        EXPECT_FALSE(rig.dialog->isVisible()) << esc;
        EXPECT_FALSE(rig.dialog->isUpdating());
        const auto commands = rig.sim->updateCommands();
        ASSERT_FALSE(commands.empty());
        // The stop has to be the last update command; a poll after it would mean the window was
        // still following the update.
        EXPECT_EQ(commands.back(), UpdateStop);
        // About twenty calls to close the nodes follow the stop; one more or one less is accepted.
        EXPECT_GE(rig.sim->closeAllNodesCalls(), 19);
        EXPECT_LE(rig.sim->closeAllNodesCalls(), 21);
        for (int i = 0; i < NodeCount; ++i)
            EXPECT_EQ(rig.sim->nodeFirmware(Suit, i), 0x010229u) << i;
    }
}

// The suit goes away between two polls. The next poll gets no answer, and the window has to end
// the update with one message naming the nodes, among them Hip, which is node 0.
TEST(UpdateNodeDialog, UnpluggedMidUpdateFails)
{
    Rig rig;
    rig.open();
    rig.startOffline(rig.write(QStringLiteral("good.bin"), image(0x01022A)));
    rig.poll(500);
    rig.sim->detach(Suit);
    rig.poll(500);
    EXPECT_FALSE(rig.dialog->isUpdating());
    ASSERT_EQ(rig.infos.size(), 1);
    EXPECT_TRUE(rig.infos[0].contains(QStringLiteral("Hip"))) << rig.infos[0].toStdString();
    // The simulator still tells the version of a detached suit, so the old firmware can be
    // checked.
    EXPECT_EQ(rig.sim->nodeFirmware(Suit, 0), 0x010229u);
}

// Checks the real message box, so it replaces the function that runs dialogs rather than relying
// on the info hook.
TEST(UpdateNodeDialog, UsbEnvironmentWarningOnFailedInit)
{
    Rig rig;
    rig.usbInitOk = false;
    // Copies of the box's properties, since the box itself belongs to the code that shows it and
    // may be gone once the runner returns.
    struct Box { QString title, text; QMessageBox::Icon icon; QMessageBox::StandardButtons buttons; };
    std::vector<Box> boxes;
    ModalRunner::setDialogRunner([&boxes](QDialog& d) {
        auto* box = qobject_cast<QMessageBox*>(&d);
        if (box)
            boxes.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
        // Answers as if OK had been pressed, so opening the window does not wait for a user.
        return int(QMessageBox::Ok);
    });
    rig.open();
    // The runner is shared by the whole program and refers to boxes, a local. It is taken out
    // before the first check, because a failing ASSERT would otherwise leave it in place for later
    // tests.
    ModalRunner::setDialogRunner(nullptr);
    EXPECT_EQ(rig.usbInitCalls, 1);
    // The warning box itself: title, warning icon and an OK button, not an untitled information.
    EXPECT_TRUE(rig.infos.isEmpty());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("警告"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("usb环境不正确,请确认!"));
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

// --- Router tab -----------------------------------------------------------------------------

namespace {

// Builds a record as the router returns it: name in bytes 3-22, password in 23-35, address in
// 36-39, channel in 40 and MAC in 41-46. What is not set here stays 0xAA, so a program that sends
// back bytes it should not is noticed.
RouterParaRecord routerRecord(std::uint8_t channel, std::uint8_t mac5)
{
    RouterParaRecord r{};
    r.fill(0xAA);  // bytes the program must not send back: header, tail
    // The name is exactly 20 characters long and fills its field with no zero at the end. Its last
    // four characters repeat the last two MAC bytes, which the renaming below depends on.
    const QByteArray name = usbtext::field(QStringLiteral("MRTKDPU-293r4686053E"), 20);
    const QByteArray pwd = usbtext::field(QStringLiteral("s3cret-Pass"), 13);
    std::copy(name.begin(), name.end(), r.begin() + 3);
    std::copy(pwd.begin(), pwd.end(), r.begin() + 23);
    const std::uint8_t address[4] = {10, 0, 0, 7};
    std::copy(address, address + 4, r.begin() + 36);
    r[40] = channel;
    // mac5 is the fifth byte and so ends up at offset 45 of the record.
    const std::uint8_t mac[6] = {0x00, 0x0C, 0x14, 0x03, mac5, 0x3E};
    std::copy(mac, mac + 6, r.begin() + 41);
    return r;
}

}  // namespace

// Follows one record through the router tab: read, shown, written back unchanged, then written
// with another MAC byte and channel. The simulator keeps the record last written, so it can be
// compared byte by byte.
TEST(UpdateNodeDialog, RouterWriteAfterReadSendsWhatWasRead)
{
    Rig rig;
    const RouterParaRecord read = routerRecord(6, 0x05);
    // The version 0x010203 is shown as 1.2.3 and the 72 as 72MHz.
    rig.sim->setRouter(read, 0x010203, 72);
    rig.open();
    QPushButton* write = rig.child<QPushButton>("PB_writeConfig");
    // A write sends back fields that come from a read, so the button stays disabled until one has
    // succeeded.
    EXPECT_FALSE(write->isEnabled()) << "nothing to write before a read";
    QLineEdit* pwd = rig.child<QLineEdit>("LE_PWD");
    EXPECT_TRUE(pwd->text().isEmpty()) << "no built-in password";
    EXPECT_EQ(pwd->echoMode(), QLineEdit::Password);

    rig.child<QTabWidget>("TW_Main")->setCurrentIndex(1);  // showing the tab reads the router
    EXPECT_EQ(rig.child<QLabel>("LBL_CPUHz")->text(), QStringLiteral("72MHz"));
    EXPECT_EQ(rig.child<QLabel>("LBL_Fwv")->text(), QStringLiteral("1.2.3"));
    EXPECT_EQ(rig.child<QLabel>("label_tips")->text(), QStringLiteral("Read Success."));
    EXPECT_EQ(rig.child<QLineEdit>("LE_SSID")->text(), QStringLiteral("MRTKDPU-293r4686053E"));
    EXPECT_EQ(pwd->text(), QStringLiteral("s3cret-Pass"));
    EXPECT_EQ(rig.child<QComboBox>("CBX_SN")->currentText(), QStringLiteral("05"));
    EXPECT_EQ(rig.child<QComboBox>("CBX_Channel")->currentText(), QStringLiteral("6"));
    ASSERT_TRUE(write->isEnabled());

    write->click();
    ASSERT_EQ(rig.sim->routerWrites(), 1);
    // Starts from zeros, takes bytes 3 to 46 from the record read (47 is one past the end) and
    // sets byte 1. An 0xAA carried over from the header or the tail would make the comparison
    // fail.
    RouterParaRecord expected{};
    expected[1] = 0x34;
    std::copy(read.begin() + 3, read.begin() + 47, expected.begin() + 3);
    EXPECT_EQ(rig.sim->routerRecord(), expected) << "0, 0x34, 0, payload as read, zeros 47-63";
    EXPECT_EQ(rig.infos, QStringList{QStringLiteral("Config Success.\r\nWait Router Rebooting...")});
    // A successful write leaves the tip of the read in place; the result is told in the message
    // instead.
    EXPECT_EQ(rig.child<QLabel>("label_tips")->text(), QStringLiteral("Read Success."));

    // Choosing the fifth MAC byte renames the network; the channel is the one chosen.
    rig.child<QComboBox>("CBX_SN")->setCurrentText(QStringLiteral("a7"));
    // The two characters for the fifth byte change from 05 to a7 in lower case, while the 3E after
    // them stays as it was read.
    EXPECT_EQ(rig.child<QLineEdit>("LE_SSID")->text(), QStringLiteral("MRTKDPU-293r4686a73E"));
    // The list starts at channel 1, so index 10 is channel 11.
    rig.child<QComboBox>("CBX_Channel")->setCurrentIndex(10);
    write->click();
    const RouterParaRecord second = rig.sim->routerRecord();
    // The name fills its 20 bytes without a closing zero, so the length is given explicitly.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&second[3]), 20), QByteArray("MRTKDPU-293r4686a73E"));
    EXPECT_EQ(second[40], 11);
    EXPECT_EQ(second[45], 0xA7);
    // Bytes 23 to 39 are the password and the address, which the two changes must not touch.
    EXPECT_TRUE(std::equal(second.begin() + 23, second.begin() + 40, read.begin() + 23)) << "password, address";

    // The third flag makes writes fail; the first two, used in the next test, make reading fail.
    rig.sim->setRouterFailures(false, false, true);
    write->click();
    EXPECT_EQ(rig.child<QLabel>("label_tips")->text(), QStringLiteral("Write Failed."));
}

// Values outside the lists: the channels stop short of 0 and 14, and the MAC list does not have
// 0xFF. The window must not put a neighbouring value in their place and write that to the router.
TEST(UpdateNodeDialog, RouterValuesTheListsCannotShowBlockTheWrite)
{
    const struct
    {
        const char* name;
        std::uint8_t channel, mac5;
        const char* combo;
    } cases[] = {
        {"channel 0", 0, 0x05, "CBX_Channel"},
        {"channel 14", 14, 0x05, "CBX_Channel"},
        {"MAC byte 0xFF", 6, 0xFF, "CBX_SN"},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.sim->setRouter(routerRecord(c.channel, c.mac5), 0x010203, 72);
        rig.open();
        rig.child<QPushButton>("PB_readConfig")->click();
        // -1 means that nothing is selected, so the user can see that the value read is not among
        // the choices.
        EXPECT_EQ(rig.child<QComboBox>(c.combo)->currentIndex(), -1) << c.name;
        // Clicks whether or not the button is enabled; what counts is that no write reaches the
        // router.
        rig.child<QPushButton>("PB_writeConfig")->click();
        EXPECT_EQ(rig.sim->routerWrites(), 0) << c.name;
    }

    // A fresh window whose first read fails: it shows the failure and 0 for the version, and
    // offers no write.
    Rig rig;
    rig.sim->setRouterFailures(true, true, false);
    rig.open();
    rig.child<QPushButton>("PB_readConfig")->click();
    EXPECT_EQ(rig.child<QLabel>("label_tips")->text(), QStringLiteral("Read Failed."));
    EXPECT_EQ(rig.child<QLabel>("LBL_Fwv")->text(), QStringLiteral("0"));
    EXPECT_FALSE(rig.child<QPushButton>("PB_writeConfig")->isEnabled());
}

// Fields have a fixed size in UTF-8, padded with zeros, and may be full without a closing zero.
// Text that does not fit is cut between characters.
TEST(UsbDeviceText, FieldsCutOnACharacterAndReadToTheFirstZero)
{
    // Three characters of three bytes each do not fit into 8: two take 6 bytes and two zeros
    // follow. In the fourth case 'a' leaves 3 bytes, too few for a four-byte character, so zeros
    // fill them. Expected bytes with zeros inside carry their length, since a plain C string would
    // end at the first one.
    const struct
    {
        QString text;
        int size;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("abc"), 5, QByteArray("abc\0\0", 5)},
        {QStringLiteral("abcdef"), 4, QByteArray("abcd")},
        {QStringLiteral("日本語"), 8, QByteArray("日本\0\0", 8)},
        {QStringLiteral("a") + QString::fromUtf8("\xF0\x9F\x98\x80"), 4, QByteArray("a\0\0\0", 4)},
        {QString(), 3, QByteArray(3, '\0')},
    };
    for (const auto& c : cases) {
        const QByteArray field = usbtext::field(c.text, c.size);
        EXPECT_EQ(field, c.bytes) << c.text.toStdString();
        const QString back = usbtext::read(reinterpret_cast<const std::uint8_t*>(field.constData()), c.size);
        // What comes back has to be a beginning of the original text; half a character at the cut
        // would turn into something that is not in it.
        EXPECT_TRUE(back.isEmpty() || c.text.startsWith(back)) << c.text.toStdString() << " read back as " << back.toStdString();
    }
    // No zero in the whole field, so reading has to stop at the size given.
    const std::uint8_t full[3] = {'x', 'y', 'z'};
    EXPECT_EQ(usbtext::read(full, 3), QStringLiteral("xyz"));
}

// --- Online update over https ---------------------------------------------------------------

namespace {

// A loopback https server with a certificate made for the test: answers GET with the files it
// holds (404 otherwise) and closes each connection after one answer.
class LoopbackHttps : public QTcpServer
{
public:
    // Filled in by makeCertificate(), which has to succeed before the first connection arrives.
    // The client side needs the certificate too, in order to trust it.
    QSslCertificate certificate;
    QSslKey key;
    // Looked up at each request, so a test may exchange a file while the server is running.
    std::map<QByteArray, QByteArray> files;
    // Paths in the order they were asked for, including those answered with 404.
    QList<QByteArray> requested;

    // Empty when no certificate could be made here (no openssl program).
    QString makeCertificate(const QString& dir)
    {
        // Makes a self-signed certificate valid for one day. The address has to be in
        // subjectAltName because the client compares it with the host in the URL, and -nodes
        // leaves the key without a passphrase, since none is given when it is loaded below.
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                       QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"),
                       dir + QStringLiteral("/key.pem"), QStringLiteral("-out"), dir + QStringLiteral("/cert.pem")});
        // A program that is not installed fails to start, which also makes waitForFinished()
        // return false.
        if (!openssl.waitForFinished(20000) || openssl.exitCode() != 0)
            return QStringLiteral("openssl could not make a certificate");
        QFile c(dir + QStringLiteral("/cert.pem"));
        QFile k(dir + QStringLiteral("/key.pem"));
        if (!c.open(QIODevice::ReadOnly) || !k.open(QIODevice::ReadOnly))
            return QStringLiteral("certificate files missing");
        certificate = QSslCertificate(c.readAll(), QSsl::Pem);
        // The algorithm has to be named and match the key: prime256v1 above is an elliptic curve.
        key = QSslKey(k.readAll(), QSsl::Ec, QSsl::Pem);
        return certificate.isNull() || key.isNull() ? QStringLiteral("certificate unreadable") : QString();
    }
    // The port is known once listen() has succeeded; before that serverPort() is 0.
    QString url(const char* path) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(serverPort()).arg(QLatin1String(path));
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // A child of the server, so a connection still open at the end of the test is deleted with
        // it.
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // Certificate and key have to be set before the handshake begins at the end of this
        // function.
        socket->setLocalCertificate(certificate);
        socket->setPrivateKey(key);
        // A request may arrive in several pieces. The lambda shares this buffer and collects them
        // until the blank line that ends the header.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            const int end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            // "GET /a.bin HTTP/1.1" splits into three words with the path second. A line of one
            // word gives an empty path, which is answered with 404 unless a file is held under it.
            const QList<QByteArray> line = buffer->left(buffer->indexOf("\r\n")).split(' ');
            const QByteArray path = line.size() > 1 ? line[1] : QByteArray();
            requested << path;
            const auto it = files.find(path);
            const QByteArray body = it == files.end() ? QByteArray("not here") : it->second;
            socket->write((it == files.end() ? "HTTP/1.1 404 Not Found\r\n" : "HTTP/1.1 200 OK\r\n") +
                          QByteArray("Content-Length: ") + QByteArray::number(body.size()) +
                          "\r\nConnection: close\r\n\r\n" + body);
            // Closes after the answer has been written out, as disconnectFromHost() waits for
            // pending data.
            socket->disconnectFromHost();
        });
        // deleteLater and not delete, because the socket is still emitting this signal.
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        socket->startServerEncryption();
    }
};

// Runs the event loop in short slices until done() holds or ms of real time have passed. done() is
// called repeatedly, so it must change nothing. The last call decides the result, so a condition
// that comes true just at the limit still counts. Client and server share this thread, so neither
// moves on without these slices.
template <typename Done>
bool waitFor(Done done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents() leaves deferred deletions alone. Without this line a finished reply
        // would stay a child of its network manager, and the wait for the replies to be gone would
        // run out of time.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return done();
}

QByteArray hex(const std::array<std::uint8_t, 16>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), 16).toHex();
}

}  // namespace

// The whole online path against the loopback server: fetch the version text, offer the version,
// download the image, check its digest and update. The first round serves a changed image and has
// to stop at the digest; the second serves the good one and has to finish.
TEST(UpdateNodeDialog, OnlineUpdateOverHttps)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "Qt has no TLS support here";
    QTemporaryDir dir;
    LoopbackHttps server;
    const QString why = server.makeCertificate(dir.path());
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // The window's requests start from the default configuration, so the certificate is added
    // there before a window is made, and the previous configuration is put back at the end.
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = before;
    trusting.addCaCertificate(server.certificate);
    QSslConfiguration::setDefaultConfiguration(trusting);

    const QByteArray good = image(0x01022A);
    QByteArray tampered = good;
    // One bit of the last byte differs while the size stays the same, so the length does not give
    // the change away.
    tampered[tampered.size() - 1] = char(tampered[tampered.size() - 1] ^ 1);
    const QByteArray md5 = QCryptographicHash::hash(good, QCryptographicHash::Md5).toHex();
    // One line with three parts separated by commas: address of the image, check value and MD5,
    // the last two as 32 hexadecimal digits. The MD5 is that of the good image in both rounds, so
    // the changed one does not match it.
    const QByteArray text = server.url("/KD3410R2_v1.2.42.bin").toUtf8() + "," + hex(CheckA) + "," + md5;
    server.files["/KD3410R2.txt"] = text;

    for (const bool intact : {false, true}) {
        server.files["/KD3410R2_v1.2.42.bin"] = intact ? good : tampered;
        Rig rig;
        rig.versionText = QUrl(server.url("/KD3410R2.txt"));
        rig.open(/*withStatus=*/intact);
        QPushButton* online = rig.child<QPushButton>("PB_onlineUpdate");
        if (!intact) {
            // The version text before the nodes' first status: offered once the status arrives.
            const int served = server.requested.size();
            // Waits until the request has been served and the reply object is gone, which means
            // that the window has dealt with the text. Checking the button any sooner would prove
            // nothing.
            ASSERT_TRUE(waitFor([&] {
                return server.requested.size() > served &&
                       rig.dialog->network()->findChildren<QNetworkReply*>().isEmpty();
            }));
            EXPECT_FALSE(online->isEnabled());
            // Brings the nodes' versions, the second thing the window needs; with both there the
            // button may be offered.
            rig.sim->step();
        }
        ASSERT_TRUE(waitFor([&] { return online->isEnabled(); })) << "version text offered";
        EXPECT_EQ(online->text(), QStringLiteral("开始更新（版本：1.2.42）"));
        EXPECT_EQ(rig.table()->item(0, 2)->text(), QStringLiteral("V1.2.41 -> V1.2.42"));
        online->click();
        if (!intact) {
            // The download and the digest check run in the event loop, so the click returns long
            // before the message appears.
            ASSERT_TRUE(waitFor([&] { return !rig.infos.isEmpty(); }));
            EXPECT_EQ(rig.infos[0], QStringLiteral("文件校验失败，请重新更新！"));
            EXPECT_EQ(rig.sim->stagedVersion(), 0u);
            EXPECT_TRUE(rig.sim->updateCommands().empty());
            continue;
        }
        // The update begins once the download is complete; from there on time is the injected one
        // again and poll() drives it.
        ASSERT_TRUE(waitFor([&] { return rig.dialog->isUpdating(); }));
        // Fourteen polls of 500 ms make 7000 ms, more than the 5000 ms of a transfer.
        for (int i = 0; i < 14 && rig.dialog->isUpdating(); ++i)
            rig.poll(500);
        EXPECT_FALSE(rig.dialog->isUpdating());
        EXPECT_EQ(rig.infos, QStringList{QStringLiteral("固件更新完成。")});
        for (int node = 0; node < NodeCount; ++node)
            EXPECT_EQ(rig.sim->nodeFirmware(Suit, node), 0x01022Au) << node;
    }
    QSslConfiguration::setDefaultConfiguration(before);
}
