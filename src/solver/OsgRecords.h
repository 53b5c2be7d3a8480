#pragma once
// The solver's records (QuatWXYZ w, x, y, z; Vec3F) to and from OSG's quaternion and vector types.
// OSG keeps doubles, so a float record passes through and back unchanged.

#include "solver/SegmentRecords.h"

#include <osg/Quat>
#include <osg/Vec3f>

inline osg::Quat toOsg(const QuatWXYZ& q) { return osg::Quat(q[1], q[2], q[3], q[0]); }
inline osg::Vec3f toOsg(const Vec3F& v) { return osg::Vec3f(v[0], v[1], v[2]); }
inline QuatWXYZ toWxyz(const osg::Quat& q)
{
    return {static_cast<float>(q.w()), static_cast<float>(q.x()), static_cast<float>(q.y()),
            static_cast<float>(q.z())};
}
inline Vec3F toVec3F(const osg::Vec3f& v) { return {v.x(), v.y(), v.z()}; }
