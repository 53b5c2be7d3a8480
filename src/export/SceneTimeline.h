#pragma once
// The time line of a scene export: several takes (one actor each, from one machine or several)
// placed on one time by the wall-clock instant of each take's first frame, to the frame (10 ms).
// Scene time 0 is the earliest take's start; the scene spans from the first start to the last end,
// or only the time every take was recorded (the overlap). Before its start and after its end an
// actor holds its first and last pose. Takes without a start time (recorded before takes kept
// one) are placed at the scene's start; a move by hand is added to a take's placement.
// Pure functions, any thread.

#include <cstdint>
#include <string>
#include <vector>

/// One take as the time line needs it.
struct SceneTakeTimes
{
    std::string name;            // for the messages
    bool hasStart = false;       // the take stores its first frame's instant
    int64_t firstFrameUtcMs = 0; // that instant, ms since 1970 UTC
    double firstFrameS = 0.0;    // take time of the first frame
    double durationS = 0.0;      // take time of the last frame (the single export's end)
    double moveS = 0.0;          // moved by hand (--offset), seconds
};

/// Where one take lies on the scene's time (seconds, scene time 0 = the scene's start).
struct ScenePlacement
{
    double offsetS = 0.0;        // scene time of the take's time 0 (a whole number of frames)
    double startS = 0.0;         // scene time of take time 0 (= offsetS)
    double endS = 0.0;           // scene time of the take's end
    bool placedAtStart = false;  // no start time: placed at the scene's start
};

struct SceneTimeline
{
    std::vector<ScenePlacement> takes;   // in the order given
    double beginS = 0.0, endS = 0.0;     // first start to last end (beginS is 0)
    bool hasOverlap = false;             // some time every take was recorded
    double overlapBeginS = 0.0, overlapEndS = 0.0;
    bool hasOrigin = false;              // the scene's start as a wall-clock instant is known
    int64_t originUtcMs = 0;             // the instant of scene time 0
    int64_t startSpreadMs = 0;           // latest minus earliest first-frame instant of the timed takes
    std::vector<std::string> warnings;   // in English, one line each
};

/// The time step the takes are placed to: one frame of the takes' rate (10 ms).
constexpr double kScenePlacementStepS = 0.01;

/// Places the takes; an empty list gives an empty time line.
SceneTimeline placeSceneTakes(const std::vector<SceneTakeTimes>& takes);

/// The take time at scene time t for a take placed so: t less its offset, kept within the take
/// (0 to its duration), so the actor holds its first pose before its start and its last after its end.
double sceneTakeTime(const ScenePlacement& placement, double durationS, double sceneTimeS);
