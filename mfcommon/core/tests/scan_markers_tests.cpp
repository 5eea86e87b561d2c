#include "mfcommon/core/tests/scan_analysis_fixture.h"

#include <gtest/gtest.h>

namespace {

using ScanMarkers = ScanAnalysisFixture;

TEST_F(ScanMarkers, SearchWindowsInSamples)
{
    TScanData data;
    Setup(data, 0x1101, 0, 75, 16, 0.08f); // 1/1200 s per sample, 96 samples
    data.SetSearchRanges(0.015f, 0.045f, 0.03f, 0.2f, -0.01f, 0.06f, 0);
    data.EnsureComputed(1, kKindOff);
    EXPECT_EQ(data.GetSearchSamples(), (std::array<int32_t, 6>{19, 37, 1, 55, 96, 73}));
}

// 480 samples per second; windows A 3..15, B 7..15, C 5..21 in samples.
class ScanMarkerSearch : public ScanMarkers
{
protected:
    void SetUp() override
    {
        ScanMarkers::SetUp();
        Setup(m_data, 0x1101, 0, 60, 8, 0.05f);
        m_data.SetSearchRanges(2 / 480.0f, 14 / 480.0f, 6 / 480.0f, 14 / 480.0f, 4 / 480.0f, 20 / 480.0f, 0);
        m_data.EnsureComputed(1, kKindOff);
    }

    TScanResult Record(const std::vector<float> &Curve)
    {
        TScanResult r;
        r.Reset(m_data.RawData().GetModeCode(), int(Curve.size()));
        r.Curve = Curve;
        return r;
    }

    TScanData m_data;
};

TEST_F(ScanMarkerSearch, MinimaAndMaximaInTheirWindows)
{
    //                          1  2  3   4  5   6  7   8  9 10 11 12  13 14 15  16  17  18
    const std::vector<float> x{0, 1, 2, -1, 3, -3, 0, -3, 5, 2, 6, 6, -7, 4, 0, -2, -1, -2, 0, 0, 0, 0, 0, 0};
    TScanResult r = Record(x);
    for (int m : {2, 1, 3})
        m_data.SearchMarker(r, m);
    // P1: the first of two equal maxima. N1: the first of two equal minima, its window ended at
    // P1 (the -7 at 13 lies behind it). N2: its window raised to P1.
    EXPECT_EQ(r.Markers[2], (TCombMarker{6, 11}));
    EXPECT_EQ(r.Markers[1], (TCombMarker{-3, 6}));
    EXPECT_EQ(r.Markers[3], (TCombMarker{-7, 13}));

    // The raised start hides the minimum at 6 from N2.
    std::vector<float> y = x;
    y[12] = 1;
    TScanResult s = Record(y);
    for (int m : {2, 1, 3})
        m_data.SearchMarker(s, m);
    EXPECT_EQ(s.Markers[3], (TCombMarker{-2, 16}));

    // A flat curve leaves each marker at its window start.
    TScanResult flat = Record(std::vector<float>(24, 1.5f));
    for (int m : {2, 1, 3})
        m_data.SearchMarker(flat, m);
    EXPECT_EQ(flat.Markers[2], (TCombMarker{1.5f, 7}));
    EXPECT_EQ(flat.Markers[1], (TCombMarker{1.5f, 3}));
    EXPECT_EQ(flat.Markers[3], (TCombMarker{1.5f, 7}));
}

TEST_F(ScanMarkerSearch, ManualMarkersKeepTheirSample)
{
    std::vector<float> x(24, 0.0f);
    x[9] = 4.5f;
    TScanResult r = Record(x);
    r.Manual[2] = 1;
    r.Markers[2] = {-1, 10};
    r.Manual[1] = 1;
    r.Markers[1] = {2.5f, 30}; // beyond the curve: kept as it is
    m_data.SearchMarker(r, 2);
    m_data.SearchMarker(r, 1);
    EXPECT_EQ(r.Markers[2], (TCombMarker{4.5f, 10}));
    EXPECT_EQ(r.Markers[1], (TCombMarker{2.5f, 30}));
}

TEST_F(ScanMarkerSearch, BaselineMedianOfTheFirstTenMilliseconds)
{
    // 480 per second: 6 samples, the mean of the two middle values 0 and 1 at the sample of 0.
    TScanResult even = Record({0, 1, 2, -1, 3, -6, 9, 9, 9, 9});
    m_data.SearchMarker(even, 0);
    EXPECT_EQ(even.Markers[0], (TCombMarker{0.5f, 1}));

    // 400 per second: 5 samples.
    TScanData data;
    Setup(data, 0x1101, 0, 50, 8, 0.05f);
    data.EnsureComputed(1, kKindOff);
    TScanResult odd;
    odd.Reset(0x1101, 10);
    odd.Curve = {0, 1, 2, -1, 3, -6, 9, 9, 9, 9};
    data.SearchMarker(odd, 0);
    EXPECT_EQ(odd.Markers[0], (TCombMarker{1, 2}));
}

TEST_F(ScanMarkerSearch, LargestDeviationFromTheCurveMedian)
{
    // Median of the 24 samples: 1 (eleven of 1, ten of 0, and 4, 9 and -5); in window B 7..15
    // the largest deviation is -5 at 12 (|-6|), not 4 at 9 (3).
    std::vector<float> x(24, 1.0f);
    x[8] = 4;
    x[11] = -5;
    x[20] = 9;
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10})
        x[size_t(i)] = 0;
    TScanResult r = Record(x);
    r.MarkerKinds[2] = kMarkerLargestDeviation;
    m_data.SearchMarker(r, 2);
    EXPECT_EQ(r.Markers[2], (TCombMarker{-5, 12}));
    // Nothing deviates: the window start.
    TScanResult flat = Record(std::vector<float>(24, 2.0f));
    flat.MarkerKinds[2] = kMarkerLargestDeviation;
    m_data.SearchMarker(flat, 2);
    EXPECT_EQ(flat.Markers[2], (TCombMarker{2, 7}));
}

TEST_F(ScanMarkerSearch, VepPolarityFromTheWindowMeans)
{
    struct TCase
    {
        float A, B;
        std::array<uint8_t, 3> Kinds;
    };
    // Window A is samples 3..14, window B 7..14 (each without its end): A in 3..6 and B / 2 in
    // 7..14 give means (A + B) / 3 and B / 2.
    const TCase cases[] = {
        {5, -5, {kMarkerMaximum, kMarkerMinimum, kMarkerMaximum}},
        {-5, 5, {kMarkerMinimum, kMarkerMaximum, kMarkerMinimum}},
        {0, 0, {kMarkerMinimum, kMarkerMaximum, kMarkerMinimum}},
    };
    TScanData data;
    Setup(data, 0x1102, 0, 60, 8, 0.05f);
    data.SetSearchRanges(2 / 480.0f, 14 / 480.0f, 6 / 480.0f, 14 / 480.0f, 4 / 480.0f, 20 / 480.0f, 0);
    data.EnsureComputed(1, kKindOff);
    for (const TCase &c : cases) {
        std::vector<float> x(24, 0.0f);
        for (int i = 3; i <= 6; ++i)
            x[size_t(i - 1)] = c.A; // only in window A
        TScanResult r;
        r.Reset(0x1102, 24);
        EXPECT_EQ(r.MarkerKinds[2], kMarkerLargestDeviation);
        r.Curve = x;
        for (int i = 7; i <= 14; ++i)
            r.Curve[size_t(i - 1)] = c.B / 2;
        data.SearchMarker(r, 2);
        EXPECT_EQ((std::array<uint8_t, 3>{r.MarkerKinds[1], r.MarkerKinds[2], r.MarkerKinds[3]}), c.Kinds) << c.A;
    }
}

TEST_F(ScanMarkers, GroupsWeightedByArea)
{
    TScanData data;
    Setup(data, 0x1101, 1, 60, 2, 0.05f); // 7 segments of 6 samples
    SetCurves(data, std::vector<float>(6, 9.0f));
    data.CombRecord(1, 2).Curve = {1, 2, 3, 4, 5, 6};
    data.CombRecord(1, 3).Curve = {5, 2, -3, 0, 1, 2};
    data.SetCombValue(1, 2, 1);
    data.SetCombValue(1, 3, 3);
    data.SetCombValue(1, 4, 0);
    data.SetGroupCombs(1, 14, TCombSet{2, 3});
    data.SetGroupCombs(1, 15, TCombSet{4});
    data.SetGroupCombs(1, 16, TCombSet{4, 200});

    // (1 x curve 2 + 3 x curve 3) / 2 members / mean area 2.
    const std::span<float> g = data.GetGroupCurve(1, 14);
    EXPECT_EQ(std::vector<float>(g.begin(), g.end()), (std::vector<float>{4, 2, -1.5f, 1, 2, 3}));
    EXPECT_FLOAT_EQ(data.GroupRecord(1, 14).Rms, std::sqrt(36.25f / 6));
    EXPECT_FLOAT_EQ(data.GetGroupValue(1, 14), 2);
    EXPECT_EQ(data.GetGroupCombCount(1, 14), 2);
    // A mean area of 0 gives a zero curve.
    const std::span<float> zero = data.GetGroupCurve(1, 15);
    EXPECT_EQ(std::vector<float>(zero.begin(), zero.end()), std::vector<float>(6, 0.0f));
    EXPECT_EQ(data.GroupRecord(1, 15).Rms, 0);
    EXPECT_EQ(data.GetGroupCombCount(1, 15), 1);
    // Members beyond the layout do not count; empty groups have none.
    EXPECT_EQ(data.GetGroupCombCount(1, 16), 1);
    EXPECT_EQ(data.GetGroupCombCount(1, 20), 0);
    // Group 1 is every segment: areas 1 (x 5), 3 and 0, 8 in all; first samples 9 (x 4), 1, 5, 9.
    EXPECT_EQ(data.GetGroupCombCount(1, 1), 7);
    EXPECT_FLOAT_EQ(data.GetGroupValue(1, 1), 8.0f / 7);
    EXPECT_FLOAT_EQ(data.GetGroupCurve(1, 1)[0], (9 + 1 + 15 + 27) / 8.0f);
}

TEST_F(ScanMarkers, SegmentsShareTheBaselineOfGroupOne)
{
    TScanData data;
    Setup(data, 0x1101, 1, 60, 8, 0.05f);
    std::vector<float> x(24, 0.0f);
    x[0] = 2;
    x[1] = 4;
    x[2] = 3;
    SetCurves(data, x);
    std::fill(data.CombRecord(1, 5).Curve.begin() + 6, data.CombRecord(1, 5).Curve.end(), 7.0f);
    // The median of 2, 4, 3, 0, 0, 0: (0 + 2) / 2, at the last of the zeros (the lower middle).
    EXPECT_EQ(data.GetGroupMarker(1, 1, 0), (TCombMarker{1.0f, 6}));
    EXPECT_EQ(data.GetCombMarker(1, 5, 0), (TCombMarker{1.0f, 6}));
}

} // namespace
