/*
 * Opens an adapter twice through libpcap, once to capture and once to send, and turns pcap time
 * stamps into seconds and nanoseconds. The helpers store a handle in the caller's struct as soon
 * as it exists and report failure as text; openRouterCapture() alone cleans up after them.
 */
#include "devices/net/PcapOpen.h"

#include <pcap/pcap.h>

void RouterCaptureHandles::close()
{
    if (capture)
        pcap_close(capture);
    if (sender)
        pcap_close(sender);
    capture = nullptr;
    sender = nullptr;
}

namespace {

// The handle must still be open here, since pcap_geterr points into it; the text is copied before
// the caller closes it.
std::string activationError(pcap_t* handle, int rc)
{
    const std::string what = pcap_geterr(handle);
    if (rc == PCAP_ERROR_PERM_DENIED)
        return "permission denied: " + what;
    if (rc == PCAP_ERROR_IFACE_NOT_UP)
        return "interface not up: " + what;
    if (rc == PCAP_ERROR_NO_SUCH_DEVICE)
        return "no such device: " + what;
    return what;
}

std::string openCapture(const char* adapter, unsigned capturePort, int snapLength, pcap_t*& capture)
{
    char errbuf[PCAP_ERRBUF_SIZE] = {};
    capture = pcap_create(adapter, errbuf);
    if (!capture)
        return errbuf;
    // These options take effect only between pcap_create and pcap_activate.
    pcap_set_snaplen(capture, snapLength);
    pcap_set_promisc(capture, 0);
    pcap_set_immediate_mode(capture, 1);
    pcap_set_timeout(capture, 10);
    pcap_set_buffer_size(capture, 4 * 1024 * 1024);
    pcap_set_tstamp_precision(capture, PCAP_TSTAMP_PRECISION_NANO);  // falls back to micro where unsupported
    const int rc = pcap_activate(capture);
    // Positive results are warnings and the handle works, so only negative ones fail.
    if (rc < 0)
        return activationError(capture, rc);
    if (pcap_datalink(capture) != DLT_EN10MB)
        return "not an Ethernet adapter";
    // Each frame once: frames we or others inject on this host are seen as incoming.
    pcap_setdirection(capture, PCAP_D_IN);
    bpf_program program{};
    const std::string filter = "udp dst port " + std::to_string(capturePort);
    if (pcap_compile(capture, &program, filter.c_str(), 1, PCAP_NETMASK_UNKNOWN) != 0)
        return std::string("filter: ") + pcap_geterr(capture);
    const bool filtered = pcap_setfilter(capture, &program) == 0;
    // The installed filter no longer needs the compiled program, so it is freed whether or not
    // pcap_setfilter succeeded.
    pcap_freecode(&program);
    if (!filtered)
        return std::string("filter: ") + pcap_geterr(capture);
    if (pcap_setnonblock(capture, 1, errbuf) != 0)
        return errbuf;
    return {};
}

// A second handle for sending, so a thread that sends never touches the capture handle. It
// captures nothing.
std::string openSender(const char* adapter, pcap_t*& sender)
{
    char errbuf[PCAP_ERRBUF_SIZE] = {};
    sender = pcap_create(adapter, errbuf);
    if (!sender)
        return errbuf;
    pcap_set_snaplen(sender, 64);
    pcap_set_buffer_size(sender, 64 * 1024);
    const int rc = pcap_activate(sender);
    if (rc < 0)
        return activationError(sender, rc);
    bpf_program none{};
    // The filter only spares the kernel from queuing frames that are not read here; if it does not
    // compile, sending still works and no error is returned.
    if (pcap_compile(sender, &none, "less 1", 1, PCAP_NETMASK_UNKNOWN) == 0) {
        pcap_setfilter(sender, &none);
        pcap_freecode(&none);
    }
    return {};
}

}  // namespace

std::string openRouterCapture(const char* adapter, unsigned capturePort, int snapLength, RouterCaptureHandles& out)
{
    out.close();
    std::string error = openCapture(adapter, capturePort, snapLength, out.capture);
    if (error.empty())
        error = openSender(adapter, out.sender);
    // A handle opened before the failing step is still in out, for instance the capture handle
    // when the sender fails, and is released here.
    if (!error.empty())
        out.close();
    return error;
}

CaptureInstant captureInstant(pcap_t* handle, const pcap_pkthdr* header)
{
    CaptureInstant at;
    if (!header || header->ts.tv_sec < 0 || header->ts.tv_usec < 0)
        return at;
    const bool nano = handle && pcap_get_tstamp_precision(handle) == PCAP_TSTAMP_PRECISION_NANO;
    const auto fraction = static_cast<std::uint64_t>(header->ts.tv_usec);
    at.seconds = static_cast<std::uint64_t>(header->ts.tv_sec);
    // With nanosecond precision tv_usec already holds nanoseconds. Otherwise 250000 becomes
    // 250000000. The modulo keeps the fraction below one second.
    at.nanoseconds = static_cast<std::uint32_t>(nano ? fraction % 1000000000u : (fraction % 1000000u) * 1000u);
    return at;
}
