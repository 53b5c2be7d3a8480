// Live capture with the simulated router running as its own process (kinovara-router-sim):
// directly on the loopback adapter, and through the capture helper on a pair of virtual Ethernet
// devices in a network namespace of the test's own, where what the helper puts on the wire is
// watched from the other end; the helper refuses devices that are not Ethernet at once, whatever
// its environment says; its messages read as untrusted input; a helper that cannot be started
// names the fix. The live tests are skipped when this process may not capture (they need root or
// CAP_NET_RAW, as CI has) or may not make a network namespace (root).
#include "devices/net/CaptureHelperProtocol.h"
#include "devices/net/CaptureHelperSender.h"
#include "devices/net/CaptureHelperSource.h"
#include "devices/net/PcapSources.h"
#include "devices/net/RouterProtocol.h"

#include "PrivateNetwork.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pcap/pcap.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>

using namespace routerproto;

namespace {

// The kinds of the router frames a source delivered.
struct KindSink : FrameSink
{
    std::multiset<int> kinds;
    void onFrame(const std::uint8_t* data, std::size_t length, double) override
    {
        Endpoints ends;
        const std::uint8_t* payload = nullptr;
        std::size_t payloadLength = 0;
        Header header;
        const std::uint8_t* body = nullptr;
        if (parseUdpFrame(data, length, ends, payload, payloadLength) == FrameError::None &&
            parseHeader(payload, payloadLength, header, body) == PayloadError::None)
            kinds.insert(header.kind);
    }
    int count(int kind) const { return static_cast<int>(kinds.count(kind)); }
};

// Generous for a loaded machine running sanitized builds (a simulator starting there may take
// seconds); the waits end as soon as what they wait for has come.
constexpr auto kPatience = std::chrono::seconds(15);

// Reads the source until `done` holds or `patience` has passed.
template <typename Done>
bool readUntil(PacketSource& source, KindSink& sink, Done done,
               std::chrono::steady_clock::duration patience = kPatience)
{
    const auto until = std::chrono::steady_clock::now() + patience;
    while (!done() && std::chrono::steady_clock::now() < until) {
        pollfd fd{source.waitHandle(), POLLIN, 0};
        ::poll(&fd, 1, 50);
        source.readAvailable(sink, 1000);
    }
    return done();
}

std::vector<std::uint8_t> discoveryFrame()
{
    std::vector<std::uint8_t> payload, frame;
    buildDiscoveryRequest(payload);
    Endpoints ends;
    ends.srcPort = DataPort;
    ends.dstMac = BroadcastMac;
    ends.dstIp = BroadcastIp;
    ends.dstPort = CommandPort;
    buildUdpFrame(ends, payload.data(), payload.size(), frame);
    return frame;
}

NetAdapterInfo loopback()
{
    NetAdapterInfo lo;
    lo.name = QStringLiteral("lo");
    return lo;
}

// The router simulator on lo, captured by `source`: it announces itself, answers a discovery
// request, goes on sending, and stops on SIGTERM within 5 s (a hang would never end).
void expectSimulatorServes(PacketSource& source)
{
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(QStringLiteral(KINO_ROUTER_SIM), {QStringLiteral("--interface"), QStringLiteral("lo"),
                                                QStringLiteral("--suits"), QStringLiteral("1")});
    ASSERT_TRUE(sim.waitForStarted(15000)) << sim.errorString().toStdString();
    KindSink sink;
    EXPECT_TRUE(readUntil(source, sink, [&] { return sink.count(KindAnnounce) > 0; }))
        << "no announce; frames seen: " << sink.kinds.size();
    const std::vector<std::uint8_t> request = discoveryFrame();
    QString error;
    // Repeated until answered: the simulator may not have opened its capture yet.
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (sink.count(KindDiscoveryReply) == 0 && std::chrono::steady_clock::now() < until) {
        ASSERT_TRUE(source.send(request.data(), request.size(), error)) << error.toStdString();
        readUntil(source, sink, [&] { return sink.count(KindDiscoveryReply) > 0; }, std::chrono::milliseconds(500));
    }
    EXPECT_GT(sink.count(KindDiscoveryReply), 0) << "discovery not answered; frames seen: " << sink.kinds.size();
    const int before = sink.count(KindSensorMulti) + sink.count(KindSensorSingle);
    EXPECT_TRUE(readUntil(source, sink, [&] {
        return sink.count(KindSensorMulti) + sink.count(KindSensorSingle) > before + 10;
    })) << "no records after the answer; records seen: " << before;
    const auto stopAsked = std::chrono::steady_clock::now();
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(15000)) << "the simulator ignored SIGTERM";
    EXPECT_LT(std::chrono::steady_clock::now() - stopAsked, std::chrono::seconds(5));
    EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sim.exitCode(), 0);
}

bool mayCapture(QString& why)
{
    PcapLiveSource probe(loopback());
    const bool ok = probe.open(why);
    probe.close();
    return ok;
}

// A stand-in helper: a shell script writing the given datagrams (printf formats) to its socket,
// then waiting for the program to close its end.
QString fakeHelper(const QTemporaryDir& dir, const QStringList& printfFormats)
{
    const QString path = dir.filePath(QStringLiteral("fake-helper"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray text = "#!/bin/sh\n";
    for (const QString& format : printfFormats)
        text += "printf '" + format.toLatin1() + "' >&0\n";
    text += "cat <&0 >/dev/null\n";
    f.write(text);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

NetAdapterInfo adapterNamed(const char* name)
{
    NetAdapterInfo info;
    info.name = QString::fromLatin1(name);
    return info;
}

// Everything UDP that reaches veth1, as the frames were on the wire.
class WireWatcher
{
public:
    bool open(std::string& why)
    {
        char errbuf[PCAP_ERRBUF_SIZE] = {};
        m_handle = pcap_open_live("veth1", 2048, 0, 10, errbuf);
        if (!m_handle) {
            why = errbuf;
            return false;
        }
        bpf_program program{};
        if (pcap_compile(m_handle, &program, "udp dst port 7402", 1, PCAP_NETMASK_UNKNOWN) != 0 ||
            pcap_setfilter(m_handle, &program) != 0) {
            why = pcap_geterr(m_handle);
            return false;
        }
        pcap_freecode(&program);
        pcap_setnonblock(m_handle, 1, errbuf);
        return true;
    }
    ~WireWatcher()
    {
        if (m_handle)
            pcap_close(m_handle);
    }
    // The frames seen within `patience` (until the wire has been quiet for 300 ms).
    std::vector<std::vector<std::uint8_t>> drain(std::chrono::milliseconds patience = std::chrono::milliseconds(1500))
    {
        std::vector<std::vector<std::uint8_t>> frames;
        const auto until = std::chrono::steady_clock::now() + patience;
        auto quietSince = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < until &&
               std::chrono::steady_clock::now() - quietSince < std::chrono::milliseconds(300)) {
            pcap_pkthdr* header = nullptr;
            const u_char* data = nullptr;
            if (pcap_next_ex(m_handle, &header, &data) == 1) {
                frames.emplace_back(data, data + header->caplen);
                quietSince = std::chrono::steady_clock::now();
            } else {
                ::usleep(2000);
            }
        }
        return frames;
    }

private:
    pcap_t* m_handle = nullptr;
};

// A frame for `ip` on the command port as a hostile caller would hand it: a foreign Ethernet and
// IPv4 source, a loose-source-route option, a reserved flag, a wrong checksum and bytes after it.
std::vector<std::uint8_t> forgedFrame(std::uint32_t ip, const std::vector<std::uint8_t>& payload)
{
    Endpoints ends;
    ends.srcMac = {0x02, 0xBA, 0xD0, 0xBA, 0xD0, 0x01};
    ends.srcIp = 0x08080808u;
    ends.srcPort = 53;
    ends.dstMac = BroadcastMac;
    ends.dstIp = ip;
    ends.dstPort = CommandPort;
    std::vector<std::uint8_t> frame;
    buildUdpFrame(ends, payload.data(), payload.size(), frame);
    const std::uint8_t looseSourceRoute[8] = {0x83, 7, 4, 10, 77, 0, 9, 0};
    frame.insert(frame.begin() + 14 + 20, looseSourceRoute, looseSourceRoute + 8);
    frame[14] = 0x47;  // 28 bytes of header
    const std::size_t ipLength = 28 + 8 + payload.size();
    frame[14 + 2] = static_cast<std::uint8_t>(ipLength >> 8);
    frame[14 + 3] = static_cast<std::uint8_t>(ipLength & 0xFF);
    frame[14 + 6] |= 0x80;  // the reserved flag
    frame[14 + 10] ^= 0xFF; // a wrong checksum
    frame.insert(frame.end(), 300, 0xEE);
    return frame;
}

}  // namespace

TEST(RouterSimulatorProcess, AnswersDiscoveryOnLoopbackAndStopsOnSigterm)
{
    QString why;
    if (!mayCapture(why))
        GTEST_SKIP() << "skipped: capture on lo is not permitted here: " << why.toStdString();
    PcapLiveSource capture(loopback());
    QString error;
    ASSERT_TRUE(capture.open(error)) << error.toStdString();
    expectSimulatorServes(capture);
}

TEST(CaptureHelperProtocol, RefusesWhatDoesNotCheckOut)
{
    using namespace capturehelper;
    std::vector<std::uint8_t> frame(60, 0xAB), good;
    ASSERT_TRUE(encode(Type::Frame, frame.data(), frame.size(), good));
    Message m;
    ASSERT_EQ(decode(good.data(), good.size(), m), DecodeError::None);
    EXPECT_EQ(m.type, Type::Frame);
    EXPECT_EQ(m.length, frame.size());
    EXPECT_EQ(std::memcmp(m.payload, frame.data(), frame.size()), 0);

    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        DecodeError expected;
    };
    auto with = [&](std::size_t index, std::uint8_t value) {
        std::vector<std::uint8_t> b = good;
        b[index] = value;
        return b;
    };
    std::vector<std::uint8_t> truncated(good.begin(), good.end() - 1);
    std::vector<std::uint8_t> longer = good;
    longer.push_back(0);
    std::vector<std::uint8_t> huge(MaxMessage + 1, 0);
    std::vector<std::uint8_t> readyWithPayload;
    encode(Type::Failed, frame.data(), 4, readyWithPayload);
    readyWithPayload[2] = static_cast<std::uint8_t>(Type::Ready);
    const std::vector<Case> cases = {
        {"empty", {}, DecodeError::Short},
        {"header cut", {'K', 'C', 3}, DecodeError::Short},
        {"magic", with(0, 'X'), DecodeError::BadMagic},
        {"reserved byte", with(3, 1), DecodeError::BadMagic},
        {"type 0", with(2, 0), DecodeError::UnknownType},
        {"type 9", with(2, 9), DecodeError::UnknownType},
        {"length high byte", with(7, 1), DecodeError::BadLength},
        {"datagram shorter than its length", truncated, DecodeError::BadLength},
        {"datagram longer than its length", longer, DecodeError::BadLength},
        {"longer than any message", huge, DecodeError::TooLong},
        {"ready with a payload", readyWithPayload, DecodeError::BadLength},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode(c.bytes.data(), c.bytes.size(), m), c.expected) << c.what;
    std::vector<std::uint8_t> tooLong(maxPayload(Type::Send) + 1, 0);
    EXPECT_FALSE(encode(Type::Send, tooLong.data(), tooLong.size(), good));
}

TEST(CaptureHelperSource, SkipsAndCountsDamagedMessagesAndDeliversTheRest)
{
    QTemporaryDir dir;
    const QString helper = fakeHelper(dir, {
        QStringLiteral("KC\\001\\000\\000\\000\\000\\000"),          // ready
        QStringLiteral("KC\\003\\000\\377\\377\\000\\000xx"),        // length beyond the datagram
        QStringLiteral("junk"),                                      // not a message
        QStringLiteral("KC\\004\\000\\002\\000\\000\\000zz"),        // a type the helper never sends
        QStringLiteral("KC\\003\\000\\004\\000\\000\\000abcd"),      // a frame without its capture instant
        // a frame of 4 bytes captured at 2 s 3 ns after the epoch
        QStringLiteral("KC\\003\\000\\020\\000\\000\\000\\002\\000\\000\\000\\000\\000\\000\\000"
                       "\\003\\000\\000\\000abcd"),
    });
    CaptureHelperSource source(loopback(), helper);
    QString error;
    ASSERT_TRUE(source.open(error)) << error.toStdString();
    struct Bytes : FrameSink
    {
        std::vector<std::string> frames;
        std::vector<std::int64_t> instants;
        void onFrame(const std::uint8_t* data, std::size_t length, double) override
        {
            frames.emplace_back(reinterpret_cast<const char*>(data), length);
            instants.push_back(captureTimeNs);
        }
    } sink;
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (sink.frames.empty() && std::chrono::steady_clock::now() < until) {
        pollfd fd{source.waitHandle(), POLLIN, 0};
        ::poll(&fd, 1, 50);
        source.readAvailable(sink, 10);
    }
    ASSERT_EQ(sink.frames.size(), 1u);
    EXPECT_EQ(sink.frames[0], "abcd");
    EXPECT_EQ(sink.instants[0], 2000000003);
    EXPECT_EQ(source.refusedMessages(), 4);
    source.close();
}

TEST(CaptureHelperSource, AHelperThatFailsOrCannotStartNamesTheFix)
{
    QTemporaryDir dir;
    struct Case
    {
        const char* what;
        QStringList datagrams;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"garbage first", {QStringLiteral("hello")}, "not valid"},
        {"ends at once", {}, "ended without answering"},
        {"refused", {QStringLiteral("KC\\002\\000\\021\\000\\000\\000permission denied")}, "setcap cap_net_raw+ep"},
    };
    for (const Case& c : cases) {
        CaptureHelperSource source(loopback(), fakeHelper(dir, c.datagrams));
        if (c.datagrams.isEmpty()) {
            QFile script(dir.filePath(QStringLiteral("fake-helper")));
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\nexit 1\n");
        }
        QString error;
        EXPECT_FALSE(source.open(error)) << c.what;
        EXPECT_TRUE(error.contains(QLatin1String(c.expected))) << c.what << ": " << error.toStdString();
        EXPECT_FALSE(source.isOpen());
    }
    const QString notRunnable = dir.filePath(QStringLiteral("not-runnable"));
    QFile plain(notRunnable);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    CaptureHelperSource refused(loopback(), notRunnable);
    QString error;
    EXPECT_FALSE(refused.open(error));
    EXPECT_TRUE(error.contains(QLatin1String("sudo usermod -aG kinovara $USER"))) << error.toStdString();
    CaptureHelperSource missing(loopback(), dir.filePath(QStringLiteral("none")));
    EXPECT_FALSE(missing.open(error));
    EXPECT_TRUE(error.contains(QLatin1String("missing"))) << error.toStdString();
}

// The helper started with an adapter name that is not an Ethernet device answers at once that it
// will not open it, and runs nothing the caller's environment names.
TEST(CaptureHelperProcess, RefusesDevicesThatAreNotEthernetAtOnce)
{
    QTemporaryDir dir;
    const QByteArray witness = dir.filePath(QStringLiteral("pwned")).toLocal8Bit();
    const QByteArray hostile = "unixexec:path=/bin/touch,argv1=" + witness;
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const bool hadSaved = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", hostile);
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", hostile);
    for (const char* name : {"dbus-session", "dbus-system", "nflog", "bluetooth0", "lo", "any", "nonexistent0"}) {
        CaptureHelperSource source(adapterNamed(name), QStringLiteral(KINO_CAPTURE_HELPER));
        QString error;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(source.open(error)) << name;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3)) << name;
        EXPECT_TRUE(error.contains(QLatin1String("not an Ethernet adapter")) ||
                    error.contains(QLatin1String("no such network device")))
            << name << ": " << error.toStdString();
    }
    if (hadSaved)
        qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
    else
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    EXPECT_FALSE(QFile::exists(QString::fromLocal8Bit(witness))) << "the helper ran the caller's command";
}

// Through the helper on veth0: the simulated router on veth1 is heard and served, and what reaches
// the wire from the helper is only what it built itself: from veth0's addresses, without options,
// to a router heard or the one discovery broadcast, at a bounded rate.
TEST(CaptureHelperProcess, ServesTheRoutersAndPutsOnlyItsOwnFramesOnTheWire)
{
    QString why;
    if (!mayCapture(why))
        GTEST_SKIP() << "skipped: capture is not permitted here: " << why.toStdString();
    PrivateVethPair pair("10.77.0.1/24", "10.77.0.2/24");
    if (!pair.ready())
        GTEST_SKIP() << "skipped: " << pair.why();
    WireWatcher wire;
    std::string watchError;
    ASSERT_TRUE(wire.open(watchError)) << watchError;

    struct Sink : KindSink
    {
        std::vector<std::int64_t> instants;
        std::set<std::uint32_t> sources;
        void onFrame(const std::uint8_t* data, std::size_t length, double timeMs) override
        {
            KindSink::onFrame(data, length, timeMs);
            instants.push_back(captureTimeNs);
            Endpoints ends;
            const std::uint8_t* payload = nullptr;
            std::size_t payloadLength = 0;
            if (parseUdpFrame(data, length, ends, payload, payloadLength) == FrameError::None)
                sources.insert(ends.srcIp);
        }
    };
    CaptureHelperSource capture(adapterNamed("veth0"), QStringLiteral(KINO_CAPTURE_HELPER));
    capture.setAnswerTimeoutMs(15000);
    QString error;
    ASSERT_TRUE(capture.open(error)) << error.toStdString();

    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(QStringLiteral(KINO_ROUTER_SIM), {QStringLiteral("--interface"), QStringLiteral("veth1"),
                                                QStringLiteral("--suits"), QStringLiteral("1")});
    ASSERT_TRUE(sim.waitForStarted(15000)) << sim.errorString().toStdString();
    Sink sink;
    ASSERT_TRUE(readUntil(capture, sink, [&] { return sink.count(KindAnnounce) > 0; }));
    const std::uint32_t router = *sink.sources.begin();
    // The kernel's capture instant comes with every frame, on the system clock.
    const std::int64_t nowNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::system_clock::now().time_since_epoch()).count();
    ASSERT_FALSE(sink.instants.empty());
    EXPECT_LT(std::llabs(sink.instants.back() - nowNs), 60ll * 1000000000ll);

    const std::vector<std::uint8_t> request = discoveryFrame();
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (sink.count(KindDiscoveryReply) == 0 && std::chrono::steady_clock::now() < until) {
        ASSERT_TRUE(capture.send(request.data(), request.size(), error)) << error.toStdString();
        readUntil(capture, sink, [&] { return sink.count(KindDiscoveryReply) > 0; }, std::chrono::milliseconds(500));
    }
    EXPECT_GT(sink.count(KindDiscoveryReply), 0) << "discovery through the helper not answered";
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(15000));
    wire.drain();

    // Hostile frames: to the router heard (sent, rebuilt), to an address of the subnet never heard,
    // to the broadcast address with a command (neither sent).
    const std::vector<std::uint8_t> command(40, 0x42);
    for (const std::uint32_t to : {router, 0x0A4D0063u, BroadcastIp, 0x0A4D00FFu}) {
        const std::vector<std::uint8_t> forged = forgedFrame(to, command);
        ASSERT_TRUE(capture.send(forged.data(), forged.size(), error)) << error.toStdString();
    }
    const std::vector<std::vector<std::uint8_t>> seen = wire.drain();
    ASSERT_EQ(seen.size(), 1u) << "only the datagram to the router heard goes out";
    const std::vector<std::uint8_t>& out = seen.front();
    ASSERT_EQ(out.size(), 14u + 20u + 8u + command.size()) << "nothing after the datagram";
    Endpoints ends;
    const std::uint8_t* payload = nullptr;
    std::size_t payloadLength = 0;
    ASSERT_EQ(parseUdpFrame(out.data(), out.size(), ends, payload, payloadLength), FrameError::None);
    const std::array<std::uint8_t, 6> veth0Mac = capturehelper::readAdapterAddresses("veth0").mac;
    EXPECT_NE(veth0Mac, (std::array<std::uint8_t, 6>{}));
    EXPECT_EQ(ends.srcMac, veth0Mac) << "the adapter's own MAC";
    EXPECT_EQ(ends.srcIp, 0x0A4D0001u) << "the adapter's own address";
    EXPECT_EQ(ends.dstIp, router);
    EXPECT_EQ(ends.srcPort, DataPort);
    EXPECT_EQ(out[14], 0x45) << "no options";
    EXPECT_EQ(out[14 + 6], 0x40) << "don't fragment, no reserved flag";
    EXPECT_EQ(capturehelper::internetChecksum(out.data() + 14, 20), 0);
    EXPECT_EQ(std::memcmp(payload, command.data(), command.size()), 0);

    // 10,000 sends at once: the burst and the rate's share of the time they took, no more.
    const auto floodStart = std::chrono::steady_clock::now();
    const std::vector<std::uint8_t> toRouter = forgedFrame(router, command);
    int accepted = 0;
    for (int i = 0; i < 10000; ++i)
        accepted += capture.send(toRouter.data(), toRouter.size(), error) ? 1 : 0;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - floodStart).count();
    const std::size_t flooded = wire.drain(std::chrono::seconds(3)).size();
    EXPECT_GT(flooded, 0u);
    EXPECT_LE(flooded, static_cast<std::size_t>(capturehelper::SendBurst + capturehelper::SendsPerSecond * (seconds + 3.5)))
        << accepted << " handed over in " << seconds << " s";
    capture.close();
}
