#pragma once
// The joints of an export, in the order of the export pass's header calls and of the samples of
// every step (header-only, so the take replay can use it without linking the export library):
// "Hips", then the 23 rig segments with the 15 right-hand finger bones right after
// RightHand and the 15 left-hand ones right after LeftHand (54 names). Read-only after first use.

#include "core/tables/JointTables.h"
#include "core/tables/SegmentTables.h"
#include "export/ExportSource.h"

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

/// Number of steps of an export over [begin, end]: t starts at begin and grows by repeated
/// addition of step; every t up to and including the first that is not below end is a step.
/// At least 1; 1 when step is not a positive finite number.
inline int exportStepCount(double begin, double end, double step)
{
    if (!(step > 0.0) || !std::isfinite(step) || !std::isfinite(begin) || !std::isfinite(end))
        return 1;
    int count = 1;
    for (double t = begin; t < end; t += step) {
        ++count;
        if (count == 100000000)   // a step too small for the range: stop counting
            break;
    }
    return count;
}
