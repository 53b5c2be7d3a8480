#pragma once
// Euler angles of a frame's rotations by QuatConvert::quatToEuler, with the identity rotation --
// every finger bone's sensor rotation -- answered from a table computed once.

#include "core/QuatConvert.h"

#include <array>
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

// frameEuler with the last rotation of one slot (a bone's skeleton or sensor rotation)
// remembered: a rotation unchanged, bit for bit, since the previous frame -- a finger without a
// glove, a bone held still -- is answered without converting it again.
struct FrameEulerMemo {
    double rotation[4] = {0.0, 0.0, 0.0, 0.0};
    unsigned order = ~0u;  // none yet
    osg::Vec3f euler;

    osg::Vec3f operator()(const osg::Quat& q, unsigned eulerOrder)
    {
        if (eulerOrder == order && std::memcmp(rotation, q._v, sizeof rotation) == 0)
            return euler;
        euler = frameEuler(q, eulerOrder);
        std::memcpy(rotation, q._v, sizeof rotation);
        order = eulerOrder;
        return euler;
    }
};
