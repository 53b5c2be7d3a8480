#pragma once
// Process-wide objects built before main() runs that are not texts.

#include <array>

#include <QChar>
#include <QRect>
#include <osg/Vec3f>

#include "core/tables/LatencyTimers.h"
#include "core/tables/TrackerDeviceInfo.h"

/// Last geometry of the glove dock's lost-frame layout passed to its chart. GUI thread only
/// (written and read by k2glovedock::resizeEvent). Starts as the null rectangle.
extern QRect LostFrameLayoutRect;

/// Latency marks, one record per thread. The decode, hand-off and intake groups are written by
/// the network capture thread, the two pose groups by the multi-timer thread running the pose
/// steps; no group is read by a thread other than its writer, so each thread keeps its own record
/// and needs no lock.
extern thread_local LatencyTimers LatencyTimerRecord;

extern const osg::Vec3f UnitAxisX;            // (1, 0, 0)
extern const osg::Vec3f UnitAxisZ;            // (0, 0, 1), the calibration panel's heading axis
extern const QChar MiddleDotChar;             // U+00B7
extern const QChar MultiplicationSignChar;    // U+00D7
/// 16 tracker entries with their constructor values; never written.
extern const std::array<TrackerDeviceInfo, 16> TrackerDevices16;

/// The glove dock's resize rule: true when any of left, top, right, bottom differ.
bool layoutRectChanged(const QRect& geometry, const QRect& remembered);

/// Pose-step thresholds: a step longer than 10.0 ms is a timeout frame; a gap of more than
/// 150.0 ms between the ends of two steps is reported on the console.
constexpr double PoseStepTimeoutMs = 10.0;
constexpr double PoseStepGapReportMs = 150.0;
inline bool poseStepTimedOut(double poseMs) { return poseMs > PoseStepTimeoutMs; }
inline bool poseStepGapTooLong(double gapMs) { return gapMs > PoseStepGapReportMs; }
