/*
 * Tests the visual acuity result at two levels. The AcuityDiagram tests fill a TAcuity by hand and
 * check the numbers and texts that ComputeAcuityDiagram and StepAcuityFit derive from it, with no
 * window involved. The AcuityTab tests put steps into the record of the analysis window, let the
 * page do the estimation and read the charts, result lines and buttons back from its widgets. Both
 * compare result lines through Line(), and both cover the linear mode of flash steps and the
 * logarithmic Freiburg mode of pattern steps.
 */
#include "fullfield/model/acuity/acuity.h"
#include "fullfield/model/testkit/acuity_steps.h"
#include "fullfield/recording/core/acuity_diagram.h"
#include "fullfield/recording/tests/analysis_page_fixture.h"
#include "fullfield/recording/tests/step_fixture.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QScatterSeries>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <cmath>

namespace {
constexpr int kPattern = 3; // a pattern step: Freiburg mode by default
constexpr int kFlash = 1;

// Four steps at 2, 4, 8 and 16 cpd, already sorted as the estimation leaves them, with a fit
// over the last three and the manual values in force.
class AcuityDiagram : public StepFixture
{
protected:
    // Limit is in cpd and Intercept in volts, so the default is 10 uV. The steps are cleared and
    // TAcuity is made anew, so a test can call this repeatedly and start from the same state,
    // without a Manual flag left by earlier presses.
    void Build(int StimCode, float Limit, float Intercept = 10e-6f)
    {
        Record().ClearSteps();
        for (int k = 0; k < 4; ++k)
            NewStep(StimCode);
        Record().Acuity = std::make_unique<TAcuity>();
        TAcuity &a = Acuity();
        a.SetRecord(&Record());
        a.SF = {2, 4, 8, 16};
        // No estimation runs in this fixture, so the logarithms are filled in to match SF: 4 cpd
        // gives 0.602.
        for (size_t k = 0; k < 4; ++k)
            a.LogSF[k] = float(std::log10(a.SF[k]));
        a.Amplitude = {6e-6f, 8e-6f, 5e-6f, 2e-6f};
        a.Noise = {1e-6f, 1e-6f, 1e-6f, 1.5e-6f};
        a.Phase = {10, -20, 30, 170};
        a.MaxSF = 16;
        // FitStart counts from 1: start 2 and count 3 cover the steps at 4, 8 and 16 cpd.
        a.FitStart = 2;
        a.FitCount = 3;
        a.ManualLimit = Limit;
        a.ManualIntercept = Intercept;
    }
    TAcuity &Acuity() { return *Record().Acuity; }
};

QString Line(const char *Label, const char *Value)
{
    // The label with its colon is padded to 50 characters and a space follows, so the value starts
    // at index 51. A change of the column width in the result text has to be made here too.
    return (QString::fromLatin1(Label) + QLatin1Char(':')).leftJustified(50) + QLatin1Char(' ') +
           QString::fromLatin1(Value);
}

std::vector<std::pair<double, double>> Pairs(const std::vector<TChartPoint> &Points)
{
    // Pairs bring the comparison that EXPECT_EQ needs for whole series.
    std::vector<std::pair<double, double>> pairs;
    for (const TChartPoint &p : Points)
        pairs.emplace_back(p.X, p.Y);
    return pairs;
}
} // namespace

TEST_F(AcuityDiagram, ResultLinesAndTitleFollowTheLimit)
{
    // Linear mode: decimal acuity = SFo / 30.
    struct Case
    {
        float Limit;
        const char *SFo, *Decimal, *LogMARLabel, *LogMAR, *Snellen, *Title;
    };
    // At 15 cpd the decimal acuity is 15 / 30 = 0.50 and logMAR is -log10(0.50) = 0.30. At 12.3456
    // cpd it is 0.4115, which the result line shows as 0.412 but the title as 0.41. The two lowest
    // limits give no logMAR, and their label is spelled with a small "acuity", hence the label
    // column.
    const Case cases[] = {
        {30, "30.00", "1.00", "Visual Acuity (logMAR)", "0.00", "6/6", "1.00"},
        {15, "15.00", "0.50", "Visual Acuity (logMAR)", "0.30", "6/12", "0.50"},
        {12.3456f, "12.346", "0.412", "Visual Acuity (logMAR)", "0.39", "6/15", "0.41"},
        {1, "1.00", "0.033", "Visual acuity (logMAR)", "n/a", ">6/60", "0.03"},
        {0, "0.00", "0.00", "Visual acuity (logMAR)", "n/a", ">6/60", "0.00"},
    };
    // One set of steps serves all cases, as only ManualLimit differs between them.
    Build(kFlash, 0);
    for (const Case &c : cases) {
        Acuity().ManualLimit = c.Limit;
        const TAcuityDiagram d = ComputeAcuityDiagram(Acuity());
        const QStringList expected = {QStringLiteral("Results:"),
                                      QString(),
                                      Line("Upper spatial frequency limit (SFo)", c.SFo),
                                      Line("Visual Acuity (decimal)", c.Decimal),
                                      Line(c.LogMARLabel, c.LogMAR),
                                      Line("Snellen (6m)", c.Snellen)};
        EXPECT_EQ(d.ResultLines, expected) << c.Limit;
        EXPECT_EQ(d.Title, QStringLiteral("Visual Acuity (decimal): ") + QString::fromLatin1(c.Title)) << c.Limit;
    }
}

TEST_F(AcuityDiagram, LinearChartsRunOverSpatialFrequency)
{
    Build(kFlash, 20);
    const TAcuityDiagram d = ComputeAcuityDiagram(Acuity());
    EXPECT_FALSE(d.Freiburg);
    EXPECT_EQ(d.BottomTitle, QStringLiteral("Spatial Frequency  [cpd]"));
    EXPECT_DOUBLE_EQ(d.XMin, 0);
    // A tenth more than the highest step: 1.1 * 16 cpd.
    EXPECT_NEAR(d.XMax, 17.6, 1e-9);
    EXPECT_DOUBLE_EQ(d.XStep, 5);
    const auto amplitude = Pairs(d.Amplitude);
    // Each row holds cpd, amplitude and noise. TAcuity keeps volts while the charts show
    // microvolts, so 6e-6 becomes 6.
    const double expected[4][3] = {{2, 6, 1}, {4, 8, 1}, {8, 5, 1}, {16, 2, 1.5}};
    ASSERT_EQ(amplitude.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_DOUBLE_EQ(amplitude[k].first, expected[k][0]);
        EXPECT_NEAR(amplitude[k].second, expected[k][1], 1e-5);
        EXPECT_NEAR(d.Noise[k].Y, expected[k][2], 1e-5);
        EXPECT_DOUBLE_EQ(d.Phase[k].X, expected[k][0]);
    }
    EXPECT_DOUBLE_EQ(d.Phase[3].Y, 170);
    // The line from the origin amplitude to SFo on the axis, the range under the fitted steps.
    ASSERT_EQ(d.Regression.size(), 2u);
    EXPECT_NEAR(d.Regression[0].Y, 10, 1e-5);
    EXPECT_DOUBLE_EQ(d.Regression[0].X, 0);
    // The line ends at the limit of 20 cpd even though the axis stops at 17.6.
    EXPECT_EQ(Pairs(d.Regression)[1], std::make_pair(20.0, 0.0));
    // The range lies on the axis, at height 0, from the first to the last fitted step.
    EXPECT_EQ(Pairs(d.Range), (std::vector<std::pair<double, double>>{{4, 0}, {16, 0}}));
}

TEST_F(AcuityDiagram, FreiburgChartsRunOverTheLogarithm)
{
    Build(kPattern, 20);
    const TAcuityDiagram d = ComputeAcuityDiagram(Acuity());
    EXPECT_TRUE(d.Freiburg);
    EXPECT_EQ(d.BottomTitle, QStringLiteral("Spatial Frequency  [log(cpd)]"));
    // The tenth of headroom is taken of the logarithm here, not of the frequency: 1.1 * 1.204 =
    // 1.325. The line ends at log10(20) = 1.301.
    EXPECT_NEAR(d.XMax, 1.1 * std::log10(16.0), 1e-6);
    EXPECT_DOUBLE_EQ(d.XStep, 0.25);
    EXPECT_NEAR(d.Amplitude[1].X, std::log10(4.0), 1e-6);
    ASSERT_EQ(d.Regression.size(), 2u);
    EXPECT_NEAR(d.Regression[1].X, std::log10(20.0), 1e-6);
    EXPECT_NEAR(d.Range[1].X, std::log10(16.0), 1e-6);
    // SFo 20 with the Freiburg factor 17.6.
    EXPECT_NEAR(d.DecimalAcuity, 20 / 17.6, 1e-6);
}

TEST_F(AcuityDiagram, NoLimitDrawsNoLineAndNoFitNoRange)
{
    // A limit of 0 and a fit without steps leave nothing to draw a line or range from, but the
    // four measured points stay.
    Build(kFlash, 0);
    Acuity().FitCount = 0;
    const TAcuityDiagram d = ComputeAcuityDiagram(Acuity());
    EXPECT_TRUE(d.Regression.empty());
    EXPECT_TRUE(d.Range.empty());
    EXPECT_EQ(d.Amplitude.size(), 4u);
}

TEST_F(AcuityDiagram, ManualStepsMoveTheFitAndStopAtZero)
{
    struct Case
    {
        int StimCode, Tag;
        float Step;
        int Presses;
        float Limit, Intercept; // after the presses, from SFo 2 and 10 uV
    };
    // In Freiburg mode the twentieth is taken of the logarithm of the top step: 1.204 / 20 =
    // 0.060.
    const float logStep = float(std::log10(16.0) / 20);
    // Five coarse presses of 0.8 cpd would take the limit from 2 to -2, so 0 is expected. The fine
    // step is 0.05 cpd here, as in the window test with its 24-cpd top step, so it does not grow
    // with the top frequency. For the origin, the coarse step is 0.4 uV and the fine one 0.02 uV;
    // 30 coarse presses would remove 12 of the 10 uV.
    const Case cases[] = {
        {kFlash, kAcuityXMinus, kAcuityCoarseStep, 1, 2 - 0.8f, 10e-6f}, // a twentieth of 16 cpd
        {kFlash, kAcuityXMinus, kAcuityCoarseStep, 5, 0, 10e-6f},        // stops at 0
        {kFlash, kAcuityXPlus, kAcuityFineStep, 2, 2.1f, 10e-6f},
        {kPattern, kAcuityXPlus, kAcuityCoarseStep, 1, 2 + logStep, 10e-6f},
        // The origin moves by a twentieth of the amplitude of the first fitted step (8 uV).
        {kFlash, kAcuityYPlus, kAcuityCoarseStep, 1, 2, 10.4e-6f},
        {kFlash, kAcuityYMinus, kAcuityFineStep, 1, 2, 10e-6f - 0.02e-6f},
        {kFlash, kAcuityYMinus, kAcuityCoarseStep, 30, 2, 0},
    };
    for (const Case &c : cases) {
        // Built anew for each case, so the presses count from 2 cpd and 10 uV.
        Build(c.StimCode, 2);
        for (int k = 0; k < c.Presses; ++k)
            StepAcuityFit(Acuity(), c.Tag, c.Step);
        // The tolerances follow the units: 1e-5 cpd here, and 1e-11 V below, far less than the
        // smallest origin step of 2e-8 V.
        EXPECT_NEAR(Acuity().ManualLimit, c.Limit, 1e-5) << c.Tag << " " << c.Presses;
        EXPECT_NEAR(Acuity().ManualIntercept, c.Intercept, 1e-11) << c.Tag << " " << c.Presses;
        EXPECT_TRUE(Acuity().Manual);
    }
}

namespace {
// One step per element: the check size that gives the spatial frequency (1800 / PatternSecs
// cpd with a modulated pattern), value 1 the amplitude, value 2 the phase, and a spectrum whose
// response line has the noise on both sides.
using TElement = TAcuityElement;

// 20 uV - 0.5 uV per cpd from 1 cpd on; the 24-cpd step ends the linear fit (SNR 1.6): the
// line reaches 0 at 40 cpd.
const std::vector<TElement> kLinear = {{3600, 3e-6f, 1e-6f, 5},  {1800, 19.5e-6f, 1e-6f, 10}, {900, 19e-6f, 1e-6f, 20},
                                       {450, 18e-6f, 1e-6f, 30}, {225, 16e-6f, 1e-6f, 40},    {75, 8e-6f, 5e-6f, 50}};

// Works on the record of the analysis window, so a test passes through estimation, charts and text
// together.
class AcuityTab : public AnalysisWindowFixture
{
protected:
    void SetUp() override { AnalysisWindowFixture::SetUp(); }
    TAcuity &Acuity() { return *Rec().Acuity; }

    // Only the steps and the link to the record are set; amplitudes, fit and limit stay empty
    // until the page runs the estimation. A test therefore calls UpdateDiagramTabs or ShowAcuity
    // before it reads a result. The record is not cleared, so a second call would add to the first
    // steps.
    void Build(const std::vector<TElement> &Elements, int StimCode)
    {
        for (const TElement &e : Elements) {
            FillAcuityStep(*Rec().AddStep(QString()), e, StimCode);
        }
        Rec().Acuity = std::make_unique<TAcuity>();
        Acuity().SetRecord(&Rec());
    }

    QString ResultLine(int Index) const
    {
        // Index 0 is the heading and 1 the blank line, so the values start at 2. value() gives an
        // empty string beyond the end, so a missing line fails the comparison instead of stopping
        // the run.
        return Child<QPlainTextEdit>(Port(), "mmVAResult")->toPlainText().split(QLatin1Char('\n')).value(Index);
    }
    QValueAxis *Axis(QChartView *View, Qt::Orientation Orientation) const
    {
        // The cast is unchecked and first() needs an axis to be there. Freiburg mode fits in as
        // well, because its logarithms are plotted as plain values on a linear axis.
        return static_cast<QValueAxis *>(View->chart()->axes(Orientation).first());
    }
};
} // namespace

TEST_F(AcuityTab, RefreshShowsTheFitAndItsResult)
{
    Build(kLinear, kFlash);
    Port().UpdateDiagramTabs();
    EXPECT_TRUE(Child<QTabWidget>(Port(), "pcTabs")
                    ->isTabVisible(Child<QTabWidget>(Port(), "pcTabs")->indexOf(Child<QWidget>(Port(), "tsAcuity"))));
    EXPECT_EQ(Port().AcuityChart(), Child<QChartView>(Port(), "ctVAAmpl"));
    // The steps from 1 to 24 cpd lie on the line, for example 20 - 0.5 * 8 = 16 uV at 8 cpd. The
    // first one, 3 uV at 0.5 cpd, does not, and would shift the limit if the fit took it in.
    EXPECT_NEAR(Acuity().ManualLimit, 40, 1e-3);

    // 40 / 30 = 1.33, and its negative logarithm gives the -0.12 below. The Snellen text is not
    // the plain quotient: 6 / 1.33 is 4.5, yet 6/4.8 is expected.
    EXPECT_EQ(Child<QChartView>(Port(), "ctVAAmpl")->chart()->title(), QStringLiteral("Visual Acuity (decimal): 1.33"));
    EXPECT_EQ(ResultLine(2), Line("Upper spatial frequency limit (SFo)", "40.00"));
    EXPECT_EQ(ResultLine(4), Line("Visual Acuity (logMAR)", "-0.12"));
    EXPECT_EQ(ResultLine(5), Line("Snellen (6m)", "6/4.8"));
    EXPECT_EQ(Port().AcuityResultText(), Child<QPlainTextEdit>(Port(), "mmVAResult")->toPlainText());

    EXPECT_EQ(Axis(Child<QChartView>(Port(), "ctVAPhase"), Qt::Horizontal)->titleText(),
              QStringLiteral("Spatial Frequency  [cpd]"));
    EXPECT_EQ(Axis(Child<QChartView>(Port(), "ctVAPhase"), Qt::Vertical)->titleText(), QStringLiteral("Phase (deg)"));
    EXPECT_EQ(Axis(Child<QChartView>(Port(), "ctVAAmpl"), Qt::Vertical)->titleText(), QStringLiteral("Amplitude (uV)"));
    // The axis follows the highest step, 24 cpd, and not the limit of 40.
    EXPECT_NEAR(Axis(Child<QChartView>(Port(), "ctVAAmpl"), Qt::Horizontal)->max(), 1.1 * 24, 1e-4);
    EXPECT_DOUBLE_EQ(Axis(Child<QChartView>(Port(), "ctVAAmpl"), Qt::Horizontal)->tickInterval(), 5);
    ASSERT_EQ(Port().DiagramState().FVAPhase->count(), 6);
    EXPECT_DOUBLE_EQ(Port().DiagramState().FVAPhase->at(5).x(), 24);
    EXPECT_DOUBLE_EQ(Port().DiagramState().FVAPhase->at(5).y(), 50);
    ASSERT_EQ(Port().DiagramState().FVARegression->count(), 2);
    EXPECT_NEAR(Port().DiagramState().FVARegression->at(0).y(), 20, 1e-3);
    EXPECT_NEAR(Port().DiagramState().FVARegression->at(1).x(), 40, 1e-3);
    ASSERT_EQ(Port().DiagramState().FVARange->count(), 2);
    // The fit spans 1 to 24 cpd: the step at 0.5 cpd is left out, the noisy last one still belongs
    // to it.
    EXPECT_DOUBLE_EQ(Port().DiagramState().FVARange->at(0).x(), 1);
    EXPECT_DOUBLE_EQ(Port().DiagramState().FVARange->at(1).x(), 24);

    // The marks follow "Show Values".
    const auto marks = [this] {
        // In the order amplitude, noise, phase, and read anew at each call because the clicks in
        // between change it. Button 1 labels amplitude and phase, button 2 the noise alone.
        return std::vector<bool>{Port().DiagramState().FVAAmplitude->pointLabelsVisible(),
                                 Port().DiagramState().FVANoise->pointLabelsVisible(),
                                 Port().DiagramState().FVAPhase->pointLabelsVisible()};
    };
    EXPECT_EQ(marks(), (std::vector<bool>{false, false, false}));
    Child<QButtonGroup>(Port(), "rgShowVAValsButtons")->button(1)->click();
    EXPECT_EQ(marks(), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(Port().DiagramState().FVAPhase->pointLabelsFormat(), QStringLiteral("@yPoint°"));
    Child<QButtonGroup>(Port(), "rgShowVAValsButtons")->button(2)->click();
    EXPECT_EQ(marks(), (std::vector<bool>{false, true, false}));
}

TEST_F(AcuityTab, ManualButtonsMoveTheLimitDownToZeroAndAutoRestoresIt)
{
    Build(kLinear, kFlash);
    Port().UpdateDiagramTabs();
    // The page is brought to the front first, so that its buttons can take the mouse clicks.
    Child<QTabWidget>(Port(), "pcTabs")->setCurrentWidget(Child<QWidget>(Port(), "tsAcuity"));
    // A left press moves SFo by a twentieth of 24 cpd: 34 presses pass 0, and it stays there.
    for (int k = 0; k < 40; ++k)
        QTest::mouseClick(Child<QToolButton>(Port(), "sbXMinus"), Qt::LeftButton);
    EXPECT_TRUE(Acuity().Manual);
    // Without the stop, 40 presses of 1.2 cpd would leave 40 - 48 = -8.
    EXPECT_FLOAT_EQ(Acuity().ManualLimit, 0);
    EXPECT_EQ(Port().DiagramState().FVARegression->count(), 0);
    EXPECT_EQ(ResultLine(4), Line("Visual acuity (logMAR)", "n/a"));
    // Any other button takes the fine step.
    QTest::mouseClick(Child<QToolButton>(Port(), "sbXPlus"), Qt::RightButton);
    // Counted from the stop at 0, so the surplus presses are not remembered: one fine step gives
    // 0.05 at once.
    EXPECT_NEAR(Acuity().ManualLimit, 0.05, 1e-6);
    EXPECT_EQ(ResultLine(2), Line("Upper spatial frequency limit (SFo)", "0.05"));

    QTest::mouseClick(Child<QToolButton>(Port(), "sbAuto"), Qt::LeftButton);
    // Auto drops the manual values and fits the steps again, which brings back the 40 cpd of the
    // first refresh.
    EXPECT_FALSE(Acuity().Manual);
    EXPECT_NEAR(Acuity().ManualLimit, 40, 1e-3);
    EXPECT_EQ(ResultLine(2), Line("Upper spatial frequency limit (SFo)", "40.00"));
}

TEST_F(AcuityTab, FreiburgModeDrawsOverTheLogarithm)
{
    // 12 uV - 6 uV per decade: the limit at 100 cpd, the line ending at log 100 = 2.
    std::vector<TElement> freiburg;
    for (int secs : {1800, 900, 450, 225, 75}) {
        const float sf = 1800.0f / float(secs);
        // The check sizes give 1, 2, 4, 8 and 24 cpd, so the amplitude falls from 12 uV to 12 - 6
        // * 1.38 = 3.7 uV. That is still well above the noise of 1 uV.
        freiburg.push_back({secs, float(12 - 6 * std::log10(sf)) * 1e-6f, 1e-6f, 0});
    }
    Build(freiburg, kPattern);
    // Build leaves no fit behind, so the limit checked below comes from the estimation that this
    // call runs.
    Port().ShowAcuity();
    EXPECT_EQ(Axis(Child<QChartView>(Port(), "ctVAAmpl"), Qt::Horizontal)->titleText(),
              QStringLiteral("Spatial Frequency  [log(cpd)]"));
    EXPECT_DOUBLE_EQ(Axis(Child<QChartView>(Port(), "ctVAPhase"), Qt::Horizontal)->tickInterval(), 0.25);
    // 1.1 * 1.380 = 1.518, again a tenth above the highest step, so the line's end at 2 lies
    // beyond the axis.
    EXPECT_NEAR(Axis(Child<QChartView>(Port(), "ctVAPhase"), Qt::Horizontal)->max(), 1.1 * std::log10(24.0), 1e-5);
    ASSERT_EQ(Port().DiagramState().FVARegression->count(), 2);
    EXPECT_NEAR(Port().DiagramState().FVARegression->at(1).x(), 2, 1e-3);
    // The second step has 900 seconds, thus 2 cpd, and is drawn at 0.301.
    EXPECT_NEAR(Port().DiagramState().FVAPhase->at(1).x(), std::log10(2.0), 1e-6);
}
