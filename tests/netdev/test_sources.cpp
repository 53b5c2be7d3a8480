// The three packet sources give the same frames: the simulator's output read from a capture
// file, from the in-process source, and captured live on the loopback adapter (skipped without
// the capture privilege). Receive times aside, every decoded frame is byte-identical.
#include "NetRig.h"

#include "devices/net/PcapSources.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace {

constexpr int kTicks = 120;

SimConfig sourceConfig()
{
    SimConfig c = SimConfig::suitsFrom(2, 0x140300, true, SimMotion::Walk);
    c.lossProbability = 0.05;
    // The fixed seed makes the random losses repeat, so separate simulators built from this
    // configuration drop the same frames and their outputs can be compared.
    c.seed = 99;
    return c;
}

// Decodes frames (no router directory: the comparison is about the bytes) and keeps the sensor
// frames with their receive time zeroed.
struct Decoded : FrameSink
{
    // The decoder and its output are kept for the whole run, so one Decoded object must be used
    // for a single stream only.
    w9msghandle decoder;
    w9msghandle::Output out;
    std::vector<SensorFrame> frames;
    void onFrame(const std::uint8_t* data, std::size_t length, double) override
    {
        // Router replies and status frames also pass through here; they are left out because the
        // comparison covers sensor records alone.
        if (decoder.decodeFrame(data, length, 0, 0.0, out) != w9msghandle::SensorRecords)
            return;
        // Taken by value, so that clearing the receive time changes the copy and not the decoder's
        // output.
        for (SensorFrame f : out.frames) {
            f.setReceiveTimeMs(0.0);
            frames.push_back(f);
        }
    }
};

bool sameFrames(const std::vector<SensorFrame>& a, const std::vector<SensorFrame>& b, std::string& why)
{
    // Sizes are compared first, which keeps the index below valid for both lists and reports lost
    // frames as a count rather than as a misleading first difference.
    if (a.size() != b.size()) {
        why = "count " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Compares the whole record, receive time included, so both lists must have had that time
        // cleared beforehand.
        if (std::memcmp(a[i].data(), b[i].data(), SensorFrame::Size) != 0) {
            why = "frame " + std::to_string(i);
            return false;
        }
    }
    return true;
}

std::vector<SensorFrame> viaInProcess()
{
    SimulatedSource source(sourceConfig(), false);
    QString error;
    EXPECT_TRUE(source.open(error));
    Decoded d;
    for (int i = 0; i < kTicks; ++i) {
        source.tick();
        // Read after each tick, so frames are taken in the order in which the simulator made them.
        source.readAvailable(d, 1000);
    }
    return d.frames;
}

std::vector<SensorFrame> viaCaptureFile(const QString& path)
{
    {
        QString error;
        EXPECT_TRUE(writeSimulatedCapture(path, sourceConfig(), kTicks, error)) << error.toStdString();
    }
    PcapFileSource file(path, false);
    QString error;
    EXPECT_TRUE(file.open(error)) << error.toStdString();
    Decoded d;
    // The body is empty because reading itself fills d. The end of the file is a negative result;
    // 0 only means that nothing was delivered this time, so it must not end the loop.
    while (file.readAvailable(d, 100) >= 0) {
    }
    return d.frames;
}

}  // namespace

TEST(PacketSources, CaptureFileAndInProcessGiveIdenticalFrames)
{
    QTemporaryDir dir;
    const std::vector<SensorFrame> inProcess = viaInProcess();
    const std::vector<SensorFrame> file = viaCaptureFile(dir.filePath(QStringLiteral("sim.pcap")));
    // Guards against two equal but nearly empty lists. Without loss there would be 120 * 2 * 47 =
    // 11280 frames, and 5 % loss leaves about 10700, well above the 9600 asked for.
    ASSERT_GT(inProcess.size(), static_cast<std::size_t>(kTicks * 2 * 40));
    std::string why;
    EXPECT_TRUE(sameFrames(inProcess, file, why)) << why;
}

TEST(PacketSources, LiveCaptureOnLoopbackGivesIdenticalFrames)
{
    NetAdapterInfo lo;
    lo.name = QStringLiteral("lo");
    PcapLiveSource capture(lo);
    // A second handle on the same adapter does the sending, so the frames travel through the
    // kernel before the first handle captures them.
    PcapLiveSource wire(lo, routerproto::CommandPort);
    QString error;
    // The second open is tried only if the first succeeded, so error holds the reason of the one
    // that failed.
    if (!capture.open(error) || !wire.open(error))
        GTEST_SKIP() << "live capture on lo is not possible here (needs CAP_NET_RAW): " << error.toStdString();

    Decoded d;
    RouterSimulator sim(sourceConfig());
    int sent = 0;
    sim.setTransmit([&](const std::uint8_t* f, std::size_t n) {
        QString sendError;
        // Counts successful sends only. The check on sent below then tells a dead wire apart from
        // a capture that lost frames.
        if (wire.send(f, n, sendError))
            ++sent;
    });
    for (int i = 0; i < kTicks; ++i) {
        sim.tick(i * 10.0);
        capture.readAvailable(d, 1000);  // drain as we go so the capture buffer never overflows
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    const std::vector<SensorFrame> expected = viaInProcess();
    // Captured frames arrive with a delay, so the last ones may still be on their way after the
    // final tick. If the deadline passes first, the comparison reports the two counts.
    while (d.frames.size() < expected.size() && std::chrono::steady_clock::now() < until) {
        // Waits at most 50 ms at a time, so the deadline is looked at again even when no frame
        // arrives.
        pollfd fd{capture.waitHandle(), POLLIN, 0};
        ::poll(&fd, 1, 50);
        capture.readAvailable(d, 1000);
    }
    ASSERT_GT(sent, 0);
    std::string why;
    EXPECT_TRUE(sameFrames(expected, d.frames, why)) << why;
}

// The frames of one simulator step (two gloved suits: several frames each) wake the reader once,
// after the last of them; a reply to the host outside a step wakes it at once.
TEST(PacketSources, InProcessStepWakesTheReaderOnce)
{
    SimulatedSource source(sourceConfig(), false);
    QString error;
    ASSERT_TRUE(source.open(error));
    // Takes the number of wake-ups since the last read and starts the count over, which is why
    // each step can expect exactly 1. A failed or short read counts as 0.
    auto wakeUps = [&] {
        std::uint64_t counter = 0;
        return ::read(source.waitHandle(), &counter, sizeof counter) == sizeof counter ? counter : 0u;
    };
    struct Count : FrameSink
    {
        int frames = 0;
        void onFrame(const std::uint8_t*, std::size_t, double) override { ++frames; }
    } sink;
    for (int step = 0; step < 3; ++step) {
        source.tick();
        EXPECT_EQ(wakeUps(), 1u) << "step " << step;
        // Reads until nothing is left, because a single wake-up stands for all the frames of the
        // step.
        while (source.readAvailable(sink, 1000) > 0) {
        }
    }
    // 3 steps of 2 suits with 2 frames each would be 12; more than that proves the single wake-up
    // covered several frames.
    EXPECT_GT(sink.frames, 3 * 4);  // more than one frame per step and suit

    std::vector<std::uint8_t> payload, frame;
    routerproto::buildDiscoveryRequest(payload);
    routerproto::Endpoints ends;
    ends.srcPort = routerproto::DataPort;
    ends.dstMac = routerproto::BroadcastMac;
    ends.dstIp = routerproto::BroadcastIp;
    ends.dstPort = routerproto::CommandPort;
    routerproto::buildUdpFrame(ends, payload.data(), payload.size(), frame);
    ASSERT_TRUE(source.send(frame.data(), frame.size(), error));
    // At least one rather than exactly one, as both simulated routers may answer the broadcast. No
    // tick runs between the request and this check.
    EXPECT_GE(wakeUps(), 1u);
    const int before = sink.frames;
    source.readAvailable(sink, 1000);
    EXPECT_GT(sink.frames, before);
}

TEST(PacketSources, CaptureFilesThatAreMissingOrNotCapturesAreRefused)
{
    QTemporaryDir dir;
    PcapFileSource missing(dir.filePath(QStringLiteral("none.pcap")), false);
    QString error;
    EXPECT_FALSE(missing.open(error));
    EXPECT_TRUE(error.contains(QStringLiteral("none.pcap")));
    QFile junk(dir.filePath(QStringLiteral("junk.pcap")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is not a capture file at all, only text");
    junk.close();
    PcapFileSource notPcap(junk.fileName(), false);
    EXPECT_FALSE(notPcap.open(error));
    uint8_t frame[60] = {};
    // Sending on a capture file must report failure instead of dropping the frame silently.
    EXPECT_FALSE(notPcap.send(frame, sizeof frame, error));
}

TEST(PacketSources, PacedCaptureFileFollowsItsTimeStamps)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("paced.pcap"));
    {
        // The inner block destroys the writer, and so completes the file, before it is opened for
        // reading.
        PcapFileWriter writer;
        QString error;
        ASSERT_TRUE(writer.open(path, error));
        const std::uint8_t frame[60] = {};
        for (int i = 0; i < 5; ++i)
            writer.write(frame, sizeof frame, 5000.0 + i * 10.0);
    }
    double now = 100.0;
    // The clock is read through a reference, so changing now moves the source's time. The first
    // stamp is matched to the time of reading, which makes the frames due at 100, 110, 120, 130
    // and 140.
    PcapFileSource file(path, true, [&now] { return now; });
    QString error;
    ASSERT_TRUE(file.open(error));
    Decoded d;
    EXPECT_EQ(file.readAvailable(d, 100), 1);  // the first at once
    // 0 says that nothing is due yet, as opposed to -1 at the end of the file.
    EXPECT_EQ(file.readAvailable(d, 100), 0);
    EXPECT_NEAR(file.msUntilNextFrame(), 10.0, 1e-6);
    // The clock reads 125, so the frames due at 110 and 120 come together and the one at 130
    // waits.
    now += 25.0;
    EXPECT_EQ(file.readAvailable(d, 100), 2);
    now += 100.0;
    EXPECT_EQ(file.readAvailable(d, 100), 2);
    EXPECT_EQ(file.readAvailable(d, 100), -1);
}

TEST(PacketSources, LiveAdapterFailureNamesTheFix)
{
    // The hint is chosen from the error text alone, so it can be checked without a real adapter: a
    // refused permission leads to the group command, an inactive interface to the command that
    // brings it up under its own name.
    EXPECT_TRUE(PcapLiveSource::fixHint(QStringLiteral("eth0"), QStringLiteral("permission denied: socket"))
                    .contains(QStringLiteral("sudo usermod -aG kinovara $USER")));
    EXPECT_TRUE(PcapLiveSource::fixHint(QStringLiteral("eth0"), QStringLiteral("interface not up"))
                    .contains(QStringLiteral("ip link set eth0 up")));
    NetAdapterInfo none;
    none.name = QStringLiteral("kino-no-such-adapter0");
    PcapLiveSource source(none);
    QString error;
    EXPECT_FALSE(source.open(error));
    EXPECT_TRUE(error.contains(QStringLiteral("kino-no-such-adapter0")));
    EXPECT_FALSE(source.isOpen());
}
