#pragma once
// The single UDP endpoint of the pose stream.
//
// Threads and locks:
//  - GUI thread: construction, the setters called by the settings dialog (targets, frame rate,
//    rule, command port), the command socket and its slot, destruction.
//  - Producers (multi-timer thread for live actors, GUI thread for replays): getTxRule,
//    getSendInterval, enqueuePacket.
//  - The object's own thread (run): the send loop; it alone owns the send socket, which it
//    creates and destroys itself.
//  - m_configMutex guards the target list and the active rule (readers copy under it; the send
//    loop takes a snapshot of the targets each pass). The send interval is atomic.
//  - m_queueMutex guards the packet ring; the send loop swaps the filled ring for its empty one
//    under it and writes without holding it. enqueuePacket wakes the send loop (m_queueWake), so
//    a frame leaves as soon as it is queued; without frames the loop sleeps until one is queued or
//    the loop is stopped.
//    Queued packets reuse their slots' buffers: a steady stream allocates nothing.
//  - m_registryMutex guards the two pose-buffer registries.
// The destructor stops and joins the send loop before any member is destroyed.

#include "streaming/ratelimitedlog.h"
#include "streaming/udptxrule.h"
#include "streaming/vmchostlookup.h"
#include "streaming/vmcsender.h"
#include "platform/PriorityInheritingMutex.h"

#include <QHostAddress>
#include <QMap>
#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class ActorPosBuffer;
class QUdpSocket;

// Largest payload of one IPv4 UDP datagram; no frame is larger.
inline constexpr int kMaxDatagramBytes = 65507;

// One queued datagram. Kind 0: paced live frame; 1: frame sent at once (neither read by the
// loop: both go to every stream target); kDirectKind: a datagram for `target` alone (VMC).
struct UdpPacket {
    static constexpr int kDirectKind = 2;
    int kind = 0;
    quint16 length = 0;
    std::vector<char> payload;  // holds at least `length` bytes; kept when the slot is reused
    UdpTarget target;           // kDirectKind only
};

// Fixed ring of packet slots, oldest first. Slots and their payload buffers are kept and reused.
class UdpPacketRing
{
public:
    explicit UdpPacketRing(size_t capacity) : m_slots(capacity) {}
    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    bool full() const { return m_count == m_slots.size(); }
    // The slot after the newest, counted in (its payload keeps its former buffer).
    UdpPacket& pushBack();
    void popFront();
    const UdpPacket& at(size_t i) const { return m_slots[(m_head + i) % m_slots.size()]; }
    // Empties the ring; buffers of slots past the first few are released so that a burst does
    // not pin its memory.
    void clear();
    void swap(UdpPacketRing& other) noexcept;

private:
    std::vector<UdpPacket> m_slots;
    size_t m_head = 0;
    size_t m_count = 0;
    size_t m_used = 0;  // slots touched since the last clear (a high-water mark)
};

class UdpSocket : public QThread
{
    Q_OBJECT
public:
    // Writes one datagram to one target; the send loop's default writes through its send socket.
    using DatagramWriter = std::function<void(const char* data, int length, const UdpTarget& target)>;
    // Optional check that an actor of that name exists (wired by the application); commands for
    // unknown actors are logged and dropped when it is set.
    using ActorLookup = std::function<bool(const QString& actorName)>;

    // Packets kept while the send loop lags; the oldest is dropped beyond this.
    static constexpr size_t kMaxQueuedPackets = 1024;

    // Reads the settings, binds the command port and (unless startSendLoop is false, for tests)
    // starts the send loop. A command port that cannot be bound is reported; the stream still
    // sends.
    explicit UdpSocket(QObject* parent = nullptr, bool startSendLoop = true);
    ~UdpSocket() override;

    // --- stream settings ---
    UdpTxRule getTxRule() const;
    int getSendInterval() const { return m_sendInterval.load(); }
    // "100Hz" -> 1, "50Hz" -> 2, "25Hz" -> 4 (exact, case-sensitive); other texts change nothing.
    void setTxFrameRate(const QString& text);
    void setAddressList(const std::list<UdpTarget>& targets);
    std::list<UdpTarget> getAddressList() const;
    void printAddressList() const;

    // --- transmission rules ---
    void setUnity3DRule();
    void setUe4Rule();
    void setMotionBuilderRule();
    void setUnity3DV2Rule();
    void setUserDefRule(const UdpTxRule* rule);
    void loadPredefinedRule();
    void applyTxRule(const UdpTxRule& rule);

    // --- frames ---
    // Copies length bytes into a queued packet. The frame number is not stored.
    void enqueuePacket(int kind, uint32_t frameNumber, const char* data, quint16 length);
    // Queues one datagram for target alone (not for the stream's targets).
    void enqueueDatagramTo(const char* data, quint16 length, const UdpTarget& target);
    // One pass of the send loop: every packet queued so far goes, in queue order, to every
    // target in list order. Returns the number of packets taken off the queue. Called by one
    // thread at a time (the send loop, or a test driving it by hand).
    int sendQueuedPackets(const DatagramWriter& writer);
    size_t queuedPacketCount() const;
    quint64 droppedPacketCount() const { return m_droppedPackets.load(); }

    // The VMC output of the actors streamed on this socket (settings read at construction; host
    // names looked up afterwards, without blocking).
    VmcSender& vmcSender() { return m_vmc; }
    VmcHostLookup& vmcHostLookup() { return *m_vmcLookup; }
    // Hands new VMC settings to the sender and looks up their host names (GUI thread).
    void applyVmcSettings(const VmcSettings& settings);

    // Stops and joins the send loop (idempotent).
    void stopSendLoop();

    // --- pose-buffer registries ---
    void registerLivePosBuffer(uint32_t suitNumber, ActorPosBuffer* buffer);
    void registerReplayPosBuffer(const QString& actorName, ActorPosBuffer* buffer);
    void unregisterLivePosBuffer(uint32_t suitNumber);
    void unregisterReplayPosBuffer(const QString& actorName);
    // Removes every entry that points at buffer (whatever key it was registered under).
    void unregisterPosBuffer(ActorPosBuffer* buffer);
    ActorPosBuffer* livePosBuffer(uint32_t suitNumber) const;
    ActorPosBuffer* replayPosBuffer(const QString& actorName) const;

    // --- calibration commands ---
    // Rebinds the command socket to port (loopback unless "NetUDP/CalibrateCMDListenAll" is
    // true; 0: a port the system chooses). The new socket is bound before the old one is closed:
    // false, with a warning, when the port cannot be bound, and the old port keeps receiving. A
    // port already bound is kept as it is.
    bool rebindCommandPort(int port);
    int commandPort() const { return m_commandPort; }  // the port of the socket receiving now
    bool isCommandPortBound() const;
    quint16 boundCommandPort() const;  // the port actually bound (0 when none)
    void setActorLookup(ActorLookup lookup);
    // Parses one command datagram from sender; emits sigCalibrateActor when it is accepted.
    // Returns true when the command was accepted.
    bool handleCommandDatagram(const QByteArray& datagram, const QHostAddress& sender, quint16 senderPort);
    quint64 rejectedCommandCount() const { return m_rejectedCommands.load(); }
    // Commands dropped because no actor of their name exists (also counted as rejected).
    quint64 unknownActorCommandCount() const { return m_unknownActorCommands.load(); }

signals:
    void sigCalibrateActor(QString actorName, int value);

public slots:
    void slotRecvUDPData();

protected:
    void run() override;

private:
    void loadAddressSettings();
    void enqueue(int kind, const char* data, quint16 length, const UdpTarget* target);
    void loadTxFrameRate();
    bool bindCommandSocket(int port);
    // Lists a command port that cannot be bound among the window's faults.
    void reportCommandPortFault(int port) const;
    // Lists a stream or VMC target that cannot be reached (empty: the send socket) (send loop).
    static void reportSendFault(const QString& target, const QString& reason);
    void applyPredefinedFields(int kind, bool skeletonQuat, bool skeletonEuler);

    QUdpSocket* m_commandSocket = nullptr;  // GUI thread
    int m_commandPort = 5002;
    bool m_commandBound = false;
    QString m_commandBindError;             // why the last bind failed (GUI thread)
    bool m_commandListenAll = false;
    ActorLookup m_actorLookup;              // GUI thread

    mutable PriorityInheritingMutex m_configMutex;
    std::list<UdpTarget> m_targets;
    // Immutable copy of m_targets for the send loop, swapped whole on every change.
    std::shared_ptr<const std::vector<UdpTarget>> m_targetSnapshot;
    UdpTxRule m_rule;
    std::atomic<int> m_sendInterval{1};

    mutable PriorityInheritingMutex m_registryMutex;
    std::map<uint32_t, ActorPosBuffer*> m_liveBuffers;
    QMap<QString, ActorPosBuffer*> m_replayBuffers;

    mutable std::mutex m_queueMutex;
    std::condition_variable m_queueWake;
    bool m_stopLoop = false;  // under m_queueMutex
    UdpPacketRing m_queue{kMaxQueuedPackets};
    UdpPacketRing m_batch{kMaxQueuedPackets};  // the sending pass's packets (one pass at a time)
    std::atomic<quint64> m_droppedPackets{0};
    std::atomic<quint64> m_rejectedCommands{0};
    std::atomic<quint64> m_unknownActorCommands{0};
    RateLimitedLog m_unknownActorLog;  // one line per interval, with the count
    VmcSender m_vmc;                   // queues through enqueueDatagramTo
    std::unique_ptr<VmcHostLookup> m_vmcLookup;  // the GUI thread's, like the object itself
};
