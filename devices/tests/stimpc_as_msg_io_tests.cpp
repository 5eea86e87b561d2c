/*
 * Tests a serial message link from its wire format up to its recovery from a silent peer. An
 * ordinary command is framed, written to the port and sets a pending flag; received bytes go
 * through CommRecv, which hands whole messages to the handler and clears that flag. Watchdog ticks
 * count while the flag is set, and at 20 the link goes offline, reopens the port and sends a reset
 * and an alive check. One fixture uses a fake port, the other a simulated computer on a
 * pseudo-terminal.
 */
#include "devices/serial/small_cport.h"
#include "devices/stimpc/as_msg_io.h"
#include "devices/stimpc/stim_commands.h"
#include "devices/testkit/devices_fixture.h"
#include "devices/testkit/fake_serial_transport.h"
#include "devices/testkit/sim_stim_computer.h"
#include "platform/testkit/bytes.h"
#include "platform/testkit/wait_until.h"
#include "platform/ui/message_dialogs.h"

#include <stdexcept>

namespace {
// Data bytes that count up, so a shifted or cut data area shows.
QByteArray Counting(int count)
{
    QByteArray data;
    // The bytes run 2, 5, 8 and wrap at 256; as 3 is odd, they repeat only after 256 bytes, so a
    // smaller shift changes them.
    for (int i = 0; i < count; ++i)
        data.append(char(i * 3 + 2));
    return data;
}

// Frames as the stimulation computer sends them, written here by hand.
QByteArray Frame(uint8_t command, const QByteArray &data = {})
{
    return TSimStimComputer::Frame(command, data);
}

// The reset frame has no length field; a reader that doesn't know it takes AA FF as the length
// 0xFFAA.
const QByteArray kResetFrame = Bytes({0xA5, 0xAA, 0xFF});
// The length is sent low byte first and counts the command byte plus the data, so it is 1 here.
const QByteArray kAliveFrame = Bytes({0xA5, 0x01, 0x00, 0xF0});
const QString kOfflineText = QStringLiteral("Stimulation Device or Connection not available, Offline !");

struct TMessage
{
    uint8_t Command;
    QByteArray Data;
    bool operator==(const TMessage &other) const = default;
};

// A transport whose open throws, as a broken driver could.
class TThrowingTransport : public TFakeSerialTransport
{
public:
    using TFakeSerialTransport::TFakeSerialTransport;
    bool Open(const QString &, int &) override { throw std::runtime_error("driver refused the port"); }
};
} // namespace

// A link on the fake port COM2 with a handler that keeps every message it is given.
class ASMsgIO : public DevicesFixture
{
protected:
    void SetUp() override
    {
        DevicesFixture::SetUp();
        Link = std::make_unique<TASMsgIO>();
        Link->SetOnCmdReceive([this](TASMsgIO *sender, uint8_t cmd, const uint8_t *dp) {
            // The handler gets no length with dp, so it asks the sender, whose count holds only
            // during the call and is 0 afterwards. The bytes are copied into Delivered, so later
            // messages can't alter them.
            Delivered << TMessage{cmd, QByteArray(reinterpret_cast<const char *>(dp), sender->ReceivedCount())};
        });
    }
    void TearDown() override
    {
        // The link goes first because its destructor still closes the port and writes a log line.
        Link.reset();
        DevicesFixture::TearDown();
    }

    void OpenLink()
    {
        Link->Open(QStringLiteral("COM2"), 57600);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(Link->ComRunning());
    }

    void Send(uint8_t command, const QByteArray &data = {})
    {
        Link->SendCmd(command, Data(data), uint16_t(data.size()));
    }

    // Feeds the bytes to the link directly, so the result is there on return, with no event loop
    // and no open port needed.
    void Receive(const QByteArray &bytes) { Link->CommRecv(Link->Port(), Data(bytes), int(bytes.size())); }

    // The watchdog's timer firing count times.
    void Tick(int count)
    {
        for (int i = 0; i < count; ++i)
            Link->WatchdogTick();
    }

    TFakeSerialPorts Ports;
    // Com2 refers into Ports, and Link uses those ports, so the order of these members matters:
    // Ports has to be built first and destroyed last.
    TFakeSerialDevice &Com2 = Ports.Add(QStringLiteral("COM2"));
    std::unique_ptr<TASMsgIO> Link;
    QList<TMessage> Delivered;
};

TEST_F(ASMsgIO, OpenSetsTheLine)
{
    EXPECT_EQ(Link->PortName(), QStringLiteral("COM2"));
    EXPECT_EQ(Link->BaudRate(), 57600u);
    EXPECT_FALSE(Link->ComRunning());
    EXPECT_FALSE(Link->Offline());
    EXPECT_FALSE(Link->GetWatchTimeouts());
    EXPECT_FALSE(Link->WatchdogActive());
    EXPECT_EQ(Link->WatchIntervalMs(), 1000);
    EXPECT_EQ(Link->FramesSent(), 0);

    TFakeSerialDevice &com4 = Ports.Add(QStringLiteral("COM4"));
    Link->Open(QStringLiteral("com4"), 115200);
    EXPECT_TRUE(Link->ComRunning());
    EXPECT_EQ(Link->PortName(), QStringLiteral("com4"));
    EXPECT_EQ(com4.Settings.BaudRate, 115200u);
    EXPECT_EQ(com4.Settings.DataBits, 8);
    EXPECT_EQ(com4.Settings.StopBits, 1); // one and a half
    EXPECT_FALSE(com4.Settings.EvenParity);
    EXPECT_FALSE(com4.Settings.Handshake);
    EXPECT_EQ(Link->Port()->ReservedWord(), 1u);

    // A new Open closes the port first; a port that does not open leaves the link stopped,
    // reported by the port itself.
    Link->Open(QStringLiteral("COM9"), 57600);
    // COM9 was never added to the fake ports, so the open fails with code 2; COM4 is closed all
    // the same, since closing comes before the attempt.
    EXPECT_FALSE(Link->ComRunning());
    EXPECT_FALSE(com4.IsOpen());
    EXPECT_EQ(com4.Kinds().count(TFakeSerialEvent::Close), 1);
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Com error: Unable to open com port (win error code: 2)")));

    Link->Open(QStringLiteral("COM4"), 57600);
    ASSERT_TRUE(com4.IsOpen());
    Link.reset();
    EXPECT_FALSE(com4.IsOpen());
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Close SBC COM")));
    EXPECT_EQ(LogTagOf(QStringLiteral("Close SBC COM")), QStringLiteral("SBC"));
}

TEST_F(ASMsgIO, ExceptionWhileOpeningIsShown)
{
    TScopedSerialTransportFactory factory([this] { return std::make_unique<TThrowingTransport>(Ports); });
    TRecordingResponder responder;
    TASMsgIO link;
    link.Open(QStringLiteral("COM2"), 57600);
    EXPECT_FALSE(link.ComRunning());
    EXPECT_EQ(responder.Texts(), QStringList{QStringLiteral("driver refused the port")});
}

TEST_F(ASMsgIO, FramesOnTheWire)
{
    OpenLink();
    struct TCase
    {
        const char *title;
        uint8_t command;
        QByteArray data;
        QByteArray frame; // empty: nothing sent
        const char *logLine;
        bool pending; // afterwards, starting from clear
    };
    // L in the log is the whole frame: start byte, two length bytes, command and data, so 3 data
    // bytes give 7. For 512 data bytes the length field is 513 = 0x0201, sent as 01 02; with one
    // byte more the command is refused, neither counted nor pending. C_HALT drops its data, as the
    // reset frame has no room for them.
    const TCase cases[] = {
        {"no data", C_START, {}, Bytes({0xA5, 0x01, 0x00, 0x22}), "Sent: 22 C_START   L=4", true},
        {"three data bytes", C_PATTERN, Bytes({0x07, 0xA5, 0x00}), Bytes({0xA5, 0x04, 0x00, 0x11, 0x07, 0xA5, 0x00}),
         "Sent: 11 C_PATTERN L=7", true},
        {"512 data bytes", C_FILETRX, Counting(512), Bytes({0xA5, 0x01, 0x02, 0xA0}) + Counting(512),
         "Sent: A0 C_FILETRX L=516", true},
        {"513 data bytes",
         C_FILETRX,
         Counting(513),
         {},
         "Not sent: A0 C_FILETRX, 513 data bytes, at most 512 fit a frame",
         false},
        {"reset", C_HALT, Counting(5), kResetFrame, "Sent: FF C_HALT    L=3", false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.title);
        Com2.ClearRecord();
        Receive(kAliveFrame); // clears the pending flag
        ASSERT_FALSE(Link->ResponsePending());
        const int framesBefore = Link->FramesSent();
        Send(c.command, c.data);
        EXPECT_EQ(Com2.Written(), c.frame);
        EXPECT_EQ(Link->ResponsePending(), c.pending);
        EXPECT_EQ(Link->FramesSent(), framesBefore + (c.frame.isEmpty() ? 0 : 1));
        EXPECT_EQ(CountLog(QString::fromLatin1(c.logLine)), 1);
        EXPECT_EQ(LogTagOf(QString::fromLatin1(c.logLine)), QStringLiteral("SBC"));
    }
    // The reset frame leaves a pending command pending.
    Send(C_START);
    Send(C_HALT);
    EXPECT_TRUE(Link->ResponsePending());
}

TEST_F(ASMsgIO, FramesSentCountsToNineHundredNinetyNine)
{
    OpenLink();
    for (int i = 0; i < 999; ++i)
        Send(i % 2 ? C_HALT : C_PING);
    EXPECT_EQ(Link->FramesSent(), 999);
    Send(C_PING);
    // The 1000th frame turns the counter to 0, not to 1, while the port has still got one write
    // for each frame: 999 + 1 + 1 = 1001.
    EXPECT_EQ(Link->FramesSent(), 0);
    Send(C_PING);
    EXPECT_EQ(Link->FramesSent(), 1);
    EXPECT_EQ(Com2.Writes.size(), 1001);
}

TEST_F(ASMsgIO, OfflineBoxOnceThenSendsGoOn)
{
    TRecordingResponder responder;
    // The link was never opened. This first send is used up by the message box: it isn't counted,
    // pending or logged.
    Send(C_START);
    EXPECT_EQ(responder.Texts(), QStringList{kOfflineText});
    EXPECT_EQ(Link->FramesSent(), 0);
    EXPECT_FALSE(Link->ResponsePending());
    EXPECT_FALSE(LogTexts().contains(QStringLiteral("Sent: 22 C_START   L=4")));

    // No second box: the sends count, wait for an answer and are logged, though nothing is
    // written.
    Send(C_START);
    Send(C_STOP);
    EXPECT_EQ(responder.Texts().size(), 1);
    EXPECT_EQ(Link->FramesSent(), 2);
    EXPECT_TRUE(Link->ResponsePending());
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Sent: 22 C_START   L=4")));
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Sent: 23 C_STOP    L=4")));
    EXPECT_TRUE(Com2.Writes.isEmpty());

    // Nor after a failed open later.
    Link->Open(QStringLiteral("COM9"), 57600);
    Send(C_START);
    EXPECT_EQ(responder.Texts().size(), 1);
}

TEST_F(ASMsgIO, MessagesAreDeliveredWithTheirData)
{
    OpenLink();
    Send(C_SBCINFO);
    ASSERT_TRUE(Link->ResponsePending());
    // Goes through the fake port, so delivery has to be waited for. The frame is 4 bytes up to the
    // command plus 4 of text, hence Len=8 in the log.
    Com2.Send(Frame(C_SBCINFO, QByteArray("v4.1")));
    ASSERT_TRUE(WaitUntil([&] { return !Delivered.isEmpty(); }));
    EXPECT_EQ(Delivered, (QList<TMessage>{{C_SBCINFO, QByteArray("v4.1")}}));
    EXPECT_FALSE(Link->ResponsePending());
    EXPECT_EQ(Link->ReceivedCount(), 0);
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("CommRecv, Len=8")));
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Recv: F3 C_SBCINFO")));

    // Garbage before 0xA5 is skipped; a command alone comes with an empty data area; the
    // longest frame the stimulation computer sends keeps all its 510 bytes.
    Delivered.clear();
    // One block with three frames must give three calls of the handler, in order; 510 data bytes
    // make the length 511, the most this side takes.
    Receive(Bytes({0x00, 0x13, 0x5A}) + Frame(C_ACK) + Frame(C_IMPVAL, Counting(510)) + Frame(C_NEWFIX, Bytes({2})));
    EXPECT_EQ(Delivered, (QList<TMessage>{{C_ACK, {}}, {C_IMPVAL, Counting(510)}, {C_NEWFIX, Bytes({2})}}));

    // Without a handler messages are still taken as the answer.
    Link->SetOnCmdReceive({});
    Send(C_START);
    Receive(Frame(C_ACK));
    EXPECT_FALSE(Link->ResponsePending());
    // Still 3: with no handler set, the answer cleared the flag but was handed to nobody.
    EXPECT_EQ(Delivered.size(), 3);
}

TEST_F(ASMsgIO, BadLengthsAreLoggedAndSkipped)
{
    // Length 0, length 512 (one byte more than this side takes), the reset frame of the
    // other direction: each logged with its value, and nothing up to the next 0xA5 is read.
    const QByteArray stream = Bytes({0xA5, 0x00, 0x00, 0x22}) + Bytes({0xA5, 0x00, 0x02, 0x22, 0x01}) + kResetFrame +
                              Frame(C_START, Bytes({0x09}));
    // The 0x22 after each of the first two headers is skipped with the rest, not read as a
    // command. The reset bytes AA FF give 0xAA + 0xFF * 256 = 170 + 65280 = 65450.
    Receive(stream);
    EXPECT_EQ(Delivered, (QList<TMessage>{{C_START, Bytes({0x09})}}));
    EXPECT_EQ(CountLog(QStringLiteral("Block len error: 0")), 1);
    EXPECT_EQ(CountLog(QStringLiteral("Block len error: 512")), 1);
    EXPECT_EQ(CountLog(QStringLiteral("Block len error: 65450")), 1);
    EXPECT_EQ(LogTagOf(QStringLiteral("Block len error: 512")), QStringLiteral("SBC"));
}

TEST_F(ASMsgIO, StreamSplitAtEveryPosition)
{
    // The data of C_JUMPTO look like a whole C_START frame, so a reader that looked for 0xA5
    // inside data would deliver a false message. 300 data bytes make the length 301 = 0x012D,
    // which needs both length bytes.
    const QList<TMessage> messages = {
        {C_ALIVE, {}}, {C_JUMPTO, Bytes({0xA5, 0x01, 0x00, 0x22})}, {C_IMPVAL, Counting(300)}, {C_ACK, {}}};
    QByteArray stream = Bytes({0x11, 0x00});
    for (const TMessage &m : messages)
        stream += Frame(m.Command, m.Data);
    // The stream has 2 + 4 + 8 + 304 + 4 = 322 bytes, so 323 splits are tried; at 0 and 322 one of
    // the two calls gets no bytes at all.
    for (int split = 0; split <= stream.size(); ++split) {
        Delivered.clear();
        Link->CommRecv(nullptr, Data(stream), split);
        Link->CommRecv(nullptr, Data(stream) + split, int(stream.size()) - split);
        ASSERT_EQ(Delivered, messages) << split;
    }
}

TEST_F(ASMsgIO, HexDumpsOnlyWithTheStreamBit)
{
    OpenLink();
    struct TCase
    {
        const char *title;
        int mask;
        bool dumps;
        bool counts; // "CommRecv, Len=" in place of the dump
    };
    // The stream bit swaps the count line for the dump, so the two don't come together; the line
    // naming the command depends on the link bit alone.
    const TCase cases[] = {
        {"link level only", kLogStimPC, false, true},
        {"both bits", kLogStimPC | kLogByteStream, true, false},
        {"stream bit only", kLogByteStream, true, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.title);
        const qsizetype from = LogSize();
        SetLogMask(c.mask);
        Send(C_ALIVE);
        Receive(Frame(C_ACK, Bytes({0x00})));
        const QStringList log = LogTexts(from);
        EXPECT_EQ(log.contains(QStringLiteral("Sent: A50100F0")), c.dumps);
        EXPECT_EQ(log.contains(QStringLiteral("CommRecv: A50200F100")), c.dumps);
        EXPECT_EQ(log.contains(QStringLiteral("CommRecv, Len=5")), c.counts);
        EXPECT_EQ(log.contains(QStringLiteral("Sent: F0 C_ALIVE   L=4")), (c.mask & kLogStimPC) != 0);
        if (c.dumps) {
            EXPECT_EQ(LogTagOf(QStringLiteral("Sent: A50100F0")), QStringLiteral("USB"));
        }
    }
}

TEST_F(ASMsgIO, WatchdogInstallAndTimer)
{
    Link->SetWatchTimeouts(true);
    EXPECT_TRUE(Link->GetWatchTimeouts());
    EXPECT_TRUE(Link->WatchdogActive());
    Link->SetWatchTimeouts(false);
    EXPECT_FALSE(Link->WatchdogActive());

    // Removed, its ticks count nothing and sends leave its timer off.
    OpenLink();
    Send(C_START);
    EXPECT_FALSE(Link->WatchdogActive());
    Tick(25);
    EXPECT_EQ(Link->WatchSeconds(), 0);
    EXPECT_FALSE(Link->Offline());
    EXPECT_EQ(CountLog(QStringLiteral("missing response")), 0);
}

TEST_F(ASMsgIO, SteadySendsDoNotHoldTheWatchdogOff)
{
    OpenLink();
    Link->SetWatchIntervalMs(40);
    Link->SetWatchTimeouts(true);
    // A send every few milliseconds, never answered: the timer still fires.
    EXPECT_TRUE(WaitUntil(
        [&] {
            Send(C_START);
            return Link->WatchSeconds() >= 1;
        },
        200));
}

TEST_F(ASMsgIO, WatchdogGoesOfflineAndReinitialises)
{
    OpenLink();
    Link->SetWatchTimeouts(true);
    // Nothing pending: nothing counted.
    Tick(3);
    EXPECT_EQ(Link->WatchSeconds(), 0);
    EXPECT_EQ(CountLog(QStringLiteral("missing response")), 0);

    Send(C_START);
    // Drops the write of C_START, so that an event recorded afterwards comes from the watchdog.
    Com2.ClearRecord();
    Tick(19);
    EXPECT_EQ(Link->WatchSeconds(), 19);
    EXPECT_FALSE(Link->Offline());
    EXPECT_EQ(CountLog(QStringLiteral("missing response")), 19);
    EXPECT_TRUE(Com2.Events.isEmpty());

    // The 20th second: offline, the port closed and opened again, the stimulation computer
    // reset and asked whether it is alive.
    Tick(1);
    EXPECT_TRUE(Link->Offline());
    EXPECT_EQ(Link->WatchSeconds(), 20);
    EXPECT_EQ(CountLog(QStringLiteral("Busy & offline for >= 20 secs, reinit")), 1);
    EXPECT_EQ(Com2.Kinds().mid(0, 2),
              (QList<TFakeSerialEvent::TKind>{TFakeSerialEvent::Close, TFakeSerialEvent::Open}));
    // The reset goes out first, then the alive check, which waits for an answer like an ordinary
    // command, so the watchdog goes on counting towards the next attempt.
    EXPECT_EQ(Com2.Writes, (QList<QByteArray>{kResetFrame, kAliveFrame}));
    EXPECT_TRUE(Link->ComRunning());
    EXPECT_TRUE(Link->ResponsePending());

    // Still no answer: offline through the 39th second, the next reinit at the 40th.
    Com2.ClearRecord();
    Tick(19);
    EXPECT_TRUE(Link->Offline());
    EXPECT_EQ(Link->WatchSeconds(), 39);
    EXPECT_TRUE(Com2.Writes.isEmpty());
    Tick(1);
    // The reinit at the 40th tick puts the count back to 20, not 0, so the next one is again 20
    // ticks away.
    EXPECT_EQ(Link->WatchSeconds(), 20);
    EXPECT_EQ(CountLog(QStringLiteral("Busy & offline for >= 20 secs, reinit")), 2);
    EXPECT_EQ(Com2.Kinds().count(TFakeSerialEvent::Open), 1);
    EXPECT_EQ(Com2.Writes, (QList<QByteArray>{kResetFrame, kAliveFrame}));
    EXPECT_EQ(CountLog(QStringLiteral("missing response")), 40);

    // An answer ends the wait; the next tick brings the link back online.
    Receive(Frame(C_ACK));
    EXPECT_FALSE(Link->ResponsePending());
    EXPECT_EQ(Link->WatchSeconds(), 0);
    // The answer clears the flag and the count, but the offline state lasts until the next tick.
    EXPECT_TRUE(Link->Offline());
    Tick(1);
    EXPECT_FALSE(Link->Offline());
    EXPECT_EQ(CountLog(QStringLiteral("missing response")), 40);
}

TEST_F(ASMsgIO, ReinitWithoutAPortSendsNothing)
{
    OpenLink();
    Link->SetWatchTimeouts(true);
    Send(C_START);
    // The device goes while the command is pending, so the reinit can't open the port again; with
    // no port, neither reset nor alive check is written.
    Com2.Unplug();
    Com2.ClearRecord();
    Tick(20);
    EXPECT_TRUE(Link->Offline());
    EXPECT_FALSE(Link->ComRunning());
    EXPECT_TRUE(Com2.Writes.isEmpty());

    // The device is back: the next reinit finds it.
    Com2.Replug();
    Tick(20);
    EXPECT_TRUE(Link->ComRunning());
    EXPECT_EQ(Com2.Writes, (QList<QByteArray>{kResetFrame, kAliveFrame}));
}

TEST_F(ASMsgIO, TickWhileOneRunsIsSkipped)
{
    OpenLink();
    Link->SetWatchTimeouts(true);
    Send(C_START);
    Tick(19);
    // The reinit's reset frame is written while its tick runs; a tick arriving then is lost.
    int nestedTicks = 0;
    // Set only now, after C_START was written, so the hook sees just the two writes of the reinit,
    // reset and alive check. It runs inside the outer tick, which is how a second tick gets in.
    Com2.OnWrite = [&](TFakeSerialDevice &, const QByteArray &) {
        ++nestedTicks;
        Link->WatchdogTick();
    };
    Tick(1);
    EXPECT_EQ(nestedTicks, 2);
    EXPECT_EQ(Link->WatchSeconds(), 20);
    EXPECT_EQ(CountLog(QStringLiteral("missing response")), 20);
    EXPECT_EQ(CountLog(QStringLiteral("Busy & offline for >= 20 secs, reinit")), 1);
}

TEST_F(ASMsgIO, HandlerThatWaitsKeepsItsData)
{
    OpenLink();
    const QByteArray first = Bytes({1, 2, 3, 4});
    const QByteArray second = Bytes({9, 8});
    QByteArray firstAfterWait;
    Link->SetOnCmdReceive([&](TASMsgIO *sender, uint8_t cmd, const uint8_t *dp) {
        Delivered << TMessage{cmd, QByteArray(reinterpret_cast<const char *>(dp), sender->ReceivedCount())};
        // Only C_NEWFIX waits; the nested call for C_JUMPTO records its message and returns, which
        // ends the wait. Recording comes before this line since the wait counts both messages.
        if (cmd != C_NEWFIX) return;
        Com2.Send(Frame(C_JUMPTO, second));
        // The handler waits for the next message, as a window waiting for its answer would.
        EXPECT_TRUE(WaitUntil([&] { return Delivered.size() == 2; }));
        // Reads through the same dp after the nested delivery: its 4 bytes must still be there,
        // and ReceivedCount must be 4 again rather than the 2 of the inner message.
        firstAfterWait = QByteArray(reinterpret_cast<const char *>(dp), 4);
        EXPECT_EQ(sender->ReceivedCount(), 4);
    });
    Com2.Send(Frame(C_NEWFIX, first));
    ASSERT_TRUE(WaitUntil([&] { return !firstAfterWait.isEmpty(); }));
    EXPECT_EQ(firstAfterWait, first);
    EXPECT_EQ(Delivered, (QList<TMessage>{{C_NEWFIX, first}, {C_JUMPTO, second}}));
}

// The link against the simulated stimulation computer on a pseudo-terminal.
class ASMsgIOPty : public DevicesFixture
{
protected:
    void SetUp() override
    {
        DevicesFixture::SetUp();
        Sim = std::make_unique<TSimStimComputer>(SysIni(), QStringLiteral("COM8"), Dir());
        ASSERT_TRUE(Sim->IsValid()) << Sim->ErrorText().toStdString();
        Link = std::make_unique<TASMsgIO>();
        Link->SetOnCmdReceive([this](TASMsgIO *sender, uint8_t cmd, const uint8_t *dp) {
            Delivered << TMessage{cmd, QByteArray(reinterpret_cast<const char *>(dp), sender->ReceivedCount())};
        });
        Link->Open(QStringLiteral("COM8"), 57600);
        ASSERT_TRUE(Link->ComRunning()) << Link->Port()->LastError().toStdString();
    }
    void TearDown() override
    {
        // Link closes its port while the simulator still exists. TearDown also runs after a failed
        // SetUp, when a pointer may be empty; reset does nothing then.
        Link.reset();
        Sim.reset();
        DevicesFixture::TearDown();
    }

    std::unique_ptr<TSimStimComputer> Sim;
    std::unique_ptr<TASMsgIO> Link;
    QList<TMessage> Delivered;
};

TEST_F(ASMsgIOPty, ExchangeWithTheStimulationComputer)
{
    // Answer sets a fixed reply to one command, while the script computes its reply from the data:
    // the first pattern byte comes back in C_ACK.
    Sim->Answer(C_SBCINFO, {TSimStimComputer::Frame(C_SBCINFO, QByteArray("old 3.2"))});
    Sim->SetScript([](uint8_t cmd, const QByteArray &data) {
        return cmd == C_PATTERN ? QList<QByteArray>{TSimStimComputer::Frame(C_ACK, data.left(1))} : QList<QByteArray>{};
    });
    Link->SendCmd(C_SBCINFO, nullptr, 0);
    const QByteArray pattern = Counting(512);
    Link->SendCmd(C_PATTERN, Data(pattern), 512);
    ASSERT_TRUE(WaitUntil([&] { return Delivered.size() == 2; }));
    EXPECT_EQ(Sim->Received(), (QList<TSimStimComputer::TFrame>{{C_SBCINFO, {}, false}, {C_PATTERN, pattern, false}}));
    EXPECT_EQ(Delivered, (QList<TMessage>{{C_SBCINFO, QByteArray("old 3.2")}, {C_ACK, pattern.left(1)}}));
    EXPECT_FALSE(Link->ResponsePending());
    EXPECT_EQ(Sim->Peer().Received(), Bytes({0xA5, 0x01, 0x00, 0xF3, 0xA5, 0x01, 0x02, 0x11}) + pattern);
}

TEST_F(ASMsgIOPty, FramesSplitAcrossReads)
{
    int blocks = 0;
    // The link's own handler, counted: each piece the peer sends is read as a block.
    Link->Port()->SetOnReceive([&](TSmallCPort *sender, const uint8_t *data, int count) {
        ++blocks;
        Link->CommRecv(sender, data, count);
    });
    const QByteArray stream = TSimStimComputer::Frame(C_NEWFIX, Bytes({3, 0xA5})) + TSimStimComputer::Frame(C_ALIVE);
    for (int cut = 1; cut < stream.size(); ++cut) {
        Delivered.clear();
        const int before = blocks;
        // The next piece waits until the link has read as many blocks as pieces were sent;
        // otherwise two pieces could arrive in one read and the cut would be lost.
        ASSERT_TRUE(Sim->SendInPieces(stream, {cut}, [&](int sent) { return blocks >= before + sent; }));
        ASSERT_TRUE(WaitUntil([&] { return Delivered.size() == 2; })) << cut;
        EXPECT_EQ(Delivered, (QList<TMessage>{{C_NEWFIX, Bytes({3, 0xA5})}, {C_ALIVE, {}}})) << cut;
    }
    // One byte a read.
    Delivered.clear();
    QList<int> everyByte;
    for (int i = 1; i < stream.size(); ++i)
        everyByte << i;
    const int before = blocks;
    ASSERT_TRUE(Sim->SendInPieces(stream, everyByte, [&](int sent) { return blocks >= before + sent; }));
    ASSERT_TRUE(WaitUntil([&] { return Delivered.size() == 2; }));
    EXPECT_GE(blocks - before, int(stream.size()));
}

TEST_F(ASMsgIOPty, SilentStimulationComputerIsReset)
{
    Sim->SetSilent(true);
    Link->SetWatchTimeouts(true);
    Link->SendCmd(C_START, nullptr, 0);
    // The command has to arrive before the ticks start, because the 20th closes the port.
    ASSERT_TRUE(Sim->WaitForFrames(1));
    for (int i = 0; i < 20; ++i)
        Link->WatchdogTick();
    EXPECT_TRUE(Link->Offline());
    ASSERT_TRUE(Link->ComRunning());
    ASSERT_TRUE(Sim->WaitForFrames(3));
    EXPECT_EQ(Sim->ResetCount(), 1);
    // The reset is listed with command 0 and its flag set; the order shows that it comes before
    // the alive check.
    EXPECT_EQ(Sim->Received(),
              (QList<TSimStimComputer::TFrame>{{C_START, {}, false}, {0, {}, true}, {C_ALIVE, {}, false}}));

    // Awake again, it answers the alive check, and the next tick finds the link online.
    Sim->SetSilent(false);
    Sim->Answer(C_ALIVE, {TSimStimComputer::Frame(C_ALIVE)});
    // The alive check of the reinit got no answer from the silent computer, so it is sent again;
    // sends still go out while the link is offline.
    Link->SendCmd(C_ALIVE, nullptr, 0);
    ASSERT_TRUE(WaitUntil([&] { return !Link->ResponsePending(); }));
    Link->WatchdogTick();
    EXPECT_FALSE(Link->Offline());
}

TEST_F(ASMsgIOPty, WatchdogTimerTicks)
{
    Sim->SetSilent(true);
    Link->SetWatchIntervalMs(10);
    Link->SetWatchTimeouts(true);
    Link->SendCmd(C_START, nullptr, 0);
    // Two counts show that the timer repeats; here each stands for an interval of 10 ms, not a
    // second.
    EXPECT_TRUE(WaitUntil([&] { return Link->WatchSeconds() >= 2; }, 200));
    EXPECT_GE(CountLog(QStringLiteral("missing response")), 2);
}
