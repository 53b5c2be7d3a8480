#pragma once
// A synthetic wearer: 17 body sensors at known mounting rotations K (segment axes <- sensor
// axes) on segments that stand upright at heading psi in the I-Pose. A pose is given by each
// segment's rotation since the I-Pose, D, in the I-Pose body axes: the segment's orientation in
// the world is Rz(psi) * D and its sensor's orientation q = Rz(psi) * D * K. A calibration that
// recovers S = K and R = Rz(psi) * K turns every frame into S * R^-1 * q * S^-1 = D.

#include "cali_support.h"

#include <array>
#include <random>

namespace cali_test {

struct Wearer
{
    double headingDeg = 0.0;
    std::array<osg::Quat, 17> mounting;
    std::array<int, 17> pattern{};  // the entry's rotation pattern: which way the Z-Pose leans
    double leanDeg = 30.0;
    double accelNoiseG = 0.0;
    double orientationNoiseDeg = 0.0;
    double nodeAngleNoiseDeg = 0.0;
    std::mt19937 rng;
    std::uint32_t frameNumber = 1;

    explicit Wearer(unsigned seed, double heading) : headingDeg(heading), rng(seed)
    {
        for (auto& k : mounting)
            k = randomRotation(rng);
    }

    osg::Quat heading() const { return axisAngle(headingDeg, osg::Vec3d(0, 0, 1)); }

    // The Z-Pose: every segment leans by leanDeg so that its gravity, seen from the segment,
    // tilts towards -t, t the target of its pattern (0,-1,0), (0,1,0) or (-1,0,0).
    osg::Quat zPose(int s) const
    {
        const int p = pattern[static_cast<std::size_t>(s)];
        const osg::Vec3d t = p == 1 ? osg::Vec3d(0, -1, 0) : p == 2 ? osg::Vec3d(0, 1, 0) : osg::Vec3d(-1, 0, 0);
        return axisAngle(leanDeg, osg::Vec3d(0, 0, 1) ^ t);
    }
    // Arms raised sideways (T) and forwards with bent elbows (S); the rest stands still.
    static osg::Quat tPose(int s)
    {
        switch (s) {
        case 4: case 5: case 6: return axisAngle(-90.0, osg::Vec3d(0, 1, 0));
        case 8: case 9: case 10: return axisAngle(90.0, osg::Vec3d(0, 1, 0));
        default: return osg::Quat();
        }
    }
    static osg::Quat sPose(int s)
    {
        switch (s) {
        case 4: case 8: return axisAngle(-80.0, osg::Vec3d(1, 0, 0));
        case 5: case 6: case 9: case 10: return mul(axisAngle(-80.0, osg::Vec3d(1, 0, 0)), axisAngle(-50.0, osg::Vec3d(1, 0, 0)));
        default: return osg::Quat();
        }
    }
    // Walking with swinging arms, t in seconds.
    static osg::Quat walk(int s, double t)
    {
        const double phase = 2.0 * kPi * t;  // one stride per second
        auto about = [](double degrees, const osg::Vec3d& axis) { return axisAngle(degrees, axis); };
        const osg::Vec3d x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
        switch (s) {
        case 0: return mul(about(8.0 * std::sin(phase), z), about(3.0 * std::sin(2 * phase), x));
        case 1: return about(-6.0 * std::sin(phase), z);
        case 2: return mul(about(-4.0 * std::sin(phase), z), about(5.0 * std::cos(phase), x));
        case 3: case 7: return about(3.0 * std::sin(phase), y);
        // (The arms never pass exactly through their I-Pose on the first frame: the solver takes an
        // exact identity there for a limb it has not seen yet.)
        case 4: return about(25.0 * std::sin(phase + 0.5), x);
        case 5: case 6: return mul(about(25.0 * std::sin(phase + 0.5), x), about(-20.0 - 10.0 * std::cos(phase), x));
        case 8: return about(-25.0 * std::sin(phase + 0.5), x);
        case 9: case 10: return mul(about(-25.0 * std::sin(phase + 0.5), x), about(-20.0 + 10.0 * std::cos(phase), x));
        case 11: return about(-30.0 * std::sin(phase), x);
        case 12: return mul(about(-30.0 * std::sin(phase), x), about(30.0 * std::max(0.0, std::sin(phase + 1.0)), x));
        case 13: return about(-20.0 * std::sin(phase), x);
        case 14: return about(30.0 * std::sin(phase), x);
        case 15: return mul(about(30.0 * std::sin(phase), x), about(30.0 * std::max(0.0, -std::sin(phase + 1.0)), x));
        case 16: return about(20.0 * std::sin(phase), x);
        default: return osg::Quat();
        }
    }

    // The sample of sensor s while its segment is at D (rotation since the I-Pose).
    SensorSample sample(int s, const osg::Quat& d)
    {
        std::normal_distribution<double> n(0.0, 1.0);
        SensorSample out;
        osg::Quat q = mul(mul(heading(), d), mounting[static_cast<std::size_t>(s)]);
        const osg::Vec3d gravity = q.inverse() * osg::Vec3d(0, 0, 1);
        if (orientationNoiseDeg > 0.0) {
            const osg::Vec3d v(n(rng), n(rng), n(rng));
            q = mul(q, osg::Quat(rad(orientationNoiseDeg) * v.length(), v));
        }
        out.orientation = q;
        out.accel.set(float(gravity.x() + accelNoiseG * n(rng)), float(gravity.y() + accelNoiseG * n(rng)),
                      float(gravity.z() + accelNoiseG * n(rng)));
        // The node reports 180 - psi in 1/128 degree.
        const double angle = 180.0 - headingDeg + nodeAngleNoiseDeg * n(rng);
        out.nodeAngle = float(std::round(angle * 128.0) / 128.0);
        return out;
    }

    std::vector<SensorFrame> frames(std::uint32_t suit, const std::function<osg::Quat(int)>& pose)
    {
        std::vector<SensorFrame> out;
        for (int s = 0; s < 17; ++s)
            out.push_back(makeFrame(suit, s, frameNumber, sample(s, pose(s))));
        ++frameNumber;
        return out;
    }

    // The frames of the pose the running sequence expects next: Z-Pose until the Z hold ends,
    // then the I-Pose; in the arm step the T-Pose, then the S-Pose.
    std::vector<SensorFrame> framesFor(const StandPosSequence& seq, std::uint32_t suit)
    {
        const int t = 10 * (seq.tickCount() + 1);
        const int end = seq.preparePeriodMs() + StandPosSequence::HoldMs;
        if (seq.caliSteps() & 1)
            return frames(suit, [&](int s) { return t <= end ? zPose(s) : osg::Quat(); });
        if (seq.caliSteps() & 2)
            return frames(suit, [&](int s) { return t <= end ? tPose(s) : sPose(s); });
        return frames(suit, [](int) { return osg::Quat(); });
    }
};

}  // namespace cali_test
