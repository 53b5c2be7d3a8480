#pragma once
// The network tracker receiver: takes NetTrackerDatagrams (docs/tracker-datagram.md) from a UDP
// port and keeps the last accepted 16 records in a NetTrackerStore, which the network runtime
// backend (NetworkVrRuntime) reads.
//
// The port is NetUDP/locationRxIPPort (default 5003), read at start; the socket binds to
// 127.0.0.1 unless NetUDP/locationRxListenAll is true, so trackers are taken from strangers only
// when the user asks for it. Each new sender is logged once.
//
// Threads:
//  - The receiver object lives in the thread that made it (the GUI thread); its socket lives in a
//    thread of its own, where datagrams are read and decoded. rebindPort runs there too, by a
//    blocking queued call, and returns whether the new port is bound. The destructor closes the
//    socket there and joins the thread.
//  - The store is shared (by shared pointer) with its readers and may outlive the receiver; all
//    its methods may be called from any thread (records under one mutex, flags atomic).

#include "core/tables/TrackerDeviceInfo.h"
#include "trackers/NetTrackerDatagram.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class QThread;

class NetTrackerStore
{
public:
    using Clock = std::function<double()>;  // milliseconds

    explicit NetTrackerStore(Clock clock = {});

    // Handles one datagram as the socket delivered it (any thread).
    nettracker::DatagramResult handleDatagram(const void* data, std::size_t size);

    void copyEntries(TrackerDeviceInfo out[nettracker::RecordCount]) const;
    // Record index 0 .. 15; false (out untouched) otherwise.
    bool entry(int index, TrackerDeviceInfo& out) const;
    // Milliseconds since the last accepted datagram; infinity before the first.
    double msSinceAccepted() const;
    double now() const;

    // The update flags: all 16 set by every datagram of 4 bytes or more.
    bool isUpdated(int index) const;
    void clearUpdated(int index);
    void markAllUpdated();

    struct Counters
    {
        std::uint64_t accepted = 0;
        std::uint64_t incomplete = 0;
        std::uint64_t badSignature = 0;
        std::uint64_t ignored = 0;
        std::uint64_t refusedRecords = 0;
    };
    Counters counters() const;

private:
    Clock m_clock;
    mutable std::mutex m_mutex;
    TrackerDeviceInfo m_entries[nettracker::RecordCount];
    Counters m_counters;
    std::atomic<double> m_lastAcceptedMs;
    std::atomic<std::uint8_t> m_updated[nettracker::RecordCount];
};

class NetTrackerPosAtt : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultPort = 5003;
    static constexpr int ReceiveBufferBytes = 32768;

    struct Options
    {
        int port = DefaultPort;
        bool listenAll = false;
        NetTrackerStore::Clock clock;
    };
    // Options from the settings: NetUDP/locationRxIPPort and NetUDP/locationRxListenAll.
    static Options optionsFromSettings();

    // Binds at once; a failure is reported (debug line and network log) and nothing is received
    // until a rebind succeeds.
    NetTrackerPosAtt();
    explicit NetTrackerPosAtt(const Options& options, QObject* parent = nullptr);
    ~NetTrackerPosAtt() override;

    std::shared_ptr<NetTrackerStore> store() const { return m_store; }

    // Moves to another port (0: one the system chooses), re-reading the listen-all setting. The
    // new socket is bound before the old one goes: on failure (reported) the old port keeps
    // receiving. An unchanged port and address are kept as they are. Any thread but the
    // receiver's own.
    bool rebindPort(int port);
    // Like rebindPort with an explicit listen mode (tests).
    bool rebind(int port, bool listenAll);
    bool isBound() const;
    // The port asked for last and the one actually bound (0 when none).
    int port() const;
    quint16 boundPort() const;
    QHostAddress boundAddress() const;

    // Part of the records' interface, through the store.
    void copyEntries(TrackerDeviceInfo out[nettracker::RecordCount]) const { m_store->copyEntries(out); }
    void markAllUpdated() { m_store->markAllUpdated(); }

private:
    class Worker;

    std::shared_ptr<NetTrackerStore> m_store;
    QThread* m_thread = nullptr;
    Worker* m_worker = nullptr;
};
