/*
 * Hands samples from one thread to another through a fixed slot array addressed by a head index
 * and a size, both changed only under the mutex.
 */
#include "plots/core/SampleRing.h"

#include <algorithm>

SampleRing::SampleRing() : m_slots(kCapacity) {}

void SampleRing::push(double time, const float* values, int count)
{
    PlotSample s;
    s.time = time;
    s.count = std::max(0, std::min(count, kMaxRawSampleValues));
    std::copy_n(values, s.count, s.values.begin());
    std::lock_guard<std::mutex> lock(m_mutex);
    // Head moves on before the write, so the oldest slot is the one reused: head 0 and size 1024
    // become 1 and 1023, giving slot 0.
    if (m_size == kCapacity) {
        m_head = (m_head + 1) % kCapacity;
        --m_size;
        ++m_overwritten;
    }
    m_slots[(m_head + m_size) % kCapacity] = s;
    ++m_size;
}

void SampleRing::drain(std::vector<PlotSample>& out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    out.reserve(out.size() + m_size);
    for (std::size_t k = 0; k < m_size; ++k)
        out.push_back(m_slots[(m_head + k) % kCapacity]);
    m_head = 0;
    m_size = 0;
}

void SampleRing::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_head = 0;
    m_size = 0;
}

std::uint64_t SampleRing::overwritten() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_overwritten;
}
