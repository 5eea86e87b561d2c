// The Recording page of the main window: counters, scales, views, muting, cycle and shadow
// curves, grid styles and the dark room.

#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/amplifier/ampl_ctrl.h"
#include "devices/amplifier/ampl_gui_form.h"
#include "fullfield/recording/core/display_ranges.h"
#include "fullfield/recording/tests/recording_page_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>

namespace {
// Blue and green at 128 with no red, as red is the lowest byte.
constexpr TColor kTeal = 0x808000;

class RecordingPage : public RecordingPageFixture
{
protected:
    std::array<TGraph2D *, 4> RecordingPlots()
    {
        return {Child<TGraph2D>(Port(), "spAvg1"), Child<TGraph2D>(Port(), "spAvg2"), Child<TGraph2D>(Port(), "spBio1"),
                Child<TGraph2D>(Port(), "spBio2")};
    }
};
} // namespace

TEST_F(RecordingPage, CountersEndWithTheAveragesTarget)
{
    struct Case
    {
        int AvgMode;
        const char *Counts;
        bool Total;
        const char *Totals;
    } cases[] = {
        {1, "12|12|100", false, ""},
        // REPT on cycle 1: the first slot's counts, then the totals.
        {3, "5|4|100", true, "12|12|"},
    };
    for (const Case &c : cases) {
        Record().ClearSteps();
        TTestSet &step = AddStep(3, 64, c.AvgMode, 2);
        step.Averages = 100;
        for (int ch = 1; ch <= 2; ++ch) {
            step.Channel(ch)->SweepCount = 12;
            // Channel 1 gets 5 and 8, channel 2 gets 4 and 9. None of them is the sweep count 12,
            // so the label text tells which count it was taken from.
            step.Channel(ch)->SlotCounts = {6 - ch, 7 + ch};
        }
        // The cycle list comes first, so that the REPT case stands on its first cycle when the
        // counts are written.
        Port().FillCycleList();
        Port().ShowAverageCounts();
        EXPECT_EQ(Child<QLabel>(Port(), "lbAvgCnt")->text(), QString::fromLatin1(c.Counts));
        // isHidden reads the label's own flag. isVisible would also depend on its parents being
        // shown.
        EXPECT_EQ(!Child<QLabel>(Port(), "lbAvgCnt2")->isHidden(), c.Total);
        if (c.Total) {
            EXPECT_EQ(Child<QLabel>(Port(), "lbAvgCnt2")->text(), QString::fromLatin1(c.Totals));
        }
    }
}

TEST_F(RecordingPage, TimeBaseShowsAShareOfThePoints)
{
    // 257 points have 256 intervals between them. Half of 257 is 128.5, and the half point is
    // dropped.
    TTestSet &step = AddStep(1, 257);
    step.SetPlotTime(0.5f);
    ASSERT_EQ(step.SampleCount(), 257);
    Port().SetPlotTimeBase(Child<TGraph2D>(Port(), "spAvg1"), true, 50);
    EXPECT_EQ(Child<TGraph2D>(Port(), "spAvg1")->SampleCount(), 128);
    // 127 sample steps of 0.5 s / 256: 0.248 s over 10 divisions gives 25 ms per division.
    EXPECT_EQ(Child<TGraph2D>(Port(), "spAvg1")->GetCaption(5), QStringLiteral("25.0ms/div"));
    // The false flag takes the time caption away again, and 100 percent brings back all points.
    Port().SetPlotTimeBase(Child<TGraph2D>(Port(), "spAvg1"), false, 100);
    EXPECT_EQ(Child<TGraph2D>(Port(), "spAvg1")->SampleCount(), 257);
    EXPECT_TRUE(Child<TGraph2D>(Port(), "spAvg1")->GetCaption(5).isEmpty());
}

TEST_F(RecordingPage, AutoRangeOverFlatCurvesTakesTheDefault)
{
    // The curves are left as allocated, with no signal in them, so there is no amplitude to scale
    // by.
    AddStep(3, 64);
    Port().ApplyRecordingView(2);
    // The forced call fills the whole history, which is why every one of its values is checked and
    // not just the mean.
    Port().AutoScaleAverages(true);
    for (float v : Port().RecordingState().FScaleHistory.Values)
        EXPECT_FLOAT_EQ(v, 2e-5f);
    // The scale is looked up in the page's own table, so the expectation does not rest on
    // particular ranges. Both plots then reach a tenth beyond it, up and down.
    const float scale = ChooseZoomScale(Port().RecordingState().FZoomTable, 2e-5f);
    EXPECT_FLOAT_EQ(Child<TGraph2D>(Port(), "spAvg1")->SampleMax(), 1.1f * scale);
    EXPECT_FLOAT_EQ(Child<TGraph2D>(Port(), "spAvg2")->SampleMin(), -1.1f * scale);
}

TEST_F(RecordingPage, ViewCodesShowTheirPanelsAndCaptions)
{
    AddStep(1, 64);
    // View 0 shows the biosignal, 1 both panels, 2 the averages, 3 the biosignal with the analysis
    // taken off the curves tab, and 4 neither panel.
    struct Case
    {
        uint8_t View;
        bool Averages;
        bool Biosignal;
        bool AnalysisOnTab;
    } cases[] = {{0, false, true, true},
                 {1, true, true, true},
                 {2, true, false, true},
                 {3, false, true, false},
                 {4, false, false, false}};
    TfmPort &port = Port();
    for (const Case &c : cases) {
        // The views follow each other on the same page, so each must also undo what the one before
        // has shown, hidden or moved.
        port.ApplyRecordingView(c.View);
        EXPECT_EQ(port.RecordingState().FViewCode, c.View);
        EXPECT_EQ(!Child<QWidget>(port, "paRecRes")->isHidden(), c.Averages) << int(c.View);
        EXPECT_EQ(!Child<QWidget>(port, "paRecBio")->isHidden(), c.Biosignal) << int(c.View);
        // The analysis panel is not hidden but given another parent in views 3 and 4. The menu
        // entry for the typical curve is enabled only while the panel is on the tab.
        EXPECT_EQ(Child<QWidget>(port, "paEval")->parentWidget() == Child<QWidget>(port, "tsCurves"), c.AnalysisOnTab)
            << int(c.View);
        EXPECT_EQ(Child<QAction>(port, "miSaveTypicalCurve")->isEnabled(), c.AnalysisOnTab);
        EXPECT_EQ(port.RecordingState().FShowFlags[rpAvg1][0], c.Averages);
        EXPECT_EQ(port.RecordingState().FShowFlags[rpBio1][0], c.Biosignal);
        if (c.Averages) {
            EXPECT_EQ(Child<TGraph2D>(port, "spAvg1")->GetCaption(2), QStringLiteral("Averaged Response"));
        }
        if (c.Biosignal) {
            EXPECT_EQ(Child<TGraph2D>(port, "spBio1")->GetCaption(2), QStringLiteral("Single Response"));
        }
        // Without averages the biosignal plot names the stimulus.
        EXPECT_EQ(Child<TGraph2D>(port, "spBio1")->GetCaption(1).isEmpty(), c.Averages) << int(c.View);
    }
    // The last view applied was 4, which shows neither panel, and still one of the three entries
    // has to carry the mark.
    EXPECT_TRUE(Child<QAction>(port, "miShowAvg")->isChecked() || Child<QAction>(port, "miShowBio")->isChecked() ||
                Child<QAction>(port, "miShowBoth")->isChecked());
    port.miShowBioClick(Child<QAction>(port, "miShowBio"));
    EXPECT_EQ(port.RecordingState().FViewCode, 0);
    EXPECT_TRUE(Child<QAction>(port, "miShowBio")->isChecked());
}

TEST_F(RecordingPage, MutingChannelTwoEndsTheSplitAndTheLastUnmutesAll)
{
    AddStep(3, 64);
    TfmPort &port = Port();
    // The split must be on before the muting, or its end would prove nothing. Channel 2 is then in
    // the second plot and not in the first.
    Child<QCheckBox>(port, "cbSplitRecWin")->setChecked(true);
    port.ApplyRecordingView(1);
    EXPECT_TRUE(port.RecordingState().FSplit);
    EXPECT_TRUE(port.RecordingState().FShowFlags[rpAvg2][1]);
    EXPECT_FALSE(port.RecordingState().FShowFlags[rpAvg1][1]);
    port.BuildMuteMenu();
    const QList<QAction *> entries = Child<QMenu>(port, "miMuteChans")->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[1]->text(), QStringLiteral("Mute Channel 2"));
    // Channel 2 is bit 1, so the mask becomes 2. Channel 1 alone is no pair: the split ends, and
    // channel 2 appears in neither plot.
    entries[1]->trigger();
    EXPECT_EQ(port.Session().FMuteMask, 2);
    EXPECT_FALSE(port.RecordingState().FSplit);
    EXPECT_FALSE(port.RecordingState().FShowFlags[rpAvg1][1] || port.RecordingState().FShowFlags[rpAvg2][1]);
    // Muting channel 1 as well would leave nothing to show. The mask is cleared instead, and with
    // both channels back the split returns.
    Child<QMenu>(port, "miMuteChans")->actions()[0]->trigger();
    EXPECT_EQ(port.Session().FMuteMask, 0);
    EXPECT_TRUE(port.RecordingState().FSplit);
    // Triggering a checkable entry ticks it, so the mark has to be taken off again when all
    // channels are unmuted.
    EXPECT_FALSE(Child<QMenu>(port, "miMuteChans")->actions()[0]->isChecked());
}

TEST_F(RecordingPage, ThreeChannelsNeverSplit)
{
    // The fixture starts with two channels. Both counts are raised before the step is added, so
    // that its mask 7 fits the system.
    GeneralData().ChannelCount = 3;
    Record().TechChans = 3;
    // RecSplit 1 asks for the split outright, and three channels still refuse it.
    AddStep(7, 64).RecSplit = 1;
    Port().ApplyRecordingView(1);
    EXPECT_FALSE(Port().RecordingState().FSplit);
    EXPECT_TRUE(Child<TGraph2D>(Port(), "spAvg2")->isHidden());
}

TEST_F(RecordingPage, ReptStepShowsTheOtherCyclesAsCurves)
{
    TTestSet &step = AddStep(1, 64, 3, 3);
    for (int j = 0; j < 3; ++j) {
        step.Channel(1)->SlotCounts[size_t(j)] = 2;
        // Cycle 1 holds 1 µV, cycle 2 holds 2 µV and cycle 3 holds 3 µV, so a value read from a
        // plot names its cycle.
        std::fill(step.Channel(1)->SlotBuffers[size_t(j)].begin(), step.Channel(1)->SlotBuffers[size_t(j)].end(),
                  float(j + 1) * 1e-6f);
    }
    TfmPort &port = Port();
    port.FillCycleList();
    EXPECT_FALSE(Child<QComboBox>(port, "cbRepeats")->isHidden());
    ASSERT_EQ(Child<QComboBox>(port, "cbRepeats")->count(), 3);
    EXPECT_EQ(Child<QComboBox>(port, "cbRepeats")->itemText(2), QStringLiteral("3. Cycle"));
    port.ApplyRecordingView(2);
    // The list counts from zero and FCurSlot from one, so entry 1 selects cycle 2.
    Child<QComboBox>(port, "cbRepeats")->setCurrentIndex(1);
    EXPECT_EQ(port.Session().FCurSlot[0], 2);
    TGraph2D *plot = Child<TGraph2D>(port, "spAvg1");
    // Cycle curves are numbered channel plus six times the cycle: for channel 1 these are 7, 13
    // and 19.
    EXPECT_TRUE(plot->GetChanVisible(1 + 6));
    EXPECT_FALSE(plot->GetChanVisible(1 + 12)); // the current cycle is the main curve
    EXPECT_TRUE(plot->GetChanVisible(1 + 18));
    EXPECT_FLOAT_EQ(plot->GetValue(1 + 18, 5), 3e-6f);
    // The main curve, number 1, carries the selected cycle 2 and therefore 2 µV.
    EXPECT_FLOAT_EQ(plot->GetValue(1, 5), 2e-6f);

    // A step in averaging mode 1 has no cycles to choose from, so filling the list again must hide
    // it.
    Record().ClearSteps();
    AddStep(1, 64, 1);
    port.FillCycleList();
    EXPECT_TRUE(Child<QComboBox>(port, "cbRepeats")->isHidden());
}

TEST_F(RecordingPage, AlteStepShowsTheCorrelationOfItsSlots)
{
    TTestSet &step = AddStep(1, 64, 4, 2);
    step.CorrWinFr = 0;
    step.CorrWinTo = 1;
    step.CorrThreshold = 80;
    for (int j = 0; j < 2; ++j) {
        step.Channel(1)->SlotCounts[size_t(j)] = 1;
        // Both slots get the same sawtooth, hence 100 percent. It must not be flat, because a
        // correlation is not defined for a curve without variation.
        for (int i = 0; i < 64; ++i)
            step.Channel(1)->SlotBuffers[size_t(j)][size_t(i)] = float(i % 8);
    }
    Port().ApplyRecordingView(2);
    Port().ShowCycleCurves();
    // Unlike the REPT step, where the current cycle is left out, both slots appear here as curves
    // of their own, 7 and 13.
    EXPECT_TRUE(Child<TGraph2D>(Port(), "spAvg1")->GetChanVisible(1 + 6));
    EXPECT_TRUE(Child<TGraph2D>(Port(), "spAvg1")->GetChanVisible(1 + 12));
    EXPECT_EQ(Child<TGraph2D>(Port(), "spAvg1")->GetCaption(4), QStringLiteral("Correlation: 100%"));
}

TEST_F(RecordingPage, ShadowCurvesOnlyForACompatibleStep)
{
    struct Case
    {
        // The step itself has 64 points. A shadow of 128 points does not match it and is not
        // drawn.
        int ShadowPoints;
        bool Shown;
    } cases[] = {{64, true}, {128, false}};
    for (const Case &c : cases) {
        Record().ClearSteps();
        // Added first after the steps were cleared, this is step 1, the number given to Shadow
        // below. The step added after it becomes the current one.
        TTestSet &shadow = AddStep(3, c.ShadowPoints);
        for (int ch = 1; ch <= 2; ++ch)
            shadow.Channel(ch)->Curve.assign(size_t(c.ShadowPoints), float(ch) * 1e-6f);
        TTestSet &step = AddStep(3, 64);
        step.Shadow = 1;
        Port().ApplyRecordingView(2);
        Port().ShowShadowCurves();
        // Two system channels: the shadows of channels 1 and 2 are curves 31 and 32.
        for (int ch = 1; ch <= 2; ++ch) {
            EXPECT_EQ(Child<TGraph2D>(Port(), "spAvg1")->GetChanVisible(30 + ch), c.Shown) << c.ShadowPoints;
            // A hidden shadow curve has no colour or values worth checking.
            if (!c.Shown) continue;
            EXPECT_EQ(Child<TGraph2D>(Port(), "spAvg1")->GetChanColor(30 + ch), kTeal);
            EXPECT_FLOAT_EQ(Child<TGraph2D>(Port(), "spAvg1")->GetValue(30 + ch, 3), float(ch) * 1e-6f);
        }
    }
}

TEST_F(RecordingPage, GridStylesReachAllSevenPlots)
{
    TfmPort &port = Port();
    // The four recording plots and the three of the evaluation; one choice in the menu has to
    // reach them all.
    const std::array<TGraph2D *, 7> plots{Child<TGraph2D>(port, "spAvg1"),   Child<TGraph2D>(port, "spAvg2"),
                                          Child<TGraph2D>(port, "spBio1"),   Child<TGraph2D>(port, "spBio2"),
                                          Child<TGraph2D>(port, "spEval"),   Child<TGraph2D>(port, "spEval2"),
                                          Child<TGraph2D>(port, "grEvalRef")};
    const struct
    {
        QAction *Entry;
        TGridStyle Style;
        TColor Grid;
    } cases[] = {{Child<QAction>(port, "miGridDots"), gsDots, 0xFFFFFF},
                 {Child<QAction>(port, "MenuItem3"), gsCross, 0xC0C0C0},
                 {Child<QAction>(port, "miGridAxis"), gsAxis, 0xC0C0C0},
                 {Child<QAction>(port, "MenuItem1"), gsLines, 0x808080}};
    for (const auto &c : cases) {
        c.Entry->trigger();
        for (TGraph2D *plot : plots) {
            EXPECT_EQ(plot->GridStyle(), c.Style) << plot->objectName().toStdString();
            EXPECT_EQ(plot->GridColor(), c.Grid) << plot->objectName().toStdString();
        }
    }
    // MenuItem1 was the entry triggered, yet the mark is found on miGridLines: the entries of the
    // two menus are kept in step.
    EXPECT_TRUE(Child<QAction>(port, "miGridLines")->isChecked());
    EXPECT_FALSE(Child<QAction>(port, "miGridAxis")->isChecked());
}

TEST_F(RecordingPage, DarkRoomSwitchesColoursTabsAndBorder)
{
    AddStep(1, 64);
    TfmPort &port = Port();
    // The dark room takes away the window frame, tab bar and status bar, and brings the tsTest
    // page to the front.
    port.SetRedlightMode(true);
    EXPECT_TRUE(port.WindowState().FDarkRoom);
    EXPECT_EQ(Child<QPushButton>(port, "btnRL")->text(), QStringLiteral("Redlight Off"));
    EXPECT_TRUE(port.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(Child<QTabWidget>(port, "pcPort")->tabBar()->isHidden());
    EXPECT_TRUE(port.statusBar()->isHidden());
    EXPECT_EQ(Child<QTabWidget>(port, "pcPort")->currentWidget(), Child<QWidget>(port, "tsTest"));
    // Red is the lowest byte of a TColor, so 0x0000FF is the same red as QColor(255, 0, 0) below.
    EXPECT_EQ(port.SchemeTextColor(), TColor(0x0000FF));
    EXPECT_EQ(Child<TGraph2D>(port, "spAvg1")->Color(), clBlack);
    EXPECT_EQ(Child<TGraph2D>(port, "spAvg1")->GetChanColor(1), TColor(0x0000FF));
    EXPECT_EQ(port.palette().color(QPalette::WindowText), QColor(255, 0, 0));

    // Switching off has to restore each of the parts changed above, not only the colours.
    port.SetRedlightMode(false);
    EXPECT_FALSE(port.WindowState().FDarkRoom);
    EXPECT_EQ(Child<QPushButton>(port, "btnRL")->text(), QStringLiteral("Redlight On"));
    EXPECT_FALSE(port.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(Child<QTabWidget>(port, "pcPort")->tabBar()->isHidden());
    EXPECT_FALSE(port.statusBar()->isHidden());
    EXPECT_TRUE(Child<QTabWidget>(port, "pcPort")
                    ->isTabVisible(Child<QTabWidget>(port, "pcPort")->indexOf(Child<QWidget>(port, "tsEval"))));
    // The plot background depends on cbBOW: 0xE4ECEC is the bright (236, 236, 228), 0x400000 the
    // dark blue (0, 0, 64). The two are exchanged for each other in the scheme table.
    EXPECT_EQ(Child<TGraph2D>(port, "spAvg1")->Color(),
              Child<QCheckBox>(port, "cbBOW")->isChecked() ? TColor(0xE4ECEC) : TColor(0x400000));
}

TEST_F(RecordingPage, RedlightFollowsTheStepUnlessManual)
{
    TTestSet &step = AddStep(1, 64);
    step.Redlight = true;
    TfmPort &port = Port();
    // Ticked before the page is entered, since the step asks for redlight and the automation would
    // otherwise switch the dark room on too early.
    Child<QCheckBox>(port, "cbManualRedlight")->setChecked(true);
    // Entering the page runs the automation too.
    Child<QTabWidget>(port, "pcPort")->setCurrentWidget(Child<QWidget>(port, "tsTest"));
    port.ApplyRedlight();
    EXPECT_FALSE(port.WindowState().FDarkRoom);
    // With the box off, each call of ApplyRedlight brings the dark room in line with the step, in
    // both directions.
    Child<QCheckBox>(port, "cbManualRedlight")->setChecked(false);
    port.ApplyRedlight();
    EXPECT_TRUE(port.WindowState().FDarkRoom);
    step.Redlight = false;
    port.ApplyRedlight();
    EXPECT_FALSE(port.WindowState().FDarkRoom);
}

TEST_F(RecordingPage, DisplayRangesSetTheConversionOfActiveChannels)
{
    TTestSet &step = AddStep(1, 64);
    TAmplCtrl *ampl = Port().Forms().AmplGui->Amplifier();
    ASSERT_NE(ampl, nullptr);
    step.AmplChannel[0].Range = ampl->GetRangeValue(1, 2);
    // Channel 2 is not active. A value other than 1 is put in beforehand to show that loading
    // resets it.
    Port().DevCtrl()->ChannelGain[1] = 0.5f;
    Port().LoadDisplayRanges();
    // The conversion is the reciprocal of the amplifier gain. ChannelGain counts from zero, so
    // entry 0 is channel 1.
    EXPECT_FLOAT_EQ(Port().DevCtrl()->ChannelGain[0], 1 / ampl->GetGainValue(1, 2));
    EXPECT_FLOAT_EQ(Port().DevCtrl()->ChannelGain[1], 1.0f);
    EXPECT_FLOAT_EQ(Port().RecordingState().FLargestRange, ampl->GetRangeValue(1, 2));
    // The zoom one above the channel's range in the table, with nothing stored.
    EXPECT_EQ(Port().RecordingState().FAvgZoomIndex, 12);
    EXPECT_EQ(Port().RecordingState().FBioZoomDefault, 12);
}

TEST_F(RecordingPage, ZoomButtonsStepAndStoreTheIndex)
{
    AddStep(1, 64);
    Record().ShortName = QStringLiteral("ERG Standard");
    TfmPort &port = Port();
    port.ApplyRecordingView(1);
    port.LoadDisplayRanges();
    const int start = port.RecordingState().FAvgZoomIndex;
    // Plus enlarges the curves by choosing the next smaller scale, so the index goes down by one.
    Child<QPushButton>(port, "btnAvgPlus")->click();
    EXPECT_EQ(port.RecordingState().FAvgZoomIndex, start - 1);
    // The index counts from one: start - 1 is the table element start - 2.
    EXPECT_FLOAT_EQ(Child<TGraph2D>(port, "spAvg1")->SampleMax(),
                    1.1f * port.RecordingState().FZoomTable[size_t(start - 2)]);
    // The new index is stored with the click itself, without a separate step to save it.
    EXPECT_EQ(port.DefaultRangeValue(true, false, 1), start - 1);
    // This button goes the opposite way on the averages and returns to the index at the start.
    Child<QPushButton>(port, "btn11")->click();
    EXPECT_EQ(port.RecordingState().FAvgZoomIndex, start);
    // Two clicks more than the table has entries are certain to reach its end. The index must stay
    // on the last entry, which equals the table size as it counts from one.
    for (size_t n = 0; n < port.RecordingState().FZoomTable.size() + 2; ++n)
        Child<QPushButton>(port, "btnBioMinus")->click();
    EXPECT_EQ(port.RecordingState().FBioZoomIndex, int(port.RecordingState().FZoomTable.size()));
}

TEST_F(RecordingPage, ArtifactKeysOnlyWithTheirPanel)
{
    TTestSet &step = AddStep(1, 64);
    step.ArtAbs = false;
    step.ArtLvl = 0.25f;
    TfmPort &port = Port();
    // The panel is still hidden, so the key must leave the level alone.
    port.ChangeArtifactLevel(-1);
    EXPECT_FLOAT_EQ(step.ArtLvl, 0.25f);
    Child<QWidget>(port, "paArtCtrl")->setVisible(true);
    // The same call now lowers the relative level by 0.05, and the label shows it in percent.
    port.ChangeArtifactLevel(-1);
    EXPECT_NEAR(step.ArtLvl, 0.20f, 1e-6f);
    EXPECT_EQ(Child<QLabel>(port, "lbArtCtrl")->text(), QStringLiteral("Artif. detection level: 20%"));
    // The button takes the same step upwards as the key.
    Child<QPushButton>(port, "btnArtUp")->click();
    EXPECT_NEAR(step.ArtLvl, 0.25f, 1e-6f);
    EXPECT_EQ(Child<QLabel>(port, "lbArtCtrl")->text(), QStringLiteral("Artif. detection level: 25%"));
}

TEST_F(RecordingPage, OffsetLineEntriesFollowEachOther)
{
    TfmPort &port = Port();
    // One entry switches the line on and the other switches it off, which works only if both share
    // one state. The plots have to follow whichever entry was used.
    Child<QAction>(port, "miEOffsetLine")->trigger();
    EXPECT_TRUE(Child<QAction>(port, "miOffsetLine")->isChecked());
    EXPECT_TRUE(Child<TGraph2D>(port, "spAvg1")->ShowBaseLines() && Child<TGraph2D>(port, "spAvg2")->ShowBaseLines());
    Child<QAction>(port, "miOffsetLine")->trigger();
    EXPECT_FALSE(Child<QAction>(port, "miEOffsetLine")->isChecked());
    EXPECT_FALSE(Child<TGraph2D>(port, "spAvg1")->ShowBaseLines());
}

TEST_F(RecordingPage, StepListMarksTheSelectionInTheScheme)
{
    AddStep(1, 64);
    TfmPort &port = Port();
    port.UpdateStepList();
    // ASSERT because entry 0 is drawn below and has to exist.
    ASSERT_GE(Child<QListWidget>(port, "clbTests")->count(), 1);
    const struct
    {
        // The selection is grey in normal light and dark red in the dark room; an unselected entry
        // keeps the base colour of the list.
        bool DarkRoom;
        bool Selected;
        QColor Fill;
    } cases[] = {{false, true, QColor(192, 192, 192)},
                 {true, true, QColor(128, 0, 0)},
                 {false, false, Child<QListWidget>(port, "clbTests")->palette().color(QPalette::Base)}};
    for (const auto &c : cases) {
        port.SetDarkRoom(c.DarkRoom);
        QImage image(200, 20, QImage::Format_RGB32);
        // Blue is none of the selection colours, so a spot left unpainted cannot pass for a
        // selected entry.
        image.fill(Qt::blue);
        QPainter painter(&image);
        port.clbTestsDrawItem(painter, 0, image.rect(), c.Selected, false);
        // The painter has to be finished before the image is read.
        painter.end();
        // Right of the text.
        EXPECT_EQ(image.pixelColor(195, 15), c.Fill) << c.DarkRoom << c.Selected;
    }
    // The last case has already left the dark room; this keeps the state normal should another
    // case be added after it.
    port.SetDarkRoom(false);
}
