#pragma once
// The pose as the VMC protocol gives it (OSC over UDP), for game engines and VTuber programs.
//
// Fed from the same frames as the pose stream: every actor's pose sink owns a VmcActorChannel and
// hands it each frame it streams (live actors in their pose thread, replayed ones in the GUI
// thread); the channel paces the frames to the VMC rate, builds the humanoid pose, writes the OSC
// bundles and queues them on the streaming socket, whose send loop writes them to the actor's
// target. No thread of its own.
//
// Settings, group [VMC] of config.ini: Enabled (default false), Targets (';'-separated host:port,
// default 127.0.0.1:39539; the n-th actor of the actor list goes to the n-th target), Rate (30,
// 60 or 100 frames a second, default 60). Entries that are malformed, out of range or do not
// resolve are refused one by one: nothing goes to them, the others keep their places.
//
// Threads: the settings (a snapshot swapped whole under m_mutex), the channel list (under
// m_mutex) and the counters (atomic) may be read by any thread; apply and load run in the GUI
// thread. A channel's own state belongs to its producer thread.

#include "streaming/oscwriter.h"
#include "streaming/udptxrule.h"
#include "streaming/vmchumanoid.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct PoseTables;

// Why a target entry was refused.
enum class VmcTargetError { None = 0, Empty, NoPort, BadPort, PortOutOfRange, Unresolved, NoIpv4 };
const char* vmcTargetErrorText(VmcTargetError error);  // English, for the log

struct VmcTargetEntry {
    QString text;           // the entry as written, trimmed
    UdpTarget target;       // valid when error is None
    VmcTargetError error = VmcTargetError::None;
    bool valid() const { return error == VmcTargetError::None; }
};

// Looks up a host name; returns a null address (and leaves error set) when it does not resolve.
using VmcResolver = std::function<QHostAddress(const QString& host, VmcTargetError* error)>;
// The default: an IPv4 address as written, else the name looked up (its first IPv4 address).
QHostAddress vmcResolveHost(const QString& host, VmcTargetError* error);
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

class VmcActorChannel;

class VmcSender
{
public:
    // Writes one datagram to target (the streaming socket queues it for its send loop).
    using DatagramOut = std::function<void(const char* data, int length, const UdpTarget& target)>;

    explicit VmcSender(DatagramOut out = {});

    // Reads [VMC] from config.ini; refused entries and rates are written to the log.
    void loadSettings(const VmcResolver& resolver = vmcResolveHost);
    // Takes effect with the next frame of every actor.
    void apply(const VmcSettings& settings);
    VmcSettings settings() const;

    // Channels in the order of the actor list: an actor's place picks its target.
    void attach(VmcActorChannel* channel);
    void detach(VmcActorChannel* channel);

    // Where channel's frames go now: false when sending is off or its place has no valid target.
    struct Route {
        UdpTarget target;
        int rate = VmcSettings::kDefaultRate;
    };
    bool route(const VmcActorChannel* channel, Route* route) const;
    void write(const char* data, int length, const UdpTarget& target);
    // Seconds since the sender was made (/VMC/Ext/T).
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
    DatagramOut m_out;
    const std::chrono::steady_clock::time_point m_start;
    mutable std::mutex m_mutex;
    std::shared_ptr<const VmcSettings> m_settings;
    std::vector<VmcActorChannel*> m_channels;
    std::atomic<std::uint64_t> m_messages{0};
    std::atomic<std::uint64_t> m_frames{0};
};

// One actor's VMC output. sendFrame runs in the actor's producer thread only.
class VmcActorChannel
{
public:
    using StateSource = std::function<VmcActorState()>;
    VmcActorChannel() = default;
    VmcActorChannel(const VmcActorChannel&) = delete;
    VmcActorChannel& operator=(const VmcActorChannel&) = delete;

    // Set once, before the first frame.
    void setStateSource(StateSource source) { m_state = std::move(source); }

    // One frame of the pose stream (frame numbers in hundredths of a second): sent when the VMC
    // rate calls for it. Returns the number of bundles written.
    int sendFrame(VmcSender& sender, std::uint32_t frameNumber, const PoseTables& tables);

    // Milliseconds (sender clock) of the last frame sent, -1 none; any thread.
    std::int64_t lastSentMs() const { return m_lastSentMs.load(); }
    const OscBundleWriter& lastFrame() const { return m_writer; }

private:
    StateSource m_state;
    bool m_sentBefore = false;
    std::uint64_t m_lastSlot = 0;
    VmcSkeletonFrame m_frame;
    VmcHumanoidPose m_pose{};
    OscBundleWriter m_writer;
    std::atomic<std::int64_t> m_lastSentMs{-1};
};
