// Start-up and quit of the real program with the simulated router: each iteration starts the
// executable with --quit-after-ms 0 in a private folder and reads the two times it prints. A second
// copy started while one runs must give way at once (within 1 s). And the running cost: the
// processor time per second of wall time of the running program with two simulated suits and
// nothing else happening, over three windows of 10 s (the median counts), with the view drawn without multisampling (IdleCost...), and
// the same with every window of the program unmapped, as minimised or on another desktop
// (HiddenCost...), where the view draws nothing. Both count the stream the program sends meanwhile
// too, and need an X display (run under xvfb-run); without one they are skipped.
#include "AppRun.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// Last: Xlib's macros (None, Bool, Status) must not reach the headers above.
#ifdef KINO_BENCH_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace {

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void StartupAndQuit(benchmark::State& state)
{
    AppRun run;
    std::vector<double> shown, quit;
    for (auto _ : state) {
        QProcess app;
        run.start(app, {QStringLiteral("--simulate"), QStringLiteral("--quit-after-ms"), QStringLiteral("0")});
        if (!app.waitForFinished(30000) || app.exitCode() != 0) {
            state.SkipWithError("the program did not quit cleanly");
            break;
        }
        const QByteArray out = app.readAllStandardOutput();
        shown.push_back(double(valueAfter(out, "shown-after-ms")));
        quit.push_back(double(valueAfter(out, "quit-done-ms")));
        state.SetIterationTime(shown.back() / 1000.0);
    }
    state.counters["StartupShowMedianMs"] = median(shown);
    state.counters["StartupQuitMedianMs"] = median(quit);
    std::printf("StartupShowMedianMs %.0f\nStartupQuitMedianMs %.0f\n", median(shown), median(quit));
}

void SecondCopyGivesWay(benchmark::State& state)
{
    AppRun run;
    QProcess first;
    run.start(first, {QStringLiteral("--simulate"), QStringLiteral("--quit-after-ms"), QStringLiteral("60000")});
    if (!first.waitForReadyRead(30000)) {
        state.SkipWithError("the first copy did not start");
        return;
    }
    std::vector<double> refused;
    for (auto _ : state) {
        QProcess second;
        QElapsedTimer clock;
        clock.start();
        run.start(second, {QStringLiteral("--simulate")});
        if (!second.waitForFinished(30000) || second.exitCode() != 0) {
            state.SkipWithError("the second copy did not give way");
            break;
        }
        refused.push_back(double(clock.nsecsElapsed()) / 1e6);
        state.SetIterationTime(refused.back() / 1000.0);
    }
    first.kill();
    first.waitForFinished(5000);
    state.counters["StartupSecondCopyMedianMs"] = median(refused);
    std::printf("StartupSecondCopyMedianMs %.0f\n", median(refused));
}

// User plus system processor seconds of a process so far (fields 14 and 15 of /proc/<pid>/stat);
// negative when it cannot be read.
double processCpuSeconds(qint64 pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1.0;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        else if (i == 15)
            stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

#ifdef KINO_BENCH_X11
// Unmaps every mapped window of the process `pid` (by its _NET_WM_PID) below `window`; the count.
int unmapWindowsBelow(Display* display, Window window, Atom pidAtom, qint64 pid)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return 0;
    int unmapped = 0;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        const bool ours = XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                             &items, &after, &data) == Success &&
                          data && items == 1 && format == 32 &&
                          static_cast<qint64>(*reinterpret_cast<unsigned long*>(data)) == pid;
        if (data)
            XFree(data);
        if (ours) {
            XUnmapWindow(display, children[i]);
            ++unmapped;
        } else {
            unmapped += unmapWindowsBelow(display, children[i], pidAtom, pid);  // a window manager's frame
        }
    }
    if (children)
        XFree(children);
    return unmapped;
}
#endif

// Unmaps every window of the process on the display, as a window manager does when they are
// minimised or on another desktop; the number unmapped (-1: no X display to do it on).
int unmapWindowsOf(qint64 pid)
{
#ifdef KINO_BENCH_X11
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return -1;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    const int unmapped = pidAtom == None ? 0 : unmapWindowsBelow(display, DefaultRootWindow(display), pidAtom, pid);
    XSync(display, False);
    XCloseDisplay(display);
    return unmapped;
#else
    (void)pid;
    return -1;
#endif
}

// A UDP socket on a free port of 127.0.0.1 that counts the datagrams it receives.
class StreamCounter
{
public:
    StreamCounter()
    {
        m_socket = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
    }
    ~StreamCounter()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    int port() const { return m_port; }
    /// Receives for `ms` milliseconds; the datagrams received.
    long countFor(int ms)
    {
        long datagrams = 0;
        QElapsedTimer clock;
        clock.start();
        char buffer[65536];
        for (qint64 left = ms; left > 0; left = ms - clock.elapsed()) {
            pollfd ready{m_socket, POLLIN, 0};
            if (::poll(&ready, 1, int(left)) <= 0)
                continue;
            while (::recv(m_socket, buffer, sizeof(buffer), MSG_DONTWAIT) >= 0)
                ++datagrams;
        }
        return datagrams;
    }

private:
    int m_socket = -1;
    int m_port = 0;
};

// The processor time used per second of wall time by the program running with two simulated suits
// (no multisampling, streaming to a port of this process): after the window shows and 3 s pass,
// `hidden` unmaps every window of the program and 2 s pass; then 10 s are measured. The processor
// time is the whole process's (every thread, /proc/<pid>/stat), as read from outside.
void runningCost(benchmark::State& state, bool hidden, const char* counter)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    constexpr int settleMs = 3000;
    constexpr int hiddenSettleMs = 2000;
    constexpr int measureMs = 10000;
    constexpr int actors = 2;
    std::vector<double> cores, streamed;
    for (auto _ : state) {
        AppRun run;
        StreamCounter stream;
        run.env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        {
            QSettings config(run.dir.filePath(QStringLiteral("Resources/config.ini")), QSettings::IniFormat);
            config.setValue(QStringLiteral("View/MultiSamples"), 0);
            config.setValue(QStringLiteral("NetUDP/AddressList"), QStringLiteral("127.0.0.1:%1").arg(stream.port()));
        }
        QProcess app;
        run.start(app, {QStringLiteral("--simulate"), QStringLiteral("--quit-after-ms"),
                        QString::number(settleMs + hiddenSettleMs + measureMs + 2000)});
        QByteArray out;
        QElapsedTimer startClock;
        startClock.start();
        while (!out.contains("shown-after-ms") && startClock.elapsed() < 30000 && app.state() != QProcess::NotRunning)
            if (app.waitForReadyRead(1000))
                out += app.readAllStandardOutput();
        if (!out.contains("shown-after-ms")) {
            state.SkipWithError("the program did not show its window");
            app.kill();
            app.waitForFinished(5000);
            break;
        }
        QThread::msleep(settleMs);
        if (hidden) {
            if (unmapWindowsOf(app.processId()) <= 0) {
                state.SkipWithError("the program's windows could not be unmapped (no X11 here)");
                app.kill();
                app.waitForFinished(5000);
                break;
            }
            QThread::msleep(hiddenSettleMs);
        }
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = processCpuSeconds(app.processId());
        const long datagrams = stream.countFor(measureMs);
        const double cpu1 = processCpuSeconds(app.processId());
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        app.waitForFinished(30000);
        if (cpu0 < 0 || cpu1 < 0) {
            state.SkipWithError("the program's processor time could not be read");
            break;
        }
        cores.push_back((cpu1 - cpu0) / seconds);
        streamed.push_back(double(datagrams) / seconds / actors);
        state.SetIterationTime(seconds);
    }
    const std::string streamCounter = std::string(counter) + "StreamPerActorPerSecond";
    state.counters[counter] = median(cores);
    state.counters[streamCounter] = median(streamed);
    std::printf("%s %.3f\n%s %.1f\n", counter, median(cores), streamCounter.c_str(), median(streamed));
}

void IdleCostTwoSimulatedSuits(benchmark::State& state) { runningCost(state, false, "IdleCoresMedian"); }
void HiddenCostTwoSimulatedSuits(benchmark::State& state) { runningCost(state, true, "HiddenCoresMedian"); }

}  // namespace

BENCHMARK(IdleCostTwoSimulatedSuits)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(HiddenCostTwoSimulatedSuits)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(StartupAndQuit)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SecondCopyGivesWay)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
