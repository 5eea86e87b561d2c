// The trigger-rate measurement without its window: edges of 5 V pulses in blocks of 10,000
// samples at 10 kHz, the block-interval ring for slow triggers, and the result text.

#include "fullfield/recording/core/trigger_rates.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kSamples = 10000;
constexpr double kRate = 10000.0;

// A block of 0 V with 5 V pulses of Width samples starting at the 1-based samples in Starts.
std::vector<float> Pulses(std::initializer_list<int> Starts, int Width = 100)
{
    std::vector<float> block(kSamples, 0.0f);
    for (const int start : Starts)
        for (int s = start; s < start + Width && s <= kSamples; ++s)
            block[size_t(s - 1)] = 5.0f;
    return block;
}

TEST(TriggerEdges, PulsesGiveTheirStarts)
{
    const struct
    {
        const char *Name;
        std::vector<float> Block;
        std::vector<int> Edges;
    } cases[] = {
        {"2 Hz", Pulses({1001, 6001}), {1001, 6001}},
        {"block starts inside a pulse", Pulses({1, 5001}), {5001}},
        {"pulse in the last sample only", Pulses({kSamples}), {}},
        {"pulse starting one before the end", Pulses({kSamples - 1}), {kSamples - 1}},
        {"flat", std::vector<float>(kSamples, 0.0f), {}},
        // Held between the levels it is one pulse, not one per sample.
        {"level between the thresholds", std::vector<float>(kSamples, 2.5f), {1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(FindTriggerEdges(c.Block.data(), kSamples), c.Edges);
    }
}

TEST(TriggerEdges, StopAtAHundred)
{
    std::vector<float> block(kSamples, 0.0f);
    // 200 pulses of 10 samples, 50 apart.
    for (int p = 0; p < 200; ++p)
        for (int s = 0; s < 10; ++s)
            block[size_t(p * 50 + 20 + s)] = 5.0f;
    const std::vector<int> edges = FindTriggerEdges(block.data(), kSamples);
    ASSERT_EQ(edges.size(), 100u);
    EXPECT_EQ(edges.front(), 21);
    EXPECT_EQ(edges.back(), 99 * 50 + 21);
}

TEST(TriggerRates, TwoHertzFromTheEdges)
{
    const std::vector<float> block = Pulses({2001, 7001});
    const TTriggerRates rates = MeasureTriggerRates(block.data(), kSamples, kRate, {2000, 2000});
    EXPECT_EQ(rates.Edges, (std::vector<int>{2001, 7001}));
    EXPECT_FALSE(rates.FromIntervals);
    EXPECT_DOUBLE_EQ(rates.Mean, 2.0);
    EXPECT_EQ(TriggerRateText(rates), QStringLiteral("Trigger detected: 2.00, min=2.00, max=2.00"));
}

TEST(TriggerRates, UnevenPulsesGiveMeanMinAndMax)
{
    // 2500 and 5000 samples apart: 4 Hz and 2 Hz.
    const std::vector<float> block = Pulses({1001, 3501, 8501});
    const TTriggerRates rates = MeasureTriggerRates(block.data(), kSamples, kRate, {});
    EXPECT_EQ(TriggerRateText(rates), QStringLiteral("Trigger detected: 3.00, min=2.00, max=4.00"));
}

TEST(TriggerRates, FewerThanTwoEdgesTakeTheBlockIntervals)
{
    const std::vector<float> block = Pulses({4001});
    const TTriggerRates slow = MeasureTriggerRates(block.data(), kSamples, kRate, {2000, 2000, 1250});
    EXPECT_TRUE(slow.FromIntervals);
    EXPECT_EQ(TriggerRateText(slow), QStringLiteral("Trigger detected: 0.60, min=0.50, max=0.80"));

    const TTriggerRates none = MeasureTriggerRates(block.data(), kSamples, kRate, {});
    EXPECT_FALSE(none.Found());
    EXPECT_EQ(TriggerRateText(none), QStringLiteral("no trigger frequency detected."));
    // Two blocks on one tick have no rate between them.
    EXPECT_FALSE(MeasureTriggerRates(block.data(), kSamples, kRate, {0}).Found());
}

TEST(TriggerIntervals, RingWrapsAfterAHundred)
{
    TTriggerIntervals ring;
    ring.AddBlock(5000);
    EXPECT_EQ(ring.CountText(), QStringLiteral("0"));
    EXPECT_TRUE(ring.Intervals().empty());
    for (int n = 1; n <= 100; ++n)
        ring.AddBlock(5000 + n * 1000);
    EXPECT_EQ(ring.CountText(), QStringLiteral("100"));
    EXPECT_FALSE(ring.Full());
    // The 101st interval overwrites the first and the ring counts as full.
    ring.AddBlock(5000 + 100 * 1000 + 2000);
    EXPECT_TRUE(ring.Full());
    EXPECT_EQ(ring.Index(), 1);
    EXPECT_EQ(ring.CountText(), QStringLiteral("100"));
    const std::vector<int64_t> intervals = ring.Intervals();
    ASSERT_EQ(intervals.size(), 100u);
    EXPECT_EQ(intervals.front(), 2000);
    EXPECT_EQ(intervals.back(), 1000);
}

} // namespace
