// One frame of the 3D view with 8 actors: the update traversal, the rendering of every view into
// its widget (waited for with glFinish) and Qt composing the window. Each actor is a stand-in of the
// avatar's size: 53 transforms, about 23,400 vertices and 16,500 lit, coloured triangles, every
// transform moved every frame. Run under xvfb-run, for example:
//   xvfb-run -a -s "-screen 0 1920x1080x24" ./bench_scene
// The counter median_ms is the median frame time.
#include "core/GlobalContext.h"
#include "scene/SceneColors.h"
#include "scene/ViewGLWidget.h"
#include "scene/ViewerWidget.h"
#include "scene/MCViewManage.h"
#include "scene/OpenGLSetup.h"
#include "core/ConfigReadWrite.h"

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/MatrixTransform>
#include <osg/PrimitiveSet>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int TransformsPerActor = 53;
constexpr int FansPerMesh = 52;  // 6 triangles each: 312 triangles a transform

// A limb-like mesh of 52 hexagonal fans on a cylinder (radius r, length l along z): 312 triangles and
// 442 vertices (every other fan repeats its first rim vertex, as a mesh with seams does).
osg::ref_ptr<osg::Geometry> standInMesh(float r, float l, const osg::Vec4& color)
{
    osg::ref_ptr<osg::Vec3Array> v = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec3Array> n = new osg::Vec3Array;
    osg::ref_ptr<osg::Vec4Array> c = new osg::Vec4Array;
    osg::ref_ptr<osg::DrawElementsUShort> tris = new osg::DrawElementsUShort(GL_TRIANGLES);
    const int around = 13, along = 4;
    const float fanRadius = 0.7f * r * 2.0f * float(M_PI) / around / 2.0f;
    for (int f = 0; f < FansPerMesh; ++f) {
        const float a = 2.0f * float(M_PI) * (f % around) / around;
        const float z = l * (0.5f + f / around) / along;
        const osg::Vec3 normal(std::cos(a), std::sin(a), 0);
        const osg::Vec3 tangent(-std::sin(a), std::cos(a), 0);
        const osg::Vec3 centre = normal * r + osg::Vec3(0, 0, z);
        const unsigned short first = static_cast<unsigned short>(v->size());
        v->push_back(centre);
        const int rim = (f % 2 == 0) ? 7 : 8;
        for (int k = 0; k < rim; ++k) {
            const float b = 2.0f * float(M_PI) * (k % 6) / 6.0f;
            v->push_back(centre + tangent * (fanRadius * std::cos(b)) + osg::Vec3(0, 0, fanRadius * std::sin(b)));
        }
        for (int k = 0; k < 6; ++k) {
            tris->push_back(first);
            tris->push_back(static_cast<unsigned short>(first + 1 + k));
            tris->push_back(static_cast<unsigned short>(first + 1 + k + 1));
        }
        for (int k = 0; k <= rim; ++k) {
            n->push_back(normal);
            c->push_back(color);
        }
    }
    osg::ref_ptr<osg::Geometry> g = new osg::Geometry;
    g->setVertexArray(v);
    g->setNormalArray(n, osg::Array::BIND_PER_VERTEX);
    g->setColorArray(c, osg::Array::BIND_PER_VERTEX);
    g->addPrimitiveSet(tris);
    return g;
}

struct StandInActor
{
    osg::ref_ptr<osg::Group> root = new osg::Group;
    std::vector<osg::ref_ptr<osg::MatrixTransform>> transforms;
    std::vector<osg::Vec3> rest;

    explicit StandInActor(float x)
    {
        for (int i = 0; i < TransformsPerActor; ++i) {
            const bool finger = (i >= 11 && i < 26) || (i >= 30 && i < 45);
            const float r = finger ? 0.012f : 0.06f;
            const float l = finger ? 0.035f : 0.25f;
            osg::Vec3 at;
            if (finger)
                at = osg::Vec3(x + (i < 26 ? 0.75f : -0.75f) + 0.02f * (i % 5), 0.0f, 1.35f + 0.03f * (i % 3));
            else
                at = osg::Vec3(x + 0.15f * ((i % 5) - 2), 0.0f, 0.1f + 0.07f * (i % 23));
            osg::ref_ptr<osg::Geode> geode = new osg::Geode;
            geode->addDrawable(standInMesh(r, l, osg::Vec4(0.63f, 0.63f, 0.63f, 1.0f)));
            geode->getOrCreateStateSet()->setMode(GL_NORMALIZE, osg::StateAttribute::ON);
            osg::ref_ptr<osg::MatrixTransform> t = new osg::MatrixTransform;
            t->addChild(geode);
            root->addChild(t);
            transforms.push_back(t);
            rest.push_back(at);
        }
    }
    // What the avatar does each frame: 53 new matrices.
    void pose(double t)
    {
        for (std::size_t i = 0; i < transforms.size(); ++i) {
            const osg::Quat q(0.3 * std::sin(t + 0.1 * i), osg::Vec3d(1, 0, 0));
            transforms[i]->setMatrix(osg::Matrix::rotate(q) * osg::Matrix::translate(rest[i]));
        }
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

void BM_SceneFrame(benchmark::State& state)
{
    const int actors = static_cast<int>(state.range(0));
    const int views = static_cast<int>(state.range(1));
    const int samples = static_cast<int>(state.range(2));

    QTemporaryDir dir;
    const QString config = dir.filePath("config.ini");
    {
        QFile f(config);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray("[View]\nMultiSamples=") + QByteArray::number(samples) + "\n");
    }
    ConfigReadWrite::setSettingsFilePath(config);
    SceneColors::setFilePath(dir.filePath("colorConfig.ini"));
    GlobalContext::instance()->setCaptureMode(0);

    QWidget window;
    window.resize(1282, 722);  // the main view 1280 x 720 inside the viewer's 1-pixel margin
    auto* layout = new QGridLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* viewer = new ViewerWidget(&window);
    layout->addWidget(viewer);
    viewer->setRepaintTimerActive(false);
    std::vector<std::unique_ptr<StandInActor>> cast;
    for (int i = 0; i < actors; ++i) {
        cast.push_back(std::make_unique<StandInActor>(1.0f * (i - (actors - 1) / 2.0f)));
        viewer->getActorGroup()->addChild(cast.back()->root);
    }
    window.show();
    QTest::qWaitForWindowExposed(&window);
    if (views == 4)
        viewer->onChangeView(4);
    for (int i = 0; i < 200; ++i) {
        QCoreApplication::processEvents();
        bool ready = viewer->getMainViewWidget()->isValid();
        for (int v = 1; v < views; ++v)
            ready = ready && viewer->getViewManage()->getViewWidget(v)->isValid();
        if (ready)
            break;
        QTest::qWait(5);
    }
    // Warm-up: the first frames compile every mesh.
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

    ConfigReadWrite::setSettingsFilePath(QString());
    SceneColors::setFilePath(QString());
}

BENCHMARK(BM_SceneFrame)
    ->ArgNames({"actors", "views", "samples"})
    ->Args({8, 1, 0})
    ->Args({8, 4, 0})
    ->Args({8, 1, 4})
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
