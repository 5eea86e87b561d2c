/*
 * Negates a frame's byte sum modulo 256: First 2 and a lone payload byte 5 give 249.
 */
#include "devices/serial/frame_checksum.h"

uint8_t ZeroSumChecksum(uint8_t First, const uint8_t *Frame, int Length)
{
    uint8_t sum = uint8_t(0 - First);
    for (int i = 2; i < Length; ++i)
        sum = uint8_t(sum - Frame[i]);
    return sum;
}
