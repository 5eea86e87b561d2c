/*
 * Builds small records in memory, lets the Analysis page draw them and reads the result back from
 * the plots' tags, offsets and scales and from the page's own state. The usual path is AddStep,
 * then settings on the step or group, then UpdateAnalysisPage, which turns them into rows and
 * tags. Mouse tests call the plot handlers directly in the order down, move, up. Samples count
 * from 1 in tags and markers, so 20 ms at 1 ms a sample is sample 21, while the curve arrays count
 * from 0.
 */
#include "common/config/general_data.h"
#include "common/config/hardware_config.h"
#include "common/dialogs/modal_runner.h"
#include "common/ini/ext_inifile.h"
#include "common/plot/graph2d.h"
#include "common/stimdevs/stim_devs.h"
#include "common/typcurve/rplot_key_form.h"
#include "common/typcurve/typical_curve_form.h"
#include "fullfield/model/record/eval_grp.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/core/analysis_layout.h"
#include "fullfield/recording/tests/analysis_page_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

TEST_F(AnalysisPage, TwentyFiveCurvesGiveTheMessageAndNoRebuild)
{
    // The group takes no more than 24 curves; a channel switched on afterwards makes 25.
    for (int k = 0; k < 3; ++k)
        AddStep(6);
    // Three steps of 6 curves, this one with 5 and one more with 1 fill the group to exactly 24.
    TTestSet &last = AddStep(5);
    AddStep(1);
    ASSERT_EQ(Rec().GetGroupStepCount(), 5);
    // Index 5 is the sixth channel; the step is already in the group, so the limit at assignment
    // no longer stops it.
    last.AmplChannel[5].Active = true;
    last.BuildCurveList();
    const int items = Child<QListWidget>(Port(), "rgSelChan")->count();
    Port().UpdateAnalysisPage(0);
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Too many channels in group - program error")));
    EXPECT_EQ(Child<QListWidget>(Port(), "rgSelChan")->count(), items);
}

TEST_F(AnalysisPage, SplitRowsFollowTheListsAndEqualScaleDoublesTheRows)
{
    AddStep(3);
    TEvalGrp &group = *Rec().GetCurrentGroup();
    // Left shows curve 2, right shows curves 1 and 3; the entries are curve numbers in row order,
    // and the longer side sets the rows per plot.
    group.SplitL[0] = 2;
    group.SplitR[0] = 1;
    group.SplitR[1] = 3;
    Child<QCheckBox>(Port(), "cbSplit")->setChecked(true);
    Port().UpdateAnalysisPage(0);
    EXPECT_EQ(Port().AnalysisState().FRowsPerPlot, 2);
    EXPECT_EQ(Port().CurveAtRow(Child<TGraph2D>(Port(), "spEval"), 1), 2);
    EXPECT_EQ(Port().CurveAtRow(Child<TGraph2D>(Port(), "spEval2"), 2), 3);
    // GetCurveSlot answers through its reference arguments: for curve 3 the plot and row come from
    // the right-hand list, the channel from the step.
    TTestSet *step = nullptr;
    TGraph2D *plot = nullptr;
    int row = 0, channel = 0;
    Port().GetCurveSlot(3, step, row, plot, channel);
    EXPECT_EQ(plot, Child<TGraph2D>(Port(), "spEval2"));
    EXPECT_EQ(row, 2);
    EXPECT_EQ(channel, 3);

    group.EqualScale = true;
    Port().UpdateAnalysisPage(0);
    // Twice the group's three curves, not twice the two rows of before.
    EXPECT_EQ(Port().AnalysisState().FRowsPerPlot, 6);
}

TEST_F(AnalysisPage, DifferingRangesScaleRowsAndLabelTheirOwnDivisions)
{
    AddStep(1, 1e-3f);
    AddStep(1, 5e-4f);
    Port().UpdateAnalysisPage(0);
    // Row height 1 mV (the largest range at zoom 1), Y grid 0.5 mV.
    EXPECT_EQ(Child<TGraph2D>(Port(), "spEval")->GetCaption(0), QString());
    EXPECT_FLOAT_EQ(Child<TGraph2D>(Port(), "spEval")->GetChanScale(1), 0.5f);
    EXPECT_FLOAT_EQ(Child<TGraph2D>(Port(), "spEval")->GetChanScale(2), 1.0f);
    const int block = Port().AnalysisState().FTagBlock;
    // The shared grid of 0.5 mV is divided by the row's scale: 0.5 / 0.5 = 1 mV for row 1 and 0.5
    // / 1 = 500 µV for row 2, whose label opens the second tag block.
    EXPECT_EQ(Child<TGraph2D>(Port(), "spEval")->GetTagText(1), QStringLiteral("1.00mV/div  1"));
    EXPECT_EQ(Child<TGraph2D>(Port(), "spEval")->GetTagText(block + 1), QStringLiteral("500.00µV/div  2"));
}

TEST_F(AnalysisPage, EqualRangesGiveOneDivisionCaptionAndPlainLabels)
{
    AddStep(2, 1e-3f);
    Port().UpdateAnalysisPage(0);
    EXPECT_EQ(Child<TGraph2D>(Port(), "spEval")->GetCaption(0), QStringLiteral("500.00µV/div"));
    EXPECT_EQ(Child<TGraph2D>(Port(), "spEval")->GetTagText(1), QStringLiteral("1"));
    EXPECT_EQ(Child<TGraph2D>(Port(), "spEval")->GetTagText(Port().AnalysisState().FTagBlock + 1), QStringLiteral("2"));
}

TEST_F(AnalysisPage, TagsOfFourPointsAndACommonTimeZero)
{
    AddStep(2);
    // Set before the update, which creates the offset lines checked as tags 6 and 12.
    Child<QAction>(Port(), "miOffsetLine")->setChecked(true);
    Port().UpdateAnalysisPage(0);
    TGraph2D &plot = *Child<TGraph2D>(Port(), "spEval");
    ASSERT_EQ(Port().AnalysisState().FTagBlock, 6);
    EXPECT_EQ(plot.GetTagKind(1), 9);
    EXPECT_EQ(plot.GetTagIndex(1), plot.SampleCount() - 5);
    // Sym 1, 2, 3 with Op 0, and the default symbol for point 4.
    EXPECT_EQ(plot.GetTagKind(2), 13);
    EXPECT_EQ(plot.GetTagKind(3), 14);
    EXPECT_EQ(plot.GetTagKind(4), 6);
    EXPECT_EQ(plot.GetTagKind(5), 4);
    // Tag 8 is the first marker of row 2: six tags of row 1, then the label.
    EXPECT_EQ(plot.GetTagText(8), QStringLiteral("P1"));
    EXPECT_EQ(plot.GetTagPlot(8), 2);
    EXPECT_EQ(plot.GetTagKind(6), 3);
    EXPECT_EQ(plot.GetTagKind(12), 3);
    // 20 ms at 1 ms per sample: sample 21.
    EXPECT_EQ(plot.GetTagKind(356), 16);
    EXPECT_EQ(plot.GetTagIndex(356), 21);
    EXPECT_EQ(plot.GetTagText(356), QStringLiteral("0"));
    EXPECT_EQ(plot.GetTagKind(356), Child<TGraph2D>(Port(), "grEvalRef")->GetTagKind(356));
}

TEST_F(AnalysisPage, DifferingTimeOffsetsGiveOneTickPerRowAndStimulusTicks)
{
    TTestSet &first = AddStep(1, 1e-3f, 0.02f);
    first.SetStimRate(50); // about 20 ms a period (the stimulator rounds it): many stimuli a sweep
    // The rate is read back after rounding, since the tick expected below depends on the real
    // period.
    const double periodMs = 1000.0 / first.StimRate();
    TTestSet &second = AddStep(1, 1e-3f, 0.05f);
    second.Flash2 = 30;
    second.Flash3 = 60;
    Port().UpdateAnalysisPage(0);
    TGraph2D &plot = *Child<TGraph2D>(Port(), "spEval");
    // Row 1's tick is tag 356, no longer the common line.
    EXPECT_EQ(plot.GetTagKind(355 + 1), 8);
    EXPECT_EQ(plot.GetTagText(355 + 1), QString());
    EXPECT_EQ(plot.GetTagIndex(355 + 1), 21);
    EXPECT_EQ(plot.GetTagKind(355 + 2), 8);
    EXPECT_EQ(plot.GetTagIndex(355 + 2), 51);
    // Tags 331 + row hold the second stimulus. For the first step it is a repeating tick, one
    // period after the stimulus at 20 ms, with the period as its step.
    EXPECT_EQ(plot.GetTagKind(331 + 1), 12);
    EXPECT_EQ(plot.GetTagIndex(331 + 1), 1 + int(std::lround(20 + periodMs)));
    EXPECT_NEAR(plot.GetTagStep(331 + 1), periodMs, 1e-3);
    EXPECT_EQ(plot.GetTagKind(331 + 2), 8);
    // The 50 ms offset plus Flash2 of 30 ms is 80 ms, sample 81; Flash3 in the tags from 307 on
    // gives 50 + 60, sample 111.
    EXPECT_EQ(plot.GetTagIndex(331 + 2), 81);
    EXPECT_EQ(plot.GetTagKind(307 + 2), 8);
    EXPECT_EQ(plot.GetTagIndex(307 + 2), 111);
}

TEST_F(AnalysisPage, ZoomStepsAreStoredAndReadBack)
{
    AddStep(1, 1e-3f);
    Port().UpdateAnalysisPage(0);
    for (float expected : {0.5f, 0.2f, 0.1f}) {
        // Each click goes one step down the 1-2-5 scale, and the row height is that zoom times the
        // 1 mV range.
        Child<QPushButton>(Port(), "btnEPlus")->click();
        EXPECT_NEAR(Port().AnalysisState().FRowHeight, expected * 1e-3f, 1e-9f);
    }
    ASSERT_NE(GeneralData().ProgIni, nullptr);
    EXPECT_NEAR(GeneralData().ProgIni->ReadFloat(QStringLiteral("AZooms"), QStringLiteral("ERG_1"), 0), 0.1, 1e-6);
    Port().ForgetGroupZooms(); // as a new window has it
    // With the zooms forgotten, 0.1 can only come from the ini file here.
    Port().UpdateAnalysisPage(0);
    EXPECT_NEAR(Port().AnalysisState().FGroupZoom[0], 0.1f, 1e-6f);

    Child<QListWidget>(Port(), "rgSelChan")->setCurrentRow(0);
    const float before = Child<TGraph2D>(Port(), "spEval")->GetChanOffset(1);
    Child<QSpinBox>(Port(), "udEvalPlots")->stepUp();
    // One step of the spin box lifts the curve by a twentieth of the plot's full range.
    EXPECT_NEAR(Child<TGraph2D>(Port(), "spEval")->GetChanOffset(1) - before,
                Child<TGraph2D>(Port(), "spEval")->SampleMax() / 20, 1e-9f);
    Child<QPushButton>(Port(), "btnZoomReset")->click();
    EXPECT_FLOAT_EQ(Port().AnalysisState().FGroupZoom[0], 1.0f);
    EXPECT_FLOAT_EQ(Port().AnalysisState().FCurveOffsets[0][0], 0.0f);
}

TEST_F(AnalysisPage, DraggingAMarkerMovesItAndFlagsItManual)
{
    TTestSet &step = AddStep(1);
    Port().UpdateAnalysisPage(0);
    Child<QListWidget>(Port(), "rgSelMarker")->setCurrentRow(1);
    TGraph2D &plot = *Child<TGraph2D>(Port(), "spEval");
    const int y = plot.height() / 2;
    int x = 0;
    // Looks for the pixel column of sample 100, since the mapping depends on the plot's size on
    // screen.
    while (x < plot.width() && plot.XToSampleIndex(x) < 100)
        ++x;
    Port().spEvalMouseDown(&plot, Qt::LeftButton, x, y);
    EXPECT_EQ(Port().AnalysisState().FDragMode, 1);
    // The move repeats the press position: the marker jumps there from its calculated place and
    // counts as set by hand.
    Port().spEvalMouseMove(&plot, x, y);
    EXPECT_EQ(step.Markers[0][1], plot.XToSampleIndex(x));
    EXPECT_TRUE(step.ManualMarker[0][1]);
    EXPECT_TRUE(Child<QCheckBox>(Port(), "cbManual")->isChecked());
    Port().spEvalMouseUp(&plot, x, y);
    EXPECT_EQ(Port().AnalysisState().FDragMode, 0);

    // Double click: the next marker, after the last the first.
    Port().spEvalDblClick();
    EXPECT_EQ(Child<QListWidget>(Port(), "rgSelMarker")->currentRow(), 2);
    Child<QListWidget>(Port(), "rgSelMarker")->setCurrentRow(3);
    Port().spEvalDblClick();
    EXPECT_EQ(Child<QListWidget>(Port(), "rgSelMarker")->currentRow(), 0);

    // With the zero-tail marker on, the release puts it on both plots.
    Child<QCheckBox>(Port(), "cbZTM")->setChecked(true);
    Port().cbZTMClick();
    EXPECT_EQ(plot.GetTagIndex(384), 201 * 2 / 3);
    // Same button and position as before, but the zero-tail marker now takes the drag: mode 3
    // instead of 1.
    Port().spEvalMouseDown(&plot, Qt::LeftButton, x, y);
    EXPECT_EQ(Port().AnalysisState().FDragMode, 3);
    Port().spEvalMouseUp(&plot, x, y);
    EXPECT_EQ(plot.GetTagKind(384), 1);
    EXPECT_EQ(plot.GetTagIndex(384), plot.XToSampleIndex(x));
    EXPECT_EQ(Child<TGraph2D>(Port(), "spEval2")->GetTagIndex(384), plot.XToSampleIndex(x));
}

TEST_F(AnalysisPage, RangeEdgeIsStoredInWholeMillisecondsAndSwappedRangesShow)
{
    TTestSet &step = AddStep(1);
    // Reversed on purpose: 30 to 10 ms has to come out as 10 to 30 once the page is updated and
    // the ranges are shown.
    step.Point[0].TMin = 30;
    step.Point[0].TMax = 10;
    Port().UpdateAnalysisPage(0);
    Child<QListWidget>(Port(), "rgSelMarker")->setCurrentRow(0);
    Child<QCheckBox>(Port(), "cbShowRanges")->setChecked(true);
    Port().cbShowRangesClick();
    EXPECT_FLOAT_EQ(step.Point[0].TMin, 10);
    EXPECT_FLOAT_EQ(step.Point[0].TMax, 30);
    EXPECT_EQ(Child<TGraph2D>(Port(), "spEval")->GetTagText(380), QStringLiteral("P1: 10ms"));
    EXPECT_EQ(Child<TGraph2D>(Port(), "spEval")->GetTagIndex(380), 31); // 20 ms + 10 ms at 1 ms a sample

    TGraph2D &plot = *Child<TGraph2D>(Port(), "spEval");
    // A press near the bottom edge takes hold of a range edge; the marker test presses at
    // mid-height.
    const int bottom = plot.height() - 2;
    int x = 0;
    // Sample 26 is nearer to the lower edge at 31 than to the upper one at 51, so TMin is the one
    // dragged.
    while (x < plot.width() && plot.XToSampleIndex(x) < 26)
        ++x;
    Port().spEvalMouseDown(&plot, Qt::LeftButton, x, bottom);
    ASSERT_EQ(Port().AnalysisState().FDragMode, 2);
    Port().spEvalMouseMove(&plot, x, bottom);
    // Read back rather than taken as 26, because one pixel may cover several samples. Sample 26
    // would give 26 - 1 - 20 = 5 ms.
    const int s = plot.XToSampleIndex(x);
    EXPECT_FLOAT_EQ(step.Point[0].TMin, float(s - 1 - 20));
    Port().spEvalMouseUp(&plot, x, bottom);
    EXPECT_EQ(Child<TGraph2D>(Port(), "spEval")->GetTagIndex(380), s);
}

TEST_F(AnalysisPage, APointWindowBeyondTheSweepPutsTheMarkerAtItsEnd)
{
    TTestSet &step = AddStep(1);
    // 1e20 ms is far outside the range of an int, and converting such a float unchecked is
    // undefined in C++, so the window has to be limited first.
    step.Point[0].TMin = 1e20f;
    step.Point[0].TMax = 1e20f;
    // Messages shown before this point must not count in the last check.
    ClearBoxes();
    EXPECT_NO_THROW(Port().UpdateAnalysisPage(0));
    EXPECT_EQ(step.Markers[0][0], 201);
    EXPECT_EQ(Child<TGraph2D>(Port(), "spEval")->GetTagIndex(EvalMarkerTag(Port().AnalysisState().FTagBlock, 1, 1)),
              201);
    EXPECT_TRUE(Boxes().isEmpty()) << Boxes().join('|').toStdString();
}

TEST_F(AnalysisPage, NextSkipsCurvesWithoutDataAndWraps)
{
    AddStep(1);
    TTestSet &empty = AddStep(1);
    // Keeps the step in the list but leaves it without data, so Next goes from row 0 to 2 and then
    // wraps.
    empty.ClearAverages(0);
    AddStep(1);
    Port().UpdateAnalysisPage(0);
    ASSERT_EQ(Child<QListWidget>(Port(), "rgSelChan")->currentRow(), 0);
    Child<QPushButton>(Port(), "btnNextEPlot")->click();
    EXPECT_EQ(Child<QListWidget>(Port(), "rgSelChan")->currentRow(), 2);
    Child<QPushButton>(Port(), "btnNextEPlot")->click();
    EXPECT_EQ(Child<QListWidget>(Port(), "rgSelChan")->currentRow(), 0);
}

TEST_F(AnalysisPage, TypicalCurveSavedLoadedOnceAndStretchedOntoTheMasterSweep)
{
    if (!Port().DatabaseOpen()) GTEST_SKIP() << "no database in this installation";
    // The stored curve: 0.5 s in 11 samples rising by one a sample.
    TTestSet &source = AddStep(1);
    source.SetPlotTime(0.5f);
    // AddSweep gets a bare pointer, so the sample count must match the ramp's 11 values before it
    // is called.
    source.SetSampleCount(11);
    std::vector<float> ramp(11);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i);
    source.ClearAverages(0);
    source.AddSweep(1, ramp.data());
    source.ApplyAutoFilters(1);
    Port().UpdateAnalysisPage(0);
    Child<QListWidget>(Port(), "rgSelChan")->setCurrentRow(0);
    {
        TScopedModalRunner runner([](QDialog &Dialog) {
            // The cast is unchecked and relies on saving a typical curve opening this form; the
            // runner lives just for this block, and later dialogs get their own.
            auto &form = static_cast<TfmRPlotKey &>(Dialog);
            form.edKey->setText(QStringLiteral("ramp"));
            form.edDesc->setText(QStringLiteral("rising"));
            return int(QDialog::Accepted);
        });
        Port().miSaveTypicalCurveClick();
    }
    ASSERT_TRUE(Port().WindowState().FTypicalKeys.contains(QStringLiteral("RAMP")));

    // A master step of 0.25 s in 201 samples with two curves naming the keyword.
    Rec().ClearGroups();
    Rec().ClearSteps();
    Rec().AddGroup(QStringLiteral("G1"), -1);
    Rec().CurrentGroup = 1;
    AddStep(2);
    Rec().GetStep(1)->SetPlotTime(0.25f);
    TEvalGrp &group = *Rec().GetCurrentGroup();
    // Spelled differently on purpose: the keyword is stored in capitals and both names must find
    // the same entry, loaded once.
    group.TypCurve[0] = QStringLiteral("Ramp");
    group.TypCurve[1] = QStringLiteral("RAMP");
    group.RefPlots = true;
    Port().RefreshAnalysisView(0);
    EXPECT_EQ(Port().AnalysisState().FTypCurveCount, 2);
    EXPECT_EQ(Port().AnalysisState().FTypCurveIndex[0], Port().AnalysisState().FTypCurveIndex[1]);
    ASSERT_TRUE(Child<QAction>(Port(), "miAllTypicalCurves")->isChecked());
    EXPECT_TRUE(Child<TGraph2D>(Port(), "grEvalRef")->isVisibleTo(&Port()));
    EXPECT_EQ(Child<TGraph2D>(Port(), "grEvalRef")->GetCaption(1), QStringLiteral("** Typical **"));
    // 0.25 s of a curve of 0.05 s a sample: the last sample lies at source sample 6 (value 5).
    const TGraph2D &ref = *Child<TGraph2D>(Port(), "grEvalRef");
    EXPECT_NEAR(ref.GetValue(1, ref.SampleCount()), 5.0f, 0.05f);

    // The details of curve 1 show curve 1's typical curve.
    QString shown;
    {
        TScopedModalRunner runner([&](QDialog &Dialog) {
            shown = static_cast<TfmTypicalCurve &>(Dialog).grTypCurve->GetCaption(2);
            return int(QDialog::Accepted);
        });
        Child<QListWidget>(Port(), "rgSelChan")->setCurrentRow(0);
        Port().rgSelChanClick();
        ASSERT_TRUE(Child<QAction>(Port(), "miShowTypicalCurve")->isEnabled());
        Port().miShowTypicalCurveClick();
    }
    EXPECT_EQ(shown, QStringLiteral("RAMP: rising"));

    // An empty keyword stores nothing; a deletion removes the entry.
    const qsizetype count = Port().WindowState().FTypicalKeys.size();
    {
        TScopedModalRunner runner([](QDialog &) { return int(QDialog::Accepted); });
        Port().miSaveTypicalCurveClick();
    }
    EXPECT_EQ(Port().WindowState().FTypicalKeys.size(), count);
    {
        TScopedModalRunner runner([&](QDialog &Dialog) {
            auto &form = static_cast<TfmRPlotKey &>(Dialog);
            // The form reports a deletion through the entry's index, so the key is looked up in
            // the window's current list.
            form.DeleteIndex = int(Port().WindowState().FTypicalKeys.indexOf(QStringLiteral("RAMP")));
            return int(QDialog::Accepted);
        });
        Port().miSaveTypicalCurveClick();
    }
    EXPECT_FALSE(Port().WindowState().FTypicalKeys.contains(QStringLiteral("RAMP")));
}

TEST_F(AnalysisPage, SnrLabelIsGreenFromTwoOnAndRedBelow)
{
    // A stimulator that is not a monitor keeps the 10 Hz rate as it is.
    int device = -1;
    for (int i = 0; GeneralData().StimDevs && i < GeneralData().StimDevs->Count() && device < 0; ++i)
        if (!IsMonitorStimulator(i)) device = i;
    if (device < 0) GTEST_SKIP() << "no stimulator other than the monitor";
    // 0.8 s in 2049 samples at 10 Hz: lines 1.25 Hz apart, the response on line 9 and the
    // lines beside it at 8.75 and 11.25 Hz; the ratio is the response over their mean.
    struct Case
    {
        double Beside;
        QString Prefix;
        TColor Colour;
    };
    // The ratio is 10 / Beside. 10 / 4.998 is just above 2 and green; 1.99 is also written as 2
    // but stays red, which shows that the colour goes by the unrounded ratio; 1.5 is red with its
    // decimal.
    for (const Case &c :
         {Case{4.998, QStringLiteral("SNR: 2 "), TColor(0x008000)}, Case{10.0 / 1.99, QStringLiteral("SNR: 2 "), clRed},
          Case{10.0 / 1.5, QStringLiteral("SNR: 1.5 "), clRed}}) {
        Rec().ClearGroups();
        Rec().ClearSteps();
        Rec().AddGroup(QStringLiteral("G1"), -1);
        Rec().CurrentGroup = 1;
        TTestSet &step = *Rec().AddStep(QString());
        step.SetStimDevice(device);
        step.AmplChannel[0].Active = true;
        step.AmplChannel[0].Range = 1e-3f;
        step.BuildCurveList();
        step.SetPlotTime(0.8f);
        step.SetSampleCount(2049);
        step.SetStimRate(10);
        step.SetPreTrigger(0);
        ASSERT_FLOAT_EQ(step.StimRate(), 10);
        ASSERT_TRUE(Rec().AssignStepToGroup(step.StepNo, 1));
        Rec().GetCurrentGroup()->ShowSNR = true;
        std::vector<float> sweep(size_t(step.SampleCount()));
        for (size_t i = 0; i < sweep.size(); ++i) {
            const double t = double(i) * step.GetSampleInterval();
            // In 0.8 s the three cosines run through 8, 7 and 9 whole periods, so each stays on
            // its own spectral line and the ratio is not blurred by leakage.
            sweep[i] = float(1e-6 * (10 * std::cos(2 * std::numbers::pi * 10 * t) +
                                     c.Beside * std::cos(2 * std::numbers::pi * 8.75 * t) +
                                     c.Beside * std::cos(2 * std::numbers::pi * 11.25 * t)));
        }
        step.AddSweep(1, sweep.data());
        step.ApplyAutoFilters(1);
        Port().UpdateAnalysisPage(0);
        EXPECT_EQ(Child<TGraph2D>(Port(), "spEval")->GetTagText(1), c.Prefix + QStringLiteral("1")) << c.Beside;
        EXPECT_EQ(Child<TGraph2D>(Port(), "spEval")->GetTagColor(1), c.Colour) << c.Beside;
    }
}

TEST_F(AnalysisPage, NormalBoxesNeedAPointAndAValueNormal)
{
    ASSERT_NE(GeneralData().ProgIni, nullptr);
    GeneralData().ProgIni->WriteBool(QStringLiteral("Controls"), QStringLiteral("ShowNormalTab"), true);
    TTestSet &step = AddStep(1);
    step.SetNumValues(1);
    step.Value[0].Active = true;
    step.Value[0].ID = QStringLiteral("A1");
    // The value spans P2 and P3; P3 in turn points to it through VRef = 1, so latency limits from
    // the point and amplitude limits from the value meet in one box.
    step.Value[0].P1Ref = QStringLiteral("P2");
    step.Value[0].P2Ref = QStringLiteral("P3");
    step.Value[0].Normal.Common = true;
    step.Value[0].Normal.Normal = QStringLiteral("AMP");
    step.Point[2].VRef = 1;
    step.Point[2].Normal.Common = true;
    step.Point[2].Normal.Normal = QStringLiteral("LAT");
    TNormal latency;
    latency.Key = QStringLiteral("LAT");
    // Normals hold seconds, unlike the milliseconds of the points' TMin and TMax.
    latency.TMin = 0.030f;
    latency.TMax = 0.040f;
    TNormal amplitude;
    amplitude.Key = QStringLiteral("AMP");
    amplitude.VMin = 2e-6f;
    amplitude.VMax = 8e-6f;
    Rec().Normals[0] = latency;
    Rec().Normals[1] = amplitude;
    Rec().NormalCount = 2;
    Port().UpdateAnalysisPage(0);
    ASSERT_EQ(Port().AnalysisState().FNormalBoxes.size(), 1u);
    const TfmPort::TNormalBox &box = Port().AnalysisState().FNormalBoxes[0];
    // 20 ms + 30 ms .. 20 ms + 40 ms at 1 ms a sample.
    EXPECT_EQ(box.FromSample, 51);
    EXPECT_EQ(box.ToSample, 61);
    // The reference level is the curve at point 2's marker (the lower of P2 and P3), on the row.
    const int ref = step.Markers[0][1];
    // Markers count from 1 and the curve array from 0, hence ref - 1.
    const float level = Child<TGraph2D>(Port(), "spEval")->GetChanOffset(1) + step.Curve(1)[ref - 1];
    EXPECT_NEAR(box.Low, level + 2e-6f, 1e-9f);
    EXPECT_NEAR(box.High, level + 8e-6f, 1e-9f);
    TNormalTagVals band;
    Port().GetNormalBand(Child<TGraph2D>(Port(), "spEval"), 1, band);
    EXPECT_TRUE(band.Valid);
    EXPECT_FALSE(band.More);
    // Without a split the second plot shows no rows, so it has no band.
    Port().GetNormalBand(Child<TGraph2D>(Port(), "spEval2"), 1, band);
    EXPECT_FALSE(band.Valid);

    // Without the value's normal there is no box.
    Rec().NormalCount = 1;
    // With the count at 1 the second entry, AMP, no longer counts, while LAT still does.
    Port().UpdateAnalysisPage(0);
    EXPECT_TRUE(Port().AnalysisState().FNormalBoxes.empty());
}

TEST_F(AnalysisPage, OnTheRecordingPageOnlyAutoRangeKeepsTheRecordingScale)
{
    AddStep(2, 1e-3f);
    Port().SetActivePage(Child<QWidget>(Port(), "tsTest"));
    Port().PlaceAnalysisPanel(false);
    ASSERT_TRUE(Port().PlotPanelOnRecording());
    for (const bool autoRange : {true, false}) {
        Child<QCheckBox>(Port(), "cbAutoRange")->setChecked(autoRange);
        // A negative height stands for the recording scale. Auto range leaves it negative; without
        // it the update works out a height of its own.
        Port().SetRowHeight(-1);
        Port().UpdateAnalysisPage(0);
        EXPECT_EQ(Port().AnalysisState().FRowHeight < 0, autoRange) << autoRange;
    }
}

TEST_F(AnalysisPage, AutoRangeInTheCombinedViewZoomsTheAnalysisPlots)
{
    AddStep(2, 1e-3f); // curves of 2e-5 V peak to peak on rows of 1 mV
    Port().SetActivePage(Child<QWidget>(Port(), "tsTest"));
    Port().PlaceAnalysisPanel(false);
    // Turned off so the update sets a known 1 mV row height to start from.
    Child<QCheckBox>(Port(), "cbAutoRange")->setChecked(false);
    Port().UpdateAnalysisPage(0);
    ASSERT_FLOAT_EQ(Port().AnalysisScale(), 1e-3f);
    EXPECT_FLOAT_EQ(Port().LargestRecordAmplitude(), Rec().GetMaxPeakToPeak());

    // The amplitude is 2e-5 V, and 2.6 times that is 5.2e-5 V against rows of 1e-3 V, so one call
    // narrows the rows by one step, without going on to the best fit.
    Port().AutoScaleAverages(true);

    // Far above 2.6 times the largest amplitude: one "+" step halves the rows.
    EXPECT_FLOAT_EQ(Port().AnalysisScale(), 0.5e-3f);
}
