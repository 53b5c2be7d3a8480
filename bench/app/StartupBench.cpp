// Start-up and quit of the real program with the simulated router: each iteration starts the
// executable with --quit-after-ms 0 in a private folder and reads the two times it prints.
#include "AppRun.h"

#include <benchmark/benchmark.h>

#include <QDir>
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

}  // namespace

BENCHMARK(StartupAndQuit)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
