/*
 * Receives remote requests on an OSC port and an optional trigger port, and sends answers and
 * capture triggers over UDP. apply() binds the sockets; their readyRead signals start the read
 * loops, which pass each datagram to a handler. The handler checks the sender against the allow
 * list before parsing, then emits sigRequest with the sender's address and port filled in, which
 * answer() needs to reply. Answers to one address are limited by a token bucket; dropped datagrams
 * are counted, and the warnings about them are rate-limited.
 */
#include "streaming/remoteport.h"

#include "streaming/ratelimitedlog.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <algorithm>

namespace {

// One log for all RemotePort objects, so they share its interval and its suppressed count.
RateLimitedLog& dropLog()
{
    static RateLimitedLog log;
    return log;
}

// Sender addresses whose answer buckets are kept; beyond, the table starts again (every sender
// then has its burst back, which bounds nothing less than the burst).
constexpr int kMaxAnswerBuckets = 1024;

}  // namespace

RemotePort::RemotePort(QObject* parent) : QObject(parent)
{
    // Milliseconds since the first call; the static timer is shared by all instances.
    m_clock = [] {
        static QElapsedTimer timer;
        if (!timer.isValid())
            timer.start();
        return timer.elapsed();
    };
}

RemotePort::~RemotePort()
{
    close();
}

void RemotePort::close()
{
    // Deleting the sockets here, not leaving them to their parent, frees the ports before apply()
    // binds again.
    for (QUdpSocket** socket : {&m_osc, &m_trigger, &m_sender}) {
        delete *socket;
        *socket = nullptr;
    }
    m_targets.clear();
}

QUdpSocket* RemotePort::bind(quint16 port, bool listenAll, QString* error)
{
    auto* socket = new QUdpSocket(this);
    const QHostAddress address = listenAll ? QHostAddress(QHostAddress::Any) : QHostAddress(QHostAddress::LocalHost);
    if (socket->bind(address, port, QAbstractSocket::DontShareAddress))
        return socket;
    if (error)
        *error = tr("端口 %1 (UDP) 无法绑定：%2").arg(port).arg(socket->errorString());
    delete socket;
    return nullptr;
}

bool RemotePort::apply(const RemoteSettings& settings, QString* error)
{
    // The same ports bound as wanted: they stay (no datagram is lost to a rebind); only the
    // trigger targets change.
    const bool sameBinding = m_osc && settings.enabled && settings.port == m_applied.port
                             && settings.listenAll == m_applied.listenAll && settings.triggerPort == m_applied.triggerPort
                             && (settings.triggerPort == 0 || m_trigger);
    QStringList skipped;
    // The allow list is replaced before the paths part, so a changed AllowFrom applies even when
    // the sockets stay.
    m_allow = RemoteAllowList(settings.allowFrom, &skipped);
    if (!skipped.isEmpty())
        qWarning("RemotePort: [Remote] AllowFrom entries that are no address or subnet are ignored: %s",
                 qUtf8Printable(skipped.join(QStringLiteral(", "))));
    if (sameBinding) {
        m_targets = settings.targets();
        if (error)
            error->clear();
        return true;
    }
    // close() also clears m_targets, so they are set after it; when disabled they stay empty and
    // sendTrigger() sends nothing.
    close();
    m_applied = settings;
    if (!settings.enabled)
        return true;
    m_targets = settings.targets();
    QStringList errors;
    QString why;
    m_osc = bind(quint16(settings.port), settings.listenAll, &why);
    if (m_osc)
        connect(m_osc, &QUdpSocket::readyRead, this, &RemotePort::readOsc);
    else
        errors << why;
    // Tried even when the OSC port failed, so one port may be open although the result is false.
    // The failed one stays null, which makes sameBinding false and lets the next apply() with
    // equal settings try again.
    if (settings.triggerPort > 0) {
        m_trigger = bind(quint16(settings.triggerPort), settings.listenAll, &why);
        if (m_trigger)
            connect(m_trigger, &QUdpSocket::readyRead, this, &RemotePort::readTriggers);
        else
            errors << why;
    }
    if (error)
        *error = errors.join(QLatin1Char('\n'));
    return errors.isEmpty();
}

quint16 RemotePort::oscPort() const
{
    return m_osc ? m_osc->localPort() : 0;
}

quint16 RemotePort::triggerPort() const
{
    return m_trigger ? m_trigger->localPort() : 0;
}

QUdpSocket* RemotePort::sendingSocket()
{
    // Sending from the OSC port makes an answer come from the port the client addressed; the extra
    // socket is created only while that port is not bound.
    if (m_osc)
        return m_osc;
    if (!m_sender)
        m_sender = new QUdpSocket(this);
    return m_sender;
}

void RemotePort::answer(const RemoteRequest& request, const QByteArray& message)
{
    if (request.origin != RemoteRequest::Origin::Osc || request.sender.isNull() || request.senderPort == 0
        || message.isEmpty())
        return;
    if (!mayAnswer(request.sender)) {
        ++m_unanswered;
        return;
    }
    QUdpSocket* socket = sendingSocket();
    socket->writeDatagram(message, request.sender, request.senderPort);
}

void RemotePort::sendTrigger(bool start, const QString& takeName)
{
    if (m_targets.empty())
        return;
    QUdpSocket* socket = sendingSocket();
    // One packet id per trigger: every target gets the same bytes.
    const QByteArray xml = captureTriggerXml(start, takeName, ++m_packetId);
    for (const UdpTarget& target : m_targets)
        socket->writeDatagram(xml, target.address, target.port);
}

// Token bucket per sender address, whatever the port: a new address starts with kRemoteAnswerBurst
// tokens, an answer costs one, and 500 ms give back half of kRemoteAnswersPerSecond, up to the
// burst.
bool RemotePort::mayAnswer(const QHostAddress& sender)
{
    const qint64 now = m_clock();
    const QString key = sender.toString();
    // A known sender keeps its bucket; only a new address can empty the full table.
    if (m_answerBuckets.size() >= kMaxAnswerBuckets && !m_answerBuckets.contains(key))
        m_answerBuckets.clear();
    auto it = m_answerBuckets.find(key);
    if (it == m_answerBuckets.end())
        it = m_answerBuckets.insert(key, AnswerBucket{kRemoteAnswerBurst, now});
    AnswerBucket& bucket = it.value();
    if (now > bucket.lastMs)
        bucket.tokens = std::min(kRemoteAnswerBurst,
                                 bucket.tokens + double(now - bucket.lastMs) * kRemoteAnswersPerSecond / 1000.0);
    // Never moved back, so a clock reading earlier than the last one cannot credit the same time
    // twice.
    bucket.lastMs = std::max(bucket.lastMs, now);
    if (bucket.tokens < 1.0)
        return false;
    bucket.tokens -= 1.0;
    return true;
}

void RemotePort::drop(const char* what, const QHostAddress& sender)
{
    ++m_dropped;
    uint64_t suppressed = 0;
    if (dropLog().shouldLog(&suppressed))
        qWarning("RemotePort: %s from %s dropped (%llu more since the last line)", what,
                 qUtf8Printable(sender.toString()), static_cast<unsigned long long>(suppressed));
}

bool RemotePort::handleOscDatagram(const QByteArray& datagram, const QHostAddress& sender, quint16 senderPort)
{
    if (!m_allow.allows(sender)) {
        drop("an OSC datagram of a sender not in [Remote] AllowFrom", sender);
        return false;
    }
    RemoteRequest request;
    QString reason;
    switch (parseOscRequest(datagram, &request, &reason)) {
    case RemoteParseResult::Ok:
        request.sender = sender;
        request.senderPort = senderPort;
        emit sigRequest(request);
        return true;
    case RemoteParseResult::BadArguments:
        request.sender = sender;
        request.senderPort = senderPort;
        // answer() ignores requests of any other origin, so this must be set before the call.
        request.origin = RemoteRequest::Origin::Osc;
        answer(request, oscErrorMessage(reason));
        // Counted without a log line, and the result is true although no request was emitted.
        ++m_dropped;
        return true;
    case RemoteParseResult::UnknownAddress:
        drop("an OSC message of another address", sender);
        return false;
    case RemoteParseResult::Malformed:
        break;
    }
    drop("a malformed OSC datagram", sender);
    return false;
}

bool RemotePort::handleTriggerDatagram(const QByteArray& datagram, const QHostAddress& sender, quint16 senderPort)
{
    if (!m_allow.allows(sender)) {
        drop("a trigger datagram of a sender not in [Remote] AllowFrom", sender);
        return false;
    }
    RemoteRequest request;
    QString reason;
    const RemoteParseResult result = parseCaptureTrigger(datagram, &request, &reason);
    // Unlike bad arguments on the OSC port, a failure here gets no answer.
    if (result != RemoteParseResult::Ok) {
        drop(result == RemoteParseResult::Malformed ? "a malformed trigger datagram" : "an unknown trigger", sender);
        return false;
    }
    request.sender = sender;
    request.senderPort = senderPort;
    emit sigRequest(request);
    return true;
}

void RemotePort::readOsc()
{
    while (m_osc && m_osc->hasPendingDatagrams()) {
        // One byte above the limit, so a longer datagram cut to this length still differs from one
        // of exactly the limit.
        const QNetworkDatagram d = m_osc->receiveDatagram(kMaxRemoteDatagramBytes + 1);
        handleOscDatagram(d.data(), d.senderAddress(), quint16(d.senderPort()));
    }
}

void RemotePort::readTriggers()
{
    while (m_trigger && m_trigger->hasPendingDatagrams()) {
        const QNetworkDatagram d = m_trigger->receiveDatagram(kMaxRemoteDatagramBytes + 1);
        handleTriggerDatagram(d.data(), d.senderAddress(), quint16(d.senderPort()));
    }
}
