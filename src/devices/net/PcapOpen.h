#pragma once
// Opening a live adapter for the router protocol, in plain C++ (no Qt): the program's live source
// and the capture helper open adapters the same way. A capture handle (immediate mode,
// non-blocking, incoming frames only, "udp dst port <port>") and a second handle for sending.

#include <cstdint>
#include <string>

struct pcap;
typedef struct pcap pcap_t;
struct pcap_pkthdr;

struct RouterCaptureHandles
{
    pcap_t* capture = nullptr;
    pcap_t* sender = nullptr;
    void close();  // closes both, leaves them null
};

// Opens both handles; returns the empty text, or why not (prefixed "permission denied: ",
// "interface not up: ", "no such device: " or "filter: " where that is the cause) with no handle
// left open.
std::string openRouterCapture(const char* adapter, unsigned capturePort, int snapLength, RouterCaptureHandles& out);

// The kernel's capture instant of a frame (its pcap header), whichever time-stamp precision the
// handle delivers: seconds and nanoseconds since the Unix epoch.
struct CaptureInstant
{
    std::uint64_t seconds = 0;
    std::uint32_t nanoseconds = 0;
};
CaptureInstant captureInstant(pcap_t* handle, const pcap_pkthdr* header);
