#pragma once
// What the capture helper puts on the wire, and which adapters it opens: the rules of the one
// program that holds CAP_NET_RAW (docs/capture-helper.md). Plain C++ without Qt, shared by the
// helper and its tests.
//
// The helper never sends a frame it is given. It is given a destination and a UDP payload
// (CaptureHelperProtocol.h) and builds the frame itself: Ethernet from the adapter's own MAC to the
// MAC of a router heard on that adapter, IPv4 without options (don't fragment, fixed TTL, computed
// checksum) from the adapter's own address, UDP from the data port to the command port. The one
// broadcast it sends is the routers' discovery request, byte for byte. A token bucket bounds how
// many frames it sends a second.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace capturehelper {

using Mac = std::array<std::uint8_t, 6>;

// Linux network device types (/sys/class/net/NAME/type): the helper opens Ethernet only.
constexpr int ArphrdEther = 1;

// The type of a network device of the caller's network namespace (ARPHRD_*, as
// /sys/class/net/NAME/type shows it), asked of the kernel (SIOCGIFHWADDR); -1 when there is no
// such device. Not read from sysfs: that shows the network namespace it was mounted in, which
// need not be the one libpcap opens the device in.
int networkDeviceType(const char* name);

// Whether `name` is an existing network device of Ethernet type: a valid interface name whose
// type (typeOf, networkDeviceType by default) is 1. Loopback (772), libpcap's pseudo-devices
// (dbus-*, nflog, bluetooth*, usbmon*, any: no such device) and every other type are refused. On
// false, why says so.
bool isEthernetAdapter(const char* name, std::string& why, int (*typeOf)(const char*) = networkDeviceType);

// The adapter's own addresses, the sources of every frame the helper sends.
struct AdapterAddresses
{
    Mac mac{};
    std::uint32_t ipv4 = 0;  // host order; 0: the adapter has none
};
// Reads them for a device of this network namespace (MAC as its type, IPv4 from the interface
// list).
AdapterAddresses readAdapterAddresses(const char* name);

// Routers heard on the adapter: the IPv4 source and Ethernet source of frames captured there. At
// most Capacity routers; a new one replaces the one heard longest ago.
class HeardRouters
{
public:
    static constexpr std::size_t Capacity = 256;
    // Notes the sender of one captured frame when it is a unicast IPv4 sender (no broadcast,
    // multicast or zero address; no group MAC).
    void heard(const std::uint8_t* frame, std::size_t length);
    // The MAC last heard for an address; false when none was heard.
    bool macOf(std::uint32_t ipv4, Mac& mac) const;
    std::size_t size() const { return m_routers.size(); }

private:
    struct Router
    {
        std::uint32_t ipv4;
        Mac mac;
        std::uint64_t heardAt;
    };
    std::vector<Router> m_routers;
    std::uint64_t m_clock = 0;
};

enum class ComposeError {
    None,
    WrongPort,          // not the routers' command port
    TooLong,            // more payload than one frame carries
    Broadcast,          // a broadcast that is not the discovery request
    UnknownDestination, // no router heard with that address on this adapter
};
const char* describe(ComposeError error);

// The discovery request (the one datagram sent to every router), as the helper knows it.
const std::vector<std::uint8_t>& discoveryRequest();

// Builds the frame carrying `payload` to (ipv4, port) from the adapter: to a heard router's MAC,
// or to the broadcast MAC and address when the payload is the discovery request.
ComposeError composeFrame(const AdapterAddresses& adapter, const HeardRouters& routers, std::uint32_t ipv4,
                          std::uint16_t port, const std::uint8_t* payload, std::size_t length,
                          std::vector<std::uint8_t>& frame);

// The Internet checksum (RFC 1071) over `length` bytes, with `initial` as a partial sum carried in.
std::uint16_t internetChecksum(const std::uint8_t* data, std::size_t length, std::uint32_t initial = 0);

// A token bucket: `perSecond` sends a second on average, at most `burst` at once.
class SendRate
{
public:
    SendRate(double perSecond, double burst);
    // Takes one token at `nowSeconds` (a monotonic clock); false (counted) when none is left.
    bool take(double nowSeconds);
    unsigned long refused() const { return m_refused; }

private:
    double m_perSecond;
    double m_burst;
    double m_tokens;
    double m_last = -1.0;
    unsigned long m_refused = 0;
};

// The helper's bound: a few hundred frames a second, enough for a discovery request a second and
// a full command queue of every suit at once.
constexpr double SendsPerSecond = 300.0;
constexpr double SendBurst = 100.0;

}  // namespace capturehelper
