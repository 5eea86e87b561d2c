#include "devices/amplifier/impedance_value.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using TBlock = std::array<float, ImpedanceBlockSamples>;

constexpr float kLimit = 0.03f;
// 2.6 x the RMS of 23 samples alternating +-1 mV about their mean of 1/23 mV, x 1000: the
// RMS is sqrt(1 - 1/23^2) mV.
const double kAlternating = 2.6 * std::sqrt(1.0 - 1.0 / 529.0);

// +-1 mV from sample to sample.
TBlock Alternating()
{
    TBlock b{};
    for (int i = 0; i < ImpedanceBlockSamples; ++i)
        b[size_t(i)] = i % 2 ? -1e-3f : 1e-3f;
    return b;
}

TEST(ImpedanceOfBlock, SegmentsInsideTheLimitAreAveraged)
{
    const TBlock block = Alternating();
    EXPECT_NEAR(ImpedanceOfBlock(block.data(), kLimit, 1000, false, 50), kAlternating, 1e-4);
    EXPECT_NEAR(ImpedanceOfBlock(block.data(), kLimit, 1000, true, 50), 2 * kAlternating, 2e-4);
    EXPECT_NEAR(ImpedanceOfBlock(block.data(), kLimit, 110, false, 50), 0.11 * kAlternating, 1e-5);

    // A flat block has no AC part.
    const TBlock flat{};
    EXPECT_DOUBLE_EQ(ImpedanceOfBlock(flat.data(), kLimit, 1000, false, 50), 0);
}

TEST(ImpedanceOfBlock, OnlySamples23To206CountAndOutliersDropTheirSegment)
{
    TBlock block = Alternating();
    // Samples 1..22 and 207..256 (counted from 1) are no part of a segment.
    for (int i = 0; i < 22; ++i)
        block[size_t(i)] = 5;
    for (int i = 206; i < ImpedanceBlockSamples; ++i)
        block[size_t(i)] = -5;
    EXPECT_NEAR(ImpedanceOfBlock(block.data(), kLimit, 1000, false, 50), kAlternating, 1e-4);

    // Segments 1 to 4 get a sample at the limit and are left out; segment 5 becomes 3 mV
    // peaks, three times the RMS of the others: the mean of 5..8 is (3 + 1 + 1 + 1) / 4.
    for (int s = 1; s <= 4; ++s)
        block[size_t(23 * s - 1 + 5)] = kLimit;
    for (int i = 23 * 5 - 1; i < 23 * 6 - 1; ++i)
        block[size_t(i)] *= 3;
    EXPECT_NEAR(ImpedanceOfBlock(block.data(), kLimit, 1000, false, 50), 1.5 * kAlternating, 2e-4);

    // Every segment outside: one above the range shown.
    TBlock wild{};
    wild.fill(-kLimit);
    EXPECT_DOUBLE_EQ(ImpedanceOfBlock(wild.data(), kLimit, 1000, false, 50), 51);
    EXPECT_DOUBLE_EQ(ImpedanceOfBlock(wild.data(), kLimit, 1000, true, 80), 81);
}

TEST(ImpedanceText, RangeAndLimitDecideTextAndColour)
{
    struct TCase
    {
        double Value;
        TImpedanceThresholds Thresholds;
        const char *Text;
        TColor Colour;
        double Stored;
    };
    const TImpedanceThresholds standard;
    const TImpedanceThresholds own{1, 80, 12};
    const TCase cases[] = {
        {0, standard, "< 2.0kOhm", clGreen, 0},  {1.99, standard, "< 2.0kOhm", clGreen, 1.99},
        {2, standard, "2.0kOhm", clGreen, 2},    {4.94, standard, "4.9kOhm", clGreen, 4.94},
        {10, standard, "10.0kOhm", clGreen, 10}, {10.04, standard, "10.0kOhm", clRed, 10.04},
        {50, standard, "50.0kOhm", clRed, 50},   {51, standard, "> 50kOhm", clRed, 60},
        {0.5, own, "< 1.0kOhm", clGreen, 0.5},   {12.5, own, "12.5kOhm", clRed, 12.5},
        {81, own, "> 80kOhm", clRed, 90},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Value);
        const TImpedanceText shown = ImpedanceText(c.Value, c.Thresholds);
        EXPECT_EQ(shown.Text, QString::fromLatin1(c.Text));
        EXPECT_EQ(shown.Colour, c.Colour);
        EXPECT_DOUBLE_EQ(shown.Stored, c.Stored);
    }
}

} // namespace
