#pragma once
// Opening a live adapter for the router protocol, in plain C++ (no Qt): the program's live source
// and the capture helper open adapters the same way. A capture handle (immediate mode,
// non-blocking, incoming frames only, "udp dst port <port>") and a second handle for sending.

#include <string>

struct pcap;
typedef struct pcap pcap_t;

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
