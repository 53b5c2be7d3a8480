#include "streaming/vmchumanoid.h"

#include <cmath>

VmcQuat vmcMul(const VmcQuat& a, const VmcQuat& b)
{
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

VmcQuat vmcConj(const VmcQuat& q)
{
    return {q.w, -q.x, -q.y, -q.z};
}

VmcVec vmcRotate(const VmcQuat& q, const VmcVec& v)
{
    // v + 2w (u x v) + 2 u x (u x v), u the vector part.
    const double tx = 2.0 * (q.y * v.z - q.z * v.y);
    const double ty = 2.0 * (q.z * v.x - q.x * v.z);
    const double tz = 2.0 * (q.x * v.y - q.y * v.x);
    return {v.x + q.w * tx + (q.y * tz - q.z * ty), v.y + q.w * ty + (q.z * tx - q.x * tz),
            v.z + q.w * tz + (q.x * ty - q.y * tx)};
}

VmcVec vmcToEngine(const VmcVec& v)
{
    return {-v.x, v.z, -v.y};
}

VmcQuat vmcToEngine(const VmcQuat& q)
{
    return {q.w, q.x, -q.z, q.y};
}

namespace {

VmcQuat normalised(const VmcQuat& q)
{
    const double n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    if (!(n > 1e-12) || !std::isfinite(n))
        return {};
    return {q.w / n, q.x / n, q.y / n, q.z / n};
}

VmcVec sub(const VmcVec& a, const VmcVec& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

VmcVec add(const VmcVec& a, const VmcVec& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

double dot(const VmcVec& a, const VmcVec& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The smallest rotation taking direction a onto direction b (identity when either is null).
VmcQuat swingBetween(const VmcVec& a, const VmcVec& b)
{
    const double la = std::sqrt(dot(a, a));
    const double lb = std::sqrt(dot(b, b));
    if (!(la > 1e-9) || !(lb > 1e-9))
        return {};
    const VmcVec u{a.x / la, a.y / la, a.z / la};
    const VmcVec v{b.x / lb, b.y / lb, b.z / lb};
    const double c = dot(u, v);
    if (c < -1.0 + 1e-12) {
        // Opposite: half a turn about any axis across u.
        VmcVec axis = std::fabs(u.x) < 0.9 ? VmcVec{0.0, -u.z, u.y} : VmcVec{u.z, 0.0, -u.x};
        const double n = std::sqrt(dot(axis, axis));
        return {0.0, axis.x / n, axis.y / n, axis.z / n};
    }
    const VmcVec cross{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    return normalised({1.0 + c, cross.x, cross.y, cross.z});
}

const VmcVec& bonePosition(const VmcSkeletonFrame& frame, int bone)
{
    return frame.position[std::size_t(bone)];
}

// Writes value, or 0 when it is not finite (counted).
float finite(double value, int& nonFinite)
{
    if (std::isfinite(value) && std::fabs(value) < 3.0e38)
        return float(value);
    ++nonFinite;
    return 0.0f;
}

void putVector(const VmcVec& v, float out[3], int& nonFinite)
{
    out[0] = finite(v.x, nonFinite);
    out[1] = finite(v.y, nonFinite);
    out[2] = finite(v.z, nonFinite);
}

// q is a product of unit quaternions: written as it is.
void putRotation(const VmcQuat& q, float out[4])
{
    out[0] = float(q.x);
    out[1] = float(q.y);
    out[2] = float(q.z);
    out[3] = float(q.w);
}

}  // namespace

namespace {

// Global rotation of humanoid bone h from the normalised rotations of our bones.
VmcQuat humanoidGlobal(const VmcSkeletonFrame& frame, const std::array<VmcQuat, SkeletonBoneCount>& rotation, int h)
{
    const HumanoidBone& bone = HumanoidBones[std::size_t(h)];
    const VmcQuat& composed = rotation[std::size_t(bone.lastBone)];
    if (bone.firstBone == bone.lastBone)
        return composed;
    // The rest vector from the chain's first joint to the joint after its last, summed link by
    // link in each link's own frame, and the actual one.
    VmcVec rest;
    for (int b = bone.firstBone; b <= bone.lastBone; ++b) {
        const VmcVec link = sub(bonePosition(frame, b + 1), bonePosition(frame, b));
        rest = add(rest, vmcRotate(vmcConj(rotation[std::size_t(b)]), link));
    }
    const VmcVec actual = sub(bonePosition(frame, bone.lastBone + 1), bonePosition(frame, bone.firstBone));
    return normalised(vmcMul(swingBetween(vmcRotate(composed, rest), actual), composed));
}

// The normalised rotations of our bones (identity for one that is not finite, counted).
void normalisedRotations(const VmcSkeletonFrame& frame, std::array<VmcQuat, SkeletonBoneCount>& out, int& nonFinite)
{
    for (int b = 0; b < SkeletonBoneCount; ++b) {
        const VmcQuat& q = frame.rotation[std::size_t(b)];
        if (!std::isfinite(q.w) || !std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z))
            ++nonFinite;
        out[std::size_t(b)] = normalised(q);
    }
}

}  // namespace

VmcQuat vmcHumanoidGlobal(const VmcSkeletonFrame& frame, int h)
{
    std::array<VmcQuat, SkeletonBoneCount> rotation;
    int nonFinite = 0;
    normalisedRotations(frame, rotation, nonFinite);
    return humanoidGlobal(frame, rotation, h);
}

void vmcHumanoidPose(const VmcSkeletonFrame& frame, VmcHumanoidPose& out)
{
    out.nonFinite = 0;
    std::array<VmcQuat, SkeletonBoneCount> rotation;
    normalisedRotations(frame, rotation, out.nonFinite);
    std::array<VmcQuat, HumanoidBoneCount> global;
    for (int h = 0; h < HumanoidBoneCount; ++h)
        global[std::size_t(h)] = humanoidGlobal(frame, rotation, h);
    // The root stays at the origin, unturned: the Hips carry the actor's place and heading.
    out.rootPosition[0] = out.rootPosition[1] = out.rootPosition[2] = 0.0f;
    out.rootRotation[0] = out.rootRotation[1] = out.rootRotation[2] = 0.0f;
    out.rootRotation[3] = 1.0f;
    for (int h = 0; h < HumanoidBoneCount; ++h) {
        const HumanoidBone& bone = HumanoidBones[std::size_t(h)];
        VmcBonePose& pose = out.bones[std::size_t(h)];
        const VmcVec& joint = bonePosition(frame, bone.firstBone);
        if (bone.parent < 0) {
            putVector(vmcToEngine(joint), pose.position, out.nonFinite);
            putRotation(vmcToEngine(global[std::size_t(h)]), pose.rotation);
            continue;
        }
        const HumanoidBone& parent = HumanoidBones[std::size_t(bone.parent)];
        const VmcQuat toParent = vmcConj(global[std::size_t(bone.parent)]);
        const VmcVec offset = vmcRotate(toParent, sub(joint, bonePosition(frame, parent.firstBone)));
        putVector(vmcToEngine(offset), pose.position, out.nonFinite);
        putRotation(vmcToEngine(vmcMul(toParent, global[std::size_t(h)])), pose.rotation);
    }
}
