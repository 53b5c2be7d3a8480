#pragma once
// The network receiver: its capture thread alone reads every open card's packet source, decodes
// the frames (w9msghandle), emits newDataVecfromSuit once per sensor record frame, keeps one
// MotionCaptureSuit per suit number (status, gloves, property, last frame per position, lost-frame
// bytes), hands discovery replies and announces to the card monitor, takes the poses of trackers
// bound to suits into extra frames (position 47) and writes its counters to the run log every
// 10 s and when a capture file ends.
//
// Threads:
//  - The QThread object lives in the GUI thread; run() is the capture thread. pumpOnce runs one
//    pass of that loop on the caller's thread (tests, tools) while the thread is not running.
//  - newDataVecfromSuit is emitted on the capture thread; receivers connect it directly (the
//    actor items) and run there. Frames travel by const reference for the call only.
//  - Suits are created once per suit number (at most 64), handed to the GUI thread's affinity and
//    never deleted while llnet lives; the list and the tracker bindings are guarded by one mutex.
//  - stop() (also in the destructor) sets the stop flag, wakes the loop, interrupts the sources
//    and joins the thread within a bounded wait.

#include "devices/net/NetCounters.h"
#include "devices/net/PacketSource.h"
#include "devices/net/SuitTrackerService.h"
#include "devices/net/w9msghandle.h"
#include "platform/MotionCaptureSuit.h"
#include "platform/SensorFrame.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <poll.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class llnetcardmonitor;
class zkusb;

struct SuitTrackerBinding
{
    bool bound = false;
    QString trackerSerial;
};

class llnet : public QThread
{
    Q_OBJECT
public:
    static constexpr int MaxSuits = w9msghandle::MaxSuits;
    static constexpr int TrackerPosition = 47;
    static constexpr double CounterLogPeriodMs = 10000.0;
    static constexpr double LostBytesPeriodMs = 100.0;
    // A suit that sent frames and then none for this long is reported to the window's faults
    // (once, until it sends again), while a live source is open.
    static constexpr double SilentAfterMs = 3000.0;

    explicit llnet(QObject* parent = nullptr);
    ~llnet() override;

    // The card monitor whose cards are read and who learns the router groups. Set before start.
    void setCardMonitor(llnetcardmonitor* monitor);
    llnetcardmonitor* cardMonitor() const { return m_monitor; }

    // --- Suits ---
    // A suit of the network or adopted from the USB device library.
    MotionCaptureSuit* findSuit(std::uint32_t suitNumber, bool* found = nullptr) const;
    // Copy of the suit list in creation order, then the adopted suits in order of adoption.
    std::vector<MotionCaptureSuit*> getSuitList() const;
    // Takes a suit of the USB device library into the list (not owned: the library keeps it, also
    // while unplugged, and outlives the receiver). A number already listed is not adopted again.
    // Frames of adopted suits arrive through dispatchLibraryFrames.
    void adoptLibrarySuit(MotionCaptureSuit* suit);
    // Follows the library: every suit it announces is adopted (GUI thread; set before its backend
    // starts, so that the receiver knows a suit before the actor list asks for it).
    void followLibrary(zkusb* library);
    // Frames of one adopted suit, from the library's thread: stored as the suit's last frames and
    // emitted like network frames (never at the same time as another dispatch).
    void dispatchLibraryFrames(const std::vector<SensorFrame>& frames);

    // --- Trackers ---
    void setTrackerService(std::shared_ptr<SuitTrackerService> service);
    void bindTrackerToSuit(std::uint32_t suitNumber, const QString& serial);
    void unbindTrackerFromSuit(std::uint32_t suitNumber);
    std::map<std::uint32_t, SuitTrackerBinding> getTrackerBindings() const;
    // Aligned tracker location of the suit; position untouched without a bound, known tracker.
    void getSuitTrackerLocation(std::uint32_t suitNumber, float position[3]) const;
    void getSuitTrackerRawLocation(std::uint32_t suitNumber, float position[3]) const;
    // Aligned location and orientation (w, x, y, z) of the suit's tracker for the pose step; false
    // (outputs untouched) without a bound tracker with a known, finite pose.
    bool getSuitTrackerPose(std::uint32_t suitNumber, float position[3], float orientationWxyz[4]) const;
    void setSuitTrackerLocOrigin(std::uint32_t suitNumber, const float position[3]);
    void setSuitTrackerLocRotation(std::uint32_t suitNumber, const float degrees[3]);
    bool isSuitTrackerConnected(std::uint32_t suitNumber) const;
    unsigned int getSuitTrackerBattery(std::uint32_t suitNumber) const;
    QString getSuitTrackerVersion(std::uint32_t suitNumber) const;
    // The network tracker receiver (a QObject built by the tracker code); llnet owns it.
    void setTrackerReceiver(QObject* receiver);
    QObject* trackerReceiver() const { return m_trackerReceiver; }

    // --- Counters ---
    NetCounterSnapshot counters() const { return m_decoder.counters().snapshot(); }
    double framesPerSecond() const { return m_framesPerSecond.load(); }
    double lostPercent() const { return m_lostPercent.load(); }
    // True once every finite source (capture file) has ended and no live source is open.
    bool sourcesEnded() const { return m_sourcesEnded.load(); }

    // --- Frame receivers ---
    // Disconnects a receiver of newDataVecfromSuit, waiting for a dispatch that runs on the
    // capture thread at that moment. Call it on the GUI thread before deleting a receiver that is
    // connected directly; never from a receiving slot (it would wait for itself).
    void detachFrameReceiver(QObject* receiver);

    // --- Work ---
    // One pass of the capture loop: waits at most timeoutMs for frames, reads and handles them,
    // takes tracker poses. Returns the number of frames read.
    int pumpOnce(int timeoutMs);
    // Writes every suit's lost-frame bytes now (the loop does it every 100 ms).
    void publishLostFrames();
    void stop();

signals:
    void newDataVecfromSuit(const std::vector<SensorFrame>& frames);

protected:
    void run() override;

private:
    class Handler;
    struct SourceState
    {
        int card = -1;
        std::shared_ptr<PacketSource> source;
        bool ended = false;
    };

    void dispatch(const std::vector<SensorFrame>& frames);
    void refreshSources();
    void handleFrame(int card, const std::uint8_t* data, std::size_t length, double timeMs);
    MotionCaptureSuit* ensureSuit(std::uint32_t suitNumber);
    // Lists suits that went silent among the window's faults (capture thread).
    void reportSilentSuits(double nowMs);
    void applyStatus(MotionCaptureSuit* suit, const routerproto::SuitStatusBody& status);
    void injectTrackerPoses(double nowMs);
    void periodic(double nowMs, bool force);
    int trackerIndexOf(std::uint32_t suitNumber, std::shared_ptr<SuitTrackerService>& service) const;
    // Location of the suit's tracker into position when the service knows it (finite values only).
    void readTrackerLocation(std::uint32_t suitNumber, float position[3], bool aligned) const;

    llnetcardmonitor* m_monitor = nullptr;
    w9msghandle m_decoder;
    w9msghandle::Output m_out;
    std::vector<SourceState> m_sources;
    std::uint64_t m_sourcesGeneration = ~0ull;
    std::vector<SensorFrame> m_trackerFrames;
    std::vector<pollfd> m_pollFds;  // the capture pass's poll set, kept to reuse its storage

    std::mutex m_dispatchMutex;  // held while newDataVecfromSuit is emitted
    mutable std::mutex m_mutex;  // suits, bindings, service
    std::vector<std::unique_ptr<MotionCaptureSuit>> m_suits;
    std::vector<MotionCaptureSuit*> m_adopted;  // the library's suits
    QPointer<zkusb> m_library;                   // whose frame sink points here
    std::map<std::uint32_t, SuitTrackerBinding> m_bindings;
    std::shared_ptr<SuitTrackerService> m_trackerService;
    QObject* m_trackerReceiver = nullptr;

    // Capture-thread bookkeeping.
    std::map<std::uint32_t, double> m_lastLostPush;
    std::map<std::uint32_t, double> m_lastFrameMs;  // pass time of each suit's newest frame
    std::set<std::uint32_t> m_silentSuits;           // reported as silent, not sending since
    double m_pumpNowMs = 0.0;                        // start of the running capture pass
    double m_lastCounterLogMs = -1.0;
    double m_lastRateMs = -1.0;
    std::uint64_t m_lastRateFrames = 0;
    std::atomic<double> m_framesPerSecond{0.0};
    std::atomic<double> m_lostPercent{0.0};
    std::atomic<bool> m_sourcesEnded{false};

    std::atomic<bool> m_stop{false};
    int m_wakeFd = -1;
};
