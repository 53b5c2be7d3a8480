/*
 * Sends the pose stream from a thread of its own and receives calibration commands on a UDP port.
 * enqueue() puts packets into a ring under m_queueMutex; run() wakes, swaps the whole ring out and
 * writes each packet to every listed target, or to its own target when it is a direct one, as VMC
 * datagrams are. m_configMutex guards the targets and the transmission rule, m_registryMutex the
 * buffer registries; neither is held while datagrams are written. In the other direction,
 * slotRecvUDPData() reads commands and handleCommandDatagram() checks them and emits
 * sigCalibrateActor.
 */
#include "streaming/udpsocket.h"

#include "core/ConfigReadWrite.h"
#include "core/FaultLog.h"
#include "core/tables/Vocabularies.h"
#include "core/FrameThreadPriority.h"
#include "streaming/actorposbuffer.h"
#include "streaming/calibratecommand.h"
#include "streaming/ratelimitedlog.h"

#include <QDebug>
#include <mutex>
#include <QSettings>
#include <QUdpSocket>

#include <cstdio>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>

namespace {

constexpr int kSendBufferBytes = 1048576;
constexpr int kCommandReceiveBufferBytes = 32768;
// Ring slots whose buffers stay allocated after a pass; a steady stream uses the first one or two.
constexpr size_t kKeptSlotBuffers = 64;

// Readers open the settings file once per group of keys and only read.
QString settingText(const ConfigReadWrite& config, const QString& key, const QString& defaultText)
{
    // The settings pointer can be null; the default text then takes the value's place, so callers
    // need no check of their own.
    const QSettings* settings = config.settings();
    return settings ? ConfigReadWrite::valueText(*settings, key, defaultText) : defaultText;
}

// The default is a text as well, so it goes through the same textToBool() as a stored value.
bool settingBool(const ConfigReadWrite& config, const QString& key, const char* defaultText)
{
    return ConfigReadWrite::textToBool(settingText(config, key, QString::fromLatin1(defaultText)));
}

bool listenOnAllInterfaces()
{
    ConfigReadWrite config;
    return settingBool(config, QStringLiteral("NetUDP/CalibrateCMDListenAll"), "0");
}

// Built on first use and shared by all UdpSocket objects of the process, so one limit covers their
// overflow reports together.
RateLimitedLog& queueOverflowLog()
{
    static RateLimitedLog log;
    return log;
}

RateLimitedLog& rejectedCommandLog()
{
    static RateLimitedLog log;
    return log;
}


}  // namespace

// The order of the steps counts. loadAddressSettings() also sets m_commandPort, and both it and
// m_commandListenAll are needed by bindCommandSocket(). The thread and the VMC clock start last,
// when the targets and the rule are in place. With startSendLoop false, packets stay queued until
// sendQueuedPackets() is called directly.
UdpSocket::UdpSocket(QObject* parent, bool startSendLoop)
    : QThread(parent),
      m_vmc([this](const char* data, int length, const UdpTarget& target) {
          // The range is checked while length is still an int; after the cast to quint16 a larger
          // number would have wrapped to a small one.
          if (length > 0 && length <= kMaxDatagramBytes)
              enqueueDatagramTo(data, quint16(length), target);
      })
{
    m_vmc.loadSettings(vmcLiteralAddress);
    m_vmcLookup = std::make_unique<VmcHostLookup>(m_vmc);
    m_vmcLookup->start();
    loadAddressSettings();
    loadPredefinedRule();
    loadTxFrameRate();
    m_commandListenAll = listenOnAllInterfaces();
    // A port that cannot be bound is reported but does not end the construction, as sending does
    // not use the command socket.
    if (!bindCommandSocket(m_commandPort)) {
        qWarning("UdpSocket: calibration command port %d cannot be bound (%s); commands are not "
                 "received, the pose stream still sends",
                 m_commandPort, qUtf8Printable(m_commandBindError));
        reportCommandPortFault(m_commandPort);
    }
    if (startSendLoop) {
        start();
        m_vmc.startClock();
    }
}

// The loop has to end first: run() uses the queue, the mutexes and the target snapshot, which are
// destroyed with this object.
UdpSocket::~UdpSocket()
{
    stopSendLoop();
    if (m_commandSocket) {
        m_commandSocket->close();
        delete m_commandSocket;
        m_commandSocket = nullptr;
    }
}

// The clock is stopped first so that it queues nothing more. The flag is set under m_queueMutex
// because the loop tests it under that lock before it sleeps; set without it, the wake-up could
// fall between test and sleep and be lost. Packets still queued are not sent. wait() returns at
// once when the thread was never started.
void UdpSocket::stopSendLoop()
{
    m_vmc.stopClock();
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_stopLoop = true;
    }
    requestInterruption();
    m_queueWake.notify_all();
    wait();
}

// ---------------------------------------------------------------------------------------------
// Settings

void UdpSocket::loadAddressSettings()
{
    ConfigReadWrite config;
    const QSettings* settings = config.settings();
    const QString list = settings ? ConfigReadWrite::wholeValueText(*settings, QStringLiteral("NetUDP/AddressList"),
                                                                    QStringLiteral("127.0.0.1:5001"))
                                  : QStringLiteral("127.0.0.1:5001");
    std::list<UdpTarget> targets;
    // Parts that do not parse, empty ones included, are left out without a report. When none
    // parses the list is empty and stream packets go to nobody.
    for (const QString& part : list.split(QLatin1Char(';'), Qt::KeepEmptyParts)) {
        UdpTarget target;
        if (target.parse(part))
            targets.push_back(target);
    }
    {
        std::lock_guard<PriorityInheritingMutex> lock(m_configMutex);
        // The list that getAddressList() returns and the snapshot the send loop reads hold the
        // same targets, so they are replaced together under one lock.
        m_targets = targets;
        m_targetSnapshot = std::make_shared<const std::vector<UdpTarget>>(targets.begin(), targets.end());
    }
    m_commandPort = settingText(config, QStringLiteral("NetUDP/CalibrateCMDPort"), QStringLiteral("5002")).toInt();
}

void UdpSocket::loadTxFrameRate()
{
    ConfigReadWrite config;
    setTxFrameRate(settingText(config, QStringLiteral("NetUDP/txFrameRate"), QStringLiteral("100Hz")));
}

UdpTxRule UdpSocket::getTxRule() const
{
    std::lock_guard<PriorityInheritingMutex> lock(m_configMutex);
    return m_rule;
}

// Stores the divisor of the 100 Hz rate: 1 for 100Hz, 2 for 50Hz, 4 for 25Hz. Any other text
// leaves the present interval as it is.
void UdpSocket::setTxFrameRate(const QString& text)
{
    if (text == QLatin1String("100Hz"))
        m_sendInterval.store(1);
    else if (text == QLatin1String("50Hz"))
        m_sendInterval.store(2);
    else if (text == QLatin1String("25Hz"))
        m_sendInterval.store(4);
}

// Makes a new snapshot instead of changing the old one: a send pass that already holds the old
// vector finishes with it, and the next pass takes the new one.
void UdpSocket::setAddressList(const std::list<UdpTarget>& targets)
{
    {
        std::lock_guard<PriorityInheritingMutex> lock(m_configMutex);
        m_targets = targets;
        m_targetSnapshot = std::make_shared<const std::vector<UdpTarget>>(targets.begin(), targets.end());
    }
    printAddressList();
}

std::list<UdpTarget> UdpSocket::getAddressList() const
{
    std::lock_guard<PriorityInheritingMutex> lock(m_configMutex);
    return m_targets;
}

void UdpSocket::printAddressList() const
{
    // Works on a copy, so m_configMutex is not held during the output.
    const std::list<UdpTarget> targets = getAddressList();
    std::printf("/*********AddrList:***********/\r\n");
    for (const UdpTarget& target : targets)
        std::printf("Address:<%s> Port:<%d>\r\n", qUtf8Printable(target.address.toString()), int(target.port));
    std::printf("/*****************************/\r\n");
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------------------------
// Transmission rules

void UdpSocket::applyPredefinedFields(int kind, bool skeletonQuat, bool skeletonEuler)
{
    // One lock covers all these fields, so getTxRule() does not see them half changed. Fields not
    // named here, such as the template number and the arm angle, keep their values.
    std::lock_guard<PriorityInheritingMutex> lock(m_configMutex);
    m_rule.kind = kind;
    m_rule.skeletonQuat.enabled = skeletonQuat;
    m_rule.skeletonEuler.enabled = skeletonEuler;
    m_rule.relativeRotation = true;
    m_rule.eulerOrder = 4;
    m_rule.bonePosition.enabled = true;
    m_rule.sensorQuat.enabled = false;
    m_rule.sensorEuler.enabled = false;
    m_rule.sensorAccel.enabled = false;
    m_rule.sensorLinearAccel.enabled = false;
    m_rule.sensorGyro.enabled = false;
    m_rule.sensorMag.enabled = false;
    m_rule.binary = true;
    m_rule.text = false;
}

void UdpSocket::setUnity3DRule()
{
    applyPredefinedFields(UdpTxRule::Unity3D, false, true);
}

void UdpSocket::setUe4Rule()
{
    applyPredefinedFields(UdpTxRule::Ue4, false, true);
}

void UdpSocket::setMotionBuilderRule()
{
    applyPredefinedFields(UdpTxRule::MotionBuilder, true, false);
}

// Both numbers are read before m_configMutex is taken, so the lock is not held over these reads.
// applyPredefinedFields() locks the same mutex itself, which is why the lock here begins only
// after it has returned.
void UdpSocket::setUnity3DV2Rule()
{
    int templateNumber = 0;
    int armAngle = 45;
    {
        ConfigReadWrite config;
        templateNumber = config.getUnity3DSkeletonTemplate();
        armAngle = config.getUnity3DSkeletonTemplateAposeArmAngle();
    }
    applyPredefinedFields(UdpTxRule::Unity3DV2, false, true);
    std::lock_guard<PriorityInheritingMutex> lock(m_configMutex);
    m_rule.templateNumber = templateNumber;
    m_rule.aposeArmAngle = armAngle;
    m_rule.text = !m_rule.binary;
}

// A given rule replaces the present one as a whole, its kind included. With null the user's keys
// are read on top of the present rule; if there are no settings, only the kind changes.
void UdpSocket::setUserDefRule(const UdpTxRule* rule)
{
    if (rule) {
        std::lock_guard<PriorityInheritingMutex> lock(m_configMutex);
        m_rule = *rule;
        return;
    }
    // The template, arm angles and precisions are kept.
    ConfigReadWrite config;
    const QSettings* settings = config.settings();
    std::lock_guard<PriorityInheritingMutex> lock(m_configMutex);
    if (settings)
        m_rule = readUserRuleKeys(*settings, m_rule);
    m_rule.kind = UdpTxRule::UserDef;
}

// The flags are tested in a fixed order and each chosen preset overwrites the one before, so the
// last one set wins. Unity3D is on by default: a file with only motionBuilder set to 1 applies
// Unity3D, then MotionBuilder, and ends with skeleton quaternions on and Euler angles off. With no
// flag on, the rule stays as it was.
void UdpSocket::loadPredefinedRule()
{
    bool chosen[5];
    {
        ConfigReadWrite config;
        chosen[0] = settingBool(config, QStringLiteral("PreDefinedUDPTxRule/unity3D"), "1");
        chosen[1] = settingBool(config, QStringLiteral("PreDefinedUDPTxRule/unity3DV2"), "0");
        chosen[2] = settingBool(config, QStringLiteral("PreDefinedUDPTxRule/ue4"), "0");
        chosen[3] = settingBool(config, QStringLiteral("PreDefinedUDPTxRule/motionBuilder"), "0");
        chosen[4] = settingBool(config, QStringLiteral("PreDefinedUDPTxRule/userDef"), "0");
    }
    if (chosen[0])
        setUnity3DRule();
    if (chosen[1])
        setUnity3DV2Rule();
    if (chosen[2])
        setUe4Rule();
    if (chosen[3])
        setMotionBuilderRule();
    if (chosen[4])
        setUserDefRule(nullptr);
}

// For the predefined kinds only rule.kind is used and the fields come from the preset; only
// UserDef takes over the rule's own fields. An unknown kind changes nothing, though the buffers
// still reload.
void UdpSocket::applyTxRule(const UdpTxRule& rule)
{
    switch (rule.kind) {
    case UdpTxRule::Unity3D: setUnity3DRule(); break;
    case UdpTxRule::Ue4: setUe4Rule(); break;
    case UdpTxRule::MotionBuilder: setMotionBuilderRule(); break;
    case UdpTxRule::UserDef: setUserDefRule(&rule); break;
    case UdpTxRule::Unity3DV2: setUnity3DV2Rule(); break;
    default: break;
    }
    // Holding the registry lock over both loops keeps a buffer from being unregistered while it
    // reloads. The setters above have released m_configMutex by now, so the two locks are not
    // nested here.
    std::lock_guard<PriorityInheritingMutex> lock(m_registryMutex);
    for (const auto& entry : m_liveBuffers)
        entry.second->reloadPoseTemplates();
    for (ActorPosBuffer* buffer : qAsConst(m_replayBuffers))
        buffer->reloadPoseTemplates();
}

// ---------------------------------------------------------------------------------------------
// Queue and send loop

UdpPacket& UdpPacketRing::pushBack()
{
    // The ring must not be full; enqueue() makes room first. The slot comes back with its old
    // contents for the caller to overwrite. m_used is the end of the slots touched since the last
    // clear(): head 3 and a new count of 2 give 5. When packets wrap round the end the sum exceeds
    // the ring's size, and clear() cuts it back.
    UdpPacket& slot = m_slots[(m_head + m_count) % m_slots.size()];
    ++m_count;
    m_used = std::max(m_used, m_head + m_count);
    return slot;
}

// Only the head moves; the slot keeps its payload buffer for the next packet that lands there.
void UdpPacketRing::popFront()
{
    if (m_count == 0)
        return;
    m_head = (m_head + 1) % m_slots.size();
    --m_count;
}

// Frees the buffers past the first kKeptSlotBuffers: if 100 slots were used, those of slots 64 to
// 99. Swapping with an empty vector gives the memory back, which vector::clear() would not do. The
// head returns to 0 so that the next packets land in the slots whose buffers were kept.
void UdpPacketRing::clear()
{
    const size_t used = std::min(m_used, m_slots.size());
    for (size_t i = kKeptSlotBuffers; i < used; ++i)
        std::vector<char>().swap(m_slots[i].payload);
    m_head = 0;
    m_count = 0;
    m_used = 0;
}

// Exchanges the slot storage along with the counters, so no packet is copied and the queue lock is
// held only briefly.
void UdpPacketRing::swap(UdpPacketRing& other) noexcept
{
    m_slots.swap(other.m_slots);
    std::swap(m_head, other.m_head);
    std::swap(m_count, other.m_count);
    std::swap(m_used, other.m_used);
}

// This call has no target to give, so the direct kind is turned into 1. Left direct, the packet
// would go to whatever target its slot held before.
void UdpSocket::enqueuePacket(int kind, uint32_t frameNumber, const char* data, quint16 length)
{
    Q_UNUSED(frameNumber);
    enqueue(kind == UdpPacket::kDirectKind ? 1 : kind, data, length, nullptr);
}

void UdpSocket::enqueueDatagramTo(const char* data, quint16 length, const UdpTarget& target)
{
    enqueue(UdpPacket::kDirectKind, data, length, &target);
}

// Copies the data, so the caller may reuse its buffer on return. A packet over the size limit, or
// a null pointer with a length, is refused without a report; a length of 0 is accepted.
void UdpSocket::enqueue(int kind, const char* data, quint16 length, const UdpTarget* target)
{
    if (length > kMaxDatagramBytes || (length > 0 && data == nullptr))
        return;
    bool dropped = false;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        // When the ring is full the oldest packet makes way, so a receiver loses old frames rather
        // than the newest one.
        if (m_queue.full()) {
            m_queue.popFront();
            dropped = true;
        }
        UdpPacket& packet = m_queue.pushBack();
        packet.kind = kind;
        packet.length = length;
        // The buffer only grows, so payload.size() may exceed the packet; length alone tells how
        // many bytes are valid.
        if (packet.payload.size() < length)
            packet.payload.resize(length);
        if (length > 0)
            std::memcpy(packet.payload.data(), data, length);
        // A stream packet leaves the slot's earlier target in place; sendQueuedPackets() reads the
        // target of direct packets only.
        if (target)
            packet.target = *target;
    }
    // Notified after the lock is released, so the woken thread does not block on it straight away.
    // The log call below is outside the lock for the same benefit to other senders.
    m_queueWake.notify_one();
    if (dropped) {
        ++m_droppedPackets;
        uint64_t suppressed = 0;
        if (queueOverflowLog().shouldLog(&suppressed))
            qWarning("UdpSocket: send queue full, oldest frame dropped (%llu more since last report)",
                     static_cast<unsigned long long>(suppressed));
    }
}

size_t UdpSocket::queuedPacketCount() const
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return m_queue.size();
}

// Returns the number of packets taken, not of datagrams written: three stream packets to two
// targets make six writes and return 3. m_batch is used without a lock, so two calls must not
// overlap.
int UdpSocket::sendQueuedPackets(const DatagramWriter& writer)
{
    UdpPacketRing& batch = m_batch;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        if (m_queue.empty())
            return 0;
        // m_batch was emptied at the end of the pass before, so the swap leaves an empty queue
        // behind. enqueue() can go on filling it while this batch is written without the lock.
        batch.swap(m_queue);
    }
    std::shared_ptr<const std::vector<UdpTarget>> targets;
    {
        std::lock_guard<PriorityInheritingMutex> lock(m_configMutex);
        // Only the pointer is copied under the lock. Shared ownership keeps this vector alive if
        // setAddressList() replaces it during the pass.
        targets = m_targetSnapshot;
    }
    const size_t count = batch.size();
    if (targets)
        for (size_t i = 0; i < count; ++i) {
            const UdpPacket& packet = batch.at(i);
            if (packet.kind == UdpPacket::kDirectKind) {
                writer(packet.payload.data(), packet.length, packet.target);
                continue;
            }
            for (const UdpTarget& target : *targets)
                writer(packet.payload.data(), packet.length, target);
        }
    batch.clear();
    return int(count);
}

void UdpSocket::applyVmcSettings(const VmcSettings& settings)
{
    // The new settings have to be in m_vmc before the lookup is started again, the same order as
    // in the constructor.
    m_vmc.apply(settings);
    m_vmcLookup->start();
}

// target is "address:port", or empty when the send socket itself cannot be bound. The key must be
// built as the writer in run() builds it for reportFaultEnded(), or the end of a fault would not
// find its beginning.
void UdpSocket::reportSendFault(const QString& target, const QString& reason)
{
    FaultReport fault;
    fault.key = QStringLiteral("send:") + target;
    fault.subject = target.isEmpty() ? tr("数据流的发送端口无法绑定")
                                     : tr("数据流（或VMC）目标 %1 无法送达").arg(target);
    fault.reason = reason;
    fault.stillWorks = tr("实时显示、录制和其他目标继续；之后的帧仍发往该目标。");
    fault.action = tr("检查该目标的地址和网络连接，以及接收程序是否在运行。");
    reportFault(fault);
}

void UdpSocket::run()
{
    raiseFrameThreadPriority("stream send");
    // The send socket belongs to this thread: created, written and destroyed here only.
    QUdpSocket sendSocket;
    // Port 0 lets the system choose the sending port. After a failed bind the loop still runs and
    // goes on emptying the queue.
    if (sendSocket.bind(QHostAddress(QHostAddress::AnyIPv4), 0))
        sendSocket.setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSendBufferBytes);
    else
        reportSendFault(QString(), sendSocket.errorString());
    // Targets whose send failed, each reported once (this thread only).
    std::set<QString> reported;
    const DatagramWriter writer = [&sendSocket, &reported](const char* data, int length, const UdpTarget& target) {
        if (target.address.isNull())
            return;
        // Zero counts as sent, since an empty datagram writes 0 bytes; a failure is -1.
        if (sendSocket.writeDatagram(data, length, target.address, target.port) >= 0) {
            // A target that failed takes datagrams again: its fault has ended, a new failure is
            // reported again.
            if (!reported.empty()) {
                // The text is built only while some target is marked as failed, so a stream
                // without faults does not format a string for every datagram.
                const QString where = QStringLiteral("%1:%2").arg(target.address.toString()).arg(target.port);
                if (reported.erase(where) > 0)
                    reportFaultEnded(QStringLiteral("send:") + where);
            }
            return;
        }
        const QString where = QStringLiteral("%1:%2").arg(target.address.toString()).arg(target.port);
        // insert() tells whether the target was new in the set: the first failure is reported,
        // later ones stay silent until a send succeeds and removes the entry.
        if (reported.insert(where).second) {
            qWarning("UdpSocket: a datagram to %s cannot be sent (%s)", qUtf8Printable(where),
                     qUtf8Printable(sendSocket.errorString()));
            reportSendFault(where, sendSocket.errorString());
        }
    };
    // Woken by every queued packet and by the stop; asleep while nothing is queued.
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_queueMutex);
            // The condition is tested before sleeping, so a packet queued while the last batch was
            // being written is not missed, although its notification found nobody waiting.
            m_queueWake.wait(lock, [this] { return m_stopLoop || !m_queue.empty(); });
            if (m_stopLoop)
                break;
        }
        sendQueuedPackets(writer);
    }
    sendSocket.close();
}

// ---------------------------------------------------------------------------------------------
// Registries

void UdpSocket::registerLivePosBuffer(uint32_t suitNumber, ActorPosBuffer* buffer)
{
    // Stores the bare pointer without taking ownership; a second registration under the same
    // number replaces the first. The owner has to unregister a buffer before destroying it,
    // because applyTxRule() calls every registered one.
    std::lock_guard<PriorityInheritingMutex> lock(m_registryMutex);
    m_liveBuffers[suitNumber] = buffer;
}

void UdpSocket::registerReplayPosBuffer(const QString& actorName, ActorPosBuffer* buffer)
{
    std::lock_guard<PriorityInheritingMutex> lock(m_registryMutex);
    m_replayBuffers[actorName] = buffer;
}

void UdpSocket::unregisterLivePosBuffer(uint32_t suitNumber)
{
    std::lock_guard<PriorityInheritingMutex> lock(m_registryMutex);
    m_liveBuffers.erase(suitNumber);
}

void UdpSocket::unregisterReplayPosBuffer(const QString& actorName)
{
    std::lock_guard<PriorityInheritingMutex> lock(m_registryMutex);
    m_replayBuffers.remove(actorName);
}

// Removes the buffer from both registries under whatever keys it has, for an owner that does not
// know them. erase() invalidates its iterator and returns the following one, so the loop steps
// forward itself only when nothing was erased.
void UdpSocket::unregisterPosBuffer(ActorPosBuffer* buffer)
{
    std::lock_guard<PriorityInheritingMutex> lock(m_registryMutex);
    for (auto it = m_liveBuffers.begin(); it != m_liveBuffers.end();)
        it = it->second == buffer ? m_liveBuffers.erase(it) : std::next(it);
    for (auto it = m_replayBuffers.begin(); it != m_replayBuffers.end();)
        it = it.value() == buffer ? m_replayBuffers.erase(it) : std::next(it);
}

// The lock covers the lookup only; the caller has to make sure that the buffer lives for as long
// as it uses the pointer.
ActorPosBuffer* UdpSocket::livePosBuffer(uint32_t suitNumber) const
{
    std::lock_guard<PriorityInheritingMutex> lock(m_registryMutex);
    const auto it = m_liveBuffers.find(suitNumber);
    return it == m_liveBuffers.end() ? nullptr : it->second;
}

ActorPosBuffer* UdpSocket::replayPosBuffer(const QString& actorName) const
{
    std::lock_guard<PriorityInheritingMutex> lock(m_registryMutex);
    return m_replayBuffers.value(actorName, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Calibration commands

bool UdpSocket::bindCommandSocket(int port)
{
    // Checked before the casts to quint16, which would turn 70000 into 4464.
    if (port < 0 || port > 65535)
        return false;
    const QHostAddress address = m_commandListenAll ? QHostAddress(QHostAddress::Any)
                                                    : QHostAddress(QHostAddress::LocalHost);
    QUdpSocket* old = m_commandBound ? m_commandSocket : nullptr;
    // Port 0 asks for a port of the system's choice, so it never counts as the same port.
    const bool samePort = old && port != 0 && old->localPort() == quint16(port);
    if (samePort && old->localAddress() == address)
        return true;  // already receiving there: the bound socket stays
    // The new socket is bound before the old one goes, so a port that cannot be bound leaves
    // the old one receiving. Only a move to another address on the same port closes first, and
    // binds the old address again when the move fails.
    auto* socket = new QUdpSocket(this);
    bool bound = socket->bind(address, quint16(port), QAbstractSocket::DontShareAddress);
    // Reached, for example, when CalibrateCMDListenAll is switched on while port 5002 is bound to
    // the loopback address: the old socket can itself be what keeps the new one from binding 5002.
    if (!bound && samePort) {
        // Read before close(), which clears the socket's local address.
        const QHostAddress oldAddress = old->localAddress();
        old->close();
        bound = socket->bind(address, quint16(port), QAbstractSocket::DontShareAddress);
        // The old object is bound again, so its readyRead connection still holds. When this fails
        // too, nothing is received any more and the flag records it.
        if (!bound && !old->bind(oldAddress, quint16(port), QAbstractSocket::DontShareAddress))
            m_commandBound = false;
    }
    if (!bound) {
        // Kept before the socket is deleted, for the fault report the callers make.
        m_commandBindError = socket->errorString();
        delete socket;
        return false;
    }
    socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, kCommandReceiveBufferBytes);
    connect(socket, &QUdpSocket::readyRead, this, &UdpSocket::slotRecvUDPData);
    if (m_commandSocket) {
        // After this the old socket delivers nothing more. deleteLater() keeps the object until
        // control is back in the event loop, so a rebind made from a slot of sigCalibrateActor
        // does not delete the socket that slotRecvUDPData() is still reading.
        disconnect(m_commandSocket, nullptr, this, nullptr);
        m_commandSocket->close();
        m_commandSocket->deleteLater();
    }
    m_commandSocket = socket;
    m_commandBound = true;
    // This is the port asked for, which may be 0; boundCommandPort() returns the one really in
    // use.
    m_commandPort = port;
    return true;
}

bool UdpSocket::rebindCommandPort(int port)
{
    // Read anew each time, so a rebind to the same port still takes up a changed listen setting.
    m_commandListenAll = listenOnAllInterfaces();
    if (bindCommandSocket(port)) {
        reportFaultEnded(QStringLiteral("port:command:"));  // commands are received again
        return true;
    }
    if (m_commandBound)
        qWarning("UdpSocket: calibration command port %d cannot be bound; port %d keeps receiving", port,
                 int(boundCommandPort()));
    else
        qWarning("UdpSocket: calibration command port %d cannot be bound; no command is received", port);
    reportCommandPortFault(port);
    return false;
}

void UdpSocket::reportCommandPortFault(int port) const
{
    FaultReport fault;
    fault.key = QStringLiteral("port:command:%1").arg(port);
    fault.subject = tr("校准命令端口 %1 (UDP) 无法绑定").arg(port);
    fault.reason = m_commandBindError;
    // After a failed rebind an earlier socket may still be receiving; the text then names that
    // socket's port, not the one that failed.
    fault.stillWorks = m_commandBound ? tr("端口 %1 继续接收校准命令；数据流照常发送。").arg(boundCommandPort())
                                      : tr("不接收校准命令；数据流照常发送。");
    // Another user's copy of the program holds the same ports: the setting that moves them is named.
    fault.action = tr("关闭占用该端口的程序（也可能是另一位用户运行的本程序）后重新启动本程序，"
                      "或在 选项 → 命令接收 中更改“指令协议接收端口”。");
    reportFault(fault);
}

bool UdpSocket::isCommandPortBound() const
{
    return m_commandBound;
}

quint16 UdpSocket::boundCommandPort() const
{
    return (m_commandSocket && m_commandBound) ? m_commandSocket->localPort() : quint16(0);
}

void UdpSocket::setActorLookup(ActorLookup lookup)
{
    m_actorLookup = std::move(lookup);
}

void UdpSocket::slotRecvUDPData()
{
    QUdpSocket* socket = m_commandSocket;
    if (!socket)
        return;
    // Every pending datagram is a command of its own; none is skipped.
    QByteArray datagram;
    // Qt does not emit readyRead again while an earlier datagram is left unread, so the loop has
    // to empty the socket each time.
    while (socket->hasPendingDatagrams()) {
        const qint64 size = socket->pendingDatagramSize();
        // The size is -1 when it cannot be told, hence the floor of 0. An empty datagram must be
        // read as well, or it would stay pending.
        datagram.resize(int(qMax<qint64>(size, 0)));
        QHostAddress sender;
        quint16 senderPort = 0;
        const qint64 read = socket->readDatagram(datagram.data(), datagram.size(), &sender, &senderPort);
        if (read < 0)
            break;
        datagram.resize(int(read));
        handleCommandDatagram(datagram, sender, senderPort);
    }
}

// Returns true only when the signal was emitted. Refusals are counted and logged at a limited
// rate, so a flood of bad datagrams does not flood the log; the next message tells how many were
// left out.
bool UdpSocket::handleCommandDatagram(const QByteArray& datagram, const QHostAddress& sender, quint16 senderPort)
{
    CalibrateCommand command;
    const CalibrateParseResult result = parseCalibrateCommand(datagram.constData(), datagram.size(), &command);
    if (result != CalibrateParseResult::Ok) {
        ++m_rejectedCommands;
        uint64_t suppressed = 0;
        if (rejectedCommandLog().shouldLog(&suppressed))
            qWarning("UdpSocket: calibration command from %s:%u dropped (%s, %d bytes; %llu more "
                     "dropped since last report)",
                     qUtf8Printable(sender.toString()), unsigned(senderPort), calibrateParseResultText(result),
                     datagram.size(), static_cast<unsigned long long>(suppressed));
        return false;
    }
    // Without a lookup set, every command that parses is passed on, whatever actor it names.
    if (m_actorLookup && !m_actorLookup(command.actorName)) {
        ++m_rejectedCommands;
        // An unknown actor counts in both counters, so the commands that did not parse are the
        // difference between them. These refusals also have their own log limit, so malformed
        // commands cannot use it up.
        ++m_unknownActorCommands;
        uint64_t suppressed = 0;
        if (m_unknownActorLog.shouldLog(&suppressed))
            qWarning("UdpSocket: calibration command from %s:%u for unknown actor \"%s\" dropped (%llu more "
                     "for unknown actors since last report, %llu in all)",
                     qUtf8Printable(sender.toString()), unsigned(senderPort), qUtf8Printable(command.actorName),
                     static_cast<unsigned long long>(suppressed),
                     static_cast<unsigned long long>(m_unknownActorCommands.load()));
        return false;
    }
    qInfo("UdpSocket: calibration command from %s:%u: actor \"%s\" value %d", qUtf8Printable(sender.toString()),
          unsigned(senderPort), qUtf8Printable(command.actorName), command.value);
    emit sigCalibrateActor(command.actorName, command.value);
    return true;
}
