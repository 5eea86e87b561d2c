/*
 * Runs the LX2 logger class against a simulated FTDI driver, with a simulated logger behind it
 * that records commands and plays back replies and sample streams. The fixture builds the driver,
 * then the logger, and Connect adds the device under test. Payloads for information, calibration
 * and modules must be set before Connect, which reads them. The tests then compare the recorded
 * commands with expected bytes, or follow streamed frames until they come out as volts. Errors and
 * log lines show how failures are handled.
 */
#include "common/stimdevs/stim_devs.h"
#include "devices/ftdi/ftdi_dev.h"
#include "devices/testkit/devices_fixture.h"
#include "devices/testkit/sim_usb_lx2.h"
#include "devices/usblx2/usb_lx2.h"
#include "devices/usblx2/vqtr.h"
#include "platform/testkit/wait_until.h"
#include <stdexcept>

#include <chrono>
#include <memory>
#include <thread>

namespace {

QByteArray U32s(std::initializer_list<uint32_t> Values)
{
    return TSimUsbLX2::Words(Values);
}

// The members depend on each other in declaration order: the logger holds on to the driver double,
// and the device talks to both through the driver.
class USBLX2Device : public DevicesFixture
{
protected:
    void SetUp() override
    {
        DevicesFixture::SetUp();
        SetLogMask(0x400);
        GeneralData().BasePath = Dir();
        GeneralData().ChannelCount = 8;
        Sim = std::make_unique<TSimFTDIDevice>(QStringLiteral(FTDI_DRIVER_DOUBLE));
        Logger = std::make_unique<TSimUsbLX2>(*Sim);
    }
    void TearDown() override
    {
        // The device goes first, while the driver and logger it talks to still exist. The sleep
        // function is global, so it is put back here to keep a test's replacement out of the next
        // one.
        Lx2.reset();
        SetFTDISleepFunction(nullptr);
        FreeVQTR();
        Logger.reset();
        Sim.reset();
        DevicesFixture::TearDown();
    }
    // A failed ASSERT leaves only this helper, not the test, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE. The commands of the connect itself are cleared, and tests see just
    // what they cause afterwards.
    void Connect()
    {
        Lx2 = std::make_unique<TUSBLX2>();
        Lx2->SetOnError([this](const QString &Text, int Code) { Errors.append({Text, Code}); });
        Lx2->Connect();
        ASSERT_TRUE(Lx2->IsConnected());
        ASSERT_EQ(Lx2->Info().StateBits, 7);
        Logger->ClearReceived();
    }

    std::unique_ptr<TSimFTDIDevice> Sim;
    std::unique_ptr<TSimUsbLX2> Logger;
    std::unique_ptr<TUSBLX2> Lx2;
    QList<QPair<QString, int>> Errors;
};

// Two AD modules give 8 channels and the mask 255. No current source module is announced, so its
// start-up is skipped with a log line.
TEST_F(USBLX2Device, ConnectReadsCalibrationAndInfoAndOpensTheDataChannel)
{
    Logger->Info = TSimUsbLX2::InfoPayload(2);
    ASSERT_NO_FATAL_FAILURE(Connect());
    EXPECT_EQ(Lx2->Info().Serial, 4711u);
    EXPECT_EQ(Lx2->Info().ChannelCount, 8);
    EXPECT_EQ(Lx2->Info().SupportedMask, 255);
    ASSERT_NE(Lx2->DataDevice(), nullptr);
    EXPECT_TRUE(Lx2->DataDevice()->IsOpen());
    EXPECT_EQ(CountLog(QStringLiteral("skip VQTR init - no devices")), 1);
}

// An exception from the task-done handler must not leave Connect or close the port again; its text
// is kept for the caller.
TEST_F(USBLX2Device, AFailureAfterTheOpenIsKeptAsTheLastError)
{
    Lx2 = std::make_unique<TUSBLX2>();
    Lx2->SetOnTaskDone([] { throw std::runtime_error("task handler failed"); });
    Lx2->Connect();
    EXPECT_TRUE(Lx2->IsConnected());
    EXPECT_EQ(Lx2->LastErrorText(), QStringLiteral("task handler failed"));
}

TEST_F(USBLX2Device, AFailedOpenResetsTheLoggerAndTriesOnce)
{
    // The reset's pauses of 1.5 s are skipped; the reader's short polls stay.
    SetFTDISleepFunction([](int Ms) {
        if (Ms < 100) std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
    });
    Sim->QueueReply(TSimUsbLX2::LocA, {}); // the first command stays unanswered
    Lx2 = std::make_unique<TUSBLX2>();
    // A short timeout lets the unanswered command fail quickly. The first open then fails, the
    // logger is reset, and the single retry finds it answering.
    Lx2->SetReplyTimeout(50);
    Lx2->SetOnError([this](const QString &Text, int Code) { Errors.append({Text, Code}); });
    Lx2->Connect();
    ASSERT_TRUE(Lx2->IsConnected());
    EXPECT_EQ(CountLog(QStringLiteral("open failed, reset LX2 device")), 1);
    EXPECT_EQ(CountLog(QStringLiteral("open failed, retry open")), 1);
    EXPECT_EQ(Lx2->Info().Serial, 4711u);

    // The logger gone for good: the reconnect says so.
    Sim->Fail("FT_OpenEx", 2);
    Lx2->Reconnect();
    EXPECT_FALSE(Lx2->IsConnected());
    ASSERT_FALSE(Errors.isEmpty());
    EXPECT_EQ(Errors.last(), qMakePair(QStringLiteral("LXII closed (unexpected disconnect)"), 1));
}

// The first case splits 1000 samples into 100 before and 900 after the trigger, at 1000 us each,
// so 900 x 1000 = 900000 us remain after it. Periods are limited: 10 us becomes 20, and 2 s
// becomes 1000000 us. A rate of 2 Hz gives an internal period of 500000 us; without an internal
// trigger TRGIN carries 1 and 500.
TEST_F(USBLX2Device, ProgrammingSendsTheConfigurationAsLaidOut)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    struct Case
    {
        int Samples;
        double Period;
        int Pretrigger;
        float Rate;
        TOpMode Mode;
        uint32_t Trigger;
        QByteArray Mconf, Trigg, Trgin;
    };
    const Case cases[] = {
        {1000, 0.001, 100, 2.0f, omAuto, 0x12, U32s({100, 1000, 900, 1000, 900000, 1}), U32s({0x12}),
         U32s({0, 500000})},
        {200, 10e-6, 0, 0.0f, omAuto, 0x12, U32s({0, 20, 200, 20, 4000, 1}), U32s({0x80000012}), U32s({1, 500})},
        {50, 2.0, 10, 1.0f, omExtern, 0x3, U32s({10, 1000000, 40, 1000000, 40000000, 1}), U32s({0x3}), U32s({1, 500})},
    };
    for (const Case &c : cases) {
        Logger->ClearReceived();
        Lx2->SetTriggerWord(c.Trigger);
        // False is the result for accepted parameters here, and the empty error list at the end
        // agrees with it.
        EXPECT_FALSE(Lx2->SetADParameters(15, c.Samples, c.Period, c.Pretrigger, c.Rate, c.Mode, 0));
        const QList<TSimUsbLX2::TCommand> sent = Logger->Received();
        ASSERT_EQ(sent.size(), 3) << c.Samples;
        EXPECT_EQ(sent[0].Code, LX2Cmd::MCONF);
        EXPECT_EQ(sent[0].Payload, c.Mconf) << c.Samples;
        EXPECT_EQ(sent[1].Code, LX2Cmd::TRIGG);
        EXPECT_EQ(sent[1].Payload, c.Trigg) << c.Samples;
        EXPECT_EQ(sent[2].Code, LX2Cmd::TRGIN);
        EXPECT_EQ(sent[2].Payload, c.Trgin) << c.Samples;
    }
    EXPECT_TRUE(Errors.isEmpty());
}

// The program word 0x000C0203 splits into device 0x0C = 12, step 2 and group 3. Step 2 is the one
// named b, the only one with source values. In the XML BurstCnt stands before BurstDly, but the
// command sends them the other way round, so 17 and 27 precede 16 and 26.
TEST_F(USBLX2Device, TheCurrentSourcesGetTheStepOfTheProgramWord)
{
    const char *programs = R"(<ZQ_VQTRDEVS><Devices><Dev><ID>12</ID><CSourcCnt>2</CSourcCnt></Dev></Devices>
<ProgramGrps><ProgramGrp><ID>12</ID><GID>3</GID><Name>P</Name><Programs>
<Step><Name>a</Name></Step>
<Step><Name>b</Name>
<CS1><Fore>11</Fore><Back>12</Back><PWOn>13</PWOn><PWOff>14</PWOff><PulseCnt>15</PulseCnt><BurstCnt>16</BurstCnt><BurstDly>17</BurstDly></CS1>
<CS2><Fore>21</Fore><Back>22</Back><PWOn>23</PWOn><PWOff>24</PWOff><PulseCnt>25</PulseCnt><BurstCnt>26</BurstCnt><BurstDly>27</BurstDly></CS2>
</Step></Programs></ProgramGrp></ProgramGrps></ZQ_VQTRDEVS>)";
    ASSERT_NO_FATAL_FAILURE(WriteBytes(Dir() + QStringLiteral("/vqtrprogs.xml"), programs));
    Logger->Info = TSimUsbLX2::InfoPayload(1, 1);
    // The device in the second slot: its sources start at column 5.
    Logger->VQTRInfo = TSimUsbLX2::VQTRInfoPayload({{QStringLiteral("AdapterFG 1"), 0}, {QStringLiteral("X"), 12}});
    ASSERT_NO_FATAL_FAILURE(Connect());
    // The first device reports type 0 and gets 11 from its name; the second keeps the 12 it
    // reports.
    EXPECT_EQ(Lx2->Info().DeviceTypes[0], 11u);
    EXPECT_EQ(Lx2->Info().DeviceTypes[1], 12u);
    EXPECT_FALSE(Lx2->SetADParameters(15, 100, 0.001, 0, 0.0f, omAuto, 0));
    Logger->ClearReceived();
    Lx2->SetOutputProgram(53, 0x000C0203u); // device 12, step 2, group 3
    // The log names the program by its stimulus type; 53 is none of the known ones.
    EXPECT_EQ(LogTexts().filter(QStringLiteral("Program LX2 Device ST_53: Prog=")).size(), 1);
    const QList<QByteArray> stimd = Logger->Payloads(VQTRAddress, CSMCmd::STIMD);
    ASSERT_EQ(stimd.size(), 1);
    // Arrays Fore, Back, PWOn, PWOff, PulseCnt, BurstDly, BurstCnt; cleared columns 0,0,0,1,1,2,1.
    QByteArray expected;
    // Seven arrays of eight columns make up the payload. The two sources of the second slot land
    // in columns 5 and 6, and the others hold the cleared value of their array.
    expected += U32s({0, 0, 0, 0, 11, 21, 0, 0});
    expected += U32s({0, 0, 0, 0, 12, 22, 0, 0});
    expected += U32s({0, 0, 0, 0, 13, 23, 0, 0});
    expected += U32s({1, 1, 1, 1, 14, 24, 1, 1});
    expected += U32s({1, 1, 1, 1, 15, 25, 1, 1});
    expected += U32s({2, 2, 2, 2, 17, 27, 2, 2});
    expected += U32s({1, 1, 1, 1, 16, 26, 1, 1});
    EXPECT_EQ(stimd[0], expected);
    EXPECT_EQ(Logger->Payloads(VQTRAddress, CSMCmd::BGMOD), QList<QByteArray>{U32s({1})});

    // A step beyond the program sends nothing.
    Logger->ClearReceived();
    Lx2->SetOutputProgram(53, 0x000C0503u);
    EXPECT_TRUE(Logger->Payloads(VQTRAddress, CSMCmd::STIMD).isEmpty());
}

// The simulator ignores the first keep stop requests. Each round sends one stop and one status
// request, so keep = 2 needs three of both, and task-done is still reported once.
TEST_F(USBLX2Device, StopRepeatsUntilTheLoggerStopsSampling)
{
    for (int keep : {0, 2}) {
        ASSERT_NO_FATAL_FAILURE(Connect());
        EXPECT_FALSE(Lx2->SetADParameters(15, 10, 0.001, 0, 0.0f, omAuto, 0));
        ASSERT_TRUE(Lx2->Start());
        EXPECT_TRUE(Logger->Sampling());
        Logger->ClearReceived();
        Logger->KeepSampling = keep;
        int done = 0;
        Lx2->SetOnTaskDone([&] { ++done; });
        EXPECT_TRUE(Lx2->Stop());
        EXPECT_EQ(Lx2->AIMode(), aiStopped);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(Logger->Payloads(LX2Address, LX2Cmd::MSTAT).size(), keep + 1) << keep;
        EXPECT_EQ(Logger->Payloads(LX2Address, LX2Cmd::RSTAT).size(), keep + 1) << keep;
    }
}

// Volts are (zero - raw) x 2000 nV with zero = 32868, so larger raw values are more negative. Raw
// 32870 gives -2 x 2 uV = -4 uV, and raw 0 gives 32868 x 2 uV = 0.065736 V.
TEST_F(USBLX2Device, StreamedFramesArriveAsVolts)
{
    // 2000 nV per digit, zero offset 100 + 32768.
    Logger->Calibration = TSimUsbLX2::CalibrationPayload({2000, 2000, 2000, 2000}, {100, 100, 100, 100});
    ASSERT_NO_FATAL_FAILURE(Connect());
    GeneralData().ChannelCount = 4;
    EXPECT_FALSE(Lx2->SetADParameters(15, 3, 0.001, 0, 0.0f, omAuto, 0));
    int avail = 0;
    Lx2->SetOnDataAvail([&] { ++avail; });
    ASSERT_TRUE(Lx2->Start());
    QByteArray frames;
    for (int s = 0; s < 3; ++s)
        frames += TSimUsbLX2::SampleFrame(1, uint64_t(s), s == 0 ? 0x80 : 0, {uint16_t(32868 + s), 32868, 0, 65535});
    Logger->Stream(frames);
    // Streamed data arrive asynchronously, so the test waits for the notification. Three frames
    // complete one block of three samples and cause one call.
    ASSERT_TRUE(WaitUntil([&] { return avail == 1; }));
    std::vector<float> ch[4];
    float *buffers[8] = {};
    for (int c = 0; c < 4; ++c) {
        // The fill value 99 cannot result from these samples, so a sample left unwritten would
        // show.
        ch[c].assign(3, 99.0f);
        buffers[c] = ch[c].data();
    }
    int no = 0, distance = -1;
    ASSERT_TRUE(Lx2->GetVoltageBlock(buffers, no, distance));
    EXPECT_EQ(distance, 0);
    EXPECT_FLOAT_EQ(ch[0][0], 0.0f);
    EXPECT_FLOAT_EQ(ch[0][2], -4e-6f);
    EXPECT_FLOAT_EQ(ch[2][1], float(2e-6 * 32868));
    EXPECT_FLOAT_EQ(ch[3][1], float(-2e-6 * (65535 - 32868)));
    EXPECT_TRUE(Lx2->Stop());
}

TEST_F(USBLX2Device, TheConfigurationSummaryListsInfoAndDevices)
{
    Logger->Info = TSimUsbLX2::InfoPayload(2, 1);
    Logger->VQTRInfo = TSimUsbLX2::VQTRInfoPayload({{QStringLiteral("Adapter4W"), 0}, {QStringLiteral("Other"), 10}});
    ASSERT_NO_FATAL_FAILURE(Connect());
    // The entry already in the list must survive: ListConfig appends and does not clear.
    QStringList list{QStringLiteral("kept")};
    Lx2->ListConfig(list, true);
    const QStringList expected{
        QStringLiteral("kept"),
        QStringLiteral("LXII returned these config data:"),
        QStringLiteral("Driver version     : 020812"),
        QStringLiteral("DLL                : 1.04.26"),
        QStringLiteral("Serial/HW-/SW-Ver. : 4711/X0.203/2.5"),
        QStringLiteral("Device             : Second First"),
        QStringLiteral("AD/CS modules      : 2/1"),
        QStringLiteral("CS1: 0"),
        QStringLiteral("CS devices         : 2"),
        QStringLiteral("   ID1            : 12: Adapter4W"),
        QStringLiteral("   ID2            : 10: Other"),
    };
    EXPECT_EQ(list, expected);
}

TEST_F(USBLX2Device, LoggerDevicesAreEnabledByTheModulesReport)
{
    // The list has to be registered before Connect, which switches its entries by what the module
    // reports. DevIds 54 and 56 match the reported 11 and 13 and stay enabled, 53 and 55 are
    // switched off, and the acoustic stimulator is left alone.
    TStimDevs devs;
    for (int row = 23; row <= 27; ++row) // the acoustic stimulator, then the four logger devices
        devs.AddDefDev(row, 0, 0xFF, true, 1);
    ASSERT_EQ(devs.Count(), 5);
    GeneralData().StimDevs = &devs;
    Logger->Info = TSimUsbLX2::InfoPayload(1, 1);
    Logger->VQTRInfo = TSimUsbLX2::VQTRInfoPayload({{QStringLiteral("AdapterFG x"), 0}, {QStringLiteral("Y"), 13}});
    ASSERT_NO_FATAL_FAILURE(Connect());
    // DevIds 53..56 stand for module devices 10..13; the module reports 11 and 13.
    const bool expected[5] = {true, false, true, false, true};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(devs.GetDev(i)->Enabled, expected[i]) << i;
    Lx2.reset();
    // Without a logger every device stays offered.
    TUSBLX2 missing;
    // This object was never connected. The update also has to switch the two disabled devices back
    // on, not just leave the list as it was.
    missing.UpdateStimDevs();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(devs.GetDev(i)->Enabled) << i;
    // The list is local to this test, so the global pointer must not outlive it.
    GeneralData().StimDevs = nullptr;
}

} // namespace
