/*
 * Turns the bytes of a frame back into named values and compares them with the fixed test pose. A
 * UdpTxRule ties the steps together: layoutOf and blocksOf derive from it how the body is laid
 * out, decodeFrame reads the bytes accordingly, and expectPose compares the result under the same
 * rule. The rule has to match the one the frame was sent with, because nothing in the body
 * separates the blocks and a wrong choice shifts the reads that follow.
 */
#pragma once
// A receiver of the binary pose frames, written from the wire format alone: little-endian header
// of 128 bytes, then per-bone blocks of scaled integers. Which blocks the body holds is given out
// of band (the header cannot say "quaternion and Euler" at once), as a receiver is configured.

#include "streamtestsupport.h"

#include "core/QuatConvert.h"

#include <array>
#include <string>
#include <vector>

// V1003 reads 23 bones and then finger quaternions. V4003 reads 53 bones and is the layout with
// sensor blocks. Template also reads 53 bones, but its header starts at the suit number, without
// version or name.
enum class FrameLayout { V1003, V4003, Template };

struct FrameBlocks {
    bool position = false, skeletonQuat = false, skeletonEuler = false, sensorQuat = false, sensorEuler = false,
         accel = false, linearAccel = false, gyro = false, mag = false;
    bool templateAngles = false;  // template layout only
};

// Blocks that were not read stay zero, so a zero alone does not show that the field was on the
// wire.
struct DecodedBone {
    std::array<float, 3> position{}, euler{}, sensorEuler{}, accel{}, linearAccel{}, gyro{}, mag{}, templ{};
    std::array<float, 4> quat{}, sensorQuat{};  // x, y, z, w
};

struct DecodedFrame {
    bool ok = false;
    int version = 0;
    std::string name;
    uint32_t suit = 0, frame = 0;
    int bodyCount = 0, leftCount = 0, rightCount = 0, format = 0, positionFlag = 0, rotationFlag = 0,
        rotationSpace = 0, order = 0, sensorRotation = 0, accel = 0, linearAccel = 0, gyro = 0, mag = 0;
    float legLength = 0.0f;
    std::array<uint8_t, 3> colour{};
    std::array<float, 3> arm{};
    std::vector<DecodedBone> bones;
    std::vector<std::array<float, 4>> fingers;  // left then right
};

// Reads forward with one cursor, so the order of the statements is the format itself. Example:
// V1003 with position and Euler blocks and 30 fingers must be 128 + 23 * 18 + 30 * 8 = 782 bytes
// long.
inline DecodedFrame decodeFrame(const std::vector<uint8_t>& bytes, FrameLayout layout, const FrameBlocks& b)
{
    DecodedFrame f;
    LeReader r{bytes};
    if (layout != FrameLayout::Template) {
        f.version = int(r.u(2));
        const int nameField = int(r.u(1));
        const size_t start = r.pos;
        // The name ends at its first zero byte or at the end of its field; the check against the
        // size keeps a cut-off frame from being read past its end.
        for (int i = 0; i < nameField && start + size_t(i) < bytes.size() && bytes[start + size_t(i)] != 0; ++i)
            f.name.push_back(char(bytes[start + size_t(i)]));
        // Skips the whole field, not just the characters copied, or a short name would misplace
        // the suit number. If this passes the end of the data, the next read clears ok.
        r.pos += size_t(nameField);
    }
    f.suit = r.u(4);
    r.u(1);
    f.frame = r.u(4);
    f.bodyCount = int(r.u(1));
    f.leftCount = int(r.u(1));
    f.rightCount = int(r.u(1));
    f.format = int(r.u(1));
    f.positionFlag = int(r.u(1));
    f.rotationFlag = int(r.u(1));
    f.rotationSpace = int(r.u(1));
    f.order = int(r.u(1));
    f.sensorRotation = int(r.u(1));
    f.accel = int(r.u(1));
    f.linearAccel = int(r.u(1));
    f.gyro = int(r.u(1));
    f.mag = int(r.u(1));
    // Unsigned fixed point with 16 fractional bits: 98304 reads as 1.5.
    f.legLength = float(r.u(4)) / 65536.0f;
    r.pos += 10;
    for (auto& c : f.colour)
        c = uint8_t(r.u(1));
    if (layout == FrameLayout::Template)
        for (auto& a : f.arm)
            a = float(r.s16()) / 64.0f;
    // The body starts here whatever the layout or name length. A frame shorter than 128 bytes
    // fails the position test at the end.
    r.pos = 128;

    auto vec32 = [&r](std::array<float, 3>& v, float scale) {
        for (auto& x : v)
            x = float(r.s32()) / scale;
    };
    auto vec16 = [&r](std::array<float, 3>& v, float scale) {
        for (auto& x : v)
            x = float(r.s16()) / scale;
    };
    auto quat16 = [&r](std::array<float, 4>& q) {
        for (auto& x : q)
            x = float(r.s16()) / 8192.0f;
    };
    const int boneCount = layout == FrameLayout::V1003 ? 23 : 53;
    f.bones.resize(size_t(boneCount));
    for (DecodedBone& bone : f.bones) {
        if (b.position)
            vec32(bone.position, 65536.0f);
        // V4003 has the quaternion before the Euler angles, the other layouts the reverse. With
        // both enabled, a swap would keep the length right and ok true while garbling both fields.
        if (layout == FrameLayout::V4003) {
            if (b.skeletonQuat)
                quat16(bone.quat);
            if (b.skeletonEuler)
                vec16(bone.euler, 128.0f);
            if (b.sensorQuat)
                quat16(bone.sensorQuat);
            if (b.sensorEuler)
                vec16(bone.sensorEuler, 128.0f);
            if (b.accel)
                vec16(bone.accel, 1024.0f);
            if (b.linearAccel)
                vec16(bone.linearAccel, 1024.0f);
            // The gyro has 32 bits per axis: at 1024 steps per unit a signed 16-bit value would
            // end just below 32.
            if (b.gyro)
                vec32(bone.gyro, 1024.0f);
            if (b.mag)
                vec16(bone.mag, 1024.0f);
        } else {
            if (b.skeletonEuler)
                vec16(bone.euler, 128.0f);
            if (b.skeletonQuat)
                quat16(bone.quat);
        }
    }
    // These angles form a block of their own after the last bone, hence the second pass. Their
    // scale of 64 reaches about 512 either way, twice the range of the Euler fields.
    if (layout == FrameLayout::Template && b.templateAngles)
        for (DecodedBone& bone : f.bones)
            vec16(bone.templ, 64.0f);
    // The header's own counts size the list, so counts that disagree with the body show up as a
    // length mismatch.
    if (layout == FrameLayout::V1003) {
        f.fingers.resize(size_t(f.leftCount + f.rightCount));
        for (auto& q : f.fingers)
            quat16(q);
    }
    // The exact match rejects surplus bytes as well as missing ones, which also exposes a block
    // set that differs from the one sent.
    f.ok = r.ok && r.pos == bytes.size();
    return f;
}

// Kind 3 sends quaternions and any other kind Euler angles, never both. templateNumber has an
// effect in blocksOf for kind 5 only.
inline UdpTxRule predefinedRule(int kind, int templateNumber = 0)
{
    UdpTxRule rule;
    rule.kind = kind;
    rule.templateNumber = templateNumber;
    rule.skeletonQuat.enabled = kind == 3;
    rule.skeletonEuler.enabled = kind != 3;
    rule.relativeRotation = true;
    rule.bonePosition.enabled = true;
    rule.binary = true;
    return rule;
}

inline UdpTxRule allBinaryUserRule()
{
    UdpTxRule rule;
    // Pointers let the loop switch on the members of rule itself rather than copies. The kind
    // keeps its default, and layoutOf goes by that.
    for (UdpTxChannel* c : {&rule.bonePosition, &rule.skeletonQuat, &rule.skeletonEuler, &rule.sensorQuat,
                            &rule.sensorEuler, &rule.sensorAccel, &rule.sensorLinearAccel, &rule.sensorGyro,
                            &rule.sensorMag})
        c->enabled = true;
    rule.binary = true;
    return rule;
}

inline FrameBlocks blocksOf(const UdpTxRule& rule)
{
    FrameBlocks b;
    b.position = rule.bonePosition.enabled;
    b.skeletonQuat = rule.skeletonQuat.enabled;
    b.skeletonEuler = rule.skeletonEuler.enabled;
    b.sensorQuat = rule.sensorQuat.enabled;
    b.sensorEuler = rule.sensorEuler.enabled;
    b.accel = rule.sensorAccel.enabled;
    b.linearAccel = rule.sensorLinearAccel.enabled;
    b.gyro = rule.sensorGyro.enabled;
    b.mag = rule.sensorMag.enabled;
    // Only template numbers 0 to 5 bring the extra angle block; with any other number the body
    // ends after the bones.
    b.templateAngles = rule.kind == 5 && rule.templateNumber >= 0 && rule.templateNumber < 6;
    return b;
}

inline FrameLayout layoutOf(const UdpTxRule& rule)
{
    return rule.kind == 4 ? FrameLayout::V4003 : rule.kind == 5 ? FrameLayout::Template : FrameLayout::V1003;
}

// Compares a decoded frame with the fixed pose within the precision of each field.
inline void expectPose(const DecodedFrame& d, const UdpTxRule& rule)
{
    // d.ok is not looked at here, so callers have to check it themselves; the bone list must hold
    // 23 or 53 entries.
    const std::vector<boneOutput> pose = fixedPose();
    const unsigned order = unsigned(rule.eulerOrder);
    for (size_t i = 0; i < 23; ++i) {
        const int bone = segmentBoneIndex23()[i];
        // A 23-bone frame is in segment order, while a 53-bone frame needs the index table:
        // segment 11, the left shoulder, is bone 26.
        const DecodedBone& got = d.bones[d.bones.size() == 23 ? i : size_t(bone)];
        const boneOutput& src = pose[i];
        // The torso sensor drives segment t12 and travels on bone T8; T12 carries t8's (none).
        const boneOutput& sensorSrc = pose[i == 3 ? 4 : i == 4 ? 3 : i];
        SCOPED_TRACE(src.name);
        const QuatWXYZ& rq = rule.relativeRotation ? src.localRotation : src.globalRotation;
        // The pose stores w first, whereas osg::Quat and the decoded arrays have it last; this is
        // why index 0 is compared with rq[1] and index 3 with rq[0] below.
        const osg::Quat rotation(rq[1], rq[2], rq[3], rq[0]);
        for (int k = 0; k < 3; ++k) {
            if (rule.bonePosition.enabled) {
                EXPECT_NEAR(got.position[size_t(k)], src.position[size_t(k)], 2.0 / 65536);
            }
            if (rule.skeletonEuler.enabled) {
                const osg::Vec3f e = QuatConvert::quatToEuler(rotation, order);
                // One wire step of 1/128 plus a small margin for float error in the Euler
                // conversion.
                EXPECT_NEAR(got.euler[size_t(k)], e[k], 1.0 / 128 + 1e-3);
            }
            if (rule.sensorAccel.enabled) {
                EXPECT_NEAR(got.accel[size_t(k)], sensorSrc.sensorAccel[size_t(k)], 1.0 / 1024);
            }
            if (rule.sensorLinearAccel.enabled) {
                EXPECT_NEAR(got.linearAccel[size_t(k)], sensorSrc.sensorLinearAccel[size_t(k)], 1.0 / 1024);
            }
            if (rule.sensorGyro.enabled) {
                EXPECT_NEAR(got.gyro[size_t(k)], sensorSrc.sensorGyro[size_t(k)], 1.0 / 1024);
            }
            if (rule.sensorMag.enabled) {
                EXPECT_NEAR(got.mag[size_t(k)], sensorSrc.sensorMag[size_t(k)], 1.0 / 1024);
            }
        }
        if (rule.skeletonQuat.enabled) {
            EXPECT_NEAR(got.quat[0], rq[1], 1.0 / 8192);
            EXPECT_NEAR(got.quat[3], rq[0], 1.0 / 8192);
        }
        if (rule.sensorQuat.enabled) {
            EXPECT_NEAR(got.sensorQuat[1], sensorSrc.sensorRotation[2], 1.0 / 8192);
            EXPECT_NEAR(got.sensorQuat[3], sensorSrc.sensorRotation[0], 1.0 / 8192);
        }
    }
    if (!d.fingers.empty()) {
        ASSERT_EQ(d.fingers.size(), 30u);
        // The base angles mirror those in fillFixedPose: 10 and 20 degrees for relative rotation,
        // -10 and -20 otherwise. Change both places together.
        const std::vector<osg::Quat> left = rule.relativeRotation ? fingerQuats(10.0f) : fingerQuats(-10.0f);
        const std::vector<osg::Quat> right = rule.relativeRotation ? fingerQuats(20.0f) : fingerQuats(-20.0f);
        for (size_t i = 0; i < 15; ++i) {
            EXPECT_NEAR(d.fingers[i][2], left[i].z(), 1.0 / 8192);
            EXPECT_NEAR(d.fingers[i][3], left[i].w(), 1.0 / 8192);
            EXPECT_NEAR(d.fingers[15 + i][2], right[i].z(), 1.0 / 8192);
        }
    }
}

