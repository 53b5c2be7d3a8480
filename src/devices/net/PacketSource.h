#pragma once
// One source of captured Ethernet frames with a way to send frames back: a live network adapter
// (libpcap), a capture file, or the in-process router simulator. The capture thread reads every
// source; the card monitor's thread sends through it.
//
// Thread rule: open/close on the owner's thread before/after the capture thread uses the source;
// readAvailable and waitHandle from the capture thread only; send from one other thread (the card
// monitor) and must not share state with reading; interrupt from any thread.

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

class FrameSink
{
public:
    virtual ~FrameSink() = default;
    // One captured frame; data is valid for the call only. timeMs: performance-counter
    // milliseconds of its arrival (capture files give their own time line).
    virtual void onFrame(const std::uint8_t* data, std::size_t length, double timeMs) = 0;

    // The kernel's capture instant of the frame being handed to onFrame, in nanoseconds since the
    // Unix epoch: set by live adapter sources (directly or through the capture helper) just before
    // each call; -1 where the source has none (capture files, the simulator).
    std::int64_t captureTimeNs = -1;
};

// Nanoseconds since the Unix epoch of seconds and nanoseconds.
inline std::int64_t epochNanoseconds(std::uint64_t seconds, std::uint32_t nanoseconds)
{
    return static_cast<std::int64_t>(seconds) * 1000000000 + static_cast<std::int64_t>(nanoseconds);
}

class PacketSource
{
public:
    virtual ~PacketSource() = default;

    virtual QString name() const = 0;
    virtual QString description() const { return name(); }
    // 6 wired Ethernet, 71 wireless.
    virtual int adapterType() const { return 6; }
    virtual std::array<std::uint8_t, 6> macAddress() const { return {}; }
    virtual std::uint32_t ipv4Address() const { return 0; }

    // Opens capture and send handles; on failure error names the cause and the fix.
    virtual bool open(QString& error) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // A descriptor that becomes readable when frames wait (poll(2)); -1 when the source has none
    // and readAvailable is to be called on every pass.
    virtual int waitHandle() const = 0;
    // Milliseconds until the next frame is due for a paced source without a handle; -1: unknown.
    virtual double msUntilNextFrame() const { return -1.0; }
    // Reads at most maxFrames waiting frames without blocking; returns how many were handed to
    // the sink, or -1 once a finite source (a capture file) has ended.
    virtual int readAvailable(FrameSink& sink, int maxFrames) = 0;
    // True for sources that end (capture files).
    virtual bool isFinite() const { return false; }

    // Sends one frame; false with error when it cannot be sent.
    virtual bool send(const std::uint8_t* frame, std::size_t length, QString& error) = 0;

    // Makes a blocked read return soon (stop).
    virtual void interrupt() {}
};
