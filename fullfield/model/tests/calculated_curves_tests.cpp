/*
 * Computes a group's calculated curve from recorded curves and checks the samples, the properties
 * taken over from the source and the messages shown. The fixture records two known sweeps; Compute
 * then writes a name, formula and curve mask into the group's first plot entry, runs the
 * calculation and returns the resulting step. An empty formula gives the mean of the selected
 * curves, a DSP formula a filtered copy, and other text goes to the evaluator. A recording
 * responder captures message boxes, so a test can demand one exact text or none.
 */
#include "fullfield/model/testkit/model_fixture.h"

#include "fullfield/model/calc/calc_express.h"
#include "fullfield/model/record/eval_grp.h"
#include "platform/ui/message_dialogs.h"

#include <QFile>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// The record's first step and a second one in group 1, each recording channel 1 over 512
// samples: the ramp i and the constant 10. The calculated curve on channel 1 makes curve 3.
class CalculatedCurvesTest : public ModelFixture
{
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        TPortData &record = Record();
        // The record only points to the fixture's evaluator. That stays valid because the base
        // TearDown destroys the record before the members of this class go.
        record.CalcExpress = &m_calc;
        record.AddStep(QString());
        ASSERT_TRUE(record.AssignStepToGroup(2, 1));
        record.CurrentGroup = 1;
        std::vector<float> ramp(512);
        for (size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = float(i);
        SetSweep(1, ramp);
        SetSweep(2, std::vector<float>(512, 10.0f));
        Step(2).SetStimRate(4);
    }

    TTestSet &Step(int N) { return *Record().GetStep(N); }
    TEvalGrp &Group() { return *Record().GetGroup(1); }

    // Makes Sweep the whole average of channel 1: without the clearing it would be averaged with
    // an earlier one. AddSweep gets a bare pointer, so Sweep must be as long as the step's sample
    // count.
    void SetSweep(int N, const std::vector<float> &Sweep)
    {
        Step(N).ClearChannelAverage(1, 0, false);
        Step(N).AddSweep(1, Sweep.data());
        Step(N).ApplyAutoFilters(1);
    }

    // The calculated step after computing the curve Formula over the curves in Mask.
    TTestSet &Compute(const QString &Formula, int Mask)
    {
        // Bit n - 1 of the mask selects curve n: 2 is curve 2 alone, 3 is curves 1 and 2, 7 is
        // curves 1 to 3.
        TCalcPlotData &plot = Group().CalcPlots[0];
        plot.Name = QStringLiteral("Calc");
        plot.Formula = Formula;
        plot.ChanMask = Mask;
        Record().UpdateCalculatedStep(1);
        Record().ComputeCalculatedCurves();
        int number = 0;
        TTestSet *calc = Record().FindCalculatedStep(1, number);
        EXPECT_EQ(number, 3);
        return *calc;
    }

    static float At(const TTestSet &Step, int I) { return Step.Curve(1)[I]; }

    TCalcExpress m_calc;
};

TEST_F(CalculatedCurvesTest, MeanOfTheSelectedCurvesWithoutTheLastOne)
{
    TRecordingResponder responder;
    // Mask 7 also selects curve 3, the result itself, which is left out: sample 100 is (100 + 10)
    // / 2 = 55.
    TTestSet &calc = Compute(QString(), 7);
    EXPECT_FLOAT_EQ(At(calc, 0), 5);
    EXPECT_FLOAT_EQ(At(calc, 100), 55);
    EXPECT_EQ(calc.GetAverageCount(1), 1);
    EXPECT_EQ(calc.StimRate(), Step(2).StimRate()) << "the rate of the last curve taken";
    EXPECT_TRUE(responder.Requests().isEmpty());

    // Computed again, the calculated curve itself (curve 3) still does not take part.
    Record().ComputeCalculatedCurves();
    EXPECT_FLOAT_EQ(At(calc, 100), 55);

    // The reference from the first Compute is read again after this one, so the calculated step
    // must remain the same object.
    Compute(QString(), 2);
    EXPECT_FLOAT_EQ(At(calc, 100), 10);
}

TEST_F(CalculatedCurvesTest, FormulaOverTheCurvesSampleBySample)
{
    TRecordingResponder responder;
    TTestSet &calc = Compute(QStringLiteral("c1-c2"), 3);
    EXPECT_FLOAT_EQ(At(calc, 0), -10);
    EXPECT_FLOAT_EQ(At(calc, 511), 501);
    EXPECT_FLOAT_EQ(calc.RawAverage(1)[511], 501);

    // 1/(c1-10) has no value at sample 11: that sample becomes 0.
    Compute(QStringLiteral("1/(c1-c2)"), 3);
    // Index 10 is the eleventh sample, where the ramp equals the constant 10. The evaluator's
    // infinity is stored as 0 without a message, and index 12 gives 1 / (12 - 10) = 0.5.
    EXPECT_EQ(At(calc, 10), 0);
    EXPECT_FLOAT_EQ(At(calc, 12), 0.5f);
    EXPECT_TRUE(responder.Requests().isEmpty());
}

struct TErrorCase
{
    const char *Formula;
    int Mask;
    bool WithEvaluator;
    const char *Message;
};

TEST_F(CalculatedCurvesTest, FormulaErrorsAreShownAndLeaveTheCurveAtZero)
{
    const TErrorCase cases[] = {
        {"c1-c2", 2, true, "c1-c2: Unknown variable: c1"},
        {"c1-", 3, true, "c1-: "},
        {"(c1", 3, true, "(c1: "},
        {"c1", 3, false, "c1: Internal: CEX not assigned"},
        {"DSP(9, 1, Lowpass)", 1, true, "DSP(9, 1, Lowpass): Syntax: \"DSP(step, chan, FILTER)\""},
        {"DSP(x, 1, Lowpass)", 1, true, "DSP(x, 1, Lowpass): Syntax: \"DSP(step, chan, FILTER)\""},
        {"DSP(1, 2, Lowpass)", 1, true, "DSP(1, 2, Lowpass): Syntax: \"DSP(step, chan, FILTER)\""},
    };
    for (const TErrorCase &c : cases) {
        SCOPED_TRACE(c.Formula);
        // Set anew for each case, or the null pointer of the "c1" case would stay for the DSP
        // cases after it.
        Record().CalcExpress = c.WithEvaluator ? &m_calc : nullptr;
        TRecordingResponder responder;
        TTestSet &calc = Compute(QString::fromLatin1(c.Formula), c.Mask);
        // Comparing the whole list demands exactly one message. Where the evaluator has no error
        // text, as for "(c1", the message ends after the colon and space.
        EXPECT_EQ(responder.Texts(), QStringList{QStringLiteral("Expression error for calcul. curve 1, Formula: ") +
                                                 QString::fromLatin1(c.Message)});
        EXPECT_EQ(At(calc, 100), 0);
    }
}

TEST_F(CalculatedCurvesTest, DspCopyFiltersTheSourceCurveAtItsSampleRate)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(OSTREL_TEST_DATA_DIR "/dsp_filt.ini"), BaseFile("dsp_filt.ini")));
    Step(1).SetPlotTime(1);
    // The longer plot time raises the count from 512, so the sweep is built again at 2048 samples;
    // a shorter vector would be read past its end.
    ASSERT_EQ(Step(1).SampleCount(), 2048);
    const double rate = Step(1).GetSampleRate();
    std::vector<float> sweep(2048), slow(2048);
    for (size_t i = 0; i < sweep.size(); ++i) {
        slow[i] = float(std::sin(2 * std::numbers::pi * 5 * double(i) / rate));
        sweep[i] = slow[i] + float(std::sin(2 * std::numbers::pi * 80 * double(i) / rate));
    }
    SetSweep(1, sweep);
    TRecordingResponder responder;
    TTestSet &calc = Compute(QStringLiteral("DSP(1, 1, Lowpass)"), 1);
    EXPECT_TRUE(responder.Requests().isEmpty());
    EXPECT_EQ(calc.SampleCount(), 2048);
    EXPECT_EQ(calc.PlotTime(), 1);
    EXPECT_EQ(calc.GetAverageCount(1), 1);
    // The low-pass keeps 5 Hz and removes 80 Hz; the ends see the filter's start-up.
    double diff = 0;
    // Leaves out 400 samples at each end. The comparison is sample by sample against the 5 Hz sine
    // of amplitude 1, so a delay counts as an error just like a remainder of the 80 Hz part.
    for (int i = 400; i < 1648; ++i)
        diff = std::max(diff, std::fabs(double(At(calc, i)) - slow[size_t(i)]));
    EXPECT_LE(diff, 0.011);
}

} // namespace
