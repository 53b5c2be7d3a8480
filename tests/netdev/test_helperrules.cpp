// The capture helper's rules, without the helper: which adapters it opens, the frames it builds
// from a destination and a payload (and those it refuses to build), its send rate bound, and the
// messages that carry a frame's capture instant and a datagram to send.
#include "devices/net/CaptureHelperProtocol.h"
#include "devices/net/CaptureHelperSender.h"
#include "devices/net/RouterProtocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

using namespace capturehelper;

namespace {

// Addresses are held as numbers with the first octet on top; the byte order on the wire is left to
// the code that builds frames and messages.
constexpr std::uint32_t kAdapterIp = 0x0A4D0001u;  // 10.77.0.1
constexpr std::uint32_t kRouterIp = 0xC0A84D0Au;   // 192.168.77.10
// A first octet of 0x02 marks a locally administered unicast address, so the fixtures collide with
// no vendor's cards and aren't taken for group addresses.
const Mac kAdapterMac{0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
const Mac kRouterMac{0x02, 0x4B, 0x4E, 0x52, 0x00, 0x01};

// A frame as a router sends it to the host's data port.
std::vector<std::uint8_t> routerFrame(const Mac& mac, std::uint32_t ip)
{
    routerproto::Endpoints ends;
    ends.srcMac = mac;
    ends.srcIp = ip;
    ends.srcPort = routerproto::CommandPort;
    ends.dstMac = kAdapterMac;
    ends.dstIp = kAdapterIp;
    ends.dstPort = routerproto::DataPort;
    // The content is arbitrary: HeardRouters is tested for what it learns of the sender, the
    // message tests only for getting the same bytes back.
    const std::uint8_t payload[4] = {1, 2, 3, 4};
    std::vector<std::uint8_t> frame;
    routerproto::buildUdpFrame(ends, payload, sizeof payload, frame);
    return frame;
}

AdapterAddresses adapter()
{
    AdapterAddresses a;
    a.mac = kAdapterMac;
    a.ipv4 = kAdapterIp;
    return a;
}

// Reads a 16-bit field in network order, so bytes 08 00 give 0x0800. There is no bounds check; the
// caller asserts the frame's size first.
std::uint16_t be16At(const std::vector<std::uint8_t>& f, std::size_t at)
{
    return static_cast<std::uint16_t>((f[at] << 8) | f[at + 1]);
}

}  // namespace

namespace {

// Devices as a machine might have them, by type.
int tableType(const char* name)
{
    // These are the interface type numbers Linux reports; 1 is Ethernet and 772 the loopback
    // device. Giving the rule a table makes the test independent of the devices of the machine it
    // runs on.
    const std::map<std::string, int> types = {
        {"eth0", 1}, {"enp3s0", 1}, {"lo", 772}, {"wlan0mon", 803}, {"tun0", 65534}, {"sit0", 776},
    };
    const auto it = types.find(name);
    // A name missing from the table gives -1, this lookup's answer for a device that doesn't
    // exist.
    return it == types.end() ? -1 : it->second;
}

}  // namespace

TEST(CaptureHelperRules, OpensExistingEthernetDevicesOnly)
{
    // The refused names fail in three ways: a device of another type, no such device, and a string
    // that can't be an interface name. The last one has 16 characters, one more than Linux allows.
    const struct {
        const char* name;
        bool opened;
    } cases[] = {
        {"eth0", true},         {"enp3s0", true},       {"lo", false},      {"dbus-session", false},
        {"dbus-system", false}, {"nflog", false},       {"nfqueue", false}, {"bluetooth0", false},
        {"usbmon0", false},     {"any", false},         {"wlan0mon", false}, {"tun0", false},
        {"sit0", false},        {"nonexistent", false}, {"", false},        {"..", false},
        {"eth0/../lo", false},  {"a name", false},      {"sixteen-chars-xx", false},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so that a reason left by an earlier name can't satisfy the
        // check that refusals, and only refusals, give one.
        std::string why;
        EXPECT_EQ(isEthernetAdapter(c.name, why, tableType), c.opened) << c.name;
        EXPECT_EQ(why.empty(), c.opened) << c.name << ": " << why;
    }
    // The machine's own devices: the loopback device and libpcap's pseudo-devices are refused.
    std::string why;
    // From here on no lookup is passed in, so isEthernetAdapter asks the running system.
    EXPECT_EQ(networkDeviceType("lo"), 772);
    EXPECT_FALSE(isEthernetAdapter("lo", why));
    EXPECT_NE(why.find("772"), std::string::npos) << why;
    EXPECT_FALSE(isEthernetAdapter("dbus-session", why));
    EXPECT_EQ(why, "no such network device");
    EXPECT_FALSE(isEthernetAdapter("nflog", why));
}

TEST(CaptureHelperRules, BuildsTheFrameItselfToAHeardRouter)
{
    HeardRouters routers;
    const std::vector<std::uint8_t> heard = routerFrame(kRouterMac, kRouterIp);
    routers.heard(heard.data(), heard.size());
    // The router has to be learned from a received frame first; composeFrame takes the destination
    // MAC from this table.
    ASSERT_EQ(routers.size(), 1u);
    const std::vector<std::uint8_t> payload(301, 0x5A);  // odd: the checksum's last byte is padded
    std::vector<std::uint8_t> f;
    ASSERT_EQ(composeFrame(adapter(), routers, kRouterIp, SendPort, payload.data(), payload.size(), f),
              ComposeError::None);
    // 14 bytes Ethernet, 20 IPv4, 8 UDP and 301 payload make 343. This is an ASSERT because the
    // reads below rely on that size.
    ASSERT_EQ(f.size(), 14u + 20u + 8u + payload.size());
    EXPECT_TRUE(std::equal(kRouterMac.begin(), kRouterMac.end(), f.begin())) << "to the router heard";
    EXPECT_TRUE(std::equal(kAdapterMac.begin(), kAdapterMac.end(), f.begin() + 6)) << "from the adapter";
    EXPECT_EQ(be16At(f, 12), 0x0800);
    const std::uint8_t* ip = f.data() + 14;
    EXPECT_EQ(ip[0], 0x45) << "IPv4 without options";
    EXPECT_EQ(ip[1], 0);
    // The IPv4 total length leaves out the Ethernet header: 20 + 8 + 301 = 329.
    EXPECT_EQ(be16At(f, 14 + 2), 20 + 8 + payload.size());
    EXPECT_EQ(be16At(f, 14 + 6), 0x4000) << "don't fragment, no reserved flag, no offset";
    EXPECT_EQ(ip[8], 64) << "fixed TTL";
    EXPECT_EQ(ip[9], 17);
    // Summing a header together with its own correct checksum gives 0, so the test needs no second
    // computation of the expected value.
    EXPECT_EQ(internetChecksum(ip, 20), 0) << "the IPv4 header checksum verifies";
    EXPECT_EQ(be16At(f, 14 + 12), kAdapterIp >> 16);
    EXPECT_EQ(be16At(f, 14 + 14), kAdapterIp & 0xFFFF);
    EXPECT_EQ(be16At(f, 14 + 16), kRouterIp >> 16);
    EXPECT_EQ(be16At(f, 14 + 18), kRouterIp & 0xFFFF);
    const std::uint8_t* udp = ip + 20;
    // Offset 34 is 14 + 20, the start of the UDP header: source port, destination port, length (8
    // + 301 = 309) and checksum, two bytes each.
    EXPECT_EQ(be16At(f, 34), CapturedPort);
    EXPECT_EQ(be16At(f, 36), SendPort);
    EXPECT_EQ(be16At(f, 38), 8 + payload.size());
    // In UDP over IPv4 a checksum field of 0 means that none was computed, and a receiver would
    // skip the check.
    EXPECT_NE(be16At(f, 40), 0) << "the UDP checksum is computed";
    // The UDP checksum also covers the addresses, protocol 17 and the UDP length, which aren't all
    // in the UDP bytes and so go in as the starting sum. Here that is 72006, more than 16 bits
    // hold, so it is kept in 32 bits and the carry has to be folded in.
    const std::uint32_t pseudo = (kAdapterIp >> 16) + (kAdapterIp & 0xFFFF) + (kRouterIp >> 16) + (kRouterIp & 0xFFFF) +
                                 17 + static_cast<std::uint32_t>(8 + payload.size());
    EXPECT_EQ(internetChecksum(udp, 8 + payload.size(), pseudo), 0) << "the UDP checksum verifies";
    EXPECT_EQ(std::memcmp(udp + 8, payload.data(), payload.size()), 0);
    // The program's reader takes it as any router frame.
    routerproto::Endpoints ends;
    const std::uint8_t* body = nullptr;
    std::size_t bodyLength = 0;
    EXPECT_EQ(routerproto::parseUdpFrame(f.data(), f.size(), ends, body, bodyLength), routerproto::FrameError::None);
    EXPECT_EQ(bodyLength, payload.size());

    // A router heard again from another MAC: the last one counts.
    const Mac moved{0x02, 0x4B, 0x4E, 0x52, 0x00, 0x09};
    // The IP is unchanged, so the entry is updated instead of a second one added, and the next
    // frame goes to the new MAC.
    const std::vector<std::uint8_t> again = routerFrame(moved, kRouterIp);
    routers.heard(again.data(), again.size());
    ASSERT_EQ(composeFrame(adapter(), routers, kRouterIp, SendPort, payload.data(), payload.size(), f),
              ComposeError::None);
    EXPECT_TRUE(std::equal(moved.begin(), moved.end(), f.begin()));
    EXPECT_EQ(routers.size(), 1u);
}

TEST(CaptureHelperRules, RefusesDestinationsNotHeardAndBroadcastsOtherThanDiscovery)
{
    HeardRouters routers;
    const std::vector<std::uint8_t> heard = routerFrame(kRouterMac, kRouterIp);
    routers.heard(heard.data(), heard.size());
    // Senders that are no router: a group MAC, no MAC, a broadcast, multicast, loopback or zero source.
    for (const auto& [mac, ip] : std::vector<std::pair<Mac, std::uint32_t>>{
             {Mac{0x01, 0x00, 0x5E, 0x00, 0x00, 0x01}, 0x0A4D0002u},
             {Mac{}, 0x0A4D0003u},
             {kRouterMac, 0xFFFFFFFFu},
             {kRouterMac, 0xE0000001u},
             {kRouterMac, 0x7F000001u},
             {kRouterMac, 0u}}) {
        const std::vector<std::uint8_t> f = routerFrame(mac, ip);
        routers.heard(f.data(), f.size());
    }
    EXPECT_EQ(routers.size(), 1u);

    const std::uint8_t text[] = "{\"apcmd\":\"function -b short\"}";
    const std::vector<std::uint8_t>& discovery = discoveryRequest();
    // One byte over the limit is the shortest payload that must be refused.
    const std::vector<std::uint8_t> tooLong(MaxSendPayload + 1, 0);
    const struct {
        const char* what;
        std::uint32_t ip;
        std::uint16_t port;
        const std::uint8_t* payload;
        std::size_t length;
        ComposeError expected;
    } cases[] = {
        {"a heard router", kRouterIp, SendPort, text, sizeof text, ComposeError::None},
        {"another port of it", kRouterIp, 53, text, sizeof text, ComposeError::WrongPort},
        {"its data port", kRouterIp, CapturedPort, text, sizeof text, ComposeError::WrongPort},
        {"an address of the adapter's subnet not heard", 0x0A4D0063u, SendPort, text, sizeof text,
         ComposeError::UnknownDestination},
        {"a foreign address", 0x08080808u, SendPort, text, sizeof text, ComposeError::UnknownDestination},
        {"the subnet's broadcast", 0x0A4D00FFu, SendPort, text, sizeof text, ComposeError::UnknownDestination},
        {"a multicast group", 0xE0000001u, SendPort, text, sizeof text, ComposeError::UnknownDestination},
        {"the group MAC's sender", 0x0A4D0002u, SendPort, text, sizeof text, ComposeError::UnknownDestination},
        {"a command broadcast", 0xFFFFFFFFu, SendPort, text, sizeof text, ComposeError::Broadcast},
        {"a discovery request cut short", 0xFFFFFFFFu, SendPort, discovery.data(), discovery.size() - 1,
         ComposeError::Broadcast},
        {"the discovery request", 0xFFFFFFFFu, SendPort, discovery.data(), discovery.size(), ComposeError::None},
        {"more than a frame carries", kRouterIp, SendPort, tooLong.data(), tooLong.size(), ComposeError::TooLong},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> f;
        EXPECT_EQ(composeFrame(adapter(), routers, c.ip, c.port, c.payload, c.length, f), c.expected) << c.what;
    }
    std::vector<std::uint8_t> f;
    // Discovery needs no heard router: the destination MAC is the Ethernet broadcast address, the
    // source still the adapter's own.
    ASSERT_EQ(composeFrame(adapter(), routers, 0xFFFFFFFFu, SendPort, discovery.data(), discovery.size(), f),
              ComposeError::None);
    EXPECT_TRUE(std::all_of(f.begin(), f.begin() + 6, [](std::uint8_t b) { return b == 0xFF; }));
    EXPECT_TRUE(std::equal(kAdapterMac.begin(), kAdapterMac.end(), f.begin() + 6));
    // The helper's discovery request is the program's, byte for byte.
    std::vector<std::uint8_t> programs;
    routerproto::buildDiscoveryRequest(programs);
    EXPECT_EQ(discovery, programs);
}

TEST(CaptureHelperRules, RemembersABoundedNumberOfRouters)
{
    HeardRouters routers;
    for (std::uint32_t i = 0; i < HeardRouters::Capacity + 10; ++i) {
        // Every frame has the same MAC and a different IP, so the table has to count routers by IP
        // to fill up. The ten entries beyond Capacity push out the first ten.
        const std::vector<std::uint8_t> f = routerFrame(kRouterMac, 0x0A000001u + i);
        routers.heard(f.data(), f.size());
    }
    EXPECT_EQ(routers.size(), HeardRouters::Capacity);
    Mac mac;
    EXPECT_FALSE(routers.macOf(0x0A000001u, mac)) << "the one heard longest ago made room";
    EXPECT_TRUE(routers.macOf(0x0A000001u + HeardRouters::Capacity + 9, mac));
}

TEST(CaptureHelperRules, SendsAreBoundedByTheRate)
{
    SendRate rate(SendsPerSecond, SendBurst);
    int sent = 0;
    // All calls carry the same time, so nothing is refilled and exactly the initial burst gets
    // through; every other call must be counted as refused.
    for (int i = 0; i < 10000; ++i)
        sent += rate.take(5.0) ? 1 : 0;  // 10,000 at one instant
    EXPECT_EQ(sent, static_cast<int>(SendBurst));
    EXPECT_EQ(rate.refused(), 10000u - static_cast<unsigned long>(SendBurst));
    // 10,000 spread over the next second: the second's share and nothing more.
    sent = 0;
    // The burst is used up at 5.0 and the times run from 5.0001 to 6.0, so only one second's
    // refill can be spent. The tolerance of 1 allows for rounding in the fractional refill.
    for (int i = 0; i < 10000; ++i)
        sent += rate.take(5.0 + (i + 1) / 10000.0) ? 1 : 0;
    EXPECT_NEAR(sent, SendsPerSecond, 1.0);
    // A quiet while refills no more than the burst; a clock that steps back adds nothing.
    sent = 0;
    // 94 idle seconds would earn far more than the burst at the rate per second, so this shows
    // that the store is capped.
    for (int i = 0; i < 1000; ++i)
        sent += rate.take(100.0) ? 1 : 0;
    EXPECT_EQ(sent, static_cast<int>(SendBurst));
    // The burst was just spent at 100.0, so a call at an earlier time finds nothing left and must
    // not gain anything from the negative difference.
    EXPECT_FALSE(rate.take(50.0));
}

TEST(CaptureHelperRules, FrameAndSendMessagesCarryTheirFields)
{
    const std::vector<std::uint8_t> frame = routerFrame(kRouterMac, kRouterIp);
    std::vector<std::uint8_t> bytes;
    // 999999999 is the largest valid nanosecond value.
    ASSERT_TRUE(encodeFrame(1765000000ull, 999999999u, frame.data(), frame.size(), bytes));
    Message m;
    ASSERT_EQ(decode(bytes.data(), bytes.size(), m), DecodeError::None);
    CapturedFrame captured;
    ASSERT_TRUE(decodeFrame(m, captured));
    EXPECT_EQ(captured.seconds, 1765000000ull);
    EXPECT_EQ(captured.nanoseconds, 999999999u);
    // The length is asserted before memcmp so that the comparison can't run past either buffer.
    ASSERT_EQ(captured.length, frame.size());
    EXPECT_EQ(std::memcmp(captured.data, frame.data(), frame.size()), 0);
    // No room for the instant, or nanoseconds of a whole second: refused.
    ASSERT_TRUE(encode(Type::Frame, frame.data(), 11, bytes));
    // The instant takes 12 bytes, 8 for the seconds and 4 for the nanoseconds, and the body has
    // 11. The message as such is well formed, so decode accepts it and decodeFrame has to refuse.
    ASSERT_EQ(decode(bytes.data(), bytes.size(), m), DecodeError::None);
    EXPECT_FALSE(decodeFrame(m, captured));
    ASSERT_TRUE(encodeFrame(1, 0, frame.data(), frame.size(), bytes));
    // Past the 8-byte message header and the 8-byte seconds, index 3 is the highest byte of the
    // little-endian nanoseconds: 0x3C000000 is 1006632960.
    bytes[8 + 8 + 3] = 0x3C;  // nanoseconds 0x3C000000 > 10^9
    ASSERT_EQ(decode(bytes.data(), bytes.size(), m), DecodeError::None);
    EXPECT_FALSE(decodeFrame(m, captured));
    // The frame passed in is much shorter than this length, so the limit must be checked before
    // anything is copied. The same holds for the oversized encodeSend below.
    EXPECT_FALSE(encodeFrame(1, 0, frame.data(), MaxFrame + 1, bytes));

    const std::uint8_t payload[] = {9, 8, 7};
    ASSERT_TRUE(encodeSend(kRouterIp, SendPort, payload, sizeof payload, bytes));
    ASSERT_EQ(decode(bytes.data(), bytes.size(), m), DecodeError::None);
    SendRequest request;
    ASSERT_TRUE(decodeSend(m, request));
    EXPECT_EQ(request.ipv4, kRouterIp);
    EXPECT_EQ(request.port, SendPort);
    ASSERT_EQ(request.length, sizeof payload);
    EXPECT_EQ(std::memcmp(request.payload, payload, sizeof payload), 0);
    EXPECT_EQ(bytes[8], 192) << "the address in network order";
    EXPECT_FALSE(encodeSend(kRouterIp, SendPort, payload, MaxSendPayload + 1, bytes));
    ASSERT_TRUE(encode(Type::Send, payload, 3, bytes));
    ASSERT_EQ(decode(bytes.data(), bytes.size(), m), DecodeError::None);
    EXPECT_FALSE(decodeSend(m, request)) << "no room for the destination";
}
