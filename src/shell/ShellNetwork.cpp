/*
 * Builds the network and tracker services from the parsed options and connects the actor classes
 * to the receiver through static hooks. The order is create, then start, then stop: the hooks are
 * in place before data flows and are removed after the services have stopped. A simulated router
 * and a capture file may both be asked for, and each adds its own source.
 */
#include "shell/ShellNetwork.h"

#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "devices/net/NetworkServices.h"
#include "devices/net/PcapSources.h"
#include "devices/net/llnet.h"
#include "devices/net/sim/SimulatedSource.h"
#include "trackers/TrackerServices.h"

std::unique_ptr<NetworkServices> createShellNetwork(const ShellOptions& options)
{
    NetworkServices::Options net;
    if (!options.suitSettingsFile.isEmpty())
        net.suitSettingsFile = options.suitSettingsFile;
    if (options.simulatedSuits > 0) {
        net.sources.push_back(std::make_shared<SimulatedSource>(SimConfig::demonstration(options.simulatedSuits)));
        // A chosen source replaces the real adapters instead of running beside them.
        net.useAdapterFile = false;
    }
    // The simulated gloves (of the router and of the USB receiver, which moves its suits the same
    // way) come calibrated, so that their fingers move from the start.
    if (options.simulatedSuits > 0 || options.simulatedUsbSuits > 0)
        ActorModel::setFactoryGloveCalibration(
            [](std::uint32_t, bool left) { return RouterSimulator::gloveCalibration(left); });
    if (!options.captureFile.isEmpty()) {
        net.sources.push_back(std::make_shared<PcapFileSource>(options.captureFile, true));
        net.useAdapterFile = false;
    }
    auto services = std::make_unique<NetworkServices>(net);
    llnet* receiver = services->receiver();
    // Both hooks keep a bare pointer to the receiver, so stopShellNetwork has to clear them before
    // the services are destroyed.
    ActorModel::setSuitFinder([receiver](std::uint32_t suit) { return receiver->findSuit(suit); });
    ActorModelCallback::setTrackerLocator([receiver](std::uint32_t suit, float position[3], float orientation[4]) {
        return receiver->getSuitTrackerPose(suit, position, orientation);
    });
    return services;
}

std::unique_ptr<TrackerServices> createShellTrackers(const ShellOptions& options, NetworkServices& network)
{
    TrackerServices::Options trackerOptions;
    trackerOptions.source = options.simulatedSuits > 0 ? TrackerSource::Simulated : TrackerSource::Network;
    if (options.simulatedSuits > 0)
        trackerOptions.simulatedTrackers = options.simulatedSuits;
    // A named source overrides the choice above. The result goes unchecked because
    // parseShellOptions accepts only text that this same function can parse.
    if (!options.trackerSource.isEmpty())
        parseTrackerSource(options.trackerSource, trackerOptions.source);
    return std::make_unique<TrackerServices>(network.receiver(), network.suitManager(), trackerOptions);
}

void startShellNetwork(NetworkServices& services)
{
    services.start();
}

void stopShellNetwork(std::unique_ptr<NetworkServices>& services)
{
    if (!services)
        return;
    // Stopped first, so the lookups stay valid while the services shut down. The object itself is
    // not destroyed here; it remains with the caller's pointer.
    services->stop();
    ActorModelCallback::setTrackerLocator({});
    ActorModel::setSuitFinder({});
    ActorModel::setFactoryGloveCalibration({});
}
