/*
 * Follows calibrate commands from raw datagram bytes to the sigCalibrateActor signal. A datagram
 * is a 32-bit name length, the name bytes and a 32-bit value; parseCalibrateCommand is checked
 * with a table of edge cases and with seeded random input. The receiver tests go through
 * UdpSocket, either over loopback or by calling handleCommandDatagram directly: accepted commands
 * emit the signal, the others raise a counter. Network input and fault reports arrive through the
 * event loop, so those tests wait on the spy or process events before checking.
 */
#include "CalibrateDatagram.h"
#include "LogCapture.h"
#include "streamtestsupport.h"

#include "core/FaultLog.h"
#include "streaming/calibratecommand.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QUdpSocket>

#include <climits>
#include <random>

namespace {

// n is written as given and not derived from name, so that datagrams with a false length can be
// built.
QByteArray command(int32_t n, const QByteArray& name, int32_t value, const QByteArray& extra = {})
{
    return le32(n) + name + le32(value) + extra;
}

struct CommandCase {
    const char* label;
    QByteArray datagram;
    CalibrateParseResult result;
    // Null for the name at the cap, which is too long to list; then only its size is compared.
    const char* name;
    int value;
};

TEST(CalibrateCommand, DatagramTable)
{
    // The smallest valid datagram has 4 + 0 + 4 = 8 bytes. Below 4 bytes the length cannot be read
    // and the result is TooShort; when the length is readable but name and value do not fit, it is
    // Truncated: a length of 9 needs 17 bytes, but "Actor" gives 13. INT_MAX - 7 is listed because
    // adding 8 to it overflows a 32-bit int.
    const CommandCase cases[] = {
        {"empty name, 8 bytes", command(0, "", 3), CalibrateParseResult::Ok, "", 3},
        {"7 bytes", command(0, "", 3).left(7), CalibrateParseResult::Truncated, "", 0},
        {"3 bytes", QByteArray("\x01\x00\x00", 3), CalibrateParseResult::TooShort, "", 0},
        {"nothing", QByteArray(), CalibrateParseResult::TooShort, "", 0},
        {"normal", command(5, "Actor", -7), CalibrateParseResult::Ok, "Actor", -7},
        {"extra bytes ignored", command(5, "Actor", 2, "garbage"), CalibrateParseResult::Ok, "Actor", 2},
        {"negative length", command(-1, "Actor", 2), CalibrateParseResult::NegativeLength, "", 0},
        {"INT_MAX length", command(INT_MAX, "Actor", 2), CalibrateParseResult::NameTooLong, "", 0},
        {"length near 2^31 - 8", command(INT_MAX - 7, "Actor", 2), CalibrateParseResult::NameTooLong, "", 0},
        {"length above cap", command(kMaxCalibrateNameBytes + 1, QByteArray(kMaxCalibrateNameBytes + 1, 'a'), 1),
         CalibrateParseResult::NameTooLong, "", 0},
        {"length at cap", command(kMaxCalibrateNameBytes, QByteArray(kMaxCalibrateNameBytes, 'a'), 1),
         CalibrateParseResult::Ok, nullptr, 1},
        {"length past the data", command(9, "Actor", 2), CalibrateParseResult::Truncated, "", 0},
        {"no NUL in the name", command(3, "Bob", 9), CalibrateParseResult::Ok, "Bob", 9},
        {"embedded NUL cuts the name", command(7, QByteArray("Ann\0xyz", 7), 4), CalibrateParseResult::Ok, "Ann", 4},
        {"UTF-8 name", command(6, "\xe6\xbc\x94\xe5\x91\x98", 1), CalibrateParseResult::Ok, "\xe6\xbc\x94\xe5\x91\x98", 1},
    };
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.label);
        CalibrateCommand out;
        EXPECT_EQ(parseCalibrateCommand(c.datagram.constData(), c.datagram.size(), &out), c.result);
        if (c.result == CalibrateParseResult::Ok) {
            if (c.name)
                EXPECT_EQ(out.actorName, QString::fromUtf8(c.name));
            else
                EXPECT_EQ(out.actorName.size(), kMaxCalibrateNameBytes);
            EXPECT_EQ(out.value, c.value);
        }
    }
}

// Random and mutated datagrams: the parser never reads outside the data (ASan) and accepts
// exactly the datagrams whose declared length fits.
TEST(CalibrateCommand, FuzzBounded)
{
    std::mt19937 rng(20261213u);
    const QByteArray seeds[] = {command(5, "Actor", 1), command(0, "", 0), command(3, "abc", -1, "tail")};
    for (int round = 0; round < 4000; ++round) {
        QByteArray data;
        // Random bytes rarely form a length that fits, so every other round starts from a valid
        // command and changes it slightly, which also reaches the accepting path.
        if (round % 2 == 0) {
            data.resize(int(rng() % 40));
            for (char& c : data)
                c = char(rng());
        } else {
            data = seeds[rng() % 3];
            const int mutations = 1 + int(rng() % 4);
            // Stops once the data is empty, because case 0 takes a remainder by its size.
            for (int m = 0; m < mutations && !data.isEmpty(); ++m) {
                switch (rng() % 3) {
                case 0: data[int(rng() % uint32_t(data.size()))] = char(rng()); break;
                case 1: data.truncate(int(rng() % uint32_t(data.size() + 1))); break;
                default: data.append(char(rng())); break;
                }
            }
        }
        // An exact-size heap copy so that any over-read is caught.
        std::unique_ptr<char[]> copy(new char[size_t(qMax(data.size(), 1))]);
        std::memcpy(copy.get(), data.constData(), size_t(data.size()));
        CalibrateCommand out;
        const CalibrateParseResult result = parseCalibrateCommand(copy.get(), data.size(), &out);
        if (data.size() >= 4) {
            int32_t n;
            std::memcpy(&n, data.constData(), 4);
            // The sum is taken in 64 bits so that no declared length can overflow it. A length of
            // 5 needs at least 13 bytes; more are allowed, as extra bytes are ignored.
            const bool fits = n >= 0 && n <= kMaxCalibrateNameBytes && qint64(data.size()) >= qint64(n) + 8;
            EXPECT_EQ(result == CalibrateParseResult::Ok, fits) << "round " << round;
        } else {
            EXPECT_EQ(result, CalibrateParseResult::TooShort);
        }
    }
}

class CommandReceiverTest : public ::testing::Test
{
protected:
    TempSettings settings;
    UdpSocket socket{nullptr, false};

    void send(const QByteArray& datagram, quint16 port)
    {
        QUdpSocket sender;
        sender.writeDatagram(datagram, QHostAddress(QHostAddress::LocalHost), port);
    }
};

TEST_F(CommandReceiverTest, ListensOnLoopbackAndEmitsEveryCommand)
{
    ASSERT_TRUE(socket.isCommandPortBound());
    const quint16 port = socket.boundCommandPort();
    ASSERT_NE(port, 0);
    const auto* commandSocket = socket.findChild<QUdpSocket*>();
    ASSERT_NE(commandSocket, nullptr);
    EXPECT_EQ(commandSocket->localAddress(), QHostAddress(QHostAddress::LocalHost));
    // Has to exist before the first datagram is sent, since a spy records only signals emitted
    // after its creation.
    QSignalSpy spy(&socket, &UdpSocket::sigCalibrateActor);
    send(command(-3, "x", 1), port);            // dropped
    send(command(5, "Alpha", 1), port);
    send(command(4, "Beta", 2, "zz"), port);
    // Waits up to about a second. spy.wait runs the event loop, without which the socket would not
    // get to read its datagrams.
    for (int i = 0; i < 50 && spy.count() < 2; ++i)
        spy.wait(20);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), "Alpha");
    EXPECT_EQ(spy.at(0).at(1).toInt(), 1);
    EXPECT_EQ(spy.at(1).at(0).toString(), "Beta");
    EXPECT_EQ(spy.at(1).at(1).toInt(), 2);
    // The command with the negative length was sent first, so it has been handled by the time both
    // valid ones have arrived.
    EXPECT_EQ(socket.rejectedCommandCount(), 1u);
}

TEST_F(CommandReceiverTest, UnknownActorIsDroppedWhenLookupIsWired)
{
    // With a lookup set, a well-formed command is accepted only for a name the lookup confirms;
    // the test above sets none, and any name passes. The datagrams are handed over directly, so
    // the signal count can be checked without waiting.
    socket.setActorLookup([](const QString& name) { return name == "Known"; });
    QSignalSpy spy(&socket, &UdpSocket::sigCalibrateActor);
    EXPECT_FALSE(socket.handleCommandDatagram(command(7, "Unknown", 1), QHostAddress::LocalHost, 1));
    EXPECT_TRUE(socket.handleCommandDatagram(command(5, "Known", 1), QHostAddress::LocalHost, 1));
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(CommandReceiverTest, UnknownActorFloodIsCountedAndLoggedRateLimited)
{
    socket.setActorLookup([](const QString& name) { return name == "Known"; });
    QSignalSpy spy(&socket, &UdpSocket::sigCalibrateActor);
    // The count is compared as a difference, so that only the flood's own rejections matter.
    const quint64 rejectedBefore = socket.rejectedCommandCount();
    LogCapture log;
    constexpr int kFlood = 20000;
    for (int i = 0; i < kFlood; ++i)
        socket.handleCommandDatagram(command(7, "Nobody1", 1), QHostAddress::LocalHost, quint16(1000 + i % 7));
    EXPECT_EQ(socket.unknownActorCommandCount(), quint64(kFlood));
    EXPECT_EQ(socket.rejectedCommandCount() - rejectedBefore, quint64(kFlood));
    EXPECT_GE(log.count("unknown actor"), 1);  // reported, with the count
    EXPECT_LE(log.count("unknown actor"), 3);  // one line per interval, not one per datagram
    EXPECT_EQ(spy.count(), 0);
    // A known actor still gets through during the flood.
    EXPECT_TRUE(socket.handleCommandDatagram(command(5, "Known", 1), QHostAddress::LocalHost, 1));
}

TEST_F(CommandReceiverTest, RebindMovesThePortAndReportsFailure)
{
    QUdpSocket blocker;
    // Port 0 lets the system pick a free port, which the blocker then holds for the whole test.
    ASSERT_TRUE(blocker.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const quint16 oldPort = socket.boundCommandPort();
    // Created before the failing rebind, so that its report is caught. The report shows up only
    // after processEvents.
    FaultLog faults;

    // A port someone else holds: reported, the old port stays bound.
    EXPECT_FALSE(socket.rebindCommandPort(blocker.localPort()));
    EXPECT_TRUE(socket.isCommandPortBound());
    EXPECT_EQ(socket.boundCommandPort(), oldPort);
    QCoreApplication::processEvents();
    ASSERT_EQ(faults.faults().size(), 1u);
    EXPECT_FALSE(faults.faults()[0].ended);
    // The bound port asked for again: kept, not rebound; commands are received, the fault ended.
    EXPECT_TRUE(socket.rebindCommandPort(oldPort));
    EXPECT_EQ(socket.boundCommandPort(), oldPort);
    QCoreApplication::processEvents();
    EXPECT_TRUE(faults.faults()[0].ended);

    ASSERT_TRUE(socket.rebindCommandPort(0));
    const quint16 newPort = socket.boundCommandPort();
    ASSERT_NE(newPort, 0);
    QSignalSpy spy(&socket, &UdpSocket::sigCalibrateActor);
    // Sent before the command to the new port: if the old port were still open, "Old" would arrive
    // as well and the count would be 2.
    send(command(3, "Old", 1), oldPort);
    send(command(3, "New", 2), newPort);
    for (int i = 0; i < 50 && spy.count() < 1; ++i)
        spy.wait(20);
    // A further 50 ms in which a stray second command could still turn up, since the loop above
    // stops at the first one.
    spy.wait(50);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "New");
}

TEST(CommandReceiver, BusyPortIsReportedAndTheStreamStillSends)
{
    QUdpSocket blocker;
    ASSERT_TRUE(blocker.bind(QHostAddress(QHostAddress::LocalHost), 0));
    QUdpSocket receiver;
    ASSERT_TRUE(receiver.bind(QHostAddress(QHostAddress::LocalHost), 0));
    // Both ports must be known before the UdpSocket is built, because it takes the command port
    // and the target address from these settings. The blocker already holds the first, so binding
    // it fails.
    TempSettings settings({{"NetUDP/CalibrateCMDPort", std::to_string(blocker.localPort())},
                           {"NetUDP/AddressList", "127.0.0.1:" + std::to_string(receiver.localPort())}});
    UdpSocket socket;  // send loop running
    EXPECT_FALSE(socket.isCommandPortBound());
    socket.enqueuePacket(1, 0, "ping", 4);
    // The send loop works on its own; the receiver is polled for up to about a second until the
    // packet is there.
    for (int i = 0; i < 100 && !receiver.hasPendingDatagrams(); ++i)
        receiver.waitForReadyRead(10);
    ASSERT_TRUE(receiver.hasPendingDatagrams());
    QByteArray data(int(receiver.pendingDatagramSize()), '\0');
    receiver.readDatagram(data.data(), data.size());
    EXPECT_EQ(data, QByteArray("ping"));
}

}  // namespace

namespace {

// Counterpart to the loopback test: the same child socket is looked up, but with the setting on it
// must be bound to Any instead of LocalHost.
TEST(CommandReceiver, SettingOpensThePortToAllInterfaces)
{
    TempSettings settings(std::map<std::string, std::string>{{"NetUDP/CalibrateCMDListenAll", "true"}});
    UdpSocket socket(nullptr, false);
    ASSERT_TRUE(socket.isCommandPortBound());
    const auto* commandSocket = socket.findChild<QUdpSocket*>();
    ASSERT_NE(commandSocket, nullptr);
    EXPECT_EQ(commandSocket->localAddress(), QHostAddress(QHostAddress::Any));
}

}  // namespace
