#pragma once
// Name tables of the joints and the finger bones. Built before main() runs, read-only afterwards,
// read by any thread without a lock.
//
// Finger position k (0-14) within one hand: finger k / 3 (0 thumb, 1 index, 2 middle, 3 ring,
// 4 pinky), phalanx k % 3 + 1 (1 at the hand, 3 the tip). Right hand: sensor index 32 + k, bone
// position 11 + k. Left hand: sensor index 17 + k, bone position 30 + k.

#include <array>
#include <string>

#include <QString>

constexpr int FingerBoneCount = 15;
constexpr int JointCount = 22;
constexpr int SkeletonJointCount = 52;
constexpr int AvatarJointCount = 66;
constexpr int HandJointCount = 32;          // used entries of HandJointNames32
constexpr int HandJointTableLength = 43;    // 32 names + 11 empty texts

/// Finger bone names: the working keys of finger channels, nodes and BVH joints.
extern const std::array<QString, FingerBoneCount> RightFingerNames15;
extern const std::array<QString, FingerBoneCount> LeftFingerNames15;
/// Chinese display labels of the finger bones (device tree, language 0).
extern const std::array<QString, FingerBoneCount> RightFingerNamesZh15;
extern const std::array<QString, FingerBoneCount> LeftFingerNamesZh15;
/// Joint at the hand-side end of finger bone k.
extern const std::array<QString, FingerBoneCount> RightFingerJointNames15;
extern const std::array<QString, FingerBoneCount> LeftFingerJointNames15;

/// The 32 hand joints of a take's CSV output (right hand first) followed by 11 empty texts.
extern const std::array<std::string, HandJointTableLength> HandJointNames32;
/// Joint j sits at the parent-side end of segment j + 1. Differs from JointNames22W only at 7 and
/// 17 ("T4-Right Shoulder", "Right BallFoot").
extern const std::array<std::string, JointCount> JointNames22;
extern const std::array<std::wstring, JointCount> JointNames22W;
/// Joint j sits at the parent-side end of bone j + 1 of the 53-bone skeleton.
extern const std::array<std::string, SkeletonJointCount> JointNames52;
/// The 66 rest joints of the avatar (left before right), in JointPositionTable order.
extern const std::array<QString, AvatarJointCount> AvatarJointNames66;

inline constexpr int fingerOfPosition(int k) { return k / 3; }
inline constexpr int phalanxOfPosition(int k) { return k % 3 + 1; }
inline constexpr int rightFingerSensorIndex(int k) { return 32 + k; }
inline constexpr int leftFingerSensorIndex(int k) { return 17 + k; }
inline constexpr int rightFingerBonePosition(int k) { return 11 + k; }
inline constexpr int leftFingerBonePosition(int k) { return 30 + k; }

/// Header columns of a take's CSV output: optional "Time(Second),", then 128 local and 128 global
/// hand quaternion columns, each followed by a comma; no line break.
QString csvHandHeader(bool withTimeColumn);
/// Tooltip of the CSV page's joint-rotation group: 26 lines "A,B\r\n" over JointNames52.
QString jointRotationTooltip();
