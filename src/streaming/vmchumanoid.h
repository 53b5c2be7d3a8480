#pragma once
// The pose of an actor as the game-engine humanoid sees it: 52 bones named and parented as in
// HumanoidBones (core/tables/SkeletonNamings.h), each with a position and a rotation local to its
// humanoid parent, in the engine's axes.
//
// Axes. Ours: right-handed, metres, z up, the actor at rest facing -y with its left side toward
// +x. The engine's: left-handed, metres, Y up, the avatar facing +Z, its left side toward -X.
// A vector (x, y, z) of ours is (-x, z, -y) there; a rotation (w; x, y, z) is (w; x, -z, y)
// (the same turn seen in the mirrored axes). Every rotation is the identity in the T-pose, as
// ours are.
//
// Local position of a bone: the vector from its humanoid parent's joint to its own joint, in the
// parent's frame. On a rigid chain that is the bone's rest offset from the actor's proportions,
// the same every frame; the Hips' is the actor's root position (the root stays at the origin).
//
// The humanoid Spine stands for our L5 and L3. Its rotation is the composed rotation of L3 turned
// by the smallest swing that lays the rest L5->T12 vector onto the actual one, so the Chest joint
// lands on our T12 joint; the twist about that vector is the composed rotation's.
//
// Pure functions of plain values; any thread.

#include "core/tables/SkeletonNamings.h"

#include <array>
#include <cstdint>

struct VmcQuat {
    double w = 1.0, x = 0.0, y = 0.0, z = 0.0;
};
struct VmcVec {
    double x = 0.0, y = 0.0, z = 0.0;
};

VmcQuat vmcMul(const VmcQuat& a, const VmcQuat& b);
VmcQuat vmcConj(const VmcQuat& q);
VmcVec vmcRotate(const VmcQuat& q, const VmcVec& v);
// Our axes to the engine's.
VmcVec vmcToEngine(const VmcVec& v);
VmcQuat vmcToEngine(const VmcQuat& q);

// One frame of our 53 bones: joint positions and global rotations (our axes).
struct VmcSkeletonFrame {
    std::array<VmcVec, SkeletonBoneCount> position{};
    std::array<VmcQuat, SkeletonBoneCount> rotation{};
};

// One humanoid bone as sent: local position (x, y, z) and local rotation (x, y, z, w), engine axes.
struct VmcBonePose {
    float position[3];
    float rotation[4];
};
struct VmcHumanoidPose {
    float rootPosition[3];
    float rootRotation[4];
    std::array<VmcBonePose, HumanoidBoneCount> bones;
    int nonFinite = 0;  // values that were not finite and were sent as 0 (identity for rotations)
};

// The humanoid pose of frame (every bone; rotations normalised).
void vmcHumanoidPose(const VmcSkeletonFrame& frame, VmcHumanoidPose& out);
// The global rotation given to humanoid bone h (our axes): the bone's own, or the Spine's swing.
VmcQuat vmcHumanoidGlobal(const VmcSkeletonFrame& frame, int h);
