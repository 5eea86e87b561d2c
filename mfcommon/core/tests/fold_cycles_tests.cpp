/*
 * Pins down how TModeGen::FoldCycles averages a flicker recording over a segment's cycles into
 * bins of one 67-sample cycle, repeated three times in the curve and freed of the mean. SetUp
 * selects one seven-segment mode; each test folds with it or with a changed copy, on recordings
 * that are zero except for at most one impulse. Unsuitable mode data or a recording that is too
 * short gives the result 0 and a zero curve, while wrong call arguments raise EAssertionFailed.
 */
#include "mfcommon/core/tests/extraction_fixture.h"

#include "common/config/general_data.h"
#include "common/log/debug_log.h"
#include "platform/delphi/exceptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
class Fold : public ExtractionFixture
{
protected:
    void SetUp() override
    {
        ExtractionFixture::SetUp();
        // Segment shifts 1052, 1047, 1049, 1050, -1051, 1053, 1048; lead-in 90 frames of 67.
        m_mode = ModeOf("LED-Flicker", 7, 60);
        // The numbers worked by hand below hold only for these mode values. ModeOf asks for 8
        // samples per frame, but this mode keeps its own 67.
        ASSERT_EQ(m_mode.SamplesPerFrame, 67);
        ASSERT_EQ(m_mode.LeadInSteps, 90);
        ASSERT_EQ(m_mode.Shifts[4], -1051);
    }
    // First sample after the lead-in, 6030.
    long long Start() const { return 90 * 67; }
    // Lead-in, the 70350 samples of one sequence and 100 spare ones, so a fold moved slightly
    // still fits.
    std::vector<float> Recording() const { return std::vector<float>(size_t(Start() + 67 * 1050 + 100), 0.0f); }

    TMfMode m_mode;
};

// Weight is the impulse's share in the bin before the division by the number of cycles.
struct TBinWeight
{
    int Bin; // 1-based
    double Weight;
};

struct TFoldCase
{
    int Segment;
    int Sample; // impulse position from lead-in x 67
    std::vector<TBinWeight> Bins;
};

// An impulse lands in the bins the fold walks, worked by hand from the segment's count f:
// 1050 folds at 67 samples; 1052 skips a bin every 525 samples, which takes the mean of its
// neighbours (first right at sample 1); 1047 takes a sample out every 350 samples and repeats
// its bin; an inverted segment (-1051) is folded from 33 samples earlier.
TEST_F(Fold, ImpulseLandsInTheBinsOfTheSegmentsCycle)
{
    // clang-format off
    const std::vector<TFoldCase> cases{
        {4, 345, {{11, 1}}},
        {1, 0, {{1, 1}, {2, 0.5}}},
        {1, 526, {{59, 0.5}, {60, 1}}},
        {2, 348, {{14, 1}}},
        {2, 349, {}},
        {2, 350, {{15, 1}}},
        {5, -33, {{1, 1}, {2, 0.5}}},
        {5, 0, {{35, 1}}},
    };
    // clang-format on
    for (const TFoldCase &c : cases) {
        // Segment 4, sample 345: 345 = 5 x 67 + 10, which is bin 11. Segment 5 starts at -33 and
        // skips bin 2 at once, so sample 0, 33 samples on, lands in bin 1 + 33 + 1 = 35. Segment 2
        // loses sample 349, so no bin gets anything and the curve is 0 throughout.
        SCOPED_TRACE(testing::Message() << "segment " << c.Segment << " sample " << c.Sample);
        std::vector<float> data = Recording();
        data[size_t(Start() + c.Sample)] = 1;
        const double f = std::abs(m_mode.Shifts[size_t(c.Segment - 1)]);
        double total = 0;
        std::vector<double> bins(67, 0.0);
        for (const TBinWeight &b : c.Bins) {
            bins[size_t(b.Bin - 1)] += b.Weight;
            total += b.Weight;
        }
        // Filled with 8 so that a point the fold leaves unwritten shows up.
        std::vector<float> curve(201, 8.0f);
        ASSERT_EQ(TModeGen::FoldCycles(m_mode, c.Segment, data, 0, 201, 201, curve.data()), 201);
        // The mean taken off counts the interpolated bins too: for segment 1, sample 0, the total
        // is 1.5, spread over f x 67.
        for (int k = 0; k < 201; ++k)
            ASSERT_NEAR(curve[size_t(k)], bins[size_t(k % 67)] / f - total / (f * 67), 1e-8) << k;
    }
}

TEST_F(Fold, SecondHalfLeavesTheFirstAlone)
{
    std::vector<float> data = Recording();
    data[size_t(Start() + 345)] = 1;
    std::vector<float> curve(402, 8.0f);
    // With flags 2 | 1 the 201 points go to places 201 to 401 of a curve of 402.
    ASSERT_EQ(TModeGen::FoldCycles(m_mode, 4, data, 2 | 1, 201, 402, curve.data()), 402);
    EXPECT_EQ(std::vector<float>(curve.begin(), curve.begin() + 201), std::vector<float>(201, 8.0f));
    for (int k = 0; k < 201; ++k)
        ASSERT_NEAR(curve[size_t(201 + k)], (k % 67 == 10 ? 1.0 : 0.0) / 1050 - 1.0 / (1050 * 67), 1e-8) << k;
}

TEST_F(Fold, SegmentWithoutCyclesGivesZero)
{
    TMfMode mode = m_mode;
    // A count of 0 leaves no cycles to divide by; the curve must still be cleared, not left at 8.
    mode.Shifts[0] = 0;
    std::vector<float> data = Recording();
    std::vector<float> curve(201, 8.0f);
    EXPECT_EQ(TModeGen::FoldCycles(mode, 1, data, 0, 201, 201, curve.data()), 0);
    EXPECT_EQ(curve, std::vector<float>(201, 0.0f));
}

TEST_F(Fold, ShiftsBeyondTwiceTheSequenceAreRefused)
{
    // The refusals are counted in the debug log, so their log bit is switched on first.
    GeneralData().LogMask |= 0x400;
    const std::vector<float> data = Recording();
    // 2100, twice the 1050 positions, is the last count accepted in either direction. The ends of
    // the 16-bit range are included because -32768 has no positive counterpart in 16 bits.
    const struct
    {
        int Shift;
        int Result;
    } cases[] = {{2100, 201}, {-2100, 201}, {2101, 0}, {-2101, 0}, {32767, 0}, {-32768, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Shift);
        TMfMode mode = m_mode;
        mode.Shifts[0] = int16_t(c.Shift);
        std::vector<float> curve(201, 8.0f);
        // Emptied for each case, so the single line counted below belongs to this shift.
        ResetDebugLog();
        EXPECT_EQ(TModeGen::FoldCycles(mode, 1, data, 0, 201, 201, curve.data()), c.Result);
        if (c.Result == 0) {
            EXPECT_EQ(curve, std::vector<float>(201, 0.0f));
            EXPECT_EQ(DebugLog().filter(QStringLiteral("FoldCycles refused")).size(), 1);
        }
    }
}

TEST_F(Fold, BrokenPreconditionsRaiseAssertionNamingTheUnit)
{
    const std::vector<float> data = Recording();
    std::vector<float> curve(402, 0.0f);
    // Gives the assertion's message, or an empty string if the fold went through.
    const auto fold = [&](int flags, int points, int length) {
        try {
            (void)TModeGen::FoldCycles(m_mode, 4, data, flags, points, length, curve.data());
        } catch (const EAssertionFailed &e) {
            return e.Message();
        }
        return QString();
    };
    EXPECT_TRUE(fold(0, 200, 201).contains(QStringLiteral("Modegen")));
    EXPECT_TRUE(fold(2, 201, 201).contains(QStringLiteral("Modegen")));
    // With flag 2 the curve must hold both halves: 402 places for 201 points, so 401 is one too
    // few.
    EXPECT_TRUE(fold(2, 201, 401).contains(QStringLiteral("Modegen")));
    EXPECT_TRUE(fold(0, 201, 402).isEmpty());
}

// A fold that would start before the recording (an inverted segment without lead-in) or end
// beyond it is refused with a zero curve.
TEST_F(Fold, FoldOutsideTheRecordingIsRefused)
{
    GeneralData().LogMask |= 0x400;
    TMfMode early = m_mode;
    early.LeadInSteps = 0;
    const std::vector<float> data = Recording();
    std::vector<float> curve(201, 8.0f);
    EXPECT_EQ(TModeGen::FoldCycles(early, 5, data, 0, 201, 201, curve.data()), 0);
    EXPECT_EQ(curve, std::vector<float>(201, 0.0f));
    // The same mode without lead-in still folds for a segment that is not inverted, as that one
    // starts at sample 0.
    EXPECT_EQ(TModeGen::FoldCycles(early, 4, data, 0, 201, 201, curve.data()), 201);

    // Ends exactly with the last folded sample; one sample less must be refused.
    const std::vector<float> exact(size_t(Start() + 67 * 1050), 0.0f);
    EXPECT_EQ(TModeGen::FoldCycles(m_mode, 4, exact, 0, 201, 201, curve.data()), 201);
    const std::vector<float> shorter(exact.size() - 1, 0.0f);
    ResetDebugLog();
    EXPECT_EQ(TModeGen::FoldCycles(m_mode, 4, shorter, 0, 201, 201, curve.data()), 0);
    EXPECT_EQ(DebugLog().filter(QStringLiteral("FoldCycles refused")).size(), 1);
}
} // namespace
