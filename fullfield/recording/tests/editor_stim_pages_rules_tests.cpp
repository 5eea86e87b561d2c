#include "fullfield/recording/core/stim_page_rules.h"

#include <gtest/gtest.h>

TEST(MultipleFlash, SequenceRules)
{
    struct TCase
    {
        int Flash2, Flash3;
        float PlotTime;
        TMultipleFlash Result;
    };
    // 0.5 s sweep: the limit is 498 ms (497.5 rounded to even).
    const TCase cases[] = {
        {0, 40, 0.5f, {40, 0}},                                 // the second flash takes the third
        {55, 30, 0.5f, {30, 50}},                               // cut to 10 ms and swapped
        {100, 103, 0.5f, {100, 0}},                             // within 5 ms: only the second flash
        {100, 100, 0.5f, {100, 0}}, {100, 500, 0.5f, {100, 0}}, // beyond 99.5 % of the sweep
        {490, 0, 0.5f, {490, 0}},   {-20, 200, 0.5f, {200, 0}}, {0, 0, 0.5f, {0, 0}},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(ApplyMultipleFlashRules(c.Flash2, c.Flash3, c.PlotTime), c.Result) << c.Flash2 << ", " << c.Flash3;
}

TEST(PatternAngle, MinutesOfArc)
{
    // atan(10 / 300) = 1.909 degrees = 114.55 minutes.
    const int minutes = PatternAngleMinutes(10, 300);
    EXPECT_EQ(minutes, 115);
    EXPECT_EQ(minutes / 60, 1);
    EXPECT_EQ(minutes % 60, 55);
    EXPECT_EQ(minutes * 60, 6900);
    EXPECT_EQ(PatternAngleMinutes(9, 100), 309); // 5.143 degrees
}

TEST(FlashGoggles, ProgramKeepsLowFourBits)
{
    EXPECT_EQ(GoggleProgram(0x23), 3);
    EXPECT_EQ(GoggleProgram(0x0F), 15);
    EXPECT_EQ(GoggleProgram(0x40), 0);
}
