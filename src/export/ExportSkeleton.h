#pragma once
// The exported skeleton as the point and glTF writers see it: the 53 bones of the export order
// (exportJointOrder() without "Hips": the pelvis "Spine" first, the fingers after their hands),
// each with its parent, its rest joint (one of the 66, whose position is the bone's origin) and
// the pose of one exported step (root position and 53 local rotations) turned into joint centres.
// Pure functions over tables built on first use; any thread.

#include "solver/BoneLengths.h"

#include <osg/Quat>
#include <osg/Vec3f>

#include <array>
#include <string>

constexpr int kExportBoneCount = 53;

/// Parent bone of bone k (0..52) in the export hierarchy (shoulders under Neck, legs under the
/// pelvis, the first phalanx of each finger under its hand); -1 for the pelvis and out of range.
int exportBoneParent(int k);
/// Rest joint (index in the 66 rest joints) at the origin of bone k; -1 out of range.
int exportBoneRestJoint(int k);
/// Bone of an export sample name ("Spine", "RightHandThumb1", ...); -1 for "Hips" and for any
/// other name.
int exportBoneOfSample(const std::string& name);

/// One exported step: the root (pelvis) position (metres, z up) and the 53 local rotations.
struct ExportPose
{
    double time = 0.0;
    osg::Vec3f root;
    std::array<osg::Quat, kExportBoneCount> local{};
};

using ExportJointCentres = std::array<osg::Vec3f, kExportBoneCount>;

/// Joint centres of the 53 bones (metres, z up): the root at the pose's root position, every
/// other bone at its parent's centre plus its rest offset turned by the parent's global rotation.
/// A rest table that is not 66 joints gives every centre at the root.
ExportJointCentres exportJointCentres(const JointPositionTable& rest, const ExportPose& pose);

/// The same joint centres for many poses of one rest skeleton: the parents and rest offsets are
/// looked up once, when the chain is made.
class ExportBoneChain
{
public:
    explicit ExportBoneChain(const JointPositionTable& rest = {});
    void centres(const ExportPose& pose, ExportJointCentres& out) const;

private:
    std::array<int, kExportBoneCount> m_parent{};
    std::array<osg::Vec3f, kExportBoneCount> m_offset{};
    bool m_valid = false;
};

/// Our frame (z up, forward -y, left +x) to a y-up frame facing +z with the left at +x, as the BVH
/// writer turns it: (x, y, z) -> (x, z, -y); the same turn for a rotation.
inline osg::Vec3f toYUp(const osg::Vec3f& v) { return osg::Vec3f(v.x(), v.z(), -v.y()); }
inline osg::Quat toYUp(const osg::Quat& q) { return osg::Quat(q.x(), q.z(), -q.y(), q.w()); }

/// Gathers the samples of one exported step into a pose: a "Hips" sample starts a step (root
/// position and time), every bone sample sets its bone's rotation. The previous step is handed
/// out when the next one starts, the last one by finish.
class ExportPoseCollector
{
public:
    /// The completed previous step when `name` is "Hips" and one was pending; else null.
    const ExportPose* add(const std::string& name, double time, const osg::Quat& rotation, const osg::Vec3f& position);
    /// The pending step, if any (then no step is pending).
    const ExportPose* finish();
    void reset() { m_pending = false; }

private:
    ExportPose m_current;
    ExportPose m_done;
    bool m_pending = false;
    int m_nextBone = 0;   // the bone the export order gives next: tried before the name lookup
};
