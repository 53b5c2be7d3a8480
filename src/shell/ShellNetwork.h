#pragma once
// Starts the network services the options ask for: the adapters of Resources/netcardconfig.json,
// the simulated router (no hardware, no privileges) or a capture file replayed at its own pace.
// Actors find their suits and trackers through the receiver from then on (and, with simulated
// suits, the finger calibration the simulated gloves come with); stopShellNetwork stops the
// capture and monitor threads and removes those lookups. GUI thread.

#include "shell/ShellOptions.h"

#include <memory>

class NetworkServices;
class TrackerServices;

std::unique_ptr<NetworkServices> createShellNetwork(const ShellOptions& options);
/// The external trackers: simulated ones (one per simulated suit) with a simulated router, tracker
/// datagrams otherwise, unless the options name the source. Registered in the context; the
/// returned object stops and joins the tracker thread when it goes (before the network).
std::unique_ptr<TrackerServices> createShellTrackers(const ShellOptions& options, NetworkServices& network);
void startShellNetwork(NetworkServices& services);
void stopShellNetwork(std::unique_ptr<NetworkServices>& services);
