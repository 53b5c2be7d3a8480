// The skeleton namings: every naming names every bone once, the keys round-trip, and the humanoid
// table covers every bone with parents that come first.

#include "core/tables/SkeletonNamings.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// One row is checked in both directions: bone number to name and back, key to naming and back.
struct NamingCase
{
    SkeletonNaming naming;
    const char* key;
    int bone;
    const char* name;
};

class SkeletonNamingTest : public testing::TestWithParam<NamingCase>
{
};

TEST_P(SkeletonNamingTest, NamesTheBone)
{
    const NamingCase& c = GetParam();
    EXPECT_EQ(skeletonBoneName(c.naming, c.bone), c.name);
    EXPECT_EQ(skeletonBoneByName(c.naming, c.name), c.bone);
    // For the Own rows the start value already equals the expected result, so the ASSERT on the
    // return value is what shows that the key was recognised.
    SkeletonNaming parsed = SkeletonNaming::Own;
    ASSERT_TRUE(skeletonNamingFromKey(c.key, parsed));
    EXPECT_EQ(parsed, c.naming);
    EXPECT_STREQ(skeletonNamingKey(c.naming), c.key);
}

INSTANTIATE_TEST_SUITE_P(
    Bones, SkeletonNamingTest,
    testing::Values(NamingCase{SkeletonNaming::Own, "own", 0, "Hips"},
                    NamingCase{SkeletonNaming::Own, "own", 8, "RightArm"},
                    NamingCase{SkeletonNaming::Own, "own", 33, "LeftHandIndex1"},
                    NamingCase{SkeletonNaming::Own, "own", 52, "LeftToeBase"},
                    NamingCase{SkeletonNaming::Unity, "unity", 1, "Spine"},
                    NamingCase{SkeletonNaming::Unity, "unity", 4, "UpperChest"},
                    NamingCase{SkeletonNaming::Unity, "unity", 25, "RightLittleDistal"},
                    NamingCase{SkeletonNaming::Unity, "unity", 50, "LeftLowerLeg"},
                    NamingCase{SkeletonNaming::Mixamo, "mixamo", 0, "mixamorig:Hips"},
                    NamingCase{SkeletonNaming::Mixamo, "mixamo", 3, "mixamorig:Spine1"},
                    NamingCase{SkeletonNaming::Mixamo, "mixamo", 45, "mixamorig:RightUpLeg"},
                    NamingCase{SkeletonNaming::Mannequin, "mannequin", 0, "pelvis"},
                    NamingCase{SkeletonNaming::Mannequin, "mannequin", 27, "upperarm_l"},
                    NamingCase{SkeletonNaming::Mannequin, "mannequin", 13, "thumb_03_r"},
                    NamingCase{SkeletonNaming::Mannequin, "mannequin", 48, "ball_r"}));

TEST(SkeletonNamings, EveryNamingNamesEveryBoneOnce)
{
    // The cast needs the namings to be numbered from 0 without gaps. A name used twice would make
    // the search by name ambiguous; insert reports it by returning false in second.
    for (int n = 0; n < SkeletonNamingCount; ++n) {
        std::set<std::string> seen;
        for (int bone = 0; bone < SkeletonBoneCount; ++bone) {
            const std::string& name = skeletonBoneName(static_cast<SkeletonNaming>(n), bone);
            EXPECT_FALSE(name.empty()) << n << " " << bone;
            EXPECT_TRUE(seen.insert(name).second) << name;
        }
    }
    // Bone 53 lies one past the table and gives an empty name. Pelvis fails because this naming
    // calls bone 0 Hips, and the key search minds case: unity is known, Unity is not.
    EXPECT_TRUE(skeletonBoneName(SkeletonNaming::Own, 53).empty());
    EXPECT_EQ(skeletonBoneByName(SkeletonNaming::Own, "Pelvis"), -1);
    SkeletonNaming naming = SkeletonNaming::Own;
    EXPECT_FALSE(skeletonNamingFromKey("Unity", naming));
}

TEST(SkeletonNamings, EndSites)
{
    EXPECT_EQ(skeletonEndSiteName(SkeletonNaming::Own, 6), "HeadNub");
    EXPECT_EQ(skeletonEndSiteName(SkeletonNaming::Mannequin, 6), "head_end");
}

TEST(SkeletonNamings, HumanoidCoversEveryBoneWithParentsFirst)
{
    // A negative result would leave a bone without a humanoid counterpart. Positions differ
    // between the two tables: bone 2 goes to entry 1, the Spine.
    for (int bone = 0; bone < SkeletonBoneCount; ++bone)
        EXPECT_GE(humanoidBoneOf(bone), 0) << bone;
    EXPECT_EQ(humanoidBoneOf(2), 1);   // L3 belongs to the Spine
    for (int i = 0; i < HumanoidBoneCount; ++i) {
        const HumanoidBone& h = HumanoidBones[static_cast<size_t>(i)];
        // With the parent at a lower index than the child, one pass from the front finds the
        // parent already handled. The root fits the rule with -1 < 0.
        EXPECT_LT(h.parent, i) << h.name;
        EXPECT_EQ(std::string(h.name), skeletonBoneName(SkeletonNaming::Unity, h.firstBone));
    }
    EXPECT_EQ(HumanoidBones[0].parent, -1);
    EXPECT_STREQ(HumanoidBones[6].name, "RightShoulder");
    EXPECT_STREQ(HumanoidBones[HumanoidBones[6].parent].name, "UpperChest");
}

}  // namespace
