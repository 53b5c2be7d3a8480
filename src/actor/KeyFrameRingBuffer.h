#pragma once
// The recording ring of one actor: 1080 KeyFrameData slots between the pose step (producer, timer
// thread) and the recorder (consumer, recorder thread).
//
// Thread rule:
// - push() is called by one producer thread only, pop() by one consumer thread only. Both take
//   the ring's mutex just long enough to copy a frame into a slot (push) or swap a slot out (pop);
//   neither waits for the other side. When all slots are full, push() drops the new frame and
//   counts it (overflowCount); it never blocks and never overwrites a frame not yet taken.
// - The solver-state vectors (basicDataFloats, basicDataBools) and firstDerivation are written by
//   the producer before its first push of this recording and read by the consumer only after it
//   has popped a frame; the mutex of push/pop orders the two. The stored flags are atomic.
// - reset() is for the owner, while neither thread uses the ring.
// Header-only (see KeyFrameData.h).
// After the first lap the slots keep their vectors' capacity, so push() does not allocate.

#include "solver/SegmentRecords.h"
#include "actor/KeyFrameData.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class KeyFrameRingBuffer
{
public:
    static constexpr int kSlotCount = 1080;

    KeyFrameRingBuffer();
    KeyFrameRingBuffer(const KeyFrameRingBuffer&) = delete;
    KeyFrameRingBuffer& operator=(const KeyFrameRingBuffer&) = delete;

    /// Producer: stores a copy of the frame and advances the write cursor modulo kSlotCount.
    /// Returns false (frame dropped, overflow counted) when every slot holds an unread frame.
    bool push(const KeyFrameData& frame);
    /// Consumer: takes the oldest unread frame into `out` (its previous contents go to the freed
    /// slot). Returns false when the ring is empty.
    bool pop(KeyFrameData& out);

    /// Unread frames now.
    int size() const;
    /// The largest number of unread frames seen since construction or reset.
    int highestFill() const;
    /// Frames dropped because the ring was full.
    uint64_t overflowCount() const;
    /// Frames accepted by push().
    uint64_t pushedCount() const;

    /// Empties the ring, clears counters, flags and stored solver state (owner only, idle ring).
    void reset();

    // Solver state of the first frame of a recording (see the thread rule).
    int isBasicDataStored() const { return m_basicDataStored.load(std::memory_order_acquire); }
    void setBasicDataStored(int stored) { m_basicDataStored.store(stored, std::memory_order_release); }
    std::vector<float>& basicDataFloats() { return m_basicFloats; }
    std::vector<bool>& basicDataBools() { return m_basicBools; }
    const std::vector<float>& basicDataFloats() const { return m_basicFloats; }
    const std::vector<bool>& basicDataBools() const { return m_basicBools; }

    int isDerivationStored() const { return m_derivationStored.load(std::memory_order_acquire); }
    void setDerivationStored(int stored) { m_derivationStored.store(stored, std::memory_order_release); }
    ifDerivation& firstDerivation() { return m_firstDerivation; }
    const ifDerivation& firstDerivation() const { return m_firstDerivation; }

private:
    mutable std::mutex m_mutex;
    std::vector<KeyFrameData> m_slots;
    int m_writeIndex = 0;  // next slot to write
    int m_readIndex = 0;   // next slot to read
    int m_count = 0;       // unread frames
    int m_highestFill = 0;
    uint64_t m_overflows = 0;
    uint64_t m_pushed = 0;

    std::atomic<int> m_basicDataStored{0};
    std::atomic<int> m_derivationStored{0};
    std::vector<float> m_basicFloats;
    std::vector<bool> m_basicBools;
    ifDerivation m_firstDerivation;
};

// ---- inline definitions

inline KeyFrameRingBuffer::KeyFrameRingBuffer() : m_slots(kSlotCount) {}

inline bool KeyFrameRingBuffer::push(const KeyFrameData& frame)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_count == kSlotCount) {
        ++m_overflows;
        return false;
    }
    m_slots[m_writeIndex] = frame;  // reuses the slot's capacity
    m_writeIndex = (m_writeIndex + 1) % kSlotCount;
    ++m_count;
    ++m_pushed;
    if (m_count > m_highestFill)
        m_highestFill = m_count;
    return true;
}

inline bool KeyFrameRingBuffer::pop(KeyFrameData& out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_count == 0)
        return false;
    out.swap(m_slots[m_readIndex]);
    m_readIndex = (m_readIndex + 1) % kSlotCount;
    --m_count;
    return true;
}

inline int KeyFrameRingBuffer::size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_count;
}

inline int KeyFrameRingBuffer::highestFill() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_highestFill;
}

inline uint64_t KeyFrameRingBuffer::overflowCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_overflows;
}

inline uint64_t KeyFrameRingBuffer::pushedCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pushed;
}

inline void KeyFrameRingBuffer::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_writeIndex = m_readIndex = m_count = m_highestFill = 0;
    m_overflows = m_pushed = 0;
    m_basicDataStored.store(0);
    m_derivationStored.store(0);
    m_basicFloats.clear();
    m_basicBools.clear();
    m_firstDerivation = ifDerivation{};
}
