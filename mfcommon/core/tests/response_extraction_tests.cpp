#include "mfcommon/core/hardware/art_eye.h"
#include "mfcommon/core/tests/extraction_fixture.h"

#include "common/config/general_data.h"
#include "common/log/debug_log.h"
#include "common/log/log_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>

namespace {
class Extraction : public ExtractionFixture
{
protected:
    // Every segment by the batch, one curve per segment.
    static std::vector<std::vector<float>> Batch(const TMfMode &Mode, const std::vector<float> &Data,
                                                 const std::vector<int> &Offsets, int RespLen, int CurveLen,
                                                 TKernelPath Path, std::vector<int> *Results = nullptr,
                                                 std::vector<int> *Progress = nullptr)
    {
        std::vector<std::vector<float>> curves(Mode.Shifts.size(), std::vector<float>(size_t(CurveLen), 0.0f));
        TResponseBatch batch;
        batch.Data = Data;
        batch.Offsets = Offsets;
        batch.RespLen = RespLen;
        batch.CurveLen = CurveLen;
        for (auto &curve : curves)
            batch.Curves.push_back(curve.data());
        batch.Path = Path;
        if (Progress) batch.Progress = [Progress](int segment) { Progress->push_back(segment); };
        const std::vector<int> results = TModeGen::ExtractResponses(Mode, batch);
        if (Results) *Results = results;
        return curves;
    }
};

struct TFirstOrderCase
{
    const char *Name;
    int Segments;
    double Rate;
    bool Reseed; // the take's sequence after a re-seed, the generator's changed since
};

// The first-order response of each segment is its own wave, exactly: sums of the ±1 sequence
// over one cycle weigh the segment's own steps by (L + 1) / 2 and every other lag by 0.
TEST_F(Extraction, FirstOrderGivesEachSegmentsWaveExactly)
{
    const std::vector<TFirstOrderCase> cases{
        {"FOK", 61, 75, false}, {"FOK-LT", 103, 60, false}, {"PATTERN-LT4", 103, 75, true}};
    for (const TFirstOrderCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TMfMode mode = ModeOf(c.Name, c.Segments, c.Rate);
        if (c.Reseed) {
            ASSERT_TRUE(Gen().ReseedSequence(1));
            mode = Gen().CurrentMode();
        }
        const int len = mode.KernelSteps * mode.SamplesPerStep;
        const auto waves = DyadicWaves(c.Segments, len - 5);
        const std::vector<float> data = DisplayRuleRecording(mode, waves);
        if (c.Reseed) {
            ASSERT_TRUE(Gen().ReseedSequence(2));
        }

        std::vector<int> offsets;
        for (int s = 0; s < c.Segments; ++s)
            offsets.push_back(s % 4);
        // The wave seen Offset samples later, zero beyond its end.
        auto expected = [&](int s) {
            std::vector<float> curve(size_t(len), 0.0f);
            const auto &wave = waves[size_t(s - 1)];
            for (int i = 0; i + offsets[size_t(s - 1)] < int(wave.size()); ++i)
                curve[size_t(i)] = wave[size_t(i + offsets[size_t(s - 1)])];
            return curve;
        };
        const auto fast = Batch(mode, data, offsets, len, len, TKernelPath::Fast);
        const auto direct = Batch(mode, data, offsets, len, len, TKernelPath::Direct);
        for (int s = 1; s <= c.Segments; ++s) {
            ASSERT_EQ(fast[size_t(s - 1)], expected(s)) << "segment " << s;
            ASSERT_EQ(direct[size_t(s - 1)], expected(s)) << "segment " << s;
        }
        std::vector<float> one(size_t(len), 1.0f);
        ASSERT_EQ(TModeGen::ExtractResponse(mode, 2, offsets[1], len, len, one.data(), data), len);
        EXPECT_EQ(one, expected(2));
        if (c.Reseed) {
            // The generator's current sequence is another one by now.
            ASSERT_EQ(Gen().ExtractResponse(2, offsets[1], len, len, one.data(), data), len);
            EXPECT_NE(one, expected(2));
        }
    }
}

// SOK recorded by the artificial eye with a single-sample response to every flash: the frame
// masks flash frame 0 on a 1, frame 5 always and frame 6 when the step three ahead holds 1.
// Over one cycle of the +-1 sequence a flash correlated with the slice weighs d = (L + 1) / 2,
// an uncorrelated one 0 and the constant one 1, so with A the sum of all amplitudes and a
// window of two steps S: K1 = d own at 0 + A at 5 frames and S + 5 frames; K2 = A at 0 and S
// + d own at one frame. The halves follow by hand.
TEST_F(Extraction, SecondOrderHalvesOfAnEyeRecording)
{
    const int segments = 61;
    const TMfMode mode = ModeOf("SOK", segments, 75);
    ASSERT_EQ(mode.StimS1, 0x600001u);
    ASSERT_EQ(mode.SokShift, 3);
    ASSERT_EQ(mode.SokFrameIdx, 5);
    const int e = mode.SamplesPerFrame;
    const int len = 2 * mode.SamplesPerStep;
    const double d = (mode.SeqLen + 1) / 2;

    TArtEye eye;
    ASSERT_TRUE(eye.SetFromMode(mode));
    eye.WaveForm = ArtWave::Pulse;
    eye.WaveLength = 1.5 / eye.SampleRate;
    double total = 0;
    for (int s = 0; s < segments; ++s) {
        eye.Amplitudes[size_t(s)] = (s % 4 + 1) / 4.0;
        total += eye.Amplitudes[size_t(s)];
    }
    eye.Restart(0);
    std::vector<float> data(size_t(RunLength(mode)));
    for (float &x : data)
        x = float(eye.NextSample());

    for (int s : {1, 30, 61}) {
        SCOPED_TRACE(s);
        const double own = eye.Amplitudes[size_t(s - 1)];
        std::vector<float> curve(size_t(2 * len), 9.0f);
        ASSERT_EQ(TModeGen::ExtractResponse(mode, s, 0, len, 2 * len, curve.data(), data), 2 * len);
        for (int i = 0; i < len; ++i) {
            const int step = mode.SamplesPerStep;
            const bool constant = i == 5 * e || i == step + 5 * e;
            const double second = (i == 0 ? own : 0) + (constant ? total / d : 0);
            const double first = (constant ? total / d : 0) - (i == step - e ? total / d : 0);
            ASSERT_NEAR(curve[size_t(len + i)], second, 1e-9) << i;
            ASSERT_NEAR(curve[size_t(i)], first, 1e-9) << i;
        }
    }
}

// A linear recording has no second-order part: every key of the chain lies far beyond the
// waves, so the first half is 0 and the second half the first-order wave.
TEST_F(Extraction, LinearRecordingHasNoSecondOrderPartInTheChain)
{
    const TMfMode mode = ModeOf("SOK-MC", 61, 75);
    ASSERT_EQ(mode.KernTabIdx, 2);
    const int len = 3 * mode.SamplesPerStep;
    const auto waves = DyadicWaves(61, len);
    const std::vector<float> data = DisplayRuleRecording(mode, waves);
    for (int s : {1, 17, 61}) {
        std::vector<float> curve(size_t(2 * len), 5.0f);
        ASSERT_EQ(TModeGen::ExtractResponse(mode, s, 0, len, 2 * len, curve.data(), data), 2 * len);
        EXPECT_EQ(std::vector<float>(curve.begin(), curve.begin() + len), std::vector<float>(size_t(len), 0.0f));
        EXPECT_EQ(std::vector<float>(curve.begin() + len, curve.end()), waves[size_t(s - 1)]) << s;
    }
}

// A response of one step keeps no sub-kernel: the first half is cleared, not left as it was.
// Table mode computes nothing and, as ever, divides what the curve holds once more.
TEST_F(Extraction, ChainWithoutSubKernelAndTableMode)
{
    const TMfMode mode = ModeOf("SOK-MC", 61, 75);
    const int len = mode.SamplesPerStep;
    const std::vector<float> data = DisplayRuleRecording(mode, DyadicWaves(61, len));
    std::vector<float> curve(size_t(2 * len), 5.0f);
    ASSERT_EQ(TModeGen::ExtractResponse(mode, 3, 0, len, 2 * len, curve.data(), data), 2 * len);
    EXPECT_EQ(std::vector<float>(curve.begin(), curve.begin() + len), std::vector<float>(size_t(len), 0.0f));
    EXPECT_EQ(std::vector<float>(curve.begin() + len, curve.end()), DyadicWaves(61, len)[2]);

    TMfMode table = mode;
    table.Code = 0x1401;
    const float d = float((table.SeqLen + 1) / 2);
    std::vector<float> old{4, 8, 16, 32};
    ASSERT_EQ(TModeGen::ExtractResponse(table, 1, 0, 2, 4, old.data(), data), 4);
    EXPECT_EQ(old, (std::vector<float>{4 * 2 / d, 8 * 2 / d, 16 / d, 32 / d}));
}

struct TReadCase
{
    int Offset;
    bool Served;
};

// The sums read from lead-in x S + offset to (L - 1) x S + length - 1 beyond; an offset that
// would leave the recording is refused with a zero curve and a log line.
TEST_F(Extraction, ReadsOutsideTheRecordingAreRefused)
{
    GeneralData().LogMask |= kLogADU;
    const TMfMode mode = ModeOf("FOK", 7, 75);
    const int s = mode.SamplesPerStep;
    const int len = 3 * s;
    const int lead = mode.LeadInSteps * s;
    // Room for offsets up to 5 samples.
    std::vector<float> data(size_t(lead + (mode.SeqLen - 1) * s + len + 5), 1.0f);
    const std::vector<TReadCase> cases{{0, true},          {5, true},        {6, false},      {-lead, true},
                                       {-lead - 1, false}, {INT_MAX, false}, {INT_MIN, false}};
    for (const TReadCase &c : cases) {
        SCOPED_TRACE(c.Offset);
        ResetDebugLog();
        std::vector<float> curve(size_t(len), 7.0f);
        const int result = TModeGen::ExtractResponse(mode, 1, c.Offset, len, len, curve.data(), data);
        if (c.Served) {
            EXPECT_EQ(result, len);
            EXPECT_TRUE(DebugLog().filter(QStringLiteral("refused")).isEmpty());
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(curve, std::vector<float>(size_t(len), 0.0f));
            EXPECT_EQ(DebugLog().filter(QStringLiteral("ExtractResponse refused")).size(), 1);
        }
    }

    // The batch refuses only the segment that leaves the recording.
    std::vector<int> results;
    const auto curves = Batch(mode, data, {0, 6, 5}, len, len, TKernelPath::Fast, &results);
    EXPECT_EQ(results, (std::vector<int>{len, 0, len, len, len, len, len}));
    EXPECT_EQ(curves[1], std::vector<float>(size_t(len), 0.0f));
}

TEST_F(Extraction, UnfitRequestsAreRefused)
{
    const TMfMode fok = ModeOf("FOK", 7, 75);
    const TMfMode sok = ModeOf("SOK", 7, 75);
    const std::vector<float> data(size_t(RunLength(sok)), 1.0f);
    std::vector<float> curve(64, 3.0f);
    EXPECT_EQ(TModeGen::ExtractResponse(fok, 0, 0, 16, 16, curve.data(), data), 0);
    EXPECT_EQ(TModeGen::ExtractResponse(fok, 8, 0, 16, 16, curve.data(), data), 0);
    EXPECT_EQ(TModeGen::ExtractResponse(fok, 1, 0, 17, 16, curve.data(), data), 0);
    EXPECT_EQ(TModeGen::ExtractResponse(fok, 1, 0, 0, 16, curve.data(), data), 0);
    EXPECT_EQ(TModeGen::ExtractResponse(sok, 1, 0, 32, 63, curve.data(), data), 0);
    EXPECT_EQ(TModeGen::ExtractResponse(sok, 1, 0, 32, 64, curve.data(), data), 64);
    // A batch whose second-order curves cannot hold both halves serves no segment.
    std::vector<int> results;
    const auto curves = Batch(sok, data, {}, 32, 63, TKernelPath::Fast, &results);
    EXPECT_EQ(results, std::vector<int>(7, 0));
    EXPECT_EQ(curves[6], std::vector<float>(63, 0.0f));

    TMfMode empty = fok;
    empty.SeqLen = 0;
    EXPECT_EQ(TModeGen::ExtractResponse(empty, 1, 0, 16, 16, curve.data(), data), 0);
    EXPECT_EQ(std::vector<float>(curve.begin(), curve.begin() + 16), std::vector<float>(16, 0.0f));

    // Negative or zero samples per frame would step backwards out of the recording.
    for (const TMfMode &base : {fok, sok}) {
        for (const int perFrame : {-8, 0}) {
            SCOPED_TRACE(testing::Message() << base.Name.toStdString() << " " << perFrame);
            TMfMode backwards = base;
            backwards.SamplesPerFrame = perFrame;
            backwards.SamplesPerStep = perFrame * (backwards.StimBlockLen + backwards.ExtraFrames);
            std::fill(curve.begin(), curve.end(), 3.0f);
            EXPECT_EQ(TModeGen::ExtractResponse(backwards, 1, 0, 32, 64, curve.data(), data), 0);
            EXPECT_EQ(curve, std::vector<float>(64, 0.0f));
            EXPECT_EQ(Batch(backwards, data, {}, 32, 64, TKernelPath::Fast, &results).size(), 7u);
            EXPECT_EQ(results, std::vector<int>(7, 0));
            std::vector<float> values(16, 1.0f);
            EXPECT_FALSE(TModeGen::CorrelateKernel(backwards, 1, 0, data, 0, 0, 16, values.data()) &&
                         backwards.SamplesPerStep < 0);
        }
    }
}

struct TFastCase
{
    const char *Name;
    int Segments;
    int Steps;    // response length in steps
    bool Doubled; // curve of two halves
    bool Reseed;
};

// Each fast curve equals its direct sum within a millionth of the direct curve's peak.
void ExpectEqualWithinAMillionthOfThePeak(const std::vector<std::vector<float>> &Fast,
                                          const std::vector<std::vector<float>> &Direct, int Total)
{
    ASSERT_EQ(Fast.size(), Direct.size());
    for (size_t s = 0; s < Direct.size(); ++s) {
        float largest = 0, deviation = 0;
        for (int i = 0; i < Total; ++i) {
            largest = std::max(largest, std::abs(Direct[s][size_t(i)]));
            deviation = std::max(deviation, std::abs(Fast[s][size_t(i)] - Direct[s][size_t(i)]));
        }
        ASSERT_GT(largest, 0);
        ASSERT_LE(deviation, 1e-6f * largest) << "segment " << s + 1;
    }
}

// The transform computes the same kernel sums as the direct sum, for every kind, on noise with
// a time shift per segment; a sequence that is no m-sequence falls back to the direct sum.
TEST_F(Extraction, FastTransformEqualsDirectSum)
{
    // clang-format off
    const std::vector<TFastCase> cases{
        {"FOK", 7, 3, false, false},    {"FOK", 61, 3, false, false},    {"FOK", 103, 3, false, false},
        {"FOK-LT", 7, 5, false, false}, {"FOK-LT", 61, 5, false, false}, {"FOK-LT", 103, 4, false, false},
        {"SOK", 7, 2, true, false},     {"SOK", 61, 2, true, false},     {"SOK", 103, 2, true, false},
        {"SOK-MC", 7, 3, true, false},  {"SOK-MC", 61, 3, true, false},  {"SOK-MC", 103, 3, true, false},
        {"PATTERN-LT4", 241, 13, false, true}, {"LED-Flicker", 19, 2, false, false}};
    // clang-format on
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 1e-5f);
    std::uniform_int_distribution<int> shift(0, 20);
    for (const TFastCase &c : cases) {
        SCOPED_TRACE(c.Name + std::string(" ") + std::to_string(c.Segments));
        ModeOf(c.Name, c.Segments, 75);
        if (c.Reseed) {
            ASSERT_TRUE(Gen().ReseedSequence(4));
        }
        const TMfMode mode = Gen().CurrentMode();
        std::vector<float> data(size_t(RunLength(mode)));
        for (float &x : data)
            x = noise(random);
        std::vector<int> offsets;
        for (int s = 0; s < c.Segments; ++s)
            offsets.push_back(shift(random));
        const int len = c.Steps * mode.SamplesPerStep;
        const int total = c.Doubled ? 2 * len : len;
        std::vector<int> progress;
        const auto fast = Batch(mode, data, offsets, len, total, TKernelPath::Fast, nullptr, &progress);
        const auto direct = Batch(mode, data, offsets, len, total, TKernelPath::Direct);
        std::vector<int> order(size_t(c.Segments));
        for (int s = 0; s < c.Segments; ++s)
            order[size_t(s)] = s + 1;
        EXPECT_EQ(progress, order);
        ExpectEqualWithinAMillionthOfThePeak(fast, direct, total);
    }
}

// Long responses and far-apart shifts: later offsets follow from the transformed ones of
// their window over many steps, spans of offsets lie apart, and steps are no whole number of
// transform blocks; every curve still equals the direct sum.
TEST_F(Extraction, FastTransformEqualsDirectSumOverLongResponses)
{
    struct TLongCase
    {
        const char *Name;
        int Segments;
        int SamplesPerFrame;
        int Steps;
        int Spread; // offsets 0..Spread-1
    };
    // clang-format off
    const std::vector<TLongCase> cases{
        {"PATTERN-LT8", 241, 16, 13, 21}, {"FOK", 103, 3, 40, 2000},
        {"SOK", 61, 5, 20, 300},          {"LED-Flicker", 19, 2, 60, 700}};
    // clang-format on
    std::mt19937 random(11);
    std::normal_distribution<float> noise(0.0f, 1e-5f);
    for (const TLongCase &c : cases) {
        SCOPED_TRACE(c.Name + std::string(" ") + std::to_string(c.Segments));
        const TMfMode mode = ModeOf(c.Name, c.Segments, 75, c.SamplesPerFrame);
        const int len = c.Steps * mode.SamplesPerStep;
        const bool doubled = (mode.Code & MfCode::KernelMask) != MfCode::KernelFirst &&
                             !(mode.Code & (MfCode::Pattern | MfCode::Flicker));
        const int total = doubled ? 2 * len : len;
        std::vector<float> data(size_t(RunLength(mode) + c.Spread + 2 * total));
        for (float &x : data)
            x = noise(random);
        std::uniform_int_distribution<int> shift(0, c.Spread - 1);
        std::vector<int> offsets;
        for (int s = 0; s < c.Segments; ++s)
            offsets.push_back(shift(random));
        std::vector<int> results;
        const auto fast = Batch(mode, data, offsets, len, total, TKernelPath::Fast, &results);
        const auto direct = Batch(mode, data, offsets, len, total, TKernelPath::Direct);
        EXPECT_EQ(results, std::vector<int>(size_t(c.Segments), total));
        ExpectEqualWithinAMillionthOfThePeak(fast, direct, total);
    }
}

} // namespace
