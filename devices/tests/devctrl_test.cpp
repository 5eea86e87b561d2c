/*
 * Checks TDevCtrl with a fake PCI board or with its built-in simulation. WithBoard has the
 * controller's factory hand out a TFakePciBoard, which keeps the port writes together with the
 * selected port; tests of registers compare that list write by write. Tests of the block timing
 * put a TTestClock in place, advance it and call PollTimer, so the result depends on milliseconds
 * they chose. Settings that the start reads, such as the kind of hardware and the HWInit values,
 * go in before InitHardware.
 */
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/tests/devices_fixture.h"
#include "devices/tests/wait_until.h"

#include "common/config/general_data.h"
#include "platform/clock/clock.h"
#include "platform/ui/message_dialogs.h"

#include <QList>
#include <QPair>

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kLogDev = 0x400 | 0x1000 | 0x2000 | 0x10000;

// A PCI board that has a board: it records the port writes and hands out blocks of 1.0.
class TFakePciBoard : public TPciBoardDriver
{
public:
    // One write with the port selected at that moment, since WriteDigitalPort itself is not given
    // a port.
    struct TWrite
    {
        int Port;
        int Value;
        bool Settle;
        bool operator==(const TWrite &) const = default;
    };

    bool Sim = false;
    // Index of the write that fails, from 0; -1 matches none.
    int FailAtWrite = -1;
    bool TriggerStops = true;
    // Not owned; while set, asking whether the trigger runs moves it on.
    TTestClock *Clock = nullptr;
    bool Running = false;
    int Port = -1;
    QList<TWrite> Writes;
    int BlocksReady = 0;
    int LastMask = 0;

    void SetErrorHandler(TErrorHandler) override {}
    void SetOnDataAvail(TNotify) override {}
    void SetOnTaskDone(TNotify) override {}
    bool SetADParameters(int ChannelMask, uint32_t, double, uint32_t, float, TOpMode, uint8_t, int, int) override
    {
        LastMask = ChannelMask;
        return true;
    }
    bool Start() override { return true; }
    bool Stop() override { return true; }
    bool GetVoltageBlock(float *const Buffers[8], int &BlockNo, int &) override
    {
        if (BlocksReady == 0) return false;
        --BlocksReady;
        // Buffer c gets four samples of c + 1, so buffer 0 holds 1.0 and buffer 7 holds 8.0; a
        // different value per channel shows a gain applied to the wrong one. Null buffers are
        // skipped, and a given one must have room for four samples.
        for (int c = 0; c < 8; ++c)
            if (Buffers[c]) std::fill_n(Buffers[c], 4, float(c + 1));
        // The distance parameter is left alone, so a test sees whether the controller sets it.
        BlockNo = 1;
        return true;
    }
    bool Open(const QString &) override { return true; }
    bool SimMode() const override { return Sim; }
    void SetSimulationMode(bool Value) override { Sim = Value; }
    void SetOnTaskStart(TNotify) override {}
    bool StartInternalTrigger(float) override
    {
        Running = true;
        return true;
    }
    void RequestStopInternalTrigger() override
    {
        if (TriggerStops) Running = false;
    }
    bool InternalTriggerRunning() const override
    {
        if (Clock) Clock->Advance(100); // a hung driver: time passes, nothing stops
        return Running;
    }
    void SelectOutputPort(int Ruri) override { Port = Ruri; }
    bool WriteDigitalPort(int Value, bool Settle) override
    {
        Writes.append({Port, Value, Settle});
        // True means failure here. The write is listed before the check, so with FailAtWrite = 1
        // the second write fails and the list holds two.
        return Writes.size() - 1 == FailAtWrite;
    }
    void WriteAmplifierBits(const uint8_t *, int) override {}
};

class DevCtrlTest : public DevicesFixture
{
protected:
    void SetUp() override
    {
        DevicesFixture::SetUp();
        SetLogMask(kLogDev);
    }

    // A controller on the PCI board with the given connector board; the fake board answers.
    std::unique_ptr<TDevCtrl> WithBoard(uint8_t ConnectorBoard)
    {
        GeneralData().AduKind = 1;
        GeneralData().ConnectorBoard = ConnectorBoard;
        // A plain assignment would build the new factories before destroying the old, whose end
        // would then put the earlier ones back over the new.
        m_factories.reset(); // its previous factories come back first
        m_board = nullptr;
        m_factories = std::make_unique<TScopedAdcFactories>(
            [this](QObject *) {
                auto board = std::make_unique<TFakePciBoard>();
                // The board belongs to whoever called the factory; m_board is valid just as long
                // as that owner keeps it.
                m_board = board.get();
                return board;
            },
            nullptr);
        auto ctrl = std::make_unique<TDevCtrl>();
        ctrl->InitHardware();
        m_board->Writes.clear();
        return ctrl;
    }

    // The data values of the KB40-D bus writes of one register: address 0, data, register
    // OR 0x10, address 0.
    static QList<TFakePciBoard::TWrite> BusD(int Register, int Value)
    {
        // Register 4 with 0xFB becomes 0 on port 0, 0xFB on port 1, 0x14 on port 0 and 0 on port
        // 0.
        return {{0, 0, false}, {1, Value, false}, {0, Register | 0x10, false}, {0, 0, false}};
    }

    TFakePciBoard *m_board = nullptr;
    std::unique_ptr<TScopedAdcFactories> m_factories;
};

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
        QString LogLine;
    };
    // No kind finds hardware here. Kinds 0 and 4 simulate without a message, 1 and 3 simulate
    // after telling the user, and 2 reports that it tries to reconnect and does not simulate.
    const TCase cases[] = {{0, true, {}, QStringLiteral("hw simulation mode due to demo")},
                           {1, true, {forced}, QStringLiteral("hw simulation mode kpci")},
                           {2, false, {reconnect}, QString()},
                           {3, true, {forced}, QString()},
                           {4, true, {}, QStringLiteral("hw simulation mode due to demo")}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(int(c.Kind));
        ResetDebugLog();
        GeneralData().AduKind = c.Kind;
        GeneralData().ConnectorBoard = 2;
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
        EXPECT_EQ(GeneralData().ConnectorBoard, c.Kind == 2 || c.Kind == 3 ? 0 : 2);
        // Simulation cannot be left without hardware.
        ctrl.SetSimulate(false);
        // After SetSimulate(false) the demo kinds 0 and 4 no longer simulate, while 1 and 3 stay
        // in simulation and 2, not simulating before, ends up in it.
        EXPECT_EQ(ctrl.Simulate(), c.Kind == 2 ? true : c.Kind == 0 || c.Kind == 4 ? false : true);
    }
}

TEST_F(DevCtrlTest, InitWithoutConfigurationSaysSoAndTerminates)
{
    GeneralData().SysIni = nullptr;
    TRecordingResponder responder;
    TDevCtrl ctrl;
    ctrl.InitHardware();
    EXPECT_EQ(responder.Texts(), QStringList{QStringLiteral("DEVCTRL: init not run, internal error")});
}

TEST_F(DevCtrlTest, InitReadsHwInitAndBasics)
{
    GeneralData().AduKind = 0;
    TDevCtrl ctrl;
    ctrl.InitHardware();
    EXPECT_EQ(ctrl.MGFInit(), 15);
    EXPECT_EQ(ctrl.GanzfeldInit(), 0u);
    EXPECT_TRUE(ctrl.StimulatorPC());
    EXPECT_TRUE(ctrl.SBCTrigger());
    // The default of -1 tells a missing entry from a real one, which matters for FG, where 0 is
    // expected.
    EXPECT_EQ(SysIni().ReadInteger(QStringLiteral("HWInit"), QStringLiteral("AEP"), -1), 7);
    EXPECT_EQ(SysIni().ReadInteger(QStringLiteral("HWInit"), QStringLiteral("FG"), -1), 0);
}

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
    // Kind 1 needs a trigger distance for channel 8: 0x80 with distance 0 leaves an empty mask.
    // 0x83 is channels 1, 2 and 8; channel 8 moves to the front and the span is 3 instead of 8.
    // With channel 7 in use as well (0xC1), channel 8 neither comes first nor counts. Otherwise
    // the span is the highest channel number, 5 for 0x14.
    const TCase cases[] = {
        {1, 0x80, 0, 0x00, 0, 0, false}, {1, 0x80, 5, 0x80, 1, 1, true}, {1, 0x83, 5, 0x83, 3, 3, true},
        {1, 0xC1, 5, 0xC1, 2, 7, false}, {0, 255, 0, 0xFF, 8, 8, false}, {0, 0x14, 0, 0x14, 2, 5, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Mask);
        auto ctrl = c.Kind == 1 ? WithBoard(2) : std::make_unique<TDevCtrl>();
        GeneralData().AduKind = c.Kind;
        ctrl->SetADParameters(c.Mask, 100, 0.001, 0, 1, omContExtern, 1, 1, c.TrigDist);
        EXPECT_EQ(ctrl->ChannelMask(), c.ChannelMask);
        EXPECT_EQ(ctrl->ChannelCount(), c.Count);
        EXPECT_EQ(ctrl->ChannelSpan(), c.Span);
        EXPECT_EQ(ctrl->TrigChannelFirst(), c.First);
    }
}

TEST_F(DevCtrlTest, ParameterRefusalsAndPretrigger)
{
    GeneralData().AduKind = 0;
    TDevCtrl ctrl;
    QStringList errors;
    ctrl.SetOnError([&](const QString &Msg, int Val) { errors << Msg + QStringLiteral("/") + QString::number(Val); });
    EXPECT_FALSE(ctrl.SetADParameters(0, 100, 0.001, 0, 1, omFree, 1, 1, 0));
    EXPECT_FALSE(ctrl.SetADParameters(1, 100, 0.001, 0, 1, omFree, 2, 1, 0));
    EXPECT_EQ(errors,
              (QStringList{QStringLiteral("no channel activated/0"), QStringLiteral("illegal read data mode/0")}));
    // 500 pretrigger samples exceed the block of 100 and are cut to 99, one less than the block;
    // 20 passes unchanged.
    ctrl.SetADParameters(1, 100, 0.001, 500, 1, omFree, 1, 1, 0);
    EXPECT_EQ(ctrl.PretriggerCnt(), 99u);
    ctrl.SetADParameters(1, 100, 0.001, 20, 1, omFree, 1, 1, 0);
    EXPECT_EQ(ctrl.PretriggerCnt(), 20u);
    // The pretrigger count is not in the line, so both accepted calls log the same text.
    EXPECT_EQ(CountLog(QStringLiteral("Set AD Parameters CMask=1, SC=100, SR=1000.00, OpMode=Free, DataMd=Voltage, "
                                      "Bufs=1, TDist=0")),
              2);
}

TEST_F(DevCtrlTest, BlockBeforeParametersFails)
{
    GeneralData().AduKind = 0;
    TDevCtrl ctrl;
    float *buffers[8] = {};
    int no = 0, dist = 0;
    EXPECT_FALSE(ctrl.GetVoltageBlock(buffers, no, dist));
    EXPECT_EQ(ctrl.LastError(), QStringLiteral("Data mode must be \"voltage\""));
}

TEST_F(DevCtrlTest, SimulatedBlocksFollowTheClock)
{
    struct TCase
    {
        float Rate;
        int Interval;
    };
    // The interval is 1.1 * 1000 / rate in whole milliseconds: 550 at 2 Hz and 157 (from 157.14)
    // at 7 Hz. Rate 0 has no period and takes 1200.
    for (const TCase &c : {TCase{0, 1200}, TCase{2, 550}, TCase{7, 157}}) {
        SCOPED_TRACE(c.Rate);
        TTestClock clock;
        TScopedClock scoped(clock);
        GeneralData().AduKind = 0;
        TDevCtrl ctrl;
        ctrl.SetADParameters(1, 10, 0.001, 0, c.Rate, omFree, 1, 1, 0);
        int avail = 0, done = 0;
        ctrl.SetOnDataAvail([&](QObject *) { ++avail; });
        ctrl.SetOnTaskDone([&](QObject *) { ++done; });
        ASSERT_TRUE(ctrl.StartADU());
        clock.Advance(99);
        ctrl.PollTimer();
        EXPECT_EQ(avail, 0);
        clock.Advance(1);
        ctrl.PollTimer();
        EXPECT_EQ(avail, 1);
        EXPECT_EQ(ctrl.TimerInterval(), c.Interval);
        clock.Advance(c.Interval - 1);
        ctrl.PollTimer();
        EXPECT_EQ(avail, 1);
        clock.Advance(1);
        ctrl.PollTimer();
        EXPECT_EQ(avail, 2);
        std::vector<float> data(10, 7.0f);
        float *buffers[8] = {data.data()};
        int no = 0, dist = -1;
        EXPECT_TRUE(ctrl.GetVoltageBlock(buffers, no, dist));
        EXPECT_EQ(no, 1);
        EXPECT_EQ(dist, 0);
        EXPECT_TRUE(ctrl.GetVoltageBlock(buffers, no, dist));
        EXPECT_EQ(no, 2);
        EXPECT_FALSE(ctrl.GetVoltageBlock(buffers, no, dist));
        EXPECT_EQ(done, 0);
        ctrl.StopADU();
        EXPECT_EQ(done, 1);
        EXPECT_FALSE(ctrl.TimerEnabled());
    }
}

TEST_F(DevCtrlTest, SoftModeGivesOneBlockThenTaskDone)
{
    TTestClock clock;
    TScopedClock scoped(clock);
    GeneralData().AduKind = 0;
    TDevCtrl ctrl;
    ctrl.SetADParameters(1, 10, 0.001, 0, 5, omSoft, 1, 1, 0);
    QStringList events;
    ctrl.SetOnDataAvail([&](QObject *) { events << QStringLiteral("data"); });
    ctrl.SetOnTaskDone([&](QObject *) { events << QStringLiteral("done"); });
    for (int start = 0; start < 2; ++start) {
        ASSERT_TRUE(ctrl.StartADU());
        // One second per start. At 5 Hz the interval is 220 ms, so free running would give five
        // blocks here (100, 320, 540, 760, 980 ms) where soft mode gives one.
        for (int i = 0; i < 10; ++i) {
            clock.Advance(100);
            ctrl.PollTimer();
        }
    }
    EXPECT_EQ(events, (QStringList{QStringLiteral("data"), QStringLiteral("done"), QStringLiteral("data"),
                                   QStringLiteral("done")}));
}

TEST_F(DevCtrlTest, DemoKindRecordsOnTheEventLoop)
{
    GeneralData().AduKind = 0;
    TDevCtrl ctrl;
    ctrl.InitHardware();
    ctrl.SetSimulate(true);
    ctrl.SetADParameters(0x3F, 100, 0.001, 0, 50, omFree, 1, 1, 0);
    std::vector<std::vector<float>> data(6, std::vector<float>(100, 9.0f));
    float *buffers[8] = {};
    for (int c = 0; c < 6; ++c)
        buffers[c] = data[size_t(c)].data();
    int blocks = 0;
    ctrl.SetOnDataAvail([&](QObject *Sender) {
        EXPECT_EQ(Sender, &ctrl);
        int no = 0, dist = 0;
        // Several blocks may be waiting, so the handler fetches until none is left and keeps the
        // number of the last.
        while (ctrl.GetVoltageBlock(buffers, no, dist))
            blocks = no;
    });
    ASSERT_TRUE(ctrl.StartADU());
    // Runs without a test clock: waiting lets the event loop fire the poll timer, which no test
    // code calls here.
    EXPECT_TRUE(WaitUntil([&] { return blocks >= 3; }));
    ctrl.StopADU();
    EXPECT_NE(data[5][0], 9.0f); // simulated samples replaced the fill value
}

TEST_F(DevCtrlTest, GainsScaleInTriggerFirstOrder)
{
    auto ctrl = WithBoard(2);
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
    // Value times gain: 1 * 0.5, 2 * 1 and 8 * 2. Buffer 2 keeps 3 and not 9, since its gain
    // belongs to a channel outside the mask.
    EXPECT_EQ(data[0][3], 0.5f);
    EXPECT_EQ(data[1][3], 2.0f);
    EXPECT_EQ(data[2][3], 3.0f);
    EXPECT_EQ(data[7][3], 16.0f);
}

TEST_F(DevCtrlTest, KB40DTriggerRouting)
{
    auto ctrl = WithBoard(2);
    ctrl->SetADParameters(1, 100, 0.001, 0, 1, omContExtern, 1, 1, 10);
    ctrl->TrigIn = TDevCtrl::tiExt1;
    ctrl->TrigOut = TDevCtrl::toOff;
    m_board->Writes.clear();
    ctrl->ProgramTrigger();
    // Three registers in the order 1, 3, 2, at four writes apiece, fill the indexes 0 to 11.
    EXPECT_EQ(m_board->Writes, BusD(1, 0x33) + BusD(3, 0x03) + BusD(2, 0x03));
    EXPECT_EQ(CountLog(QStringLiteral("  Write DATA: 33H (=51) ok.")), 1);
    ctrl->SetBioMode(true);
    // Bio mode rewrites register 1 first, from index 12 on, with the bits 0x30 of 0x33 gone.
    EXPECT_EQ(m_board->Writes.mid(12, 4), BusD(1, 0x03));
}

TEST_F(DevCtrlTest, KB40C2TriggerValues)
{
    struct TCase
    {
        uint8_t In, Out;
        int Trg;
    };
    const TCase cases[] = {{TDevCtrl::tiTimer, TDevCtrl::toGF, 0x49},
                           {TDevCtrl::tiTimer, TDevCtrl::toOff, 0x39},
                           {TDevCtrl::tiOff, TDevCtrl::toGF, 0x3F},
                           {TDevCtrl::tiExt2, TDevCtrl::toSEP, 0x9B}};
    auto ctrl = WithBoard(1);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Trg);
        ctrl->TrigIn = c.In;
        ctrl->TrigOut = c.Out;
        m_board->Writes.clear();
        ctrl->ProgramTrigger();
        // Eight data bits, most significant first, each without and with the clock, then
        // the register 0x10 latched.
        QList<TFakePciBoard::TWrite> expected;
        // Bit 0 of the written value is the data, bit 1 the clock. For 0x49, bit 7 is 0 and gives
        // the writes 0 and 2; bit 6 is 1 and gives 1 and 3.
        for (int bit = 7; bit >= 0; --bit) {
            const int d = (c.Trg >> bit) & 1;
            expected << TFakePciBoard::TWrite{0, d, true} << TFakePciBoard::TWrite{0, d | 2, true};
        }
        // 0x80 goes up and down again to latch, which makes 16 + 3 = 19 writes for a value.
        expected << TFakePciBoard::TWrite{0, 0x10, true} << TFakePciBoard::TWrite{0, 0x90, true}
                 << TFakePciBoard::TWrite{0, 0x10, true};
        EXPECT_EQ(m_board->Writes, expected);
    }
}

TEST_F(DevCtrlTest, BusSequenceStopsAtFirstFailedWrite)
{
    auto ctrl = WithBoard(2);
    // Index 1 is the data write, so the register address and the closing 0 must not follow.
    m_board->FailAtWrite = 1;
    EXPECT_FALSE(ctrl->WriteBusRegister(4, 0xAB));
    EXPECT_EQ(m_board->Writes.size(), 2);
    EXPECT_EQ(CountLog(QStringLiteral("  Write DATA: ABH (=171) Error")), 1);
}

TEST_F(DevCtrlTest, GanzfeldResetComposesBothRegisters)
{
    // Must stand in the ini file before WithBoard, whose InitHardware reads it.
    SysIni().WriteInteger(QStringLiteral("HWInit"), QStringLiteral("Ganzfeld"), 0x000300FF);
    auto ctrl = WithBoard(2);
    m_board->Writes.clear();
    ctrl->ResetModule(1);
    EXPECT_EQ(m_board->Writes, BusD(4, 0xFB) + BusD(5, 0x60));
    EXPECT_EQ(CountLog(QStringLiteral("Devc: reset device 1")), 2); // at init and here
}

TEST_F(DevCtrlTest, MiniGanzfeldCombinesGogglesUnlessFlashG2)
{
    auto ctrl = WithBoard(2);
    // Leaves 0x30 in the goggles, which must not turn up in register 6 after ProgramMGF.
    ctrl->ProgramFlashGoggles(0x30);
    m_board->Writes.clear();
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
    auto ctrl = WithBoard(2);
    m_board->TriggerStops = false;
    // Each query moves the clock 100 ms, so the time-out passes without real waiting.
    m_board->Clock = &clock;
    ASSERT_TRUE(ctrl->StartInternalTrigger(10));
    EXPECT_FALSE(ctrl->StopInternalTrigger());
    EXPECT_TRUE(ctrl->ErrorPending());
    m_board->TriggerStops = true;
    EXPECT_TRUE(ctrl->StopInternalTrigger());
}

TEST_F(DevCtrlTest, AudioMonitorChannelOutsideRangeSwitchesOff)
{
    TDevCtrl ctrl;
    ctrl.SetAudioMonitor(false, 3, 4);
    // Channel 9 lies beyond the eight: the monitor goes off and the channel back to 1, while the
    // skip of -1 leaves the 4 in place.
    ctrl.SetAudioMonitor(true, 9, -1);
    EXPECT_FALSE(ctrl.AudioMonitorOn());
    EXPECT_EQ(ctrl.AudioChannel(), 1);
    EXPECT_EQ(ctrl.AudioSkip(), 4);
}

TEST_F(DevCtrlTest, AmplifierWriteLogsAndSkipsSimulation)
{
    GeneralData().AduKind = 0;
    TDevCtrl ctrl;
    const uint8_t settings[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    ctrl.WriteAmplifier(settings, 2, 4);
    // The line is logged although there is no board; #2/4 are the last two arguments, followed by
    // the eight bytes in hex.
    EXPECT_EQ(CountLog(QStringLiteral("Devctrl: Prog Ampl #2/4, Vals: 0123456789ABCDEF")), 1);
}

} // namespace
