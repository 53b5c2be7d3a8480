#pragma once
// Plot types and the helpers around the plot request record: building a request, reading a drag
// payload, checking a request's item against its type, the chart title and where a live source's
// samples come from. Plain functions over values; any thread.

#include "core/KineTMMime.h"

#include <QString>

#include <cstdint>

/// The quantity a plot area shows; live and replay twins 29 apart (where both exist).
enum KinePlotType : int {
    LiveAHRSSensorFootPhase_velocity = 2,
    LiveAHRSSensorFootPhase_distance = 3,
    LiveAHRSSensorFootPhase_footConditionAndPhase = 4,
    LiveAHRSSensorFootPhase_velocity_and_Condition_and_Phase = 5,
    LiveAHRSSensorFootPhase_distance_and_Condition_and_Phase = 6,
    DragLiveSensor = 7,
    DragLiveFinger = 8,
    LiveNetBlendSensor = 9,
    LiveAHRSSensorAccel = 10,
    LiveAHRSSensorLAccel = 11,
    LiveAHRSSensorGyro = 12,
    LiveAHRSSensorMag = 13,
    LiveAHRSSensorQuat = 14,
    LiveAHRSSensorEulerCalculate = 15,
    LiveAHRSSensorBaro = 16,
    LiveTrackerQuat = 17,
    LiveTrackerPosition = 18,
    LiveKineSkeleton23_GlobalCoord = 19,
    LiveKineSkeletonLeftFingers15_GlobalCoord = 20,
    LiveKineSkeletonRightFingers15_GlobalCoord = 21,
    LiveKineJoint22_LocalCoord = 22,
    LiveKineJointLeftFingers15_LocalCoord = 23,
    LiveKineJointRightFingers15_LocalCoord = 24,
    LiveKineJoint22_VectorAngle = 25,
    LiveKineJoint22_GlobalLocation = 26,
    LiveKinePlotSourceCoM = 27,
    LiveKineSensorRelative = 28,
    ReplayAHRSSensorFootPhase_footConditionAndPhase = 31,
    ReplayAHRSSensorFootPhase_velocity = 32,
    ReplayAHRSSensorFootPhase_distance = 33,
    ReplayAHRSSensorFootPhase_velocity_and_Condition_and_Phase = 34,
    ReplayAHRSSensorFootPhase_distance_and_Condition_and_Phase = 35,
    DragReplaySensor = 36,
    DragReplayFinger = 37,
    ReplayAHRSSensorAccel = 38,
    ReplayAHRSSensorLAccel = 39,
    ReplayAHRSSensorGyro = 40,
    ReplayAHRSSensorMag = 41,
    ReplayAHRSSensorQuat = 42,
    ReplayAHRSSensorEulerCalculate = 43,
    ReplayTrackerQuat = 44,
    ReplayTrackerPosition = 45,
    ReplayKineSkeleton23_GlobalCoord = 46,
    ReplayKineSkeletonLeftFingers15_GlobalCoord = 47,
    ReplayKineSkeletonRightFingers15_GlobalCoord = 48,
    ReplayKineJoint22_LocalCoord = 49,
    ReplayKineJointLeftFingers15_LocalCoord = 50,
    ReplayKineJointRightFingers15_LocalCoord = 51,
    ReplayKineJoint22_VectorAngle = 52,
    ReplayKineJoint22_GlobalLocation = 53,
    ReplayKinePlotSourceCoM = 54,
    ReplayKineSensorRelative = 55,
};

/// The device id that stands for a replayed take (the take is then named by the request's name).
constexpr uint32_t kReplayTakeDeviceId = 1;
/// The title of an area without a usable source (a source text of plotText).
extern const char* const kNoSourceTitle;  // "无演员/无数据源"
/// A chart's text (axis label, graph name, caption, the no-source title) in the window's language:
/// its entry in the context "PlotText", blanks included.
QString plotText(const char* source);
inline QString plotText(const QString& source) { return plotText(source.toUtf8().constData()); }

inline bool isLivePlotType(int type) { return type >= 2 && type <= 28; }
inline bool isReplayPlotType(int type) { return type >= 31 && type <= 55; }
/// The dragged-row placeholders 7, 8, 36 and 37, which a drop menu resolves first.
inline bool isPlaceholderPlotType(int type) { return type == 7 || type == 8 || type == 36 || type == 37; }

/// The graph layout a plot type is drawn with; -1 for a type that has none.
int plotLayoutForType(int type);

/// A request with every field zero but those given (marker 0xFF); the name is cut to 255 bytes
/// on a character boundary.
KineTMMime makePlotRequest(int plotType, int deviceKind, int itemIndex, uint32_t deviceId,
                           const QString& name, int nodeType = 0);

/// Sensor position of an actor-list row: a finger row (0-14) under hand sensor 6 is 17 + row, under
/// 10 it is 32 + row; any other row keeps its own position.
int sensorPositionOfRow(int parentSensorPosition, int row, int ownPosition);

/// A drag payload read leniently: 274 zero bytes with the payload copied over from the start, at
/// most 274 bytes (a short payload leaves the rest zero, a long one is cut).
KineTMMime plotRequestFromPayload(const QByteArray& payload);

/// Whether the request's item lies in the range its type reads (47 sensor positions, 23
/// segments, 22 joints, 15 finger bones/joints, 64 trackers; 13 or 16 for the foot types); types
/// that read no item always pass.
bool plotItemInRange(int plotType, int itemIndex);

/// Where the samples of a live sensor request come from, by the request's device kind.
enum class LiveSuitSource { None, Network, Usb, NetworkThenUsb };
LiveSuitSource liveSuitSourceForKind(int deviceKind);

/// The chart title of a request: the source name, "/" and the item's name in `language` (0
/// Chinese, 1 English, 2 Japanese for sensor positions); the no-source title for a type without a
/// title, an unknown language of a sensor type, or an item outside its table.
QString plotTitle(const KineTMMime& request, int language);
