#pragma once
// Shared steps of the avatar mesh builders: number rounding, ring caps and bands, and the
// cap-quads-cap geometry layout.

#include <osg/Geometry>
#include <osg/Vec3f>
#include <osg/Vec4f>
#include <osg/ref_ptr>

#include <array>
#include <vector>

namespace avatar::detail {

// A float scaled by a decimal factor: widened to double, multiplied, rounded once to float.
inline float scaled(float value, double factor)
{
    return static_cast<float>(static_cast<double>(value) * factor);
}

// A ring coordinate: factor 0 gives +0, factors 1 and -1 the value itself or negated, any other
// factor the rounded double product.
inline float ringCoordinate(float value, double factor)
{
    if (factor == 0.0)
        return 0.0f;
    if (factor == 1.0)
        return value;
    if (factor == -1.0)
        return -value;
    return scaled(value, factor);
}

// A colour on the 0-255 scale as the scene takes it.
inline osg::Vec4f sceneColor(const osg::Vec4f& c, float alpha)
{
    return osg::Vec4f(c.r() / 255.0f, c.g() / 255.0f, c.b() / 255.0f, alpha);
}

using Ring16 = std::array<osg::Vec3f, 16>;

// The four corners of a quad, in the order given.
inline void appendQuad(osg::Vec3Array& out, const osg::Vec3f& a, const osg::Vec3f& b, const osg::Vec3f& c,
                       const osg::Vec3f& d)
{
    out.push_back(a);
    out.push_back(b);
    out.push_back(c);
    out.push_back(d);
}

// Cap strip of a 16-point ring: P0, C, P1, P2, C, P3, ..., C, P15, P0 (25 vertices).
void appendCap16(osg::Vec3Array& out, const Ring16& ring, const osg::Vec3f& centre);
// Quads between consecutive rings, band by band: quads 0-14 (P_j, P_j+1, Q_j+1, Q_j) and the
// closing quad 15 (P_0, P_15, Q_15, Q_0), 64 vertices per band.
void appendBands16(osg::Vec3Array& out, const Ring16* rings, int ringCount);

// Normals of a cap-quads-cap mesh: `cap` copies of the first cap normal, each quad normal four
// times (multiplied by `sign`), `cap` copies of the last cap normal.
template <typename Table>
osg::ref_ptr<osg::Vec3Array> layoutNormals(int cap, const osg::Vec3f& first, const Table& quads, float sign,
                                           const osg::Vec3f& last)
{
    osg::ref_ptr<osg::Vec3Array> n = new osg::Vec3Array;
    n->reserve(static_cast<std::size_t>(2 * cap) + 4 * quads.size());
    n->insert(n->end(), static_cast<std::size_t>(cap), first);
    for (const osg::Vec3f& q : quads)
        n->insert(n->end(), 4, q * sign);
    n->insert(n->end(), static_cast<std::size_t>(cap), last);
    return n;
}

// The geometry of a cap-quads-cap mesh: vertex array, colours (one overall colour, or one per
// vertex), per-vertex normals and the three primitive sets strip (0, cap), quads (cap, n - 2 cap),
// strip (n - cap, cap).
osg::ref_ptr<osg::Geometry> capQuadsCapGeometry(osg::Vec3Array* vertices, osg::Vec4Array* colours,
                                                osg::Vec3Array* normals, int cap);

}  // namespace avatar::detail
