// The magnetometer ellipsoid fit, its sample rings, its coverage rule and its thread.
#include "calibration/ActorModelDateMan.h"
#include "calibration/MagCalculateThread.h"

#include <Eigen/Dense>

#include <QDateTime>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A known ellipsoid in raw units: m = c + R * diag(axes) * u for unit directions u.
struct Ellipsoid
{
    Eigen::Vector3d centre;
    Eigen::Matrix3d rotation;
    Eigen::Vector3d axes;

    static Ellipsoid random(std::mt19937& rng)
    {
        std::uniform_real_distribution<double> c(-80.0, 80.0), a(30.0, 60.0);
        std::normal_distribution<double> n(0.0, 1.0);
        Ellipsoid e;
        e.centre = {c(rng), c(rng), c(rng)};
        e.axes = {a(rng), a(rng), a(rng)};
        Eigen::Quaterniond q(n(rng), n(rng), n(rng), n(rng));
        e.rotation = q.normalized().toRotationMatrix();
        return e;
    }
    Eigen::Vector3d point(const Eigen::Vector3d& u) const { return centre + rotation * axes.asDiagonal() * u; }
};

Eigen::Vector3d randomDirection(std::mt19937& rng, bool upperHalfOnly = false)
{
    std::normal_distribution<double> n(0.0, 1.0);
    Eigen::Vector3d u(n(rng), n(rng), n(rng));
    u.normalize();
    if (upperHalfOnly)
        u.z() = std::fabs(u.z());
    return u;
}

void feed(MagCalculateThread& t, int sensor, const Ellipsoid& e, std::mt19937& rng, int n, double noiseRaw,
          bool upperHalfOnly = false)
{
    std::normal_distribution<double> noise(0.0, noiseRaw);
    for (int i = 0; i < n; ++i) {
        const Eigen::Vector3d m = e.point(randomDirection(rng, upperHalfOnly));
        t.addSample(sensor, float(m.x() + noise(rng)), float(m.y() + noise(rng)), float(m.z() + noise(rng)));
    }
}

}  // namespace

TEST(MagFit, NoisyPointsOfAKnownEllipsoidGiveTheSphereAndTheCentre)
{
    std::mt19937 rng(77u);
    for (int trial = 0; trial < 5; ++trial) {
        const Ellipsoid e = Ellipsoid::random(rng);
        MagCalculateThread t;
        feed(t, 2, e, rng, 2500, 0.2);
        t.processSensorAt(2);
        MagCalculateThread::FitResult fit;
        ASSERT_TRUE(t.fitResult(2, fit)) << trial;
        const Eigen::Vector3d c(fit.centre[0], fit.centre[1], fit.centre[2]);
        EXPECT_LT((c / 10.0 - e.centre).norm(), 0.5) << trial;
        Eigen::Matrix3d w;
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                w(r, k) = fit.correctionMatrix[static_cast<std::size_t>(3 * r + k)];
        for (int i = 0; i < 200; ++i) {
            const Eigen::Vector3d m = 10.0 * e.point(randomDirection(rng));
            EXPECT_NEAR((w * (m - c)).norm(), 480.0, 4.8) << trial;
        }
    }
}

TEST(MagFit, RingsCountsAndDroppedSamples)
{
    MagCalculateThread t;
    std::mt19937 rng(3u);
    const Ellipsoid e = Ellipsoid::random(rng);
    feed(t, 0, e, rng, 1999, 0.1);
    t.processSensorAt(0);
    MagCalculateThread::FitResult fit;
    EXPECT_FALSE(t.fitResult(0, fit));  // 1999 samples: no fit
    feed(t, 0, e, rng, 1, 0.1);
    t.processSensorAt(0);
    EXPECT_TRUE(t.fitResult(0, fit));  // 2000: fitted

    feed(t, 1, e, rng, 6001, 0.1);
    EXPECT_EQ(t.sampleCount(1), 6000);
    EXPECT_EQ(t.writeIndex(1), 1);
    t.resetSensor(1);
    EXPECT_EQ(t.sampleCount(1), 0);
    EXPECT_EQ(t.writeIndex(1), 0);

    for (int bad : {-1, 17, 40})
        t.addSample(bad, 1, 2, 3);
    t.addSample(3, NAN, 0, 0);
    t.addSample(3, 0, INFINITY, 0);
    EXPECT_EQ(t.droppedSamples(), 5);
    EXPECT_EQ(t.sampleCount(3), 0);
    EXPECT_FALSE(t.fitResult(17, fit));
}

TEST(MagFit, OneSidedCoverIsCommittedOnlyWithAFullRing)
{
    MagCalculateThread t;
    std::mt19937 rng(8u);
    const Ellipsoid e = Ellipsoid::random(rng);
    MagCalculateThread::FitResult fit;
    feed(t, 4, e, rng, 2000, 0.1, true);
    for (int k = 0; k < 3; ++k) {
        t.processSensorAt(4);
        EXPECT_FALSE(t.fitResult(4, fit)) << t.sampleCount(4);
        feed(t, 4, e, rng, 1333, 0.1, true);
    }
    ASSERT_EQ(t.sampleCount(4), 5999);
    t.processSensorAt(4);
    EXPECT_FALSE(t.fitResult(4, fit));
    feed(t, 4, e, rng, 1, 0.1, true);
    t.processSensorAt(4);
    EXPECT_TRUE(t.fitResult(4, fit));
}

TEST(MagFit, CoverageIsJudgedAroundTheFittedCentre)
{
    // A small ellipsoid far from the origin: directions judged from W m - c instead of
    // W (m - c) would all fall into a few cells and hold the fit back until the ring is full.
    std::mt19937 rng(12u);
    Ellipsoid e = Ellipsoid::random(rng);
    e.centre = {95.0, -90.0, 85.0};
    e.axes = {30.0, 32.0, 31.0};
    MagCalculateThread t;
    feed(t, 9, e, rng, 2000, 0.1);
    t.processSensorAt(9);
    MagCalculateThread::FitResult fit;
    ASSERT_TRUE(t.fitResult(9, fit));
    EXPECT_NEAR(fit.centre[0] / 10.0, 95.0, 0.5);
}

TEST(MagFit, AFittedSensorKeepsItsFitUntilReset)
{
    std::mt19937 rng(5u);
    const Ellipsoid first = Ellipsoid::random(rng);
    Ellipsoid second = first;
    second.centre += Eigen::Vector3d(20.0, -20.0, 10.0);
    MagCalculateThread t;
    MagCalculateThread::FitResult fit, again;
    feed(t, 11, first, rng, 2000, 0.1);
    t.processSensorAt(11);
    ASSERT_TRUE(t.fitResult(11, fit));
    feed(t, 11, second, rng, 4000, 0.1);  // the ring now holds mostly the second ellipsoid
    t.processSensorAt(11);
    ASSERT_TRUE(t.fitResult(11, again));
    EXPECT_EQ(again.centre, fit.centre);
    EXPECT_EQ(again.correctionMatrix, fit.correctionMatrix);

    t.resetSensor(11);
    EXPECT_FALSE(t.fitResult(11, again));
    feed(t, 11, second, rng, 2000, 0.1);
    t.processSensorAt(11);
    ASSERT_TRUE(t.fitResult(11, again));
    const Eigen::Vector3d c(again.centre[0], again.centre[1], again.centre[2]);
    EXPECT_LT((c / 10.0 - second.centre).norm(), 0.5);
}

TEST(MagFit, DegenerateSamplesGiveNoFit)
{
    std::vector<std::array<float, 3>> flat, line, none;
    for (int i = 0; i < 3000; ++i) {
        const double a = 2.0 * kPi * i / 3000.0;
        flat.push_back({float(400 * std::cos(a)), float(300 * std::sin(a)), 0.0f});  // a flat ring
        line.push_back({float(i), float(2 * i), float(3 * i)});
    }
    Eigen::Vector3d c;
    Eigen::Matrix3d w;
    EXPECT_FALSE(MagCalculateThread::fitEllipsoid(flat, 3000, c, w));
    EXPECT_FALSE(MagCalculateThread::fitEllipsoid(line, 3000, c, w));
    EXPECT_FALSE(MagCalculateThread::fitEllipsoid(none, 0, c, w));
}

TEST(MagFit, TheThreadFitsWhileSamplesArriveAndStopsCleanly)
{
    std::mt19937 rng(21u);
    const Ellipsoid e = Ellipsoid::random(rng);
    MagCalculateThread::FitResult fit;
    {
        MagCalculateThread t;
        t.start();
        feed(t, 6, e, rng, 2500, 0.2);
        QElapsedTimer clock;  // the thread runs on real time: wait for its fit, bounded
        clock.start();
        while (!t.fitResult(6, fit) && clock.elapsed() < 20000)
            QThread::msleep(5);
        EXPECT_TRUE(t.fitResult(6, fit));
        feed(t, 7, e, rng, 3000, 0.2);  // still adding while the destructor stops the loop
    }
    MagCalculateThread t;
    t.start();
    t.stop();
    EXPECT_TRUE(t.wait(2000));
}

TEST(DateManager, KeepsOneQuaternionPerSkeletonAndStartsItsTimer)
{
    ActorModelDateMan man;
    man.onSetSkeleton(0, osg::Quat(0, 0, 1, 0));
    EXPECT_TRUE(man.quatById().isEmpty());
    man.onSetSkeleton(7, osg::Quat(0, 0, 1, 0));
    man.onSetSkeleton(7, osg::Quat(1, 0, 0, 0));
    ASSERT_EQ(man.quatById().size(), 1);
    EXPECT_EQ(man.quatById().value(7), osg::Quat());
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    man.onStartStandardizing();
    EXPECT_TRUE(man.checkTimer().isActive());
    EXPECT_EQ(man.checkTimer().interval(), 10);
    EXPECT_GE(man.startTime(), before);
}
