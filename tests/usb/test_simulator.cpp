// The simulated USB receiver, stepped by the test on an injected clock: status, answers with
// their delay, retries and faults, node firmware updates through the hub, hot-plug.
#include "devices/usb/sim/SimulatedUsbReceiver.h"

#include "devices/usb/firmware/NodeFirmwareImage.h"

#include <QCryptographicHash>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <cstring>

using namespace usbsim;

namespace {

// Puts a SimulatedUsbReceiver behind a zkusb with no thread of its own, so simulated time moves
// when a test calls advance(). The clock lambda holds this, so a Rig has to stay at the address
// where it was built; a moved one would leave the receiver reading the old object's now.
struct Rig
{
    std::int64_t now = 0;
    // Declared after now and therefore destroyed before it: the receiver handed to it reads now
    // through its clock.
    zkusb owner;
    SimulatedUsbReceiver* sim = nullptr;

    explicit Rig(Options options = Options::suitsFrom(1))
    {
        options.ownThread = false;
        options.clock = [this] { return now; };
        auto backend = std::make_unique<SimulatedUsbReceiver>(std::move(options));
        // Taken before the move, since backend is null afterwards. The pointer is good as long as
        // owner keeps this backend.
        sim = backend.get();
        owner.setBackend(std::move(backend));
    }
    // One jump of the clock followed by a single step, so whatever fell due in between has to be
    // handled by that step. advance(0) steps without time passing, which the tests use to get the
    // first status out.
    void advance(std::int64_t ms)
    {
        now += ms;
        sim->step();
    }
};

const std::uint32_t Suit = FirstSuitNumber;
// Addresses carry the suit number above the low eight bits and the index within the suit in them,
// so node 3 is (Suit << 8) | 3 and the hub takes an index of its own.
const std::uint32_t Hub = (Suit << 8) | HubIndex;
// Goes into the image and is passed again with the download; the receiver refuses an image when
// the two differ.
const std::array<std::uint8_t, 16> CheckA{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// An MD5 digest is 16 bytes long, so the copy fills the array exactly.
std::array<std::uint8_t, 16> md5Of(const QByteArray& bytes)
{
    std::array<std::uint8_t, 16> d{};
    const QByteArray h = QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
    std::memcpy(d.data(), h.constData(), 16);
    return d;
}

// Versions pack one byte per part: 0x01022A is 1.2.42 (0x2A = 42), one above the 0x010229, 1.2.41,
// that the simulated nodes start with.
QByteArray image(std::uint32_t version = 0x01022A) { return nodefw::buildImage(version, QByteArray(500, 'n'), CheckA); }

// Buffers for updateSensor(), indexed by node. In results the first byte is the node's state and
// the second its percentage. run() does not clear results, so after a call that fills in nothing
// they still show the previous poll.
struct Update
{
    std::uint8_t requests[NodeCount][2] = {};
    std::uint8_t results[NodeCount][2] = {};
    int reply = 0;
    bool run(SimulatedUsbReceiver& sim, std::uint8_t command)
    {
        // The command is repeated in the entry of each node as well as passed as an argument, so
        // the whole suit is addressed and it is up to the receiver which nodes take part.
        for (auto& r : requests)
            r[0] = command;
        // Cleared so that a value left by an earlier call cannot pass for this one's reply.
        reply = 0;
        return sim.updateSensor(Hub, command, requests, &reply, results);
    }
};

}  // namespace

// Covers what setBackend() announces, what the first step publishes, and the period after that. It
// builds its own zkusb instead of a Rig because the spies have to be connected before the backend
// is set.
TEST(UsbSimulator, AnnouncesSuitAndPublishesStatus)
{
    Options options = Options::suitsFrom(2);
    options.suits[1].property = HandsOnly;
    options.ownThread = false;
    // Declared ahead of owner, so it outlives the receiver whose clock refers to it.
    std::int64_t now = 0;
    options.clock = [&now] { return now; };
    zkusb owner;
    QSignalSpy created(&owner, &zkusb::newSuitCreated);
    QSignalSpy plugged(&owner, &zkusb::usbPlugedUnpluged);
    auto backend = std::make_unique<SimulatedUsbReceiver>(options);
    SimulatedUsbReceiver* sim = backend.get();
    owner.setBackend(std::move(backend));
    // One creation signal per suit but a single plug signal for the whole backend; argument 2 of
    // that signal is the number of suits now attached, 2 here and 0 after the detach in
    // HotPlugKeepsTheSuitObject.
    ASSERT_EQ(created.count(), 2);
    EXPECT_EQ(created[0][1].toUInt(), Suit);
    ASSERT_EQ(plugged.count(), 1);
    EXPECT_EQ(plugged[0][2].toUInt(), 2u);

    MotionCaptureSuit* full = owner.getMotionCaptureSuit(Suit);
    MotionCaptureSuit* hands = owner.getMotionCaptureSuit(Suit + 1);
    ASSERT_TRUE(full && hands);
    EXPECT_EQ(owner.getMotionCaptureSuit(Suit + 2), nullptr);
    QSignalSpy status(full, &MotionCaptureSuit::sensorStatusChanged);
    sim->step();
    ASSERT_EQ(status.count(), 1);
    const auto s = full->getSensorStatusVec();
    ASSERT_EQ(s.size(), 47u);
    EXPECT_EQ(s[0].online(), 1);
    EXPECT_EQ(s[16].battery(), 80);
    // The version lies low byte first from raw[20]: 41, 2, 1 is 0x010229, or 1.2.41.
    EXPECT_EQ(s[16].raw[22], 1);
    EXPECT_EQ(s[16].raw[21], 2);
    EXPECT_EQ(s[16].raw[20], 41);
    // In the hands-only suit position 0 is offline while 17 is online.
    EXPECT_EQ(hands->getSensorStatusVec()[0].online(), 0);
    EXPECT_EQ(hands->getSensorStatusVec()[17].online(), 1);

    // The first status went out at 0, so 50 ms is half a period and brings nothing; the second 50
    // ms reaches 100 and the next status is due.
    now += 50;
    sim->step();
    EXPECT_EQ(status.count(), 1) << "status every 100 ms";
    now += 50;
    sim->step();
    EXPECT_EQ(status.count(), 2);
}

// Sends the same request a given number of times to node 3 and looks in the caches of nodes 3 and
// 4 for who answered. With answerFromTry 3, three tries get an answer and two get none.
TEST(UsbSimulator, AnswersAfterADelayWithRetriesAndFaults)
{
    Rig rig;
    MotionCaptureSuit* suit = rig.owner.getMotionCaptureSuit(Suit);
    ASSERT_TRUE(suit);
    ReqRtTrans_KD3410_UART_PC2ND_TypeDef request;
    request.setOperation(ReqRtTrans_KD3410_UART_PC2ND_TypeDef::OpWriteRate);
    request.setRate(60);

    const struct
    {
        const char* name;
        Fault fault;
        int answerFromTry;
        int tries;
        int answeredIndex;  // -1: nobody
    } cases[] = {
        {"plain", Fault::None, 1, 1, 3},
        {"answer on try 3", Fault::None, 3, 3, 3},
        {"two tries are not enough", Fault::None, 3, 2, -1},
        {"silence", Fault::Silence, 1, 20, -1},
        {"wrong answer", Fault::WrongAnswer, 1, 1, 4},
    };
    for (const auto& c : cases) {
        // Both settings are made anew for each case. The case with two tries expects silence
        // although node 3 has already received four requests in the rounds before, so
        // answerFromTry() has to start its count afresh.
        rig.sim->setFault(Suit, c.fault);
        rig.sim->answerFromTry(Suit, 3, c.answerFromTry);
        // The caches keep their contents between rounds. Without clearing them, the rate of 60
        // from the previous case would look like an answer to this one.
        suit->setReqRtTransByIndexInSuit({}, 3);
        suit->setReqRtTransByIndexInSuit({}, 4);
        // The tries go out at one and the same clock time, so a later try is not sent because an
        // earlier one stayed unanswered.
        for (int t = 0; t < c.tries; ++t)
            ASSERT_TRUE(rig.owner.reqRtTrans((Suit << 8) | 3, request)) << c.name;
        rig.advance(4);
        EXPECT_EQ(suit->getReqRtTransByIndexInSuit(3).answered(), 0u) << c.name << ": not before 5 ms";
        // Brings the time since the request to 64 ms, by which an answer that is coming has to be
        // there.
        rig.advance(60);
        // Both caches are checked in each case, so a wrong answer has to turn up under 4 and also
        // be absent under 3.
        for (int index : {3, 4}) {
            const auto reply = suit->getReqRtTransByIndexInSuit(index);
            EXPECT_EQ(reply.answered() != 0, index == c.answeredIndex) << c.name << " index " << index;
            if (index == c.answeredIndex) {
                EXPECT_EQ(reply.rate(), 60) << c.name;
            }
        }
    }
    // A command for a suit the receiver does not have is dropped.
    EXPECT_FALSE(rig.owner.reqRtTrans(((Suit + 9) << 8) | 3, request));
}

// Each refused case breaks one thing. The cut and the empty image come with a digest that matches
// their bytes, so the refusal has to come from the contents; in the last but one only the digest
// is wrong.
TEST(UsbSimulator, ImagesAreJudgedBeforeTheyAreStaged)
{
    Rig rig;
    const QByteArray good = image();
    const struct
    {
        const char* name;
        QByteArray bytes;
        std::array<std::uint8_t, 16> checkA;
        std::array<std::uint8_t, 16> digest;
        bool staged;
    } cases[] = {
        {"good", good, CheckA, md5Of(good), true},
        {"cut", good.left(300), CheckA, md5Of(good.left(300)), false},
        {"other check value", good, std::array<std::uint8_t, 16>{}, md5Of(good), false},
        {"digest of another file", good, CheckA, md5Of("x"), false},
        {"empty", QByteArray(), CheckA, md5Of(QByteArray()), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rig.sim->downloadFirmware(c.bytes, c.checkA, c.digest), c.staged) << c.name;
        // The good image is staged first, and the refused ones after it expect version 0: a
        // refused download also drops what was staged before.
        EXPECT_EQ(rig.sim->stagedVersion(), c.staged ? 0x01022Au : 0u) << c.name;
    }
    // Relies on the loop ending with a refused image, which leaves the receiver with nothing to
    // start.
    Update u;
    EXPECT_FALSE(u.run(*rig.sim, UpdateStart)) << "nothing staged";
}

// Takes one suit through an update with three nodes set apart: 3 fails on the way, 5 is offline
// and 6 is too old. The others finish, and the new version may show only once a node is complete.
TEST(UsbSimulator, NodesFlashTheSecondSlotAndSwitchOnlyWhenComplete)
{
    Rig rig;
    rig.advance(0);
    const QByteArray img = image(0x01022A);
    rig.sim->setNodeOnline(Suit, 5, false);
    rig.sim->attach(SuitSpec{});  // already attached: nothing changes
    rig.sim->setNodeFirmware(Suit, 6, 0x010227);  // below 1.2.40: never started
    // Node 3 takes part and stops at 40 percent, the progress the first poll below is timed for.
    rig.sim->failUpdateAt(Suit, 3, 40);
    ASSERT_TRUE(rig.sim->downloadFirmware(img, CheckA, md5Of(img)));
    Update u;
    ASSERT_TRUE(u.run(*rig.sim, UpdateStart));
    rig.advance(2000);  // 40 %
    ASSERT_TRUE(u.run(*rig.sim, UpdatePoll));
    EXPECT_EQ(u.reply, 2);
    // 40 percent after 2000 ms makes 20 ms per percent, so a full transfer takes 5000 ms.
    EXPECT_EQ(u.results[1][0], NodeUpdating);
    EXPECT_EQ(u.results[1][1], 40);
    EXPECT_EQ(u.results[3][0], NodeUpdateFailed);
    EXPECT_EQ(u.results[3][1], 40);
    EXPECT_EQ(u.results[5][0], NodeIdle) << "offline node not started";
    EXPECT_EQ(rig.sim->nodeFirmware(Suit, 1), 0x010229u) << "old slot until complete";

    // 5500 ms since the start, past the 5000 ms that a transfer needs.
    rig.advance(3500);
    ASSERT_TRUE(u.run(*rig.sim, UpdatePoll));
    // A sample of the nodes that finish, including both ends of the range; 3, 5 and 6 are left out
    // because they failed, were offline or were too old.
    for (int i : {0, 1, 2, 4, 16}) {
        EXPECT_EQ(u.results[i][0], NodeUpdated) << i;
        EXPECT_EQ(u.results[i][1], 100) << i;
        EXPECT_EQ(rig.sim->nodeFirmware(Suit, i), 0x01022Au) << i;
        EXPECT_FALSE(rig.sim->nodeOnline(Suit, i)) << "powers off when done";
    }
    EXPECT_EQ(rig.sim->nodeFirmware(Suit, 3), 0x010229u) << "failed node keeps its version";
    EXPECT_EQ(rig.sim->nodeFirmware(Suit, 5), 0x010229u);
    EXPECT_EQ(u.results[6][0], NodeIdle);
    EXPECT_EQ(rig.sim->nodeFirmware(Suit, 6), 0x010227u);
    // The status shows the new version.
    rig.advance(100);
    // 42 is 0x2A, the low byte of the new version. Node 1 has switched itself off by now, yet its
    // status entry still carries the version.
    EXPECT_EQ(rig.owner.getMotionCaptureSuit(Suit)->getSensorStatusVec()[1].raw[20], 42);
}

// Interrupts an update after 1000 ms, about a fifth of the way, then lets 10000 ms pass. That is
// twice the time of a full transfer, so an update that was still running unseen would finish and
// change a version.
TEST(UsbSimulator, StopCloseAndDetachKeepTheOldFirmware)
{
    const struct
    {
        const char* name;
        // An ASSERT inside one of these lambdas leaves just the lambda; the checks after the
        // interruption still run.
        std::function<void(Rig&, Update&)> interrupt;
        // False for the detached suit, whose hub no longer takes a poll.
        bool pollAnswers;
    } cases[] = {
        {"stop", [](Rig& r, Update& u) { ASSERT_TRUE(u.run(*r.sim, UpdateStop)); }, true},
        {"close all nodes",
         [](Rig& r, Update& u) {
             ASSERT_TRUE(u.run(*r.sim, UpdateStop));
             // The update window also closes the nodes about twenty times when it is cancelled, so
             // repeating the call must leave the versions alone.
             for (int i = 0; i < 20; ++i)
                 r.sim->closeAllNodes(Suit);
         },
         true},
        {"detach", [](Rig& r, Update&) { r.sim->detach(Suit); }, false},
    };
    for (const auto& c : cases) {
        Rig rig;
        const QByteArray img = image();
        ASSERT_TRUE(rig.sim->downloadFirmware(img, CheckA, md5Of(img)));
        Update u;
        ASSERT_TRUE(u.run(*rig.sim, UpdateStart)) << c.name;
        rig.advance(1000);
        c.interrupt(rig, u);
        rig.advance(10000);
        EXPECT_EQ(u.run(*rig.sim, UpdatePoll), c.pollAnswers) << c.name;
        // Versions can be read for a detached suit as well, which is how the last case is checked.
        for (int i = 0; i < NodeCount; ++i)
            EXPECT_EQ(rig.sim->nodeFirmware(Suit, i), 0x010229u) << c.name << " node " << i;
    }
}

// The suit object outlives a detach: the lookup stops finding it, but the pointer held here stays
// valid and comes back on attach. The spies are created after the Rig, so the announcement at
// start-up is not in their counts.
TEST(UsbSimulator, HotPlugKeepsTheSuitObject)
{
    Rig rig;
    QSignalSpy created(&rig.owner, &zkusb::newSuitCreated);
    QSignalSpy plugged(&rig.owner, &zkusb::usbPlugedUnpluged);
    MotionCaptureSuit* suit = rig.owner.getMotionCaptureSuit(Suit);
    rig.advance(0);
    rig.sim->detach(Suit);
    EXPECT_EQ(rig.owner.getMotionCaptureSuit(Suit), nullptr);
    EXPECT_EQ(suit->getSensorStatusVec()[0].online(), 0) << "offline while detached";
    EXPECT_EQ(plugged.count(), 1);
    EXPECT_EQ(plugged[0][2].toUInt(), 0u);
    // A default SuitSpec carries the same suit number as Suit, so this plugs the same suit in
    // again.
    rig.sim->attach(SuitSpec{});
    EXPECT_EQ(rig.owner.getMotionCaptureSuit(Suit), suit);
    EXPECT_EQ(created.count(), 0) << "announced once";
    // 1 ms after the status at time 0, well inside the 100 ms period: a suit that comes back does
    // not wait for the rest of the old period to show its nodes online.
    rig.advance(1);
    EXPECT_EQ(suit->getSensorStatusVec()[0].online(), 1);
}

// A thousand unplug/plug cycles under 100 Hz status: one announcement each, the same object back.
TEST(UsbSimulator, ThousandPlugCyclesUnderStatus)
{
    Options options = Options::suitsFrom(2);
    options.churnMs = 10;
    options.statusPeriodMs = 10;
    options.framePeriodMs = 0;
    Rig rig(options);
    // The churn unplugs and replugs the last suit, so that is the one watched. Its lookup has to
    // happen here, while the suit is attached.
    MotionCaptureSuit* last = rig.owner.getMotionCaptureSuit(Suit + 1);
    QSignalSpy plugged(&rig.owner, &zkusb::usbPlugedUnpluged);
    QSignalSpy status(last, &MotionCaptureSuit::sensorStatusChanged);
    // The step equals the churn period, so each step is one change: 2000 steps make 1000 unplugs
    // and 1000 plugs, hence 2000 signals.
    for (int i = 0; i < 2000; ++i)
        rig.advance(10);
    EXPECT_EQ(plugged.count(), 2000);
    // The suit is plugged in for half of the steps and gets a status in those, which gives the
    // lower bound of 1000.
    EXPECT_GE(status.count(), 1000);
    // An even number of changes leaves the suit plugged in, so the lookup finds it and two suits
    // are attached.
    EXPECT_EQ(rig.owner.getMotionCaptureSuit(Suit + 1), last);
    EXPECT_EQ(rig.sim->attachedSuitCount(), 2);
}

// The receiver on its own thread beside a reader on this one, for a short while: the sanitizers
// watch for races and leaks.
TEST(UsbSimulator, OwnThreadBesideAReader)
{
    // ownThread and clock are left at their defaults here, unlike in the stepped tests, so the
    // receiver runs by itself.
    Options options = Options::suitsFrom(2);
    options.churnMs = 10;
    options.statusPeriodMs = 10;
    zkusb owner;
    owner.setBackend(std::make_unique<SimulatedUsbReceiver>(options));
    QElapsedTimer clock;
    clock.start();
    int reads = 0;
    ReqRtTrans_KD3410_UART_PC2ND_TypeDef request;
    while (clock.elapsed() < 150) {
        // The churn keeps taking this suit away, so the lookup may give null at one moment and the
        // suit at the next; reads counts the rounds in which it was there.
        if (MotionCaptureSuit* s = owner.getMotionCaptureSuit(Suit + 1))
            reads += int(s->getSensorStatusVec().size() == 47);
        // Goes to the first suit, which stays attached, so requests cross the receiver's thread
        // while the other suit comes and goes. The result does not matter here.
        owner.reqRtTrans((Suit << 8) | 2, request);
        QThread::usleep(200);
    }
    owner.setBackend(nullptr);  // stops and joins the receiver's thread
    // How many reads fit into 150 ms of real time differs from machine to machine, so no more than
    // one is asked for.
    EXPECT_GT(reads, 0);
}

// What the receiver answers to the calls of the sensor service commands, the magnetometer
// calibration and the node configuration dialog, read back from the suit's caches.
TEST(UsbSimulator, AnswersTheLibraryCallsIntoTheSuitsCaches)
{
    // Each part follows one pattern: write or clear, ask, step past the answer delay, then read
    // the suit's cache. The parts share one rig, and the fault set for the mixing configuration
    // stays on, so the magnetometer part uses node 4 instead of node 3.
    Rig rig;
    MotionCaptureSuit* suit = rig.owner.getMotionCaptureSuit(Suit);
    ASSERT_TRUE(suit);
    const std::uint32_t node3 = (Suit << 8) | 3u;

    // Six-face calibration: the stage follows the last stage command.
    const struct
    {
        std::uint8_t command;
        std::uint8_t stage;
    } stages[] = {{1, 1}, {2, 1}, {3, 2}, {4, 2}};
    for (const auto& s : stages) {
        ASSERT_TRUE(rig.owner.multiFaceAccelGyroCali(node3, s.command));
        // Reset after the stage command, so the value checked below can only come from the answer
        // to the request.
        suit->setIMUCaliStageByIndexInSuit(3, 0);
        ASSERT_TRUE(rig.owner.reqMultiFaceAccelGyroCali(node3, 16));
        rig.advance(61);
        EXPECT_EQ(suit->getIMUCaliStageByIndexInSuit(3), s.stage) << int(s.command);
    }

    // Bias/scale records: a body sensor's own, a finger's through its hand sensor.
    ReqSensorConfig_KD3410_UART_PC2ND_TypeDef body;
    ReqSensorConfig_KD3410_UART_PC2ND_TypeDef finger;
    // The finger's request is addressed to node 6 while the record asked for is that of position
    // 20, so the answer has to be cached under 20 and not under the node that passed it on.
    finger.setFinger((Suit << 8) | 20u);
    const struct
    {
        SensorQuantity quantity;
        std::uint32_t to;
        ReqSensorConfig_KD3410_UART_PC2ND_TypeDef request;
        int cached;
    } configs[] = {
        {SensorQuantity::Accel, node3, body, 3},
        {SensorQuantity::Gyro, node3, body, 3},
        {SensorQuantity::Mag, (Suit << 8) | 6u, finger, 20},
    };
    for (const auto& c : configs) {
        ASSERT_TRUE(rig.owner.reqSensorConfig(c.quantity, c.to, c.request));
        rig.advance(61);
        const BiasScall_F_TypeDef r = suit->getBiasScall_F_ByIndexInSuit(c.quantity, c.cached);
        EXPECT_TRUE(r.filled()) << c.cached;
        // The serial is the full address, suit number and index together, so it also shows whose
        // record arrived.
        EXPECT_EQ(r.serial(), (Suit << 8) | std::uint32_t(c.cached));
        EXPECT_EQ(r.scale(1, 1), 1.0f);
    }

    // Mixing configuration: a write is read back as written; a node that goes off after a write
    // answers nothing more.
    SensorMixAlgConfig_KD3410_PC2ND_TypeDef mix;
    mix.b[0] = 1;
    mix.b[2] = 60;
    // A mark in the last of the 64 bytes, so a copy that stops short fails the comparison.
    mix.b[63] = 0xA5;
    ASSERT_TRUE(rig.owner.writeSensorMixAlgConfig(node3, mix));
    suit->setSensorMixAlgConfigByIndexInSuit({}, 3);
    ASSERT_TRUE(rig.owner.reqSensorMixAlgConfig(node3));
    rig.advance(61);
    EXPECT_EQ(std::memcmp(suit->getSensorMixAlgConfigByIndexInSuit(3).b, mix.b, 64), 0);
    // With this fault the node accepts the write and then goes off, so the call returns true and
    // the node is offline right after.
    rig.sim->setFault(Suit, Fault::OffAfterWrite);
    mix.b[2] = 100;
    ASSERT_TRUE(rig.owner.writeSensorMixAlgConfig(node3, mix));
    EXPECT_FALSE(rig.sim->nodeOnline(Suit, 3));
    suit->setSensorMixAlgConfigByIndexInSuit({}, 3);
    // The result is not checked, since the node is already off. What counts is that the cleared
    // cache stays 0 at b[0], where an answer would have put 1.
    rig.owner.reqSensorMixAlgConfig(node3);
    rig.advance(61);
    EXPECT_EQ(suit->getSensorMixAlgConfigByIndexInSuit(3).b[0], 0);

    // Magnetometer fit: only a finished fit is taken; the node then reports calibration state 1.
    const float matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float centre[3] = {1, 2, 3};
    const std::uint32_t node4 = (Suit << 8) | 4u;
    ASSERT_TRUE(rig.owner.beginNodeCalibrationData(node4));
    // The last argument tells a finished fit (1) from an unfinished one (0); the latter is
    // accepted as a call but stores nothing.
    ASSERT_TRUE(rig.owner.sendNodeMagCalculateData(node4, matrix, centre, 0));
    EXPECT_TRUE(rig.sim->nodeMagFit(Suit, 4).empty());
    ASSERT_TRUE(rig.owner.sendNodeMagCalculateData(node4, matrix, centre, 1));
    // The fit is kept as the nine matrix values followed by the three centre values, so element 11
    // is centre[2].
    EXPECT_EQ(rig.sim->nodeMagFit(Suit, 4).at(11), 3.0f);
    rig.advance(100);
    EXPECT_EQ(suit->getSensorStatusVec()[4].calibrationState(), 1);
    EXPECT_FALSE(rig.owner.sendNodeMagCalculateData(node4, nullptr, centre, 1));
}

// The sink gets one vector per step with a frame for each node that is online: 47 at first, 46
// once node 5 is off.
TEST(UsbSimulator, FramesOfOnlineNodesGoToTheFrameSink)
{
    Rig rig;
    std::vector<SensorFrame> got;
    rig.owner.setFrameSink([&got](const std::vector<SensorFrame>& frames) { got = frames; });
    rig.advance(10);
    ASSERT_EQ(got.size(), 47u);
    EXPECT_EQ(got[0].getSuitNumber(), Suit);
    rig.sim->setNodeOnline(Suit, 5, false);
    rig.advance(10);
    ASSERT_EQ(got.size(), 46u);
    for (const SensorFrame& f : got)
        EXPECT_NE(f.getSensorPosition(), 5u);
    // The sink refers to got, which is destroyed before rig, so it has to be taken out before the
    // test ends.
    rig.owner.setFrameSink({});
    // Emptied after the sink is removed, so frames delivered by mistake in the next step would
    // show up.
    got.clear();
    rig.advance(10);
    EXPECT_TRUE(got.empty());
}

// Each online body node reports an air pressure with its frames: near the room's standard
// pressure, every reading a little different, and drifting slowly; glove positions report none.
TEST(UsbSimulator, BodyNodesReportADriftingAirPressure)
{
    Options options = Options::suitsFrom(2);
    options.suits[1].property = HandsOnly;
    Rig rig(options);
    // Discards the frames; the pressures are read from the suits' caches instead.
    rig.owner.setFrameSink([](const std::vector<SensorFrame>&) {});
    MotionCaptureSuit* suit = rig.owner.getMotionCaptureSuit(Suit);
    MotionCaptureSuit* gloves = rig.owner.getMotionCaptureSuit(Suit + 1);
    ASSERT_TRUE(suit && gloves);
    EXPECT_FALSE(suit->hasLastBaroByIndexInSuit(0)) << "nothing before the first frames";
    rig.advance(10);
    // The reference without noise that the nodes' readings are compared with below.
    const float room = baroWithoutNoisePa(0.0f, 0);
    EXPECT_NEAR(room, 100750.0f, 5.0f);
    std::vector<float> first(NodeCount);
    // Runs past NodeCount on purpose, to show that glove positions have no reading in the full
    // suit and that the hands-only suit has none at all.
    for (int i = 0; i < MotionCaptureSuit::SensorPositionCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(suit->hasLastBaroByIndexInSuit(std::uint8_t(i)), i < NodeCount);
        EXPECT_FALSE(gloves->hasLastBaroByIndexInSuit(std::uint8_t(i)));
        if (i < NodeCount) {
            first[std::size_t(i)] = suit->getLastBaroByIndexInSuit(std::uint8_t(i));
            // The margin adds up what may separate a node from the room: its own offset, the full
            // drift and six times the noise.
            EXPECT_NEAR(first[std::size_t(i)], room, BaroNodeSpreadPa + BaroDriftPa + 6 * BaroNoisePa);
        }
    }
    // The next frame 10 ms later: the same within the noise, but not the same value.
    rig.advance(10);
    int changed = 0;
    for (int i = 0; i < NodeCount; ++i) {
        const float now = suit->getLastBaroByIndexInSuit(std::uint8_t(i));
        // Two readings that may each be off by six times the noise can differ by twelve; the drift
        // within 10 ms is too small to matter.
        EXPECT_NEAR(now, first[std::size_t(i)], 12 * BaroNoisePa) << i;
        // Adds 1 for each node whose value moved. Two noisy readings may happen to be equal, so
        // the check below asks for more than half of the nodes and not for all.
        changed += now != first[std::size_t(i)];
    }
    EXPECT_GT(changed, NodeCount / 2);
    // A quarter of the drift period later every node reads about BaroDriftPa higher.
    rig.advance(BaroDriftPeriodMs / 4);
    for (int i = 0; i < NodeCount; ++i)
        EXPECT_NEAR(suit->getLastBaroByIndexInSuit(std::uint8_t(i)) - first[std::size_t(i)], BaroDriftPa,
                    12 * BaroNoisePa)
            << i;
    // An offline node keeps its last reading.
    rig.sim->setNodeOnline(Suit, 2, false);
    const float kept = suit->getLastBaroByIndexInSuit(2);
    rig.advance(BaroDriftPeriodMs / 4);
    // Compared exactly, since a new reading would bring new noise and a quarter period of drift.
    EXPECT_EQ(suit->getLastBaroByIndexInSuit(2), kept);
}
