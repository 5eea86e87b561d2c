#pragma once

#include "devices/usb/op_mode.h"

#include <cstdint>
#include <vector>

// How one acquisition of the multifocal programs is laid out on the A/D board.
struct TAdcSetup
{
    std::vector<int> ChannelList; // board inputs in scan order; the sync line 7 first in sync mode
    int Oversampling = 0;         // D: scans per kept sample after a sync pulse; 0 without sync
    double BoardRate = 0;         // conversions per second, all list entries together
    int BufferSamples = 0;        // scans per buffer
    int Buffers = 0;
    TOpMode OpMode = omOff; // omFree stops on command, omSoft after its one buffer
};

inline constexpr int kAdcSyncInput = 7;
inline constexpr int kAdcSyncBufferSamples = 2048;
inline constexpr int kAdcSyncBuffers = 32;
inline constexpr double kAdcMaxSyncBoardRate = 100000;

// The set-up for channels 1..6 of ChannelMask (bit 0 = channel 1 on board input 0), each
// sampled every IntervalUs microseconds (at least 1). In sync mode the board oversamples so
// that it can keep Samples decimated samples after every pulse, within 100 kHz; otherwise one
// buffer of Samples scans.
[[nodiscard]] TAdcSetup AdcSetupOf(uint32_t ChannelMask, bool Sync, int IntervalUs, int Samples);
