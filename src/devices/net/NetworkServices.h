#pragma once
// Start-up of the network suit services: creates the card monitor, the receiver and the per-suit
// settings manager, registers them in the application context, adds the packet sources (the
// adapters of Resources/netcardconfig.json, and whatever the caller brings: the simulated router,
// a capture file) and starts the two threads.
//
// Lifetime: GUI thread. The destructor stops the receiver, then the monitor (each joined), takes
// them out of the context and deletes them, so no thread outlives what it uses.

#include "core/tables/ResourcePaths.h"
#include "devices/net/PacketSource.h"

#include <QString>

#include <memory>
#include <vector>

class llnet;
class llnetcardmonitor;
class w9SuitMgr;

class NetworkServices
{
public:
    struct Options
    {
        std::vector<std::shared_ptr<PacketSource>> sources;
        bool useAdapterFile = true;
        QString adapterFile = resourcePath(QStringLiteral("/Resources/netcardconfig.json"));
        // The per-suit settings file, read at once; empty: none is read or written.
        QString suitSettingsFile = resourcePath(QStringLiteral("/Resources/w9suitmgr.json"));
    };

    explicit NetworkServices(const Options& options);
    ~NetworkServices();
    NetworkServices(const NetworkServices&) = delete;
    NetworkServices& operator=(const NetworkServices&) = delete;

    void start();
    void stop();

    llnet* receiver() const { return m_receiver.get(); }
    llnetcardmonitor* cardMonitor() const { return m_monitor.get(); }
    w9SuitMgr* suitManager() const { return m_suitMgr.get(); }

private:
    std::unique_ptr<llnetcardmonitor> m_monitor;
    std::unique_ptr<llnet> m_receiver;
    std::unique_ptr<w9SuitMgr> m_suitMgr;
};
