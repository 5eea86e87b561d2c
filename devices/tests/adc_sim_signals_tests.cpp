#include "devices/adc/sim/raw_stream.h"
#include "devices/adc/sim/sim_signals.h"
#include "devices/tests/adc_sim_support.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

class AdcSimSignals : public AdcSimFixture
{
protected:
    std::vector<int32_t> Counts(int channel, uint32_t n, float sampleDist)
    {
        std::vector<int32_t> c(n, 12345);
        sig.GenerateCounts(channel, c.data(), n, sampleDist);
        return c;
    }
    TSimSignals sig;
};

} // namespace

TEST_F(AdcSimSignals, GeneratorFollowsTheRuntimeSequence)
{
    // seed 1 after the first step, then 1 * 0x08088405 + 1 = 134775814: (134775814 * 100) >> 32 = 3
    TSimRandom r(0);
    EXPECT_EQ(r.Random(100), 0u);
    EXPECT_EQ(r.Random(100), 3u);
    EXPECT_EQ(r.Seed(), 134775814u);
    EXPECT_EQ(r.Random(0), 0u);
}

TEST_F(AdcSimSignals, ResetGivesTheDefaultRecords)
{
    sig.Records[3].Wave = swNeedle;
    sig.Records[3].Amplitude = 5;
    sig.Reset(77);
    for (const TSimSignal &r : sig.Records) {
        EXPECT_EQ(r.Wave, swRandom);
        EXPECT_EQ(r.Amplitude, 1842);
        EXPECT_FLOAT_EQ(r.Frequency, 10.0f);
        EXPECT_FLOAT_EQ(r.OnTime, 0.5f);
        EXPECT_EQ(r.Noise, 0);
        EXPECT_FLOAT_EQ(r.Phase, 0.0f);
    }
    EXPECT_EQ(sig.Generator().Seed(), 77u);
}

TEST_F(AdcSimSignals, SquareWithPeriodTen)
{
    sig.Reset(1);
    sig.Records[0] = {swSquare, 1000, 10.0f, 0.5f, 0, 0};
    const auto c = Counts(1, 17, 0.01f); // P = 1 / 10 / 0.01 = 10 samples
    const std::vector<int32_t> expect = {1000,  1000,  1000, 1000, 1000, 1000, -1000, -1000, -1000,
                                         -1000, -1000, 1000, 1000, 1000, 1000, 1000,  -1000};
    EXPECT_EQ(c, expect);
    // Every block starts again with the positive level.
    EXPECT_EQ(Counts(1, 3, 0.01f), (std::vector<int32_t>{1000, 1000, 1000}));
}

TEST_F(AdcSimSignals, NeedleWithPeriodTwoAndAHalf)
{
    sig.Reset(1);
    sig.Records[1] = {swNeedle, 700, 40.0f, 0.5f, 0, 0};
    const auto c = Counts(2, 10, 0.01f); // P = 2.5 samples: 2.5 and 7.5 are no integers
    EXPECT_EQ(c, (std::vector<int32_t>{700, 0, 0, 0, 0, 700, 0, 0, 0, 0}));
}

TEST_F(AdcSimSignals, SinusWithPeriodEight)
{
    sig.Reset(1);
    sig.Records[0] = {swSinus, 1000, 125.0f, 0.5f, 0, 0};
    // round(sin(2 pi s / 8) * 1000)
    EXPECT_EQ(Counts(1, 9, 0.001f), (std::vector<int32_t>{0, 707, 1000, 707, 0, -707, -1000, -707, 0}));
    sig.Records[0].Phase = float(3.14159265358979 / 2);
    EXPECT_EQ(Counts(1, 3, 0.001f), (std::vector<int32_t>{1000, 707, 0}));
}

TEST_F(AdcSimSignals, NoiseStaysWithinTheRangeAndLeavesTheLevel)
{
    sig.Reset(9);
    sig.Records[0] = {swSquare, 1000, 1.0f, 0.5f, 10, 0}; // m = 100: noise in -100..99
    const auto c = Counts(1, 1500, 0.001f);
    int lowest = 0, highest = 0;
    for (size_t s = 0; s < c.size(); ++s) {
        const int level = s <= 500 || s > 1000 ? 1000 : -1000;
        const int n = c[s] - level;
        ASSERT_GE(n, -100) << s;
        ASSERT_LE(n, 99) << s;
        lowest = std::min(lowest, n);
        highest = std::max(highest, n);
    }
    EXPECT_LT(lowest, -90);
    EXPECT_GT(highest, 90);
}

TEST_F(AdcSimSignals, RandomWalkBoundedAndRepeatable)
{
    sig.Reset(1234);
    const auto a = Counts(1, 5000, 0.001f);
    int prev = 0; // the state after reset
    for (size_t s = 0; s < a.size(); ++s) {
        ASSERT_GE(a[s], -1842) << s;
        ASSERT_LE(a[s], 1842) << s;
        ASSERT_GE(a[s] - prev, -230) << s;
        ASSERT_LE(a[s] - prev, 229) << s;
        prev = a[s];
    }
    EXPECT_EQ(sig.RandomState(1), a.back());
    // The state survives into the next block.
    const auto next = Counts(1, 1, 0.001f);
    EXPECT_LE(std::abs(next[0] - a.back()), 230);

    TSimSignals again;
    again.Reset(1234);
    std::vector<int32_t> b(5000);
    again.GenerateCounts(1, b.data(), 5000, 0.001f);
    EXPECT_EQ(a, b);
}

TEST_F(AdcSimSignals, DegenerateSettingsEndAndStayBounded)
{
    sig.Reset(5);
    // A negative amplitude would leave the random walk nothing to accept.
    sig.Records[0] = {swRandom, -100, 10.0f, 0.5f, 0, 0};
    EXPECT_EQ(Counts(1, 50, 0.001f), std::vector<int32_t>(50, 0));
    // A state from a larger amplitude is brought into the new range.
    sig.Records[1].Amplitude = 1842;
    Counts(2, 200, 0.001f);
    sig.Records[1].Amplitude = 8;
    for (int32_t v : Counts(2, 100, 0.001f))
        ASSERT_LE(std::abs(v), 8);
    // Frequency 0 or negative: no repetition, no endless needle walk.
    sig.Records[2] = {swNeedle, 100, 0.0f, 0.5f, 0, 0};
    EXPECT_EQ(Counts(3, 4, 0.001f), (std::vector<int32_t>{100, 0, 0, 0}));
    sig.Records[2].Frequency = -5.0f;
    EXPECT_EQ(Counts(3, 4, 0.001f), (std::vector<int32_t>{100, 0, 0, 0}));
    sig.Records[2].Wave = swSquare;
    EXPECT_EQ(Counts(3, 3, 0.001f), (std::vector<int32_t>{100, 100, 100}));
    // A period far below a sample ends too.
    sig.Records[2] = {swNeedle, 100, 1e30f, 0.5f, 0, 0};
    Counts(3, 100, 0.001f);
}

TEST_F(AdcSimSignals, ExtremeRecordsNeitherFailNorLeaveTheirShape)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr int32_t A = 1000;
    struct Case
    {
        const char *title;
        TSimSignal record;
        float sampleDist;
        std::vector<int32_t> expect;
    };
    // Expected blocks worked out by hand from the period P = 1 / f / dist in samples.
    const Case cases[] = {
        // On-time clamped to 1: P = 10, the edge at 10, the negative half one sample long.
        {"on-time 1e19", {swSquare, A, 10, 1e19f, 0, 0}, 0.01f, {A, A, A, A, A, A, A, A, A, A, A, -A, A, A}},
        // P = 1e20 samples: the first edge lies far beyond the block.
        {"frequency 1e-17", {swSquare, A, 1e-17f, 0.5f, 0, 0}, 0.001f, {A, A, A, A, A}},
        {"dist 1e-30", {swSquare, A, 10, 0.5f, 0, 0}, 1e-30f, {A, A, A}},
        {"on-time NaN as 0.5", {swSquare, A, 10, nan, 0, 0}, 0.01f, {A, A, A, A, A, A, -A, -A}},
        // On-time clamped to 0: the edge at 0, then the positive half one sample long.
        {"on-time -3", {swSquare, A, 10, -3, 0, 0}, 0.01f, {A, -A, -A, -A, -A, -A, -A, -A, -A, -A, -A, A, -A}},
        // P far below a sample: every sample after the first crosses an edge.
        {"frequency at the float maximum", {swSquare, A, 3.4e38f, 0.5f, 0, 0}, 0.001f, {A, -A, A, -A, A}},
        {"frequency NaN", {swSquare, A, nan, 0.5f, 0, 0}, 0.001f, {A, A, A}},
        {"frequency infinite", {swSquare, A, inf, 0.5f, 0, 0}, 0.001f, {A, A, A}},
        {"sample period 0", {swSquare, A, 10, 0.5f, 0, 0}, 0.0f, {A, A, A}},
        {"sample period NaN", {swSquare, A, 10, 0.5f, 0, 0}, nan, {A, A, A}},
        // round(sin(2 pi s / 8) * 1000) with the phase taken as 0.
        {"phase NaN", {swSinus, A, 125, 0.5f, 0, nan}, 0.001f, {0, 707, 1000, 707}},
        {"phase infinite", {swSinus, A, 125, 0.5f, 0, inf}, 0.001f, {0, 707, 1000, 707}},
        {"needle at 1e-17 Hz", {swNeedle, A, 1e-17f, 0.5f, 0, 0}, 0.001f, {A, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        sig.Reset(3);
        sig.Records[0] = c.record;
        std::vector<int32_t> counts(c.expect.size(), 12345);
        ASSERT_NO_THROW(sig.GenerateCounts(1, counts.data(), uint32_t(counts.size()), c.sampleDist));
        EXPECT_EQ(counts, c.expect);
        std::vector<float> volts(1000);
        EXPECT_NO_THROW(sig.GenerateChannel(1, volts.data(), 1000, c.sampleDist));
    }

    // Noise beyond 200 % is taken as 200 %: m = 2000 around the level.
    sig.Reset(3);
    sig.Records[0] = {swSquare, A, 1e-17f, 0.5f, 1000000000, 0};
    int widest = 0;
    for (int32_t v : Counts(1, 2000, 0.001f)) {
        ASSERT_GE(v - A, -2000);
        ASSERT_LT(v - A, 2000);
        widest = std::max(widest, std::abs(v - A));
    }
    EXPECT_GT(widest, 1500);
    // The largest amplitude with the largest noise, on every wave.
    for (uint8_t wave : {swRandom, swSinus, swSquare, swNeedle}) {
        sig.Records[0] = {wave, INT32_MAX, 3.4e38f, 1e19f, INT32_MAX, inf};
        EXPECT_NO_THROW(Counts(1, 200, 1e-30f)) << int(wave);
    }
}

TEST_F(AdcSimSignals, BlockInTriggerChannelOrderIntoVolts)
{
    TAcqFormat f;
    f.ChannelMask = 0x83;
    f.ChannelCount = 3;
    f.Span = 3;
    f.TriggerChannelFirst = true;
    f.SampleCount = 50;
    f.SampleDist = 0.001f;
    sig.Reset(42);
    std::vector<float> c1(50), c2(50), c8(50);
    TChannelBuffers bufs{c1.data(), c2.data(), nullptr, nullptr, nullptr, nullptr, nullptr, c8.data()};
    GenerateBlock(f, bufs, sig);

    // Channels 8, 1, 2 draw from the one generator in that order.
    TSimSignals ref;
    ref.Reset(42);
    std::vector<int32_t> r8(50), r1(50), r2(50);
    ref.GenerateCounts(8, r8.data(), 50, 0.001f);
    ref.GenerateCounts(1, r1.data(), 50, 0.001f);
    ref.GenerateCounts(2, r2.data(), 50, 0.001f);
    for (int s = 0; s < 50; ++s) {
        ASSERT_FLOAT_EQ(c8[size_t(s)], float(r8[size_t(s)]) * kVoltsPerCount);
        ASSERT_FLOAT_EQ(c1[size_t(s)], float(r1[size_t(s)]) * kVoltsPerCount);
        ASSERT_FLOAT_EQ(c2[size_t(s)], float(r2[size_t(s)]) * kVoltsPerCount);
    }
}
