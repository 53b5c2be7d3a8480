// An independent loader (Debian's assimp command) reads the BVH and both FBX 7.4 flavours of the
// same take: skeleton, key count and a joint's rotation must agree with the take.
#include "AssimpDump.h"
#include "ScratchExport.h"

#include "export/ExportJoints.h"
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

} // namespace
