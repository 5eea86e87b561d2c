/*
 * Tests a recording run of the EOG program through its main form, from the start guards to the
 * commands that reach the stimulator. A fixture lays out a base folder with a system ini, launches
 * the program and hands the test its form; the tests then click buttons or call the form directly.
 * Results are read back from the session, the record, the collected message boxes and the log. For
 * the G380 a simulated device on a fake serial port records the command lines, and for the G370 a
 * fake parallel port records the bytes. Fakes have to exist before the launch and outlive the
 * program, so set-up and tear-down order matters in both cases.
 */
#include "common/config/general_data.h"
#include "common/controls/radio_group.h"
#include "common/ini/ext_inifile.h"
#include "common/ini/ini_file.h"
#include "common/testkit/click_visible.h"
#include "common/testkit/laid_out.h"
#include "devices/amplifier/ampl_ctrl.h"
#include "devices/amplifier/ampl_gui_form.h"
#include "devices/ganzfeld/g380_ctrl.h"
#include "devices/lpt/lpt_port.h"
#include "devices/testkit/fake_ppdev.h"
#include "devices/testkit/fake_serial_transport.h"
#include "devices/testkit/lorvex_child.h"
#include "devices/testkit/sim_ganzfeld.h"
#include "eog/core/clocked_timer.h"
#include "eog/core/eog_run.h"
#include "eog/core/main_form_rules.h"
#include "eog/record/eog_data.h"
#include "eog/tests/ocumbra_fixture.h"
#include "eog/tests/on_modal.h"
#include "platform/testkit/files.h"
#include "platform/testkit/wait_until.h"
#include "records/patient/patient_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace eogtest;

namespace {

// A short SO program the tests can run: 1 s ticks, 10 s breaks, one minute a phase.
void ShortProgram(TEOGData &R, bool SO = true, bool FO = false)
{
    // One second here becomes the 1000 ms interval of SampleClk that the start test checks.
    R.SaccadeTime = 1.0f;
    R.SOPause = 10;
    R.DarkTime = 1;
    R.LightTime = 1;
    R.DAdapt = 0;
    R.SetLAdapt(0);
    R.SetLPAdapt(0);
    R.SOEnabled = SO;
    R.FOEnabled = FO;
    R.Cycles = 2;
    R.CycleTime = 6;
    // Comes after the assignments so that the sizes are worked out from the new times and cycles,
    // not from the ones the record held before.
    R.RecalcSizes();
}

// The launch sits in Start, not in SetUp, so that a test can pass its own system ini or prepare
// files first.
class EOGRunForm : public OcumbraFixture
{
protected:
    // The base folder must be laid out before Launch, because the program reads its ini from
    // there. The form is shown with tsTest in front and the events are processed before it is
    // returned, since ClickVisible needs a button that is really on screen; a test that clicks on
    // another page has to switch to it first.
    TfmEOG &Start(const QString &Sys = SysIni())
    {
        LayOutBase(Sys);
        Launch();
        TfmEOG &form = Main();
        form.resize(1280, 1024);
        form.show();
        form.activateWindow();
        form.pcEOG->setCurrentWidget(form.tsTest);
        QApplication::processEvents();
        return form;
    }

    // A name alone is enough to pass the patient guard of a start. Call it only after Start, as it
    // needs the main form.
    void WithPatient() { Main().Record()->Patient.Name = QStringLiteral("Smith"); }
};

// The Ganzfeld on a fake port, its commands recorded.
class EOGRunGanzfeld : public EOGRunForm
{
protected:
    // Registers the fake port before any launch, so the program finds the simulated Ganzfeld when
    // it opens its ports.
    void SetUp() override
    {
        EOGRunForm::SetUp();
        m_ports = std::make_unique<TFakeSerialPorts>();
        Sim.Serve(m_ports->Add(QStringLiteral("/dev/null")));
    }
    // Finish comes first so that the program shuts down while its fake port still exists; only
    // then are the ports released and the base fixture torn down.
    void TearDown() override
    {
        Finish();
        m_ports.reset();
        EOGRunForm::TearDown();
    }
    TfmEOG &StartGanzfeld()
    {
        // The ini chains the device to the fake: FixPort names COM5, and COM5 maps to /dev/null,
        // the very name SetUp registered. Change the path in both places or the Ganzfeld will not
        // connect.
        TfmEOG &form = Start(SysIni(QStringLiteral("[Basics]\nStimulatorPC=0\n[Stimulators]\nGanzfeld G380=1\n"
                                                   "[SerialPorts]\nCOM5=/dev/null\n[USB_VCP1]\nFixPort=COM5\n")));
        // EXPECT and not ASSERT, because a fatal gtest assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(form.Session().G380() && form.Session().G380()->IsConnected());
        form.Record()->Stim = 0;
        // Drops whatever was sent during the launch, so that a test can compare Sim.Lines with its
        // own commands only.
        Sim.Clear();
        return form;
    }

    // Declared before m_ports and therefore destroyed after it, so the simulator outlives the
    // ports it serves.
    TSimGanzfeld Sim;
    std::unique_ptr<TFakeSerialPorts> m_ports;
};

// The tests compare the whole list, so an extra, missing or misplaced command fails as well as a
// wrong one.
QStringList Texts(std::initializer_list<const char *> Items)
{
    QStringList list;
    for (const char *item : Items)
        list << QLatin1String(item);
    return list;
}

} // namespace

// Walks through the guards one by one and then through a complete run. Each box list is compared
// as a whole, which also fixes the order of the guards: the record has no patient until the last
// part, yet the checks for SO/FO and for the biosignal each show their own box alone.
TEST_F(EOGRunForm, StartGuardsAndTheRunButtonsCaptions)
{
    TfmEOG &form = Start();
    ClearBoxes();
    TEOGData &record = *form.Record();
    // Neither run.
    record.SOEnabled = record.FOEnabled = false;
    EXPECT_TRUE(ClickVisible(form.btnMCtrl));
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Neither FO nor SO selected - could not start!")});
    EXPECT_EQ(form.Session().RunState, esIdle);
    // No patient: the patient form comes, and without one the run does not start.
    ShortProgram(record);
    ClearBoxes();
    bool patientForm = false;
    // Set before the click, because the patient form opens while the click is being handled. The
    // callback only notes the type of the form and enters no patient, so the refusal box has to
    // follow.
    OnModal([&](QWidget *Modal) { patientForm = qobject_cast<TfmPatient *>(Modal) != nullptr; });
    EXPECT_TRUE(ClickVisible(form.btnMCtrl));
    EXPECT_TRUE(patientForm);
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Select/enter patient first!")});
    EXPECT_EQ(form.Session().RunState, esIdle);
    // The biosignal display runs.
    ClearBoxes();
    // The state is set by hand, without a real biosignal display, and put back to idle below;
    // otherwise the next start would be refused too.
    form.Session().RunState = esBiosignal;
    EXPECT_TRUE(ClickVisible(form.btnMCtrl));
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Stop biosignal first!")});
    form.Session().RunState = esIdle;
    // A run: Pause, Continue, Abort.
    WithPatient();
    ClearBoxes();
    EXPECT_TRUE(ClickVisible(form.btnMCtrl));
    EXPECT_TRUE(Boxes().isEmpty()) << Boxes().join(u'|').toStdString();
    EXPECT_EQ(form.Session().RunState, esRunning);
    EXPECT_EQ(form.btnMCtrl->text(), QStringLiteral("Pause"));
    EXPECT_EQ(form.StatusText(0), QStringLiteral("Test running..."));
    EXPECT_TRUE(form.SampleClk->isActive());
    EXPECT_EQ(form.SampleClk->interval(), 1000);
    EXPECT_TRUE(form.btnAbort->isEnabled());
    EXPECT_FALSE(form.btnPatient->isEnabled());
    EXPECT_TRUE(ClickVisible(form.btnMCtrl));
    EXPECT_EQ(form.Session().RunState, esPaused);
    EXPECT_EQ(form.btnMCtrl->text(), QStringLiteral("Continue"));
    EXPECT_EQ(form.StatusText(0), QStringLiteral("Test stopped!"));
    EXPECT_FALSE(form.SampleClk->isActive());
    EXPECT_TRUE(ClickVisible(form.btnMCtrl));
    EXPECT_EQ(form.btnMCtrl->text(), QStringLiteral("Pause"));
    // Continuing shows a different text from starting: "Test running!" here, "Test running..."
    // above.
    EXPECT_EQ(form.StatusText(0), QStringLiteral("Test running!"));
    EXPECT_TRUE(form.SampleClk->isActive());
    EXPECT_TRUE(ClickVisible(form.btnAbort));
    EXPECT_EQ(form.Session().RunState, esIdle);
    EXPECT_EQ(form.btnMCtrl->text(), QStringLiteral("&Start"));
    EXPECT_FALSE(form.SampleClk->isActive());
    EXPECT_FALSE(form.btnAbort->isEnabled());
    EXPECT_TRUE(form.btnPatient->isEnabled());
    EXPECT_EQ(form.lbRestTm->text(), QStringLiteral("00:00"));
    EXPECT_TRUE(form.Record()->Empty);
}

// Stored, Empty and Printed are set by hand to bring up each question in turn. An answer has to be
// registered before the click that raises its box.
TEST_F(EOGRunForm, AStartAsksBeforeDataAreLost)
{
    TfmEOG &form = Start();
    ShortProgram(*form.Record());
    WithPatient();
    // A stored examination: only OK clears it.
    form.Record()->Stored = true;
    form.Record()->Empty = false;
    Answer(QStringLiteral("Clear loaded data & start new test?"), mrCancel);
    EXPECT_TRUE(ClickVisible(form.btnMCtrl));
    // Uses contains, since the boxes were not cleared after the launch; the later checks clear
    // them first and compare the full list.
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Clear loaded data & start new test?")));
    EXPECT_EQ(form.Session().RunState, esIdle);
    EXPECT_FALSE(form.Record()->Empty);
    // A finished examination not stored: offered for storing; Cancel keeps it.
    ClearBoxes();
    form.Record()->Stored = false;
    Answer(QStringLiteral("Exam. data not written to database, save first?"), mrCancel);
    EXPECT_TRUE(ClickVisible(form.btnMCtrl));
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Exam. data not written to database, save first?")});
    EXPECT_EQ(form.Session().RunState, esIdle);
    EXPECT_FALSE(form.Record()->Empty);
    // Not printed: No keeps it as well.
    ClearBoxes();
    // The print question comes before the one about saving: answering No ends the start, and the
    // save question does not appear.
    form.Session().Printed = false;
    Answer(QStringLiteral("Test data not printed - really new start?"), mrNo);
    EXPECT_TRUE(ClickVisible(form.btnMCtrl));
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Test data not printed - really new start?")});
    EXPECT_EQ(form.Session().RunState, esIdle);
    // Yes and No (not saved) start afresh, with the whole examination to go.
    Answer(QStringLiteral("Test data not printed - really new start?"), mrYes);
    // Replaces the Cancel given for this question earlier; both answers are needed now, as the
    // start passes through both questions.
    Answer(QStringLiteral("Exam. data not written to database, save first?"), mrNo);
    // A leftover value that must be gone after the start, which shows that the remaining time is
    // worked out anew.
    form.Run().SecondsToGo = 3;
    EXPECT_TRUE(ClickVisible(form.btnMCtrl));
    EXPECT_EQ(form.Session().RunState, esRunning);
    EXPECT_TRUE(form.Record()->Empty);
    EXPECT_EQ(form.SecondsToGo(), ExaminationSeconds(*form.Record()));
    form.StopRun();
}

// The reply is read low byte first. In 3C0051040200, 3C is 60 for the frame frequency, 51 04 is
// version 0x0451 and 02 00 is flags 2. Version 0x0451 keeps the Monitor button enabled, 0x0450
// disables it.
TEST_F(EOGRunForm, AnAliveReplyBelowTheEOGVersionDisablesTheMonitor)
{
    TfmEOG &form = Start();
    QRadioButton *monitor = form.rgStimSel->Button(2);
    ASSERT_EQ(monitor->text(), QStringLiteral("Monitor"));
    // Too short: logged, nothing changes.
    form.HandleStimReply(0xF0, QByteArray::fromHex("3C005004"));
    EXPECT_TRUE(monitor->isEnabled());
    EXPECT_EQ(form.Session().StimInfo.SoftwareVersion, 0x0436);
    // Carries the same bytes as the last reply of this test, which does disable the button. Only
    // the command differs, so 0xF1 must not be taken for an alive message.
    form.HandleStimReply(0xF1, QByteArray::fromHex("3C0050040000"));
    EXPECT_TRUE(monitor->isEnabled());
    form.HandleStimReply(0xF0, QByteArray::fromHex("3C0051040200"));
    EXPECT_TRUE(monitor->isEnabled());
    EXPECT_EQ(form.Session().StimInfo.SoftwareVersion, 0x0451);
    EXPECT_EQ(form.Session().StimInfo.DeviceFlags, 2);
    EXPECT_FLOAT_EQ(form.Session().StimInfo.FrameFrequency, 60.0f);
    form.HandleStimReply(0xF0, QByteArray::fromHex("3C0050040000"));
    EXPECT_FALSE(monitor->isEnabled());
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("got alive msg")));
}

TEST_F(EOGRunForm, AutoRangeLimitsFromTheAmplifierGroup)
{
    TfmEOG &form = Start();
    form.pcEOG->setCurrentWidget(form.tsControls);
    struct TCase
    {
        const char *Min, *Max;
        int ARMin, ARMax;
    };
    // The first case has the limits the wrong way round and gets them swapped. In the second, 150
    // is cut to 99 and the pair swapped to 5 and 99. In the third neither text is a number, so 0
    // and 90 are used.
    for (const TCase c : {TCase{"95", "10", 10, 95}, TCase{"150", "5", 5, 99}, TCase{"x", "", 0, 90}}) {
        SCOPED_TRACE(c.Min);
        form.edRMin->setText(QLatin1String(c.Min));
        form.edRMax->setText(QLatin1String(c.Max));
        // QLineEdit does not emit editingFinished on setText, so the signal is raised by hand.
        emit form.edRMax->editingFinished();
        EXPECT_EQ(form.Record()->ARMin, c.ARMin);
        EXPECT_EQ(form.Record()->ARMax, c.ARMax);
        EXPECT_TRUE(LogTexts().contains(QStringLiteral("Set Autorange limits to %1-%2%").arg(c.ARMin).arg(c.ARMax)));
        // The thresholds follow.
        EXPECT_FLOAT_EQ(form.Session().RangeHigh,
                        float(double(c.ARMax) * double(form.Record()->Channel(1).Range) / 100));
    }
}

TEST_F(EOGRunForm, OverRangeAtTheWidestRangeProgramsTheWidestAgain)
{
    TfmEOG &form = Start();
    TAmplCtrl *amp = form.Forms().AmplGui ? form.Forms().AmplGui->Amplifier() : nullptr;
    ASSERT_TRUE(amp);
    // Range entries count from 1 and widen with the index, so the last one is the widest and the
    // one before it is the next narrower.
    const float widest = amp->GetRangeValue(1, amp->GetRangeCount());
    ASSERT_GT(widest, 0);
    TEOGData &record = *form.Record();
    record.ARMin = 10;
    record.ARMax = 90;
    for (int c = 1; c <= TEOGData::ChannelCount(); ++c)
        record.Channel(c).Range = widest;
    form.Run().OverRange = true;
    // The launch may have programmed the amplifiers already, so only the increase is checked:
    // exactly one more after CheckAutoRange.
    const qsizetype programmed = LogTexts().count(QStringLiteral("Program amplifiers"));
    form.CheckAutoRange();
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Range change request (Above/Below=1/0)")));
    EXPECT_EQ(record.Channel(1).Range, widest);
    EXPECT_EQ(form.Session().DisplayRange, widest);
    EXPECT_EQ(LogTexts().count(QStringLiteral("Program amplifiers")), programmed + 1);
    EXPECT_FALSE(form.Run().OverRange);
    // One below: one entry narrower.
    form.Run().UnderRange = true;
    form.CheckAutoRange();
    EXPECT_EQ(record.Channel(1).Range, amp->GetRangeValue(1, amp->GetRangeCount() - 1));
    // Both limits 0: no change at all.
    record.ARMin = record.ARMax = 0;
    // The flag is raised again so that the limits are what differs from the step before, where the
    // range did change.
    form.Run().UnderRange = true;
    const float before = record.Channel(1).Range;
    form.CheckAutoRange();
    EXPECT_EQ(record.Channel(1).Range, before);
}

TEST_F(EOGRunForm, BeepsOnEveryTickWithoutTheGanzfeld)
{
    TfmEOG &form = Start();
    int beeps = 0;
    // Counts the beeps instead of sounding them. The ticks are called directly, so the test does
    // not wait for the timer.
    form.Session().MessageBeep = [&] { ++beeps; };
    form.SetBeepOnJump(true);
    // The caption names what a click will do next, not the present state: with the beep on, it
    // offers to disable it.
    EXPECT_EQ(form.btnDoBeep->text(), QStringLiteral("Disable beep on jump"));
    form.Run().GoTimerEvnt();
    form.Run().GoTimerEvnt();
    EXPECT_EQ(beeps, 2);
    form.pcEOG->setCurrentWidget(form.tsControls);
    EXPECT_TRUE(ClickVisible(form.btnDoBeep));
    EXPECT_EQ(form.btnDoBeep->text(), QStringLiteral("Enable beep on jump"));
    form.Run().GoTimerEvnt();
    EXPECT_EQ(beeps, 2);
    form.StopRun();
}

TEST_F(EOGRunForm, TheG370GetsTheTargetBitsWithTheBackground)
{
    // The port layer keeps the devices an earlier test opened.
    LptFree();
    TFakePpdev ppdev;
    // The port is given twice in different notations: G370LPT is decimal, and 888 is 0x378, the
    // hexadecimal key under ParallelPorts. The replacement puts the entry directly below the
    // Controls heading; if that heading were absent, the ASSERT on G370Port would stop the test.
    LayOutBase(SysIni(QStringLiteral("[Basics]\nStimulatorPC=0\n[ParallelPorts]\n378=/dev/parport0\n"))
                   .replace(QStringLiteral("[Controls]\n"), QStringLiteral("[Controls]\nG370LPT=888\n")));
    Launch();
    TfmEOG &form = Main();
    ASSERT_EQ(form.Session().G370Port, 0x378);
    form.Record()->Stim = 0;
    form.Record()->LightCode = {0x01, 0x01};
    const auto written = [&] {
        QList<uint8_t> data;
        for (const TFakePpdev::TCall &call : ppdev.Calls)
            if (call.Kind == TFakePpdev::TCall::WriteData) data << call.Value;
        return data;
    };
    // Marks where the test's own writes begin, leaving out those made during the launch.
    const qsizetype before = written().size();
    form.SetLightPhase(1);
    form.SetFixationTarget(1);
    form.SetLightPhase(0);
    form.SetFixationTarget(2);
    form.SetFixationTarget(3); // no fixation during breaks: off
    const QList<uint8_t> data = written().mid(before);
    // Left 0x10 with the LED bit 0x01 (written as 0x08), then right 0x20 and off in the dark.
    EXPECT_EQ(data, (QList<uint8_t>{0x18, 0x20, 0x00}));
    // The fake is a local and is gone before TearDown runs, so the program has to be ended here.
    // Freeing the port layer afterwards keeps its open device from reaching the next test.
    Finish();
    LptFree();
}

// Target 3 depends on cbPLed: unticked, only R=N is sent; ticked, the last command is R=M.
TEST_F(EOGRunGanzfeld, TargetsOnTheG380)
{
    TfmEOG &form = StartGanzfeld();
    form.cbPLed->setChecked(false);
    form.SetFixationTarget(3);
    EXPECT_EQ(Sim.Lines, Texts({"R=N", "R=N"}));
    Sim.Clear();
    form.cbPLed->setChecked(true);
    form.SetFixationTarget(3);
    EXPECT_EQ(Sim.Lines, Texts({"R=N", "R=M", "R=M"}));
    Sim.Clear();
    form.SetBeepOnJump(true);
    form.SetFixationTarget(1);
    form.SetFixationTarget(2);
    // Each target is preceded by R=N: target 1 gives R=N and R=L, target 2 gives R=N and R=R. B=Y
    // is sent once, not again with the second target.
    EXPECT_EQ(Sim.Lines, Texts({"R=N", "R=L", "B=Y", "R=N", "R=R"}));
    EXPECT_EQ(Sim.EOG.Fixation, QLatin1Char('R'));
    // The Ganzfeld beeps itself.
    int beeps = 0;
    form.Session().MessageBeep = [&] { ++beeps; };
    form.Run().GoTimerEvnt();
    EXPECT_EQ(beeps, 0);
    form.StopRun();
}

TEST_F(EOGRunGanzfeld, TheBackgroundOfThePhases)
{
    TfmEOG &form = StartGanzfeld();
    // Written before the light phase is set, as the value goes into its command: SlowDim 2 appears
    // as 2000 in L=W,2,2000. The 2 and 3 of SetG380Light appear in the L and H lines.
    GeneralData().ProgIni->WriteInteger(QStringLiteral("G382"), QStringLiteral("SlowDim"), 2);
    TEOGData &record = *form.Record();
    record.SetG380Light(2, 3);
    record.IRState = 2;
    form.SetLightPhase(1);
    EXPECT_EQ(Sim.Lines, Texts({"Z", "L=W,2,2000", "H=W,3", "V=Y", "R=N"}));
    EXPECT_EQ(form.lbLamp->text(), QStringLiteral(" Light "));
    EXPECT_EQ(Sim.EOG.Background, QStringLiteral("W,2,2000"));
    Sim.Clear();
    form.SetLightPhase(-1);
    EXPECT_EQ(Sim.Lines, Texts({"Z", "R=N"}));
    EXPECT_EQ(form.lbLamp->text(), QStringLiteral(" Dark "));
    // The pupil measurement switches the infrared light; its size goes to the record.
    Sim.Clear();
    form.HandlePupilMessage(QStringLiteral("PS__START"));
    form.HandlePupilMessage(QStringLiteral("PS__STOP"));
    // Text that is neither the start nor the stop message is stored as the pupil size and sends no
    // command, which is why only two lines are expected.
    form.HandlePupilMessage(QStringLiteral("4.7"));
    EXPECT_EQ(Sim.Lines, Texts({"V=Y", "V=N"}));
    EXPECT_EQ(record.GetPatParamValue(QStringLiteral("Pupilsize")), QStringLiteral("4.7"));
}

TEST_F(EOGRunGanzfeld, ANewGanzfeldFileGetsTheBackgroundNames)
{
    TfmEOG &form = StartGanzfeld();
    const QStringList names{QStringLiteral("Off"), QStringLiteral("25 cd/m2"), QStringLiteral("100 cd/m2"),
                            QStringLiteral("300 cd/m2")};
    const auto shown = [](const TRadioGroup &Group) {
        QStringList texts;
        for (int i = 0; i < Group.Count(); ++i)
            texts << Group.Button(i)->text();
        return texts;
    };
    EXPECT_EQ(shown(*form.rgRCB), names);
    // The standard program's light, code 2, is the middle step.
    EXPECT_EQ(form.rgRCB->ItemIndex(), 2);
    const TIniFile file(Base + QStringLiteral("/g380.ini"));
    // Keys count from 1 and the list from 0, so N1 is "Off" and N4 is "300 cd/m2". The default "-"
    // would show up if a key had not been written.
    for (int step = 1; step <= 4; ++step)
        EXPECT_EQ(file.ReadString(QStringLiteral("L_W"), QStringLiteral("N%1").arg(step), QStringLiteral("-")),
                  names[step - 1]);
    EXPECT_EQ(file.ReadString(QStringLiteral("L_W"), QStringLiteral("N5"), QStringLiteral("-")), QString());
    // Names of the clinic's own stay as they are.
    Finish();
    // Edited only after Finish, so that the running program does not get in the way. The second
    // launch then reads the changed file, and form must not be used any more.
    TIniFile(Base + QStringLiteral("/g380.ini")).EraseSection(QStringLiteral("L_W"));
    TIniFile(Base + QStringLiteral("/g380.ini"))
        .WriteString(QStringLiteral("L_W"), QStringLiteral("N2"), QStringLiteral("Dim"));
    TfmEOG &again = StartGanzfeld();
    // One name in the section is enough to keep the defaults out: N2 alone gives a single button,
    // and the other steps are not filled in.
    EXPECT_EQ(shown(*again.rgRCB), QStringList{QStringLiteral("Dim")});
}

TEST_F(EOGRunForm, TheRecordingPageIsLaidOutDuringARun)
{
    TfmEOG &form = Start();
    ShortProgram(*form.Record());
    WithPatient();
    EXPECT_TRUE(ClickVisible(form.btnMCtrl));
    // One tick by hand, so that the layout is checked with the run under way and not just started.
    form.Run().GoTimerEvnt();
    ExpectLaidOut(form);
    // The picture is saved only if the variable names a folder. The result of save is dropped on
    // purpose, so a failed write does not fail the test.
    if (const QByteArray dir = qgetenv("OCUMBRA_GRAB_DIR"); !dir.isEmpty())
        (void)form.grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/recording_run.png"));
    form.StopRun();
}
