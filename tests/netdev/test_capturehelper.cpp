// Live capture on the loopback adapter with the simulated router running as its own process
// (kinovara-router-sim), captured directly and through the capture helper; the helper's messages
// read as untrusted input; a helper that cannot be started names the fix. The live tests are
// skipped when this process may not capture (they need root or CAP_NET_RAW, as CI has).
#include "devices/net/CaptureHelperProtocol.h"
#include "devices/net/CaptureHelperSource.h"
#include "devices/net/PcapSources.h"
#include "devices/net/RouterProtocol.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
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

TEST(RouterSimulatorProcess, IsCapturedThroughTheCaptureHelper)
{
    QString why;
    if (!mayCapture(why))
        GTEST_SKIP() << "skipped: capture on lo is not permitted here: " << why.toStdString();
    CaptureHelperSource capture(loopback(), QStringLiteral(KINO_CAPTURE_HELPER));
    capture.setAnswerTimeoutMs(15000);
    QString error;
    ASSERT_TRUE(capture.open(error)) << error.toStdString();
    expectSimulatorServes(capture);
    EXPECT_EQ(capture.refusedMessages(), 0);
    capture.close();
    EXPECT_FALSE(capture.isOpen());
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
    EXPECT_FALSE(encode(Type::Send, frame.data(), MaxSendFrame + 1, good));
}

TEST(CaptureHelperProtocol, SendsOnlyRouterCommandFrames)
{
    using capturehelper::isRouterCommandFrame;
    const std::vector<std::uint8_t> request = discoveryFrame();
    EXPECT_TRUE(isRouterCommandFrame(request.data(), request.size()));
    auto changed = [&](std::size_t index, std::uint8_t value) {
        std::vector<std::uint8_t> f = request;
        f[index] = value;
        return isRouterCommandFrame(f.data(), f.size());
    };
    EXPECT_FALSE(changed(12, 0x86)) << "not IPv4";
    EXPECT_FALSE(changed(14 + 9, 6)) << "TCP";
    EXPECT_FALSE(changed(14 + 20 + 3, static_cast<std::uint8_t>((CommandPort + 1) & 0xFF))) << "another port";
    EXPECT_FALSE(changed(14 + 6, 0x20)) << "a fragment";
    EXPECT_FALSE(changed(14 + 2, 0xFF)) << "IPv4 length beyond the frame";
    EXPECT_FALSE(isRouterCommandFrame(request.data(), 30)) << "cut";
    std::vector<std::uint8_t> jumbo(2000, 0);
    std::copy(request.begin(), request.end(), jumbo.begin());
    EXPECT_FALSE(isRouterCommandFrame(jumbo.data(), jumbo.size())) << "too long";
}

TEST(CaptureHelperSource, SkipsAndCountsDamagedMessagesAndDeliversTheRest)
{
    QTemporaryDir dir;
    const QString helper = fakeHelper(dir, {
        QStringLiteral("KC\\001\\000\\000\\000\\000\\000"),          // ready
        QStringLiteral("KC\\003\\000\\377\\377\\000\\000xx"),        // length beyond the datagram
        QStringLiteral("junk"),                                      // not a message
        QStringLiteral("KC\\004\\000\\002\\000\\000\\000zz"),        // a type the helper never sends
        QStringLiteral("KC\\003\\000\\004\\000\\000\\000abcd"),      // a frame of 4 bytes
    });
    CaptureHelperSource source(loopback(), helper);
    QString error;
    ASSERT_TRUE(source.open(error)) << error.toStdString();
    struct Bytes : FrameSink
    {
        std::vector<std::string> frames;
        void onFrame(const std::uint8_t* data, std::size_t length, double) override
        {
            frames.emplace_back(reinterpret_cast<const char*>(data), length);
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
    EXPECT_EQ(source.refusedMessages(), 3);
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
