#pragma once
// Outward winding of the avatar meshes.
//
// The mesh builders lay their surfaces out as strips and quads whose corner order changes from
// part to part (and is mirrored on one side of the body), so a mesh as built cannot be drawn with
// back faces culled. `outwardTriangles` lists a mesh's triangles with one rule for all: seen from
// outside the surface, the corners of every triangle run counter-clockwise. The order is carried
// from triangle to triangle over their shared edges (corners compared by position, as the
// builders repeat a corner for every strip or quad that uses it), and each connected piece is
// then turned so that it encloses a positive volume.
//
// Triangles with two corners at one position or with no area cover no pixel and are left out (the
// ones without area still join their neighbours while the order is carried); a triangle repeated
// over the same three corners is kept once, at its first place (the one the depth test keeps when
// both are drawn). A piece that does not close (an edge with a single
// triangle, or one shared by more than two) has no inside: its triangles are listed both ways
// round, so it stays visible from both sides as before.

#include <osg/Geometry>

#include <array>
#include <cstddef>
#include <vector>

namespace avatar {

using Triangle = std::array<unsigned, 3>;  // indexes into the mesh's vertex array

// One id per position of a vertex array: vertices at equal positions (+0 and -0 alike) share an
// id, ids count from 0 in the order in which their positions first appear. A vertex with a
// coordinate that is not a finite number has an id of its own.
struct PositionIds
{
    std::vector<unsigned> id;  // per vertex
    unsigned count = 0;        // distinct ids
};
PositionIds positionIds(const osg::Vec3Array& vertices);

struct OutwardTriangles
{
    std::vector<Triangle> triangles;
    std::size_t openPieces = 0;  // pieces listed both ways round
};

// The triangles of every primitive set of `mesh` (strips, fans, quads, triangles), turned outward.
// A triangle with a corner that is not a finite point is left out. `ids` are the positionIds of
// the mesh's vertices when the caller has them.
OutwardTriangles outwardTriangles(const osg::Geometry& mesh);
OutwardTriangles outwardTriangles(const osg::Geometry& mesh, const PositionIds& ids);

// Replaces the primitive sets of `mesh` by one GL_TRIANGLES element list of its outward
// triangles; the vertex, normal and colour arrays stay as they are. A mesh without vertices is
// left unchanged.
void orientOutward(osg::Geometry& mesh);
void orientOutward(osg::Geometry& mesh, const PositionIds& ids);

}  // namespace avatar
