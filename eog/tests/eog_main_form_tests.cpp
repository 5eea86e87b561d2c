/*
 * Drives the main window through the fixture and checks what it shows and sends: captions, totals,
 * plots, messages and the bytes for the parallel port. Tests write straight into the record or the
 * session and then call the method that carries the values to the screen, as a plain field write
 * redraws nothing. Files and fake devices have to be in place before Start, which writes the
 * configuration and launches the program. Plot points and tags count from 1, the record's vectors
 * from 0.
 */
#include "common/config/app_terminate.h"
#include "common/controls/radio_group.h"
#include "common/convert/si_text.h"
#include "common/ini/ini_file.h"
#include "common/plot/graph2d.h"
#include "common/testkit/click_visible.h"
#include "common/version/version_info.h"
#include "devices/testkit/fake_ppdev.h"
#include "eog/controls/ampl_chan_setup.h"
#include "eog/record/eog_data.h"
#include "eog/tests/ocumbra_fixture.h"
#include "platform/testkit/files.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace eogtest;

namespace {
// Start writes the configuration and launches; ShowRuns puts a program with round times into the
// record. Tests that depend on block or cycle numbers use the values ShowRuns sets.
class EOGMainForm : public OcumbraFixture
{
protected:
    // Controls: further keys of the system configuration's Controls section.
    void Start(const QString &Extra = QString(), int Channels = 2, const QString &Controls = QString())
    {
        // The base text is changed by search and replace, which does nothing without a match. It
        // must therefore contain "ChannelCount=2" and a "[Controls]" line, or Channels and
        // Controls have no effect.
        QString sys = SysIni(Extra);
        sys.replace(QStringLiteral("ChannelCount=2"), QStringLiteral("ChannelCount=%1").arg(Channels));
        sys.replace(QStringLiteral("[Controls]\n"), QStringLiteral("[Controls]\n") + Controls);
        LayOutBase(sys);
        Launch();
    }

    // The record with these runs, sized and shown again.
    void ShowRuns(bool FO, bool SO)
    {
        // 12 cycles of 75 s make 15 minutes of FO, and 15 minutes each of dark and light make 30
        // minutes of SO.
        TEOGData &r = *Main().Record();
        r.FOEnabled = FO;
        r.SOEnabled = SO;
        r.Cycles = 12;
        r.CycleTime = 75;
        r.SOPause = 20;
        r.DarkTime = 15;
        r.LightTime = 15;
        // Has to come after the fields and before ShowRecord: the counts and arrays follow from
        // the fields, and the window would otherwise draw with the old sizes.
        r.RecalcSizes();
        Main().ShowRecord();
    }

    static QStringList Items(const QComboBox *Box)
    {
        QStringList items;
        for (int i = 0; i < Box->count(); ++i)
            items << Box->itemText(i);
        return items;
    }
};
} // namespace

TEST_F(EOGMainForm, ShowsTheRecordTheCaptionAndTheGridHeadings)
{
    Start();
    TfmEOG &form = Main();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("DAVIdidi EOG  ") + GetShortVersion());
    form.Record()->Patient.Name = QStringLiteral("Smith");
    form.Record()->Patient.CName = QStringLiteral("Anna");
    form.Session().EasyMode = true;
    // The name and the mode were set directly, so the caption has to be rebuilt by hand.
    form.UpdateCaption();
    EXPECT_EQ(form.windowTitle(),
              QStringLiteral("DAVIdidi EOG standard ") + GetShortVersion() + QStringLiteral(" - Smith, Anna"));
    EXPECT_EQ(form.lbUser->text(), QStringLiteral("Current Operator: ") + form.Record()->Operator);
    EXPECT_TRUE(form.lbClinic->text().startsWith(QStringLiteral("Clinic/Practice : ")));
    EXPECT_TRUE(form.lbAddress->text().startsWith(QStringLiteral("Address         : ")));
    // Row first, then column: the row picks the quantity and the column the eye, 1 for right and 2
    // for left.
    const std::tuple<QTableWidget *, int, int, const char *> cells[] = {
        {form.sgSORes, 0, 0, "SO Values"},   {form.sgSORes, 1, 0, "Trough"},  {form.sgSORes, 3, 0, "Peak"},
        {form.sgSORes, 5, 0, "Arden Ratio"}, {form.sgSORes, 0, 1, "Right"},   {form.sgSORes, 0, 2, "Left"},
        {form.sgFORes, 0, 0, "FO Values"},   {form.sgFORes, 1, 0, "FO Max."}, {form.sgFORes, 2, 0, "FO Min."},
        {form.sgFORes, 3, 0, "FO Ratio"},    {form.sgFORes, 0, 2, "Left"}};
    for (const auto &[grid, row, col, text] : cells)
        EXPECT_EQ(grid->item(row, col)->text(), QLatin1String(text));
    EXPECT_EQ(form.lbLeftOn->text(), QStringLiteral("L"));
    EXPECT_EQ(form.lbRightOn->text(), QStringLiteral("R"));
    EXPECT_EQ(form.rgStimSel->property("title").toString(), QStringLiteral("Device"));
    EXPECT_TRUE(form.lbSettings->text() == form.Record()->GetProgramSummary());
    // Showing the record also leaves the summary in ExtractInfo, so label and record must agree.
    EXPECT_EQ(form.Record()->ExtractInfo, form.lbSettings->text());
    // Idle, 67 samples a channel for 50 analysed.
    EXPECT_EQ(form.StatusText(0), QStringLiteral("Idle"));
    EXPECT_EQ(form.Session().BlockLength, 67);
}

// FO alone is 12 * 75 = 900 s plus 20 s, or 15:20; SO alone is 1800 s less 20 s, or 29:40. Both
// together are 920 + 1780 = 2700 s, or 45:00. The 20 s equal the SOPause that ShowRuns sets.
TEST_F(EOGMainForm, TotalsOfTheRuns)
{
    Start();
    const struct
    {
        bool FO, SO;
        const char *Total;
    } cases[] = {{true, false, "Total: 00:15:20"}, {false, true, "Total: 00:29:40"}, {true, true, "Total: 00:45:00"}};
    for (const auto &c : cases) {
        ShowRuns(c.FO, c.SO);
        EXPECT_EQ(Main().lbXDiv->text(), QLatin1String(c.Total));
        // The FO plots are there exactly when FO is enabled; the run with SO alone must hide them.
        EXPECT_EQ(!Main().fscpR->isHidden(), c.FO);
        EXPECT_EQ(!Main().fscpL->isHidden(), c.FO);
    }
}

TEST_F(EOGMainForm, ChannelMapsListTheConfiguredChannels)
{
    for (const int channels : {2, 4}) {
        Start(QString(), channels);
        // "Off" takes index 0, so the index in the list is the channel number itself: 1 selects
        // C1. The checks below compare the index with the record's channel for that reason.
        QStringList expected{QStringLiteral("Off")};
        for (int n = 1; n <= channels; ++n)
            expected << QStringLiteral("C%1").arg(n);
        EXPECT_EQ(Items(Main().cbC1Map), expected);
        EXPECT_EQ(Items(Main().cbC2Map), expected);
        EXPECT_EQ(Main().cbC1Map->currentIndex(), Main().Record()->RightChannel);
        EXPECT_EQ(Main().cbC2Map->currentIndex(), Main().Record()->LeftChannel);
        // The channel count is read at the start, so the program must end before the next turn
        // launches it with another one.
        Finish();
    }
}

TEST_F(EOGMainForm, SlowDimIsKeptWithinItsRange)
{
    // Written before Start, as the value has to be there when the program launches. 12 is above
    // the range and must come out as its upper end, 9.
    WriteBytes(Prog + QStringLiteral("/eogctrl.ini"), "[G382]\nSlowDim=12\n");
    Start();
    EXPECT_EQ(Main().edDimUp->text(), QStringLiteral("9"));
}

TEST_F(EOGMainForm, AParallelPortThatCannotBeOpenedSwitchesTheG370Off)
{
    // The section key is hexadecimal and the G370LPT value decimal: 888 is 0x378, so both name the
    // same port. The path behind it does not exist, which makes the opening fail.
    Start(QStringLiteral("[Basics]\nStimulatorPC=0\n[ParallelPorts]\n378=") + Root +
              QStringLiteral("/no-such-parport\n"),
          2, QStringLiteral("G370LPT=888\n"));
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("found LPT G370 mode @0x378")));
    EXPECT_TRUE(Boxes().contains(QStringLiteral("DLL Init G370 LPT failed: inpout32.dll")));
    // Port 0 stands for "no G370" from here on, and later commands are skipped instead of written.
    EXPECT_EQ(Main().Session().G370Port, 0);
    // The log shows the converted command, 0x38 for the argument 0x31, so the conversion takes
    // place even when nothing is sent.
    Main().ProgramG370(0x31);
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("skip prg g370, no local LPT, cmd=0x38")));
}

TEST_F(EOGMainForm, TheG370GetsItsBitsAndOneAtTheEnd)
{
    // Must exist before Start, because the port is opened during the launch.
    TFakePpdev ppdev;
    Start(QStringLiteral("[Basics]\nStimulatorPC=0\n[ParallelPorts]\n378=/dev/parport0\n"), 2,
          QStringLiteral("G370LPT=888\n"));
    // An assertion, as without an open port no byte would be written and the list at the end would
    // mean nothing.
    ASSERT_EQ(Main().Session().G370Port, 0x378);
    EXPECT_FALSE(Boxes().contains(QStringLiteral("DLL Init G370 LPT failed: inpout32.dll")));
    Main().ProgramG370(0x22);
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("prg g370 to: 0x60")));
    // The last byte, 0x01, is written as the program ends, so the calls can be read only after
    // this. It also ends the program while ppdev, a local of this test, still exists.
    Finish();
    QList<uint8_t> data;
    // Other calls to the port are recorded too; just the data bytes count here.
    for (const TFakePpdev::TCall &call : ppdev.Calls)
        if (call.Kind == TFakePpdev::TCall::WriteData) data << call.Value;
    // Compares the whole list, so an additional write at the start or between the two would fail
    // as well.
    EXPECT_EQ(data, (QList<uint8_t>{0x60, 0x01}));
}

TEST_F(EOGMainForm, CloseAsksAndOnlyOKEndsTheProgram)
{
    Start();
    // The answer must be registered before the click, since the question comes up while the click
    // is being handled.
    Answer(QStringLiteral("Do you really want to quit?"), mrCancel);
    EXPECT_TRUE(ClickVisible(Main().btnLeaveProg));
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Do you really want to quit?")));
    EXPECT_FALSE(ApplicationTerminated());
    EXPECT_TRUE(Main().isVisible());
    // Unsaved data and Cancel in the save question keep the program too.
    Answer(QStringLiteral("Do you really want to quit?"), mrOk);
    Answer(QStringLiteral("Exam. data not written to database, save first?"), mrCancel);
    // Marks the record as holding data that have not been saved, which brings up the save
    // question.
    Main().Record()->Empty = false;
    Main().close();
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Exam. data not written to database, save first?")));
    EXPECT_FALSE(ApplicationTerminated());
    // With nothing to save, the same close now goes through, so it was the Cancel that held the
    // program before.
    Main().Record()->Empty = true;
    Main().close();
    EXPECT_TRUE(ApplicationTerminated());
}

TEST_F(EOGMainForm, TheAmplifierFormIsRefusedWhileRunning)
{
    Start();
    // The button is on this page, and ClickVisible needs it to be showing.
    Main().pcEOG->setCurrentWidget(Main().tsTest);
    for (const uint8_t state : {esRunning, esBiosignal}) {
        // The list of boxes is compared as a whole below, so the message from the turn before has
        // to go first.
        ClearBoxes();
        Main().Session().RunState = state;
        EXPECT_TRUE(ClickVisible(Main().btnImped));
        EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Cannot execute function when running - Stop first")});
    }
    // No run was started; the state was just set. It goes back to idle so that the program does
    // not end as if one were active.
    Main().Session().RunState = esIdle;
}

// The first case has both zooms at 1. The second has a quarter of the range and different zooms,
// so a mix-up of signal and result zoom shows: the signal limit is 1.1 * 0.0005 * 0.5 = 0.000275,
// the upper result limit 1.6 * 0.0005 * 2 = 0.0016.
TEST_F(EOGMainForm, TracesFollowTheRangeAndTheZooms)
{
    Start();
    TfmEOG &form = Main();
    TEOGData &r = *form.Record();
    const struct
    {
        float Range, SignalZoom, ResultZoom, SignalStep, ResultStep;
    } cases[] = {{0.002f, 1, 1, 0.001f, 0.0005f}, {0.0005f, 0.5f, 2, 0.0001f, 0.00025f}};
    for (const auto &c : cases) {
        r.Channel(1).Range = c.Range;
        form.Session().SignalZoom = c.SignalZoom;
        form.Session().ResultZoom = c.ResultZoom;
        // Range and zooms are plain values, and this call brings them to the plots.
        form.RescaleTraces();
        EXPECT_FLOAT_EQ(form.Session().DisplayRange, c.Range);
        EXPECT_FLOAT_EQ(form.BioR->SampleMax(), 1.1f * c.Range * c.SignalZoom);
        // The signal plots are symmetric about zero, whereas the result plots go from -0.1 to 1.6
        // times the zoomed range, as amplitudes need little room below zero.
        EXPECT_FLOAT_EQ(form.BioL->SampleMin(), -1.1f * c.Range * c.SignalZoom);
        EXPECT_FLOAT_EQ(form.BioR->GridSizeY(), c.SignalStep);
        EXPECT_EQ(form.BioR->GetCaption(0), FormatVolts(3, c.SignalStep) + QStringLiteral("/div"));
        EXPECT_FLOAT_EQ(form.sscpL->SampleMax(), 1.6f * c.Range * c.ResultZoom);
        EXPECT_FLOAT_EQ(form.fscpR->SampleMin(), -0.1f * c.Range * c.ResultZoom);
        EXPECT_FLOAT_EQ(form.sscpR->GridSizeY(), c.ResultStep);
        EXPECT_FLOAT_EQ(form.fscpL->GridSizeY(), c.ResultStep);
        // The phase line sits at 1.4 of the 1.6 above zero, near the top of the plot.
        EXPECT_FLOAT_EQ(form.sscpR->GetChanOffset(2), 1.4f * c.Range * c.ResultZoom);
        EXPECT_EQ(form.fscpR->GetCaption(0), FormatVolts(2, c.ResultStep) + QStringLiteral("/div"));
        EXPECT_EQ(form.fscpR->GetCaption(1), QStringLiteral("Right"));
        // The channel gains put the range on the converter's 5 V.
        EXPECT_FLOAT_EQ(form.Session().RangeHigh, float(r.ARMax) * c.Range / 100);
    }
}

TEST_F(EOGMainForm, PhaseLinesAndTheSwitchTag)
{
    Start();
    TfmEOG &form = Main();
    TEOGData &r = *form.Record();
    r.Channel(1).Range = 0.002f;
    // With 0 here the blocks per minute are worked out from TicksPerBlock. Both fields must be set
    // before ShowRuns, which recalculates the sizes.
    r.BlocksPerMinute = 0;
    r.TicksPerBlock = 5;
    ShowRuns(true, true);
    // The points 75 and 76 below are the last dark and the first light block for 15 minutes of 5
    // blocks each. With another count they would lie elsewhere, so the test stops here.
    ASSERT_EQ(r.DarkTime * r.BlocksPerMinute, 75);
    // The phase line is a twentieth of the range away from its zero, 0.0001 here, below for dark
    // and above for light.
    const float h = 0.002f / 20;
    EXPECT_FLOAT_EQ(form.sscpR->GetValue(2, 1), -h);
    EXPECT_FLOAT_EQ(form.sscpR->GetValue(2, 75), -h);
    EXPECT_FLOAT_EQ(form.sscpL->GetValue(2, 76), h);
    // The tag marks the switch and sits on the last dark block, not on the first light one.
    EXPECT_EQ(form.sscpR->GetTagIndex(5), 75);
    EXPECT_EQ(form.sscpR->GetTagKind(5), 1);
    // The phase lines leave the write position where the run writes next.
    EXPECT_EQ(form.sscpR->WriteIndex(), 1);
    // FO: the first cycle dark, the second light.
    EXPECT_FLOAT_EQ(form.fscpR->GetValue(2, 1), -h);
    EXPECT_FLOAT_EQ(form.fscpL->GetValue(2, r.FOTicksPerCycle + 1), h);
    // Here too the tag is on the last tick of the dark part, while the light value begins one tick
    // later.
    EXPECT_EQ(form.fscpR->GetTagIndex(1), r.FOTicksPerCycle);
    EXPECT_EQ(form.fscpR->WriteIndex(), 1);
}

TEST_F(EOGMainForm, AnEyeWithoutChannelIsLabelledOff)
{
    Start();
    TfmEOG &form = Main();
    // Channel 0 is "Off". The left eye keeps a channel, so its plain label shows that the eyes are
    // handled separately.
    form.Record()->RightChannel = 0;
    form.Record()->LeftChannel = 2;
    form.RescaleTraces();
    EXPECT_EQ(form.sscpR->GetCaption(1), QStringLiteral("Right: Off"));
    EXPECT_EQ(form.sscpL->GetCaption(1), QStringLiteral("Left"));
}

TEST_F(EOGMainForm, ARescaleKeepsTheLiveSamplesOnlyDuringARun)
{
    Start();
    TfmEOG &form = Main();
    // Idle comes last because its rescale clears the sample; it also leaves the session idle when
    // the test ends.
    for (const uint8_t state : {esRunning, esPaused, esIdle}) {
        // The sample is set anew in each turn, so no turn depends on what the one before left in
        // the plot.
        form.BioR->SetValue(1, 5, 1e-4f);
        form.Session().RunState = state;
        form.RescaleTraces();
        EXPECT_EQ(form.BioR->GetValue(1, 5), state == esIdle ? 0.0f : 1e-4f) << int(state);
    }
}

TEST_F(EOGMainForm, TheResultsViewShowsTheRatiosInsteadOfThePhaseLines)
{
    Start();
    TfmEOG &form = Main();
    // The caption takes its text from the grid, row 5 with the ratio, and not from the record. The
    // grid must therefore be filled before the view is switched.
    form.sgSORes->item(5, 1)->setText(QStringLiteral("1.8"));
    // An empty cell must give an empty caption, not the word "Ratio: " with nothing after it.
    form.sgSORes->item(5, 2)->setText(QString());
    form.SetSOResultView(true);
    EXPECT_EQ(form.sscpR->GetCaption(1), QStringLiteral("Ratio: 1.8"));
    EXPECT_EQ(form.sscpL->GetCaption(1), QString());
    for (TGraph2D *plot : {form.sscpR, form.sscpL}) {
        EXPECT_FALSE(plot->GetChanVisible(2));
        EXPECT_FALSE(plot->GetChanVisible(3));
    }
    // Switching back brings the phase lines into view again and removes the ratio.
    form.SetSOResultView(false);
    EXPECT_EQ(form.sscpR->GetCaption(1), QString());
    EXPECT_TRUE(form.sscpR->GetChanVisible(2));
    EXPECT_TRUE(form.sscpL->GetChanVisible(3));
}

TEST_F(EOGMainForm, TheOffChannelReadsZerosAtEveryFetch)
{
    Start();
    TEOGSession &session = Main().Session();
    // Checked before the loop, because the loop would pass on an empty buffer without looking at
    // anything.
    ASSERT_EQ(session.Buffer(TEOGSession::kOffChannel).size(), 67u);
    for (const float v : session.Buffer(TEOGSession::kOffChannel))
        ASSERT_EQ(v, 0.0f);
    // Whatever the buffer held before, a fetch leaves it zero: no channel feeds it.
    std::vector<float> &off = session.Buffer(TEOGSession::kOffChannel);
    // Zeros before the fetch would prove nothing, so the buffer is spoilt first.
    std::fill(off.begin(), off.end(), 7.0f);
    (void)session.FetchVoltageBlock();
    // The buffer is asked for again rather than read through the reference, so the check covers
    // what a caller gets after the fetch.
    for (const float v : session.Buffer(TEOGSession::kOffChannel))
        ASSERT_EQ(v, 0.0f);
    // Channels beyond the configured two have no buffer.
    EXPECT_TRUE(session.Buffer(3).empty());
}

TEST_F(EOGMainForm, TheRedrawsTakeTheCurvesFromTheRecord)
{
    Start();
    TfmEOG &form = Main();
    TEOGData &r = *form.Record();
    // Must come before the values are set, as it sizes the arrays of the record.
    ShowRuns(true, true);
    for (int i = 0; i < 3; ++i) {
        // Right and left get opposite signs and the FO arrays values of their own, so a redraw
        // from the wrong array shows. FOCurveLeft becomes 0, 3e-4 and 6e-4.
        r.BlockAmpRight[size_t(i)] = 1e-4f * float(i + 1);
        r.BlockAmpLeft[size_t(i)] = -1e-4f * float(i + 1);
        r.FOTickRight[size_t(i)] = 2e-4f;
        r.FOCurveLeft[size_t(i)] = 3e-4f * float(i);
    }
    // Draws the first three blocks. Point 3 is element 2 of the vector, 3e-4.
    form.RedrawSOCurves(3);
    EXPECT_FLOAT_EQ(form.sscpR->GetValue(1, 3), 3e-4f);
    EXPECT_FLOAT_EQ(form.sscpL->GetValue(1, 2), -2e-4f);
    // The recording view draws the tick values, the results view the FO curve with its limits.
    form.RedrawFOCurves(3);
    EXPECT_FLOAT_EQ(form.fscpR->GetValue(1, 2), 2e-4f);
    EXPECT_TRUE(form.fscpR->GetChanVisible(1));
    EXPECT_FALSE(form.fscpR->GetChanVisible(4));
    // The tags after those of the cycles, 13 and 14 for 12 cycles, belong to the FO limits; kind 0
    // means not shown.
    EXPECT_EQ(form.fscpR->GetTagKind(r.Cycles + 1), 0);
    r.ResultLeft.FOMin = 1e-4f;
    r.ResultLeft.FOMax = 5e-4f;
    // RedrawFOCurves goes by the current page, so the page has to change before the second call.
    form.pcEOG->setCurrentWidget(form.tsResult);
    form.RedrawFOCurves(3);
    EXPECT_FLOAT_EQ(form.fscpL->GetValue(4, 3), 6e-4f);
    EXPECT_TRUE(form.fscpL->GetChanVisible(4));
    EXPECT_FALSE(form.fscpL->GetChanVisible(1));
    // Offset: 0.55 r minus the curve's mean (3e-4 over the three values); r is fitted to the
    // largest block or tick value, 3e-4.
    EXPECT_FLOAT_EQ(form.Session().ResultRange, 3e-4f);
    // With a result zoom of 1 this is 1.65e-4 - 3e-4 = -1.35e-4: the curve is moved so that its
    // mean lies at 0.55 of the range.
    const float offset = 0.55f * form.Session().ResultRange * form.Session().ResultZoom - 3e-4f;
    EXPECT_NEAR(form.fscpL->GetChanOffset(4), offset, 1e-9);
    // A tag does not follow the channel's offset by itself, so the offset is part of its value.
    // With a zoom of 1 the minimum is at -0.35e-4 and the maximum at 3.65e-4.
    EXPECT_NEAR(form.fscpL->GetTagValue(r.Cycles + 1), offset + 1e-4f, 1e-9);
    EXPECT_NEAR(form.fscpL->GetTagValue(r.Cycles + 2), offset + 5e-4f, 1e-9);
    EXPECT_EQ(form.fscpL->GetTagKind(r.Cycles + 2), 3);
    // Without SO both SO plots are zeroed.
    r.SOEnabled = false;
    form.RedrawSOCurves(3);
    // The record still holds 3e-4 for this block, so the zero comes from the disabled SO and not
    // from missing data.
    EXPECT_EQ(form.sscpR->GetValue(1, 3), 0.0f);
}
