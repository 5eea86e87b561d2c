/*
 * Counts, tests and sets bits with masks and shifts on unsigned values; IsBitSet maps its 1-based
 * number onto the 0-based TestBit.
 */
#include "common/math/bits.h"

#include <bit>

int CountBits(uint32_t value, int n)
{
    if (n < 0) return 0;
    // Shifting by 32 would be undefined, so n = 32 skips the mask; n = 4 gives the mask 15.
    if (n > 0 && n < 32) value &= (uint32_t(1) << n) - 1;
    return std::popcount(value);
}

bool IsBitSet(int32_t value, int n)
{
    if (n < 1 || n > 32) return false;
    return TestBit(value, n - 1);
}

void SetBit(int32_t &value, int n)
{
    if (n < 0 || n > 31) return;
    value = static_cast<int32_t>(static_cast<uint32_t>(value) | (uint32_t(1) << n));
}

bool TestBit(int32_t value, int n)
{
    if (n < 0 || n > 31) return false;
    return (static_cast<uint32_t>(value) >> n) & 1u;
}
