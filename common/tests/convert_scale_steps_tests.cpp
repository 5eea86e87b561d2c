/*
 * Checks the choice of round step and range values, and the arithmetic linking step, span and
 * number of points. The expected values are worked out by hand, with zero, negative and extreme
 * inputs beside the ordinary ones.
 */
#include "common/convert/scale_steps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

TEST(ConvertScaleSteps, NiceStepSize)
{
    // The step is near |X| / N: 37 / 10 = 3.7 gives 2.5, while 40 / 10 = 4 gives 5.
    const std::tuple<int, float, float> cases[] = {
        {10, 37, 2.5f},  {10, 40, 5},       {4, 1.2f, 0.25f}, {10, -37, 2.5f}, {10, 12, 1}, {10, 20, 2}, {10, 80, 10},
        {3, 3000, 1000}, {10, 0.6f, 0.05f}, {1, 37, 37},      {0, -3, -3},     {10, 0, 0}, // N <= 1 or X = 0: X itself
    };
    for (const auto &[n, x, step] : cases)
        EXPECT_FLOAT_EQ(NiceStepSize(n, x), step) << n << " " << x;
}

TEST(ConvertScaleSteps, NextRangeValue)
{
    // The results fit rounding to 1, 2 or 5 first and then moving one place: 3 counts as 5 and
    // goes up to 10, 6 counts as 10 and goes down to 5. The limits differ from RoundTo125, which
    // takes 0.03 to 0.02. The sign is lost.
    const std::tuple<bool, float, float> cases[] = {
        {true, 1, 2},     {true, 3, 10}, {true, 2, 5},  {true, 8, 20}, {true, -0.02f, 0.05f}, {true, 0, 0},
        {false, 1, 0.5f}, {false, 2, 1}, {false, 4, 2}, {false, 6, 5}, {false, 0.3f, 0.2f},   {false, 0, 0},
    };
    for (const auto &[up, x, next] : cases)
        EXPECT_FLOAT_EQ(NextRangeValue(up, x), next) << up << " " << x;
}

TEST(ConvertScaleSteps, RoundTo125)
{
    const std::pair<double, double> cases[] = {
        {0.03, 0.02}, {-700, 500}, {1, 1}, {1.4, 1}, {1.5, 2}, {3.2, 5}, {7.1, 10}, {0.0009, 0.001}, {0, 0},
    };
    for (const auto &[x, rounded] : cases)
        EXPECT_DOUBLE_EQ(RoundTo125(x), rounded) << x;
    EXPECT_TRUE(std::isinf(RoundTo125(-std::numeric_limits<double>::infinity())));
}

TEST(ConvertScaleSteps, PointCounts)
{
    // 10 / 0.5 makes 20 steps, and the starting point makes 21.
    EXPECT_EQ(PointCount(0.5f, 10), 21);
    EXPECT_EQ(PointCount(0.3f, 1), 4);
    EXPECT_EQ(PointCount(2, 5), 3); // 2.5 rounds to even
    EXPECT_EQ(PointCount(2, 7), 5); // 3.5 rounds to even
    EXPECT_EQ(PointCount(1, -3), -2);
    EXPECT_EQ(PointCount(0, 10), 1); // no step: only the start
    EXPECT_EQ(PointCount(0, 0), 1);

    EXPECT_EQ(PointCountLimited(10, 0.5f, 10), 10);
    EXPECT_EQ(PointCountLimited(100, 0.5f, 10), 21);
    EXPECT_EQ(PointCountLimited(100, 1, -3), 1);
    EXPECT_EQ(PointCountLimited(100, 0, 5), 1);
    // The quotient, about 1e60, fits neither float nor int, so the limit must hold before any
    // conversion to int.
    EXPECT_EQ(PointCountLimited(100, 1e-30f, 1e30f), 100);

    EXPECT_FLOAT_EQ(SpanFromCount(5, 0.5f), 2);
    EXPECT_FLOAT_EQ(SpanFromCount(1, 3), 0);
    EXPECT_FLOAT_EQ(StepFromCount(5, 2), 0.5f);
    // One point has no gap, and dividing by count minus one would divide by zero.
    EXPECT_FLOAT_EQ(StepFromCount(1, 2), 0);
    EXPECT_FLOAT_EQ(StepFromCount(5, 0), 0);
}
