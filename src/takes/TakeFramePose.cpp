#include "takes/TakeFramePose.h"

#include "core/tables/SegmentTables.h"
#include "solver/BodyPoseSolver.h"
#include "takes/TakeMembers.h"

namespace {

osg::Quat quatAt(const std::vector<float>& m, int entry)
{
    const QuatWXYZ q = memberQuat(m, entry);
    return osg::Quat(q[1], q[2], q[3], q[0]);
}

osg::Vec3f vecAt(const std::vector<float>& m, int entry)
{
    const Vec3F v = memberVec3(m, entry);
    return osg::Vec3f(v[0], v[1], v[2]);
}

}  // namespace

void takeFramePose(const KeyFrameData& k, ActorModelCallback::Outputs& out)
{
    out.bones.clear();
    out.bones.reserve(SegmentCount);
    for (int s = 0; s < SegmentCount; ++s) {
        boneOutput b(SegmentNames23[std::size_t(s)]);
        b.globalRotation = memberQuat(k.member2, s);
        b.position = memberVec3(k.member4, s);
        // Member 1 holds the segments among the finger joints, in the 53-bone order.
        b.localRotation = memberQuat(k.member1, segmentBonePosition(s));
        out.bones.push_back(b);
    }
    // A sensor's raw orientation and vectors belong to the segment it is bound to; the others
    // carry none (identity and zero), as in the live pose step.
    for (int sensor = 0; sensor < 17; ++sensor) {
        boneOutput& b = out.bones[std::size_t(kSensorSegment[sensor])];
        b.sensorRotation = memberQuat(k.member14, sensor);
        b.sensorAccel = memberVec3(k.member16, sensor);
        b.sensorLinearAccel = memberVec3(k.member17, sensor);
        b.sensorMag = memberVec3(k.member18, sensor);
        b.sensorGyro = memberVec3(k.member19, sensor);
    }

    out.leftFingerJoints.clear();
    out.rightFingerJoints.clear();
    out.leftFingerSkeleton.clear();
    out.rightFingerSkeleton.clear();
    out.leftFingerPositions.clear();
    out.rightFingerPositions.clear();
    // Members 30 and 31: the left hand, its 15 joints, the right hand, its 15 joints.
    for (int j = 0; j < 15; ++j) {
        out.leftFingerJoints.push_back(quatAt(k.member30, 1 + j));
        out.rightFingerJoints.push_back(quatAt(k.member30, 17 + j));
        out.leftFingerSkeleton.push_back(quatAt(k.member31, 1 + j));
        out.rightFingerSkeleton.push_back(quatAt(k.member31, 17 + j));
        out.leftFingerPositions.push_back(vecAt(k.member32, j));
        out.rightFingerPositions.push_back(vecAt(k.member32, 15 + j));
    }
}
