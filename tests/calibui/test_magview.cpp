// The magnetometer view: frame intake, the node calls repeated for at most 3000 ms on an injected
// clock, the tile spin, the tile menu, and the tiles painted into an image; the node calls' way to
// the USB device library.
#include "FakeZkusbBackend.h"

#include "calibration/CalibrationConsole.h"
#include "calibration/MagCalculateThread.h"
#include "calibration/MagNodeCalls.h"
#include "calibration/ui/MagCaliGLWidget.h"
#include "core/GlobalContext.h"
#include "platform/zkusb.h"
#include "widgets/ModalRunner.h"

#include <QAction>
#include <QMenu>
#include <QOpenGLContext>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Records just the sensor ids, in call order. The matrix, centre and flag are ignored here, so the
// tests on this rig count calls, and the last test in the file checks the payload.
struct FakeNodeCalls : MagNodeCalls
{
    std::vector<std::uint32_t> begins;
    std::vector<std::uint32_t> sends;
    void beginNodeCalibrationData(std::uint32_t id) override { begins.push_back(id); }
    void sendNodeMagCalculateData(std::uint32_t id, const float*, const float*, std::uint8_t) override
    {
        sends.push_back(id);
    }
};

// Builds a frame of suit 5. The node calls name the same sensor by one number, suit * 256 +
// sensor, so sensor 4 shows up in the recorded calls as 1284.
SensorFrame magFrame(int sensor, float x, float y, float z, bool caliBit = true)
{
    SensorFrame f;
    f.setSensorId(5, static_cast<std::uint32_t>(sensor));
    f.setModeFlags(caliBit ? SensorFrame::ModeFlagMagCaliData : 0);
    const float m[3] = {x, y, z};
    f.setMag(m);
    return f;
}

// Builds a status list in which raw[0] = 1 marks every entry as present and raw[31] carries the
// calibration state. The default state 0 leaves a node idle, so sends are allowed.
std::vector<MotionCaptureSuit::ZKR5SensorStatus> present(int caliState = 0)
{
    std::vector<MotionCaptureSuit::ZKR5SensorStatus> list(47);
    for (auto& s : list) {
        s.raw[0] = 1;
        s.raw[31] = static_cast<std::uint8_t>(caliState);
    }
    return list;
}

// The view holds a lambda that reads now and a pointer to calls, so both are declared before it
// and outlive it. The lambda captures this, so a rig must not be copied or moved. Time passes only
// when a test changes now.
struct ViewRig
{
    std::int64_t now = 1000;
    FakeNodeCalls calls;
    MagCaliGLWidget view{nullptr, 5, [this] { return now; }, &calls, false};
};

}  // namespace

TEST(MagView, IntakeKeepsOnlyCalibrationFramesWithinTheTile)
{
    ViewRig r;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The rows run in order on one view, so stored is a running total: a rejected frame repeats
    // the count of the row before it.
    const struct {
        const char* name;
        SensorFrame frame;
        int stored;      // samples of sensor 3 afterwards
        bool receiving;  // sensor 3
    } rows[] = {
        {"inside", magFrame(3, 50, -20, 10), 1, true},
        {"at the edge", magFrame(3, 100, -100, 0), 2, true},
        {"above +100", magFrame(3, 101, 0, 0), 2, true},
        {"below -100", magFrame(3, 0, -140, 0), 2, true},
        {"not a number", magFrame(3, nan, 0, 0), 2, true},
        {"sensor above 16", magFrame(17, 1, 1, 1), 2, true},
        {"without the calibration bit", magFrame(3, 1, 1, 1, false), 2, false},
        {"bit back", magFrame(3, 1, 1, 1), 3, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        r.view.onNewNetData(row.frame);
        EXPECT_EQ(r.view.displayBuffer(3).count(), row.stored);
        EXPECT_EQ(r.view.displayBuffer(3).receiving, row.receiving);
    }
    // The fitting thread holds the same three samples as the display buffer, so rejected frames
    // reach neither.
    EXPECT_EQ(r.view.calculateThread().sampleCount(3), 3);
    // The display buffer keeps scaled values: an input of 50 is stored as 50 * 0.24 = 12.
    EXPECT_FLOAT_EQ(r.view.displayBuffer(3).samples[0].x(), 50 * 0.24f);
    // Five of the eight frames are not stored, yet the counter ends at 4, so one kind of unstored
    // frame is not counted as dropped.
    EXPECT_EQ(r.view.droppedFrames(), 4);
}

TEST(MagView, BeginIsRepeatedUntilTheNodeSendsOrThreeSecondsPass)
{
    ViewRig r;
    r.view.slotBeginMagCalculate(2);  // no status list yet: nothing
    EXPECT_FALSE(r.view.nodeCommand(2).beginPending);
    r.view.setStatusList(present());
    r.view.slotBeginMagCalculate();
    // The clock moves after each tick, so the ticks see 0, 100, ... 3000 ms since the request. The
    // one at exactly 3000 ms still sends, which makes the limit inclusive and gives 31 calls.
    for (int t = 0; t <= 3000; t += 100) {
        r.view.commandTick();
        r.now += 100;
    }
    r.view.commandTick();  // 3100 ms after the request: lapsed
    // 31 requests per sensor (0 .. 3000 ms), none after.
    EXPECT_EQ(std::count(r.calls.begins.begin(), r.calls.begins.end(), 5u * 256u + 4u), 31);
    EXPECT_FALSE(r.view.nodeCommand(4).beginPending);

    // Once the node's frames carry the calibration bit the request stops.
    r.calls.begins.clear();
    // The list was cleared above, so the single call expected at the end belongs to sensor 6 and
    // also shows that the lapsed requests stay silent.
    r.view.slotBeginMagCalculate(6);
    r.view.commandTick();
    r.view.onNewNetData(magFrame(6, 10, 10, 10));
    r.view.commandTick();
    EXPECT_EQ(r.calls.begins.size(), 1u);
}

TEST(MagView, FitIsSentOnlyWhenDoneAndWhileTheNodeIsIdle)
{
    ViewRig r;
    r.view.setStatusList(present());
    // Swallows console text during the test. The empty sink set at the end removes this one.
    CalibrationConsole::setSink([](const QByteArray&) {});
    r.view.slotSendMagCalData(1);
    r.view.commandTick();
    EXPECT_TRUE(r.calls.sends.empty()) << "no fit yet";
    // A fit from samples on an ellipsoid.
    for (int i = 0; i < 3000; ++i) {
        // a walks around the axis, while b takes the arcsine of a value spread evenly over -1 to
        // 1, so the points cover the whole sphere instead of crowding at the poles. For i = 1 the
        // fraction is 0.618 and the sine 0.236. With half axes 60, 40, 50 and centre (5, 0, -3),
        // no coordinate exceeds 65 in size, well inside the accepted range of 100.
        const double a = i * 0.7, b = std::asin(2.0 * ((i * 0.618) - std::floor(i * 0.618)) - 1.0);
        r.view.onNewNetData(magFrame(1, float(60 * std::cos(a) * std::cos(b) + 5), float(40 * std::sin(a) * std::cos(b)),
                                     float(50 * std::sin(b) - 3)));
    }
    // Runs the fit directly in the test, so its result can be checked on the next line without
    // waiting.
    r.view.calculateThread().processSensorAt(1);
    ASSERT_TRUE(r.view.fitDone(1));
    // The request stays pending after the first send, so two ticks at the same clock time give two
    // calls.
    r.view.slotSendMagCalData(1);
    r.view.commandTick();
    r.view.commandTick();
    EXPECT_EQ(r.calls.sends, (std::vector<std::uint32_t>{5u * 256u + 1u, 5u * 256u + 1u}));
    r.view.setStatusList(present(3));  // the node calibrates: nothing is sent
    r.view.commandTick();
    EXPECT_EQ(r.calls.sends.size(), 2u);
    CalibrationConsole::setSink({});
}

TEST(MagView, TilesSpinSlowDownAndStopOnPress)
{
    ViewRig r;
    r.view.layoutTiles(600, 400);
    const MagTileRect rect = r.view.tileRect(0);
    ASSERT_GT(rect.right, rect.left);
    const QPoint centre((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    // A release in the same millisecond gives no speed.
    QTest::mousePress(&r.view, Qt::LeftButton, Qt::NoModifier, centre);
    // No time has passed on the injected clock, so there is no duration to divide the 20 pixels
    // by.
    QTest::mouseRelease(&r.view, Qt::LeftButton, Qt::NoModifier, centre + QPoint(20, 0));
    EXPECT_EQ(r.view.tileRotation(0).speed, 0.0);
    QTest::mousePress(&r.view, Qt::LeftButton, Qt::NoModifier, centre);
    r.now += 10;
    QTest::mouseRelease(&r.view, Qt::LeftButton, Qt::NoModifier, centre + QPoint(20, 0));
    // 20 pixels in 10 ms give 2 pixels per millisecond.
    EXPECT_DOUBLE_EQ(r.view.tileRotation(0).speed, 2.0);
    int ticks = 0;
    // The tick limit ends the loop even if the speed never reaches zero.
    while (r.view.tileRotation(0).speed > 0.0 && ticks < 10000) {
        r.view.animationTick();
        ++ticks;
    }
    // Each tick multiplies the speed by 0.999, and below 0.01 it becomes zero. From 2.0 that takes
    // ln(0.005) / ln(0.999), about 5296 ticks; the tolerance of 2 absorbs rounding.
    EXPECT_NEAR(ticks, int(std::ceil(std::log(0.01 / 2.0) / std::log(0.999))), 2);
    // A press on a spinning tile stops it; a press outside every tile selects none.
    QTest::mousePress(&r.view, Qt::LeftButton, Qt::NoModifier, centre);
    r.now += 10;
    QTest::mouseRelease(&r.view, Qt::LeftButton, Qt::NoModifier, centre + QPoint(0, 30));
    QTest::mousePress(&r.view, Qt::RightButton, Qt::NoModifier, centre);
    EXPECT_EQ(r.view.tileRotation(0).speed, 0.0);
    QTest::mousePress(&r.view, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    EXPECT_EQ(r.view.selectedTile(), -1);
}

TEST(MagView, TileMenuOffersCalibrationForPresentSensors)
{
    ViewRig r;
    r.view.layoutTiles(600, 400);
    r.view.setStatusList(present());
    const MagTileRect rect = r.view.tileRect(2);
    const QPoint centre((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    QStringList enabled;
    // Stands in for the popup, which would otherwise wait for a user. It notes the enabled entries
    // and picks the first one. It refers to the local list, so it is removed before the test ends.
    ModalRunner::setMenuRunner([&](QMenu& menu, const QPoint&) -> QAction* {
        for (QAction* a : menu.actions())
            if (a->isEnabled())
                enabled << a->text();
        return menu.actions().value(0);
    });
    QTest::mousePress(&r.view, Qt::RightButton, Qt::NoModifier, centre);
    QTest::mouseRelease(&r.view, Qt::RightButton, Qt::NoModifier, centre);
    ModalRunner::setMenuRunner({});
    EXPECT_EQ(enabled, QStringList{QStringLiteral("校准节点")});
    EXPECT_TRUE(r.view.nodeCommand(2).beginPending);
}

TEST(MagView, TilesArePaintedIntoAnImage)
{
    ViewRig r;
    r.view.setStatusList(present());
    for (int i = 0; i < 200; ++i)
        r.view.onNewNetData(magFrame(0, float(i % 40), 0, 0));
    r.view.resize(600, 400);
    r.view.show();
    QTest::qWait(0);
    // A display without OpenGL leaves the widget without a usable context, so the test is skipped
    // there instead of failing.
    if (!r.view.context() || !r.view.context()->isValid())
        GTEST_SKIP() << "no OpenGL context on this display";
    const QImage image = r.view.grabFramebuffer();
    ASSERT_FALSE(image.isNull());
    const MagTileRect rect = r.view.tileRect(0);
    // The frame of a present tile is green (34, 177, 76) near the tile's top edge; the background grey.
    const int x = (rect.left + rect.right) / 2;
    bool green = false;
    // Searches nine rows around the tile's top edge, because the exact row of the frame line may
    // vary. The lower bound keeps the row from going negative. Grey 80 fails the green threshold
    // of 150, so the background cannot match.
    for (int y = std::max(0, rect.top - 4); y <= rect.top + 4; ++y) {
        const QColor c = image.pixelColor(x, y);
        green = green || (c.green() > 150 && c.red() < 100);
    }
    EXPECT_TRUE(green);
    EXPECT_EQ(image.pixelColor(2, image.height() - 3), QColor(80, 80, 80));
}

TEST(MagNodeCalls, ByDefaultReachTheContextsUsbLibraryOrAreReportedDropped)
{
    QByteArray console;
    const CalibrationConsole::Sink previous =
        CalibrationConsole::setSink([&console](const QByteArray& text) { console += text; });
    const float matrix[9] = {1, 0, 0, 0, 2, 0, 0, 0, 3};
    const float centre[3] = {4, 5, 6};
    MagNodeCalls* calls = MagNodeCalls::instance();

    calls->beginNodeCalibrationData(5u * 256u + 3u);  // no library yet
    EXPECT_TRUE(console.contains("node call dropped: begin magnetometer data of sensor 1283"));

    zkusb usb;
    auto backend = std::make_unique<FakeZkusbBackend>();
    // The library takes ownership of the backend, so a plain pointer is kept for reading what was
    // sent.
    FakeZkusbBackend* fake = backend.get();
    usb.setBackend(std::move(backend));
    // The global context now points to a local object, so it must be set back to null before usb
    // is destroyed.
    GlobalContext::instance()->setZkusb(&usb);
    console.clear();
    calls->beginNodeCalibrationData(5u * 256u + 3u);
    calls->sendNodeMagCalculateData(5u * 256u + 3u, matrix, centre, 1);
    const std::vector<ZkusbCommand> sent = fake->sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].kind, ZkusbCommand::NodeCall);
    EXPECT_EQ(sent[0].name, QStringLiteral("beginNodeCalibrationData"));
    EXPECT_EQ(sent[0].sensorId, 5u * 256u + 3u);
    EXPECT_EQ(sent[1].name, QStringLiteral("sendNodeMagCalculateData"));
    // Nine matrix floats and three centre floats make 48 bytes, and the flag byte follows at
    // offset 48. In the copied floats, index 4 is the middle of the matrix diagonal (2) and index
    // 11 the last centre value (6).
    ASSERT_EQ(sent[1].payload.size(), 49);
    float back[12];
    std::memcpy(back, sent[1].payload.constData(), sizeof back);
    EXPECT_EQ(back[4], 2.0f);
    EXPECT_EQ(back[11], 6.0f);
    EXPECT_EQ(sent[1].payload.at(48), 1);
    EXPECT_TRUE(console.isEmpty()) << console.toStdString();

    GlobalContext::instance()->setZkusb(nullptr);
    GlobalContext::release();
    CalibrationConsole::setSink(previous);
}
