/*
 * Runs the serial link TScanMsg against a fake COM port. Outgoing commands pass through
 * SendCommand and are compared with the bytes the fake device recorded. Incoming bytes are handed
 * to CommReceive, and the decoded answers come back through the receive handler, which collects
 * them in Answers. The watchdog is driven by calling its timer method by hand, and waits are
 * measured on a stepping clock. A test that needs a running link calls OpenLink first; the others
 * depend on the port still being closed.
 */
#include "mfcommon/core/hardware/scan_msg.h"

#include "common/log/log_levels.h"
#include "devices/serial/small_cport.h"
#include "devices/testkit/devices_fixture.h"
#include "devices/testkit/fake_serial_transport.h"
#include "platform/clock/clock.h"
#include "platform/testkit/bytes.h"
#include "platform/testkit/stepping_clock.h"
#include "platform/ui/message_dialogs.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

namespace {
const QString kOfflineText = QStringLiteral("Stimulation Device or Connection not available, Offline !");

// The step of 7 is odd, so the values repeat only after 256 bytes and a lost or shifted byte
// shows. Byte 60 is 421 mod 256 = 0xA5, so longer blocks carry a frame start byte within their
// data.
QByteArray Counting(int count)
{
    QByteArray data;
    for (int i = 0; i < count; ++i)
        data.append(char(i * 7 + 1));
    return data;
}

struct TAnswer
{
    uint8_t Command;
    QByteArray Data;
    bool operator==(const TAnswer &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of TAnswer.
// The cast to int matters: a uint8_t would be streamed as a character.
void PrintTo(const TAnswer &Answer, std::ostream *Out)
{
    *Out << "{0x" << std::hex << int(Answer.Command) << ", " << Answer.Data.toHex(' ').toStdString() << "}";
}

// A transport whose open throws, as a broken driver could.
class TThrowingTransport : public TFakeSerialTransport
{
public:
    using TFakeSerialTransport::TFakeSerialTransport;
    bool Open(const QString &, int &) override { throw std::runtime_error("driver refused the port"); }
};

// A link on the fake port COM2 whose handler keeps every answer.
class ScanMsg : public DevicesFixture
{
protected:
    void SetUp() override
    {
        DevicesFixture::SetUp();
        Link = std::make_unique<TScanMsg>();
        // The handler gets only a pointer and a count, so the bytes are copied into a QByteArray
        // that outlives the call.
        Link->SetOnCmdReceive([this](TScanMsg *, uint8_t cmd, const uint8_t *data, int count) {
            Answers << TAnswer{cmd, QByteArray(reinterpret_cast<const char *>(data), count)};
        });
    }
    void TearDown() override
    {
        // Destroying the link closes its port, so this comes before the base fixture is taken
        // down.
        Link.reset();
        DevicesFixture::TearDown();
    }

    // The ASSERT leaves only this helper when it fails; the calling test still runs on.
    void OpenLink()
    {
        Link->Open(QStringLiteral("COM2"), 57600);
        ASSERT_TRUE(Link->ComRunning());
    }
    void Send(uint8_t command, const QByteArray &data = {})
    {
        Link->SendCommand(command, Data(data), int(data.size()));
    }
    // Calls the receive entry directly with the link's own port, so every answer completed by
    // these bytes is in Answers on return.
    void Receive(const QByteArray &bytes) { Link->CommReceive(Link->Port(), Data(bytes), int(bytes.size())); }
    // Each call stands for one watch interval, 1000 ms by default, without any real time passing.
    void Tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            Link->TimerTimer();
    }

    // Declaration order matters: Com2 refers into Ports, and Link must be destroyed before both.
    TFakeSerialPorts Ports;
    TFakeSerialDevice &Com2 = Ports.Add(QStringLiteral("COM2"));
    std::unique_ptr<TScanMsg> Link;
    QList<TAnswer> Answers;
};

TEST_F(ScanMsg, DefaultsAndTheLine)
{
    EXPECT_EQ(Link->PortName(), QStringLiteral("COM2"));
    EXPECT_EQ(Link->BaudRate(), 57600u);
    EXPECT_FALSE(Link->ComRunning());
    EXPECT_TRUE(Link->WatchdogActive());
    EXPECT_EQ(Link->WatchIntervalMs(), 1000);

    TFakeSerialDevice &com5 = Ports.Add(QStringLiteral("COM5"));
    Link->Open(QStringLiteral("COM5"), 115200);
    EXPECT_TRUE(Link->ComRunning());
    EXPECT_EQ(com5.Settings.BaudRate, 115200u);
    EXPECT_EQ(com5.Settings.DataBits, 8);
    EXPECT_EQ(com5.Settings.StopBits, 1);
    EXPECT_FALSE(com5.Settings.EvenParity);
    EXPECT_TRUE(com5.Settings.Handshake);

    // A new Open closes the port first; one that does not open leaves the link stopped.
    Link->Open(QStringLiteral("COM7"), 57600);
    // COM7 was never added to the fake ports, so this open fails, yet COM5 has already been closed
    // by then.
    EXPECT_FALSE(Link->ComRunning());
    EXPECT_FALSE(com5.IsOpen());
    Link->Open(QStringLiteral("COM5"), 57600);
    ASSERT_TRUE(com5.IsOpen());
    Link.reset();
    EXPECT_FALSE(com5.IsOpen());
}

// A frame is 0xA5, a 16-bit length with the low byte first, the command and the data. The length
// counts the command too: 3 data bytes give 04 00, and 512 give 513 = 01 02. The break frame has a
// form of its own without a length.
TEST_F(ScanMsg, FramesOnTheWire)
{
    OpenLink();
    struct TCase
    {
        const char *title;
        uint8_t command;
        int length; // -1: the data's size
        QByteArray data;
        QByteArray frame; // empty: nothing written
        const char *logLine;
    };
    // The cases share one link, so their order fixes the S= numbers. The two refused lengths write
    // nothing but still use up a number and a log line. As -1 means the data's size here, the
    // negative length is tried with -2.
    const TCase cases[] = {
        {"three bytes", 0x22, -1, Bytes({0x10, 0x00, 0x80}), Bytes({0xA5, 0x04, 0x00, 0x22, 0x10, 0x00, 0x80}),
         "CommSend: C22/L3,S=1"},
        {"no data", 0x90, -1, {}, Bytes({0xA5, 0x01, 0x00, 0x90}), "CommSend: C90/L0,S=2"},
        {"the break frame", 0xFF, -1, {}, Bytes({0xA5, 0xAA, 0xFF}), "CommSend: CFF/L0,S=3"},
        {"512 bytes", 0x14, -1, Counting(512), Bytes({0xA5, 0x01, 0x02, 0x14}) + Counting(512),
         "CommSend: C14/L512,S=4"},
        {"513 bytes", 0x14, -1, Counting(513), {}, "CommSend: C14/L513,S=5"},
        {"a negative length", 0x15, -2, Counting(4), {}, "CommSend: C15/L-2,S=6"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.title);
        Com2.ClearRecord();
        Receive(Bytes({0xA5, 0x01, 0x00, 0xF1})); // answers, so no send waits
        const int before = Link->Unanswered();
        Link->SendCommand(c.command, Data(c.data), c.length == -1 ? int(c.data.size()) : c.length);
        EXPECT_EQ(Com2.Written(), c.frame);
        // The break frame gets no answer: nothing is awaited.
        const bool awaited = !c.frame.isEmpty() && c.command != 0xFF;
        EXPECT_EQ(Link->Unanswered(), before + (awaited ? 1 : 0));
        EXPECT_EQ(Link->Waiting(), awaited);
        EXPECT_EQ(CountLog(QString::fromLatin1(c.logLine)), 1);
        EXPECT_EQ(LogTagOf(QString::fromLatin1(c.logLine)), QStringLiteral("SBC"));
    }
}

// The number is raised before it is logged, so the first send is 1, the 255th is 255 and the 256th
// is 0.
TEST_F(ScanMsg, SequenceNumberWrapsAtByte)
{
    OpenLink();
    for (int i = 0; i < 256; ++i) {
        Send(0x90);
        // Answering every send keeps the unanswered count low, so none of the 256 sends has to
        // wait.
        Receive(Bytes({0xA5, 0x01, 0x00, 0x90}));
    }
    EXPECT_EQ(Link->SeqNo(), 0);
    EXPECT_EQ(CountLog(QStringLiteral("CommSend: C90/L0,S=255")), 1);
    EXPECT_EQ(CountLog(QStringLiteral("CommSend: C90/L0,S=0")), 1);
}

TEST_F(ScanMsg, AnswersSplitAtEveryPosition)
{
    // The length covers the command, so 0 is too short and 508 (FC 01) one too long; 507 (FB 01)
    // is the limit, with 506 data bytes. The 20 bytes after the 508 header contain no 0xA5, so
    // they are skipped up to the next frame.
    OpenLink();
    // An answer without data, one whose data hold a stray 0xA5, lengths 0 and 508 that are
    // dropped with the next good frame taken, and the longest answer.
    const QByteArray stream =
        Bytes({0x00, 0x13, 0xA5, 0x01, 0x00, 0x33}) + Bytes({0xA5, 0x04, 0x00, 0xF1, 0xA5, 0x01, 0x00}) +
        Bytes({0xA5, 0x00, 0x00, 0x91, 0xA5, 0x02, 0x00, 0x91, 0x41}) + Bytes({0xA5, 0xFC, 0x01}) + Counting(20) +
        Bytes({0xA5, 0x02, 0x00, 0x30, 0x07}) + Bytes({0xA5, 0xFB, 0x01, 0x30}) + Counting(506);
    const QList<TAnswer> expected = {{0x33, {}},
                                     {0xF1, Bytes({0xA5, 0x01, 0x00})},
                                     {0x91, Bytes({0x41})},
                                     {0x30, Bytes({0x07})},
                                     {0x30, Counting(506)}};
    // The stream has 560 bytes, which makes 561 splits; the first and last pass one empty chunk.
    // Parser state left over from one pass would spoil the next.
    for (qsizetype split = 0; split <= stream.size(); ++split) {
        SCOPED_TRACE(split);
        Answers.clear();
        Receive(stream.left(split));
        Receive(stream.mid(split));
        EXPECT_EQ(Answers, expected);
    }
}

// The outer chunk ends in a lone 0xA5 that belongs to the nested chunk's 01 00 93. Nested bytes
// must therefore queue behind the rest of the outer chunk; parsed at once, they would overtake
// answer 0x92 and lose their start byte.
TEST_F(ScanMsg, ChunkReceivedInsideTheHandlerFollowsTheRestOfItsOwn)
{
    OpenLink();
    // The first answer's handler waits, and the port hands it the next chunk meanwhile.
    bool nested = false;
    Link->SetOnCmdReceive([&](TScanMsg *, uint8_t cmd, const uint8_t *data, int count) {
        Answers << TAnswer{cmd, QByteArray(reinterpret_cast<const char *>(data), count)};
        // The exchange returns the old value, so only the first answer feeds in the nested chunk
        // and the later ones do not recurse.
        if (std::exchange(nested, true)) return;
        Receive(Bytes({0x01, 0x00, 0x93}) + Bytes({0xA5, 0x01, 0x00, 0x94}));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(data), count), Bytes({0x11}))
            << "the answer in hand keeps its data";
    });
    Receive(Bytes({0xA5, 0x02, 0x00, 0x91, 0x11, 0xA5, 0x01, 0x00, 0x92, 0xA5}));
    const QList<TAnswer> expected = {{0x91, Bytes({0x11})}, {0x92, {}}, {0x93, {}}, {0x94, {}}};
    EXPECT_EQ(Answers, expected);
    // The next chunk starts afresh.
    Receive(Bytes({0xA5, 0x01, 0x00, 0x95}));
    EXPECT_EQ(Answers.size(), 5);
}

TEST_F(ScanMsg, ExceptionWhileOpeningIsShown)
{
    // The factory has to be in place before the link is made, so this test uses a link of its own
    // instead of the fixture's. The exception must end inside Open and turn into a dialog with its
    // text.
    TScopedSerialTransportFactory factory([this] { return std::make_unique<TThrowingTransport>(Ports); });
    TRecordingResponder responder;
    TScanMsg link;
    link.Open(QStringLiteral("COM2"), 57600);
    EXPECT_FALSE(link.ComRunning());
    EXPECT_EQ(responder.Texts(), QStringList{QStringLiteral("driver refused the port")});
}

TEST_F(ScanMsg, ByteStreamIsLoggedOnItsBit)
{
    OpenLink();
    Receive(Bytes({0xA5, 0x01, 0x00, 0x33}));
    EXPECT_EQ(CountLog(QStringLiteral("CommRecv: A5010033")), 0);
    // Only the log depends on the mask: the same frame is decoded both times, hence two answers
    // but one line.
    SetLogMask(kLogStimPC | kLogByteStream);
    Receive(Bytes({0xA5, 0x01, 0x00, 0x33}));
    EXPECT_EQ(CountLog(QStringLiteral("CommRecv: A5010033")), 1);
    EXPECT_EQ(Answers.size(), 2);
}

// The first send on a closed port shows the dialog and stops there, with no number used and
// nothing awaited. Later ones count as sent and unanswered although no byte leaves.
TEST_F(ScanMsg, ClosedPortIsReportedOnce)
{
    TRecordingResponder responder;
    Send(0x90);
    EXPECT_EQ(responder.Texts(), QStringList{kOfflineText});
    EXPECT_TRUE(Link->OfflineReported());
    EXPECT_EQ(Link->SeqNo(), 0);
    EXPECT_FALSE(Link->Waiting());

    // Later sends go on silently and write nothing.
    Send(0x90);
    Send(0x22, Bytes({0, 0, 0}));
    EXPECT_EQ(responder.Texts().size(), 1);
    EXPECT_EQ(Link->SeqNo(), 2);
    EXPECT_TRUE(Link->Waiting());
    EXPECT_EQ(Link->Unanswered(), 2);
    EXPECT_TRUE(Com2.Writes.isEmpty());
}

// Five unanswered sends pass freely; from the sixth on, each is held for at least 50 ms and then
// written anyway, so the wait slows the sender but drops nothing.
TEST_F(ScanMsg, SixthUnansweredSendWaits)
{
    OpenLink();
    TSteppingClock clock(1);
    TScopedClock scoped(clock);
    QList<qint64> spent;
    for (int i = 0; i < 7; ++i) {
        const qint64 before = clock.Ms();
        Send(0x12, Counting(10));
        spent << clock.Ms() - before;
    }
    EXPECT_EQ(Link->Unanswered(), 7);
    for (int i = 0; i < 5; ++i)
        EXPECT_LT(spent.at(i), 50) << "send " << i + 1;
    EXPECT_GE(spent.at(5), 50);
    EXPECT_GE(spent.at(6), 50);
    EXPECT_EQ(Com2.Writes.size(), 7);

    // A complete answer clears the waiting flag and, after its chunk, the count.
    Receive(Bytes({0xA5, 0x02, 0x00, 0xF1, 0x00}));
    EXPECT_FALSE(Link->Waiting());
    EXPECT_EQ(Link->Unanswered(), 0);
    const qint64 before = clock.Ms();
    Send(0x12, Counting(10));
    EXPECT_LT(clock.Ms() - before, 50);

    // Half an answer clears nothing.
    Receive(Bytes({0xA5, 0x02, 0x00, 0xF1}));
    EXPECT_TRUE(Link->Waiting());
    EXPECT_EQ(Link->Unanswered(), 1);
}

// With one send unanswered, ticks 1 to 10 are tolerated, the link is offline from tick 11, and
// every fifth tick from 15 on reopens the port.
TEST_F(ScanMsg, WatchdogGoesOfflineAndReopens)
{
    OpenLink();
    Send(0x90);
    const int opens = Com2.OpenCount;
    QList<int> reopenedAt;
    for (int tick = 1; tick <= 25; ++tick) {
        const int before = Com2.OpenCount;
        Tick();
        EXPECT_EQ(Link->Offline(), tick >= 11) << "tick " << tick;
        if (Com2.OpenCount != before) reopenedAt << tick;
    }
    EXPECT_EQ(reopenedAt, (QList<int>{15, 20, 25}));
    EXPECT_EQ(Com2.OpenCount, opens + 3);
    EXPECT_TRUE(Com2.IsOpen());
    EXPECT_TRUE(Link->ComRunning());

    // The first answer ends it; idle ticks keep it ended.
    Receive(Bytes({0xA5, 0x01, 0x00, 0x90}));
    EXPECT_FALSE(Link->Offline());
    EXPECT_EQ(Link->WatchCount(), 0);
    // Nothing is awaited after the answer, so these ticks leave the counter at 0.
    Tick(3);
    EXPECT_FALSE(Link->Offline());
    EXPECT_EQ(Link->WatchCount(), 0);
}

TEST_F(ScanMsg, AnswerInPiecesAndTheCounterWrap)
{
    OpenLink();
    Send(0x90);
    Tick(11);
    ASSERT_TRUE(Link->Offline());
    // Half an answer is no answer.
    Receive(Bytes({0xA5, 0x01}));
    Tick();
    EXPECT_TRUE(Link->Offline());
    EXPECT_EQ(Link->WatchCount(), 12);
    Receive(Bytes({0x00, 0x90}));
    EXPECT_FALSE(Link->Offline());
    Tick();
    EXPECT_FALSE(Link->Offline());

    // A counter above 1000 goes back to 100 and counts on from there.
    Send(0x90);
    Tick(1001);
    EXPECT_EQ(Link->WatchCount(), 1001);
    // The count of 1001 is set to 100 and then raised to 101. That is still past the 11 ticks that
    // mean offline, so the wrap does not bring the link back online.
    Tick();
    EXPECT_EQ(Link->WatchCount(), 101);
    EXPECT_TRUE(Link->Offline());
}
} // namespace
