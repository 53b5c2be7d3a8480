// The magnetometer view's paint: 17 tiles with full display buffers (3000 samples each, 51,000
// cubes), drawn into the widget's framebuffer. Needs an OpenGL display (xvfb-run).
#include "calibration/CalibrationConsole.h"
#include "calibration/ui/MagCaliGLWidget.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Built on the first call and kept until the process exits. QApplication holds on to argc and argv
// by reference, so they are static too and outlive the call.
QApplication& application()
{
    static int argc = 1;
    static char name[] = "bench_calibration";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

void BM_MagViewPaint(benchmark::State& state)
{
    application();
    CalibrationConsole::setSink([](const QByteArray&) {});
    MagCaliGLWidget view(nullptr, 5, [] { return std::int64_t(0); }, nullptr, false);
    std::vector<MotionCaptureSuit::ZKR5SensorStatus> statuses(47);
    for (auto& s : statuses)
        s.raw[0] = 1;
    view.setStatusList(statuses);
    // A sphere of samples per sensor, enough to fill every display ring.
    for (int sensor = 0; sensor < MagCaliGLWidget::SensorCount; ++sensor) {
        for (int i = 0; i < MagDisplayBuffer::Capacity; ++i) {
            // Two angles with different steps wind the samples over a sphere of radius 90: i = 0
            // gives (90, 0, 0), and a goes round about every nine samples while b moves slowly.
            const double a = i * 0.7, b = i * 0.013;
            SensorFrame f;
            f.setSensorId(5, static_cast<std::uint32_t>(sensor));
            f.setModeFlags(SensorFrame::ModeFlagMagCaliData);
            const float m[3] = {float(90 * std::cos(a) * std::cos(b)), float(90 * std::sin(a) * std::cos(b)),
                                float(90 * std::sin(b))};
            f.setMag(m);
            view.onNewNetData(f);
        }
    }
    view.resize(1200, 800);
    view.show();
    // Lets the resize and show take effect before timing starts.
    QApplication::processEvents();
    std::int64_t cubes = 0;
    // Counted from the buffers, not assumed: 17 full rings of 3000 give 51,000, and a smaller
    // counter would mean that less was drawn.
    for (int s = 0; s < MagCaliGLWidget::SensorCount; ++s)
        cubes += view.displayBuffer(s).count();
    for (auto _ : state) {
        // Each grab renders the view again and reads the pixels back into an image, so the time
        // includes that read-back.
        const QImage image = view.grabFramebuffer();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["cubes"] = double(cubes);
}
BENCHMARK(BM_MagViewPaint)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
