// The glTF and C3D exports of the driver: the glTF read back by the writer library's own loader
// and by assimp, its rotations and root positions compared with the BVH export of the same frames;
// the C3D's header and parameters; cancelled and failed exports leave no file.
#include "BvhParser.h"
#include "DriverHarness.h"
#include "GltfAccess.h"
#include "TestSupport.h"

#include "core/tables/SkeletonNamings.h"
#include "export/C3dWriter.h"
#include "export/ExportData.h"
#include "export/GltfWriter.h"
#include "export/SkinnedAvatar.h"
#include "export/SyntheticExportSource.h"

#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cmath>
#include <cstring>

namespace {

// Fixture for exports without a scratch copy of the program's resources. The driver keeps a
// pointer to source, so source is declared before h: members are destroyed in reverse order, and
// the harness goes before the source it points to.
class PoseExportTest : public ::testing::Test
{
protected:
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    // One export of [begin, end] at `rate`; true when it finished well.
    bool exportTo(int type, const char* file, SkeletonNaming naming, double begin, double end, double rate)
    {
        // Options are set on each call because the driver keeps them between runs; a naming from
        // an earlier export in the same test would otherwise carry over.
        ExportOptions options;
        options.naming = naming;
        h.driver->setExportOptions(options);
        h.driver->setTakeName("walk");
        h.driver->setExportTarget(type, path(file));
        const ExportRun r = h.run(begin, end, rate);
        // EXPECT and not ASSERT, since a fatal assertion returns void and cannot stand in a
        // function returning bool. Callers wrap the call in ASSERT_TRUE to stop.
        EXPECT_TRUE(r.started) << r.startError.toStdString();
        EXPECT_TRUE(r.ok) << r.message.toStdString();
        return r.started && r.ok;
    }
    QTemporaryDir dir;
    SyntheticExportSource source{defaultRestJoints()};
    DriverHarness h;
    void SetUp() override { h.driver->setExportSource(&source); }
};

// Turns v by the BVH angles (degrees) of the channel order Z X Y.
osg::Vec3d turnByBvhAngles(double z, double x, double y, const osg::Vec3d& v)
{
    const double r = M_PI / 180.0;
    // The innermost turn, about y, acts first, then x, then z, which is how a BVH reader applies
    // channels listed as Z X Y. Turning the vector step by step avoids any dependence on the order
    // in which osg multiplies quaternions. With z = 90 and the others 0, the x axis goes to the y
    // axis.
    return osg::Quat(z * r, osg::Vec3d(0, 0, 1)) * (osg::Quat(x * r, osg::Vec3d(1, 0, 0)) * (osg::Quat(y * r, osg::Vec3d(0, 1, 0)) * v));
}

// The library has separate loaders for the binary and the text form. Warnings are dropped; only
// the error text reaches the caller.
bool loadGltf(const std::string& file, bool binary, tinygltf::Model& model, std::string& error)
{
    tinygltf::TinyGLTF loader;
    std::string warning;
    return binary ? loader.LoadBinaryFromFile(&model, &error, &warning, file)
                  : loader.LoadASCIIFromFile(&model, &error, &warning, file);
}

// Uses the BVH export as the reference: both files cover the same range at the same rate, so frame
// f of one must show the pose of frame f of the other. The namings differ on purpose, which is why
// joints are matched by index and not by name.
TEST_F(PoseExportTest, GltfReadBackMatchesTheBvhOfTheSameFrames)
{
    ASSERT_TRUE(exportTo(0, "walk.bvh", SkeletonNaming::Own, 0.5, 2.5, 30.0));
    const ParsedBvh bvh = parseBvh(readAll(path("walk.bvh")));
    ASSERT_TRUE(bvh.ok) << bvh.error;
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "glb" : "gltf");
        const char* file = binary ? "walk.glb" : "walk.gltf";
        ASSERT_TRUE(exportTo(binary ? 9 : 10, file, SkeletonNaming::Unity, 0.5, 2.5, 30.0));
        if (!binary) {
            // The text form keeps its binary data in a file beside it, and a plain base name such
            // as walk is used for it unchanged.
            EXPECT_TRUE(fileExists(path("walk.bin")));
        }
        tinygltf::Model m;
        std::string error;
        ASSERT_TRUE(loadGltf(path(file), binary, m, error)) << error;
        ASSERT_EQ(m.skins.size(), 1u);
        ASSERT_EQ(m.skins[0].joints.size(), 53u);
        // The skin must list its joints in bone order, because the vertices refer to them by
        // position in this list.
        for (int k = 0; k < 53; ++k)
            EXPECT_EQ(m.nodes[size_t(m.skins[0].joints[size_t(k)])].name, skeletonBoneName(SkeletonNaming::Unity, k));
        EXPECT_EQ(m.accessors[size_t(m.skins[0].inverseBindMatrices)].count, 53u);
        ASSERT_EQ(m.meshes.size(), 1u);
        const auto& attributes = m.meshes[0].primitives[0].attributes;
        for (const char* a : {"POSITION", "NORMAL", "COLOR_0", "JOINTS_0", "WEIGHTS_0"})
            EXPECT_EQ(attributes.count(a), 1u) << a;
        ASSERT_EQ(m.animations.size(), 1u);
        const tinygltf::Animation& anim = m.animations[0];
        EXPECT_EQ(anim.name, "walk");
        // One translation channel for the root plus one rotation channel for each of the 53 bones.
        ASSERT_EQ(anim.channels.size(), 54u);
        // Sampler 0 is taken as the root translation. The loop over rotations starts at channel 1
        // for the same reason.
        const std::vector<float> times = floatsOf(m, anim.samplers[0].input);
        ASSERT_EQ(int(times.size()), h.driver->frameCount());
        ASSERT_EQ(times.size(), bvh.frames.size());
        EXPECT_NEAR(times[1] - times[0], 1.0 / 30.0, 1e-6);
        // Root translation (metres, y up) against the BVH's root position (centimetres, y up).
        const std::vector<float> root = floatsOf(m, anim.samplers[0].output);
        // The largest deviation is collected and checked once after the loops, so a systematic
        // error gives one failure and not one for every frame and joint.
        double worstPosition = 0.0, worstTurn = 0.0;
        for (size_t f = 0; f < times.size(); ++f)
            for (int i = 0; i < 3; ++i)
                worstPosition = std::max(worstPosition, std::fabs(root[3 * f + size_t(i)] * 100.0 - bvh.frames[f][size_t(i)]));
        // Every joint's rotation turns the axes as the BVH's three angles do.
        for (size_t c = 1; c < anim.channels.size(); ++c) {
            // The node index is used as the bone index without a lookup, so the bones' nodes must
            // come first in the model, in bone order.
            const int bone = anim.channels[c].target_node;
            ASSERT_EQ(anim.channels[c].target_path, "rotation");
            const std::vector<float> q = floatsOf(m, anim.samplers[size_t(anim.channels[c].sampler)].output);
            for (size_t f = 0; f < times.size(); ++f) {
                // glTF stores quaternions as x, y, z, w, the same order this constructor takes.
                const osg::Quat turn(q[4 * f], q[4 * f + 1], q[4 * f + 2], q[4 * f + 3]);
                const std::vector<double>& line = bvh.frames[f];
                // A BVH line holds three root positions and then three angles per bone, so bone 2
                // starts at 3 + 3 * 2 = 9.
                const size_t at = 3 + 3 * size_t(bone);
                // Comparing turned axes and not quaternions matters because q and -q are the same
                // rotation but differ in every number.
                for (const osg::Vec3d& axis : {osg::Vec3d(1, 0, 0), osg::Vec3d(0, 1, 0), osg::Vec3d(0, 0, 1)})
                    worstTurn = std::max(worstTurn, (turn * axis - turnByBvhAngles(line[at], line[at + 1], line[at + 2], axis)).length());
            }
        }
        // In centimetres, after the factor of 100 above.
        EXPECT_LT(worstPosition, 1e-3);
        // The distance between two unit vectors is close to the angle in radians, so this allows
        // roughly 0.006 degrees.
        EXPECT_LT(worstTurn, 1e-4);
    }
}

// A second, independent reader. It is optional: the test is skipped on machines without the
// command line tool.
TEST_F(PoseExportTest, AssimpReadsTheSkinnedFigure)
{
    const QString assimp = QStandardPaths::findExecutable("assimp");
    if (assimp.isEmpty())
        GTEST_SKIP() << "no assimp";
    ASSERT_TRUE(exportTo(9, "walk.glb", SkeletonNaming::Own, 0.0, 1.0, 24.0));
    QProcess p;
    p.start(assimp, {"info", QString::fromStdString(path("walk.glb"))});
    // Up to two minutes, in milliseconds; a reader that hangs fails the test and does not block
    // the suite.
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0);
    // The tool pads its columns with blanks; simplified() folds each run of white space into one
    // blank so that the texts below can be matched.
    const QString out = QString::fromUtf8(p.readAllStandardOutput()).simplified();
    // 53 channels here against 54 in the file: assimp keeps one channel per node, so the root's
    // translation and rotation count as one.
    for (const char* line : {"Meshes: 1", "Animations: 1", "Bones: 53", "Animation Channels: 53"})
        EXPECT_TRUE(out.contains(QLatin1String(line))) << line << " in " << out.toStdString();
}

// Letters, digits and the marks - . _ ~ stay as they are. Any other character becomes one
// underscore, and a hash is then added to the name.
TEST(GltfBufferFile, TheBufferIsNamedSoThatNoReaderMustUndoEscapes)
{
    struct Case
    {
        QString base;
        QString expectedPrefix;  // the whole name, or what comes before "-<hash>.bin"
        bool hashed;
    } const cases[] = {
        {"walk", "walk", false},
        {"walk-2.take_v1~", "walk-2.take_v1~", false},
        {"20261216_130316_Actor SN-1403013E", "20261216_130316_Actor_SN-1403013E", true},
        {"动作 1", "___1", true},
        {"a%20b#c?d", "a_20b_c_d", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base.toStdString());
        const QString name = GltfWriter::bufferFileName(c.base);
        if (!c.hashed) {
            EXPECT_EQ(name, c.expectedPrefix + QStringLiteral(".bin"));
            continue;
        }
        ASSERT_TRUE(name.startsWith(c.expectedPrefix + QLatin1Char('-'))) << name.toStdString();
        // Prefix, dash, eight hash characters and ".bin": for the prefix ___1 that is 4 + 1 + 8 +
        // 4 = 17.
        EXPECT_EQ(name.size(), c.expectedPrefix.size() + 1 + 8 + 4);
        // The same base must give the same name on each call, since tests and writer work it out
        // separately.
        EXPECT_EQ(GltfWriter::bufferFileName(c.base), name);
    }
    // Names that differ only where they are made plain keep apart.
    EXPECT_NE(GltfWriter::bufferFileName(QStringLiteral("a b")), GltfWriter::bufferFileName(QStringLiteral("a#b")));
    // a_b needs no change and so gets no hash, which keeps it apart from the changed form of "a
    // b".
    EXPECT_NE(GltfWriter::bufferFileName(QStringLiteral("a b")), GltfWriter::bufferFileName(QStringLiteral("a_b")));
}

TEST_F(PoseExportTest, AGltfWithABlankInItsNameIsReadWholeByTinygltfAndAssimp)
{
    const char* file = "20261216_130316_Actor SN-1403013E.gltf";
    ASSERT_TRUE(exportTo(10, file, SkeletonNaming::Own, 0.0, 1.0, 24.0));
    const QString bin = GltfWriter::bufferFileName(QStringLiteral("20261216_130316_Actor SN-1403013E"));
    EXPECT_TRUE(fileExists(path(bin.toUtf8().constData())));
    tinygltf::Model m;
    std::string error;
    ASSERT_TRUE(loadGltf(path(file), false, m, error)) << error;
    ASSERT_EQ(m.buffers.size(), 1u);
    // The reference must be the file's name letter for letter, with no percent escapes to undo.
    EXPECT_EQ(m.buffers[0].uri, bin.toStdString());
    const QString assimp = QStandardPaths::findExecutable("assimp");
    if (assimp.isEmpty())
        GTEST_SKIP() << "no assimp";
    QProcess p;
    p.start(assimp, {"info", QString::fromStdString(path(file))});
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(p.readAllStandardOutput()).simplified();
    for (const char* line : {"Meshes: 1", "Animations: 1", "Bones: 53"})
        EXPECT_TRUE(out.contains(QLatin1String(line))) << line << " in " << out.toStdString();
}

TEST(SkinnedAvatar, EveryBoneCarriesAClosedColouredPart)
{
    const SkinnedAvatar avatar = buildSkinnedAvatar(defaultRestJoints());
    ASSERT_GT(avatar.vertexCount(), 1000u);
    // Triangles are stored as three vertices each, without an index list.
    ASSERT_EQ(avatar.vertexCount() % 3, 0u);
    ASSERT_EQ(avatar.positions.size(), 3 * avatar.vertexCount());
    // Counts by bone index, so a value of 53 or more in joints would fall outside this table.
    std::vector<int> perBone(53, 0);
    for (uint8_t j : avatar.joints)
        ++perBone[j];
    for (int k = 0; k < 53; ++k)
        EXPECT_GT(perBone[size_t(k)], 0) << "bone " << k;
    for (size_t v = 0; v < avatar.vertexCount(); ++v) {
        const osg::Vec3f n(avatar.normals[3 * v], avatar.normals[3 * v + 1], avatar.normals[3 * v + 2]);
        ASSERT_NEAR(n.length(), 1.0f, 1e-4f);
    }
    // y up, feet on the floor, arms along x, toes toward +z.
    float minY = 1e9f, maxY = -1e9f, maxZ = -1e9f;
    for (size_t v = 0; v < avatar.vertexCount(); ++v) {
        minY = std::min(minY, avatar.positions[3 * v + 1]);
        maxY = std::max(maxY, avatar.positions[3 * v + 1]);
        maxZ = std::max(maxZ, avatar.positions[3 * v + 2]);
    }
    EXPECT_NEAR(minY, 0.0f, 0.02f);
    EXPECT_GT(maxY, 1.5f);
    EXPECT_GT(maxZ, 0.15f);
    // A table without the full set of joints gives an empty avatar, not a partial one.
    EXPECT_TRUE(buildSkinnedAvatar(JointPositionTable(10)).positions.empty());
}

// Little-endian readers for the header and parameter checks.
unsigned u16(const std::string& b, size_t at) { return unsigned(uint8_t(b[at])) | unsigned(uint8_t(b[at + 1])) << 8; }
float f32(const std::string& b, size_t at)
{
    float f;
    // Copied bytewise because the offset need not be aligned for a float. The bytes are taken in
    // the order of the host.
    std::memcpy(&f, b.data() + at, 4);
    return f;
}

// Reads the file at fixed byte offsets, so a change in the header's layout shows here even if the
// writer stays consistent with itself.
TEST_F(PoseExportTest, C3dHeaderAndFrames)
{
    ASSERT_TRUE(exportTo(8, "walk.c3d", SkeletonNaming::Mannequin, 0.0, 1.0, 50.0));
    const std::string b = readAll(path("walk.c3d"));
    // One header block and at least one parameter block of 512 bytes; the fixed offsets below rely
    // on it.
    ASSERT_GE(b.size(), 1024u);
    EXPECT_EQ(uint8_t(b[0]), 2);
    EXPECT_EQ(uint8_t(b[1]), 0x50);
    EXPECT_EQ(u16(b, 2), 53u);
    EXPECT_EQ(u16(b, 4), 0u);
    EXPECT_EQ(u16(b, 6), 1u);
    // Frames count from 1, so the last frame's number equals the number of frames.
    EXPECT_EQ(int(u16(b, 8)), h.driver->frameCount());
    // A negative scale marks the points as stored in floats, not in scaled integers.
    EXPECT_LT(f32(b, 12), 0.0f);
    EXPECT_FLOAT_EQ(f32(b, 20), 50.0f);
    EXPECT_EQ(uint8_t(b[512 + 3]), 84);   // Intel
    const unsigned dataStart = u16(b, 16);
    // Blocks count from 1 and the parameters start at block 2, so with n parameter blocks the data
    // begins at block 2 + n.
    EXPECT_EQ(dataStart, 2u + uint8_t(b[512 + 2]));
    // Each point takes four floats, 16 bytes, so a frame of 53 points is 848 bytes with nothing
    // after the last one.
    EXPECT_EQ(b.size(), (dataStart - 1) * 512 + size_t(h.driver->frameCount()) * 53 * 16);
    const std::string params = b.substr(512, (dataStart - 2) * 512);
    for (const char* text : {"POINT", "LABELS", "RATE", "UNITS", "SCALE", "TRIAL", "MANUFACTURER", "pelvis", "hand_r"})
        EXPECT_NE(params.find(text), std::string::npos) << text;
    // First frame: the rest pose, the pelvis at the reference position, in millimetres.
    const osg::Vec3f hips = defaultRestJoints()[0] * 1000.0f;
    const size_t first = (dataStart - 1) * 512;
    // Compared component by component, so the points must keep the axes of the rest table; only
    // the unit changes.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(f32(b, first + 4 * size_t(i)), hips[i], 0.01f);
}

TEST_F(PoseExportTest, CancelledAndFailedExportsLeaveNoFile)
{
    for (const int type : {8, 9, 10}) {
        SCOPED_TRACE(type);
        const std::string file = path(type == 8 ? "c.c3d" : type == 9 ? "c.glb" : "c.gltf");
        // Cancels after a quarter of the range, when frames have already been taken in and there
        // is something to clean up.
        source.onStep = [this](double t) {
            if (t > 0.5)
                h.driver->cancelExport();
        };
        h.driver->setExportTarget(type, file);
        const ExportRun r = h.run(0.0, 2.0, 30.0);
        source.onStep = nullptr;
        ASSERT_TRUE(r.started);
        EXPECT_FALSE(r.ok);
        // Lists hidden files and folders too, so a temporary file or a separate glTF buffer left
        // behind also fails.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
    }
}

TEST(C3dParameters, SectionIsWholeBlocksEndingTheList)
{
    // 53 labels of 25 characters are 1325 bytes, more than two blocks, so the section must grow
    // and its block count must follow. The value 70000 does not fit in 16 bits.
    const std::vector<std::string> labels(53, "a_rather_long_joint_label");
    const std::vector<unsigned char> p = C3dWriter::parameterSection(labels, 100.0f, 70000, 9);
    ASSERT_EQ(p.size() % 512, 0u);
    EXPECT_EQ(p[2], p.size() / 512);
    EXPECT_EQ(p[3], 84);
}

// The position in this list is the type number given to setExportTarget, so a name inserted
// earlier would shift the numbers used in these tests.
TEST(ExportTypes, GltfAndC3dAreNamed)
{
    ASSERT_EQ(exportTypeNames.size(), 11u);
    EXPECT_EQ(exportTypeNames[8], "C3D");
    EXPECT_EQ(exportTypeNames[9], "glTF binary");
    EXPECT_EQ(exportTypeNames[10], "glTF");
}

}  // namespace
