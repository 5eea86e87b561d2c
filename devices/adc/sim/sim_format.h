#pragma once

#include <array>
#include <cstdint>

// The acquisition parameters of the recording-hardware controller that the raw stream, the
// replay and the simulated signals need; AcqFormatOf makes it from the controller's set-up.
struct TAcqFormat
{
    uint32_t ChannelMask = 0;  // bit n-1 = channel n
    uint32_t ChannelCount = 0; // active channels, a trigger-monitor channel included
    uint32_t SampleCount = 0;  // samples per channel and block
    float SampleDist = 0;      // sample period in seconds
    int Span = 0;              // highest channel number a block contains
    bool TriggerChannelFirst = false;
};

// Buffers[n-1] receives channel n (SampleCount samples); entries of inactive channels may be null.
using TChannelBuffers = std::array<float *, 8>;
using TChannelGains = std::array<float, 8>;
