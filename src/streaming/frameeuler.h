#pragma once
// Euler angles of a frame's rotations by QuatConvert::quatToEuler, with the identity rotation --
// every finger bone's sensor rotation -- answered from a table computed once.

#include "core/QuatConvert.h"

#include <array>
#include <cstdint>
#include <cstring>

inline osg::Vec3f frameEuler(const osg::Quat& q, unsigned order)
{
    static const std::array<osg::Vec3f, 7> identityEuler = [] {
        std::array<osg::Vec3f, 7> table;
        for (unsigned o = 0; o < 7; ++o)
            table[o] = QuatConvert::quatToEuler(osg::Quat(0.0, 0.0, 0.0, 1.0), o);
        return table;
    }();
    static const double identity[4] = {0.0, 0.0, 0.0, 1.0};
    if (order < 7 && std::memcmp(q._v, identity, sizeof identity) == 0)  // bitwise: -0.0 is not 0.0 here
        return identityEuler[order];
    return QuatConvert::quatToEuler(q, order);
}

// Euler angles of the rotations converted during one frame, by rotation (bit for bit) and order:
// channels and bones of a frame that carry the same rotation -- a sensor rotation equal to its
// bone's, fingers posed alike -- convert it once. Entries of earlier frames never answer.
class FrameEulerCache
{
public:
    // Starts a frame: what was converted before is forgotten.
    void nextFrame()
    {
        if (++m_frame == 0) {  // wrapped: no stale entry may carry the new number
            for (Entry& e : m_entries)
                e.frame = 0;
            m_frame = 1;
        }
    }

    osg::Vec3f operator()(const osg::Quat& q, unsigned order)
    {
        uint64_t bits[4];
        std::memcpy(bits, q._v, sizeof bits);
        const uint64_t mixed = (bits[0] * 0x9E3779B97F4A7C15ull) ^ (bits[1] * 0xC2B2AE3D27D4EB4Full) ^
                               (bits[2] * 0x165667B19E3779F9ull) ^ (bits[3] * 0xD6E8FEB86659FD93ull) ^ order;
        Entry& e = m_entries[size_t((mixed ^ (mixed >> 29)) % kSlots)];
        if (e.frame == m_frame && e.order == order && std::memcmp(e.rotation, bits, sizeof bits) == 0)
            return e.euler;
        e.euler = frameEuler(q, order);
        std::memcpy(e.rotation, bits, sizeof bits);
        e.order = order;
        e.frame = m_frame;
        return e.euler;
    }

private:
    static constexpr size_t kSlots = 128;
    struct Entry {
        uint64_t rotation[4] = {0, 0, 0, 0};
        unsigned order = ~0u;
        uint32_t frame = 0;  // 0: empty
        osg::Vec3f euler;
    };
    std::array<Entry, kSlots> m_entries{};
    uint32_t m_frame = 1;
};

// The Euler angles of one slot (a bone's skeleton or sensor rotation) with its last rotation
// remembered: a rotation unchanged, bit for bit, since the previous frame -- a finger without a
// glove, a bone held still -- is answered without converting it again. Others come from the
// frame's cache.
struct FrameEulerMemo {
    double rotation[4] = {0.0, 0.0, 0.0, 0.0};
    unsigned order = ~0u;  // none yet
    osg::Vec3f euler;

    osg::Vec3f operator()(const osg::Quat& q, unsigned eulerOrder, FrameEulerCache& frame)
    {
        if (eulerOrder == order && std::memcmp(rotation, q._v, sizeof rotation) == 0)
            return euler;
        euler = frame(q, eulerOrder);
        std::memcpy(rotation, q._v, sizeof rotation);
        order = eulerOrder;
        return euler;
    }
};
