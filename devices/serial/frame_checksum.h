#pragma once

#include <cstdint>

// The checksum byte 1 of the framed device protocols: 0 minus First minus every byte from
// byte 2 to the end of a frame of Length bytes, modulo 256. With First the frame's byte 0,
// all bytes of the frame, checksum included, add up to 0.
uint8_t ZeroSumChecksum(uint8_t First, const uint8_t *Frame, int Length);
