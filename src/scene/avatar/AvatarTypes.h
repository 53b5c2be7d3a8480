#pragma once
// What the avatar mesh builders read: an actor's 66 rest joints and its colours.
//
// Rest frame of the joints: metres, z up, the actor's left side toward +x (left arm along +x, right
// arm along -x), toes toward -y, the fingers of each hand side by side along y with the index
// finger toward -y. Every mesh is built in its segment's (or phalanx's) own frame, origin at the
// segment's first joint; the bone drawing turns and moves it each frame.
//
// Colours are r, g, b on the 0-255 scale; a bone colour's fourth value is never read, the joint
// colour's alpha is used as stored. Meshes bake the colours in: a change needs a new mesh.

#include <osg/Vec3f>
#include <osg/Vec4f>

#include <array>
#include <vector>

namespace avatar {

constexpr int kRestJointCount = 66;  // Hips .. RightHandPinky3Nub
constexpr int kBoneCount = 53;       // 53-bone order: 0 Pelvis .. 52 LeftToe
constexpr int kSegmentCount = 23;    // 23-segment order: 0 Pelvis .. 22 LeftToe
constexpr int kPhalanxCount = 15;    // per hand, finger * 3 + joint (thumb 0 .. pinky 4)

enum class Side { Left, Right };

using RestJoints = std::vector<osg::Vec3f>;
using BoneColors = std::array<osg::Vec4f, kBoneCount>;

// The builders' inputs, borrowed for one call. A joint table that does not hold exactly 66 joints
// gives no mesh (see the dispatchers).
struct MeshSource
{
    const RestJoints& joints;
    const BoneColors& boneColors;
    const osg::Vec4f& jointColor;
};

}  // namespace avatar
