#pragma once
// Requests of other programs to start and stop recording, as they arrive on the remote-control
// ports: OSC messages (decoded and encoded with liblo) and the XML capture-trigger datagrams that
// capture systems and recorders exchange over UDP. Pure functions of the bytes; safe from any thread.
//
// OSC addresses (see docs/remote-control.md):
//   /kinovara/record/start [string name] [int|float delay seconds]
//   /kinovara/record/stop
//   /kinovara/status                 answered with /kinovara/status int 1|0, string name, string timecode
//   answers to requests that cannot be done: /kinovara/error string reason
// XML: <CaptureStart><Name VALUE="…"/>…</CaptureStart> and <CaptureStop …><Name VALUE="…"/>…</CaptureStop>.

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <list>

class ConfigWriteSession;
class QSettings;
struct UdpTarget;

// Largest request datagram read; longer ones are dropped and counted.
inline constexpr int kMaxRemoteDatagramBytes = 4096;
// Longest take name accepted from another program, in characters.
inline constexpr int kMaxRemoteTakeNameChars = 64;
// Longest count-down before a recording starts, in seconds.
inline constexpr int kMaxCountDownSeconds = 30;

inline constexpr char kOscStartAddress[] = "/kinovara/record/start";
inline constexpr char kOscStopAddress[] = "/kinovara/record/stop";
inline constexpr char kOscStatusAddress[] = "/kinovara/status";
inline constexpr char kOscErrorAddress[] = "/kinovara/error";

struct RemoteRequest
{
    enum class Kind { Start, Stop, Status };
    enum class Origin { Osc, Trigger };
    Kind kind = Kind::Status;
    Origin origin = Origin::Osc;
    QString takeName;       // Start: the take's name part (may be empty)
    int delaySeconds = 0;   // Start: count-down before the recording starts (0: none)
    QHostAddress sender;    // where answers go
    quint16 senderPort = 0;
};

enum class RemoteParseResult {
    Ok,
    Malformed,       // not a whole OSC message / not well-formed XML, or over the size limit
    UnknownAddress,  // another OSC address, or another XML root element
    BadArguments,    // a known request with arguments that cannot be taken (answered with a reason)
};

/// Decodes one OSC datagram. On Ok fills *out (without sender); on BadArguments *reason says why.
RemoteParseResult parseOscRequest(const QByteArray& datagram, RemoteRequest* out, QString* reason);
/// The encoded answer /kinovara/status int state (0 idle, 1 recording, 2 counting down), string
/// takeName, string timecode.
QByteArray oscStatusMessage(int state, const QString& takeName, const QString& timecode);
/// The encoded answer /kinovara/error string reason.
QByteArray oscErrorMessage(const QString& reason);

/// Decodes one XML capture-trigger datagram (CaptureStart / CaptureStop with a Name element).
RemoteParseResult parseCaptureTrigger(const QByteArray& datagram, RemoteRequest* out, QString* reason);
/// The XML datagram announcing that recording started (start) or stopped, with the take's name;
/// packetId numbers the datagrams sent.
QByteArray captureTriggerXml(bool start, const QString& takeName, quint32 packetId);

/// The remote-control settings, group [Remote] of config.ini.
struct RemoteSettings
{
    bool enabled = false;      // Remote/Enabled
    int port = 9000;           // Remote/Port: OSC requests
    bool listenAll = false;    // Remote/ListenAll: every interface instead of the loopback address
    int triggerPort = 0;       // Remote/TriggerPort: XML triggers received (0: none)
    QString triggerTargets;    // Remote/TriggerTargets: "a.b.c.d:port;…" XML triggers are sent to
    int countDownSeconds = 0;  // Remote/CountDown: delay of a recording started in the window (0: none)
    QString allowFrom;         // Remote/AllowFrom: senders taken besides the loopback address (empty: none)

    static RemoteSettings load(const QSettings& settings);
    /// Writes the keys of the settings dialog; AllowFrom is the user's own line in config.ini and
    /// is left as it is.
    void write(ConfigWriteSession& session) const;
    /// The parsed target list; entries that are no address:port are returned in skipped.
    std::list<UdpTarget> targets(QStringList* skipped = nullptr) const;
};

/// The senders whose requests are taken: the loopback addresses always, and what [Remote] AllowFrom
/// lists, separated by ";", "," or spaces: addresses ("192.168.1.20", "fe80::1"), subnets
/// ("192.168.1.0/24") or "*" for any sender. Entries that are none of these are skipped (returned
/// in skipped) and allow nothing.
class RemoteAllowList
{
public:
    RemoteAllowList() = default;
    explicit RemoteAllowList(const QString& text, QStringList* skipped = nullptr);
    bool allows(const QHostAddress& sender) const;
    bool allowsAny() const { return m_any; }

private:
    bool m_any = false;
    std::list<std::pair<QHostAddress, int>> m_subnets;
};

/// A take name from another program checked: at most kMaxRemoteTakeNameChars characters after
/// trimming; false with a reason otherwise.
bool checkRemoteTakeName(const QString& name, QString* reason);
