// The router protocol codec and the decoder: frames built from the protocol text decode into
// sensor frames at the right offsets, every broken or foreign frame lands in its counter, the
// lost-frame window follows the frame numbers, and no input makes a decoder read out of bounds.
#include "devices/net/MarkerFlash.h"
#include "devices/net/RouterProtocol.h"
#include "devices/net/w9msghandle.h"
#include "platform/LittleEndian.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <cstring>
#include <random>

using namespace routerproto;

namespace {

// The marker flash flag is process-wide: decoding tests leave it as their last record set it.
// Clear it after every test of this program so each test starts as the program does.
struct ClearMarkerFlash : ::testing::EmptyTestEventListener
{
    // Runs after each test, whatever its outcome, so a failed assertion in one test cannot leave
    // the flag set for the next.
    void OnTestEnd(const ::testing::TestInfo&) override { markerFlashFlag().store(false); }
};
// The initializer of this namespace-scope constant runs before main starts the tests, which is how
// the listener gets registered without a custom main. Append hands ownership to the listener list,
// so nothing here deletes the object.
const bool g_clearMarkerFlash = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ClearMarkerFlash);
    return true;
}();

// The suit number must fit in 24 bits, because sensor frames pack it above an 8-bit position.
constexpr std::uint32_t kSuit = 0x140300;
const std::array<std::uint8_t, 6> kRouterMac{0x02, 0x4B, 0x4E, 0x52, 0x00, 0x01};
constexpr std::uint32_t kRouterIp = 0xC0A84D0A;

// Directory with exactly one binding. Card, suit, IP and MAC must all match, so changing any one
// of them in a test is enough to make the source unbound.
struct OneRouter : RouterDirectory
{
    bool isRouterOfSuit(int card, std::uint32_t suit, std::uint32_t ip, const std::array<std::uint8_t, 6>& mac) const override
    {
        return card == 0 && suit == kSuit && ip == kRouterIp && mac == kRouterMac;
    }
};

// Wraps a payload as if the bound router had broadcast it to the data port. The two defaulted
// arguments let a test change just the port or just the source MAC and leave the rest acceptable.
std::vector<std::uint8_t> wrap(const std::vector<std::uint8_t>& payload, std::uint16_t dstPort = DataPort,
                               std::array<std::uint8_t, 6> srcMac = kRouterMac)
{
    Endpoints e;
    e.srcMac = srcMac;
    e.dstMac = BroadcastMac;
    e.srcIp = kRouterIp;
    e.dstIp = 0xC0A84D01;
    e.srcPort = CommandPort;
    e.dstPort = dstPort;
    std::vector<std::uint8_t> frame;
    buildUdpFrame(e, payload.data(), payload.size(), frame);
    return frame;
}

// Gives the fields distinguishable values, so a read from a wrong offset shows up as a wrong
// number. The float triples run on without a gap: footVector is 1 to 3, accel 4 to 6, and so on up
// to footVectorB at 19 to 21.
SensorRecord sampleRecord(std::uint8_t position, std::uint32_t frameNumber)
{
    SensorRecord r;
    r.position = position;
    r.statusFlag = 1;
    r.modeFlags = 0x10;
    // All three bits are set together. The node angle bit matters most for the offset test, since
    // without it the decoder reports an angle of 0.
    r.statusWord = StatusNodeAngleValid | StatusDisturbed | StatusCalibrating;
    r.frameNumber = frameNumber;
    // The raw value counts in steps of 1/128 degree: -384 / 128 = -3.
    r.nodeAngle = -384;  // -3 degrees
    // The components are in w, x, y, z order. The single negative one, y, reveals a reordering
    // that equal values would hide.
    const float q[4] = {0.5f, 0.5f, -0.5f, 0.5f};
    std::memcpy(r.quat, q, sizeof q);
    for (int i = 0; i < 3; ++i) {
        r.footVector[i] = 1.0f + i;
        r.accel[i] = 4.0f + i;
        r.linearAccel[i] = 7.0f + i;
        r.gyro[i] = 10.0f + i;
        r.mag[i] = 13.0f + i;
        r.footVectorA[i] = 16.0f + i;
        r.footVectorB[i] = 19.0f + i;
    }
    for (int i = 0; i < 5; ++i)
        r.fingerValues[i] = 0x1000u + static_cast<std::uint32_t>(i);
    r.footCondition = 0xBEEF;
    r.footPhase = 7;
    r.footValueA = 22.5f;
    r.footValueB = -23.5f;
    r.auxValue = 0xA5A5A5A5u;
    return r;
}

// The result is a frame that OneRouter accepts as long as the suit is left at its default.
std::vector<std::uint8_t> singleFrame(std::uint8_t position, std::uint32_t frameNumber, std::uint32_t suit = kSuit)
{
    std::vector<std::uint8_t> payload;
    buildSensorSingle(suit, sampleRecord(position, frameNumber), payload);
    return wrap(payload);
}

// All records share one frame number, as they belong to one instant. Positions are passed through
// unchecked, so tests can include ones the decoder must refuse.
std::vector<std::uint8_t> multiFrame(const std::vector<std::uint8_t>& positions, std::uint32_t frameNumber)
{
    std::vector<SensorRecord> records;
    for (std::uint8_t p : positions)
        records.push_back(sampleRecord(p, frameNumber));
    std::vector<std::uint8_t> payload;
    buildSensorMulti(kSuit, records.data(), static_cast<int>(records.size()), payload);
    return wrap(payload);
}

// Fixes the CRC after a payload was edited.
void resealPayload(std::vector<std::uint8_t>& frame)
{
    std::uint8_t* payload = frame.data() + EthernetHeaderSize + Ipv4HeaderSize + UdpHeaderSize;
    // The subtraction is unsigned and would wrap on a frame shorter than the three headers.
    // Callers must pass a payload that reaches at least past the checksum field, which ends at
    // byte 16.
    const std::size_t length = frame.size() - (EthernetHeaderSize + Ipv4HeaderSize + UdpHeaderSize);
    // The checksum is defined over the payload with its own field set to zero, so the old value
    // has to be cleared before the new one is computed.
    le::storeU32(payload + 12, 0);
    le::storeU32(payload + 12, crc32(payload, length));
}

// Reads a value at a raw byte offset. The copy is needed because offsets such as 917 and 962 are
// not aligned for their types. T must be trivially copyable, and the offset is not range-checked.
template <typename T>
T at(const SensorFrame& f, std::size_t offset)
{
    T v;
    std::memcpy(&v, f.data() + offset, sizeof v);
    return v;
}

// Decoder bound to OneRouter, with the output kept between calls. The directory is declared before
// the decoder so that it is built first and destroyed last, because the decoder is given a pointer
// to it.
struct Decoder
{
    OneRouter directory;
    w9msghandle decoder;
    w9msghandle::Output out;
    Decoder() { decoder.setRouterDirectory(&directory); }
    w9msghandle::Result decode(const std::vector<std::uint8_t>& frame)
    {
        // Uses card 0, the one OneRouter accepts. The time 123.25 has an exact binary form, so the
        // tests can compare it with plain equality.
        return decoder.decodeFrame(frame.data(), frame.size(), 0, 123.25, out);
    }
};

}  // namespace

// This well-known check value pins polynomial, bit order, initial value and final inversion at
// once. An error in any of them would change it.
TEST(RouterProtocol, Crc32MatchesTheStandardCheckValue)
{
    const char* text = "123456789";
    EXPECT_EQ(crc32(reinterpret_cast<const std::uint8_t*>(text), 9), 0xCBF43926u);
}

TEST(RouterProtocol, RecordsBodiesAndFramesReadBack)
{
    std::vector<std::uint8_t> bytes(SensorRecordSize);
    const SensorRecord r = sampleRecord(13, 4242);
    writeSensorRecord(r, bytes.data());
    SensorRecord back;
    readSensorRecord(bytes.data(), back);
    EXPECT_EQ(std::memcmp(&back.quat, &r.quat, sizeof r.quat), 0);
    EXPECT_EQ(back.frameNumber, 4242u);
    EXPECT_EQ(back.nodeAngle, -384);
    EXPECT_EQ(back.auxValue, r.auxValue);
    EXPECT_EQ(back.footVectorB[2], 21.0f);

    RouterInfoBody info;
    info.property = 1;
    RouterEntry e;
    e.ipv4 = kRouterIp;
    e.port = 7402;
    e.channel = 36;
    e.mac = kRouterMac;
    e.version = 0x0105;
    // Two entries, so that reading back index 1 also proves the step from one entry to the next.
    info.routers = {e, e};
    std::vector<std::uint8_t> payload;
    ASSERT_TRUE(buildRouterInfo(KindAnnounce, kSuit, info, payload));
    Header h;
    const std::uint8_t* body = nullptr;
    ASSERT_EQ(parseHeader(payload.data(), payload.size(), h, body), PayloadError::None);
    EXPECT_EQ(h.kind, KindAnnounce);
    EXPECT_EQ(h.suit, kSuit);
    RouterInfoBody infoBack;
    ASSERT_TRUE(parseRouterInfo(body, h.bodyLength, infoBack));
    ASSERT_EQ(infoBack.routers.size(), 2u);
    EXPECT_EQ(infoBack.property, 1);
    EXPECT_EQ(infoBack.routers[1].channel, 36);
    EXPECT_EQ(infoBack.routers[1].mac, kRouterMac);
    EXPECT_EQ(infoBack.routers[1].version, 0x0105u);

    RouterCommandBody command{255, "{\"apcmd\":\"channel -c 6\"}"};
    payload.clear();
    ASSERT_TRUE(buildRouterCommand(kSuit, command, payload));
    ASSERT_EQ(parseHeader(payload.data(), payload.size(), h, body), PayloadError::None);
    RouterCommandBody commandBack;
    ASSERT_TRUE(parseRouterCommand(body, h.bodyLength, commandBack));
    EXPECT_EQ(commandBack.text, command.text);
    EXPECT_EQ(commandBack.target, 255);
    payload.clear();
    // One character past the limit must be refused, not cut short.
    EXPECT_FALSE(buildRouterCommand(kSuit, RouterCommandBody{255, std::string(MaxCommandText + 1, 'x')}, payload));

    // Every payload fits one frame of a 1500-byte MTU.
    std::vector<SensorRecord> nine(static_cast<std::size_t>(MaxRecordsPerFrame));
    payload.clear();
    ASSERT_TRUE(buildSensorMulti(kSuit, nine.data(), MaxRecordsPerFrame, payload));
    EXPECT_LE(payload.size(), MaxPayload);
    // The array holds MaxRecordsPerFrame elements, so the builder has to refuse the count before
    // it touches the record after the last.
    EXPECT_FALSE(buildSensorMulti(kSuit, nine.data(), MaxRecordsPerFrame + 1, payload));
    const std::vector<std::uint8_t> frame = wrap(payload);
    EXPECT_LE(frame.size(), MaxFrame);
}

// Pins the byte layout of the sensor frame with literal offsets. Moving a field breaks this test
// even if the accessors move along with it.
TEST(Decoder, SingleRecordLandsAtTheFrameOffsets)
{
    Decoder d;
    ASSERT_EQ(d.decode(singleFrame(5, 777)), w9msghandle::SensorRecords);
    ASSERT_EQ(d.out.frames.size(), 1u);
    const SensorFrame& f = d.out.frames[0];
    // The suit fills the upper 24 bits and the position the low byte: 0x140300 and 5 give
    // 0x14030005.
    EXPECT_EQ(at<std::uint32_t>(f, 917), (kSuit << 8) | 5u);
    EXPECT_EQ(f.getSuitNumber(), kSuit);
    EXPECT_EQ(f.getSensorPosition(), 5u);
    EXPECT_EQ(at<std::uint32_t>(f, 962), 777u);
    EXPECT_EQ(at<double>(f, 938), 123.25);
    EXPECT_EQ(at<float>(f, 4), 0.5f);   // w
    EXPECT_EQ(at<float>(f, 12), -0.5f); // y
    EXPECT_EQ(at<float>(f, 68), 1.0f);
    EXPECT_EQ(at<float>(f, 80), 4.0f);
    EXPECT_EQ(at<float>(f, 96), 7.0f);
    EXPECT_EQ(at<float>(f, 112), 10.0f);
    // Checks the last element of mag, 13 + 2 = 15, two floats past the start of the field. This
    // proves the spacing as well as the start.
    EXPECT_EQ(at<float>(f, 124 + 8), 15.0f);
    // The fifth finger value, 0x1000 + 4, sits four 32-bit words after the first.
    EXPECT_EQ(at<std::uint32_t>(f, 166 + 16), 0x1004u);
    EXPECT_EQ(at<std::uint16_t>(f, 218), 0xBEEF);
    EXPECT_EQ(at<std::uint16_t>(f, 220), 7);
    EXPECT_EQ(at<float>(f, 222), 22.5f);
    EXPECT_EQ(at<float>(f, 226), -23.5f);
    EXPECT_EQ(at<float>(f, 230), 16.0f);
    EXPECT_EQ(at<float>(f, 374 + 8), 21.0f);
    EXPECT_EQ(at<std::uint32_t>(f, 913), 0xA5A5A5A5u);
    EXPECT_EQ(at<std::uint8_t>(f, 921), 1);
    EXPECT_EQ(f.getCaliStatus(), 1);
    EXPECT_EQ(f.getDisturbFlag(), 1);
    EXPECT_EQ(f.getNodeAngle(), -3.0f);
    EXPECT_EQ(f.getModeFlags(), 0x10);
    // The first four bytes carry nothing from the record and stay zero.
    EXPECT_EQ(at<std::uint32_t>(f, 0), 0u);
}

TEST(Decoder, StatusBitsClearAndNodeAngleOnlyWithItsFlag)
{
    Decoder d;
    SensorRecord r = sampleRecord(2, 10);
    // The record still holds the raw angle -384. With its flag cleared, the decoder must report 0
    // instead of -3.
    r.statusWord = 0;
    std::vector<std::uint8_t> payload;
    buildSensorSingle(kSuit, r, payload);
    ASSERT_EQ(d.decode(wrap(payload)), w9msghandle::SensorRecords);
    EXPECT_EQ(d.out.frames[0].getCaliStatus(), 0);
    EXPECT_EQ(d.out.frames[0].getDisturbFlag(), 0);
    EXPECT_EQ(d.out.frames[0].getNodeAngle(), 0.0f);
}

TEST(Decoder, MultiRecordFrameKeepsOrderAndDropsPositionsFrom47)
{
    Decoder d;
    // 46 is the highest accepted position and 47 the first refused one. A bad position costs just
    // its own record, so the frame still counts as sensor records and the other three keep their
    // order.
    ASSERT_EQ(d.decode(multiFrame({0, 16, 47, 46, 200}, 9)), w9msghandle::SensorRecords);
    ASSERT_EQ(d.out.frames.size(), 3u);
    EXPECT_EQ(d.out.frames[0].getSensorPosition(), 0u);
    EXPECT_EQ(d.out.frames[1].getSensorPosition(), 16u);
    EXPECT_EQ(d.out.frames[2].getSensorPosition(), 46u);
    // Drops are counted per record here: 47 and 200 make two from a single frame.
    EXPECT_EQ(d.decoder.counters().drops(NetDrop::BadPosition), 2u);
}

// Each case breaks one property of an otherwise acceptable frame and names the counter it must
// reach. Where an edit would also upset the checksum, the payload is usually resealed so that the
// intended check is the one that fires.
TEST(Decoder, BrokenAndForeignFramesLandInTheirCounters)
{
    struct Case
    {
        const char* name;
        std::function<std::vector<std::uint8_t>()> make;
        NetDrop reason;
    };
    // The lambdas below capture this by reference, which holds because they are called before the
    // test returns.
    const std::size_t payloadAt = EthernetHeaderSize + Ipv4HeaderSize + UdpHeaderSize;
    const std::vector<Case> cases = {
        {"truncated in the payload header",
         [&] {
             auto f = singleFrame(1, 1);
             // Ten payload bytes end before the checksum field at byte 12, so the header cannot be
             // read in full.
             f.resize(payloadAt + 10);
             // keep the IP and UDP lengths consistent with the cut
             f[EthernetHeaderSize + 2] = 0;
             // Without matching lengths the frame would already be dropped as a short capture, and
             // the payload header check would not be reached.
             f[EthernetHeaderSize + 3] = static_cast<std::uint8_t>(Ipv4HeaderSize + UdpHeaderSize + 10);
             f[EthernetHeaderSize + Ipv4HeaderSize + 4] = 0;
             f[EthernetHeaderSize + Ipv4HeaderSize + 5] = static_cast<std::uint8_t>(UdpHeaderSize + 10);
             return f;
         },
         NetDrop::Truncated},
        {"cut inside the IP header", [&] { auto f = singleFrame(1, 1); f.resize(20); return f; }, NetDrop::Truncated},
        {"capture shorter than the IP length", [&] { auto f = singleFrame(1, 1); f.resize(f.size() - 5); return f; },
         NetDrop::Truncated},
        {"body length past the payload",
         [&] {
             auto f = singleFrame(1, 1);
             // The checksum is left stale on purpose. The expected reason shows that the body
             // length is checked before the checksum.
             le::storeU16(f.data() + payloadAt + 6, 400);
             return f;
         },
         NetDrop::Truncated},
        {"single record of the wrong size",
         [&] {
             std::vector<std::uint8_t> payload;
             buildSensorSingle(kSuit, sampleRecord(1, 1), payload);
             payload.push_back(0);
             // The header length agrees with the extra byte and the checksum is renewed below, so
             // the only thing left to object to is the record size.
             le::storeU16(payload.data() + 6, static_cast<std::uint16_t>(SensorRecordSize + 1));
             auto f = wrap(payload);
             resealPayload(f);
             return f;
         },
         NetDrop::BadLength},
        {"multi count disagrees with the length",
         [&] {
             auto f = multiFrame({1, 2}, 1);
             // The first body byte is the record count. It now claims three while the body holds
             // two.
             f[payloadAt + HeaderSize] = 3;
             resealPayload(f);
             return f;
         },
         NetDrop::BadLength},
        {"checksum", [&] { auto f = singleFrame(1, 1); f[payloadAt + HeaderSize + 30] ^= 0x01; return f; },
         NetDrop::BadChecksum},
        {"version",
         [&] {
             auto f = singleFrame(1, 1);
             f[payloadAt + 4] = 2;
             resealPayload(f);
             return f;
         },
         NetDrop::BadVersion},
        {"magic", [&] { auto f = singleFrame(1, 1); f[payloadAt] = 'X'; return f; }, NetDrop::BadMagic},
        {"unknown kind",
         [&] {
             auto f = singleFrame(1, 1);
             f[payloadAt + 5] = 0x22;
             resealPayload(f);
             return f;
         },
         NetDrop::UnknownKind},
        {"position 47", [&] { return singleFrame(47, 1); }, NetDrop::BadPosition},
        {"fragment",
         [&] {
             auto f = singleFrame(1, 1);
             f[EthernetHeaderSize + 6] = 0x20;  // more fragments
             return f;
         },
         NetDrop::Fragment},
        {"later fragment",
         [&] {
             auto f = singleFrame(1, 1);
             f[EthernetHeaderSize + 6] = 0x00;
             // The offset counts units of 8 bytes: 0xB9 is 185, and 185 * 8 = 1480, where a second
             // fragment starts under a 1500-byte MTU.
             f[EthernetHeaderSize + 7] = 0xB9;  // offset
             return f;
         },
         NetDrop::Fragment},
        {"unbound source MAC",
         [&] {
             std::vector<std::uint8_t> payload;
             buildSensorSingle(kSuit, sampleRecord(1, 1), payload);
             // Suit, IP and port are still right, so the MAC alone makes the source unbound.
             return wrap(payload, DataPort, {0x02, 0, 0, 0, 0, 9});
         },
         NetDrop::UnboundSource},
        {"suit this router does not serve", [&] { return singleFrame(1, 1, kSuit + 1); }, NetDrop::UnboundSource},
        {"a host's command echoed",
         [&] {
             std::vector<std::uint8_t> payload;
             // The frame arrives on the data port from the bound router, so it is the kind that
             // marks it as host traffic.
             buildRouterCommand(kSuit, RouterCommandBody{255, "{}"}, payload);
             return wrap(payload);
         },
         NetDrop::OwnFrame},
        {"a host's discovery request",
         [&] {
             std::vector<std::uint8_t> payload;
             buildDiscoveryRequest(payload);
             return wrap(payload, CommandPort);
         },
         NetDrop::OwnFrame},
        {"another port",
         [&] {
             std::vector<std::uint8_t> payload;
             buildSensorSingle(kSuit, sampleRecord(1, 1), payload);
             return wrap(payload, 5001);
         },
         NetDrop::NotOurs},
        {"not IPv4", [&] { auto f = singleFrame(1, 1); f[12] = 0x86; f[13] = 0xDD; return f; }, NetDrop::NotOurs},
    };
    for (const Case& c : cases) {
        // A fresh decoder per case starts with zero counters and no frame history. Otherwise the
        // repeated frame number 1 could be taken for a duplicate.
        Decoder d;
        const std::vector<std::uint8_t> frame = c.make();
        EXPECT_EQ(d.decode(frame), w9msghandle::Dropped) << c.name;
        EXPECT_EQ(d.out.drop, c.reason) << c.name;
        EXPECT_EQ(d.decoder.counters().drops(c.reason), 1u) << c.name;
        // The total must also be one, which catches a frame that is counted under a second reason
        // as well.
        EXPECT_EQ(d.decoder.counters().snapshot().totalDrops(), 1u) << c.name;
        EXPECT_TRUE(d.out.frames.empty()) << c.name;
    }
}

TEST(Decoder, RepeatedAndOlderFrameNumbersAreDuplicates)
{
    Decoder d;
    ASSERT_EQ(d.decode(singleFrame(3, 500)), w9msghandle::SensorRecords);
    EXPECT_EQ(d.out.frames.size(), 1u);
    d.decode(singleFrame(3, 500));
    EXPECT_TRUE(d.out.frames.empty());
    // A step back of 50 is taken as a late frame. A much larger step back means a router restart,
    // which the lost-frame tests cover.
    d.decode(singleFrame(3, 450));
    EXPECT_TRUE(d.out.frames.empty());
    EXPECT_EQ(d.decoder.counters().drops(NetDrop::Duplicate), 2u);
    // Another sensor with the same number is not a duplicate.
    d.decode(singleFrame(4, 500));
    EXPECT_EQ(d.out.frames.size(), 1u);
    // The late frame 450 must not have moved the sensor's last number back. 501 is simply the next
    // one after 500.
    d.decode(singleFrame(3, 501));
    EXPECT_EQ(d.out.frames.size(), 1u);
}

// The flag follows the latest record: 300 sets it and 301 clears it again, so it is up for one
// frame number at a time.
TEST(Decoder, MarkerFlashFollowsMultiplesOfHundred)
{
    Decoder d;
    d.decode(singleFrame(0, 299));
    EXPECT_FALSE(markerFlashFlag().load());
    d.decode(singleFrame(0, 300));
    EXPECT_TRUE(markerFlashFlag().load());
    d.decode(singleFrame(0, 301));
    EXPECT_FALSE(markerFlashFlag().load());
}

TEST(Decoder, RouterInfoAndStatusAreHandedOn)
{
    Decoder d;
    RouterInfoBody info;
    RouterEntry e;
    e.channel = 6;
    info.routers = {e};
    std::vector<std::uint8_t> payload;
    buildRouterInfo(KindDiscoveryReply, 0x77, info, payload);
    // Discovery is accepted from any source: it is how routers become known.
    ASSERT_EQ(d.decode(wrap(payload, DataPort, {9, 9, 9, 9, 9, 9})), w9msghandle::RouterInfo);
    EXPECT_EQ(d.out.suit, 0x77u);
    EXPECT_EQ(d.out.routerInfo.routers.at(0).channel, 6);

    SuitStatusBody status;
    // One entry for each valid position, 0 to 46.
    status.sensors.resize(47);
    status.sensors[3].online = 1;
    // A negative value shows that the sign survives the trip through the frame.
    status.sensors[3].signal = -5;
    payload.clear();
    buildSuitStatus(kSuit, status, payload);
    ASSERT_EQ(d.decode(wrap(payload)), w9msghandle::SuitStatus);
    EXPECT_EQ(d.out.status.sensors.at(3).signal, -5);
    // Status from a router that does not serve the suit is dropped.
    EXPECT_EQ(d.decode(wrap(payload, DataPort, {9, 9, 9, 9, 9, 9})), w9msghandle::Dropped);
}

namespace {

// Counts the received marks in one sensor's row of 100 bytes, where nonzero means received. The
// array must not be empty, so the suit has to be one the decoder has already seen.
int rowCount(const QByteArray& bytes, int sensor)
{
    int n = 0;
    for (int i = 0; i < 100; ++i)
        n += bytes[sensor * 100 + i] != 0 ? 1 : 0;
    return n;
}

}  // namespace

TEST(LostFrames, EveryTenthDroppedGivesNinety)
{
    Decoder d;
    // Sensor 7 misses the multiples of ten. Its window ends at 1299 and covers 1200 to 1299, of
    // which ten are missing, leaving 90.
    for (std::uint32_t n = 1000; n < 1300; ++n) {
        d.decode(singleFrame(0, n));
        if (n % 10 != 0)
            d.decode(singleFrame(7, n));
    }
    const QByteArray bytes = d.decoder.lostFrameBytes(kSuit);
    // 17 rows of 100 bytes, so the window covers sensors 0 to 16 only.
    ASSERT_EQ(bytes.size(), 1700);
    EXPECT_EQ(rowCount(bytes, 0), 100);
    EXPECT_EQ(rowCount(bytes, 7), 90);
    EXPECT_EQ(rowCount(bytes, 1), 0);
    // A suit without any decoded frame yields an empty array, not rows of zeros.
    EXPECT_TRUE(d.decoder.lostFrameBytes(kSuit + 5).isEmpty());
    const NetCounterSnapshot s = d.decoder.counters().snapshot();
    EXPECT_EQ(s.bodyLost, 29u);  // 30 skipped after the first frame of sensor 7, the first counted none
}

TEST(LostFrames, WrapIsNoLossJumpAndRestartResetTheWindow)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint32_t> numbers;
        int expected;
    };
    // The vector named wrap hides the frame builder of the same name inside this test. singleFrame
    // still calls the function.
    std::vector<std::uint32_t> wrap, jump, restart, gap;
    for (std::uint32_t k = 0; k < 150; ++k)
        wrap.push_back(0xFFFFFFFFu - 74u + k);  // crosses 0xFFFFFFFF -> 0
    for (std::uint32_t k = 0; k < 50; ++k)
        jump.push_back(100 + k);
    for (std::uint32_t k = 0; k < 30; ++k)
        jump.push_back(5000 + k);  // 1000+ ahead: a new window, 30 received
    for (std::uint32_t k = 0; k < 300; ++k)
        restart.push_back(20000 + k);
    for (std::uint32_t k = 0; k < 40; ++k)
        restart.push_back(1 + k);  // router restarted from 1
    // The numbers run 10 to 59 and then 80 to 129. The last hundred, 30 to 129, holds 30 + 50 = 80
    // received frames.
    for (std::uint32_t k = 0; k < 100; ++k)
        gap.push_back(k < 50 ? 10 + k : 10 + k + 20);  // 20 skipped in the last hundred
    const std::vector<Case> cases = {
        {"wrap", wrap, 100}, {"jump", jump, 30}, {"restart", restart, 40}, {"gap", gap, 80}};
    for (const Case& c : cases) {
        Decoder d;
        for (std::uint32_t n : c.numbers)
            d.decode(singleFrame(2, n));
        EXPECT_EQ(rowCount(d.decoder.lostFrameBytes(kSuit), 2), c.expected) << c.name;
        // Neither the wrap to 0 nor the restart at 1 may be mistaken for an old frame, although
        // both numbers are smaller than the one before.
        EXPECT_EQ(d.decoder.counters().drops(NetDrop::Duplicate), 0u) << c.name;
    }
}

TEST(Decoder, SuitsBeyondSixtyFourAreDropped)
{
    w9msghandle decoder;  // no directory: every source accepted
    w9msghandle::Output out;
    // 65 suits each send the same position and frame number. The first 64 are accepted, which also
    // shows that frame numbers are tracked per suit, and the last finds no room.
    for (std::uint32_t s = 0; s < 65; ++s) {
        const auto f = singleFrame(1, 1, 0x1000 + s);
        decoder.decodeFrame(f.data(), f.size(), 0, 0.0, out);
    }
    EXPECT_EQ(decoder.counters().drops(NetDrop::TooManySuits), 1u);
    EXPECT_EQ(decoder.counters().snapshot().sensorFrames, 64u);
}

// Seeded fuzz loops, each bounded to about a quarter of a second: random and mutated frames never
// make a decoder read out of bounds (the sanitizers watch) and every frame is either decoded or
// counted.
TEST(DecoderFuzz, RandomAndMutatedFramesAreDecodedOrCounted)
{
    // The fixed seed repeats the same random sequence on each run, but the number of rounds
    // depends on the speed of the machine.
    std::mt19937 rng(20240613);
    // One valid frame for each body layout the decoder parses: single record, multiple records,
    // router info and suit status. Mutating these gets much deeper than pure noise, which would
    // stop at the first header checks.
    const std::vector<std::vector<std::uint8_t>> seeds = {
        singleFrame(4, 1), multiFrame({0, 1, 2, 3, 4, 5, 6, 7, 8}, 2),
        [] {
            std::vector<std::uint8_t> p;
            RouterInfoBody info;
            info.routers.resize(3);
            buildRouterInfo(KindAnnounce, kSuit, info, p);
            return wrap(p);
        }(),
        [] {
            std::vector<std::uint8_t> p;
            SuitStatusBody s;
            s.sensors.resize(47);
            buildSuitStatus(kSuit, s, p);
            return wrap(p);
        }()};
    // One decoder serves all rounds, so its windows and counters build up over odd frame numbers
    // and suits. It has no directory, so an edited source address does not end the decoding early.
    w9msghandle decoder;
    w9msghandle::Output out;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
    std::uint64_t runs = 0;
    while (std::chrono::steady_clock::now() < until) {
        std::vector<std::uint8_t> f = seeds[rng() % seeds.size()];
        const int edits = 1 + static_cast<int>(rng() % 6);
        for (int e = 0; e < edits; ++e) {
            switch (rng() % 4) {
            case 0:
                f[rng() % f.size()] = static_cast<std::uint8_t>(rng());
                break;
            case 1:
                // Cuts to any length from 0 up to the current size, the full length included.
                f.resize(rng() % (f.size() + 1));
                break;
            case 2:
                f.push_back(static_cast<std::uint8_t>(rng()));
                break;
            default:
                // Without a renewed checksum almost any payload edit would end at the checksum
                // check. The size test keeps resealPayload from wrapping its length on a short
                // frame.
                if (f.size() > EthernetHeaderSize + Ipv4HeaderSize + UdpHeaderSize + HeaderSize)
                    resealPayload(f);  // reach the body parsers too
                break;
            }
            // An empty frame has to leave the edit loop, since the next edit could compute a
            // remainder by zero.
            if (f.empty())
                break;
        }
        // Exact-size heap copy: any read past the end is caught.
        std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[f.size() + 1]);
        // An empty vector may return a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!f.empty())
            std::memcpy(exact.get(), f.data(), f.size());
        const auto r = decoder.decodeFrame(exact.get(), f.size(), 0, 0.0, out);
        if (r == w9msghandle::Dropped) {
            // Count is the end marker of the enumeration, so a drop that leaves it in place would
            // have no reason.
            EXPECT_NE(out.drop, NetDrop::Count);
        }
        ++runs;
    }
    const NetCounterSnapshot s = decoder.counters().snapshot();
    // Every call counts as a frame, including those with empty or unreadable input.
    EXPECT_EQ(s.frames, runs);
    // Guards against a loop that passes because it hardly ran.
    EXPECT_GT(runs, 100u);

    // The body parsers alone on random bytes.
    const auto until2 = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
    while (std::chrono::steady_clock::now() < until2) {
        const std::size_t n = rng() % 700;
        std::unique_ptr<std::uint8_t[]> b(new std::uint8_t[n + 1]);
        for (std::size_t i = 0; i < n; ++i)
            b[i] = static_cast<std::uint8_t>(rng());
        // A random count byte would rarely fit the length. Half of the longer inputs get a count
        // of 0 to 3, so the entry loop of the router info parser is reached.
        if (n >= 4 && (rng() & 1))
            b[1] = static_cast<std::uint8_t>(rng() % 4);  // plausible router count
        RouterInfoBody info;
        SuitStatusBody status;
        RouterCommandBody command;
        std::vector<SensorFrame> frames;
        parseRouterInfo(b.get(), n, info);
        parseSuitStatus(b.get(), n, status);
        parseRouterCommand(b.get(), n, command);
        // Called directly, past the checksum and source checks of decodeFrame, so the record
        // parser has to bound its reads by the length alone. The results of these calls are
        // ignored because only the memory accesses matter.
        decoder.decodeMultiSensorRecord(b.get(), n, kSuit, 0.0, frames);
        Header h;
        const std::uint8_t* body = nullptr;
        parseHeader(b.get(), n, h, body);
        Endpoints e;
        const std::uint8_t* payload = nullptr;
        std::size_t pl = 0;
        parseUdpFrame(b.get(), n, e, payload, pl);
    }
}
