// Tables of the computations: sample reduction and placement check, the gravity-pair rotation,
// the plane fit of the gait calibration, the gait rotation and the four-pose variant.
#include "calibration/CaliPoseSamples.h"
#include "calibration/GaitCalibration.h"
#include "calibration/StandingPoseCalc.h"
#include "calibration/CalibrationConsole.h"
#include "solver/OsgRecords.h"
#include "wearer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace cali_test;

namespace {

osg::Vec3f v3(const osg::Vec3d& v) { return osg::Vec3f(float(v.x()), float(v.y()), float(v.z())); }
osg::Vec3d rotate(const osg::Quat& q, const osg::Vec3d& v) { return q * v; }

}  // namespace

TEST(SampleReduction, PlacementCheckTable)
{
    const struct {
        int sensor;
        osg::Vec3f mean;
        bool reported;
    } rows[] = {{13, {0, -1.0f, 0}, true},   {16, {0, 0.1f, 0}, true},    {13, {0, -0.5f, 0}, false},
                {16, {0, 0.0f, 0}, false},   {13, {0, -0.75f, 0}, false}, {0, {0.3f, 0, 1}, false},
                {9, {0.31f, 0, 1}, true},    {11, {-0.31f, 0, 1}, true},  {3, {5, 5, 5}, false},
                {7, {-1, 0, 0}, false},      {20, {1, 1, 1}, false}};
    for (const auto& row : rows) {
        CaliPoseSamples samples;
        samples.iPoseAccels[row.sensor] = {row.mean};
        const std::vector<int> misplaced = samples.sensorPosCal(1, 0.3f);
        EXPECT_EQ(!misplaced.empty(), row.reported) << row.sensor << " " << row.mean.x() << " " << row.mean.y();
    }
}

TEST(SampleReduction, MeansReplaceTheSamples)
{
    CaliPoseSamples samples;
    samples.zPoseAccels[0] = {{0, 0, 1}, {0, 0.2f, 1}, {0, 0.4f, 1}};
    samples.zPoseGyros[0] = {{1, 0, 0}, {3, 0, 0}};
    samples.zPoseEulers[0] = {{1, 2, 3}};
    samples.iPoseAngleSamples[0] = {10.0f, 20.0f};
    samples.iPoseAngleSamples[1] = {};
    samples.iPoseAccels[0] = {{1, 1, 1}};  // misplaced, but pose 0 checks nothing
    EXPECT_TRUE(samples.sensorPosCal(0, 0.3f).empty());
    EXPECT_EQ(samples.zPoseAccels[0], (std::vector<osg::Vec3f>{{0, 0.2f, 1}}));
    EXPECT_EQ(samples.zPoseGyros[0], (std::vector<osg::Vec3f>{{2, 0, 0}}));
    EXPECT_TRUE(samples.zPoseEulers[0].empty());
    EXPECT_EQ(samples.iPoseAngleSamples[0], (std::vector<float>{15.0f}));
    EXPECT_EQ(samples.iPoseAngleSamples[1], (std::vector<float>{0.0f}));
    EXPECT_EQ(samples.iPoseAccels[0].size(), 1u);

    samples.iPoseAccels[4] = {{0.1f, 0, 1}, {0.5f, 0, 1}};  // mean 0.3: on the limit, passes
    samples.iPoseAccels[5] = {{0.2f, 0, 1}, {0.4f, 0, 1}, {-0.3f, 0, 1}};
    EXPECT_EQ(samples.sensorPosCal(1, 0.3f), (std::vector<int>{0}));
    EXPECT_NEAR(samples.iPoseAccels[5][0].x(), 0.1f, 1e-6f);
}

TEST(GravityPair, RecoversTheMountingForEveryPattern)
{
    std::mt19937 rng(41u);
    CaliPoseSamples samples;
    StandingPoseCalc calc(samples);
    for (int pattern : {1, 2, 3, 7}) {
        for (int n = 0; n < 20; ++n) {
            const osg::Quat k = randomRotation(rng);  // segment <- sensor
            Wearer w(1u, 0.0);
            w.pattern[0] = pattern;
            const osg::Quat lean = w.zPose(0);
            const osg::Vec3f gI = v3(rotate(k.inverse(), osg::Vec3d(0, 0, 1)));
            const osg::Vec3f gZ = v3(rotate(k.inverse(), rotate(lean.inverse(), osg::Vec3d(0, 0, 1))));
            osg::Quat s;
            ASSERT_EQ(calc.calcSensorBodyQuat(0, gZ, gI, pattern, s), 1);
            EXPECT_LT(angleBetween(s, k), 1e-3) << pattern;
        }
    }
}

TEST(GravityPair, DegeneratePairsFailAndTheTrackerHipIgnoresItsSamples)
{
    CaliPoseSamples samples;
    StandingPoseCalc calc(samples);
    const osg::Quat untouched(0.1, 0.2, 0.3, 0.927362);
    const struct {
        osg::Vec3f gZ, gI;
    } bad[] = {{{0, 0, 1}, {0, 0, 1}},       {{0, 0, 2}, {0, 0, 1}},     {{0, 0, 0}, {0, 0, 1}},
               {{0, 0, 1}, {0, 0, 0}},       {{0, 0.01f, 1}, {0, 0, 1}}, {{0, NAN, 1}, {0, 0, 1}}};
    for (const auto& row : bad) {
        osg::Quat s = untouched;
        EXPECT_EQ(calc.calcSensorBodyQuat(1, row.gZ, row.gI, 1, s), 0);
        EXPECT_TRUE(sameBits(s, untouched));
    }
    // With the root on a VR tracker the hip sensor's rotation is fixed.
    calc.setCaptureMode(2);
    osg::Quat a, b;
    ASSERT_EQ(calc.calcSensorBodyQuat(0, {0, 0.3f, 1}, {0, 0, 1}, 1, a), 1);
    ASSERT_EQ(calc.calcSensorBodyQuat(0, {0.5f, 0, 1}, {1, 0, 0}, 1, b), 1);
    EXPECT_TRUE(sameBits(a, b));
}

TEST(PlaneFit, PlaneLineDiagonalAndTheNewestPoints)
{
    std::mt19937 rng(5u);
    std::normal_distribution<float> n(0.0f, 1.0f);
    PCAPlaneFit fit;

    // Points on z = 0 with a little noise in z: the normal is +-z.
    std::vector<osg::Vec3f> plane;
    for (int i = 0; i < 2000; ++i)
        plane.emplace_back(3.0f * n(rng), 2.0f * n(rng), 0.01f * n(rng));
    fit.fit(plane);
    EXPECT_NEAR(std::fabs(fit.normal()[2]), 1.0f, 1e-4f);

    // Points on a line along (1, 1, 0): the normal is perpendicular to it.
    std::vector<osg::Vec3f> line;
    for (int i = 0; i < 500; ++i) {
        const float t = n(rng);
        line.emplace_back(t, t, 0.0f);
    }
    fit.reset();
    fit.fit(line);
    const auto& nl = fit.normal();
    EXPECT_NEAR(nl[0] + nl[1], 0.0f, 1e-3f);
    EXPECT_NEAR(nl[0] * nl[0] + nl[1] * nl[1] + nl[2] * nl[2], 1.0f, 1e-4f);

    // An already diagonal covariance: no rotation, the eigenvalues sorted with their axes.
    const std::vector<osg::Vec3f> diagonal = {{-1, 0, 0}, {1, 0, 0}, {0, -3, 0}, {0, 3, 0}, {0, 0, -2}, {0, 0, 2}};
    fit.reset();
    fit.fit(diagonal);
    EXPECT_EQ(fit.rotations(), 0);
    const auto values = fit.eigenvalues();
    EXPECT_GT(values[0], values[1]);
    EXPECT_GT(values[1], values[2]);
    EXPECT_FLOAT_EQ(fit.sortedEigenvectors()[1][0], 1.0f);  // y first
    EXPECT_FLOAT_EQ(fit.sortedEigenvectors()[2][1], 1.0f);  // then z
    EXPECT_FLOAT_EQ(fit.normal()[0], 1.0f);                 // x last: the normal

    // 10001 points: the oldest (a far outlier) is left out.
    std::vector<osg::Vec3f> many = {{0, 0, 1000.0f}};
    for (int i = 0; i < 10000; ++i)
        many.emplace_back(n(rng), n(rng), 0.001f * n(rng));
    fit.reset();
    fit.fit(many);
    EXPECT_EQ(fit.count(), 10000);
    EXPECT_NEAR(std::fabs(fit.normal()[2]), 1.0f, 1e-4f);
}

TEST(GaitRotation, SwingAxisGoesWhereThePatternSays)
{
    CalibrationConsole::setSink([](const QByteArray&) {});
    std::mt19937 rng(9u);
    std::normal_distribution<float> n(0.0f, 1.0f);
    // A sensor whose swing axis (in its axes) is a, with I-Pose gravity b perpendicular to it;
    // A chosen so that A x B points along +a.
    const osg::Vec3f axis(0.6f, 0.0f, 0.8f);
    const osg::Vec3f b(0.8f, 0.0f, -0.6f);
    const osg::Vec3f a = b ^ axis;  // (b x a) x b ... A x B = (b x axis) x b = axis
    std::vector<osg::Vec3f> points;
    const osg::Vec3f inPlane = axis ^ b;
    for (int i = 0; i < 3000; ++i)
        points.push_back(b * (1.0f + 0.3f * n(rng)) + inPlane * (0.5f * n(rng)) + axis * (0.002f * n(rng)));
    const struct {
        int pattern;
        osg::Vec3d swingTo;
    } rows[] = {{1, {1, 0, 0}}, {2, {-1, 0, 0}}, {3, {0, 1, 0}}, {7, {0, -1, 0}}};
    for (const auto& row : rows) {
        osg::Quat out;
        ASSERT_EQ(calculateCoord(points, a, b, row.pattern, out), 1) << row.pattern;
        const osg::Vec3d swing = out * osg::Vec3d(axis.x(), axis.y(), axis.z());
        EXPECT_LT((swing - row.swingTo).length(), 2e-3) << row.pattern;
        const osg::Vec3d up = out * osg::Vec3d(b.x(), b.y(), b.z());
        EXPECT_LT((up - osg::Vec3d(0, 0, 1)).length(), 2e-3) << row.pattern;
    }

    // Failures leave the rotation as it was.
    const osg::Quat untouched(0.1, 0.2, 0.3, 0.927362);
    const struct {
        const char* what;
        std::vector<osg::Vec3f> points;
        osg::Vec3f a;
        osg::Vec3f b;
    } failures[] = {{"one point", {b}, a, b},
                    {"no finite point", {{NAN, 0, 0}, {0, INFINITY, 0}}, a, b},
                    {"A not a number", points, {NAN, 0, 0}, b},
                    {"zero B", points, a, {0, 0, 0}}};
    for (const auto& f : failures) {
        osg::Quat out = untouched;
        EXPECT_EQ(calculateCoord(f.points, f.a, f.b, 1, out), 0) << f.what;
        EXPECT_TRUE(sameBits(out, untouched)) << f.what;
    }
    CalibrationConsole::setSink({});
}

TEST(GaitRotation, WithoutADirectionFromATheSwingAxisKeepsTheFitsSign)
{
    QByteArray console;
    CalibrationConsole::setSink([&](const QByteArray& line) { console += line; });
    // Accelerations in the sensor's y-z plane around the gravity (0, 0, 1): a diagonal covariance
    // (variances 0, 2/3 and 8/3), so the fit makes no rotation and its normal is exactly +x.
    const std::vector<osg::Vec3f> points = {{0, 1, 1}, {0, -1, 1}, {0, 0, 3}, {0, 0, -1}};
    const osg::Vec3f b(0, 0, 1);
    const double h = std::sqrt(0.5);
    // n = +x: v = n x B = -y is carried onto the target, the gravity onto +z. A x B along -x
    // turns n round, so v = +y.
    const struct {
        const char* what;
        osg::Vec3f a;
        int pattern;
        osg::Quat expected;
    } rows[] = {{"zero A", {0, 0, 0}, 1, {0, 0, 0, 1}},
                {"zero A", {0, 0, 0}, 2, {0, 0, 1, 0}},
                {"zero A", {0, 0, 0}, 3, {0, 0, h, h}},
                {"zero A", {0, 0, 0}, 7, {0, 0, -h, h}},
                {"A parallel to B", b * 2.0f, 1, {0, 0, 0, 1}},
                {"A opposite to B", b * -0.5f, 3, {0, 0, h, h}},
                {"A x B along +x", {0, 1, 0}, 1, {0, 0, 0, 1}},
                {"A x B along -x", {0, -1, 0}, 1, {0, 0, 1, 0}},
                {"A x B along -x", {0, -1, 0}, 3, {0, 0, -h, h}}};
    for (const auto& row : rows) {
        osg::Quat out(0.1, 0.2, 0.3, 0.927362);
        ASSERT_EQ(calculateCoord(points, row.a, b, row.pattern, out), 1) << row.what << " " << row.pattern;
        // q and -q are the same rotation.
        const double sign = out.asVec4() * row.expected.asVec4() < 0.0 ? -1.0 : 1.0;
        EXPECT_LT((out.asVec4() * sign - row.expected.asVec4()).length(), 1e-5) << row.what << " " << row.pattern;
    }
    // Without a direction the console shows the angle and A x B as not a number.
    EXPECT_TRUE(console.contains("nan")) << console.constData();
    CalibrationConsole::setSink({});
}

TEST(FourPose, HipAlignmentPatternsAndTheSPoseRecord)
{
    LiveRig rig(5);
    CaliPoseSamples samples;
    StandingPoseCalc calc(samples);
    std::mt19937 rng(17u);
    // I-Pose orientations of every body sensor, gravities for the gravity pairs.
    std::map<int, osg::Quat> iPose;
    for (int s = 0; s < 17; ++s) {
        iPose[s] = randomRotation(rng);
        const osg::Quat& q = iPose[s];
        samples.iPoseQuats[s] = {toWxyz(q)};
        samples.iPoseAccels[s] = {v3(q.inverse() * osg::Vec3d(0, 0, 1))};
        samples.iPoseAngleSamples[s] = {30.0f};
        samples.sPoseQuats[s] = samples.iPoseQuats[s];
        samples.sPoseAccels[s] = {v3(q.inverse() * (axisAngle(30, osg::Vec3d(1, 0, 0)).inverse() * osg::Vec3d(0, 0, 1)))};
        rig.entry(s)->rotationpattern = 1;
    }
    rig.entry(12)->rotationpattern = 9;  // a leg with a pattern outside 1..4
    const osg::Quat marked(0.1, 0.2, 0.3, 0.927362);
    rig.connection->setItemCalibration(rig.entry(12), marked, marked);
    samples.tPoseQuats[1] = samples.iPoseQuats[1];  // the chest held the T-Pose but is silent in S
    samples.sPoseQuats.erase(1);

    calc.onNewCaliIPoseEnd(*rig.connection);
    calc.onNewCaliSPoseEnd(*rig.connection);
    calc.computeNewCalibration(*rig.connection, rig.actor.get(), 3);

    osg::Quat r, hip;
    rig.calibration(0, r, hip);
    // The hip's body z axis has no heading left: its horizontal part points along +y.
    const osg::Vec3d z = hip * osg::Vec3d(0, 0, 1);
    EXPECT_NEAR(z.x(), 0.0, 1e-5);
    EXPECT_GT(z.y(), 0.0);
    // Aligned sensors keep their heading relative to the hip: S = Y * q with one Y for all.
    const osg::Quat y = mul(hip, iPose[0].inverse());
    for (int s : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) {
        osg::Quat rs, bs;
        rig.calibration(s, rs, bs);
        EXPECT_LT(angleBetween(bs, mul(y, iPose[s])), 1e-4) << s;
    }
    // The pattern outside 1..4 failed and left its entry alone.
    osg::Quat r12, b12;
    rig.calibration(12, r12, b12);
    EXPECT_TRUE(sameBits(b12, marked));
    EXPECT_EQ(calc.failedSensors().count(12), 1u);
    // The S-Pose record holds no T-Pose value of the silent chest.
    EXPECT_NE(rig.actor->getCaliPoseQuatsA().quats[0], (QuatWXYZ{0, 0, 0, 0}));
    EXPECT_EQ(rig.actor->getCaliPoseQuatsB().quats[0], (QuatWXYZ{0, 0, 0, 0}));

    // Pattern 4 targets +x; other patterns have no target.
    osg::Quat out;
    const osg::Vec3f gI(0, 0, 1), gA(0.5f, 0, 0.866f);
    ASSERT_EQ(calc.calcSensorBodyQuatFromPoses(11, gA, gI, 4, out), 1);
    EXPECT_LT((out * osg::Vec3d(-1, 0, 0) - osg::Vec3d(1, 0, 0)).length(), 1e-5);
    EXPECT_EQ(calc.calcSensorBodyQuatFromPoses(11, gA, gI, 5, out), 0);
    EXPECT_EQ(calc.calcSensorBodyQuatFromPoses(11, gA, gI, 0, out), 0);
}

TEST(FourPose, WithoutAHipEntryTheAlignedEntriesStayAsTheyWere)
{
    // A connection file without the hip's entry.
    QTemporaryDir dir;
    QFile in(modelPath());
    ASSERT_TRUE(in.open(QIODevice::ReadOnly | QIODevice::Text));
    QByteArray text;
    while (!in.atEnd()) {
        const QByteArray line = in.readLine();
        if (!line.contains("sensorType=\"1\" "))
            text += line;
    }
    const QString path = dir.filePath(QStringLiteral("nohip.mcc"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text);
    out.close();
    ModelConnection connection;
    ASSERT_TRUE(connection.load(path));
    ASSERT_EQ(connection.findItemBySensor(0), nullptr);

    CaliPoseSamples samples;
    StandingPoseCalc calc(samples);
    const osg::Quat marked(0.1, 0.2, 0.3, 0.927362);
    for (int s = 0; s < 17; ++s) {
        samples.iPoseQuats[s] = {{1, 0, 0, 0}};
        samples.iPoseAccels[s] = {{0, 0, 1}};
        if (ModelConnectionItem* item = connection.findItemBySensor(s))
            connection.setItemCalibration(item, marked, marked);
    }
    calc.onNewCaliIPoseEnd(connection);
    calc.computeNewCalibration(connection, nullptr, 2);
    for (int s : {1, 2, 3, 4, 11}) {
        osg::Quat r, b, pose;
        connection.getItemCalibration(connection.findItemBySensor(s), r, b, pose);
        EXPECT_TRUE(sameBits(b, marked)) << s;
    }
}
