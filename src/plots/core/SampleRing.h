#pragma once
// A fixed ring of live plot samples between one producer thread (capture or pose step) and the GUI
// thread. The producer pushes (time, up to 8 raw floats); the GUI drains everything at once. The
// mutex is held only to copy a sample in or the ring out, never while either side computes. A full
// ring overwrites its oldest sample, and counts it.

#include "plots/core/LiveSamples.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

struct PlotSample
{
    double time = 0.0;  // seconds of the core monotonic clock
    int count = 0;      // raw values used
    std::array<float, kMaxRawSampleValues> values{};
};

class SampleRing
{
public:
    static constexpr std::size_t kCapacity = 1024;

    SampleRing();

    /// Producer side: stores one sample (values beyond 8 are cut).
    void push(double time, const float* values, int count);
    /// GUI side: appends every stored sample, oldest first, to `out` and empties the ring.
    void drain(std::vector<PlotSample>& out);
    /// Empties the ring (the overwrite count stays).
    void clear();
    /// Samples lost because the ring was full when a new one came.
    std::uint64_t overwritten() const;

private:
    mutable std::mutex m_mutex;
    std::vector<PlotSample> m_slots;
    std::size_t m_head = 0;   // oldest sample
    std::size_t m_size = 0;
    std::uint64_t m_overwritten = 0;
};
