/*
 * Owns the three network objects and publishes them as raw pointers in the application context.
 * The constructor wires and configures them without starting a thread; start() and stop() both
 * take the receiver first, then the monitor.
 */
#include "devices/net/NetworkServices.h"

#include "core/GlobalContext.h"
#include "devices/net/llnet.h"
#include "devices/net/llnetcardmonitor.h"
#include "devices/net/w9SuitMgr.h"

NetworkServices::NetworkServices(const Options& options)
    : m_monitor(std::make_unique<llnetcardmonitor>()), m_receiver(std::make_unique<llnet>()),
      m_suitMgr(std::make_unique<w9SuitMgr>())
{
    m_receiver->setCardMonitor(m_monitor.get());
    if (options.useAdapterFile) {
        // The path has to be set before the load that reads it.
        m_monitor->setAdapterConfigPath(options.adapterFile);
        m_monitor->loadAdapterConfig();
    }
    for (const auto& source : options.sources)
        m_monitor->addSource(source);
    if (!options.suitSettingsFile.isEmpty()) {
        m_suitMgr->setFilePath(options.suitSettingsFile);
        m_suitMgr->loadSuitFile();
    }
    GlobalContext* context = GlobalContext::instance();
    context->setLlnet(m_receiver.get());
    context->setLlnetcardmonitor(m_monitor.get());
    context->setW9SuitMgr(m_suitMgr.get());
}

NetworkServices::~NetworkServices()
{
    stop();
    // The context may already be gone at exit. Each pointer is cleared only if it is still ours,
    // so a registration made since by another instance stays.
    if (GlobalContext* context = GlobalContext::existingInstance()) {
        if (context->getLlnet() == m_receiver.get())
            context->setLlnet(nullptr);
        if (context->getLlnetcardmonitor() == m_monitor.get())
            context->setLlnetcardmonitor(nullptr);
        if (context->getW9SuitMgr() == m_suitMgr.get())
            context->setW9SuitMgr(nullptr);
    }
    // The receiver goes first because it was given a raw pointer to the monitor.
    m_receiver.reset();
    m_monitor.reset();
}

void NetworkServices::start()
{
    m_receiver->start();
    m_monitor->start();
}

void NetworkServices::stop()
{
    m_receiver->stop();
    m_monitor->stop();
}
