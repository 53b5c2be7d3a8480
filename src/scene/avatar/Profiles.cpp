/*
 * Turns a few body dimensions into the vertices and side normals of four closed shapes: two tubes,
 * a foot and a toe slab. Each vertex routine computes its rings or outlines first, then appends
 * first cap, side quads and last cap, so the dimensions move the points but never change their
 * number or order. The normal routines copy constant tables holding one entry per side quad in
 * that same order. Repeating each entry for its four corners, choosing the sign and adding the cap
 * normals is left to the caller.
 */
#include "scene/avatar/Profiles.h"

#include "scene/avatar/AvatarTables.h"
#include "scene/avatar/MeshAssembly.h"

#include <algorithm>

namespace avatar {

using detail::Ring16;
using detail::ringCoordinate;
using detail::scaled;
namespace t = tables;

// Ring 10 takes `a` itself, not a table product, so the last ring and its cap centre share exactly
// one height. The signs of `a` and `r` pass straight through, which is how a caller mirrors the
// tube.
void fillTrunkLegVertices(osg::Vec3Array& vertices, float a, const RingRadii& r)
{
    std::array<Ring16, 11> rings;
    for (int k = 0; k < 11; ++k) {
        const float z = k == 10 ? a : scaled(a, t::kTubeHeights[k]);
        for (int j = 0; j < 16; ++j)
            rings[k][j] = osg::Vec3f(ringCoordinate(r[k], t::kRingDirections[j][0]),
                                     ringCoordinate(r[k], t::kRingDirections[j][1]), z);
    }
    // Room for 25 + 10 bands x 64 + 25 = 690 vertices on top of those already in the array.
    vertices.reserve(vertices.size() + 690);
    detail::appendCap16(vertices, rings[0], osg::Vec3f(0.0f, 0.0f, rings[0][0].z()));
    detail::appendBands16(vertices, rings.data(), 11);
    detail::appendCap16(vertices, rings[10], osg::Vec3f(0.0f, 0.0f, a));
}

void fillTrunkLegNormals(std::vector<osg::Vec3f>& normals)
{
    const auto& table = t::trunkLegNormalTable();
    normals.insert(normals.end(), table.begin(), table.end());
}

void fillArmVertices(osg::Vec3Array& vertices, float L, const RingRadii& r)
{
    std::array<Ring16, 11> rings;
    for (int k = 0; k < 11; ++k) {
        // Ring 0 is set to +0 outright, since a negative L times zero would give -0; ring 10 takes
        // L without a product.
        const float x = k == 0 ? 0.0f : (k == 10 ? L : scaled(L, t::kTenths[k]));
        for (int m = 0; m < 16; ++m)
            rings[k][m] = osg::Vec3f(x, ringCoordinate(r[k], t::kRingDirections[m][0]),
                                     ringCoordinate(r[k], t::kRingDirections[m][1]));
    }
    vertices.reserve(vertices.size() + 690);
    detail::appendCap16(vertices, rings[0], osg::Vec3f(0.0f, 0.0f, 0.0f));
    detail::appendBands16(vertices, rings.data(), 11);
    detail::appendCap16(vertices, rings[10], osg::Vec3f(L, 0.0f, 0.0f));
}

void fillArmNormals(std::vector<osg::Vec3f>& normals)
{
    const auto& table = t::armNormalTable();
    normals.insert(normals.end(), table.begin(), table.end());
}

void fillFootVertices(osg::Vec3Array& vertices, float a, float b, const osg::Vec3f& footVector,
                      const osg::Vec3f& soleCentre)
{
    const float h = footVector.y();
    // With a = -0.08, u is -0.005, so W is -0.02 on the first ring and -0.0355 on the last.
    const float u = a / 16.0f;
    const float T = scaled(h, 0.12);
    std::array<Ring16, 21> rings;
    for (int k = 0; k < 21; ++k) {
        // The first and last width factors are single-precision values.
        const float W = k == 0 ? 4.0f * u : (k == 20 ? 7.1f * u : scaled(u, t::kFootWidth[k]));
        const float H = k >= 18 ? h : scaled(h, t::kFootLength[k]);
        // The side away from the toe stops growing at ring 18: point 8 lies at y = -1.08 T on ring
        // 0 and at -(108 + 72) / 100 T = -1.8 T from ring 18 on.
        const int m = std::min(k, 18);
        const float z = k == 0 ? 0.0f : (k == 20 ? b : scaled(b, k / 20.0));
        // Only point 0 uses z0: on rings 15 and 16 it sits at 0.753 b and 0.82 b, while the rest
        // of the ring sits at 0.75 b and 0.8 b.
        float z0 = z;
        if (k == 15)
            z0 = scaled(b, 0.753);
        else if (k == 16)
            z0 = scaled(b, 0.82);
        const bool toeEnd = k <= 16;
        // The index stops at 16 because q is ignored from ring 17 on, where points 0, 1 and 2 all
        // take y = H.
        const double q = t::kFootToeEnd[std::min(k, 16)];
        auto toe = [&](float factor) {
            return toeEnd ? static_cast<float>(static_cast<double>(factor) * q * static_cast<double>(H)) : H;
        };
        Ring16& ring = rings[k];
        ring[0] = osg::Vec3f(0.0f, toe(1.21f), z0);
        ring[1] = osg::Vec3f(scaled(W, (30 + k) / 100.0), toe(1.17f), z);
        ring[2] = osg::Vec3f(scaled(W, (60 + k) / 100.0), toe(1.13f), z);
        ring[3] = osg::Vec3f(scaled(W, (62 + k) / 100.0), scaled(H, 0.66), z);
        ring[4] = osg::Vec3f(scaled(W, (65 + k) / 100.0), scaled(H, 0.33), z);
        ring[5] = osg::Vec3f(scaled(W, (67 + k) / 100.0), 0.0f, z);
        ring[6] = osg::Vec3f(scaled(W, 0.68), -scaled(T, (8 + 4 * m) / 100.0), z);
        ring[7] = osg::Vec3f(scaled(W, 0.47), -scaled(T, (78 + 4 * m) / 100.0), z);
        ring[8] = osg::Vec3f(0.0f, -scaled(T, (108 + 4 * m) / 100.0), z);
        // Points 15 down to 9 mirror points 1 to 7 across x = 0, so those must be set first;
        // points 0 and 8 lie on that plane and have no twin.
        for (int j = 1; j <= 7; ++j)
            ring[16 - j] = osg::Vec3f(-ring[j].x(), ring[j].y(), ring[j].z());
    }
    vertices.reserve(vertices.size() + 1330);
    detail::appendCap16(vertices, rings[0], osg::Vec3f(0.0f, 0.0f, 0.0f));
    detail::appendBands16(vertices, rings.data(), 21);
    detail::appendCap16(vertices, rings[20], soleCentre);
}

// 20 bands of 16 quads need 320 entries, which become 1280 vertex normals once each is repeated
// four times.
void fillFootNormals(std::vector<osg::Vec3f>& normals)
{
    const auto& table = t::footNormalTable();
    normals.insert(normals.end(), table.begin(), table.end());
}

void fillToeVertices(osg::Vec3Array& vertices, float l, float w, float ankleHeight)
{
    const float a = scaled(w, 0.8);
    const float h = scaled(ankleHeight, 0.1);
    std::array<osg::Vec3f, 21> bottom, top;
    for (std::size_t k = 0; k < 21; ++k) {
        const float x = ringCoordinate(a, t::kToeOutline[k][0]);
        const float y = ringCoordinate(l, t::kToeOutline[k][1]);
        bottom[k] = osg::Vec3f(x, y, 0.0f);
        top[k] = osg::Vec3f(x, y, h);
    }
    // Appends 1 + 10 x 3 + 2 = 33 vertices. Drawn as a strip they give 31 triangles: 21 wedges
    // around the centre, the last closing P20 to P0, and 10 that repeat the wedge before them.
    auto cap = [&vertices](const std::array<osg::Vec3f, 21>& p, const osg::Vec3f& centre) {
        vertices.push_back(p[0]);
        for (std::size_t m = 0; m < 10; ++m) {
            vertices.push_back(centre);
            vertices.push_back(p[2 * m + 1]);
            vertices.push_back(p[2 * m + 2]);
        }
        vertices.push_back(centre);
        vertices.push_back(p[0]);
    };
    vertices.reserve(vertices.size() + 150);
    cap(bottom, osg::Vec3f(0.0f, 0.0f, 0.0f));
    for (std::size_t k = 0; k < 20; ++k)
        detail::appendQuad(vertices, bottom[k], bottom[k + 1], top[k + 1], top[k]);
    detail::appendQuad(vertices, bottom[0], bottom[20], top[20], top[0]);  // the back edge, P0 to P20
    cap(top, osg::Vec3f(0.0f, 0.0f, h));
}

// The table gives x and y only: bottom and top outlines share their x and y, so the walls are
// vertical and z is 0.
void fillToeNormals(std::vector<osg::Vec3f>& normals)
{
    for (const auto& n : t::kToeNormals)
        normals.emplace_back(n[0], n[1], 0.0f);
}

}  // namespace avatar
