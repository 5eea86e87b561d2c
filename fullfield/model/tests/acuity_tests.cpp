#include "fullfield/model/testkit/acuity_steps.h"
#include "fullfield/model/testkit/model_fixture.h"

#include "fullfield/model/acuity/acuity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {
// One step per element: a check size giving SF cycles per degree (1800 / PatternSecs with a
// modulated pattern), value 1 the first-harmonic amplitude, value 2 the phase, and a spectrum
// whose response line 3 has the noise as both neighbours.
using TElement = TAcuityElement;

class AcuityTest : public ModelFixture
{
protected:
    void Build(const std::vector<TElement> &Elements, bool Freiburg)
    {
        TPortData &record = Record();
        while (record.GetStepCount() < int(Elements.size()))
            record.AddStep(QString());
        for (size_t i = 0; i < Elements.size(); ++i) {
            const TElement &e = Elements[i];
            FillAcuityStep(*record.GetStep(int(i + 1)), e, Freiburg ? 3 : 1);
        }
        record.Acuity = std::make_unique<TAcuity>();
        Acuity().SetRecord(&record);
    }
    TAcuity &Acuity() { return *Record().Acuity; }
};

// Freiburg: amplitudes on 12 - 6 log10(SF) from 1 cpd on, a lower amplitude at 0.5 cpd where
// the rise stops, 24 cpd not significant (3.72 / 2 < 2.82) but the one element beyond.
const std::vector<TElement> kFreiburg = {
    {3600, 5, 1, 10},                             // 0.5 cpd
    {1800, 12, 1, 190},                           // 1 cpd; 190 degrees is -170
    {900, float(12 - 6 * std::log10(2.0)), 1, 0}, // 2 cpd
    {450, float(12 - 6 * std::log10(4.0)), 1, 0}, // 4 cpd
    {225, float(12 - 6 * std::log10(8.0)), 1, 0}, // 8 cpd, the last significant
    {75, float(12 - 6 * std::log10(24.0)), 2, 0}, // 24 cpd
};

TEST_F(AcuityTest, FreiburgFitRunsFromTheMaximumToOneBeyondTheLastSignificant)
{
    Build(kFreiburg, true);
    Acuity().Calculate();
    EXPECT_TRUE(Acuity().IsFreiburgMode());
    EXPECT_EQ(Acuity().FitStart, 2);
    EXPECT_EQ(Acuity().FitCount, 5);
    EXPECT_NEAR(Acuity().Intercept, 12, 1e-3);
    EXPECT_NEAR(Acuity().Limit, 100, 0.05); // 10^(12 / 6)
    EXPECT_NEAR(Acuity().LogMAR, std::log10(17.6 / 100), 1e-4);
    EXPECT_FLOAT_EQ(Acuity().MaxSF, 24);
    EXPECT_FLOAT_EQ(Acuity().Phase[1], -170);
    EXPECT_FLOAT_EQ(Acuity().Noise[5], 2);
    EXPECT_NEAR(Acuity().LogSF[2], std::log10(2.0), 1e-6);
    EXPECT_NEAR(Acuity().GetLogMaxSpatialFrequency(), std::log10(24.0), 1e-6);
    EXPECT_FLOAT_EQ(Acuity().ManualLimit, Acuity().Limit);
}

TEST_F(AcuityTest, ShuffledStepsGiveTheSameFit)
{
    std::vector<TElement> shuffled = {kFreiburg[4], kFreiburg[0], kFreiburg[5],
                                      kFreiburg[2], kFreiburg[1], kFreiburg[3]};
    Build(shuffled, true);
    Acuity().Calculate();
    EXPECT_EQ(Acuity().FitStart, 2);
    EXPECT_EQ(Acuity().FitCount, 5);
    EXPECT_NEAR(Acuity().Limit, 100, 0.05);
    const float sorted[] = {0.5f, 1, 2, 4, 8, 24};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(Acuity().SF[size_t(i)], sorted[i]) << i;
}

TEST_F(AcuityTest, LinearFitCountsUpToTheFirstElementBelowTheRatio)
{
    // 20 - 0.5 SF from 1 cpd on; 24 cpd has SNR 8 / 5 < 2 and ends the count, still counted.
    Build({{3600, 3, 1, 0}, {1800, 19.5f, 1, 0}, {900, 19, 1, 0}, {450, 18, 1, 0}, {225, 16, 1, 0}, {75, 8, 5, 0}},
          false);
    Acuity().Calculate();
    EXPECT_FALSE(Acuity().IsFreiburgMode());
    EXPECT_EQ(Acuity().FitStart, 2);
    EXPECT_EQ(Acuity().FitCount, 5);
    EXPECT_NEAR(Acuity().Intercept, 20, 1e-3);
    EXPECT_NEAR(Acuity().Limit, 40, 1e-3);
    EXPECT_NEAR(Acuity().LogMAR, std::log10(30.0 / 40), 1e-5);
}

TEST_F(AcuityTest, NoSignificantElementKeepsTheLogMAR)
{
    std::vector<TElement> weak = kFreiburg;
    for (TElement &e : weak)
        e.Noise = e.Amplitude; // SNR 1 everywhere
    Build(weak, true);
    Acuity().LogMAR = 0.3f;
    Acuity().Calculate();
    EXPECT_EQ(Acuity().FitCount, 0);
    EXPECT_EQ(Acuity().Limit, 0);
    EXPECT_FLOAT_EQ(Acuity().LogMAR, 0.3f);
}

TEST_F(AcuityTest, ManualValuesStayWhileManualIsSet)
{
    Build(kFreiburg, true);
    Acuity().Manual = true;
    Acuity().ManualLimit = 7;
    Acuity().ManualIntercept = 8;
    Acuity().Calculate();
    EXPECT_NEAR(Acuity().Limit, 100, 0.05);
    EXPECT_FLOAT_EQ(Acuity().ManualLimit, 7);
    EXPECT_FLOAT_EQ(Acuity().ManualIntercept, 8);
}

TEST_F(AcuityTest, StepsWithoutSpectrumSortAtOneCyclePerDegree)
{
    Build(kFreiburg, true);
    Record().GetStep(6)->SetSpectrum(1, nullptr);
    Acuity().Calculate();
    // The 24-cpd step becomes 1 cpd of amplitude 0, after the real 1-cpd step.
    EXPECT_FLOAT_EQ(Acuity().SF[2], 1);
    EXPECT_FLOAT_EQ(Acuity().Amplitude[2], 0);
    EXPECT_FLOAT_EQ(Acuity().MaxSF, 8);
}

TEST_F(AcuityTest, ConversionsUseTheFactorsOfTheProgramIni)
{
    UseProgIni("[Okulat]\nFreiburg=0\nFactor=20\n");
    Build(kFreiburg, true); // the ini overrides the pattern's default
    EXPECT_FALSE(Acuity().IsFreiburgMode());
    EXPECT_FLOAT_EQ(Acuity().SpatialFrequencyToDecimalAcuity(30), 1.5f);
    EXPECT_NEAR(Acuity().SpatialFrequencyToLogMAR(20), 0, 1e-6);
    EXPECT_FLOAT_EQ(Acuity().SpatialFrequencyToLogMAR(1), -1000);
    EXPECT_DOUBLE_EQ(GeneralData().ProgIni->ReadFloat(QStringLiteral("Okulat"), QStringLiteral("Factor"), 0), 20);
    GeneralData().ProgIni->WriteBool(QStringLiteral("Okulat"), QStringLiteral("Freiburg"), true);
    EXPECT_NEAR(Acuity().SpatialFrequencyToDecimalAcuity(17.6f), 1, 1e-6); // default added
    EXPECT_DOUBLE_EQ(GeneralData().ProgIni->ReadFloat(QStringLiteral("Okulat"), QStringLiteral("Factor_FVEP"), 0),
                     17.6);
}

TEST_F(AcuityTest, DefaultFactorsWithoutProgramIni)
{
    Build(kFreiburg, false);
    EXPECT_NEAR(Acuity().SpatialFrequencyToLogMAR(30), 0, 1e-6);
    Record().GetStep(1)->SetStimCode(4);
    EXPECT_NEAR(Acuity().SpatialFrequencyToLogMAR(30), std::log10(17.6 / 30), 1e-6);
}
} // namespace
