#pragma once

#include <cstdint>

// Bit tests on hardware words and channel masks.

// The number of set bits among the lowest n bits of value; n = 0 (or above 32) counts all
// 32, a negative n counts none.
int CountBits(uint32_t value, int n);

// Bit n - 1 of value, for n = 1..32; false for any other n.
bool IsBitSet(int32_t value, int n);

// Sets bit n (0..31) of value; other n leave it unchanged.
void SetBit(int32_t &value, int n);

// Bit n (0..31) of value; false for any other n.
bool TestBit(int32_t value, int n);
