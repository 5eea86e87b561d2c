// The run control through the main window on the test clock, without a stimulation computer:
// F2, the new-or-overwrite question, the alarm timer, the remote keys and current reports, and
// what the Recording page shows of a simulated step.

#include "fullfield/recording/port/port_form.h"

#include "common/config/general_data.h"
#include "common/controls/col_bit_btn.h"
#include "common/dialogs/decide_form.h"
#include "common/dialogs/modal_runner.h"
#include "common/dialogs/pause_timer_form.h"
#include "common/plot/graph2d.h"
#include "common/sound/alarm_timer_form.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/tests/run_polling.h"
#include "fullfield/recording/tests/run_programs.h"
#include "fullfield/recording/tests/vantrel_fixture.h"
#include "platform/wait/window_messages.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
// Drives runs through the main window's own inputs: the start button, F2 and posted window
// messages. RunControlWindow launches the program, and each test lays a run program into the
// window's record before starting it. Dialogs are modal, so a TScopedModalRunner that answers them
// has to exist before the action that opens one. RunSimulationTest adds a step fed by the A/D
// simulation, which moves on only while it is polled. Results are read back from the run state,
// the session, the record and the widgets.
constexpr int kAutoBioAlarm = 3;

class RunControlWindow : public VantrelFixture
{
protected:
    // A failed assertion here ends SetUp before the kind is saved, yet googletest still calls
    // TearDown, which then writes back the field's initial value.
    void SetUp() override
    {
        VantrelFixture::SetUp();
        LayOutBase(SysIni());
        Launch();
        ASSERT_TRUE(m_program->Port());
        m_savedKind = GeneralData().AduKind;
        Port().Session().Hooks.MessageBeep = [this] { ++m_beeps; };
    }

    // The kind lives in GeneralData, outside the fixture, so a value changed by one test would
    // otherwise still be there for the next.
    void TearDown() override
    {
        GeneralData().AduKind = m_savedKind;
        VantrelFixture::TearDown();
    }

    TPortData &Program(const std::vector<TRunStepDef> &Steps, bool AutoRestart, int Cycles, int CyclePause)
    {
        return MakeRunProgram(*Port().Record(), Steps, AutoRestart, Cycles, CyclePause);
    }

    // Starts by F2, completes the running step as the sweep processing does and lets the
    // restart message run the clock, until the run stops; the steps run and the pauses waited
    // for, in order.
    QString RunToEnd()
    {
        QString order;
        // The runner stays in place until the function returns, because the pauses open later,
        // inside the restart handling. Answering at once means no pause is really waited out; only
        // its seconds are noted.
        const TScopedModalRunner pauses([&order](QDialog &Dialog) {
            if (auto *pause = qobject_cast<TPForm *>(&Dialog)) order += QStringLiteral("(%1) ").arg(pause->SecondsLeft);
            return 1;
        });
        Port().show();
        Port().SetActivePage(Child<QWidget>(Port(), "tsTest"));
        QTest::keyClick(Child<QPushButton>(Port(), "btnStart"), Qt::Key_F2);
        // The guard ends a program that never stops after 50 steps, so it shows up as a wrong
        // order and not as a hanging test.
        for (int guard = 0; guard < 50 && Port().RunState() == rsAcquiring; ++guard) {
            order += QString::number(Port().Record()->CurrentStep) + QLatin1Char(' ');
            // The flag stands in for the last sweep of a step. The direct call then runs the stop
            // at once and may start the next step, so a pause is written after the number of the
            // step it follows.
            Port().Session().FStopRequested = true;
            Port().WMRestartADU();
        }
        return order.trimmed();
    }

    TAduKind m_savedKind = TAduKind::Simulation;
    int m_beeps = 0;
};

TEST_F(RunControlWindow, F2StartsAnAutomaticRunWithAllItsCycles)
{
    Program({{0, 3}, {0, 3}}, true, 2, 7);
    // Step 1 is followed by its own 3 s. Step 2 closes the first cycle, so its 3 s and the cycle
    // pause of 7 s add up to 10. The last step of the last cycle ends the run without a pause.
    EXPECT_EQ(RunToEnd(), QStringLiteral("1 (3) 2 (10) 1 (3) 2"));
    EXPECT_EQ(Port().RunState(), rsIdle);
    EXPECT_EQ(Port().StatusText(2), QStringLiteral("Idle"));
    EXPECT_EQ(Child<QPushButton>(Port(), "btnStart")->text(), QStringLiteral("Start (F2)"));
}

TEST_F(RunControlWindow, NewOrOverwriteDependsOnTheExaminationsAge)
{
    struct Case
    {
        double Minutes;
        const char *Line2;
        bool Retry;
    };
    // The two ages lie on either side of the limit: at 57 minutes overwriting is still offered, at
    // 58 only a new examination.
    const Case cases[] = {
        {57, "Please decide to run new or overwrite current examination!", true},
        {58, "Enter \"New Exam.\" to create new examination from current settings!", false},
    };
    for (const Case &c : cases) {
        TPortData &record = Program({{}}, false, 1, 0);
        record.Stored = true;
        // Dates count in days, so 57 minutes are 57 / 1440, about 0.04 of a day.
        record.CreationDate = Clock().Now() - c.Minutes / (24 * 60);
        // Set again for each case, because the answer given in the case before settles the
        // question.
        Port().Session().FAskNewExam = true;
        QString line2;
        bool retry = false;
        {
            const TScopedModalRunner runner([&](QDialog &Dialog) {
                auto &form = dynamic_cast<TfmDecide &>(Dialog);
                line2 = form.lbTxt2->text();
                // isHidden tells whether the button itself was hidden; isVisible would also depend
                // on its parents being on screen.
                retry = !form.btnRetry->isHidden();
                return int(mrCancel);
            });
            Port().btnStartClick(Child<QPushButton>(Port(), "btnStart"));
        }
        EXPECT_EQ(line2, QString::fromUtf8(c.Line2)) << c.Minutes;
        EXPECT_EQ(retry, c.Retry) << c.Minutes;
        // Cancel starts nothing and is an answer: the next start does not ask.
        EXPECT_EQ(Port().RunState(), rsIdle);
        EXPECT_TRUE(Port().Session().DecideNewOrOverwrite());
    }
}

TEST_F(RunControlWindow, AlarmTimerOffersTheImpedanceTest)
{
    TTestSet &step = *Program({{}}, false, 1, 0).GetStep(1);
    // This mode makes the step use the alarm timer, whose 2 minutes appear in the dialog as 120
    // seconds.
    step.AutoBioMode = kAutoBioAlarm;
    step.AlarmMinutes = 2;
    Port().SetActivePage(Child<QWidget>(Port(), "tsTest"));
    Port().Session().FStimInitPending = true;
    Port().Session().StartBioClock()->start();
    int seconds = 0;
    QStringList shown;
    {
        // The runner is entered twice: first for the alarm form, where the click asks for the
        // impedance test, then for the amplifier form, which fails the cast and is simply closed.
        const TScopedModalRunner runner([&](QDialog &Dialog) {
            shown << Dialog.objectName();
            if (auto *alarm = qobject_cast<TfmAlrmTimer *>(&Dialog)) {
                seconds = alarm->AlarmTime();
                EXPECT_FALSE(alarm->btnCallImp->isHidden());
                alarm->btnCallImp->click();
            }
            return 1;
        });
        // Called directly, so the test does not wait for the clock to fire.
        Port().Session().StartBioClockTimer();
    }
    EXPECT_EQ(seconds, 120);
    // Its "Impedance" ran the page's impedance test, which shows the amplifier form.
    ASSERT_EQ(shown.size(), 2) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(shown.at(1), QStringLiteral("fmAmplGui"));
}

TEST_F(RunControlWindow, RemoteKeysAndCurrentReports)
{
    // Two steps, so that key 2 has a step to move on to.
    Program({{}, {}}, false, 1, 0);
    (void)PostWindowMessage(&Port(), WM_REMOTEKEY, 1, 0);
    // Posted messages are only queued; this delivers them before the state is checked. Key 1
    // starts an idle run and stops a running one.
    QCoreApplication::sendPostedEvents(&Port());
    EXPECT_EQ(Port().RunState(), rsAcquiring);
    (void)PostWindowMessage(&Port(), WM_REMOTEKEY, 1, 0);
    QCoreApplication::sendPostedEvents(&Port());
    EXPECT_EQ(Port().RunState(), rsIdle);
    (void)PostWindowMessage(&Port(), WM_REMOTEKEY, 2, 0);
    QCoreApplication::sendPostedEvents(&Port());
    EXPECT_EQ(Port().Record()->CurrentStep, 2);
    (void)PostWindowMessage(&Port(), WM_SEPCURRENT, 1234, 0);
    QCoreApplication::sendPostedEvents(&Port());
    EXPECT_EQ(Port().Session().FSEPActual, 1234);
}
} // namespace

namespace {
// One step recorded from the A/D simulation: a sine well inside the artifact limit, the first
// sweep skipped, four averages and the step stopping itself.
class RunSimulationTest : public RunControlWindow
{
protected:
    // Only the amplitude differs between the tests: 1023 stays inside the artifact limit, 2047 *
    // 50 goes far beyond it. Everything else, noise included, is fixed so that the sweep counts
    // can be foretold.
    TTestSet &SimulatedStep(int32_t Amplitude)
    {
        TPortData &record = Program({{}}, false, 1, 0);
        TTestSet &step = *record.GetStep(1);
        step.AmplChannel[0].Active = true;
        step.AmplChannel[0].Range = 0.0005f;
        step.UpdateChannels();
        step.SetSampleCount(512);
        step.Averages = 4;
        step.BlindsBefore = 1;
        step.ArtLvl = 0.95f;
        step.AutoBioMode = 0;
        TDevCtrl &ctrl = *Port().DevCtrl();
        ctrl.SetSimulate(true);
        TSimSignal &signal = ctrl.SimSignals().Records[0];
        signal.Wave = swSinus;
        signal.Amplitude = Amplitude;
        signal.Frequency = 31.9375f;
        signal.Noise = 0;
        // Comes last, so that the page works from the finished step and simulation settings.
        Port().UpdateRecordingPage();
        return step;
    }

    // Gives back the skip captions seen while polling. The count is an upper bound for a step that
    // ends by itself.
    QStringList Poll(int Polls) { return PollSimulation(Port(), Polls); }
};

TEST_F(RunSimulationTest, CleanSweepsFillTheAveragesAndStopTheStep)
{
    TTestSet &step = SimulatedStep(1023);
    Port().btnStartClick(Child<QPushButton>(Port(), "btnStart"));
    ASSERT_EQ(Port().RunState(), rsAcquiring);
    // One blind sweep gives exactly one caption; the four sweeps after it fill the averages and
    // end the run well within the polls allowed.
    EXPECT_EQ(Poll(2000), QStringList{QStringLiteral("Skipping: 1")});
    EXPECT_EQ(Port().RunState(), rsIdle);
    EXPECT_EQ(step.GetAverageCount(1), 4);
    EXPECT_EQ(Child<QLabel>(Port(), "lbAvgCnt")->text(), QStringLiteral("4|4"));
    EXPECT_EQ(Child<QLabel>(Port(), "lbArtCnt")->text(), QStringLiteral("0|"));
    EXPECT_EQ(Child<QPushButton>(Port(), "btnStart")->text(), QStringLiteral("Start (F2)"));
}

TEST_F(RunSimulationTest, ArtifactsNeverCompleteTheStep)
{
    // Rejected sweeps do not count as averages, so the step can never reach its four and has to be
    // stopped by hand at the end.
    TTestSet &step = SimulatedStep(2047 * 50);
    // Both plot pairs, and an artifact window of 20..200 ms.
    step.RecBoth = 1;
    // The window is set in milliseconds, while TimeToSample below takes seconds: 20 becomes 0.02
    // and 200 becomes 0.2.
    step.ArtMinT = 20;
    step.ArtMaxT = 200;
    Port().btnStartClick(Child<QPushButton>(Port(), "btnStart"));
    (void)Poll(300);
    EXPECT_EQ(Port().RunState(), rsAcquiring);
    EXPECT_EQ(Child<QPushButton>(Port(), "btnStart")->text(), QStringLiteral("Stop (F2)"));
    EXPECT_EQ(step.GetAverageCount(1), 0);
    // More rejections than the four averages need shows that enough sweeps arrived and were turned
    // down, not that none came.
    EXPECT_GT(step.Channel(1)->RejectCount, 3);
    // The biosignal plot marks the window's edges and the first sample beyond the limit.
    const int first = step.TimeToSample(0.02f), last = step.TimeToSample(0.2f);
    const TGraph2D &bio = *Child<TGraph2D>(Port(), "spBio1");
    const int start = TfmPort::ArtifactTag(1, TfmPort::atStart), end = TfmPort::ArtifactTag(1, TfmPort::atEnd);
    const int point = TfmPort::ArtifactTag(1, TfmPort::atPoint);
    EXPECT_EQ(bio.GetTagKind(start), 1);
    EXPECT_EQ(bio.GetTagIndex(start), first);
    EXPECT_EQ(bio.GetTagKind(end), 1);
    EXPECT_EQ(bio.GetTagIndex(end), last);
    EXPECT_EQ(bio.GetTagKind(point), 4);
    // Samples outside the window are not judged, so the marked point has to lie between its edges,
    // both included.
    EXPECT_GE(bio.GetTagIndex(point), first);
    EXPECT_LE(bio.GetTagIndex(point), last);
    Port().btnStartClick(Child<QPushButton>(Port(), "btnStart"));
    EXPECT_EQ(Port().RunState(), rsIdle);
}
} // namespace
