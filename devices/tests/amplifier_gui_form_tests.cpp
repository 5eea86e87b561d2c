/*
 * Exercises the amplifier form by working its widgets and checking the controller, the callbacks
 * and the ini file behind it. MakeForm builds a form with a number of rows, optionally with
 * channel 1 locked as master or with channels forced on. An edit in a row goes to the controller
 * and is then reported through OnChannelChanged or OnChannelName, while saved defaults go to the
 * amplifier ini as table indices. Combo boxes count from 0 but the saved indices from 1, so box
 * index 5 is table entry 6. The amplifier type must be set in GeneralData before the form is made.
 */
#include "devices/tests/ampl_gui_fixture.h"

#include "common/config/app_terminate.h"
#include "common/ini/ext_inifile.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>

#include <utility>
#include <vector>

namespace {

// The tunable board's tables: ranges 20, 50, 100, 200, 500 uV, 1, 2, 5, 10 mV; low cuts 0.02,
// 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100, 200, 500, 1000 Hz; high cuts 30, 50, 100, 200,
// 300, 500, 1000, 2000, 3000, 5000, 10000 Hz.
class AmplGuiForm : public AmplGuiTest
{
protected:
    // Checks a channel from both ends, the settings the form returns and the range and active
    // widgets of its row, so a change that reaches just one of them fails.
    void ExpectChannel(const TfmAmplGui &Form, int Channel, float Range, float HPass, float LPass, bool Active)
    {
        SCOPED_TRACE(Channel);
        TAmplChannel rec;
        Form.GetChannelSettings(Channel, rec);
        EXPECT_FLOAT_EQ(rec.Range, Range);
        EXPECT_FLOAT_EQ(rec.HPass, HPass);
        EXPECT_FLOAT_EQ(rec.LPass, LPass);
        EXPECT_EQ(rec.Active, Active);
        const TAmplGuiRow &row = Form.Row(Channel);
        EXPECT_EQ(row.Range->currentText(), TAmplCtrl::FormatRange(Range));
        EXPECT_EQ(row.Active->isChecked(), Active);
    }

    // Replaces any handler set before and notes the channel numbers in order of the calls. The
    // vector is held by reference and must exist for as long as the form reports changes.
    static void Record(TfmAmplGui &Form, std::vector<int> &Changed)
    {
        Form.OnChannelChanged = [&Changed](int Channel, const TAmplChannel &) { Changed.push_back(Channel); };
    }
};

TEST_F(AmplGuiForm, RowsStartFromTheRowDefaults)
{
    auto form = MakeForm(nullptr, 4);
    EXPECT_EQ(form->objectName(), QStringLiteral("fmAmplGui"));
    EXPECT_EQ(form->Row(1).Range->count(), 9);
    EXPECT_EQ(form->Row(1).HighPass->count(), 15);
    EXPECT_EQ(form->Row(1).LowPass->count(), 11);
    EXPECT_EQ(form->Row(4).Range->toolTip(), QStringLiteral("Channel sensitivity selector"));
    for (int n = 1; n <= 4; ++n) {
        ExpectChannel(*form, n, 100e-6f, 0.1f, 100, true);
        // A row starts with the name Channel1, Channel2 and so on, while a channel without a row
        // answers with the short form C5.
        EXPECT_EQ(form->GetChannelName(n), QStringLiteral("Channel%1").arg(n));
        EXPECT_TRUE(form->Row(n).RLCode->isHidden());
    }
    EXPECT_EQ(form->GetChannelName(5), QStringLiteral("C5")); // no row
    // Every row in the form's Tahoma, as its headers.
    const TAmplGuiRow &row = form->Row(4);
    for (const QWidget *w :
         std::initializer_list<const QWidget *>{row.Number, row.Name, row.Range, row.HighPass, row.LowPass, row.Active,
                                                row.RLCode, form->findChild<QLabel *>(QStringLiteral("lbRange"))}) {
        EXPECT_EQ(w->font().family(), QStringLiteral("Tahoma")) << w->objectName().toStdString();
        EXPECT_EQ(w->font(), form->font()) << w->objectName().toStdString();
    }
    EXPECT_DOUBLE_EQ(form->Correction(), 1000);
    EXPECT_DOUBLE_EQ(form->Thresholds().MaxShown, 50);

    // A program with rows of its own defaults.
    TfmAmplGui eog;
    // The defaults must be set before Setup, which builds the rows from them.
    eog.DefaultRange = 2e-3f;
    eog.DefaultHPass = 0.02f;
    eog.DefaultLPass = 30;
    eog.Setup(QString(), nullptr, false, 1, 2);
    ExpectChannel(eog, 2, 2e-3f, 0.02f, 30, true);
}

TEST_F(AmplGuiForm, OneRowHidesTheCopyControls)
{
    for (const auto &[rows, hidden] : {std::pair{1, true}, std::pair{2, false}}) {
        SCOPED_TRACE(rows);
        auto form = MakeForm(nullptr, rows);
        // The form is never shown here, so isVisible would be false either way; isHidden tells
        // whether the control itself was hidden.
        EXPECT_EQ(form->btnCopyChans->isHidden(), hidden);
        EXPECT_EQ(form->cbAutoCopy->isHidden(), hidden);
    }
}

TEST_F(AmplGuiForm, LockedChannel1SetsEveryChannel)
{
    // The third argument locks the rows to channel 1: auto copy is on and cannot be changed, and
    // range and filters of the other rows are disabled. Name and active box stay free for each
    // channel.
    auto form = MakeForm(nullptr, 4, true);
    EXPECT_TRUE(form->cbAutoCopy->isChecked());
    EXPECT_FALSE(form->cbAutoCopy->isEnabled());
    EXPECT_FALSE(form->btnCopyChans->isEnabled());
    for (int n = 2; n <= 4; ++n) {
        EXPECT_FALSE(form->Row(n).Range->isEnabled()) << n;
        EXPECT_FALSE(form->Row(n).HighPass->isEnabled()) << n;
        EXPECT_FALSE(form->Row(n).LowPass->isEnabled()) << n;
        EXPECT_TRUE(form->Row(n).Name->isEnabled()) << n;
        EXPECT_TRUE(form->Row(n).Active->isEnabled()) << n;
    }
    std::vector<int> changed;
    Record(*form, changed);
    // Box index 5 is 1 mV, and index 4 in the low-pass box is 300 Hz. The high-pass is not touched
    // and stays at 0.1 Hz.
    form->Row(1).Range->setCurrentIndex(5);
    form->Row(1).LowPass->setCurrentIndex(4);
    for (int n = 1; n <= 4; ++n)
        ExpectChannel(*form, n, 1e-3f, 0.1f, 300, true);
    // Channel 1 and each copy once per change, the copies without their own handlers' calls.
    EXPECT_EQ(changed, (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4}));
}

TEST_F(AmplGuiForm, AutoCopyFollowsItsBox)
{
    auto form = MakeForm(nullptr, 3);
    EXPECT_FALSE(form->cbAutoCopy->isChecked()); // takes the lock flag
    // 50 Hz in row 1 alone: with the box off, channel 2 keeps its 0.1 Hz.
    form->Row(1).HighPass->setCurrentIndex(10);
    ExpectChannel(*form, 1, 100e-6f, 50, 100, true);
    ExpectChannel(*form, 2, 100e-6f, 0.1f, 100, true);

    form->cbAutoCopy->setChecked(true);
    form->Row(1).Range->setCurrentIndex(0);
    // Channel 3 also has the 50 Hz chosen earlier, although just the range was changed after the
    // box was checked.
    ExpectChannel(*form, 3, 20e-6f, 50, 100, true);
    // Other rows never copy.
    form->Row(2).Range->setCurrentIndex(8);
    ExpectChannel(*form, 3, 20e-6f, 50, 100, true);
    form->btnCopyChans->click();
    // The button copies from row 1, so the 10 mV just chosen in row 2 is replaced by 20 uV.
    ExpectChannel(*form, 2, 20e-6f, 50, 100, true);
}

TEST_F(AmplGuiForm, SwitchingTheLastChannelOffSwitchesChannel1On)
{
    auto form = MakeForm(nullptr, 4);
    // Leaves channel 3 as the last one on; these clicks happen before the recording starts.
    for (int n : {1, 2, 4})
        form->Row(n).Active->click();
    ASSERT_FALSE(form->Amplifier()->GetChannelActive(1));
    std::vector<int> changed;
    Record(*form, changed);
    form->Row(3).Active->click();
    EXPECT_TRUE(form->Row(1).Active->isChecked());
    EXPECT_TRUE(form->Amplifier()->GetChannelActive(1));
    EXPECT_FALSE(form->Amplifier()->GetChannelActive(3));
    // Channel 1 is switched on and reported before channel 3 is reported off, so a listener
    // following the calls never sees a moment without an active channel.
    EXPECT_EQ(changed, (std::vector<int>{1, 3}));

    // Channel 1 itself: switched on again and told once.
    changed.clear();
    // Channel 1 is the last active one now. The click would clear its box, but the rule sets it
    // again, and the caller hears of it once rather than for off and on.
    form->Row(1).Active->click();
    EXPECT_TRUE(form->Row(1).Active->isChecked());
    EXPECT_EQ(changed, (std::vector<int>{1}));
}

TEST_F(AmplGuiForm, ContiguousChannelsFormABlockFromChannel1)
{
    auto form = MakeForm(nullptr, 4);
    // With this set, switching a channel off also switches off those after it, and switching one
    // on also switches on those before it.
    form->ContiguousChannels = true;
    std::vector<int> changed;
    Record(*form, changed);
    form->Row(2).Active->click();
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(form->Row(n).Active->isChecked(), n == 1) << n;
    // The clicked channel is reported last, after the ones changed along with it.
    EXPECT_EQ(changed, (std::vector<int>{3, 4, 2}));

    changed.clear();
    form->Row(4).Active->click();
    for (int n = 1; n <= 4; ++n)
        EXPECT_TRUE(form->Amplifier()->GetChannelActive(n)) << n;
    // Channel 1 was on already and is not reported.
    EXPECT_EQ(changed, (std::vector<int>{2, 3, 4}));
}

TEST_F(AmplGuiForm, NamesReachTheModelAndTheCaller)
{
    auto form = MakeForm(nullptr, 3);
    QList<std::pair<int, QString>> names;
    form->OnChannelName = [&names](int Channel, const QString &Name) { names.append({Channel, Name}); };
    form->Row(2).Name->setText(QStringLiteral("Right eye 12"));
    // The record keeps 10 characters, here with the space at the end, while the caller gets the
    // full text of 12.
    EXPECT_EQ(form->Amplifier()->ChannelRecord(2)->Name, QStringLiteral("Right eye "));
    EXPECT_EQ(names, (QList<std::pair<int, QString>>{{2, QStringLiteral("Right eye 12")}}));

    // Settings from the caller are no edits; an empty name becomes the channel's own.
    TAmplChannel rec{QString(), false, 5e-3f, 1, 1000, QStringLiteral("R")};
    form->SetChannelSettings(3, rec);
    // Still the one entry from the edit above: setting the name through SetChannelSettings does
    // not call OnChannelName.
    EXPECT_EQ(names.size(), 1);
    EXPECT_EQ(form->Row(3).Name->text(), QStringLiteral("C3"));
    ExpectChannel(*form, 3, 5e-3f, 1, 1000, false);
    EXPECT_EQ(form->Amplifier()->ChannelRecord(3)->RLCode, QStringLiteral("R"));
    form->SetChannelSettings(4, rec); // no row: nothing
    EXPECT_FALSE(form->Amplifier()->GetChannelActive(4));
}

TEST_F(AmplGuiForm, RightLeftButtonsRecodeTheChannels)
{
    auto form = MakeForm(nullptr, 3);
    // The third channel has no code, to see how each button treats an empty one.
    const QString codes[] = {QStringLiteral("R"), QStringLiteral("L"), QString()};
    for (int n = 1; n <= 3; ++n) {
        // The test supplies the two codes. The buttons take them from the list of channel 1, so it
        // must be filled before they are clicked.
        form->Row(n).RLCode->addItems({QStringLiteral("R"), QStringLiteral("L")});
        TAmplChannel rec;
        form->GetChannelSettings(n, rec);
        rec.RLCode = codes[n - 1];
        form->SetChannelSettings(n, rec);
    }
    const auto expectCodes = [&](const QStringList &Expected) {
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(form->Amplifier()->ChannelRecord(n)->RLCode, Expected.at(n - 1)) << n;
    };
    form->btnSwitchRL->click();
    // Switching exchanges the two codes and leaves an empty one empty; the buttons for all
    // channels below fill it.
    expectCodes({QStringLiteral("L"), QStringLiteral("R"), QString()});
    EXPECT_EQ(form->Row(1).RLCode->currentText(), QStringLiteral("L"));
    form->btnAllR->click();
    expectCodes({QStringLiteral("R"), QStringLiteral("R"), QStringLiteral("R")});
    form->btnAllL->click();
    expectCodes({QStringLiteral("L"), QStringLiteral("L"), QStringLiteral("L")});

    // Without exactly two codes in channel 1's list the buttons do nothing.
    form->Row(1).RLCode->addItem(QStringLiteral("B"));
    // The codes are all L at this point, so a button that still worked with three entries would
    // turn them to R.
    form->btnAllR->click();
    expectCodes({QStringLiteral("L"), QStringLiteral("L"), QStringLiteral("L")});
}

TEST_F(AmplGuiForm, DefaultsAreSavedByTableIndex)
{
    {
        // This form is gone at the end of the block, so the values expected further down can only
        // come from the file.
        auto form = MakeForm(nullptr, 4);
        form->SetChannelSettings(2, {QStringLiteral("EOG-R"), false, 1e-3f, 1, 300, QString()});
        form->btnSaveDefaults->click();
    }
    const TExtInifile ini(AmplIni());
    // The fallback "-" tells a missing key from an empty or zero value.
    const auto key = [&](const QString &Section, const QString &Key) { return ini.ReadString(Section, Key, "-"); };
    const QString s = Section();
    // Table entry 6 of the ranges is 1 mV and entry 6 of the low cuts is 1 Hz; entry 5 of the high
    // cuts is 300 Hz. The saved numbers follow the table, so another table gives them other
    // values.
    EXPECT_EQ(key(s, QStringLiteral("DefaultRange2")), QStringLiteral("6"));
    EXPECT_EQ(key(s, QStringLiteral("DefaultHPass2")), QStringLiteral("6"));
    EXPECT_EQ(key(s, QStringLiteral("DefaultLPass2")), QStringLiteral("5"));
    EXPECT_EQ(key(s, QStringLiteral("DefaultActive2")), QStringLiteral("0"));
    EXPECT_EQ(key(s, QStringLiteral("DefaultChanName2")), QStringLiteral("EOG-R"));
    // Untouched rows are saved too: channel 1 has 100 uV, entry 3.
    EXPECT_EQ(key(s, QStringLiteral("DefaultRange1")), QStringLiteral("3"));
    EXPECT_EQ(key(s, QStringLiteral("DefaultActive1")), QStringLiteral("1"));
    EXPECT_EQ(key(QStringLiteral("Impedance"), QStringLiteral("Correction")), QStringLiteral("1000"));
    EXPECT_EQ(key(QStringLiteral("Impedance"), QStringLiteral("MaxImpTS")), QStringLiteral("50"));
    EXPECT_EQ(key(QStringLiteral("Impedance"), QStringLiteral("MniImpTS")), QStringLiteral("2"));
    EXPECT_EQ(key(QStringLiteral("Impedance"), QStringLiteral("MinOKImp")), QStringLiteral("10"));

    // A new form reads them back.
    auto form = MakeForm(nullptr, 4);
    ExpectChannel(*form, 2, 1e-3f, 1, 300, false);
    EXPECT_EQ(form->GetChannelName(2), QStringLiteral("EOG-R"));
}

TEST_F(AmplGuiForm, LoadedDefaultsKeepForcedChannelsAndClampIndices)
{
    // The form is dropped at once. Without it the writes below would create a file that lacks the
    // table sections, and a present file without them gives empty tables.
    MakeForm(nullptr, 1); // lays out the table file
    {
        TExtInifile ini(AmplIni());
        const QString s = Section();
        const QString imp = QStringLiteral("Impedance");
        ini.WriteString(s, QStringLiteral("DefaultActive1"), QStringLiteral("0"));
        ini.WriteString(s, QStringLiteral("DefaultActive2"), QStringLiteral("0"));
        ini.WriteString(s, QStringLiteral("DefaultRange3"), QStringLiteral("20"));
        // 0 is below the first entry and is raised to 1, giving 0.02 Hz. The 20 and 99 around it
        // are lowered to 9 and 11.
        ini.WriteString(s, QStringLiteral("DefaultHPass3"), QStringLiteral("0"));
        ini.WriteString(s, QStringLiteral("DefaultLPass3"), QStringLiteral("99"));
        ini.WriteString(imp, QStringLiteral("Correction"), QStringLiteral("900"));
        ini.WriteString(imp, QStringLiteral("CorrLX2"), QStringLiteral("200"));
        ini.WriteString(imp, QStringLiteral("MaxImpTS"), QStringLiteral("80"));
        ini.WriteString(imp, QStringLiteral("MniImpTS"), QStringLiteral("1"));
        ini.WriteString(imp, QStringLiteral("MinOKImp"), QStringLiteral("12"));
    }
    // The mask forces channel 1 on, bit 0, so DefaultActive1=0 has no effect, while channel 2
    // follows its 0.
    auto form = MakeForm(nullptr, 3, false, 0x1);
    ExpectChannel(*form, 1, 100e-6f, 0.1f, 100, true); // forced whatever the file says
    ExpectChannel(*form, 2, 100e-6f, 0.1f, 100, false);
    ExpectChannel(*form, 3, 10e-3f, 0.02f, 10000, true); // above the table: the last entry
    EXPECT_DOUBLE_EQ(form->Correction(), 900);
    EXPECT_DOUBLE_EQ(form->Thresholds().MaxShown, 80);
    EXPECT_DOUBLE_EQ(form->Thresholds().MinShown, 1);
    EXPECT_DOUBLE_EQ(form->Thresholds().OkLimit, 12);

    // The data logger II has a correction of its own, which its save keeps apart.
    GeneralData().AduKind = TAduKind::UsbLoggerII;
    // Loaded again because the device kind has changed since the form was made: the correction now
    // comes from CorrLX2.
    form->LoadDefaults();
    EXPECT_DOUBLE_EQ(form->Correction(), 200);
    form->SaveDefaults();
    const TExtInifile ini(AmplIni());
    // Still the old 900: saving for this device must not overwrite the correction of the others
    // with 200.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Impedance"), QStringLiteral("Correction"), {}), QStringLiteral("900"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Impedance"), QStringLiteral("CorrLX2"), {}), QStringLiteral("200"));
}

TEST_F(AmplGuiForm, DefaultsOfTheFixedBoardGoToTheTableFileName)
{
    GeneralData().AmplType = 2;
    auto form = MakeForm(nullptr, 2);
    ASSERT_NE(dynamic_cast<TAmplCtrl2 *>(form->Amplifier()), nullptr);
    ExpectChannel(*form, 1, 100e-6f, 0.1f, 100, true);
    form->SaveDefaults();
    const TExtInifile ini(AmplIni());
    // 100 Hz is entry 2 in the shorter low-pass table of this board; on the tunable one it would
    // be entry 3.
    EXPECT_EQ(ini.ReadString(Section(), QStringLiteral("DefaultLPass2"), {}), QStringLiteral("2"));
    QStringList sections;
    ini.ReadSections(sections);
    // Just the defaults are in the file, with no range or filter sections, since this board's
    // tables are built in.
    EXPECT_EQ(sections, (QStringList{QStringLiteral("Impedance"), Section()}));
}

TEST_F(AmplGuiForm, ConfigurationOnlyModeEndsTheProgram)
{
    auto form = MakeForm(nullptr, 2);
    EXPECT_EQ(form->btnDone->text(), QStringLiteral("Exit"));
    // Showing the form clears this again: without a controller it offers the settings alone,
    // whatever the caller asked for.
    form->ImpedanceMode = true;
    form->show();
    EXPECT_FALSE(form->ImpedanceMode);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Amplifier Setup"));
    EXPECT_EQ(form->ActivePage(), TfmAmplGui::kPageSettings);
    EXPECT_TRUE(form->pcAmpl->isHidden());
    form->btnDone->click();
    EXPECT_TRUE(ApplicationTerminated());
    EXPECT_FALSE(form->isVisible());
    // The flag is shared by the whole program, so it is cleared before the next test can see it.
    ResetApplicationTerminated();
}

TEST_F(AmplGuiForm, ShowingTakesTheRunProperties)
{
    auto form = MakeForm(nullptr, 2);
    // Works in both directions: set before showing, it makes btnSetAll appear and is cleared; the
    // click on that button sets it again as the answer to the caller.
    form->CopyActiveRequest = true;
    form->StepContext = true;
    form->show();
    EXPECT_FALSE(form->btnSetAll->isHidden());
    EXPECT_FALSE(form->CopyActiveRequest);
    EXPECT_TRUE(form->btnSaveDefaults->isHidden());
    EXPECT_TRUE(form->btnLoadDefaults->isHidden());
    EXPECT_TRUE(form->cbRestart->isChecked());
    EXPECT_EQ(form->edLimit->text(), QStringLiteral("10"));
    EXPECT_EQ(form->edMaxImp->text(), QStringLiteral("50"));
    EXPECT_TRUE(form->paConfig->isHidden()); // Controls/ConfigMode is off
    form->btnSetAll->click();
    EXPECT_TRUE(form->CopyActiveRequest);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent handles the key before it returns and does not take over the event, so a local
    // object will do.
    QApplication::sendEvent(form.get(), &esc);
    EXPECT_EQ(form->result(), QDialog::Rejected);
    // The file itself may exist because of the tables, so the section is what counts.
    EXPECT_FALSE(QFileInfo::exists(AmplIni()) && TExtInifile(AmplIni()).SectionExists(Section())); // Esc saves nothing

    // From an examination step, "Done" keeps the channels as the defaults.
    form->show();
    form->Row(2).Range->setCurrentIndex(7);
    // The switch is read when the form is shown, so the form is hidden and shown once more for
    // paConfig to appear.
    SysIni().WriteBool(QStringLiteral("Controls"), QStringLiteral("ConfigMode"), true);
    form->hide();
    form->show();
    EXPECT_FALSE(form->paConfig->isHidden());
    form->btnDone->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    // Box index 7 is entry 8, 5 mV. It was chosen before the form was hidden and survived the
    // second showing.
    EXPECT_EQ(TExtInifile(AmplIni()).ReadString(Section(), QStringLiteral("DefaultRange2"), {}), QStringLiteral("8"));
    EXPECT_TRUE(ApplicationTerminated()); // without a controller "Done" is "Exit"
    ResetApplicationTerminated();
}

} // namespace
