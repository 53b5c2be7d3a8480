#pragma once
// glTF 2.0 writer: the exported skeleton as a node hierarchy (the 53 bones, named by the chosen
// naming) with a skin, the avatar's meshes skinned rigidly to it (SkinnedAvatar), and one
// animation holding the root's translation and every bone's rotation at each exported step
// (linear). Metres, y up, right-handed, the figure facing +z. Written as a binary .glb or as a
// .gltf with its .bin beside it.
//
// Driven by the export driver: begin once the rest skeleton is known, one addFrame per step, write
// at the end (in the export thread). Everything is kept in memory until write; the files appear
// under their names only when complete (written into a temporary folder beside them and moved).

#include "core/tables/SkeletonNamings.h"
#include "export/ExportSkeleton.h"

#include <string>
#include <vector>

class GltfWriter
{
public:
    /// Starts a new animation named `animationName` over the rest skeleton; `frameCount` is a
    /// hint for the memory to reserve.
    void begin(const JointPositionTable& rest, SkeletonNaming naming, const std::string& animationName,
               int frameCount);
    void addFrame(const ExportPose& pose);
    /// Writes fileName (binary: .glb; else .gltf and "<base name>.bin" beside it); false with
    /// errorText when nothing could be written (no file is left then).
    bool write(const std::string& fileName, bool binary);
    /// Forgets the frames.
    void clear();

    int frameCount() const { return static_cast<int>(m_times.size()); }
    const std::string& errorText() const { return m_error; }

private:
    JointPositionTable m_rest;
    SkeletonNaming m_naming = SkeletonNaming::Own;
    std::string m_name;
    std::vector<float> m_times;
    std::vector<float> m_root;        // x, y, z per step (y up)
    std::vector<std::vector<float>> m_rotations;   // per bone: x, y, z, w per step (y up)
    std::string m_error;
};
