#pragma once
// glTF 2.0 writer: the exported skeleton as a node hierarchy (the 53 bones, named by the chosen
// naming) with a skin, the avatar's meshes skinned rigidly to it (SkinnedAvatar), and one
// animation holding the root's translation and every bone's rotation at each exported step
// (linear). A scene of several actors holds one such skeleton, skin and avatar per actor, each
// under a node named after its actor, all keyed in the one animation. Metres, y up, right-handed, the figure facing +z. Written as a binary .glb or as a
// .gltf with its .bin beside it.
//
// Driven by the export driver: begin once the rest skeleton is known, one addFrame per step, write
// at the end (in the export thread). Everything is kept in memory until write, in the one buffer
// the file holds; tinygltf serialises the document, the buffer is written as it is. The files
// appear under their names only when complete (written beside them and renamed).

#include "core/tables/SkeletonNamings.h"
#include "export/ExportSkeleton.h"

#include <memory>
#include <string>
#include <vector>

namespace tinygltf {
class Model;
struct Animation;
}
class QFileInfo;

class GltfWriter
{
public:
    /// Starts a new animation named `animationName` over the rest skeleton, of exactly
    /// `frameCount` steps: the file's buffer is laid out now (the avatar's mesh built and stored),
    /// the steps are stored into it as they come.
    void begin(const JointPositionTable& rest, SkeletonNaming naming, const std::string& animationName,
               int frameCount);
    /// One actor of a scene: its rest skeleton, its name (its node's) and the scene times (from
    /// the export's start) between which it was recorded, before and after which it holds a pose.
    struct SceneActor
    {
        JointPositionTable rest;
        std::string name;
        double recordedFromS = 0.0, recordedToS = 0.0;
    };
    /// Starts a scene of several actors, each under a node of its name: as begin, for each actor.
    void beginScene(const std::vector<SceneActor>& actors, SkeletonNaming naming, const std::string& animationName,
                    int frameCount);
    /// One step (of the first actor); steps beyond the announced count are dropped (and make write
    /// fail).
    void addFrame(const ExportPose& pose) { addFrame(0, pose); }
    /// One step of actor `actor` of a scene; every actor gets the same steps.
    void addFrame(size_t actor, const ExportPose& pose);
    /// Writes fileName (binary: .glb; else .gltf and "<base name>.bin" beside it); false with
    /// errorText when nothing could be written (no file is left then), also when the steps added
    /// are not the announced count.
    bool write(const std::string& fileName, bool binary);
    /// Forgets the buffer and the steps.
    void clear();
    /// The wall-clock instant (ms since 1970 UTC) of the exported take's first frame, written into
    /// the animation's extras as "takeStartUtc" (ISO 8601) and "takeStartTimecode" at `rate`
    /// frames a second, with the take time the export begins at ("rangeStartSeconds"). Negative
    /// `utcMs`: the take has no start time, nothing is written.
    void setTakeStart(int64_t utcMs, double rate, double rangeStartS);

    /// Name of the buffer file beside a .gltf named `gltfBaseName` + ".gltf": the same base name when
    /// it is made of letters, digits and "-._~" only (a URI that needs no escaping); otherwise those
    /// other characters become "_" and a hash of the whole base name follows ("walk 2" gives
    /// "walk_2-<8 hex digits>.bin"), so that every reader finds the file by its plain name and two
    /// exports into one folder never share a buffer file.
    static QString bufferFileName(const QString& gltfBaseName);

    /// Steps stored (of the actor that got the fewest).
    int frameCount() const;
    const std::string& errorText() const { return m_error; }

private:
    // Byte offsets of one actor's parts of the buffer.
    struct Layout
    {
        size_t vertices = 0;
        size_t positions = 0, normals = 0, colours = 0, joints = 0, weights = 0;
        size_t inverseBind = 0, root = 0, rotations = 0, end = 0;
    };
    struct Actor
    {
        SceneActor scene;
        Layout layout;
        std::vector<double> positionMin, positionMax;
        int frames = 0;   // steps stored
        std::vector<float> stage;   // the rotation keys of the latest steps, step by step
        int staged = 0;             // steps in the stage
        int stagedFrom = 0;         // the step the stage begins with
    };
    static constexpr int kStagedFrames = 64;
    void flushStage(Actor& actor);
    bool writeFiles(tinygltf::Model& model, const QFileInfo& target, bool binary);
    void addActorNodes(tinygltf::Model& model, const Actor& actor, std::vector<int>& sceneNodes);
    void addActorChannels(tinygltf::Model& model, const Actor& actor, int input, int bones,
                          tinygltf::Animation& animation);
    float* floatsAt(size_t offset) { return reinterpret_cast<float*>(m_data.get() + offset); }

    SkeletonNaming m_naming = SkeletonNaming::Own;
    std::string m_name;
    bool m_scene = false;                // several actors, each under a node of its own
    int64_t m_startUtcMs = -1;
    double m_startRate = 0.0;
    double m_rangeStartS = 0.0;
    std::unique_ptr<unsigned char[]> m_data;   // the file's one buffer (m_end bytes)
    std::vector<Actor> m_actors;
    size_t m_times = 0;                  // offset of the step times, shared by every actor
    size_t m_end = 0;
    int m_capacity = 0;                  // steps announced
    std::string m_error;
};
