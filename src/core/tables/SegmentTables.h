#pragma once
// Name tables of the 23 solver segments and of the 53-bone skeleton.
//
// A position is an identity: position i of the four segment tables names the same segment,
// position i of the three bone tables the same bone. Readers index by position and never derive
// one naming from another by rewriting text. All tables are built before main() runs and are never
// written afterwards, so any thread reads them without a lock.
//
// Segment order (right side before left): 0 pelvis, 1-4 L5 L3 T12 T8, 5 neck, 6 head,
// 7-10 right shoulder/upper arm/forearm/hand, 11-14 left arm, 15-18 right leg, 19-22 left leg.
// Bone order: segments 0-10 are bones 0-10, bones 11-25 right-hand phalanges, segments 11-14 are
// bones 26-29, bones 30-44 left-hand phalanges, segments 15-22 are bones 45-52.

#include <array>
#include <map>
#include <string>

#include <QString>

constexpr int SegmentCount = 23;
constexpr int SkeletonBoneCount = 53;
constexpr int BodyPartCount = 17;

/// Display names ("Pelvis", "RightForeArm", ...): kinematics tree rows, plot titles.
extern const std::array<std::string, SegmentCount> SegmentNames23;
/// The same texts as wide strings (plot titles through QString::fromStdWString).
extern const std::array<std::wstring, SegmentCount> SegmentNames23W;
/// Keys of the solver's per-segment records ("pelvis", "L5", "rightforearm", ...).
extern const std::array<std::string, SegmentCount> SegmentKeys23;
/// Avatar rig names ("Spine", "Spine1", ..., "RightArm", "LeftToeBase"): channel targets, scene
/// nodes, BVH/FBX joint names.
extern const std::array<std::string, SegmentCount> RigSegmentNames23;

/// Names of the 53 skeleton bones (segment names plus "RightHandThumb1" ... phalanges).
extern const std::array<std::string, SkeletonBoneCount> SkeletonBoneNames53;
extern const std::array<std::wstring, SkeletonBoneCount> SkeletonBoneNames53W;
/// Short codes: member names of the JSON pose stream ("PELV", "rSHOU", "RHT1", ...).
extern const std::array<std::string, SkeletonBoneCount> SkeletonBoneCodes53;
/// Bone name -> 1 when the bone carries a sensor, else 0 (27 ones). Ordered by name, so walking it
/// does not give the bone order; a name that is not a bone has no entry.
extern const std::map<std::string, int> SkeletonBoneSensorFlags53;

/// Chinese names of the 17 body sensor positions (sensor order: left before right). Built through
/// QObject::tr before any translator exists, so they stay Chinese whatever the language.
extern const std::array<QString, BodyPartCount> BodyPartNamesZh17;

/// Bone position of segment position `segment` (0-22); -1 when out of range.
int segmentBonePosition(int segment);
/// Segment position of bone position `bone`; -1 for a phalanx or a position out of range.
int boneSegmentPosition(int bone);
/// Bone position whose name equals `name` after both are lower-cased (the pose stream's matching
/// of segment records to bones); -1 when none.
int boneIndexByLowerCaseName(const std::string& name);

/// Tooltip of the CSV page's group of global bone rotations: 26 lines "A,B,\r\n" over the 53 bone
/// names, then "LeftToe" alone without comma or line end.
QString skeletonBoneListTooltip();
