#pragma once
// Skeleton namings: the names the 53 skeleton bones take in an export or on another program's
// character, and the humanoid that game engines and VTuber programs animate.
//
// One source of truth for the exporters (BVH, FBX, glTF, C3D), the VMC sender and the Blender
// add-on (which reads the same table from the data file written by `kinovara-namings`).
// Built before main() runs, read-only afterwards, read by any thread without a lock.
//
// Bone positions are those of SkeletonBoneNames53 (SegmentTables.h). Our spine has four links
// (L5, L3, T12, T8) where the humanoid has three (Spine, Chest, UpperChest): L5 and L3 together
// form the humanoid Spine. In an export every bone keeps its own joint, so L3 takes a name of its
// own in every naming ("SpineL3" and its variants), which name-matching retargeters leave alone.

#include <array>
#include <string>

#include "core/tables/SegmentTables.h"

enum class SkeletonNaming { Own = 0, Unity = 1, Mixamo = 2, Mannequin = 3 };
constexpr int SkeletonNamingCount = 4;

/// Command-line and settings key of a naming: "own", "unity", "mixamo", "mannequin".
const char* skeletonNamingKey(SkeletonNaming naming);
/// The naming whose key is `key` (exact, lower case); false when none.
bool skeletonNamingFromKey(const std::string& key, SkeletonNaming& naming);

/// Name of bone position `bone` (0-52) under `naming`; the names of one naming are distinct.
/// Own is the exports' naming of today: "Hips" for the pelvis, "Spine1".."Spine4", "RightArm",
/// "RightUpLeg", "RightToeBase", "RightHandThumb1" ... Empty for a position out of range.
const std::string& skeletonBoneName(SkeletonNaming naming, int bone);
/// Bone position whose name under `naming` is `name`; -1 when none.
int skeletonBoneByName(SkeletonNaming naming, const std::string& name);
/// Name of an end site (the tip beyond a bone without children) under `naming`: the bone's name
/// followed by "Nub" ("_end" for the mannequin), as the BVH writer has always named them.
std::string skeletonEndSiteName(SkeletonNaming naming, int bone);

/// The humanoid bones (Unity's HumanBodyBones spelling) that our skeleton carries: 22 body bones
/// and 30 finger bones. Humanoid bone i starts at our bone `firstBone` and takes the composed
/// rotation of our bones firstBone..lastBone (a chain of parent and child; only the Spine has
/// two). `parent` is the humanoid parent's index in HumanoidBones (-1 for the Hips).
struct HumanoidBone
{
    const char* name;
    int firstBone;
    int lastBone;
    int parent;
};
constexpr int HumanoidBoneCount = 52;
extern const std::array<HumanoidBone, HumanoidBoneCount> HumanoidBones;
/// Index in HumanoidBones of the humanoid bone that bone position `bone` belongs to; -1 when out
/// of range (every one of our bones belongs to one).
int humanoidBoneOf(int bone);
