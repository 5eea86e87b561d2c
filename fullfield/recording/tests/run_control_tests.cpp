// The run control on the session alone, on the test clock, without a stimulation computer: the
// automatic program run, repetitions, the new-or-overwrite answers, the pretrigger refusal, the
// missing-trigger time-out and a step recorded from the A/D simulation.

#include "common/config/general_data.h"
#include "common/config/hardware_config.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/session/port_session.h"
#include "fullfield/recording/tests/run_programs.h"
#include "fullfield/recording/tests/vantrel_fixture.h"

#include <QCoreApplication>
#include <QMap>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

class RunControlTest : public VantrelFixture
{
protected:
    void SetUp() override
    {
        VantrelFixture::SetUp();
        LayOutBase(SysIni());
        Start();
        m_savedKind = GeneralData().AduKind;
        // As the window's creation makes it, idle without a stimulation computer.
        m_session = std::make_unique<TPortSession>();
        m_session->CreateRecord();
        m_session->CreateDevCtrl();
        m_session->CreateSweeps(GeneralData().ChannelCount);
        m_session->SetRunState(rsIdle);
        m_session->Hooks.MessageBeep = [this] { ++m_beeps; };
        QObject::connect(m_session.get(), &TPortSession::StatusTextChanged,
                         [this](int Panel, const QString &Text) { m_status[Panel] = Text; });
    }

    void TearDown() override
    {
        m_session.reset();
        GeneralData().AduKind = m_savedKind;
        VantrelFixture::TearDown();
    }

    TPortSession &Session() { return *m_session; }

    TPortData &Program(const std::vector<TRunStepDef> &Steps, bool AutoRestart, int Cycles, int CyclePause)
    {
        return MakeRunProgram(*Session().Record(), Steps, AutoRestart, Cycles, CyclePause);
    }

    // Completes the running step as the sweep processing does and lets the clock's run work
    // stop it, until the run stops; the steps run and the pauses waited for, in order.
    QString RunToEnd()
    {
        QString order;
        Session().Hooks.AutoPause = [&order](int Seconds) {
            order += QStringLiteral("(%1) ").arg(Seconds);
            return false;
        };
        Session().StartStop(true);
        for (int guard = 0; guard < 50 && Session().RunState() == rsAcquiring; ++guard) {
            order += QString::number(Session().Record()->CurrentStep) + QLatin1Char(' ');
            Session().FStopRequested = true;
            (void)Session().ClockRunSteps();
        }
        Session().Hooks.AutoPause = nullptr;
        return order.trimmed();
    }

    // The log lines from the mark on.
    void MarkLog() { m_logFrom = LogTexts().size(); }
    QStringList Log() const { return LogTexts().mid(m_logFrom); }

    std::unique_ptr<TPortSession> m_session;
    QMap<int, QString> m_status;
    qsizetype m_logFrom = 0;
    TAduKind m_savedKind = TAduKind::Simulation;
    int m_beeps = 0;
};

TEST_F(RunControlTest, AutomaticRunTakesStepsCyclesAndRepetitionsInOrder)
{
    struct Case
    {
        const char *Name;
        std::vector<TRunStepDef> Steps;
        int Cycles, CyclePause;
        const char *Expected;
    };
    const Case cases[] = {
        {"two cycles of three steps", {{0, 3}, {0, 3}, {0, 3}}, 2, 7, "1 (3) 2 (3) 3 (10) 1 (3) 2 (3) 3"},
        {"a step run three times", {{3, 2}, {0, 0}}, 1, 0, "1 (2) 1 (2) 1 (2) 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Program(c.Steps, true, c.Cycles, c.CyclePause);
        EXPECT_EQ(RunToEnd(), QString::fromLatin1(c.Expected));
        EXPECT_EQ(Session().RunState(), rsIdle);
        EXPECT_EQ(m_status.value(2), QStringLiteral("Idle"));
        EXPECT_FALSE(Session().FStepRunning);
    }
}

TEST_F(RunControlTest, ManualProgramStopsAfterTheStep)
{
    Program({{}, {}}, false, 1, 0);
    MarkLog();
    EXPECT_EQ(RunToEnd(), QStringLiteral("1"));
    EXPECT_EQ(Session().Record()->CurrentStep, 1);
    const QStringList log = Log();
    const QStringList expected = {QStringLiteral("\"Start/Stop\" clicked, Btn state=Start (F2)"),
                                  QStringLiteral("\"Acquire\" called"),
                                  QStringLiteral("aquire: starting"),
                                  QStringLiteral("Change status to 1"),
                                  QStringLiteral("aquire: activate events handlers"),
                                  QStringLiteral("aquire: start adu"),
                                  QStringLiteral("aquire: start SBC if available"),
                                  QStringLiteral("timer shall stop"),
                                  QStringLiteral("\"Start/Stop\" clicked, Btn state=Stop (F2)"),
                                  QStringLiteral("Change status to 5"),
                                  QStringLiteral("aqst: disable ad trg & CTC"),
                                  QStringLiteral("aqst: stopped, now prog ampl"),
                                  QStringLiteral("aqst: status=idle"),
                                  QStringLiteral("Change status to 2")};
    qsizetype at = 0;
    for (const QString &line : expected) {
        at = log.indexOf(line, at);
        EXPECT_GE(at, 0) << line.toStdString();
        if (at < 0) break;
    }
}

TEST_F(RunControlTest, AStoredExaminationRunsOnlyAsTheAnswerSays)
{
    struct Case
    {
        const char *Name;
        double Minutes;
        int Answer; // -1: no one to ask
        bool Recent, Starts, Cleared;
    };
    const Case cases[] = {
        {"new examination", 57, mrOk, true, true, true},
        {"overwrite", 57, mrRetry, true, true, false},
        {"cancel", 58, mrCancel, false, false, false},
        {"without a window", 58, -1, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TPortData &record = Program({{}}, false, 1, 0);
        record.Stored = true;
        record.CreationDate = Clock().Now() - c.Minutes / (24 * 60);
        record.GetStep(1)->ChanComment[0] = QStringLiteral("kept");
        Session().FAskNewExam = true;
        int asked = 0;
        bool recent = false;
        if (c.Answer >= 0)
            Session().Hooks.AskNewOrOverwrite = [&](bool Recent) {
                ++asked;
                recent = Recent;
                return c.Answer;
            };
        else
            Session().Hooks.AskNewOrOverwrite = nullptr;
        Session().StartStop(true);
        EXPECT_EQ(asked, c.Answer >= 0 ? 1 : 0);
        EXPECT_EQ(recent, c.Recent);
        EXPECT_EQ(Session().RunState(), c.Starts ? rsAcquiring : rsIdle);
        EXPECT_EQ(Session().FStepRunning, c.Starts);
        EXPECT_EQ(record.GetStep(1)->ChanComment[0].isEmpty(), c.Cleared);
        // Any answer is one: the next start does not ask.
        EXPECT_TRUE(Session().DecideNewOrOverwrite());
        EXPECT_EQ(asked, c.Answer >= 0 ? 1 : 0);
        if (Session().FStepRunning) Session().StartStop(true);
        EXPECT_EQ(Session().RunState(), rsIdle);
    }
}

TEST_F(RunControlTest, PretriggerWithoutStimulationComputerIsRefused)
{
    TPortData &record = Program({{}}, false, 1, 0);
    record.GetStep(1)->SetPreTrigger(0.02f);
    GTriggerSource() = 1;
    ClearBoxes();
    Session().StartStop(true);
    EXPECT_TRUE(
        Boxes().contains(QStringLiteral("Pretrigger mode requires SBC stimulator, change parameter and retry!")))
        << Boxes().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Session().RunState(), rsIdle);
    EXPECT_TRUE(Session().FStepRunning);
    // The next press only runs the stop.
    MarkLog();
    Session().StartStop(true);
    EXPECT_TRUE(Log().contains(QStringLiteral("aqst: alrdy stopped, exit")));
    EXPECT_FALSE(Session().FStepRunning);
    EXPECT_EQ(Session().RunState(), rsIdle);
    GTriggerSource() = 0;
}

TEST_F(RunControlTest, MissingTriggerIsReportedOnEveryExpiry)
{
    Program({{}}, false, 1, 0);
    Session().StartStop(true);
    ASSERT_EQ(Session().RunState(), rsAcquiring);
    // Twice the longer of the stimulus period (0.5 s) and the sweep (0.25 s), and a second.
    EXPECT_EQ(Session().AduTout()->interval(), 2000);
    EXPECT_TRUE(Session().AduTout()->isActive());
    for (int expiry = 1; expiry <= 2; ++expiry) {
        Session().AduToutTimer();
        EXPECT_EQ(m_status.value(2), QStringLiteral("No Trigger"));
        EXPECT_EQ(m_beeps, expiry);
    }
    EXPECT_TRUE(Session().AduTout()->isActive());
    Session().StartStop(true);
    EXPECT_FALSE(Session().AduTout()->isActive());
    EXPECT_EQ(Session().AduTout()->interval(), 500);
}

TEST_F(RunControlTest, CleanSimulatedSweepsFillTheAveragesAndStopTheStep)
{
    // A sine well inside the artifact limit, the first sweep skipped, four averages.
    TTestSet &step = *Program({{}}, false, 1, 0).GetStep(1);
    step.AmplChannel[0].Active = true;
    step.AmplChannel[0].Range = 0.0005f;
    step.UpdateChannels();
    step.SetSampleCount(512);
    step.Averages = 4;
    step.BlindsBefore = 1;
    step.ArtLvl = 0.95f;
    step.AutoBioMode = 0;
    TDevCtrl &ctrl = *Session().DevCtrl();
    ctrl.SetSimulate(true);
    // The gain of the amplifier's 0.5 mV range, as the Recording page sets it from the amplifier.
    ctrl.ChannelGain[0] = 1e-4f;
    TSimSignal &signal = ctrl.SimSignals().Records[0];
    signal.Wave = swSinus;
    signal.Amplitude = 1023;
    signal.Frequency = 31.9375f;
    signal.Noise = 0;
    Session().UpdateArtifactLevels();
    QList<int> skips;
    QStringList counts;
    Session().Hooks.ShowSkipCaption = [&](int Skip) {
        if (Skip > 0 && !skips.contains(Skip)) skips << Skip;
    };
    Session().Hooks.ShowArtifactCounts = [&](const QString &Text) { counts << Text; };
    Session().StartStop(true);
    ASSERT_EQ(Session().RunState(), rsAcquiring);
    // The simulation's timer, and the restart message that runs the clock's stop.
    for (int n = 0; n < 2000 && Session().RunState() == rsAcquiring; ++n) {
        ctrl.Simulation().PollTimer();
        QCoreApplication::sendPostedEvents(&Session());
    }
    EXPECT_EQ(Session().RunState(), rsIdle);
    EXPECT_FALSE(Session().FStepRunning);
    EXPECT_EQ(step.GetAverageCount(1), 4);
    EXPECT_EQ(skips, QList<int>{1});
    ASSERT_FALSE(counts.isEmpty());
    EXPECT_EQ(counts.last(), QStringLiteral("0|"));
}
} // namespace

namespace {
// The largest size of a recorded curve in microvolts.
double LargestUV(const TTestSet &Step, int Channel)
{
    const float *curve = Step.Curve(Channel);
    double largest = 0;
    for (int s = 0; curve && s < Step.SampleCount(); ++s)
        largest = std::max(largest, std::abs(double(curve[s])) * 1e6);
    return largest;
}
} // namespace

// The A/D simulation answers a step through the band its amplifier is programmed to, as the
// real amplifier passes the eye's signal: the delivered "DA 3 OPs" step (75-300 Hz) records
// oscillatory potentials of tens of microvolts without the b-wave they ride on, while "DA 3"
// (0.2-300 Hz) records the whole ERG of the same flash.
TEST_F(RunControlTest, TheSimulatedEyeRecordsThroughTheStepsAmplifierBand)
{
    TPortData &record = *Session().Record();
    ASSERT_TRUE(record.LoadProgramFile(QStringLiteral(DELIVERED_PROGRAMS_DIR "/iscev_fferg.rpp")));
    TDevCtrl &ctrl = *Session().DevCtrl();
    ctrl.SetSimulate(true);
    const struct
    {
        int Step;
        const char *Name;
        double MinUV, MaxUV; // the largest deflection of the curve
    } cases[] = {{2, "DA 3", 300, 1000}, {4, "DA 3 OPs", 20, 100}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        record.SetCurrentStep(c.Step);
        TTestSet &step = *record.GetCurrentStep();
        ASSERT_EQ(record.GetStepName(c.Step), QLatin1String(c.Name));
        step.AutoBioMode = 0;
        // A pretrigger needs the stimulation computer, which this session has not.
        step.SetPreTrigger(0);
        // The full scale of the A/D stands for the channel's range, as the amplifier's gain has it.
        for (int ch = 1; ch <= 2; ++ch)
            ctrl.ChannelGain[size_t(ch - 1)] = step.AmplChannel[size_t(ch - 1)].Range / AdcCountsToSignal(2047);
        Session().UpdateArtifactLevels();
        Session().StartStop(true);
        ASSERT_EQ(Session().RunState(), rsAcquiring);
        for (int n = 0; n < 40000 && Session().RunState() == rsAcquiring; ++n) {
            ctrl.Simulation().PollTimer();
            QCoreApplication::sendPostedEvents(&Session());
        }
        ASSERT_EQ(Session().RunState(), rsIdle);
        ASSERT_GE(step.GetAverageCount(1), step.Averages);
        step.AutoSetMarkers();
        step.RecalcValues();
        for (int ch = 1; ch <= 2; ++ch) {
            EXPECT_GE(LargestUV(step, ch), c.MinUV) << ch;
            EXPECT_LE(LargestUV(step, ch), c.MaxUV) << ch;
        }
    }
    // OP1..OP3 and their sum, as the step's values give them in volts.
    TTestSet &ops = *record.GetStep(4);
    for (int ch = 1; ch <= 2; ++ch)
        for (int v = 1; v <= 3; ++v) {
            SCOPED_TRACE(testing::Message() << "channel " << ch << " OP" << v);
            EXPECT_GE(ops.GetValue(ch, v) * 1e6, 10);
            EXPECT_LE(ops.GetValue(ch, v) * 1e6, 80);
        }
}
