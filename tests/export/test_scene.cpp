// The scene export: the time line over a table of takes (starts, overlap, moves, takes without a
// start); a scene of two actors written as glTF and read back by tinygltf (a skin and a node per
// actor, the frame count of the longer take, each actor's hips where its own export has them);
// the FBX scene read back (a rig per actor under its name); C3D labels; BVH refused.
#include "DriverHarness.h"
#include "GltfAccess.h"
#include "TestSupport.h"

#include "export/ExportData.h"
#include "export/SceneExport.h"
#include "export/SceneTimeline.h"
#include "export/SyntheticExportSource.h"
#include "platform/fbx/fbxio.h"
#include "platform/fbx/fbxscene.h"

#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>

namespace scenetest {
namespace {

// Places takes on a common time line, then exports a scene of two synthetic actors and checks what
// each file type holds. The time line tests work on bare take times, one row of this struct per
// situation, with the overlap times 0 when there is no overlap. The fixture feeds such a placement
// into its two actors, asks for 0 to 3 s at 100 frames per second, and can export one actor alone
// as the reference. Written scenes are read back by a loader or from their raw bytes.
struct TimelineCase
{
    const char* what;
    std::vector<SceneTakeTimes> takes;
    std::vector<double> offsets;
    double end;
    bool hasOverlap;
    double overlapBegin, overlapEnd;
    // Distance between the earliest and the latest recorded start. Moves by hand and first-frame
    // offsets do not enter it, so it can be 5 while both offsets are 0.
    int64_t spreadMs;
    size_t warnings;
};

SceneTakeTimes timed(int64_t startMs, double duration, double firstFrame = 0.0, double move = 0.0)
{
    SceneTakeTimes t;
    t.name = "take";
    t.hasStart = true;
    t.firstFrameUtcMs = startMs;
    t.firstFrameS = firstFrame;
    t.durationS = duration;
    t.moveS = move;
    return t;
}

SceneTakeTimes untimed(double duration, double move = 0.0)
{
    SceneTakeTimes t = timed(0, duration, 0.0, move);
    t.hasStart = false;
    return t;
}

TEST(SceneTimeline, PlacesTakesByTheirFirstFrames)
{
    const int64_t s = 1760000000000LL;
    // Offsets snap to 10 ms frames: a start 2 ms later gives 0, one 6 ms later gives 0.01. A move
    // to before the first take shifts the whole scene, so that it still begins at 0: moving the
    // second of two 3 s takes by -0.5 gives offsets 0.5 and 0 and an end of 3.5.
    const std::vector<TimelineCase> cases = {
        {"one take", {timed(s, 3.0)}, {0.0}, 3.0, true, 0.0, 3.0, 0, 0},
        {"recorded together", {timed(s, 3.0), timed(s + 2, 2.0)}, {0.0, 0.0}, 3.0, true, 0.0, 2.0, 2, 0},
        {"to the frame: 6 ms is one frame", {timed(s, 3.0), timed(s + 6, 2.0)}, {0.0, 0.01}, 3.0, true, 0.01, 2.01, 6, 0},
        {"a later start", {timed(s + 1500, 2.0), timed(s, 1.0)}, {1.5, 0.0}, 3.5, false, 0.0, 0.0, 1500, 0},
        {"overlap", {timed(s, 4.0), timed(s + 1000, 4.0)}, {0.0, 1.0}, 5.0, true, 1.0, 4.0, 1000, 0},
        {"first frame after the origin", {timed(s + 5, 3.0, 0.005), timed(s, 3.0)}, {0.0, 0.0}, 3.0, true, 0.0, 3.0, 5, 0},
        {"moved by hand", {timed(s, 3.0), timed(s, 3.0, 0.0, 0.25)}, {0.0, 0.25}, 3.25, true, 0.25, 3.0, 0, 0},
        {"moved before the others", {timed(s, 3.0), timed(s, 3.0, 0.0, -0.5)}, {0.5, 0.0}, 3.5, true, 0.5, 3.0, 0, 0},
        {"no start time", {timed(s + 700, 3.0), untimed(2.0)}, {0.0, 0.0}, 3.0, true, 0.0, 2.0, 0, 1},
        {"no start time, moved", {untimed(2.0), untimed(2.0, 1.0)}, {0.0, 1.0}, 3.0, true, 1.0, 2.0, 0, 2},
    };
    for (const TimelineCase& c : cases) {
        SCOPED_TRACE(c.what);
        const SceneTimeline line = placeSceneTakes(c.takes);
        ASSERT_EQ(line.takes.size(), c.takes.size());
        for (size_t i = 0; i < c.offsets.size(); ++i) {
            EXPECT_NEAR(line.takes[i].offsetS, c.offsets[i], 1e-9) << i;
            EXPECT_NEAR(line.takes[i].endS, c.offsets[i] + c.takes[i].durationS, 1e-9) << i;
            EXPECT_EQ(line.takes[i].placedAtStart, !c.takes[i].hasStart) << i;
        }
        EXPECT_EQ(line.beginS, 0.0);
        EXPECT_NEAR(line.endS, c.end, 1e-9);
        EXPECT_EQ(line.hasOverlap, c.hasOverlap);
        EXPECT_NEAR(line.overlapBeginS, c.overlapBegin, 1e-9);
        EXPECT_NEAR(line.overlapEndS, c.overlapEnd, 1e-9);
        EXPECT_EQ(line.startSpreadMs, c.spreadMs);
        EXPECT_EQ(line.warnings.size(), c.warnings);
    }
    EXPECT_TRUE(placeSceneTakes({}).takes.empty());
    // The scene's start as an instant: the earliest take's.
    const SceneTimeline line = placeSceneTakes({timed(s + 1500, 2.0), timed(s, 1.0)});
    EXPECT_TRUE(line.hasOrigin);
    EXPECT_EQ(line.originUtcMs, s);
    EXPECT_FALSE(placeSceneTakes({untimed(1.0)}).hasOrigin);
}

TEST(SceneTimeline, ActorsHoldTheirFirstAndLastPose)
{
    ScenePlacement p;
    p.offsetS = p.startS = 1.0;
    p.endS = 3.0;
    // The take time is the scene time less the offset, held between 0 and the take's 2 s: 0.0
    // gives -1 and is held at 0, 1.5 gives 0.5, and 9.0 gives 8 and is held at 2.
    EXPECT_EQ(sceneTakeTime(p, 2.0, 0.0), 0.0);
    EXPECT_EQ(sceneTakeTime(p, 2.0, 1.5), 0.5);
    EXPECT_EQ(sceneTakeTime(p, 2.0, 9.0), 2.0);
}

// A rest skeleton standing `x` metres to the side.
JointPositionTable standingAt(float x)
{
    JointPositionTable rest = defaultRestJoints();
    // All joints move by the same amount, so the bone offsets stay as they are and only the place
    // of the whole skeleton changes.
    for (osg::Vec3f& j : rest)
        j.x() += x;
    return rest;
}

// The root translation keys of the node named `node` (every key: x, y, z).
std::vector<float> rootKeys(const tinygltf::Model& m, int node)
{
    // The keys come as one flat list, so key k starts at 3 * k. The list is empty when the node
    // has no translation channel, and a model without animations throws at at(0).
    for (const tinygltf::AnimationChannel& c : m.animations.at(0).channels)
        if (c.target_node == node && c.target_path == "translation")
            return floatsOf(m, m.animations[0].samplers[size_t(c.sampler)].output);
    return {};
}

int nodeNamed(const tinygltf::Model& m, const std::string& name)
{
    for (size_t i = 0; i < m.nodes.size(); ++i)
        if (m.nodes[i].name == name)
            return int(i);
    return -1;
}

class SceneExportTest : public ::testing::Test
{
protected:
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    // Anna's take of 3 s from the scene's start, Ben's of 2 s placed at 0.5 s, 2 m beside her.
    std::vector<SceneExportActor> actors()
    {
        // The 500 ms between the two starts put Ben at 0.5 s. The durations given here have to
        // agree with those handed to the actors below.
        const SceneTimeline line = placeSceneTakes({timed(1760000000000LL, 3.0), timed(1760000000500LL, 2.0)});
        // The actors hold pointers to the fixture's sources, which therefore have to outlive the
        // export.
        SceneExportActor a{"Anna", &anna, line.takes[0], 3.0};
        SceneExportActor b{"Ben", &ben, line.takes[1], 2.0};
        return {a, b};
    }
    SceneExportRequest request(int type, const char* file)
    {
        SceneExportRequest r;
        r.exportType = type;
        r.path = path(file);
        r.beginS = 0.0;
        r.endS = 3.0;
        r.rate = 100.0;
        r.sceneName = "scene";
        return r;
    }
    // The root keys of one actor's own export (a take of `duration` s).
    std::vector<float> singleExportRoot(SyntheticExportSource& source, double duration, const char* file)
    {
        DriverHarness h;
        h.driver->setExportSource(&source);
        h.driver->setExportTarget(9, path(file));
        const ExportRun r = h.run(0.0, duration, 100.0);
        EXPECT_TRUE(r.ok) << r.message.toStdString();
        tinygltf::Model m;
        std::string error, warning;
        EXPECT_TRUE(tinygltf::TinyGLTF().LoadBinaryFromFile(&m, &error, &warning, path(file))) << error;
        // In a single export the root is node 0. After a failed load the list is empty, and the
        // caller's size check stops the test.
        return m.nodes.empty() ? std::vector<float>() : rootKeys(m, 0);
    }

    QTemporaryDir dir;
    SyntheticExportSource anna{standingAt(0.0f)};
    SyntheticExportSource ben{standingAt(2.0f)};
};

TEST_F(SceneExportTest, GltfHoldsEveryActorWhereItsOwnExportHasIt)
{
    std::string error;
    std::vector<int> progress;
    ASSERT_TRUE(exportScene(actors(), request(9, "scene.glb"), [&](int p) { progress.push_back(p); }, nullptr, error))
        << error;
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    tinygltf::Model m;
    std::string warning;
    ASSERT_TRUE(tinygltf::TinyGLTF().LoadBinaryFromFile(&m, &error, &warning, path("scene.glb"))) << error;
    ASSERT_EQ(m.skins.size(), 2u);
    EXPECT_EQ(m.skins[0].name, "Anna");
    EXPECT_EQ(m.skins[1].name, "Ben");
    ASSERT_EQ(m.meshes.size(), 2u);
    ASSERT_EQ(m.scenes.at(0).nodes.size(), 4u);   // each actor's node and its avatar
    for (const char* name : {"Anna", "Ben"}) {
        SCOPED_TRACE(name);
        const int node = nodeNamed(m, name);
        ASSERT_GE(node, 0);
        ASSERT_EQ(m.nodes[size_t(node)].children.size(), 1u);   // the skeleton
        EXPECT_EQ(m.nodes[size_t(m.nodes[size_t(node)].children[0])].name, "Hips");
        EXPECT_GE(nodeNamed(m, std::string(name) + " Avatar"), 0);
        EXPECT_TRUE(m.nodes[size_t(node)].extras.Has("recordedFromSeconds"));
    }
    EXPECT_NEAR(m.nodes[size_t(nodeNamed(m, "Ben"))].extras.Get("recordedFromSeconds").GetNumberAsDouble(), 0.5, 1e-9);
    ASSERT_EQ(m.animations.size(), 1u);
    EXPECT_EQ(m.animations[0].channels.size(), 2u * 54u);
    const std::vector<float> times = floatsOf(m, m.animations[0].samplers[0].input);
    EXPECT_EQ(times.size(), 301u);   // the longer take's frames
    // Each actor's hips at three instants, against the actor's own export at its take time.
    const std::vector<float> annaRoot = rootKeys(m, m.skins[0].joints[0]);
    // The skin leads to each actor's root, because both skeletons have a joint named Hips and a
    // search by name would find the first only.
    const std::vector<float> benRoot = rootKeys(m, m.skins[1].joints[0]);
    const std::vector<float> annaOwn = singleExportRoot(anna, 3.0, "anna.glb");
    const std::vector<float> benOwn = singleExportRoot(ben, 2.0, "ben.glb");
    ASSERT_EQ(annaOwn.size(), 3u * 301u);
    ASSERT_EQ(benOwn.size(), 3u * 201u);
    // All three frames lie within Ben's stretch of 50 to 250, so neither actor is holding a pose.
    for (const int frame : {70, 150, 240}) {
        SCOPED_TRACE(frame);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(annaRoot[size_t(3 * frame + c)], annaOwn[size_t(3 * frame + c)], 0.001);
            // Ben starts 0.5 s, or 50 frames, into the scene: scene frame 150 is frame 100 of his
            // own export.
            EXPECT_NEAR(benRoot[size_t(3 * frame + c)], benOwn[size_t(3 * (frame - 50) + c)], 0.001);
        }
    }
    // Ben stands 2 m beside Anna, as in the live scene.
    EXPECT_NEAR(benRoot[3 * 150] - annaRoot[3 * 150], 2.0, 0.2);
    // Before his start and after his end he holds his first and last pose.
    for (int c = 0; c < 3; ++c) {
        // Ben's take covers frames 50 to 250: 10 and 49 are both before it, 260 and 300 both after
        // it, and a held pose has to repeat the same floats.
        EXPECT_EQ(benRoot[size_t(3 * 10 + c)], benRoot[size_t(3 * 49 + c)]);
        EXPECT_EQ(benRoot[size_t(3 * 260 + c)], benRoot[size_t(3 * 300 + c)]);
    }
}

TEST_F(SceneExportTest, FbxHoldsARigPerActorUnderItsName)
{
    std::string error;
    // Built rigs (another naming): no template file needed.
    SceneExportRequest r = request(2, "scene.fbx");
    r.options.naming = SkeletonNaming::Unity;
    ASSERT_TRUE(exportScene(actors(), r, {}, nullptr, error)) << error;
    fbx::Scene scene;
    ASSERT_TRUE(fbx::read(path("scene.fbx"), &scene, &error)) << error;
    for (const char* actor : {"Anna", "Ben"}) {
        SCOPED_TRACE(actor);
        fbx::Node* group = scene.findNode(actor);
        ASSERT_NE(group, nullptr);
        // The actor's name and a colon keep the equal joint names of the two rigs apart in one
        // file.
        fbx::Node* hips = scene.findNode(std::string(actor) + ":Hips");
        ASSERT_NE(hips, nullptr);
        fbx::AnimLayer* layer = scene.animStack(0)->layer(0);
        fbx::AnimCurve* x = hips->findCurve(layer, "Lcl Translation", "X");
        ASSERT_NE(x, nullptr);
        // Ben's curve must have 301 keys too, not the 201 of his take, because the keys run over
        // the whole scene.
        EXPECT_EQ(x->keyCount(), 301);
    }
    EXPECT_EQ(scene.animStackCount(), 1);
}

TEST_F(SceneExportTest, BvhIsRefusedAndNothingWritten)
{
    std::string error;
    for (const int type : {0, 1}) {
        EXPECT_FALSE(sceneExportSupports(type));
        EXPECT_FALSE(exportScene(actors(), request(type, "scene.bvh"), {}, nullptr, error));
        EXPECT_NE(error.find("BVH"), std::string::npos);
    }
    // The folder is new for each test, so any file in it would come from the refused exports.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(SceneExportTest, C3dLabelsCarryTheActorsNamesAndGapsAreInvalid)
{
    std::string error;
    ASSERT_TRUE(exportScene(actors(), request(8, "scene.c3d"), {}, nullptr, error)) << error;
    const std::string b = readAll(path("scene.c3d"));
    ASSERT_GT(b.size(), 1024u);
    uint16_t points = 0;
    std::memcpy(&points, b.data() + 2, 2);
    EXPECT_EQ(points, 2 * 53);
    EXPECT_NE(b.find("Anna:Hips"), std::string::npos);
    EXPECT_NE(b.find("Ben:Hips"), std::string::npos);
    // Frame 11 (0.1 s): Ben not yet recorded, his points invalid (residual -1); Anna's valid.
    uint16_t dataStart = 0;
    std::memcpy(&dataStart, b.data() + 16, 2);
    // Block numbers count from 1 in blocks of 512 bytes, and a frame is 106 points of 16 bytes (x,
    // y, z and residual as floats). Skipping 10 frames, 16960 bytes, leads to the 11th.
    const size_t frame = size_t(dataStart - 1) * 512 + 10 * 106 * 16;
    float annaResidual = 0.0f, benResidual = 0.0f;
    std::memcpy(&annaResidual, b.data() + frame + 12, 4);
    // The residual is the fourth float of a point, at byte 12. Anna's 53 points come first, so
    // Ben's first point begins 848 bytes later.
    std::memcpy(&benResidual, b.data() + frame + 53 * 16 + 12, 4);
    EXPECT_EQ(annaResidual, 0.0f);
    EXPECT_EQ(benResidual, -1.0f);
}

TEST(SceneC3dParameters, MoreThan255PointsContinueInLabels2)
{
    std::vector<std::string> labels;
    for (int i = 0; i < 300; ++i)
        labels.push_back("P" + std::to_string(i));
    // C3D stores each parameter dimension in one byte, so one array holds at most 255 labels; the
    // other 45 of the 300 have to go on in a second parameter.
    const std::vector<unsigned char> p = C3dWriter::parameterSection(labels, 100.0f, 10, 9);
    const std::string text(p.begin(), p.end());
    EXPECT_NE(text.find("LABELS2"), std::string::npos);
    EXPECT_NE(text.find("DESCRIPTIONS2"), std::string::npos);
    EXPECT_NE(text.find("P299"), std::string::npos);
}

}  // namespace
}  // namespace scenetest
