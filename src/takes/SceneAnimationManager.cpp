/*
 * Turns elapsed clock time into play time: update() takes the time since m_lastAdvance, scales it
 * by the timeline's speed, stops or wraps at the range, then poses, publishes and emits in that
 * order. m_currentTime and m_lastAdvance form a pair, a play time and the clock time it belongs
 * to, and publishClock() sends both so that a reader can work out the times in between. Starts,
 * stops and jumps publish as manual, while an ordinary advance does not.
 */
#include "takes/SceneAnimationManager.h"

#include "export/ExportSource.h"
#include "takes/PlaybackControl.h"
#include "takes/ReplayStreamClock.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {
double steadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// m_share is built from m_clock, so m_clock must stay declared before it: members are initialised
// in declaration order.
SceneAnimationManager::SceneAnimationManager(Clock clock)
    : m_clock(clock ? std::move(clock) : Clock(&steadySeconds)), m_share(std::make_shared<ReplayClockShare>(m_clock))
{
}

SceneAnimationManager::~SceneAnimationManager() = default;

void SceneAnimationManager::setClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock(&steadySeconds);
    // The share must run on the same clock as this class, because the published clockS only means
    // something against that clock.
    m_share->setClock(m_clock);
    m_lastAdvance = m_clock();
    publishClock(false);
}

void SceneAnimationManager::publishClock(bool manual)
{
    ReplayClockState state;
    state.playTimeS = m_currentTime;
    state.clockS = m_lastAdvance;
    state.model = m_playModel;
    if (m_control) {
        state.speed = m_control->getPlaySpeed();
        state.keyFrameRate = m_control->getKeyFrameRate();
        // The timeline's range is in key frames and the share's in seconds: at 100 frames per
        // second, frame 50 becomes 0.5 s. Without a usable rate the range stays 0 to 0.
        if (state.keyFrameRate > 0.0 && std::isfinite(state.keyFrameRate)) {
            state.rangeStartS = m_control->getRangeStart() / state.keyFrameRate;
            state.rangeEndS = m_control->getRangeEnd() / state.keyFrameRate;
        }
        state.loop = m_control->isLoopPlayChecked();
    }
    // The same conditions under which update() can advance, so the stream clock does not run on
    // while the view stands still.
    state.playing = m_playing && m_control && state.keyFrameRate > 0.0 && std::isfinite(state.keyFrameRate);
    m_share->publish(state, manual);
}

void SceneAnimationManager::registerAnimationManager(osgAnimation::BasicAnimationManager* manager)
{
    if (manager)
        m_managers.emplace_back(manager);
}

void SceneAnimationManager::unregisterAnimationManager(osgAnimation::BasicAnimationManager* manager)
{
    m_managers.erase(std::remove_if(m_managers.begin(), m_managers.end(),
                                    [manager](const osg::observer_ptr<osgAnimation::BasicAnimationManager>& m) {
                                        // Managers deleted in the meantime are dropped along with
                                        // the one asked for.
                                        return !m.valid() || m.get() == manager;
                                    }),
                     m_managers.end());
}

void SceneAnimationManager::stopPlayAnimation()
{
    m_playing = false;
    publishClock(true);
    for (const auto& m : m_managers) {
        osg::ref_ptr<osgAnimation::BasicAnimationManager> manager;
        // The lock holds a reference during stopAll(), so the manager cannot be deleted halfway.
        if (m.lock(manager))
            manager->stopAll();
    }
}

void SceneAnimationManager::playAnimationAtTime(double playTimeS)
{
    poseAt(playTimeS);
    m_lastAdvance = m_clock();
    publishClock(true);
}

void SceneAnimationManager::poseAt(double playTimeS)
{
    m_currentTime = playTimeS;
    if (m_poseHandler)
        m_poseHandler(playTimeS);
}

void SceneAnimationManager::playAnimationAtFrame(int index)
{
    if (!m_frameHandler)
        return;
    const double t = m_frameHandler(index);
    if (t < 0.0)
        return;
    // The handler has already posed the frame, so only its time is taken over here; a negative
    // time left the state untouched.
    m_currentTime = t;
    m_lastAdvance = m_clock();
    publishClock(true);
    emit currentUpdateTime(t);
}

void SceneAnimationManager::setExportFrameRate(double rate)
{
    if (m_exportSource)
        m_exportSource->setExportFrameRate(rate);
}

void SceneAnimationManager::setPlayData(double startS, double endS)
{
    m_playStart = startS;
    m_playEnd = endS;
    m_currentTime = isForward(m_playModel) ? startS : endS;
    // The reference of the next advance is now, so the first step covers only the time since the
    // start of playback.
    m_lastAdvance = m_clock();
    m_playing = true;
    publishClock(true);
}

void SceneAnimationManager::setPlayModel(int model)
{
    if (model < 0 || model > 3)
        return;
    m_playModel = model;
    // The timeline sends the bounds first: the current time is the bound the model starts from.
    m_currentTime = isForward(model) ? m_playStart : m_playEnd;
    publishClock(true);
}

void SceneAnimationManager::update()
{
    if (!m_playing || !m_control)
        return;
    const double rate = m_control->getKeyFrameRate();
    // The negated comparison also refuses NaN.
    if (!(rate > 0.0) || !std::isfinite(rate))
        return;  // no key-frame rate: no bounds to play between
    const double now = m_clock();
    const double elapsed = now - m_lastAdvance;
    const double speed = m_control->getPlaySpeed();
    double step = 0.0;
    if (m_playModel == 0 || m_playModel == 1) {
        // Returning leaves m_lastAdvance alone, so short frames add up: calls 4 ms apart return at
        // 4 and 8 ms and advance by 12 ms at the third, at speed 1.
        if (elapsed <= 0.01)
            return;
        step = speed * elapsed;
    } else {
        const double frames = speed * elapsed * rate;
        if (frames < 1.0)
            return;  // the reference time stays until a whole key frame has passed
        // At rate 100 and speed 1, 0.025 s gives 2.5 frames and so a step of 0.02 s.
        step = std::trunc(frames) / rate;
    }
    m_lastAdvance = now;

    const double start = m_control->getRangeStart() / rate;
    const double end = m_control->getRangeEnd() / rate;
    const bool loop = m_control->isLoopPlayChecked();
    double t = m_currentTime;
    if (isForward(m_playModel)) {
        t += step;
        // With a range of 1 to 3 s, 2.995 plus 0.012 passes the end: looping restarts at exactly
        // 1, otherwise the time is held at 3 and playing ends.
        if (t >= end) {
            if (loop) {
                t = start;
            } else {
                t = end;
                m_playing = false;
            }
        }
    } else {
        t -= step;
        if (t <= start) {
            if (loop) {
                t = end;
            } else {
                t = start;
                m_playing = false;
            }
        }
    }
    poseAt(t);
    // Published after m_playing and m_currentTime are settled, so a stop at the bound goes out
    // together with its final time.
    publishClock(false);
    emit currentUpdateTime(t);
}

void SceneAnimationManager::operator()(osg::Node* node, osg::NodeVisitor* nv)
{
    update();
    traverse(node, nv);
}
