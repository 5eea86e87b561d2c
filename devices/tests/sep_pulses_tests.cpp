#include "devices/stimulus/sep_pulses.h"

#include <gtest/gtest.h>

namespace {

TEST(SepPulses, CountIsLimitedAndATrainKeepsItsDistance)
{
    const struct
    {
        int Count;
        int Distance;
        int CheckedCount;
        bool Train;
        int KeptDistance;
    } cases[] = {
        {1, 500, 1, false, 0},        // a single pulse has no distance
        {0, 500, 1, false, 0},        // below the range: one pulse
        {-7, 500, 1, false, 0},       // far below
        {2, 500, 2, true, 500},       // a double pulse
        {2, 0, 2, true, 1},           // the distance is at least 1 ms
        {3, 2000, 3, true, 1000},     // and at most 1000 ms
        {100, 1000, 100, true, 1000}, // the longest train
        {300, -5, 100, true, 1},      // beyond the range: the longest train
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.Count << " distance " << c.Distance);
        const TSepPulses pulses = CheckSepPulses(c.Count);
        EXPECT_EQ(pulses.Count, c.CheckedCount);
        EXPECT_EQ(pulses.Train, c.Train);
        EXPECT_EQ(SepPulseDistance(pulses, c.Distance), c.KeptDistance);
    }
}

} // namespace
