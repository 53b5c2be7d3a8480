#pragma once
// Euler angles of a frame's rotations (QuatConvert::quatToEuler), with the identity rotation --
// every finger bone's sensor rotation -- answered from a table computed once by the same call.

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
