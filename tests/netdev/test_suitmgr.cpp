#include "devices/net/MarkerFlash.h"
#include "devices/net/w9SuitMgr.h"

#include <gtest/gtest.h>

TEST(w9SuitMgr, GetSetAndDirty)
{
    w9SuitMgr mgr;
    SuitConfigRecord out;
    out.colorIndex = 77;
    EXPECT_FALSE(mgr.getSuitConfig(3, out));
    EXPECT_EQ(out.colorIndex, 77);  // unchanged on a miss
    EXPECT_FALSE(mgr.getSuitConfig(3, nullptr));
    EXPECT_FALSE(mgr.isDirty());

    SuitConfigRecord rec;
    EXPECT_FLOAT_EQ(rec.bodyFowardAngle, 6.0f);
    EXPECT_EQ(rec.colorIndex, -1);
    rec.suitNumber = 3;
    rec.gloveLeftCaliParam = {1, 2, 3};
    mgr.setSuitConfig(rec);
    EXPECT_TRUE(mgr.isDirty());
    ASSERT_TRUE(mgr.getSuitConfig(3, &out));
    EXPECT_EQ(out.gloveLeftCaliParam, (std::vector<float>{1, 2, 3}));

    rec.gloveLeftCaliParam.clear();
    rec.gloveRightCaliParam = {4};
    mgr.setSuitConfig(rec);  // replaces the record of the same suit
    ASSERT_TRUE(mgr.getSuitConfig(3, out));
    EXPECT_TRUE(out.gloveLeftCaliParam.empty());
    EXPECT_EQ(out.gloveRightCaliParam, std::vector<float>{4});
    mgr.clearDirty();
    EXPECT_FALSE(mgr.isDirty());
    EXPECT_TRUE(mgr.hasSuit(3));
    EXPECT_FALSE(mgr.hasSuit(4));
}

TEST(MarkerFlash, StartsClear)
{
    EXPECT_FALSE(markerFlashFlag().load());
}
