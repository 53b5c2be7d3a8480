#pragma once
// What a bone node draws of a mesh: its outward-wound triangles (orientOutward), drawn from shared
// corners where its faces are flat (shareFlatCorners).
//
// Both steps read only the mesh's arrays and primitive sets, which depend only on the rest joints
// (and, for a few meshes, the colours): every actor built from the same bone lengths, and every
// rebuild after a colour change, gives the same meshes again. The element list found for a mesh
// is therefore kept, and a mesh equal to one seen before (every array compared, not a digest)
// takes a copy of that list instead of working it out again. Any thread; the kept lists are
// guarded by one lock.

#include <osg/Geometry>

#include <cstddef>

namespace avatar {

// Replaces the primitive sets of `mesh` by the element list a node draws; the arrays stay. Returns
// true when the list shares flat corners (the mesh must then be drawn with flat shading). A mesh
// without vertices is left as it is.
bool prepareForDrawing(osg::Geometry& mesh);

// The element lists kept, and the bytes their keys take (for tests and measurements).
struct DrawnListStore
{
    std::size_t lists = 0;
    std::size_t keyBytes = 0;
};
DrawnListStore drawnListStore();
// Forgets every kept list.
void clearDrawnLists();

}  // namespace avatar
