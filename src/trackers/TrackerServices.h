#pragma once
// Start-up of the external trackers, for the application shell:
//  - the network tracker receiver (NetTrackerPosAtt), handed to the network receiver llnet, which
//    owns it from then on (kept here when there is no llnet);
//  - the tracker thread (openvrtrack) on the chosen source: "network" (the receiver's records) or
//    "simulated" (a headset, two base stations and one walking tracker per simulated suit);
//  - the thread registered in the application context and made llnet's tracker service.
// start() starts the thread; the destructor takes it out of the context and llnet, stops and
// joins it.
//
// It also serves the calibration panel: the tracker state, the run flag, the serial chooser, the
// monitor widget, and binding a tracker serial to a suit (the suit-to-tracker map of llnet and
// the suit's stored settings), restored from the stored settings at start.
//
// GUI thread.

#include "trackers/NetTrackerPosAtt.h"
#include "trackers/openvrtrack.h"

#include <QString>

#include <cstdint>
#include <memory>

class QWidget;
class llnet;
class w9SuitMgr;

enum class TrackerSource { Network, Simulated };

// "network" or "simulated" (any letter case); false for anything else.
bool parseTrackerSource(const QString& text, TrackerSource& source);
QString trackerSourceName(TrackerSource source);

class TrackerServices
{
public:
    struct Options
    {
        TrackerSource source = TrackerSource::Network;
        int simulatedTrackers = 2;  // the simulated source: one per simulated suit
        // The receiver's port and listen mode; by default from the settings.
        NetTrackerPosAtt::Options receiver = NetTrackerPosAtt::optionsFromSettings();
    };

    // network and suits may be null (no binding then).
    TrackerServices(llnet* network, w9SuitMgr* suits, const Options& options);
    ~TrackerServices();
    TrackerServices(const TrackerServices&) = delete;
    TrackerServices& operator=(const TrackerServices&) = delete;

    void start();

    openvrtrack* tracker() const { return m_tracker.get(); }
    NetTrackerPosAtt* receiver() const { return m_receiver; }
    TrackerSource source() const { return m_source; }

    // --- The calibration panel ---
    // State of the tracker thread of the context (0 when there is none).
    static int trackerRunState();
    static void setTrackingEnabled(bool enabled);
    // Runs the chooser; true with chosen set when the user accepted.
    static bool chooseTrackerSerial(QWidget* parent, const QString& current, QString& chosen);
    // A new monitor widget for the panel.
    static QWidget* createTrackerMonitor(QWidget* parent, const QString& text);
    // Binds a serial to a suit in llnet and stores it in the suit's settings record (an empty
    // serial unbinds). Either may be null.
    static void bindSuitTracker(llnet* network, w9SuitMgr* suits, std::uint32_t suitNumber, const QString& serial);
    // Binds the stored serial of every suit with one; returns how many were bound.
    static int restoreBindings(llnet* network, const w9SuitMgr* suits);

private:
    llnet* m_network = nullptr;
    TrackerSource m_source = TrackerSource::Network;
    NetTrackerPosAtt* m_receiver = nullptr;
    std::unique_ptr<NetTrackerPosAtt> m_ownReceiver;  // without llnet
    std::shared_ptr<openvrtrack> m_tracker;
};
