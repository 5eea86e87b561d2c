// One step recorded on the session alone, without a window, from the A/D simulation with our
// stimulation computer in test mode on a pseudo-terminal: the greeting, the stimulator's block,
// the start with its stimulus period, the averages and the break that ends the run.

#include "common/config/general_data.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/step_codes.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/session/port_session.h"
#include "fullfield/recording/tests/vantrel_link_fixture.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {
constexpr int kBreakCommand = 0xFE;
constexpr int kAliveCommand = 0xF0;
constexpr int kBlockCommand = 0x11;
constexpr int kStartCommand = 0x22;
constexpr int kFrameHeader = 8;
constexpr int kExternalCode = 40;

// One frame of the transcript, "sync <code> <name> <bytes...>": its command and the data
// after the header.
std::pair<int, QByteArray> ParseFrame(const QString &Line)
{
    const QStringList words = Line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 3) return {-1, {}};
    QByteArray bytes;
    for (qsizetype i = 3; i < words.size(); ++i)
        bytes.append(char(words.at(i).toInt(nullptr, 16)));
    return {words.at(1).toInt(nullptr, 16), bytes.mid(kFrameHeader)};
}

class SessionEndToEnd : public VantrelLink
{
protected:
    void TearDown() override
    {
        m_session.reset();
        VantrelLink::TearDown();
    }

    // The session on one channel, greeted by the stimulation computer, as the window's creation
    // makes it.
    TPortSession &Open()
    {
        StartStimulatorOn(QStringLiteral("[MeasureHW]\nADU=0\nChannelCount=1\n[Basics]\nStimulatorPC=1\nSyncVersion=1\n"
                                         "DefComToStim=COM9\n[SerialPorts]\nCOM9=") +
                              Link() + QStringLiteral("\n[Controls]\nLogLevel=$00018100\n"),
                          "{\"alive\": {\"version\": 1078, \"flags\": 1, \"screencode\": 3}}\n");
        Start();
        m_session = std::make_unique<TPortSession>();
        m_session->SetRunState(rsWaitAlive);
        m_session->CreateRecord();
        m_session->CreateDevCtrl();
        m_session->CreateSweeps(GeneralData().ChannelCount);
        m_session->CreateStimLink();
        m_session->GreetStimulator();
        return *m_session;
    }

    // One external step of a quarter second at 2/s on channel 1, as the only step of the record.
    static TTestSet &OnlyExternalStep(TPortData &Record)
    {
        Record.ClearSteps();
        TTestSet &step = *Record.AddStep(QString());
        step.SetStimCode(kExternalCode);
        step.SetPlotTime(0.25f);
        step.SetStimRate(2);
        step.AmplChannel[0].Active = true;
        step.AmplChannel[0].Range = 0.0005f;
        step.UpdateChannels();
        return step;
    }

    std::unique_ptr<TPortSession> m_session;
};

TEST_F(SessionEndToEnd, AStepIsProgrammedRecordedAndStopped)
{
    TPortSession &session = Open();
    ASSERT_TRUE(WaitUntil([&] { return session.RunState() == rsStimReady; }));
    TPortData &record = *session.Record();
    TTestSet &step = OnlyExternalStep(record);
    step.SetSampleCount(512);
    step.Averages = 4;
    step.BlindsBefore = 1;
    step.ArtLvl = 0.95f;
    step.AvgMode = StepAvgMode::Auto;
    record.SetCurrentStep(1);
    // The clock's first tick after the alive programs the step and goes idle.
    session.InitProgramAndStatus();
    ASSERT_EQ(session.RunState(), rsIdle);

    TDevCtrl &ctrl = *session.DevCtrl();
    ctrl.SetSimulate(true);
    // The gain of the amplifier's 0.5 mV range, as the Recording page sets it from the amplifier.
    ctrl.ChannelGain[0] = 1e-4f;
    TSimSignal &signal = ctrl.SimSignals().Records[0];
    signal.Wave = swSinus;
    signal.Amplitude = 1023;
    signal.Frequency = 31.9375f;
    signal.Noise = 0;
    session.UpdateArtifactLevels();
    const qsizetype logFrom = LogTexts().size();
    session.StartStop(true);
    ASSERT_EQ(session.RunState(), rsAcquiring);
    for (int n = 0; n < 3000 && session.RunState() == rsAcquiring; ++n) {
        ctrl.Simulation().PollTimer();
        QCoreApplication::sendPostedEvents(&session);
    }
    ASSERT_TRUE(WaitUntil([&] { return session.RunState() == rsIdle; }));
    EXPECT_FALSE(session.FStepRunning);
    EXPECT_EQ(step.GetAverageCount(1), 4);

    const QStringList log = LogTexts().mid(logFrom);
    const QStringList expected = {QStringLiteral("\"Start/Stop\" clicked, Btn state=Start (F2)"),
                                  QStringLiteral("aquire: start SBC if available"),
                                  QStringLiteral("timer shall stop"),
                                  QStringLiteral("\"Start/Stop\" clicked, Btn state=Stop (F2)"),
                                  QStringLiteral("aqst: send break to sbc"),
                                  QStringLiteral("aqst: status=idle")};
    qsizetype at = 0;
    for (const QString &line : expected) {
        at = log.indexOf(line, at);
        ASSERT_GE(at, 0) << line.toStdString() << "\n" << log.join(QLatin1Char('\n')).toStdString();
    }

    // Break and alive request first, the step's block, one start with the stimulus period of
    // 500 ms (0x01F4) and no biosignal, and a break after it.
    ASSERT_TRUE(WaitUntil([&] {
        const QStringList received = Received();
        return !received.isEmpty() && ParseFrame(received.last()).first == kBreakCommand;
    }));
    std::vector<std::pair<int, QByteArray>> frames;
    for (const QString &line : Received())
        frames.push_back(ParseFrame(line));
    ASSERT_GE(frames.size(), 4u);
    EXPECT_EQ(frames[0].first, kBreakCommand);
    EXPECT_EQ(frames[1].first, kAliveCommand);
    const auto isStart = [](const auto &f) { return f.first == kStartCommand; };
    EXPECT_EQ(std::count_if(frames.begin(), frames.end(), isStart), 1);
    const auto start = std::find_if(frames.begin(), frames.end(), isStart);
    ASSERT_NE(start, frames.end());
    EXPECT_NE(std::find_if(frames.begin(), start, [](const auto &f) { return f.first == kBlockCommand; }), start);
    EXPECT_EQ(start->second, QByteArray("\xF4\x01\x00\x00\x00", 5));
    EXPECT_TRUE(std::any_of(start, frames.end(), [](const auto &f) { return f.first == kBreakCommand; }));
}
// Start pressed while the session programs the stimulator for the step (its block awaited from
// the stimulation computer) is kept: the status bar says why it waits, and the step starts as
// soon as the stimulator is programmed.
TEST_F(SessionEndToEnd, StartPressedWhileTheStimulatorIsProgrammedStartsAfterwards)
{
    TPortSession &session = Open();
    ASSERT_TRUE(WaitUntil([&] { return session.RunState() == rsStimReady; }));
    TPortData &record = *session.Record();
    TTestSet &step = OnlyExternalStep(record);
    step.Averages = 4;
    record.SetCurrentStep(1);
    QStringList status;
    QObject::connect(&session, &TPortSession::StatusTextChanged, [&](int Panel, const QString &Text) {
        if (Panel == 0) status << Text;
    });
    bool pressedWhileProgramming = false;
    bool pressedWithCommandInFlight = false;
    // The press comes from the event loop that awaits the stimulator's reply.
    QTimer::singleShot(0, &session, [&] {
        pressedWhileProgramming = session.Programming();
        pressedWithCommandInFlight = session.CommandInFlight();
        session.StartStop(true);
    });
    session.InitProgramAndStatus();
    EXPECT_TRUE(pressedWhileProgramming);
    EXPECT_TRUE(pressedWithCommandInFlight);
    ASSERT_EQ(session.RunState(), rsIdle) << "programmed, not yet started";
    EXPECT_TRUE(session.StartStopWaiting());
    EXPECT_TRUE(status.contains(QStringLiteral("Start waits until the stimulator is programmed")))
        << status.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(WaitUntil([&] { return session.RunState() == rsAcquiring; }));
    EXPECT_TRUE(session.FStepRunning);
    EXPECT_FALSE(session.StartStopWaiting());
    const QStringList received = Received();
    const auto starts = std::count_if(received.begin(), received.end(),
                                      [](const QString &Line) { return ParseFrame(Line).first == kStartCommand; });
    EXPECT_EQ(starts, 1) << "one start for one press";
    session.StartStop(true);
    ASSERT_TRUE(WaitUntil([&] { return session.RunState() == rsIdle; }));
}
} // namespace
