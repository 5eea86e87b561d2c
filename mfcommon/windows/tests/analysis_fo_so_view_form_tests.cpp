// The combined curve view of two response types, shown modally on a record built in memory.

#include "analysis_fixture.h"

#include "common/dialogs/modal_runner.h"
#include "common/plot/graph2d.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "mfcommon/display/controls/comb_view.h"
#include "mfcommon/windows/analysis/analysis_form.h"
#include "mfcommon/windows/analysis/fo_so_view_form.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace mfwindows;
using namespace anatest;

namespace {

class CombinedView : public AnalysisFixture
{
protected:
    // Executes the view on Data for channel 1 with both lists at Index; Body acts on it shown.
    void Run(const TScanData &Data, int Index, const std::function<void(TfmFOSOView &)> &Body)
    {
        TfmFOSOView view;
        TScopedModalRunner runner([&](QDialog &) {
            view.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
            Body(view);
            return 1;
        });
        EXPECT_EQ(view.Execute(Data.GetDataSources(), Data, Index, 1), 1);
    }

    static std::pair<float, float> Range(const TGraph2D &Plot)
    {
        float lo = Plot.GetValue(1, 1), hi = lo;
        for (int i = 2; i <= Plot.SampleCount(); ++i) {
            lo = std::min(lo, Plot.GetValue(1, i));
            hi = std::max(hi, Plot.GetValue(1, i));
        }
        return {lo, hi};
    }
};

TEST_F(CombinedView, NothingBeforeASegmentThenBothTypesOnOneRange)
{
    // 1/1000 s samples and a cycle of 0.1 s: a time step of 25 ms, 25 samples wide.
    auto data = Record(0x1201, 1, 15, 0, 8, 125, 0.1f); // second order: SOK, FOK, SOR
    ASSERT_GE(data->GetDataSources().size(), 2);
    data->SelectDataSource(1);
    const int source = data->GetDataSource();
    const std::vector<float> before(data->GetCombCurve(1, 1).begin(), data->GetCombCurve(1, 1).end());
    const auto counters = data->ProcessingCounters;

    Run(*data, 0, [&](TfmFOSOView &view) {
        ExpectLaidOut(view);
        view.cbG2->setFocus();
        QTest::keyClick(view.cbG2, Qt::Key_Down);
        EXPECT_EQ(view.cbG2->currentIndex(), 1);
        EXPECT_EQ(view.cvPlots->ActiveComb(), 0);
        EXPECT_FALSE(view.gr1->GetChanVisible(1)); // nothing drawn before a segment is picked
        EXPECT_FALSE(view.gr2->GetChanVisible(1));

        ASSERT_TRUE(ClickVisible(view.cvPlots));
        const int segment = view.cvPlots->ActiveComb();
        ASSERT_GT(segment, 0);
        EXPECT_TRUE(view.gr1->GetChanVisible(1));
        EXPECT_TRUE(view.gr2->GetChanVisible(1));
        EXPECT_FLOAT_EQ(view.gr1->GridSizeX(), 25.0f);
        EXPECT_EQ(view.gr1->GetCaption(5), "25.0ms/div");
        EXPECT_EQ(view.gr2->GetCaption(5), "25.0ms/div");
        const auto [lo1, hi1] = Range(*view.gr1);
        const auto [lo2, hi2] = Range(*view.gr2);
        EXPECT_FLOAT_EQ(view.gr1->SampleMin(), std::min(lo1, lo2));
        EXPECT_FLOAT_EQ(view.gr1->SampleMax(), std::max(hi1, hi2));
        EXPECT_FLOAT_EQ(view.gr2->SampleMin(), view.gr1->SampleMin());
        EXPECT_FLOAT_EQ(view.gr2->SampleMax(), view.gr1->SampleMax());
    });

    // The caller's record keeps its response type, curves and processing.
    EXPECT_EQ(data->GetDataSource(), source);
    const std::span<float> after = data->GetCombCurve(1, 1);
    EXPECT_EQ(std::vector<float>(after.begin(), after.end()), before);
    EXPECT_EQ(data->ProcessingCounters, counters);
}

// The analysis window opens the view from its button on Data, shown at 1280 x 1024; Body acts
// on the view.
void FromTheWindow(std::unique_ptr<TScanData> Data, const std::function<void(TfmFOSOView &)> &Body)
{
    TfmAnalysis form{TAnalysisForms{}};
    form.StartSelectorState = 2;
    form.SetData(std::move(Data));
    form.resize(1280, 1024);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.DisplayCheck(false);
    bool shown = false;
    TScopedModalRunner runner([&](QDialog &Dialog) {
        auto *view = qobject_cast<TfmFOSOView *>(&Dialog);
        if (!view) return 0;
        shown = true;
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view));
        Body(*view);
        return 1;
    });
    ASSERT_TRUE(ClickVisible(form.btnExtraPlotView));
    EXPECT_TRUE(shown);
}

// A stored check holds the curves of its response type but not the takes the other types are
// made from: the view shows the stored curves instead of nothing, and its caption says why.
TEST_F(CombinedView, AStoredCheckShowsItsStoredCurvesAndSaysSo)
{
    auto data = Record(0x1201, 1, 15, 0, 8, 125, 0.1f); // second order: SOK, FOK, SOR
    data->RawData().ClearTakes();
    FromTheWindow(std::move(data), [](TfmFOSOView &view) {
        EXPECT_EQ(view.windowTitle(), "Combined View - stored curves (the takes are not stored)");
        EXPECT_EQ(view.cbG1->count(), 1);
        EXPECT_EQ(view.cbG1->currentText(), "SOK");
        EXPECT_EQ(view.cbG2->currentText(), "SOK");
        ASSERT_TRUE(ClickVisible(view.cvPlots));
        const int s = view.cvPlots->ActiveComb();
        ASSERT_GT(s, 0);
        // The recorded wave: -1 µV at sample 2 and 2 µV at sample 4 (from 0), times 1 + s / 100.
        for (TGraph2D *plot : {view.gr1, view.gr2}) {
            EXPECT_TRUE(plot->GetChanVisible(1));
            EXPECT_NEAR(plot->GetValue(1, 3), -1e-6 * (1 + s / 100.0), 1e-12);
            EXPECT_NEAR(plot->GetValue(1, 5), 2e-6 * (1 + s / 100.0), 1e-12);
        }
    });
}

// The view's map lays out the record's field, as the window's maps do.
TEST_F(CombinedView, TheMapDrawsTheRecordsField)
{
    for (const float distortion : {1.0f, 2.5f}) {
        SCOPED_TRACE(distortion);
        auto data = Record(0x1201, 1, 15, 0, 8, 125, 0.1f);
        data->RawData().StimBlock.SetDistortion(distortion);
        FromTheWindow(std::move(data), [&](TfmFOSOView &view) {
            EXPECT_FLOAT_EQ(view.cvPlots->Distortion(), distortion);
            EXPECT_FLOAT_EQ(view.cvPlots->AngleEnd(), 15.0f);
            // A take is there: every type of the record is offered.
            EXPECT_EQ(view.windowTitle(), "Combined View");
            EXPECT_EQ(view.cbG1->count(), 3);
        });
    }
}

} // namespace
