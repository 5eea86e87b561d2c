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

TEST_F(VantrelLink, SyncLinkGreetsAndTakesTheAlive)
{
    ASSERT_NO_FATAL_FAILURE(
        StartStimulator(true, "{\"alive\": {\"version\": 1040, \"flags\": 1, \"screencode\": 2}}\n"));
    Launch();
    TfmPort &port = Port();
    ASSERT_TRUE(port.SyncLink());
    EXPECT_FALSE(port.OldLink());
    ASSERT_TRUE(WaitUntil([&] { return port.RunState() == rsStimReady; }));
    // Break first (its acknowledge awaited), then the alive request; header only, each with
    // its sequence number and the checksum that makes all bytes add up to 0:
    // 0x100 - (0x53 + 0x01 + 0x08 + 0xFE) % 0x100 = 0xA6, 0x100 - (0x53 + 0x02 + 0x08 + 0xF0) % 0x100 = 0xB3.
    const QStringList received = Received();
    ASSERT_GE(received.size(), 2) << received.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(received.at(0), QStringLiteral("sync FE C_BREAK   53 A6 01 00 08 00 00 FE"));
    EXPECT_EQ(received.at(1), QStringLiteral("sync F0 C_ALIVE   53 B3 02 00 08 00 00 F0"));

    EXPECT_EQ(port.Session().FStimValues.Version, 0x410);
    EXPECT_FLOAT_EQ(port.Session().FStimValues.FrameFrequency, 60.0f);
    EXPECT_EQ(port.Session().FStimValues.ScreenWidth, 1024);
    EXPECT_EQ(port.Session().FStimValues.ScreenHeight, 768);
    EXPECT_EQ(port.Session().FStimValues.ScreenKind, QStringLiteral("CRT"));
    EXPECT_EQ(port.Record()->DeviceVersion, 0x410);
    EXPECT_EQ(port.Record()->MonResX, 1024);
    EXPECT_EQ(port.Record()->DeviceName, QStringLiteral("CRT"));
    EXPECT_EQ(ProgIniValue(QStringLiteral("Information"), QStringLiteral("Stimulator-S/W")),
              QStringLiteral("V0410, Devs: 0001"));
    EXPECT_EQ(ProgIniValue(QStringLiteral("Stimulus"), QStringLiteral("FrameFrequency")), QStringLiteral("60.00"));
    EXPECT_EQ(StateChanges(), (QStringList{QStringLiteral("Change status to 4"), QStringLiteral("Change status to 4"),
                                           QStringLiteral("Change status to 3")}));
    EXPECT_TRUE(port.Session().FStimInitPending);

    // The next tick programs the stimulator and goes idle.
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
        EXPECT_EQ(port.Session().FStimValues.Version, 0x436);
        EXPECT_GE(port.Session().GetStimMessageCount(), 2);
        Finish();
        m_lorvex.reset();
        QFile::remove(TranscriptPath());
    }
}

TEST_F(VantrelLink, AnOldStimulatorProgramIsRefusedWithoutEndingTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(StartStimulator(true, "{\"alive\": {\"version\": 1039}}\n"));
    Launch();
    TfmPort &port = Port();
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Incompatible Stimulator S/W Version: 040F")));
    EXPECT_FALSE(m_program->Terminated());
    EXPECT_FALSE(port.SyncLink());
    EXPECT_EQ(port.RunState(), rsIdle);
    EXPECT_EQ(ProgIniValue(QStringLiteral("Information"), QStringLiteral("Stimulator-S/W")), QStringLiteral("<none>"));
    // From here on as without a stimulation computer.
    EXPECT_FALSE(port.Session().SendStimCommand(0xF0, 0xF0, 300, 0, nullptr));
    EXPECT_FALSE(port.Session().IsStimOffline());
    Invoke(&port, "ClockEvent");
    EXPECT_EQ(port.RunState(), rsIdle);
}

TEST_F(VantrelLink, TheImagingStimulatorSwitchesTheImagingOptionsOff)
{
    ASSERT_NO_FATAL_FAILURE(StartStimulator(true, "{\"alive\": {\"version\": 1078, \"flags\": 32}}\n"));
    Launch({QStringLiteral("VISUCAM")});
    TfmPort &port = Port();
    ASSERT_TRUE(WaitUntil([&] { return port.RunState() == rsStimReady; }));
    EXPECT_EQ(port.Session().FStimValues.Version, 0x415);
    EXPECT_EQ(port.Session().FStimValues.ScreenWidth, 256);
    EXPECT_EQ(port.Session().FStimValues.ScreenHeight, 256);
    EXPECT_FALSE(ProgramSwitches().Visucam);
    EXPECT_TRUE(Received().filter(QStringLiteral("C_MIRROR")).isEmpty());
}

TEST_F(VantrelLink, AnImagingOptionTurnsTheMirrorOnFromVersion415)
{
    struct TCase
    {
        int Version;
        bool Mirror;
    };
    for (const TCase c : {TCase{0x436, true}, TCase{0x414, false}}) {
        ASSERT_NO_FATAL_FAILURE(StartStimulator(
            true, QStringLiteral("{\"alive\": {\"version\": %1, \"flags\": 1}}\n").arg(c.Version).toUtf8()));
        ClearBoxes();
        Launch({QStringLiteral("HRA2")});
        if (c.Mirror) {
            EXPECT_TRUE(WaitReceived(QStringLiteral("sync 51 C_MIRROR  ")));
            const QStringList mirror = Received().filter(QStringLiteral("C_MIRROR"));
            ASSERT_EQ(mirror.size(), 1);
            // One data byte, 1.
            EXPECT_TRUE(mirror.at(0).endsWith(QLatin1String(" 09 00 00 51 01"))) << mirror.at(0).toStdString();
            EXPECT_TRUE(ProgramSwitches().HRA2);
            EXPECT_EQ(Port().Session().FStimValues.ScreenKind, QStringLiteral("HRA2"));
        } else {
            EXPECT_TRUE(Boxes().contains(QStringLiteral("VISUCAM/HRA2/SLO extension requires stim version >= 4.15")));
            EXPECT_TRUE(Received().filter(QStringLiteral("C_MIRROR")).isEmpty());
            EXPECT_FALSE(ProgramSwitches().HRA2);
        }
        Finish();
        m_lorvex.reset();
        QFile::remove(TranscriptPath());
    }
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
        const bool report = tick % 4 == 0;
        EXPECT_EQ(port.StatusText(3), report ? QStringLiteral("Stim. offline!") : QString()) << tick;
        port.SetStatusText(3, QString());
    }
}

TEST_F(VantrelLink, AShortAliveIsIgnored)
{
    ASSERT_NO_FATAL_FAILURE(StartStimulator(true, "{\"alive\": {\"bytes\": 5}}\n"));
    Launch();
    EXPECT_TRUE(
        WaitUntil([] { return LogTexts().contains(QStringLiteral("alive msg too short (5 bytes), ignored")); }));
    EXPECT_EQ(Port().RunState(), rsWaitAlive);
    EXPECT_EQ(Port().Session().FStimValues.Version, 0x436);
}

TEST_F(VantrelLink, EveryPageChangeSendsABreak)
{
    ASSERT_NO_FATAL_FAILURE(
        StartStimulator(true, "{\"alive\": {\"version\": 1040, \"flags\": 1, \"screencode\": 2}}\n"));
    Launch();
    TfmPort &port = Port();
    ASSERT_TRUE(WaitUntil([&] { return port.RunState() == rsStimReady; }));
    const auto breaks = [&] { return Received().filter(QStringLiteral("C_BREAK")).size(); };
    const qsizetype before = breaks();

    port.pcPort->setCurrentWidget(port.tsCtrls);
    port.pcPort->setCurrentWidget(port.tsMainMenu);

    EXPECT_TRUE(WaitUntil([&] { return breaks() == before + 2; })) << Received().join(QLatin1Char('|')).toStdString();
}
