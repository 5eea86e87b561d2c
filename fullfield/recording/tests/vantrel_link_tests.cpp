/*
 * Runs the main window against a scripted stimulation computer and checks the greeting, the
 * version check, the offline report and the breaks sent on page changes. Each test starts the
 * stimulator with its script first and launches the program after it, then drives the program by
 * ClockEvent or page changes. Results are read from both ends: run state, status panels and boxes
 * on the program's side, the transcript of received frames on the other.
 */
#include "common/ini/ini_file.h"
#include "devices/stimpc/as_msg_io.h"
#include "devices/stimpc/sync_msg_io.h"
#include "devices/testkit/lorvex_child.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/recording/tests/vantrel_link_fixture.h"
#include "platform/testkit/files.h"
#include "platform/testkit/wait_until.h"

#include <QFile>
#include <QRegularExpression>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>

// The greeting and the alive reply themselves run on the session (session_link_tests.cpp).
TEST_F(VantrelLink, AfterTheAliveTheNextTickProgramsTheStimulatorAndGoesIdle)
{
    // An ASSERT inside StartStimulator only leaves that helper; this wrapper makes its failure end
    // the test too.
    ASSERT_NO_FATAL_FAILURE(
        StartStimulator(true, "{\"alive\": {\"version\": 1040, \"flags\": 1, \"screencode\": 2}}\n"));
    Launch();
    TfmPort &port = Port();
    ASSERT_TRUE(port.SyncLink());
    // The reply comes from another process, so the state is polled. The tick below must start from
    // rsStimReady, as that step to rsIdle is what is tested.
    ASSERT_TRUE(WaitUntil([&] { return port.RunState() == rsStimReady; }));

    Invoke(&port, "ClockEvent");
    EXPECT_EQ(port.RunState(), rsIdle);
    EXPECT_EQ(StateChanges().last(), QStringLiteral("Change status to 2"));
    EXPECT_EQ(port.StatusText(2), QStringLiteral("Idle"));
    EXPECT_EQ(port.StatusText(3), QString());
}

TEST_F(VantrelLink, OldFormatGreetsWithResetAndItsOwnAliveCode)
{
    struct TCase
    {
        bool SyncVersion;
        QStringList Arguments;
    };
    // Two ways lead to the old format: no SyncVersion key in the system ini, or the key set but
    // overruled by the switch oldmsgs.
    const TCase cases[] = {{false, {}}, {true, {QStringLiteral("oldmsgs")}}};
    for (const TCase &c : cases) {
        ASSERT_NO_FATAL_FAILURE(StartStimulator(c.SyncVersion, "{\"alive\": {\"version\": 1078}}\n"));
        Launch(c.Arguments);
        TfmPort &port = Port();
        ASSERT_TRUE(port.OldLink());
        EXPECT_FALSE(port.SyncLink());
        // Without the watchdog the old link would never be reported offline.
        EXPECT_TRUE(port.OldLink()->GetWatchTimeouts());
        EXPECT_TRUE(WaitUntil([&] { return port.RunState() == rsStimReady; }));
        const QStringList received = Received();
        ASSERT_GE(received.size(), 2) << received.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(received.at(0), QStringLiteral("old FF C_HALT    A5 AA FF"));
        EXPECT_EQ(received.at(1), QStringLiteral("old 90 C_UNKNOWN A5 01 00 90"));
        // The script's version 1078 is 0x436.
        EXPECT_EQ(port.Session().FStimValues.Version, 0x436);
        EXPECT_GE(port.Session().GetStimMessageCount(), 2);
        Finish();
        // The transcript goes before the next round, whose checks of frames 0 and 1 must not see
        // this round's frames. The stimulator is stopped first because it writes that file.
        m_lorvex.reset();
        QFile::remove(TranscriptPath());
    }
}

TEST_F(VantrelLink, AnOldStimulatorProgramIsRefusedWithoutEndingTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(StartStimulator(true, "{\"alive\": {\"version\": 1039}}\n"));
    Launch();
    TfmPort &port = Port();
    // 1039 is 0x40F, shown as four hex digits. The other tests use 1040, which is accepted, so
    // this is the highest version refused.
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Incompatible Stimulator S/W Version: 040F")));
    EXPECT_FALSE(m_program->Terminated());
    EXPECT_FALSE(port.SyncLink());
    EXPECT_EQ(port.RunState(), rsIdle);
    EXPECT_EQ(ProgIniValue(QStringLiteral("Information"), QStringLiteral("Stimulator-S/W")), QStringLiteral("<none>"));
    // From here on as without a stimulation computer.
    EXPECT_FALSE(port.Session().SendStimCommand(0xF0, 0xF0, 300, 0, nullptr));
    // A refused stimulator counts as no stimulator, not as one that is offline.
    EXPECT_FALSE(port.Session().IsStimOffline());
    Invoke(&port, "ClockEvent");
    EXPECT_EQ(port.RunState(), rsIdle);
}

TEST_F(VantrelLink, OfflineIsReportedOnEveryFourthOfflineTick)
{
    ASSERT_NO_FATAL_FAILURE(
        StartStimulator(true, "{\"command\": \"C_ALIVE\", \"every\": true, \"fault\": \"silence\"}\n"));
    Launch();
    TfmPort &port = Port();
    ASSERT_TRUE(port.Session().IsStimOffline());
    EXPECT_EQ(port.RunState(), rsWaitAlive);
    for (int tick = 1; tick <= 8; ++tick) {
        Invoke(&port, "ClockEvent");
        // Ticks 4 and 8 report, the other six leave the panel empty.
        const bool report = tick % 4 == 0;
        EXPECT_EQ(port.StatusText(3), report ? QStringLiteral("Stim. offline!") : QString()) << tick;
        // Cleared after each tick, or the report of tick 4 would still stand at tick 5.
        port.SetStatusText(3, QString());
    }
}

TEST_F(VantrelLink, EveryPageChangeSendsABreak)
{
    ASSERT_NO_FATAL_FAILURE(
        StartStimulator(true, "{\"alive\": {\"version\": 1040, \"flags\": 1, \"screencode\": 2}}\n"));
    Launch();
    TfmPort &port = Port();
    ASSERT_TRUE(WaitUntil([&] { return port.RunState() == rsStimReady; }));
    const auto breaks = [&] { return Received().filter(QStringLiteral("C_BREAK")).size(); };
    // Breaks sent during the start are counted first, so the two page changes below must add
    // exactly two.
    const qsizetype before = breaks();

    Child<QTabWidget>(port, "pcPort")->setCurrentWidget(Child<QWidget>(port, "tsCtrls"));
    Child<QTabWidget>(port, "pcPort")->setCurrentWidget(Child<QWidget>(port, "tsMainMenu"));

    EXPECT_TRUE(WaitUntil([&] { return breaks() == before + 2; })) << Received().join(QLatin1Char('|')).toStdString();
}
