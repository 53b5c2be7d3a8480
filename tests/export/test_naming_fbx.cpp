// FBX exports under every skeleton naming, in metres and with our Z up, read back by our reader
// and by assimp: the joints take the naming's names with the default export's hierarchy and keys.
#include "AssimpDump.h"
#include "ScratchExport.h"

#include "export/ExportJoints.h"
#include "platform/fbx/fbxio.h"

#include <map>
#include <set>

namespace {

// Exports the same take with the default joint names and with a chosen naming, reads both files
// back and compares them joint by joint. A default node's name is turned into a bone index and the
// index into the naming's name, so the scenes are matched by bone and not by node order. The
// default export has a Hips node above the bones, while the preset namings put that root on bone
// 0, which is therefore checked apart from the rest. The last test reads with assimp and compares
// with the source's own motion.
constexpr SkeletonNaming kPresets[] = {SkeletonNaming::Unity, SkeletonNaming::Mixamo, SkeletonNaming::Mannequin};
constexpr int kFbxTypes[] = {2, 3, 5, 6};   // 7.4 binary and ASCII, 6.1 binary and ASCII

std::unique_ptr<fbx::Scene> readFbx(const std::string& file)
{
    auto scene = std::make_unique<fbx::Scene>();
    std::string error;
    // EXPECT and not ASSERT, because gtest's fatal checks need a function returning void. After a
    // failed read the caller still gets a scene, not a null pointer.
    EXPECT_TRUE(fbx::read(file, scene.get(), &error)) << file << ": " << error;
    return scene;
}

std::set<std::string> nodeNames(const fbx::Scene& scene)
{
    std::set<std::string> names;
    for (int i = 0; i < scene.nodeCount(); ++i)
        names.insert(scene.node(i)->name());
    return names;
}

// A missing node and a missing curve both give an empty list. The first stack and its first layer
// must exist whenever the node does.
std::vector<float> keys(const fbx::Scene& scene, const std::string& node, const char* property, const char* axis)
{
    const fbx::Node* n = scene.findNode(node);
    const fbx::AnimCurve* c = n ? n->findCurve(scene.animStack(0)->layer(0), property, axis) : nullptr;
    return c ? c->values() : std::vector<float>{};
}

// The bone of a default-export node: the export joint's bone, -1 for "Hips".
int boneOfDefaultNode(const std::string& name)
{
    return exportJointBone(name);
}

osg::Quat fromEulerXyzDeg(double x, double y, double z)
{
    const double toRad = 3.141592653589793 / 180.0;
    // osg applies the left factor of a quaternion product first, so this turns about X, then Y,
    // then Z, the order of FBX's default Euler angles.
    return osg::Quat(x * toRad, osg::X_AXIS) * osg::Quat(y * toRad, osg::Y_AXIS) * osg::Quat(z * toRad, osg::Z_AXIS);
}

// The pelvis node of a naming also carries the root's y-up turn (-90 degrees about x, after the
// pelvis' own rotation): its keys are those of the default export's "Spine", turned.
void expectTurnedKeys(const fbx::Scene& scene, const std::string& node, const fbx::Scene& own, const std::string& ownNode)
{
    std::vector<float> k[3], o[3];
    const char* const axes[3] = {"X", "Y", "Z"};
    // The three axes are gathered first, since the turn mixes them and no curve can be compared
    // alone. An ASSERT here leaves only this helper; the calling test goes on with the next joint.
    for (int a = 0; a < 3; ++a) {
        k[a] = keys(scene, node, "Lcl Rotation", axes[a]);
        o[a] = keys(own, ownNode, "Lcl Rotation", axes[a]);
        ASSERT_FALSE(k[a].empty()) << node;
        ASSERT_EQ(k[a].size(), o[a].size()) << node;
    }
    // Takes (x, y, z) to (x, z, -y), so the Z axis (0, 0, 1) ends on Y (0, 1, 0). It stands on the
    // right below because osg applies that factor last.
    const osg::Quat turn(-3.141592653589793 / 2.0, osg::X_AXIS);
    for (size_t f = 0; f < k[0].size(); ++f)
        EXPECT_LT(angleDeg(fromEulerXyzDeg(k[0][f], k[1][f], k[2][f]),
                           fromEulerXyzDeg(o[0][f], o[1][f], o[2][f]) * turn), 0.01)
            << node << " key " << f;
}

class FbxNamingTest : public ScratchExportTest
{
};

TEST_F(FbxNamingTest, EveryTypeTakesEveryNamingWithTheDefaultHierarchyAndKeys)
{
    for (int type : kFbxTypes) {
        const auto own = readFbx(exportTake(type, "own.fbx", ExportOptions()));
        // Without this stop an empty scene would pass the node loop below with nothing compared.
        ASSERT_EQ(own->nodeCount(), 54);
        for (SkeletonNaming naming : kPresets) {
            SCOPED_TRACE(std::to_string(type) + " " + skeletonNamingKey(naming));
            const auto scene = readFbx(exportTake(type, "named.fbx", makeOptions(naming)));
            std::set<std::string> expected;
            for (int bone = 0; bone < SkeletonBoneCount; ++bone)
                expected.insert(skeletonBoneName(naming, bone));
            EXPECT_EQ(nodeNames(*scene), expected);
            for (int i = 0; i < own->nodeCount(); ++i) {
                const fbx::Node* ownNode = own->node(i);
                const int bone = boneOfDefaultNode(ownNode->name());
                if (bone < 0)
                    continue;   // the pelvis node is the root
                const std::string& name = skeletonBoneName(naming, bone);
                const fbx::Node* node = scene->findNode(name);
                ASSERT_NE(node, nullptr) << name;
                // A bone that hangs from Hips by default gets -1 here and must hang from the
                // scene's root node in the named file, since no separate root joint exists there.
                // Other bones must keep their parent bone, under the naming's name.
                const int parentBone = ownNode->parent()->name() == "Hips" ? -1 : boneOfDefaultNode(ownNode->parent()->name());
                EXPECT_EQ(node->parent()->name(), parentBone < 0 ? scene->rootNode()->name()
                                                                 : skeletonBoneName(naming, parentBone));
                // Bone 0 carries the root's translation instead of its own offset, so it is
                // compared with Hips after the loop.
                if (bone > 0) {
                    EXPECT_EQ(node->lclTranslation(), ownNode->lclTranslation()) << name;
                }
                if (bone == 0) {
                    expectTurnedKeys(*scene, name, *own, ownNode->name());
                    continue;
                }
                for (const char* axis : {"X", "Y", "Z"}) {
                    const std::vector<float> k = keys(*scene, name, "Lcl Rotation", axis);
                    // Two missing curves would count as equal in the next check.
                    EXPECT_FALSE(k.empty()) << name;
                    EXPECT_EQ(k, keys(*own, ownNode->name(), "Lcl Rotation", axis)) << name;
                }
            }
            // The pelvis takes the root's place, translation keys and turn.
            const fbx::Node* pelvis = scene->findNode(skeletonBoneName(naming, 0));
            const fbx::Node* hips = own->findNode("Hips");
            EXPECT_EQ(pelvis->lclTranslation(), hips->lclTranslation());
            EXPECT_EQ(pelvis->preRotation(), hips->preRotation());
            EXPECT_EQ(pelvis->lclRotation(), hips->lclRotation());
            // FBX applies a pre-rotation only on a node whose RotationActive is set, so without
            // the flag the pre-rotation compared above would have no effect.
            EXPECT_TRUE(pelvis->rotationActive());
            for (const char* axis : {"X", "Y", "Z"})
                EXPECT_EQ(keys(*scene, pelvis->name(), "Lcl Translation", axis), keys(*own, "Hips", "Lcl Translation", axis));
            EXPECT_EQ(scene->globalSettings().unitScaleFactor(), 1.0);
            EXPECT_EQ(scene->globalSettings().axisSystem(), own->globalSettings().axisSystem());
        }
    }
}

TEST_F(FbxNamingTest, MetresAndZUpAreDeclaredAndTheDataConverted)
{
    const auto own = readFbx(exportTake(2, "own.fbx", ExportOptions()));
    // The two namings cover both places of the root: Own keeps a Hips node above the bones,
    // Mannequin puts the root on bone 0.
    for (SkeletonNaming naming : {SkeletonNaming::Own, SkeletonNaming::Mannequin}) {
        SCOPED_TRACE(skeletonNamingKey(naming));
        const auto scene = readFbx(exportTake(2, "mz.fbx", makeOptions(naming, false, false)));
        EXPECT_EQ(scene->globalSettings().unitScaleFactor(), 100.0);
        const fbx::AxisSystem zUp{2, 1, 1, -1, 0, 1};
        EXPECT_EQ(scene->globalSettings().axisSystem(), zUp);
        const std::string root = naming == SkeletonNaming::Own ? "Hips" : skeletonBoneName(naming, 0);
        const fbx::Node* rootNode = scene->findNode(root);
        ASSERT_NE(rootNode, nullptr);
        EXPECT_EQ(rootNode->preRotation(), (fbx::Vec3{0.0, 0.0, 0.0}));
        // Root: centimetres, y up -> metres, z up.
        const fbx::Vec3 hips = own->findNode("Hips")->lclTranslation();
        const fbx::Vec3 t = rootNode->lclTranslation();
        // The root goes from (x, y, z) to (x, -z, y) / 100: a hips position of (10, 95, 20) cm
        // must read (0.1, -0.2, 0.95) m.
        EXPECT_NEAR(t.x, hips.x / 100.0, 1e-6);
        EXPECT_NEAR(t.y, -hips.z / 100.0, 1e-6);
        EXPECT_NEAR(t.z, hips.y / 100.0, 1e-6);
        const std::vector<float> x = keys(*own, "Hips", "Lcl Translation", "X");
        const std::vector<float> y = keys(*own, "Hips", "Lcl Translation", "Y");
        const std::vector<float> z = keys(*own, "Hips", "Lcl Translation", "Z");
        const std::vector<float> mx = keys(*scene, root, "Lcl Translation", "X");
        const std::vector<float> my = keys(*scene, root, "Lcl Translation", "Y");
        const std::vector<float> mz = keys(*scene, root, "Lcl Translation", "Z");
        ASSERT_EQ(mx.size(), x.size());
        ASSERT_EQ(my.size(), y.size());
        ASSERT_EQ(mz.size(), z.size());
        for (size_t k = 0; k < x.size(); ++k) {
            EXPECT_NEAR(mx[k], x[k] / 100.0, 1e-5);
            EXPECT_NEAR(my[k], -z[k] / 100.0, 1e-5);
            EXPECT_NEAR(mz[k], y[k] / 100.0, 1e-5);
        }
        // Below the root: lengths in metres, the same rotation keys.
        for (const std::string& joint : {std::string("RightForeArm"), std::string("LeftHandIndex2")}) {
            const std::string name = naming == SkeletonNaming::Own ? joint : skeletonBoneName(naming, exportJointBone(joint));
            const fbx::Vec3 cm = own->findNode(joint)->lclTranslation();
            const fbx::Vec3 m = scene->findNode(name)->lclTranslation();
            // No axes are swapped here: an offset is measured in the parent's frame, and the root
            // alone takes up the change of up axis. Only the unit differs, so 25 cm becomes 0.25
            // m.
            EXPECT_NEAR(m.x, cm.x / 100.0, 1e-7) << name;
            EXPECT_NEAR(m.y, cm.y / 100.0, 1e-7) << name;
            EXPECT_NEAR(m.z, cm.z / 100.0, 1e-7) << name;
            EXPECT_EQ(keys(*scene, name, "Lcl Rotation", "Y"), keys(*own, joint, "Lcl Rotation", "Y")) << name;
        }
    }
}

TEST_F(FbxNamingTest, AssimpReadsThePresetsNamesAndTheTakesMotion)
{
    if (!assimpInstalled())
        GTEST_SKIP() << "the assimp command is not installed";
    constexpr double kBegin = 0.5, kEnd = 2.0, kRate = 30.0;
    const int steps = exportStepCount(kBegin, kEnd, 1.0 / kRate);
    const int frame = 20;
    // After the loop t is the take time of frame 20: 0.5 + 20 / 30, about 1.1667 s. The file's
    // keys are picked by frame number, the source's values by this time.
    double t = kBegin;
    for (int i = 0; i < frame; ++i)
        t += 1.0 / kRate;
    for (int type : {2, 3}) {
        for (SkeletonNaming naming : kPresets) {
            SCOPED_TRACE(std::to_string(type) + " " + skeletonNamingKey(naming));
            const std::string file = exportTake(type, "named.fbx", makeOptions(naming), kBegin, kEnd, kRate);
            AssimpScene scene;
            std::string error;
            ASSERT_TRUE(loadWithAssimp(file, path("named.xml"), &scene, &error)) << error;
            std::set<std::string> joints;
            // assimp splits a node with a pre-rotation into helper nodes marked $AssimpFbx$ and
            // calls the scene's root RootNode; neither is a joint.
            for (const std::string& n : scene.nodes)
                if (n.find("$AssimpFbx$") == std::string::npos && n != "RootNode")
                    joints.insert(n);
            std::set<std::string> expected;
            for (int bone = 0; bone < SkeletonBoneCount; ++bone)
                expected.insert(skeletonBoneName(naming, bone));
            EXPECT_EQ(joints, expected);
            // Bone 0 is passed over because its rotation includes the root's turn; its position is
            // checked at the end.
            for (int bone = 1; bone < SkeletonBoneCount; ++bone) {
                const std::string& name = skeletonBoneName(naming, bone);
                const auto it = scene.rotations.find(name);
                ASSERT_NE(it, scene.rotations.end()) << name;
                ASSERT_EQ(it->second.size(), static_cast<size_t>(steps)) << name;
                EXPECT_LT(angleDeg(it->second[frame], SyntheticExportSource::rotationAt(bone, t)), 0.01) << name;
            }
            // The root motion is on the pelvis.
            expectRootPositionKey(scene, skeletonBoneName(naming, 0), steps, frame, t);
        }
    }
}

}  // namespace
