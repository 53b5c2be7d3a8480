#pragma once
// The remote-control ports: the OSC port (RemoteSettings::port) and, when set, the XML
// capture-trigger port (RemoteSettings::triggerPort). Both are bound to the loopback address unless
// RemoteSettings::listenAll is set, as the calibration command port. Only senders of the allow-list
// (RemoteSettings::allowFrom: the loopback address unless the user lists more) are heard. Every
// accepted request is handed on by value through sigRequest; the receiver decides and answers
// through answer(), at most kRemoteAnswersPerSecond answers a second to one sender address.
// Datagrams that are not requests (malformed OSC or XML, over the size limit, other addresses,
// senders not allowed) are dropped and counted.
//
// Threads: GUI thread only. The sockets are Qt sockets of the object's thread; liblo only decodes
// and encodes the OSC messages, so no other thread runs and nothing is shared.

#include "streaming/remoterequests.h"
#include "streaming/udptxrule.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <list>

// Answers one sender address gets: kRemoteAnswerBurst at once, then kRemoteAnswersPerSecond a
// second; more are not sent (counted).
inline constexpr double kRemoteAnswersPerSecond = 5.0;
inline constexpr double kRemoteAnswerBurst = 10.0;

class QUdpSocket;

class RemotePort : public QObject
{
    Q_OBJECT
public:
    explicit RemotePort(QObject* parent = nullptr);
    ~RemotePort() override;

    /// Closes the ports and, when settings.enabled, binds them anew (ports already bound as the
    /// settings want stay bound). False with *error naming the port when one cannot be bound (the
    /// other one still receives).
    bool apply(const RemoteSettings& settings, QString* error = nullptr);
    void close();
    bool isOpen() const { return m_osc != nullptr; }
    quint16 oscPort() const;      // bound OSC port (0: none)
    quint16 triggerPort() const;  // bound XML trigger port (0: none)

    /// Sends an encoded answer to the request's sender (OSC requests only).
    void answer(const RemoteRequest& request, const QByteArray& message);
    /// Sends the XML trigger (recording started or stopped) to every configured target.
    void sendTrigger(bool start, const QString& takeName);
    const std::list<UdpTarget>& triggerTargets() const { return m_targets; }

    /// Handles one datagram as the sockets do (tests feed it directly). Returns true when it was
    /// a request (sigRequest emitted, or a known request with bad arguments answered).
    bool handleOscDatagram(const QByteArray& datagram, const QHostAddress& sender, quint16 senderPort);
    bool handleTriggerDatagram(const QByteArray& datagram, const QHostAddress& sender, quint16 senderPort);

    quint64 droppedDatagramCount() const { return m_dropped; }
    quint64 unansweredCount() const { return m_unanswered; }
    /// The clock of the answer rate limit, milliseconds of a monotonic clock (tests).
    void setClock(std::function<qint64()> msClock) { m_clock = std::move(msClock); }

signals:
    void sigRequest(RemoteRequest request);

private:
    QUdpSocket* bind(quint16 port, bool listenAll, QString* error);
    void readOsc();
    void readTriggers();
    // The OSC socket (answers and triggers leave from the port requests come to), else a socket of
    // a port the system chooses.
    QUdpSocket* sendingSocket();
    void drop(const char* what, const QHostAddress& sender);
    // Whether one more answer may go to this sender address now (takes it from its bucket).
    bool mayAnswer(const QHostAddress& sender);

    QUdpSocket* m_osc = nullptr;
    QUdpSocket* m_trigger = nullptr;
    QUdpSocket* m_sender = nullptr;  // see sendingSocket
    std::list<UdpTarget> m_targets;
    RemoteSettings m_applied;  // the settings the sockets were bound for
    quint32 m_packetId = 0;
    quint64 m_dropped = 0;
    RemoteAllowList m_allow;
    struct AnswerBucket
    {
        double tokens = kRemoteAnswerBurst;
        qint64 lastMs = 0;
    };
    QHash<QString, AnswerBucket> m_answerBuckets;  // by sender address
    quint64 m_unanswered = 0;
    std::function<qint64()> m_clock;
};
