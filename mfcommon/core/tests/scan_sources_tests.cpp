#include "mfcommon/core/tests/scan_analysis_fixture.h"

#include <gtest/gtest.h>

namespace {

using ScanSources = ScanAnalysisFixture;

// Curves of 6 samples, 2 per frame, from raw buffers R[i] = i * i.
TEST_F(ScanSources, EachSourceFromTheRawBuffer)
{
    struct TCase
    {
        uint32_t Code;
        const char *Version;
        bool OldSok;
        int Source;
        std::vector<float> Curve;
    };
    const std::vector<float> first{1, 4, 9, 16, 25, 36};
    const std::vector<float> second{49, 64, 81, 100, 121, 144};
    const TCase cases[] = {
        {0x1101, "3.15", false, 0, first},
        {0x1201, "3.15", false, 0, first},
        {0x1201, "3.15", false, 1, second},
        {0x1201, "3.11", false, 2, {48, 60, 72, 84, 84, 84}},
        // Before 3.11: the difference of the halves, a frame earlier; the last sample repeats.
        {0x1201, "3.10", false, 0, {72, 84, 96, 108, 108, 108}},
        {0x1201, "3.10", false, 1, second},
        {0x1201, "3.10", false, 2, {49 - 72, 64 - 84, 81 - 96, 100 - 108, 121 - 108, 144 - 108}},
        {0x1501, "3.15", true, 0, first},
        {0x1501, "3.15", true, 1, second},
        {0x1501, "3.15", true, 2, {48, 60, 72, 84, 96, 108}},
        {0x4811, "3.15", false, 0, first},
        {0x4811, "3.15", false, 1, second},
        {0x4001, "3.15", false, 0, first},
    };
    for (const TCase &c : cases) {
        TScanData data;
        Setup(data, c.Code, 1, 60, 2, 0.05f);
        ASSERT_EQ(data.RawData().GetPlotLen(), 6);
        data.DataVersion = QString::fromLatin1(c.Version);
        data.OldSokLayout = c.OldSok;
        for (int s = 1; s <= 7; ++s) {
            std::vector<float> &raw = RawBuffer(data, s);
            for (size_t i = 0; i < raw.size(); ++i)
                raw[i] = float((i + 1) * (i + 1));
        }
        data.SelectDataSource(c.Source);
        data.RecalculateCurves();
        EXPECT_TRUE(data.IsChannelDirty(1));
        const std::span<float> curve = data.GetCombCurve(1, 7);
        EXPECT_EQ(std::vector<float>(curve.begin(), curve.end()), c.Curve)
            << std::hex << c.Code << " " << c.Version << " " << c.OldSok << " " << c.Source;
    }
}

TEST_F(ScanSources, SegmentsWithoutRawBufferOnlyMarkTheChannel)
{
    TScanData data;
    Setup(data, 0x1101, 1, 60, 2, 0.05f);
    data.CombRecord(1, 3).Curve = {1, 2, 3, 4, 5, 6};
    data.CombRecord(1, 3).Length = 6;
    RawBuffer(data, 3).clear();
    data.ExtractSegmentCurve(1, 3);
    EXPECT_TRUE(data.IsChannelDirty(1));
    EXPECT_EQ(data.CombRecord(1, 3).Curve, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    // Extraction discards the processing.
    data.ProcessingCounters[0][0] = 4;
    data.RecalculateCurves();
    EXPECT_EQ(data.ProcessingCounters[0][0], 0);
}

// Flicker at 480 samples per second, curves of 24 samples, raw R[i] = i in every segment; group
// 1 carries N1 at 3 and P1 at 5 (the operator's), so the half period is 2 and the next P1 is
// looked for among samples 7..10 of the group curve (the raw one, from the pre-pass): the
// ramp's largest is 10, giving a period of 5, 4 periods after N1 and an averaged part of 9
// samples: i + 7.5 for i = 1..9, repeated.
TEST_F(ScanSources, FlickerAverageOverTheEstimatedPeriod)
{
    struct TCase
    {
        int N1, P1;
        std::vector<float> Curve;
    };
    std::vector<float> averaged;
    for (int i = 1; i <= 24; ++i)
        averaged.push_back(float((i - 1) % 9 + 1) + 7.5f);
    const TCase cases[] = {
        {3, 5, averaged},
        // A half period of 6 leaves fewer than two periods after N1: the curve stays zero.
        {3, 9, std::vector<float>(24, 0.0f)},
        {5, 5, std::vector<float>(24, 0.0f)},
    };
    for (const TCase &c : cases) {
        TScanData data;
        Setup(data, 0x4001, 1, 60, 8, 0.05f, 3);
        ASSERT_EQ(data.RawData().GetPlotLen(), 24);
        ASSERT_EQ(data.GetDataSources(), (QStringList{"Raw", "Average"}));
        for (int s = 1; s <= 7; ++s) {
            std::vector<float> &raw = RawBuffer(data, s);
            for (size_t i = 0; i < raw.size(); ++i)
                raw[i] = float(i + 1);
        }
        data.SetGroupMarker(1, 1, 1, {0, c.N1});
        data.SetGroupMarker(1, 1, 2, {0, c.P1});
        data.SelectDataSource(1);
        EXPECT_EQ(data.GetDataSource(), 1);
        const std::span<float> curve = data.GetCombCurve(1, 2);
        EXPECT_EQ(std::vector<float>(curve.begin(), curve.end()), c.Curve) << c.N1 << " " << c.P1;
        // The pre-pass left the raw group curve and its markers.
        EXPECT_EQ(data.GetGroupMarker(1, 1, 1).Position, c.N1);
    }
}

TEST_F(ScanSources, BaseFrequencyOfTheModes)
{
    struct TCase
    {
        uint32_t Code;
        double Hz;
    };
    // Flicker: 75 Hz frames over StimBlockLen 5.
    for (const TCase &c : {TCase{0x1101, 30}, TCase{0x1102, 6}, TCase{0x4001, 15}, TCase{0x4002, 15}}) {
        TScanData data;
        Setup(data, c.Code, 1, 75, 16, 0.08f);
        EXPECT_NEAR(data.BaseFrequency(), c.Hz, 1e-4) << std::hex << c.Code;
    }
}

} // namespace
