// The USB device configuration windows against the simulated receiver on an injected clock: the
// node mixing configuration (one node and all 17), the wireless device configuration, and the
// glove binding window over simulated network suits.
#include "docks/AddGloveToListDialog.h"
#include "docks/UsbDeviceDialogs.h"

#include "NetRig.h"
#include "core/GlobalContext.h"
#include "core/tables/ResourcePaths.h"
#include "devices/usb/sim/SimulatedUsbReceiver.h"
#include "platform/LittleEndian.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

using namespace usbsim;

namespace {

// Full sensor ids are built from this as Suit * 256 + node, so the low byte holds the node index
// and the upper bytes the suit.
const std::uint32_t Suit = FirstSuitNumber;

// A USB device object on a simulated receiver whose time moves only when a dialog waits or a test
// sets it. The clock and the access callbacks capture this, so a rig must stay where it was built
// and must be declared before the dialogs that use it.
struct UsbRig
{
    // Milliseconds. Only the wait callback in access() advances it, so twenty retries with their
    // pauses cost no real time.
    std::int64_t now = 0;
    zkusb usb;
    // Not owned: usb holds the receiver once setBackend has taken it, so the pointer is good only
    // as long as usb is.
    SimulatedUsbReceiver* sim = nullptr;
    QStringList infos;

    UsbRig()
    {
        Options options = Options::suitsFrom(1);
        // Without a thread of its own the receiver does nothing between step() calls, so each
        // answer and status arrives at a point the test controls.
        options.ownThread = false;
        options.clock = [this] { return now; };
        auto backend = std::make_unique<SimulatedUsbReceiver>(options);
        // The raw pointer has to be taken before the move, which leaves backend empty.
        sim = backend.get();
        usb.setBackend(std::move(backend));
        sim->step();  // first status: every node online
    }
    // Hands a dialog the device, a way to wait and a way to tell the user something. Waiting moves
    // the clock first and steps the receiver second, so the step already sees the new time.
    // Messages are collected in infos instead of opening a box that would block the test.
    UsbDialogAccess access()
    {
        return {&usb,
                [this](int ms) {
                    now += ms;
                    sim->step();
                },
                [this](const QString& text) { infos << text; }};
    }
    // Counts over the full sent() list with no baseline taken, so an exact expectation needs a
    // fresh rig, as each table row builds.
    int requests(ZkusbCommand::Kind kind) const
    {
        int n = 0;
        for (const ZkusbCommand& c : sim->sent())
            n += c.kind == kind ? 1 : 0;
        return n;
    }
};

// Looks a widget up by its object name in the form. A wrong name or type is reported with the name
// but does not stop the test, because the ASSERT_ macros cannot be used in a function that returns
// a value; the null goes on to the caller.
template <typename T>
T* child(QWidget& w, const char* name)
{
    T* found = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(found) << name;
    return found;
}

QString status(QWidget& w) { return child<QLabel>(w, "LBL_Status")->text(); }

}  // namespace

// --- Mixing configuration of one node -------------------------------------------------------

TEST(KD3410SensorConfig, WritesTheRecordOfThePanelAndConfirmsItByReadingBack)
{
    // One edit made to a freshly read panel, with the values the written record must then hold.
    // The rows differ from the default record only in what their edit touches.
    struct Case
    {
        const char* name;
        std::function<void(KD3410SensorConfig&)> edit;
        std::uint16_t rate, flags;
        std::uint8_t magInFusion;
        std::uint16_t threshold;
    };
    // In the second row the flags fall from 0x1D to 0x05: the two boxes together clear 0x18, and
    // the remaining bits stay as read.
    const Case cases[] = {
        {"60 Hz defaults", [](KD3410SensorConfig& p) { p.onDefaultConfig60Hz(); }, 60, 0x1D, 1, 60},
        {"gyro and magnetic field off",
         [](KD3410SensorConfig& p) {
             child<QCheckBox>(p, "CB_Gyro")->setChecked(false);
             child<QCheckBox>(p, "CB_Mag")->setChecked(false);
         },
         100, 0x05, 1, 60},
        {"magnetometer out of the fusion",
         [](KD3410SensorConfig& p) {
             child<QRadioButton>(p, "RB_MagDisEn")->click();
             child<QSlider>(p, "HS_MagDisturb")->setValue(25);
         },
         100, 0x1D, 0, 25},
    };
    for (const Case& c : cases) {
        UsbRig rig;
        const std::uint32_t id = Suit * 256 + 4;
        KD3410SensorConfig panel(nullptr, rig.access());
        panel.setSensorId(id);
        // Reading comes before the edit, since a read fills the panel from the node's record and
        // would overwrite the edit.
        panel.onRead();
        ASSERT_EQ(status(panel), QStringLiteral("状态：读取成功。")) << c.name;
        c.edit(panel);
        child<QPushButton>(panel, "PB_Write")->click();
        EXPECT_EQ(panel.lastWrite(), KD3410SensorConfig::WriteResult::Confirmed) << c.name;
        EXPECT_TRUE(status(panel).contains(QStringLiteral("配置成功"))) << c.name;
        ASSERT_EQ(rig.infos.size(), 1) << c.name;

        // The whole record is rebuilt by hand from zeros, so bytes not set below, such as 13 and
        // 19 to 63, must be zero in the written record too. Bytes 5, 8, 11 and 16 are 1, each just
        // ahead of a value. Values are little-endian: a rate of 60 gives 0x3C at byte 6 and 0 at
        // byte 7.
        std::uint8_t expected[64] = {};
        le::storeU32(&expected[1], id);
        expected[5] = 1;
        le::storeU16(&expected[6], c.rate);
        expected[8] = 1;
        le::storeU16(&expected[9], c.flags);
        expected[11] = 1;
        expected[12] = c.magInFusion;
        le::storeU16(&expected[14], c.threshold);
        expected[16] = 1;
        // The same in each row, because none of the edits touches this value.
        le::storeU16(&expected[17], 30);
        // Taken from the receiver and not from the panel, so it shows what really reached the
        // node.
        const SensorMixAlgConfig_KD3410_PC2ND_TypeDef written = rig.sim->mixConfig(Suit, 4);
        EXPECT_EQ(std::memcmp(written.b, expected, 64), 0) << c.name;
    }
}

TEST(KD3410SensorConfig, ReadsRetryRefuseAndBlock)
{
    SensorMixAlgConfig_KD3410_PC2ND_TypeDef nobody;  // answers, but names no sensor
    SensorMixAlgConfig_KD3410_PC2ND_TypeDef rate30 = SimulatedUsbReceiver::defaultMixConfig(Suit * 256 + 2);
    le::storeU16(&rate30.b[6], 30);
    // The setUp runs on the receiver before the panel exists; the other fields are what one
    // onRead() must leave behind.
    struct Case
    {
        const char* name;
        int node;
        std::function<void(SimulatedUsbReceiver&)> setUp;
        const char* status;
        // Twenty tries is where a read gives up, and a record without a sensor id uses up tries
        // just as silence does. Zero means the read was refused before anything was sent.
        int requests;
        int rateItem;  // -1: no selection
    };
    const Case cases[] = {
        {"answer on the third try", 2, [](SimulatedUsbReceiver& s) { s.answerFromTry(Suit, 2, 3); },
         "状态：读取成功。", 3, 0},
        {"silent node", 2, [](SimulatedUsbReceiver& s) { s.setFault(Suit, Fault::Silence); }, "状态：读取失败。", 20, 0},
        {"record without sensor id", 2, [&](SimulatedUsbReceiver& s) { s.setMixConfig(Suit, 2, nobody); },
         "状态：读取失败。", 20, 0},
        {"node off", 2, [](SimulatedUsbReceiver& s) { s.setNodeOnline(Suit, 2, false); }, "状态：未连接。", 0, 0},
        {"index past the last sensor", 47, [](SimulatedUsbReceiver&) {}, "状态：传感器编号无效。", 0, 0},
        {"rate not in the list", 2, [&](SimulatedUsbReceiver& s) { s.setMixConfig(Suit, 2, rate30); },
         "状态：读取成功。", 1, -1},
    };
    for (const Case& c : cases) {
        UsbRig rig;
        c.setUp(*rig.sim);
        // The device learns of a node switched off from the next status, so this step must come
        // between the setup and the read.
        rig.sim->step();
        KD3410SensorConfig panel(nullptr, rig.access());
        panel.setSensorId(Suit * 256 + std::uint32_t(c.node));
        panel.onRead();
        EXPECT_EQ(status(panel), QString::fromUtf8(c.status)) << c.name;
        EXPECT_EQ(rig.requests(ZkusbCommand::ReqSensorMixAlgConfig), c.requests) << c.name;
        EXPECT_EQ(child<QComboBox>(panel, "CBX_UploadFreq")->currentIndex(), c.rateItem) << c.name;
        if (c.rateItem < 0) {
            // An off-list rate is never written back as some other value.
            panel.onWrite();
            EXPECT_EQ(rig.sim->mixConfigWrites(), 0) << c.name;
            EXPECT_EQ(panel.lastWrite(), KD3410SensorConfig::WriteResult::NotSent) << c.name;
        }
    }
}

TEST(KD3410SensorConfig, ReadBackComparesOnlyWhatTheNodeActsOn)
{
    const SensorMixAlgConfig_KD3410_PC2ND_TypeDef written = SimulatedUsbReceiver::defaultMixConfig(Suit * 256);
    // Flips one bit in one byte at a time, so each of the 64 bytes is judged alone. At offset 6
    // the rate 100 (0x64) becomes 36 (0x24) and must fail the match; at offset 5 the 1 becomes
    // 0x41 and must still match. Differences in the sensor id, bytes 1 to 4, are ignored as well.
    for (int offset = 0; offset < 64; ++offset) {
        SensorMixAlgConfig_KD3410_PC2ND_TypeDef read = written;
        read.b[offset] ^= 0x40;
        const bool acted = offset == 6 || offset == 7 || offset == 9 || offset == 10 || offset == 12 ||
                           offset == 14 || offset == 15 || offset == 17 || offset == 18;
        EXPECT_EQ(mixcfg::readBackMatches(read, written), !acted) << offset;
    }
}

TEST(KD3410SensorConfig, NodeOffAfterTheWriteIsWrittenNotConfirmed)
{
    UsbRig rig;
    KD3410SensorConfig panel(nullptr, rig.access());
    panel.setSensorId(Suit * 256 + 9);
    panel.onRead();
    // Set only after the read has succeeded, so the node is lost between the write and its
    // read-back and not earlier.
    rig.sim->setFault(Suit, Fault::OffAfterWrite);
    panel.onWrite();
    EXPECT_EQ(panel.lastWrite(), KD3410SensorConfig::WriteResult::NotConfirmed);
    EXPECT_TRUE(status(panel).contains(QStringLiteral("已写入，未确认"))) << status(panel).toStdString();
    EXPECT_FALSE(status(panel).contains(QStringLiteral("配置成功")));
    ASSERT_EQ(rig.infos.size(), 1);
    EXPECT_TRUE(rig.infos[0].startsWith(QStringLiteral("已写入，未确认"))) << rig.infos[0].toStdString();
    // The write did reach the node; only the confirmation is missing, which is why the result is
    // neither a success nor NotSent.
    EXPECT_EQ(rig.sim->mixConfigWrites(), 1);
}

TEST(KD3410SensorMultiConfig, ReadsAllNodesAndWritesThemWithoutBoxes)
{
    UsbRig rig;
    // Must happen before the window is built, because its constructor already reads the nodes.
    rig.sim->setNodeOnline(Suit, 5, false);
    rig.sim->step();
    KD3410SensorMultiConfig window(Suit, nullptr, rig.access());
    // Panels are indexed by node, 0 to 16.
    ASSERT_EQ(window.panels().size(), 17u);
    EXPECT_EQ(rig.requests(ZkusbCommand::ReqSensorMixAlgConfig), 16);  // node 5 is off
    EXPECT_EQ(status(*window.panels()[5]), QStringLiteral("状态：未连接。"));

    child<QPushButton>(window, "PB_DefaultConfig60Hz")->click();
    child<QPushButton>(window, "PB_WriteConfig")->click();
    EXPECT_TRUE(rig.infos.isEmpty());
    // One write for each node online: 17 less node 5. The shared write also keeps the panels'
    // message boxes back, so infos stays empty.
    EXPECT_EQ(rig.sim->mixConfigWrites(), 16);
    const SensorMixAlgConfig_KD3410_PC2ND_TypeDef last = rig.sim->mixConfig(Suit, 16);
    EXPECT_EQ(le::loadU16(&last.b[6]), 60);

    // A panel's own write shows its box again, unless its last write failed.
    rig.sim->setNodeOnline(Suit, 5, true);
    // Brings the status that shows node 5 online again; without it the panel would still take the
    // node as not connected.
    rig.sim->step();
    window.panels()[3]->onWrite();
    EXPECT_EQ(rig.infos.size(), 1);
    // Node 5 was off during the shared write, so that write failed for this panel. This one is
    // confirmed yet shows no box, and the count stays at 1.
    window.panels()[5]->onWrite();
    EXPECT_EQ(window.panels()[5]->lastWrite(), KD3410SensorConfig::WriteResult::Confirmed);
    EXPECT_EQ(rig.infos.size(), 1);
}

// --- Wireless device configuration ----------------------------------------------------------

namespace {

// The id the device is addressed by. It is separate from the serialNum in its configuration, which
// a write can change while this stays the same.
const std::uint32_t Device = 0x1403013E;

// A configuration the form can show in full, apart from the Euler bit. In serialNum the upper
// three bytes are the suit (0x140301) and the low byte is the body part (5).
KD3430Config deviceConfig()
{
    KD3430Config c;
    c.uploadFreq = 100;
    c.serialNum = 0x14030105;
    c.channel = 7;
    c.dataTypes = 0x1F;
    c.connectMode = 1;
    // Copies the ten characters without a terminator; the bytes after them belong to the field and
    // must survive a write unchanged.
    std::memcpy(c.ssid.data(), "studio-net", 10);
    std::memcpy(c.pwd.data(), "12345678", 8);
    c.cyptMode = 2;
    // Highest byte first: 0xC0 is the 192 shown in LE_IP1.
    c.remoteAddr = 0xC0A80101;
    c.remotePort = 5001;
    return c;
}

// Compares field by field, since a memcmp of the structs would also compare any padding between
// members. The ssid and pwd comparisons take in the bytes after the text.
bool sameConfig(const KD3430Config& a, const KD3430Config& b)
{
    return a.uploadFreq == b.uploadFreq && a.serialNum == b.serialNum && a.channel == b.channel &&
           a.dataTypes == b.dataTypes && a.connectMode == b.connectMode && a.ssid == b.ssid && a.pwd == b.pwd &&
           a.cyptMode == b.cyptMode && a.remoteAddr == b.remoteAddr && a.remotePort == b.remotePort;
}

}  // namespace

TEST(KD3430ConfigDlg, ReadShowsTheDeviceAndAnUnchangedWriteSendsItBackAsRead)
{
    UsbRig rig;
    const KD3430Config read = deviceConfig();
    rig.sim->setDeviceConfig(Device, read);
    KD3430ConfigDlg dlg(nullptr, rig.access());
    dlg.setDeviceId(Device);
    // Surrounds onRead() alone, so the log checked below holds what the read printed and nothing
    // from building the dialog.
    testing::internal::CaptureStdout();
    dlg.onRead();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("ssid:studio-net"), std::string::npos);
    EXPECT_EQ(log.find("12345678"), std::string::npos) << "the password is never written out";

    // The list is matched on the suit bytes of serialNum, not on its low byte: 0x14030105 selects
    // the entry ending in 3E, while the 05 selects the body part in the next list.
    EXPECT_EQ(child<QComboBox>(dlg, "CBX_SN")->currentText(), QStringLiteral("1403013E"));
    EXPECT_EQ(child<QComboBox>(dlg, "CBX_Part")->currentText(), QStringLiteral("左小臂/Left Arm"));
    EXPECT_EQ(child<QComboBox>(dlg, "CBX_Channel")->currentText(), QStringLiteral("7"));
    const char* checked[] = {"CB_Quat", "CB_Accel", "CB_Gyro", "CB_Mag"};
    for (const char* name : checked)
        EXPECT_TRUE(child<QCheckBox>(dlg, name)->isChecked()) << name;
    // The value read is 0x1F, with all five bits set, yet this box stays clear. The write has to
    // keep the bit from the record it read and cannot take it from the box.
    EXPECT_FALSE(child<QCheckBox>(dlg, "CB_Euler")->isChecked());
    const char* octets[] = {"LE_IP1", "LE_IP2", "LE_IP3", "LE_IP4"};
    const char* expectedOctets[] = {"192", "168", "1", "1"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(child<QLineEdit>(dlg, octets[i])->text(), QString::fromLatin1(expectedOctets[i]));
    QLineEdit* password = child<QLineEdit>(dlg, "LE_PWD");
    EXPECT_EQ(password->text(), QStringLiteral("12345678"));
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(status(dlg).endsWith(QStringLiteral("获取参数成功")));

    QPushButton* apply = child<QPushButton>(dlg, "PB_WriteConfig");
    ASSERT_TRUE(apply->isEnabled());
    apply->click();
    KD3430Config written;
    ASSERT_TRUE(rig.sim->deviceConfig(Device, written));
    EXPECT_EQ(rig.sim->deviceConfigWrites(), 1);
    EXPECT_TRUE(sameConfig(written, read)) << "every field as read, the Euler bit and zero padding included";
    EXPECT_TRUE(status(dlg).endsWith(QStringLiteral("配置成功")));

    // Serial item 2 and the head: the suit of item 2, body part 2; the rest unchanged.
    child<QComboBox>(dlg, "CBX_SN")->setCurrentIndex(2);
    child<QComboBox>(dlg, "CBX_Part")->setCurrentIndex(2);
    // The channel list starts at 1, so item 12 is channel 13.
    child<QComboBox>(dlg, "CBX_Channel")->setCurrentIndex(12);
    child<QCheckBox>(dlg, "CB_Mag")->setChecked(false);
    apply->click();
    ASSERT_TRUE(rig.sim->deviceConfig(Device, written));
    // Suit 0x140302 from the serial list, shifted up one byte, plus body part 2.
    EXPECT_EQ(written.serialNum, 0x14030202u);
    EXPECT_EQ(written.channel, 13);
    // Clearing the magnetic field box takes 0x10 from 0x1F; the Euler bit is still carried along.
    EXPECT_EQ(written.dataTypes, 0x0F);
    EXPECT_EQ(written.pwd, read.pwd);

    rig.sim->refuseDeviceConfigWrites(true);
    apply->click();
    EXPECT_TRUE(status(dlg).endsWith(QStringLiteral("配置失败")));
}

TEST(KD3430ConfigDlg, ValuesTheListsCannotShowBlockTheWrite)
{
    // One value that its list has no entry for. The list must then show no selection, so that no
    // neighbouring value is displayed in its place.
    struct Case
    {
        const char* name;
        std::function<void(KD3430Config&)> edit;
        const char* combo;
        // A channel outside 1 to 13 fails the read itself; the other values leave the read
        // successful and only the selection blank.
        bool readOk;
        bool written;  // the field is not one the write changes: the write goes ahead, value as read
    };
    const Case cases[] = {
        {"channel 0", [](KD3430Config& c) { c.channel = 0; }, "CBX_Channel", false, false},
        {"channel 14", [](KD3430Config& c) { c.channel = 14; }, "CBX_Channel", false, false},
        {"frame rate 30", [](KD3430Config& c) { c.uploadFreq = 30; }, "CBX_UploadFreq", true, true},
        {"suit outside the list", [](KD3430Config& c) { c.serialNum = 0x15000001; }, "CBX_SN", true, false},
        {"body part 20", [](KD3430Config& c) { c.serialNum = 0x14030114; }, "CBX_Part", true, false},
    };
    for (const Case& c : cases) {
        UsbRig rig;
        KD3430Config config = deviceConfig();
        c.edit(config);
        rig.sim->setDeviceConfig(Device, config);
        KD3430ConfigDlg dlg(nullptr, rig.access());
        dlg.setDeviceId(Device);
        dlg.onRead();
        EXPECT_EQ(child<QComboBox>(dlg, c.combo)->currentIndex(), -1) << c.name;
        EXPECT_EQ(status(dlg).endsWith(QStringLiteral("获取参数成功")), c.readOk) << c.name;
        // Changes another field, so the write has something to carry: channel 3 must arrive while
        // the frame rate of 30 goes back as read.
        if (c.written)
            child<QComboBox>(dlg, "CBX_Channel")->setCurrentIndex(2);
        // Called directly and not through the button, so a refusal must come from the write itself
        // and not from a disabled button.
        dlg.onWrite();
        EXPECT_EQ(rig.sim->deviceConfigWrites(), c.written ? 1 : 0) << c.name;
        KD3430Config written;
        if (c.written && rig.sim->deviceConfig(Device, written)) {
            EXPECT_EQ(written.channel, 3) << c.name;
            EXPECT_EQ(written.uploadFreq, config.uploadFreq) << c.name;
            EXPECT_TRUE(status(dlg).endsWith(QStringLiteral("配置成功"))) << c.name;
        }
    }

    // A device that gives nothing leaves the form as it was and offers no write.
    UsbRig rig;
    KD3430ConfigDlg dlg(nullptr, rig.access());
    // This rig was given no device configuration, so the read gets nothing for this id.
    dlg.setDeviceId(0x99);
    dlg.onRead();
    EXPECT_FALSE(child<QPushButton>(dlg, "PB_WriteConfig")->isEnabled());
    // The port the form starts with, since no record was ever read here.
    EXPECT_EQ(child<QLineEdit>(dlg, "LE_Port")->text(), QStringLiteral("5001"));
    EXPECT_TRUE(status(dlg).isEmpty());
}

// --- Glove binding window -------------------------------------------------------------------

TEST(AddGloveToListDialog, ListsTheNetworkSuitsAfreshAtEachShowing)
{
    GlobalContext* context = GlobalContext::instance();
    // The context is shared by the whole process. The earlier network is kept so it can be put
    // back at the end; otherwise the context would point at the local NetRig after its
    // destruction.
    llnet* before = context->getLlnet();
    AddGloveToListDialog dlg;
    QStackedWidget* pages = child<QStackedWidget>(dlg, "stackedWidget");

    // With no network the dialog shows its second page, which holds only the notice.
    context->setLlnet(nullptr);
    dlg.show();
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_EQ(child<QLabel>(dlg, "label")->text(), QStringLiteral("未发现可用设备"));
    dlg.close();

    NetRig net(SimConfig::suitsFrom(3, 0x140300, false, SimMotion::TPose));
    // Gives the simulated suits time to appear in the suit list; the next check makes sure all
    // three are there before the dialog reads it.
    net.steps(30);
    ASSERT_EQ(net.net.getSuitList().size(), 3u);
    context->setLlnet(&net.net);
    QWidget* contents = child<QWidget>(dlg, "scrollAreaWidgetContents");
    // The second showing proves the rows are rebuilt and not added to: rows left over from the
    // first would make six.
    for (int showing = 0; showing < 2; ++showing) {
        dlg.show();
        EXPECT_EQ(pages->currentIndex(), 0);
        const auto rows = contents->findChildren<AddGloveToListItem*>();
        ASSERT_EQ(rows.size(), 3) << "showing " << showing;
        // Rows follow the order of the network's suit list.
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(dlg.rows()[i]->suitNumber(), net.net.getSuitList()[i]->getSuitNumber());
        // Binding and unbinding must leave the row in place, so the count below is still three.
        child<QPushButton>(*dlg.rows()[0], "PB_Bind")->click();
        child<QPushButton>(*dlg.rows()[0], "PB_UnBind")->click();
        EXPECT_EQ(contents->findChildren<AddGloveToListItem*>().size(), 3);
        dlg.close();
        EXPECT_TRUE(dlg.rows().empty());
    }
    context->setLlnet(before);
}

// --- Window icons ---------------------------------------------------------------------------

// The glove binding window and both node mixing windows carry the program's picture icon
// (Daktilune.png), not the .ico of the other windows.
TEST(UsbWindowIcons, GloveBindingAndNodeMixingWindowsShowThePictureIcon)
{
    // One size for all the icons, so the images can be compared pixel by pixel; QPixmap has no
    // comparison of its own, hence toImage().
    const QSize size(32, 32);
    const QImage picture = QIcon(WindowPictureIconPath).pixmap(size).toImage();
    ASSERT_FALSE(picture.isNull()) << "no " << WindowPictureIconPath.toStdString() << " in the run folder";
    // If both icons rendered alike, the comparison in the loop would pass for either one and prove
    // nothing.
    ASSERT_NE(picture, QIcon(WindowIconPath).pixmap(size).toImage()) << "the two icons look alike";

    UsbRig rig;
    AddGloveToListDialog glove;
    KD3410SensorConfig one(nullptr, rig.access());
    KD3410SensorMultiConfig all(Suit, nullptr, rig.access());
    // The element type is spelled out because the three pointers have different types, from which
    // no common list type can be deduced.
    for (QWidget* window : std::initializer_list<QWidget*>{&glove, &one, &all})
        EXPECT_EQ(window->windowIcon().pixmap(size).toImage(), picture) << window->metaObject()->className();
}
