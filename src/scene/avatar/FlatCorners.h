#pragma once
// Flat-shaded meshes drawn from shared corners.
//
// The body meshes give every quad and cap its own copy of each corner, so that each face carries
// one normal and colour on all its corners. Drawn with flat shading, a triangle takes its normal
// and colour from its last corner alone; its other two corners may be any vertex at their
// position. The renderer transforms and lights every vertex an element list refers to, so
// referring to one vertex per position wherever the faces allow lightens every avatar's frame.

#include "scene/avatar/Winding.h"

#include <osg/Geometry>

namespace avatar {

// Rewrites the element list of `mesh` for flat shading when each triangle has one normal (and one
// colour, where the colours are per vertex) on its three corners: the same triangles in the same
// order, each turned (its corners rotated, so its winding stays) to end on a vertex that carries
// its normal and colour, its other two corners referring to the first vertex used at their
// position. The arrays stay as they are. Takes a mesh of one GL_TRIANGLES element list with
// per-vertex normals (as orientOutward leaves it) and no texture or attribute arrays; returns
// false and leaves any other mesh unchanged. A rewritten mesh must be drawn with GL_FLAT shading.
// `ids` are the positionIds of the mesh's vertices when the caller has them.
bool shareFlatCorners(osg::Geometry& mesh);
bool shareFlatCorners(osg::Geometry& mesh, const PositionIds& ids);

}  // namespace avatar
