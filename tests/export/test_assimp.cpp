// An independent loader (Debian's assimp command) reads the BVH and both FBX 7.4 flavours of the
// same take: skeleton, key count and a joint's rotation must agree with the take.
#include "AssimpDump.h"
#include "ScratchExport.h"

#include "core/tables/SkeletonNamings.h"
#include "export/ExportJoints.h"
#include "export/ExportSkeleton.h"
#include "export/SyntheticExportSource.h"

namespace {

class AssimpTest : public ScratchExportTest
{
protected:
    void SetUp() override
    {
        if (!assimpInstalled())
            GTEST_SKIP() << "the assimp command is not installed";
        ScratchExportTest::SetUp();
    }
};

TEST_F(AssimpTest, LoadsBvhAndBothFbxFlavoursOfOneTake)
{
    constexpr double kRate = 30.0, kBegin = 0.5, kEnd = 5.0;   // passes the root through 180 degrees
    const int steps = exportStepCount(kBegin, kEnd, 1.0 / kRate);
    const int frame = 100;
    double t = kBegin;
    for (int i = 0; i < frame; ++i)
        t += 1.0 / kRate;
    const auto& names = exportJointOrder();

    struct Target { int type; const char* file; };
    for (const Target& target : {Target{0, "take.bvh"}, Target{2, "take_bin.fbx"}, Target{3, "take_ascii.fbx"}}) {
        SCOPED_TRACE(target.file);
        h.driver->setExportTarget(target.type, path(target.file));
        const ExportRun r = h.run(kBegin, kEnd, kRate);
        ASSERT_TRUE(r.ok) << r.startError.toStdString() << r.message.toStdString();
        AssimpScene scene;
        std::string error;
        ASSERT_TRUE(loadWithAssimp(path(target.file), path(std::string(target.file) + ".xml"), &scene, &error)) << error;
        const bool bvh = target.type == 0;

        // Skeleton: 54 FBX joints (assimp adds helper nodes for the Hips pre-rotation), or the
        // BVH's 53 joints (ROOT Hips carries the Spine rotation) plus 13 End Sites.
        int joints = 0;
        for (const std::string& n : scene.nodes)
            if (n.find("$AssimpFbx$") == std::string::npos && n != "RootNode" && n.rfind("EndSite_", 0) != 0)
                ++joints;
        EXPECT_EQ(joints, bvh ? 53 : 54);
        EXPECT_EQ(scene.channels, bvh ? 53 : 54);

        for (size_t j = 1; j < names.size(); ++j) {
            const std::string node = bvh && names[j] == "Spine" ? "Hips" : names[j];
            const auto it = scene.rotations.find(node);
            ASSERT_NE(it, scene.rotations.end()) << node;
            ASSERT_EQ(it->second.size(), static_cast<size_t>(steps)) << node;
            EXPECT_LT(angleDeg(it->second[0], osg::Quat()), 0.01) << node << ": first frame is the rest pose";
            osg::Quat expected = SyntheticExportSource::rotationAt(static_cast<int>(j) - 1, t);
            if (bvh)   // BVH: y up
                expected = osg::Quat(expected.x(), expected.z(), -expected.y(), expected.w());
            EXPECT_LT(angleDeg(it->second[frame], expected), 0.01) << node;
        }
        expectRootPositionKey(scene, "Hips", steps, frame, t);
    }
}

// The take's joint centre of `bone` at export step `step` (time t), in the file's frame:
// centimetres, y up.
osg::Vec3d takeJointCentre(int bone, int step, double t)
{
    ExportPose pose;
    pose.root = defaultRestJoints()[0];
    if (step > 0) {
        pose.root += SyntheticExportSource::translationAt(t);
        for (int k = 0; k < kExportBoneCount; ++k)
            pose.local[size_t(k)] = SyntheticExportSource::rotationAt(k, t);
    }
    const osg::Vec3f c = toYUp(exportJointCentres(defaultRestJoints(), pose)[size_t(bone)]);
    return osg::Vec3d(c) * 100.0;
}

// assimp places the FBX skeleton as the take has it, y up as the file says (assimp keeps the
// file's axes): at the rest pose the head stands straight above the hips, and on the later steps
// the head and a hand are where the take puts them. Also under a naming whose root node is the
// pelvis, which carries the root's turn and the pelvis' rotation keys at once.
TEST_F(AssimpTest, FbxSkeletonStandsUprightAndMovesAsTheTake)
{
    constexpr double kRate = 30.0, kBegin = 0.5, kEnd = 2.0;
    struct Case { int type; const char* file; SkeletonNaming naming; };
    for (const Case& c : {Case{2, "up_bin.fbx", SkeletonNaming::Own}, Case{3, "up_ascii.fbx", SkeletonNaming::Own},
                          Case{2, "up_unity.fbx", SkeletonNaming::Unity}}) {
        SCOPED_TRACE(c.file);
        const std::string file = exportTake(c.type, c.file, makeOptions(c.naming), kBegin, kEnd, kRate);
        ASSERT_FALSE(file.empty());
        AssimpScene scene;
        std::string error;
        ASSERT_TRUE(loadWithAssimp(file, file + ".xml", &scene, &error)) << error;
        const bool own = c.naming == SkeletonNaming::Own;
        const std::string hips = own ? "Hips" : skeletonBoneName(c.naming, 0);
        const int headBone = exportJointBone("Head"), handBone = exportJointBone("LeftHand");
        const std::string head = skeletonBoneName(c.naming, headBone);
        const std::string hand = skeletonBoneName(c.naming, handBone);

        const osg::Vec3d up = assimpWorldPosition(scene, head, 0) - assimpWorldPosition(scene, hips, 0);
        ASSERT_GT(up.length(), 10.0);
        EXPECT_GT(up.y() / up.length(), std::cos(1.0 * 3.141592653589793 / 180.0))
            << "head - hips at rest: " << up.x() << " " << up.y() << " " << up.z();

        for (int step : {0, 15, 30, 45}) {
            const double t = exportStepTime(kBegin, kEnd, 1.0 / kRate, step);
            for (const auto& joint : {std::make_pair(headBone, head), std::make_pair(handBone, hand)}) {
                const osg::Vec3d expected = takeJointCentre(joint.first, step, t);
                const osg::Vec3d seen = assimpWorldPosition(scene, joint.second, size_t(step));
                EXPECT_LT((seen - expected).length(), 0.5)
                    << joint.second << " at step " << step << ": " << seen.x() << " " << seen.y() << " " << seen.z()
                    << ", the take has " << expected.x() << " " << expected.y() << " " << expected.z();
            }
        }
    }
}

} // namespace
