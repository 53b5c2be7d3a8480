#pragma once
// The replay animation of a take: one osgAnimation::Animation ("newAnimation") with the Hips
// translation channel ("MCTranslate", target "Hips") first, then one rotation channel
// ("MCQuaternion") per bone of the export order: the 23 rig segments with the 15 right-hand finger
// bones after RightHand and the 15 left-hand ones after LeftHand (53 bones).
//
// Values:
// - Hips translation: the pelvis position (member 4, entry 0) less the take's root reference
//   (segment block bytes 384..395), metres, z up.
// - Bone rotations: each bone's global rotation (member 22, 53-bone order) relative to its parent
//   in the export hierarchy (shoulders under Neck, legs under the pelvis, the first phalanx of each
//   finger under its hand); the pelvis ("Spine") keeps its global rotation. With identity rest
//   orientations these are the local rotations the BVH and FBX writers expect.
// Key times are the frames' times (seconds from the take start), strictly ascending: a frame
// whose time does not follow the previous one is left out.
//
// sampleQuat/sampleVec3 only read the key containers, so the export thread may sample while the
// GUI thread poses the same take.

#include "takes/HFileBufferInputStream.h"

#include <osg/Quat>
#include <osg/Vec3f>
#include <osg/ref_ptr>
#include <osgAnimation/Animation>
#include <osgAnimation/Channel>

#include <array>
#include <string>
#include <vector>

namespace takeanimation {

inline constexpr int kBoneCount = 53;

/// The 53 bone names of the export order (without "Hips").
const std::vector<std::string>& boneNames();
/// Parent bone of each of the 53 bones in the export hierarchy; -1 for the pelvis.
const std::array<int, kBoneCount>& boneParents();

/// Local rotations of one frame's 53 bones (member 22, each normalised; missing or zero entries are
/// the identity).
std::array<osg::Quat, kBoneCount> localRotations(const KeyFrameData& frame);

/// The animation of a take (see the file comment). `duration` receives the last key time.
osg::ref_ptr<osgAnimation::Animation> buildAnimation(const TakeContents& take, double* duration = nullptr);

/// Read-only sampling, clamped at the first and last key; identity / zero without keys.
osg::Quat sampleQuat(const osgAnimation::QuatSphericalLinearChannel& channel, double t);
osg::Vec3f sampleVec3(const osgAnimation::Vec3LinearChannel& channel, double t);

}  // namespace takeanimation
