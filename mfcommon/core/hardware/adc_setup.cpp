/*
 * Turns a channel mask and an interval into the board's scan list, rate and buffers. Oversampling
 * 0 marks the mode without sync.
 */
#include "mfcommon/core/hardware/adc_setup.h"

#include "platform/delphi/delphi_math.h"

#include <algorithm>

TAdcSetup AdcSetupOf(uint32_t ChannelMask, bool Sync, int IntervalUs, int Samples)
{
    TAdcSetup setup;
    if (Sync) setup.ChannelList.push_back(kAdcSyncInput);
    for (int c = 0; c < 6; ++c)
        if (ChannelMask & (1u << c)) setup.ChannelList.push_back(c);
    const double entries = double(setup.ChannelList.size());
    const double rate = 1e6 / double(std::max(IntervalUs, 1));
    if (Sync) {
        const int64_t perSample = Trunc(6000 / rate);
        // Aims at more than 6000 scans per second: at 1000 us, d is 7. At 100 us with two channels
        // and the sync line, 6 would need 180000 conversions, so d drops to 3.
        int d = perSample < 5 ? 6 : int(perSample) + 1;
        // A board faster than the cap still keeps one scan per sample.
        while (d > 1 && d * rate * entries > kAdcMaxSyncBoardRate)
            --d;
        setup.Oversampling = d;
        setup.BoardRate = d * rate * entries;
        setup.BufferSamples = kAdcSyncBufferSamples;
        setup.Buffers = kAdcSyncBuffers;
        setup.OpMode = omFree;
    } else {
        setup.BoardRate = rate * entries;
        setup.BufferSamples = std::max(Samples, 0);
        setup.Buffers = 1;
        setup.OpMode = omSoft;
    }
    return setup;
}
