/*
 * Runs formulas through the calculator and compares both the value and the error flags. Most cases
 * are rows of formula, sample index, expected value and flags, evaluated over six short fixed
 * curves. The order of calls matters: parse, set the curves and sample count, expand SCP into its
 * mean, choose a sample, evaluate, then restore the tokens for the next curve. BESTVEPOF needs an
 * earlier pass that scores every curve set and then resolves the choices, because its factors
 * compare scores across sets.
 */
#include "mfcommon/core/signals/calculator.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using TCurves = std::array<std::vector<float>, TCalculator::kMaxChannels>;

// Row n is channel Cn and samples count from 1, so C2 at index 3 is 30. C3 mixes signs, and C5
// supplies the zero for division and SIGN.
const TCurves kCurves{{
    {1, 2, 3, 4},
    {10, 20, 30, 40},
    {-4, 9, 0, 0.5},
    {2, 2, 2, 2},
    {0, 0, 0, 0},
    {-1, -1, -1, -1},
}};

struct TResult
{
    double Value;
    int Flags;
};

// One output curve in the scan record's order, with a single curve set and no BESTVEPOF.
TResult RunFormula(const QString &formula, int index)
{
    TCalculator c;
    c.Parse(formula);
    c.SetSampleInterval(0.001);
    c.SetChannelCount(1);
    c.SetCurrentChannel(1);
    // Only a pointer is passed, so the length comes from SetSampleCount and must not exceed the
    // four values of a row.
    for (int ch = 1; ch <= TCalculator::kMaxChannels; ++ch)
        c.SetCurve(ch, kCurves[size_t(ch - 1)].data());
    c.SetSampleCount(4);
    // Needs the curves and the sample count, since it averages over all samples; the sample index
    // plays no part yet.
    c.ExpandScp();
    c.SetSampleIndex(index);
    const double value = c.Evaluate();
    c.RestoreTokens();
    // The flags are read after Evaluate, which adds its own errors to those of Parse.
    return {value, c.ErrorFlags()};
}

struct TCase
{
    const char *Formula;
    int Index;
    double Want;
    int Flags;
};

// Each row gets a fresh calculator, so flags cannot leak from one formula into the next.
void Check(const std::vector<TCase> &cases)
{
    for (const TCase &c : cases) {
        const TResult r = RunFormula(QString::fromUtf8(c.Formula), c.Index);
        EXPECT_NEAR(r.Value, c.Want, 1e-12) << c.Formula << " at " << c.Index;
        EXPECT_EQ(r.Flags, c.Flags) << c.Formula << " at " << c.Index;
    }
}

// Names ignore case, E is accepted for C, and blanks and tabs are skipped: "E1+e2" at sample 1 is
// 1 + 10 = 11.
TEST(Calculator, ChannelsNumbersAndNames)
{
    Check({
        {"C1-C2", 2, -18, 0},
        {"c1 - c2", 3, -27, 0},
        {"E1+e2", 1, 11, 0},
        {"\tC6 * C4", 1, -2, 0},
        {"1,5*2", 1, 3, 0}, // a comma between digits is the decimal separator
        {"1.25+C1", 1, 2.25, 0},
        {"SQRT(1,44)", 1, 1.2, 0},
        {"007.50", 1, 7.5, 0},
    });
}

// Multiplication and division share one rank and run from the left: 12/2*3 is 6*3 = 18, not 12/6 =
// 2.
TEST(Calculator, PrecedenceParenthesesChainsAndSigns)
{
    Check({
        {"2+3*4", 1, 14, 0},
        {"(2+3)*4", 1, 20, 0},
        {"2*(3+(4-1)*2)", 1, 18, 0},
        {"((1+2)*(3+4))/7", 1, 3, 0},
        {"(C1+C2)/2", 4, 22, 0},
        {"1-2*3", 1, -5, 0},
        {"1+2*(3)", 1, 7, 0},
        // Chains of one operator reduce from the left, also behind a parenthesised term.
        {"1-2-3", 1, -4, 0},
        {"8/2/2", 1, 2, 0},
        {"2*3*4", 1, 24, 0},
        {"12/2*3", 1, 18, 0},
        {"(8)/4/2", 1, 1, 0},
        {"(8)-4-2", 1, 2, 0},
        {"(C2)-C1-C1", 4, 32, 0},
        {"(2)*3/6*4", 1, 4, 0},
        // Leading and inner signs.
        {"-C1*2", 3, -6, 0},
        {"-C3", 1, 4, 0},
        {"+5", 1, 5, 0},
        {"1--2", 1, 3, 0},
        {"2*-3", 1, -6, 0},
        {"-(2)+3", 1, 1, 0},
        {"-SQRT(4)", 1, -2, 0},
    });
}

// Arguments outside a function's domain give 0 without an error flag, as does division by zero,
// and SIGN(0) is 1. Without parentheses a function binds tighter than the operators: at sample 4
// "SQRT C1*4" is 2*4 = 8, while SQRT(C1*4) is 4.
TEST(Calculator, FunctionsWithTheirDomains)
{
    Check({
        {"SQRT(16)+1", 1, 5, 0},
        {"SQRT(C1*4)", 4, 4, 0},
        {"SQRT(-4)", 1, 0, 0},
        {"SQRT(0)", 1, 0, 0},
        {"SQR(C3)", 2, 81, 0},
        {"SQR(-3)", 1, 9, 0},
        {"ABS(C3)", 1, 4, 0},
        {"ABS(2.5)", 1, 2.5, 0},
        {"SIGN(C3)", 1, -1, 0},
        {"SIGN(C5)", 1, 1, 0},
        {"SIGN(C1)", 1, 1, 0},
        {"COS(0)", 1, 1, 0},
        {"SIN(1)", 1, 0.8414709848078965, 0},
        {"COS(SIN(C5))*3", 1, 3, 0},
        {"SQRT C1*4", 4, 8, 0}, // a function takes the operand right behind it
        {"5/0", 1, 0, 0},
        {"C1/C5", 2, 0, 0},
    });
}

// SCP(C1,C2) is (10 + 40 + 90 + 160) / 4 = 75 at whatever sample is asked for. Arguments are
// multiplied sample by sample before averaging, so SCP(C1+1,C2-10) is (0 + 30 + 80 + 150) / 4 =
// 65. A space after the comma makes it a separator instead of a decimal sign.
TEST(Calculator, ScpIsTheMeanProductOverAllSamples)
{
    Check({
        {"SCP(C1,C2)", 1, 75, 0},
        {"SCP(C1,C2)", 4, 75, 0},
        {"SCP(C1+1,C2-10)", 2, 65, 0}, // each argument in its own parentheses
        {"SCP(C1,C2)/SCP(C1,C1)", 2, 10, 0},
        {"C1-SCP(C1)", 4, 1.5, 0},
        {"SCP(C1,SCP(C2))", 3, 62.5, 0},
        // 19 arguments in 40 tokens make a product of 75: 2.5 x 2^18.
        {"SCP(C1,C4,C4,C4,C4,C4,C4,C4,C4,C4,C4,C4,C4,C4,C4,C4,C4,C4,C4)", 2, 655360, 0},
        {"SCP(C1,1,1)", 1, 2.75, 0}, // 1,1 is 1.1
        {"SCP(C1,1, 1)", 1, 2.5, 0},
    });

    // The expansion is undone for the next curve.
    TCalculator c;
    c.Parse(QStringLiteral("SCP(C1,C2)+C1"));
    const int parsed = c.TokenCount();
    for (int ch = 1; ch <= TCalculator::kMaxChannels; ++ch)
        c.SetCurve(ch, kCurves[size_t(ch - 1)].data());
    c.SetSampleCount(4);
    c.ExpandScp();
    // The whole SCP call has become one number, leaving the mean, the plus and C1.
    EXPECT_EQ(c.TokenCount(), 3);
    c.RestoreTokens();
    EXPECT_EQ(c.TokenCount(), parsed);
    c.SetCurve(2, kCurves[3].data());
    c.ExpandScp();
    c.SetSampleIndex(1);
    // C2 is now the constant 2, so the mean is 2 * 2.5 = 5, plus C1 = 1 at sample 1.
    EXPECT_DOUBLE_EQ(c.Evaluate(), 5 + 1);
    // Expanded again without restoring: the mean of the curves set now.
    c.SetCurve(2, kCurves[1].data());
    // Must start from the parsed formula; working on the already folded tokens would keep the old
    // mean of 5.
    c.ExpandScp();
    EXPECT_DOUBLE_EQ(c.Evaluate(), 75 + 1);
    EXPECT_EQ(c.ErrorFlags(), 0);
}

// Flags are bits that add up, and a bad token does not always spoil the value. In "C0+1" the
// channel is dropped and the rest reads as +1, giving 1, whereas "C7" leaves nothing to reduce and
// so carries both flags.
TEST(Calculator, ErrorsAccumulateAndAFailedEvaluationGivesZero)
{
    using C = TCalculator;
    Check({
        {"C7", 1, 0, C::kErrBadChannel | C::kErrNotReduced},
        {"C0+1", 1, 1, C::kErrBadChannel},
        {"C+1", 1, 1, C::kErrBadChannel},
        {"X1", 1, 1, C::kErrUnknownName}, // the X is skipped, the 1 read
        {"2^3", 1, 0, C::kErrUnknownName | C::kErrNotReduced},
        {"C1 C2", 1, 0, C::kErrNotReduced},
        {"", 1, 0, C::kErrNotReduced},
        {"(", 1, 0, C::kErrNotReduced},
        {"(1+2", 1, 0, C::kErrNotReduced},
        {"1+", 1, 0, C::kErrNotReduced},
        {"C1 SQRT", 1, 0, C::kErrNotReduced},
        {"SCP C1", 1, 0, C::kErrCannotApply | C::kErrNotReduced},
        {"BESTVEPOF(C1,C2)", 1, 0, C::kErrCannotApply | C::kErrNotReduced},
        {"BESTVEPOF(C1)", 1, 0, C::kErrCannotApply | C::kErrNotReduced},
        // A channel whose sample does not exist.
        {"C1", 5, 0, C::kErrBadChannel},
        {"C1", 0, 0, C::kErrBadChannel},
    });

    // SCP left unexpanded cannot be applied.
    TCalculator c;
    c.Parse(QStringLiteral("SCP(C1)"));
    c.SetCurve(1, kCurves[0].data());
    c.SetSampleCount(4);
    c.SetSampleIndex(1);
    EXPECT_EQ(c.Evaluate(), 0);
    EXPECT_EQ(c.ErrorFlags(), C::kErrCannotApply | C::kErrNotReduced);

    // A channel without a curve.
    c.Parse(QStringLiteral("C1+C2"));
    c.SetCurve(2, nullptr);
    // C1 has a curve, but the result is 0 and not a partial sum. The single flag also shows that
    // Parse cleared those of the SCP formula.
    EXPECT_EQ(c.Evaluate(), 0);
    EXPECT_EQ(c.ErrorFlags(), C::kErrBadChannel);
}

// Channel n sets bit n - 1, however often it occurs: C3 and C6 give 0x04 | 0x20 = 0x24. Channels
// that do not exist set no bit, and no curves are needed because Parse is enough.
TEST(Calculator, ChannelMask)
{
    const struct
    {
        const char *Formula;
        uint16_t Mask;
    } cases[] = {
        {"C1-C2", 0x3}, {"E6*C3+C3", 0x24}, {"SCP(C5,C4)", 0x18}, {"X1", 0}, {"C7", 0}, {"COS(2)", 0},
    };
    for (const auto &k : cases) {
        TCalculator c;
        c.Parse(QString::fromUtf8(k.Formula));
        EXPECT_EQ(c.ChannelMask(), k.Mask) << k.Formula;
    }
}

// The sum has 1 + 20 * 2 = 41 tokens and still fits; a single further plus sign is refused. Parse
// itself reports the overflow, and the token count stops at the table size.
TEST(Calculator, AFormulaLongerThanTheTokenTableIsRefused)
{
    QString sum = QStringLiteral("1");
    for (int i = 0; i < 20; ++i)
        sum += QStringLiteral("+1");
    const TResult full = RunFormula(sum, 1); // 41 tokens
    EXPECT_EQ(full.Value, 21);
    EXPECT_EQ(full.Flags, 0);

    for (const QString &longer : {sum + QStringLiteral("+"), sum + QStringLiteral("+1+1+1+1+1+1+1+1+1+1")}) {
        TCalculator c;
        c.Parse(longer);
        EXPECT_EQ(c.ErrorFlags(), TCalculator::kErrTooLong) << longer.toStdString();
        EXPECT_EQ(c.TokenCount(), TCalculator::kMaxTokens) << longer.toStdString();
        c.Parse(QStringLiteral("C1"));
        EXPECT_EQ(c.ErrorFlags(), 0) << "a new formula starts without errors";
    }
}

// --- BESTVEPOF over the caller's curve sets --------------------------------------------------

constexpr int kVepSamples = 300;
constexpr double kVepInterval = 0.001;

// A box of the height over samples 93..108 at 1000 Hz scores height / 3.
std::vector<float> VepBox(float height)
{
    std::vector<float> x(kVepSamples, 0.0f);
    // Samples count from 1 here as in SetSampleIndex, hence k - 1. Sample 100 lies inside the box
    // and sample 50 outside, which the tests below rely on.
    for (int k = 93; k <= 108; ++k)
        x[size_t(k - 1)] = height;
    return x;
}

// Plays the caller's part for BESTVEPOF: Prepare scores all sets and resolves the choice, then
// ValueAt evaluates one set at a time. The curves belong to the fixture, so the pointers given to
// a calculator stay valid through the test unless a vector is reassigned.
class BestVepTest : public ::testing::Test
{
protected:
    // Three curve sets (segments) of channels 1 and 2.
    std::vector<std::vector<float>> m_c1{VepBox(3), VepBox(1), VepBox(0.6f)};
    std::vector<std::vector<float>> m_c2{VepBox(0.5f), VepBox(-3), VepBox(0)};

    // The set number goes in as the current channel, which ties the curves to their row of scores
    // and choices. Curves and number must change together, or a set would be evaluated with
    // another set's choice.
    void Select(TCalculator &c, int set)
    {
        c.SetCurve(1, m_c1[size_t(set - 1)].data());
        c.SetCurve(2, m_c2[size_t(set - 1)].data());
        c.SetSampleCount(kVepSamples);
        c.SetCurrentChannel(set);
    }

    void Prepare(TCalculator &c, const QString &formula)
    {
        c.Parse(formula);
        c.SetSampleInterval(kVepInterval);
        // Counts the curve sets, not the channels C1 and C2 within a set.
        c.SetChannelCount(int(m_c1.size()));
        for (int set = 1; set <= int(m_c1.size()); ++set) {
            Select(c, set);
            c.ComputeBestVep();
        }
        // Comes after the loop because the factors depend on each argument's largest score over
        // all sets.
        c.ResolveBestVep();
    }

    // Expects a calculator that went through Prepare. The tokens are restored at the end so that
    // the next set starts from the parsed formula.
    double ValueAt(TCalculator &c, int set, int index)
    {
        Select(c, set);
        c.ExpandScp();
        c.SetSampleIndex(index);
        const double v = c.Evaluate();
        c.RestoreTokens();
        return v;
    }
};

TEST_F(BestVepTest, ChoosesTheLargestNormalisedScoreWithItsSignAndFactor)
{
    // Scores of C1: 1, 1/3, 0.2; of C2*2: 1/3, -2, 0. Largest magnitudes 1 and 2, the smaller
    // is 1: factors 1 and 0.5. Set 1 takes C1 (1 against 1/6), set 2 C2*2 negated (1/3
    // against 1), set 3 C1.
    struct TCase
    {
        const char *Formula;
        // Counted from 0 over the parsed tokens: in "1+BESTVEPOF(...)" the 1 and the plus come
        // first, so the call is token 2.
        int Token; // of the BESTVEPOF call
        std::vector<float> Factors;
        // Argument number from 1, negative when the curve is to be inverted. In set 2 C2*2 is -6
        // at sample 100, and -6 * 0.5 negated gives 3.
        std::vector<float> Choices;
        std::vector<double> At100;
        // The curves are 0 there, so only the constants of the formula remain, such as the leading
        // 1 of the second case.
        double At50; // outside the boxes
    };
    const std::vector<TCase> cases{
        {"BESTVEPOF(C1,C2*2)", 0, {1, 0.5f}, {1, -2, 1}, {3, 3, 0.6}, 0},
        {"1+BESTVEPOF(C1,C2*2)*2", 2, {1, 0.5f}, {1, -2, 1}, {7, 7, 2.2}, 1},
        {"BESTVEPOF((C1-C2)+C2,SQR(1)*C2*2)/3", 0, {1, 0.5f}, {1, -2, 1}, {1, 1, 0.2}, 0},
        // One argument: C2 scores 1/6, -1 and 0; the zero of set 3 is no negative choice.
        {"BESTVEPOF(C2)", 0, {1}, {1, -1, 1}, {0.5, 3, 0}, 0},
    };
    for (const TCase &k : cases) {
        TCalculator c;
        Prepare(c, QString::fromUtf8(k.Formula));
        ASSERT_EQ(c.ErrorFlags(), 0) << k.Formula;
        const std::vector<float> table = c.BestVepTable(k.Token);
        // An ASSERT, because the loop below reads the table through raw pointers.
        ASSERT_EQ(table.size(), m_c1.size() * TCalculator::kBestVepRow) << k.Formula;
        for (size_t set = 0; set < m_c1.size(); ++set) {
            // One row per set: first a factor for each possible argument, 0 where unused, then the
            // choice at index kMaxBestVepArgs. The factors are the same in every row.
            const float *row = table.data() + set * TCalculator::kBestVepRow;
            std::vector<float> factors(row, row + k.Factors.size());
            EXPECT_EQ(factors, k.Factors) << k.Formula << " set " << set + 1;
            for (size_t j = k.Factors.size(); j < TCalculator::kMaxBestVepArgs; ++j)
                EXPECT_EQ(row[j], 0) << k.Formula << " set " << set + 1 << " argument " << j + 1;
            EXPECT_EQ(row[TCalculator::kMaxBestVepArgs], k.Choices[set]) << k.Formula << " set " << set + 1;
            EXPECT_NEAR(ValueAt(c, int(set + 1), 100), k.At100[set], 1e-6) << k.Formula << " set " << set + 1;
            EXPECT_NEAR(ValueAt(c, int(set + 1), 50), k.At50, 1e-12) << k.Formula << " set " << set + 1;
        }
        EXPECT_EQ(c.ErrorFlags(), 0) << k.Formula;
    }
}

TEST_F(BestVepTest, ElevenArgumentsAndMissingScoresAreErrors)
{
    TCalculator eleven;
    Prepare(eleven, QStringLiteral("BESTVEPOF(C1,C1,C1,C1,C1,C1,C1,C1,C1,C1,C1)"));
    // Tested with a mask, so other flags may accompany this one.
    EXPECT_TRUE(eleven.ErrorFlags() & TCalculator::kErrTooManyArgs);

    // Flat curves score 0 everywhere.
    m_c1.assign(3, std::vector<float>(kVepSamples, 1.0f));
    TCalculator flat;
    Prepare(flat, QStringLiteral("BESTVEPOF(C1,C2)"));
    EXPECT_EQ(flat.ErrorFlags(), TCalculator::kErrNoScores);
    // With nothing resolved the call cannot be applied: the value is 0, and evaluation adds its
    // flags to the earlier one.
    EXPECT_EQ(ValueAt(flat, 1, 100), 0);
    EXPECT_EQ(flat.ErrorFlags(),
              TCalculator::kErrNoScores | TCalculator::kErrCannotApply | TCalculator::kErrNotReduced);

    // Resolved without scores.
    TCalculator unscored;
    unscored.Parse(QStringLiteral("BESTVEPOF(C1,C2)"));
    unscored.ResolveBestVep();
    EXPECT_EQ(unscored.ErrorFlags(), TCalculator::kErrNoScores);
    EXPECT_TRUE(unscored.BestVepTable(0).empty());

    // No sample interval: no usable score either.
    TCalculator noRate;
    noRate.Parse(QStringLiteral("BESTVEPOF(C1,C2)"));
    noRate.SetChannelCount(1);
    // Curves and sample count are set as usual, so the missing interval is the only reason for the
    // error.
    Select(noRate, 1);
    noRate.ComputeBestVep();
    noRate.ResolveBestVep();
    EXPECT_EQ(noRate.ErrorFlags(), TCalculator::kErrNoScores);
}

} // namespace
