#pragma once
// Counters of the network intake: frames seen, records decoded, frames lost and drops by reason.
// Written by the capture thread, read by anyone (relaxed atomics; a snapshot is a plain copy).

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>

enum class NetDrop : int {
    NotOurs = 0,     // not IPv4/UDP to the data port
    Truncated,
    BadLength,
    BadMagic,
    BadVersion,
    BadChecksum,
    UnknownKind,
    Fragment,
    BadPosition,     // sensor position 47 or above
    UnboundSource,   // no router of that suit on that card sent it
    Duplicate,       // frame number already seen (or older within the window)
    OwnFrame,        // a host-to-router frame (ours or another host's)
    TooManySuits,
    Count
};

const char* netDropName(NetDrop reason);

struct NetCounterSnapshot
{
    std::uint64_t frames = 0;        // captured frames handed to the decoder
    std::uint64_t sensorFrames = 0;  // sensor records delivered
    std::uint64_t routerInfos = 0;   // discovery replies and announces
    std::uint64_t statuses = 0;      // suit status frames
    std::uint64_t bodyReceived = 0;  // body-sensor frame numbers received
    std::uint64_t bodyLost = 0;      // body-sensor frame numbers skipped
    std::array<std::uint64_t, static_cast<int>(NetDrop::Count)> drops{};

    std::uint64_t totalDrops() const;
    // Lost share of body-sensor frames in percent (0 when nothing arrived).
    double lostPercent() const;
    // "frames=... records=... lost=...% drops: Truncated=2 ..." (only non-zero drops).
    QString describe() const;
};

class NetCounters
{
public:
    void addFrame() { m_frames.fetch_add(1, std::memory_order_relaxed); }
    void addSensorFrames(std::uint64_t n) { m_sensorFrames.fetch_add(n, std::memory_order_relaxed); }
    void addRouterInfo() { m_routerInfos.fetch_add(1, std::memory_order_relaxed); }
    void addStatus() { m_statuses.fetch_add(1, std::memory_order_relaxed); }
    void addBody(std::uint64_t received, std::uint64_t lost)
    {
        m_bodyReceived.fetch_add(received, std::memory_order_relaxed);
        m_bodyLost.fetch_add(lost, std::memory_order_relaxed);
    }
    void addDrop(NetDrop reason) { m_drops[static_cast<int>(reason)].fetch_add(1, std::memory_order_relaxed); }
    std::uint64_t drops(NetDrop reason) const { return m_drops[static_cast<int>(reason)].load(std::memory_order_relaxed); }
    NetCounterSnapshot snapshot() const;

private:
    std::atomic<std::uint64_t> m_frames{0};
    std::atomic<std::uint64_t> m_sensorFrames{0};
    std::atomic<std::uint64_t> m_routerInfos{0};
    std::atomic<std::uint64_t> m_statuses{0};
    std::atomic<std::uint64_t> m_bodyReceived{0};
    std::atomic<std::uint64_t> m_bodyLost{0};
    std::array<std::atomic<std::uint64_t>, static_cast<int>(NetDrop::Count)> m_drops{};
};
