#pragma once
// Entries of a take frame's members (flat float lists): entry n of a member of quaternions
// (w, x, y, z) or of vectors (x, y, z). A member too short for the entry gives the fallback.

#include "solver/SegmentRecords.h"

#include <cstddef>
#include <vector>

inline QuatWXYZ memberQuat(const std::vector<float>& m, int entry, const QuatWXYZ& fallback = kIdentityQuat)
{
    const std::size_t at = std::size_t(entry) * 4;
    return at + 3 < m.size() ? QuatWXYZ{m[at], m[at + 1], m[at + 2], m[at + 3]} : fallback;
}

inline Vec3F memberVec3(const std::vector<float>& m, int entry)
{
    const std::size_t at = std::size_t(entry) * 3;
    return at + 2 < m.size() ? Vec3F{m[at], m[at + 1], m[at + 2]} : kZeroVec3;
}
