// Suits of the USB device library in the actor list: the network receiver adopts them, their rows
// follow the simulated receiver's status, their frames reach the suit object and the receiver's
// frame signal, and unplugging or plugging them again never adds a row.
#include "ListRig.h"

#include "devices/net/llnet.h"
#include "devices/usb/sim/SimulatedUsbReceiver.h"
#include "platform/zkusb.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QIcon>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace {

// Joins the USB library, the network receiver and the actor list around a simulated receiver that
// moves only when run() steps it. Members are destroyed in reverse order, so the list goes before
// the receiver and the receiver before the library they were connected to.
struct UsbRig
{
    std::int64_t simNow = 0;
    zkusb library;
    llnet receiver;
    ListRig list;
    // Borrowed: the backend belongs to library once setBackend() has taken it.
    usbsim::SimulatedUsbReceiver* sim = nullptr;
    // Atomic because the counting slot is connected directly and so runs in whichever thread emits
    // the signal.
    std::atomic<int> framesSeen{0};

    explicit UsbRig(usbsim::Options options = usbsim::Options::suitsFrom(1))
    {
        // The links are made before setBackend() at the end of the constructor, since the first
        // test expects the suit to be listed before any step has run.
        receiver.followLibrary(&library);
        list.dock.setNetwork(&receiver, nullptr);
        list.dock.setUsbLibrary(&library);
        QObject::connect(&library, &zkusb::newSuitCreated, &list.dock, &ActorListDock::onNewSuitAnnounced);
        QObject::connect(
            &receiver, &llnet::newDataVecfromSuit, &list.dock,
            [this](const std::vector<SensorFrame>& frames) { framesSeen += int(frames.size()); },
            Qt::DirectConnection);
        // Without its own thread the simulation advances only through step(), and it reads simNow
        // through a lambda that holds this rig's address.
        options.ownThread = false;
        options.clock = [this] { return simNow; };
        auto backend = std::make_unique<usbsim::SimulatedUsbReceiver>(std::move(options));
        // Taken before the move, which leaves backend null.
        sim = backend.get();
        library.setBackend(std::move(backend));
    }
    // The receiver runs for ms; the list's clock moves on as much.
    void run(int ms, int stepMs = 10)
    {
        // A part step counts as a whole one: run(25) makes three steps of 10 and moves both clocks
        // by 30 ms. The clocks move first, so step() already sees the new time.
        for (int t = 0; t < ms; t += stepMs) {
            simNow += stepMs;
            list.nowMs += stepMs;
            sim->step();
        }
    }
    // Lets a status change that came too soon for the list reach its rows (a real timer of at
    // most 200 ms).
    void settle()
    {
        // The limit ends the wait if the pending flag never clears; the test then fails on its own
        // checks instead of hanging.
        QDeadlineTimer limit(3000);
        while (model()->statusUpdatePending() && !limit.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    deviceTreeModel* model() const { return list.dock.model(); }
    const deviceTreeItem* suitRow() const { return model()->getItem(list.topLevel(0)); }
    QString cell(const deviceTreeItem* row, int column) const
    {
        return model()->data(model()->indexOf(row, column), Qt::DisplayRole).toString();
    }
};

const std::uint32_t Suit = usbsim::FirstSuitNumber;

}  // namespace

TEST(UsbSuitList, ALibrarySuitIsListedWithItsSensorsBatteryAndFrames)
{
    UsbRig rig;
    ASSERT_EQ(rig.model()->countLiveSuits(), 1);
    const deviceTreeItem* row = rig.suitRow();
    EXPECT_EQ(row->deviceId, Suit);
    ASSERT_EQ(row->childCount(), 17);
    MotionCaptureSuit* suit = rig.library.getMotionCaptureSuit(Suit);
    ASSERT_NE(suit, nullptr);
    EXPECT_EQ(rig.receiver.findSuit(Suit), suit);

    // The battery shows within a second of the receiver's and the list's time.
    int shownAtMs = 0;
    // Gives up at 2000 ms, so a battery that never shows fails the 1000 ms check below.
    while (rig.cell(row->child(3), 2) != QStringLiteral("80%") && shownAtMs < 2000) {
        rig.run(10);
        shownAtMs += 10;
    }
    EXPECT_LE(shownAtMs, 1000);
    // Tops the run up to 400 ms in all: a battery shown at 100 ms leaves 300 to run, one shown
    // after 400 leaves none.
    rig.run(std::max(0, 400 - shownAtMs));
    EXPECT_EQ(rig.cell(row->child(3), 2), QStringLiteral("80%"));
    EXPECT_EQ(rig.cell(row->child(3), 3), QStringLiteral("v1.2.41"));
    EXPECT_EQ(row->child(10)->child(2)->online, 1);
    // framesSeen adds up the entries of each vector, not the signals, so the bound is 1410 sensor
    // frames.
    EXPECT_GE(rig.framesSeen.load(), 30 * 47);
    SensorFrame last;
    ASSERT_TRUE(suit->getLastFrameByIndexInSuit(12, last));
    // A sensor id is the suit number moved up by 8 bits with the index in the low byte.
    EXPECT_EQ(last.getSensorId(), (Suit << 8) | 12u);
    EXPECT_EQ(last.getModeFlags(), 0);

    // Magnetometer calibration of node 3: its frames carry mode flag 0x10 until the fit arrives.
    rig.library.beginNodeCalibrationData((Suit << 8) | 3u);
    rig.run(30);
    ASSERT_TRUE(suit->getLastFrameByIndexInSuit(3, last));
    EXPECT_EQ(last.getModeFlags() & SensorFrame::ModeFlagMagCaliData, SensorFrame::ModeFlagMagCaliData);
    // The neighbouring node shows that the flag stays with the node being calibrated.
    ASSERT_TRUE(suit->getLastFrameByIndexInSuit(4, last));
    EXPECT_EQ(last.getModeFlags(), 0);
    const float matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float centre[3] = {0.1f, 0.2f, 0.3f};
    rig.library.sendNodeMagCalculateData((Suit << 8) | 3u, matrix, centre, 1);
    rig.run(200);
    ASSERT_TRUE(suit->getLastFrameByIndexInSuit(3, last));
    EXPECT_EQ(last.getModeFlags(), 0);
    EXPECT_EQ(suit->getSensorStatusVec()[3].calibrationState(), 1);
    // Element 10 is centre[1]: the nine matrix values take 0 to 8 and the centre starts at 9.
    EXPECT_EQ(rig.sim->nodeMagFit(Suit, 3).at(10), 0.2f);
}

TEST(UsbSuitList, UnpluggedShowsOfflineAndPluggedAgainReusesTheSuitAndRow)
{
    UsbRig rig;
    rig.run(300);
    MotionCaptureSuit* before = rig.library.getMotionCaptureSuit(Suit);
    const deviceTreeItem* row = rig.suitRow();
    ASSERT_EQ(row->child(0)->online, 1);

    rig.sim->detach(Suit);
    EXPECT_EQ(rig.library.getMotionCaptureSuit(Suit), nullptr);
    const int frames = rig.framesSeen.load();
    rig.run(300);
    rig.settle();
    EXPECT_EQ(rig.framesSeen.load(), frames);
    EXPECT_EQ(row->child(0)->online, 0);
    // QIcon has no equality operator, so the cache keys tell whether both are the same icon.
    EXPECT_EQ(qvariant_cast<QIcon>(rig.model()->data(rig.model()->indexOf(row->child(0)), Qt::DecorationRole)).cacheKey(),
              rig.model()->icon(deviceTreeModel::IconSensorOffline).cacheKey());

    usbsim::SuitSpec spec;
    spec.number = Suit;
    rig.sim->attach(spec);
    rig.run(300);
    // The same address as before the unplugging: the lookup gave null meanwhile, but the suit
    // object was kept.
    EXPECT_EQ(rig.library.getMotionCaptureSuit(Suit), before);
    EXPECT_EQ(rig.receiver.findSuit(Suit), before);
    EXPECT_EQ(rig.model()->rowCount(), 1);
    EXPECT_EQ(rig.list.dock.liveActorCount(), 1);
    EXPECT_EQ(rig.suitRow(), row);
    EXPECT_EQ(row->child(0)->online, 1);
    EXPECT_GT(rig.framesSeen.load(), frames);
}

TEST(UsbSuitList, AThousandPlugCyclesUnder100HzStatus)
{
    usbsim::Options options = usbsim::Options::suitsFrom(1);
    // One status every 10 ms matches run(10), a single step, so each half of a cycle lasts one
    // status period. The 1000 cycles cover 20 s of simulated time.
    options.statusPeriodMs = 10;
    options.framePeriodMs = 0;
    UsbRig rig(options);
    usbsim::SuitSpec spec;
    spec.number = Suit;
    for (int cycle = 0; cycle < 1000; ++cycle) {
        rig.sim->detach(spec.number);
        rig.run(10);
        rig.sim->attach(spec);
        rig.run(10);
    }
    EXPECT_EQ(rig.model()->rowCount(), 1);
    EXPECT_EQ(rig.list.dock.liveActorCount(), 1);
    // The last attach needs time for a status and for a held-back row update before the row must
    // read online.
    rig.run(300);
    rig.settle();
    EXPECT_EQ(rig.suitRow()->child(5)->online, 1);
}
