#pragma once
// The values of a replay plot, computed from a take's frames: one point per frame (key = the
// frame's time stamp) for each graph of the type's layout. A frame whose needed member is missing
// or too short for the item ends the fill; the points before it stay. Plain functions; any thread.

#include "actor/KeyFrameData.h"

#include <QLoggingCategory>

#include <vector>

/// Per-frame value lines of the fills (off by default).
Q_DECLARE_LOGGING_CATEGORY(lcPlotFill)

/// Points of one replay plot; every graph has one value per key.
struct PlotSeries
{
    std::vector<double> keys;
    std::vector<std::vector<double>> values;  // [graph][point]
};

struct ReplayFillInput
{
    int plotType = 0;
    int itemIndex = 0;
    int axisOrder = 4;  // rotation order of the Euler angles, 0-5
    bool leftGlove = false;
    bool rightGlove = false;
};

/// Whether a type reads the recomputed frames (kinematic types) rather than the recorded ones.
bool replayFillUsesRecomputed(int plotType);

/// The series of a replay type: graphs as many as its layout has; no points for a type or item the
/// fill does not cover. `frames` is the list replayFillUsesRecomputed names.
PlotSeries fillReplaySeries(const ReplayFillInput& input, const std::vector<KeyFrameData>& frames);

/// The joint angle of joint j (0-21) of one frame, degrees, from the member 4 positions and member 2
/// orientations; false when the frame is too short.
bool replayJointAngle(const KeyFrameData& frame, int joint, float& angle);
