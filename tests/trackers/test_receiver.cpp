// The network tracker receiver: a table of datagrams against the store, a seeded fuzz loop, and
// the socket on loopback (default loopback-only binding, listen-all, rebinding).
#include "devices/net/NetLog.h"
#include "trackers/NetTrackerPosAtt.h"

#include <QElapsedTimer>
#include <QNetworkInterface>
#include <QThread>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using nettracker::DatagramResult;

namespace {

// Builds a record the store accepts. The last four fields get values that differ from what the
// store must report, so TableOfDatagrams can tell when something from the sender leaks into them.
TrackerDeviceInfo trackerRecord(float x, const char* serial)
{
    TrackerDeviceInfo r;
    r.position[0] = x;
    r.position[1] = 0.9f;
    r.position[2] = -1.0f;
    r.poseValid = 1;
    r.connected = 1;
    r.deviceClass = 3;
    r.battery = 0.5f;
    // The length states the whole text even when the copy below is cut to the field; for
    // "LHR-NET00001" both are 12.
    r.serialLength = int32_t(std::strlen(serial));
    std::memcpy(r.serial, serial, std::min<std::size_t>(std::strlen(serial), sizeof r.serial));
    // The wire never sets these for us.
    r.newPose = 1;
    r.locationOrigin[0] = 5.0f;
    r.locationRotation[1] = 45.0f;
    r.rotationOrder = 0;
    return r;
}

// Position x grows by one per record, so datagram(1.0f) has 4 in record 3 and each slot can be
// told from its neighbours.
std::vector<unsigned char> datagram(float x, std::size_t size = nettracker::DatagramSize)
{
    TrackerDeviceInfo records[nettracker::RecordCount];
    for (int k = 0; k < nettracker::RecordCount; ++k)
        records[k] = trackerRecord(x + float(k), "LHR-NET00001");
    // The encoder writes a full datagram, so the buffer is never smaller than that. A short size
    // is cut off only afterwards, and a longer one keeps 0xAB as its tail.
    std::vector<unsigned char> bytes(std::max(size, nettracker::DatagramSize), 0xAB);
    nettracker::encodeDatagram(records, bytes.data());
    bytes.resize(size);
    return bytes;
}

// Offset of a field of record k in a datagram.
std::size_t at(int k, std::size_t field)
{
    // The callers pass offsetof values, so this holds only while the record in memory is laid out
    // as on the wire: the signature first, then records of WireSize back to back.
    return nettracker::SignatureSize + std::size_t(k) * TrackerDeviceInfo::WireSize + field;
}

// There is no bounds check: offset + size must lie within bytes.
void put(std::vector<unsigned char>& bytes, std::size_t offset, const void* value, std::size_t size)
{
    std::memcpy(bytes.data() + offset, value, size);
}

// The return value of entry is ignored here, so k must be below RecordCount.
float firstX(const NetTrackerStore& store, int k)
{
    TrackerDeviceInfo r;
    store.entry(k, r);
    return r.position[0];
}

}  // namespace

// Each case gets its own store, filled by one good datagram and with its flags lowered, and then a
// single datagram under test. The result, the flags, the slots and the refusal counter together
// show what that one datagram changed.
TEST(TrackerDatagram, TableOfDatagrams)
{
    const float nan = std::nanf("");
    const std::int32_t minusOne = -1, big = 999;
    std::vector<unsigned char> badSignature = datagram(1.0f);
    // One flipped bit is enough. The size stays complete, so the signature alone can be the reason
    // for refusing it.
    badSignature[3] ^= 0x20;
    std::vector<unsigned char> nanRecord = datagram(1.0f);
    put(nanRecord, at(2, offsetof(TrackerDeviceInfo, position)), &nan, 4);
    std::vector<unsigned char> absurd = datagram(1.0f);
    const float far = 5000.0f;
    // Eight bytes past the start of the position is its third coordinate, z. The x of record 4
    // stays plausible, so the case fails if only x is held to the limit.
    put(absurd, at(4, offsetof(TrackerDeviceInfo, position) + 8), &far, 4);
    std::vector<unsigned char> lengths = datagram(1.0f);
    // Lengths below zero and far beyond the text fields: the records must still be taken, with the
    // lengths brought into range.
    put(lengths, at(0, offsetof(TrackerDeviceInfo, serialLength)), &minusOne, 4);
    put(lengths, at(1, offsetof(TrackerDeviceInfo, serialLength)), &big, 4);
    put(lengths, at(1, offsetof(TrackerDeviceInfo, hardwareRevisionLength)), &big, 4);

    // The sizes sit on both sides of two limits. At 3 bytes nothing happens, while at 4 the flags
    // go up though no slot changes. At 3919 still no record is stored, at 3920 all are, and 80
    // bytes more do no harm.
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
        DatagramResult result;
        bool flags;       // the 16 update flags set
        float record0X;   // position x of record 0 afterwards (100: untouched)
        int refused;      // records refused
    } cases[] = {
        {"empty", {}, DatagramResult::Ignored, false, 100.0f, 0},
        {"3 bytes", datagram(1.0f, 3), DatagramResult::Ignored, false, 100.0f, 0},
        {"4 bytes", datagram(1.0f, 4), DatagramResult::Incomplete, true, 100.0f, 0},
        {"3919 bytes", datagram(1.0f, 3919), DatagramResult::Incomplete, true, 100.0f, 0},
        {"3920 bytes", datagram(1.0f), DatagramResult::Accepted, true, 1.0f, 0},
        {"4000 bytes", datagram(2.0f, 4000), DatagramResult::Accepted, true, 2.0f, 0},
        {"bad signature", badSignature, DatagramResult::BadSignature, true, 100.0f, 0},
        {"NaN in record 2", nanRecord, DatagramResult::Accepted, true, 1.0f, 1},
        {"5 km away in record 4", absurd, DatagramResult::Accepted, true, 1.0f, 1},
        {"serial lengths -1 and 999", lengths, DatagramResult::Accepted, true, 1.0f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NetTrackerStore store([] { return 0.0; });
        // Slot contents before: record 0 at x = 100, slot 2 and 4 at x = 50.
        std::vector<unsigned char> first = datagram(100.0f);
        const float fifty = 50.0f;
        // 50 is neither what the first datagram would leave in slots 2 and 4 (102 and 104) nor
        // what the tested one brings (3 and 5), so a slot that kept its value is recognised.
        put(first, at(2, offsetof(TrackerDeviceInfo, position)), &fifty, 4);
        put(first, at(4, offsetof(TrackerDeviceInfo, position)), &fifty, 4);
        ASSERT_EQ(store.handleDatagram(first.data(), first.size()), DatagramResult::Accepted);
        // The first datagram raised the flags itself; left up, they would hide that an ignored
        // datagram does not touch them.
        for (int k = 0; k < nettracker::RecordCount; ++k)
            store.clearUpdated(k);

        EXPECT_EQ(store.handleDatagram(c.bytes.data(), c.bytes.size()), c.result);
        // A refused record's slot is flagged like the others, so the flag tells that a datagram
        // came, not that the slot has new contents.
        for (int k = 0; k < nettracker::RecordCount; ++k)
            EXPECT_EQ(store.isUpdated(k), c.flags) << k;
        EXPECT_EQ(firstX(store, 0), c.record0X);
        EXPECT_EQ(store.counters().refusedRecords, std::uint64_t(c.refused));
        if (c.refused) {
            // The refused record keeps what it had; its neighbours are taken.
            const int refused = c.bytes == nanRecord ? 2 : 4;
            EXPECT_EQ(firstX(store, refused), 50.0f);
            // Record 3 of datagram(1.0f) has x = 1 + 3 = 4. It lies between the two slots that can
            // be refused, so it serves both cases.
            EXPECT_EQ(firstX(store, 3), 4.0f);
        }
        TrackerDeviceInfo r;
        ASSERT_TRUE(store.entry(1, r));
        if (c.bytes == lengths) {
            TrackerDeviceInfo r0;
            store.entry(0, r0);
            EXPECT_EQ(int(r0.serialLength), 0);
            // A length of -1 becomes 0 and the text is emptied with it, so the two cannot
            // disagree.
            EXPECT_EQ(r0.serial[0], 0);
            EXPECT_EQ(int(r.serialLength), 13);
            // 999 is cut to 13 for the serial but to 127 for the revision, where byte 127 stays
            // free for the closing zero.
            EXPECT_EQ(int(r.hardwareRevisionLength), 127);
            EXPECT_EQ(r.hardwareRevision[127], 0);
        }
        // Only pose and device fields come from the wire.
        EXPECT_EQ(r.newPose, 0);
        EXPECT_EQ(float(r.locationOrigin[0]), 0.0f);
        EXPECT_EQ(float(r.locationRotation[1]), 0.0f);
        EXPECT_EQ(int(r.rotationOrder), 4);
    }
}

// Feeds cut and corrupted copies of one good datagram to a single store, then checks what the
// slots hold, not each result. The seed fixes the sequence of inputs; the time limit decides how
// much of it runs.
TEST(TrackerDatagram, SeededFuzzLoop)
{
    std::mt19937 rng(20240722u);
    NetTrackerStore store([] { return 0.0; });
    // Longer than a datagram needs to be, so that random cuts can leave a complete one: 81 of the
    // 4001 possible lengths reach 3920 bytes, about 2 in 100.
    const std::vector<unsigned char> good = datagram(1.0f, 4000);
    QElapsedTimer timer;
    timer.start();
    int rounds = 0;
    while (timer.elapsed() < 700 && rounds < 200000) {
        std::vector<unsigned char> bytes = good;
        bytes.resize(std::uniform_int_distribution<std::size_t>(0, good.size())(rng));
        const int flips = std::uniform_int_distribution<int>(0, 40)(rng);
        for (int f = 0; f < flips && !bytes.empty(); ++f) {
            // Keep the signature most of the time, so records get checked.
            const std::size_t lo = (f % 4 == 0) ? 0 : nettracker::SignatureSize;
            // With size equal to lo the range would run from lo to lo - 1, which
            // uniform_int_distribution does not allow.
            if (bytes.size() <= lo)
                break;
            bytes[std::uniform_int_distribution<std::size_t>(lo, bytes.size() - 1)(rng)] =
                static_cast<unsigned char>(rng());
        }
        store.handleDatagram(bytes.data(), bytes.size());
        ++rounds;
    }
    // Fresh slots would pass the checks below as well, so a loop that hardly ran must not count as
    // a success.
    ASSERT_GT(rounds, 100);
    TrackerDeviceInfo records[nettracker::RecordCount];
    store.copyEntries(records);
    for (const TrackerDeviceInfo& r : records) {
        float p[3];
        std::memcpy(p, r.position, sizeof p);
        for (float v : p) {
            EXPECT_TRUE(std::isfinite(v));
            EXPECT_LE(std::fabs(v), nettracker::MaxCoordinateM);
        }
        EXPECT_GE(int(r.serialLength), 0);
        EXPECT_LE(int(r.serialLength), 13);
        EXPECT_GE(int(r.hardwareRevisionLength), 0);
        EXPECT_LE(int(r.hardwareRevisionLength), 127);
        EXPECT_EQ(r.hardwareRevision[127], 0);
        EXPECT_GE(int(r.deviceClass), 0);
        EXPECT_LE(int(r.deviceClass), 5);
    }
}

namespace {

// Waits (bounded) until the store has accepted `count` datagrams.
bool waitForAccepted(const NetTrackerStore& store, std::uint64_t count, int timeoutMs = 3000)
{
    QElapsedTimer timer;
    timer.start();
    // The count runs from the store's creation, not from this call. Sleeping here runs no event
    // loop, so it can rise only if the receiver works on a thread of its own.
    while (store.counters().accepted < count) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(2);
    }
    return true;
}

// True means only that the system took the whole datagram. UDP does not report delivery, so
// callers go on to waitForAccepted.
bool sendTo(const QHostAddress& address, quint16 port, float x)
{
    QUdpSocket socket;
    const std::vector<unsigned char> bytes = datagram(x);
    return socket.writeDatagram(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()), address, port) ==
           qint64(bytes.size());
}

// Gives a null address when the host has no such interface; the caller then skips its test.
QHostAddress nonLoopbackAddress()
{
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a;
    return QHostAddress();
}

// Only the port is changed, so the tests see the default binding, and a port that is already in
// use cannot make them fail.
NetTrackerPosAtt::Options loopbackOptions()
{
    NetTrackerPosAtt::Options o;
    o.port = 0;  // one the system chooses
    return o;
}

}  // namespace

TEST(TrackerReceiver, ReceivesOnLoopbackAndLogsNewSenders)
{
    NetTrackerPosAtt receiver(loopbackOptions());
    ASSERT_TRUE(receiver.isBound());
    EXPECT_EQ(receiver.boundAddress(), QHostAddress(QHostAddress::LocalHost));
    // The log is shared with other tests, so only its growth is compared.
    const int logged = netLog().lines().filter("Tracker datagrams from 127.0.0.1:").size();
    QUdpSocket sender;
    const std::vector<unsigned char> bytes = datagram(7.0f);
    for (int i = 0; i < 2; ++i)
        sender.writeDatagram(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()),
                             QHostAddress::LocalHost, receiver.boundPort());
    // Waiting for both matters: the second datagram, from the same address and port, must have had
    // its chance to add a line before the log is counted.
    ASSERT_TRUE(waitForAccepted(*receiver.store(), 2));
    EXPECT_EQ(firstX(*receiver.store(), 0), 7.0f);
    EXPECT_EQ(netLog().lines().filter("Tracker datagrams from 127.0.0.1:").size(), logged + 1);
}

// Checks that a rebind gives up the old socket only once the new one is bound. One store serves
// throughout, so the accepted count goes on from 1 to 2 across the change of port.
TEST(TrackerReceiver, RebindsNewPortFirstAndKeepsTheOldOneOnFailure)
{
    NetTrackerPosAtt receiver(loopbackOptions());
    const quint16 first = receiver.boundPort();
    ASSERT_NE(first, 0);
    const std::shared_ptr<NetTrackerStore> store = receiver.store();

    // The same port again: nothing changes, no second socket.
    EXPECT_TRUE(receiver.rebind(0, false));
    // Asking for 0 again must not make the system pick another port.
    EXPECT_EQ(receiver.boundPort(), first);

    // A port someone else holds: refused, and the old port still receives.
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress(QHostAddress::LocalHost), 0));
    EXPECT_FALSE(receiver.rebind(holder.localPort(), false));
    EXPECT_EQ(receiver.boundPort(), first);
    ASSERT_TRUE(sendTo(QHostAddress::LocalHost, first, 1.0f));
    ASSERT_TRUE(waitForAccepted(*store, 1));

    // A free port: it receives and the old one is closed.
    QUdpSocket probe;
    ASSERT_TRUE(probe.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const quint16 next = probe.localPort();
    // The probe only finds a free number. It has to let go of it first, or the rebind would be
    // refused as with the holder above.
    probe.close();
    ASSERT_TRUE(receiver.rebind(next, false));
    EXPECT_EQ(receiver.boundPort(), next);
    EXPECT_EQ(receiver.port(), int(next));
    ASSERT_TRUE(sendTo(QHostAddress::LocalHost, next, 2.0f));
    ASSERT_TRUE(waitForAccepted(*store, 2));
    EXPECT_EQ(firstX(*store, 0), 2.0f);
    QUdpSocket reuse;
    EXPECT_TRUE(reuse.bind(QHostAddress(QHostAddress::LocalHost), first));  // the old socket is gone
}

TEST(TrackerReceiver, NonLoopbackSendersOnlyWithListenAll)
{
    const QHostAddress outside = nonLoopbackAddress();
    if (outside.isNull())
        GTEST_SKIP() << "no non-loopback IPv4 address on this host";
    NetTrackerPosAtt receiver(loopbackOptions());
    const quint16 port = receiver.boundPort();
    ASSERT_TRUE(sendTo(outside, port, 3.0f));
    // This wait is expected to run out, so it is kept to 300 ms instead of the usual 3 seconds.
    EXPECT_FALSE(waitForAccepted(*receiver.store(), 1, 300));

    // The port stays the same and only listen-all differs, which must be enough for a new binding.
    ASSERT_TRUE(receiver.rebind(int(port), true));
    EXPECT_EQ(receiver.boundAddress(), QHostAddress(QHostAddress::AnyIPv4));
    ASSERT_TRUE(sendTo(outside, receiver.boundPort(), 4.0f));
    // Reaching 1 and then reading x = 4 shows that the earlier datagram with x = 3 was not kept
    // for later.
    ASSERT_TRUE(waitForAccepted(*receiver.store(), 1));
    EXPECT_EQ(firstX(*receiver.store(), 0), 4.0f);
}
