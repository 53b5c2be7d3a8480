// Point filters, their banks, and the carried Kalman records.
#include "solver/KalmanRecords.h"
#include "solver/PointFilter.h"

#include <gtest/gtest.h>

// With a step of 0.01 the position becomes 0.3 - 0.2 * 0.01 + 0.5 * 0.7 * 0.0001 = 0.298035 and
// the velocity -0.2 + 0.7 * 0.01 = -0.193. The position variance becomes 0.02 + 2 * 0.01 * 0.001 +
// 0.0001 * 0.05 = 0.020025, and the covariance 0.001 + 0.01 * 0.05 = 0.0015.
TEST(PointFilter, PredictAndUpdateFollowTheWorkedExample)
{
    PointFilter u;
    u.start(0.3f, -0.2f);
    EXPECT_FLOAT_EQ(u.p[0], 0.01f);
    EXPECT_FLOAT_EQ(u.p[3], 0.01f);
    u.p[0] = 0.02f;
    u.p[1] = 0.001f;
    u.p[2] = 0.001f;
    u.p[3] = 0.05f;
    u.acceleration = 0.7f;
    u.predict();
    EXPECT_NEAR(u.x[0], 0.298035f, 1e-6f);
    EXPECT_NEAR(u.x[1], -0.193f, 1e-6f);
    EXPECT_NEAR(u.p[0], 0.020025f, 1e-7f);
    EXPECT_NEAR(u.p[1], 0.0015f, 1e-7f);
    EXPECT_NEAR(u.p[2], 0.0015f, 1e-7f);
    EXPECT_NEAR(u.p[3], 0.051f, 1e-6f);

    u.measurements[0].z = 0.5f;
    u.update(0);
    // The gain is almost 1, so the state takes nearly the whole step from 0.298035 to the measured
    // 0.5, while xPrevious keeps the value from before the update.
    EXPECT_NEAR(u.x[0], 0.4999990f, 2e-6f);
    EXPECT_NEAR(u.measurements[0].k[0], 0.999995f, 1e-6f);
    EXPECT_FLOAT_EQ(u.xPrevious[0], 0.298035f);
    // Joseph form keeps the covariance symmetric and positive.
    EXPECT_FLOAT_EQ(u.p[1], u.p[2]);
    EXPECT_GT(u.p[0], 0.0f);
    EXPECT_GT(u.p[3], 0.0f);
}

// Slot 1 holds 5.0 during both calls. The first leaves the prediction alone because the slot is
// off; a stored measurement has no effect until its flag is set.
TEST(PointFilter, UpdateAllUsesOnlyEnabledSlots)
{
    PointFilter u;
    u.start(1.0f, 0.0f);
    u.predict();
    const float predicted = u.x[0];
    u.measurements[1].z = 5.0f;
    u.updateAll();
    EXPECT_FLOAT_EQ(u.x[0], predicted);
    u.measurementOn[1] = 1;
    u.updateAll();
    EXPECT_NEAR(u.x[0], 5.0f, 1e-3f);
}

TEST(PointFilterBank, FeetTakeOneMeasurementWithTheirOwnSideFirst)
{
    PointFilterBank bank;
    float start[34] = {};
    bank.start(start);
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < kTrackedSensorCount; ++i)
            bank.measurementValues[k][i] = static_cast<float>(k + 1);  // slot k measures k + 1
    // Only slots 0 and 1 are switched on, so the values 3 and 4 in the others must not show up in
    // any result below.
    bank.measurementEnabled[0] = 1;
    bank.measurementEnabled[1] = 1;
    bank.predictAll();
    bank.updateAll();
    EXPECT_NEAR(bank.position(13), 1.0f, 1e-3f);  // left foot: slot 0 wins
    EXPECT_NEAR(bank.position(16), 2.0f, 1e-3f);  // right foot: slot 1 wins
    // Any other unit takes both, in slot order.
    EXPECT_GT(bank.position(0), 1.0f);
    EXPECT_LT(bank.position(0), 2.0f);

    // A unit that is off neither predicts nor updates.
    bank.unitOn[5] = false;
    const float before = bank.position(5);
    bank.accelerations[5] = 100.0f;
    bank.predictAll();
    bank.updateAll();
    EXPECT_FLOAT_EQ(bank.position(5), before);
}

// The first enabled call starts the sum at 0.1. Then -0.05 leaves 0.05, -0.08 would give -0.03 and
// is held at 0, and the later 0.3 does not raise it again.
TEST(PointFilterBank, ClampedAccumulate)
{
    float last = 0.0f;
    int started = 0;
    float sum = 0.0f;
    const float deltas[] = {0.0f, -0.05f, -0.08f, 0.3f};
    const float sums[] = {0.1f, 0.05f, 0.0f, 0.0f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(clampedAccumulate(true, deltas[i], 0.1f, last, started, sum));
        EXPECT_NEAR(sum, sums[i], 1e-7f) << i;
        EXPECT_FLOAT_EQ(last, deltas[i]);
    }
    // A disabled call clears started and sum, so the next enabled call begins again at 0.1 instead
    // of staying at the exhausted 0.
    EXPECT_FALSE(clampedAccumulate(false, 1.0f, 0.1f, last, started, sum));
    EXPECT_EQ(started, 0);
    EXPECT_FLOAT_EQ(sum, 0.0f);
    EXPECT_TRUE(clampedAccumulate(true, 0.3f, 0.1f, last, started, sum));
    EXPECT_FLOAT_EQ(sum, 0.1f);
}

TEST(KalmanRecords, ResetValues)
{
    KalmanFilter34 k;
    EXPECT_FLOAT_EQ(k.dt, 0.01f);
    // The matrices are flat and row by row. Row 0, column 17 carries the time step from a velocity
    // to its position, so the 34 states are 17 positions followed by 17 velocities.
    EXPECT_FLOAT_EQ(k.transition[0 * 34 + 17], 0.01f);
    EXPECT_FLOAT_EQ(k.transition[33 * 34 + 33], 1.0f);
    EXPECT_FLOAT_EQ(k.inputGain[(17 + 4) * 17 + 4], 0.01f);
    EXPECT_FLOAT_EQ(k.processNoise[5 * 17 + 5], 10.0f);
    // Edge (1, 7): T12 minus right shoulder.
    EXPECT_FLOAT_EQ(k.differenceMatrix[6 * 34 + 1], 1.0f);
    EXPECT_FLOAT_EQ(k.differenceMatrix[6 * 34 + 7], -1.0f);
    EXPECT_FLOAT_EQ(k.contactMatrix[2 * 34 + 6], 1.0f);
    EXPECT_EQ(k.counters[4], 1000);
    EXPECT_TRUE(k.flags[2]);
    EXPECT_FALSE(k.flags[3]);
    for (float v : k.state)
        EXPECT_EQ(v, 0.0f);
    EXPECT_FLOAT_EQ(k.groundLevel(0), 0.0f);

    KalmanFilter14 k14;
    EXPECT_FLOAT_EQ(k14.endMatrix[14 + 6], 1.0f);
    EXPECT_FLOAT_EQ(k14.differenceMatrix[5 * 14 + 6], -1.0f);
    EXPECT_FLOAT_EQ(k14.footValue(1), 0.0f);
    EXPECT_EQ(k14.counters[2], 10);
}
