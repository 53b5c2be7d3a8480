#pragma once
// Internal to the actor folder: small pieces the pose step's files share (channel sampling, the
// finger step, key-frame building and the scene update). Pure functions; any thread.

#include "actor/ActorSegments.h"
#include "solver/BodyPoseSolver.h"
#include "solver/OsgRecords.h"

#include <osg/Quat>

#include <array>
#include <cstddef>
#include <string>

namespace posestep {

constexpr double kPi = 3.141592653589793;

// Quaternion forms: osg::Quat (x, y, z, w) and QuatWXYZ (w, x, y, z).
// Hamilton product a (x) b (the osg operator gives b * a).
inline osg::Quat hamilton(const osg::Quat& a, const osg::Quat& b) { return b * a; }

// A raw finger orientation too short to be a rotation (no sample yet) counts as identity.
inline osg::Quat usableRaw(const osg::Quat& raw) { return raw.length() < 0.5 ? osg::Quat() : raw; }

// q (x) s with s the standard-pose quaternion of the hand segment.
inline osg::Quat skeletonFromChannel(const osg::Quat& q, bool left)
{
    const QuatWXYZ& s = standardPoseQuats()[left ? Seg::LeftHand : Seg::RightHand];
    return hamilton(q, toOsg(s));
}

// The finger joint names of a hand, index = finger * 3 + joint: the keys of the finger channels
// and the names their targets carry. Built once (no allocation per sample or per frame).
inline const std::array<std::string, 15>& fingerNames(bool left)
{
    static const auto names = [] {
        std::array<std::array<std::string, 15>, 2> n;
        for (std::size_t j = 0; j < 15; ++j) {
            n[0][j] = LeftHandFingerNames[j];
            n[1][j] = RightHandFingerNames[j];
        }
        return n;
    }();
    return names[left ? 0 : 1];
}

}  // namespace posestep
