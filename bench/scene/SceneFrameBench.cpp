// One frame of the 3D view with 8 actors: the update traversal (each actor's scene update places
// its avatar's 53 bones), the rendering of every view into its widget (waited for with glFinish)
// and Qt composing the window. The actors are live actors with the program's avatars; their pose
// steps are paused and every frame publishes a new pose, as the pose thread would. Run under
// xvfb-run, for example:
//   xvfb-run -a -s "-screen 0 1920x1080x24" ./bench_scene
// The counter median_ms is the median frame time. The case without actors is what the empty view
// costs (clearing, floor and grid, Qt composing the window): the part of a frame no avatar adds.
// BM_StartupView is the view as the program starts (hands only, the camera close to them).
#include "actor/ActorModel.h"
#include "actor/ActorModelCallback.h"
#include "core/GlobalContext.h"
#include "scene/MCViewManage.h"
#include "scene/OpenGLSetup.h"
#include "scene/ViewGLWidget.h"
#include "scene/ViewerWidget.h"
#include "solver/OsgRecords.h"
#include "SceneTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTest>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// A live actor whose avatar stands at x; pose(t) publishes 23 segment and 2 x 15 phalanx records
// that turn with t, so every frame moves all 53 bones. The phalanges are `reach` to the side of x
// at about `height`.
struct BenchActor
{
    osg::ref_ptr<ActorModel> actor;
    ActorModelCallback::Outputs outputs;
    float x;
    float reach = 0.75f;
    float height = 1.35f;

    BenchActor(std::uint32_t suit, float at) : x(at)
    {
        ActorCreateInfo info;
        info.name = QStringLiteral("Bench %1").arg(suit);
        info.suitNumber = suit;
        info.policy = SuitPolicyLiveSuit;
        actor = new ActorModel(info);
        actor->getCallback()->pause();
        outputs = actor->getCallback()->getOutputs();
    }

    void pose(double t)
    {
        for (std::size_t s = 0; s < outputs.bones.size(); ++s) {
            const osg::Quat q(0.3 * std::sin(t + 0.1 * double(s)), osg::Vec3d(1, 0, 0));
            outputs.bones[s].globalRotation = toWxyz(q);
            outputs.bones[s].localRotation = outputs.bones[s].globalRotation;
            outputs.bones[s].position = {x + 0.15f * float(int(s % 5) - 2), 0.0f, 0.1f + 0.07f * float(s)};
        }
        for (std::size_t a = 0; a < outputs.leftFingerPositions.size(); ++a) {
            const float z = height + 0.03f * float(a % 3);
            outputs.leftFingerPositions[a] = osg::Vec3f(x + reach + 0.02f * float(a % 5), 0.0f, z);
            outputs.rightFingerPositions[a] = osg::Vec3f(x - reach - 0.02f * float(a % 5), 0.0f, z);
        }
        actor->getCallback()->setOutputs(outputs);
    }
};

void finish(ViewerWidget* viewer)
{
    MCViewManage* views = viewer->getViewManage();
    for (int i = 0; i < 4; ++i) {
        ViewGLWidget* w = views->findView(i) ? views->getViewWidget(i) : nullptr;
        if (!w || !w->isValid())
            continue;
        w->makeCurrent();
        w->context()->functions()->glFinish();
        w->doneCurrent();
    }
}

// Times `frames` frames of the viewer (each publishing a new pose of every actor first) and reports
// the median as median_ms.
void timeFrames(benchmark::State& state, ViewerWidget* viewer, std::vector<std::unique_ptr<BenchActor>>& cast)
{
    // Warm-up: the first frames build the avatars and compile every mesh.
    for (int i = 0; i < 3; ++i) {
        viewer->renderFrame();
        finish(viewer);
        QCoreApplication::processEvents();
    }

    std::vector<double> frameMs;
    double t = 0.0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        t += 0.01;
        for (auto& a : cast)
            a->pose(t);
        viewer->renderFrame();
        finish(viewer);
        QCoreApplication::processEvents();
        const double ms = timer.nsecsElapsed() / 1e6;
        frameMs.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    std::sort(frameMs.begin(), frameMs.end());
    state.counters["median_ms"] = frameMs.empty() ? 0.0 : frameMs[frameMs.size() / 2];
    state.counters["views_drawn"] = viewer->getCompositeViewer()->getNumViews();
}

bool waitForViews(ViewerWidget* viewer, int views)
{
    for (int i = 0; i < 200; ++i) {
        QCoreApplication::processEvents();
        bool ready = viewer->getMainViewWidget()->isValid();
        for (int v = 1; v < views; ++v)
            ready = ready && viewer->getViewManage()->getViewWidget(v)->isValid();
        if (ready)
            return true;
        QTest::qWait(5);
    }
    return false;
}

void BM_SceneFrame(benchmark::State& state)
{
    const int actors = static_cast<int>(state.range(0));
    const int views = static_cast<int>(state.range(1));
    const int samples = static_cast<int>(state.range(2));

    const SceneFiles files(samples);
    GlobalContext::instance()->setCaptureMode(0);

    std::vector<std::unique_ptr<BenchActor>> cast;  // destroyed after the viewer
    QWidget window;
    window.resize(1282, 722);  // the main view 1280 x 720 inside the viewer's 1-pixel margin
    auto* layout = new QGridLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* viewer = new ViewerWidget(&window);
    layout->addWidget(viewer);
    viewer->setRepaintTimerActive(false);
    for (int i = 0; i < actors; ++i) {
        cast.push_back(std::make_unique<BenchActor>(static_cast<std::uint32_t>(i + 1), 1.0f * (i - (actors - 1) / 2.0f)));
        cast.back()->pose(0.0);
        viewer->addActorNode(cast.back()->actor.get(), false);
    }
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        state.SkipWithError("the window was not shown (no display?)");
        return;
    }
    if (views == 4)
        viewer->onChangeView(4);
    waitForViews(viewer, views);
    timeFrames(state, viewer, cast);
}

BENCHMARK(BM_SceneFrame)
    ->ArgNames({"actors", "views", "samples"})
    ->Args({8, 1, 0})
    ->Args({8, 4, 0})
    ->Args({8, 1, 4})
    ->Args({0, 1, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);

// The view as the program starts: capture mode 1 (each avatar is its two hands and 30 phalanges),
// the home camera about 3.3 m from the origin, the two simulated actors where the calibration
// panel puts them (x = 0 and -2 m), in the main view of the default window (664 x 695 pixels).
// `wheel` steps out from home (negative): 7 out shows both actors.
void BM_StartupView(benchmark::State& state)
{
    const int wheel = static_cast<int>(state.range(0));
    const SceneFiles files(0);
    GlobalContext::instance()->setCaptureMode(1);

    std::vector<std::unique_ptr<BenchActor>> cast;  // destroyed after the viewer
    QWidget window;
    window.resize(666, 697);
    auto* layout = new QGridLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* viewer = new ViewerWidget(&window);
    layout->addWidget(viewer);
    viewer->setRepaintTimerActive(false);
    for (int i = 0; i < 2; ++i) {
        cast.push_back(std::make_unique<BenchActor>(static_cast<std::uint32_t>(i + 1), -2.0f * float(i)));
        cast.back()->reach = 0.35f;
        cast.back()->height = 0.85f;
        cast.back()->pose(0.0);
        viewer->addActorNode(cast.back()->actor.get(), false);
    }
    window.show();
    if (!QTest::qWaitForWindowExposed(&window) || !waitForViews(viewer, 1)) {
        state.SkipWithError("the window was not shown (no display?)");
        GlobalContext::instance()->setCaptureMode(0);
        return;
    }
    ViewGLWidget* view = viewer->getMainViewWidget();
    for (int i = 0; i < std::abs(wheel); ++i) {
        QWheelEvent turn(QPointF(332, 347), view->mapToGlobal(QPoint(332, 347)), QPoint(), QPoint(0, wheel > 0 ? 120 : -120),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &turn);
    }
    timeFrames(state, viewer, cast);
    GlobalContext::instance()->setCaptureMode(0);
}

BENCHMARK(BM_StartupView)
    ->ArgNames({"wheel"})
    ->Args({0})
    ->Args({-7})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);

}  // namespace

int main(int argc, char** argv)
{
    prepareOpenGLForViews();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
