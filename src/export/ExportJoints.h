#pragma once
// The joints of an export, in the order of the export pass's header calls and of the samples of
// every step (header-only, so the take replay can use it without linking the export library):
// "Hips", then the 23 rig segments with the 15 right-hand finger bones right after
// RightHand and the 15 left-hand ones right after LeftHand (54 names). Read-only after first use.

#include "core/tables/JointTables.h"
#include "core/tables/SegmentTables.h"
#include "export/ExportSource.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

constexpr int kExportJointCount = 54;

inline const std::vector<std::string>& exportJointOrder()
{
    static const std::vector<std::string> order = [] {
        std::vector<std::string> names;
        names.reserve(kExportJointCount);
        names.push_back("Hips");
        for (const std::string& segment : RigSegmentNames23) {
            names.push_back(segment);
            if (segment == "RightHand") {
                for (const QString& finger : RightFingerNames15)
                    names.push_back(finger.toStdString());
            } else if (segment == "LeftHand") {
                for (const QString& finger : LeftFingerNames15)
                    names.push_back(finger.toStdString());
            }
        }
        return names;
    }();
    return order;
}

/// Bone position (0-52, the order of SkeletonBoneNames53 and of the skeleton namings) of an
/// export joint: "Spine" carries the pelvis (bone 0) and every later joint of exportJointOrder()
/// is the next bone. -1 for "Hips" (the root's translation, no bone of its own) and unknown names.
inline int exportJointBone(const std::string& joint)
{
    const auto& order = exportJointOrder();
    for (size_t i = 1; i < order.size(); ++i)
        if (order[i] == joint)
            return static_cast<int>(i) - 1;
    return -1;
}

/// The 54 header calls of the export pass (first = true, the given step, frame count and
/// duration), as the scene animation manager's exportBoneHeader makes them.
inline void announceExportJoints(ExportSink& sink, const JointPositionTable& restJoints,
                                 const double& step, int frameCount, double duration)
{
    for (const std::string& name : exportJointOrder())
        sink.writeHeader(restJoints, BoneSample(name), true, step, frameCount, duration);
}

/// Number of steps of an export over [begin, end]: the rest pose, then one step for every whole
/// step that fits up to end, 1 + floor((end - begin) / step) (a ratio within a millionth of a
/// step below a whole number counts as that number, so that 3 s to 3.3 s at 100 Hz is 31 steps
/// whatever the rounding of the times). At least 1; 1 when step is not a positive finite number.
inline int exportStepCount(double begin, double end, double step)
{
    if (!(step > 0.0) || !std::isfinite(step) || !std::isfinite(begin) || !std::isfinite(end) || !(end > begin))
        return 1;
    const double steps = std::floor((end - begin) / step + 1e-6);
    constexpr double kMostSteps = 100000000.0;   // a step too small for the range: stop counting
    return 1 + static_cast<int>(std::min(steps, kMostSteps));
}

/// The take time of step `index` of an export over [begin, end]: begin + index x step, computed
/// from the index (never by repeated addition), and never past end.
inline double exportStepTime(double begin, double end, double step, int index)
{
    return std::min(begin + static_cast<double>(index) * step, std::max(begin, end));
}
