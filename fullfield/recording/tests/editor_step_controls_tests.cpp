/*
 * These tests work the step controls of the editor window as an operator would: type, leave the
 * field, click, and answer message boxes. Open shows the window on the fixture's record, Leave
 * enters a text and moves the focus on, and Messages returns the texts that were shown. Answers
 * must be queued before the action that opens a box. Most checks compare three places, the step in
 * the record, the text left in the edit and the change flags, because an entry can be refused,
 * clamped or passed on to other steps of the group.
 */
#include "editor_fixture.h"

#include "common/controls/radio_group.h"
#include "common/dialogs/modal_runner.h"
#include "devices/amplifier/ampl_gui_form.h"
#include "platform/delphi/delphi_math.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

using EditorStepControlsTest = EditorFixture;

TEST_F(EditorStepControlsTest, RefusedEntriesShowTheirRangeMessageAndKeepTheValue)
{
    TfmParams &form = Open();
    TTestSet &step = *Record().GetStep(1);
    const struct
    {
        QLineEdit *Edit;
        const char *Text;
        const char *Message;
        // The field is read through a function so that the same expression gives the value before
        // and after the entry. Rate and interval both read StimRate, as the step keeps only one of
        // the two.
        std::function<double()> Field;
    } cases[] = {
        {form.edStimRate, "0.001", "Illegal input: 0.001. Enter stimulus rate between 0 and 100!",
         [&] { return step.StimRate(); }},
        {form.edStimInt, "300", "Illegal input: 300. Enter stimulus interval between 0 and 200!",
         [&] { return step.StimRate(); }},
        {form.edPlotTime, "1", "Illegal input: 1. Enter plot time between 2 and 8000!",
         [&] { return step.PlotTime(); }},
        {form.edPlotTime, "8001", "Illegal input: 8001. Enter plot time between 2 and 8000!",
         [&] { return step.PlotTime(); }},
        {form.edBlinds, "100",
         "Blind cycles before - Count: \"100\" is illegal or invalid input - Enter new value!\nValid Range:: 0 - 99",
         [&] { return step.BlindsBefore; }},
        {form.edAutoSmooth, "101",
         "Auto-Smooth Count: \"101\" is illegal or invalid input - Enter new value!\nValid Range:: 0 - 100",
         [&] { return step.AutoSmooths; }},
        {form.edAvgs, "0", "Illegal input: 0. Enter averages between 1 and 10000!", [&] { return step.Averages; }},
        {form.edPreTrigger, "4001", "Pretrigger time invalid, re-enter!", [&] { return step.PreTrigger(); }},
        {form.edPreTrigger, "ten", "Pretrigger time invalid, re-enter!", [&] { return step.PreTrigger(); }},
    };
    for (const auto &c : cases) {
        const double before = c.Field();
        // The answer is queued first because the box opens while the edit is being left.
        Answer({mrOk});
        Leave(c.Edit, QLatin1String(c.Text));
        EXPECT_EQ(Messages(), QStringList{QString::fromUtf8(c.Message)}) << c.Text;
        EXPECT_EQ(c.Field(), before) << c.Text;
        // After a refusal the focus has to return to the edit, so that the operator can correct
        // the entry at once.
        EXPECT_EQ(QApplication::focusWidget(), c.Edit) << c.Text;
        // Showing the step again replaces the refused text with the stored value before the next
        // row moves the focus.
        form.ShowStep();
    }
}

TEST_F(EditorStepControlsTest, TheElectrodeImageIsLookedForInTheBaseFolder)
{
    const QString base = BaseFile(QStringLiteral("site"));
    ASSERT_TRUE(QDir().mkpath(base));
    for (const QString &file :
         {QDir(base).filePath(QStringLiteral("elec.jpg")), BaseFile(QStringLiteral("outside.jpg"))}) {
        QFile picture(file);
        // Opening for writing creates an empty file, which is enough because the lookup reports on
        // existence.
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    }
    const QString missing = QStringLiteral("Electrode pos. image not found: ");
    const std::pair<const char *, bool> names[] = {{"elec.jpg", true}, {"other.jpg", false}, {"../outside.jpg", false}};
    TfmParams &form = Open();
    for (const QString &folder : {base, base + QLatin1Char('/')}) {
        GeneralData().BasePath = folder;
        // "../outside.jpg" does exist on disk but lies above the base folder, so it must be
        // reported like a missing file. Both spellings of the folder have to give the same
        // answers.
        for (const auto &[name, found] : names) {
            SCOPED_TRACE(folder.toStdString() + " " + name);
            Answer({mrOk});
            Leave(form.edElecImg, QLatin1String(name));
            EXPECT_EQ(Messages(), found ? QStringList() : QStringList{missing + QLatin1String(name)});
        }
    }
}

TEST_F(EditorStepControlsTest, PlotTimeGoesToEveryStepOfTheGroup)
{
    TfmParams &form = Open();
    // The edit takes milliseconds and the step stores seconds, so 8000, the upper limit, becomes
    // 8.0.
    Leave(form.edPlotTime, QStringLiteral("8000"));
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_FLOAT_EQ(Record().GetStep(1)->PlotTime(), 8.0f);
    EXPECT_FLOAT_EQ(Record().GetStep(2)->PlotTime(), 8.0f);
    EXPECT_FLOAT_EQ(Record().GetStep(3)->PlotTime(), 0.5f) << "another group";
    EXPECT_TRUE(form.FChanged);
}

TEST_F(EditorStepControlsTest, PretriggerIsEvenAndCutByTheStep)
{
    TfmParams &form = Open();
    ClickStep(3);
    // Odd entries go down to the next even number: 25 becomes 24 ms, stored as 0.024 s. A value
    // that is valid as an entry but too long for this step is cut without a message, unlike 4001,
    // which is refused.
    Leave(form.edPreTrigger, QStringLiteral("25"));
    EXPECT_FLOAT_EQ(Record().GetStep(3)->PreTrigger(), 0.024f);
    EXPECT_EQ(form.edPreTrigger->text(), QStringLiteral("24"));
    // The Ganzfeld takes at most 230 ms.
    Leave(form.edPreTrigger, QStringLiteral("300"));
    EXPECT_EQ(form.edPreTrigger->text(), QStringLiteral("230"));
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(EditorStepControlsTest, PretriggerAppliedToAllStepsOfTheGroup)
{
    TfmParams &form = Open();
    ClickStep(3);
    // Step 3 joins the group of step 1, so that one group holds both a Ganzfeld and a monitor
    // step, which treat the same pretrigger differently.
    Record().AssignStepToGroup(3, 1);
    Record().SetCurrentStep(1);
    form.RefreshAll();
    Record().GetStep(3)->SetPreTrigger(0.1f);
    form.cbPreTrgAll->setChecked(true);
    ClickStep(3);
    // The box is ticked again after the step change, so the test doesn't rely on the tick
    // surviving it.
    form.cbPreTrgAll->setChecked(true);
    // 40 ms fits the Ganzfeld step as it is. At 60 Hz it is 2.4 frames, so the monitor step ends
    // at 2 frames, about 33.3 ms.
    Leave(form.edPreTrigger, QStringLiteral("40"));
    EXPECT_FLOAT_EQ(Record().GetStep(3)->PreTrigger(), 0.04f);
    // The monitor steps fit it to whole frames of 60 Hz: 2 frames.
    EXPECT_NEAR(Record().GetStep(1)->PreTrigger(), 2 / 60.0f, 1e-6);
}

TEST_F(EditorStepControlsTest, AveragerModesSetTheSlotCount)
{
    TfmParams &form = Open();
    TTestSet &step = *Record().GetStep(1);
    step.Averages = 500;
    // Buttons count from 0 and AvgMode from 1, so button 1 gives mode 2. This mode keeps a slot
    // per average and allows at most 200, so 500 averages are cut to 200 and the slot count
    // follows.
    form.rgAvgMode->Button(1)->click();
    EXPECT_EQ(step.AvgMode, 2);
    EXPECT_EQ(step.Averages, 200);
    EXPECT_EQ(step.PSlots(), 200);
    EXPECT_EQ(form.edAvgs->text(), QStringLiteral("200"));
    EXPECT_TRUE(Record().Modified);

    form.rgAvgMode->Button(2)->click();
    EXPECT_TRUE(form.edMSlots->isVisibleTo(&form));
    const struct
    {
        const char *Text;
        int Slots;
    } cycles[] = {{"9", 4}, {"1", 2}, {"3", 3}, {"none", 2}};
    // The cycle count is held between 2 and 4: 9 becomes 4, 1 becomes 2, and text that is no
    // number also gives 2. The edit is rewritten with the value kept.
    for (const auto &c : cycles) {
        Leave(form.edMSlots, QLatin1String(c.Text));
        EXPECT_EQ(step.PSlots(), c.Slots) << c.Text;
        EXPECT_EQ(form.edMSlots->text(), QString::number(c.Slots)) << c.Text;
    }

    // This mode has a fixed count of 2 slots and is the one that shows the correlation panel;
    // going back to button 0 returns to a single slot.
    form.rgAvgMode->Button(3)->click();
    EXPECT_EQ(step.PSlots(), 2);
    EXPECT_TRUE(form.paCorrel->isVisibleTo(&form));
    form.rgAvgMode->Button(0)->click();
    EXPECT_EQ(step.AvgMode, 1);
    EXPECT_EQ(step.PSlots(), 1);
    EXPECT_FALSE(form.paCorrel->isVisibleTo(&form));
}

TEST_F(EditorStepControlsTest, ShadowStepMustMatchTheCurrentStep)
{
    TfmParams &form = Open();
    // The 2 is the number of the matching step, not a count of matches.
    EXPECT_EQ(form.lbShadowMatch->text(), QStringLiteral("Matching steps: 2 "));
    // Step 3 differs from step 1, so the entry is refused and both step and edit go back to 0,
    // which means no shadow.
    Leave(form.edShadow, QStringLiteral("3"));
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Step parameters differ - select another matching step!")});
    EXPECT_EQ(Record().GetStep(1)->Shadow, 0);
    EXPECT_EQ(form.edShadow->text(), QStringLiteral("0"));

    Leave(form.edShadow, QStringLiteral("2"));
    EXPECT_EQ(Record().GetStep(1)->Shadow, 2);
    EXPECT_TRUE(form.FChanged);

    ClickStep(3);
    EXPECT_EQ(form.lbShadowMatch->text(), QStringLiteral("No matching step found!"));
}

TEST_F(EditorStepControlsTest, ArtifactLevelStaysInItsBoundsAndTheWindowInTheSweep)
{
    TfmParams &form = Open();
    TTestSet &step = *Record().GetStep(1);
    form.rgArtMode->Button(0)->click();
    EXPECT_FALSE(step.ArtAbs);
    EXPECT_FLOAT_EQ(step.ArtLvl, 0.9f);
    for (int i = 0; i < 20; ++i)
        form.btnArtDown->click();
    // The level is compared as a rounded percentage, since single precision can't hold 0.2
    // exactly. Repeated clicks must come to rest at 20 % going down and at 100 % going up.
    EXPECT_EQ(Round(double(step.ArtLvl) * 100), 20);
    EXPECT_EQ(form.edArtMax->text(), QStringLiteral("20%"));
    for (int i = 0; i < 20; ++i)
        form.btnArtUp->click();
    EXPECT_EQ(Round(double(step.ArtLvl) * 100), 100);

    // Absolute: 0.6 of channel 1's range of 100 uV rounds to 50 uV, then one step up the 1-2-5 series.
    form.rgArtMode->Button(1)->click();
    EXPECT_TRUE(step.ArtAbs);
    EXPECT_FLOAT_EQ(step.ArtLvl, 50e-6f);
    form.btnArtUp->click();
    EXPECT_FLOAT_EQ(step.ArtLvl, 100e-6f);

    // Each edit is stored when the focus moves on, so the minimum of 50 is already in place when
    // the maximum of 10 is judged.
    form.edArtMinT->setFocus();
    form.edArtMinT->setText(QStringLiteral("50"));
    form.edArtMaxT->setFocus();
    form.edArtMaxT->setText(QStringLiteral("10"));
    form.lbTests->setFocus();
    EXPECT_EQ(step.ArtMinT, 50);
    EXPECT_EQ(step.ArtMaxT, 250) << "a maximum below the minimum becomes the sweep length";
    EXPECT_EQ(form.edArtMaxT->text(), QStringLiteral("250"));
}

TEST_F(EditorStepControlsTest, AlarmIsClampedWhileTheTypedTextStays)
{
    TfmParams &form = Open();
    form.cbOnLoad->setCurrentIndex(3);
    // QComboBox sends activated only for a choice by the user, not for setCurrentIndex, so the
    // test sends it itself.
    emit form.cbOnLoad->activated(3);
    EXPECT_TRUE(form.edAlarm->isVisibleTo(&form));
    Leave(form.edAlarm, QStringLiteral("900"));
    // The step is limited to 600 minutes, but the edit is not rewritten and still shows 900.
    EXPECT_EQ(Record().GetStep(1)->AlarmMinutes, 600);
    EXPECT_EQ(form.edAlarm->text(), QStringLiteral("900"));
    EXPECT_TRUE(Record().Modified);
}

TEST_F(EditorStepControlsTest, NameEditsRewriteTheStepList)
{
    TfmParams &form = Open();
    Leave(form.edSShort, QStringLiteral("VEP"));
    // The list line is built from the short name, the modifier and the group. A new name sets the
    // form's two flags but leaves the record unmodified.
    EXPECT_EQ(form.lbTests->item(0)->text(), QStringLiteral("VEP large, G1"));
    EXPECT_TRUE(form.FNamesChanged);
    EXPECT_TRUE(form.FChanged);
    EXPECT_FALSE(Record().Modified);
}

TEST_F(EditorStepControlsTest, AmplifierSummaryListsTheConfiguredChannels)
{
    TfmParams &form = Open();
    ClickStep(3);
    const QStringList lines = form.mmAmpl->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Channel      Active Voltage/Bandpass [Hz]"));
    // Only the start and the end of the line are compared; the voltage between them is left open
    // here.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1 OD         Yes    +/-"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" 1-100Hz"))) << lines[1].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("2 OS         No"));
}

TEST_F(EditorStepControlsTest, AnAmplifierChangeOfTheChannelsAssignsTheGroupsAgain)
{
    TfmAmplGui amplifier;
    ASSERT_NE(amplifier.Amplifier(), nullptr);
    TfmParams &form = Open();
    form.FAmplifierForm = &amplifier;
    ClickStep(3);
    ASSERT_EQ(Record().GetStep(3)->GetChannelMask(), 1);
    // The runner plays the operator who switches on the second channel and accepts. The mask has
    // one bit per channel, so it goes from 1 to 1 + 2 = 3.
    TScopedModalRunner runner([&](QDialog &) {
        (*amplifier.Amplifier()->GetChannels())[1].Active = true;
        return int(QDialog::Accepted);
    });
    form.btnCallAmpl->click();
    EXPECT_EQ(Record().GetStep(3)->GetChannelMask(), 3);
    EXPECT_EQ(GeneralData().ChannelMask, 3);
    // A step adds a curve for each active channel, so the group of step 3 now counts two.
    EXPECT_EQ(Record().GroupCurveCount(2), 2) << "the groups count the new curve";
    EXPECT_EQ(Record().CurrentGroup, 1) << "the assignment was applied again";
    EXPECT_TRUE(form.FChanged);
    EXPECT_TRUE(form.mmAmpl->toPlainText().contains(QStringLiteral("2 OS         Yes")));
}

TEST_F(EditorStepControlsTest, ClickingAButtonFirstLeavesTheEdit)
{
    TfmParams &form = Open();
    form.edShadow->setFocus();
    form.edShadow->setText(QStringLiteral("3"));
    // Two boxes are expected: the refused shadow step, then a question that is answered with No.
    Answer({mrOk, mrNo});
    // A real mouse click is needed, because QPushButton::click() doesn't move the focus and the
    // edit would never be left. The refusal has to come first, before the button does its own
    // work.
    QTest::mouseClick(form.btnSaveStep, Qt::LeftButton);
    ASSERT_FALSE(Messages().isEmpty());
    EXPECT_EQ(Messages().first(), QStringLiteral("Step parameters differ - select another matching step!"));
}
