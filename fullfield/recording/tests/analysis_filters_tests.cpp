/*
 * Runs the Analysis page's filter list on steps with known curves and compares the samples with
 * hand-made values or with the same math functions applied to a copy. Apply selects a row and
 * calls the list's handler, which works on the selected curve, its step or the whole group. A
 * filter changes the displayed curve that ApplyAutoFilters has built from the sweeps, and the
 * restore entries bring that state back. Steps are therefore filled and auto-filtered before
 * UpdateAnalysisPage, and copies taken before a filter runs.
 */
#include "common/math/smoothing.h"
#include "common/plot/graph2d.h"
#include "fullfield/recording/core/analysis_layout.h"
#include "fullfield/recording/tests/analysis_page_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace {
// Each value is a row of lbFilters, so the order here must follow the list. Invert is row 7, which
// its test appends itself.
enum Item { SmoothStep, SmoothGroup, Blink, RestoreStep, RestoreGroup, Delete, Baseline, Invert };

class AnalysisFilters : public AnalysisPage
{
protected:
    void Apply(Item Filter)
    {
        Child<QListWidget>(Port(), "lbFilters")->setCurrentRow(int(Filter));
        Port().lbFiltersClick();
    }

    static std::vector<float> CurveOf(const TTestSet &Step, int Channel)
    {
        const float *curve = Step.Curve(Channel);
        return std::vector<float>(curve, curve + Step.SampleCount());
    }

    // The fixture's step with its sweep shown as the displayed curves.
    TTestSet &ShownStep(int Channels)
    {
        TTestSet &step = AddStep(Channels);
        step.ApplyAutoFilters(0);
        return step;
    }

    // One sweep with a single spike at sample 101.
    TTestSet &SpikeStep(int Channels)
    {
        TTestSet &step = AddStep(Channels);
        std::vector<float> spike(size_t(step.SampleCount()), 0.0f);
        spike[100] = 1e-5f;
        // Takes out the fixture's sine sweep, otherwise the average would mix it with the spike.
        step.ClearAverages(0);
        for (int c = 1; c <= Channels; ++c)
            step.AddSweep(c, spike.data());
        step.ApplyAutoFilters(0);
        return step;
    }
};
} // namespace

TEST_F(AnalysisFilters, SmoothingCountsItsPassesAndKeepsTheSpikesRange)
{
    TTestSet &first = SpikeStep(1);
    TTestSet &second = SpikeStep(1);
    Port().UpdateAnalysisPage(0);
    Apply(SmoothStep);
    // Five samples of 1/5 each, stretched back to the spike's height.
    const std::vector<float> curve = CurveOf(first, 1);
    // Windows of five touch the spike at index 100 from 98 to 102; two more samples on both sides
    // catch a window that is too wide.
    for (int i = 96; i <= 104; ++i)
        EXPECT_NEAR(curve[size_t(i)], i >= 98 && i <= 102 ? 1e-5f : 0.0f, 1e-9f) << i;
    EXPECT_EQ(first.SmoothPasses, 1);
    EXPECT_EQ(second.SmoothPasses, 0);
    EXPECT_EQ(Child<QListWidget>(Port(), "lbFilters")->item(0)->text(), QStringLiteral("Smooth (1x)"));

    Apply(SmoothGroup);
    EXPECT_EQ(first.SmoothPasses, 2);
    EXPECT_EQ(second.SmoothPasses, 1);

    // Restoring brings back the bare spike: its neighbours are zero again.
    Apply(RestoreStep);
    // Index 98 is the edge of the smoothed plateau, so it is zero only when the bare spike is
    // back; the other step keeps its smoothing until the group is restored.
    EXPECT_EQ(CurveOf(first, 1)[98], 0.0f);
    EXPECT_NE(CurveOf(second, 1)[98], 0.0f);
    Apply(RestoreGroup);
    EXPECT_EQ(CurveOf(second, 1)[98], 0.0f);
    EXPECT_EQ(CurveOf(second, 1)[100], 1e-5f);
}

TEST_F(AnalysisFilters, BlinkArtifactShowsTheMarkerFirstAndThenFlattensBehindIt)
{
    TTestSet &step = ShownStep(1);
    Port().UpdateAnalysisPage(0);
    const std::vector<float> before = CurveOf(step, 1);
    Apply(Blink);
    EXPECT_TRUE(Child<QCheckBox>(Port(), "cbZTM")->isChecked());
    // The marker starts at two thirds of the sweep: 201 * 2 / 3 = 134.
    EXPECT_EQ(Child<TGraph2D>(Port(), "spEval")->GetTagIndex(EvalTagZeroTail), 201 * 2 / 3);
    EXPECT_EQ(CurveOf(step, 1), before);

    Apply(Blink);
    EXPECT_FALSE(Child<QCheckBox>(Port(), "cbZTM")->isChecked());
    std::vector<float> expected = before;
    // Samples 1 to 134 stay as they are and the 67 behind the marker are flattened.
    FlattenTail(expected.data(), 201, 201 - 134);
    EXPECT_EQ(CurveOf(step, 1), expected);
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 134, CurveOf(step, 1).begin()));
}

TEST_F(AnalysisFilters, DeleteAsksFirstAndMovesToTheNextCurve)
{
    TTestSet &step = ShownStep(2);
    Port().UpdateAnalysisPage(0);
    const std::vector<float> before = CurveOf(step, 1);
    Answer(QStringLiteral("Really want do delete"), 2);
    Apply(Delete);
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Really want do delete the selected curve from result?")));
    EXPECT_EQ(CurveOf(step, 1), before);
    EXPECT_EQ(step.GetAverageCount(1), 1);

    // Reply 2 above cancelled and left the curve; 1 is OK and clears it.
    Answer(QStringLiteral("Really want do delete"), 1);
    Apply(Delete);
    EXPECT_EQ(step.GetAverageCount(1), 0);
    EXPECT_TRUE(std::all_of(step.Curve(1), step.Curve(1) + 201, [](float V) { return V == 0; }));
    EXPECT_EQ(Port().SelectedCurve(), 2);
}

TEST_F(AnalysisFilters, BaselineCorrectionSpansOneStimulusPeriod)
{
    TTestSet &step = ShownStep(1);
    // The step's rules make 30 stimuli per second 32: 1000 / 32 = 31.25 samples, so 31.
    step.SetStimRate(30);
    // The expected window of 31 samples rests on this rounding, so the test stops here if the rate
    // differs.
    ASSERT_EQ(step.StimRate(), 32.0f);
    Port().UpdateAnalysisPage(0);
    std::vector<float> expected = CurveOf(step, 1);
    RemoveTrend(expected.data(), 201, 31);
    Apply(Baseline);
    EXPECT_EQ(CurveOf(step, 1), expected);
}

TEST_F(AnalysisFilters, InvertNegatesTheSelectedChannelAndMarksItsItem)
{
    TTestSet &step = ShownStep(2);
    Child<QListWidget>(Port(), "lbFilters")->addItem(QStringLiteral("Invert"));
    Port().UpdateAnalysisPage(0);
    Child<QListWidget>(Port(), "rgSelChan")->setCurrentRow(1);
    Port().rgSelChanClick();
    const std::vector<float> before = CurveOf(step, 2);
    Apply(Invert);
    for (size_t i = 0; i < before.size(); ++i)
        ASSERT_EQ(CurveOf(step, 2)[i], -before[i]) << i;
    EXPECT_EQ(CurveOf(step, 1), before);
    EXPECT_EQ(Port().SelectedCurve(), 2);
    EXPECT_EQ(Child<QListWidget>(Port(), "lbFilters")->item(Invert)->text(), QStringLiteral("Invert (x)"));
    // The mark belongs to the selected channel, so going back to channel 1 must take it off the
    // item.
    Child<QListWidget>(Port(), "rgSelChan")->setCurrentRow(0);
    Port().rgSelChanClick();
    EXPECT_EQ(Child<QListWidget>(Port(), "lbFilters")->item(Invert)->text(), QStringLiteral("Invert"));
}

TEST_F(AnalysisFilters, ApplyingWithoutAFilterNameAsksForOne)
{
    TTestSet &step = ShownStep(1);
    step.AutoDSP = QStringLiteral("LP30");
    Port().UpdateAnalysisPage(0);
    EXPECT_EQ(Child<QLabel>(Port(), "lbDSP")->text(), QStringLiteral("DSP Filters (auto:LP30)"));
    // Leaves no filter name to choose, so the button has to ask and keep the curve.
    Child<QComboBox>(Port(), "cbDSPFilters")->clear();
    const std::vector<float> before = CurveOf(step, 1);
    Child<QPushButton>(Port(), "btnDSPFlt")->click();
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Select DSP filter first!")));
    EXPECT_EQ(CurveOf(step, 1), before);
}
