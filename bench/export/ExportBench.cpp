// Export of a ten-minute take (60,000 frames at 100 fps) to BVH, binary FBX, binary glTF and C3D,
// through the driver and the writers. The take is replayed from precomputed poses, so the figure is the
// export's own cost, not the synthetic motion's.
#include "export/ExportData.h"
#include "export/ExportJoints.h"
#include "export/SyntheticExportSource.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace {

class ReplaySource : public ExportSource
{
public:
    ReplaySource()
    {
        initDefaultJointPositions(m_rest);
        for (int f = 0; f < kPoses; ++f)
            for (int b = 0; b < 53; ++b)
                m_poses.push_back(SyntheticExportSource::rotationAt(b, f * 0.01));
    }
    void setExportFrameRate(double rate) override { m_step = 1.0 / rate; }
    double exportStep() const override { return m_step; }
    bool exportAnimationData(double begin, double end, int frameCount, ExportSink& sink) override
    {
        m_begin = begin;
        m_frame = 0;
        if (!sink.openOutput(m_rest))
            return false;
        announceExportJoints(sink, m_rest, m_step, frameCount, end - begin);
        return true;
    }
    void exportFrameAtTime(double t, bool first, ExportSink& sink) override
    {
        const auto& names = exportJointOrder();
        BoneSample hips(names[0]);
        hips.time = t - m_begin;
        hips.position = m_rest[0] + SyntheticExportSource::translationAt(t);
        sink.recordData(hips);
        const osg::Quat* pose = &m_poses[static_cast<size_t>(m_frame++ % kPoses) * 53];
        for (size_t i = 1; i < names.size(); ++i) {
            BoneSample s(names[i]);
            s.time = hips.time;
            if (!first)
                s.rotation = pose[i - 1];
            sink.recordData(s);
        }
    }

private:
    static constexpr int kPoses = 600;
    JointPositionTable m_rest;
    std::vector<osg::Quat> m_poses;
    double m_step = 0.01;
    double m_begin = 0.0;
    int m_frame = 0;
};

QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "bench_export";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

void exportTake(benchmark::State& state, int type, const char* file)
{
    app();
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("Resources/Models");
    QFile::copy(KINO_SOURCE_DIR "/Resources/Models/ZelkBindActorForFBX.fbx",
                dir.filePath("Resources/Models/ZelkBindActorForFBX.fbx"));
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    ReplaySource source;
    exportData driver;
    driver.setExportSource(&source);
    const std::string path = dir.filePath(file).toStdString();
    for (auto _ : state) {
        driver.setExportTarget(type, path);
        bool done = false, ok = false;
        QObject context;
        QObject::connect(&driver, &exportData::sigExportFinished, &context, [&](bool result, QString) {
            done = true;
            ok = result;
        });
        QString error;
        // 60,000 frames: 0 to 599.99 s at 100 fps.
        if (!driver.startExport(0.0, 599.99, 100.0, &error)) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!ok) {
            state.SkipWithError("export failed");
            break;
        }
        state.counters["frames"] = driver.frameCount();
        state.counters["MB"] = static_cast<double>(QFile(QString::fromStdString(path)).size()) / 1e6;
    }
    QDir::setCurrent(old);
}

void BM_ExportTenMinutesBvh(benchmark::State& state) { exportTake(state, 0, "take.bvh"); }
void BM_ExportTenMinutesFbxBinary(benchmark::State& state) { exportTake(state, 2, "take.fbx"); }

// glTF: the avatar's skinned meshes and 54 animation channels; target 2 s.
void BM_ExportTenMinutesGlb(benchmark::State& state) { exportTake(state, 9, "take.glb"); }
// C3D: 53 joint centres per frame; target 2 s.
void BM_ExportTenMinutesC3d(benchmark::State& state) { exportTake(state, 8, "take.c3d"); }

BENCHMARK(BM_ExportTenMinutesBvh)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportTenMinutesFbxBinary)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportTenMinutesGlb)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportTenMinutesC3d)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
