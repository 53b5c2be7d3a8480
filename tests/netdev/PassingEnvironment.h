#pragma once
// The facts of a machine ready for live capture: the library there, CAP_NET_RAW granted (the capture helper there too), one
// adapter bound that is present, up and opens. Tests change the one fact they are about.

#include "devices/net/EnvironmentCheck.h"

inline CaptureEnvironmentFacts passingEnvironment()
{
    CaptureEnvironmentFacts f;
    f.pcapVersion = QStringLiteral("libpcap version 1.10.3 (with TPACKET_V3)");
    f.capNetRaw = true;
    f.executablePath = QStringLiteral("/opt/kinovara/Kinovara");
    // The installed capture helper, which this user may not run (not in its group).
    f.helper.path = QStringLiteral("/usr/libexec/kinovara/kinovara-capture-helper");
    f.helper.exists = f.helper.hasCapNetRaw = true;
    f.helper.group = QStringLiteral("kinovara");
    f.adapterFile = QStringLiteral("./Resources/netcardconfig.json");
    f.adapterFileExists = true;
    CaptureEnvironmentFacts::Adapter eth;
    eth.name = QStringLiteral("eth0");
    eth.present = eth.up = eth.openable = true;
    f.adapters.push_back(eth);
    return f;
}
