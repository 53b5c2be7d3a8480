/*
 * Checks the per-frame take record and the ring buffer that hands such records from one thread to
 * another. The record tests cover member sizes, append order, swapping and clearing. The ring
 * tests follow frames from push to pop: first in order on one thread, then past capacity, then
 * through a reset, and last between a producer and a consumer thread. In the ring tests the frame
 * time doubles as a sequence number, so order and loss can be read from the popped times.
 */
#include "SampleFrames.h"
#include "actor/KeyFrameData.h"
#include "actor/KeyFrameRingBuffer.h"

#include <gtest/gtest.h>

#include <thread>

TEST(KeyFrameData, SampleFrameHasTheOutputStepCounts)
{
    const KeyFrameData k = makeSampleFrame(0.5, 3, 2);
    // Sizes count single values, not bones: member 1 holds four per bone of the 53-bone order, 53
    // * 4 = 212, and member 14 four per body sensor, 17 * 4 = 68.
    const std::size_t expected[KeyFrameData::kMemberCount] = {
        92, 212, 92, 0, 69, 6, 6, 2, 2, 2, 6, 6, 2, 2, 68, 51, 51, 51, 51, 51, 68,
        0, 212, 159, 159, 208, 156, 52, 3, 14, 128, 128, 90};
    for (int m = 0; m < KeyFrameData::kMemberCount; ++m)
        EXPECT_EQ(k.memberSize(m), expected[m]) << "member " << m;
    // The table covers indices 0 to 32, so 33 is the first past the end.
    EXPECT_EQ(k.memberSize(33), 0u);
    // Null here does not mean empty: member 7 holds two values, but they are not reachable as
    // floats.
    EXPECT_EQ(k.floatMember(7), nullptr);
    EXPECT_EQ(k.floatMember(-1), nullptr);
    EXPECT_EQ(k.floatMember(2), &k.member2);
}

TEST(KeyFrameData, PushAppendsInArgumentOrder)
{
    KeyFrameData k;
    k.pushMember5(1, 2, 3, 4, 5, 6);
    k.pushMember5(7, 8, 9, 10, 11, 12);
    k.pushMember8(-2, 3);
    k.pushMember29(1, 2, 3, 4, 5, 6, 7);
    k.setExtraValues({9.5f});
    EXPECT_EQ(k.member5, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(k.member8, (std::vector<int16_t>{-2, 3}));
    EXPECT_EQ(k.member29, (std::vector<float>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(k.extraValues, (std::vector<float>{9.5f}));
}

TEST(KeyFrameData, ClearAndSwap)
{
    KeyFrameData a = makeSampleFrame(1.0, 1);
    KeyFrameData b = makeSampleFrame(2.0, 2);
    const KeyFrameData a0 = a, b0 = b;
    a.swap(b);
    EXPECT_EQ(a, b0);
    EXPECT_EQ(b, a0);
    // Read after the swap and before the clear, so that it is the capacity of the buffer being
    // cleared. Keeping it lets a reused record refill without allocating.
    const std::size_t capacity = a.member22.capacity();
    a.clear();
    EXPECT_EQ(a, KeyFrameData());
    EXPECT_EQ(a.member22.capacity(), capacity);
}

TEST(KeyFrameRingBuffer, KeepsOrderAndCopiesFrames)
{
    KeyFrameRingBuffer ring;
    KeyFrameData k = makeSampleFrame(0.0, 1);
    EXPECT_TRUE(ring.push(k));
    k.time = 99.0;  // the caller's record stays its own
    EXPECT_TRUE(ring.push(makeSampleFrame(0.01, 2)));
    EXPECT_EQ(ring.size(), 2);
    KeyFrameData out;
    ASSERT_TRUE(ring.pop(out));
    // Compared with a freshly built sample, because k no longer has the time it was pushed with.
    EXPECT_EQ(out, makeSampleFrame(0.0, 1));
    ASSERT_TRUE(ring.pop(out));
    EXPECT_EQ(out.time, 0.01);
    EXPECT_FALSE(ring.pop(out));
}

TEST(KeyFrameRingBuffer, FullRingDropsAndCountsWithoutOverwriting)
{
    KeyFrameRingBuffer ring;
    KeyFrameData k;
    // The last five pushes are refused, which leaves times 0 to kSlotCount - 1 in the ring.
    for (int i = 0; i < KeyFrameRingBuffer::kSlotCount + 5; ++i) {
        k.time = i;
        ring.push(k);
    }
    EXPECT_EQ(ring.size(), KeyFrameRingBuffer::kSlotCount);
    EXPECT_EQ(ring.overflowCount(), 5u);
    // Refused frames are left out of this count; they appear only in overflowCount.
    EXPECT_EQ(ring.pushedCount(), uint64_t(KeyFrameRingBuffer::kSlotCount));
    EXPECT_EQ(ring.highestFill(), KeyFrameRingBuffer::kSlotCount);
    KeyFrameData out;
    ASSERT_TRUE(ring.pop(out));
    EXPECT_EQ(out.time, 0.0);  // the oldest frame survived
    // Wrap: the freed slot takes the next frame, read back last.
    k.time = 5000;
    EXPECT_TRUE(ring.push(k));
    for (int i = 1; i < KeyFrameRingBuffer::kSlotCount; ++i) {
        ASSERT_TRUE(ring.pop(out));
        EXPECT_EQ(out.time, double(i));
    }
    ASSERT_TRUE(ring.pop(out));
    EXPECT_EQ(out.time, 5000.0);
    EXPECT_EQ(ring.size(), 0);
    // The peak stays after the ring is drained; popping does not lower it.
    EXPECT_EQ(ring.highestFill(), KeyFrameRingBuffer::kSlotCount);
}

TEST(KeyFrameRingBuffer, StoredStateAndReset)
{
    KeyFrameRingBuffer ring;
    EXPECT_EQ(ring.isBasicDataStored(), 0);
    EXPECT_EQ(ring.isDerivationStored(), 0);
    ring.basicDataFloats() = {1.5f, 2.5f};
    ring.basicDataBools() = {true, false, true};
    ring.setBasicDataStored(1);
    ring.firstDerivation().rightSupport = true;
    ring.setDerivationStored(1);
    // A push must leave the stored solver state alone; only the reset below clears it.
    ring.push(KeyFrameData());
    EXPECT_NE(ring.isBasicDataStored(), 0);
    EXPECT_TRUE(ring.firstDerivation().rightSupport);
    ring.reset();
    EXPECT_EQ(ring.size(), 0);
    EXPECT_EQ(ring.pushedCount(), 0u);
    EXPECT_EQ(ring.highestFill(), 0);
    EXPECT_EQ(ring.isBasicDataStored(), 0);
    EXPECT_EQ(ring.isDerivationStored(), 0);
    EXPECT_TRUE(ring.basicDataFloats().empty());
    EXPECT_FALSE(ring.firstDerivation().rightSupport);
}

// One producer and one consumer thread: every frame is either taken, in order, or counted as an
// overflow.
TEST(KeyFrameRingBuffer, ProducerAndConsumerThreads)
{
    KeyFrameRingBuffer ring;
    constexpr int kFrames = 20000;
    std::atomic<bool> done{false};
    std::vector<double> taken;
    std::thread consumer([&] {
        KeyFrameData out;
        for (;;) {
            if (ring.pop(out))
                taken.push_back(out.time);
            else if (done.load())
                break;
            else
                std::this_thread::yield();
        }
        // The producer may push its last frames between a failed pop and the load of done, so the
        // ring is drained once more after the flag is seen.
        while (ring.pop(out))
            taken.push_back(out.time);
    });
    KeyFrameData k = makeSampleFrame(0.0);
    for (int i = 0; i < kFrames; ++i) {
        k.time = i;
        ring.push(k);
    }
    done = true;
    // taken has no lock, so it may be read here only once the consumer has ended.
    consumer.join();
    EXPECT_EQ(taken.size() + ring.overflowCount(), std::size_t(kFrames));
    // Dropped frames leave gaps, so times need only rise: 4, 5, 9 passes, while a repeated or
    // swapped frame fails.
    for (std::size_t i = 1; i < taken.size(); ++i)
        ASSERT_LT(taken[i - 1], taken[i]);
    EXPECT_LE(ring.highestFill(), KeyFrameRingBuffer::kSlotCount);
}
