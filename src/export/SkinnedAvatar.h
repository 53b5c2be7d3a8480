#pragma once
// The avatar's meshes as one rigidly skinned surface for the glTF export: every body segment and
// phalanx mesh of the 3D view (with its joint sphere), placed at its bone's rest joint, turned into
// a y-up frame facing +z (toYUp), cut into flat-shaded outward triangles (three vertices each, a
// unit face normal) and bound whole to its bone. Colours are the 3D view's default bone and joint
// colours. Built on any thread without a graphics context.

#include "solver/BoneLengths.h"

#include <cstdint>
#include <vector>

struct SkinnedAvatar
{
    std::vector<float> positions;   // x, y, z per vertex (metres, y up), rest pose
    std::vector<float> normals;     // unit face normal per vertex
    std::vector<float> colours;     // r, g, b per vertex, 0..1
    std::vector<uint8_t> joints;    // bone (0..52, export order) of each vertex
    size_t vertexCount() const { return joints.size(); }
};

/// The skinned avatar of the 66 rest joints (metres, z up); empty for a table that is not 66
/// joints.
SkinnedAvatar buildSkinnedAvatar(const JointPositionTable& rest);
