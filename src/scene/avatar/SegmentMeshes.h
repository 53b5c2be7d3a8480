#pragma once
// Mesh builders of the avatar's 23 body segments and 30 finger phalanges.
//
// Each builder returns a new geometry (the caller's reference is the only one) in its segment's
// own frame, origin at the segment's first rest joint, sized from the rest joints and coloured
// from the colours of `MeshSource`. Body segments: a cap strip, a run of quads and a cap strip
// with per-vertex normals that are not of unit length (the node normalises them); the hands have
// five boxes with three primitive sets each. Phalanges: one triangle strip of 286 vertices (fewer
// on request), no normals. Builders index the joint table without checks: the dispatchers refuse a
// table that is not 66 joints.

#include "scene/avatar/AvatarTypes.h"

#include <osg/Geometry>
#include <osg/ref_ptr>

namespace avatar {

// Body segment s of the 23-segment order; an empty reference for s outside 0-22 or a joint table
// that is not 66 joints.
osg::ref_ptr<osg::Geometry> segmentMesh(const MeshSource& source, int s);
// Phalanx a (finger * 3 + joint) of a hand; an empty geometry (no arrays, no primitive set) for a
// outside 0-14 or a joint table that is not 66 joints.
// `ringPoints` below 40 makes a coarser tube: every (40 / ringPoints)-th point of the same rings,
// one strip of 7 ringPoints + 6 vertices; a count that is odd, below 4 or does not divide 40 gives
// the empty geometry.
osg::ref_ptr<osg::Geometry> phalanxMesh(const MeshSource& source, Side side, int a, int ringPoints = 40);

// Ring points of the phalanges the 3D view draws while they are small on screen. A phalanx is
// drawn in one flat colour (it has no normals), so only its outline shows: ten points draw an
// outline at most a tenth of the tube's radius inside the one of forty, at a quarter of the
// triangles, which stays under half a pixel while the tube is under about 5 pixels in radius.
inline constexpr int kFarPhalanxRingPoints = 10;

// The builders behind the dispatchers (segment indexes of the 23-segment order).
osg::ref_ptr<osg::Geometry> pelvisMesh(const MeshSource& source);             // 0, joint colour
osg::ref_ptr<osg::Geometry> trunkMesh(const MeshSource& source, int s);       // 1-5: L5, L3, T12, T8, neck
osg::ref_ptr<osg::Geometry> headMesh(const MeshSource& source);               // 6
osg::ref_ptr<osg::Geometry> shoulderMesh(const MeshSource& source, Side side);  // 11 left, 7 right
osg::ref_ptr<osg::Geometry> upperArmMesh(const MeshSource& source, Side side);  // 12, 8
osg::ref_ptr<osg::Geometry> foreArmMesh(const MeshSource& source, Side side);   // 13, 9
osg::ref_ptr<osg::Geometry> handMesh(const MeshSource& source, Side side);      // 14, 10
osg::ref_ptr<osg::Geometry> upperLegMesh(const MeshSource& source, Side side);  // 19, 15
osg::ref_ptr<osg::Geometry> lowerLegMesh(const MeshSource& source, Side side);  // 20, 16
osg::ref_ptr<osg::Geometry> footMesh(const MeshSource& source, Side side);      // 21, 17
osg::ref_ptr<osg::Geometry> toeMesh(const MeshSource& source, Side side);       // 22, 18, joint colour

}  // namespace avatar
