#include "markers_fixture.h"

#include <limits>

namespace {

enum { kMin = 0, kMax = 1, kBase = 2, kOnset = 3 };

class StepMarkersTest : public MarkersFixture
{
};

TEST_F(StepMarkersTest, SearchesTheWindowAfterTheStimulusForTheFirstExtreme)
{
    TTestSet &step = TimedStep();
    // 20..60 ms after the stimulus: samples 31..71. Deeper and higher values lie just outside.
    SetCurve(step, 1, {{25, -5}, {30, 9}, {40, -3}, {50, -3}, {71, 4}, {72, 9}});
    SetPoint(step, 1, kMin, 20, 60);
    SetPoint(step, 2, kMax, 20, 60);
    SetPoint(step, 3, kMax, 60, 20); // a window that ends before it starts
    SetPoint(step, 4, kMin, -100, 5000);
    step.AutoSetMarkers();
    EXPECT_EQ(Marker(step, 1, 1), 40) << "first of two equal minima";
    EXPECT_EQ(Marker(step, 1, 2), 71);
    EXPECT_EQ(Marker(step, 1, 3), 71) << "the window's start";
    EXPECT_EQ(Marker(step, 1, 4), 25) << "the window clamped to the sweep";
    EXPECT_TRUE(step.ValuesOutOfDate);
}

TEST_F(StepMarkersTest, WindowsFarBeyondTheSweepAreClampedToIt)
{
    TTestSet &step = TimedStep();
    SetCurve(step, 1, {{1, 6}, {30, -5}, {201, -2}});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        uint8_t Op;
        float TMin, TMax;
        int Marker;
    } cases[] = {
        {kMin, 1e20f, 1e20f, 201},  // the point dialog takes "1e20"
        {kMin, 3e9f, 4e9f, 201},    // beyond the sweep, and beyond an int of samples
        {kMax, -1e20f, -1e20f, 1},  // wholly before the sweep
        {kMin, -1e20f, 1e20f, 30},  // the whole sweep
        {kMax, -inf, inf, 1},       // the whole sweep, without end
        {kMin, nan, 5000, 30},      // no number: from the stimulus
        {kMin, 1e20f, -1e20f, 201}, // ends before it starts
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.TMin << ".." << c.TMax);
        SetPoint(step, 1, c.Op, c.TMin, c.TMax);
        Marker(step, 1, 1) = 0;
        EXPECT_NO_THROW(step.AutoSetMarkers());
        EXPECT_EQ(Marker(step, 1, 1), c.Marker);
    }
}

TEST_F(StepMarkersTest, StoredMarkersBeyondTheSweepAreClampedToIt)
{
    TTestSet &step = TimedStep();
    SetCurve(step, 1, {{40, -3}, {60, 9}});
    SetPoint(step, 1, kMax, 20, 60); // the major point, set by hand far beyond the sweep
    SetPoint(step, 2, kMin, 20, 60); // after it: nothing is left of its window but the end
    SetPoint(step, 3, kMin, 20, 60); // set by hand before the sweep
    step.SetMajorPoint(1);
    Marker(step, 1, 1) = std::numeric_limits<int>::max();
    step.ManualMarker[0][0] = true;
    Marker(step, 1, 3) = std::numeric_limits<int>::min();
    step.ManualMarker[0][2] = true;
    step.AutoSetMarkers();
    EXPECT_EQ(Marker(step, 1, 1), 201);
    EXPECT_EQ(Marker(step, 1, 2), 201);
    EXPECT_EQ(Marker(step, 1, 3), 0) << "no marker";
}

TEST_F(StepMarkersTest, CutsTheWindowsAtTheMajorPointsMarker)
{
    TTestSet &step = TimedStep();
    SetCurve(step, 1, {{35, -1}, {45, -2}, {50, 10}, {55, -4}, {60, -1}});
    SetPoint(step, 1, kMin, 20, 60); // 31..49
    SetPoint(step, 2, kMin, 70, 90); // wholly after the major marker: collapses to 49
    SetPoint(step, 3, kMax, 20, 60); // the major point, searched first
    SetPoint(step, 4, kMin, 20, 60); // 51..71
    step.SetMajorPoint(3);
    step.AutoSetMarkers();
    EXPECT_EQ(Marker(step, 1, 3), 50);
    EXPECT_EQ(Marker(step, 1, 1), 45);
    EXPECT_EQ(Marker(step, 1, 2), 49);
    EXPECT_EQ(Marker(step, 1, 4), 55);
}

TEST_F(StepMarkersTest, KeepsHandSetMarkersExceptForTheBaseline)
{
    TTestSet &step = TimedStep();
    step.AmplChannel[1].Active = true;
    step.UpdateChannels();
    SetCurve(step, 1, {{40, -3}});
    SetPoint(step, 1, kMin, 20, 60);
    SetPoint(step, 2, kBase);
    SetPoint(step, 3, kOnset);
    for (int p = 1; p <= 3; ++p) {
        Marker(step, 1, p) = 100 + p;
        step.ManualMarker[0][size_t(p - 1)] = true;
    }
    step.AutoSetMarkers();
    EXPECT_EQ(Marker(step, 1, 1), 101);
    EXPECT_NE(Marker(step, 1, 2), 102) << "the baseline is always searched";
    EXPECT_EQ(Marker(step, 1, 3), 103);
    EXPECT_EQ(Marker(step, 2, 1), 31) << "channel 2 without a sweep is searched on its zero curve";
}

TEST_F(StepMarkersTest, NothingWithoutAverages)
{
    TTestSet &step = TimedStep();
    SetPoint(step, 1, kMin, 20, 60);
    step.AutoSetMarkers();
    EXPECT_EQ(Marker(step, 1, 1), 0);
}

TEST_F(StepMarkersTest, BaselineIsTheMedianOfTenSamplesAfterTheStimulus)
{
    TTestSet &step = TimedStep();
    // Samples 11..20: the middle values of the sorted ten are 4 and 5, the 4 at sample 13.
    const float window[] = {5, 1, 4, 2, 3, 9, 8, 7, 6, 0};
    std::map<int, float> samples{{21, 50}};
    for (int i = 0; i < 10; ++i)
        samples[11 + i] = window[i];
    SetCurve(step, 1, samples);
    int sample = 0;
    EXPECT_FLOAT_EQ(step.GetOnsetBaseline(1, sample), 4.5f);
    EXPECT_EQ(sample, 13);
    SetPoint(step, 1, kBase);
    step.AutoSetMarkers();
    EXPECT_EQ(Marker(step, 1, 1), 13);

    // With fewer than two samples after the stimulus: sample 1.
    step.Delay = 0.19f;
    EXPECT_FLOAT_EQ(step.GetOnsetBaseline(1, sample), 0);
    EXPECT_EQ(sample, 1);
}

TEST_F(StepMarkersTest, OnsetIsTheLastSampleNearTheBaselineBeforeTheResponse)
{
    TTestSet &step = TimedStep();
    // Range 120 (from -20 to 100): near is below 6, away above 12.
    SetCurve(step, 1, {{41, 3}, {42, 8}, {43, 5}, {44, 15}, {45, 4}, {80, 100}, {120, -20}});
    SetPoint(step, 1, kOnset);
    step.AutoSetMarkers();
    EXPECT_EQ(Marker(step, 1, 1), 43);

    // The earlier extreme before the stimulus: sample 1.
    SetCurve(step, 1, {{5, -50}, {80, 100}});
    step.AutoSetMarkers();
    EXPECT_EQ(Marker(step, 1, 1), 1);
}

TEST_F(StepMarkersTest, AmplitudesLatenciesAndTablePoints)
{
    TTestSet &step = TimedStep();
    SetCurve(step, 1, {{41, 7}});
    SetPoint(step, 1, kMax, 0, 100);
    step.Point[0].ShowInTable = true;
    SetPoint(step, 2, 4);             // no search
    step.Point[2].ShowInTable = true; // not active
    step.Point[4] = step.Point[0];
    step.AutoSetMarkers();
    EXPECT_FLOAT_EQ(step.GetPointAmplitude(1, 1), 7);
    EXPECT_NEAR(step.GetPointLatency(1, 1), 0.030, 1e-6);
    EXPECT_EQ(step.GetPointAmplitude(1, 2), 0) << "no marker";
    EXPECT_EQ(step.GetPointLatency(1, 2), 0);
    EXPECT_EQ(step.GetPointAmplitude(2, 1), 0) << "inactive channel";
    EXPECT_EQ(step.GetPointAmplitude(1, 13), 0);
    EXPECT_EQ(step.CountTablePoints(12), 2);
    EXPECT_EQ(step.CountTablePoints(4), 1);
    step.SetNumPoints(3);
    EXPECT_EQ(step.CountTablePoints(12), 1);
    EXPECT_EQ(step.GetPointAmplitude(1, 5), 0) << "beyond the step's points";
}

} // namespace
