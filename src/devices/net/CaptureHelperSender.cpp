/*
 * Builds the Ethernet frames that carry the program's datagrams and decides which requests
 * qualify. HeardRouters learns from the frames given to it which MAC address stands behind each
 * source IPv4 address. composeFrame looks the destination up there, so a router must have been
 * heard before it can be sent to; the one exception is a broadcast of the exact discovery request.
 * The adapter's own addresses, as readAdapterAddresses finds them, fill the source fields.
 * SendRate is separate and limits how often a caller may go on.
 */
#include "devices/net/CaptureHelperSender.h"

#include "devices/net/CaptureHelperProtocol.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace capturehelper {

namespace {

constexpr std::size_t EthernetSize = 14;
constexpr std::size_t Ipv4Size = 20;
constexpr std::size_t UdpSize = 8;
constexpr std::uint8_t Ttl = 64;
constexpr std::uint32_t BroadcastIpv4 = 0xFFFFFFFFu;
// The routers' data port: the source port of what the host sends (routers answer to it).
constexpr std::uint16_t SourcePort = CapturedPort;

std::uint16_t wireU16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

std::uint32_t wireU32(const std::uint8_t* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

void putWireU16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v & 0xFFu);
}

void putWireU32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>((v >> (24 - 8 * i)) & 0xFFu);
}

// Linux interface names: 1 to 15 bytes, no "/", white space or control character, not "." or "..".
bool validAdapterName(const char* name)
{
    const std::size_t n = std::strlen(name);
    if (n == 0 || n > 15 || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        // Unsigned, so that bytes from 0x80 up do not turn negative and get refused as control
        // characters.
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c <= ' ' || c == '/' || c == 0x7F)
            return false;
    }
    return true;
}

// CRC-32 (IEEE 802.3, reflected, as zlib's), bit by bit: the helper computes one, once.
std::uint32_t crc32(const std::uint8_t* data, std::size_t length)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        // The mask is all ones when the lowest bit is set and zero otherwise, so the polynomial is
        // applied without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

bool isUnicastIpv4(std::uint32_t ip)
{
    const std::uint32_t first = ip >> 24;
    return first != 0 && first != 127 && first < 224;  // no "this network", loopback, multicast or reserved
}

}  // namespace

int networkDeviceType(const char* name)
{
    if (!name || !validAdapterName(name))
        return -1;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    ifreq request{};
    // The zeroed request and the limit of IFNAMSIZ - 1 keep the name terminated.
    std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
    const int rc = ::ioctl(fd, SIOCGIFHWADDR, &request);
    ::close(fd);
    return rc == 0 ? static_cast<int>(request.ifr_hwaddr.sa_family) : -1;
}

// typeOf is called only with a name that passed the check, and a negative result counts as no
// device. why is written only when the answer is false.
bool isEthernetAdapter(const char* name, std::string& why, int (*typeOf)(const char*))
{
    if (!name || !validAdapterName(name)) {
        why = "not a network device name";
        return false;
    }
    const int type = typeOf(name);
    if (type < 0) {
        why = "no such network device";
        return false;
    }
    if (type != ArphrdEther) {
        why = "not an Ethernet adapter (device type " + std::to_string(type) + ")";
        return false;
    }
    return true;
}

// The two lookups are independent: one that fails leaves its field as AdapterAddresses starts it.
// No error is reported, so a caller has to look at the values.
AdapterAddresses readAdapterAddresses(const char* name)
{
    AdapterAddresses out;
    if (!name || !validAdapterName(name))
        return out;
    // Asked of the kernel for this network namespace, as the device's type.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        ifreq request{};
        std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
        if (::ioctl(fd, SIOCGIFHWADDR, &request) == 0 && request.ifr_hwaddr.sa_family == ArphrdEther)
            std::memcpy(out.mac.data(), request.ifr_hwaddr.sa_data, 6);
        ::close(fd);
    }
    ifaddrs* all = nullptr;
    if (::getifaddrs(&all) == 0) {
        for (ifaddrs* a = all; a; a = a->ifa_next) {
            // An interface may be listed without an address, hence the null test. The first IPv4
            // entry of the adapter wins.
            if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET && a->ifa_name && std::strcmp(a->ifa_name, name) == 0) {
                const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
                out.ipv4 = wireU32(reinterpret_cast<const std::uint8_t*>(&in->sin_addr.s_addr));
                break;
            }
        }
        ::freeifaddrs(all);
    }
    return out;
}

void HeardRouters::heard(const std::uint8_t* frame, std::size_t length)
{
    // The fixed offsets below need 14 + 20 = 34 bytes. Only untagged IPv4 passes: EtherType 0x0800
    // at byte 12 and version 4 in the upper half of byte 14.
    if (!frame || length < EthernetSize + Ipv4Size || wireU16(frame + 12) != 0x0800 || (frame[14] >> 4) != 4)
        return;
    Mac mac;
    std::memcpy(mac.data(), frame + 6, 6);
    if ((mac[0] & 1u) || mac == Mac{})
        return;  // a group address or none: no router sends from it
    const std::uint32_t ip = wireU32(frame + EthernetSize + 12);
    if (!isUnicastIpv4(ip))
        return;
    // Counts accepted frames instead of time, which is enough to order the entries by when they
    // were last heard.
    ++m_clock;
    for (Router& r : m_routers) {
        if (r.ipv4 == ip) {
            r.mac = mac;
            r.heardAt = m_clock;
            return;
        }
    }
    if (m_routers.size() < Capacity) {
        m_routers.push_back({ip, mac, m_clock});
        return;
    }
    // A full table gives up the entry heard longest ago: with heardAt 7, 3 and 9, the one at 3 is
    // overwritten.
    auto oldest = std::min_element(m_routers.begin(), m_routers.end(),
                                   [](const Router& a, const Router& b) { return a.heardAt < b.heardAt; });
    *oldest = {ip, mac, m_clock};
}

bool HeardRouters::macOf(std::uint32_t ipv4, Mac& mac) const
{
    for (const Router& r : m_routers) {
        if (r.ipv4 == ipv4) {
            mac = r.mac;
            return true;
        }
    }
    return false;
}

const char* describe(ComposeError error)
{
    switch (error) {
    case ComposeError::None:
        return "sent";
    case ComposeError::WrongPort:
        return "not the routers' command port";
    case ComposeError::TooLong:
        return "payload longer than one frame carries";
    case ComposeError::Broadcast:
        return "a broadcast that is not the discovery request";
    case ComposeError::UnknownDestination:
        return "no router with that address heard on this adapter";
    }
    return "refused";
}

const std::vector<std::uint8_t>& discoveryRequest()
{
    static const std::vector<std::uint8_t> request = [] {
        // magic "KNRP", version 1, kind 0x30, no body, suit 0xFFFFFFFF (all), CRC-32 of the whole.
        std::vector<std::uint8_t> p = {'K', 'N', 'R', 'P', 1, 0x30, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
        // The CRC is taken while its own four bytes are still zero, then stored in bytes 12 to 15,
        // lowest byte first.
        const std::uint32_t crc = crc32(p.data(), p.size());
        for (std::size_t i = 0; i < 4; ++i)
            p[12 + i] = static_cast<std::uint8_t>((crc >> (8 * i)) & 0xFFu);
        return p;
    }();
    return request;
}

std::uint16_t internetChecksum(const std::uint8_t* data, std::size_t length, std::uint32_t initial)
{
    std::uint64_t sum = initial;
    for (std::size_t i = 0; i + 1 < length; i += 2)
        sum += wireU16(data + i);
    if (length & 1u)
        sum += static_cast<std::uint32_t>(data[length - 1]) << 8;
    // Carries are added back until 16 bits remain, which can take more than one round: 0x2FFFE
    // gives 0x10000, then 1, and the result is 0xFFFE.
    while (sum >> 16)
        sum = (sum & 0xFFFFu) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum & 0xFFFFu);
}

// frame is written only once the checks have passed, so a refusal leaves it unchanged.
ComposeError composeFrame(const AdapterAddresses& adapter, const HeardRouters& routers, std::uint32_t ipv4,
                          std::uint16_t port, const std::uint8_t* payload, std::size_t length,
                          std::vector<std::uint8_t>& frame)
{
    if (port != SendPort)
        return ComposeError::WrongPort;
    if (length > MaxSendPayload || (length > 0 && !payload))
        return ComposeError::TooLong;
    Mac destination;
    if (ipv4 == BroadcastIpv4) {
        const std::vector<std::uint8_t>& discovery = discoveryRequest();
        // The size is compared first because std::equal reads as many bytes from payload as the
        // request has.
        if (length != discovery.size() || !std::equal(discovery.begin(), discovery.end(), payload))
            return ComposeError::Broadcast;
        destination.fill(0xFF);
    } else if (!routers.macOf(ipv4, destination)) {
        return ComposeError::UnknownDestination;
    }
    // The zero fill matters: each checksum is summed while its own field is still 0, and header
    // fields not set below stay 0. The largest payload gives 14 + 20 + 8 + 1472 = 1514 bytes.
    frame.assign(EthernetSize + Ipv4Size + UdpSize + length, 0);
    std::uint8_t* p = frame.data();
    std::memcpy(p, destination.data(), 6);
    std::memcpy(p + 6, adapter.mac.data(), 6);
    putWireU16(p + 12, 0x0800);
    std::uint8_t* ip = p + EthernetSize;
    ip[0] = 0x45;  // version 4, 20 bytes: no options
    putWireU16(ip + 2, static_cast<std::uint16_t>(Ipv4Size + UdpSize + length));
    putWireU16(ip + 6, 0x4000);  // don't fragment; no reserved flag, no offset
    ip[8] = Ttl;
    ip[9] = 17;
    putWireU32(ip + 12, adapter.ipv4);
    putWireU32(ip + 16, ipv4);
    putWireU16(ip + 10, internetChecksum(ip, Ipv4Size));
    std::uint8_t* udp = ip + Ipv4Size;
    putWireU16(udp, SourcePort);
    putWireU16(udp + 2, port);
    putWireU16(udp + 4, static_cast<std::uint16_t>(UdpSize + length));
    if (length)
        std::memcpy(udp + UdpSize, payload, length);
    // The UDP checksum over the pseudo-header (addresses, protocol, length) and the datagram.
    const std::uint32_t pseudo = (adapter.ipv4 >> 16) + (adapter.ipv4 & 0xFFFFu) + (ipv4 >> 16) + (ipv4 & 0xFFFFu) +
                                 17u + static_cast<std::uint32_t>(UdpSize + length);
    // Has to follow the ports, length and payload, which it covers. The pseudo-header enters as
    // the starting sum, in 16-bit halves like the data.
    std::uint16_t checksum = internetChecksum(udp, UdpSize + length, pseudo);
    putWireU16(udp + 6, checksum == 0 ? 0xFFFF : checksum);  // 0 would mean "none"
    return ComposeError::None;
}

SendRate::SendRate(double perSecond, double burst) : m_perSecond(perSecond), m_burst(burst), m_tokens(burst) {}

// A token bucket that starts full and never holds more than m_burst. Emptied at 10 per second with
// a burst of 5, it holds 2.5 tokens after 0.25 s: two sends pass and a third is refused.
bool SendRate::take(double nowSeconds)
{
    if (m_last >= 0.0 && nowSeconds > m_last)
        m_tokens = std::min(m_burst, m_tokens + (nowSeconds - m_last) * m_perSecond);
    // A clock that steps backward leaves m_last alone, so the same stretch of time is not credited
    // twice.
    if (m_last < 0.0 || nowSeconds > m_last)
        m_last = nowSeconds;
    if (m_tokens < 1.0) {
        ++m_refused;
        return false;
    }
    m_tokens -= 1.0;
    return true;
}

}  // namespace capturehelper
