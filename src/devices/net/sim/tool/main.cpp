// kinovara-router-sim: simulated suit routers. Writes a capture file the program can replay
// (--write), or speaks the router protocol on a network adapter (--interface; needs CAP_NET_RAW),
// answering discovery, obeying commands and printing every command it receives.

#include "devices/net/PcapSources.h"
#include "devices/net/sim/RouterSimulator.h"
#include "platform/PerformanceCounter.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

namespace {

// Written by the signal handler and read by the loop of speakOnInterface. It is atomic because the
// handler can interrupt that loop at any instruction.
std::atomic<bool> g_stop{false};

// Stores a flag and nothing more, as printing or closing the adapter is not allowed inside a
// signal handler. The loop sees the flag at the start of its next tick, then leaves and closes the
// adapter on the normal path.
void onSignal(int)
{
    g_stop.store(true);
}

// Hands frames read from the adapter on to the simulator with their receive time. It keeps a
// reference, so the simulator must outlive it.
class ToSimulator : public FrameSink
{
public:
    explicit ToSimulator(RouterSimulator& sim) : m_sim(sim) {}
    void onFrame(const std::uint8_t* data, std::size_t length, double timeMs) override
    {
        m_sim.handleHostFrame(data, length, timeMs);
    }

private:
    RouterSimulator& m_sim;
};

// Prints the log entries from index `printed` on and moves `printed` up to the log's size, so each
// call shows what came since the last one. The caller keeps the count between calls and starts it
// at 0. This relies on the log growing at its end.
void printNewCommands(const RouterSimulator& sim, std::size_t& printed)
{
    const auto log = sim.commandLog();
    for (; printed < log.size(); ++printed) {
        const SimCommandRecord& c = log[printed];
        // The suit number is padded to eight hexadecimal digits: 0x140300 prints as 00140300.
        std::printf("command suit %08x target %u: %s\n", c.suitNumber, c.target, c.text.toUtf8().constData());
    }
    // Output to a pipe or file is buffered in blocks, so without the flush a reader would see
    // commands late.
    std::fflush(stdout);
}

// The match is exact and case-sensitive: "walk" is accepted, "Walk" is not. The Walk returned with
// ok false is a filler, so the caller must look at ok first.
SimMotion parseMotion(const QString& text, bool& ok)
{
    ok = true;
    if (text == QLatin1String("walk"))
        return SimMotion::Walk;
    if (text == QLatin1String("tpose"))
        return SimMotion::TPose;
    if (text == QLatin1String("armwave"))
        return SimMotion::ArmWave;
    if (text == QLatin1String("exercise"))
        return SimMotion::Exercise;
    ok = false;
    return SimMotion::Walk;
}

// The command line, checked.
struct ToolOptions {
    int suits = 2;
    int glovesOnly = 0;
    bool gloves = false;
    std::uint32_t firstSuit = 0x140300;
    SimMotion motion = SimMotion::Walk;
    std::uint32_t seed = 1;
    double loss = 0.0;
    // parseOptions lets exactly one of the two modes through, so this one flag is enough to choose
    // between them.
    bool write = false;   // --write FILE, else --interface NAME
    QString writePath;
    QString adapterName;
    // A given duration must be above 0, so the negative start value cannot be mistaken for one.
    // writeCaptureFile then takes 10 seconds, and speakOnInterface runs until a signal.
    double durationS = -1.0;  // endless when not given
};

// Reads the command line into `options`; returns 0, or the exit code of a refused command line
// after saying why.
int parseOptions(const QCoreApplication& app, ToolOptions& options)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated suit routers for Kinovara."));
    parser.addHelpOption();
    // The default texts given to the options are the ones that take effect, since value() returns
    // them when an option is absent and the result overwrites the initial value in ToolOptions. A
    // changed default has to be changed here and in the help text too.
    const QCommandLineOption suitsOpt(QStringLiteral("suits"), QStringLiteral("Number of body suits (default 2)."),
                                      QStringLiteral("N"), QStringLiteral("2"));
    const QCommandLineOption glovesOnlyOpt(QStringLiteral("gloves-only"),
                                           QStringLiteral("Number of gloves-only suits (default 0)."),
                                           QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption glovesOpt(QStringLiteral("gloves"), QStringLiteral("Body suits wear two gloves."));
    const QCommandLineOption firstOpt(QStringLiteral("first-suit"),
                                      QStringLiteral("Number of the first suit, hexadecimal (default 140300)."),
                                      QStringLiteral("HEX"), QStringLiteral("140300"));
    const QCommandLineOption motionOpt(QStringLiteral("motion"), QStringLiteral("walk, tpose, armwave or exercise (default walk)."),
                                       QStringLiteral("MOTION"), QStringLiteral("walk"));
    const QCommandLineOption seedOpt(QStringLiteral("seed"), QStringLiteral("Seed of the record loss (default 1)."),
                                     QStringLiteral("S"), QStringLiteral("1"));
    const QCommandLineOption lossOpt(QStringLiteral("loss"), QStringLiteral("Share of records lost, 0..1 (default 0)."),
                                     QStringLiteral("P"), QStringLiteral("0"));
    const QCommandLineOption writeOpt(QStringLiteral("write"), QStringLiteral("Write a capture file and exit."),
                                      QStringLiteral("FILE"));
    // This option has no default text, because the default depends on the mode. Its value is read
    // further down only if it was given.
    const QCommandLineOption durationOpt(QStringLiteral("duration"),
                                         QStringLiteral("Seconds to simulate (default 10 with --write, endless otherwise)."),
                                         QStringLiteral("S"));
    const QCommandLineOption ifaceOpt(QStringLiteral("interface"),
                                      QStringLiteral("Speak on this network adapter in real time (needs CAP_NET_RAW)."),
                                      QStringLiteral("NAME"));
    parser.addOptions({suitsOpt, glovesOnlyOpt, glovesOpt, firstOpt, motionOpt, seedOpt, lossOpt, writeOpt, durationOpt,
                       ifaceOpt});
    // Ends the process by itself for --help and for unknown options, so the code below sees a
    // command line that could be parsed.
    parser.process(app);

    // Each conversion gets its own flag, since a later successful conversion would set a shared
    // one back to true.
    bool ok = true;
    options.suits = parser.value(suitsOpt).toInt(&ok);
    bool okGlovesOnly = true;
    options.glovesOnly = parser.value(glovesOnlyOpt).toInt(&okGlovesOnly);
    bool okFirst = true;
    options.firstSuit = parser.value(firstOpt).toUInt(&okFirst, 16);
    bool okMotion = true;
    options.motion = parseMotion(parser.value(motionOpt), okMotion);
    bool okSeed = true;
    options.seed = parser.value(seedOpt).toUInt(&okSeed);
    bool okLoss = true;
    options.loss = parser.value(lossOpt).toDouble(&okLoss);
    const int suits = options.suits, glovesOnly = options.glovesOnly;
    // The limit of 1 to 64 applies to both kinds of suit together. "--suits 0 --gloves-only 1"
    // passes, while "--suits 0" alone is refused because the total is 0.
    if (!ok || !okGlovesOnly || !okFirst || !okMotion || !okSeed || !okLoss || suits < 0 || glovesOnly < 0 ||
        suits + glovesOnly < 1 || suits + glovesOnly > 64 || options.loss < 0.0 || options.loss > 1.0) {
        std::fprintf(stderr, "invalid option value (see --help)\n");
        return 2;
    }
    // The two are equal when both or neither were given, so one comparison refuses both cases.
    if (parser.isSet(writeOpt) == parser.isSet(ifaceOpt)) {
        std::fprintf(stderr, "give either --write FILE or --interface NAME\n");
        return 2;
    }
    options.gloves = parser.isSet(glovesOpt);
    options.write = parser.isSet(writeOpt);
    options.writePath = parser.value(writeOpt);
    options.adapterName = parser.value(ifaceOpt);
    if (parser.isSet(durationOpt)) {
        options.durationS = parser.value(durationOpt).toDouble(&ok);
        if (!ok || options.durationS <= 0.0) {
            std::fprintf(stderr, "invalid --duration\n");
            return 2;
        }
    }
    return 0;
}

// The body suits, then the gloves-only suits numbered after them.
SimConfig simConfig(const ToolOptions& options)
{
    SimConfig config = SimConfig::suitsFrom(options.suits, options.firstSuit, options.gloves, options.motion);
    for (int i = 0; i < options.glovesOnly; ++i) {
        SimSuitConfig s;
        // Numbering goes on behind the body suits: with first suit 0x140300 and two body suits,
        // the first gloves-only suit is 0x140302.
        s.suitNumber = options.firstSuit + static_cast<std::uint32_t>(options.suits + i);
        s.glovesOnly = true;
        s.motion = options.motion;
        config.suits.push_back(s);
    }
    config.seed = options.seed;
    config.lossProbability = options.loss;
    return config;
}

// --write: the simulated ticks, as fast as they come, into a capture file.
int writeCaptureFile(RouterSimulator& sim, const ToolOptions& options, std::size_t suitCount)
{
    PcapFileWriter writer;
    QString error;
    if (!writer.open(options.writePath, error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    double nowMs = 0.0;
    // nowMs is captured by reference, so each frame is stamped with the time of the tick that sent
    // it. The callback refers to locals of this function, so the simulator must not transmit after
    // it returns.
    sim.setTransmit([&](const std::uint8_t* frame, std::size_t length) { writer.write(frame, length, nowMs); });
    // The cast cuts off the fraction: a duration shorter than one tick gives 0 ticks and a capture
    // without frames.
    const long ticks = static_cast<long>((options.durationS > 0.0 ? options.durationS : 10.0) * RouterSimulator::TicksPerSecond);
    for (long i = 0; i < ticks; ++i) {
        // Computed from the tick index instead of being summed up, so rounding errors do not pile
        // up over a long capture. It must be set before tick(), which triggers the writes.
        nowMs = static_cast<double>(i) * RouterSimulator::PeriodMs;
        sim.tick(nowMs);
    }
    writer.close();
    std::printf("wrote %ld ticks of %zu suit(s) to %s\n", ticks, suitCount,
                options.writePath.toLocal8Bit().constData());
    return 0;
}

// --interface: a tick every 10 ms on the adapter, serving the host's frames in between, until a
// signal or the end of the duration.
int speakOnInterface(RouterSimulator& sim, const ToolOptions& options, std::size_t suitCount)
{
    // Starts with just the name. If the adapter is listed, its full entry replaces this one; if
    // not, open() is still tried with the name alone.
    NetAdapterInfo adapter;
    adapter.name = options.adapterName;
    for (const NetAdapterInfo& a : listNetAdapters())
        if (a.name == adapter.name)
            adapter = a;
    PcapLiveSource wire(adapter, routerproto::CommandPort);
    QString error;
    if (!wire.open(error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    // A failed send is reported and the simulation goes on. The callback refers to `wire`, so the
    // simulator must not transmit once this function has returned.
    sim.setTransmit([&](const std::uint8_t* frame, std::size_t length) {
        QString sendError;
        if (!wire.send(frame, length, sendError))
            std::fprintf(stderr, "send failed: %s\n", sendError.toLocal8Bit().constData());
    });
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::printf("simulating %zu suit(s) on %s; Ctrl+C ends\n", suitCount, adapter.name.toLocal8Bit().constData());
    std::fflush(stdout);
    ToSimulator toSim(sim);
    std::size_t printed = 0;
    using clock = std::chrono::steady_clock;
    // The steady clock does not jump when the system time is set, which would stretch or skip
    // ticks.
    const auto start = clock::now();
    auto next = start;
    while (!g_stop.load()) {
        sim.tick(perfCounterMs());
        // The due time moves on from the previous due time, not from now, so a late tick shortens
        // the next wait and the average rate holds. After a stall the missed ticks follow at once
        // until the schedule is caught up.
        next += std::chrono::milliseconds(10);
        // Serve host frames until the next tick is due.
        for (;;) {
            const auto now = clock::now();
            if (now >= next)
                break;
            pollfd fd{wire.waitHandle(), POLLIN, 0};
            // Rounded down to whole milliseconds: with 0.4 ms left the wait is 0, and the loop
            // polls without sleeping until the tick is due.
            const int waitMs = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count());
            ::poll(&fd, 1, std::max(0, waitMs));
            // Runs whether poll ended by a frame, a timeout or a signal; the due time is then
            // checked again at the top of the loop.
            wire.readAvailable(toSim, 64);
        }
        printNewCommands(sim, printed);
        // Checked after the tick, so at least one tick runs however short the duration is.
        if (options.durationS > 0.0 && std::chrono::duration<double>(clock::now() - start).count() >= options.durationS)
            break;
    }
    wire.close();
    return 0;
}

}  // namespace

// Exit codes are 0 for a finished run, 1 when the capture file or adapter cannot be opened, and 2
// for a refused command line.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kinovara-router-sim"));
    ToolOptions options;
    if (const int refused = parseOptions(app, options))
        return refused;
    const SimConfig config = simConfig(options);
    RouterSimulator sim(config);
    if (options.write)
        return writeCaptureFile(sim, options, config.suits.size());
    return speakOnInterface(sim, options, config.suits.size());
}
