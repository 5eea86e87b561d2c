#pragma once

#include <vector>

// Golden port writes of the connector boards, worked out by hand from their bus protocols.
//
// "KB40-D": a register is set over two ports without settling time: address 0, the value on
// the data port 1, the register with the strobe 0x10 on port 0, address 0 again.
// "KB40-C2": everything on port 0 with settling time: each of the 8 value bits, most
// significant first, without and with the clock 2, then the register without, with and again
// without the latch 0x80.
// Acoustic stimulator: base 1, then each of the 32 word bits, most significant first, as
// base + data bit (0 or the board's data value) without, with and again without the clock,
// then 0 and base; on the "KB40-C3" on port 0 with clock 4 and data 16, on the "KB40-C2" on
// port 1 with clock 2 and data 4; all with settling time.
namespace golden {

// "KB40-C2": the trigger gate (register 0x10) with the values 0x49, 0x39, 0x3F and 0x9B.
inline const std::vector<int> kC2Trg49 = {0, 2, 1, 3, 0, 2, 0, 2, 1, 3, 0, 2, 0, 2, 1, 3, 0x10, 0x90, 0x10};
inline const std::vector<int> kC2Trg39 = {0, 2, 0, 2, 1, 3, 1, 3, 1, 3, 0, 2, 0, 2, 1, 3, 0x10, 0x90, 0x10};
inline const std::vector<int> kC2Trg3F = {0, 2, 0, 2, 1, 3, 1, 3, 1, 3, 1, 3, 1, 3, 1, 3, 0x10, 0x90, 0x10};
inline const std::vector<int> kC2Trg9B = {1, 3, 0, 2, 0, 2, 1, 3, 1, 3, 0, 2, 1, 3, 1, 3, 0x10, 0x90, 0x10};
// "KB40-C2": register 0x50 (the LED bar) with 0xA5.
inline const std::vector<int> kC2Led7A5 = {1, 3, 0, 2, 1, 3, 0, 2, 0, 2, 1, 3, 0, 2, 1, 3, 0x50, 0xD0, 0x50};

// The word 0x80000005 on the "KB40-C3" (port 0), one line per 4 bits.
inline const std::vector<int> kAepC3Word80000005 = {1,                                           // base
                                                    17, 21, 17, 1,  5,  1,  1, 5, 1, 1,  5,  1,  // 8
                                                    1,  5,  1,  1,  5,  1,  1, 5, 1, 1,  5,  1,  // 0
                                                    1,  5,  1,  1,  5,  1,  1, 5, 1, 1,  5,  1,  // 0
                                                    1,  5,  1,  1,  5,  1,  1, 5, 1, 1,  5,  1,  // 0
                                                    1,  5,  1,  1,  5,  1,  1, 5, 1, 1,  5,  1,  // 0
                                                    1,  5,  1,  1,  5,  1,  1, 5, 1, 1,  5,  1,  // 0
                                                    1,  5,  1,  1,  5,  1,  1, 5, 1, 1,  5,  1,  // 0
                                                    1,  5,  1,  17, 21, 17, 1, 5, 1, 17, 21, 17, // 5
                                                    0,  1};                                      // 0, base

// The idle word 0x02000000 of a reset on the "KB40-C3" (port 0).
inline const std::vector<int> kAepC3Word02000000 = {1,                                     // base
                                                    1, 5, 1, 1, 5, 1, 1,  5,  1,  1, 5, 1, // 0
                                                    1, 5, 1, 1, 5, 1, 17, 21, 17, 1, 5, 1, // 2
                                                    1, 5, 1, 1, 5, 1, 1,  5,  1,  1, 5, 1, // 0
                                                    1, 5, 1, 1, 5, 1, 1,  5,  1,  1, 5, 1, // 0
                                                    1, 5, 1, 1, 5, 1, 1,  5,  1,  1, 5, 1, // 0
                                                    1, 5, 1, 1, 5, 1, 1,  5,  1,  1, 5, 1, // 0
                                                    1, 5, 1, 1, 5, 1, 1,  5,  1,  1, 5, 1, // 0
                                                    1, 5, 1, 1, 5, 1, 1,  5,  1,  1, 5, 1, // 0
                                                    0, 1};                                 // 0, base

// The word 0x80000005 on the "KB40-C2" (port 1).
inline const std::vector<int> kAepC2Word80000005 = {1,                                  // base
                                                    5, 7, 5, 1, 3, 1, 1, 3, 1, 1, 3, 1, // 8
                                                    1, 3, 1, 1, 3, 1, 1, 3, 1, 1, 3, 1, // 0
                                                    1, 3, 1, 1, 3, 1, 1, 3, 1, 1, 3, 1, // 0
                                                    1, 3, 1, 1, 3, 1, 1, 3, 1, 1, 3, 1, // 0
                                                    1, 3, 1, 1, 3, 1, 1, 3, 1, 1, 3, 1, // 0
                                                    1, 3, 1, 1, 3, 1, 1, 3, 1, 1, 3, 1, // 0
                                                    1, 3, 1, 1, 3, 1, 1, 3, 1, 1, 3, 1, // 0
                                                    1, 3, 1, 5, 7, 5, 1, 3, 1, 5, 7, 5, // 5
                                                    0, 1};                              // 0, base

} // namespace golden
