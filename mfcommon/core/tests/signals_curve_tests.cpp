#include "mfcommon/core/signals/curve_signals.h"

#include "common/dsp/dsp_filters.h"
#include "platform/delphi/exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double pi = std::numbers::pi;

class CurveFirTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        FirInit(nullptr, 0);
        SetFirTaps(0, nullptr);
    }
};

TEST_F(CurveFirTest, SingleTapAtEachPositionTakesTheSampleOfTheTable)
{
    struct TCase
    {
        int Taps;
        int Position;
        bool Circular;
        std::vector<float> Curve;
        std::vector<float> Want;
    };
    const std::vector<float> five{1, 2, 3, 4, 5};
    const std::vector<float> three{1, 2, 3};
    // Sample k becomes element 2h + k of the extended curve, and a tap at p reaches back p
    // elements: curve sample k + h - p, clamped or wrapped. For an odd count the middle tap
    // passes the curve unchanged, without delay.
    const std::vector<TCase> cases{
        {3, 0, false, five, {2, 3, 4, 5, 5}},
        {3, 1, false, five, {1, 2, 3, 4, 5}},
        {3, 2, false, five, {1, 1, 2, 3, 4}},
        {3, 0, true, five, {2, 3, 4, 5, 1}},
        {3, 1, true, five, {1, 2, 3, 4, 5}},
        {3, 2, true, five, {5, 1, 2, 3, 4}}, // the sample before the first is the last
        {4, 0, false, five, {3, 4, 5, 5, 5}},
        {4, 1, false, five, {2, 3, 4, 5, 5}},
        {4, 2, false, five, {1, 2, 3, 4, 5}},
        {4, 3, false, five, {1, 1, 2, 3, 4}},
        {4, 0, true, five, {3, 4, 5, 1, 2}},
        {4, 3, true, five, {5, 1, 2, 3, 4}},
        {1, 0, false, five, {1, 2, 3, 4, 5}},
        // h = 4 is longer than the curve: the lead-in wraps more than once.
        {9, 0, true, three, {2, 3, 1}},
        {9, 8, true, three, {3, 1, 2}},
        {9, 8, false, three, {1, 1, 1}},
    };
    for (const TCase &c : cases) {
        std::vector<double> taps(size_t(c.Taps), 0.0);
        taps[size_t(c.Position)] = 1;
        FirInit(taps.data(), c.Taps);
        std::vector<float> curve = c.Curve;
        ApplyFirFilter(int(curve.size()), curve.data(), c.Circular);
        EXPECT_EQ(curve, c.Want) << c.Taps << " taps, 1 at " << c.Position << (c.Circular ? " circular" : "");
    }
}

TEST_F(CurveFirTest, TapsAddUp)
{
    const double taps[] = {0.25, 0.5, 0.25};
    FirInit(taps, 3);
    std::vector<float> curve{0, 0, 4, 0, 0};
    ApplyFirFilter(5, curve.data(), false);
    EXPECT_EQ(curve, (std::vector<float>{0, 1, 2, 1, 0}));
}

TEST_F(CurveFirTest, WithoutTapsTheCurvePassesUnchanged)
{
    const std::vector<float> original{1, -2, 3.5f};
    std::vector<float> curve = original;
    ApplyFirFilter(3, curve.data(), false); // never set
    EXPECT_EQ(curve, original);

    // The signal-processing form's filter is another one.
    const double taps[] = {0.5, 0.5};
    SetFirTaps(2, taps);
    ApplyFirFilter(3, curve.data(), true);
    EXPECT_EQ(curve, original);

    FirInit(taps, 2);
    FirInit(taps, 0);
    ApplyFirFilter(3, curve.data(), false);
    EXPECT_EQ(curve, original);
    FirInit(taps, 2);
    FirInit(nullptr, -1);
    ApplyFirFilter(3, curve.data(), true);
    EXPECT_EQ(curve, original);

    FirInit(taps, 2);
    ApplyFirFilter(0, curve.data(), false);
    ApplyFirFilter(3, nullptr, false);
    EXPECT_EQ(curve, original);
}

TEST_F(CurveFirTest, TapsThatAreNoNumbersAreRefusedAndLeaveNoFilter)
{
    const double good[] = {0.5, 0.5};
    for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        FirInit(good, 2);
        const double taps[] = {1, bad, 0};
        try {
            FirInit(taps, 3);
            ADD_FAILURE() << "no exception for " << bad;
        } catch (const Exception &e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("NSP-Error: "))) << e.what();
        }
        std::vector<float> curve{1, 2, 3};
        ApplyFirFilter(3, curve.data(), false);
        EXPECT_EQ(curve, (std::vector<float>{1, 2, 3})) << bad;
    }
}

// A cos(2 pi f t - p) sampled at the rate.
std::vector<float> Cosine(int n, double rate, double f, double a, double p, double dc = 0)
{
    std::vector<float> x(static_cast<size_t>(n));
    for (int j = 0; j < n; ++j)
        x[size_t(j)] = float(dc + a * std::cos(2 * pi * f * j / rate - p));
    return x;
}

// The distance of two angles on the circle.
double AngleApart(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 2 * pi);
    return std::min(d, 2 * pi - d);
}

TEST(CurveSine, SineComponentAgainstHandCalculation)
{
    struct TCase
    {
        const char *What;
        int N;
        double Rate, F, A, P, Dc;
        double WantAmplitude, WantPhase;
    };
    // Over whole or half cycles the sums give A and p exactly; for 2.3 cycles the amplitude
    // takes all 230 samples (a plain double-precision sum), the phase the first 200.
    const std::vector<TCase> cases{
        {"cosine, 2 cycles", 200, 1000, 10, 2, 0, 0, 2, 0},
        {"sine, 2 cycles", 200, 1000, 10, 2, pi / 2, 0, 2, pi / 2},
        {"phase 0.5, 2 cycles", 200, 1000, 10, 2, 0.5, 0, 2, 0.5},
        {"phase 4, 3 cycles at 2 kHz", 300, 2000, 20, 1.5, 4, 0, 1.5, 4},
        {"2.5 cycles", 250, 1000, 10, 2, 0.5, 0, 2, 0.5},
        {"2.3 cycles", 230, 1000, 10, 2, 0.5, 0, 2.0918762198811707, 0.5},
        {"2.3 cycles with offset", 230, 1000, 10, 2, 0.5, 1, 2.302481943491826, 0.5},
        {"a whole cycle just missed", 199, 1000, 10, 2, 0.5, 0, -1, 0.5},
        // 0.99991 cycles count as one, which would end at sample 8001: no phase.
        {"a last whole cycle beyond the data", 8000, 8000, 0.99991, 2, 0.5, 0, -1, 0},
    };
    for (const TCase &c : cases) {
        const std::vector<float> x = Cosine(c.N, c.Rate, c.F, c.A, c.P, c.Dc);
        double amplitude = -1, phase = -1;
        SineComponent(x.data(), c.N, amplitude, phase, c.Rate, c.F);
        if (c.WantAmplitude >= 0) {
            EXPECT_NEAR(amplitude, c.WantAmplitude, 1e-6) << c.What;
        }
        // A cosine's phase 0 may come out just below 2 pi.
        EXPECT_LT(AngleApart(phase, c.WantPhase), 1e-6) << c.What << ": " << phase;
        EXPECT_GE(phase, 0) << c.What;
        EXPECT_LT(phase, 2 * pi) << c.What;
    }
}

TEST(CurveSine, SineComponentWithoutRateOrWithNegativeFrequency)
{
    const std::vector<float> x = Cosine(200, 1000, 10, 2, 0.5);
    for (const double rate : {0.0, -1000.0}) {
        double amplitude = 9, phase = 9;
        SineComponent(x.data(), 200, amplitude, phase, rate, 10);
        EXPECT_EQ(amplitude, 0) << rate;
        EXPECT_EQ(phase, 0) << rate;
    }
    double amplitude = 9, phase = 9;
    SineComponent(x.data(), 200, amplitude, phase, 1000, -10);
    EXPECT_NEAR(amplitude, 2, 1e-6);
    EXPECT_EQ(phase, 0);
    SineComponent(x.data(), 0, amplitude, phase, 1000, 10);
    EXPECT_EQ(amplitude, 0);
    EXPECT_EQ(phase, 0);
}

// A table built once gives what the direct sums give, to the bit, wherever the phase is read:
// inside the data, at its end, beyond it, never (negative frequency), or no result at all.
TEST(CurveSine, TabledSineComponentEqualsTheDirectOne)
{
    const std::vector<float> x = Cosine(250, 1000, 6, 1.5, 0.7);
    struct TCase
    {
        int Count;
        double Rate, Frequency;
    };
    for (const TCase c :
         {TCase{250, 1000, 6}, TCase{250, 1000, 12}, TCase{250, 1000, 18}, TCase{200, 1000, 10}, TCase{250, 1000, 3},
          TCase{250, 1000, -6}, TCase{250, 0, 6}, TCase{0, 1000, 6}, TCase{1, 1000, 6}}) {
        double amplitude = 9, phase = 9, tabledAmplitude = 8, tabledPhase = 8;
        SineComponent(x.data(), c.Count, amplitude, phase, c.Rate, c.Frequency);
        TSineTable table;
        table.Build(c.Count, c.Rate, c.Frequency);
        EXPECT_TRUE(table.Fits(c.Count, c.Rate, c.Frequency));
        SineComponent(x.data(), table, tabledAmplitude, tabledPhase);
        EXPECT_EQ(tabledAmplitude, amplitude) << c.Count << " " << c.Frequency;
        EXPECT_EQ(tabledPhase, phase) << c.Count << " " << c.Frequency;
    }
    TSineTable table;
    table.Build(250, 1000, 6);
    EXPECT_FALSE(table.Fits(250, 1000, 12));
    EXPECT_FALSE(table.Fits(249, 1000, 6));
}

TEST(CurveSine, DftComponentTakesThePhaseOverAllSamples)
{
    struct TCase
    {
        int N;
        double Cycles, WantAmplitude, WantPhase;
    };
    const std::vector<TCase> cases{
        {200, 2, 2, 0.5},
        {250, 2.5, 2, 0.5},
        {230, 2.3, 2.0918762198811724, 0.5461418871909995},
    };
    for (const TCase &c : cases) {
        const std::vector<float> x = Cosine(c.N, 1000, 10, 2, 0.5);
        double phase = -1;
        EXPECT_NEAR(SineAmplitudeAndPhase(x.data(), c.N, phase, c.Cycles), c.WantAmplitude, 1e-6) << c.Cycles;
        EXPECT_NEAR(phase, c.WantPhase, 1e-6) << c.Cycles;
    }
    double phase = -1;
    EXPECT_EQ(SineAmplitudeAndPhase(nullptr, 0, phase, 2), 0);
    EXPECT_EQ(phase, 0);
}

TEST(CurveSine, SineFitRebuildsTheSineWithoutTheRest)
{
    // Over whole cycles an offset and another whole-cycle frequency are not part of the fit.
    std::vector<float> x = Cosine(400, 1000, 10, 2, 1.2, 0.75);
    const std::vector<float> other = Cosine(400, 1000, 30, 0.5, 0.3);
    for (size_t j = 0; j < x.size(); ++j)
        x[j] += other[j];
    SineFit(x.data(), 400, 1000, 10);
    const std::vector<float> want = Cosine(400, 1000, 10, 2, 1.2);
    for (size_t j = 0; j < x.size(); ++j)
        ASSERT_NEAR(x[j], want[j], 1e-5) << j;

    std::vector<float> kept = Cosine(50, 1000, 10, 2, 1.2);
    const std::vector<float> original = kept;
    SineFit(kept.data(), 50, 0, 10);
    SineFit(kept.data(), 50, -1, 10);
    EXPECT_EQ(kept, original);
}

} // namespace
