// Writing a whole export: 54 joints, 60,000 frames, 6 curves per joint (translation and
// rotation), binary FBX with and without array compression, ASCII FBX, and keying the curves the way the
// exporter does (one key add and one key set per curve per frame).
#include "platform/fbx/fbxio.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// 54 joints with 6 curves make 324 curves; with 60,000 keys each, a scene holds 19,440,000 keys.
constexpr int kJoints = 54;
constexpr int kFrames = 60000;
constexpr double kRate = 60.0;

void keyScene(fbx::Scene& s)
{
    fbx::AnimStack* stack = s.createAnimStack("Take 001");
    // The span is 60,000 / 60 = 1000 s, one frame past the last key at 59,999 / 60 s.
    stack->setLocalTimeSpan({0, fbx::timeFromSeconds(kFrames / kRate)});
    stack->setReferenceTimeSpan(stack->localTimeSpan());
    fbx::AnimLayer* layer = s.createAnimLayer(stack, "BaseLayer");
    fbx::Node* parent = nullptr;
    std::vector<fbx::AnimCurve*> curves;
    for (int j = 0; j < kJoints; ++j) {
        // Every ninth joint starts again without a parent, which gives six chains of nine: Joint9
        // has none, Joint10 hangs from Joint9.
        fbx::Node* n = s.createNode("Joint" + std::to_string(j), fbx::NodeType::LimbNode, j % 9 ? parent : nullptr);
        parent = n;
        for (const char* prop : {"Lcl Translation", "Lcl Rotation"})
            for (const char* axis : {"X", "Y", "Z"}) {
                fbx::AnimCurve* c = n->curve(layer, prop, axis, true);
                c->reserve(kFrames);
                // Opens the edit on this curve; the loop at the end of the function closes it for
                // each curve collected here.
                c->keyModifyBegin();
                curves.push_back(c);
            }
    }
    // Frames are the outer loop, so each frame touches all 324 curves in turn instead of filling
    // one curve at a time.
    for (int f = 0; f < kFrames; ++f) {
        const fbx::Time t = fbx::timeFromSeconds(f / kRate);
        for (size_t i = 0; i < curves.size(); ++i) {
            const int k = curves[i]->keyAdd(t);
            // A sawtooth that repeats every 360 frames, shifted by half a unit per curve: frame
            // 725 on curve 3 gives 5 + 1.5 = 6.5.
            curves[i]->keySet(k, t, static_cast<float>((f % 360) + i * 0.5));
        }
    }
    for (fbx::AnimCurve* c : curves)
        c->keyModifyEnd();
}

// Built once, by the first write benchmark that asks, and then shared read-only. Callers fetch it
// before their timed loop so that the keying is not counted as writing.
const fbx::Scene& sharedScene()
{
    static std::unique_ptr<fbx::Scene> scene = [] {
        auto s = std::make_unique<fbx::Scene>();
        keyScene(*s);
        return s;
    }();
    return *scene;
}

void BM_KeyCurves(benchmark::State& state)
{
    for (auto _ : state) {
        // A fresh scene per pass keeps keys from piling up; its destruction falls inside the
        // measured time too.
        fbx::Scene s;
        keyScene(s);
        benchmark::DoNotOptimize(s.curveCount());
    }
    state.counters["keys"] = double(kJoints) * kFrames * 6;
}

void writeBinary(benchmark::State& state, bool compress)
{
    const fbx::Scene& scene = sharedScene();
    QTemporaryDir dir;
    const std::string path = dir.filePath("bench.fbx").toStdString();
    fbx::WriteOptions opt;
    opt.binary.compressArrays = compress;
    for (auto _ : state) {
        std::string err;
        if (!fbx::writeBinary(scene, path, &err, opt))
            state.SkipWithError(err.c_str());
    }
    // Each pass writes to the same path, so this is the size of one file. It has to be read before
    // dir goes out of scope and deletes the folder.
    state.counters["MB"] = double(QFileInfo(QString::fromStdString(path)).size()) / 1e6;
}

void BM_WriteAscii(benchmark::State& state)
{
    const fbx::Scene& scene = sharedScene();
    QTemporaryDir dir;
    const std::string path = dir.filePath("bench.fbx").toStdString();
    for (auto _ : state) {
        std::string err;
        if (!fbx::writeAscii(scene, path, &err))
            state.SkipWithError(err.c_str());
    }
    state.counters["MB"] = double(QFileInfo(QString::fromStdString(path)).size()) / 1e6;
}

void BM_WriteBinaryCompressed(benchmark::State& state) { writeBinary(state, true); }
void BM_WriteBinaryPlain(benchmark::State& state) { writeBinary(state, false); }

} // namespace

BENCHMARK(BM_KeyCurves)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_WriteBinaryCompressed)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_WriteBinaryPlain)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_WriteAscii)->Unit(benchmark::kMillisecond)->Iterations(1);
