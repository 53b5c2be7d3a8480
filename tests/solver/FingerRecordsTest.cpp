/*
 * Checks the finger solver's default records, its angle setters and the way a hand orientation is
 * applied to finished joints. The setters take degrees and store radians, with whole degrees kept
 * beside them for the pose. A frame input has to be set before calculate, and setHandRotation
 * works on the joints that calculate left in the output, so it comes last.
 */
#include "solver/FingerRecords.h"

#include <gtest/gtest.h>

TEST(FingerRecords, Defaults)
{
    const FingerFrameInput in;
    EXPECT_TRUE(in.isLeft);
    EXPECT_EQ(in.fingerIndex, 2);
    EXPECT_FLOAT_EQ(in.handAccel[2], 1.0f);
    FingerSolver s;
    EXPECT_EQ(s.firstBone, 53);
    EXPECT_FLOAT_EQ(s.calibration.slope, -229.18312f);
    EXPECT_FLOAT_EQ(s.limits.calibrationMarginDeg, 10.0f);
    for (const auto &q : s.output.jointOut)
        EXPECT_EQ(q, kIdentityQuat);
    EXPECT_EQ(s.output.handOut, kIdentityQuat);
}

TEST(FingerRecords, AngleSetters)
{
    FingerSolver s;
    s.setStretchAngle(180.0f);
    EXPECT_EQ(s.calibration.stretchAngle, static_cast<float>(3.141592653589793));
    s.setFistAngle(-45.0f);
    EXPECT_FLOAT_EQ(s.calibration.fistAngle, -0.78539816f);
    s.setPoseAngles(true, -30.5f, false, 99.0f, true, 10.4f);
    // Halves round away from zero, so -30.5 becomes -31, but getPoseAngles below still returns the
    // unrounded -30.5 degrees in radians. The second angle is switched off, so its 99 is ignored
    // and it reads 0.
    EXPECT_EQ(s.calibration.poseDegrees[0], -31);
    EXPECT_EQ(s.calibration.poseDegrees[1], 0);
    EXPECT_EQ(s.calibration.poseDegrees[2], 10);
    float angles[3];
    s.getPoseAngles(angles);
    EXPECT_NEAR(angles[0], -30.5f / 180.0f * 3.14159265f, 1e-6f);
    EXPECT_FLOAT_EQ(angles[1], 0.0f);
    s.clearCalibrationMargin();
    EXPECT_FLOAT_EQ(s.limits.calibrationMarginDeg, 0.0f);
}

TEST(FingerRecords, HandRotationCarriesTheJoints)
{
    FingerSolver s;
    FingerFrameInput in;
    in.fingerIndex = 1;
    s.setStretchAngle(10.0f);
    s.setFrameInput(in);
    s.calculate();
    const auto joints = s.output.jointOut;
    // The current hand orientation leaves the joints unchanged.
    s.setHandRotation(s.output.handOut);
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(s.output.jointOut[static_cast<size_t>(k)][static_cast<size_t>(c)],
                        joints[static_cast<size_t>(k)][static_cast<size_t>(c)], 1e-6f);
    // A new hand orientation moves them with it.
    s.setHandRotation(osg::Quat(0.0, 0.0, std::sin(0.5), std::cos(0.5)));
    // osg::Quat takes x, y, z, w while the output stores w first, so the cosine moves from the
    // last place to index 0.
    EXPECT_NEAR(s.output.handOut[0], std::cos(0.5f), 1e-6f);
    EXPECT_NEAR(s.output.handOut[3], std::sin(0.5f), 1e-6f);
}
