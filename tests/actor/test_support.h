/*
 * Builds synthetic sensor frames, supplies a time that stands still until a test changes it, and
 * compares rotations. Quaternions are double precision in x, y, z, w order until a frame is
 * filled, which takes them as floats with w first. The functions keep no state between calls.
 */
#pragma once
// Helpers shared by the actor tests.

#include "platform/SensorFrame.h"

#include <osg/Quat>
#include <osg/Timer>

#include <QString>

#include <gtest/gtest.h>

#include <cmath>

#include <cstdint>

inline QString stdBipedModelPath()
{
    return QStringLiteral(KINO_SOURCE_DIR "/Resources/Templates/stdBipedModel.mcc");
}

// Hamilton product a (x) b, quaternions as osg::Quat (x, y, z, w).
inline osg::Quat hamilton(const osg::Quat& a, const osg::Quat& b)
{
    const double aw = a.w(), ax = a.x(), ay = a.y(), az = a.z();
    const double bw = b.w(), bx = b.x(), by = b.y(), bz = b.z();
    // Order matters: i (1,0,0,0) times j (0,1,0,0) gives z = ax * by = 1, so k. osg's own a * b
    // multiplies the other way round and would give -k.
    return osg::Quat(aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
                     aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz);
}

inline SensorFrame makeFrame(std::uint32_t suit, std::uint32_t position, std::uint32_t frameNumber,
                             const osg::Quat& q = osg::Quat(0, 0, 0, 1))
{
    SensorFrame f;
    f.setSensorId(suit, position);
    f.setFrameNumber(frameNumber);
    f.setQuaternionWxyz(static_cast<float>(q.w()), static_cast<float>(q.x()), static_cast<float>(q.y()),
                        static_cast<float>(q.z()));
    const float accel[3] = {0, 0, 1};
    f.setAccel(accel);
    return f;
}

// A controllable clock for the actor's channels, in seconds.
struct TestClock
{
    double nowS = 10.0;
    osg::Timer_t tick() const
    {
        // The cast drops any fraction of a tick; nowS must not be negative, as Timer_t is
        // unsigned.
        return static_cast<osg::Timer_t>(nowS / osg::Timer::instance()->getSecondsPerTick());
    }
};

inline void expectQuatNear(const osg::Quat& a, const osg::Quat& b, double tol = 1e-5)
{
    // q and -q are the same rotation.
    const double dot = a.x() * b.x() + a.y() * b.y() + a.z() * b.z() + a.w() * b.w();
    // Both inputs must be unit length for the dot product to mean anything. It is the cosine of
    // half the angle between them, so 1e-5 still accepts about 0.5 degrees.
    EXPECT_NEAR(std::fabs(dot), 1.0, tol) << "(" << a.x() << "," << a.y() << "," << a.z() << "," << a.w()
                                          << ") vs (" << b.x() << "," << b.y() << "," << b.z() << "," << b.w() << ")";
}
