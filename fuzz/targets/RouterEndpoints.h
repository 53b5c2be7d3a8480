#pragma once
// The addresses of a frame from a router to the program, shared by the router targets and the seeds.

#include "devices/net/RouterProtocol.h"

inline routerproto::Endpoints routerToHost(std::uint16_t dstPort = routerproto::DataPort)
{
    routerproto::Endpoints ends;
    ends.srcMac = {2, 0, 0, 0, 0, 1};
    ends.dstMac = routerproto::BroadcastMac;
    ends.srcIp = 0xC0A80002u;
    ends.dstIp = routerproto::BroadcastIp;
    ends.srcPort = routerproto::CommandPort;
    ends.dstPort = dstPort;
    return ends;
}
