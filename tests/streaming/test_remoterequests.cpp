// The remote-control requests: OSC messages built with liblo as another program builds them, the
// XML capture triggers, the [Remote] settings, and the port receiving and answering on loopback.
#include "PrivateNetwork.h"
#include "SettingsFixture.h"

#include "core/ConfigWriteSession.h"
#include "streaming/remoteport.h"
#include "streaming/remoterequests.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <lo/lo.h>

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include <functional>

namespace {

// liblo's arguments are 4-byte aligned in its buffer: copied out, not read through the union.
int32_t intArg(const lo_arg* arg)
{
    int32_t value;
    std::memcpy(&value, static_cast<const void*>(arg), sizeof value);
    return value;
}

// An OSC message as a client sends it.
QByteArray osc(const char* path, const std::function<void(lo_message)>& add = {})
{
    // The message is only a builder: its bytes are copied into the returned array, and it is freed
    // here. The callback adds the arguments and must not keep the pointer.
    lo_message m = lo_message_new();
    if (add)
        add(m);
    // The length has to be known first, because liblo writes into a buffer that the caller
    // provides. It depends on the path as well as on the arguments, so both calls get the same
    // path.
    size_t size = lo_message_length(m, path);
    QByteArray bytes(int(size), '\0');
    lo_message_serialise(m, path, bytes.data(), &size);
    lo_message_free(m);
    return bytes;
}

// The path and arguments of an encoded answer, as "path types" plus the values.
struct Decoded
{
    // Stays empty throughout when the datagram could not be decoded, so a comparison with an
    // expected path or value then fails instead of crashing.
    QString path;
    QString types;
    std::vector<QString> values;
};

// Knows two argument types: i is read as a 32-bit integer, and anything else is taken for a
// string. An answer with a float or a blob would need its own branch here first.
Decoded decode(const QByteArray& datagram)
{
    Decoded d;
    QByteArray bytes = datagram;
    int result = 0;
    lo_message m = lo_message_deserialise(bytes.data(), size_t(bytes.size()), &result);
    if (!m)
        return d;
    // An OSC message begins with its path, ended by a zero byte, so reading the datagram as a C
    // string gives just the path.
    d.path = QString::fromUtf8(bytes.constData());
    d.types = QString::fromLatin1(lo_message_get_types(m));
    lo_arg** argv = lo_message_get_argv(m);
    for (int i = 0; i < d.types.size(); ++i)
        d.values.push_back(d.types[i] == QLatin1Char('i') ? QString::number(intArg(argv[i]))
                                                          : QString::fromUtf8(reinterpret_cast<const char*>(argv[i])));
    // The argument pointers lead into the message, so it may be freed only after the values have
    // been copied into strings.
    lo_message_free(m);
    return d;
}

}  // namespace

TEST(RemoteRequests, OscRequestsAndTheirArguments)
{
    // One character over the limit, so the case fails on the length and on nothing else.
    const QString longName(kMaxRemoteTakeNameChars + 1, QLatin1Char('x'));
    // For results other than Ok, the kind, name and delay are only fillers and are not compared.
    // The float cases show that rounding comes before the range check of 0 to 30: 30.4 becomes 30
    // and passes, 30.5 becomes 31 and is refused, and -0.4 becomes 0 and passes. The name " Scene
    // 4 " is expected back without its outer spaces. The message cut to 30 bytes cannot be whole,
    // since OSC pads its parts to multiples of four.
    const struct {
        const char* what;
        QByteArray datagram;
        RemoteParseResult result;
        RemoteRequest::Kind kind;
        QString name;
        int delay;
    } cases[] = {
        {"start without arguments", osc(kOscStartAddress), RemoteParseResult::Ok, RemoteRequest::Kind::Start, {}, 0},
        {"start with a name", osc(kOscStartAddress, [](lo_message m) { lo_message_add_string(m, " Scene 4 "); }),
         RemoteParseResult::Ok, RemoteRequest::Kind::Start, QStringLiteral("Scene 4"), 0},
        {"start with a name and an int delay",
         osc(kOscStartAddress, [](lo_message m) { lo_message_add_string(m, "a"); lo_message_add_int32(m, 5); }),
         RemoteParseResult::Ok, RemoteRequest::Kind::Start, QStringLiteral("a"), 5},
        {"start with a float delay only", osc(kOscStartAddress, [](lo_message m) { lo_message_add_float(m, 2.0f); }),
         RemoteParseResult::Ok, RemoteRequest::Kind::Start, {}, 2},
        {"delay above 30 s",
         osc(kOscStartAddress, [](lo_message m) { lo_message_add_string(m, "a"); lo_message_add_int32(m, 31); }),
         RemoteParseResult::BadArguments, RemoteRequest::Kind::Start, {}, 0},
        {"negative delay", osc(kOscStartAddress, [](lo_message m) { lo_message_add_int32(m, -1); }),
         RemoteParseResult::BadArguments, RemoteRequest::Kind::Start, {}, 0},
        {"a float delay rounded down to 30 s", osc(kOscStartAddress, [](lo_message m) { lo_message_add_float(m, 30.4f); }),
         RemoteParseResult::Ok, RemoteRequest::Kind::Start, {}, 30},
        {"a float delay rounded up to 31 s", osc(kOscStartAddress, [](lo_message m) { lo_message_add_double(m, 30.5); }),
         RemoteParseResult::BadArguments, RemoteRequest::Kind::Start, {}, 0},
        {"a float delay rounded up", osc(kOscStartAddress, [](lo_message m) { lo_message_add_float(m, 4.6f); }),
         RemoteParseResult::Ok, RemoteRequest::Kind::Start, {}, 5},
        {"a small negative float delay rounded to 0",
         osc(kOscStartAddress, [](lo_message m) { lo_message_add_float(m, -0.4f); }), RemoteParseResult::Ok,
         RemoteRequest::Kind::Start, {}, 0},
        {"a delay that is no number", osc(kOscStartAddress, [](lo_message m) { lo_message_add_float(m, NAN); }),
         RemoteParseResult::BadArguments, RemoteRequest::Kind::Start, {}, 0},
        {"name too long",
         osc(kOscStartAddress, [&](lo_message m) { lo_message_add_string(m, longName.toUtf8().constData()); }),
         RemoteParseResult::BadArguments, RemoteRequest::Kind::Start, {}, 0},
        {"two names",
         osc(kOscStartAddress, [](lo_message m) { lo_message_add_string(m, "a"); lo_message_add_string(m, "b"); }),
         RemoteParseResult::BadArguments, RemoteRequest::Kind::Start, {}, 0},
        {"stop", osc(kOscStopAddress), RemoteParseResult::Ok, RemoteRequest::Kind::Stop, {}, 0},
        {"status", osc(kOscStatusAddress), RemoteParseResult::Ok, RemoteRequest::Kind::Status, {}, 0},
        {"another address", osc("/kinovara/other"), RemoteParseResult::UnknownAddress, RemoteRequest::Kind::Status, {}, 0},
        {"empty datagram", QByteArray(), RemoteParseResult::Malformed, RemoteRequest::Kind::Status, {}, 0},
        {"no OSC", QByteArray("hello"), RemoteParseResult::Malformed, RemoteRequest::Kind::Status, {}, 0},
        {"cut short", osc(kOscStartAddress, [](lo_message m) { lo_message_add_string(m, "name"); }).left(30),
         RemoteParseResult::Malformed, RemoteRequest::Kind::Status, {}, 0},
        {"too large", QByteArray(kMaxRemoteDatagramBytes + 1, '/'), RemoteParseResult::Malformed,
         RemoteRequest::Kind::Status, {}, 0},
    };
    for (const auto& c : cases) {
        RemoteRequest request;
        QString reason;
        EXPECT_EQ(parseOscRequest(c.datagram, &request, &reason), c.result) << c.what;
        // Bad arguments must come with a reason, as this is the one refusal that the port answers;
        // the other results do not have to give one.
        if (c.result == RemoteParseResult::BadArguments) {
            EXPECT_FALSE(reason.isEmpty()) << c.what;
        }
        if (c.result != RemoteParseResult::Ok)
            continue;
        EXPECT_EQ(request.kind, c.kind) << c.what;
        EXPECT_EQ(request.takeName, c.name) << c.what;
        EXPECT_EQ(request.delaySeconds, c.delay) << c.what;
        EXPECT_EQ(request.origin, RemoteRequest::Origin::Osc) << c.what;
    }
}

// Encodes with the program's functions and decodes with liblo, so the answers are checked as
// another program would read them. The status carries the recording flag as an integer, then the
// take name and the time code as strings.
TEST(RemoteRequests, AnswersDecodeAsStatusAndError)
{
    const Decoded status = decode(oscStatusMessage(true, QStringLiteral("Scene 4"), QStringLiteral("10:20:30:40")));
    EXPECT_EQ(status.path, QLatin1String(kOscStatusAddress));
    EXPECT_EQ(status.types, QStringLiteral("iss"));
    EXPECT_EQ(status.values, (std::vector<QString>{"1", "Scene 4", "10:20:30:40"}));
    // Without a take the name is still sent, as an empty string, so a client can rely on three
    // arguments.
    const Decoded idle = decode(oscStatusMessage(false, QString(), QStringLiteral("00:00:00:00")));
    EXPECT_EQ(idle.values, (std::vector<QString>{"0", "", "00:00:00:00"}));
    const Decoded error = decode(oscErrorMessage(QStringLiteral("already recording")));
    EXPECT_EQ(error.path, QLatin1String(kOscErrorAddress));
    EXPECT_EQ(error.values, (std::vector<QString>{"already recording"}));
}

TEST(RemoteRequests, CaptureTriggersReadAndWritten)
{
    // Fields other than the name do not decide the result: the first case has a Delay of 33, above
    // the 30 that OSC requests may ask for, and is still taken. A root element counts only if it
    // is plain; a prefix, a default namespace or even an unused namespace declaration makes it
    // unknown. The last case is well-formed and fails on its size alone, because the spaces by
    // themselves use up the whole limit.
    const struct {
        const char* what;
        QByteArray xml;
        RemoteParseResult result;
        RemoteRequest::Kind kind;
        QString name;
    } cases[] = {
        {"start as sent by capture systems",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?><CaptureStart><Name VALUE=\"Take_0116\" />"
         "<DatabasePath VALUE=\"D:\\shoot\" /><Notes VALUE=\"\" /><Description VALUE=\"NULL\" /><Delay VALUE=\"33\" />"
         "<PacketID VALUE=\"10028\" /></CaptureStart>",
         RemoteParseResult::Ok, RemoteRequest::Kind::Start, QStringLiteral("Take_0116")},
        {"stop with a result", "<CaptureStop RESULT=\"SUCCESS\"><Name VALUE=\"Take_0116\"/></CaptureStop>",
         RemoteParseResult::Ok, RemoteRequest::Kind::Stop, QStringLiteral("Take_0116")},
        {"start without a name", "<CaptureStart/>", RemoteParseResult::Ok, RemoteRequest::Kind::Start, {}},
        {"another root", "<Heartbeat/>", RemoteParseResult::UnknownAddress, RemoteRequest::Kind::Start, {}},
        {"a root with a namespace prefix", "<t:CaptureStart xmlns:t=\"urn:trigger\"><Name VALUE=\"a\"/></t:CaptureStart>",
         RemoteParseResult::UnknownAddress, RemoteRequest::Kind::Start, {}},
        {"a root in a default namespace", "<CaptureStart xmlns=\"urn:trigger\"><Name VALUE=\"a\"/></CaptureStart>",
         RemoteParseResult::UnknownAddress, RemoteRequest::Kind::Start, {}},
        {"a root declaring a namespace", "<CaptureStop xmlns:t=\"urn:trigger\"><Name VALUE=\"a\"/></CaptureStop>",
         RemoteParseResult::UnknownAddress, RemoteRequest::Kind::Stop, {}},
        {"not well-formed", "<CaptureStart><Name VALUE=\"a\"></CaptureStart>", RemoteParseResult::Malformed,
         RemoteRequest::Kind::Start, {}},
        {"a document type with entities",
         "<!DOCTYPE a [<!ENTITY e \"x\">]><CaptureStart><Name VALUE=\"&e;\"/></CaptureStart>",
         RemoteParseResult::Malformed, RemoteRequest::Kind::Start, {}},
        {"no XML", "\x01\x02\x03", RemoteParseResult::Malformed, RemoteRequest::Kind::Start, {}},
        {"name too long",
         "<CaptureStart><Name VALUE=\"" + QByteArray(kMaxRemoteTakeNameChars + 1, 'n') + "\"/></CaptureStart>",
         RemoteParseResult::BadArguments, RemoteRequest::Kind::Start, {}},
        {"too large", "<CaptureStart>" + QByteArray(kMaxRemoteDatagramBytes, ' ') + "</CaptureStart>",
         RemoteParseResult::Malformed, RemoteRequest::Kind::Start, {}},
    };
    for (const auto& c : cases) {
        RemoteRequest request;
        // The reason is optional: a null pointer is passed here, including for the cases that are
        // refused.
        EXPECT_EQ(parseCaptureTrigger(c.xml, &request, nullptr), c.result) << c.what;
        if (c.result != RemoteParseResult::Ok)
            continue;
        EXPECT_EQ(request.kind, c.kind) << c.what;
        EXPECT_EQ(request.takeName, c.name) << c.what;
        EXPECT_EQ(request.origin, RemoteRequest::Origin::Trigger) << c.what;
    }
    // What is sent reads back, name escaped, and carries the fields of the public description.
    for (const bool start : {true, false}) {
        // The name holds an ampersand and quotes, which would break the attribute if they were
        // written unescaped. Reading it back proves both the escaping and the unescaping.
        const QByteArray xml = captureTriggerXml(start, QStringLiteral("A&B \"1\""), 7);
        RemoteRequest request;
        ASSERT_EQ(parseCaptureTrigger(xml, &request, nullptr), RemoteParseResult::Ok) << xml.constData();
        EXPECT_EQ(request.kind, start ? RemoteRequest::Kind::Start : RemoteRequest::Kind::Stop);
        EXPECT_EQ(request.takeName, QStringLiteral("A&B \"1\""));
        // Compared as raw text, because the parsed request shows no packet number. The quoting and
        // the missing space before the slash are therefore fixed too.
        EXPECT_TRUE(xml.contains("<PacketID VALUE=\"7\"/>")) << xml.constData();
        // Only a stop has a result to report; a start must not carry the attribute.
        EXPECT_EQ(xml.contains("RESULT=\"SUCCESS\""), !start) << xml.constData();
    }
}

using RemoteSettingsFile = SettingsFixture;

TEST_F(RemoteSettingsFile, DefaultsWrittenAndReadBackAndBadValuesIgnored)
{
    // Each number is just outside its range: a port ends at 65535, a countdown at 30, and a port
    // cannot be negative. The keys fall back one by one to 9000, 0 and 0, while the valid Enabled
    // is kept.
    writeIni("[Remote]\nEnabled=true\nPort=70000\nCountDown=31\nTriggerPort=-4\n");
    RemoteSettings read = RemoteSettings::load(*ConfigWriteSession::openForReading());
    EXPECT_TRUE(read.enabled);
    EXPECT_EQ(read.port, 9000);
    EXPECT_EQ(read.countDownSeconds, 0);
    EXPECT_EQ(read.triggerPort, 0);

    RemoteSettings s;
    s.enabled = true;
    s.port = 9123;
    s.listenAll = true;
    s.triggerPort = 7061;
    s.triggerTargets = QStringLiteral("127.0.0.1:7062;bad;10.0.0.2:7061");
    s.countDownSeconds = 5;
    // Comes before the session is opened, so that the values read back below stem from this write
    // and not from the bad settings above.
    useFreshIni();
    ConfigWriteSession session;
    // Writing only puts the values into the session. They have to be committed before a newly
    // opened reader can be expected to see them.
    s.write(session);
    ASSERT_TRUE(session.commit());
    read = RemoteSettings::load(*ConfigWriteSession::openForReading());
    EXPECT_TRUE(read.enabled && read.listenAll);
    EXPECT_EQ(read.port, 9123);
    EXPECT_EQ(read.triggerPort, 7061);
    EXPECT_EQ(read.countDownSeconds, 5);
    // The target text is stored as it was given, with its unusable entry. Sorting out happens in
    // targets, not when the settings are written or read.
    EXPECT_EQ(read.triggerTargets, s.triggerTargets);
    QStringList skipped;
    // Of the three entries, two have the form address:port; the middle one is left out and
    // reported by its own text.
    EXPECT_EQ(read.targets(&skipped).size(), 2u);
    EXPECT_EQ(skipped, QStringList{QStringLiteral("bad")});
    EXPECT_TRUE(read.allowFrom.isEmpty());
}

TEST_F(RemoteSettingsFile, TheAllowListIsReadAndLeftAsTheUserWroteIt)
{
    // The list contains a comma and a space, so it stands in quotes in the ini. The quotes are not
    // part of the value that is read.
    writeIni("[Remote]\nEnabled=true\nAllowFrom=\"192.168.1.20, 10.0.0.0/8\"\n");
    RemoteSettings read = RemoteSettings::load(*ConfigWriteSession::openForReading());
    EXPECT_EQ(read.allowFrom, QStringLiteral("192.168.1.20, 10.0.0.0/8"));
    // Changes an unrelated key and writes everything back, as a settings dialog would. The list
    // must come through such a write unchanged.
    read.port = 9100;
    ConfigWriteSession session;
    read.write(session);
    ASSERT_TRUE(session.commit());
    const RemoteSettings again = RemoteSettings::load(*ConfigWriteSession::openForReading());
    EXPECT_EQ(again.port, 9100);
    EXPECT_EQ(again.allowFrom, read.allowFrom);
}

TEST(RemoteAllowList, LoopbackAlwaysOthersOnlyWhenListed)
{
    const struct {
        const char* list;
        const char* sender;
        bool allowed;
    } cases[] = {
        {"", "127.0.0.1", true},
        {"", "127.5.6.7", true},
        {"", "::1", true},
        {"", "::ffff:127.0.0.1", true},
        {"", "10.0.0.2", false},
        {"", "::ffff:10.0.0.2", false},
        {"", "fe80::1", false},
        {"10.0.0.2", "10.0.0.2", true},
        {"10.0.0.2", "::ffff:10.0.0.2", true},
        {"10.0.0.2", "10.0.0.3", false},
        {"10.0.0.2", "127.0.0.1", true},
        {"192.168.1.0/24; 10.1.1.1", "192.168.1.77", true},
        {"192.168.1.0/24, 10.1.1.1", "192.168.2.77", false},
        {"192.168.1.0/24 10.1.1.1", "10.1.1.1", true},
        {"fe80::/64", "fe80::1", true},
        {"*", "203.0.113.9", true},
        {"not-an-address", "10.0.0.2", false},
        {"10.0.0.0/40", "10.0.0.2", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemoteAllowList(QString::fromLatin1(c.list)).allows(QHostAddress(QString::fromLatin1(c.sender))),
                  c.allowed)
            << "list \"" << c.list << "\", sender " << c.sender;
    QStringList skipped;
    RemoteAllowList(QStringLiteral("10.0.0.1; nonsense; 1.2.3.0/99"), &skipped);
    EXPECT_EQ(skipped, (QStringList{QStringLiteral("nonsense"), QStringLiteral("1.2.3.0/99")}));
}

namespace {

// Runs the event loop in slices of at most 10 ms, because the sockets deliver their datagrams and
// signals only from there. Gives up after 3 seconds. The condition is evaluated once more at the
// end, so it must bear being called again after it has been true.
bool waitFor(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(3000);
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

}  // namespace

// The port on loopback: requests are handed on with their sender, bad arguments are answered with
// an error, garbage is dropped and counted, triggers go to the targets.
TEST(RemotePortLoopback, RequestsAnswersAndTriggers)
{
    // Bound to port 0, so the system picks a free port and parallel test runs do not collide. The
    // client must be bound before it sends, as its port is compared and answered below.
    QUdpSocket client;
    ASSERT_TRUE(client.bind(QHostAddress(QHostAddress::LocalHost), 0));
    QUdpSocket triggerTarget;
    ASSERT_TRUE(triggerTarget.bind(QHostAddress(QHostAddress::LocalHost), 0));

    RemotePort port;
    RemoteSettings settings;
    settings.enabled = true;
    settings.port = 0;  // a free port
    // The target's port is known only after its bind, so the target text is put together at run
    // time.
    settings.triggerTargets = QStringLiteral("127.0.0.1:%1").arg(triggerTarget.localPort());
    QString error;
    ASSERT_TRUE(port.apply(settings, &error)) << error.toStdString();
    // The port reports the number that was really bound, not the 0 from the settings; the client
    // needs it to send anything.
    ASSERT_NE(port.oscPort(), 0);
    // For triggers a port of 0 means that none is opened, unlike the OSC port, where 0 asks for a
    // free one.
    EXPECT_EQ(port.triggerPort(), 0);

    std::vector<RemoteRequest> requests;
    // Collects what the port hands on. The list grows only while waitFor runs the event loop, so
    // nothing can be expected in it right after a datagram is sent.
    QObject::connect(&port, &RemotePort::sigRequest, [&](RemoteRequest r) { requests.push_back(r); });
    client.writeDatagram(osc(kOscStartAddress, [](lo_message m) { lo_message_add_string(m, "S1"); }),
                         QHostAddress::LocalHost, port.oscPort());
    ASSERT_TRUE(waitFor([&] { return !requests.empty(); }));
    EXPECT_EQ(requests[0].takeName, QStringLiteral("S1"));
    // The answer further down is addressed with this port, so a wrong value would lose it.
    EXPECT_EQ(requests[0].senderPort, client.localPort());

    // An answer goes back to the sender's port.
    port.answer(requests[0], oscErrorMessage(QStringLiteral("already recording")));
    ASSERT_TRUE(waitFor([&] { return client.hasPendingDatagrams(); }));
    EXPECT_EQ(decode(client.receiveDatagram().data()).values, (std::vector<QString>{"already recording"}));

    // Bad arguments: answered, not handed on.
    client.writeDatagram(osc(kOscStartAddress, [](lo_message m) { lo_message_add_int32(m, 99); }),
                         QHostAddress::LocalHost, port.oscPort());
    ASSERT_TRUE(waitFor([&] { return client.hasPendingDatagrams(); }));
    EXPECT_EQ(decode(client.receiveDatagram().data()).path, QLatin1String(kOscErrorAddress));
    // Garbage: dropped and counted.
    const quint64 dropped = port.droppedDatagramCount();
    client.writeDatagram(QByteArray("garbage"), QHostAddress::LocalHost, port.oscPort());
    // Garbage gets no answer to wait for, so the counter is the only sign that the datagram has
    // arrived. The earlier value is compared, not a fixed number.
    EXPECT_TRUE(waitFor([&] { return port.droppedDatagramCount() > dropped; }));
    // Still only the first request: neither the bad delay nor the garbage reached the signal.
    EXPECT_EQ(requests.size(), 1u);

    // Works although no trigger port is open: sending to the targets does not depend on receiving.
    port.sendTrigger(true, QStringLiteral("S1"));
    ASSERT_TRUE(waitFor([&] { return triggerTarget.hasPendingDatagrams(); }));
    RemoteRequest trigger;
    ASSERT_EQ(parseCaptureTrigger(triggerTarget.receiveDatagram().data(), &trigger, nullptr), RemoteParseResult::Ok);
    EXPECT_EQ(trigger.takeName, QStringLiteral("S1"));

    // Applied again with the same ports: the bound socket stays, the targets change.
    const quint16 bound = port.oscPort();
    settings.triggerTargets.clear();
    EXPECT_TRUE(port.apply(settings));
    EXPECT_EQ(port.oscPort(), bound);
    EXPECT_TRUE(port.triggerTargets().empty());

    // Switched off: nothing is bound.
    settings.enabled = false;
    EXPECT_TRUE(port.apply(settings));
    EXPECT_FALSE(port.isOpen());
}

TEST(RemotePortLoopback, TriggersAreReceivedOnTheirPortAndGarbageIsCounted)
{
    // A trigger port of 0 would mean off, so the test needs a real number. The probe lets the
    // system choose one and gives it back at the end of its block, before the port under test
    // binds it.
    quint16 free = 0;
    {
        QUdpSocket probe;
        ASSERT_TRUE(probe.bind(QHostAddress(QHostAddress::LocalHost), 0));
        free = probe.localPort();
    }
    RemotePort port;
    RemoteSettings settings;
    settings.enabled = true;
    settings.port = 0;
    settings.triggerPort = free;
    ASSERT_TRUE(port.apply(settings));
    ASSERT_EQ(port.triggerPort(), free);
    std::vector<RemoteRequest> requests;
    QObject::connect(&port, &RemotePort::sigRequest, [&](RemoteRequest r) { requests.push_back(r); });
    QUdpSocket sender;
    // The cut-off trigger goes first. The wait below ends with the valid one, and by then the bad
    // one has been read and counted.
    sender.writeDatagram(QByteArray("<CaptureStop"), QHostAddress::LocalHost, free);
    sender.writeDatagram(captureTriggerXml(false, QStringLiteral("T9"), 1), QHostAddress::LocalHost, free);
    ASSERT_TRUE(waitFor([&] { return !requests.empty(); }));
    EXPECT_EQ(requests[0].kind, RemoteRequest::Kind::Stop);
    EXPECT_EQ(requests[0].origin, RemoteRequest::Origin::Trigger);
    EXPECT_EQ(requests[0].takeName, QStringLiteral("T9"));
    EXPECT_EQ(port.droppedDatagramCount(), 1u);
}

TEST(RemotePortLoopback, APortTakenIsReported)
{
    // Keeps the port occupied until the end of the test; closed earlier, it would let the apply
    // below succeed.
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress(QHostAddress::LocalHost), 0));
    RemotePort port;
    RemoteSettings settings;
    settings.enabled = true;
    settings.port = holder.localPort();
    QString error;
    EXPECT_FALSE(port.apply(settings, &error));
    // The message has to name the port number, so the user can see which setting is in conflict.
    EXPECT_TRUE(error.contains(QString::number(holder.localPort()))) << error.toStdString();
}

// Whoever can reach the port with ListenAll: only listed senders are heard, and a sender gets a
// bounded number of answers a second whatever it asks.
TEST(RemotePortSenders, OnlyAllowedSendersAreHeardAndAnswersAreBoundedPerSender)
{
    RemotePort port;
    RemoteSettings settings;
    settings.enabled = true;
    settings.port = 0;
    settings.listenAll = true;
    ASSERT_TRUE(port.apply(settings));
    std::vector<RemoteRequest> requests;
    QObject::connect(&port, &RemotePort::sigRequest, [&](RemoteRequest r) { requests.push_back(r); });
    // Both datagrams are valid, so whatever is refused below is refused because of its sender.
    // They go straight to the handlers with invented sender addresses, which no real network has
    // to provide.
    const QByteArray status = osc(kOscStatusAddress);
    const QByteArray trigger = captureTriggerXml(true, QStringLiteral("T"), 1);
    // The list is still empty, so ListenAll alone lets no other computer in. The return value
    // tells whether the datagram was taken.
    EXPECT_FALSE(port.handleOscDatagram(status, QHostAddress(QStringLiteral("192.0.2.7")), 9001));
    EXPECT_FALSE(port.handleTriggerDatagram(trigger, QHostAddress(QStringLiteral("::ffff:192.0.2.7")), 9001));
    // A start with bad arguments from a stranger is not answered either.
    EXPECT_FALSE(port.handleOscDatagram(osc(kOscStartAddress, [](lo_message m) { lo_message_add_int32(m, 99); }),
                                        QHostAddress(QStringLiteral("192.0.2.7")), 9001));
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(port.droppedDatagramCount(), 3u);
    // With the same empty list, the same request from loopback is taken.
    EXPECT_TRUE(port.handleOscDatagram(status, QHostAddress(QHostAddress::LocalHost), 9001));

    settings.allowFrom = QStringLiteral("192.0.2.0/28");
    ASSERT_TRUE(port.apply(settings));
    EXPECT_TRUE(port.handleOscDatagram(status, QHostAddress(QStringLiteral("192.0.2.7")), 9001));
    EXPECT_TRUE(port.handleTriggerDatagram(trigger, QHostAddress(QStringLiteral("::ffff:192.0.2.7")), 9001));
    EXPECT_FALSE(port.handleOscDatagram(status, QHostAddress(QStringLiteral("192.0.2.99")), 9001));
    // One request from loopback and two from the listed address. The signal connection has
    // outlasted the second apply.
    EXPECT_EQ(requests.size(), 3u);

    // Answers: a burst, then a few a second, per sender address.
    qint64 nowMs = 1000;
    // The clock reads nowMs by reference, so the test moves time by adding to it and needs no real
    // waiting.
    port.setClock([&] { return nowMs; });
    QUdpSocket client;
    ASSERT_TRUE(client.bind(QHostAddress(QHostAddress::LocalHost), 0));
    RemoteRequest request = requests.front();
    // Points a request received earlier at a real socket, so that the answers can be counted on
    // arrival.
    request.sender = QHostAddress(QHostAddress::LocalHost);
    request.senderPort = client.localPort();
    const QByteArray answer = oscStatusMessage(false, QString(), QStringLiteral("00:00:00:00"));
    for (int i = 0; i < 50; ++i)
        port.answer(request, answer);
    // All 50 answers fall into the same instant, so just the burst goes out and the rest is
    // counted as unanswered. The subtraction is unsigned and needs a burst of at most 50.
    EXPECT_EQ(port.unansweredCount(), 50u - quint64(kRemoteAnswerBurst));
    int received = 0;
    // The condition empties the socket each time it is called and counts outside itself, so
    // repeated calls add up. Its result is not used, because the count is checked right after.
    waitFor([&] {
        while (client.hasPendingDatagrams()) {
            client.receiveDatagram();
            ++received;
        }
        return received >= int(kRemoteAnswerBurst);
    });
    EXPECT_EQ(received, int(kRemoteAnswerBurst));
    // The burst is used up, so after one second exactly the share of one second is available
    // again, and the other answers of the next 50 are held back.
    nowMs += 1000;  // a second later: that second's share
    const quint64 before = port.unansweredCount();
    for (int i = 0; i < 50; ++i)
        port.answer(request, answer);
    EXPECT_EQ(port.unansweredCount() - before, 50u - quint64(kRemoteAnswersPerSecond));
    // Another sender has its own share.
    RemoteRequest other = request;
    // The first sender has just spent its share, so an unchanged counter shows that the limit is
    // kept per address and not for the port as a whole.
    other.sender = QHostAddress(QStringLiteral("127.0.0.2"));
    const quint64 beforeOther = port.unansweredCount();
    port.answer(other, answer);
    EXPECT_EQ(port.unansweredCount(), beforeOther);
}

// ListenAll on a network of the test's own: a request from another computer's address is neither
// taken nor answered until AllowFrom lists it; one from this computer is.
TEST(RemotePortSenders, WithListenAllAnotherComputerIsNotAnsweredUntilListed)
{
    // Gives the test two addresses on a network of its own, one for each side. Where this cannot
    // be set up, the test is skipped and does not fail.
    PrivateVethPair pair("10.78.0.1/24", "10.78.0.2/24");
    if (!pair.ready())
        GTEST_SKIP() << "skipped: " << pair.why();
    RemotePort port;
    RemoteSettings settings;
    settings.enabled = true;
    settings.port = 0;
    settings.listenAll = true;
    ASSERT_TRUE(port.apply(settings));
    // Every request handed on is answered at once, so an answer at the client proves that the
    // request was taken.
    QObject::connect(&port, &RemotePort::sigRequest, [&](RemoteRequest r) {
        port.answer(r, oscStatusMessage(false, QString(), QStringLiteral("00:00:00:00")));
    });
    // Sends a status request whose source is the given address, which is why the socket is bound
    // to it first, and tells whether an answer came. A refusal shows only as silence, so that case
    // takes the full 3 seconds of waitFor.
    const auto asks = [&](const char* from) {
        QUdpSocket client;
        EXPECT_TRUE(client.bind(QHostAddress(QString::fromLatin1(from)), 0)) << from;
        client.writeDatagram(osc(kOscStatusAddress), QHostAddress(QStringLiteral("10.78.0.1")), port.oscPort());
        return waitFor([&] { return client.hasPendingDatagrams(); });
    };
    const quint64 dropped = port.droppedDatagramCount();
    EXPECT_FALSE(asks("10.78.0.2")) << "another computer's address was answered";
    // One more dropped datagram proves that the request arrived and was refused; silence alone
    // could also mean that it was lost on the way.
    EXPECT_EQ(port.droppedDatagramCount(), dropped + 1);
    EXPECT_TRUE(asks("127.0.0.1"));
    // The same address that was refused above gets through after a second apply with the list set,
    // without the port being created anew.
    settings.allowFrom = QStringLiteral("10.78.0.2");
    ASSERT_TRUE(port.apply(settings));
    EXPECT_TRUE(asks("10.78.0.2"));
}
