#pragma once
// The decoder of captured router frames: checks every layer (Ethernet, IPv4, UDP, header, CRC,
// body layout), turns sensor records into SensorFrame values, keeps per suit the last frame
// number of every sensor position (repeated numbers are dropped) and the lost-frame window of the
// 17 body sensors, and counts every drop by reason.
//
// Thread rule: one decoder belongs to one thread (the capture thread); only counters() may be
// read from other threads. The router directory is asked on that thread and guards itself.

#include "devices/net/NetCounters.h"
#include "devices/net/RouterProtocol.h"
#include "devices/net/RouterRecords.h"
#include "platform/SensorFrame.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <vector>

class w9msghandle
{
public:
    static constexpr int MaxSuits = 64;
    static constexpr int WindowSize = 100;        // lost-frame slots per body sensor
    static constexpr std::uint32_t ResetJump = 1000;  // a jump over this resets the window
    static constexpr std::uint32_t StaleWindow = 100; // older numbers within this are duplicates

    enum Result {
        Dropped,       // counted under a drop reason
        SensorRecords, // frames holds the decoded records (possibly none when all were dropped)
        RouterInfo,    // a discovery reply or announce in routerInfo
        SuitStatus,    // a suit status in status
    };

    struct Output
    {
        routerproto::Kind kind = routerproto::KindSensorSingle;
        std::uint32_t suit = 0;
        routerproto::Endpoints ends;
        std::vector<SensorFrame> frames;  // cleared on every call; capacity kept
        routerproto::RouterInfoBody routerInfo;
        routerproto::SuitStatusBody status;
        NetDrop drop = NetDrop::Count;    // the reason when Dropped
    };

    w9msghandle();

    // Null: every source is accepted (tools that read a file without discovery).
    void setRouterDirectory(const RouterDirectory* directory) { m_directory = directory; }

    // Decodes one captured Ethernet frame received on card at receiveMs (performance counter).
    Result decodeFrame(const std::uint8_t* frame, std::size_t length, int card, double receiveMs, Output& out);

    // One sensor record (SensorRecordSize bytes) into a frame: false for positions 47 and above.
    // Sets the marker flash flag from the frame number and takes the decode-begin latency mark.
    bool decodeSingleSensorRecord(const std::uint8_t* record, std::uint32_t suit, double receiveMs, SensorFrame& out);
    // A decoded record as a frame of a suit (no side effects: any thread).
    static void recordToFrame(const routerproto::SensorRecord& record, std::uint32_t suit, double receiveMs,
                              SensorFrame& out);
    // The records of a multi-record body into out (appended); returns how many were decoded.
    int decodeMultiSensorRecord(const std::uint8_t* body, std::size_t length, std::uint32_t suit, double receiveMs,
                                std::vector<SensorFrame>& out);

    // Lost-frame bytes of a suit's 17 body sensors, 100 per sensor (non-zero = received);
    // empty when the suit is unknown.
    QByteArray lostFrameBytes(std::uint32_t suit) const;
    // Forgets every suit's frame numbers and windows.
    void reset();

    const NetCounters& counters() const { return m_counters; }
    NetCounters& counters() { return m_counters; }

private:
    struct SuitTrack
    {
        std::uint32_t suit = 0;
        std::array<std::uint32_t, routerproto::SensorPositions> last{};
        std::array<bool, routerproto::SensorPositions> seen{};
        std::array<std::uint64_t, routerproto::BodySensors> seq{};
        std::array<std::array<std::uint8_t, WindowSize>, routerproto::BodySensors> window{};
    };

    SuitTrack* track(std::uint32_t suit);
    const SuitTrack* findTrack(std::uint32_t suit) const;
    // False when the frame number repeats or is older within the stale window.
    bool acceptFrameNumber(SuitTrack& t, int position, std::uint32_t frameNumber);
    Result drop(Output& out, NetDrop reason);

    const RouterDirectory* m_directory = nullptr;
    std::vector<SuitTrack> m_tracks;
    NetCounters m_counters;
};
