#pragma once
// The count of changes to what the 3D view shows. Whatever changes the scene -- a published pose,
// an avatar rebuilt or recoloured, a node shown or hidden, an actor added or removed, a floor or
// background colour -- counts it up with touch(); the view's repaint tick draws a frame only when
// the count moved since its last frame (or a camera moved, or input arrived).
//
// Threads: any (one atomic counter).

#include <cstdint>

namespace SceneRevision {
/// Counts one change of the scene.
void touch();
/// The count so far.
std::uint64_t current();
}  // namespace SceneRevision
