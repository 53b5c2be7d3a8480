#pragma once
// The pose as the VMC protocol gives it (OSC over UDP), for game engines and VTuber programs.
//
// Fed from the same frames as the pose stream: every actor's pose sink owns a VmcActorChannel and
// hands it each frame it streams (live actors in their pose thread, replayed ones in the replay's
// stream thread); the channel builds the humanoid pose and keeps the last few frames with the
// instant of its pose (the solved step's, the replayed tick's; never the moment it was handed
// over). The sender's clock thread sends at the VMC rate on a fixed grid of instants, whatever the
// producers' pace: every actor has its own PeriodicClock on that grid, and the instant s goes out
// as soon as a frame of s or later has been made (a new frame wakes the thread), with the pose at
// s interpolated between the two frames made around s. An instant whose frame is late waits for
// it and is sent late, up to kCatchUpS; after a longer stall the actor goes on from the newest
// instant instead of sending a burst of old ones. An actor that sends no frame (a calibration, a
// paused replay) keeps its receiver informed with /VMC/Ext/OK twice a second. While VMC is off the
// thread sleeps until it is turned on.
// The bundles are queued on the streaming socket, whose send loop writes them to the target.
//
// Settings, group [VMC] of config.ini: Enabled (default false), Targets (';'-separated host:port,
// default 127.0.0.1:39539; the n-th actor of the actor list goes to the n-th target), Rate (30,
// 60 or 100 frames a second, default 60). Entries that are malformed, out of range or do not
// resolve are refused one by one: nothing goes to them, the others keep their places.
//
// Places: the actors shown take the targets from the first, in the order they joined: the live
// actors in live mode, the replayed ones in replay mode (the view mode the shell hands over with
// setViewMode, unless a test sets its own source; none: live). The others are not sent.
//
// Threads: the settings (a snapshot swapped whole under m_mutex), the channel list (under
// m_mutex) and the counters (atomic) may be read by any thread; apply and load run in the GUI
// thread. A clock pass (the clock thread, or a test calling runClockPass) holds m_passMutex while
// it uses the channels; detach takes it too, so a detached channel is no longer in use. A
// channel's scratch of the producer belongs to the producer thread; its frames are handed over
// under the channel's own mutex; its writer and send times belong to the clock pass.

#include "core/PeriodicClock.h"
#include "core/ViewModeState.h"
#include "core/WakeableThread.h"
#include "streaming/oscwriter.h"
#include "streaming/udptxrule.h"
#include "streaming/vmchumanoid.h"
#include "platform/PriorityInheritingMutex.h"

#include <QString>

#include <atomic>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct PoseTables;

// Why a target entry was refused. Pending: a host name not looked up yet (nothing is sent to it
// until its address is known).
enum class VmcTargetError { None = 0, Empty, NoPort, BadPort, PortOutOfRange, Unresolved, NoIpv4, Pending };
const char* vmcTargetErrorText(VmcTargetError error);  // English, for the log

struct VmcTargetEntry {
    QString text;           // the entry as written, trimmed
    QString host;           // its host part (set once the entry reads as host:port)
    UdpTarget target;       // valid when error is None
    VmcTargetError error = VmcTargetError::None;
    bool valid() const { return error == VmcTargetError::None; }
};

// Looks up a host name; returns a null address (and leaves error set) when it does not resolve.
using VmcResolver = std::function<QHostAddress(const QString& host, VmcTargetError* error)>;
// The default: an IPv4 address as written, else the name looked up (its first IPv4 address).
// Blocks while the name is looked up.
QHostAddress vmcResolveHost(const QString& host, VmcTargetError* error);
class QHostInfo;
// The first IPv4 address of a lookup's answer; null with error set when it has none.
QHostAddress vmcAddressOf(const QHostInfo& info, VmcTargetError* error);
// Never blocks: an IPv4 address as written; a name is left Pending (VmcHostLookup looks it up).
QHostAddress vmcLiteralAddress(const QString& host, VmcTargetError* error);
// Splits text at ';' and checks every entry ("host:port", port 1..65535). An empty text gives no
// entry; any other empty entry is refused (malformed).
std::vector<VmcTargetEntry> parseVmcTargets(const QString& text, const VmcResolver& resolver = vmcResolveHost);

struct VmcSettings {
    static constexpr int kDefaultRate = 60;
    static constexpr const char* kDefaultTargets = "127.0.0.1:39539";
    bool enabled = false;
    QString targetsText = QString::fromLatin1(kDefaultTargets);
    std::vector<VmcTargetEntry> targets;
    int rate = kDefaultRate;
    static bool isRate(int rate) { return rate == 30 || rate == 60 || rate == 100; }
};

// The rate a settings text names ("60", "60Hz"); 0 when it names none of 30, 60 and 100.
int vmcRateFromText(const QString& text);

// The actor's state as /VMC/Ext/OK reports it.
struct VmcActorState {
    int calibrationState = 3;  // 0 uncalibrated, 1 waiting, 2 calibrating, 3 calibrated
    int calibrationMode = 0;   // 0 normal
    int tracking = 1;          // 1 good, 0 not
};

// Writes one actor frame: /VMC/Ext/OK, /VMC/Ext/T, /VMC/Ext/Root/Pos, then /VMC/Ext/Bone/Pos for
// every humanoid bone whose flag is set in present (all when null), in HumanoidBones order.
void vmcEncodeFrame(const VmcHumanoidPose& pose, const VmcActorState& state, float seconds, OscBundleWriter& out,
                    const bool* present = nullptr);
// Writes /VMC/Ext/OK and /VMC/Ext/T alone: the actor's state while it sends no pose.
void vmcEncodeState(const VmcActorState& state, float seconds, OscBundleWriter& out);
// The pose a share t (0..1) of the way from a to b: positions along the line, rotations along the
// shorter arc.
void vmcBlendPose(const VmcHumanoidPose& a, const VmcHumanoidPose& b, double t, VmcHumanoidPose& out);

class VmcActorChannel;

class VmcSender
{
public:
    // Writes one datagram to target (the streaming socket queues it for its send loop).
    using DatagramOut = std::function<void(const char* data, int length, const UdpTarget& target)>;

    // Seconds on a monotonic clock.
    using Clock = std::function<double()>;
    // Two frames further apart than kMaxBlendGapS: the older one is sent for instants at most this
    // long after it.
    static constexpr double kHoldS = 0.012;
    // A routed actor without frames sends /VMC/Ext/OK this often.
    static constexpr double kKeepAliveS = 0.5;
    // Two frames further apart than this are not blended (the producer had stopped between them).
    static constexpr double kMaxBlendGapS = 0.05;
    // An instant waits for its frame (and a late pass sends the instants it missed) up to this
    // long; later than that the actor goes on from the newest instant.
    static constexpr double kCatchUpS = 0.1;
    // The pose steps' period, on whose grid the sender's instants are put (every rate's grid
    // holds the instants of a whole number of these, at 100 frames a second every one).
    static constexpr double kGridS = 0.01;
    // A frame this little before an instant covers it (two clocks' rounding): it is sent with
    // that frame's pose rather than waiting a period for the next.
    static constexpr double kCoverSlackS = 0.0002;

    explicit VmcSender(DatagramOut out = {});
    // Stops the clock thread.
    ~VmcSender();
    VmcSender(const VmcSender&) = delete;
    VmcSender& operator=(const VmcSender&) = delete;

    // Replaces the clock (seconds; empty: the monotonic clock, counted from construction). Before
    // the clock thread starts: tests inject a clock and call runClockPass themselves; an injected
    // clock is the monotonic clock for the frames' instants.
    void setClock(Clock clock);
    double nowS() const;
    // An instant of the monotonic clock (monotonicSeconds) on the sender's clock. Without an
    // injected clock the sender's origin lies on the monotonic clock's grid of kGridS, the pose
    // timer's: the pose steps' instants coincide with the sender's grid, and each is sent as soon
    // as its own frame is made instead of waiting for the next one.
    double fromMonotonic(double instantS) const;
    // A frame was kept: the clock thread looks whether an instant can go out now.
    void frameArrived() { m_clockThread.wake(); }
    // Whether the replayed actors are the ones shown (empty: the view's mode).
    void setReplayShownSource(std::function<bool()> source);
    /// The view mode the shell owns (any thread).
    void setViewMode(ViewModeHandle state) { std::atomic_store(&m_viewMode, std::move(state)); }

    // The clock thread: sends every instant when it falls due (idempotent; stop joins).
    void startClock();
    void stopClock();
    // Sends every instant that fell due since the last pass and whose frames are there (waiting
    // for late ones up to kCatchUpS) and the keep-alives that are due; returns the actor frames
    // sent.
    int runClockPass();
    // How long the clock thread sleeps after the last pass, in seconds (< 0: until woken).
    double passSleepS();

    // Reads [VMC] from config.ini; refused entries and rates are written to the log.
    void loadSettings(const VmcResolver& resolver = vmcResolveHost);
    // Takes effect with the next frame of every actor.
    void apply(const VmcSettings& settings);
    VmcSettings settings() const;

    // Channels in the order of the actor list: an actor's place picks its target.
    void attach(VmcActorChannel* channel);
    void detach(VmcActorChannel* channel);

    // Where channel's frames go now: false when sending is off, the channel's actors are not the
    // ones shown or its place has no valid target.
    struct Route {
        UdpTarget target;
        int rate = VmcSettings::kDefaultRate;
    };
    bool route(const VmcActorChannel* channel, Route* route) const;
    void write(const char* data, int length, const UdpTarget& target);
    // Seconds since the sender was made (its clock).
    float seconds() const;

    // What is being sent: actors that sent within the last second, messages so far.
    struct Statistics {
        int actors = 0;
        std::uint64_t messages = 0;
        std::uint64_t frames = 0;
    };
    Statistics statistics() const;
    void countFrame(int messages);
    std::int64_t elapsedMs() const;

private:
    bool replayShown() const;
    // Place of channel among the channels shown (-1: not shown); under m_mutex.
    int placeOf(const VmcActorChannel* channel, bool replayShownNow) const;

    DatagramOut m_out;
    double m_originS = 0.0;  // the monotonic clock at construction, down to kGridS; 0 with an injected clock
    Clock m_clock;
    std::function<bool()> m_replayShown;
    ViewModeHandle m_viewMode;  // std::atomic_load / std::atomic_store only
    mutable PriorityInheritingMutex m_mutex;
    std::shared_ptr<const VmcSettings> m_settings;
    std::vector<VmcActorChannel*> m_channels;
    std::atomic<std::uint64_t> m_messages{0};
    std::atomic<std::uint64_t> m_frames{0};

    // The clock pass, under m_passMutex.
    PriorityInheritingMutex m_passMutex;
    double m_passSleepS = -1.0;  // how long the thread may sleep after the last pass; < 0 until woken

    WakeableThread m_clockThread;
};

// One actor's VMC output. pushFrame runs in the actor's producer thread only; sendAt and
// keepAlive in the sender's clock pass.
class VmcActorChannel
{
public:
    using StateSource = std::function<VmcActorState()>;
    // Frames kept for the clock pass (10 ms apart: what a pass late by its whole catch-up needs).
    static constexpr int kKeptFrames = 64;

    explicit VmcActorChannel(bool replayed = false) : m_replayed(replayed) {}
    VmcActorChannel(const VmcActorChannel&) = delete;
    VmcActorChannel& operator=(const VmcActorChannel&) = delete;

    // A replayed actor's channel (else a live one's): which view mode shows it.
    bool replayed() const { return m_replayed; }
    // Any thread; an empty source stops the keep-alives (the actor is going).
    void setStateSource(StateSource source);
    VmcActorState state() const;

    // One frame of the pose stream, of the instant timeS (the sender's clock): kept for the clock
    // pass when the channel is routed. Returns whether it was kept.
    bool pushFrame(VmcSender& sender, const PoseTables& tables, double timeS);

    // Clock pass: sends every instant of the rate's grid due at nowS whose frames are there;
    // returns the frames sent and sets *sleepS to how long the pass may wait (shortened, never
    // lengthened).
    int sendDue(VmcSender& sender, double nowS, int rate, const UdpTarget& target, double* sleepS);
    // Clock pass: sends the pose at instant slotS to target, when the frames kept cover it;
    // returns the bundles written.
    int sendAt(VmcSender& sender, double slotS, const UdpTarget& target);
    // Clock pass: /VMC/Ext/OK with the actor's state when no frame went out for kKeepAliveS.
    bool keepAlive(VmcSender& sender, double nowS, const UdpTarget& target);

    // Milliseconds (sender clock) of the last frame sent, -1 none; any thread.
    std::int64_t lastSentMs() const { return m_lastSentMs.load(); }
    const OscBundleWriter& lastFrame() const { return m_writer; }

private:
    struct TimedPose {
        double timeS = 0.0;
        VmcHumanoidPose pose{};
        std::array<bool, HumanoidBoneCount> present{};
    };
    enum class Cover { Sent, Wait, None };
    // Whether the frames kept cover slotS: Wait while no frame of slotS or later has come yet.
    Cover coverage(double slotS);
    // The pose at slotS from the frames kept; false when they do not cover it.
    bool poseAt(double slotS, VmcHumanoidPose& out, std::array<bool, HumanoidBoneCount>& present);

    const bool m_replayed;
    mutable PriorityInheritingMutex m_stateMutex;
    StateSource m_state;
    // Producer scratch.
    VmcSkeletonFrame m_frame;
    TimedPose m_made;
    // Frames kept, oldest first (under m_frameMutex).
    PriorityInheritingMutex m_frameMutex;
    std::array<TimedPose, kKeptFrames> m_frames;
    int m_frameCount = 0;
    // Clock pass.
    VmcHumanoidPose m_pose{};
    OscBundleWriter m_writer;
    OscBundleWriter m_stateWriter;
    PeriodicClock m_clock{1.0 / VmcSettings::kDefaultRate, VmcSender::kCatchUpS};
    double m_lastSentS = -1.0e9;
    double m_lastKeepAliveS = -1.0e9;
    std::atomic<std::int64_t> m_lastSentMs{-1};
};
