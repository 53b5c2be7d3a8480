// Start-up and quit of the real program with the simulated router: each iteration starts the
// executable with --quit-after-ms 0 in a private folder and reads the two times it prints. A second
// copy started while one runs must give way at once (within 1 s).
#include "AppRun.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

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

}  // namespace

BENCHMARK(StartupAndQuit)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SecondCopyGivesWay)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
