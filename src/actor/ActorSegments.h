#pragma once
// Fixed-size lists of the pose pipeline and the tables behind them: the 23 segments with their
// rest joints, the two-way segment/rig name pairs, and builders of segment definitions, output
// records and finger lists. Pure functions; any thread.

#include "solver/BoneLengths.h"
#include "solver/SegmentRecords.h"

#include <osg/Quat>
#include <osg/Vec3f>

#include <array>
#include <string>
#include <vector>

// Segment i: name, rig name, and the rest joints its bone runs between.
struct ActorSegmentRow
{
    const char* name;
    const char* rigName;
    int fromJoint;
    int toJoint;
};
extern const std::array<ActorSegmentRow, kSolverSegmentCount> ActorSegmentTable;

// Finger joint names of each hand, index = finger * 3 + joint ("LeftHandThumb1" ..).
extern const std::array<const char*, 15> LeftHandFingerNames;
extern const std::array<const char*, 15> RightHandFingerNames;

SegmentDefinition makeSegmentDefinition(const std::string& name, float x, float y, float z, float length);
// A negative length is replaced by the length of the offset.
SegmentDefinition makeSegmentDefinitionFromVector(const std::string& name, const osg::Vec3f& offset, float length);
boneOutput makeBoneOutput(const std::string& name);

void initBoneOutputs(std::vector<boneOutput>& out);
void initFingerQuats(std::vector<osg::Quat>& out);
void initFingerPositions(std::vector<osg::Vec3f>& out);
// 23 definitions from a 66-joint rest table (offsets = bone vectors, pelvis length = hip width).
// A table of fewer than 66 joints gives 23 zero-length definitions.
void buildSegmentDefinitions(std::vector<SegmentDefinition>& out, const JointPositionTable& joints);
// 23 definitions from a take's segment table rows (offset x, y, z, length).
void loadSegmentDefinitions(std::vector<SegmentDefinition>& out, const float table[][4]);

// Forward kinematics of both hands: 15 finger joint positions per hand appended to each output
// list. The rest table needs 66 joints and each skeleton list 15 quaternions; otherwise nothing
// is appended.
void computeFingerJointPositions(const JointPositionTable& rest, osg::Quat leftHand, osg::Quat rightHand,
                                 osg::Vec3f leftWrist, osg::Vec3f rightWrist,
                                 const std::vector<osg::Quat>& leftSkeleton,
                                 const std::vector<osg::Quat>& rightSkeleton,
                                 std::vector<osg::Vec3f>& leftOut, std::vector<osg::Vec3f>& rightOut);
