/*
 * Checks two linear resamplers on short ramps. ResampleLinear spreads its output evenly over a
 * source length given in samples, and ResampleToTimeBase works from durations in seconds.
 * Destinations are filled with -99 first, so an output sample that was never written shows up in
 * ExpectCurve.
 */
#include "common/math/resampling.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Curve = std::vector<float>;

void ExpectCurve(const Curve &actual, const Curve &expected)
{
    // A fatal check, since the loop below indexes both curves by the size of the first.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-4) << "sample " << i + 1;
}

TEST(MathResampling, ResampleLinearSpacesTheSamplesEvenly)
{
    const struct
    {
        Curve src;
        // Positions count from one and the last output sits at srcLength. For 3.5 onto 3 the
        // positions are 1, 2.25 and 3.5, which gives 0, 12.5 and 25. For 3.0004 the end is held at
        // sample 3, as this source has no sample 4 to blend with.
        float srcLength;
        int count;
        Curve expected;
    } cases[] = {
        {{0, 10}, 2, 3, {0, 5, 10}}, // both ends kept, the middle halfway
        {{0, 10}, 2, 5, {0, 2.5f, 5, 7.5f, 10}},
        {{0, 1, 2, 3, 4}, 5, 3, {0, 2, 4}},
        {{0, 1, 2, 3, 4}, 5, 5, {0, 1, 2, 3, 4}},
        {{0, 10, 20, 30}, 3.5f, 3, {0, 12.5f, 25}}, // a fractional length reaches into sample 4
        {{0, 10, 20, 30}, 3.5f, 4, {0, 25.0f / 3, 50.0f / 3, 25}},
        {{0, 10, 20}, 3.0004f, 5, {0, 5.001f, 10.002f, 15.003f, 20}}, // whole within 0.001: ends on sample 3
        {{7, 10}, 1, 3, {7, 7, 7}},
        {{7, 10}, 1.5f, 3, {7, 7.75f, 8.5f}},
        {{7, 10}, 2, 1, {7}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.srcLength << " onto " << c.count);
        Curve dst(c.count, -99.0f);
        ResampleLinear(c.src.data(), dst.data(), c.count, c.srcLength);
        ExpectCurve(dst, c.expected);
    }
}

TEST(MathResampling, ResampleLinearIgnoresLengthsBelowOneSample)
{
    const Curve src{1, 2};
    Curve dst{-99, -99};
    ResampleLinear(src.data(), dst.data(), 2, 0.5f);
    ResampleLinear(src.data(), dst.data(), 0, 2);
    ExpectCurve(dst, {-99, -99});
}

TEST(MathResampling, ResampleToTimeBaseConvertsTheInterval)
{
    const struct
    {
        Curve src;
        // A duration spans count - 1 intervals: three samples over 2 s lie 1 s apart, and six over
        // 4 s lie 0.8 s apart. An output exactly at the end of the source still gets its last
        // sample; only later ones become zero.
        float srcDuration, dstDuration;
        int dstCount;
        Curve expected;
    } cases[] = {
        {{1, 2, 3}, 2, 2, 3, {1, 2, 3}},                 // same time base: a copy
        {{0, 10, 20, 30, 40, 50}, 5, 2, 3, {0, 10, 20}}, // the first two seconds
        {{0, 10, 20}, 2, 2, 5, {0, 5, 10, 15, 20}},      // denser
        {{0, 10, 20, 30, 40}, 4, 4, 3, {0, 20, 40}},     // sparser
        {{0, 10, 20}, 2, 4, 5, {0, 10, 20, 0, 0}},       // longer: zero beyond the source
        {{0, 10, 20}, 2, 4, 6, {0, 8, 16, 0, 0, 0}},     // samples at 0, 0.8, 1.6 s
        {{0, 10, 20}, 2, 3, 4, {0, 10, 20, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.src.size() << " over " << c.srcDuration << " to " << c.dstCount << " over "
                                        << c.dstDuration);
        Curve dst(c.dstCount, -99.0f);
        ResampleToTimeBase(c.src.data(), dst.data(), int(c.src.size()), c.srcDuration, c.dstDuration, c.dstCount);
        ExpectCurve(dst, c.expected);
    }
}

TEST(MathResampling, ResampleToTimeBaseOfASingleSample)
{
    const Curve src{4, 9};
    Curve dst(3, -99.0f);
    // One source sample has no interval, so it fills the whole output instead of being followed by
    // zeros. The 9 lies beyond the count of 1 and must not appear.
    ResampleToTimeBase(src.data(), dst.data(), 1, 0, 2, 3);
    ExpectCurve(dst, {4, 4, 4});
    Curve one{-99};
    // A single output sample has no interval either and takes the first source sample.
    ResampleToTimeBase(src.data(), one.data(), 2, 1, 0, 1);
    ExpectCurve(one, {4});
}

} // namespace
