/*
 * Turns compact rows into flat lists of face normals, with quad j of band k at index 16 * k + j.
 * Trunk, leg and head tables spread six magnitudes per band by a sign pattern, then overwrite
 * single z values. The other tables decode quad masks, mirror or scale stored normals, or take
 * cross products of computed points. Each accessor fills a function-local static on its first call
 * and returns a reference to that shared copy.
 */
#include "scene/avatar/AvatarTables.h"

#include <osg/Vec3d>

#include <algorithm>

namespace avatar::tables {

// Quads with j % 4 equal to 0 or 3 take A, B and Z1, the others C, D and Z2; z keeps its sign all
// round. In the first tube band, quad 4 is (-B, A, Z1) = (-6.44428, 1.72707, 1.61107). The default
// branch serves quad 15.
osg::Vec3f quadPattern(int j, const float m[6])
{
    const float A = m[0], B = m[1], C = m[2], D = m[3], Z1 = m[4], Z2 = m[5];
    switch (j) {
    case 0: return {-A, -B, Z1};
    case 1: return {-C, -D, Z2};
    case 2: return {-D, -C, Z2};
    case 3: return {-B, -A, Z1};
    case 4: return {-B, A, Z1};
    case 5: return {-D, C, Z2};
    case 6: return {-C, D, Z2};
    case 7: return {-A, B, Z1};
    case 8: return {A, B, Z1};
    case 9: return {C, D, Z2};
    case 10: return {D, C, Z2};
    case 11: return {B, A, Z1};
    case 12: return {B, -A, Z1};
    case 13: return {D, -C, Z2};
    case 14: return {C, -D, Z2};
    default: return {A, -B, Z1};
    }
}

namespace {

// Overwrites z alone, so it must run after the table is filled. Bit q selects entry 16 * band + q:
// band 3 with quads 2, 6, 10 and 14 changes entries 50, 54, 58 and 62.
template <std::size_t N>
void applyVariants(std::array<osg::Vec3f, 160>& table, const ZVariant (&variants)[N])
{
    for (const ZVariant& v : variants)
        for (int q = 0; q < 16; ++q)
            if (v.quads & (1u << q))
                table[static_cast<std::size_t>(16 * v.band + q)].z() = v.z;
}

std::array<osg::Vec3f, 160> patternTable(const float (&bands)[10][6])
{
    std::array<osg::Vec3f, 160> t;
    for (int k = 0; k < 10; ++k)
        for (int j = 0; j < 16; ++j)
            t[static_cast<std::size_t>(16 * k + j)] = quadPattern(j, bands[k]);
    return t;
}

// Reference foot of the normal table: the ring rule of the foot profile with a = b = 8.7,
// h = 14.122, wider rings and a longer heel, in double.
osg::Vec3d referenceFootPoint(int k, int j)
{
    constexpr double a = 8.7, b = 8.7, h = 14.122;
    const double s = k <= 17 ? 5.8 + 0.2 * k : (k == 18 ? 9.12 : (k == 19 ? 9.05 : 8.98));
    const double W = s * (a / 16.0);
    const double H = kFootLength[k] * h;
    const double T = 0.15 * h;
    // The sole stops deepening at ring 18: the factor at position 8 reaches (108 + 72) / 100 = 1.8
    // and stays there.
    const int m = std::min(k, 18);
    const double z = k == 20 ? b : (k / 20.0) * b;
    // Only positions 0-8 have formulas; j = 13 becomes position 3 with x negated.
    const bool mirrored = j > 8;
    const int p = mirrored ? 16 - j : j;
    osg::Vec3d point;
    switch (p) {
    case 0: {
        const double z0 = k == 15 ? 0.753 * b : (k == 16 ? 0.82 * b : z);
        // kFootToeEnd ends at ring 16, so the k <= 16 tests also keep the index inside it.
        return {0.0, k <= 16 ? 1.21 * kFootToeEnd[k] * H : H, z0};
    }
    case 1: point.set((30 + k) / 100.0 * W, k <= 16 ? 1.17 * kFootToeEnd[k] * H : H, z); break;
    case 2: point.set((60 + k) / 100.0 * W, k <= 16 ? 1.13 * kFootToeEnd[k] * H : H, z); break;
    case 3: point.set((62 + k) / 100.0 * W, 0.66 * H, z); break;
    case 4: point.set((65 + k) / 100.0 * W, 0.33 * H, z); break;
    case 5: point.set((67 + k) / 100.0 * W, 0.0, z); break;
    case 6: point.set(0.68 * W, -(8 + 4 * m) / 100.0 * T, z); break;
    case 7: point.set(0.47 * W, -(78 + 4 * m) / 100.0 * T, z); break;
    default: point.set(0.0, -(108 + 4 * m) / 100.0 * T, z); break;
    }
    if (mirrored)
        point.x() = -point.x();
    return point;
}

}  // namespace

const std::array<osg::Vec3f, 160>& trunkLegNormalTable()
{
    static const std::array<osg::Vec3f, 160> table = [] {
        std::array<osg::Vec3f, 160> t = patternTable(kTubeBands);
        applyVariants(t, kTubeVariants);
        return t;
    }();
    return table;
}

// Row order does not matter: the header's static_assert proves that exactly one row sets each
// quad, so no initial zero entry remains.
const std::array<osg::Vec3f, 160>& armNormalTable()
{
    static const std::array<osg::Vec3f, 160> table = [] {
        std::array<osg::Vec3f, 160> t{};
        for (const ArmRow& row : kArmRows) {
            for (int j = 0; j < 16; ++j) {
                if (!(row.quads & (1u << j)))
                    continue;
                // The row's larger value, q, goes to z on these quads and to y on the rest. Band
                // 0, quad 3 gives (0.675169, -1.54324, -0.413589).
                const bool pq = j <= 1 || (j >= 6 && j <= 9) || j >= 14;
                const float u = pq ? row.p : row.q;
                const float w = pq ? row.q : row.p;
                const float sy = j <= 7 ? -1.0f : 1.0f;
                const float sz = (j <= 3 || j >= 12) ? -1.0f : 1.0f;
                t[static_cast<std::size_t>(16 * row.band + j)] = osg::Vec3f(row.a, sy * u, sz * w);
            }
        }
        return t;
    }();
    return table;
}

const std::array<osg::Vec3f, 320>& footNormalTable()
{
    static const std::array<osg::Vec3f, 320> table = [] {
        std::array<osg::Vec3f, 320> t;
        for (int k = 0; k < 20; ++k) {
            for (int j = 0; j < 16; ++j) {
                // Quad (A, B, C, D) as the vertex list has it; the closing quad runs the other way.
                const int j1 = j < 15 ? j + 1 : 15;
                const int j0 = j < 15 ? j : 0;
                const osg::Vec3d A = referenceFootPoint(k, j0), B = referenceFootPoint(k, j1);
                const osg::Vec3d C = referenceFootPoint(k + 1, j1);
                // The cross product's length grows with the quad's size, and it is rounded to
                // float only when stored.
                osg::Vec3d n = (B - A) ^ (C - B);
                // Quad 15 is walked from point 0 to point 15, against the ring order, so its
                // product must be negated to face the same way as its neighbours.
                if (j == 15)
                    n = -n;
                t[static_cast<std::size_t>(16 * k + j)] = osg::Vec3f(n);
            }
        }
        return t;
    }();
    return table;
}

const std::array<osg::Vec3f, 160>& headNormalTable()
{
    static const std::array<osg::Vec3f, 160> table = [] {
        // The head's rows are a1, b1, z1, a2, b2, z2: the tube pattern's A, B, Z1, C, D, Z2.
        float bands[10][6];
        for (int k = 0; k < 10; ++k) {
            const float* r = kHeadBands[k];
            const float m[6] = {r[0], r[1], r[3], r[4], r[2], r[5]};
            std::copy(m, m + 6, bands[k]);
        }
        std::array<osg::Vec3f, 160> t = patternTable(bands);
        applyVariants(t, kHeadVariants);
        return t;
    }();
    return table;
}

const std::array<osg::Vec3f, 160>& pelvisNormalTable()
{
    static const std::array<osg::Vec3f, 160> table = [] {
        std::array<osg::Vec3f, 160> t;
        for (int k = 0; k < 10; ++k) {
            for (int j = 0; j < 16; ++j) {
                const float* B = nullptr;
                float sx = 1.0f, sy = 1.0f;
                // Every second group of four walks the base normals backwards, so quads 3 and 4
                // share base 3 and differ only in the sign of y. z is not mirrored.
                if (j <= 3) {
                    B = kPelvisBase[k][j];
                } else if (j <= 7) {
                    B = kPelvisBase[k][7 - j];
                    sy = -1.0f;
                } else if (j <= 11) {
                    B = kPelvisBase[k][j - 8];
                    sx = sy = -1.0f;
                } else {
                    B = kPelvisBase[k][15 - j];
                    sx = -1.0f;
                }
                t[static_cast<std::size_t>(16 * k + j)] = osg::Vec3f(sx * B[0], sy * B[1], B[2]);
            }
        }
        applyVariants(t, kPelvisVariants);
        return t;
    }();
    return table;
}

// The first call builds both sides, whichever is asked for; left comes first because right reads
// it.
const std::array<osg::Vec3f, 160>& shoulderNormalTable(Side side)
{
    static const std::array<osg::Vec3f, 160> left = [] {
        std::array<osg::Vec3f, 160> t;
        for (int j = 0; j < 16; ++j) {
            const osg::Vec3f band0(kShoulderBand0[j][0], kShoulderBand0[j][1], kShoulderBand0[j][2]);
            // b = 0 gives factor 1 and b = 3 gives 54 / 60 = 0.9.
            for (int b = 0; b < 9; ++b)  // bands 1-8: band 0 scaled by the radius factor of their first ring
                t[static_cast<std::size_t>(16 * b + j)] =
                    osg::Vec3f(osg::Vec3d(band0) * ((60 - 2 * b) / 60.0));
            t[static_cast<std::size_t>(144 + j)] =
                osg::Vec3f(kShoulderBand9[j][0], kShoulderBand9[j][1], kShoulderBand9[j][2]);
        }
        return t;
    }();
    static const std::array<osg::Vec3f, 160> right = [] {
        std::array<osg::Vec3f, 160> t;
        for (int b = 0; b < 10; ++b) {
            for (int k = 0; k < 16; ++k) {
                // The mirrored quad sits half a ring away: right quad 5 is left quad 13 with x
                // negated.
                const osg::Vec3f& n = left[static_cast<std::size_t>(16 * b + (k + 8) % 16)];
                t[static_cast<std::size_t>(16 * b + k)] = osg::Vec3f(-n.x(), n.y(), n.z());
            }
        }
        // Must follow the loop, which fills this entry from left quad 15.
        t[144 + 7] = osg::Vec3f(kRightShoulderBand9Quad7[0], kRightShoulderBand9Quad7[1], kRightShoulderBand9Quad7[2]);
        return t;
    }();
    return side == Side::Left ? left : right;
}

}  // namespace avatar::tables
