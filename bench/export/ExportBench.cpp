// Export of a ten-minute take (60,000 frames at 100 fps) to BVH, binary FBX, binary glTF and C3D,
// through the driver and the writers, and the peak memory of one export of every written type.
// A scene of four such takes (four actors, started a frame apart) against the four takes' single
// exports: time (BM_Scene/<type> and BM_SceneSingles/<type>) and peak memory (BM_PeakMemory/Scene<type>
// and the single export's BM_PeakMemory/<type>, of which the four singles take four times).
// The take is replayed from precomputed poses, so the figure is the export's own cost, not the
// synthetic motion's.
#include "export/ExportData.h"
#include "export/ExportJoints.h"
#include "export/SceneExport.h"
#include "export/SyntheticExportSource.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class ReplaySource : public ExportSource
{
public:
    // An actor standing `x` metres to the side.
    explicit ReplaySource(float x = 0.0f)
    {
        initDefaultJointPositions(m_rest);
        for (osg::Vec3f& j : m_rest)
            j.x() += x;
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

// A folder to export into, holding the FBX template rig, made the current folder while it lives.
class ExportFolder
{
public:
    ExportFolder() : m_old(QDir::currentPath())
    {
        QDir(m_dir.path()).mkpath("Resources/Models");
        QFile::copy(KINO_SOURCE_DIR "/Resources/Models/ZelkBindActorForFBX.fbx",
                    m_dir.filePath("Resources/Models/ZelkBindActorForFBX.fbx"));
        QDir::setCurrent(m_dir.path());
    }
    ~ExportFolder() { QDir::setCurrent(m_old); }
    std::string filePath(const char* name) const { return m_dir.filePath(name).toStdString(); }

private:
    QTemporaryDir m_dir;
    QString m_old;
};

// One export of the ten-minute take (60,000 frames: 0 to 599.99 s at 100 fps); empty when it
// succeeded, else why not.
std::string exportOnce(exportData& driver, int type, const std::string& path)
{
    driver.setExportTarget(type, path);
    bool done = false, ok = false;
    QObject context;
    QObject::connect(&driver, &exportData::sigExportFinished, &context, [&](bool result, QString) {
        done = true;
        ok = result;
    });
    QString error;
    if (!driver.startExport(0.0, 599.99, 100.0, &error))
        return error.toStdString();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return ok ? std::string() : std::string("export failed");
}

void exportTake(benchmark::State& state, int type, const char* file)
{
    app();
    ExportFolder folder;
    ReplaySource source;
    exportData driver;
    driver.setExportSource(&source);
    const std::string path = folder.filePath(file);
    for (auto _ : state) {
        const std::string error = exportOnce(driver, type, path);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        state.counters["frames"] = driver.frameCount();
        state.counters["MB"] = static_cast<double>(QFile(QString::fromStdString(path)).size()) / 1e6;
    }
}

// Peak memory of one export: the export runs in a child process of its own, whose peak resident
// size (getrusage's ru_maxrss) is the figure "peakMB"; "forkMB" is what the child held when it
// began (the program, Qt and the replayed poses), the same for every type.
void peakMemoryOf(benchmark::State& state, const std::function<bool(const std::string&)>& exportTo, const char* file)
{
    app();
    ExportFolder folder;
    const std::string path = folder.filePath(file);
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            rusage before{};
            getrusage(RUSAGE_SELF, &before);
            const bool ok = exportTo(path);
            rusage after{};
            getrusage(RUSAGE_SELF, &after);
            const long kib[2] = {before.ru_maxrss, after.ru_maxrss};
            const bool sent = write(fds[1], kib, sizeof kib) == ssize_t(sizeof kib);
            _exit(ok && sent ? 0 : 1);
        }
        close(fds[1]);
        long kib[2] = {0, 0};
        const bool got = child > 0 && read(fds[0], kib, sizeof kib) == ssize_t(sizeof kib);
        close(fds[0]);
        int status = 0;
        if (child > 0)
            waitpid(child, &status, 0);
        if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the export in the child process failed");
            break;
        }
        state.counters["forkMB"] = static_cast<double>(kib[0]) / 1024.0;
        state.counters["peakMB"] = static_cast<double>(kib[1]) / 1024.0;
        state.counters["MB"] = static_cast<double>(QFile(QString::fromStdString(path)).size()) / 1e6;
    }
}

void peakMemory(benchmark::State& state, int type, const char* file)
{
    peakMemoryOf(state, [type](const std::string& path) {
        ReplaySource source;
        exportData driver;
        driver.setExportSource(&source);
        return exportOnce(driver, type, path).empty();
    }, file);
}

// The scene: four ten-minute takes of four actors standing 2 m apart, the takes started 0, 10, 20
// and 30 ms apart (one recording), exported as one file; true when written.
constexpr int kSceneActors = 4;
constexpr double kTakeSeconds = 599.99;

bool exportSceneOnce(int type, const std::string& path)
{
    std::vector<std::unique_ptr<ReplaySource>> sources;
    std::vector<SceneExportActor> actors;
    double end = 0.0;
    for (int a = 0; a < kSceneActors; ++a) {
        sources.push_back(std::make_unique<ReplaySource>(2.0f * float(a)));
        SceneExportActor actor;
        actor.name = "Actor " + std::to_string(a + 1);
        actor.source = sources.back().get();
        actor.placement.offsetS = actor.placement.startS = 0.01 * a;
        actor.placement.endS = actor.placement.offsetS + kTakeSeconds;
        actor.durationS = kTakeSeconds;
        end = std::max(end, actor.placement.endS);
        actors.push_back(actor);
    }
    SceneExportRequest request;
    request.exportType = type;
    request.path = path;
    request.endS = end;
    std::string error;
    return exportScene(actors, request, {}, nullptr, error);
}

// The four takes exported one by one, as four single exports.
bool exportSinglesOnce(int type, const std::string& path)
{
    for (int a = 0; a < kSceneActors; ++a) {
        ReplaySource source(2.0f * float(a));
        exportData driver;
        driver.setExportSource(&source);
        if (!exportOnce(driver, type, path).empty())
            return false;
    }
    return true;
}

void timeExports(benchmark::State& state, const std::function<bool(const std::string&)>& exportTo, const char* file)
{
    app();
    ExportFolder folder;
    const std::string path = folder.filePath(file);
    for (auto _ : state) {
        if (!exportTo(path)) {
            state.SkipWithError("the export failed");
            break;
        }
        state.counters["MB"] = static_cast<double>(QFile(QString::fromStdString(path)).size()) / 1e6;
    }
}

// Peak memory of one export of each written type (bench_export --benchmark_filter=Peak), registered
// before the timed exports so that they run first, while this process is still small.
struct PeakCase { const char* name; int type; const char* file; };
const PeakCase kPeakCases[] = {
    {"Bvh", 0, "take.bvh"},         {"FbxBinary", 2, "take.fbx"}, {"FbxAscii", 3, "take.fbx"},
    {"Fbx6Binary", 5, "take.fbx"},  {"Fbx6Ascii", 6, "take.fbx"}, {"C3d", 8, "take.c3d"},
    {"Glb", 9, "take.glb"},         {"Gltf", 10, "take.gltf"},
};
const bool kPeakRegistered = [] {
    for (const PeakCase& c : kPeakCases)
        benchmark::RegisterBenchmark((std::string("BM_PeakMemory/") + c.name).c_str(),
                                     [c](benchmark::State& state) { peakMemory(state, c.type, c.file); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    return true;
}();

// The scene of four takes and the four single exports, for glTF binary, C3D and binary FBX.
const PeakCase kSceneCases[] = {{"Glb", 9, "scene.glb"}, {"C3d", 8, "scene.c3d"}, {"FbxBinary", 2, "scene.fbx"}};
const bool kSceneRegistered = [] {
    for (const PeakCase& c : kSceneCases) {
        const int type = c.type;
        benchmark::RegisterBenchmark((std::string("BM_PeakMemory/Scene") + c.name).c_str(),
                                     [c, type](benchmark::State& state) {
                                         peakMemoryOf(state, [type](const std::string& path) {
                                             return exportSceneOnce(type, path);
                                         }, c.file);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark((std::string("BM_Scene/") + c.name).c_str(), [c, type](benchmark::State& state) {
            timeExports(state, [type](const std::string& path) { return exportSceneOnce(type, path); }, c.file);
        })->Unit(benchmark::kMillisecond)->Iterations(1);
        benchmark::RegisterBenchmark((std::string("BM_SceneSingles/") + c.name).c_str(),
                                     [c, type](benchmark::State& state) {
                                         timeExports(state, [type](const std::string& path) {
                                             return exportSinglesOnce(type, path);
                                         }, c.file);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    return true;
}();

void BM_ExportTenMinutesBvh(benchmark::State& state) { exportTake(state, 0, "take.bvh"); }
void BM_ExportTenMinutesFbxBinary(benchmark::State& state) { exportTake(state, 2, "take.fbx"); }

// glTF: the avatar's skinned meshes and 54 animation channels; target 2 s.
void BM_ExportTenMinutesGlb(benchmark::State& state) { exportTake(state, 9, "take.glb"); }
// C3D: 53 joint centres per frame; target 2 s, and at most 0.8 x the glTF binary export of the same run.
void BM_ExportTenMinutesC3d(benchmark::State& state) { exportTake(state, 8, "take.c3d"); }

BENCHMARK(BM_ExportTenMinutesBvh)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportTenMinutesFbxBinary)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportTenMinutesGlb)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportTenMinutesC3d)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
