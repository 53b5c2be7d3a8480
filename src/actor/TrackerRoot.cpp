// Capture mode 2 (reference external tracker): the tracker bound to the actor's suit gives the
// solver its tracker position before the body solve, and afterwards the root of the solved pose
// is moved to the tracker (or kept at the origin with the hips locked).
#include "actor/ActorModelCallback.h"

#include "actor/ActorModel.h"
#include "solver/BodyPoseSolver.h"

#include <cmath>
#include <cstdio>
#include <mutex>

namespace {

std::mutex g_trackerMutex;
ActorModelCallback::TrackerLocator& trackerLocator()
{
    static ActorModelCallback::TrackerLocator locator;
    return locator;
}

}  // namespace

void ActorModelCallback::setTrackerLocator(TrackerLocator locator)
{
    std::lock_guard<std::mutex> lock(g_trackerMutex);
    trackerLocator() = std::move(locator);
}

void ActorModelCallback::shiftRootToTracker(std::vector<boneOutput>& outputs, const float location[3])
{
    if (outputs.empty() || !std::isfinite(location[0]) || !std::isfinite(location[2]))
        return;
    const float dx = location[0] - outputs.front().position[0];
    const float dy = location[2] - outputs.front().position[1];
    auto move = [dx, dy](Vec3F& v) {
        v[0] += dx;
        v[1] += dy;
    };
    for (boneOutput& b : outputs) {
        move(b.position);
        move(b.endPosition);
        move(b.leftHip);
        move(b.rightHip);
        // The sole and heel points in the scene (the first twelve are offsets).
        for (std::size_t i = 12; i < b.footPoints.size(); ++i)
            move(b.footPoints[i]);
    }
}


ActorModelCallback::TrackerModeRead ActorModelCallback::handTrackerPosition(ActorModel* actor,
                                                                            BodyPoseSolver* solver)
{
    TrackerModeRead mode;
    mode.active = actor->getCaptureMode() == 2;
    mode.hipsLocked = mode.active && actor->isHipsLocationLocked();
    if (!mode.active)
        return mode;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float orientation[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    bool known = false;
    {
        std::lock_guard<std::mutex> lock(g_trackerMutex);
        if (trackerLocator())
            known = trackerLocator()(actor->getSuitNumber(), position, orientation);
    }
    known = known && std::isfinite(position[0]) && std::isfinite(position[1]) && std::isfinite(position[2]);
    if (known) {
        m_trackerSeen = true;
        m_trackerLast = {position[0], position[1], position[2], orientation[0],
                         orientation[1], orientation[2], orientation[3]};
    } else {
        position[0] = position[1] = position[2] = 0.0f;
    }
    if (mode.hipsLocked) {
        solver->setTrackerPosition(0.0f, 0.0f, 0.0f);
    } else {
        solver->setTrackerPosition(position[0], position[1], position[2]);
        std::printf("trackerPos,%f,%f,%f\r\n", position[0], position[1], position[2]);
    }
    return mode;
}

void ActorModelCallback::placeRootAtTracker(const TrackerModeRead& mode)
{
    // The root follows the tracker (the last known one while it is missing; none before the
    // first), or stays at the origin with the hips locked. Only the outputs move: heights,
    // rotations and the solver's own state stay as solved.
    m_rootUsed = false;
    if (!mode.active || !(mode.hipsLocked || m_trackerSeen))
        return;
    m_rootUsedValues = m_trackerLast;
    if (mode.hipsLocked)
        m_rootUsedValues[0] = m_rootUsedValues[1] = m_rootUsedValues[2] = 0.0f;
    m_rootUsed = true;
    shiftRootToTracker(m_workOutputs, m_rootUsedValues.data());
}
