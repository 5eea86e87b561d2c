/*
 * Checks the statistics and averaging helpers: line fit, medians, correlation, the running average
 * and the combining of several curves. Window starts, range limits and reported sample positions
 * count from one. The curve combiners take a list of pointers and leave out null and silent
 * entries, which is the condition IsCurvePresent is tested for. One test also changes the global
 * log mask and the shared debug log, and has to put both back for the tests that follow.
 */
#include "common/math/averaging.h"
#include "common/math/statistics.h"

#include "common/config/general_data.h"
#include "common/log/debug_log.h"
#include "platform/delphi/exceptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

using Curve = std::vector<float>;

TEST(MathStatistics, LinearRegressionFitsTheLeastSquaresLine)
{
    const Curve x{1, 2, 3, 4};
    const Curve y{3, 5, 7, 9};
    float slope = 0, intercept = 0;
    LinearRegression(x.data(), y.data(), 4, slope, intercept);
    EXPECT_FLOAT_EQ(slope, 2);
    EXPECT_FLOAT_EQ(intercept, 1);

    // Points off the line: Sx = 6, Sy = 7, Sxx = 14, Sxy = 13 over three points.
    const Curve x3{1, 2, 3};
    // The products sum to 1 + 8 + 6 = 15, so the slope is (3 x 15 - 6 x 7) / (3 x 14 - 6 x 6) =
    // 0.5 and the intercept (7 - 0.5 x 6) / 3 = 4/3.
    const Curve y3{1, 4, 2};
    LinearRegression(x3.data(), y3.data(), 3, slope, intercept);
    EXPECT_FLOAT_EQ(slope, 0.5f);
    EXPECT_FLOAT_EQ(intercept, 4.0f / 3.0f);
}

TEST(MathStatistics, LinearRegressionWithoutSpreadGivesZeros)
{
    const Curve same{2, 2, 2};
    const Curve y{1, 5, 9};
    // Starting from 7 proves that the zeros are written and not just left over.
    float slope = 7, intercept = 7;
    // With equal x values the denominator is 3 x 12 - 6 x 6 = 0, so no slope exists. A single
    // point has the same problem.
    LinearRegression(same.data(), y.data(), 3, slope, intercept);
    EXPECT_EQ(slope, 0);
    EXPECT_EQ(intercept, 0);
    slope = intercept = 7;
    LinearRegression(y.data(), y.data(), 1, slope, intercept);
    EXPECT_EQ(slope, 0);
    EXPECT_EQ(intercept, 0);
}

TEST(MathStatistics, FindMedianOfAWindow)
{
    const Curve values{9, 3, 1, 2, 4, 9};
    const struct
    {
        int index, count;
        float median;
        // Counted from the start of the array, not of the window. For an even count it belongs to
        // the lower of the two middle values: window (3, 1, 2, 4) sorts to 1 2 3 4, and the 2 is
        // sample 4. A count of 0 acts like a count of 1.
        int medianIndex;
    } cases[] = {
        {2, 4, 2.5f, 4},                                // (3, 1, 2, 4): mean of 2 and 3, the sample of the 2
        {2, 3, 2, 4},                                   // (3, 1, 2)
        {2, 5, 3, 2},                                   // (3, 1, 2, 4, 9)
        {3, 2, 1.5f, 3},                                // two values: their mean at the first
        {5, 1, 4, 5},    {5, 0, 4, 5}, {1, 6, 3.5f, 2}, // (9, 3, 1, 2, 4, 9): middle pair 3 and 4
    };
    for (const auto &c : cases) {
        int medianIndex = 0;
        EXPECT_FLOAT_EQ(FindMedian(values.data(), c.index, c.count, medianIndex), c.median)
            << c.index << " " << c.count;
        EXPECT_EQ(medianIndex, c.medianIndex) << c.index << " " << c.count;
    }

    const Curve part{3, 1, 2, 4};
    int medianIndex = 0;
    EXPECT_FLOAT_EQ(FindMedian(part.data(), 1, 4, medianIndex), 2.5f);
    EXPECT_EQ(medianIndex, 3);
}

TEST(MathStatistics, FindMedianPairsKeepsThePositionOfTheMedianValue)
{
    using P = TIndexedValue;
    // Positions start at 11 so that a position carried along with its value cannot be mistaken for
    // an array index.
    const std::vector<P> pairs{{9, 11}, {3, 12}, {1, 13}, {2, 14}, {4, 15}, {9, 16}};
    const struct
    {
        // An empty window gives {0, 0} here, whereas FindMedian returns the sample at the index.
        int index, count;
        P median;
    } cases[] = {
        {2, 4, {2.5f, 14}}, // (3, 1, 2, 4): mean of 2 and 3 at the position of the 2
        {2, 3, {2, 14}},    // (3, 1, 2)
        {2, 5, {3, 12}},    // (3, 1, 2, 4, 9)
        {3, 2, {1.5f, 13}}, // two pairs: their mean at the first position
        {5, 1, {4, 15}},    // one pair gives itself
        {5, 0, {0, 0}},     // none
        {1, 6, {3.5f, 12}}, // (9, 3, 1, 2, 4, 9): middle pair 3 and 4
    };
    for (const auto &c : cases) {
        // Each case gets a fresh copy, so a window reordered by one call cannot affect the next.
        std::vector<P> window = pairs;
        const P median = FindMedianPairs(window.data(), c.index, c.count);
        EXPECT_FLOAT_EQ(median.Value, c.median.Value) << c.index << " " << c.count;
        EXPECT_EQ(median.Pos, c.median.Pos) << c.index << " " << c.count;
        // Pairs outside the window stay where they were.
        for (int i = 1; i < c.index; ++i)
            EXPECT_EQ(window[size_t(i - 1)], pairs[size_t(i - 1)]);
    }
}

TEST(MathStatistics, FindMedianPairsOrdersEqualValuesByPositionAndNaNLast)
{
    using P = TIndexedValue;
    // Five equal values: the middle position, whatever order they come in.
    std::vector<P> equal{{2, 40}, {2, 10}, {2, 50}, {2, 30}, {2, 20}};
    EXPECT_EQ(FindMedianPairs(equal.data(), 1, 5), (P{2, 30}));
    // An even count of equal values: the lower middle one's position.
    std::vector<P> even{{2, 4}, {2, 3}, {2, 2}, {2, 1}};
    // Ordered by position the pairs are 1, 2, 3, 4; the lower middle one is 2, and the mean of two
    // equal values changes nothing.
    EXPECT_EQ(FindMedianPairs(even.data(), 1, 4), (P{2, 2}));
    // NaN counts as the largest value and never leads the selection outside the window.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The order is 1, 3, 5, NaN, NaN, so the third of five is the 5 at position 2. A plain
    // less-than finds NaN neither smaller nor larger than anything, which is no valid order for a
    // sort or a selection.
    std::vector<P> withNaN{{nan, 1}, {5, 2}, {nan, 3}, {1, 4}, {3, 5}};
    EXPECT_EQ(FindMedianPairs(withNaN.data(), 1, 5), (P{5, 2}));
    // Larger windows agree with a plain stable sort.
    std::vector<P> many;
    // The remainders take only 23 values, so each occurs four or five times and ties are certain.
    // Positions rise with i, so the stable sort below breaks ties by position too, and sorted[50]
    // is the middle one of 101.
    for (int i = 1; i <= 101; ++i)
        many.push_back({float((i * 37) % 23), i});
    std::vector<P> sorted = many;
    std::stable_sort(sorted.begin(), sorted.end(), [](const P &a, const P &b) { return a.Value < b.Value; });
    EXPECT_EQ(FindMedianPairs(many.data(), 1, 101), sorted[50]);
}

TEST(MathStatistics, CorrelationCoefGivesTheMagnitudeOverARange)
{
    // Samples 2..6 are ramps; the first and last samples lie outside the range.
    const Curve rising{100, 1, 2, 3, 4, 5, -100};
    const Curve falling{-50, 10, 8, 6, 4, 2, 50};
    // The ramps run in opposite directions, so the coefficient itself would be -1; only its size
    // is returned. A range off by one would take in an outer sample and spoil the result.
    EXPECT_FLOAT_EQ(CorrelationCoef(rising.data(), falling.data(), 2, 6), 1);
    EXPECT_FLOAT_EQ(CorrelationCoef(rising.data(), rising.data(), 2, 6), 1);

    // x = (1, 2, 3), y = (1, 3, 2): Sxy = 1, Sxx = Syy = 2.
    const Curve x{1, 2, 3};
    const Curve y{1, 3, 2};
    // Here the sums are taken about the means, giving 1 / sqrt(2 x 2) = 0.5.
    EXPECT_FLOAT_EQ(CorrelationCoef(x.data(), y.data(), 1, 3), 0.5f);

    const Curve flat{4, 4, 4};
    // A flat curve has no spread to divide by, and a range of one sample or with its ends reversed
    // has none either; all three give 0.
    EXPECT_EQ(CorrelationCoef(x.data(), flat.data(), 1, 3), 0);
    EXPECT_EQ(CorrelationCoef(x.data(), y.data(), 3, 3), 0);
    EXPECT_EQ(CorrelationCoef(x.data(), y.data(), 3, 1), 0);
}

TEST(MathStatistics, AccumulateAverageWeighsTheNewSweep)
{
    const Curve sweep{6, 0, -3};
    Curve average{9, 9, 9, 9};
    // The last three arguments are the weight, the sample count and the number of sweeps already
    // averaged. With none averaged the old 9s drop out and the sweep is copied; the fourth 9 lies
    // beyond the count and stays.
    AccumulateAverage(sweep.data(), average.data(), 1, 3, 0);
    EXPECT_EQ(average, (Curve{6, 0, -3, 9}));

    average = {3, 3, 3};
    AccumulateAverage(sweep.data(), average.data(), 1, 3, 2); // (2 * 3 + x) / 3
    EXPECT_EQ(average, (Curve{4, 2, 1}));

    average = {3, 3, 3};
    // In general the result is (avgs x old + weight x new) / (avgs + weight); for the first sample
    // (1 x 3 + 3 x 6) / 4 = 5.25.
    AccumulateAverage(sweep.data(), average.data(), 3, 3, 1); // (3 + 3 x) / 4
    EXPECT_EQ(average, (Curve{5.25f, 0.75f, -1.5f}));

    average = {3, 3, 3};
    // A weight of 0 leaves the average as it was.
    AccumulateAverage(sweep.data(), average.data(), 0, 3, 5);
    EXPECT_EQ(average, (Curve{3, 3, 3}));
}

TEST(MathStatistics, AccumulateAverageReportsAMissingArray)
{
    Curve average{1, 2};
    EXPECT_THROW(AccumulateAverage(nullptr, average.data(), 1, 2, 0), Exception);
    EXPECT_THROW(AccumulateAverage(average.data(), nullptr, 1, 2, 3), Exception);
    // Missing arrays raise only when there are samples to process.
    EXPECT_NO_THROW(AccumulateAverage(nullptr, nullptr, 1, 0, 0));
}

TEST(MathStatistics, AccumulateAverageLogsWhatItWasGivenBeforeRaising)
{
    ResetDebugLog();
    // The mask is global, so the old value is kept and put back after the call. EXPECT_THROW does
    // not leave the test when it fails, so the restoring line still runs.
    const int savedMask = GeneralData().LogMask;
    GeneralData().LogMask = 0x4;
    Curve average{1, 2};
    EXPECT_THROW(AccumulateAverage(nullptr, average.data(), 3, 2, 5), Exception);
    GeneralData().LogMask = savedMask;
    const QStringList lines = DebugLog().filter(QStringLiteral("AVG: "));
    // The lines are already copied out, so the log is cleared before the ASSERT below, which would
    // leave the test on failure.
    ResetDebugLog();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("AVG: SRC=00000000, DST=")));
    // The text is matched letter for letter, including the spelling of Weigth. The DST address
    // differs from run to run, so only the parts before and after it are compared.
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(", Weigth=3, Count=2, Avgs=5, idx=0")));
}

TEST(MathStatistics, CurvePresenceLooksAtTheFirstTenSamples)
{
    const struct
    {
        Curve values;
        // Decided by the sum of the samples: 4e-13 + 5e-13 = 9e-13 is too little, 2e-12 is enough.
        // A curve that begins with ten zeros therefore counts as absent, whatever follows.
        bool present;
    } cases[] = {
        {{0, 0, 0}, false},
        {{1, -1, 0}, false},                        // the sum, not the values
        {{2e-12f, 0}, true},                        // just above the threshold
        {{4e-13f, 5e-13f}, false},                  // below the threshold
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7}, false}, // the eleventh sample is not looked at
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0}, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsCurvePresent(c.values.data(), int(c.values.size())), c.present) << c.values.size();
    EXPECT_FALSE(IsCurvePresent(nullptr, 4));
}

TEST(MathStatistics, MeanAndMedianCurvesUseThePresentCurvesOnly)
{
    const Curve a{1, 4, 0}, b{2, 6, -2}, c{3, 2, 8}, d{10, 0, 1}, silent{0, 0, 0};
    Curve result(3, 99);

    const float *all[] = {a.data(), nullptr, b.data(), silent.data(), c.data(), d.data()};
    // The return value is the number of curves used, and it is also the divisor: the first column
    // gives (1 + 2 + 3 + 10) / 4 = 4, not 16 / 6.
    EXPECT_EQ(AverageCurves(all, result.data(), 6, 3), 4);
    EXPECT_EQ(result, (Curve{4, 3, 1.75f}));

    // Sorted columns: 1 2 3 10 -> 2.5; 0 2 4 6 -> 3; -2 0 1 8 -> 0.5.
    EXPECT_EQ(MedianCurves(all, result.data(), 6, 3), 4);
    EXPECT_EQ(result, (Curve{2.5f, 3, 0.5f}));

    const float *odd[] = {a.data(), b.data(), c.data()};
    EXPECT_EQ(MedianCurves(odd, result.data(), 3, 3), 3);
    EXPECT_EQ(result, (Curve{2, 4, 0}));

    const float *none[] = {nullptr, silent.data()};
    // Refilled before each call to show that the result is set to zeros, not left alone, when no
    // curve is present.
    result = {5, 5, 5};
    EXPECT_EQ(AverageCurves(none, result.data(), 2, 3), 0);
    EXPECT_EQ(result, (Curve{0, 0, 0}));
    result = {5, 5, 5};
    EXPECT_EQ(MedianCurves(none, result.data(), 2, 3), 0);
    EXPECT_EQ(result, (Curve{0, 0, 0}));
}

} // namespace
