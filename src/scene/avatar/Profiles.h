#pragma once
// The four shared mesh profiles of the body segments: leg/trunk tube, arm tube, foot and toe. Each
// is a vertex routine (appends the vertices computed from the dimensions passed) and a normal
// routine (appends the profile's constant quad normals, one per quad, in vertex order). Both only
// append; they check nothing, so degenerate dimensions give a degenerate mesh of the usual size.

#include <osg/Array>
#include <osg/Vec3f>

#include <array>
#include <vector>

namespace avatar {

using RingRadii = std::array<float, 11>;

// Tube along z: ring k at height h_k * a (h = 0.03, 0.1 .. 0.9, ring 10 at a) with radius r_k;
// cap strip (25), 160 quads (640), cap strip (25) = 690 vertices. A negative length and negative
// radii mirror the tube through the origin.
void fillTrunkLegVertices(osg::Vec3Array& vertices, float a, const RingRadii& r);
// 160 normals, inward for positive dimensions (outward for the mirrored tube).
void fillTrunkLegNormals(std::vector<osg::Vec3f>& normals);

// Tube along x: ring k at x = L * k / 10 (ring 0 at +0, ring 10 at L); 690 vertices as above.
void fillArmVertices(osg::Vec3Array& vertices, float L, const RingRadii& r);
// 160 normals, inward for positive dimensions.
void fillArmNormals(std::vector<osg::Vec3f>& normals);

// Foot from the ankle (z = 0) down to the sole (z = b): 21 rings of 16 points, top cap (25),
// 320 quads (1280), sole cap (25) around `soleCentre` = 1330 vertices. `a` is the half length
// (width unit a / 16), only the second component of `footVector` is read.
void fillFootVertices(osg::Vec3Array& vertices, float a, float b, const osg::Vec3f& footVector,
                      const osg::Vec3f& soleCentre);
// 320 normals, outward for negative dimensions.
void fillFootNormals(std::vector<osg::Vec3f>& normals);

// Toe slab: half-ellipse outline of reach l along y and half-width 0.8 w along x, thickness
// 0.1 * ankleHeight; bottom cap (33), 21 quads (84), top cap (33) = 150 vertices.
void fillToeVertices(osg::Vec3Array& vertices, float l, float w, float ankleHeight);
// 21 normals (20 side quads, then the back quad, which faces into the slab).
void fillToeNormals(std::vector<osg::Vec3f>& normals);

}  // namespace avatar
