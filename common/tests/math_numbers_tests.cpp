/*
 * Checks the scalar helpers: narrowing to float, comparing by ratio, angles, clamping,
 * interpolation and stepping along a 1-2-5 scale. Larger sets of cases sit in tables whose loops
 * print the inputs on failure, because the line number alone would not tell which row failed.
 */
#include "common/math/numbers.h"
#include "common/math/scale_steps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;
constexpr float inf = std::numeric_limits<float>::infinity();

TEST(MathNumbers, ClipToSingleLimitsToTheSingleRange)
{
    const struct
    {
        double x;
        // Magnitudes beyond the float range become an infinity of the same sign, and those too
        // small for a float become zero. EXPECT_EQ takes -0 and 0 as equal, so the sign of such a
        // zero is not pinned.
        float expected;
    } cases[] = {
        {1e-100, 0.0f},  {-1e-100, 0.0f}, {1e100, inf},  {-1e100, -inf}, {1.5, 1.5f},
        {-2.25, -2.25f}, {1e50, inf},     {-1e50, -inf}, {1e-50, 0.0f},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ClipToSingle(c.x), c.expected) << c.x;
}

TEST(MathNumbers, IsWithinRatioComparesMagnitudes)
{
    const struct
    {
        // The signs of both values and of the tolerance are ignored. Where one value is zero, the
        // other is held against the tolerance itself: 0.0005 passes 0.001 and 0.002 does not. Two
        // zeros with zero tolerance give false, so this cannot stand in for an equality test.
        float a, b, tol;
        bool expected;
    } cases[] = {
        {1.0f, 1.0005f, 0.001f, true},  {1.0f, 1.002f, 0.001f, false},  {1.002f, 1.0f, 0.001f, false},
        {0.0f, 0.0005f, 0.001f, true},  {0.0f, 0.002f, 0.001f, false},  {0.0005f, 0.0f, 0.001f, true},
        {-1.0f, 1.0005f, 0.001f, true}, {1.0f, 1.0005f, -0.001f, true}, {0.0f, 0.0f, 0.0f, false},
        {20.0f, 10.0f, 1.5f, true},     {20.0f, 10.0f, 0.5f, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsWithinRatio(c.a, c.b, c.tol), c.expected) << c.a << " " << c.b << " " << c.tol;
}

TEST(MathNumbers, Angle0To2PiCoversEveryQuadrantAndTheAxes)
{
    const struct
    {
        // Angles run from 0 up to 2 pi, so (0, -1) expects 3 pi / 2 where std::atan2 would give
        // -pi / 2. The origin, which has no direction, gives 0.
        double x, y, expected;
    } cases[] = {
        {0, 0, 0},
        {0, 1, pi / 2},
        {0, -1, 3 * pi / 2},
        {1, 0, 0},
        {-1, 0, pi},
        {1, 1, pi / 4},
        {-1, 1, 3 * pi / 4},
        {-1, -1, 5 * pi / 4},
        {1, -1, 7 * pi / 4},
        {1, std::sqrt(3.0), pi / 3},
        {-2, -2 * std::sqrt(3.0), 4 * pi / 3},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(Angle0To2Pi(c.x, c.y), c.expected, 1e-12) << c.x << " " << c.y;
    EXPECT_DOUBLE_EQ(Hypot2(3, 4), 5);
    EXPECT_DOUBLE_EQ(Hypot2(-5, 12), 13);
}

TEST(MathNumbers, ClampsMaximaAndInterpolation)
{
    EXPECT_EQ(ClampInt(-3, 0, 10), 0);
    EXPECT_EQ(ClampInt(11, 0, 10), 10);
    EXPECT_EQ(ClampInt(7, 0, 10), 7);
    EXPECT_FLOAT_EQ(ClampFloat(-0.5f, 0.0f, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(ClampFloat(1.5f, 0.0f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(ClampFloat(0.25f, 0.0f, 1.0f), 0.25f);
    EXPECT_FLOAT_EQ(MaxSingle(2.0f, -3.0f), 2.0f);
    EXPECT_FLOAT_EQ(MaxSingle(-2.0f, -1.0f), -1.0f);

    EXPECT_FLOAT_EQ(LinearInterpolate(2, 1, 3, 10, 30), 20);
    // Outside x0..x1 the line is continued, not clamped: the slope is 10, so x = 5 gives 10 + 4 x
    // 10 = 50.
    EXPECT_FLOAT_EQ(LinearInterpolate(5, 1, 3, 10, 30), 50);
    EXPECT_FLOAT_EQ(LinearInterpolate(0, 1, 3, 10, 30), 0);
    EXPECT_FLOAT_EQ(LinearInterpolate(7, 2, 2, 10, 30), 10); // no span: y0
}

TEST(MathNumbers, Step125ValueRoundsToTheScaleAndSteps)
{
    const struct
    {
        bool down, up;
        // Rounding does not repeat from decade to decade: 3 and 3.5 go up to 5, but 0.3 and 0.35
        // go down to 0.2. An expectation therefore cannot be derived by scaling another row by
        // ten. Zero lands on 1e-12 with or without a step up.
        float x, expected;
    } cases[] = {
        // Rounding only.
        {false, false, 0.3f, 0.2f},
        {false, false, 3.0f, 5.0f},
        {false, false, 0.7f, 0.5f},
        {false, false, 4.5f, 5.0f},
        {false, false, 3.5f, 5.0f},
        {false, false, 0.35f, 0.2f},
        {false, false, 1.0f, 1.0f},
        {false, false, 2.0f, 2.0f},
        {false, false, 20.0f, 20.0f},
        {false, false, 0.05f, 0.05f},
        {false, false, 0.02f, 0.02f},
        {false, false, 1e-6f, 1e-6f},
        {false, false, 0.0f, 1e-12f},
        // One step down.
        {true, false, 1.0f, 0.5f},
        {true, false, 0.5f, 0.2f},
        {true, false, 2.0f, 1.0f},
        {true, false, 0.1f, 0.05f},
        {true, true, 1.0f, 0.5f}, // down wins
        // One step up.
        {false, true, 5.0f, 10.0f},
        {false, true, 2.0f, 5.0f},
        {false, true, 1.0f, 2.0f},
        {false, true, 0.5f, 1.0f},
        {false, true, 0.0f, 1e-12f},
    };
    for (const auto &c : cases)
        EXPECT_FLOAT_EQ(Step125Value(c.down, c.up, c.x), c.expected) << c.down << c.up << " " << c.x;
}

TEST(MathNumbers, StepScaleValueStepsOneWayOrTheOther)
{
    EXPECT_FLOAT_EQ(StepScaleValue(true, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ(StepScaleValue(false, 1.0f), 2.0f);
    // Steps carry across a decade in both directions: 5e-6 up is 1e-5, and the next line goes
    // back.
    EXPECT_FLOAT_EQ(StepScaleValue(false, 5e-6f), 1e-5f);
    EXPECT_FLOAT_EQ(StepScaleValue(true, 1e-5f), 5e-6f);
}

TEST(MathNumbers, Step125ValueLeavesValuesOffTheScaleAlone)
{
    // Negative values, NaN and infinity come back unchanged, even when a step is asked for.
    EXPECT_FLOAT_EQ(Step125Value(false, true, -3.0f), -3.0f);
    EXPECT_TRUE(std::isnan(Step125Value(true, false, std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ(Step125Value(false, false, inf), inf);
}

} // namespace
