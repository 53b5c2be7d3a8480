// The take manager listing a folder of 1,000 takes (scan, summaries, rows, sort), and one paint of
// the timeline's range bar over 720,000 key frames (an hour at 200 fps). Targets: under 0.5 s and
// under 2 ms.
#include "TakeFileTestSupport.h"

#include "core/tables/ResourcePaths.h"
#include "docks/AnimationManagerDock.h"
#include "widgets/SliderWidget.h"
#include "widgets/TimelineSlider.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Qt allows one application object per process, so an existing one is reused. argc and argv are
// static because QApplication keeps referring to them for its whole life.
QApplication& app()
{
    static int argc = 1;
    static char name[] = "bench_docks";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
            return existing;
        // Must come before the constructor, which is where Qt picks its platform plugin.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *a;
}

void BM_TakeManagerList1000(benchmark::State& state)
{
    app();
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    // Zero-padded names, take0000.RAW to take0999.RAW, written before the timed loop.
    for (int i = 0; i < 1000; ++i)
        writeSampleTake(folder + QString("take%1.RAW").arg(i, 4, 10, QLatin1Char('0')), 5);
    // The folder setting outlives this function while the temporary directory does not, so the old
    // value is put back at the end.
    const QString previous = TakeFolder();
    setTakeFolder(folder);
    AnimationManagerDock dock;
    for (auto _ : state) {
        dock.setTakeFolder(folder);
        benchmark::DoNotOptimize(dock.takePaths().size());
    }
    setTakeFolder(previous);
    state.counters["takes"] = double(dock.takePaths().size());
}
BENCHMARK(BM_TakeManagerList1000)->Unit(benchmark::kMillisecond);

void BM_RangeBarPaint720k(benchmark::State& state)
{
    // A QWidget cannot be created before the application object exists.
    app();
    SliderWidget bar;
    bar.resize(1200, 60);
    bar.setRangeMinimum(0);
    // Over a width of 1200 pixels this range puts at least 600 frames on each pixel column.
    bar.setRangeMaximum(720000.0f);
    bar.setWindowStart(0);
    bar.setWindowEnd(720000.0);
    bar.onSetSliderRange(0, 720000.0f);
    bar.setCurrentValue(360000.0f);
    bar.show();
    QImage target(bar.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        bar.render(&target);
}
BENCHMARK(BM_RangeBarPaint720k)->Unit(benchmark::kMillisecond);

}  // namespace
