/*
 * Receives tracker datagrams on a thread of its own and keeps the latest records for readers on
 * other threads. The worker owns the UDP socket: it drains arriving datagrams into the store,
 * which decodes them under its mutex. The receiver object starts the thread, passes binding and
 * closing to it by blocking calls, and joins it on destruction. Readers reach the store through a
 * shared pointer; port numbers are atomics and the bound address has its own mutex, so queries
 * need no call into the socket thread.
 */
#include "trackers/NetTrackerPosAtt.h"

#include "core/ConfigReadWrite.h"
#include "core/FaultLog.h"
#include "devices/net/NetLog.h"
#include "platform/PerformanceCounter.h"

#include <QCoreApplication>
#include <QSettings>
#include <QThread>
#include <QUdpSocket>

#include <cmath>
#include <limits>
#include <set>
#include <utility>

// ------------------------------------------------------------------ store

NetTrackerStore::NetTrackerStore(Clock clock)
    : m_clock(std::move(clock)), m_lastAcceptedMs(-std::numeric_limits<double>::infinity())
{
    // Before C++20 a default-constructed atomic holds no defined value, so the flags are set here.
    for (auto& flag : m_updated)
        flag.store(0);
}

double NetTrackerStore::now() const
{
    return m_clock ? m_clock() : perfCounterMs();
}

nettracker::DatagramResult NetTrackerStore::handleDatagram(const void* data, std::size_t size)
{
    using nettracker::DatagramResult;
    // Judged by size alone and before decoding: a datagram with a wrong signature sets the flags
    // too, though no record changes.
    if (size >= nettracker::MinimumSize)
        markAllUpdated();
    bool valid[nettracker::RecordCount] = {};
    DatagramResult result;
    {
        // Decoding writes straight into the shared records, so it runs under the lock; a reader
        // sees them before or after a datagram, not halfway.
        std::lock_guard<std::mutex> lock(m_mutex);
        result = nettracker::decodeDatagram(data, size, m_entries, valid);
        switch (result) {
        case DatagramResult::Ignored: ++m_counters.ignored; break;
        case DatagramResult::Incomplete: ++m_counters.incomplete; break;
        case DatagramResult::BadSignature: ++m_counters.badSignature; break;
        case DatagramResult::Accepted:
            ++m_counters.accepted;
            // One datagram can raise both counters: with 14 valid records, accepted grows by 1 and
            // refusedRecords by 2.
            for (bool v : valid)
                if (!v)
                    ++m_counters.refusedRecords;
            break;
        }
    }
    // The time is an atomic, so the clock, which may be the caller's function, is called outside
    // the lock. A datagram counts here even if all its records were refused.
    if (result == DatagramResult::Accepted)
        m_lastAcceptedMs.store(now());
    return result;
}

void NetTrackerStore::copyEntries(TrackerDeviceInfo out[nettracker::RecordCount]) const
{
    // One lock for the whole copy keeps the 16 records from the same moment; separate entry()
    // calls may straddle a datagram.
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int k = 0; k < nettracker::RecordCount; ++k)
        out[k] = m_entries[k];
}

bool NetTrackerStore::entry(int index, TrackerDeviceInfo& out) const
{
    if (index < 0 || index >= nettracker::RecordCount)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    out = m_entries[index];
    return true;
}

double NetTrackerStore::msSinceAccepted() const
{
    // Still minus infinity until the first accepted datagram, hence the finite test.
    const double last = m_lastAcceptedMs.load();
    return std::isfinite(last) ? now() - last : std::numeric_limits<double>::infinity();
}

bool NetTrackerStore::isUpdated(int index) const
{
    return index >= 0 && index < nettracker::RecordCount && m_updated[index].load() != 0;
}

void NetTrackerStore::clearUpdated(int index)
{
    if (index >= 0 && index < nettracker::RecordCount)
        m_updated[index].store(0);
}

void NetTrackerStore::markAllUpdated()
{
    for (auto& flag : m_updated)
        flag.store(1);
}

NetTrackerStore::Counters NetTrackerStore::counters() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_counters;
}

// ------------------------------------------------------------------ worker (socket thread)

class NetTrackerPosAtt::Worker : public QObject
{
public:
    explicit Worker(std::shared_ptr<NetTrackerStore> store) : m_store(std::move(store))
    {
        // At least one whole datagram must fit, or each would be cut short and counted as
        // incomplete.
        m_buffer.resize(int(nettracker::DatagramSize) + 64);
    }

    // Socket thread.
    bool rebind(int port, bool listenAll)
    {
        // The port counts as unchanged if it equals the one asked for or the one in use: after
        // asking for 0 and getting 50000, both 0 and 50000 match. A bound port of 0 means none, so
        // it must not match a request for 0.
        const bool samePort = port == m_port.load() || (port != 0 && port == m_boundPort.load());
        if (m_socket && samePort && listenAll == m_listenAll)
            return true;  // nothing to change: the bound socket stays
        auto* socket = new QUdpSocket(this);
        const QHostAddress target = listenAll ? QHostAddress(QHostAddress::AnyIPv4)
                                               : QHostAddress(QHostAddress::LocalHost);
        // The port is ours alone: no other socket may share it.
        bool bound = socket->bind(target, quint16(port), QAbstractSocket::DontShareAddress);
        if (!bound && m_socket && port != 0 && samePort) {
            // Same port, other address: the old socket must go first; it comes back on failure.
            const QHostAddress oldAddress = address();
            m_socket->close();
            bound = socket->bind(target, quint16(port), QAbstractSocket::DontShareAddress);
            if (!bound && !m_socket->bind(oldAddress, quint16(port), QAbstractSocket::DontShareAddress)) {
                m_boundPort.store(0);
                qWarning("Tracker receiver: port %d lost", port);
            }
        }
        if (!bound) {
            const QString text = QStringLiteral("Tracker receiver: port %1 on %2 cannot be bound (%3)%4")
                                     .arg(port)
                                     .arg(target.toString(), socket->errorString(),
                                          m_socket ? QStringLiteral("; port %1 keeps receiving").arg(m_port.load())
                                                   : QString());
            qWarning("%s", qUtf8Printable(text));
            netLog().append(2, text);
            FaultReport fault;
            fault.key = QStringLiteral("port:tracker:%1").arg(port);
            fault.subject = QCoreApplication::translate("NetTrackerPosAtt", "VR 追踪器端口 %1 (UDP) 无法绑定").arg(port);
            fault.reason = socket->errorString();
            fault.stillWorks =
                m_socket ? QCoreApplication::translate("NetTrackerPosAtt", "端口 %1 继续接收追踪器数据。").arg(m_port.load())
                         : QCoreApplication::translate("NetTrackerPosAtt", "不接收追踪器数据；动作捕捉、显示和数据流继续。");
            // Another user's copy of the program holds the same port: the setting that moves it is named.
            fault.action = QCoreApplication::translate("NetTrackerPosAtt",
                                                       "关闭占用该端口的程序（也可能是另一位用户运行的本程序）后重新启动本程序，"
                                                       "或在 选项 → 命令接收 中更改“定位协议接收端口”。");
            reportFault(fault);
            // The worker is its parent, so without this each failed attempt would stay allocated
            // until the worker goes.
            delete socket;
            return false;
        }
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, ReceiveBufferBytes);
        QObject::connect(socket, &QUdpSocket::readyRead, this, [this] { slotTrackerUDPData(); });
        if (m_socket) {
            m_socket->close();
            m_socket->deleteLater();
        }
        m_socket = socket;
        m_port.store(port);
        m_listenAll = listenAll;
        // With port 0 the system picks the number, so the real one is asked of the socket.
        m_boundPort.store(socket->localPort());
        {
            // Other threads read the address through address(), and QHostAddress cannot be an
            // atomic as the ports are.
            std::lock_guard<std::mutex> lock(m_addressMutex);
            m_address = target;
        }
        reportFaultEnded(QStringLiteral("port:tracker:"));  // tracker data is received again
        return true;
    }

    // Socket thread.
    void close()
    {
        // Runs on the socket thread, where the socket and its notifications live.
        delete m_socket;
        m_socket = nullptr;
        m_boundPort.store(0);
    }

    void slotTrackerUDPData()
    {
        QUdpSocket* socket = m_socket;
        // Reads until nothing is pending: QUdpSocket does not signal readyRead again while a
        // datagram waits unread.
        while (socket && socket->hasPendingDatagrams()) {
            QHostAddress sender;
            quint16 senderPort = 0;
            const qint64 read = socket->readDatagram(m_buffer.data(), m_buffer.size(), &sender, &senderPort);
            if (read < 0)
                break;
            // A datagram longer than the buffer arrives cut; only its first 3920 bytes count anyway.
            m_store->handleDatagram(m_buffer.constData(), std::size_t(read));
            noteSender(sender, senderPort);
        }
    }

    // Logs each address and port pair once. Two senders taking turns miss the quick check every
    // time, but the set already holds them, so no second line appears.
    void noteSender(const QHostAddress& sender, quint16 port)
    {
        // A sender mostly sends on and on: its next datagrams make no text and no lookup.
        if (m_hasLastSender && port == m_lastSenderPort && sender == m_lastSender)
            return;
        m_hasLastSender = true;
        m_lastSender = sender;
        m_lastSenderPort = port;
        static constexpr std::size_t kMaxRemembered = 64;
        // Bounds the set and the log: after 64 different senders, new ones are still received but
        // no longer logged.
        if (m_senders.size() >= kMaxRemembered)
            return;
        const QString key = sender.toString() + QLatin1Char(':') + QString::number(port);
        if (!m_senders.insert(key).second)
            return;
        netLog().append(1, QStringLiteral("Tracker datagrams from %1").arg(key));
    }

    int port() const { return m_port.load(); }
    quint16 boundPort() const { return quint16(m_boundPort.load()); }
    QHostAddress address() const
    {
        std::lock_guard<std::mutex> lock(m_addressMutex);
        return m_address;
    }

private:
    // The atomics and the mutex-guarded address are read from other threads; the socket, listen
    // mode, buffer and sender memory belong to the socket thread alone.
    std::shared_ptr<NetTrackerStore> m_store;
    QUdpSocket* m_socket = nullptr;
    std::atomic<int> m_port{-1};
    std::atomic<int> m_boundPort{0};
    bool m_listenAll = false;
    mutable std::mutex m_addressMutex;
    QHostAddress m_address;
    QByteArray m_buffer;
    std::set<QString> m_senders;
    bool m_hasLastSender = false;
    QHostAddress m_lastSender;
    quint16 m_lastSenderPort = 0;
};

// ------------------------------------------------------------------ receiver

NetTrackerPosAtt::Options NetTrackerPosAtt::optionsFromSettings()
{
    Options options;
    ConfigReadWrite config;
    if (const QSettings* settings = config.settings()) {
        bool ok = false;
        const int port = ConfigReadWrite::valueText(*settings, QStringLiteral("NetUDP/locationRxIPPort"),
                                                    QString::number(DefaultPort))
                             .trimmed()
                             .toInt(&ok, 10);
        // Text that is no decimal number, or one out of range such as 70000, leaves the default
        // port in place. 0 is accepted and lets the system choose.
        if (ok && port >= 0 && port <= 65535)
            options.port = port;
        options.listenAll = ConfigReadWrite::textToBool(
            ConfigReadWrite::valueText(*settings, QStringLiteral("NetUDP/locationRxListenAll"), QStringLiteral("0")));
    }
    return options;
}

NetTrackerPosAtt::NetTrackerPosAtt() : NetTrackerPosAtt(optionsFromSettings()) {}

NetTrackerPosAtt::NetTrackerPosAtt(const Options& options, QObject* parent)
    : QObject(parent), m_store(std::make_shared<NetTrackerStore>(options.clock))
{
    m_thread = new QThread();
    m_thread->setObjectName(QStringLiteral("tracker receiver"));
    // Made without a parent, since Qt does not move an object that has one to another thread; the
    // destructor therefore deletes it.
    m_worker = new Worker(m_store);
    m_worker->moveToThread(m_thread);
    // The thread must run before rebind, whose blocking call waits for its event loop.
    m_thread->start();
    if (!rebind(options.port, options.listenAll))
        qDebug("---------------bind udp port error!");
}

// The order matters: the socket is closed on its own thread while the event loop still runs, then
// the loop ends and the thread is joined. Only then can the worker be deleted from here, as no
// slot of it can be running.
NetTrackerPosAtt::~NetTrackerPosAtt()
{
    Worker* worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker] { worker->close(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
    delete m_thread;
}

bool NetTrackerPosAtt::rebindPort(int port)
{
    return rebind(port, optionsFromSettings().listenAll);
}

bool NetTrackerPosAtt::rebind(int port, bool listenAll)
{
    // Checked before the worker narrows the port to 16 bits, where 65536 would become 0 and bind a
    // port of the system's choice.
    if (port < 0 || port > 65535) {
        netLog().append(2, QStringLiteral("Tracker receiver: %1 is not a port").arg(port));
        return false;
    }
    bool ok = false;
    Worker* worker = m_worker;
    // A blocking queued call to the current thread would wait for itself forever, so there the
    // worker is called directly. Elsewhere the lambda may hold a reference to ok, because the
    // caller waits until it has run.
    if (QThread::currentThread() == m_thread)
        ok = worker->rebind(port, listenAll);
    else
        QMetaObject::invokeMethod(
            worker, [worker, port, listenAll, &ok] { ok = worker->rebind(port, listenAll); },
            Qt::BlockingQueuedConnection);
    return ok;
}

bool NetTrackerPosAtt::isBound() const
{
    return m_worker->boundPort() != 0;
}

// Changes only when a bind succeeds, so it is -1 until the first success and does not show a
// failed request.
int NetTrackerPosAtt::port() const
{
    return m_worker->port();
}

quint16 NetTrackerPosAtt::boundPort() const
{
    return m_worker->boundPort();
}

// A null address until the first successful bind.
QHostAddress NetTrackerPosAtt::boundAddress() const
{
    return m_worker->address();
}
