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

/// Builds the same animation frame by frame: from the payloads of a take being opened (as a
/// visitor of HFileBufferInputStream::indexTake, which reads the file once for both), or from
/// decoded frames (takeHeader, then add per frame). finish hands the animation over.
class AnimationBuilder : public TakeFrameVisitor
{
public:
    void takeHeader(const TakeFileHeader& header, std::size_t expectedFrames) override;
    void takeFrame(const uint8_t* payload, const takefile::FrameLayout& layout) override;
    /// One frame: its time, member 4 (`n4` floats) and member 22 (`n22` floats).
    void add(double time, const float* m4, std::size_t n4, const float* m22, std::size_t n22);
    /// The animation (see the file comment); `duration` receives the last key time.
    osg::ref_ptr<osgAnimation::Animation> finish(double* duration = nullptr);

private:
    osg::ref_ptr<osgAnimation::Animation> m_animation;
    osg::ref_ptr<osgAnimation::Vec3LinearChannel> m_hips;
    osgAnimation::Vec3KeyframeContainer* m_hipKeys = nullptr;
    std::vector<osg::ref_ptr<osgAnimation::QuatSphericalLinearChannel>> m_bones;
    std::vector<osgAnimation::QuatKeyframeContainer*> m_boneKeys;
    osg::Vec3f m_reference;
    double m_last = 0.0;
    bool m_any = false;
};

/// Read-only sampling, clamped at the first and last key; identity / zero without keys.
osg::Quat sampleQuat(const osgAnimation::QuatSphericalLinearChannel& channel, double t);
osg::Vec3f sampleVec3(const osgAnimation::Vec3LinearChannel& channel, double t);

}  // namespace takeanimation
