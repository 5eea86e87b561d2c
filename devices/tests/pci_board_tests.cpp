/*
 * Drives TKPCI from Open to the fetch of measured blocks against a driver double, a loadable
 * library that records each driver request as named text fields. The tests follow one pattern:
 * prepare the double, call the board, then compare the recorded requests, the collected error
 * messages and the log. Where the driver would report back, a test calls Fire, which enters the
 * board's event routine. The double is shared by the tests and keeps its faults and records, so it
 * is reset before each test, and again for each row where a table arms faults. The wait in
 * StopInternalTrigger is tested on a simulated clock moved by a Qt timer.
 */
#include "devices/adc/pci/driver_linx.h"
#include "devices/adc/pci/pci_board.h"
#include "devices/testkit/devices_fixture.h"
#include "devices/testkit/pci_driver_double_lib.h"
#include "platform/clock/clock.h"
#include "platform/delphi/exceptions.h"
#include "platform/registry/registry.h"
#include "platform/ui/message_dialogs.h"

#include <QMap>
#include <QTimer>

#include <dlfcn.h>

#include <algorithm>
#include <functional>
#include <utility>

#include <vector>

namespace {

// Creation numbers of the board's requests in the double.
constexpr int kAI = 1, kDIO = 3, kCT0 = 4, kCT1 = 5;

using TRecord = TPciDriverDoubleLib::TRecord;

// Points the registry directory and the driver path at test resources and collects error messages
// in m_errors. A board's error handler captures the fixture, so a board must not outlive the test
// that made it; here boards are locals of the test bodies.
class PciBoardTest : public DevicesFixture
{
protected:
    void SetUp() override
    {
        DevicesFixture::SetUp();
        SetLogMask(0x400 | 0x10000);
        // The previous value is kept so that TearDown can put it back; the environment belongs to
        // the whole process, and later tests would otherwise read this test's directory.
        m_oldRegistry = qgetenv("OSTREL_REGISTRY_DIR");
        qputenv("OSTREL_REGISTRY_DIR", Dir().toLocal8Bit());
        // A fatal check, because the lines below use the double. When it fails, dlerror gives the
        // loader's reason, and gtest skips the test body.
        ASSERT_NE(Lib().Handle, nullptr) << dlerror();
        // Drops requests and prepared faults of an earlier test. Request indices in the tests
        // count from here, so Req(0) is the first request of the current test.
        Lib().Reset();
        // Set anew for every test, because MissingOrIncompleteLibraryIsDriverNotFound leaves the
        // path on its last case.
        SetDriverLinxLibraryPath(QStringLiteral(PCI_DRIVER_DOUBLE));
    }

    void TearDown() override
    {
        SetDriverLinxLibraryPath(QString());
        qputenv("OSTREL_REGISTRY_DIR", m_oldRegistry);
        DevicesFixture::TearDown();
    }

    // A reference to the one shared double: whatever a test arms here acts on the board's next
    // calls, not on a private copy.
    static TPciDriverDoubleLib &Lib() { return TPciDriverDoubleLib::Get(PCI_DRIVER_DOUBLE); }

    // Writes the registry value without which Open returns false and makes no request. The ASSERTs
    // leave just this helper, so after a failure the test goes on and fails again at Open.
    static void RegisterBoard()
    {
        TRegistry reg(TRegistryRoot::HKEY_LOCAL_MACHINE);
        ASSERT_TRUE(
            reg.OpenKey(QStringLiteral("Hardware\\devicemap\\driverlinx\\kpci3100\\device0\\parameters"), true));
        ASSERT_TRUE(reg.WriteString(QStringLiteral("Model"), QStringLiteral("KPCI-3100")));
    }

    // A board opened on the double, its errors recorded.
    std::unique_ptr<TKPCI> OpenBoard()
    {
        // The order matters: the value must be there before Open looks for it, and the handler is
        // set before Open so that messages from the opening itself land in m_errors.
        RegisterBoard();
        auto board = std::make_unique<TKPCI>();
        board->SetErrorHandler([this](const QString &Msg, int) { m_errors << Msg; });
        // EXPECT and not ASSERT, since gtest's fatal checks work only in functions returning void.
        // On failure the caller still gets a board, one in simulation.
        EXPECT_TRUE(board->Open(QStringLiteral("KPCI3100")));
        return board;
    }

    static int Count() { return Lib().RequestCount(); }

    static TRecord Req(int Index) { return Lib().Req(Index); }

    // Needs at least one recorded request, as it asks for index Count() - 1. Directly after a
    // successful Start this is the start request.
    static TRecord Last() { return Req(Count() - 1); }

    // Compares as text, because the record holds strings: 1000 must appear as "1000". A name the
    // record lacks does not match even an expected 0, so a misspelt field fails instead of
    // passing. The name is printed on a mismatch, as the line number is the same for the whole
    // list.
    static void ExpectFields(const TRecord &rec, const QList<std::pair<const char *, int>> &fields)
    {
        for (const auto &[name, value] : fields)
            EXPECT_EQ(rec.value(QString::fromLatin1(name)), QString::number(value)) << name;
    }

    QStringList m_errors;
    QByteArray m_oldRegistry;
};

// RegisterBoard is left out on purpose. A board that is not registered is no error: Open returns
// false, the handler hears nothing and the driver gets no request. Only the attempt to leave
// simulation afterwards is reported.
TEST_F(PciBoardTest, WithoutRegistryValueTheBoardStaysInSimulation)
{
    TKPCI board;
    board.SetErrorHandler([this](const QString &Msg, int) { m_errors << Msg; });
    EXPECT_FALSE(board.Open(QStringLiteral("KPCI3100")));
    EXPECT_TRUE(board.SimMode());
    EXPECT_FALSE(board.BoardAvail());
    EXPECT_EQ(Count(), 0);
    EXPECT_TRUE(m_errors.isEmpty());

    // Simulation can't be switched off without a board. The mode stays as it was, and the message
    // goes both to the handler and, with its code 0, to the log.
    board.SetSimulationMode(false);
    EXPECT_TRUE(board.SimMode());
    EXPECT_EQ(m_errors, QStringList{QStringLiteral("cannot reset sim mode, board not avail")});
    EXPECT_EQ(CountLog(QStringLiteral("ADU error: cannot reset sim mode, board not avail cd:0")), 1);

    // Simulation: set-up succeeds without a request, the fetch delivers nothing.
    EXPECT_TRUE(board.SetADParameters(0x03, 10, 0, 2, 1, omSoft, 0.001));
    EXPECT_TRUE(board.Start());
    int block = 0;
    // False here means that no block was ready, and block is then not to be used. For
    // WriteDigitalPort on the next line false means the opposite, that no error occurred.
    EXPECT_FALSE(board.GetVoltageBlock({}, block));
    EXPECT_FALSE(board.WriteDigitalPort(5, true));
    EXPECT_TRUE(board.StopInternalTrigger());
}

// Three ways for the library to fail: a file that does not exist, a library without the symbol
// DrvLnxSetEventProc, and a path that is not absolute. The user sees the same "driver not found"
// each time; just the log tells the cause. The board is registered first, as Open would otherwise
// end before it tried the library.
TEST_F(PciBoardTest, MissingOrIncompleteLibraryIsDriverNotFound)
{
    RegisterBoard();
    struct Case
    {
        QString Path;
        QString Reason;
    };
    const QList<Case> cases = {
        {Dir() + QStringLiteral("/absent/libdrvlnx32.so"), QStringLiteral("No such file or directory")},
        {QStringLiteral(PCI_DRIVER_DOUBLE_PARTIAL), QStringLiteral("DrvLnxSetEventProc")},
        {QStringLiteral("libdrvlnx32.so"), QStringLiteral("not absolute")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        SetDriverLinxLibraryPath(c.Path);
        // The log grows over the loop. Reading from this position makes log.first() the first line
        // of the current case, not that of the first case.
        const qsizetype start = LogSize();
        m_errors.clear();
        TKPCI board;
        board.SetErrorHandler([this](const QString &Msg, int) { m_errors << Msg; });
        EXPECT_FALSE(board.Open(QStringLiteral("KPCI3100")));
        EXPECT_TRUE(board.SimMode());
        EXPECT_FALSE(board.BoardAvail());
        EXPECT_EQ(m_errors, QStringList{QStringLiteral("driver not found")});
        const QStringList log = LogTexts(start);
        ASSERT_FALSE(log.isEmpty());
        EXPECT_TRUE(log.first().startsWith(QStringLiteral("KPCI driver library not loaded: ")));
        EXPECT_TRUE(log.first().contains(c.Reason)) << log.first().toStdString();
    }
}

// Open sends two requests: one on the analog input request and one on counter 0, both with
// operation 4 and no events. Later tests rely on this count, for example when
// InternalTriggerCounters expects its first start at index 2.
TEST_F(PciBoardTest, OpenInitialisesDriverAndCounters)
{
    auto board = OpenBoard();
    EXPECT_FALSE(board->SimMode());
    EXPECT_TRUE(board->BoardAvail());
    EXPECT_EQ(CountLog(QStringLiteral("KPCI driver library: ") + QStringLiteral(PCI_DRIVER_DOUBLE)), 1);
    // Fatal, because Req(0) and Req(1) are read below.
    ASSERT_EQ(Count(), 2);
    const TRecord init = Req(0);
    EXPECT_EQ(init.value("sr"), QString::number(kAI));
    EXPECT_EQ(init.value("Req_DLL_name"), QStringLiteral("KPCI3100"));
    ExpectFields(init, {{"Req_device", 0},
                        {"Req_subsystem", 0},
                        {"Req_mode", 0},
                        {"Req_op", 4},
                        {"Evt_Tim_type", 0},
                        {"Evt_Str_type", 0},
                        {"Evt_Stp_type", 0},
                        {"Sel_chan_N", 0},
                        {"Sel_buf_N", 0}});
    const TRecord ct = Req(1);
    EXPECT_EQ(ct.value("sr"), QString::number(kCT0));
    EXPECT_EQ(ct.value("Req_DLL_name"), QStringLiteral("KPCI3100"));
    ExpectFields(ct, {{"Req_subsystem", 5}, {"Req_mode", 0}, {"Req_op", 4}, {"Evt_Tim_type", 0}});
    EXPECT_EQ(board->AIState(), TKPCI::stAvailable);
    EXPECT_EQ(board->CTState(), TKPCI::stAvailable);
    EXPECT_TRUE(m_errors.isEmpty());
}

// Each row breaks another step of Open, and each must end in simulation with no board available.
// The two rows with an empty error list, four inputs and an empty feature map, are refused without
// a message. When the initialisation fails, the handler gets the board's own "init driver failed"
// and not the driver's text "no board".
TEST_F(PciBoardTest, OpenFailuresLeaveSimulation)
{
    RegisterBoard();
    struct Case
    {
        const char *Name;
        std::function<void()> Prepare;
        QString Device;
        QStringList Errors;
    };
    const QList<Case> cases = {
        {"unknown driver name", [] {}, QStringLiteral("KPCI9999"), {QStringLiteral("driver not found")}},
        {"init fails",
         [] { Lib().SetNextResult(7, "no board"); },
         QStringLiteral("KPCI3100"),
         {QStringLiteral("init driver failed")}},
        {"too few inputs", [] { Lib().SetLDD("AI_nChan", 0, 4); }, QStringLiteral("KPCI3100"), {}},
        {"no subsystem", [] { Lib().SetLDD("Dev_FeatureMap", 0, 0); }, QStringLiteral("KPCI3100"), {}},
        {"no requests",
         [] { Lib().SetCreateFails(1); },
         QStringLiteral("KPCI3100"),
         {QStringLiteral("driver not found")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Reset must come before Prepare: it clears what the row before has armed, and in the
        // other order it would also clear this row's fault.
        Lib().Reset();
        c.Prepare();
        m_errors.clear();
        TKPCI board;
        board.SetErrorHandler([this](const QString &Msg, int) { m_errors << Msg; });
        EXPECT_FALSE(board.Open(c.Device));
        EXPECT_TRUE(board.SimMode());
        EXPECT_FALSE(board.BoardAvail());
        EXPECT_EQ(m_errors, c.Errors);
    }
}

// An error raised before a handler exists is held back and delivered as soon as one is set. The
// first call has an empty text and leaves nothing to deliver, so the handler gets one message. The
// log entry is made once, not again on delivery.
TEST_F(PciBoardTest, PendingErrorGoesToHandlerWhenSet)
{
    TKPCI board;
    board.ReportError(QString(), 3);
    board.ReportError(QStringLiteral("illegal channel mask"), 0);
    board.SetErrorHandler([this](const QString &Msg, int) { m_errors << Msg; });
    EXPECT_EQ(m_errors, QStringList{QStringLiteral("illegal channel mask")});
    EXPECT_EQ(CountLog(QStringLiteral("ADU error: illegal channel mask cd:0")), 1);
}

// Refused set-ups return false and name one reason. Mask 256 has bit 8 alone, which is no channel,
// so it counts as empty like 0. Trigger check 3 is refused with omExtern, while
// TriggerChannelScanAndFetch uses the same 3 with omContExtern successfully.
TEST_F(PciBoardTest, SetADParametersRefusals)
{
    auto board = OpenBoard();
    struct Case
    {
        int Mask, TrigCheck;
        uint8_t DataMode;
        TOpMode Mode;
        QString Error;
    };
    const QList<Case> cases = {
        {0, 0, 1, omSoft, QStringLiteral("illegal channel mask")},
        {256, 0, 1, omSoft, QStringLiteral("illegal channel mask")},
        {1, 0, 2, omSoft, QStringLiteral("illegal read data mode")},
        {1, 3, 1, omExtern, QStringLiteral("Trigger check only in continuous extern mode allowed")},
    };
    for (const Case &c : cases) {
        m_errors.clear();
        EXPECT_FALSE(board->SetADParameters(c.Mask, 10, c.TrigCheck, 1, c.DataMode, c.Mode, 0.001));
        EXPECT_EQ(m_errors, QStringList{c.Error});
    }
    m_errors.clear();
    // omOff is refused silently. The list is not cleared between these two calls, so its single
    // entry proves that the message came from the zero sample period alone.
    EXPECT_FALSE(board->SetADParameters(1, 10, 0, 1, 1, omOff, 0.001));
    EXPECT_FALSE(board->SetADParameters(1, 10, 0, 1, 1, omSoft, 0.0));
    EXPECT_EQ(m_errors, QStringList{QStringLiteral("illegal sample period")});

    // While a task runs, even a set-up with identical parameters is refused; the task has to be
    // stopped first.
    ASSERT_TRUE(board->SetADParameters(1, 10, 0, 1, 1, omSoft, 0.001));
    ASSERT_TRUE(board->Start());
    m_errors.clear();
    EXPECT_FALSE(board->SetADParameters(1, 10, 0, 1, 1, omSoft, 0.001));
    EXPECT_EQ(m_errors, QStringList{QStringLiteral("task is running, cannot setup")});
}

// A single channel needs no burst: rate mode 0, with one conversion every 0.001 s = 1000 ticks of
// 1 us. The buffer takes 100 samples x 1 channel = 100, and the requested buffer count 0 becomes
// 1. Sel_chan_N is 2 although one channel is scanned, since this set-up gives the scan by its
// start and stop channel, here both 0.
TEST_F(PciBoardTest, OneChannelTimingAfterMaskCut)
{
    auto board = OpenBoard();
    // 0x41: bit 6 is not a channel, so channel 1 alone.
    ASSERT_TRUE(board->SetADParameters(0x41, 100, 0, 0, 1, omExtern, 0.001));
    EXPECT_EQ(board->ChannelMask(), 1);
    EXPECT_EQ(board->ChannelCount(), 1);
    EXPECT_EQ(board->ChannelSpan(), 1);
    EXPECT_EQ(board->BufferCount(), 1);
    EXPECT_EQ(CountLog(QStringLiteral("Logical channels: 0-0, ccnt=1")), 1);
    ASSERT_TRUE(board->Start());
    const TRecord r = Last();
    EXPECT_EQ(r.value("sr"), QString::number(kAI));
    ExpectFields(r, {{"Req_device", 0},
                     {"Req_subsystem", 1},
                     {"Req_op", 0},
                     {"Req_mode", 3},
                     {"Evt_Tim_type", 8},
                     {"Evt_Tim_rateChannel", 253},
                     {"Evt_Tim_rateMode", 0},
                     {"Evt_Tim_rateClock", 0},
                     {"Evt_Tim_rateGate", 1},
                     {"Evt_Tim_ratePeriod", 1000},
                     {"Evt_Str_type", 7},
                     {"Evt_Str_diChannel", -1},
                     {"Evt_Str_diMask", 1},
                     {"Evt_Str_diMatch", 0},
                     {"Evt_Str_diPattern", 0},
                     {"Evt_Stp_type", 5},
                     {"Sel_chan_format", 0},
                     {"Sel_chan_N", 2},
                     {"Sel_chan_start", 0},
                     {"Sel_chan_stop", 0},
                     {"Sel_chan_startGainCode", 200},
                     {"Sel_chan_stopGainCode", 200},
                     {"Sel_buf_samples", 100},
                     {"Sel_buf_N", 1},
                     {"Sel_buf_notify", 1},
                     {"Sel_taskFlags", 0}});
    EXPECT_EQ(CountLog(QStringLiteral("KPCI: AI Started")), 1);
}

// Two channels are read as a burst inside each sample period. A period of 0.0005 s is 500 ticks,
// or 2000 frames per second; conversions inside the burst run at 200000 Hz, which is 1000000 /
// 200000 = 5 ticks. One buffer holds 50 x 2 = 100 samples, and the 100 buffers asked for are cut
// to 64. The operating mode changes just the start and stop events.
TEST_F(PciBoardTest, BurstTimingAndStartEvents)
{
    auto board = OpenBoard();
    // With this entry set to 1 the start request carries mode 2; the tests that leave it alone see
    // mode 3.
    Lib().SetLDD("AI_DMA0", 0, 1);
    struct Case
    {
        TOpMode Mode;
        int Start, Stop;
    };
    for (const Case &c : {Case{omSoft, 1, 5}, Case{omFree, 1, 1}, Case{omExtern, 7, 5}}) {
        ASSERT_TRUE(board->SetADParameters(0x03, 50, 0, 100, 0, c.Mode, 0.0005));
        EXPECT_EQ(board->BufferCount(), 64);
        ASSERT_TRUE(board->Start());
        const TRecord r = Last();
        ExpectFields(r, {{"Req_mode", 2},
                         {"Evt_Tim_type", 8},
                         {"Evt_Tim_rateChannel", 253},
                         {"Evt_Tim_rateMode", 3},
                         {"Evt_Tim_rateClock", 0},
                         {"Evt_Tim_rateGate", 1},
                         {"Evt_Tim_ratePeriod", 500},
                         {"Evt_Tim_rateOnCount", 5},
                         {"Evt_Tim_ratePulses", 2},
                         {"Evt_Str_type", c.Start},
                         {"Evt_Stp_type", c.Stop},
                         {"Sel_chan_start", 0},
                         {"Sel_chan_stop", 1},
                         {"Sel_buf_samples", 100},
                         {"Sel_buf_N", 64}});
        // Needed for the next turn, as SetADParameters refuses while a task is running.
        ASSERT_TRUE(board->Stop());
    }
    EXPECT_EQ(CountLog(QStringLiteral("Set burst mode to Frame 2000.00 Burst 200000.00 2 Pulses, Ext=0")), 3);
}

// The trigger check adds channel 7 to the mask: 0x05 becomes 0x85. The scan runs without gaps from
// 7 round to 2, so it has four entries for three selected channels, and channel 1 is converted
// though nobody asked for it. Two scans of four entries make 8 samples and 8 pulses. The 4 buffers
// asked for become 64.
TEST_F(PciBoardTest, TriggerChannelScanAndFetch)
{
    auto board = OpenBoard();
    // Channels 1 and 3 with the trigger monitor: the scan runs 7, 0, 1, 2.
    ASSERT_TRUE(board->SetADParameters(0x05, 2, 3, 4, 1, omContExtern, 0.001));
    EXPECT_EQ(board->ChannelMask(), 0x85);
    EXPECT_EQ(board->ChannelCount(), 3);
    EXPECT_EQ(board->ChannelSpan(), 4);
    EXPECT_EQ(board->BufferCount(), 64);
    EXPECT_EQ(CountLog(QStringLiteral("Logical channels: 7-2, ccnt=4")), 1);
    // Period 2 ms = 2000 ticks; on count trunc(2000 * 0.995 / 2 / 4) = 248; 8 pulses.
    EXPECT_EQ(CountLog(QStringLiteral("rate prd=2000, rate on=248, pulses=8")), 1);
    ASSERT_TRUE(board->Start());
    ExpectFields(Last(), {{"Evt_Tim_rateMode", 3},
                          {"Evt_Tim_rateClock", 15},
                          {"Evt_Tim_ratePeriod", 2000},
                          {"Evt_Tim_rateOnCount", 248},
                          {"Evt_Tim_ratePulses", 8},
                          {"Evt_Str_type", 7},
                          {"Evt_Stp_type", 1},
                          {"Sel_chan_start", 7},
                          {"Sel_chan_stop", 2},
                          {"Sel_buf_samples", 8},
                          {"Sel_buf_N", 64}});

    // Counts the notifications. The event on request kAI must raise it once, and the one fired on
    // number 2 must leave it alone.
    int avail = 0;
    board->SetOnDataAvail([&](QObject *Sender) {
        EXPECT_EQ(Sender, board.get());
        ++avail;
    });
    // Element i * span + s holds 10 * i + s.
    const std::vector<float> data = {0, 1, 2, 3, 10, 11, 12, 13};
    Lib().SetBuffer(0, data.data(), int(data.size()));
    Lib().Fire(kAI, dlEvtBufferFilled, 0, 1);
    Lib().Fire(kAI, dlEvtBufferFilled, 1, 2); // not the analog input: ignored
    EXPECT_EQ(avail, 1);
    EXPECT_EQ(CountLog(QStringLiteral("KPCI buffer 0 filled, serno:1")), 1);

    // The value -99 marks what the fetch did not write. The target arrays are indexed by channel
    // number, not by place in the scan: channel 7 comes first in the data but goes to out[7].
    // Channel 1 was converted as a gap filler, so its values 2 and 12 are dropped and out[1] keeps
    // -99.
    std::vector<std::vector<float>> out(8, std::vector<float>(2, -99));
    TVoltageBuffers buffers;
    for (int c = 0; c < 8; ++c)
        buffers[size_t(c)] = out[size_t(c)].data();
    int block = 0;
    ASSERT_TRUE(board->GetVoltageBlock(buffers, block));
    EXPECT_EQ(block, 1);
    EXPECT_EQ(out[7], (std::vector<float>{0, 10}));
    EXPECT_EQ(out[0], (std::vector<float>{1, 11}));
    EXPECT_EQ(out[2], (std::vector<float>{3, 13}));
    EXPECT_EQ(out[1], (std::vector<float>{-99, -99}));
    // A filled buffer is handed out once; with no new event there is nothing more to fetch.
    EXPECT_FALSE(board->GetVoltageBlock(buffers, block));
}

// Blocks are delivered by the serial number given when a buffer fills, not by buffer index.
// Otherwise data would come out of order as soon as the ring of buffers wraps round.
TEST_F(PciBoardTest, FetchDeliversOldestSerialAndKeepsOverrunData)
{
    auto board = OpenBoard();
    ASSERT_TRUE(board->SetADParameters(0x01, 1, 0, 8, 0, omFree, 0.001));
    ASSERT_TRUE(board->Start());
    // Buffers 3, 4, 1, 2, 0 fill in that order: buffer 0 gets serial 5, 1 serial 3, 2 serial 4.
    for (int index : {3, 4, 1, 2, 0}) {
        const float v = float(100 + index);
        Lib().SetBuffer(index, &v, 1);
        Lib().Fire(kAI, dlEvtBufferFilled, index, 1);
    }
    // Buffer 1 fills a second time before it was read. That is reported as an overrun, but the
    // buffer keeps serial 3 and is still delivered in its old place, between buffers 4 and 2.
    Lib().Fire(kAI, dlEvtBufferFilled, 1, 1);
    EXPECT_EQ(m_errors, QStringList{QStringLiteral("AI Buffer overrun (no read)")});

    float sample = 0;
    TVoltageBuffers buffers{};
    buffers[0] = &sample;
    QList<std::pair<int, float>> got;
    int block = 0;
    // Runs until the fetch finds no further buffer, so the comparison also shows that the refilled
    // buffer 1 is not delivered twice.
    while (board->GetVoltageBlock(buffers, block))
        got.append({block, sample});
    const QList<std::pair<int, float>> expected = {{1, 103}, {2, 104}, {3, 101}, {4, 102}, {5, 100}};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(CountLog(QStringLiteral("KPCI read buffer 1, serno:3")), 1);

    // A loss reported by the driver is counted apart from the overrun above: after both, DataLost
    // is 1.
    Lib().Fire(kAI, dlEvtDataLost, 6, 0);
    EXPECT_EQ(board->DataLost(), 1);
    EXPECT_EQ(CountLog(QStringLiteral("KPCI SR: Data lost, Bufidx: 6")), 1);
}

// Follows one analog task through its states. The order of the steps counts, because each part
// starts from the state the one before has left.
TEST_F(PciBoardTest, StartStopAndServiceEvents)
{
    auto board = OpenBoard();
    EXPECT_FALSE(board->Start());
    EXPECT_EQ(m_errors, QStringList{QStringLiteral("no AD task defined!")});
    m_errors.clear();

    ASSERT_TRUE(board->SetADParameters(0x01, 10, 0, 1, 1, omSoft, 0.001));
    int started = 0, done = 0;
    board->SetOnTaskStart([&](QObject *) { ++started; });
    ASSERT_TRUE(board->Start());
    EXPECT_FALSE(board->Start());
    EXPECT_EQ(m_errors, QStringList{QStringLiteral("task is running, stop first")});
    // The start event calls the handler, and the task is still running after it.
    Lib().Fire(kAI, dlEvtServiceStart, 1, 0);
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(board->IsRunning());

    // Driver says the task ended, no event yet: stop succeeds, state untouched.
    Lib().EndTask(kAI);
    // Remembers the index of the next request. Stop first asks the driver for the task's status
    // with operation 3; as the task has ended there, no stop request follows, and the count grows
    // by exactly one.
    const int before = Count();
    EXPECT_TRUE(board->Stop());
    EXPECT_EQ(board->AIState(), TKPCI::stRunning);
    EXPECT_EQ(Req(before).value("Req_op"), QStringLiteral("3"));
    EXPECT_EQ(Count(), before + 1);

    // Service done without handler, then with one.
    Lib().Fire(kAI, dlEvtServiceDone, 1, 0);
    EXPECT_EQ(board->AIState(), TKPCI::stIdle);
    EXPECT_EQ(CountLog(QStringLiteral("KPCI svc done: ignored")), 1);
    // Stopping an idle task counts as success, so callers need not ask for the state first.
    EXPECT_TRUE(board->Stop());
    EXPECT_EQ(CountLog(QStringLiteral("KPCI Stop ADU: already stopped")), 1);

    // The done handler is set just now, which is why the earlier service event was logged as
    // "ignored". Stop itself already brings the state to idle; over the stop and the event fired
    // after it, the handler must run once in total.
    board->SetOnTaskDone([&](QObject *) { ++done; });
    ASSERT_TRUE(board->Start());
    EXPECT_TRUE(board->Stop());
    EXPECT_EQ(CountLog(QStringLiteral("KPCI Stop ADU: done")), 1);
    EXPECT_EQ(board->AIState(), TKPCI::stIdle);
    Lib().Fire(kAI, dlEvtServiceDone, 1, 0);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(CountLog(QStringLiteral("KPCI svc done: call")), 1);

    // With these flags the driver does not end the task, so Stop returns false and logs the
    // failure.
    Lib().SetFlags(1, 1, 0);
    ASSERT_TRUE(board->Start());
    EXPECT_FALSE(board->Stop());
    EXPECT_EQ(CountLog(QStringLiteral("KPCI Stop ADU: failed")), 1);

    // The task that could not be stopped must be gone before the next Start, which would otherwise
    // fail with "task is running, stop first" and never reach the driver. The result armed here is
    // met by the start request, and its text is passed on unchanged.
    Lib().SetNextResult(9, "buffer busy");
    Lib().SetFlags(0, 1, 0);
    Lib().EndTask(kAI);
    Lib().Fire(kAI, dlEvtServiceDone, 1, 0);
    m_errors.clear();
    EXPECT_FALSE(board->Start());
    EXPECT_EQ(m_errors, QStringList{QStringLiteral("buffer busy")});
}

// Frequencies too low for one counter are split over two in a row. 1000000 / 10 = 100000 ticks
// become 50000 on counter 0, and counter 1, clocked from source 18 instead of 0, divides by 2. The
// product gives back 10 Hz as the actual rate.
TEST_F(PciBoardTest, InternalTriggerCounters)
{
    auto board = OpenBoard();
    // 10 Hz at 1 us: 100,000 ticks, halved once to 50,000 on counter 0, counter 1 divides by 2.
    ASSERT_TRUE(board->StartInternalTrigger(10.0f));
    // Two requests from Open plus one start per counter, counter 0 before counter 1.
    ASSERT_EQ(Count(), 4);
    const TRecord c0 = Req(2), c1 = Req(3);
    EXPECT_EQ(c0.value("sr"), QString::number(kCT0));
    EXPECT_EQ(c1.value("sr"), QString::number(kCT1));
    ExpectFields(c0, {{"Req_subsystem", 5},
                      {"Req_mode", 1},
                      {"Req_op", 0},
                      {"Evt_Tim_type", 8},
                      {"Evt_Str_type", 0},
                      {"Evt_Stp_type", 0},
                      {"Evt_Tim_rateChannel", 0},
                      {"Evt_Tim_rateClock", 0},
                      {"Evt_Tim_ratePeriod", 50000},
                      {"Evt_Tim_rateMode", 0},
                      {"Evt_Tim_rateGate", 1},
                      {"Evt_Tim_rateOnCount", 0},
                      {"Evt_Tim_ratePulses", 0},
                      {"Evt_Tim_rateOutput", 5}});
    ExpectFields(c1, {{"Evt_Tim_rateChannel", 1}, {"Evt_Tim_rateClock", 18}, {"Evt_Tim_ratePeriod", 2}});
    EXPECT_FLOAT_EQ(board->ActualTriggerRate(), 10.0f);
    EXPECT_NE(board->CounterTask(0), 0);
    EXPECT_NE(board->CounterTask(1), 0);
    EXPECT_EQ(board->CTState(), TKPCI::stRunning);

    // A new start stops the cascade first; 1 kHz runs on counter 1 alone.
    ASSERT_TRUE(board->StartInternalTrigger(1000.0f));
    // The four from before, two stops for the old pair and one start. At 1000 Hz the 1000 ticks
    // fit into counter 1, so counter 0 keeps no task.
    ASSERT_EQ(Count(), 7);
    EXPECT_EQ(Req(4).value("Req_op"), QStringLiteral("1"));
    EXPECT_EQ(Req(5).value("Req_op"), QStringLiteral("1"));
    ExpectFields(Req(6), {{"sr", kCT1}, {"Evt_Tim_rateClock", 0}, {"Evt_Tim_ratePeriod", 1000}});
    EXPECT_FLOAT_EQ(board->ActualTriggerRate(), 1000.0f);
    EXPECT_EQ(board->CounterTask(0), 0);

    EXPECT_TRUE(board->StopInternalTrigger());
    EXPECT_EQ(board->CounterTask(1), 0);
    EXPECT_EQ(board->CTState(), TKPCI::stIdle);
    // A second stop succeeds without doing anything and leaves a log line. The one above did real
    // work, so the line appears once.
    EXPECT_TRUE(board->StopInternalTrigger());
    EXPECT_EQ(CountLog(QStringLiteral("KPCI Stop CTC: did not run, skipped")), 1);

    // A rate of 0 has no period. The start fails, and the actual rate reads -1 instead of keeping
    // the 1000 of the last good start.
    EXPECT_FALSE(board->StartInternalTrigger(0.0f));
    EXPECT_FLOAT_EQ(board->ActualTriggerRate(), -1.0f);
}

// Moves the test clock while the board waits inside StopInternalTrigger: Step ms at every
// turn of the wait's loop up to Until - 1, which it keeps for ten turns before the last
// millisecond. At calls Event once the clock has reached it.
struct TWaitClock
{
    // Without eventAt and event the clock simply runs to the time-out. The clock is held by
    // reference and must outlive this object.
    TWaitClock(TTestClock &clock, qint64 step, qint64 until, qint64 eventAt = -1, std::function<void()> event = {})
        : Clock(clock), Step(step), Until(until), EventAt(eventAt), Event(std::move(event))
    {
    }

    TTestClock &Clock;
    qint64 Step;
    qint64 Until;
    qint64 EventAt;
    std::function<void()> Event;
    // Goes past 10 if the wait lasts longer, but the clock is moved on just at the tenth turn, so
    // it stops at exactly Until.
    int TurnsAtTheEdge = 0;
    QTimer Timer;

    // The wait must process Qt events, or the timer never fires and the clock stands still. With
    // step 250 and limit 2000 the clock goes 250, 500 and so on to 1750, then by 249 to 1999,
    // stays there for ten turns and ends at 2000. The slot captures this object; the connection
    // ends with Timer, which is its own member.
    void Start()
    {
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            // The event is taken out before it is called, so it fires once, and a test can tell
            // from the empty Event that it did. The check comes before the clock moves, so a
            // moment reached in one turn is acted on in the next.
            if (Event && Clock.NowMs() >= EventAt) std::exchange(Event, {})();
            if (Clock.NowMs() < Until - 1)
                Clock.Advance(std::min(Step, Until - 1 - Clock.NowMs()));
            else if (++TurnsAtTheEdge == 10)
                Clock.Advance(1);
        });
        Timer.start(1);
    }
};

// The driver never confirms the stop, yet StopInternalTrigger must return. After the time-out it
// still reports success, forgets the counter's task and goes to idle, so a later start is not
// blocked by the lost event.
TEST_F(PciBoardTest, StopTriggerWithoutServiceDoneIsBounded)
{
    TTestClock clock;
    // Declared before the board, so that the board is destroyed first, while the test clock is
    // still in force.
    TScopedClock scoped(clock);
    auto board = OpenBoard();
    // With these flags the stop brings no service done event by itself, which forces the board
    // into its waiting loop.
    Lib().SetFlags(0, 0, 0);
    ASSERT_TRUE(board->StartInternalTrigger(1000.0f));
    TWaitClock time{clock, 250, TKPCI::kStopTriggerTimeoutMs};
    time.Start();
    EXPECT_TRUE(board->StopInternalTrigger());
    // Not given up a millisecond early, and at once when the 2 s were over.
    EXPECT_GE(time.TurnsAtTheEdge, 10);
    EXPECT_EQ(clock.NowMs(), 2000);
    EXPECT_EQ(board->CounterTask(1), 0);
    EXPECT_EQ(board->CTState(), TKPCI::stIdle);
    EXPECT_EQ(CountLog(QStringLiteral("KPCI Stop CTC: no service done, time-out")), 1);
}

// The confirmation comes late but in time. The event goes to kCT1, as 1000 Hz runs on counter 1
// alone. With steps of 100 ms it fires once the clock shows 1500, and the wait must then end
// before the limit of 2000 without a time-out line.
TEST_F(PciBoardTest, StopTriggerEndsWithTheLateServiceDone)
{
    TTestClock clock;
    TScopedClock scoped(clock);
    auto board = OpenBoard();
    Lib().SetFlags(0, 0, 0);
    ASSERT_TRUE(board->StartInternalTrigger(1000.0f));
    ASSERT_NE(board->CounterTask(1), 0);
    TWaitClock time{clock, 100, TKPCI::kStopTriggerTimeoutMs, 1500, [] { Lib().Fire(kCT1, dlEvtServiceDone, 5, 0); }};
    time.Start();
    EXPECT_TRUE(board->StopInternalTrigger());
    // Empty means that the event was fired; the wait did not end for another reason before it.
    EXPECT_FALSE(time.Event);
    EXPECT_GE(clock.NowMs(), 1500);
    EXPECT_LT(clock.NowMs(), 2000);
    EXPECT_EQ(board->CounterTask(1), 0);
    EXPECT_EQ(CountLog(QStringLiteral("KPCI Stop CTC: no service done, time-out")), 0);
}

// An exception thrown in a user's handler is caught inside the board's event routine, shown once
// as a message and logged. The task keeps its running state, since the driver has in fact started
// it. The responder takes the message in place of a real dialog.
TEST_F(PciBoardTest, AnExceptionOfAnEventHandlerStaysOutOfTheDriver)
{
    TRecordingResponder responder;
    auto board = OpenBoard();
    ASSERT_TRUE(board->SetADParameters(0x01, 10, 0, 1, 1, omSoft, 0.001));
    int started = 0;
    board->SetOnTaskStart([&](QObject *) {
        ++started;
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    });
    ASSERT_TRUE(board->Start());
    // The double calls the board's event routine as the driver would; nothing may unwind
    // through it.
    Lib().Fire(kAI, dlEvtServiceStart, 1, 0);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(board->AIState(), TKPCI::stRunning);
    EXPECT_EQ(responder.Texts(), QStringList{QStringLiteral("Invalid floating point operation")});
    EXPECT_EQ(CountLog(QStringLiteral("Exception in KPCI driver event: Invalid floating point operation")), 1);
    // The next event is handled as ever.
    board->SetOnTaskStart({});
    Lib().Fire(kAI, dlEvtServiceDone, 1, 0);
    EXPECT_EQ(board->AIState(), TKPCI::stIdle);
}

// The failure is armed before OpenBoard, because the board creates its requests while opening. The
// opening still succeeds: a board without the digital request can measure, but its ports stay
// unconfigured with mode -1.
TEST_F(PciBoardTest, PortWriteWithoutItsDriverRequestFails)
{
    Lib().SetCreateFails(kDIO); // the driver ran out of requests after the analog ones
    auto board = OpenBoard();
    board->SelectOutputPort(1);
    EXPECT_EQ(board->PortMode(1), -1);
    m_errors.clear();
    // True means failure for this method; a successful write returns false, as
    // DigitalPortAndAmplifierBits shows.
    EXPECT_TRUE(board->WriteDigitalPort(0x5A, false));
    EXPECT_EQ(m_errors, QStringList{QStringLiteral("driver request not available")});
}

// A port is configured as output by its own request before the first write, and its mode is then
// remembered as 4. The second SelectOutputPort therefore sends nothing: the count stays at one
// configuration plus one write.
TEST_F(PciBoardTest, DigitalPortAndAmplifierBits)
{
    auto board = OpenBoard();
    const int start = Count();
    board->SelectOutputPort(1);
    ASSERT_EQ(Count(), start + 1);
    const TRecord conf = Last();
    EXPECT_EQ(conf.value("sr"), QString::number(kDIO));
    // The flag word is cast to int because the record holds signed numbers: 0xFFFFC000 appears as
    // -16384.
    ExpectFields(conf, {{"Req_device", 0},
                        {"Req_subsystem", 4},
                        {"Req_mode", 0},
                        {"Req_op", 5},
                        {"Evt_Tim_type", 10},
                        {"Evt_Tim_dioChannel", 1},
                        {"Evt_Tim_dioMode", 0},
                        {"Evt_Str_type", 0},
                        {"Evt_Stp_type", 0},
                        {"Sel_taskFlags", int(0xFFFFC000u)}});
    EXPECT_EQ(board->PortMode(1), 4);
    EXPECT_FALSE(board->WriteDigitalPort(0x5A, true));
    ExpectFields(Last(), {{"Req_subsystem", 4},
                          {"Req_mode", 1},
                          {"Req_op", 0},
                          {"Evt_Tim_type", 0},
                          {"Sel_chan_N", 1},
                          {"Sel_chan_start", 1},
                          {"Sel_chan_stop", 1},
                          {"Sel_buf_N", 0},
                          {"Res_Sta_ioValue", 0x5A}});
    board->SelectOutputPort(1);
    EXPECT_EQ(Count(), start + 2); // already an output

    // Amplifier 2, first byte 0x01, the rest 0: expected port values by hand.
    std::vector<int> expected = {15};
    const std::array<uint8_t, 8> settings = {0x01, 0, 0, 0, 0, 0, 0, 0};
    // Each bit takes two writes, the second 32 lower than the first, and a set bit adds 16 to
    // both: 63 then 31 for a one, 47 then 15 for a zero. The one in 0x01 is expected in the first
    // pair, so the lowest bit of the first byte leads. With 15 in front and 13, 15 at the end this
    // makes 1 + 128 + 2 = 131 writes.
    for (int byte = 0; byte < 8; ++byte)
        for (int bit = 0; bit < 8; ++bit) {
            const bool one = byte == 0 && bit == 0;
            expected.push_back(one ? 63 : 47);
            expected.push_back(one ? 31 : 15);
        }
    // 13 is 15 with bit 1 cleared, and the next write sets it again; this pulse for amplifier 2
    // closes the sequence.
    expected.push_back(13);
    expected.push_back(15);
    const int before = Count();
    board->WriteAmplifierBits(settings, 2);
    std::vector<int> written;
    // Keeps just the writes to port 2. The request that configures the port has operation 5 and
    // would otherwise shift the list.
    for (int i = before; i < Count(); ++i) {
        const TRecord r = Req(i);
        if (r.value("Req_op") == QLatin1String("0") && r.value("Sel_chan_start") == QLatin1String("2"))
            written.push_back(r.value("Res_Sta_ioValue").toInt());
    }
    EXPECT_EQ(written, expected);
    EXPECT_EQ(board->PortMode(2), 4);

    // Refused with a message. The list is compared in full, so it also shows that the writes above
    // raised no error.
    board->WriteAmplifierBits(settings, 5);
    EXPECT_EQ(m_errors, QStringList{QStringLiteral("ill. ampl. no. (1..4): 5")});

    // A failed write ends the sequence and reports the driver's message.
    m_errors.clear();
    const int from = Count();
    // Port 2 is already an output, so the next request is the first write itself. It fails, and
    // the remaining 130 are not sent.
    Lib().SetNextResult(3, "port fault");
    board->WriteAmplifierBits(settings, 1);
    EXPECT_EQ(Count(), from + 1);
    EXPECT_TRUE(board->PortError());
    EXPECT_EQ(m_errors, QStringList{QStringLiteral("port fault")});
}

} // namespace

// What the driver reports is kept even if Open then refuses the board, so a caller can tell the
// user what the board has. Known stays false when Open ends before the driver was asked.
TEST_F(PciBoardTest, CapabilitiesAreKnownAlsoWhenTheBoardIsRefused)
{
    {
        TKPCI board;
        EXPECT_FALSE(board.Open(QStringLiteral("KPCI3100")));
        EXPECT_FALSE(board.Capabilities().Known); // no board registered: no driver answered
    }
    RegisterBoard();
    // Four inputs are too few and make Open fail, as in OpenFailuresLeaveSimulation. The feature
    // map with bits 4 and 2 stands for digital output and analog input, without digital input and
    // counter.
    Lib().SetLDD("AI_nChan", 0, 4);
    Lib().SetLDD("Dev_FeatureMap", 0, (1 << 4) | (1 << 2));
    TKPCI board;
    EXPECT_FALSE(board.Open(QStringLiteral("KPCI3100")));
    const TPciCapabilities caps = board.Capabilities();
    EXPECT_TRUE(caps.Known);
    EXPECT_TRUE(caps.DigitalOutput);
    EXPECT_FALSE(caps.DigitalInput);
    EXPECT_TRUE(caps.AnalogInput);
    EXPECT_FALSE(caps.Counter);
    EXPECT_EQ(caps.AnalogInputs, 4);
    // The number of inputs is passed on as the driver gives it, even though DigitalInput is false;
    // test the flag before using the number.
    EXPECT_EQ(caps.DigitalInputs, 24);
}

// Here the caller gives the scan order entry by entry, and the rate counts single conversions, not
// scans: 28000 Hz over four entries is 7000 Hz per channel. 1000000 / 28000 = 35.7 ticks is
// rounded to 36. There is no burst, so the rate mode stays 0 even with several channels. A buffer
// holds 4 x 2048 = 8192 samples.
TEST_F(PciBoardTest, ChannelListTaskInScanOrder)
{
    auto board = OpenBoard();
    // The sync line first, then channels 1, 2 and 3: 28 kHz over four entries.
    ASSERT_TRUE(board->SetADChannelList({7, 0, 1, 2}, 2048, 32, omFree, 28000));
    EXPECT_EQ(board->ChannelMask(), 0x87);
    EXPECT_EQ(board->ChannelSpan(), 4);
    EXPECT_EQ(board->BufferCount(), 32);
    EXPECT_EQ(board->ChannelList(), (std::vector<int>{7, 0, 1, 2}));
    ASSERT_TRUE(board->Start());
    ExpectFields(Last(), {{"Req_device", 0},
                          {"Req_subsystem", 1},
                          {"Req_op", 0},
                          {"Req_mode", 3},
                          {"Evt_Tim_type", 8},
                          {"Evt_Tim_rateChannel", 253},
                          {"Evt_Tim_rateMode", 0},
                          {"Evt_Tim_rateClock", 0},
                          {"Evt_Tim_rateGate", 1},
                          {"Evt_Tim_ratePeriod", 36}, // 1 / 28 kHz in 1 us ticks
                          {"Evt_Str_type", 1},
                          {"Evt_Stp_type", 1},
                          {"Sel_chan_format", 0},
                          {"Sel_chan_N", 4},
                          {"Sel_chan_start", 7},
                          {"Sel_chan_stop", 2},
                          {"Sel_chan_startGainCode", 200},
                          {"Sel_chan_stopGainCode", 200},
                          {"Sel_chan_list[0]", 7},
                          {"Sel_chan_list[1]", 0},
                          {"Sel_chan_list[2]", 1},
                          {"Sel_chan_list[3]", 2},
                          {"Sel_chan_gainCodeList[0]", 200},
                          {"Sel_chan_gainCodeList[3]", 200},
                          {"Sel_buf_samples", 4 * 2048},
                          {"Sel_buf_N", 32},
                          {"Sel_buf_notify", 1},
                          {"Sel_taskFlags", 0}});
    // The second set-up below would be refused while the first task runs.
    ASSERT_TRUE(board->Stop());

    // Without the sync line: one buffer of n scans, ended by the terminal count.
    ASSERT_TRUE(board->SetADChannelList({3}, 256, 1, omSoft, 1000));
    ASSERT_TRUE(board->Start());
    ExpectFields(Last(), {{"Evt_Tim_ratePeriod", 1000},
                          {"Evt_Str_type", 1},
                          {"Evt_Stp_type", 5},
                          {"Sel_chan_N", 1},
                          {"Sel_chan_start", 3},
                          {"Sel_chan_list[0]", 3},
                          {"Sel_buf_samples", 256},
                          {"Sel_buf_N", 1}});
    EXPECT_TRUE(m_errors.isEmpty());
}

// A list is refused as a whole if it is empty or names a channel outside 0 to 7, even when its
// other entries are valid, as in {7, 8}. omContExtern is not offered for lists, and a rate of 0
// gives no sample period.
TEST_F(PciBoardTest, ChannelListRefusals)
{
    auto board = OpenBoard();
    struct Case
    {
        std::vector<int> Channels;
        TOpMode Mode;
        double Rate;
        QString Error;
    };
    const QList<Case> cases = {
        {{}, omFree, 1000, QStringLiteral("illegal channel mask")},
        {{7, 8}, omFree, 1000, QStringLiteral("illegal channel mask")},
        {{-1}, omFree, 1000, QStringLiteral("illegal channel mask")},
        {{0}, omContExtern, 1000, QStringLiteral("illegal operating mode for a channel list")},
        {{0}, omFree, 0, QStringLiteral("illegal sample period")},
    };
    for (const Case &c : cases) {
        m_errors.clear();
        EXPECT_FALSE(board->SetADChannelList(c.Channels, 16, 1, c.Mode, c.Rate));
        EXPECT_EQ(m_errors, QStringList{c.Error});
    }
}

// The place in the list decides which channel a value belongs to. In scans of three entries,
// element 5 = 1 * 3 + 2 holds 12 and goes to out[2][1]. Unlike the scan by mask, channel 1 between
// 0 and 2 is not converted at all, so it takes no place in the data.
TEST_F(PciBoardTest, ChannelListFetchFollowsTheList)
{
    auto board = OpenBoard();
    ASSERT_TRUE(board->SetADChannelList({7, 0, 2}, 2, 32, omFree, 3000));
    ASSERT_TRUE(board->Start());
    // Element i * 3 + s holds 10 * i + s, in counts.
    const std::vector<float> data = {0, 1, 2, 10, 11, 12};
    Lib().SetBuffer(0, data.data(), int(data.size()));
    Lib().Fire(kAI, dlEvtBufferFilled, 0, 1);
    std::vector<std::vector<float>> out(8, std::vector<float>(2, -99));
    TVoltageBuffers buffers;
    for (int c = 0; c < 8; ++c)
        buffers[size_t(c)] = out[size_t(c)].data();
    int block = 0;
    ASSERT_TRUE(board->GetVoltageBlock(buffers, block));
    EXPECT_EQ(out[7], (std::vector<float>{0, 10}));
    EXPECT_EQ(out[0], (std::vector<float>{1, 11}));
    EXPECT_EQ(out[2], (std::vector<float>{2, 12}));
    EXPECT_EQ(out[1], (std::vector<float>{-99, -99}));
}

// Whether a handler is set decides what a data loss does. With one, the board calls it, stops the
// task and starts it again from inside the event, so the caller need not restart it.
TEST_F(PciBoardTest, DataLostWithAHandlerStartsTheTaskAgain)
{
    auto board = OpenBoard();
    ASSERT_TRUE(board->SetADChannelList({7, 0}, 2048, 32, omFree, 2000));
    ASSERT_TRUE(board->Start());
    // Without a handler the loss is only counted, as for the full-field programs.
    int before = Count();
    Lib().Fire(kAI, dlEvtDataLost, 4, 0);
    EXPECT_EQ(Count(), before);

    int lost = 0;
    board->SetOnDataLost([&](QObject *) { ++lost; });
    // Taken again, so that the two indices below count from the second event.
    before = Count();
    Lib().Fire(kAI, dlEvtDataLost, 5, 0);
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(board->DataLost(), 2);
    // Exactly two requests: operation 1 stops the task, operation 0 starts it. The loss counter
    // runs on over the restart and reads 2, the loss without a handler included.
    ASSERT_EQ(Count(), before + 2);
    ExpectFields(Req(before), {{"Req_subsystem", 1}, {"Req_op", 1}});
    ExpectFields(Req(before + 1), {{"Req_subsystem", 1}, {"Req_op", 0}});
    EXPECT_EQ(board->AIState(), TKPCI::stRunning);
    EXPECT_TRUE(m_errors.isEmpty());
}
