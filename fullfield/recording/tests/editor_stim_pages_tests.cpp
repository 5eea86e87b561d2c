/*
 * Drives the stimulator pages of the parameter window through real controls and checks what
 * reaches the record. A test usually stores values in step 3, opens the window on that step with
 * the stimulus code under test, then clicks or leaves an entry and compares the control with the
 * step. Values must be stored before the window opens, since the page is filled from the record.
 * Several tests clear the Modified mark after opening, so that it reports just the action that
 * follows.
 */
#include "fullfield/recording/tests/editor_fixture.h"

#include "common/ini/ext_inifile.h"
#include "common/testkit/click_visible.h"

#include "common/controls/radio_group.h"
#include "devices/stimulus/control_frame_form.h"
#include "devices/stimulus/stim_sep.h"
#include "fullfield/model/dialogs/setup_aep_form.h"
#include "fullfield/model/step/step_codes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

// The stimulator pages on step 3 of the fixture program, given the code under test.
class StimPages : public EditorFixture
{
protected:
    // Looks the step up on each call, so a test sees the record's current values rather than a
    // copy.
    TTestSet &Third() { return *Record().GetStep(3); }
    // The code is set before Open so that the click on step 3 brings up the matching page.
    TfmParams &OpenOn(int Code)
    {
        Third().SetStimCode(uint8_t(Code));
        Open();
        ClickStep(3);
        return Form();
    }
};

TEST_F(StimPages, MiniGanzfeldBlankEntrySelectsOff)
{
    // Has to be in place before the window opens, because the list of programs is built from this
    // switch.
    UseProgIni("[Controls]\nMGF_ONOFF_ENBL=0\n");
    Third().FlashProgram = 4;
    TfmParams &form = OpenOn(StepCode::MiniGanzfeld);
    EXPECT_EQ(form.pgTestSettings->tabText(form.pgTestSettings->indexOf(form.tsGanzfeld)), QStringLiteral("Mini GF"));
    // A stored 4 stays selected although its entry is now blank; opening the page does not change
    // it.
    ASSERT_EQ(form.rgGFProg->ItemIndex(), 4);
    EXPECT_EQ(form.rgGFProg->Button(4)->text(), QStringLiteral(" "));
    Record().Modified = false;
    // Clicking the blank entry falls back to program 0, and the step takes the change too.
    form.rgGFProg->Button(4)->click();
    EXPECT_EQ(form.rgGFProg->ItemIndex(), 0);
    EXPECT_EQ(Third().FlashProgram, 0);
    EXPECT_TRUE(Record().Modified);
}

TEST_F(StimPages, ProgramBeyondTheListBecomesTheFirst)
{
    // This page has two programs, so 5 lies beyond the list. Merely showing the step writes 0 back
    // to it.
    Third().FlashProgram = 5;
    TfmParams &form = OpenOn(StepCode::GanzfeldIntensity);
    EXPECT_EQ(Third().FlashProgram, 0);
    EXPECT_EQ(form.rgGFProg->ItemIndex(), 0);
    // Index 2 is the first button past the two programs; it still exists in the group but is
    // hidden.
    EXPECT_TRUE(form.rgGFProg->Button(2)->isHidden());
}

TEST_F(StimPages, FlashGogglesKeepTheLowFourBits)
{
    // The low four bits must be taken before the range check: 0x23 is 35, which is beyond the
    // seven entries and would become 0 instead of 3.
    Third().FlashProgram = 0x23;
    TfmParams &form = OpenOn(StepCode::GoggleEyeLevel);
    EXPECT_EQ(Third().FlashProgram, 3);
    EXPECT_EQ(form.rgFlash->ItemIndex(), 3);
    EXPECT_EQ(form.rgFlash->Button(3)->text(), QStringLiteral("Both Eyes,   0dB"));
    EXPECT_TRUE(form.gbMultiFlash->isHidden());
}

TEST_F(StimPages, MultipleFlashRulesWhenTheGroupIsLeft)
{
    TfmParams &form = OpenOn(StepCode::GanzfeldFlash);
    // Both texts are in place before the focus leaves the group, because the rules judge the two
    // times as a pair: 55 and 30 become 30 and 50.
    form.edFlash3->setFocus();
    form.edFlash3->setText(QStringLiteral("30"));
    Leave(form.edFlash2, QStringLiteral("55"));
    EXPECT_EQ(Third().Flash2, 30);
    EXPECT_EQ(Third().Flash3, 50);
    EXPECT_EQ(form.edFlash3->text(), QStringLiteral("50"));
}

TEST_F(StimPages, PortablePatternAngleAndDefaults)
{
    // Starts from an empty system file, so that values read back later can only come from the
    // button.
    UseSysIni(QByteArray());
    TfmParams &form = OpenOn(StepCode::HandPattern);
    form.edHPFPatH->setFocus();
    form.edHPFPatH->setText(QStringLiteral("10"));
    Leave(form.edHPFDist, QStringLiteral("300"));
    EXPECT_EQ(form.edHPFDeg->text(), QStringLiteral("1"));
    EXPECT_EQ(form.edHPFMin->text(), QStringLiteral("55"));
    EXPECT_EQ(Third().PatternSecs, 6900);

    form.edHPFInt->setText(QStringLiteral("75"));
    // An empty entry must not end up as an empty key: DevH is expected as 22.
    form.edHPFHalfH->setText(QString());
    form.btnHPFDefault->click();
    TExtInifile &sys = *GeneralData().SysIni;
    // The default of -1 would show a key that was never written.
    EXPECT_EQ(sys.ReadInteger(QStringLiteral("HPF"), QStringLiteral("DevH"), -1), 22);
    EXPECT_EQ(sys.ReadInteger(QStringLiteral("HPF"), QStringLiteral("PatH"), -1), 10);
    EXPECT_EQ(sys.ReadInteger(QStringLiteral("HPF"), QStringLiteral("Int"), -1), 75);
    EXPECT_EQ(sys.ReadInteger(QStringLiteral("HPF"), QStringLiteral("Dist"), -1), 300);
}

TEST_F(StimPages, ExternalTriggerOutOfRangeShowsOff)
{
    // 9 is past the last source and is shown as 0, whereas 6 is still a valid output.
    Third().ExtSrc = 9;
    Third().ExtOut = 6;
    TfmParams &form = OpenOn(StepCode::ExternalOutput);
    EXPECT_EQ(form.rgExtSrc->ItemIndex(), 0);
    EXPECT_EQ(form.rgExtOut->ItemIndex(), 6);
    form.rgExtSrc->Button(3)->click();
    EXPECT_EQ(Third().ExtSrc, 3);
}

TEST_F(StimPages, NidluxOnOffTimeSelected)
{
    Third().NidluxSettings.Mode = 1;
    Third().NidluxSettings.OnOffTime = 300;
    TfmParams &form = OpenOn(StepCode::Nidlux);
    EXPECT_EQ(form.rgNLMode->ItemIndex(), 1);
    EXPECT_FALSE(form.cbNLOnOff->isHidden());
    // 300 is the item at index (300 - 100) / 50 = 4.
    EXPECT_EQ(form.cbNLOnOff->currentText(), QStringLiteral("300"));
    // The title of the color group follows the mode, as does the visibility of the time list.
    EXPECT_EQ(form.rgNLColor->title(), QStringLiteral("On/Off color"));
    form.rgNLMode->Button(0)->click();
    EXPECT_EQ(Third().NidluxSettings.Mode, 0u);
    EXPECT_TRUE(form.cbNLOnOff->isHidden());
}

TEST_F(StimPages, SEPFrameIsFreedAtTheNextShowStep)
{
    TfmParams &form = OpenOn(StepCode::SEP5);
    // A QPointer turns null when its object is destroyed, so the deletion can be checked without
    // touching a freed frame.
    QPointer<TZQControlFrame> first = Third().SEP5().Frame();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first->parentWidget(), form.paSEPFrame);
    form.ShowStep();
    // Checked directly after ShowStep, so a deletion put off until later would fail here.
    EXPECT_TRUE(first.isNull());
    EXPECT_NE(Third().SEP5().Frame(), nullptr);
}

TEST_F(StimPages, AEPFrameWritesBackWhenThePageIsLeft)
{
    Third().AEPSettings.CorrLen = 100;
    TfmParams &form = OpenOn(StepCode::Acoustic);
    // The entry's page has to be the current one for the entry to take and lose the focus.
    form.pgTestSettings->setCurrentWidget(form.tsAEP);
    Record().Modified = false;
    Leave(form.FAEPFrame->edAEPDist, QStringLiteral("250"));
    EXPECT_EQ(Third().AEPSettings.CorrLen, 250);
    EXPECT_TRUE(Record().Modified);
}

// Looking at an acoustic step changes nothing: choosing it in the step list, opening its
// AEP/A page and choosing another step leave the record as it was.
TEST_F(StimPages, ChoosingAnAcousticStepLeavesTheRecordUnmodified)
{
    Third().SetStimCode(uint8_t(StepCode::Acoustic));
    Third().AEPSettings.CorrLen = 120;
    // A copy, not a reference; otherwise the comparison at the end would compare the settings with
    // themselves.
    const TAEPSettings before = Third().AEPSettings;
    TfmParams &form = Open();
    Record().Modified = false;
    // Picks a step by a mouse click, as a user would. Steps count from 1 and rows from 0, hence N
    // - 1. A failed ASSERT leaves just this lambda, so callers wrap it in ASSERT_NO_FATAL_FAILURE
    // to end the test as well.
    const auto chooseStep = [&](int N) {
        QListWidget *list = form.lbTests;
        const QRect item = list->visualItemRect(list->item(N - 1));
        ASSERT_TRUE(ClickVisible(list->viewport(), item.center())) << N;
        ASSERT_EQ(Record().CurrentStep, N);
    };
    ASSERT_NO_FATAL_FAILURE(chooseStep(3));
    EXPECT_FALSE(Record().Modified) << "choosing the step";
    QTabBar *tabs = form.pgTestSettings->tabBar();
    ASSERT_TRUE(ClickVisible(tabs, tabs->tabRect(form.pgTestSettings->indexOf(form.tsAEP)).center()));
    EXPECT_FALSE(Record().Modified) << "opening its page";
    ASSERT_NO_FATAL_FAILURE(chooseStep(1));
    EXPECT_FALSE(Record().Modified) << "choosing another step";
    ASSERT_NO_FATAL_FAILURE(chooseStep(3));
    // The second visit goes on to step 2 without opening the AEP/A page, a different way out from
    // the first.
    ASSERT_NO_FATAL_FAILURE(chooseStep(2));
    EXPECT_FALSE(Record().Modified) << "leaving it from its step controls";
    // Compares the values too, since a write that did not set the mark would pass the checks
    // above.
    EXPECT_EQ(Third().AEPSettings.Program, before.Program);
    EXPECT_EQ(Third().AEPSettings.CorrLen, before.CorrLen);
}
