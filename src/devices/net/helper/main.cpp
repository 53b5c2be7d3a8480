// kinovara-capture-helper ADAPTER: captures the routers' data port on one network adapter for the
// program and sends the program's router commands there. Started by the program with one end of a
// SOCK_SEQPACKET socket pair as standard input; speaks the messages of CaptureHelperProtocol.h on
// it. It opens the adapter, gives up every capability it was started with, says Ready (or Failed
// and why), then relays until the program closes its end.
//
// It is the one program that holds CAP_NET_RAW, so it trusts nothing it is given: it keeps
// nothing of its caller's environment, opens existing Ethernet devices only, sets its own capture
// filter, builds every frame it sends itself (to routers heard on the adapter, at a bounded rate),
// and ends when it cannot give up its capabilities. docs/capture-helper.md says what the group
// kinovara may do with it.

#include "devices/net/CaptureHelperProtocol.h"
#include "devices/net/CaptureHelperSender.h"
#include "devices/net/PcapOpen.h"

#include <pcap/pcap.h>

#include <linux/capability.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace capturehelper;

constexpr int Socket = 0;

bool sendEncoded(const std::vector<std::uint8_t>& message, int flags)
{
    return ::send(Socket, message.data(), message.size(), flags) == static_cast<ssize_t>(message.size());
}

bool sendMessage(Type type, const void* payload, std::size_t length)
{
    std::vector<std::uint8_t> message;
    return encode(type, static_cast<const std::uint8_t*>(payload), length, message) &&
           sendEncoded(message, MSG_NOSIGNAL);
}

int fail(const std::string& why)
{
    std::fprintf(stderr, "kinovara-capture-helper: %s\n", why.c_str());
    sendMessage(Type::Failed, why.data(), std::min(why.size(), MaxText));
    return 1;
}

bool standardInputIsSeqpacket()
{
    int type = 0;
    socklen_t size = sizeof type;
    return ::getsockopt(Socket, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_SEQPACKET;
}

// Gives up every capability (the open handles keep working without them) and checks that none is
// left; why not when that fails: the helper then ends rather than run on privileged.
std::string dropCapabilities()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capset, &header, data) != 0)
        return std::string("capset: ") + std::strerror(errno);
    __user_cap_data_struct left[2] = {};
    header = {_LINUX_CAPABILITY_VERSION_3, 0};
    if (::syscall(SYS_capget, &header, left) != 0)
        return std::string("capget: ") + std::strerror(errno);
    for (const auto& d : left)
        if (d.effective || d.permitted || d.inheritable)
            return "capabilities are left after capset";
    return {};
}

double monotonicSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

struct Relay
{
    const char* adapterName = nullptr;
    pcap_t* capture = nullptr;
    pcap_t* sender = nullptr;
    AdapterAddresses adapter;
    double addressesReadAt = -1.0;
    HeardRouters routers;
    SendRate rate{SendsPerSecond, SendBurst};
    unsigned long dropped = 0;   // frames the program was too slow for
    unsigned long refused = 0;   // messages from the program that were not valid Send messages
    unsigned long notSent = 0;   // Send messages the rules below refused (other than the rate)
};

void relayFrame(u_char* user, const pcap_pkthdr* header, const u_char* bytes)
{
    auto* relay = reinterpret_cast<Relay*>(user);
    const std::size_t length = std::min<std::size_t>(header->caplen, MaxFrame);
    relay->routers.heard(bytes, length);
    const CaptureInstant at = captureInstant(relay->capture, header);
    std::vector<std::uint8_t> message;
    // Frames are dropped rather than waited for when the program falls behind (the capture must
    // keep draining the adapter).
    if (!encodeFrame(at.seconds, at.nanoseconds, bytes, length, message) ||
        !sendEncoded(message, MSG_DONTWAIT | MSG_NOSIGNAL))
        ++relay->dropped;
}

void refuse(unsigned long& count, const char* what)
{
    if (count++ == 0)
        std::fprintf(stderr, "kinovara-capture-helper: refused: %s (further ones are counted)\n", what);
}

// One message from the program; false when the program has closed its end.
bool serveProgram(Relay& relay)
{
    std::uint8_t buffer[MaxMessage + 1];
    const ssize_t n = ::recv(Socket, buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC);
    if (n == 0)
        return false;
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    Message message;
    SendRequest request;
    const std::size_t size = static_cast<std::size_t>(n);
    if (size > sizeof buffer || decode(buffer, size, message) != DecodeError::None || !decodeSend(message, request)) {
        refuse(relay.refused, "a message that is not a Send message");
        return true;
    }
    const double now = monotonicSeconds();
    if (!relay.rate.take(now))
        return true;  // over the bound: dropped and counted by the bucket
    // The adapter's addresses may change (DHCP): read again at most once a second.
    if (relay.addressesReadAt < 0.0 || now - relay.addressesReadAt >= 1.0) {
        relay.adapter = readAdapterAddresses(relay.adapterName);
        relay.addressesReadAt = now;
    }
    std::vector<std::uint8_t> frame;
    const ComposeError error = composeFrame(relay.adapter, relay.routers, request.ipv4, request.port,
                                            request.payload, request.length, frame);
    if (error != ComposeError::None) {
        refuse(relay.notSent, describe(error));
        return true;
    }
    if (pcap_inject(relay.sender, frame.data(), frame.size()) < 0)
        std::fprintf(stderr, "kinovara-capture-helper: send failed: %s\n", pcap_geterr(relay.sender));
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // Nothing of the caller's environment reaches libpcap or anything it loads.
    ::clearenv();
    std::signal(SIGPIPE, SIG_IGN);
    ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kinovara-capture-helper ADAPTER (started by kinovara)\n");
        return 2;
    }
    if (!standardInputIsSeqpacket()) {
        std::fprintf(stderr, "kinovara-capture-helper: standard input must be the socket kinovara starts it with\n");
        return 2;
    }
    std::string why;
    if (!isEthernetAdapter(argv[1], why)) {
        dropCapabilities();
        return fail(std::string(argv[1]) + ": " + why);
    }
    RouterCaptureHandles handles;
    const std::string error = openRouterCapture(argv[1], CapturedPort, static_cast<int>(MaxFrame), handles);
    const std::string dropError = dropCapabilities();
    if (!dropError.empty()) {
        handles.close();
        return fail("cannot give up the capture capability: " + dropError);
    }
    if (!error.empty())
        return fail(std::string(argv[1]) + ": " + error);
    Relay relay;
    relay.adapterName = argv[1];
    relay.capture = handles.capture;
    relay.sender = handles.sender;
    if (!sendMessage(Type::Ready, nullptr, 0))
        return 1;
    pollfd fds[2] = {{Socket, POLLIN, 0}, {pcap_get_selectable_fd(relay.capture), POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        if ((fds[0].revents & POLLIN) && !serveProgram(relay))
            break;
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))
            break;
        // An adapter that fails (removed, taken down) ends the helper: the program sees its end.
        if ((fds[1].revents & (POLLIN | POLLERR)) &&
            pcap_dispatch(relay.capture, 64, relayFrame, reinterpret_cast<u_char*>(&relay)) == PCAP_ERROR) {
            std::fprintf(stderr, "kinovara-capture-helper: capture failed: %s\n", pcap_geterr(relay.capture));
            break;
        }
    }
    if (relay.dropped || relay.refused || relay.notSent || relay.rate.refused())
        std::fprintf(stderr,
                     "kinovara-capture-helper: %lu frame(s) dropped, %lu message(s) refused, %lu send(s) refused, "
                     "%lu send(s) over the rate bound\n",
                     relay.dropped, relay.refused, relay.notSent, relay.rate.refused());
    handles.close();
    return 0;
}
