/*
 * Checks a recording step as the record creates it, after Reset, and after edits to its channels.
 * The tests write the public AmplChannel table directly and then call UpdateChannels, which
 * carries the change into the channel mask and the curve list read back afterwards. Record data
 * such as the channel count, the converter kind and the ini file is set before the step is made,
 * so that the step starts out under it. Channels and curves are numbered from 1, while the arrays
 * behind them start at 0.
 */
#include "fullfield/model/testkit/model_fixture.h"

#include "common/testkit/ini_values.h"
#include "platform/delphi/exceptions.h"

using StepTest = ModelFixture;

TEST_F(StepTest, NewStepHasTheResetDefaults)
{
    TTestSet &step = *Record().AddStep(QStringLiteral("S1"));
    EXPECT_EQ(step.ShortName, QStringLiteral("clear"));
    EXPECT_EQ(step.FileName, QStringLiteral("TEMP.rpt"));
    EXPECT_FLOAT_EQ(step.PlotTime(), 0.5f);
    EXPECT_FLOAT_EQ(step.StimRate(), 1.0f);
    EXPECT_EQ(step.SampleCount(), 512);
    // Bit c - 1 of the mask stands for channel c, so a new step has channel 1 alone, and curve 1
    // shows it.
    EXPECT_EQ(step.GetChannelMask(), 0b1);
    EXPECT_EQ(step.GetCurveCount(), 1);
    EXPECT_EQ(step.GetCurveChannel(1), 1);
    EXPECT_EQ(step.NumPoints(), 12);
    EXPECT_EQ(step.NumValues(), 8);
    for (const TTestPoint &point : step.Point)
        EXPECT_FALSE(point.Active);
    for (const TTestValue &value : step.Value)
        EXPECT_FALSE(value.Active);
    EXPECT_EQ(step.Contrast, -1);
    EXPECT_EQ(step.BKColor, 0x02808080u);
    EXPECT_EQ(step.BackLightNames, (QStringList{QStringLiteral("BackLight Off"), QStringLiteral("BackLight On")}));
    // Device 0 is the monitor: the code of pattern row 0.
    EXPECT_EQ(step.StimCode(), 1);
    EXPECT_EQ(step.PatternIndex(), 0);
    const TAmplChannel &c1 = step.AmplChannel[0];
    EXPECT_EQ(c1.Name, QStringLiteral("C1"));
    EXPECT_FLOAT_EQ(c1.Range, 1e-5f);
    EXPECT_FLOAT_EQ(c1.HPass, 5);
    EXPECT_FLOAT_EQ(c1.LPass, 100);
    EXPECT_EQ(step.AmplChannel[7].Name, QStringLiteral("C8"));
    EXPECT_FALSE(step.AmplChannel[7].Active);
    // The correlation window is the whole sweep, as after every sweep-length change.
    EXPECT_FLOAT_EQ(step.CorrWinFr, 0);
    EXPECT_FLOAT_EQ(step.CorrWinTo, 0.5f);
    EXPECT_TRUE(step.ValuesOutOfDate);
    EXPECT_FALSE(step.Modified());
    EXPECT_EQ(step.GroupNo(), -1);
}

TEST_F(StepTest, ResetRestoresWhatTheSettersChanged)
{
    TTestSet &step = NewStep(kGanzfeld);
    step.SetPlotTime(2);
    step.SetStimRate(30);
    step.SetChannelName(2, QStringLiteral("OS"));
    step.AmplChannel[1].Active = true;
    // Setting Active does not reach the curve list by itself; this call makes channel 2 a second
    // curve, which gives Reset something to undo.
    step.UpdateChannels();
    step.Markers[0][0] = 7;
    step.IsCalculated = true;
    step.Reset();
    EXPECT_FLOAT_EQ(step.PlotTime(), 0.5f);
    EXPECT_FLOAT_EQ(step.StimRate(), 1.0f);
    EXPECT_EQ(step.SampleCount(), 512);
    EXPECT_EQ(step.GetCurveCount(), 1);
    EXPECT_EQ(step.AmplChannel[1].Name, QStringLiteral("C2"));
    EXPECT_EQ(step.Markers[0][0], 0);
    // SetChannelName marked the step as modified, and Reset takes that mark back along with the
    // name.
    EXPECT_FALSE(step.Modified());
    EXPECT_EQ(step.StimDevice(), 0);
    // What the record decided about the step stays.
    EXPECT_TRUE(step.IsCalculated);
}

TEST_F(StepTest, UsbLoggerCapsTheSamplesOfARecordNotStored)
{
    UseSysIni("[USB-LX]\nConvCount=128\n");
    GeneralData().AduKind = TAduKind::UsbLogger;
    // The cap is taken while the step is being made: the default 512 exceeds ConvCount 128, so 128
    // remains.
    EXPECT_EQ(Record().AddStep(QString())->SampleCount(), 128);
    Record().Stored = true;
    TTestSet &stored = *Record().AddStep(QString());
    // The ini file and the logger are unchanged here, so Stored alone lifts the cap and leaves the
    // default 512.
    EXPECT_EQ(stored.SampleCount(), 512);
}

TEST_F(StepTest, UsbLoggerCapDefaultsTo256AndIsNotWritten)
{
    UseSysIni("[USB-LX]\n");
    GeneralData().AduKind = TAduKind::UsbLogger;
    EXPECT_EQ(Record().AddStep(QString())->SampleCount(), 256);
    // Falling back to 256 must leave the file as it was, without adding the key.
    EXPECT_EQ(IniValue(SysIniPath(), QStringLiteral("USB-LX"), QStringLiteral("ConvCount")),
              QStringLiteral("<missing>"));
}

TEST_F(StepTest, StepWithoutRecordCannotBeMade)
{
    try {
        TTestSet step(nullptr);
        FAIL() << "no exception";
    } catch (const ERangeError &) {
        // The narrower class is caught first, because the first matching handler wins and one for
        // Exception could take a range error as well.
        FAIL() << "wrong class";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("step: no container assigned"));
    }
}

TEST_F(StepTest, CurveNumbersOutsideTheListRaiseARangeError)
{
    TTestSet &step = NewStep();
    step.AmplChannel[2].Active = true;
    step.UpdateChannels();
    // Curves are numbered without gaps: channels 1 and 3 are on, so curve 2 is channel 3.
    EXPECT_EQ(step.GetCurveChannel(2), 3);
    // With two curves, 0 and 3 are the nearest numbers outside the list; the upper bound in the
    // message is the current curve count.
    for (int n : {0, 3, -1}) {
        try {
            (void)step.GetCurveChannel(n);
            // ADD_FAILURE lets the loop go on to the remaining numbers, where FAIL would leave the
            // test.
            ADD_FAILURE() << n;
        } catch (const ERangeError &error) {
            EXPECT_EQ(error.Message(), QStringLiteral("Requested idx out of range (1..2)"));
        }
    }
}

TEST_F(StepTest, ChannelsOutsideTheirRangeAnswerNeutrally)
{
    TTestSet &step = NewStep();
    for (int c : {0, 7, -3}) {
        EXPECT_FALSE(step.IsChannelActive(c)) << c;
        EXPECT_EQ(step.GetAverageCount(c), 0) << c;
        EXPECT_EQ(step.Curve(c), nullptr) << c;
        EXPECT_FALSE(step.IsChannelInverted(c)) << c;
    }
    // Channel 7 may be switched on in the amplifier table, but is not recorded.
    step.AmplChannel[6].Active = true;
    step.UpdateChannels();
    EXPECT_EQ(step.GetChannelMask(), 0b1);
}

TEST_F(StepTest, ChannelMaskCountsOnlyTheRecordsChannels)
{
    GeneralData().ChannelCount = 2;
    TTestSet &step = NewStep();
    step.AmplChannel[1].Active = true;
    step.AmplChannel[3].Active = true;
    step.UpdateChannels();
    // Channels 1, 2 and 4 are switched on, but with two channels in the record channel 4 adds
    // neither a mask bit nor a curve.
    EXPECT_EQ(step.GetChannelMask(), 0b11);
    EXPECT_EQ(step.GetCurveCount(), 2);
}

TEST_F(StepTest, RenamingAChannel)
{
    TTestSet &step = NewStep();
    struct TCase
    {
        int Channel;
        const char *Name;
        const char *Stored; // nullptr: nothing stored
        const char *Curve1;
    };
    // Channels 9 and 0 lie outside the table and must change nothing. Channel 7 is stored though
    // it has no curve. Channel 1 shows the cut to ten characters, "OD long name" becoming "OD long
    // na", and its curve takes the new name without a call to UpdateChannels.
    for (const TCase &c : {TCase{9, "Nine", nullptr, "C1"}, TCase{0, "Zero", nullptr, "C1"},
                           TCase{7, "Seven", "Seven", "C1"}, TCase{1, "OD long name", "OD long na", "OD long na"}}) {
        SCOPED_TRACE(c.Channel);
        // Clears the names and the modified mark of the previous case, so each case is judged
        // alone.
        step.Reset();
        step.SetChannelName(c.Channel, QLatin1String(c.Name));
        EXPECT_EQ(step.Modified(), c.Stored != nullptr);
        // The guard also keeps channel 0 from being turned into an index below the table.
        if (c.Stored) {
            EXPECT_EQ(step.AmplChannel[size_t(c.Channel - 1)].Name, QLatin1String(c.Stored));
        }
        EXPECT_EQ(step.GetCurveCount(), 1);
        EXPECT_EQ(step.CurveList[0].Name, QLatin1String(c.Curve1));
    }
}
