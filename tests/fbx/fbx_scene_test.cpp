// The scene model: time conversion, key operations, node lookup, settings, writer registry,
// exporter.
#include "fbxtestrig.h"

#include "platform/fbx/fbxio.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

using namespace fbx;

// One second is 46186158000 ticks, which divides by 30 without remainder, so a frame at 30 fps is
// a whole 1539538600 ticks and the results can be compared exactly.
TEST(FbxScene, TimeConversion)
{
    EXPECT_EQ(timeFromSeconds(1.0), 46186158000LL);
    EXPECT_EQ(timeFromSeconds(1.0 / 30.0), 1539538600LL);
    EXPECT_EQ(timeFromSeconds(3.2), 147795705600LL);
    EXPECT_EQ(timeFromSeconds(-0.5), -23093079000LL);
    EXPECT_DOUBLE_EQ(timeToSeconds(46186158000LL * 3), 3.0);
    EXPECT_EQ(timeFromSeconds(1e300), 0);   // out of range gives 0, not undefined behaviour
}

// One curve goes through its whole life here: empty, first key, a key appended, a key inserted,
// cleared. Each step builds on the keys left by the one before, so moving a call changes the
// expected indices and values.
TEST(FbxScene, KeyAddReusesAndInserts)
{
    Scene s;
    AnimCurve* c = s.createNode("A", NodeType::LimbNode)->curve(s.createAnimLayer(s.createAnimStack("S"), "L"),
                                                                 "Lcl Rotation", "X", true);
    ASSERT_NE(c, nullptr);
    c->setDefaultValue(5.0);
    const int first = c->keyAdd(0);
    EXPECT_EQ(first, 0);
    EXPECT_FLOAT_EQ(c->keyValue(0), 5.0f);          // an empty curve keys its default
    EXPECT_EQ(c->keyAdd(0), 0);                     // same time: same key
    EXPECT_EQ(c->keyCount(), 1);
    // Setting 10 separates the key's value from the default of 5, so the append below shows that a
    // new key takes the curve's value and not the default.
    ASSERT_TRUE(c->keySet(0, 0, 10.0f));
    const int last = c->keyAdd(100);
    EXPECT_EQ(last, 1);
    EXPECT_FLOAT_EQ(c->keyValue(1), 10.0f);         // appended: value of the curve there
    // Gives the curve a slope for the insert: at 25 of 100 ticks the value is 10 + (20 - 10) * 25
    // / 100 = 12.5.
    ASSERT_TRUE(c->keySet(1, 100, 20.0f));
    const int mid = c->keyAdd(25);                  // inserted: linear value between neighbours
    EXPECT_EQ(mid, 1);
    EXPECT_FLOAT_EQ(c->keyValue(1), 12.5f);
    // The insert moved the key at 100 from index 1 to 2, so an index returned by an earlier
    // keyAdd, such as last, no longer names the same key.
    EXPECT_EQ(c->keyTime(2), 100);
    EXPECT_FALSE(c->keySet(1, 100, 0.0f));          // would break the time order
    EXPECT_FALSE(c->keySet(7, 5, 0.0f));
    // Constant on key 0 governs the stretch up to the key at 25, so time 20 gives 10, where linear
    // interpolation towards 12.5 would give 12.
    ASSERT_TRUE(c->keySet(0, 0, 10.0f, Interpolation::Constant));
    EXPECT_FLOAT_EQ(c->evaluate(20), 10.0f);
    EXPECT_FLOAT_EQ(c->evaluate(1000), 20.0f);
    // Key 1 came from keyAdd and its one keySet was refused, so these are the flags a key gets
    // when no interpolation was chosen.
    EXPECT_EQ(c->keyAttrFlags(1), keyflags::Linear | keyflags::TangentAuto);
    EXPECT_EQ(c->keyAttrFlags(0), keyflags::Constant);
    c->keyClear();
    EXPECT_EQ(c->keyCount(), 0);
}

TEST(FbxScene, CurvesPerPropertyAndChannel)
{
    Scene s;
    Node* hips = s.createNode("Hips", NodeType::LimbNode);
    // Set before any curve exists, because the new curve node and its curves take their defaults
    // from the property: Y is expected to be 2 in both below.
    hips->setLclTranslation({1, 2, 3});
    AnimLayer* layer = s.createAnimLayer(s.createAnimStack("Take 001"), "BaseLayer");
    // With false the call just looks up and gives null when there is no curve; with true it
    // creates what is missing and returns the same curve on later calls.
    EXPECT_EQ(hips->curve(layer, "Lcl Translation", "X", false), nullptr);
    AnimCurve* tx = hips->curve(layer, "Lcl Translation", "X", true);
    AnimCurve* ty = hips->curve(layer, "Lcl Translation", "Y", true);
    AnimCurve* rx = hips->curve(layer, "Lcl Rotation", "X", true);
    EXPECT_NE(tx, ty);
    EXPECT_EQ(hips->curve(layer, "Lcl Translation", "X", true), tx);
    // Three curves but two curve nodes: X and Y of the translation share one, the rotation has its
    // own.
    EXPECT_EQ(layer->curveNodeCount(), 2);
    const AnimCurveNode* t = layer->findCurveNode(hips, "Lcl Translation");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name(), "T");
    EXPECT_EQ(layer->findCurveNode(hips, "Lcl Rotation")->name(), "R");
    EXPECT_DOUBLE_EQ(t->properties().getDouble("d|Y"), 2.0);
    EXPECT_DOUBLE_EQ(ty->defaultValue(), 2.0);
    // The curve node files its channels as "d|X", while Node::curve takes the plain axis "X".
    EXPECT_EQ(t->curve("d|X"), tx);
    EXPECT_NE(rx, nullptr);
    EXPECT_EQ(hips->curve(nullptr, "Lcl Rotation", "X", true), nullptr);
}

TEST(FbxScene, FindNodeIsBreadthFirst)
{
    Scene s;
    Node* a = s.createNode("A", NodeType::Null);
    // This Twin is created first and hangs below B, the first child of A, so a search in creation
    // order or depth first would return it instead of the one directly under A.
    Node* deep = s.createNode("Twin", NodeType::Null, s.createNode("B", NodeType::Null, a));
    Node* shallow = s.createNode("Twin", NodeType::Null, a);
    EXPECT_EQ(s.findNode("Twin"), shallow);
    EXPECT_NE(s.findNode("Twin"), deep);
    EXPECT_EQ(s.findNode("twin"), nullptr);
    EXPECT_EQ(s.findNode("RootNode"), nullptr);
    // A is an ancestor of deep through B, so the move is refused and A keeps its parent.
    EXPECT_FALSE(s.setParent(a, deep));   // a cycle
    EXPECT_EQ(a->parent(), s.rootNode());
    EXPECT_TRUE(s.setParent(shallow, s.rootNode()));
    EXPECT_EQ(a->childCount(), 1);
    EXPECT_EQ(s.rootNode()->childCount(), 2);
}

TEST(FbxScene, GlobalSettingsAndLayer)
{
    GlobalSettings g;
    EXPECT_EQ(g.axisSystem(), AxisSystem{});
    EXPECT_EQ(g.unitScaleFactor(), 1.0);
    // 29.97 and 90 have no mode of their own here and become Custom, yet frameRate must still
    // return the number that was set.
    struct { double fps; TimeMode mode; } table[] = {
        {24, TimeMode::Frames24}, {25, TimeMode::Pal}, {30, TimeMode::Frames30}, {60, TimeMode::Frames60},
        {100, TimeMode::Frames100}, {120, TimeMode::Frames120}, {29.97, TimeMode::Custom}, {90, TimeMode::Custom}};
    for (const auto& row : table) {
        g.setFrameRate(row.fps);
        EXPECT_EQ(g.timeMode(), row.mode) << row.fps;
        EXPECT_DOUBLE_EQ(g.frameRate(), row.fps);
    }
    Scene s;
    AnimLayer* l = s.createAnimLayer(s.createAnimStack("S"), "L");
    // The order matters: All sets bits 0 to 23 (0xFFFFFF), then Bool clears bit 9, leaving
    // 0xFFFDFF. The other way round, All would set bit 9 again.
    l->setBlendModeBypass(AnimLayer::All, true);
    l->setBlendModeBypass(AnimLayer::Bool, false);
    EXPECT_EQ(l->blendModeBypass(), ((uint64_t(1) << 24) - 1) & ~(uint64_t(1) << 9));
}

TEST(FbxWriterRegistry, FormatLookupByText)
{
    const struct { const char* text; const char* description; } table[] = {
        {"FBX binary", "FBX binary (*.fbx)"},
        {"FBX ascii", "FBX ascii (*.fbx)"},
        {"FBX encrypted", "FBX encrypted (*.fbx)"},
        {"FBX 6.0 binary", "FBX 6.0 binary (*.fbx)"},
        {"FBX 6.0 ascii", "FBX 6.0 ascii (*.fbx)"},
        {"FBX 6.0 encrypted", "FBX 6.0 encrypted (*.fbx)"},
        {"C3D", "FBX binary (*.fbx)"},   // no match: the native writer
    };
    // Unknown text is not reported as an error: the "C3D" row gets the native format, so a caller
    // cannot tell from the result that nothing matched.
    for (const auto& row : table)
        EXPECT_EQ(writerFormat(findWriterFormat(row.text)).description, row.description) << row.text;
    EXPECT_EQ(writerFormat(nativeWriterFormat()).description, "FBX binary (*.fbx)");
    EXPECT_EQ(writerFormatCount(), 6);
    for (int i = 0; i < writerFormatCount(); ++i)
        EXPECT_TRUE(writerFormat(i).isFbx);
}

TEST(FbxWriterRegistry, ExporterWritesOrExplains)
{
    QTemporaryDir dir;
    Scene scene;
    fbxtest::buildRig(scene);
    IOSettings ios;
    ios.setBoolProp("Export|AdvOptGrp|Fbx|Animation", true);
    EXPECT_TRUE(ios.getBoolProp("Export|AdvOptGrp|Fbx|Animation", false));

    const struct { const char* text; bool writes; const char* reason; } table[] = {
        {"FBX binary", true, ""},
        {"FBX ascii", true, ""},
        {"FBX encrypted", false, "encrypted FBX is not supported"},
        {"FBX 6.0 binary", true, ""},
        {"FBX 6.0 ascii", true, ""},
        {"FBX 6.0 encrypted", false, "encrypted FBX is not supported"},
    };
    for (const auto& row : table) {
        // Each format gets a file of its own, so the check that a refused one leaves no file
        // cannot be misled by an earlier row.
        const QString path = dir.filePath(QString(row.text).replace(' ', '_') + ".fbx");
        Exporter ex;
        const bool ok = ex.initialize(path.toStdString(), findWriterFormat(row.text), &ios);
        EXPECT_EQ(ok, row.writes) << row.text;
        // The refusal comes from initialize, before any scene is handed over; exportScene must
        // then fail as well instead of writing in some other format.
        if (!row.writes) {
            EXPECT_NE(ex.errorText().find(row.reason), std::string::npos) << ex.errorText();
            EXPECT_FALSE(ex.exportScene(scene));
            EXPECT_FALSE(QFile::exists(path)) << row.text;
            continue;
        }
        ASSERT_TRUE(ex.exportScene(scene)) << ex.errorText();
        Scene back;
        std::string err;
        ASSERT_TRUE(read(path.toStdString(), &back, &err)) << err;
        EXPECT_EQ(back.nodeCount(), scene.nodeCount());
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        // Both sides are bools, so this checks two things: binary files start with "Kayda", and
        // ASCII files do not.
        EXPECT_EQ(f.read(5) == "Kayda", std::string(row.text).find("binary") != std::string::npos);
    }
    Exporter bad;
    EXPECT_FALSE(bad.initialize(dir.filePath("missing/dir/x.fbx").toStdString(), nativeWriterFormat()));
    // The message names the file and the system's reason.
    EXPECT_NE(bad.errorText().find("missing/dir/x.fbx"), std::string::npos) << bad.errorText();
    EXPECT_NE(bad.errorText().find(std::strerror(ENOENT)), std::string::npos) << bad.errorText();
}

// Checks that initialize may succeed on an existing file without emptying it, so an export
// abandoned afterwards costs the user nothing.
TEST(FbxWriterRegistry, ExistingFileSurvivesAnExportThatNeverHappens)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("kept.fbx");
    {
        // The inner scope closes the file, so its content is written out before the exporter opens
        // the same path.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old content");
    }
    {
        Exporter ex;
        ASSERT_TRUE(ex.initialize(path.toStdString(), nativeWriterFormat()));
    }   // destroyed without exporting
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old content"));
}

} // namespace
