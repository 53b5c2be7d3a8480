#pragma once
// The export of a scene: several actors (each the export pass over one take) written into one
// file on one time line (SceneTimeline), each actor under its own name: glTF/GLB (a skinned avatar
// per actor), FBX (a rig per actor, its joints named "<actor>:<joint>" under a node of the actor's
// name) and C3D (each actor's points labelled "<actor>:<joint>", invalid outside the time it was
// recorded). BVH holds one skeleton and is refused. The first step is the rest pose of every
// actor, as in every export; then at every step each actor is posed at the take time its placement
// gives, holding its first pose before its start and its last after its end.
//
// Runs in the calling thread (the sources are sampled read-only, as an export thread does); the
// file appears only when complete. Messages in English.

#include "export/ExportOptions.h"
#include "export/ExportSource.h"
#include "export/SceneTimeline.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SceneExportActor
{
    std::string name;               // the actor's name in the file
    ExportSource* source = nullptr; // its take's export pass (not owned)
    ScenePlacement placement;       // where its take lies on the scene's time
    double durationS = 0.0;         // its take's duration
};

struct SceneExportRequest
{
    int exportType = 9;             // the driver's export types; 0 and 1 (BVH) are refused
    std::string path;
    double beginS = 0.0, endS = 0.0;   // scene time
    double rate = 100.0;
    ExportOptions options;
    std::string sceneName;          // the glTF animation's name
    int64_t originUtcMs = -1;       // the wall-clock instant of scene time 0; negative: unknown
    double timecodeRate = 100.0;
};

/// Whether a scene can be written in that export type (not BVH: one skeleton by nature).
bool sceneExportSupports(int exportType);

/// Writes the scene; false with `error` (nothing is left on disk then). `progress` (may be empty)
/// gets 0..100; a set `cancel` stops the export (an error "cancelled").
bool exportScene(const std::vector<SceneExportActor>& actors, const SceneExportRequest& request,
                 const std::function<void(int)>& progress, const std::atomic<bool>* cancel, std::string& error);
