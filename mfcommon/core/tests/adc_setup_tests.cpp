#include "mfcommon/core/hardware/adc_setup.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TSetupCase
{
    const char *Name;
    uint32_t Mask;
    bool Sync;
    int IntervalUs;
    int Samples;
    std::vector<int> List;
    int D;
    double Rate;
    int BufferSamples;
    int Buffers;
    TOpMode Mode;
};

TEST(AdcSetup, OversamplingAndBoardRate)
{
    const TSetupCase cases[] = {
        // e = 1000 Hz: D = trunc(6) + 1 = 7; four entries at 7 kHz each.
        {"1 kHz, 3 channels", 0x07, true, 1000, 8, {7, 0, 1, 2}, 7, 28000, 2048, 32, omFree},
        // e = 4 kHz: trunc(1.5) < 5 gives 6; 168 kHz is lowered to D = 3 (84 kHz).
        {"4 kHz, 6 channels", 0x3F, true, 250, 8, {7, 0, 1, 2, 3, 4, 5}, 3, 84000, 2048, 32, omFree},
        // 75 Hz with 8 samples per frame: e = 10^6 / 1666; trunc(9.996) + 1 = 10.
        {"600 Hz, 1 channel", 0x01, true, 1666, 8, {7, 0}, 10, 10 * 2 * 1e6 / 1666, 2048, 32, omFree},
        // Channels 7 and 8 of the mask are not the board's; the sync line alone is left.
        {"no channel", 0xC0, true, 1000, 8, {7}, 7, 7000, 2048, 32, omFree},
        // Far above the cap the board still takes one scan per sample.
        {"100 kHz, 6 channels", 0x3F, true, 10, 8, {7, 0, 1, 2, 3, 4, 5}, 1, 700000, 2048, 32, omFree},
        {"impedance, no sync", 0x04, false, 1000, 256, {2}, 0, 1000, 256, 1, omSoft},
        {"two channels, no sync", 0x21, false, 500, 100, {0, 5}, 0, 4000, 100, 1, omSoft},
    };
    for (const TSetupCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TAdcSetup setup = AdcSetupOf(c.Mask, c.Sync, c.IntervalUs, c.Samples);
        EXPECT_EQ(setup.ChannelList, c.List);
        EXPECT_EQ(setup.Oversampling, c.D);
        EXPECT_DOUBLE_EQ(setup.BoardRate, c.Rate);
        EXPECT_EQ(setup.BufferSamples, c.BufferSamples);
        EXPECT_EQ(setup.Buffers, c.Buffers);
        EXPECT_EQ(setup.OpMode, c.Mode);
    }
}

} // namespace
