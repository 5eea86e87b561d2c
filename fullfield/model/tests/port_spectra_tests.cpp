/*
 * Feeds steps with synthetic cosine sweeps of known amplitude and phase and checks the spectra,
 * the values read from them and the acuity fit on top. A sweep is averaged and filtered,
 * ComputeSpectra turns the average into a spectrum, a step's values pick harmonics from it, and
 * TAcuity fits a line through the amplitudes of six steps. A changed sweep therefore needs
 * ComputeSpectra again before its values or the fit mean anything.
 */
#include "fullfield/model/testkit/model_fixture.h"

#include "fullfield/model/acuity/acuity.h"
#include "fullfield/model/spectra/spectrum_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {
constexpr double kPi = std::numbers::pi;

// Steps of group 1 on an external stimulus, each recording channel 1 over a sweep of 1 s in
// 1024 samples: a cosine at the stimulus rate and one fifth of it at twice the rate, phase -1.
class PortSpectraTest : public ModelFixture
{
protected:
    TTestSet &GroupStep(float Rate, double Amplitude, double Phi)
    {
        TTestSet &step = NewStep(kExternal);
        step.SetPlotTime(1);
        step.SetSampleCount(1024);
        step.SetStimRate(Rate);
        EXPECT_TRUE(Record().AssignStepToGroup(step.StepNo, 1));
        Record().CurrentGroup = 1;
        SetCosine(step, Amplitude, Phi);
        return step;
    }

    // Uses the rate the step reports, not the one asked for, so the cosine stays on the stimulus
    // frequency even if the step rounds it.
    static void SetCosine(TTestSet &Step, double Amplitude, double Phi)
    {
        std::vector<float> sweep(size_t(Step.SampleCount()));
        for (size_t i = 0; i < sweep.size(); ++i) {
            const double t = double(i) * Step.GetSampleInterval();
            sweep[i] = float(Amplitude * std::cos(2 * kPi * Step.StimRate() * t + Phi) +
                             0.2 * Amplitude * std::cos(4 * kPi * Step.StimRate() * t - 1.0));
        }
        // Clearing first makes the new sweep the whole average, so a second call does not mix it
        // with the previous curve.
        Step.ClearChannelAverage(1, 0, false);
        Step.AddSweep(1, sweep.data());
        Step.ApplyAutoFilters(1);
    }

    // V counts from 1 while Value is indexed from 0. The list of values only grows here, and
    // ValuesOutOfDate marks results of the earlier operation as stale.
    static void SetValue(TTestSet &Step, int V, uint8_t Op)
    {
        if (Step.NumValues() < V) Step.SetNumValues(V);
        Step.Value[size_t(V - 1)].Active = true;
        Step.Value[size_t(V - 1)].VOp = Op;
        Step.ValuesOutOfDate = true;
    }
};

TEST_F(PortSpectraTest, SteadyStateCurvesGetASpectrumReusedAcrossComputations)
{
    TTestSet &step = GroupStep(10, 5, 0.25);
    Record().ComputeSpectra();
    TSpecAnalyze *spectrum = step.Spectrum(1);
    ASSERT_NE(spectrum, nullptr);
    EXPECT_TRUE(step.SpectrumValid);
    EXPECT_TRUE(spectrum->Valid);
    EXPECT_FLOAT_EQ(step.FFTFreqHigh, 40); // 100 Hz limited to 4 x the rate
    EXPECT_EQ(spectrum->H1Line, 9);        // 8 periods of 0.1 s
    EXPECT_NEAR(spectrum->H1Magnitude, 5, 0.05);
    EXPECT_NEAR(spectrum->H2Magnitude, 1, 0.05);
    const int curve = Record().FindCurveNo(&step, 1);
    TSpecAnalyze *found = nullptr;
    EXPECT_TRUE(Record().GetCurveSpectrum(curve, found));
    EXPECT_EQ(found, spectrum);
    EXPECT_FALSE(Record().GetCurveSpectrum(99, found));
    EXPECT_EQ(found, nullptr);

    // The same object is filled again rather than replaced, so the pointer taken earlier now shows
    // the new amplitude of 2.
    SetCosine(step, 2, 0);
    Record().ComputeSpectra();
    EXPECT_EQ(step.Spectrum(1), spectrum);
    EXPECT_NEAR(spectrum->H1Magnitude, 2, 0.02);
}

TEST_F(PortSpectraTest, FreqHighIsLimitedToThreeAndAHalfToFourTimesTheRate)
{
    struct TCase
    {
        float Before, After;
    };
    // At 10 Hz the range is 35 to 40: 100 is cut, 20 is raised and 37 stays.
    const TCase cases[] = {{100, 40}, {20, 35}, {37, 37}};
    for (const TCase &c : cases) {
        TTestSet &step = GroupStep(10, 1, 0);
        step.FFTFreqHigh = c.Before;
        Record().ComputeSpectra();
        EXPECT_FLOAT_EQ(step.FFTFreqHigh, c.After) << c.Before;
        ASSERT_NE(step.Spectrum(1), nullptr);
        EXPECT_EQ(step.Spectrum(1)->LastLine, int(c.After / 1.25f)) << c.Before;
    }
}

TEST_F(PortSpectraTest, TwoPeriodsOrNoAveragesFreeTheSpectrum)
{
    TTestSet &step = GroupStep(10, 1, 0);
    Record().ComputeSpectra();
    ASSERT_NE(step.Spectrum(1), nullptr);
    step.SetStimRate(2); // exactly two periods in the sweep: not steady-state
    // Lies above the limit of 4 x 2 = 8 Hz, so finding 100 afterwards shows that the step was
    // skipped and not limited.
    step.FFTFreqHigh = 100;
    Record().ComputeSpectra();
    EXPECT_EQ(step.Spectrum(1), nullptr);
    EXPECT_FLOAT_EQ(step.FFTFreqHigh, 100);

    step.SetStimRate(10);
    Record().ComputeSpectra();
    ASSERT_NE(step.Spectrum(1), nullptr);
    step.ClearChannelAverage(1, 0, true);
    Record().ComputeSpectra();
    EXPECT_EQ(step.Spectrum(1), nullptr);
}

TEST_F(PortSpectraTest, SpectralValuesReadTheHarmonics)
{
    TTestSet &step = GroupStep(10, 5, 0.5);
    Record().ComputeSpectra();
    Record().Acuity = std::make_unique<TAcuity>(); // phases in degrees
    struct TCase
    {
        uint8_t Op;
        float Expected, Tolerance;
    };
    // Amplitude 5 has a second harmonic of 1, hence the ratio 0.2. Phases read with reversed sign
    // within 0 to 360 degrees: 0.5 rad is 28.6 and reads 331.4, while -1 rad reads 57.3.
    const TCase cases[] = {
        {5, 10, 1e-3}, // frequency of the first harmonic
        {6, 5, 0.05},
        {7, 1, 0.02},
        {8, 0.2f, 0.005f}, // amplitudes and the ratio
        {9, 0, 0.02},
        {10, 0, 0.005f},                          // no third harmonic
        {11, float(360 - 0.5 * 180 / kPi), 0.5f}, // -phi in degrees
        {12, float(180 / kPi), 0.5f},
    };
    for (const TCase &c : cases) {
        SetValue(step, 1, c.Op);
        EXPECT_NEAR(step.GetValue(1, 1), c.Expected, c.Tolerance) << int(c.Op);
    }
    EXPECT_EQ(step.Value[0].Unit, QStringLiteral("°"));
    step.SetSpectrum(1, nullptr);
    SetValue(step, 1, 6);
    EXPECT_EQ(step.GetValue(1, 1), 0);
}
} // namespace

namespace {
// An acuity program of six steady-state steps at 0.5 .. 24 cpd: the response at 10 Hz falls
// on 20 - 0.5 SF from 1 cpd on, with a disturbance of 0.3 on the line beside it (11.25 Hz)
// and a small pseudo-random noise.
TEST_F(PortSpectraTest, AcuityProgramEndToEnd)
{
    struct TCheck
    {
        int PatternSecs;
        double Amplitude;
    };
    // Two checks make a cycle, so the spatial frequency is 1800 / PatternSecs: 225 gives 8 cpd and
    // 20 - 0.5 x 8 = 16. The 3600 entry, 0.5 cpd, lies far off the line, and the steps are
    // deliberately not in order of frequency.
    const TCheck checks[] = {{225, 16}, {3600, 3}, {900, 19}, {75, 8}, {1800, 19.5}, {450, 18}};
    uint32_t seed = 12345;
    const auto noise = [&seed] {
        // Unsigned arithmetic wraps, so the fixed seed gives the same noise on each run; the top
        // 24 bits scale to -0.05 up to just below 0.05.
        seed = seed * 1664525u + 1013904223u;
        return (double(seed >> 8) / double(1u << 24) - 0.5) * 0.1;
    };
    TPortData &record = Record();
    for (int n = 1; n <= 6; ++n) {
        TTestSet &step = n == 1 ? *record.GetStep(1) : NewStep(kExternal);
        if (n == 1) step.SetStimDevice(kExternal);
        step.SetPlotTime(1);
        step.SetSampleCount(1024);
        step.SetStimRate(10);
        step.PatternSecs = checks[n - 1].PatternSecs;
        step.CBMod = 1;
        ASSERT_TRUE(record.AssignStepToGroup(n, 1));
        std::vector<float> sweep(1024);
        for (size_t i = 0; i < sweep.size(); ++i) {
            const double t = double(i) * step.GetSampleInterval();
            sweep[i] = float(checks[n - 1].Amplitude * std::cos(2 * kPi * 10 * t + 0.3) +
                             0.3 * std::cos(2 * kPi * 11.25 * t) + noise());
        }
        step.ClearChannelAverage(1, 0, false);
        step.AddSweep(1, sweep.data());
        step.ApplyAutoFilters(1);
        SetValue(step, 1, 6);
        SetValue(step, 2, 11);
    }
    record.CurrentGroup = 1;
    record.Acuity = std::make_unique<TAcuity>();
    record.Acuity->SetRecord(&record);

    // Spectra come first because values 1 and 2 of each step are read from them; the fit runs
    // last.
    record.ComputeSpectra();
    for (int n = 1; n <= 6; ++n)
        record.GetStep(n)->RecalcValues();
    record.Acuity->Calculate();
    const TAcuity &acuity = *record.Acuity;
    EXPECT_EQ(acuity.FitStart, 2);
    EXPECT_EQ(acuity.FitCount, 5);
    EXPECT_NEAR(acuity.Limit, 40, 1.0);
    EXPECT_NEAR(acuity.Intercept, 20, 0.3);
    EXPECT_NEAR(acuity.LogMAR, std::log10(30.0 / 40), 0.02);
    EXPECT_NEAR(acuity.Noise[1], 0.15, 0.05); // half the disturbance, beside the response
    EXPECT_NEAR(acuity.Phase[1], -0.3 * 180 / kPi, 1.0);
}
} // namespace
