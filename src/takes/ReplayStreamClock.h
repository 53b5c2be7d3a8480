#pragma once
// The replay's own clock for the pose stream and the VMC output: a replayed take goes out at the
// stream's pace, not at the pace the 3D view happens to draw.
//
// ReplayClockShare: where the play time stood at which clock time and how it moves on. The scene
// animation manager publishes it (GUI thread) whenever it advances, starts, stops or is moved by
// hand; any thread reads a copy.
//
// ReplayStreamClock: a thread ticking every kPeriodS on a PeriodicClock over the share's clock.
// Each tick works out the play time of its instant from the share (the take's own clock), decodes
// each loaded take's frame shown at that time and hands it to the streamer (send kind 3: paced by
// the stream's rate divider over these ticks) with the tick's instant, the instant of the pose. At
// normal speed the ticks and the take's frames share their 10 ms step, so every frame number goes
// out once, in order. While the replay stands still it streams once for every place set by hand
// (send kind 1, at once), as the view shows it. A clock that wakes late (a busy machine) streams
// the ticks it missed, each at its own play time and instant, up to kCatchUpS late; after a longer
// stall it goes on from the present. Without a take loaded, and while the replay stands still at a
// place already streamed, the thread sleeps until a take is loaded or the share changes.
//
// Threads: setTakes, setStreamer, start and stop run in the GUI thread; setTakes and stop wait for
// a tick under way, so an actor taken out of the list is no longer in use when it returns. The
// streamer runs in the clock's thread (or in the caller of runTick: tests, with an injected clock
// and no thread).

#include "actor/ActorModelCallback.h"
#include "core/PeriodicClock.h"
#include "core/WakeableThread.h"
#include "solver/SegmentRecords.h"
#include "takes/HFileBufferInputStream.h"

#include <osg/Quat>
#include <osg/Vec3f>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class ActorModel;

struct ReplayClockState
{
    bool playing = false;
    double playTimeS = 0.0;  // the play time at clockS
    double clockS = 0.0;
    double speed = 1.0;
    int model = 0;  // 0 forward, 1 backward, 2 / 3 the same by whole key frames
    double rangeStartS = 0.0;
    double rangeEndS = 0.0;
    bool loop = false;
    double keyFrameRate = 0.0;
    std::uint64_t generation = 0;  // counts the places set by hand, starts and stops
};

/// The frame shown at take time t: the last frame not after t (the first before it), by the
/// frames' times.
std::size_t replayFrameIndexAt(const std::vector<double>& times, double t);

/// The play time of state at clock time nowS, as the scene animation manager would advance it.
double replayPlayTimeAt(const ReplayClockState& state, double nowS);

class ReplayClockShare
{
public:
    using Clock = std::function<double()>;
    explicit ReplayClockShare(Clock clock) : m_clock(std::move(clock)) {}
    void setClock(Clock clock);
    double now() const;
    /// Publishes state; a place set by hand (manual) counts a new generation. Calls the listener
    /// afterwards (in the publishing thread, no lock held).
    void publish(ReplayClockState state, bool manual);
    ReplayClockState snapshot() const;
    /// Called after every publish (a clock asleep while the replay stands still wakes); empty: none.
    void setListener(std::function<void()> listener);

private:
    mutable std::mutex m_mutex;
    Clock m_clock;
    ReplayClockState m_state;
    std::function<void()> m_listener;
};

class ReplayStreamClock
{
public:
    // instantS: the instant of the pose on the share's clock (the program's monotonic clock).
    using Streamer = std::function<void(ActorModel& actor, uint32_t frameNumber, int sendKind, double instantS,
                                        const std::vector<boneOutput>& bones, const std::vector<osg::Quat>& leftJoints,
                                        const std::vector<osg::Quat>& rightJoints,
                                        const std::vector<osg::Quat>& leftSkeleton,
                                        const std::vector<osg::Quat>& rightSkeleton,
                                        const std::vector<osg::Vec3f>& leftPositions,
                                        const std::vector<osg::Vec3f>& rightPositions, float legLength, uint8_t red,
                                        uint8_t green, uint8_t blue)>;
    static constexpr double kPeriodS = 0.010;
    /// A clock that wakes late streams the ticks it missed, each at its own play time, at most
    /// this many seconds of them.
    static constexpr double kCatchUpS = 0.5;
    static constexpr int kPacedKind = 3;

    struct Take
    {
        std::shared_ptr<const TakeFrameIndex> frames;
        ActorModel* actor = nullptr;  // kept alive by the replay while it is in the list
        double offsetS = 0.0;
        uint8_t colour[3] = {0, 0, 0};
    };

    ReplayStreamClock() = default;
    ~ReplayStreamClock();
    ReplayStreamClock(const ReplayStreamClock&) = delete;
    ReplayStreamClock& operator=(const ReplayStreamClock&) = delete;

    void setShare(std::shared_ptr<ReplayClockShare> share);
    void setStreamer(Streamer streamer);
    void setTakes(std::vector<Take> takes);

    void start();
    void stop();
    bool isRunning() const { return m_thread.running(); }
    /// The thread sleeps until a take is loaded or the replay moves (nothing to stream).
    bool isAsleep() const { return m_asleep.load(); }
    /// One tick at the share's present less ageS (a tick that was due that long ago); returns the
    /// frames streamed.
    int runTick(double ageS = 0.0);
    /// Every tick of the clock's grid due by the share's present (the thread's round; tests call it
    /// with an injected share clock); returns the frames streamed.
    int runDueTicks();
    /// The take frame number of play time t (a frame time within a microsecond counts as reached).
    static uint32_t frameNumberAt(double playTimeS);

private:
    struct Slot
    {
        Take take;
        KeyFrameData frame;
        std::size_t frameIndex = std::size_t(-1);
    };
    void loop();
    // One tick at instantS of the share's clock; under m_tickMutex.
    int tickAt(double instantS);
    // A take to stream and a replay that moves or was moved since its place was streamed.
    bool hasWork();

    std::mutex m_tickMutex;  // held by a tick; guards the members below
    std::shared_ptr<ReplayClockShare> m_share;
    Streamer m_streamer;
    std::vector<Slot> m_slots;
    ActorModelCallback::Outputs m_out;  // the tick's posed frame (kept: no allocation per tick)
    std::uint64_t m_streamedGeneration = ~std::uint64_t(0);
    PeriodicClock m_clock{kPeriodS, kCatchUpS};  // on the share's clock; used by runDueTicks only

    std::atomic<bool> m_asleep{false};
    WakeableThread m_thread;
};
