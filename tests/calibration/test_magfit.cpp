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

    // Centres reach 80 while semi-axes stay between 30 and 60, so the origin can lie outside the
    // ellipsoid and a fit cannot assume it is near the centre.
    static Ellipsoid random(std::mt19937& rng)
    {
        std::uniform_real_distribution<double> c(-80.0, 80.0), a(30.0, 60.0);
        std::normal_distribution<double> n(0.0, 1.0);
        Ellipsoid e;
        e.centre = {c(rng), c(rng), c(rng)};
        e.axes = {a(rng), a(rng), a(rng)};
        // Four independent Gaussians scaled to unit length give a rotation with no preferred
        // orientation.
        Eigen::Quaterniond q(n(rng), n(rng), n(rng), n(rng));
        e.rotation = q.normalized().toRotationMatrix();
        return e;
    }
    // The unit vector is stretched along the ellipsoid's own axes first, then turned, then
    // shifted. Swapping stretch and turn would give a different body.
    Eigen::Vector3d point(const Eigen::Vector3d& u) const { return centre + rotation * axes.asDiagonal() * u; }
};

// Normalising three Gaussians spreads directions evenly over the sphere, where normalising uniform
// coordinates would crowd them towards the cube's corners.
Eigen::Vector3d randomDirection(std::mt19937& rng, bool upperHalfOnly = false)
{
    std::normal_distribution<double> n(0.0, 1.0);
    Eigen::Vector3d u(n(rng), n(rng), n(rng));
    u.normalize();
    // Folding z halves the cover in the ellipsoid's own axes, because the rotation is applied
    // later in point(). The open side therefore faces a random way in sensor axes.
    if (upperHalfOnly)
        u.z() = std::fabs(u.z());
    return u;
}

// Works in raw units. The fit results come back ten times larger, which is why the tests divide
// fitted centres by 10 or multiply points by 10.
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
        // The thread is never started here. Calling the processing step directly runs the fit in
        // the test's own thread, so the result can be read on the next lines without waiting.
        t.processSensorAt(2);
        MagCalculateThread::FitResult fit;
        ASSERT_TRUE(t.fitResult(2, fit)) << trial;
        const Eigen::Vector3d c(fit.centre[0], fit.centre[1], fit.centre[2]);
        EXPECT_LT((c / 10.0 - e.centre).norm(), 0.5) << trial;
        // The correction matrix is stored row by row, so element (1, 2) is read from index 3 * 1 +
        // 2 = 5.
        Eigen::Matrix3d w;
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                w(r, k) = fit.correctionMatrix[static_cast<std::size_t>(3 * r + k)];
        // Fresh points without noise test the fit against the true surface, not against the
        // samples it was made from. The corrected radius must be 480 within 1 %, that is 4.8.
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
    // One more sample brings the count from 1999 to exactly 2000, so the two checks pin the
    // threshold from both sides.
    feed(t, 0, e, rng, 1, 0.1);
    t.processSensorAt(0);
    EXPECT_TRUE(t.fitResult(0, fit));  // 2000: fitted

    // One sample more than the ring holds: the count stays at 6000 while the write index wraps
    // past the end to 0 and moves on to 1, overwriting the oldest sample.
    feed(t, 1, e, rng, 6001, 0.1);
    EXPECT_EQ(t.sampleCount(1), 6000);
    EXPECT_EQ(t.writeIndex(1), 1);
    t.resetSensor(1);
    EXPECT_EQ(t.sampleCount(1), 0);
    EXPECT_EQ(t.writeIndex(1), 0);

    // Three sensor numbers outside the range, then two samples with a non-finite coordinate, make
    // the five drops expected below. A refused sample must not reach sensor 3's ring either.
    for (int bad : {-1, 17, 40})
        t.addSample(bad, 1, 2, 3);
    t.addSample(3, NAN, 0, 0);
    t.addSample(3, 0, INFINITY, 0);
    EXPECT_EQ(t.droppedSamples(), 5);
    EXPECT_EQ(t.sampleCount(3), 0);
    EXPECT_FALSE(t.fitResult(17, fit));
}

// Half a sphere of directions is enough samples but poor cover. The fit is refused at 2000, 3333,
// 4666 and 5999 samples, and accepted at 6000, when the full ring overrides the cover rule.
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
    // 2000 old and 4000 new samples exactly fill the ring, so neither the count nor the cover rule
    // can be what holds back a second fit. Only the existing result does.
    feed(t, 11, second, rng, 4000, 0.1);  // the ring now holds mostly the second ellipsoid
    t.processSensorAt(11);
    ASSERT_TRUE(t.fitResult(11, again));
    // Exact equality is intended: a refit would move the centre, since the second ellipsoid lies
    // 30 raw units away.
    EXPECT_EQ(again.centre, fit.centre);
    EXPECT_EQ(again.correctionMatrix, fit.correctionMatrix);

    t.resetSensor(11);
    EXPECT_FALSE(t.fitResult(11, again));
    // The reset must empty the ring as well as clear the fit. Leftover samples of the first
    // ellipsoid would pull this centre away from the second one.
    feed(t, 11, second, rng, 2000, 0.1);
    t.processSensorAt(11);
    ASSERT_TRUE(t.fitResult(11, again));
    const Eigen::Vector3d c(again.centre[0], again.centre[1], again.centre[2]);
    EXPECT_LT((c / 10.0 - second.centre).norm(), 0.5);
}

// Samples (fitting units) of an ellipsoid given in fitting units: an even spread of directions
// (a golden-angle spiral), with Gaussian noise of the given size on every coordinate.
std::vector<std::array<float, 3>> spiral(const Ellipsoid& e, int n, double noise, std::mt19937& rng)
{
    // A normal distribution needs a positive deviation, so 1.0 stands in when there is no noise.
    // It is then never drawn from.
    std::normal_distribution<double> g(0.0, noise > 0.0 ? noise : 1.0);
    std::vector<std::array<float, 3>> out;
    for (int i = 0; i < n; ++i) {
        // Equal steps in z cut the sphere into bands of equal area, and taking the middle of each
        // avoids the poles: for n = 10, z runs from 0.9 down to -0.9 in steps of 0.2.
        const double z = 1.0 - (2.0 * i + 1.0) / n, azimuth = i * 2.399963229728653;
        const double r = std::sqrt(1.0 - z * z);
        Eigen::Vector3d m = e.point({r * std::cos(azimuth), r * std::sin(azimuth), z});
        if (noise > 0.0)
            m += Eigen::Vector3d(g(rng), g(rng), g(rng));
        out.push_back({float(m.x()), float(m.y()), float(m.z())});
    }
    return out;
}

TEST(MagFit, EllipsoidsOfAnyOffsetAndSizeAreFittedWithAndWithoutNoise)
{
    std::mt19937 rng(31u);
    const Eigen::Matrix3d tilted = Eigen::Quaterniond(0.9, 0.2, -0.3, 0.25).normalized().toRotationMatrix();
    const struct {
        const char* name;
        Ellipsoid e;  // fitting units
        // Standard deviation on each coordinate, in fitting units: 5.0 against semi-axes of 400 to
        // 600 is about 1 %.
        double noise;
        double radiusTolerance;  // of |W (m - c)| = 480, for points of the true ellipsoid
    } rows[] = {
        {"sphere at the origin", {{0, 0, 0}, Eigen::Matrix3d::Identity(), {480, 480, 480}}, 0.0, 1e-3},
        {"tilted, offset", {{50, -30, 20}, tilted, {600, 400, 500}}, 0.0, 1e-3},
        {"offset ten radii away", {{4000, -3500, 5000}, tilted, {450, 400, 420}}, 0.0, 1e-2},
        {"tiny", {{0.5, 0.2, -0.1}, tilted, {0.6, 0.4, 0.5}}, 0.0, 1e-3},
        {"huge", {{2e5, 1e5, -3e5}, tilted, {6e5, 4e5, 5e5}}, 0.0, 1e-3},
        {"flat, three to one", {{-80, 120, 40}, tilted, {900, 300, 600}}, 0.0, 1e-3},
        {"noise of 1 %", {{50, -30, 20}, tilted, {600, 400, 500}}, 5.0, 10.0},
        {"noise of 1 %, offset", {{-900, 800, 700}, tilted, {450, 500, 470}}, 4.7, 10.0},
        {"noise of 3 %, tiny", {{0.5, 0.2, -0.1}, tilted, {0.6, 0.4, 0.5}}, 0.015, 30.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Ten is the smallest count tested that must fit; nine samples are refused in the test of
        // samples that fix no ellipsoid.
        for (int n : {10, 2000, 6000}) {
            if (n == 10 && row.noise > 0.0)
                continue;  // ten noisy samples fix no ellipsoid worth judging
            SCOPED_TRACE(n);
            const auto samples = spiral(row.e, n, row.noise, rng);
            Eigen::Vector3d c;
            Eigen::Matrix3d w;
            ASSERT_TRUE(MagCalculateThread::fitEllipsoid(samples, n, c, w));
            const double size = row.e.axes.minCoeff();
            // The radius tolerance is turned into a share of the smallest semi-axis and doubled.
            // For semi-axes 600, 400, 500 and tolerance 10 the centre may be off by 2 * 400 * 10 /
            // 480 = 16.7.
            EXPECT_LT((c - row.e.centre).norm(), 2.0 * size * row.radiusTolerance / 480.0);
            // An extra rotation in W would leave every corrected length unchanged, so the radius
            // check below could not notice it. The limit scales with W's norm because W ranges
            // from about 0.001 for the huge row to about 1000 for the tiny ones.
            EXPECT_LT((w - w.transpose()).norm(), 1e-9 * w.norm()) << "W is symmetric";
            for (int i = 0; i < 100; ++i)
                EXPECT_NEAR((w * (row.e.point(randomDirection(rng)) - c)).norm(), 480.0, row.radiusTolerance);
        }
    }
}

// n samples of point(i).
template <typename Point>
std::vector<std::array<float, 3>> samplesOf(int n, Point point)
{
    std::vector<std::array<float, 3>> out;
    for (int i = 0; i < n; ++i) {
        const Eigen::Vector3d m = point(i);
        out.push_back({float(m.x()), float(m.y()), float(m.z())});
    }
    return out;
}

TEST(MagFit, SamplesThatFixNoEllipsoidGiveNoFit)
{
    const Ellipsoid sphere{{10, 20, 30}, Eigen::Matrix3d::Identity(), {480, 480, 480}};
    std::mt19937 rng(9u);
    // One full turn with z fixed at 0: the samples say nothing about the extent across the plane.
    const auto flatRing = [](int i) {
        const double a = 2.0 * kPi * i / 3000.0;
        return Eigen::Vector3d(400 * std::cos(a), 300 * std::sin(a), 0.0);
    };
    // The radii vary from 50 to 410, so the plane is filled and not just outlined, but the points
    // still have no thickness.
    const auto tiltedDisc = [](int i) {
        const double a = i * 0.7, r = 50.0 + (i % 37) * 10.0;
        const double x = r * std::cos(a), y = r * std::sin(a);
        return Eigen::Vector3d(x, y, 0.3 * x - 0.2 * y + 40.0);
    };
    // These points satisfy a quadric exactly, with h running from -1 to 1 in steps of 0.02. A
    // small residual is therefore not enough: the fitted surface must also be checked to be an
    // ellipsoid.
    const auto hyperboloid = [](int i) {  // x^2 + y^2 - z^2 = 400^2
        const double a = i * 0.7, h = -1.0 + 2.0 * (i % 101) / 100.0, r = 400.0 * std::sqrt(1.0 + h * h);
        return Eigen::Vector3d(r * std::cos(a), r * std::sin(a), 400.0 * h);
    };
    const auto oneNotANumber = [&](int i) {
        return i == 1500 ? Eigen::Vector3d(std::nan(""), 0, 0) : sphere.point(randomDirection(rng));
    };
    const struct {
        const char* name;
        std::vector<std::array<float, 3>> samples;
        // Passed separately from the vector, so that a count of 101 with 100 samples must be
        // refused instead of read past the end.
        int n;
    } rows[] = {
        {"none", {}, 0},
        {"nine of a sphere", spiral(sphere, 9, 0.0, rng), 9},
        {"more asked for than given", spiral(sphere, 100, 0.0, rng), 101},
        {"one point many times", samplesOf(3000, [](int) { return Eigen::Vector3d(40, 50, 60); }), 3000},
        {"a flat ring", samplesOf(3000, flatRing), 3000},
        {"a tilted disc", samplesOf(3000, tiltedDisc), 3000},
        {"a line", samplesOf(3000, [](int i) { return Eigen::Vector3d(i, 2.0 * i, 3.0 * i); }), 3000},
        {"a hyperboloid", samplesOf(3000, hyperboloid), 3000},
        {"a value that is not a number", samplesOf(3000, oneNotANumber), 3000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Recognisable starting values make a partial write before a failure visible.
        Eigen::Vector3d c(1, 2, 3);
        Eigen::Matrix3d w = Eigen::Matrix3d::Identity();
        EXPECT_FALSE(MagCalculateThread::fitEllipsoid(row.samples, row.n, c, w));
        EXPECT_EQ(c, Eigen::Vector3d(1, 2, 3)) << "left as it was";
        EXPECT_EQ(w, Eigen::Matrix3d::Identity());
    }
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
        // Polls while the worker runs, so fitResult is called here concurrently with the fitting.
        // The 20 second bound turns a missing fit into a failed check instead of a hang.
        while (!t.fitResult(6, fit) && clock.elapsed() < 20000)
            QThread::msleep(5);
        EXPECT_TRUE(t.fitResult(6, fit));
        // More than 2000 samples, so a fit of sensor 7 may be under way when the block ends. The
        // destructor has to end the loop and wait for it, because Qt does not allow a running
        // QThread to be destroyed.
        feed(t, 7, e, rng, 3000, 0.2);  // still adding while the destructor stops the loop
    }
    MagCalculateThread t;
    t.start();
    // The stop may arrive before the new thread has entered its loop. It must still be honoured,
    // otherwise the wait runs out after 2 seconds and returns false.
    t.stop();
    EXPECT_TRUE(t.wait(2000));
}

TEST(DateManager, KeepsOneQuaternionPerSkeletonAndStartsItsTimer)
{
    ActorModelDateMan man;
    // Skeleton number 0 is ignored and leaves no entry.
    man.onSetSkeleton(0, osg::Quat(0, 0, 1, 0));
    EXPECT_TRUE(man.quatById().isEmpty());
    man.onSetSkeleton(7, osg::Quat(0, 0, 1, 0));
    man.onSetSkeleton(7, osg::Quat(1, 0, 0, 0));
    // The size has to be checked first: looking up a missing key would return a default osg::Quat,
    // which equals the value expected next.
    ASSERT_EQ(man.quatById().size(), 1);
    // The second call replaced the first. The components do not come back as passed: (1, 0, 0, 0)
    // went in and osg's identity (0, 0, 0, 1) is read.
    EXPECT_EQ(man.quatById().value(7), osg::Quat());
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    man.onStartStandardizing();
    EXPECT_TRUE(man.checkTimer().isActive());
    EXPECT_EQ(man.checkTimer().interval(), 10);
    EXPECT_GE(man.startTime(), before);
}
