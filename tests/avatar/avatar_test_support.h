#pragma once
// Helpers of the avatar mesh tests: a source with the default colours over a given joint table,
// array access and float comparisons in units in the last place.

#include "scene/avatar/AvatarTypes.h"

#include <osg/Array>
#include <osg/Geometry>
#include <osg/PrimitiveSet>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

struct TestSource
{
    avatar::RestJoints joints = avatar::RestJoints(avatar::kRestJointCount, osg::Vec3f());
    avatar::BoneColors boneColors;
    osg::Vec4f jointColor{255.0f, 85.0f, 0.0f, 0.0f};
    TestSource() { boneColors.fill(osg::Vec4f(160.0f, 160.0f, 160.0f, 0.0f)); }
    avatar::MeshSource source() const { return {joints, boneColors, jointColor}; }
};

inline const osg::Vec3Array& verticesOf(const osg::Geometry& g)
{
    return *static_cast<const osg::Vec3Array*>(g.getVertexArray());
}
inline const osg::Vec3Array& normalsOf(const osg::Geometry& g)
{
    return *static_cast<const osg::Vec3Array*>(g.getNormalArray());
}
inline const osg::Vec4Array& coloursOf(const osg::Geometry& g)
{
    return *static_cast<const osg::Vec4Array*>(g.getColorArray());
}

// Distance of two floats in units in the last place (same sign assumed away by ordering).
inline std::int64_t ulpDistance(float a, float b)
{
    auto ordered = [](float f) {
        std::int32_t i;
        std::memcpy(&i, &f, sizeof i);
        return i < 0 ? static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min()) - i
                     : static_cast<std::int64_t>(i);
    };
    const std::int64_t d = ordered(a) - ordered(b);
    return d < 0 ? -d : d;
}

// Every component within `ulps` of the decimal value's nearest float.
inline ::testing::AssertionResult nearUlp(const osg::Vec3f& got, const osg::Vec3f& want, int ulps = 1)
{
    for (int i = 0; i < 3; ++i)
        if (ulpDistance(got[i], want[i]) > ulps)
            return ::testing::AssertionFailure() << "(" << got.x() << ", " << got.y() << ", " << got.z()
                                                 << ") != (" << want.x() << ", " << want.y() << ", " << want.z()
                                                 << ") in component " << i;
    return ::testing::AssertionSuccess();
}

// Angle between two vectors (radians, double).
inline double angleBetween(const osg::Vec3d& a, const osg::Vec3d& b)
{
    return std::atan2((a ^ b).length(), a * b);
}

struct PrimitiveSpec
{
    GLenum mode;
    int first;
    int count;
};
inline ::testing::AssertionResult hasPrimitives(const osg::Geometry& g, const std::vector<PrimitiveSpec>& want)
{
    if (g.getNumPrimitiveSets() != want.size())
        return ::testing::AssertionFailure() << g.getNumPrimitiveSets() << " primitive sets, want " << want.size();
    for (unsigned i = 0; i < want.size(); ++i) {
        const auto* d = dynamic_cast<const osg::DrawArrays*>(g.getPrimitiveSet(i));
        if (!d || d->getMode() != want[i].mode || d->getFirst() != want[i].first || d->getCount() != want[i].count)
            return ::testing::AssertionFailure() << "primitive set " << i << " differs";
    }
    return ::testing::AssertionSuccess();
}

// A standing figure in the rest frame (z up, left side toward +x, toes toward -y, index finger
// toward -y); right joints are the left ones with x negated.
inline avatar::RestJoints standingFigure()
{
    avatar::RestJoints j(avatar::kRestJointCount);
    for (int i = 0; i <= 6; ++i)
        j[static_cast<std::size_t>(i)] = osg::Vec3f(0.0f, 0.0f, 1.0f + 0.1f * static_cast<float>(i));
    j[7] = osg::Vec3f(0.0f, 0.0f, 1.8f);
    const osg::Vec3f leftArm[4] = {{0.02f, 0.0f, 1.45f}, {0.18f, 0.0f, 1.45f}, {0.46f, 0.0f, 1.45f}, {0.71f, 0.0f, 1.45f}};
    const osg::Vec3f leftLeg[5] = {{0.09f, 0.0f, 0.95f}, {0.09f, 0.0f, 0.5f}, {0.09f, 0.0f, 0.08f},
                                   {0.09f, -0.15f, 0.0f}, {0.09f, -0.2f, 0.0f}};
    auto mirror = [](const osg::Vec3f& v) { return osg::Vec3f(-v.x(), v.y(), v.z()); };
    for (int i = 0; i < 4; ++i) {
        j[static_cast<std::size_t>(8 + i)] = leftArm[i];
        j[static_cast<std::size_t>(12 + i)] = mirror(leftArm[i]);
    }
    for (int i = 0; i < 5; ++i) {
        j[static_cast<std::size_t>(16 + i)] = leftLeg[i];
        j[static_cast<std::size_t>(21 + i)] = mirror(leftLeg[i]);
    }
    const float fingerY[5] = {-0.04f, -0.025f, -0.005f, 0.015f, 0.03f};
    for (int f = 0; f < 5; ++f) {
        for (int k = 0; k < 4; ++k) {
            const float x = j[11].x() + (f == 0 ? 0.03f : 0.08f) + 0.03f * static_cast<float>(k);
            const osg::Vec3f p(x, fingerY[f], 1.45f);
            j[static_cast<std::size_t>(26 + 4 * f + k)] = p;
            j[static_cast<std::size_t>(46 + 4 * f + k)] = mirror(p);
        }
    }
    return j;
}
