// Start-up and quit of the real program with the simulated router: each iteration starts the
// executable with --quit-after-ms 0 in a private folder and reads the two times it prints. A second
// copy started while one runs must give way at once (within 1 s). And the idle cost: the processor
// time per second of wall time of the running program with two simulated suits and nothing else
// happening, over 20 s, with the view drawn without multisampling. The idle cost needs a display
// (run under xvfb-run); without one it is skipped.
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

#include <unistd.h>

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

void IdleCostTwoSimulatedSuits(benchmark::State& state)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    constexpr int settleMs = 3000;
    constexpr int measureMs = 20000;
    std::vector<double> cores;
    for (auto _ : state) {
        AppRun run;
        run.env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        {
            QSettings config(run.dir.filePath(QStringLiteral("Resources/config.ini")), QSettings::IniFormat);
            config.setValue(QStringLiteral("View/MultiSamples"), 0);
        }
        QProcess app;
        run.start(app, {QStringLiteral("--simulate"), QStringLiteral("--quit-after-ms"),
                        QString::number(settleMs + measureMs + 2000)});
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
        QElapsedTimer wall;
        wall.start();
        const double cpu0 = processCpuSeconds(app.processId());
        QThread::msleep(measureMs);
        const double cpu1 = processCpuSeconds(app.processId());
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        app.waitForFinished(30000);
        if (cpu0 < 0 || cpu1 < 0) {
            state.SkipWithError("the program's processor time could not be read");
            break;
        }
        cores.push_back((cpu1 - cpu0) / seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["IdleCoresMedian"] = median(cores);
    std::printf("IdleCoresMedian %.3f\n", median(cores));
}

}  // namespace

BENCHMARK(IdleCostTwoSimulatedSuits)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(StartupAndQuit)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SecondCopyGivesWay)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
