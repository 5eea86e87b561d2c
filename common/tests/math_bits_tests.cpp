/*
 * Checks the bit helpers at the edges of a 32-bit word. Bit numbers differ between them: IsBitSet
 * takes 1 to 32, while SetBit and TestBit take 0 to 31. A number outside its range reads as false
 * or leaves the value unchanged.
 */
#include "common/math/bits.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(MathBits, CountBitsCountsTheLowestBits)
{
    const struct
    {
        uint32_t value;
        // A count of 0 means the whole word, as does one above 32, but -1 counts nothing.
        int n, expected;
    } cases[] = {
        {0xFF, 4, 4},        {0xF0, 4, 0},       {0xFFFFFFFF, 0, 32}, {0xFFFFFFFF, 32, 32}, {0xFFFFFFFF, 40, 32},
        {0x80000001, 31, 1}, {0x80000001, 0, 2}, {0x5, 1, 1},         {0x5, -1, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CountBits(c.value, c.n), c.expected) << std::hex << c.value << std::dec << " " << c.n;
}

TEST(MathBits, IsBitSetCountsFromOne)
{
    EXPECT_TRUE(IsBitSet(1, 1));
    EXPECT_FALSE(IsBitSet(1, 2));
    EXPECT_TRUE(IsBitSet(2, 2));
    EXPECT_TRUE(IsBitSet(INT_MIN, 32));
    EXPECT_FALSE(IsBitSet(-1, 0));
    EXPECT_FALSE(IsBitSet(-1, 33));
}

TEST(MathBits, SetBitAndTestBitCountFromZero)
{
    int32_t value = 0;
    SetBit(value, 0);
    SetBit(value, 3);
    EXPECT_EQ(value, 9);
    SetBit(value, 31);
    EXPECT_EQ(value, INT_MIN + 9);
    SetBit(value, 32);
    SetBit(value, -1);
    EXPECT_EQ(value, INT_MIN + 9);

    EXPECT_TRUE(TestBit(4, 2));
    EXPECT_FALSE(TestBit(4, 1));
    EXPECT_TRUE(TestBit(INT_MIN, 31));
    EXPECT_FALSE(TestBit(-1, 32));
    EXPECT_FALSE(TestBit(-1, -1));
}

} // namespace
