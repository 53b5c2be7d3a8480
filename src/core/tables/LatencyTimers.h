#pragma once
// Latency marks of the network intake and the pose step.

#include <osg/Timer>

/// Five groups of four: begin mark, end mark (an osg::Timer whose start tick is the mark), then the
/// interval between them in microseconds and in milliseconds. Users take marks with setStartTick()
/// and write intervals with delta_u()/delta_m() of the end timer. Every mark starts as the moment
/// of construction, every interval as 0.0.
struct LatencyTimers
{
    osg::Timer decodeBegin;
    osg::Timer decodeEnd;
    double decodeUs = 0.0;
    double decodeMs = 0.0;
    osg::Timer handOffBegin;
    osg::Timer handOffEnd;
    double handOffUs = 0.0;
    double handOffMs = 0.0;
    osg::Timer intakeBegin;
    osg::Timer intakeEnd;
    double intakeUs = 0.0;
    double intakeMs = 0.0;
    osg::Timer prevPoseBegin;
    osg::Timer prevPoseEnd;
    double prevPoseUs = 0.0;
    double prevPoseMs = 0.0;
    osg::Timer poseBegin;
    osg::Timer poseEnd;
    double poseUs = 0.0;
    double poseMs = 0.0;

    LatencyTimers() = default;
    ~LatencyTimers() = default;
};

/// Sets `end`'s mark now and returns the interval from `begin` in microseconds and milliseconds.
void markLatencyEnd(const osg::Timer& begin, osg::Timer& end, double& us, double& ms);
