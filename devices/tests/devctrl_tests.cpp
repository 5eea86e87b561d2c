/*
 * Tests the device controller TDevCtrl from start-up to shutdown by looking at what it leaves
 * behind: bus writes on a fake PCI board, lines in the debug log, recorded message boxes and
 * played audio. Configuration lives in program-wide data (GeneralData and SysIni), so a test sets
 * it before the controller call that reads it. A measurement runs through SetADParameters,
 * StartADU, a data event, GetVoltageBlock and StopADU, with blocks coming either from the fake
 * board or from the simulation timer. Write lists and log counts are compared exactly, so traffic
 * from an earlier step has to be cleared or counted in.
 */
#include "devices/tests/connector_board_tables.h"
#include "devices/tests/devctrl_fixture.h"
#include "platform/testkit/wait_until.h"

#include "common/config/general_data.h"
#include "common/config/hardware_config.h"
#include "common/sound/audio.h"
#include "platform/clock/clock.h"
#include "platform/sound/recording_pcm_backend.h"
#include "platform/ui/message_dialogs.h"

#include <QList>
#include <QPair>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Runs InitHardware once for kinds 0 to 4 and checks whether simulation is chosen, which message
// boxes appear and what is logged. Kind 2 alone starts outside simulation, with a reconnect
// message in place of the forced-simulation one.
TEST_F(DevCtrlTest, HardwareChoiceByKindWithItsMessages)
{
    const QString forced = QStringLiteral("ADU Hardware Initialisation Error\r\rCheck recording system!\r"
                                          "H/W simulation mode forced...");
    const QString reconnect =
        QStringLiteral("ADU Hardware Initialisation Error - check system\r\r(trying to reconnect...)");
    struct TCase
    {
        uint8_t Kind;
        bool Simulate;
        QStringList Messages;
        // Empty means that no specific line is checked for this kind, not that the log must be
        // empty.
        QString LogLine;
    };
    const TCase cases[] = {{0, true, {}, QStringLiteral("hw simulation mode due to demo")},
                           {1, true, {forced}, QStringLiteral("hw simulation mode kpci")},
                           {2, false, {reconnect}, QString()},
                           {3, true, {forced}, QString()},
                           {4, true, {}, QStringLiteral("hw simulation mode due to demo")}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(int(c.Kind));
        // The counts below are exact, so lines from the previous kind must be gone first.
        ResetDebugLog();
        GeneralData().AduKind = TAduKind(c.Kind);
        GeneralData().ConnectorBoard = TConnectorBoard::KB40D;
        // Has to exist before InitHardware, which is the call that raises the messages.
        TRecordingResponder responder;
        TDevCtrl ctrl;
        ctrl.InitHardware();
        EXPECT_EQ(ctrl.Simulate(), c.Simulate);
        EXPECT_EQ(responder.Texts(), c.Messages);
        if (!c.LogLine.isEmpty()) {
            EXPECT_EQ(CountLog(c.LogLine), 1);
        }
        EXPECT_EQ(CountLog(QStringLiteral("hw simulation mode detected")), c.Simulate ? 1 : 0);
        // The USB loggers have no connector board.
        EXPECT_EQ(int(GeneralData().ConnectorBoard), c.Kind == 2 || c.Kind == 3 ? 0 : 2);
        // Simulation cannot be left without hardware.
        ctrl.SetSimulate(false);
        // Kind 4 is the one that really leaves simulation. Kind 2 came out of InitHardware with
        // Simulate() false, yet this request to switch simulation off is expected to leave it on.
        EXPECT_EQ(ctrl.Simulate(), c.Kind != 4);
    }
}

TEST_F(DevCtrlTest, InitWithoutConfigurationSaysSoAndTerminates)
{
    // Without a configuration InitHardware must report exactly one message and still return to its
    // caller.
    GeneralData().SysIni = nullptr;
    TRecordingResponder responder;
    TDevCtrl ctrl;
    ctrl.InitHardware();
    EXPECT_EQ(responder.Texts(), QStringList{QStringLiteral("DEVCTRL: init not run, internal error")});
}

TEST_F(DevCtrlTest, InitReadsHwInitAndBasics)
{
    GeneralData().AduKind = TAduKind::Simulation;
    TDevCtrl ctrl;
    ctrl.InitHardware();
    EXPECT_EQ(ctrl.MGFInit(), 15);
    EXPECT_EQ(ctrl.GanzfeldInit(), 0u);
    EXPECT_TRUE(ctrl.StimulatorPC());
    EXPECT_TRUE(ctrl.SBCTrigger());
    // The default of -1 separates a missing key from a stored 0, so both keys must really be
    // present after init.
    EXPECT_EQ(SysIni().ReadInteger(QStringLiteral("HWInit"), QStringLiteral("AEP"), -1), 7);
    EXPECT_EQ(SysIni().ReadInteger(QStringLiteral("HWInit"), QStringLiteral("FG"), -1), 0);
}

// Bit 7 is the trigger channel on kind 1 and stays in the mask only with a non-zero trigger
// distance. TrigChannelFirst holds when the other channels leave no gap.
TEST_F(DevCtrlTest, ChannelMaskRules)
{
    struct TCase
    {
        uint8_t Kind;
        int Mask;
        int TrigDist;
        uint32_t ChannelMask;
        uint32_t Count;
        int Span;
        bool First;
    };
    // Traced by row: 0x83 has channels 0 and 1 plus the trigger in front, so count and span are
    // both 3. 0xC1 has a gap between bits 0 and 6, so the trigger is not first and is left out of
    // the count: 2 channels, span 7. On kind 0 bit 7 is an ordinary channel, and 0x14 (bits 2 and
    // 4) spans 5 because the span runs from channel 0 to the highest one.
    const TCase cases[] = {
        {1, 0x80, 0, 0x00, 0, 0, false}, {1, 0x80, 5, 0x80, 1, 1, true}, {1, 0x83, 5, 0x83, 3, 3, true},
        {1, 0xC1, 5, 0xC1, 2, 7, false}, {0, 255, 0, 0xFF, 8, 8, false}, {0, 0x14, 0, 0x14, 2, 5, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Mask);
        auto ctrl = c.Kind == 1 ? WithBoard(TConnectorBoard::KB40D) : std::make_unique<TDevCtrl>();
        // Set after the controller is built, so that this is the kind SetADParameters sees.
        GeneralData().AduKind = TAduKind(c.Kind);
        ctrl->SetADParameters(c.Mask, 100, 0.001, 0, 1, omContExtern, 1, 1, c.TrigDist);
        EXPECT_EQ(ctrl->ChannelMask(), c.ChannelMask);
        EXPECT_EQ(ctrl->ChannelCount(), c.Count);
        EXPECT_EQ(ctrl->ChannelSpan(), c.Span);
        EXPECT_EQ(ctrl->TrigChannelFirst(), c.First);
    }
}

TEST_F(DevCtrlTest, ParameterRefusalsAndPretrigger)
{
    GeneralData().AduKind = TAduKind::Simulation;
    TDevCtrl ctrl;
    QStringList errors;
    ctrl.SetOnError([&](const QString &Msg, int Val) { errors << Msg + QStringLiteral("/") + QString::number(Val); });
    EXPECT_FALSE(ctrl.SetADParameters(0, 100, 0.001, 0, 1, omFree, 1, 1, 0));
    // Data mode 1 is voltage, as the log line below shows; 2 is refused.
    EXPECT_FALSE(ctrl.SetADParameters(1, 100, 0.001, 0, 1, omFree, 2, 1, 0));
    EXPECT_EQ(errors,
              (QStringList{QStringLiteral("no channel activated/0"), QStringLiteral("illegal read data mode/0")}));
    // A pretrigger beyond the block is cut to the sample count less one: 500 becomes 99 for 100
    // samples, while 20 passes unchanged.
    ctrl.SetADParameters(1, 100, 0.001, 500, 1, omFree, 1, 1, 0);
    EXPECT_EQ(ctrl.PretriggerCnt(), 99u);
    ctrl.SetADParameters(1, 100, 0.001, 20, 1, omFree, 1, 1, 0);
    EXPECT_EQ(ctrl.PretriggerCnt(), 20u);
    // The line does not show the pretrigger, so both accepted calls log the same text and count as
    // 2. An interval of 0.001 s appears as a rate of 1000.00.
    EXPECT_EQ(CountLog(QStringLiteral("Set AD Parameters CMask=1, SC=100, SR=1000.00, OpMode=Free, DataMd=Voltage, "
                                      "Bufs=1, TDist=0")),
              2);
}

TEST_F(DevCtrlTest, BlockBeforeParametersFails)
{
    GeneralData().AduKind = TAduKind::Simulation;
    TDevCtrl ctrl;
    float *buffers[8] = {};
    int no = 0, dist = 0;
    // The data mode is still unset, so the fetch fails on that check and leaves its reason in
    // LastError.
    EXPECT_FALSE(ctrl.GetVoltageBlock(buffers, no, dist));
    EXPECT_EQ(ctrl.LastError(), QStringLiteral("Data mode must be \"voltage\""));
}

// Drives the simulation timer by hand in free mode. The first block is due 100 ms after the start
// whatever the rate, and later ones follow at the rate's interval.
TEST_F(DevCtrlTest, SimulatedBlocksFollowTheClock)
{
    struct TCase
    {
        float Rate;
        int Interval;
    };
    // The intervals fit 1100 divided by the rate in whole milliseconds: 1100 / 2 = 550 and 1100 /
    // 7 = 157. Rate 0 cannot be divided by and gives 1200.
    for (const TCase &c : {TCase{0, 1200}, TCase{2, 550}, TCase{7, 157}}) {
        SCOPED_TRACE(c.Rate);
        TTestClock clock;
        // Declared before the controller, so the controller is destroyed while the test clock is
        // still installed.
        TScopedClock scoped(clock);
        GeneralData().AduKind = TAduKind::Simulation;
        TDevCtrl ctrl;
        ctrl.SetADParameters(1, 10, 0.001, 0, c.Rate, omFree, 1, 1, 0);
        int avail = 0, done = 0;
        ctrl.SetOnDataAvail([&](QObject *) { ++avail; });
        ctrl.SetOnTaskDone([&](QObject *) { ++done; });
        ASSERT_TRUE(ctrl.StartADU());
        // One millisecond short of the first block, so this poll must raise nothing; the same pair
        // of checks is made around the second block.
        clock.Advance(99);
        ctrl.Simulation().PollTimer();
        EXPECT_EQ(avail, 0);
        clock.Advance(1);
        ctrl.Simulation().PollTimer();
        EXPECT_EQ(avail, 1);
        EXPECT_EQ(ctrl.Simulation().TimerInterval(), c.Interval);
        clock.Advance(c.Interval - 1);
        ctrl.Simulation().PollTimer();
        EXPECT_EQ(avail, 1);
        clock.Advance(1);
        ctrl.Simulation().PollTimer();
        EXPECT_EQ(avail, 2);
        std::vector<float> data(10, 7.0f);
        float *buffers[8] = {data.data()};
        int no = 0, dist = -1;
        // Both blocks were left waiting, so two fetches succeed with numbers 1 and 2 and the third
        // finds nothing. The distance starts at -1 to prove that the call writes it.
        EXPECT_TRUE(ctrl.GetVoltageBlock(buffers, no, dist));
        EXPECT_EQ(no, 1);
        EXPECT_EQ(dist, 0);
        EXPECT_TRUE(ctrl.GetVoltageBlock(buffers, no, dist));
        EXPECT_EQ(no, 2);
        EXPECT_FALSE(ctrl.GetVoltageBlock(buffers, no, dist));
        EXPECT_EQ(done, 0);
        // Free mode runs until it is stopped, so task done comes from StopADU and not from a
        // delivered block.
        ctrl.StopADU();
        EXPECT_EQ(done, 1);
        EXPECT_FALSE(ctrl.Simulation().TimerEnabled());
    }
}

TEST_F(DevCtrlTest, SoftModeGivesOneBlockThenTaskDone)
{
    TTestClock clock;
    TScopedClock scoped(clock);
    GeneralData().AduKind = TAduKind::Simulation;
    TDevCtrl ctrl;
    ctrl.SetADParameters(1, 10, 0.001, 0, 5, omSoft, 1, 1, 0);
    QStringList events;
    ctrl.SetOnDataAvail([&](QObject *) { events << QStringLiteral("data"); });
    ctrl.SetOnTaskDone([&](QObject *) { events << QStringLiteral("done"); });
    // The second start needs neither a stop nor a fetch of the first block; only a new set-up is
    // refused in that state, as the next test shows.
    for (int start = 0; start < 2; ++start) {
        ASSERT_TRUE(ctrl.StartADU());
        // Polls through 1000 ms, well past the first block at 100 ms, so a second block in the
        // same run would show up in the events.
        for (int i = 0; i < 10; ++i) {
            clock.Advance(100);
            ctrl.Simulation().PollTimer();
        }
    }
    EXPECT_EQ(events, (QStringList{QStringLiteral("data"), QStringLiteral("done"), QStringLiteral("data"),
                                   QStringLiteral("done")}));
}

// The one block of soft mode keeps its set-up until it is fetched; then the next measurement
// may take another channel without a stop.
TEST_F(DevCtrlTest, SoftModeSetUpIsFreeOnceItsBlockIsFetched)
{
    TTestClock clock;
    TScopedClock scoped(clock);
    GeneralData().AduKind = TAduKind::Simulation;
    TDevCtrl ctrl;
    QStringList errors;
    ctrl.SetOnError([&](const QString &Msg, int) { errors << Msg; });
    // The result is dropped on purpose: acceptance is judged by ChannelMask and by the collected
    // errors.
    const auto setChannel2 = [&] { (void)ctrl.SetADParameters(2, 10, 0.001, 0, 5, omSoft, 1, 1, 0); };
    (void)ctrl.SetADParameters(1, 10, 0.001, 0, 5, omSoft, 1, 1, 0);
    ASSERT_TRUE(ctrl.StartADU());
    setChannel2(); // its block is to come
    EXPECT_EQ(ctrl.ChannelMask(), 1u);
    clock.Advance(TClockedAdcDriver::kFirstBlockMs);
    ctrl.Simulation().PollTimer();
    setChannel2(); // ready, not fetched
    EXPECT_EQ(ctrl.ChannelMask(), 1u);
    const QString refused = QStringLiteral("task is running, cannot setup");
    EXPECT_EQ(errors, (QStringList{refused, refused}));
    std::vector<float> data(10);
    float *buffers[8] = {data.data()};
    int no = 0, dist = 0;
    ASSERT_TRUE(ctrl.GetVoltageBlock(buffers, no, dist));
    setChannel2();
    EXPECT_EQ(ctrl.ChannelMask(), 2u);
    // Still the two earlier refusals, so the third set-up raised no error.
    EXPECT_EQ(errors.size(), 2);
}

// Uses no test clock and no PollTimer call, so the blocks must arrive through the running event
// loop.
TEST_F(DevCtrlTest, DemoKindRecordsOnTheEventLoop)
{
    GeneralData().AduKind = TAduKind::Simulation;
    TDevCtrl ctrl;
    ctrl.InitHardware();
    ctrl.SetSimulate(true);
    ctrl.SetADParameters(0x3F, 100, 0.001, 0, 50, omFree, 1, 1, 0);
    std::vector<std::vector<float>> data(6, std::vector<float>(100, 9.0f));
    // Mask 0x3F selects six channels; the last two pointers stay null because those channels are
    // not recorded.
    float *buffers[8] = {};
    for (int c = 0; c < 6; ++c)
        buffers[c] = data[size_t(c)].data();
    int blocks = 0;
    ctrl.SetOnDataAvail([&](QObject *Sender) {
        EXPECT_EQ(Sender, &ctrl);
        int no = 0, dist = 0;
        // Fetches until nothing is left, since more than one block may be waiting. The number of
        // the last block serves as the progress count.
        while (ctrl.GetVoltageBlock(buffers, no, dist))
            blocks = no;
    });
    ASSERT_TRUE(ctrl.StartADU());
    EXPECT_TRUE(WaitUntil([&] { return blocks >= 3; }));
    ctrl.StopADU();
    EXPECT_NE(data[5][0], 9.0f); // simulated samples replaced the fill value
}

// Gains are indexed by channel, and must reach the right buffer even when the trigger channel
// comes first in the device's order.
TEST_F(DevCtrlTest, GainsScaleInTriggerFirstOrder)
{
    auto ctrl = WithBoard(TConnectorBoard::KB40D);
    ASSERT_FALSE(ctrl->Simulate());
    ctrl->SetADParameters(0x83, 4, 0.001, 0, 1, omContExtern, 1, 1, 5);
    EXPECT_EQ(m_board->LastMask, 0x83);
    ctrl->ChannelGain[0] = 0.5f;
    ctrl->ChannelGain[7] = 2.0f;
    ctrl->ChannelGain[2] = 3.0f; // channel 3 is not in the mask
    std::vector<std::vector<float>> data(8, std::vector<float>(4, 0.0f));
    float *buffers[8] = {};
    for (int c = 0; c < 8; ++c)
        buffers[c] = data[size_t(c)].data();
    m_board->BlocksReady = 1;
    int no = 0, dist = -1;
    ASSERT_TRUE(ctrl->GetVoltageBlock(buffers, no, dist));
    EXPECT_EQ(dist, 0);
    // The values fit a fake block holding channel index plus one: 1 x 0.5 = 0.5 and 2 x 1 = 2.
    // Channel 3 keeps its 3, where its gain would have made 9, and the trigger channel gives 8 x 2
    // = 16 in buffer 7.
    EXPECT_EQ(data[0][3], 0.5f);
    EXPECT_EQ(data[1][3], 2.0f);
    EXPECT_EQ(data[2][3], 3.0f);
    EXPECT_EQ(data[7][3], 16.0f);
}

TEST_F(DevCtrlTest, KB40DTriggerRouting)
{
    auto ctrl = WithBoard(TConnectorBoard::KB40D);
    ctrl->SetADParameters(1, 100, 0.001, 0, 1, omContExtern, 1, 1, 10);
    ctrl->TrigIn = TDevCtrl::tiExt1;
    ctrl->TrigOut = TDevCtrl::toOff;
    // Drops the writes made so far, so that the comparison covers ProgramTrigger alone.
    m_board->Writes.clear();
    ctrl->ProgramTrigger();
    EXPECT_EQ(m_board->Writes, BusD(1, 0x33) + BusD(3, 0x03) + BusD(2, 0x03));
    EXPECT_EQ(CountLog(QStringLiteral("  Write DATA: 33H (=51) ok.")), 1);
    // Widths pad with blanks, as the format routines always do.
    EXPECT_EQ(CountLog(QStringLiteral("Gate TRG : 33H (= 51)")), 1);
    EXPECT_EQ(CountLog(QStringLiteral("Gate C8In:  3H (=  3)")), 1);
    // Bio mode takes effect at once. One register takes four writes, so the three above fill
    // positions 0 to 11 and this one starts at 12: register 1 again, now 0x03 instead of 0x33.
    ctrl->SetBioMode(true);
    EXPECT_EQ(m_board->Writes.mid(12, 4), BusD(1, 0x03));
}

// The writes of one port, all with or all without settling time.
QList<TFakePciBoard::TWrite> OnPort(int Port, bool Settle, const std::vector<int> &Values)
{
    QList<TFakePciBoard::TWrite> writes;
    for (int v : Values)
        writes << TFakePciBoard::TWrite{Port, v, Settle};
    return writes;
}

TEST_F(DevCtrlTest, KB40C2TriggerValues)
{
    struct TCase
    {
        uint8_t In, Out;
        int Trg;
        // Held by reference, so the table it is bound to must outlive the cases.
        const std::vector<int> &Writes;
    };
    // The timer input gives the low digit 9, and the output picks the high digit: 4 for toGF, 3
    // for off. With the input off, toGF also gets the 3, hence 0x3F.
    const TCase cases[] = {{TDevCtrl::tiTimer, TDevCtrl::toGF, 0x49, golden::kC2Trg49},
                           {TDevCtrl::tiTimer, TDevCtrl::toOff, 0x39, golden::kC2Trg39},
                           {TDevCtrl::tiOff, TDevCtrl::toGF, 0x3F, golden::kC2Trg3F},
                           {TDevCtrl::tiExt2, TDevCtrl::toSEP, 0x9B, golden::kC2Trg9B}};
    auto ctrl = WithBoard(TConnectorBoard::KB40C2);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Trg);
        ctrl->TrigIn = c.In;
        ctrl->TrigOut = c.Out;
        m_board->Writes.clear();
        ctrl->ProgramTrigger();
        EXPECT_EQ(m_board->Writes, OnPort(0, true, c.Writes));
    }
}

TEST_F(DevCtrlTest, BusSequenceStopsAtFirstFailedWrite)
{
    auto ctrl = WithBoard(TConnectorBoard::KB40D);
    // Counted from 0, so the address write succeeds and the data write fails. The failed write is
    // listed too, which makes two, and the rest of the sequence is not sent.
    m_board->FailAtWrite = 1;
    EXPECT_FALSE(ctrl->WriteBusRegister(4, 0xAB));
    EXPECT_EQ(m_board->Writes.size(), 2);
    EXPECT_EQ(CountLog(QStringLiteral("  Write DATA: ABH (=171) Error")), 1);
}

TEST_F(DevCtrlTest, GanzfeldResetComposesBothRegisters)
{
    // Must be stored before the controller starts, because the reset during init already uses it.
    // The one value feeds two registers, 4 and then 5.
    SysIni().WriteInteger(QStringLiteral("HWInit"), QStringLiteral("Ganzfeld"), 0x000300FF);
    auto ctrl = WithBoard(TConnectorBoard::KB40D);
    m_board->Writes.clear();
    ctrl->ResetModule(1);
    EXPECT_EQ(m_board->Writes, BusD(4, 0xFB) + BusD(5, 0x60));
    EXPECT_EQ(CountLog(QStringLiteral("Devc: reset device 1")), 2); // at init and here
}

TEST_F(DevCtrlTest, MiniGanzfeldCombinesGogglesUnlessFlashG2)
{
    auto ctrl = WithBoard(TConnectorBoard::KB40D);
    // Goggles and MGF share register 6, so programming one must carry the bits of the other.
    ctrl->ProgramFlashGoggles(0x30);
    m_board->Writes.clear();
    // Only the low digit of 0x15 is kept, giving 0x05. It is already in force when the goggles are
    // reset, or the first write would not show 5.
    ctrl->ProgramMGF(0x15);
    EXPECT_EQ(ctrl->MGFProg(), 0x05);
    // The goggles' reset to their init value 0 and then the MGF itself: both write 5.
    EXPECT_EQ(m_board->Writes.mid(0, 4), BusD(6, 0x05));
    EXPECT_EQ(m_board->Writes.mid(4, 4), BusD(6, 0x05));
    EXPECT_EQ(ctrl->TrigOut, TDevCtrl::toMGF);
    EXPECT_EQ(ctrl->TrigIn, TDevCtrl::tiSBC);
}

TEST_F(DevCtrlTest, StopInternalTriggerGivesUpAfterItsTimeOut)
{
    TTestClock clock;
    TScopedClock scoped(clock);
    auto ctrl = WithBoard(TConnectorBoard::KB40D);
    m_board->TriggerStops = false;
    // The test cannot advance the clock while StopInternalTrigger is waiting, so the board is
    // given access to it.
    m_board->Clock = &clock;
    ASSERT_TRUE(ctrl->StartInternalTrigger(10));
    EXPECT_FALSE(ctrl->StopInternalTrigger());
    EXPECT_TRUE(ctrl->ErrorPending());
    // A failed stop must not block a later one: once the board obeys, the same call succeeds
    // although an error was pending.
    m_board->TriggerStops = true;
    EXPECT_TRUE(ctrl->StopInternalTrigger());
}

TEST_F(DevCtrlTest, AudioMonitorChannelOutsideRangeSwitchesOff)
{
    TDevCtrl ctrl;
    ctrl.SetAudioMonitor(false, 3, 4);
    // Channel 9 switches the monitor off and falls back to channel 1, not to the earlier 3. A
    // negative skip means keep the old value, so 4 remains.
    ctrl.SetAudioMonitor(true, 9, -1);
    EXPECT_FALSE(ctrl.AudioMonitorOn());
    EXPECT_EQ(ctrl.AudioChannel(), 1);
    EXPECT_EQ(ctrl.AudioSkip(), 4);
}

TEST_F(DevCtrlTest, AmplifierWriteLogsAndSkipsSimulation)
{
    const uint8_t settings[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    auto ctrl = WithBoard(TConnectorBoard::KB40D);
    ctrl->WriteAmplifier(settings, 2, 4);
    EXPECT_EQ(CountLog(QStringLiteral("Devctrl: Prog Ampl #2/4, Vals: 0123456789ABCDEF")), 1);
    EXPECT_EQ(m_board->Amplifiers, QList<int>{2});
    ctrl->SetSimulate(true);
    ctrl->WriteAmplifier(settings, 3, 4);
    EXPECT_EQ(m_board->Amplifiers, QList<int>{2});
    // In simulation the call is still logged; only the transfer to the board is left out.
    EXPECT_EQ(CountLog(QStringLiteral("Devctrl: Prog Ampl #3/4, Vals: 0123456789ABCDEF")), 1);
}

TEST_F(DevCtrlTest, AcousticStimulatorOnTheConnectorBoards)
{
    // Only the first word shows up in the log lines checked below.
    const uint32_t words[3] = {0x80000005, 0, 0};
    {
        // The braces end one controller before the next board is set up. Writes is compared from
        // its first entry, so WithBoard has to hand over a board with an empty list.
        SCOPED_TRACE("KB40-C3");
        auto ctrl = WithBoard(TConnectorBoard::KB40C3);
        ctrl->ProgramAEPA(words);
        EXPECT_EQ(m_board->Writes, OnPort(0, true, golden::kAepC3Word80000005)); // no trigger gates on this board
        EXPECT_EQ(ctrl->TrigIn, TDevCtrl::tiOff);
        EXPECT_EQ(ctrl->TrigOut, TDevCtrl::toOff);
        EXPECT_EQ(CountLog(QStringLiteral("Prog AEP via KPCI/C3 addr. port: trg off/off, data=0x80000005")), 1);
        // A reset sends the idle word the same way.
        m_board->Writes.clear();
        ctrl->ResetModule(5);
        EXPECT_EQ(m_board->Writes, OnPort(0, true, golden::kAepC3Word02000000));
    }
    {
        SCOPED_TRACE("KB40-C2");
        auto ctrl = WithBoard(TConnectorBoard::KB40C2);
        ResetDebugLog(); // the reset at start wrote the same gate
        ctrl->ProgramAEPA(words);
        ASSERT_GE(m_board->Writes.size(), 99);
        EXPECT_EQ(m_board->Writes.mid(0, 99), OnPort(1, true, golden::kAepC2Word80000005));
        EXPECT_EQ(ctrl->TrigIn, TDevCtrl::tiTimer);
        EXPECT_EQ(ctrl->TrigOut, TDevCtrl::toAEP);
        EXPECT_EQ(CountLog(QStringLiteral("Prog AEP via KPCI/C2 data port: trg in=CTC/out=Aep, data=0x80000005")), 1);
        // Then the trigger gate: output AEP 0x40, timer input 1, timer monitor 0x08, on port 0.
        EXPECT_EQ(CountLog(QStringLiteral("Gate TRG : 49H (= 73)")), 1);
        // The stimulator's 99 writes go out on port 1 first, and the 19 for the gate follow on
        // port 0.
        EXPECT_EQ(m_board->Writes.size(), 99 + 19);
        EXPECT_EQ(m_board->Writes.at(99).Port, 0);
    }
    {
        SCOPED_TRACE("KB40-D");
        auto ctrl = WithBoard(TConnectorBoard::KB40D);
        ctrl->ProgramAEPA(words);
        EXPECT_TRUE(m_board->Writes.isEmpty());
    }
}

TEST_F(DevCtrlTest, AudioMonitorPlaysTheChannelBeforeItsGain)
{
    TRecordingPcmBackend backend;
    backend.CompleteAtOnce = true;
    TScopedPcmBackend scope(backend);
    // The program-wide output must not outlive this backend, whatever the test's outcome.
    const std::unique_ptr<TAudio, void (*)(TAudio *)> closer(&AudioOut(), [](TAudio *Audio) { Audio->Close(); });
    GeneralData().AduInvScale = 409.6f;
    auto ctrl = WithBoard(TConnectorBoard::KB40D);
    ctrl->SetADParameters(0x03, 4, 0.001, 0, 1, omContExtern, 1, 1, 0);
    ctrl->ChannelGain[1] = 0.5f;
    // The channel counts from 1, so 2 means index 1 in the gains and buffers. The last argument is
    // the number of blocks to skip. The set-up has to come first, as its 0.001 s interval gives
    // the 1000 samples per second the output is opened with.
    ctrl->SetAudioMonitor(true, 2, 1);
    ASSERT_EQ(backend.Opened().size(), 1);
    EXPECT_EQ(backend.Opened().at(0).SamplesPerSec, 1000);

    std::vector<std::vector<float>> data(2, std::vector<float>(4, 0.0f));
    float *buffers[8] = {data[0].data(), data[1].data()};
    int no = 0, dist = 0;
    m_board->BlocksReady = 2;
    ASSERT_TRUE(ctrl->GetVoltageBlock(buffers, no, dist)); // skipped
    EXPECT_TRUE(backend.Played().isEmpty());
    ASSERT_TRUE(ctrl->GetVoltageBlock(buffers, no, dist));
    EXPECT_EQ(data[1][0], 1.0f); // the caller gets 2 V halved
    // The output plays the A/D counts of 2 V in its 16-bit scale (12-bit counts times 16).
    const int16_t counts = int16_t(SignalToAdcCounts(2.0f) * 16);
    // If 1 V and 2 V gave the same counts, the check below could not tell the signal before its
    // gain from the one after.
    ASSERT_NE(counts, int16_t(SignalToAdcCounts(1.0f) * 16));
    ASSERT_EQ(backend.Played().size(), 1);
    EXPECT_EQ(backend.Played().at(0), QVector<int16_t>(4, counts));

    // A channel outside the mask is not played.
    ctrl->SetAudioMonitor(true, 5, 0);
    m_board->BlocksReady = 1;
    ASSERT_TRUE(ctrl->GetVoltageBlock(buffers, no, dist));
    EXPECT_EQ(backend.Played().size(), 1);
    ctrl->StopADU();
    EXPECT_FALSE(AudioOut().IsOpen());
}

// Handlers given to the controller are passed on to the board in wrapped form, so the sender they
// see is the controller and not the board.
TEST_F(DevCtrlTest, HandlersReachTheBoardOnlyOutsideSimulation)
{
    auto ctrl = WithBoard(TConnectorBoard::KB40D);
    QList<QObject *> senders;
    auto handler = [&](QObject *Sender) { senders << Sender; };
    ctrl->SetOnDataAvail(handler);
    ctrl->SetOnTaskDone(handler);
    ctrl->SetOnTaskStart(handler);
    ASSERT_TRUE(m_board->DataAvail && m_board->TaskDone && m_board->TaskStart);
    m_board->DataAvail();
    m_board->TaskStart();
    EXPECT_EQ(senders, (QList<QObject *>{ctrl.get(), ctrl.get()}));
    EXPECT_EQ(CountLog(QStringLiteral("Devc: data handler on")), 1);
    EXPECT_EQ(CountLog(QStringLiteral("Devc: svc done handler on")), 1);

    // In simulation the controller raises the events itself: the board gets none.
    ctrl->SetSimulate(true);
    ASSERT_TRUE(ctrl->Simulate());
    ctrl->SetOnDataAvail(handler);
    ctrl->SetOnTaskDone(nullptr);
    ctrl->SetOnTaskStart(handler);
    // Holds only if all three are empty, including the two for which a real handler was just
    // supplied.
    EXPECT_FALSE(m_board->DataAvail || m_board->TaskDone || m_board->TaskStart);
    EXPECT_EQ(CountLog(QStringLiteral("Devc: svc done handler off")), 1);
}

TEST_F(DevCtrlTest, FailedBoardStartClosesTheStreamAndRaisesNothing)
{
    // Declared before the controller, so the controller is gone before the directory is deleted.
    QTemporaryDir dir;
    auto ctrl = WithBoard(TConnectorBoard::KB40D);
    int events = 0;
    ctrl->SetOnDataAvail([&](QObject *) { ++events; });
    ctrl->SetOnTaskStart([&](QObject *) { ++events; });
    ctrl->SetADParameters(1, 100, 0.001, 0, 1, omContExtern, 1, 1, 0);
    ctrl->SetStreamFile(dir.filePath(QStringLiteral("s.zqd")), 0);
    m_board->StartOk = false;
    EXPECT_FALSE(ctrl->StartADU());
    // One attempt and no retry. The failure must not fall back to simulation either, hence the
    // check on its timer.
    EXPECT_EQ(m_board->Starts, 1);
    EXPECT_FALSE(ctrl->Streaming());
    EXPECT_FALSE(ctrl->Simulation().TimerEnabled());
    EXPECT_EQ(events, 0);
    EXPECT_EQ(CountLog(QStringLiteral("Start ADU")), 1);
}

TEST_F(DevCtrlTest, SelectionsSetTheRouting)
{
    auto ctrl = WithBoard(TConnectorBoard::KB40C2);
    // Index 1 is the second input, which is why the first case expects tiExt2.
    GeneralData().BncInputs[1].Kind = 5; // the G380's trigger on BNC input 2
    struct TCase
    {
        const char *Name;
        std::function<void(TDevCtrl &)> Select;
        uint8_t Module, In, Out;
    };
    const TCase cases[] = {
        {"G380 via BNC", [](TDevCtrl &c) { c.ProgramG380Trigger(true); }, 0, TDevCtrl::tiExt2, TDevCtrl::toOff},
        {"G380", [](TDevCtrl &c) { c.ProgramG380Trigger(false); }, 0, TDevCtrl::tiSBC, TDevCtrl::toGF},
        {"SBC only", [](TDevCtrl &c) { c.SelectSBCTriggerOnly(); }, 0, TDevCtrl::tiSBC, TDevCtrl::toOff},
        {"Ganzfeld", [](TDevCtrl &c) { c.ProgramGanzfeld(); }, 1, TDevCtrl::tiSBC, TDevCtrl::toGF},
        // The reset ends with the input off; the output stays as the acoustic stimulator's reset
        // on this board left it.
        {"reset all", [](TDevCtrl &c) { c.ResetAllModules(); }, 0, TDevCtrl::tiOff, TDevCtrl::toAEP},
        {"external output", [](TDevCtrl &c) { c.ProgramExternalOutput(1, 2, 3); }, 0, TDevCtrl::tiTimer,
         TDevCtrl::toExtOut},
    };
    // All cases share one controller, so a selection must replace the routing left by the case
    // before it.
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        c.Select(*ctrl);
        EXPECT_EQ(ctrl->ActiveModule, c.Module);
        EXPECT_EQ(ctrl->TrigIn, c.In);
        EXPECT_EQ(ctrl->TrigOut, c.Out);
    }

    // Without a stimulation computer the timer triggers.
    SysIni().WriteBool(QStringLiteral("Basics"), QStringLiteral("StimulatorPC"), false);
    // The changed setting is taken over by running init again. From then on a request for the SBC
    // trigger is ignored, and the Ganzfeld gets tiTimer where the table above expects tiSBC.
    ctrl->InitHardware();
    ctrl->SetSBCTrigger(true);
    EXPECT_FALSE(ctrl->SBCTrigger());
    ctrl->ProgramGanzfeld();
    EXPECT_EQ(ctrl->TrigIn, TDevCtrl::tiTimer);
}

} // namespace
