#include "common/math/smoothing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Curve = std::vector<float>;

void ExpectCurve(const Curve &actual, const Curve &expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5) << "sample " << i + 1;
}

Curve Smooth(const Curve &src, int width, float tol, bool keepRange)
{
    Curve dst(src.size(), -99.0f);
    SmoothMovingAverage(src.data(), int(src.size()), width, dst.data(), tol, keepRange);
    return dst;
}

TEST(MathSmoothing, MovingAverageOverAnOddWindow)
{
    const Curve src{0, 3, 6, 3, 0};
    const struct
    {
        int width;
        bool keepRange;
        Curve expected;
    } cases[] = {
        {3, false, {0, 3, 4, 3, 0}},      {2, false, {0, 3, 4, 3, 0}}, // made odd: 3
        {4, false, {0, 3, 2.4f, 3, 0}},                                // 5 wide, cut at the ends
        {3, true, {0, 4.5f, 6, 4.5f, 0}},                              // range 4 stretched to 6
        {4, true, {0, 6, 4.8f, 6, 0}},                                 // range 3 stretched to 6
        {1, false, {0, 3, 6, 3, 0}},      {0, false, {0, 3, 6, 3, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        ExpectCurve(Smooth(src, c.width, 0, c.keepRange), c.expected);
    }
}

TEST(MathSmoothing, KeepRangeRestoresMinimumAndPeakToPeak)
{
    const Curve src{10, 12, 20, 12, 10, 11};
    const Curve dst = Smooth(src, 3, 0, true);
    // Plain means (10, 14, 14.667, 14, 11, 11): range 4.667 stretched to 10, minimum 10.
    ExpectCurve(dst, {10, 18.571428f, 20, 18.571428f, 12.142857f, 12.142857f});
}

TEST(MathSmoothing, ShortCurvesBecomeZeros)
{
    ExpectCurve(Smooth({5, 6, 7}, 4, 0, true), {0, 0, 0}); // count <= width div 2 + 1
    ExpectCurve(Smooth({5, 6}, 3, 0, false), {0, 0});
    ExpectCurve(Smooth({5}, 1, 0, false), {0});
    ExpectCurve(Smooth({5, 7, 6}, 3, 0, false), {5, 6, 6});
}

TEST(MathSmoothing, ToleranceAveragesOnlyTheBandAroundTheNearestSample)
{
    // The spike pulls the plain means to 3.25, 2.8 and 3.25; the nearest sample is 1 each time
    // and the band 0.5..1.5 leaves the spike out.
    ExpectCurve(Smooth({1, 1, 10, 1, 1}, 5, 0, false), {1, 3.25f, 2.8f, 3.25f, 1});
    ExpectCurve(Smooth({1, 1, 10, 1, 1}, 5, 0.5f, false), {1, 1, 1, 1, 1});
    // A negative nearest sample keeps itself inside its band.
    ExpectCurve(Smooth({-1, -1, -10, -1, -1}, 5, 0.5f, false), {-1, -1, -1, -1, -1});
}

TEST(MathSmoothing, SmoothInPlaceKeepsTheRange)
{
    Curve values{0, 3, 6, 3, 0};
    SmoothInPlace(values.data(), 5, 3);
    ExpectCurve(values, {0, 4.5f, 6, 4.5f, 0});
}

TEST(MathSmoothing, MedianSpikeFilterReplacesValuesOutsideTheToleranceBand)
{
    // Tolerance 1.5 around a local median of 1: the band is -0.5 .. 2.5.
    const struct
    {
        float spike;
        bool replaced;
    } cases[] = {{2.5f, false}, {2.6f, true}, {-0.5f, false}, {-0.6f, true}, {0, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.spike);
        Curve values(12, 1.0f);
        values[5] = c.spike;
        MedianSpikeFilter(values.data(), 12, 1.5f);
        Curve expected(12, 1.0f);
        if (!c.replaced) expected[5] = c.spike;
        ExpectCurve(values, expected);
    }
}

TEST(MathSmoothing, MedianSpikeFilterSeesReplacedValuesAndSkipsShortArrays)
{
    // A rising line; the windows shrink at both ends.
    Curve values{1, 2, 3, 4, 5, 50, 7, 8, 9, 10, 11, 12};
    MedianSpikeFilter(values.data(), 12, 1.5f);
    // Sample 6: the median of samples 1..11 (1 2 3 4 5 7 8 9 10 11 50) is 7, and 50 > 2.5 x 7.
    ExpectCurve(values, {1, 2, 3, 4, 5, 7, 7, 8, 9, 10, 11, 12});

    // Two neighbouring spikes: the second one's window already holds the median of the first.
    Curve twin(14, 1.0f);
    twin[6] = twin[7] = 9;
    MedianSpikeFilter(twin.data(), 14, 1.5f);
    ExpectCurve(twin, Curve(14, 1.0f));

    Curve shortCurve{1, 1, 1, 1, 1, 90, 1, 1, 1, 1};
    MedianSpikeFilter(shortCurve.data(), 10, 1.5f); // ten values or fewer: unchanged
    EXPECT_EQ(shortCurve[5], 90);
}

TEST(MathSmoothing, RemoveTrendSubtractsTheSmoothedCurve)
{
    Curve values{0, 3, 6, 3, 0};
    RemoveTrend(values.data(), 5, 2);
    ExpectCurve(values, {0, -1.5f, 0, -1.5f, 0});

    Curve untouched{0, 3, 6, 3, 0};
    RemoveTrend(untouched.data(), 5, 3); // wider than half the count
    ExpectCurve(untouched, {0, 3, 6, 3, 0});
}

TEST(MathSmoothing, FlattenTailContinuesTheBaseline)
{
    // 12 samples of 5, then a zero tail of 4. Baseline: samples 11 and 12 (count div 8 = 2).
    // The local mean of tail sample i holds 23 - i fives out of 21.
    Curve values(16, 5.0f);
    std::fill(values.begin() + 12, values.end(), 0.0f);
    FlattenTail(values.data(), 16, 4);
    Curve expected(16, 5.0f);
    for (int i = 13; i <= 16; ++i)
        expected[i - 1] = 5.0f - 5.0f * float(23 - i) / 21.0f;
    ExpectCurve(values, expected);
}

TEST(MathSmoothing, FlattenTailOfAShortCurveTakesTheSampleBeforeTheTail)
{
    // Count div 8 = 0 would leave no baseline; sample 4 serves. Windows reaching before the
    // first sample repeat it: tail sample 5 sees 1 x7, 2, 3, 4, and zeros.
    Curve values{1, 2, 3, 4, 0, 0};
    FlattenTail(values.data(), 6, 2);
    ExpectCurve(values, {1, 2, 3, 4, 4.0f - 16.0f / 21.0f, 4.0f - 15.0f / 21.0f});

    Curve whole{1, 2, 3};
    FlattenTail(whole.data(), 3, 3); // no sample before the tail
    FlattenTail(whole.data(), 3, 4); // tail longer than the curve
    ExpectCurve(whole, {1, 2, 3});
}

} // namespace
