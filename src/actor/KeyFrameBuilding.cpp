// Recording: the output step stores the solver's state once per recording, then turns each solved
// frame into one frame record pushed into the actor's recording ring. The record is built block by
// block: segments, foot reports, body sensors, the 53 bones with their Euler angles, the rotations
// relative to the parent bones, the joint angles, the centre of mass, and the hands and fingers.
#include "actor/ActorModelCallback.h"

#include "actor/ActorModel.h"
#include "actor/FrameBufferSource.h"
#include "actor/KeyFrameRingBuffer.h"
#include "actor/PoseStepCommon.h"
#include "core/QuatConvert.h"
#include "solver/BodyPoseSolver.h"
#include "solver/OsgRecords.h"

#include <algorithm>
#include <cmath>

namespace {

using posestep::hamilton;
using posestep::kPi;

// Parent of entry e (1..52) of the 53-entry order for the relative rotations.
int relativeParent(int e)
{
    if (e == 14 || e == 17 || e == 20 || e == 23)
        return 10;
    if (e == 33 || e == 36 || e == 39 || e == 42)
        return 29;
    if (e == 7 || e == 26)
        return 4;
    if (e == 45 || e == 49)
        return 0;
    return e - 1;
}

// Segment parent of each segment 1..22, for the joint angles.
constexpr int kSegmentParent[23] = {-1, 0, 1, 2, 3, 4, 5, 4, 7, 8, 9, 4, 11, 12, 13, 1, 15, 16, 17, 1, 19, 20, 21};

float jointAngleDegrees(const std::vector<boneOutput>& out, int child)
{
    const bool upperLeg = child == 15 || child == 19;
    const Vec3F& pa = out[static_cast<std::size_t>(kSegmentParent[child])].boneVector;
    const Vec3F& b = out[static_cast<std::size_t>(child)].boneVector;
    const float sign = upperLeg ? 1.0f : -1.0f;
    const double ax = sign * pa[0], ay = sign * pa[1], az = sign * pa[2];
    const double la = std::sqrt(ax * ax + ay * ay + az * az);
    const double lb = std::sqrt(double(b[0]) * b[0] + double(b[1]) * b[1] + double(b[2]) * b[2]);
    // A zero bone has no direction: the angle is recorded as 0 rather than a NaN.
    if (!(la > 0.0) || !(lb > 0.0))
        return 0.0f;
    double c = (ax * b[0] + ay * b[1] + az * b[2]) / (la * lb);
    c = std::max(-1.0, std::min(1.0, c));
    return static_cast<float>(std::acos(c) * 180.0 / kPi);
}

osg::Quat fingerAt(const std::vector<osg::Quat>& list, std::size_t i)
{
    return i < list.size() ? list[i] : osg::Quat();
}

osg::Vec3f positionAt(const std::vector<osg::Vec3f>& list, std::size_t i)
{
    return i < list.size() ? list[i] : osg::Vec3f();
}

// Members 0, 2 and 4: each segment's input orientation, output rotation and position.
void pushSegments(KeyFrameData& k, const std::vector<SegmentDefinition>& inputs,
                  const std::vector<boneOutput>& outputs)
{
    for (std::size_t i = 0; i < 23; ++i) {
        const QuatWXYZ& q = inputs[i].orientation;
        k.pushMember0(q[0], q[1], q[2], q[3]);
        const QuatWXYZ& g = outputs[i].globalRotation;
        k.pushMember2(g[0], g[1], g[2], g[3]);
        const Vec3F& p = outputs[i].position;
        k.pushMember4(p[0], p[1], p[2]);
    }
}

// Members 5 and 7 to 13, then 6: the foot reports, left (toe input 22) then right (toe input 18).
void pushFootReports(KeyFrameData& k, const std::vector<SegmentDefinition>& inputs)
{
    const SegmentDefinition& lf = inputs[Seg::LeftToe];
    const SegmentDefinition& rf = inputs[Seg::RightToe];
    k.pushMember5(lf.footReport[0], lf.footReport[1], lf.footReport[2], rf.footReport[0], rf.footReport[1],
                  rf.footReport[2]);
    k.pushMember7(lf.status, rf.status);
    k.pushMember8(lf.footCondition, rf.footCondition);
    k.pushMember9(lf.footPhase, rf.footPhase);
    k.pushMember10(lf.footReportA[0], lf.footReportA[1], lf.footReportA[2], rf.footReportA[0], rf.footReportA[1],
                   rf.footReportA[2]);
    k.pushMember11(lf.footReportB[0], lf.footReportB[1], lf.footReportB[2], rf.footReportB[0], rf.footReportB[1],
                   rf.footReportB[2]);
    k.pushMember12(lf.footValueA, rf.footValueA);
    k.pushMember13(lf.footValueB, rf.footValueB);
    k.pushMember6(0, 0, 0, 0, 0, 0);
}

// Members 14 to 20: the 17 body sensors, from their segments' input records.
void pushBodySensors(KeyFrameData& k, const std::vector<SegmentDefinition>& inputs, unsigned order)
{
    for (int sensor = 0; sensor < 17; ++sensor) {
        const SegmentDefinition& d = inputs[static_cast<std::size_t>(kSensorSegment[sensor])];
        const QuatWXYZ& r = d.rawOrientation;
        k.pushMember14(r[0], r[1], r[2], r[3]);
        const osg::Vec3f e = QuatConvert::quatToEuler(toOsg(r), order);
        k.pushMember15(e.x(), e.y(), e.z());
        k.pushMember16(d.accel[0], d.accel[1], d.accel[2]);
        k.pushMember17(d.linearAccel[0], d.linearAccel[1], d.linearAccel[2]);
        k.pushMember19(d.gyro[0], d.gyro[1], d.gyro[2]);
        k.pushMember18(d.mag[0], d.mag[1], d.mag[2]);
        const QuatWXYZ& m = d.inverseMounting;
        k.pushMember20(m[0], m[1], m[2], m[3]);
    }
}

// Members 1, 22 and 23, the 53 bones: local rotations (left fingers first), global rotations
// (right fingers first) and positions (the fingers' are zero).
void pushBones(KeyFrameData& k, const std::vector<boneOutput>& outputs, const std::vector<osg::Quat>& leftJoints,
               const std::vector<osg::Quat>& rightJoints, const std::vector<osg::Quat>& leftSkeleton,
               const std::vector<osg::Quat>& rightSkeleton)
{
    auto pushSegment = [&](std::size_t i) {
        k.pushMember1(outputs[i].localRotation[0], outputs[i].localRotation[1], outputs[i].localRotation[2],
                      outputs[i].localRotation[3]);
        k.pushMember22(outputs[i].globalRotation[0], outputs[i].globalRotation[1], outputs[i].globalRotation[2],
                       outputs[i].globalRotation[3]);
        k.pushMember23(outputs[i].position[0], outputs[i].position[1], outputs[i].position[2]);
    };
    auto pushFingers = [&](const std::vector<osg::Quat>& local, const std::vector<osg::Quat>& global) {
        for (std::size_t i = 0; i < 15; ++i) {
            const QuatWXYZ l = toWxyz(fingerAt(local, i));
            k.pushMember1(l[0], l[1], l[2], l[3]);
            const QuatWXYZ g = toWxyz(fingerAt(global, i));
            k.pushMember22(g[0], g[1], g[2], g[3]);
            k.pushMember23(0, 0, 0);
        }
    };
    for (std::size_t i = 0; i <= 10; ++i)
        pushSegment(i);
    pushFingers(leftJoints, rightSkeleton);
    for (std::size_t i = 11; i <= 14; ++i)
        pushSegment(i);
    pushFingers(rightJoints, leftSkeleton);
    for (std::size_t i = 15; i <= 22; ++i)
        pushSegment(i);
}

// Global rotation e of the 53 just pushed into member 22 (stored w, x, y, z).
osg::Quat boneRotationAt(const KeyFrameData& k, int e)
{
    const float* q = &k.member22[static_cast<std::size_t>(e) * 4];
    return osg::Quat(q[1], q[2], q[3], q[0]);
}

// Member 24: the Euler angles of member 22's 53 rotations.
void pushBoneEulers(KeyFrameData& k, unsigned order)
{
    for (int e = 0; e < 53; ++e) {
        const osg::Vec3f euler = QuatConvert::quatToEuler(boneRotationAt(k, e), order);
        k.pushMember24(euler.x(), euler.y(), euler.z());
    }
}

// Members 25 and 26: each bone 1..52 relative to its parent bone, and its Euler angles.
void pushRelativeRotations(KeyFrameData& k, unsigned order)
{
    for (int e = 1; e < 53; ++e) {
        const osg::Quat rel = hamilton(boneRotationAt(k, relativeParent(e)).conj(), boneRotationAt(k, e));
        const QuatWXYZ r = toWxyz(rel);
        k.pushMember25(r[0], r[1], r[2], r[3]);
        const osg::Vec3f euler = QuatConvert::quatToEuler(toOsg(r), order);
        k.pushMember26(euler.x(), euler.y(), euler.z());
    }
}

// Member 27: the joint angles in the 52-entry order; finger entries are 0.
void pushJointAngles(KeyFrameData& k, const std::vector<boneOutput>& outputs)
{
    for (int j = 1; j <= 10; ++j)
        k.pushMember27(jointAngleDegrees(outputs, j));
    for (int i = 0; i < 15; ++i)
        k.pushMember27(0.0f);
    for (int j = 11; j <= 14; ++j)
        k.pushMember27(jointAngleDegrees(outputs, j));
    for (int i = 0; i < 15; ++i)
        k.pushMember27(0.0f);
    for (int j = 15; j <= 22; ++j)
        k.pushMember27(jointAngleDegrees(outputs, j));
}

// Members 30 and 31 for one hand: its local and global rotation, then its 15 joint and 15
// skeleton quaternions.
void pushHand(KeyFrameData& k, const osg::Quat& handLocal, const osg::Quat& hand, const std::vector<osg::Quat>& joints,
              const std::vector<osg::Quat>& skeleton)
{
    const QuatWXYZ l = toWxyz(handLocal), h = toWxyz(hand);
    k.pushMember30(l[0], l[1], l[2], l[3]);
    k.pushMember31(h[0], h[1], h[2], h[3]);
    for (std::size_t i = 0; i < 15; ++i) {
        const QuatWXYZ j = toWxyz(fingerAt(joints, i));
        k.pushMember30(j[0], j[1], j[2], j[3]);
        const QuatWXYZ g = toWxyz(fingerAt(skeleton, i));
        k.pushMember31(g[0], g[1], g[2], g[3]);
    }
}

// Member 32: a hand's 15 finger joint positions.
void pushFingerPositions(KeyFrameData& k, const std::vector<osg::Vec3f>& positions)
{
    for (std::size_t i = 0; i < 15; ++i) {
        const osg::Vec3f p = positionAt(positions, i);
        k.pushMember32(p.x(), p.y(), p.z());
    }
}

}  // namespace

void ActorModelCallback::outputFrame(double& t, const std::vector<SegmentDefinition>& inputs,
                                     const std::vector<boneOutput>& outputs, const std::vector<float>& extraValues,
                                     const osg::Quat& leftHandLocal, const osg::Quat& rightHandLocal,
                                     const osg::Quat& leftHand, const osg::Quat& rightHand,
                                     const std::vector<osg::Quat>& leftJoints,
                                     const std::vector<osg::Quat>& rightJoints,
                                     const std::vector<osg::Quat>& leftSkeleton,
                                     const std::vector<osg::Quat>& rightSkeleton,
                                     const std::vector<osg::Vec3f>& leftPositions,
                                     const std::vector<osg::Vec3f>& rightPositions)
{
    ActorModel* actor = m_actor;
    FrameBufferSource* source = FrameBufferSource::current();
    KeyFrameRingBuffer* ring = (actor && source) ? source->getFrameBuffer(actor) : nullptr;
    if (!ring)
        return;
    BodyPoseSolver* solver = actor->getBodySolver();
    // First frame of a recording: keep the solver state it starts from, record nothing.
    if (!ring->isBasicDataStored()) {
        ring->basicDataFloats().clear();
        ring->basicDataBools().clear();
        solver->saveBasicDataLatest(ring->basicDataFloats(), ring->basicDataBools());
        ring->setBasicDataStored(1);
        return;
    }
    if (!ring->isDerivationStored()) {
        solver->getDerivation(ring->firstDerivation());
        ring->setDerivationStored(1);
    }
    buildKeyFrame(m_frame, t, inputs, outputs, extraValues, leftHandLocal, rightHandLocal, leftHand, rightHand,
                  leftJoints, rightJoints, leftSkeleton, rightSkeleton, leftPositions, rightPositions);
    ring->push(m_frame);
}

void ActorModelCallback::pushCentreOfMass(const std::vector<boneOutput>& outputs, KeyFrameData& k)
{
    const std::array<float, 3> c = m_centreOfMass.calculate(outputs);
    k.pushMember28(c[0], c[1], c[2]);
}

void ActorModelCallback::buildKeyFrame(KeyFrameData& k, double t, const std::vector<SegmentDefinition>& inputs,
                                       const std::vector<boneOutput>& outputs, const std::vector<float>& extraValues,
                                       const osg::Quat& leftHandLocal, const osg::Quat& rightHandLocal,
                                       const osg::Quat& leftHand, const osg::Quat& rightHand,
                                       const std::vector<osg::Quat>& leftJoints,
                                       const std::vector<osg::Quat>& rightJoints,
                                       const std::vector<osg::Quat>& leftSkeleton,
                                       const std::vector<osg::Quat>& rightSkeleton,
                                       const std::vector<osg::Vec3f>& leftPositions,
                                       const std::vector<osg::Vec3f>& rightPositions)
{
    k.clear();
    if (inputs.size() < static_cast<std::size_t>(kSolverSegmentCount) ||
        outputs.size() < static_cast<std::size_t>(kSolverSegmentCount))
        return;
    k.time = t;
    k.setExtraValues(extraValues);
    const unsigned order = static_cast<unsigned>(m_actor ? m_actor->getRotationOrder() : 4);

    pushSegments(k, inputs, outputs);
    pushFootReports(k, inputs);
    pushBodySensors(k, inputs, order);
    pushBones(k, outputs, leftJoints, rightJoints, leftSkeleton, rightSkeleton);
    pushBoneEulers(k, order);
    pushRelativeRotations(k, order);
    pushJointAngles(k, outputs);
    pushCentreOfMass(outputs, k);
    if (m_rootUsed) {
        const std::array<float, 7>& r = m_rootUsedValues;
        k.pushMember29(r[0], r[1], r[2], r[3], r[4], r[5], r[6]);
    }
    pushHand(k, leftHandLocal, leftHand, leftJoints, leftSkeleton);
    pushHand(k, rightHandLocal, rightHand, rightJoints, rightSkeleton);
    pushFingerPositions(k, leftPositions);
    pushFingerPositions(k, rightPositions);
}
