#include "mfcommon/core/signals/vep_template.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Count samples, zero but for Height on the 1-based samples First..Last.
std::vector<float> Box(int count, int first, int last, float height)
{
    std::vector<float> x(static_cast<size_t>(count), 0.0f);
    for (int k = first; k <= last; ++k)
        x[size_t(k - 1)] = height;
    return x;
}

struct TRun
{
    int First, Last; // 1-based samples of the score curve
    double Value;
};

// The expected score curve: zero but for the runs.
std::vector<double> Runs(int count, const std::vector<TRun> &runs)
{
    std::vector<double> y(static_cast<size_t>(count), 0.0);
    for (const TRun &r : runs)
        for (int k = r.First; k <= r.Last; ++k)
            y[size_t(k - 1)] = r.Value;
    return y;
}

TEST(VepTemplate, ScoreCurveOfAnImpulseShowsTheWindowsAndShiftsAt1000Hz)
{
    // At 1000 Hz the windows are samples 63..78, 93..108 and 133..148 (48 samples) and the
    // shifts -19..40; the baseline mean (43..188) cancels in the weights -0.25, 1, -0.75.
    // An impulse at p is in a window at shift s when p - s lies in it, and the curve shows
    // that score at 100 + s.
    struct TCase
    {
        int Count, Impulse;
        std::vector<TRun> Want;
    };
    const std::vector<TCase> cases{
        // 2..17 puts 110 into 93..108; 32..40 into 63..78, cut by the last shift 40.
        {300, 110, {{102, 117, 1.0 / 48}, {132, 140, -0.25 / 48}}},
        // -19..-5 puts 128 into 133..148 (-20 would as well, but is no shift); 20..35 into 93..108.
        {300, 128, {{81, 95, -0.75 / 48}, {120, 135, 1.0 / 48}}},
        // 160 samples end the shifts at 160 - 148 = 12.
        {160, 110, {{102, 112, 1.0 / 48}}},
        // Below 148 - 20 + 1 samples no shift fits.
        {128, 110, {}},
    };
    for (const TCase &c : cases) {
        std::vector<float> x = Box(c.Count, c.Impulse, c.Impulse, 1);
        VepTemplateCurve(x.data(), c.Count, 1000);
        const std::vector<double> want = Runs(c.Count, c.Want);
        for (int k = 0; k < c.Count; ++k)
            ASSERT_NEAR(x[size_t(k)], want[size_t(k)], 1e-7)
                << c.Count << " samples, impulse at " << c.Impulse << ", curve sample " << k + 1;
    }
}

TEST(VepTemplate, ScoreOfKnownSignals)
{
    struct TCase
    {
        const char *What;
        std::vector<float> Data;
        double Rate;
        double Want;
    };
    // A box over the middle window scores 16 h / 48 at shift 0; over the first window (shift
    // 30) it would give -4 h / 48 only.
    const std::vector<TCase> cases{
        {"positive box", Box(300, 93, 108, 1), 1000, 1.0 / 3},
        {"negative box", Box(300, 93, 108, -3), 1000, -1.0},
        {"box on an offset",
         [] {
             std::vector<float> x = Box(300, 93, 108, 1);
             for (float &v : x)
                 v += 5;
             return x;
         }(),
         1000, 1.0 / 3},
        // At 500 Hz the middle window is samples 47..54 of 24 in all.
        {"box at 500 Hz", Box(200, 47, 54, 1), 500, 1.0 / 3},
        {"box behind every window", Box(300, 200, 210, 1), 1000, 0},
        {"DC at 1000 Hz", std::vector<float>(300, 5.0f), 1000, 0},
        {"DC at 2000 Hz", std::vector<float>(600, -2.5f), 2000, 0},
        {"DC over more than 2000 samples", std::vector<float>(2600, 1.25f), 1000, 0},
        {"no sample rate", Box(300, 93, 108, 1), 0, 0},
        {"negative sample rate", Box(300, 93, 108, 1), -1000, 0},
        {"too few samples", Box(120, 93, 108, 1), 1000, 0},
    };
    // A working buffer of the caller's gives the same, whatever it held before.
    std::vector<double> work(kVepWorkSamples, 7.0);
    for (const TCase &c : cases) {
        EXPECT_NEAR(VepTemplateScore(c.Data.data(), int(c.Data.size()), c.Rate), c.Want, 1e-9) << c.What;
        EXPECT_NEAR(VepTemplateScore(c.Data.data(), int(c.Data.size()), c.Rate, work), c.Want, 1e-9) << c.What;
    }
    EXPECT_EQ(VepTemplateScore(nullptr, 0, 1000), 0);
    std::vector<double> small(kVepWorkSamples - 1);
    EXPECT_EQ(VepTemplateScore(cases[0].Data.data(), int(cases[0].Data.size()), 1000, small), 0);
}

TEST(VepTemplate, OnlyTheFirst2000SamplesCount)
{
    // Behind sample 2000 the working buffer is zero, so a box there changes nothing.
    std::vector<float> x = Box(2600, 93, 108, 1);
    for (int k = 2001; k <= 2600; ++k)
        x[size_t(k - 1)] = 100;
    EXPECT_NEAR(VepTemplateScore(x.data(), 2600, 1000), 1.0 / 3, 1e-9);
}

TEST(VepTemplate, ScoreCurveWithoutUsableRateLeavesTheData)
{
    const std::vector<float> original = Box(300, 93, 108, 1);
    std::vector<float> x = original;
    VepTemplateCurve(x.data(), 300, 0);
    VepTemplateCurve(x.data(), 300, -1);
    EXPECT_EQ(x, original);
}

} // namespace
