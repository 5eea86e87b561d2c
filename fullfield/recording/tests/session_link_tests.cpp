// The session's link to our stimulation computer on a pseudo-terminal, without a window: the
// greeting, the alive reply and what it switches, and an incompatible stimulator program.

#include "common/config/general_data.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/recording/session/port_session.h"
#include "fullfield/recording/tests/vantrel_link_fixture.h"
#include "platform/testkit/wait_until.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace {
class SessionLink : public VantrelLink
{
protected:
    // The system configuration loaded, then the session greets as its window's creation does.
    TPortSession &Open()
    {
        Start();
        m_session = std::make_unique<TPortSession>();
        m_session->SetRunState(rsWaitAlive);
        m_session->CreateRecord();
        m_session->CreateStimLink();
        m_session->GreetStimulator();
        return *m_session;
    }

    void Close()
    {
        m_session.reset();
        m_lorvex.reset();
        QFile::remove(TranscriptPath());
    }

    void TearDown() override
    {
        m_session.reset();
        VantrelLink::TearDown();
    }

    std::unique_ptr<TPortSession> m_session;
};
} // namespace

TEST_F(SessionLink, SyncLinkGreetsAndTakesTheAlive)
{
    ASSERT_NO_FATAL_FAILURE(
        StartStimulator(true, "{\"alive\": {\"version\": 1040, \"flags\": 1, \"screencode\": 2}}\n"));
    TPortSession &session = Open();
    ASSERT_TRUE(session.SyncLink());
    EXPECT_FALSE(session.OldLink());
    ASSERT_TRUE(WaitUntil([&] { return session.RunState() == rsStimReady; }));
    // Break first (its acknowledge awaited), then the alive request; header only, each with
    // its sequence number and the checksum that makes all bytes add up to 0:
    // 0x100 - (0x53 + 0x01 + 0x08 + 0xFE) % 0x100 = 0xA6, 0x100 - (0x53 + 0x02 + 0x08 + 0xF0) % 0x100 = 0xB3.
    const QStringList received = Received();
    ASSERT_GE(received.size(), 2) << received.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(received.at(0), QStringLiteral("sync FE C_BREAK   53 A6 01 00 08 00 00 FE"));
    EXPECT_EQ(received.at(1), QStringLiteral("sync F0 C_ALIVE   53 B3 02 00 08 00 00 F0"));

    EXPECT_EQ(session.FStimValues.Version, 0x410);
    EXPECT_FLOAT_EQ(session.FStimValues.FrameFrequency, 60.0f);
    EXPECT_EQ(session.FStimValues.ScreenWidth, 1024);
    EXPECT_EQ(session.FStimValues.ScreenHeight, 768);
    EXPECT_EQ(session.FStimValues.ScreenKind, QStringLiteral("CRT"));
    EXPECT_EQ(session.Record()->DeviceVersion, 0x410);
    EXPECT_EQ(session.Record()->MonResX, 1024);
    EXPECT_EQ(session.Record()->DeviceName, QStringLiteral("CRT"));
    EXPECT_EQ(ProgIniValue(QStringLiteral("Information"), QStringLiteral("Stimulator-S/W")),
              QStringLiteral("V0410, Devs: 0001"));
    EXPECT_EQ(ProgIniValue(QStringLiteral("Stimulus"), QStringLiteral("FrameFrequency")), QStringLiteral("60.00"));
    EXPECT_EQ(StateChanges(), (QStringList{QStringLiteral("Change status to 4"), QStringLiteral("Change status to 4"),
                                           QStringLiteral("Change status to 3")}));
    EXPECT_TRUE(session.FStimInitPending);
}

TEST_F(SessionLink, AShortAliveIsIgnored)
{
    ASSERT_NO_FATAL_FAILURE(StartStimulator(true, "{\"alive\": {\"bytes\": 5}}\n"));
    TPortSession &session = Open();
    EXPECT_TRUE(
        WaitUntil([] { return LogTexts().contains(QStringLiteral("alive msg too short (5 bytes), ignored")); }));
    EXPECT_EQ(session.RunState(), rsWaitAlive);
    EXPECT_EQ(session.FStimValues.Version, 0x436);
}

TEST_F(SessionLink, AnOldStimulatorProgramDropsTheLinkAndStopsTheRun)
{
    ASSERT_NO_FATAL_FAILURE(StartStimulator(true, "{\"alive\": {\"version\": 1039}}\n"));
    int amplifier = 0;
    int buttons = 0;
    Start();
    m_session = std::make_unique<TPortSession>();
    TPortSession &session = *m_session;
    session.Hooks.ProgramAmplifier = [&] { ++amplifier; };
    QObject::connect(&session, &TPortSession::RunButtonsChanged, [&] { ++buttons; });
    session.CreateRecord();
    session.CreateStimLink();
    // A run has been made and is going when the stimulation computer answers.
    session.SetRunState(rsAcquiring);
    session.FAcquiredRecord = session.Record();
    session.GreetStimulator();
    EXPECT_TRUE(WaitUntil([&] { return !session.SyncLink(); }));
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Incompatible Stimulator S/W Version: 040F")));
    // The stop programs the amplifier and shows the run buttons, the dropped link once more.
    EXPECT_EQ(amplifier, 1);
    EXPECT_EQ(buttons, 2);
    EXPECT_EQ(session.RunState(), rsIdle);
    EXPECT_EQ(ProgIniValue(QStringLiteral("Information"), QStringLiteral("Stimulator-S/W")), QStringLiteral("<none>"));
    EXPECT_FALSE(session.SendStimCommand(0xF0, 0xF0, 300, 0, nullptr));
    EXPECT_FALSE(session.IsStimOffline());
}

TEST_F(SessionLink, TheImagingStimulatorSwitchesTheImagingOptionsOff)
{
    ASSERT_NO_FATAL_FAILURE(StartStimulator(true, "{\"alive\": {\"version\": 1078, \"flags\": 32}}\n"));
    ProgramSwitches().Visucam = true;
    TPortSession &session = Open();
    ASSERT_TRUE(WaitUntil([&] { return session.RunState() == rsStimReady; }));
    EXPECT_EQ(session.FStimValues.Version, 0x415);
    EXPECT_EQ(session.FStimValues.ScreenWidth, 256);
    EXPECT_EQ(session.FStimValues.ScreenHeight, 256);
    EXPECT_FALSE(ProgramSwitches().Visucam);
    EXPECT_TRUE(Received().filter(QStringLiteral("C_MIRROR")).isEmpty());
}

TEST_F(SessionLink, AnImagingOptionTurnsTheMirrorOnFromVersion415)
{
    struct TCase
    {
        int Version;
        bool Mirror;
    };
    for (const TCase c : {TCase{0x436, true}, TCase{0x414, false}}) {
        SCOPED_TRACE(c.Version);
        ASSERT_NO_FATAL_FAILURE(StartStimulator(
            true, QStringLiteral("{\"alive\": {\"version\": %1, \"flags\": 1}}\n").arg(c.Version).toUtf8()));
        ClearBoxes();
        ProgramSwitches().HRA2 = true;
        TPortSession &session = Open();
        if (c.Mirror) {
            EXPECT_TRUE(WaitReceived(QStringLiteral("sync 51 C_MIRROR  ")));
            const QStringList mirror = Received().filter(QStringLiteral("C_MIRROR"));
            ASSERT_EQ(mirror.size(), 1);
            // One data byte, 1.
            EXPECT_TRUE(mirror.at(0).endsWith(QLatin1String(" 09 00 00 51 01"))) << mirror.at(0).toStdString();
            EXPECT_TRUE(ProgramSwitches().HRA2);
            EXPECT_EQ(session.FStimValues.ScreenKind, QStringLiteral("HRA2"));
        } else {
            EXPECT_TRUE(WaitUntil([&] { return session.RunState() == rsStimReady; }));
            EXPECT_TRUE(Boxes().contains(QStringLiteral("VISUCAM/HRA2/SLO extension requires stim version >= 4.15")));
            EXPECT_TRUE(Received().filter(QStringLiteral("C_MIRROR")).isEmpty());
            EXPECT_FALSE(ProgramSwitches().HRA2);
        }
        Close();
    }
}

// The start gives an opened link time for its first answer and goes on when it came; without
// a stimulation computer, or with a port that does not open, it does not wait at all.
TEST_F(SessionLink, TheStartWaitsForTheLinkOnlyWhileItCanAnswer)
{
    constexpr int kMaxMs = 800;
    {
        SCOPED_TRACE("no stimulation computer");
        LayOutBase(SysIni(QStringLiteral("[Basics]\nStimulatorPC=0\n")));
        Start();
        TPortSession session;
        session.CreateStimLink();
        EXPECT_FALSE(session.StimLinkOpen());
        const qint64 before = m_clock.Ms();
        EXPECT_FALSE(session.WaitForStimAnswer(kMaxMs));
        EXPECT_EQ(m_clock.Ms(), before);
    }
    {
        SCOPED_TRACE("a port that does not open");
        LayOutBase(SysIni(QStringLiteral("[Basics]\nStimulatorPC=1\nDefComToStim=COM9\nSyncVersion=1\n"
                                         "[SerialPorts]\nCOM9=") +
                          Root + QStringLiteral("/no-such-tty\n")));
        Start();
        TPortSession session;
        session.CreateStimLink();
        ASSERT_TRUE(session.SyncLink());
        EXPECT_FALSE(session.StimLinkOpen());
        const qint64 before = m_clock.Ms();
        EXPECT_FALSE(session.WaitForStimAnswer(kMaxMs));
        EXPECT_EQ(m_clock.Ms(), before);
    }
    {
        SCOPED_TRACE("an opened link that stays silent");
        ASSERT_NO_FATAL_FAILURE(StartStimulator(true, QByteArray()));
        TPortSession &session = *(m_session = std::make_unique<TPortSession>());
        session.CreateStimLink();
        ASSERT_TRUE(session.StimLinkOpen());
        const qint64 before = m_clock.Ms();
        EXPECT_FALSE(session.WaitForStimAnswer(kMaxMs));
        EXPECT_GE(m_clock.Ms() - before, kMaxMs);
        Close();
    }
    {
        SCOPED_TRACE("an opened link that answers");
        // The old format sends without waiting for an answer; this one comes after the break.
        ASSERT_NO_FATAL_FAILURE(StartStimulator(false, "{\"send\": \"sbcinfo\", \"text\": \"hello\", \"after\": 1}\n"));
        ProgramSwitches().OldMsgFormat = true;
        TPortSession &session = *(m_session = std::make_unique<TPortSession>());
        session.CreateRecord();
        session.CreateStimLink();
        ProgramSwitches().OldMsgFormat = false;
        ASSERT_TRUE(session.OldLink());
        ASSERT_TRUE(session.StimLinkOpen());
        session.SendBreak();
        EXPECT_EQ(session.StimMessagesReceived(), 0);
        // A long limit on the stepping clock: the wait ends with the message, long before it.
        constexpr int kLongMs = 2 * 60 * 1000;
        const qint64 before = m_clock.Ms();
        EXPECT_TRUE(session.WaitForStimAnswer(kLongMs));
        EXPECT_LT(m_clock.Ms() - before, kLongMs);
        EXPECT_EQ(session.StimMessagesReceived(), 1);
        // Once it has answered, a later wait returns at once.
        const qint64 after = m_clock.Ms();
        EXPECT_TRUE(session.WaitForStimAnswer(kMaxMs));
        EXPECT_EQ(m_clock.Ms(), after);
        Close();
    }
}
