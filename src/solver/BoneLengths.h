#pragma once
// The actor's body proportions in their two forms: the twelve bone lengths (BoneLengthList,
// metres) and the 66 rest joints built from them (JointPositionTable). Rest frame: metres, z up,
// floor at z = 0, the actor's left at +x, forward at -y, T-pose.
// Pure functions; they touch only the lists they are given and run in any thread.

#include "solver/SegmentRecords.h"

#include <osg/Vec3f>

#include <QString>

#include <vector>

using JointPositionTable = std::vector<osg::Vec3f>;

class BodyPoseSolver;

inline constexpr int kRestJointCount = 66;

// Fills out with the twelve built-in lengths (metres).
void getDefaultBoneLengths(BoneLengthList& out);
// Builds the 66 rest joints from the lengths. The list should pass checkBoneLengths; a list
// that does not leaves undefined (NaN) finger joints.
void buildJointPositions(const BoneLengthList& lengths, JointPositionTable& out);
void initDefaultJointPositions(JointPositionTable& out);
// Measures a 66-joint table; a shorter table gives twelve zeros.
void computeBoneLengths(const JointPositionTable& joints, BoneLengthList& out);
// Hip height L4 + L5 + L6, summed in single precision from left to right.
float hipHeight(const BoneLengthList& lengths);

// True when every length is a finite number above zero and the hand is at least
// 0.04 / 0.47 m (about 0.0851 m) long, so that buildJointPositions gives a complete skeleton. On failure
// error (when given) receives a short reason.
bool checkBoneLengths(const BoneLengthList& lengths, QString* error = nullptr);
// True when the table holds 66 finite joints.
bool isValidJointTable(const JointPositionTable& joints);
// Gives the solver the measures of a rest table that its geometry step reads: the distance of
// Hips (joint 0) to Spine2 (joint 2) and LeftShoulder (joint 8) minus Neck (joint 5). A live
// solver and every solver that re-solves its takes must get them from the same table, or the
// trunk and shoulders come out elsewhere. A table that is not valid changes nothing.
void setRestMeasures(BodyPoseSolver& solver, const JointPositionTable& joints);
