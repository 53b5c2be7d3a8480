/*
 * Builds the receiver, the runtime and the tracker thread object, connects them to the network
 * object and the application context, and undoes those links on destruction. The constructor only
 * wires things up and restores the suit bindings; tracking begins with start(). The static
 * functions work without an instance: they reach the current tracker through the context, or act
 * on the objects passed to them.
 */
#include "trackers/TrackerServices.h"

#include "core/GlobalContext.h"
#include "devices/net/llnet.h"
#include "devices/net/w9SuitMgr.h"
#include "platform/vr/SimulatedVrRuntime.h"
#include "trackers/NetworkVrRuntime.h"
#include "trackers/ViveMonitorWidget.h"
#include "trackers/selectTrackerSNDialog.h"

bool parseTrackerSource(const QString& text, TrackerSource& source)
{
    // Blanks around the word and letter case do not count, so " Network " is accepted. On any
    // other text the caller's source keeps its value.
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("network"))
        source = TrackerSource::Network;
    else if (t == QLatin1String("simulated"))
        source = TrackerSource::Simulated;
    else
        return false;
    return true;
}

QString trackerSourceName(TrackerSource source)
{
    return source == TrackerSource::Simulated ? QStringLiteral("simulated") : QStringLiteral("network");
}

TrackerServices::TrackerServices(llnet* network, w9SuitMgr* suits, const Options& options)
    : m_network(network), m_source(options.source)
{
    auto receiver = std::make_unique<NetTrackerPosAtt>(options.receiver);
    // The plain pointer is taken before ownership moves on below. It stays valid only as long as
    // whoever owns the receiver keeps it.
    m_receiver = receiver.get();
    std::shared_ptr<VrRuntime> runtime;
    if (options.source == TrackerSource::Simulated)
        runtime = std::make_shared<SimulatedVrRuntime>(options.simulatedTrackers);
    else
        runtime = std::make_shared<NetworkVrRuntime>(m_receiver->store());
    m_tracker = std::make_shared<openvrtrack>(nullptr, runtime);
    if (m_network)
        m_network->setTrackerReceiver(receiver.release());  // llnet owns it from here
    else
        m_ownReceiver = std::move(receiver);
    GlobalContext::instance()->setOpenvrTracker(m_tracker.get());
    if (m_network) {
        m_network->setTrackerService(m_tracker);
        restoreBindings(m_network, suits);
    }
}

TrackerServices::~TrackerServices()
{
    // existingInstance() avoids creating a context during teardown, and the comparison leaves a
    // tracker registered by someone else in place.
    if (GlobalContext* context = GlobalContext::existingInstance())
        if (context->getOpenvrTracker() == m_tracker.get())
            context->setOpenvrTracker(nullptr);
    if (m_network)
        m_network->setTrackerService(nullptr);
    // The links are withdrawn before the thread is stopped and joined, so new look-ups through the
    // context no longer find a tracker that is shutting down.
    m_tracker->stop();
}

void TrackerServices::start()
{
    m_tracker->start();
}

int TrackerServices::trackerRunState()
{
    GlobalContext* context = GlobalContext::existingInstance();
    openvrtrack* tracker = context ? context->getOpenvrTracker() : nullptr;
    return tracker ? tracker->getRunState() : 0;
}

void TrackerServices::setTrackingEnabled(bool enabled)
{
    GlobalContext* context = GlobalContext::existingInstance();
    if (openvrtrack* tracker = context ? context->getOpenvrTracker() : nullptr)
        tracker->setTrackingEnabled(enabled);
}

bool TrackerServices::chooseTrackerSerial(QWidget* parent, const QString& current, QString& chosen)
{
    return selectTrackerSNDialog::choose(parent, current, chosen);
}

QWidget* TrackerServices::createTrackerMonitor(QWidget* parent, const QString& text)
{
    return new ViveMonitorWidget(parent, text);
}

void TrackerServices::bindSuitTracker(llnet* network, w9SuitMgr* suits, std::uint32_t suitNumber,
                                      const QString& serial)
{
    if (network) {
        if (serial.isEmpty())
            network->unbindTrackerFromSuit(suitNumber);
        else
            network->bindTrackerToSuit(suitNumber, serial);
    }
    if (suits) {
        SuitConfigRecord record;
        // An existing record is loaded first so that its other settings survive the write; only a
        // suit without one starts from a default record.
        if (!suits->getSuitConfig(suitNumber, record))
            record.suitNumber = suitNumber;
        record.hipBindHTCTrackerSN = serial;
        suits->setSuitConfig(record);
    }
}

int TrackerServices::restoreBindings(llnet* network, const w9SuitMgr* suits)
{
    if (!network || !suits)
        return 0;
    int bound = 0;
    for (std::uint32_t suitNumber : suits->suitNumbers()) {
        SuitConfigRecord record;
        // An unbound suit is stored with an empty serial, so it is skipped here and stays unbound
        // after a restart.
        if (suits->getSuitConfig(suitNumber, record) && !record.hipBindHTCTrackerSN.isEmpty()) {
            network->bindTrackerToSuit(suitNumber, record.hipBindHTCTrackerSN);
            ++bound;
        }
    }
    return bound;
}
