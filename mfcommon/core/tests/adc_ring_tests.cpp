/*
 * Checks the ring buffer's positions, its reads across the end and its overflow flag. Positions
 * count from 1 to the capacity, and equal positions mean an empty ring, so a ring of n holds at
 * most n - 1 unread samples.
 */
#include "mfcommon/core/hardware/mring_buffer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

void PushRun(TMRingBuffer &Ring, int From, int Count)
{
    for (int v = From; v < From + Count; ++v)
        Ring.Push(uint16_t(v));
}

TEST(MRingBuffer, ReadsAcrossTheEndInOrder)
{
    TMRingBuffer ring(8);
    PushRun(ring, 1, 6);
    std::vector<uint16_t> out(8, 0);
    ASSERT_EQ(ring.Read(out.data(), 5), 5);
    // Write position 7, read position 6: the next five wrap past the capacity.
    PushRun(ring, 7, 5);
    // From 7 the five pushes go through 8, 1, 2 and 3 to 4. One old sample and five new ones are
    // unread.
    EXPECT_EQ(ring.WritePos(), 4);
    EXPECT_EQ(ring.Available(), 6);
    out.assign(8, 0);
    ASSERT_EQ(ring.Read(out.data(), 8), 6);
    EXPECT_EQ(std::vector<uint16_t>(out.begin(), out.begin() + 6), (std::vector<uint16_t>{6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(ring.ReadPos(), 4);
    EXPECT_EQ(ring.Available(), 0);
    EXPECT_EQ(ring.Read(out.data(), 3), 0);
    EXPECT_FALSE(ring.Overflow());
}

TEST(MRingBuffer, SkipsWithoutADestination)
{
    TMRingBuffer ring(6000);
    EXPECT_FALSE(ring.Written());
    PushRun(ring, 0, 100);
    EXPECT_TRUE(ring.Written());
    // A null destination still moves the read position on, and a count beyond what is there is cut
    // to the 100 available.
    EXPECT_EQ(ring.Read(nullptr, 32767), 100);
    EXPECT_EQ(ring.Available(), 0);
    EXPECT_EQ(ring.Read(nullptr, -5), 0);
}

TEST(MRingBuffer, AFullRingFlagsItsOverflowAndKeepsWriting)
{
    TMRingBuffer ring(4);
    PushRun(ring, 1, 3);
    EXPECT_FALSE(ring.Overflow());
    ring.Push(4); // the write position meets the read position: everything unread is lost
    EXPECT_TRUE(ring.Overflow());
    EXPECT_EQ(ring.Available(), 0);
    ring.ClearOverflow();
    // Writing goes on from where the positions met, so only the samples after the overflow are
    // read back.
    PushRun(ring, 5, 2);
    std::vector<uint16_t> out(4, 0);
    EXPECT_EQ(ring.Read(out.data(), 4), 2);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 6);

    ring.Push(7);
    ring.Clear();
    // Clear returns both positions to 1, the starting position, and drops the unread 7.
    EXPECT_EQ(ring.WritePos(), 1);
    EXPECT_EQ(ring.ReadPos(), 1);
    EXPECT_EQ(ring.Available(), 0);
    EXPECT_FALSE(ring.Overflow());
}

} // namespace
