/*
 * Runs the controller with the real driver for A/D kind 3 against a simulated logger behind the
 * FTDI driver double. Commands go from the controller through the driver to the simulator, where
 * the tests read the received payloads; sample frames take the opposite way and come back as
 * volts. Start connects the logger and initialises the controller, so a test that skips it sees
 * missing hardware. Settings reach the controller through the shared configuration, the system ini
 * and the list of stimulation devices.
 */
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/testkit/devices_fixture.h"
#include "devices/testkit/sim_usb_lx2.h"
#include "devices/usblx2/usb_lx2.h"
#include "platform/testkit/wait_until.h"
#include "platform/ui/message_dialogs.h"

#include "common/stimdevs/stim_devs.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

QByteArray U32s(std::initializer_list<uint32_t> Values)
{
    return TSimUsbLX2::Words(Values);
}

// The controller on A/D kind 3 with the real driver over the simulated logger, reached
// through the FTDI binding and the driver's test double.
class DevCtrlLX2 : public DevicesFixture
{
protected:
    void SetUp() override
    {
        DevicesFixture::SetUp();
        SetLogMask(0x400 | 0x1000 | 0x100000);
        GeneralData().AduKind = TAduKind::UsbLoggerII;
        GeneralData().BasePath = Dir();
        GeneralData().ChannelCount = 8;
        GeneralData().StimDevs = &m_stimDevs;
        Sim = std::make_unique<TSimFTDIDevice>(QStringLiteral(FTDI_DRIVER_DOUBLE));
    }
    // Taken down against the order of creation: the controller first, then the logger, which was
    // built over Sim, and the FTDI device last.
    void TearDown() override
    {
        Ctrl.reset();
        Logger.reset();
        Sim.reset();
        DevicesFixture::TearDown();
    }
    // Kept out of SetUp because one test needs the controller without a logger. A failed assertion
    // in here leaves just this helper, so the tests call it inside ASSERT_NO_FATAL_FAILURE.
    void Start(int Modules = 1)
    {
        Logger = std::make_unique<TSimUsbLX2>(*Sim);
        // The info reply must be in place before InitHardware.
        Logger->Info = TSimUsbLX2::InfoPayload(Modules);
        Ctrl = std::make_unique<TDevCtrl>();
        Ctrl->InitHardware();
        ASSERT_FALSE(Ctrl->Simulate());
        ASSERT_NE(GetLX2(), nullptr);
        // Drops what initialising sent, so that the tests count their own commands alone.
        Logger->ClearReceived();
    }
    void EnableAep(bool Enabled)
    {
        // The list is emptied first; otherwise a second call would leave the earlier AEP entry
        // beside the new one.
        m_stimDevs.ClearDevs();
        m_stimDevs.AddDev(0, QStringLiteral("AEP"), 51, 161, 1, 1, Enabled, 0, 0, 1);
    }

    std::unique_ptr<TSimFTDIDevice> Sim;
    std::unique_ptr<TSimUsbLX2> Logger;
    std::unique_ptr<TDevCtrl> Ctrl;

private:
    // The shared configuration points to this list, so it has to outlive the controller, which
    // TearDown releases before members are destroyed.
    TStimDevs m_stimDevs;
};

TEST_F(DevCtrlLX2, AMissingLoggerForcesSimulation)
{
    TRecordingResponder responder;
    TDevCtrl ctrl;
    ctrl.InitHardware();
    EXPECT_TRUE(ctrl.Simulate());
    EXPECT_TRUE(ctrl.HardwareMissing());
    EXPECT_EQ(responder.Texts(), QStringList{QStringLiteral("ADU Hardware Initialisation Error\r\rCheck recording "
                                                            "system!\rH/W simulation mode forced...")});
    // Simulation cannot be switched off while the hardware is missing; the call has no effect.
    ctrl.SetSimulate(false);
    EXPECT_TRUE(ctrl.Simulate());
}

TEST_F(DevCtrlLX2, AConnectedLoggerRecordsAndCanBeSimulated)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_FALSE(Ctrl->HardwareMissing());
    // With a logger present, simulation is a free choice and can be switched both ways.
    Ctrl->SetSimulate(true);
    EXPECT_TRUE(Ctrl->Simulate());
    Ctrl->SetSimulate(false);
    EXPECT_FALSE(Ctrl->Simulate());
}

TEST_F(DevCtrlLX2, TheAmplifierImageGoesOutOnceAfterTheLastAmplifier)
{
    ASSERT_NO_FATAL_FAILURE(Start(2));
    for (int ampl = 1; ampl <= 4; ++ampl) {
        // The values carry their origin: 16 times the amplifier number plus the channel index, so
        // amplifier 3 has 48 to 55.
        uint8_t settings[8];
        for (int i = 0; i < 8; ++i)
            settings[i] = uint8_t(16 * ampl + i);
        Ctrl->WriteAmplifier(settings, ampl, 4);
        // The first three amplifiers are only collected. The fourth, the last of the 4 announced,
        // sends one frame for each of the two modules.
        EXPECT_EQ(Logger->Payloads(LX2Address, LX2Cmd::AMPLD).size(), ampl < 4 ? 0 : 2) << ampl;
    }
    const QList<QByteArray> frames = Logger->Payloads(LX2Address, LX2Cmd::AMPLD);
    ASSERT_EQ(frames.size(), 2);
    for (int m = 0; m < 2; ++m) {
        // A frame starts with four bytes, the module index and three zeros, and then holds two
        // amplifiers of eight bytes. Module 1 thus carries 48 to 55 and 64 to 71, from amplifiers
        // 3 and 4.
        QByteArray expected(4, '\0');
        expected[0] = char(m);
        for (int half = 0; half < 2; ++half)
            for (int i = 0; i < 8; ++i)
                expected += char(16 * (2 * m + half + 1) + i);
        EXPECT_EQ(frames[m], expected) << m;
    }
}

TEST_F(DevCtrlLX2, TriggerWordsComeFromTheLoggersSection)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    SysIni().WriteInteger(QStringLiteral("USBLXII"), QStringLiteral("GFTrigger"), 9);
    struct Case
    {
        uint8_t In, Out;
        bool Bio;
        uint32_t Word;
    };
    // The input gives 3 for SBC, the stored 9 for external 1 and 0 for the timer. An active output
    // adds 256, so SBC with AEP makes 259. In bio mode the output adds nothing, and the word stays
    // 3.
    for (const Case c :
         {Case{TDevCtrl::tiSBC, TDevCtrl::toOff, false, 3}, Case{TDevCtrl::tiExt1, TDevCtrl::toOff, false, 9},
          Case{TDevCtrl::tiTimer, TDevCtrl::toOff, false, 0}, Case{TDevCtrl::tiSBC, TDevCtrl::toAEP, false, 3 | 256},
          Case{TDevCtrl::tiExt1, TDevCtrl::toGF, false, 9 | 256},
          Case{TDevCtrl::tiTimer, TDevCtrl::toExtOut, false, 256}, Case{TDevCtrl::tiSBC, TDevCtrl::toGF, true, 3}}) {
        Ctrl->TrigIn = c.In;
        Ctrl->TrigOut = c.Out;
        Ctrl->BioMode = c.Bio;
        Ctrl->ProgramTrigger();
        EXPECT_EQ(GetLX2()->TriggerWord(), c.Word) << int(c.In) << " " << int(c.Out);
    }
    // The test itself wrote just GFTrigger. Reading 3 and 256 instead of the fallback -1 shows
    // that programming the trigger stored its defaults in the ini.
    EXPECT_EQ(SysIni().ReadInteger(QStringLiteral("USBLXII"), QStringLiteral("SBCTrigger"), -1), 3);
    EXPECT_EQ(SysIni().ReadInteger(QStringLiteral("USBLXII"), QStringLiteral("GFTrigOut"), -1), 256);
}

TEST_F(DevCtrlLX2, TheAcousticStimulatorNeedsItsDevice)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const uint32_t words[3] = {0x01234567, 0, 0};
    for (bool enabled : {true, false}) {
        EnableAep(enabled);
        // Cleared in each pass, so that the counts below belong to one call.
        Logger->ClearReceived();
        Ctrl->ProgramAEPA(words);
        // The trigger route is switched even if the device is disabled and its word is skipped.
        EXPECT_EQ(Ctrl->TrigIn, TDevCtrl::tiTimer);
        EXPECT_EQ(Ctrl->TrigOut, TDevCtrl::toAEP);
        const QList<QByteArray> sent = Logger->Payloads(LX2Address, LX2Cmd::AEPDT);
        if (enabled) {
            // Of the three words passed in, just the first goes to this logger.
            EXPECT_EQ(sent, QList<QByteArray>{U32s({0x01234567})});
        } else {
            EXPECT_TRUE(sent.isEmpty());
            EXPECT_GE(CountLog(QStringLiteral("LX2 aep not avail., skipped")), 1);
        }
        // The device is programmed after the word.
        EXPECT_EQ(Logger->Payloads(LX2Address, LX2Cmd::TRIGG).size(), 1);
    }
    // The loop ended with the device disabled, so it is enabled again before clearing, which sends
    // a word of its own.
    EnableAep(true);
    Logger->ClearReceived();
    Ctrl->ClearOutputProgram();
    EXPECT_EQ(Logger->Payloads(LX2Address, LX2Cmd::AEPDT), QList<QByteArray>{U32s({0x2000000})});
}

TEST_F(DevCtrlLX2, ExternalOutputProgramsTheLogger)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Ctrl->ProgramExternalOutput(53, 7, 0);
    EXPECT_EQ(Ctrl->TrigIn, TDevCtrl::tiTimer);
    EXPECT_EQ(Ctrl->TrigOut, TDevCtrl::toExtOut);
    EXPECT_EQ(GetLX2()->TriggerWord(), 256u);
    const QList<QByteArray> trigg = Logger->Payloads(LX2Address, LX2Cmd::TRIGG);
    ASSERT_EQ(trigg.size(), 1);
    // The frame holds the trigger word 256, or 0x100, with the top bit set as well; TriggerWord()
    // reports it without that bit.
    EXPECT_EQ(trigg[0], U32s({0x80000100u}));
}

TEST_F(DevCtrlLX2, BlocksArriveInVoltsThroughTheController)
{
    ASSERT_NO_FATAL_FAILURE(Start()); // 1000 nV per digit, offsets 0
    int avail = 0;
    Ctrl->SetOnDataAvail([&](QObject *) { ++avail; });
    // The mask is limited to the logger's four channels.
    EXPECT_FALSE(Ctrl->SetADParameters(0xFF, 2, 0.001, 0, 0.0f, omAuto, 1, 1, 0));
    EXPECT_EQ(GetLX2()->ChannelMask(), 15);
    ASSERT_TRUE(Ctrl->StartADU());
    // Two frames of one sample each fill the block of 2 samples set above, so exactly one
    // notification is due.
    Logger->Stream(TSimUsbLX2::SampleFrame(1, 100, 0x80, {32768, 33768, 31768, 32768}) +
                   TSimUsbLX2::SampleFrame(1, 101, 0, {32769, 32768, 32768, 32768}));
    ASSERT_TRUE(WaitUntil([&] { return avail == 1; }));
    std::vector<float> ch[8];
    float *buffers[8];
    for (int c = 0; c < 8; ++c) {
        // Filled with 99 to show which buffers are written. The pointer is taken after assign,
        // since assign may move the data.
        ch[c].assign(2, 99.0f);
        buffers[c] = ch[c].data();
    }
    int no = 0, distance = -1;
    ASSERT_TRUE(Ctrl->GetVoltageBlock(buffers, no, distance));
    EXPECT_EQ(distance, 0);
    // Offset 0 is below 16384: zero lies at 32768; 1000 nV per digit.
    EXPECT_FLOAT_EQ(ch[0][0], 0.0f);
    // The sign is reversed: 32769 is one digit above zero and reads as -1 microvolt. Likewise
    // 33768 is 1000 digits above and gives -1 millivolt, and 31768 gives +1 millivolt.
    EXPECT_FLOAT_EQ(ch[0][1], -1e-6f);
    EXPECT_FLOAT_EQ(ch[1][0], -1e-3f);
    EXPECT_FLOAT_EQ(ch[2][0], 1e-3f);
    // The fifth channel is not among the logger's four, so its buffer keeps the 99.
    EXPECT_EQ(ch[4][0], 99.0f);
    Ctrl->StopADU();
}

TEST_F(DevCtrlLX2, ASetUpWhileTheLoggerRecordsIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_FALSE(Ctrl->SetADParameters(0xFF, 2, 0.001, 0, 0.0f, omAuto, 1, 1, 0));
    ASSERT_TRUE(Ctrl->StartADU());
    // Cleared after the start, so that the check below sees traffic from the refused set-up alone.
    Logger->ClearReceived();
    Ctrl->SetADParameters(0x1, 1000, 0.001, 0, 0.0f, omAuto, 1, 1, 0);
    EXPECT_EQ(GetLX2()->ChannelMask(), 15);
    EXPECT_TRUE(Logger->Received().isEmpty());
    Ctrl->StopADU();
    // The same call as before takes effect once recording has stopped, so it was the running state
    // that blocked it and not its values.
    Ctrl->SetADParameters(0x1, 1000, 0.001, 0, 0.0f, omAuto, 1, 1, 0);
    EXPECT_EQ(GetLX2()->ChannelMask(), 1);
}

} // namespace
