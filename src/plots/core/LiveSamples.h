#pragma once
// What a live plot takes from its source and how the chart's values follow from it. Producers (the
// capture thread for sensor and tracker types, the pose thread for kinematic types) cut a few raw
// floats out of what they just stored; the GUI thread turns them into the graphs' values (Euler
// angles in the chart's rotation order, moduli, angles). Plain functions; any thread.

#include "actor/ActorModelCallback.h"
#include "platform/MotionCaptureSuit.h"
#include "platform/SensorFrame.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

/// Raw floats a producer hands over per sample, at most.
constexpr int kMaxRawSampleValues = 8;
/// Graphs a live layout feeds, at most.
constexpr int kMaxLiveGraphs = 6;

/// Segment pair of a body joint (0-21): the parent-side segment and the child-side one, in the
/// 23-segment order; {-1, -1} outside 0-21.
struct JointSegments
{
    int parent;
    int child;
};
JointSegments jointSegments(int joint);

/// Angle between two vectors in degrees: cosine in single precision clamped to [-1, 1]; 0 when a
/// vector has no length.
float vectorAngleDegrees(const float a[3], const float b[3]);
/// inverse(parent) x child, Hamilton products of (w, x, y, z) quaternions.
void relativeRotation(const float parent[4], const float child[4], float out[4]);

/// The sensor position whose frames feed a live sensor type: the request's item, or 47 (the suit's
/// bound tracker) for the tracker types; -1 for a type that is not fed from sensor frames.
int liveFramePosition(int plotType, int itemIndex);
/// Raw values of a live sensor or tracker type from one stored frame; returns their count (0: the
/// type takes nothing from frames).
int sensorSampleValues(int plotType, const SensorFrame& frame, float out[kMaxRawSampleValues]);

/// Raw values of a live sensor type that the suit keeps beside its frames rather than in them (the
/// air pressure), read from the suit's last values of that position; returns their count (0: the
/// type is not such a one, or the position has reported no usable value).
int suitSampleValues(int plotType, const MotionCaptureSuit& suit, int position, float out[kMaxRawSampleValues]);

/// The debug line of an acceleration sample: "Accel:%f %f %f\r\n" when a component is above 16 g,
/// else empty.
QByteArray accelDebugLine(const double accel[3]);

/// Whether a live type is fed by the pose step (19-28).
inline bool isPoseFedPlotType(int plotType) { return plotType >= 19 && plotType <= 28; }
/// Raw values of a live kinematic type from one published pose; returns their count (0 when the
/// item is outside the lists or the lists are short).
int poseSampleValues(int plotType, int itemIndex, const ActorModelCallback::PosePublished& pose,
                     float out[kMaxRawSampleValues]);

/// Values of the graphs of a live type from one sample's raw values, in the given rotation order;
/// returns the number of graphs fed (0: nothing).
int liveGraphValues(int plotType, const float* raw, int rawCount, int axisOrder, double out[kMaxLiveGraphs]);

/// Legend name of a live graph after a value was added: its label and the value text; an empty
/// text for graphs whose names stay (the blend layout).
QString liveLegendName(int layout, int graph, double value);
