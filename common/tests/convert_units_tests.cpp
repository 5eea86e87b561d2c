/*
 * Compares angle, sound travel time and decibel conversions with fixed reference values, within
 * the small rounding tolerance of EXPECT_FLOAT_EQ.
 */
#include "common/convert/unit_convert.h"

#include <gtest/gtest.h>

#include <limits>

TEST(ConvertUnits, AnglesAndSound)
{
    EXPECT_FLOAT_EQ(DegToRad(180), 3.14159265f);
    EXPECT_FLOAT_EQ(DegToRad(90), 1.57079633f);
    EXPECT_FLOAT_EQ(RadToDeg(3.14159265f), 180);
    EXPECT_FLOAT_EQ(RadToDeg(-1), -57.2957795f);
    EXPECT_FLOAT_EQ(SoundTravelTime(343), 0.001f);
    EXPECT_FLOAT_EQ(SoundTravelTime(1000), 0.00291545190f);
    EXPECT_FLOAT_EQ(SoundTravelTime(0), 0);
}

TEST(ConvertUnits, RatioToDecibel)
{
    // The second argument is the numerator: 20 * log10(10 / 1) is 20, and swapping the two flips
    // the sign.
    EXPECT_FLOAT_EQ(RatioToDecibel(1, 10), 20);
    EXPECT_FLOAT_EQ(RatioToDecibel(10, 1), -20);
    EXPECT_FLOAT_EQ(RatioToDecibel(2, 2), 0);
    EXPECT_FLOAT_EQ(RatioToDecibel(1, 2), 6.02059991f);
    // A zero or infinite argument has no finite logarithm of the ratio, so 0 is expected instead.
    EXPECT_FLOAT_EQ(RatioToDecibel(0, 5), 0);
    EXPECT_FLOAT_EQ(RatioToDecibel(5, 0), 0);
    EXPECT_FLOAT_EQ(RatioToDecibel(1, -10), 20); // magnitudes
    EXPECT_FLOAT_EQ(RatioToDecibel(std::numeric_limits<float>::infinity(), 1), 0);
}
