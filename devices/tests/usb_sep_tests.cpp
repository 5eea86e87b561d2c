/*
 * Drives the stimulator class against a simulated device on COM5 and compares the command frames
 * that arrive there, their order and their payload. Opening sets the mode, asks for the
 * identification, switches the device on and requests the current status. Programming asks whether
 * the output is running, stops it if so, and then sends the parameters before the current. Further
 * tests let the device stay silent, busy or unplugged, and follow current reports to a message
 * window. Waiting times run on a stepping clock in the tests that provoke a timeout.
 */
#include "devices/sep/usb_sep.h"
#include "devices/stimulus/stim_sep.h"
#include "devices/testkit/message_sink.h"
#include "devices/testkit/sim_usb_logger.h"
#include "devices/testkit/sim_usb_sep.h"
#include "devices/usb/stimulator_link.h"
#include "platform/testkit/stepping_clock.h"
#include "platform/testkit/wait_until.h"
#include "usb_test_support.h"

#include <memory>

namespace {
// Command codes as they appear in the frames. In the tests below kSTATE starts the output with
// payload 1 and stops it with 0, kRSTAT asks whether it runs, and kPARAM and kSETCU carry the
// settings and the current.
constexpr uint16_t kCSTAT = 5, kSETCU = 7, kRCUST = 9, kSTATE = 11, kRSTAT = 12, kPARAM = 13, kDMODE = 15, kDV_ON = 19,
                   kDVOFF = 20, kRDVID = 22;
constexpr uint8_t kAddr5 = 3;

// Connects the simulated stimulator to COM5 before a test opens anything, since opening already
// waits for answers.
class UsbSepTest : public USBFixture
{
protected:
    void SetUp() override
    {
        USBFixture::SetUp();
        // 0x80000 is the log bit of the two SEP devices; several tests look for texts logged under
        // it.
        SetLogMask(kLogVirtualCom | 0x80000);
        FixPort(QStringLiteral("USB_SEP_5"), QStringLiteral("COM5"));
        Sim.Serve(*Com5);
    }
    void TearDown() override
    {
        // Destroying the object sends a last command to switch the device off, so it has to go
        // while the port of the base fixture still exists.
        Sep.reset();
        USBFixture::TearDown();
    }
    void OpenSep()
    {
        Sep = std::make_unique<TUSBSep>();
        Sep->Open(TUSBSep::dtSep5);
        ASSERT_TRUE(Sep->IsConnected()) << Sep->StatusText().toStdString();
        ASSERT_EQ(Sep->OpenError(), 0);
        // Drops the frames of the opening, so that the tests see only the commands they cause
        // themselves. An ASSERT above leaves just this helper, not the test that called it.
        Sim.Frames.clear();
    }
    // Settings of the 5 mA model on output 1 with a train of three pulses.
    static void Settings(TZQStimSEP &S)
    {
        S.Enbl1 = true;
        S.MaxCurr = 2000;
        S.Current = 1500;
        S.PulseLen = 2;
        S.PulseCnt = 3;
        S.PulseDst = 25;
        S.TriggerEdge = true;
    }

    TSimUSBSep Sim{kAddr5};
    std::unique_ptr<TUSBSep> Sep;
    TSteppingClock SteppingClock{100};
};
} // namespace

TEST_F(UsbSepTest, OpenIdentifiesSwitchesOnAndWritesTheKeys)
{
    // The serial number ends at the control character: of these bytes only "SN12" reaches the
    // configuration.
    Sim.Serial = QByteArray("SN12\x01zz");
    Sep = std::make_unique<TUSBSep>();
    Sep->Open(TUSBSep::dtSep5);
    EXPECT_EQ(Sep->OpenError(), 0);
    // The order counts: the device is identified before it is switched on, and the status is
    // requested only after that. Payloads are 16-bit values with the low byte first, so "0200" is
    // 2.
    EXPECT_EQ(Sim.Commands(), QList<uint16_t>({kDMODE, kRDVID, kDV_ON, kCSTAT}));
    EXPECT_EQ(Sim.Frames.at(0), ZQTestFrame(kDMODE, HexBytes("0200"), kAddr5));
    EXPECT_EQ(Sim.Frames.at(3), ZQTestFrame(kCSTAT, HexBytes("0100"), kAddr5));
    EXPECT_EQ(SysValue(QStringLiteral("USB_SEP_5"), QStringLiteral("Serial")), QStringLiteral("SN12"));
    EXPECT_EQ(SysValue(QStringLiteral("USB_SEP_5"), QStringLiteral("Hardware")), QStringLiteral("HW1.2"));
    EXPECT_EQ(SysValue(QStringLiteral("USB_SEP_5"), QStringLiteral("Firmware")), QStringLiteral("FW3.04"));
    EXPECT_TRUE(Sep->Identified());
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Open USB-SEP 5mA")));
}

TEST_F(UsbSepTest, ALostStimulatorFailsUntilItIsSwitchedOnAndProgrammedAgain)
{
    using TState = TStimulatorLink::TState;
    // Without this wrapper the test would run on with a null pointer or an unconnected object
    // after a failed opening.
    ASSERT_NO_FATAL_FAILURE(OpenSep());
    TZQStimSEP5 settings;
    Settings(settings);
    ASSERT_TRUE(Sep->Program(settings, false));
    ASSERT_TRUE(Sep->Start());
    TStimulatorLink link(QStringLiteral("USB SEP 5mA"));
    EXPECT_EQ(link.Check(Sep.get()), TState::Ready);

    Com5->Unplug();
    Sep->PollTimer();
    ASSERT_TRUE(Sep->IsLost());
    EXPECT_EQ(link.Check(Sep.get()), TState::Lost);
    EXPECT_TRUE(link.TakeLossNotice());
    Sim.Frames.clear();
    // While the device is lost both calls fail without sending a frame, as the empty list shows.
    EXPECT_FALSE(Sep->Program(settings, false));
    EXPECT_FALSE(Sep->Start());
    EXPECT_TRUE(Sim.Frames.isEmpty());

    Com5->Replug();
    Sim.Running = false; // the reset on reopen stopped it
    // This poll reopens the port. The link then reports Reopened and not Ready, because the device
    // has lost its programming.
    Sep->PollTimer();
    ASSERT_TRUE(Sep->IsConnected());
    EXPECT_EQ(link.Check(Sep.get()), TState::Reopened);
    // The reopen reset the device: it is switched on again before it is programmed.
    EXPECT_FALSE(Sep->DeviceIsOn());
    // Start() is called only if programming succeeded, and the combined result is passed to the
    // link, which returns to Ready.
    link.Programmed(Sep->Program(settings, false) && Sep->Start());
    // Program() itself sends the switch-on command first. No stop follows the status request, as
    // the simulated output is not running; the last command is the one from Start().
    EXPECT_EQ(Sim.Commands(), QList<uint16_t>({kDV_ON, kRSTAT, kPARAM, kSETCU, kSTATE}));
    EXPECT_EQ(link.Check(Sep.get()), TState::Ready);
}

TEST_F(UsbSepTest, WrongDeviceTypeOpensNothing)
{
    Sep = std::make_unique<TUSBSep>();
    // 5 is no known device type, so the call ends before a port is opened or a frame is sent.
    Sep->Open(5);
    EXPECT_FALSE(Sep->IsConnected());
    EXPECT_TRUE(Sim.Frames.isEmpty());
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Open USB-SEP: wrong device id")));
}

TEST_F(UsbSepTest, BusyDeviceIsAskedAgainEachRound)
{
    TScopedClock clock(SteppingClock);
    // Three busy answers and then success make four switch-on commands. The status request follows
    // once, after the device is on.
    Sim.BusyRounds = 3;
    Sep = std::make_unique<TUSBSep>();
    Sep->Open(TUSBSep::dtSep5);
    EXPECT_EQ(Sep->OpenError(), 0);
    EXPECT_EQ(Sim.Count(kDV_ON), 4);
    EXPECT_EQ(Sim.Count(kCSTAT), 1);
    EXPECT_TRUE(Sep->DeviceIsOn());
}

TEST_F(UsbSepTest, DeviceBusyForeverGivesUp)
{
    TScopedClock clock(SteppingClock);
    // More rounds than the timeout allows, so opening ends by time and not by an answer. The clock
    // must reach the timeout but stay below three times its value.
    Sim.BusyRounds = 1000000;
    Sep = std::make_unique<TUSBSep>();
    Sep->Open(TUSBSep::dtSep5);
    EXPECT_EQ(Sep->OpenError(), TUSBSep::ErrNoAnswer);
    EXPECT_GT(Sim.Count(kDV_ON), 1);
    EXPECT_EQ(Sim.Count(kCSTAT), 0);
    EXPECT_GE(SteppingClock.Ms(), TUSBSep::SwitchOnTimeoutMs);
    EXPECT_LT(SteppingClock.Ms(), 3 * TUSBSep::SwitchOnTimeoutMs);
}

TEST_F(UsbSepTest, OpenErrors)
{
    TScopedClock clock(SteppingClock);
    // In the first three rows one command gets no answer. None of the opening commands has the
    // code 0, so in the last row nothing is silenced and the reported failure alone decides.
    const struct
    {
        uint16_t Silent;
        bool Failure;
        int Error;
    } cases[] = {{kDMODE, false, TUSBSep::ErrNoAnswer},
                 {kRDVID, false, TUSBSep::ErrNoAnswer},
                 {kDV_ON, false, TUSBSep::ErrNoAnswer},
                 {0, true, TUSBSep::ErrDeviceFailure}};
    for (const auto &c : cases) {
        Sim.Silent = {c.Silent};
        Sim.Failure = c.Failure;
        Sim.Frames.clear();
        // A new object for each case; it is destroyed at the end of the round and leaves COM5 free
        // for the next.
        TUSBSep sep;
        sep.Open(TUSBSep::dtSep5);
        EXPECT_EQ(sep.OpenError(), c.Error) << c.Silent;
        EXPECT_EQ(Sim.Count(kCSTAT), 0) << c.Silent;
    }
}

TEST_F(UsbSepTest, ProgramSendsParamAndCurrent)
{
    OpenSep();
    TZQStimSEP5 s;
    Settings(s);
    s.Enbl2 = true; // both on: output 1 only
    EXPECT_TRUE(Sep->Program(s, false));
    EXPECT_EQ(Sim.Commands(), QList<uint16_t>({kRSTAT, kPARAM, kSETCU}));
    // Range 2 (2000 uA), output 1, pulse code 2, rising edge, 3 pulses 25 ms apart.
    EXPECT_EQ(Sim.Frames.at(1), ZQTestFrame(kPARAM, HexBytes("0201020103001900"), kAddr5));
    // 1500 is 0x05DC, sent as a 32-bit value with the low byte first: DC 05 00 00.
    EXPECT_EQ(Sim.Frames.at(2), ZQTestFrame(kSETCU, HexBytes("dc050000"), kAddr5));
    EXPECT_EQ(Sep->LastCurrent(), 1500);
    EXPECT_TRUE(LogTexts().join('\n').contains(
        QStringLiteral("Program SEP called. MaxCurr=2000uA, Range=2, Chans=1, Pulse=2")));
}

TEST_F(UsbSepTest, NoOutputClearsAndRunningStimulatorIsStoppedFirst)
{
    OpenSep();
    // The status answer now says "running", so a stop with payload 0 goes out between the status
    // request and the parameters.
    Sim.Running = true;
    TZQStimSEP5 s;
    Settings(s);
    s.Enbl1 = false;
    EXPECT_TRUE(Sep->Program(s, false));
    EXPECT_EQ(Sim.Commands(), QList<uint16_t>({kRSTAT, kSTATE, kPARAM, kSETCU}));
    EXPECT_EQ(Sim.Frames.at(1), ZQTestFrame(kSTATE, HexBytes("0000"), kAddr5));
    // Byte 1 of the payload is the output. With both outputs off the parameters are still sent,
    // with 0 there, so the device does not keep the output of an earlier programming.
    EXPECT_EQ(uint8_t(Sim.LastPayload(kPARAM).at(1)), 0);
    EXPECT_TRUE(LogTexts().join('\n').contains(QStringLiteral("Clear SEP called")));
}

TEST_F(UsbSepTest, CurrentOnlyAndMinimum)
{
    OpenSep();
    TZQStimSEP5 s;
    Settings(s);
    s.Current = 250;
    // With true as second argument only the current is sent; neither the running state nor the
    // parameters are touched.
    EXPECT_TRUE(Sep->Program(s, true));
    EXPECT_EQ(Sim.Commands(), QList<uint16_t>({kSETCU}));
    EXPECT_EQ(Sim.Current, 250u);

    Sim.Frames.clear();
    s.Enbl1 = false;
    s.Enbl2 = true;
    // A full programming with output 2, which ProgramMinimum() takes over below. Its frames are
    // cleared so that they do not mix with those of the minimum.
    ASSERT_TRUE(Sep->Program(s, false));
    Sim.Frames.clear();
    EXPECT_TRUE(Sep->ProgramMinimum());
    // Output 2 kept; range 0, 1 uA, pulse code 0, one pulse.
    EXPECT_EQ(Sim.LastPayload(kPARAM), HexBytes("0002000001000000"));
    EXPECT_EQ(Sim.LastPayload(kSETCU), HexBytes("01000000"));
}

TEST_F(UsbSepTest, FailedParamClearsTheCurrent)
{
    OpenSep();
    TScopedClock clock(SteppingClock);
    // The parameters get no answer. The current is then not sent, and LastCurrent() gives 0
    // instead of the 1500 in the settings.
    Sim.Silent = {kPARAM};
    TZQStimSEP5 s;
    Settings(s);
    EXPECT_FALSE(Sep->Program(s, false));
    EXPECT_EQ(Sep->LastCurrent(), 0);
    EXPECT_EQ(Sim.Count(kSETCU), 0);
}

TEST_F(UsbSepTest, StartStopAndRunning)
{
    OpenSep();
    EXPECT_TRUE(Sep->Start());
    EXPECT_TRUE(Sep->IsRunning());
    EXPECT_TRUE(Sep->Stop());
    EXPECT_FALSE(Sep->IsRunning());
    EXPECT_EQ(Sim.Frames.at(0), ZQTestFrame(kSTATE, HexBytes("0100"), kAddr5));
}

TEST_F(UsbSepTest, CurrentAnswerIsNotPostedButLaterReportIs)
{
    OpenSep();
    TMessageSink sink;
    Sep->SetNotifyWindow(&sink);
    Sim.Current = 1200;
    // Output status 0 makes the call succeed. With 3 it returns false but still delivers the
    // measured 1200, so the result must be checked separately from the value.
    Sim.OutputStatus = 0;
    int current = 0;
    EXPECT_TRUE(Sep->GetCurrentStatus(current));
    EXPECT_EQ(current, 1200);
    Sim.OutputStatus = 3;
    EXPECT_FALSE(Sep->GetCurrentStatus(current));
    EXPECT_EQ(current, 1200);
    sink.Deliver();
    EXPECT_TRUE(sink.Messages.isEmpty());

    // Straight after the answer a report still counts as one; after another command it is posted.
    Sim.SendCurrentReport(700);
    QCoreApplication::processEvents();
    sink.Deliver();
    EXPECT_TRUE(sink.Messages.isEmpty());
    // Start() serves as the other command here: after it the next report no longer counts as an
    // answer.
    ASSERT_TRUE(Sep->Start());
    Sim.SendCurrentReport(800);
    ASSERT_TRUE(WaitUntil([&] {
        sink.Deliver();
        return !sink.Messages.isEmpty();
    }));
    // Exactly one message: the report of 700 was taken as an answer and is not posted later.
    ASSERT_EQ(sink.Messages.size(), 1);
    EXPECT_EQ(sink.Messages.at(0).Msg, WM_SEPCURRENT);
    EXPECT_EQ(sink.Messages.at(0).WParam, 800);
    EXPECT_EQ(sink.Messages.at(0).LParam, 0);
}

TEST_F(UsbSepTest, ReportWithoutWindowIsLoggedAndDestroySwitchesOff)
{
    OpenSep();
    ASSERT_TRUE(Sep->Start());
    // No notify window is set, so the report goes to the log with its value.
    Sim.SendCurrentReport(900);
    ASSERT_TRUE(
        WaitUntil([&] { return LogTexts().join('\n').contains(QStringLiteral("Current info but no handler: 900")); }));
    Sim.Frames.clear();
    // The frames were cleared just before, so the single switch-off command comes from the
    // destructor.
    Sep.reset();
    EXPECT_EQ(Sim.Commands(), QList<uint16_t>({kDVOFF}));
}

TEST_F(UsbSepTest, NoAnswerGivesNoCurrent)
{
    OpenSep();
    TScopedClock clock(SteppingClock);
    Sim.Silent = {kRCUST};
    // Starts at 5 to show that a failed request sets the value to 0 and does not leave the old
    // one.
    int current = 5;
    EXPECT_FALSE(Sep->GetCurrentStatus(current));
    EXPECT_EQ(current, 0);
}

TEST(UsbSepCommands, NamesAndPayloadLengths)
{
    TUSBSep sep;
    // Codes 0 and 23 lie outside the named commands and give a plain "?", while the unnamed code 2
    // between them is shown with its number. None of these three has payload bytes. The object was
    // never opened, so the lookup needs no connection.
    const struct
    {
        uint16_t Code;
        const char *Name;
        int Bytes;
    } cases[] = {{0, "?", 0},      {1, "ACKNL", 4},   {2, "?0x02", 0},  {4, "SSTAT", 4},
                 {7, "SETCU", 4},  {10, "CUSTA", 6},  {13, "PARAM", 8}, {15, "DMODE", 2},
                 {18, "ISTAT", 2}, {21, "DEVID", 42}, {22, "RDVID", 0}, {23, "?", 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(sep.GetCmdName(c.Code), QLatin1String(c.Name)) << c.Code;
        EXPECT_EQ(sep.GetCmdDataLen(c.Code), c.Bytes) << c.Code;
    }
}
