// The data path of a run on the session alone, on the A/D simulation: the restart messages of
// the USB loggers and the stop the clock's run work asks for.

#include "common/config/general_data.h"
#include "fullfield/recording/session/port_session.h"
#include "fullfield/recording/tests/vantrel_fixture.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {
// Feeds a session the events of a run by hand and checks the run state, log lines and signals that
// result. The fixture prepares the record, controller and sweeps from the loaded configuration; a
// test then sets the run state itself instead of starting a run. Log checks read the lines since
// the last mark, and messages the session posts to itself are delivered when a test asks for them.
class SessionRun : public VantrelFixture
{
protected:
    void SetUp() override
    {
        VantrelFixture::SetUp();
        LayOutBase(SysIni());
        Start();
        // Taken after Start, because a test may overwrite this global setting and TearDown puts it
        // back for whatever runs next.
        m_savedKind = GeneralData().AduKind;
        m_session = std::make_unique<TPortSession>();
        m_session->CreateRecord();
        m_session->CreateDevCtrl();
        m_session->CreateSweeps(GeneralData().ChannelCount);
    }

    void TearDown() override
    {
        m_session.reset();
        GeneralData().AduKind = m_savedKind;
        VantrelFixture::TearDown();
    }

    TPortSession &Session() { return *m_session; }
    // The log lines from the mark on.
    void MarkLog() { m_logFrom = LogTexts().size(); }
    QStringList Log() const { return LogTexts().mid(m_logFrom); }

    std::unique_ptr<TPortSession> m_session;
    TAduKind m_savedKind = TAduKind::Simulation;
    qsizetype m_logFrom = 0;
};
} // namespace

TEST_F(SessionRun, UsbLoggerTaskDonesPostOneRestart)
{
    Session().SetRunState(rsAcquiring);
    GeneralData().AduKind = TAduKind::UsbLogger;
    MarkLog();
    Session().TaskDone();
    // FRestartPosted stays set until the message is delivered, so the second call adds no further
    // message.
    Session().TaskDone();
    EXPECT_EQ(Log().count(QStringLiteral("post restart msg")), 1);
    EXPECT_TRUE(Session().FRestartPosted);
    QCoreApplication::sendPostedEvents(&Session());
    EXPECT_EQ(Log().count(QStringLiteral("timer restart")), 1);
    EXPECT_FALSE(Session().FRestartPosted);
    EXPECT_EQ(Session().RunState(), rsAcquiring);
    // While stopping a task-done ends the service through the message.
    Session().SetRunState(rsStopping);
    Session().TaskDone();
    QCoreApplication::sendPostedEvents(&Session());
    EXPECT_TRUE(Log().contains(QStringLiteral("Dataready: Service done msg")));
    EXPECT_EQ(Session().RunState(), rsIdle);
}

TEST_F(SessionRun, TheClockStopsARunThatReachedItsTargetUnlessItIsBusy)
{
    struct TCase
    {
        uint8_t State;
        bool Busy;
        bool Stops;
    };
    const TCase cases[] = {{rsAcquiring, false, true}, {rsAcquiring, true, false}, {rsIdle, false, false}};
    for (const TCase &c : cases) {
        // Cast to int, as a uint8_t would be streamed as a character.
        SCOPED_TRACE(::testing::Message() << int(c.State) << " busy " << c.Busy);
        int stops = 0;
        Session().Hooks.StopStep = [&] { ++stops; };
        Session().SetRunState(c.State);
        Session().FBusy = c.Busy;
        // The stop request stands in all three cases, so only the run state and FBusy decide
        // whether the hook is called.
        Session().FStopRequested = true;
        EXPECT_FALSE(Session().ClockRunSteps());
        EXPECT_EQ(stops, c.Stops ? 1 : 0);
    }
}

TEST_F(SessionRun, StoppingARunDisarmsTheTriggerTimeOutAndShowsIdle)
{
    QStringList panel2;
    QObject::connect(&Session(), &TPortSession::StatusTextChanged, [&](int Panel, const QString &Text) {
        if (Panel == 2) panel2 << Text;
    });
    // Starts as true, so the false checked below can only come from the signal.
    bool wanted = true;
    QObject::connect(&Session(), &TPortSession::BioWantedChanged, [&](bool Wanted) { wanted = Wanted; });
    Session().SetRunState(rsAcquiring);
    Session().SetAduTimeout(true);
    // Proves the timer was running, so that its being inactive afterwards is the work of the stop.
    ASSERT_TRUE(Session().AduTout()->isActive());
    Session().StopAcquisition();
    EXPECT_FALSE(Session().AduTout()->isActive());
    EXPECT_EQ(Session().AduTout()->interval(), 500);
    EXPECT_FALSE(wanted);
    EXPECT_EQ(panel2.last(), QStringLiteral("Idle"));
    EXPECT_EQ(Session().RunState(), rsIdle);
}
