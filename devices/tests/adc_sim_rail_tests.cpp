#include "common/config/hardware_config.h"
#include "devices/adc/sim/raw_stream.h"
#include "devices/adc/sim/sim_signals.h"
#include "devices/tests/adc_sim_support.h"

#include <cstdint>
#include <vector>

namespace {

using AdcSimRail = AdcSimFixture;

// A square wave of 10 samples a period: the high level up to sample 5, the low one from 6.
constexpr uint32_t kSamples = 10;
constexpr float kSampleDist = 0.01f;

TEST_F(AdcSimRail, FullScaleAmplitudeIsStoredAtTheRailOfItsSign)
{
    TSimSignals sig;
    sig.Reset(1);
    sig.Records[0] = {swSquare, INT32_MAX, 10.0f, 0.5f, 0, 0};
    std::vector<float> volts(kSamples);
    sig.GenerateChannel(1, volts.data(), kSamples, kSampleDist);
    // 2^31 - 1 counts are 2^31 counts again on the way back from volts (single precision).
    EXPECT_EQ(VoltsToStreamCounts(volts[0]), 32767);
    EXPECT_EQ(VoltsToStreamCounts(volts[6]), -32767);
    EXPECT_EQ(SignalToAdcCounts(volts[0]), INT32_MAX);
    EXPECT_EQ(SignalToAdcCounts(-volts[0]), INT32_MIN);
}

TEST_F(AdcSimRail, NoiseOnAFullScaleLevelKeepsItsSign)
{
    TSimSignals sig;
    sig.Reset(3);
    sig.Records[0] = {swSquare, INT32_MAX, 10.0f, 0.5f, 10, 0};
    std::vector<int32_t> counts(kSamples);
    sig.GenerateCounts(1, counts.data(), kSamples, kSampleDist);
    // The noise of 10 % reaches beyond the count range: the level saturates there.
    for (uint32_t s = 0; s <= 5; ++s)
        EXPECT_GT(counts[s], INT32_MAX / 10 * 8) << s;
    for (uint32_t s = 6; s < kSamples; ++s)
        EXPECT_LT(counts[s], INT32_MIN / 10 * 8) << s;
}

} // namespace
