/*
 * Streams loaded takes at the pace of the replay, from a thread of its own. A published replay
 * state wakes the thread through the share's listener; a tick then takes a snapshot, works out the
 * play time, finds and decodes the frame there for each take and passes its pose to the streamer.
 * Nothing is streamed until a share, a streamer and a take are set. m_tickMutex guards those three
 * and the tick schedule; the share has its own mutex, taken second where both are held.
 */
#include "takes/ReplayStreamClock.h"

#include "actor/ActorModelCallback.h"
#include "takes/TakeFramePose.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

double replayPlayTimeAt(const ReplayClockState& s, double nowS)
{
    // The negated test also catches a NaN rate, which would otherwise spoil the division below.
    if (!s.playing || !(s.keyFrameRate > 0.0))
        return s.playTimeS;
    // An instant before the state was published (a tick caught up late) lies before its play
    // time: each instant keeps its own place in the take.
    double step = s.speed * (nowS - s.clockS);
    // Models 2 and 3 move by whole key frames: at 60 per second and speed 1, 0.04 s is 2.4 key
    // frames, cut to 2, a step of 0.0333 s.
    if (s.model == 2 || s.model == 3)
        step = std::trunc(step * s.keyFrameRate) / s.keyFrameRate;
    const bool forward = s.model == 0 || s.model == 2;
    // As the view's advance: past the end, a loop starts again at the other end.
    double t = forward ? s.playTimeS + step : s.playTimeS - step;
    // The overshoot is dropped, so a loop stays at its restart point until a new state is
    // published.
    if (forward && t >= s.rangeEndS)
        t = s.loop ? s.rangeStartS : s.rangeEndS;
    else if (!forward && t <= s.rangeStartS)
        t = s.loop ? s.rangeEndS : s.rangeStartS;
    // The bounds stretch to take in the published play time: with a range of 2 to 5 s and a play
    // time of 1 s, the result may lie from 1 to 5 s.
    return std::min(std::max(t, std::min(s.rangeStartS, s.playTimeS)), std::max(s.rangeEndS, s.playTimeS));
}

void ReplayClockShare::setClock(Clock clock)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = std::move(clock);
}

double ReplayClockShare::now() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The clock runs with the mutex held, so it must not call back into this share.
    return m_clock ? m_clock() : 0.0;
}

void ReplayClockShare::publish(ReplayClockState state, bool manual)
{
    std::function<void()> listener;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The caller's generation is overwritten; only a manual change raises it, which makes a
        // paused replay stream once more.
        state.generation = m_state.generation + (manual ? 1 : 0);
        m_state = state;
        listener = m_listener;
    }
    // Called after the lock is released, so that the listener may use this share without deadlock.
    if (listener)
        listener();
}

void ReplayClockShare::setListener(std::function<void()> listener)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listener = std::move(listener);
}

ReplayClockState ReplayClockShare::snapshot() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

// ---------------------------------------------------------------------------------------------

std::size_t replayFrameIndexAt(const std::vector<double>& times, double t)
{
    // Needs ascending times. For 0, 0.01, 0.02 and t = 0.015 it finds index 2, so the result is 1;
    // before the first time, or with an empty list, it is 0.
    const auto it = std::upper_bound(times.begin(), times.end(), t);
    return it == times.begin() ? 0 : std::size_t(it - times.begin()) - 1;
}

ReplayStreamClock::~ReplayStreamClock()
{
    // The thread ends first; then the share drops the listener that holds this object's pointer.
    stop();
    setShare(nullptr);
}

void ReplayStreamClock::setShare(std::shared_ptr<ReplayClockShare> share)
{
    if (share)
        share->setListener([this] { m_thread.wake(); });
    std::shared_ptr<ReplayClockShare> old;
    {
        std::lock_guard<std::mutex> lock(m_tickMutex);
        old = std::exchange(m_share, std::move(share));
    }
    // When the same share is set again, its listener was just installed and must stay.
    if (old && old != m_share)
        old->setListener({});
    m_thread.wake();
}

void ReplayStreamClock::setStreamer(Streamer streamer)
{
    {
        std::lock_guard<std::mutex> lock(m_tickMutex);
        m_streamer = std::move(streamer);
    }
    m_thread.wake();
}

void ReplayStreamClock::setTakes(std::vector<Take> takes)
{
    std::vector<Slot> list(takes.size());
    for (std::size_t i = 0; i < takes.size(); ++i)
        list[i].take = std::move(takes[i]);
    {
        std::lock_guard<std::mutex> lock(m_tickMutex);
        // The swap leaves the old slots in `list`, so their frames are freed after the lock is
        // released.
        m_slots.swap(list);
    }
    m_thread.wake();  // a clock asleep without takes starts ticking
}

uint32_t ReplayStreamClock::frameNumberAt(double playTimeS)
{
    // The small addition offsets rounding: 0.29 * 100 comes out just below 29 and would floor to
    // 28.
    return uint32_t(std::max(0.0, std::floor(playTimeS * 100.0 + 1e-4)));
}

int ReplayStreamClock::runTick(double ageS)
{
    std::lock_guard<std::mutex> lock(m_tickMutex);
    if (!m_share)
        return 0;
    return tickAt(m_share->now() - ageS);
}

bool ReplayStreamClock::hasWork()
{
    std::lock_guard<std::mutex> lock(m_tickMutex);
    if (!m_share || !m_streamer || m_slots.empty())
        return false;
    const ReplayClockState state = m_share->snapshot();
    return state.playing || state.generation != m_streamedGeneration;
}

int ReplayStreamClock::runDueTicks()
{
    std::lock_guard<std::mutex> lock(m_tickMutex);
    if (!m_share)
        return 0;
    const double now = m_share->now();
    int streamed = 0;
    PeriodicClock::Tick tick;
    // Ticks that fell due together are streamed at their own due times, not all at `now`.
    while (m_clock.next(now, tick))
        streamed += tickAt(tick.dueS);
    return streamed;
}

// The caller must hold m_tickMutex, which is also held while the streamer runs.
int ReplayStreamClock::tickAt(double instantS)
{
    if (!m_share || !m_streamer || m_slots.empty())
        return 0;
    const ReplayClockState state = m_share->snapshot();
    if (!state.playing && state.generation == m_streamedGeneration)
        return 0;  // standing still, and this place was streamed
    // Marked before streaming, so a failed read is not retried while the replay stands still.
    m_streamedGeneration = state.generation;
    const double playTimeS = replayPlayTimeAt(state, instantS);
    const int kind = state.playing ? kPacedKind : 1;
    const uint32_t frameNumber = frameNumberAt(playTimeS);
    int streamed = 0;
    ActorModelCallback::Outputs& out = m_out;
    for (Slot& slot : m_slots) {
        const std::shared_ptr<const TakeFrameIndex>& frames = slot.take.frames;
        if (!frames || frames->size() == 0 || !slot.take.actor)
            continue;
        const std::size_t index =
            replayFrameIndexAt(frames->times(), std::max(0.0, playTimeS + slot.take.offsetS + 1e-6));
        if (index != slot.frameIndex) {
            // A failed read leaves slot.frame unspecified, so the cached index is cleared first
            // and the next tick decodes again.
            slot.frameIndex = std::size_t(-1);
            if (!frames->read(index, slot.frame, kTakeFramePoseMembers))
                continue;  // the file changed; the view reports it
            slot.frameIndex = index;
        }
        takeFramePose(slot.frame, out);
        const uint8_t* c = slot.take.colour;
        m_streamer(*slot.take.actor, frameNumber, kind, instantS, out.bones, out.leftFingerJoints, out.rightFingerJoints,
                   out.leftFingerSkeleton, out.rightFingerSkeleton, out.leftFingerPositions, out.rightFingerPositions,
                   0.94f, c[0], c[1], c[2]);
        ++streamed;
    }
    return streamed;
}

void ReplayStreamClock::start()
{
    m_thread.start([this] { loop(); });
}

void ReplayStreamClock::stop()
{
    m_thread.stop();
}

void ReplayStreamClock::loop()
{
    while (true) {
        if (!hasWork()) {
            // Until a take is loaded or the replay moves (a wake in between is not lost).
            m_asleep.store(true);
            const bool go = m_thread.sleepFor(-1.0);
            m_asleep.store(false);
            if (!go)
                return;
            std::lock_guard<std::mutex> lock(m_tickMutex);
            // The schedule starts afresh after a sleep of unknown length.
            m_clock.restart();
            continue;
        }
        runDueTicks();
        double sleepS = kPeriodS;
        {
            std::lock_guard<std::mutex> lock(m_tickMutex);
            if (m_share)
                sleepS = m_clock.secondsUntilDue(m_share->now());
        }
        if (!m_thread.sleepFor(sleepS))
            return;
    }
}
