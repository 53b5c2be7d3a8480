/*
 * Places takes on a common clock in two passes. The first finds the earliest instant among the
 * timed takes' own zero points; the second turns each take's distance from it, plus any manual
 * move, into whole 10 ms frames. The offsets are then shifted so that the smallest becomes 0, and
 * the span, overlap and origin follow from them.
 */
#include "export/SceneTimeline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Whole frames (10 ms) of a time in seconds, rounded to the nearest.
int64_t placementFrames(double seconds) { return int64_t(std::llround(seconds / kScenePlacementStepS)); }

}  // namespace

SceneTimeline placeSceneTakes(const std::vector<SceneTakeTimes>& takes)
{
    SceneTimeline line;
    // Returning here also protects the min_element below, which needs at least one offset.
    if (takes.empty())
        return line;
    // Each timed take's time 0 as an instant: its first frame's instant less the first frame's time.
    int64_t earliest = std::numeric_limits<int64_t>::max();
    int64_t firstStart = std::numeric_limits<int64_t>::max(), lastStart = std::numeric_limits<int64_t>::min();
    for (const SceneTakeTimes& t : takes) {
        if (!t.hasStart)
            continue;
        // A first frame at instant 1000 with take time 0.5 s gives origin 500. Against another
        // take's origin of 1234 the distance is 734 ms, which rounds to 73 frames or 0.73 s.
        const int64_t origin = t.firstFrameUtcMs - int64_t(std::llround(t.firstFrameS * 1000.0));
        earliest = std::min(earliest, origin);
        firstStart = std::min(firstStart, t.firstFrameUtcMs);
        lastStart = std::max(lastStart, t.firstFrameUtcMs);
    }
    const bool anyTimed = earliest != std::numeric_limits<int64_t>::max();
    std::vector<int64_t> offsets;   // frames from the earliest timed origin
    for (const SceneTakeTimes& t : takes) {
        ScenePlacement p;
        int64_t offset = 0;
        if (t.hasStart) {
            const int64_t origin = t.firstFrameUtcMs - int64_t(std::llround(t.firstFrameS * 1000.0));
            offset = placementFrames(double(origin - earliest) / 1000.0);
        } else {
            p.placedAtStart = true;
            line.warnings.push_back(t.name + ": no start time (recorded before takes kept one): placed at the "
                                             "scene's start");
        }
        offset += placementFrames(t.moveS);
        offsets.push_back(offset);
        line.takes.push_back(p);
    }
    // The scene begins with the earliest take (a take moved by hand may come before the others).
    const int64_t first = *std::min_element(offsets.begin(), offsets.end());
    line.beginS = 0.0;
    line.endS = 0.0;
    line.overlapBeginS = 0.0;
    line.overlapEndS = std::numeric_limits<double>::max();
    for (size_t i = 0; i < takes.size(); ++i) {
        ScenePlacement& p = line.takes[i];
        p.offsetS = double(offsets[i] - first) * kScenePlacementStepS;
        p.startS = p.offsetS;
        p.endS = p.offsetS + std::max(0.0, takes[i].durationS);
        line.endS = std::max(line.endS, p.endS);
        line.overlapBeginS = std::max(line.overlapBeginS, p.startS);
        line.overlapEndS = std::min(line.overlapEndS, p.endS);
    }
    // Strictly greater, so takes that merely touch have no overlap.
    line.hasOverlap = line.overlapEndS > line.overlapBeginS;
    if (!line.hasOverlap)
        line.overlapBeginS = line.overlapEndS = 0.0;
    if (anyTimed) {
        line.hasOrigin = true;
        // The origin moves with the shift: if first is -100 frames, scene time 0 lies 1000 ms
        // before the earliest origin.
        line.originUtcMs = earliest + int64_t(std::llround(double(first) * kScenePlacementStepS * 1000.0));
        line.startSpreadMs = lastStart - firstStart;
    }
    return line;
}

double sceneTakeTime(const ScenePlacement& placement, double durationS, double sceneTimeS)
{
    // The inner max keeps the clamp's bounds in order for a negative duration.
    return std::clamp(sceneTimeS - placement.offsetS, 0.0, std::max(0.0, durationS));
}
