/*
 * Drives the measurement window through its real widgets and checks that labels, raw data, the
 * mode generator and the settings file agree afterwards. Every test first writes any settings it
 * needs, then calls Open, then picks modes or pages through helpers that act only on visible
 * controls. The fixture holds the state the steps share: the window, the ini file, the Messages
 * list that records shown questions and errors, and the Answers given to them. Messages is cleared
 * just before a step whose messages are checked, so that the comparison covers that step alone.
 */
#include "mfcommon/windows/tests/measure_fixture.h"

#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "mfcommon/core/modes/mf_mode.h"
#include "mfcommon/core/record/scan_raw_data.h"
#include "mfcommon/windows/acquisition/load_def_form.h"

#include <cmath>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

using namespace measuretest;

namespace {
// Returns the entries in index order, so position i in the list is the combo box index i.
QStringList Items(const QComboBox *Box)
{
    QStringList items;
    for (int i = 0; i < Box->count(); ++i)
        items << Box->itemText(i);
    return items;
}

// The helpers use ASSERT macros, which leave only the helper itself on failure. Callers wrap them
// in ASSERT_NO_FATAL_FAILURE so that the test stops too.
class MeasureControls : public MeasureFixture
{
protected:
    // SyncCentiHz is in hundredths of a hertz, so 7500 means 75.00 Hz. It has to be in the ini
    // file before the window is created. The clock is stopped before the window is shown, so that
    // no tick of it runs between the steps of a test.
    void Open(int SyncCentiHz = 7500)
    {
        ProgIni().WriteInteger(QStringLiteral("Measure"), QStringLiteral("DefSyncFreq"), SyncCentiHz);
        ASSERT_NO_FATAL_FAILURE(StartAndOpen(TLink::Scan));
        Window->MClock->stop();
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    }

    // findText gives -1 for a name the list lacks; the assertion then prints the entries on offer.
    // The list depends on the chosen operation type, so a test that needs another type sets
    // cbOpType first.
    void SelectMode(const QString &Name)
    {
        const int index = Window->rgModeSel->findText(Name);
        ASSERT_GE(index, 0) << Items(Window->rgModeSel).join(',').toStdString();
        ASSERT_TRUE(ChooseVisible(Window->rgModeSel, index));
    }

    // The curve length entry Index, chosen on the Controls page.
    void ChooseCurveLength(int Index)
    {
        ASSERT_TRUE(ClickVisible(Window->PageButton(1)));
        ASSERT_TRUE(ChooseVisible(Window->cbCTimeSelect, Index));
    }

    // Index is the button id in the group, not a segment count: id 3 is 37 segments, 5 is 103 and
    // 6 is 241.
    QAbstractButton *Resolution(int Index) { return Window->ResButtons->button(Index); }
};
} // namespace

// The stimulator reports 60 Hz, which the window takes over from its alive answer.
TEST_F(MeasureControls, FokOffersItsFrameCountsAndTiming)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(SelectMode(QStringLiteral("FOK")));
    const TMfMode &mode = Window->RawData().GetModeRecord();
    ASSERT_EQ(mode.RepCount, 1);
    const QStringList items = Items(Window->cbCTimeSelect);
    // The list starts at 2 frames, so entry i stands for i + 2 frames and the last one for
    // KernelSteps * StimBlockLen frames. Leaving out the single frame makes the list one shorter
    // than that product.
    ASSERT_EQ(items.size(), mode.KernelSteps * mode.StimBlockLen - 1);
    EXPECT_EQ(items.first(), QStringLiteral("2 Frames = 33ms"));
    EXPECT_EQ(
        items.last(),
        QStringLiteral("%1 Frames = %2ms").arg(items.size() + 1).arg(std::nearbyint((items.size() + 1) * 1000.0 / 60)));
    // Open stored 75 Hz, so 60.00 here shows that the reported rate replaced the stored one.
    EXPECT_EQ(Window->lbVFrameFreq->text(), QStringLiteral("60.00 Hz"));
    EXPECT_EQ(Window->lbPowerlinefreq->text(), QStringLiteral("50"));
    const TScanRawData &raw = Window->RawData();
    // Samples times the sample period in seconds, rounded to whole seconds.
    EXPECT_EQ(Window->TotalTime(), int(std::nearbyint(raw.GetBioLength() * double(raw.GetSamplePeriod()))));
    EXPECT_EQ(Window->lbVCycleTime->text(), QString::number(Window->TotalTime()) + QStringLiteral(" s"));
    EXPECT_TRUE(Window->lbTotal->text().startsWith(QStringLiteral("Total: ")));
    EXPECT_TRUE(Window->meModeSel->toPlainText().startsWith(QStringLiteral("MERG/FOK\nSeq.: ")))
        << Window->meModeSel->toPlainText().toStdString();
    // isVisibleTo asks whether the widget would show along with the window, so it follows the hide
    // flags and not what is on screen at the moment.
    EXPECT_TRUE(Window->cbEye->isVisibleTo(Window.get()));
    EXPECT_TRUE(Window->PageButton(4)->isVisibleTo(Window.get()));
    EXPECT_TRUE(Window->DataLost());
    EXPECT_EQ(Window->lbProposedCycles->text(), QString::number(raw.GetProposedCycles()));
}

// 241 has to be selected first: the switch to SOK then meets a choice it does not allow and must
// move the button, the raw data and the generator's mode record together to 103.
TEST_F(MeasureControls, SokDisables241AndMovesTo103)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(SelectMode(QStringLiteral("FOK")));
    Window->show();
    ASSERT_TRUE(ClickVisible(Window->PageButton(1)));
    ASSERT_TRUE(Resolution(6)->isEnabled());
    ASSERT_TRUE(ClickVisible(Resolution(6)));
    EXPECT_EQ(Window->RawData().GetSegmentCount(), 241);
    EXPECT_EQ(ProgIni().ReadString(Window->ModeSection(), QStringLiteral("Resolution"), {}), QStringLiteral("241"));
    ASSERT_NO_FATAL_FAILURE(SelectMode(QStringLiteral("SOK")));
    EXPECT_FALSE(Resolution(6)->isEnabled());
    EXPECT_EQ(Window->ResButtons->checkedId(), 5);
    EXPECT_EQ(Window->RawData().GetSegmentCount(), 103);
    EXPECT_EQ(ModeGen().CurrentMode().SegCount, 103);
}

// The user mode and its count are written before Open, so they are in place when the window is
// built. The mode belongs to operation type 1, which is therefore chosen before the name is looked
// up.
TEST_F(MeasureControls, UserVepModeHidesTheEyeAndTheTestErgPage)
{
    ProgIni().WriteString(QStringLiteral("Measure"), QStringLiteral("OP_USER1"),
                          QStringLiteral("MYVEP;$010A;9;5;$0001;1;$0000;$0000;"));
    ProgIni().WriteInteger(QStringLiteral("Measure"), QStringLiteral("OP_USER_CNT"), 1);
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(ChooseVisible(Window->cbOpType, 1));
    ASSERT_NO_FATAL_FAILURE(SelectMode(QStringLiteral("MYVEP")));
    EXPECT_TRUE(Window->meModeSel->toPlainText().startsWith(QStringLiteral("**** Usermode ****\nVECP/MYVEP\n")))
        << Window->meModeSel->toPlainText().toStdString();
    EXPECT_FALSE(Window->cbEye->isVisibleTo(Window.get()));
    EXPECT_FALSE(Window->lbEye->isVisibleTo(Window.get()));
    EXPECT_FALSE(Window->PageButton(4)->isVisibleTo(Window.get()));
    EXPECT_FALSE(Window->paOnline->isVisibleTo(Window.get()));
}

TEST_F(MeasureControls, CurveLengthAnsweredNoKeepsThePreviousItem)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(SelectMode(QStringLiteral("FOK")));
    TScanRawData &raw = Window->RawData();
    // Items 4 and 7 are 6 and 9 frames of 1/60 s.
    ASSERT_NO_FATAL_FAILURE(ChooseCurveLength(4));
    EXPECT_NEAR(raw.GetCTime(), 0.1, 1e-6);
    EXPECT_EQ(ProgIni().ReadString(Window->ModeSection(), QStringLiteral("DefCorrTime"), {}), QStringLiteral("100"));
    EXPECT_EQ(Window->lbCurvesSet->text(), QStringLiteral("Curves set to %1 points / 100 ms").arg(raw.GetPlotLen()));

    // The question appears only once there is measured data to lose, so a take is added, made
    // current and then marked valid. The order matters, because the marking applies to whichever
    // take is current.
    raw.SetCurrentTake(raw.AddTake());
    raw.MarkCurrentTakeValid();
    Messages.clear();
    Answers = {mrNo};
    ASSERT_NO_FATAL_FAILURE(ChooseCurveLength(7));
    EXPECT_EQ(Messages, QStringList{QStringLiteral("This Change will clear already measured cycles - Change ?")});
    EXPECT_EQ(Window->cbCTimeSelect->currentIndex(), 4);
    EXPECT_NEAR(raw.GetCTime(), 0.1, 1e-6);

    // The refusal put the box back to entry 4, so choosing 7 is a real change again and asks once
    // more.
    Answers = {mrYes};
    ASSERT_NO_FATAL_FAILURE(ChooseCurveLength(7));
    EXPECT_NEAR(raw.GetCTime(), 0.15, 1e-6);
    EXPECT_EQ(ProgIni().ReadString(Window->ModeSection(), QStringLiteral("DefCorrTime"), {}), QStringLiteral("150"));
}

TEST_F(MeasureControls, RestTimeCountsDownFromTheTotal)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // A negative position shows zero rest time instead of a negative one.
    Window->ShowRestTime(-1);
    EXPECT_EQ(Window->lbTRest->text(), QStringLiteral("Rest: 00:00"));
    const int total = Window->TotalTime();
    // The argument is the number of samples still to record; the full length gives the whole time.
    // A total of 245 s would read "Rest: 04:05".
    Window->ShowRestTime(Window->RawData().GetBioLength());
    EXPECT_EQ(Window->lbTRest->text(), QStringLiteral("Rest: %1:%2")
                                           .arg(total / 60, 2, 10, QLatin1Char('0'))
                                           .arg(total % 60, 2, 10, QLatin1Char('0')));
}

TEST_F(MeasureControls, GeometryAtLoadAndByViewAngle)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_FLOAT_EQ(Window->ScreenHeight(), 300);
    EXPECT_FLOAT_EQ(Window->EyeDistance(), 295);
    EXPECT_EQ(Window->lbFOV->text(), QStringLiteral("Eff. FOV: 27deg (center-to-end)"));
    EXPECT_EQ(Window->edEyeDist->text(), QStringLiteral("295"));
    EXPECT_EQ(Window->edVAngle->text(), QStringLiteral("27"));
    // The angle runs from the centre to the edge, so half the screen height counts: atan(150 /
    // 295) is 26.95 degrees, shown as 27.
    EXPECT_NEAR(Window->RawData().StimBlock.ViewAngle(), 26.95, 0.01);

    Window->show();
    ASSERT_TRUE(ClickVisible(Window->PageButton(1)));
    Window->edVAngle->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return Window->edVAngle->hasFocus(); }));
    EXPECT_FALSE(Window->FieldEditPending());
    Window->edVAngle->selectAll();
    QTest::keyClicks(Window->edVAngle, QStringLiteral("30"));
    EXPECT_TRUE(Window->FieldEditPending());
    // 150 / tan(30 degrees) is 259.8. The field shows it rounded, while the window and the ini
    // file keep the fraction.
    EXPECT_EQ(Window->edEyeDist->text(), QStringLiteral("260"));
    EXPECT_NEAR(Window->EyeDistance(), 259.8, 0.05);
    // Stored where the loader reads it, and in the stimulus section.
    EXPECT_NEAR(ProgIni().ReadFloat(QStringLiteral("Monitor"), QStringLiteral("EyeDistance"), 0), 259.8, 0.05);
    EXPECT_NEAR(ProgIni().ReadFloat(Window->StimSection(), QStringLiteral("EyeDistance"), 0), 259.8, 0.05);
    Messages.clear();
    // Clicking another control ends the edit. A valid value passes without a message and is no
    // longer pending.
    ASSERT_TRUE(ClickVisible(Window->cbEye));
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join('|').toStdString();
    EXPECT_FALSE(Window->FieldEditPending());
    EXPECT_TRUE(Window->SettingsChanged());

    // The next start loads the edited distance.
    Window.reset();
    // Open writes only the sync frequency, so the stored distance survives into the new window.
    Open();
    EXPECT_EQ(Window->edEyeDist->text(), QStringLiteral("260"));
}

TEST_F(MeasureControls, ViewAngleFromNinetyOnIsRefusedWithTheRangeMessage)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Window->show();
    ASSERT_TRUE(ClickVisible(Window->PageButton(1)));
    Window->edVAngle->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return Window->edVAngle->hasFocus(); }));
    Window->edVAngle->selectAll();
    QTest::keyClicks(Window->edVAngle, QStringLiteral("90"));
    // Keys arrive one by one. The "9" was a valid angle and set about 947; "90" was then refused,
    // so the distance still belongs to 9 degrees.
    EXPECT_FLOAT_EQ(Window->EyeDistance(), float(150 / std::tan(9 * 3.14159265358979 / 180)));
    Messages.clear();
    ASSERT_TRUE(ClickVisible(Window->PageButton(1)));
    EXPECT_EQ(Messages, QStringList{QStringLiteral("View Angle: 90 is illegal or invalid input - Enter new Value!")});
    // The refused field takes the focus back, so the user stays on the value to be corrected.
    EXPECT_TRUE(Window->edVAngle->hasFocus());

    // A distance outside 20..999 is not taken while typing and is named on exit.
    Window->edEyeDist->setFocus();
    Window->edEyeDist->selectAll();
    QTest::keyClicks(Window->edEyeDist, QStringLiteral("1000"));
    EXPECT_EQ(Window->edEyeDist->text(), QStringLiteral("1000"));
    Messages.clear();
    Window->edEyeDistExit(Window->edEyeDist);
    EXPECT_EQ(Messages,
              QStringList{QStringLiteral("Eye Distance: 1000 is illegal or invalid input - Enter new Value!")});
}

TEST_F(MeasureControls, OneKilohertzAt75HzAndTheUpDownPulledBack)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_TRUE(Window->Sampling1kHz());
    // At 75 Hz, 1000 / 75 is 13.3, so 13 samples per frame come nearest to 1 kHz and give 13 * 75
    // = 975 Hz. The rate is set on the raw data directly, so the selection has to be run again to
    // take it up.
    Window->RawData().SetSyncFreq(75);
    Window->Select1kHzSampling();
    EXPECT_EQ(Window->udSampleRate->value(), 13);
    EXPECT_EQ(Window->edSampleRate->text(), QStringLiteral("13"));
    EXPECT_EQ(Window->RawData().GetSamplesPerFrame(), 13);
    EXPECT_EQ(Window->lbVSampleFreq->text(), QStringLiteral("975 Hz"));

    Window->show();
    ASSERT_TRUE(ClickVisible(Window->PageButton(1)));
    Window->udSampleRate->setFocus();
    QTest::keyClick(Window->udSampleRate, Qt::Key_Up);
    EXPECT_EQ(Window->udSampleRate->value(), 14);
    // 14 samples make 1050 Hz and are accepted; 15 would make 1125 Hz, and the value returns to
    // 14.
    QTest::keyClick(Window->udSampleRate, Qt::Key_Up);
    EXPECT_EQ(Window->udSampleRate->value(), 14);
    // Stepping by hand leaves the 1 kHz choice, and the variable rate is stored with its sample
    // count.
    EXPECT_FALSE(Window->Sampling1kHz());
    EXPECT_TRUE(Window->SRateButtons->button(0)->isChecked());
    EXPECT_EQ(ProgIni().ReadString(Window->ModeSection(), QStringLiteral("RateSelect"), {}), QStringLiteral("Var."));
    EXPECT_EQ(ProgIni().ReadString(Window->ModeSection(), QStringLiteral("SamplesPerFrame"), {}), QStringLiteral("14"));
    EXPECT_EQ(ModeGen().CurrentMode().SamplesPerFrame, 14);
}

TEST_F(MeasureControls, VepModeWithoutCurveTimeTakes300)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(ChooseVisible(Window->cbOpType, 1));
    EXPECT_EQ(Window->DefCorrTime(), 300);
    // ModeSection is read after the switch, so this is the section of the newly selected mode.
    EXPECT_EQ(ProgIni().ReadString(Window->ModeSection(), QStringLiteral("DefCorrTime"), {}), QStringLiteral("300"));
    ASSERT_TRUE(ChooseVisible(Window->cbOpType, 0));
    EXPECT_EQ(Window->DefCorrTime(), 80);
}

TEST_F(MeasureControls, AutomatedTestingFieldsAndTheirCheck)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    Window->show();
    ASSERT_TRUE(ClickVisible(Window->PageButton(1)));
    EXPECT_FALSE(Window->edCycleCnt->isEnabled());
    ASSERT_TRUE(ClickVisible(Window->cbAuto));
    EXPECT_TRUE(Window->edCycleCnt->isEnabled());
    EXPECT_EQ(ProgIni().ReadString(Window->ModeSection(), QStringLiteral("AutoStart"), {}), QStringLiteral("1"));
    Window->edCycleCnt->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return Window->edCycleCnt->hasFocus(); }));
    Window->edCycleCnt->selectAll();
    QTest::keyClicks(Window->edCycleCnt, QStringLiteral("16"));
    EXPECT_EQ(Window->edCycleCnt->text(), QStringLiteral("16"));
    EXPECT_EQ(ProgIni().ReadString(Window->ModeSection(), QStringLiteral("AutoCycles"), {}), QStringLiteral("16"));
    Window->edCycleCnt->selectAll();
    QTest::keyClicks(Window->edCycleCnt, QStringLiteral("17"));
    // "1" on the way was valid; "17" is not written.
    EXPECT_EQ(ProgIni().ReadString(Window->ModeSection(), QStringLiteral("AutoCycles"), {}), QStringLiteral("1"));
    Messages.clear();
    ASSERT_TRUE(ClickVisible(Window->PageButton(1)));
    EXPECT_EQ(Messages, QStringList{QStringLiteral("Auto Cycle Count: \"17\" is invalid (Range: 1-16)")});
    // The bad count stays in the field after the message, so the settings as a whole count as
    // invalid.
    EXPECT_FALSE(Window->SettingsValid());
}

TEST_F(MeasureControls, DefaultValuesResetTheControlsPageButKeepTheEyeDistance)
{
    ProgIni().WriteFloat(QStringLiteral("Monitor"), QStringLiteral("EyeDistance"), 400);
    ASSERT_NO_FATAL_FAILURE(Open());
    const QString section = Window->ModeSection();
    ProgIni().WriteString(section, QStringLiteral("AutoStart"), QStringLiteral("1"));
    ProgIni().WriteString(section, QStringLiteral("AutoCycles"), QStringLiteral("9"));
    // The values differ from the current ones to show where each result comes from: cycles are 9
    // now, 5 in this file and 1 after loading, while the resolution of 37 and the time of 120 are
    // taken from the file.
    WriteFile(QStringLiteral("varuvoro_def.ini"),
              "[" + section.toUtf8() +
                  "]\r\nAutoStart=1\r\nAutoCycles=5\r\nDefCorrTime=120\r\nResolution=37\r\n"
                  "[Monitor]\r\nEyeDistance=200\r\n");
    Window->show();
    ASSERT_TRUE(ClickVisible(Window->PageButton(1)));
    // The runner must exist before the click, because the modal dialog holds the click until it is
    // closed. It answers with the choice to load the page.
    const TScopedModalRunner runner([](QDialog &) { return int(mfwindows::TfmLoadDef::kPage); });
    ASSERT_TRUE(ClickVisible(Window->btnDefault));
    EXPECT_FALSE(Window->cbAuto->isChecked());
    EXPECT_EQ(Window->edCycleCnt->text(), QStringLiteral("1"));
    EXPECT_EQ(Window->ResButtons->checkedId(), 3);
    EXPECT_EQ(Window->DefCorrTime(), 120);
    // Neither the file's 200 nor a built-in distance replaces the stored 400.
    EXPECT_EQ(Window->edEyeDist->text(), QStringLiteral("400"));
    // Loading defaults stores them as the current settings.
    EXPECT_EQ(ProgIni().ReadString(section, QStringLiteral("AutoStart"), {}), QStringLiteral("0"));
    EXPECT_EQ(ProgIni().ReadString(section, QStringLiteral("Resolution"), {}), QStringLiteral("37"));
}
