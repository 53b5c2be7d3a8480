// kinovara-capture-helper ADAPTER: captures the routers' data port on one network adapter for the
// program and sends the program's router commands there. Started by the program with one end of a
// SOCK_SEQPACKET socket pair as standard input; speaks the messages of CaptureHelperProtocol.h on
// it. It opens the adapter, gives up every capability it was started with, says Ready (or Failed
// and why), then relays until the program closes its end.
//
// It is the one program that holds CAP_NET_RAW, so it trusts nothing it is given: the adapter
// name is checked, the capture filter is its own, and it sends only router command frames.

#include "devices/net/CaptureHelperProtocol.h"
#include "devices/net/PcapOpen.h"

#include <pcap/pcap.h>

#include <linux/capability.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace capturehelper;

constexpr int Socket = 0;

bool sendMessage(Type type, const void* payload, std::size_t length)
{
    std::vector<std::uint8_t> message;
    if (!encode(type, static_cast<const std::uint8_t*>(payload), length, message))
        return false;
    // Frames are dropped rather than waited for when the program falls behind (the capture must
    // keep draining the adapter); the first messages are few and always fit.
    const int flags = type == Type::Frame ? MSG_DONTWAIT | MSG_NOSIGNAL : MSG_NOSIGNAL;
    return ::send(Socket, message.data(), message.size(), flags) == static_cast<ssize_t>(message.size());
}

int fail(const std::string& why)
{
    std::fprintf(stderr, "kinovara-capture-helper: %s\n", why.c_str());
    sendMessage(Type::Failed, why.data(), std::min(why.size(), MaxText));
    return 1;
}

// Linux interface names: 1 to 15 bytes, no "/", white space or control character, not "." or "..".
bool validAdapterName(const char* name)
{
    const std::size_t n = std::strlen(name);
    if (n == 0 || n > 15 || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c <= ' ' || c == '/' || c == 0x7F)
            return false;
    }
    return true;
}

bool standardInputIsSeqpacket()
{
    int type = 0;
    socklen_t size = sizeof type;
    return ::getsockopt(Socket, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_SEQPACKET;
}

// The open handles keep working without the capability; nothing after opening needs it.
void dropCapabilities()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capset, &header, data) != 0)
        std::fprintf(stderr, "kinovara-capture-helper: cannot drop capabilities: %s\n", std::strerror(errno));
}

struct Counts
{
    unsigned long dropped = 0;   // frames the program was too slow for
    unsigned long refused = 0;   // messages from the program that were not valid Send messages
};

void relayFrame(u_char* user, const pcap_pkthdr* header, const u_char* bytes)
{
    auto* counts = reinterpret_cast<Counts*>(user);
    if (!sendMessage(Type::Frame, bytes, std::min<std::size_t>(header->caplen, MaxFrame)))
        ++counts->dropped;
}

// One message from the program; false when the program has closed its end.
bool serveProgram(pcap_t* sender, Counts& counts)
{
    std::uint8_t buffer[MaxMessage + 1];
    const ssize_t n = ::recv(Socket, buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC);
    if (n == 0)
        return false;
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    Message message;
    const std::size_t size = static_cast<std::size_t>(n);
    if (size > sizeof buffer || decode(buffer, size, message) != DecodeError::None || message.type != Type::Send ||
        !isRouterCommandFrame(message.payload, message.length)) {
        if (counts.refused++ == 0)
            std::fprintf(stderr, "kinovara-capture-helper: refused a message that is not a router command\n");
        return true;
    }
    if (pcap_inject(sender, message.payload, message.length) < 0)
        std::fprintf(stderr, "kinovara-capture-helper: send failed: %s\n", pcap_geterr(sender));
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    if (argc != 2 || !validAdapterName(argv[1])) {
        std::fprintf(stderr, "usage: kinovara-capture-helper ADAPTER (started by kinovara)\n");
        return 2;
    }
    if (!standardInputIsSeqpacket()) {
        std::fprintf(stderr, "kinovara-capture-helper: standard input must be the socket kinovara starts it with\n");
        return 2;
    }
    RouterCaptureHandles handles;
    const std::string error = openRouterCapture(argv[1], CapturedPort, static_cast<int>(MaxFrame), handles);
    dropCapabilities();
    if (!error.empty())
        return fail(std::string(argv[1]) + ": " + error);
    pcap_t* capture = handles.capture;
    pcap_t* sender = handles.sender;
    if (!sendMessage(Type::Ready, nullptr, 0))
        return 1;
    Counts counts;
    pollfd fds[2] = {{Socket, POLLIN, 0}, {pcap_get_selectable_fd(capture), POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        if ((fds[0].revents & POLLIN) && !serveProgram(sender, counts))
            break;
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))
            break;
        // An adapter that fails (removed, taken down) ends the helper: the program sees its end.
        if ((fds[1].revents & (POLLIN | POLLERR)) &&
            pcap_dispatch(capture, 64, relayFrame, reinterpret_cast<u_char*>(&counts)) == PCAP_ERROR) {
            std::fprintf(stderr, "kinovara-capture-helper: capture failed: %s\n", pcap_geterr(capture));
            break;
        }
    }
    if (counts.dropped || counts.refused)
        std::fprintf(stderr, "kinovara-capture-helper: %lu frame(s) dropped, %lu message(s) refused\n", counts.dropped,
                     counts.refused);
    handles.close();
    return 0;
}
