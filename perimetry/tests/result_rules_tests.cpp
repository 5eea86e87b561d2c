// The rules of the result pages that need no window: digits, segment values against normals,
// ranges, stacking, the analysis texts and the saved special groups.

#include "perimetry/analysis/core/analysis_rules.h"
#include "perimetry/analysis/core/result_rules.h"
#include "perimetry/record/kind_table.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

using namespace perimetry;

namespace {

// Checks the rules behind the result pages with hand-worked numbers and no window: each test
// builds plain input, calls a rule function and compares values, ranges or texts. The segment
// tests share two builders. Plain gives an input in which no check changes a value, and Normals
// gives a matching normal set; a test then switches on the one option it is about. The input
// refers to the normal set by pointer, so the set has to outlive it and later edits to the set
// take effect.
TEST(ResultRules, ValueDigitsFollowTheSmallestNonZeroResult)
{
    struct TCase
    {
        std::vector<float> Results;
        double Factor;
        int Digits;
    };
    // Each value asks for 2 minus its decimal exponent minus that of the factor. The smallest
    // request wins and never goes below 0, so the largest value decides the digits, while a single
    // zero in the list forces 0.
    const TCase cases[] = {
        {{0, 0, 0}, 1e6, 0},           // all zero
        {{5e-6f, 0, 2.5e-7f}, 1e6, 0}, // one zero is enough
        {{5e-6f, 2.5e-7f}, 1e6, 2},    // 2 - (-6) - 6 = 2 and 2 - (-7) - 6 = 3
        {{0.12f, 0.095f}, 1000, 0},    // 2 - (-1) - 3 = 0 and 2 - (-2) - 3 = 1
        {{1.5f, 42.0f}, 1, 1},         // 2 - 0 and 2 - 1
        {{5000.0f}, 1, 0},             // 2 - 3 = -1 becomes 0
        {{-3e-8f, 4e-6f}, 1e9, 0},     // 2 - (-8) - 9 = 1 and 2 - (-6) - 9 = -1
    };
    for (const TCase &c : cases)
        EXPECT_EQ(ValueDigits(c.Results, c.Factor), c.Digits) << c.Results.front() << " x " << c.Factor;
    EXPECT_EQ(ValueDigits({}, 1e6), 0);
}

TEST(ResultRules, FixedTextShowsZeroWithoutASign)
{
    // The sign depends on the rounded text, not on the value: -0.0004 with three digits rounds to
    // zero and loses its minus, while -0.0005 rounds to -0.001 and keeps it. A digit count of -1
    // acts like 0.
    const struct
    {
        double Value;
        int Digits;
        const char *Text;
    } cases[] = {{-0.0, 3, "0.000"},   {-0.0004, 3, "0.000"}, {-0.0005, 3, "-0.001"}, {-0.2, 3, "-0.200"},
                 {0.2, 3, "0.200"},    {-0.4, 0, "0"},        {-1.0, 0, "-1"},        {-0.04, 1, "0.0"},
                 {-12.34, 1, "-12.3"}, {3.0, -1, "3"}};
    for (const auto &c : cases)
        EXPECT_EQ(FixedText(c.Value, c.Digits), QLatin1String(c.Text)) << c.Value << " " << c.Digits;
}

TEST(ResultRules, MarkerDigitsFromTheAmplitudes)
{
    // As with ValueDigits the smallest request wins and a zero gives 0, but here there is no
    // factor: the request is the negated decimal exponent minus 4. The sign of an amplitude plays
    // no part.
    EXPECT_EQ(MarkerDigits(std::vector<float>{5e-6f, -3e-7f}), 2); // 6 - 4 and 7 - 4
    EXPECT_EQ(MarkerDigits(std::vector<float>{5e-6f, 0}), 0);
    EXPECT_EQ(MarkerDigits(std::vector<float>{1e-3f}), 0); // 3 - 4 below 0
    EXPECT_EQ(MarkerDigits(std::vector<float>{2e-8f, 9e-8f}), 4);
}

// Every peak time equals the sum peak time, so no segment is late or early until a test changes
// one. With the factor 1e6 a result of 4e-6 becomes the value 4, and the range runs from -1 to 10.
TSegmentValueInput Plain(std::vector<float> Results)
{
    TSegmentValueInput in;
    in.Factor = 1e6;
    in.Results = std::move(Results);
    // The size has to come from in.Results, because the parameter has just been moved from.
    in.PeakTimes.assign(in.Results.size(), 0.1f);
    in.SumPeakTime = 0.1f;
    in.RangeMin = -1;
    in.RangeMax = 10;
    return in;
}

TEST(ResultRules, CheckPeaksSetsLateSegmentsToTheMinimum)
{
    TSegmentValueInput in = Plain({4e-6f, 5e-6f, 6e-6f});
    in.PeakTimes = {0.112f, 0.109f, 0.088f};
    in.CheckPeaks = true;
    // The limit is a share of the sum peak time: 0.1 of 100 ms allows 10 ms to either side.
    // Segments outside it take RangeMin, here -1, instead of being dropped, so the number of
    // values stays the same.
    in.LatencyDelta = 0.1f;
    const TSegmentValues out = ComputeSegmentValues(in);
    ASSERT_TRUE(out.Valid);
    EXPECT_FALSE(out.RangeSet);
    EXPECT_FLOAT_EQ(out.Values[0], -1); // 12 ms late of 100
    EXPECT_FLOAT_EQ(out.Values[1], 5);  // 9 ms keeps its value
    EXPECT_FLOAT_EQ(out.Values[2], -1); // 12 ms early
    // Not applied: every value stays.
    in.CheckPeaks = false;
    EXPECT_FLOAT_EQ(ComputeSegmentValues(in).Values[0], 4);
}

TEST(ResultRules, MarkBelowTwentyPercentOfTheRangeMaximum)
{
    // The limit is 20% of RangeMax, 0.2 * 10 = 2. A value of 1.9 falls to RangeMin, while 2 lies
    // on the limit and stays.
    TSegmentValueInput in = Plain({1.9e-6f, 2e-6f, 8e-6f});
    in.MarkLow = true;
    const TSegmentValues out = ComputeSegmentValues(in);
    EXPECT_FLOAT_EQ(out.Values[0], -1);
    EXPECT_FLOAT_EQ(out.Values[1], 2);
    EXPECT_FLOAT_EQ(out.Values[2], 8);
}

// After the factor 1e6 each segment has mean 4 and normal limits 3 to 5. LowestMean is set to 2,
// below the means themselves, so that the range between the lowest and highest mean is not empty.
TNormalSet Normals()
{
    TNormalSet n;
    n.Mean = {4e-6f, 4e-6f, 4e-6f};
    n.Min = {3e-6f, 3e-6f, 3e-6f};
    n.Max = {5e-6f, 5e-6f, 5e-6f};
    n.LowestMean = 2e-6f;
    n.HighestMean = 4e-6f;
    n.LowestMin = 3e-6f;
    n.HighestMax = 5e-6f;
    return n;
}

TEST(ResultRules, NormalViewsOnlyOnTheNormalPage)
{
    const TNormalSet normals = Normals();
    TSegmentValueInput in = Plain({2e-6f, 4e-6f, 6e-6f});
    in.Normals = &normals;
    in.MarkLow = true;

    // The limit check: below, within, above the normal range.
    in.View = TRelativeView::LimitCheck;
    in.NormalPage = true;
    TSegmentValues out = ComputeSegmentValues(in);
    ASSERT_TRUE(out.Valid);
    ASSERT_TRUE(out.RangeSet);
    EXPECT_FLOAT_EQ(out.RangeMin, 3);
    EXPECT_FLOAT_EQ(out.RangeMax, 5);
    // The limit check replaces each value by one of three fixed places in the range 3 to 5,
    // whatever the distance from the limit: 3.02 for below, 3.5 for within and 4.2 for above.
    EXPECT_FLOAT_EQ(out.Values[0], 3 + 2 * 0.01f);
    EXPECT_FLOAT_EQ(out.Values[1], 3 + 2 * 0.25f);
    EXPECT_FLOAT_EQ(out.Values[2], 3 + 2 * 0.6f);

    // On another page the plain values, with the marking steps.
    in.NormalPage = false;
    out = ComputeSegmentValues(in);
    EXPECT_FALSE(out.RangeSet);
    EXPECT_FLOAT_EQ(out.Values[0], 2);
    EXPECT_FLOAT_EQ(out.Values[2], 6);

    // Differences and ratios.
    in.NormalPage = true;
    in.View = TRelativeView::Difference;
    in.Difference = TDifferenceMode::Difference;
    out = ComputeSegmentValues(in);
    // 2 - 4 = -2. MarkLow is still on, yet the value is not moved to a range minimum, so the
    // marking step does not touch the normal views.
    EXPECT_FLOAT_EQ(out.Values[0], -2);
    EXPECT_FLOAT_EQ(out.RangeMin, -4);
    EXPECT_FLOAT_EQ(out.RangeMax, 4);
    in.Difference = TDifferenceMode::Relative;
    out = ComputeSegmentValues(in);
    // 6 of 4 is 150 percent. That is above the 125 at which DifferenceRange ends for this mode, so
    // values are not clamped to the range.
    EXPECT_FLOAT_EQ(out.Values[2], 150);

    // The normal record alone, between its lowest and highest mean.
    in.View = TRelativeView::NormalOnly;
    out = ComputeSegmentValues(in);
    EXPECT_FLOAT_EQ(out.RangeMin, 2);
    EXPECT_FLOAT_EQ(out.RangeMax, 4);
    EXPECT_FLOAT_EQ(out.Values[1], 4);
}

TEST(ResultRules, ANormalSetWithMinimumNotBelowMaximumIsRefused)
{
    TNormalSet normals = Normals();
    // Equal limits are enough for a refusal, since a range without height cannot place a value.
    normals.LowestMin = normals.HighestMax = 5e-6f;
    TSegmentValueInput in = Plain({2e-6f});
    in.Normals = &normals;
    in.NormalPage = true;
    in.View = TRelativeView::LimitCheck;
    EXPECT_FALSE(ComputeSegmentValues(in).Valid);
    // The input still points to this set, so the change is seen without assigning it again. Each
    // view tests its own pair: the limit check the minimum and maximum, the normal record the two
    // means.
    normals.LowestMean = normals.HighestMean = 4e-6f;
    in.View = TRelativeView::NormalOnly;
    EXPECT_FALSE(ComputeSegmentValues(in).Valid);
    // A zero mean gives a ratio of 0, not a division by zero.
    normals.Mean = {0};
    in.View = TRelativeView::Difference;
    in.Difference = TDifferenceMode::Relative2x;
    const TSegmentValues out = ComputeSegmentValues(in);
    EXPECT_FLOAT_EQ(out.Values[0], 0);
}

TEST(ResultRules, DifferenceRanges)
{
    // The 2x mode halves the span for plain differences, 8 to 4. For ratios it lifts the lower end
    // from 0 to 60 and leaves 125 as the top.
    EXPECT_EQ(DifferenceRange(TDifferenceMode::Difference, 8), (TValueRange{-8, 8}));
    EXPECT_EQ(DifferenceRange(TDifferenceMode::Difference2x, 8), (TValueRange{-4, 4}));
    EXPECT_EQ(DifferenceRange(TDifferenceMode::Relative, 8), (TValueRange{0, 125}));
    EXPECT_EQ(DifferenceRange(TDifferenceMode::Relative2x, 8), (TValueRange{60, 125}));
}

TEST(ResultRules, StackedRowsFillThePlot)
{
    // Curves from -1 to 1 (span 2) in a plot of 1.4 x span.
    const float span = 2, peak = 1, top = 2.8f;
    // The first maximum lies a tenth of the span under the top, at 2.6. The last row gets offset
    // 1.2, so its minimum of -1 ends at 0.2, the same margin above the bottom.
    EXPECT_FLOAT_EQ(StackOffset(top, span, peak, 1, 2) + peak, top - 0.1f * span);
    EXPECT_FLOAT_EQ(StackOffset(top, span, peak, 2, 2) + peak, 1.1f * span);
    // One row stands where the first of many would.
    EXPECT_FLOAT_EQ(StackOffset(top, span, peak, 1, 1), StackOffset(top, span, peak, 1, 4));
    // User groups: the first maximum under the top, the last minimum on the bottom.
    EXPECT_FLOAT_EQ(UserGroupOffset(10, 2, -1, 1, 3), 8);
    // The minimum of -1 alone would need an offset of 1, but half of one group's share of the
    // height, 10 / (2 * 3) = 1.67, is larger and wins.
    EXPECT_FLOAT_EQ(UserGroupOffset(10, 2, -1.0f, 3, 3), 10.0f / 6);
    // Small curves keep a share of the height each.
    EXPECT_FLOAT_EQ(UserGroupOffset(10, 0.1f, -0.1f, 1, 2), 10 - 2.5f);
    EXPECT_FLOAT_EQ(UserGroupOffset(10, 0.1f, -0.1f, 2, 2), 2.5f);
}

TEST(ResultRules, AnalysisTextsOfTheKinds)
{
    // Times are in seconds and the texts show milliseconds. The first pair is the window for the
    // minimum and the second the one for the maximum, so kind 0 reads the second pair and kinds 1
    // and 3 the first.
    const TSearchWindows r{0.04f, 0.09f, 0.07f, 0.1305f, 0, 0};
    EXPECT_EQ(AnalyseInfoText(0, r, 6), QStringLiteral("Find Maximum in Range: 70 - 130.5ms"));
    EXPECT_EQ(AnalyseInfoText(1, r, 6), QStringLiteral("Find Minimum in Range: 40 - 90ms"));
    EXPECT_EQ(AnalyseInfoText(3, r, 6), QStringLiteral("Find Peak-Time for Minimum in Range:\r\n40 - 90ms"));
    EXPECT_EQ(AnalyseInfoText(6, r, 6), QStringLiteral("SNR of Best-Of curve"));
    EXPECT_EQ(AnalyseInfoText(7, r, 6.26), QStringLiteral("Calculate amplitude of base wave 6.3Hz"));
    EXPECT_EQ(AnalyseInfoText(16, r, 6),
              QStringLiteral("Calculate the Ouotient of\n\r(ampl. 1st harm./ampl. basewave)"));
    EXPECT_EQ(AnalyseInfoText(17, r, 30), QStringLiteral(" 30Hz"));
}

TEST(ResultRules, IniNamesFromOutsideTextAreMadeSafe)
{
    EXPECT_EQ(SafeIniName(QStringLiteral("a]b=c"), false), QStringLiteral("a_b_c"));
    // Each unsafe character becomes one underscore, so the carriage return and line feed give two.
    // A space stays unless the second argument is true.
    EXPECT_EQ(SafeIniName(QStringLiteral("[x];y$z\r\nw v"), false), QStringLiteral("_x__y_z__w v"));
    EXPECT_EQ(SafeIniName(QStringLiteral("my group"), true), QStringLiteral("my_group"));
}

TEST(ResultRules, SpecialGroupValues)
{
    // A bad entry is skipped and reading goes on behind it. Entries have to be whole numbers from
    // 1 to the limit: 2.5 is dropped rather than cut to 2, while blanks around a number are
    // accepted.
    EXPECT_EQ(ParseSpecialGroup(QStringLiteral("0;-3;999;abc;7;"), 58), (std::vector<int>{7}));
    EXPECT_EQ(ParseSpecialGroup(QStringLiteral("1;58;59;2.5; 3 ;"), 58), (std::vector<int>{1, 58, 3}));
    EXPECT_TRUE(ParseSpecialGroup(QString(), 58).empty());
    // Writing sorts the segments, whereas parsing keeps the order of the text.
    EXPECT_EQ(SpecialGroupText({7, 1, 3}), QStringLiteral("1;3;7;"));
    EXPECT_EQ(SpecialGroupText({}), QString());
    // Every segment of the board: 9 one-digit and 49 two-digit entries are 165 characters.
    std::vector<int> all;
    for (int s = 58; s >= 1; --s)
        all.push_back(s);
    const QString text = SpecialGroupText(all);
    EXPECT_TRUE(text.startsWith(QStringLiteral("1;2;3;")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("57;58;")));
    // Past 240 characters whole entries are left out.
    std::vector<int> many;
    for (int s = 100; s < 200; ++s)
        many.push_back(s);
    // 100 entries of four characters would need 400, and at most 60 fit into 240. A length
    // divisible by 4 shows that no number was cut in the middle.
    const QString cut = SpecialGroupText(many);
    EXPECT_LE(cut.size(), 240);
    EXPECT_TRUE(cut.endsWith(QLatin1Char(';')));
    EXPECT_EQ(cut.size() % 4, 0);
}

TEST(ResultRules, KindsOfferedPerModeAndProgramFlags)
{
    auto kinds = [](uint32_t OpModes, uint32_t Code) { return OfferedKinds(ComputeHiddenItems(OpModes, Code)); };
    EXPECT_EQ(kinds(0, 0x2032), (std::vector<int>{0, 1, 3, 4, 6, 17}));
    EXPECT_EQ(kinds(0, 0x4811), (std::vector<int>{0, 1, 3, 4, 6, 7, 8, 9, 18}));
    // The mode bit 0x40000 adds kinds 10 to 16. With 0x1000000 set as well, as in the next case,
    // they are hidden again.
    EXPECT_EQ(kinds(0x40000, 0x4811), (std::vector<int>{0, 1, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18}));
    EXPECT_EQ(kinds(0x1040000, 0x4811), (std::vector<int>{0, 1, 3, 4, 6, 7, 8, 9, 18}));
}

} // namespace
