// The gait calibration (start, samples, stop with the fit) and the four-pose timeline.
#include "calibration/CalibrationConsole.h"
#include "calibration/GaitCalibration.h"
#include "LogCapture.h"
#include "wearer.h"

#include <gtest/gtest.h>

using namespace cali_test;

TEST(GaitCalibration, StartSamplesStopFitsAndGoesLive)
{
    CalibrationConsole::setSink([](const QByteArray&) {});
    SequenceRig r(5);
    Wearer w(51u, 0.0);
    // Both gravities: an S-Pose one (only the four-pose sequence records it) turns the swing axis
    // to the side of A x B.
    for (int s = 0; s < 17; ++s) {
        const osg::Quat k = w.mounting[static_cast<std::size_t>(s)];
        const osg::Vec3d up = k.inverse() * osg::Vec3d(0, 0, 1);
        // A x B must point along the swing axis (segment x): A = segment y.
        const osg::Vec3d side = k.inverse() * osg::Vec3d(0, 1, 0);
        r.rig.entry(s)->iPoseGravity.set(float(up.x()), float(up.y()), float(up.z()));
        r.rig.entry(s)->sPoseGravity.set(float(side.x()), float(side.y()), float(side.z()));
    }
    const osg::Quat marked(0.1, 0.2, 0.3, 0.927362);
    for (int s : {0, 13})
        r.rig.connection->setItemCalibration(r.rig.entry(s), osg::Quat(), marked);

    r.seq->onClickedActionCalibration();
    EXPECT_TRUE(r.seq->isCalibrating());
    EXPECT_TRUE(r.seq->isGaitCalibrating());
    EXPECT_EQ(r.view.gaitTexts.last(), QStringLiteral("停止 步态校准"));
    EXPECT_EQ(r.rig.connection->getMode(), 1);
    // Walking: every sensor swings about its segment's x axis (accelerations as if swinging).
    std::mt19937 rng(1u);
    std::normal_distribution<double> n(0.0, 1.0);
    r.passes(300, [&] {
        std::vector<SensorFrame> frames;
        for (int s = 0; s < 17; ++s) {
            const osg::Quat k = w.mounting[static_cast<std::size_t>(s)];
            const osg::Vec3d a = k.inverse() * osg::Vec3d(0, 0.4 * n(rng), 1.0 + 0.3 * n(rng));
            SensorSample sample;
            sample.accel.set(float(a.x()), float(a.y()), float(a.z()));
            frames.push_back(makeFrame(5, s, w.frameNumber, sample));
        }
        ++w.frameNumber;
        r.rig.item->onNewNetDataVec(frames);
    });
    EXPECT_GE(r.seq->samples().gaitAccelSamples[0].size(), 290u);

    r.seq->onClickedActionCalibration();
    EXPECT_FALSE(r.seq->isCalibrating());
    EXPECT_EQ(r.view.gaitTexts.last(), QStringLiteral("开始 步态校准"));
    EXPECT_EQ(r.rig.connection->getMode(), 2);
    EXPECT_EQ(r.seq->poseTimerId(), -1);
    osg::Quat ref, body;
    r.rig.calibration(13, ref, body);  // a foot: no fit
    EXPECT_TRUE(sameBits(body, marked));
    r.rig.calibration(0, ref, body);
    EXPECT_FALSE(sameBits(body, marked));
    // The swing axis (segment x) is turned onto up x t = -y (pattern 0), gravity onto +z.
    const osg::Vec3d swing = body * (w.mounting[0].inverse() * osg::Vec3d(1, 0, 0));
    EXPECT_NEAR(swing.y(), -1.0, 0.02);
    const osg::Vec3d up = body * (w.mounting[0].inverse() * osg::Vec3d(0, 0, 1));
    EXPECT_NEAR(up.z(), 1.0, 0.02);
    CalibrationConsole::setSink({});
}

// The sensor-to-segment rotation a fit of swing axis sign s (+1 when the fitted normal points
// along the segment's swing axis) gives: the swing axis of segment axes turns onto up x t, the
// segment's up (the I-Pose gravity) stays up.
osg::Quat expectedGaitRotation(const osg::Quat& mounting, const osg::Vec3d& swing, double s, int pattern)
{
    const osg::Vec3d t = pattern == 1 ? osg::Vec3d(0, -1, 0)
                       : pattern == 2 ? osg::Vec3d(0, 1, 0)
                       : pattern == 3 ? osg::Vec3d(1, 0, 0)
                                      : osg::Vec3d(-1, 0, 0);
    const osg::Vec3d w = (swing ^ osg::Vec3d(0, 0, 1)) * s;  // n x B in segment axes
    const double turn = std::atan2(t.y(), t.x()) - std::atan2(w.y(), w.x());
    return mul(osg::Quat(turn, osg::Vec3d(0, 0, 1)), mounting);
}

TEST(GaitCalibration, AWalkWithoutSPoseGravityTurnsEverySwingingSensor)
{
    CalibrationConsole::setSink([](const QByteArray&) {});
    LogCapture log;
    SequenceRig r(5);
    Wearer w(53u, 40.0);
    // As after a standing calibration: the I-Pose gravity of every sensor, no S-Pose gravity.
    for (int s = 0; s < 17; ++s) {
        const osg::Vec3d up = w.mounting[static_cast<std::size_t>(s)].inverse() * osg::Vec3d(0, 0, 1);
        r.rig.entry(s)->iPoseGravity.set(float(up.x()), float(up.y()), float(up.z()));
        r.rig.entry(s)->sPoseGravity.set(0, 0, 0);
        r.rig.entry(s)->rotationpattern = 1 + s % 4;
    }
    const osg::Quat marked(0.1, 0.2, 0.3, 0.927362);
    for (int s = 0; s < 17; ++s)
        r.rig.connection->setItemCalibration(r.rig.entry(s), osg::Quat(), marked);

    r.seq->onClickedActionCalibration();
    double t = 0.0;
    r.passes(300, [&] {
        r.rig.item->onNewNetDataVec(w.frames(5, [&](int s) { return Wearer::walk(s, t); }));
        t += 0.01;
    });
    r.seq->onClickedActionCalibration();
    EXPECT_EQ(r.rig.connection->getMode(), 2);
    EXPECT_EQ(log.count(QStringLiteral("calculateCoord failed")), 0) << log.lines().join('\n').toStdString();

    // The legs and arms swing about their segment's x axis by 20 degrees and more. (Hip and
    // shoulders sway by 3 degrees: too little for the fit's tolerance to find their axis.)
    const struct {
        int sensor;
        osg::Vec3d swing;
    } rows[] = {{4, {1, 0, 0}},  {5, {1, 0, 0}},  {6, {1, 0, 0}},  {8, {1, 0, 0}},  {9, {1, 0, 0}},
                {10, {1, 0, 0}}, {11, {1, 0, 0}}, {12, {1, 0, 0}}, {14, {1, 0, 0}}, {15, {1, 0, 0}}};
    for (const auto& row : rows) {
        const osg::Quat k = w.mounting[static_cast<std::size_t>(row.sensor)];
        // The sign of the swing axis is the plane fit's own.
        PCAPlaneFit fit;
        fit.fit(r.seq->samples().gaitAccelSamples[row.sensor]);
        const osg::Vec3d normal(fit.normal()[0], fit.normal()[1], fit.normal()[2]);
        const double s = normal * (k.inverse() * row.swing) < 0.0 ? -1.0 : 1.0;
        const osg::Quat expected = expectedGaitRotation(k, row.swing, s, r.rig.entry(row.sensor)->rotationpattern);
        osg::Quat ref, body;
        r.rig.calibration(row.sensor, ref, body);
        // The angle between the two rotations: the fit stops at off-diagonal elements below 1e-5,
        // which for a short arc (small spread across it) leaves the normal off by about half a degree.
        const double degrees = deg(2.0 * std::acos(std::min(1.0, std::fabs(body.asVec4() * expected.asVec4()))));
        EXPECT_LT(degrees, 1.0) << row.sensor << " s " << s << ": " << body.x() << " " << body.y() << " " << body.z() << " " << body.w();
    }
    // The feet are left out.
    for (int s : {13, 16}) {
        osg::Quat ref, body;
        r.rig.calibration(s, ref, body);
        EXPECT_TRUE(sameBits(body, marked)) << s;
    }
    CalibrationConsole::setSink({});
}

TEST(GaitCalibration, WithoutSamplesOrItemNothingIsComputed)
{
    SequenceRig r(5);
    const osg::Quat marked(0.1, 0.2, 0.3, 0.927362);
    r.rig.connection->setItemCalibration(r.rig.entry(2), osg::Quat(), marked);
    r.seq->onClickedActionCalibration();
    r.seq->onClickedActionCalibration();  // stop at once: no data
    osg::Quat ref, body;
    r.rig.calibration(2, ref, body);
    EXPECT_TRUE(sameBits(body, marked));

    r.host.items.clear();
    r.seq->onClickedActionCalibration();  // the flags toggle, nothing is sampled
    EXPECT_TRUE(r.seq->isGaitCalibrating());
    EXPECT_EQ(r.seq->poseTimerId(), -1);
    r.seq->onClickedActionCalibration();
    EXPECT_FALSE(r.seq->isCalibrating());
}

TEST(FourPoseTimeline, HoldsFourPosesInARowAndEnds)
{
    SequenceRig r(5);
    Wearer w(52u, 25.0);
    r.seq->onAutoStartCalibration();
    ASSERT_TRUE(r.seq->isCalibrating());
    const int P = 3000, H = 1000, W = 3000;
    std::map<int, QString> shown;
    int t = 0;
    while (r.seq->isCalibrating() && t < 20000) {
        t += 10;
        // The pose of the upcoming tick: Z, I, T, S holds in a row.
        const int k = t <= P ? 0 : std::min(3, (t - P - 1) / (H + W) + ((t - P - 1) % (H + W) >= H ? 1 : 0));
        r.rig.item->onNewNetDataVec(w.frames(5, [&](int s) {
            switch (k) {
            case 0: return w.zPose(s);
            case 2: return Wearer::tPose(s);
            case 3: return Wearer::sPose(s);
            default: return osg::Quat();
            }
        }));
        r.seq->onTimerAutoStandard_newCalibration();
        shown[t] = r.view.status;
    }
    for (const auto& [at, pose] : {std::pair<int, const char*>{P, "Z-Pose"}, {P + H + W, "I-Pose"},
                                   {P + 2 * (H + W), "T-Pose"}, {P + 3 * (H + W), "S-Pose"}})
        EXPECT_EQ(shown[at], StandPosSequence::poseInstruction(QString::fromLatin1(pose))) << pose;
    EXPECT_EQ(t, P + 4 * H + 3 * W + 10);  // the tick after the S-Pose hold ends it
    EXPECT_EQ(r.view.sounds, 4);
    EXPECT_EQ(r.view.status, QStringLiteral("已校准"));
    EXPECT_EQ(r.rig.connection->getMode(), 2);
    EXPECT_EQ(r.seq->poseTimerId(), -1);
    // The hip's body z axis has no heading left.
    osg::Quat ref, hip;
    r.rig.calibration(0, ref, hip);
    EXPECT_NEAR((hip * osg::Vec3d(0, 0, 1)).x(), 0.0, 1e-4);
}
