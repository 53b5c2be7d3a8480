#pragma once
// Shared fixtures of the VMC tests: an actor built by forward kinematics from made-up
// proportions and random joint turns (every joint exactly where its bones put it), the frame
// handed to a pose sink, a small OSC reader written from the OSC 1.0 text, and the humanoid
// rebuilt from the messages alone.

#include "streamtestsupport.h"

#include "core/tables/SkeletonNamings.h"
#include "streaming/vmchumanoid.h"

#include <QByteArray>

#include <array>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace vmctest {

// Parent of each of the 53 bones (-1: the root).
inline const std::array<int, 53>& boneParents()
{
    static const std::array<int, 53> parents = [] {
        std::array<int, 53> p{};
        const int body[11] = {-1, 0, 1, 2, 3, 4, 5, 4, 7, 8, 9};
        for (int i = 0; i < 11; ++i)
            p[size_t(i)] = body[i];
        for (int side = 0; side < 2; ++side) {
            const int hand = side == 0 ? 10 : 29;
            const int base = side == 0 ? 11 : 30;
            for (int k = 0; k < 15; ++k)
                p[size_t(base + k)] = k % 3 == 0 ? hand : base + k - 1;
        }
        // Left arm from T8; both legs from the pelvis; each chain link on the previous one.
        for (const int first : {26, 45, 49}) {
            p[size_t(first)] = first == 26 ? 4 : 0;
            for (int k = 1; k < 4; ++k)
                p[size_t(first + k)] = first + k - 1;
        }
        return p;
    }();
    return parents;
}

// Start joints of the 53 bones in the T-pose (facing -y, left toward +x, z up), scaled by `scale`.
inline std::array<VmcVec, 53> restJoints(double scale = 1.0)
{
    std::array<VmcVec, 53> j{};
    const double axial[7][3] = {{0, 0, 0.95}, {0, 0.01, 1.0}, {0, 0.015, 1.1}, {0, 0.01, 1.2},
                                {0, 0.0, 1.32}, {0, 0.0, 1.5}, {0, -0.01, 1.6}};
    for (int i = 0; i < 7; ++i)
        j[size_t(i)] = {axial[i][0], axial[i][1], axial[i][2]};
    for (int side = 0; side < 2; ++side) {
        const double s = side == 0 ? -1.0 : 1.0;  // right arm along -x
        const int arm = side == 0 ? 7 : 26;
        const double armX[4] = {0.03, 0.18, 0.46, 0.72};
        for (int k = 0; k < 4; ++k)
            j[size_t(arm + k)] = {s * armX[k], 0.0, k == 0 ? 1.46 : 1.45};
        const int base = side == 0 ? 11 : 30;
        for (int f = 0; f < 5; ++f)
            for (int k = 0; k < 3; ++k)
                j[size_t(base + 3 * f + k)] = {s * (f == 0 ? 0.75 + 0.025 * k : 0.8 + 0.03 * k),
                                               f == 0 ? -0.04 - 0.02 * k : -0.03 + 0.015 * f, 1.45 - 0.005 * f};
        const int leg = side == 0 ? 45 : 49;
        j[size_t(leg)] = {s * 0.09, 0.0, 0.93};
        j[size_t(leg + 1)] = {s * 0.09, 0.0, 0.5};
        j[size_t(leg + 2)] = {s * 0.09, 0.01, 0.08};
        j[size_t(leg + 3)] = {s * 0.09, -0.14, 0.02};
    }
    for (VmcVec& v : j)
        v = {v.x * scale, v.y * scale, v.z * scale};
    return j;
}

inline VmcQuat axisAngle(double degrees, double x, double y, double z)
{
    const double n = std::sqrt(x * x + y * y + z * z);
    const double h = degrees * 3.141592653589793 / 360.0;
    return {std::cos(h), x / n * std::sin(h), y / n * std::sin(h), z / n * std::sin(h)};
}

inline VmcVec operator-(const VmcVec& a, const VmcVec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline VmcVec operator+(const VmcVec& a, const VmcVec& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline double distance(const VmcVec& a, const VmcVec& b)
{
    const VmcVec d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// A posed actor: joints and global rotations of the 53 bones.
struct Actor {
    VmcSkeletonFrame frame;
};

// Forward kinematics: random joint turns up to maxDegrees, the root at root and turned by
// heading about z; `drift` moves every joint after the kinematics by up to that many metres (as
// the tracking may), `spineBend` bends L3 against L5 by that many degrees.
inline Actor posedActor(unsigned seed, double maxDegrees, VmcVec root = {0.3, -0.2, 0.95}, double heading = 30.0,
                        double drift = 0.0, double spineBend = 0.0, double scale = 1.0)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const std::array<VmcVec, 53> rest = restJoints(scale);
    Actor a;
    for (int b = 0; b < 53; ++b) {
        const int parent = boneParents()[size_t(b)];
        VmcQuat local = axisAngle(maxDegrees * u(rng), u(rng), u(rng), u(rng) + 1e-3);
        if (b == 2 && spineBend != 0.0)
            local = axisAngle(spineBend, 1.0, 0.0, 0.0);
        if (parent < 0) {
            a.frame.rotation[0] = vmcMul(axisAngle(heading, 0, 0, 1), local);
            a.frame.position[0] = root;
            continue;
        }
        const VmcQuat& pg = a.frame.rotation[size_t(parent)];
        a.frame.rotation[size_t(b)] = vmcMul(pg, local);
        a.frame.position[size_t(b)] =
            a.frame.position[size_t(parent)] + vmcRotate(pg, rest[size_t(b)] - rest[size_t(parent)]);
    }
    if (drift > 0.0)
        for (int b = 1; b < 53; ++b)
            a.frame.position[size_t(b)] =
                a.frame.position[size_t(b)] + VmcVec{drift * u(rng), drift * u(rng), drift * u(rng)};
    return a;
}

inline QuatWXYZ wxyz(const VmcQuat& q) { return {float(q.w), float(q.x), float(q.y), float(q.z)}; }
inline Vec3F vec3(const VmcVec& v) { return {float(v.x), float(v.y), float(v.z)}; }
inline osg::Quat osgQuat(const VmcQuat& q) { return osg::Quat(q.x, q.y, q.z, q.w); }
inline osg::Vec3f osgVec(const VmcVec& v) { return osg::Vec3f(float(v.x), float(v.y), float(v.z)); }

// The actor as a pose sink receives it: 23 segment records and the finger lists.
struct SinkFrame {
    std::vector<boneOutput> bones;
    std::vector<osg::Quat> leftLocal, rightLocal, leftGlobal, rightGlobal;
    std::vector<osg::Vec3f> leftPositions, rightPositions;
};

inline SinkFrame sinkFrame(const Actor& a)
{
    SinkFrame f;
    for (size_t i = 0; i < 23; ++i) {
        boneOutput b(segmentNames23()[i]);
        const size_t bone = size_t(segmentBoneIndex23()[i]);
        b.position = vec3(a.frame.position[bone]);
        b.globalRotation = wxyz(a.frame.rotation[bone]);
        f.bones.push_back(b);
    }
    for (int k = 0; k < 15; ++k) {
        f.rightGlobal.push_back(osgQuat(a.frame.rotation[size_t(11 + k)]));
        f.leftGlobal.push_back(osgQuat(a.frame.rotation[size_t(30 + k)]));
        f.rightPositions.push_back(osgVec(a.frame.position[size_t(11 + k)]));
        f.leftPositions.push_back(osgVec(a.frame.position[size_t(30 + k)]));
        f.rightLocal.emplace_back(0, 0, 0, 1);
        f.leftLocal.emplace_back(0, 0, 0, 1);
    }
    return f;
}

// ---- OSC reading (OSC 1.0: big-endian words, strings padded to four bytes) ----

struct OscArg {
    char type = 0;
    std::string text;
    int32_t integer = 0;
    float real = 0.0f;
};
struct OscMessage {
    std::string address;
    std::vector<OscArg> args;
};

inline bool readWord(const QByteArray& d, int& pos, int end, uint32_t* out)
{
    if (pos + 4 > end)
        return false;
    const auto* p = reinterpret_cast<const uint8_t*>(d.constData() + pos);
    *out = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    pos += 4;
    return true;
}

inline bool readString(const QByteArray& d, int& pos, int end, std::string* out)
{
    int nul = pos;
    while (nul < end && d[nul] != '\0')
        ++nul;
    if (nul >= end)
        return false;
    *out = std::string(d.constData() + pos, size_t(nul - pos));
    pos = (nul + 4) & ~3;
    return pos <= end;
}

inline bool readMessage(const QByteArray& d, int pos, int end, OscMessage* m)
{
    std::string tags;
    if (!readString(d, pos, end, &m->address) || !readString(d, pos, end, &tags) || tags.empty() || tags[0] != ',')
        return false;
    for (size_t i = 1; i < tags.size(); ++i) {
        OscArg a;
        a.type = tags[i];
        uint32_t w = 0;
        if (a.type == 's') {
            if (!readString(d, pos, end, &a.text))
                return false;
        } else if (a.type == 'i' || a.type == 'f') {
            if (!readWord(d, pos, end, &w))
                return false;
            a.integer = int32_t(w);
            std::memcpy(&a.real, &w, 4);
        } else {
            return false;
        }
        m->args.push_back(a);
    }
    return pos == end;
}

// The messages of one bundle; false when it is not a well-formed bundle of messages.
inline bool readBundle(const QByteArray& d, std::vector<OscMessage>* out)
{
    if (d.size() < 16 || std::memcmp(d.constData(), "#bundle\0", 8) != 0 || d.size() % 4 != 0)
        return false;
    int pos = 16;
    while (pos < d.size()) {
        uint32_t size = 0;
        if (!readWord(d, pos, d.size(), &size) || size % 4 != 0 || pos + int(size) > d.size())
            return false;
        OscMessage m;
        if (!readMessage(d, pos, pos + int(size), &m))
            return false;
        out->push_back(m);
        pos += int(size);
    }
    return true;
}

// ---- The humanoid rebuilt from the messages alone ----

struct Rebuilt {
    bool ok = false;
    std::map<std::string, VmcVec> joint;      // engine axes
    std::map<std::string, VmcQuat> rotation;  // global, engine axes
    std::map<std::string, VmcVec> local;      // local positions as sent
    std::vector<int32_t> okArgs;
};

inline VmcVec argVec(const OscMessage& m, size_t first)
{
    return {m.args[first].real, m.args[first + 1].real, m.args[first + 2].real};
}
inline VmcQuat argQuat(const OscMessage& m, size_t first)
{
    return {m.args[first + 3].real, m.args[first].real, m.args[first + 1].real, m.args[first + 2].real};
}

inline Rebuilt rebuild(const std::vector<OscMessage>& messages)
{
    Rebuilt r;
    VmcVec rootPos;
    VmcQuat rootRot;
    std::map<std::string, std::pair<VmcVec, VmcQuat>> bones;
    for (const OscMessage& m : messages) {
        if (m.address == "/VMC/Ext/OK")
            for (const OscArg& a : m.args)
                r.okArgs.push_back(a.integer);
        if (m.address == "/VMC/Ext/Root/Pos" && m.args.size() == 8) {
            rootPos = argVec(m, 1);
            rootRot = argQuat(m, 4);
        }
        if (m.address == "/VMC/Ext/Bone/Pos" && m.args.size() == 8)
            bones[m.args[0].text] = {argVec(m, 1), argQuat(m, 4)};
    }
    for (const HumanoidBone& h : HumanoidBones) {
        const auto it = bones.find(h.name);
        if (it == bones.end())
            return r;
        const VmcVec parentJoint = h.parent < 0 ? rootPos : r.joint[HumanoidBones[size_t(h.parent)].name];
        const VmcQuat parentRot = h.parent < 0 ? rootRot : r.rotation[HumanoidBones[size_t(h.parent)].name];
        r.joint[h.name] = parentJoint + vmcRotate(parentRot, it->second.first);
        r.rotation[h.name] = vmcMul(parentRot, it->second.second);
        r.local[h.name] = it->second.first;
    }
    r.ok = true;
    return r;
}

}  // namespace vmctest
