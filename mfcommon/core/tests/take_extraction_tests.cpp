// A take's channels extracted side by side give each channel what it gives alone.

#include "mfcommon/core/modes/take_extraction.h"
#include "mfcommon/core/tests/extraction_fixture.h"

#include <cmath>
#include <numeric>

namespace {

class TakeExtraction : public ExtractionFixture
{
};

// First-order responses of FOK are each segment's own wave exactly (the sums over one cycle of
// the +-1 sequence weigh every other lag by 0); the take extraction leaves them freed of their
// mean, every channel with its own gain, and reports each channel once, in order.
TEST_F(TakeExtraction, EveryChannelGetsItsSegmentsWavesLessTheirMean)
{
    const TMfMode mode = ModeOf(QStringLiteral("FOK"), 61, 75);
    const int len = mode.KernelSteps * mode.SamplesPerStep;
    const auto waves = DyadicWaves(61, len - 5);
    const std::vector<float> base = DisplayRuleRecording(mode, waves);
    const std::vector<double> gains{1.0, 0.5, 0.25, 2.0};
    std::vector<std::vector<float>> data;
    for (double gain : gains) {
        std::vector<float> channel(base);
        for (float &x : channel)
            x = float(x * gain);
        data.push_back(channel);
    }
    std::vector<std::vector<std::vector<float>>> curves(
        gains.size(), std::vector<std::vector<float>>(61, std::vector<float>(size_t(len))));
    TTakeExtraction take;
    take.RespLen = len;
    take.CurveLen = len;
    take.Offsets.assign(61, 0);
    for (size_t c = 0; c < gains.size(); ++c) {
        TTakeChannel channel;
        channel.Data = data[c];
        for (auto &curve : curves[c])
            channel.Curves.push_back(curve.data());
        take.Channels.push_back(channel);
    }
    // Segment 5 of channel 2 is not kept.
    take.Channels[1].Curves[4] = nullptr;
    std::vector<int> progress;
    take.Progress = [&](int Done) { progress.push_back(Done); };
    ExtractTakeChannels(mode, take);
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 4}));
    for (size_t c = 0; c < gains.size(); ++c)
        for (int s = 1; s <= 61; ++s) {
            std::vector<double> want(size_t(len), 0.0);
            const auto &wave = waves[size_t(s - 1)];
            for (size_t i = 0; i < wave.size(); ++i)
                want[i] = wave[i] * gains[c];
            const double mean = std::accumulate(want.begin(), want.end(), 0.0) / len;
            const auto &got = curves[c][size_t(s - 1)];
            for (int i = 0; i < len; ++i) {
                if (c == 1 && s == 5) {
                    ASSERT_EQ(got[size_t(i)], 0.0f) << "a segment not kept is not written";
                    continue;
                }
                ASSERT_NEAR(got[size_t(i)], want[size_t(i)] - mean, 1e-6) << "channel " << c + 1 << " segment " << s;
            }
        }
}

// A whole frame reported is samples-per-frame samples; a segment beyond the report has none.
TEST(SegmentOffsets, ReportedFixedOrBoth)
{
    const std::vector<uint8_t> reported{100, 50};
    const struct
    {
        int Mode;
        std::vector<int> Offsets;
    } cases[] = {{0, {8, 4, 0}}, {1, {3, 3, 3}}, {2, {11, 7, 3}}};
    for (const auto &c : cases)
        EXPECT_EQ(SegmentOffsets(reported, 3, 8, c.Mode, 3), c.Offsets) << c.Mode;
    EXPECT_TRUE(SegmentOffsets(reported, 0, 8, 2, 3).empty());
}

} // namespace
