// The stimulator programmed for a step against our stimulation computer on a pseudo-terminal:
// the block after the alive, spots, fixation, an error acknowledge, the G380 illumination and
// the amplifier.

#include "devices/amplifier/ampl_gui_form.h"
#include "devices/lpt/lpt_port.h"
#include "devices/testkit/fake_ppdev.h"
#include "fullfield/model/record/port_data.h"
#include "fullfield/model/step/test_set.h"
#include "fullfield/recording/tests/vantrel_link_fixture.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

// One below the lowest version that may run the free spot; the next constant is exactly that
// version.
constexpr int kVersion435 = 0x435;
constexpr int kVersion436 = 0x436;

// Starts the program against a scripted stimulator and brings it to idle, the state from which the
// tests change the step, program again and read the received frames. The first tick already sends
// one pattern block, so later counts of command 11 start from one.
class StimProgramLink : public VantrelLink
{
protected:
    // The program's main window, idle after the first tick that followed an alive of Version.
    TfmPort &IdleAfterAlive(bool Sync, int Version, const QByteArray &More = {})
    {
        // The script is JSON, which has no hex numbers, so 0x436 is written as 1078. More adds
        // further script lines after the alive.
        StartStimulator(Sync, "{\"alive\": {\"version\": " + QByteArray::number(Version) + "}}\n" + More);
        Launch();
        TfmPort &port = Port();
        // The alive only leads to rsStimReady. It takes a tick, called by hand here, to program
        // the step and reach idle, so the order of the two checks matters.
        EXPECT_TRUE(WaitUntil([&] { return port.RunState() == rsStimReady; }));
        Invoke(&port, "ClockEvent");
        EXPECT_EQ(port.RunState(), rsIdle);
        return port;
    }

    // A reference into the running program's record: what a test changes here goes out with the
    // next programming.
    TTestSet &Step() { return *Port().Record()->GetCurrentStep(); }

    // The frames received with the command's code (two hex digits) in this format.
    QStringList ReceivedCommand(bool Sync, const char *Code) const
    {
        // Anchoring at the start of the line keeps out frames that merely contain the same two
        // digits in their data.
        const QString start = (Sync ? QStringLiteral("sync ") : QStringLiteral("old ")) + QLatin1String(Code) + u' ';
        return Received().filter(QRegularExpression(u'^' + QRegularExpression::escape(start)));
    }

    // A change of the step that the next programming sends.
    void Reprogram()
    {
        // Without this flag InitProgramAndStatus sends no pattern block, as the fixation test
        // below shows, so it has to be set before the call.
        Port().Session().FReprogram = true;
        Port().Session().InitProgramAndStatus();
    }
};

TEST_F(StimProgramLink, FirstTickAfterTheAliveSendsTheStepAndGoesIdle)
{
    // Default step: pattern reversal, grey background, white on, black off, red fixation size 3,
    // 5 degree checks at the default 1000 mm from a 240 mm screen half 240 pixels high:
    // tan(5 deg) x 240 x 1000 / 120 = 175 = 0xAF.
    const struct
    {
        // Chooses the framing of the link, which the transcript marks with "sync" or "old" at the
        // start of a line.
        bool Sync;
        QString Frame; // command and data as the transcript shows them
    } cases[] = {
        {true, QStringLiteral("00 11 20 AF 00 00 80 80 80 FF FF FF 00 00 00 00 00 00 00 00 00 00 00 00 00 03 FF")},
        {false, QStringLiteral("A5 20 00 11 20 AF 00 00 80 80 80 FF FF FF 00 00 00")}};
    for (const auto &c : cases) {
        TfmPort &port = IdleAfterAlive(c.Sync, kVersion436);
        const QStringList blocks = ReceivedCommand(c.Sync, "11");
        ASSERT_EQ(blocks.size(), 1) << Received().join(QLatin1Char('|')).toStdString();
        // The frame is matched in part. The sync text covers block bytes 0 to 24, up to the red of
        // the fixation; the old one stops after the black "off" colour in byte 12.
        EXPECT_TRUE(blocks.first().contains(c.Frame)) << blocks.first().toStdString();
        EXPECT_EQ(StateChanges().last(), QStringLiteral("Change status to 2"));
        EXPECT_TRUE(Child<QPushButton>(port, "btnStart")->isEnabled());
        EXPECT_TRUE(Child<QWidget>(port, "paTestCtrls")->isEnabled());
        EXPECT_TRUE(port.isEnabled());
        EXPECT_TRUE(LogTexts().contains(QStringLiteral("program pattern Stim=1")));
        // Each round starts its own stimulator and program, so the previous ones are ended before
        // IdleAfterAlive runs again.
        Finish();
        m_lorvex.reset();
    }
}

TEST_F(StimProgramLink, FocalSpotFollowsItsBlockWithTheHexagon)
{
    IdleAfterAlive(true, kVersion436);
    Step().SetStimCode(81);
    Step().Spot = 7;
    Reprogram();
    ASSERT_TRUE(WaitReceived(QStringLiteral("sync 54")));
    EXPECT_TRUE(ReceivedCommand(true, "54").first().endsWith(QStringLiteral(" 54 07")));
    // The hexagon has to be the last frame: it belongs to the block sent just before it. The two
    // blocks counted below are the one from the first tick and this one.
    const QStringList received = Received();
    EXPECT_TRUE(received.last().startsWith(QStringLiteral("sync 54"))) << "after the block";
    EXPECT_EQ(ReceivedCommand(true, "11").size(), 2);
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("program spot hexagon to 7")));
    EXPECT_FALSE(Port().Session().FSpotPending);
}

TEST_F(StimProgramLink, FreeSpotNeedsVersion436)
{
    struct TCase
    {
        int Version;
        bool Sent;
    };
    for (const TCase c : {TCase{kVersion436, true}, TCase{kVersion435, false}}) {
        IdleAfterAlive(true, c.Version);
        Step().SetStimCode(84);
        Step().FreeSpotX = 0.5f;
        Step().FreeSpotY = -0.25f;
        Step().FreeSpotRad = 0.005f;
        // Leaves just the messages that this programming raises.
        ClearBoxes();
        Reprogram();
        // x 1000, 16 bits little-endian: 500, -250 and the radius raised to 0.01.
        const QStringList spots = ReceivedCommand(true, "55");
        if (c.Sent) {
            ASSERT_EQ(spots.size(), 1);
            // In hex 500 is 0x01F4, -250 is 0xFF06 and 0.01 x 1000 is 0x000A, each with its low
            // byte first.
            EXPECT_TRUE(spots.first().endsWith(QStringLiteral(" 55 F4 01 06 FF 0A 00"))) << spots.first().toStdString();
            EXPECT_TRUE(Boxes().isEmpty());
        } else {
            EXPECT_TRUE(spots.isEmpty());
            EXPECT_EQ(Boxes(), QStringList{QStringLiteral(
                                   "Stimulator must be 4.36 or higher to run \"free focal spot\" examination.")});
        }
        // The small radius is corrected in the step itself, even when the version is too old and
        // nothing is sent.
        EXPECT_FLOAT_EQ(Step().FreeSpotRad, 0.01f);
        Finish();
        m_lorvex.reset();
    }
}

TEST_F(StimProgramLink, ChangedFixationIsSentWhenIdle)
{
    TfmPort &port = IdleAfterAlive(true, kVersion436);
    // The fixation is set on the master step, not through Step().
    TTestSet &master = *port.Record()->GetMasterStep();
    master.FixType = 3; // "*", code 6
    master.FixBlink = true;
    master.FixSize = 4;
    master.FixBold = true;
    // Only the fixation is marked as pending and FReprogram is left alone, so the count of command
    // 11 stays at the one block of the first tick.
    port.Session().FFixationPending = true;
    port.Session().InitProgramAndStatus();
    ASSERT_TRUE(WaitReceived(QStringLiteral("sync 40")));
    // Blink and bold are each bit 7 of their byte: code 6 | 0x80 = 0x86, size 4 | 0x80 = 0x84.
    EXPECT_TRUE(ReceivedCommand(true, "40").first().endsWith(QStringLiteral(" 40 86 84 00")));
    EXPECT_FALSE(port.Session().FFixationPending);
    EXPECT_EQ(ReceivedCommand(true, "11").size(), 1) << "nothing else is programmed";
}

TEST_F(StimProgramLink, AnErrorAcknowledgeIsShownInPanel0)
{
    // Command 17 is 0x11, the pattern block, so the error answers the block that the first tick
    // sends. The panel shows its byte with two digits.
    TfmPort &port =
        IdleAfterAlive(true, kVersion436, "{\"command\": 17, \"every\": true, \"fault\": \"error\", \"byte\": 3}\n");
    EXPECT_EQ(port.StatusText(0), QStringLiteral("System Error: 03"));
}

TEST_F(StimProgramLink, UnknownStimulusSendsNothingAndEnablesTheWindow)
{
    TfmPort &port = IdleAfterAlive(true, kVersion436);
    // No block can be built for this code. The single block counted is the one from the first
    // tick, and the window must not be left disabled by the attempt.
    Step().SetStimCode(99);
    Reprogram();
    EXPECT_EQ(ReceivedCommand(true, "11").size(), 1);
    EXPECT_TRUE(port.isEnabled());
    EXPECT_TRUE(Child<QWidget>(port, "paTestCtrls")->isEnabled());
    EXPECT_EQ(port.RunState(), rsIdle);
}

TEST_F(StimProgramLink, GanzfeldIlluminationOnlyWhileIdleOrInABiosignalRun)
{
    TfmPort &port = IdleAfterAlive(true, kVersion436);
    Step().SetStimCode(26);
    struct TCase
    {
        uint8_t State;
        bool Bio;
        bool Accepted;
    };
    // Acquiring appears twice because the biosignal mode alone decides there; a stimulator that is
    // ready but not yet idle is refused.
    for (const TCase c : {TCase{rsIdle, false, true}, TCase{rsAcquiring, true, true}, TCase{rsAcquiring, false, false},
                          TCase{rsStimReady, false, false}}) {
        port.Session().FRunState = c.State;
        port.Session().FBioMode = c.Bio;
        ClearBoxes();
        // Earlier rounds have logged the same text, so only the lines added from here on are
        // searched.
        const qsizetype before = LogTexts().size();
        // A click toggles the box, so it means "switch on" only if the box starts unchecked.
        ASSERT_FALSE(Child<QCheckBox>(port, "cbGFIllumin")->isChecked());
        Child<QCheckBox>(port, "cbGFIllumin")->click();
        const QStringList lines = LogTexts().mid(before);
        if (c.Accepted) {
            EXPECT_TRUE(Boxes().isEmpty());
            EXPECT_TRUE(Child<QCheckBox>(port, "cbGFIllumin")->isChecked());
            EXPECT_TRUE(lines.contains(QStringLiteral("switch on dark illum.")));
            // Also unchecks the box, which the next round relies on.
            port.Session().SwitchOffGFIllumination();
            EXPECT_FALSE(Child<QCheckBox>(port, "cbGFIllumin")->isChecked());
        } else {
            EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Stop first!")});
            // The click has already checked the box by itself, so a refusal must take the mark
            // back.
            EXPECT_FALSE(Child<QCheckBox>(port, "cbGFIllumin")->isChecked());
            EXPECT_FALSE(lines.contains(QStringLiteral("switch on dark illum.")));
        }
    }
    port.Session().FRunState = rsIdle;
    port.Session().FBioMode = false;
    // Setting the state does not emit the clicked signal; it prepares the box so that the
    // following click is a switch off.
    Child<QCheckBox>(port, "cbGFIllumin")->setChecked(true);
    Child<QCheckBox>(port, "cbGFIllumin")->click();
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("switch of dark illum.")));
}

TEST_F(StimProgramLink, MutedChannelIsDisabledInTheAmplifierOnly)
{
    TfmPort &port = IdleAfterAlive(true, kVersion436);
    TTestSet &step = Step();
    // Index 1 is channel 2 for the amplifier form, which counts from one, and bit 1 of the mask:
    // with channel 1 the mask is 3, and muting 2 leaves 1.
    step.AmplChannel[1].Active = true;
    const struct
    {
        int Mute;
        bool Channel2;
        QString Line;
    } cases[] = {{2, false, QStringLiteral("program ampl. to record, cmask=1")},
                 {0, true, QStringLiteral("program ampl. to record, cmask=3")}};
    // The muted case comes first, so the second round also shows that lifting the mute brings the
    // channel back from the step.
    for (const auto &c : cases) {
        port.Session().FMuteMask = c.Mute;
        port.ProgramAmplifier();
        TAmplChannel channel;
        port.Forms().AmplGui->GetChannelSettings(2, channel);
        EXPECT_EQ(channel.Active, c.Channel2) << "mute " << c.Mute;
        EXPECT_TRUE(step.AmplChannel[1].Active) << "the step keeps its channel";
        // The last match is taken because earlier programming logged lines with the same start.
        EXPECT_EQ(LogTexts().filter(QStringLiteral("program ampl. to record, cmask=")).last(), c.Line);
    }
}

TEST_F(StimProgramLink, OlderGanzfeldGetsItsByteOnTheParallelPort)
{
    // Set up before LptInit and before the program starts, so that the port calls are recorded
    // from the beginning.
    TFakePpdev ppdev;
    ASSERT_TRUE(LptInit());
    TfmPort &port = IdleAfterAlive(true, kVersion436);
    port.Session().FG370LptPort = 0x378;
    using TCall = TFakePpdev::TCall;
    const QString device = QStringLiteral("/dev/parport0");
    const struct
    {
        int Code, Program, BackLight, FixType;
        bool Reset;
        uint8_t Data, Control;
    } cases[] = {
        // p = 6, q = 2: 6 | 8.
        {22, 6, 2, 0, false, 0x0E, 3},
        // p = 3 + 0x40 (fixation) + 0x80 (backlight 1): 3 | 0x30 | 0x80; control 0 for this code.
        {23, 3, 1, 1, false, 0xB3, 0},
        {22, 6, 2, 0, true, 0x00, 3},
    };
    for (const auto &c : cases) {
        Step().SetStimCode(uint8_t(c.Code));
        Step().FlashProgram = c.Program;
        Step().BackLight = c.BackLight;
        Step().FixType = uint8_t(c.FixType);
        // Drops the writes of earlier programming, since the whole list is compared below.
        ppdev.Calls.clear();
        if (c.Reset)
            port.Session().ProgramPatternStimulator(true);
        else
            Reprogram();
        // Exactly two writes are expected, data before control. A reset zeroes the data, but the
        // control byte still follows the stimulus code.
        const QList<TCall> expected = {{TCall::WriteData, device, c.Data}, {TCall::WriteControl, device, c.Control}};
        EXPECT_EQ(ppdev.Calls, expected) << "code " << c.Code << (c.Reset ? " reset" : "");
    }
    LptFree();
}

} // namespace
