/*
 * Runs TG380Ctrl through its whole dialogue with a simulated Ganzfeld: connecting, identifying the
 * model, choosing the LED file, programming the stimulus modes and coping with lost, late or wrong
 * replies. A test scripts replies in Sim, calls the controller and compares the command lines Sim
 * recorded, which stand there without their ZQ prefix and closing CR. Commands travel over a fake
 * serial port in G380 and over a pseudo-terminal in G380Pty. Both fixtures share the ticking test
 * clock, and in both the port and the ini entries must be ready before a controller connects.
 */
#include "common/config/general_data.h"
#include "common/dialogs/quiet_selection.h"
#include "common/log/log_levels.h"
#include "devices/ganzfeld/g380_ctrl.h"
#include "devices/ganzfeld/g380_selection.h"
#include "devices/testkit/pty_peer.h"
#include "devices/testkit/sim_ganzfeld.h"
#include "devices/usb/stimulator_link.h"
#include "platform/clock/clock.h"
#include "platform/testkit/files.h"
#include "usb_test_support.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// The test clock moved on by 25 ms at every millisecond tick of the event loop, so that
// waits and reply time-outs end after a few dozen loop turns.
class TTickingClock
{
public:
    // m_clock is declared before m_scope and m_timer, so it exists when the scope takes it and
    // outlives the timer whose ticks advance it.
    TTickingClock() : m_scope(m_clock)
    {
        m_timer.setInterval(1);
        // Time moves only while the event loop turns: a wait of 100 ms ends after four ticks, but
        // code that blocks without running the loop would see the clock stand still.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_clock.Advance(25); });
        m_timer.start();
    }
    TTestClock &Clock() { return m_clock; }

private:
    TTestClock m_clock;
    TScopedClock m_scope;
    QTimer m_timer;
};
} // namespace

// The Ganzfeld on the fake port COM5, answered by the simulated Ganzfeld.
class G380 : public USBFixture
{
protected:
    // The base class comes first because Dir() and Com5 are used right after it. BasePath points
    // at the test's own directory, so LED files are looked up and created there.
    void SetUp() override
    {
        USBFixture::SetUp();
        SetLogMask(kLogVirtualCom | kLogG380);
        GeneralData().BasePath = Dir();
        FixPort(QStringLiteral("USB_VCP1"), QStringLiteral("COM5"));
        Sim.Serve(*Com5);
    }
    // The controller goes before the base fixture, so that it never outlives the port it talks to.
    void TearDown() override
    {
        Ctrl.reset();
        USBFixture::TearDown();
    }

    // Replaces the controller and connects it with the given replies to the identification and
    // capability queries. The new one is built before the assignment destroys the old one, so
    // tests that connect again reset Ctrl first. The recorded lines are cleared at the end,
    // leaving only what the test itself sends; tests of the connect dialogue build the controller
    // themselves.
    void Connect(const QString &Identification, const QString &Caps = QStringLiteral("FFFFEF"))
    {
        Sim.Identification = Identification;
        Sim.Capabilities = Caps;
        Ctrl = std::make_unique<TG380Ctrl>();
        Ctrl->SetOnMessage([this](TUSBCPort *, const QString &text) { Messages << text; });
        Ctrl->Connect();
        Sim.Clear();
    }
    QString LedFile(const QString &Name) const { return Dir() + QLatin1Char('/') + Name; }

    TTickingClock Ticks;
    TSimGanzfeld Sim;
    std::unique_ptr<TG380Ctrl> Ctrl;
    QStringList Messages;
};

TEST_F(G380, RepliesAreLinesInOrderAndTimeOut)
{
    Connect(QStringLiteral("GFG382,C090101"));
    ASSERT_TRUE(Ctrl->IsConnected());
    // The scripted replies shift the answers by one. B gives up before LATE arrives, C then picks
    // up LATE, and NOW stays queued until ReadReply fetches it.
    Sim.ScriptReply(QStringLiteral("B"), TSimG380Reply::LateText(QStringLiteral("LATE")));
    Sim.ScriptReply(QStringLiteral("C"), TSimG380Reply::Text(QStringLiteral("NOW")));
    Sim.ScriptReply(QStringLiteral("D"), TSimG380Reply::Empty());
    Sim.ScriptReply(QStringLiteral("A"), TSimG380Reply::UnframedText(QStringLiteral("OK")));
    EXPECT_EQ(Ctrl->SendCommand(QStringLiteral("B")), QStringLiteral("TIMEOUT"));
    // The late reply comes first and is taken for the next command.
    EXPECT_EQ(Ctrl->SendCommand(QStringLiteral("C")), QStringLiteral("LATE"));
    EXPECT_EQ(Ctrl->ReadReply(), QStringLiteral("NOW"));
    // An empty frame is no reply.
    EXPECT_EQ(Ctrl->SendCommand(QStringLiteral("D")), QStringLiteral("TIMEOUT"));
    // The time-out text is kept as the last reply too, so no older answer lingers there.
    EXPECT_EQ(Ctrl->LastReply(), QStringLiteral("TIMEOUT"));
    // A reply without its leading CR LF is not a reply, and the next ones still are.
    EXPECT_EQ(Ctrl->SendCommand(QStringLiteral("A")), QStringLiteral("TIMEOUT"));
    EXPECT_EQ(Ctrl->SendCommand(QStringLiteral("Z")), QStringLiteral("OK"));
    EXPECT_EQ(Sim.Lines, (QStringList{"B", "C", "D", "A", "Z"}));
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("COMMAND: ZQA<CR>")));
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("ANSWER : NOW")));
    EXPECT_GE(CountLog(QStringLiteral("TIMEOUT")), 2);
}

TEST_F(G380, ACutReplyDoesNotRunIntoTheNext)
{
    Connect(QStringLiteral("GFG382,C090101"));
    ASSERT_TRUE(Ctrl->IsConnected());
    // This reply has its leading CR LF but no end. If the fragment stayed in the buffer, the OK
    // that answers C would be joined to PAR.
    Sim.ScriptReply(QStringLiteral("B"), TSimG380Reply::RawBytes(QStringLiteral("\r\nPAR")));
    EXPECT_EQ(Ctrl->SendCommand(QStringLiteral("B")), QStringLiteral("TIMEOUT"));
    EXPECT_EQ(Ctrl->SendCommand(QStringLiteral("C")), QStringLiteral("OK"));
    // A full programming run needs a correct reply at each step, so it shows that the replies are
    // in step again.
    EXPECT_TRUE(Ctrl->ProgramFlash(0x83000000, 100));
    EXPECT_TRUE(Messages.isEmpty());
}

TEST_F(G380, ALostPortFailsItsCommandsUntilItIsBackAndProgrammedAgain)
{
    using TState = TStimulatorLink::TState;
    Connect(QStringLiteral("GFG382,C090101"));
    ASSERT_TRUE(Ctrl->IsConnected());
    // The link learns of a loss by looking at the controller in Check, and holds the loss notice
    // until it is taken once.
    TStimulatorLink link(QStringLiteral("G380"));
    EXPECT_EQ(link.Check(Ctrl.get()), TState::Ready);
    EXPECT_FALSE(link.TakeLossNotice());

    Com5->Unplug();
    // The unplugged port is noticed by this poll, which is also what reopens it after Replug.
    Ctrl->PollTimer();
    ASSERT_TRUE(Ctrl->IsLost());
    EXPECT_EQ(link.Check(Ctrl.get()), TState::Lost);
    EXPECT_TRUE(link.IsLost());
    // Told once, however often it is looked at.
    EXPECT_TRUE(link.TakeLossNotice());
    EXPECT_EQ(link.Check(Ctrl.get()), TState::Lost);
    EXPECT_FALSE(link.TakeLossNotice());
    // Nothing reaches the device, and nothing seems to.
    EXPECT_FALSE(Ctrl->ProgramFlash(0x83000000, 100));
    // A lost port must not answer OK, unlike one that was closed or never found; otherwise a
    // stimulus would seem to be programmed while the device is away.
    EXPECT_NE(Ctrl->SendCommand(QStringLiteral("Z")), QStringLiteral("OK"));
    EXPECT_TRUE(Sim.Lines.isEmpty());
    EXPECT_TRUE(Messages.isEmpty());

    Com5->Replug();
    Ctrl->PollTimer();
    ASSERT_TRUE(Ctrl->IsConnected());
    EXPECT_EQ(link.Check(Ctrl.get()), TState::Reopened);
    EXPECT_FALSE(link.IsLost());
    EXPECT_TRUE(link.IsPending());
    EXPECT_FALSE(link.TakeLossNotice());
    // A failed programming leaves the link at Reopened, so the next look asks for it again. Only a
    // success moves it to Ready.
    link.Programmed(false);
    EXPECT_EQ(link.Check(Ctrl.get()), TState::Reopened);
    link.Programmed(Ctrl->ProgramFlash(0x83000000, 100));
    EXPECT_EQ(Sim.Lines, (QStringList{"Z", "V=N", "R=N", "B=N", "H=N", "L=N", "X=B,3"}));
    EXPECT_EQ(link.Check(Ctrl.get()), TState::Ready);
    EXPECT_FALSE(link.IsPending());

    // Lost and back between two looks: told all the same, and programmed again.
    Com5->Unplug();
    // Check is not called between the two polls, so the link never sees the controller lost and
    // still has to report the gap.
    Ctrl->PollTimer();
    Com5->Replug();
    Ctrl->PollTimer();
    ASSERT_TRUE(Ctrl->IsConnected());
    EXPECT_EQ(link.Check(Ctrl.get()), TState::Reopened);
    EXPECT_TRUE(link.TakeLossNotice());

    // A port closed on purpose is no loss.
    Ctrl->Disconnect();
    EXPECT_FALSE(Ctrl->IsLost());
    EXPECT_EQ(Ctrl->SendCommand(QStringLiteral("Z")), QStringLiteral("OK"));
}

TEST_F(G380, ByteDumpOnlyWithTheStreamBit)
{
    Connect(QStringLiteral("GFG382,C090101"));
    EXPECT_EQ(CountLog(QStringLiteral("G380 recv 6 Bytes: \\nOK\\n")), 0);
    // Connect has already received OK replies under the fixture's mask, so the count of 0 above
    // shows that they were not dumped.
    SetLogMask(kLogG380 | kLogByteStream);
    EXPECT_EQ(Ctrl->SendCommand(QStringLiteral("Z")), QStringLiteral("OK"));
    // The six bytes are CR LF, O, K, CR LF; the dump writes each CR LF pair as one \n.
    EXPECT_EQ(CountLog(QStringLiteral("G380 recv 6 Bytes: \\nOK\\n")), 1);
}

TEST_F(G380, CommandTextStaysOneLine)
{
    Connect(QStringLiteral("GFG382,C090101"));
    Com5->ClearRecord();
    // The outer blanks and the control characters go, and the rest is joined. A CR left inside
    // would end the command early and make the device read the remainder as a second one.
    EXPECT_EQ(Ctrl->SendCommand(QStringLiteral(" F=P,1\rZQ\nZ ")), QStringLiteral("OK"));
    EXPECT_EQ(Sim.Lines, (QStringList{"F=P,1ZQZ"}));
    EXPECT_EQ(Com5->Written(), QByteArray("ZQF=P,1ZQZ\r"));
    EXPECT_EQ(CountLog(QStringLiteral("COMMAND: control characters removed: #13 #10")), 1);
    Com5->ClearRecord();
    EXPECT_EQ(Ctrl->SendCommand(QString(300, QLatin1Char('X'))), QStringLiteral("OK"));
    // The cut covers the whole line on the wire: ZQ, 125 of the 300 characters and the closing CR
    // make 128 bytes.
    ASSERT_EQ(Com5->Written().size(), 128);
    EXPECT_TRUE(Com5->Written().endsWith('\r'));
    EXPECT_EQ(Sim.Lines.size(), 2);
}

TEST_F(G380, ShortWriteAndFailingWrite)
{
    Connect(QStringLiteral("GFG382,C090101"));
    // The port takes 3 of the 4 bytes of the command ZQZ with its CR, and the incomplete write is
    // answered with ER without closing the port.
    Com5->ShortWrite = 3;
    EXPECT_EQ(Ctrl->SendCommand(QStringLiteral("Z")), QStringLiteral("ER"));
    Com5->ShortWrite = -1;
    // An exception from the port ends the connection: the command returns an empty text, the user
    // message goes out and the controller is no longer connected.
    Com5->OnWrite = [](TFakeSerialDevice &, const QByteArray &) { throw std::runtime_error("gone"); };
    EXPECT_EQ(Ctrl->SendCommand(QStringLiteral("Z")), QString());
    EXPECT_EQ(Messages, (QStringList{"G38x disconnected - restart!"}));
    EXPECT_FALSE(Ctrl->IsConnected());
    // Closed, every command answers "OK" unsent.
    EXPECT_EQ(Ctrl->SendCommand(QStringLiteral("S")), QStringLiteral("OK"));
}

TEST_F(G380, ConnectIdentifiesTheModel)
{
    // The identification decides more than the model. O041001 has bit 3 added to its reported
    // capabilities, so 0001 becomes 0x000009; D050525 is variant 1, logged as special and with
    // royal blue, while D050117 is variant 2 and has none.
    struct TCase
    {
        const char *Identification;
        const char *Caps;
        uint32_t Capabilities;
        bool RoyalBlue;
        int Variant;
        const char *Log;
    } cases[] = {
        {"GFG382,C090101", "0001", 0x000001, true, 0, "G382 found: GFG382,C090101, Caps=0x000001"},
        {"GFG381,D050525", "0001", 0x000001, true, 1, "G381 found: GFG381,D050525, Caps=0x000001 (special)"},
        {"GFG381,D050117", "0001", 0x000001, false, 2, "G381 found: GFG381,D050117, Caps=0x000001"},
        {"GFG381,O041001", "0001", 0x000009, false, 0, "G381 found: GFG381,O041001, Caps=0x000009"},
    };
    for (const TCase &c : cases) {
        // Without this, a line logged by an earlier case could satisfy the check of a later one.
        ResetDebugLog();
        Connect(QLatin1String(c.Identification), QLatin1String(c.Caps));
        EXPECT_TRUE(Ctrl->IsConnected());
        EXPECT_EQ(Ctrl->Capabilities(), c.Capabilities) << c.Identification;
        EXPECT_EQ(Ctrl->HasRoyalBlue(), c.RoyalBlue) << c.Identification;
        EXPECT_EQ(Ctrl->Variant(), c.Variant) << c.Identification;
        EXPECT_TRUE(LogTexts().contains(QLatin1String(c.Log))) << LogTexts().join('\n').toStdString();
        EXPECT_EQ(SysValue(QStringLiteral("G380"), QStringLiteral("Ver")), QLatin1String(c.Identification));
        // The ini keeps the capabilities as the device reported them, so this is $0001 even where
        // the controller itself works with 0x000009.
        EXPECT_EQ(SysValue(QStringLiteral("G380"), QStringLiteral("ZQK")), QStringLiteral("$0001"));
        Ctrl.reset();
    }
    EXPECT_EQ(LogTagOf(QStringLiteral("G381 found: GFG381,O041001, Caps=0x000009")), QStringLiteral("G38"));
}

TEST_F(G380, ConnectSendsResetIdentificationAndCapabilities)
{
    Sim.Identification = QStringLiteral("GFG382,C090101");
    // ER to the identification query is answered by asking again at the same rate, here twice
    // before the third S succeeds.
    Sim.ScriptReply(QStringLiteral("S"), TSimG380Reply::Text(QStringLiteral("ER")));
    Sim.ScriptReply(QStringLiteral("S"), TSimG380Reply::Text(QStringLiteral("ER")));
    Ctrl = std::make_unique<TG380Ctrl>();
    const qint64 start = Ticks.Clock().NowMs();
    Ctrl->Connect();
    EXPECT_EQ(Sim.Lines, (QStringList{"Z", "S", "S", "S", "K"}));
    // 100 ms after the open and 300 ms before each repeated identification.
    EXPECT_GE(Ticks.Clock().NowMs() - start, 700);
    // Both numbers are cut from GFG382,C090101: 382 follows GFG, and 090101 after the letter C
    // loses its leading zero as an integer.
    EXPECT_EQ(Ctrl->ModelNumber(), 382);
    EXPECT_EQ(Ctrl->FirmwareDate(), 90101);
    ASSERT_FALSE(Com5->Events.isEmpty());
    EXPECT_EQ(Com5->Settings.BaudRate, 921600u);
    EXPECT_FALSE(Com5->Settings.Handshake);
    // Replies left over from the dialogue would be taken for answers to the first real commands.
    EXPECT_EQ(Ctrl->QueuedReplies(), 0);
    // Already connected: nothing more.
    Ctrl->Connect();
    EXPECT_EQ(Sim.Lines.size(), 5);
    Ctrl->Disconnect();
    EXPECT_FALSE(Ctrl->IsConnected());
}

TEST_F(G380, ConnectFallsBackToTheOtherRateWithHandshake)
{
    Sim.Identification = QStringLiteral("GFG382,C090101");
    // Unlike ER, an unusable answer is not asked for again at the same rate: the controller
    // changes to the other rate and repeats S there, without a second reset. The rate that worked
    // is stored.
    Sim.ScriptReply(QStringLiteral("S"), TSimG380Reply::Text(QStringLiteral("garbage")));
    Ctrl = std::make_unique<TG380Ctrl>();
    Ctrl->Connect();
    EXPECT_TRUE(Ctrl->IsConnected());
    EXPECT_EQ(Sim.Lines, (QStringList{"Z", "S", "S", "K"}));
    EXPECT_EQ(Com5->Settings.BaudRate, 115200u);
    EXPECT_TRUE(Com5->Settings.Handshake);
    EXPECT_EQ(SysValue(QStringLiteral("USB_VCP1"), QStringLiteral("Baud")), QStringLiteral("115200"));
}

TEST_F(G380, NotFoundAtEitherRateKeepsTheCachedValues)
{
    SysIni().WriteInteger(QStringLiteral("USB_VCP1"), QStringLiteral("Baud"), 921600);
    // Default silences the ordinary commands. S is otherwise answered with Identification, so it
    // needs two silent entries of its own, one for each rate.
    Sim.Default = {TSimG380Reply::None()};
    Sim.ScriptReply(QStringLiteral("S"), TSimG380Reply::None());
    Sim.ScriptReply(QStringLiteral("S"), TSimG380Reply::None());
    Ctrl = std::make_unique<TG380Ctrl>();
    QList<TSerialLineSettings> opened;
    // The hook notes the line settings at the first write and whenever the handshake changes,
    // which gives one entry for each rate tried. It passes the bytes on so that the simulation
    // still follows the dialogue.
    Com5->OnWrite = [this, &opened](TFakeSerialDevice &d, const QByteArray &bytes) {
        if (opened.isEmpty() || opened.last().Handshake != d.Settings.Handshake) opened << d.Settings;
        Sim.Feed(bytes);
    };
    Ctrl->Connect();
    EXPECT_FALSE(Ctrl->IsConnected());
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].BaudRate, 921600u);
    EXPECT_EQ(opened[1].BaudRate, 115200u);
    EXPECT_TRUE(opened[1].Handshake);
    // The last rate tried was 115200, but a failed search must not overwrite the stored one.
    EXPECT_EQ(SysValue(QStringLiteral("USB_VCP1"), QStringLiteral("Baud")), QStringLiteral("921600"));
    EXPECT_EQ(Ctrl->Identification(), QStringLiteral("DOD381,O041001"));
    EXPECT_EQ(Ctrl->Capabilities(), 0xFFFFFFu);
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("G381 not found, CFG: DOD381,O041001, Caps=0xFFFFFF")));
    EXPECT_EQ(SysValue(QStringLiteral("G380"), QStringLiteral("ZQK")), QStringLiteral("$ffffff"));
    // Absent, every command answers "OK" unsent and programming succeeds.
    Sim.Clear();
    EXPECT_EQ(Ctrl->SendCommand(QStringLiteral("Z")), QStringLiteral("OK"));
    // This is the opposite of a lost port: with no device found at all, programming reports
    // success and sends nothing.
    EXPECT_TRUE(Ctrl->ProgramFlash(0x83000000, 100));
    EXPECT_TRUE(Sim.Lines.isEmpty());
}

TEST_F(G380, OldModelTakesItsBitsFromTheLedFile)
{
    // Written before connecting, since the bits of this model come from the file and not from a
    // query.
    ASSERT_NO_FATAL_FAILURE(WriteBytes(LedFile("g380.ini"), "[Config]\nNoColorFilter=0\nColorLEDS=1\n"));
    Connect(QStringLiteral("GFG380,A010101"));
    EXPECT_TRUE(Ctrl->IsOldModel());
    EXPECT_EQ(Ctrl->Capabilities(), 0x1000007u);
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("old G380  found: GFG380,A010101, Caps=0x1000007")));
    // The ini gets only the low bits: of 0x1000007 the 07 is stored and bit 24 is left out.
    EXPECT_EQ(SysValue(QStringLiteral("G380"), QStringLiteral("ZQK")), QStringLiteral("$07"));
    // No capability query for an old model.
    EXPECT_EQ(CountLog(QStringLiteral("COMMAND: ZQK<CR>")), 0);
}

TEST_F(G380, CreationLoadsTheCachedIdentity)
{
    SysIni().WriteString(QStringLiteral("G380"), QStringLiteral("Ver"), QStringLiteral("GFG383,C100101"));
    SysIni().WriteString(QStringLiteral("G380"), QStringLiteral("ZQK"), QStringLiteral("$0400"));
    // No Connect here: the identity comes from the ini alone. $0400 sets just bit 10, which gives
    // the flicker mode but no xenon flash.
    Ctrl = std::make_unique<TG380Ctrl>();
    EXPECT_EQ(Ctrl->ModelNumber(), 383);
    EXPECT_TRUE(Ctrl->HasFlickerMode());
    EXPECT_FALSE(Ctrl->HasXenonFlash());
    Ctrl.reset();
    // A value that is no number counts as no capabilities at all.
    SysIni().WriteString(QStringLiteral("G380"), QStringLiteral("ZQK"), QStringLiteral("nonsense"));
    Ctrl = std::make_unique<TG380Ctrl>();
    EXPECT_EQ(Ctrl->Capabilities(), 0u);
}

TEST_F(G380, DimUpIsCapabilityBit18)
{
    // $40000 is bit 18 alone, and $3BFFFF is bits 0 to 21 without it, so the two cases prove that
    // no other of these bits matters.
    for (const auto &[caps, dimUp] : {std::pair{"$40000", true}, std::pair{"$3BFFFF", false}}) {
        SysIni().WriteString(QStringLiteral("G380"), QStringLiteral("Ver"), QStringLiteral("GFG382,C100101"));
        SysIni().WriteString(QStringLiteral("G380"), QStringLiteral("ZQK"), QLatin1String(caps));
        Ctrl = std::make_unique<TG380Ctrl>();
        EXPECT_EQ(Ctrl->HasDimUp(), dimUp) << caps;
        Ctrl.reset();
    }
}

TEST_F(G380, LedFileChoice)
{
    // With 0180 the file g380_393.ini wins; with 0100 it is passed over for g380_200.ini although
    // present. If neither is there, the first g38 file by name is taken, and with no file at all
    // the name is g380.ini.
    struct TCase
    {
        QStringList Files;
        const char *Caps;
        const char *Chosen;
    } cases[] = {
        {{"g380_393.ini", "g380_200.ini"}, "0180", "g380_393.ini"},
        {{"G380_393.INI", "g380_200.ini"}, "0100", "g380_200.ini"},
        {{"g38_b.ini", "G38_A.ini"}, "0100", "G38_A.ini"},
        {{}, "0000", "g380.ini"},
    };
    for (const TCase &c : cases) {
        // Files of the preceding case would otherwise take part in the next choice. Both spellings
        // of the extension are listed because one case writes G380_393.INI.
        for (const QString &name : QDir(Dir()).entryList({"*.ini", "*.INI"}))
            if (name != QLatin1String("diroduro.ini")) QFile::remove(LedFile(name));
        for (const QString &name : c.Files)
            ASSERT_NO_FATAL_FAILURE(WriteBytes(LedFile(name), "[Config]\n"));
        Connect(QStringLiteral("GFG382,C090101"), QLatin1String(c.Caps));
        EXPECT_EQ(QFileInfo(Ctrl->LedConfig().FileName()).fileName(), QLatin1String(c.Chosen));
        Ctrl.reset();
    }
}

TEST_F(G380, NewLedFileGetsItsDefaults)
{
    Connect(QStringLiteral("GFG382,C090101"), QStringLiteral("0000"));
    const TG380LedConfig &config = Ctrl->LedConfig();
    EXPECT_EQ(config.Number(), 300);
    EXPECT_EQ(config.ProgramCount(), 15);
    EXPECT_EQ(config.OnOffIndex(), 11);
    // A "-" in these checks is the default handed to ReadString, so it means that the key is not
    // in the file: CRange_U_F was written and CRange_W_F was not.
    TIniFile file(LedFile("g380.ini"));
    EXPECT_EQ(file.ReadString("Config", "LEDProgramCnt", "-"), QStringLiteral("15"));
    EXPECT_EQ(file.ReadString("Config", "LedOnOffIndex", "-"), QStringLiteral("11"));
    EXPECT_EQ(file.ReadString("CRange_U_F", "Step", "-"), QStringLiteral("0"));
    EXPECT_EQ(file.ReadString("CRange_W_F", "Step", "-"), QStringLiteral("-"));

    // Steps are held within 1 and the program count: 0 gives the name of step 1, and 40 that of
    // step 15.
    EXPECT_EQ(Ctrl->ReadLedStepName(QLatin1Char('R'), 0), QStringLiteral("Intens. 1"));
    EXPECT_EQ(Ctrl->ReadLedStepName(QLatin1Char('R'), 40), QStringLiteral("Intens. 15"));
    EXPECT_EQ(Ctrl->ReadXenonStepName(QStringLiteral("X_B"), 3), QString());
    // Opened afresh to see what the name queries stored. N3 now reads as empty and not as "-", so
    // the query wrote the key with an empty value.
    TIniFile again(LedFile("g380.ini"));
    EXPECT_EQ(again.ReadString("LEDFlash_R", "N15", "-"), QStringLiteral("Intens. 15"));
    EXPECT_EQ(again.ReadString("X_B", "N3", "-"), QString());
    Ctrl.reset();

    Connect(QStringLiteral("GFG381,D050525"), QStringLiteral("0000"));
    // This model gets a different default name, and stores it under LEDFlash_W although R was
    // asked for.
    EXPECT_EQ(Ctrl->ReadLedStepName(QLatin1Char('R'), 4), QStringLiteral("Name_4"));
    EXPECT_EQ(TIniFile(LedFile("g380.ini")).ReadString("LEDFlash_W", "N4", "-"), QStringLiteral("Name_4"));
}

TEST_F(G380, LedRangesAndIntensity)
{
    ASSERT_NO_FATAL_FAILURE(WriteBytes(LedFile("g380.ini"), "[Config]\nLEDProgramCnt=40\nLedOnOffIndex=0\n"
                                                            "[CRange_G_F]\nMin=10\nMax=100\nStep=5\n"
                                                            "[CRange_G_O]\nMin=0\nMax=9\nStep=1\n"));
    Connect(QStringLiteral("GFG382,C090101"), QStringLiteral("0000"));
    // Values outside the limits are pulled in: 40 programs become 30, and the index 0 becomes 1.
    EXPECT_EQ(Ctrl->LedConfig().ProgramCount(), 30);
    EXPECT_EQ(Ctrl->LedConfig().OnOffIndex(), 1);
    // Colour 2 reads the CRange_G sections. With Step=5, step 3 becomes 15, while step 1 would be
    // 5, below Min=10, and yields 0. Back again, 17 is rounded down to step 3; the on/off range
    // has Step=1, so 17 stays 17.
    EXPECT_EQ(Ctrl->IntensityToDevice(g380FlashRange, 2, 1), 0);
    EXPECT_EQ(Ctrl->IntensityToDevice(g380FlashRange, 2, 3), 15);
    EXPECT_EQ(Ctrl->IntensityToDevice(g380OnOffRange, 2, 3), 3);
    EXPECT_EQ(Ctrl->IntensityFromDevice(g380FlashRange, 2, 17), 3);
    EXPECT_EQ(Ctrl->IntensityFromDevice(g380OnOffRange, 2, 17), 17);
}

TEST_F(G380, DisplayHelpers)
{
    ASSERT_NO_FATAL_FAILURE(WriteBytes(LedFile("g380.ini"), "[X_G]\nN2=bright\n[LEDFlash_L]\nN4=royal\n"));
    Connect(QStringLiteral("GFG382,C090101"), QStringLiteral("0000"));
    // The top bit of 0xA2020030 means xenon, the rest of that digit, 2, picks the section X_G, and
    // the next digit, 2, its name N2. The LED words work the same way: 0x44050040 leads to N4 in
    // LEDFlash_L, and 0x23040020 finds no name in the file and gets the default.
    EXPECT_EQ(Ctrl->DescribeFlash(0xA2020030), QStringLiteral("Xenon Flash G bright HB BL 100cd"));
    EXPECT_EQ(Ctrl->DescribeFlash(0x44050040), QStringLiteral("LED Flash royal HW BL 300cd"));
    EXPECT_EQ(Ctrl->DescribeFlash(0x23040020), QStringLiteral("LED Flash Intens. 3 HR BL 25cd"));
    EXPECT_EQ(Ctrl->ListXenonFilters(), (QStringList{"Blue", "Green", "Red", "White"}));
    EXPECT_EQ(Ctrl->ListLedColours(), (QStringList{"White"}));
    Ctrl.reset();

    Connect(QStringLiteral("GFG382,C090101"), QStringLiteral("0856"));
    EXPECT_EQ(Ctrl->ListLedColours(), (QStringList{"White", "Red (625 nm)", "Blue (470 nm)", "Amber (590 nm)",
                                                   "Royal Blue (455 nm)", "Green (525 nm)", "Ultra violet"}));
    EXPECT_EQ(Ctrl->ListXenonFilters(), (QStringList{"White"}));

    QWidget owner;
    QButtonGroup group;
    // Declared after owner and so destroyed before it, which detaches the combo box. In the other
    // order owner would try to delete an object on the stack.
    QComboBox combo(&owner);
    for (const QString &name : Ctrl->ListLedColours()) {
        group.addButton(new QRadioButton(name, &owner));
        combo.addItem(name);
    }
    SelectLedColour(*Ctrl, 0x40000000, &group, &combo);
    EXPECT_EQ(combo.currentText(), QStringLiteral("Royal Blue (455 nm)"));
    EXPECT_EQ(group.checkedButton()->text(), QStringLiteral("Royal Blue (455 nm)"));
    SelectLedColour(*Ctrl, 0x70000000, &group, &combo);
    EXPECT_EQ(combo.currentText(), QStringLiteral("Ultra violet"));
    SelectLedColour(*Ctrl, 0x10000000, &group, &combo);
    EXPECT_EQ(combo.currentIndex(), 0);

    // Counts changes from here on. The index moves from 0 to 2 below and the count must stay 0, so
    // a selection made by the program does not look like one by the user.
    QSignalSpy spy(&combo, &QComboBox::currentIndexChanged);
    SelectXenonFilter(*Ctrl, 0xC0000000, &group, &combo);
    EXPECT_EQ(combo.currentIndex(), 0); // no filter wheel
    Ctrl.reset();
    Connect(QStringLiteral("GFG382,C090101"), QStringLiteral("0000"));
    // The widgets still hold the LED names, so only the index counts: colour 4 is Red, third in
    // the list of four filters.
    SelectXenonFilter(*Ctrl, 0xC0000000, &group, &combo);
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_EQ(GetRadioGroupIndex(&group), 2);
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(G380, FlashModesOnTheWire)
{
    // Each case runs from the word to the lines. 0x83000000 is xenon, blue, step 3, hence X=B,3;
    // 0x44000200 asks for K at step 4 and turns V on. Without colour LEDs the letter falls back to
    // W, and the G380 sends no letter. D050117 also gets the flash time, 250. A word of 0 only
    // resets the device.
    struct TCase
    {
        const char *Identification;
        const char *Caps;
        uint32_t Word;
        QStringList Lines;
    } cases[] = {
        {"GFG382,C090101", "FFFFEF", 0x83000000, {"Z", "V=N", "R=N", "B=N", "H=N", "L=N", "X=B,3"}},
        {"GFG382,C090101", "FFFFEF", 0x44000200, {"Z", "V=Y", "R=N", "B=N", "H=N", "L=N", "I=K,4"}},
        {"GFG381,O041001", "000000", 0x44000000, {"Z", "V=N", "R=N", "B=N", "H=N", "L=N", "I=W,4"}},
        {"GFG380,A010101", "000000", 0x44000000, {"Z", "V=N", "R=N", "B=N", "L=N", "I=4"}},
        {"GFG381,D050117", "000000", 0x0C000000, {"Z", "V=N", "R=N", "B=N", "L=N", "I=W,12,250"}},
        {"GFG381,D050525", "000000", 0x0C000000, {"Z", "V=N", "R=N", "B=N", "L=N", "I=W,12"}},
        {"GFG382,C090101", "FFFFEF", 0, {"Z"}},
    };
    for (const TCase &c : cases) {
        Connect(QLatin1String(c.Identification), QLatin1String(c.Caps));
        EXPECT_TRUE(Ctrl->ProgramFlash(c.Word, 250)) << c.Identification;
        EXPECT_EQ(Sim.Lines, c.Lines) << c.Identification << " " << std::hex << c.Word;
        EXPECT_EQ(Ctrl->Mode(), (c.Word & 0x80000000) ? g380XenonFlash : g380LedFlash);
        Ctrl.reset();
    }
    // The word given was 0C000000, so the controller fills in its lower part before programming.
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("program g380 param=0C110001, FlashOn=250")));
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("reset g380")));
}

TEST_F(G380, OtherModesOnTheWire)
{
    Connect(QStringLiteral("GFG382,C090101"), QStringLiteral("FFFFEF"));
    TG380MultiflashTable multi;
    // The used entries 1 and 4 are packed into the slots 0 and 1. The first carries its time as
    // 0500, while the last is sent with 0001 and not with its 300.
    multi.Entries[1] = {true, 0x83000000, 500};
    multi.Entries[4] = {true, 0x44000000, 300};
    EXPECT_TRUE(Ctrl->ProgramMultiflash(0x00110001, multi, false, false));
    EXPECT_EQ(Sim.Lines, (QStringList{"Z", "V=N", "R=N", "B=N", "H=N", "L=N", "_D=P,0,0500,ZQX=B,3",
                                      "_D=P,1,0001,ZQI=K,4", "_D=S,1"}));
    EXPECT_EQ(Ctrl->Mode(), g380Multiflash);

    Sim.Clear();
    TG380MultistepTable steps;
    steps.StepCount = 1;
    // The value 2500 goes out as 2000, and 20 is padded to 0020. The scripted NO to this step does
    // not stop the run.
    steps.Steps[0] = {'W', 2500, 0, 20};
    Sim.ScriptReply(QStringLiteral("_I=P,0,W,0020,2000,0"), TSimG380Reply::Text(QStringLiteral("NO")));
    EXPECT_TRUE(Ctrl->ProgramMultistep(steps, true, false));
    EXPECT_EQ(Sim.Lines, (QStringList{"Z", "V=Y", "_I=P,0,W,0020,2000,0", "_I=S,1"}));

    Sim.Clear();
    TG380FlickerSettings flicker;
    flicker.Frequency = 8;
    flicker.Values[0] = 1;
    flicker.Texts = {"1", "2", "3", "4", "5", "6"};
    EXPECT_TRUE(Ctrl->ProgramFlicker(flicker, false, false));
    EXPECT_EQ(Sim.Lines.mid(2),
              (QStringList{"F=P,1", "F=P,2", "F=P,3", "F=P,4", "F=P,5", "F=P,6", "F=F,008", "F=S,1"}));
    EXPECT_TRUE(Ctrl->SetFlickerRun(0));
    EXPECT_EQ(Sim.Lines.last(), QStringLiteral("F=S,0"));
    EXPECT_FALSE(Ctrl->UsesUVLight());

    Sim.Clear();
    TG380FullColourTable table;
    // Two blocks of seven go out, one value for each colour: index 9 to 15 holds 1 to 7 and index
    // 23 to 29 holds 8 to 14. The 5 at index 1 is sent last, as T.
    table.Values = {2, 5, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0, 0, 0, 8, 9, 10, 11, 12, 13, 14};
    EXPECT_TRUE(Ctrl->ProgramFullColour(table, false, false));
    EXPECT_EQ(Sim.Lines.size(), 2 + 14 + 1); // seven colours with ultraviolet
    EXPECT_EQ(Sim.Lines[2], QStringLiteral("_M=P,1,W,1"));
    EXPECT_EQ(Sim.Lines[15], QStringLiteral("_M=P,2,U,14"));
    EXPECT_EQ(Sim.Lines.last(), QStringLiteral("_M=P,T,5"));
    EXPECT_TRUE(Ctrl->UsesUVLight());
    EXPECT_TRUE(Ctrl->SetFullColourRun(2));
    EXPECT_EQ(Sim.Lines.last(), QStringLiteral("_M=S,2"));

    Sim.Clear();
    EXPECT_TRUE(Ctrl->ProgramLILS({0x40000000, 25000, 300, 0}, false, false));
    EXPECT_EQ(Sim.Lines, (QStringList{"Z", "V=N", "R=N", "_J=K,00300,0,2"}));
    EXPECT_EQ(Ctrl->Mode(), g380LILS);

    EXPECT_EQ(Ctrl->ResetDevice(), QStringLiteral("OK"));
    // The reset forgets the program word, and flicker is no longer the current mode, so it cannot
    // be started.
    EXPECT_EQ(Ctrl->ProgramWord(), 0u);
    EXPECT_FALSE(Ctrl->SetFlickerRun(1));
}

TEST_F(G380, UVLightOfFlashWords)
{
    Connect(QStringLiteral("GFG382,C090101"), QStringLiteral("FFFFEF"));
    // Ultraviolet is colour 7 in the top digit of an LED word, or the ending 17; the ending 07
    // does not count. With the top bit set the word is xenon, and neither place matters.
    struct
    {
        uint32_t Word;
        bool UV;
    } cases[] = {{0x71000000, true}, {0x11000017, true}, {0x11000007, false}, {0xF1000017, false}, {0x21000011, false}};
    for (const auto &c : cases) {
        ASSERT_TRUE(Ctrl->ProgramFlash(c.Word, 100));
        EXPECT_EQ(Ctrl->UsesUVLight(), c.UV) << std::hex << c.Word;
    }
}

TEST_F(G380, MissingCapabilitySendsNothing)
{
    Connect(QStringLiteral("GFG382,C090101"), QStringLiteral("000000"));
    ASSERT_TRUE(Ctrl->ProgramFlash(0x83000000, 100));
    Sim.Clear();
    EXPECT_FALSE(Ctrl->ProgramFlicker({}, false, false));
    // The same word puts a fully equipped unit into xenon mode, so a refused program does not keep
    // the mode before it but falls back to g380LedFlash.
    EXPECT_EQ(Ctrl->Mode(), g380LedFlash);
    EXPECT_FALSE(Ctrl->ProgramFullColour({}, false, false));
    EXPECT_FALSE(Ctrl->ProgramLILS({}, false, false));
    EXPECT_FALSE(Ctrl->ProgramMultiflash(0x1234, {}, false, false));
    // The word is taken over even though the program was refused.
    EXPECT_EQ(Ctrl->ProgramWord(), 0x1234u);
    EXPECT_FALSE(Ctrl->ProgramMultistep({}, false, false));
    EXPECT_FALSE(Ctrl->SetFullColourRun(1));
    EXPECT_EQ(Ctrl->Mode(), g380LedFlash);
    EXPECT_TRUE(Sim.Lines.isEmpty());
}

TEST_F(G380, RetriesAndTheWrongParameterStop)
{
    Connect(QStringLiteral("GFG382,C090101"), QStringLiteral("FFFFEF"));
    // One missing reply restarts the whole sequence from the reset, not just the unanswered
    // command.
    Sim.ScriptReply(QStringLiteral("V=N"), TSimG380Reply::None());
    EXPECT_TRUE(Ctrl->ProgramFlash(0x83000000, 100));
    EXPECT_EQ(Sim.Lines, (QStringList{"Z", "V=N", "Z", "V=N", "R=N", "B=N", "H=N", "L=N", "X=B,3"}));
    EXPECT_TRUE(Messages.isEmpty());

    Sim.Clear();
    // NO leads to a second attempt, but ER means a wrong parameter: it ends the run at once, with
    // a message and without a third attempt.
    Sim.ScriptReply(QStringLiteral("B=N"), TSimG380Reply::Text(QStringLiteral("NO")));
    Sim.ScriptReply(QStringLiteral("B=N"), TSimG380Reply::Text(QStringLiteral("ER")));
    EXPECT_FALSE(Ctrl->ProgramFlash(0x83000000, 100));
    EXPECT_EQ(Sim.Lines, (QStringList{"Z", "V=N", "R=N", "B=N", "Z", "V=N", "R=N", "B=N"}));
    EXPECT_EQ(Messages, (QStringList{"Error: G380 wrong parameter"}));
    EXPECT_EQ(CountLog(QStringLiteral("Error from G380 received")), 1);

    Sim.Clear();
    Messages.clear();
    // With NO to everything, each attempt fails at the reset, and after three the run gives up
    // without a message.
    Sim.Default = {TSimG380Reply::Text(QStringLiteral("NO"))};
    EXPECT_FALSE(Ctrl->ProgramFlash(0x83000000, 100));
    EXPECT_EQ(Sim.Lines, (QStringList{"Z", "Z", "Z"}));
    EXPECT_TRUE(Messages.isEmpty());
}

// The dialogue end to end on a pseudo-terminal registered as COM7.
class G380Pty : public DevicesFixture
{
protected:
    void SetUp() override
    {
        DevicesFixture::SetUp();
        SetLogMask(kLogVirtualCom | kLogG380);
        GeneralData().BasePath = Dir();
        Peer = std::make_unique<TPtyPeer>(SysIni(), QStringLiteral("COM7"), Dir());
        // GTEST_SKIP leaves SetUp here and the test body is not run, but TearDown still is, so it
        // must cope with a Ctrl that was never created.
        if (!Peer->IsValid()) GTEST_SKIP() << Peer->ErrorText().toStdString();
        // Ties the link to COM7, the name under which the peer entered its terminal; the
        // controller needs both entries before it connects.
        SysIni().WriteString(QStringLiteral("USB_VCP1"), QStringLiteral("Ruri"), QStringLiteral("COM7"));
        Sim.Serve(*Peer);
    }
    void TearDown() override
    {
        // The controller lets go of the terminal before the peer closes its end.
        Ctrl.reset();
        Peer.reset();
        DevicesFixture::TearDown();
    }

    TTickingClock Ticks;
    TSimGanzfeld Sim;
    std::unique_ptr<TPtyPeer> Peer;
    std::unique_ptr<TG380Ctrl> Ctrl;
};

TEST_F(G380Pty, ConnectsAndProgramsAFlash)
{
    Sim.Identification = QStringLiteral("GFG381,D050525");
    Sim.Capabilities = QStringLiteral("08FFEF");
    Ctrl = std::make_unique<TG380Ctrl>();
    Ctrl->Connect();
    ASSERT_TRUE(Ctrl->IsConnected()) << Ctrl->StatusText().toStdString();
    EXPECT_EQ(Ctrl->Variant(), 1);
    EXPECT_EQ(Ctrl->Capabilities(), 0x08FFEFu);
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("G381 found: GFG381,D050525, Caps=0x08FFEF (special)")));
    Sim.Clear();
    EXPECT_TRUE(Ctrl->ProgramFlash(0x83000000, 100));
    EXPECT_EQ(Sim.Lines, (QStringList{"Z", "V=N", "R=N", "B=N", "H=N", "L=N", "X=B,3"}));
    // Only the end is compared, as the peer's record also holds what was sent before. The line
    // ends in a bare CR, without LF.
    EXPECT_EQ(Peer->Received().right(6), QByteArray("X=B,3\r"));
}
