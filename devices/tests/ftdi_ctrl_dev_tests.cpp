/*
 * Exercises the framed command channel: sending a command, waiting for its reply, and assembling
 * replies from a byte stream. Tests of sending connect to a simulated driver, queue the reply
 * first and then call SendCommand, which blocks until a reply, an acknowledge or a timeout ends
 * the wait. Parser tests skip the driver and push bytes straight into DataReceived. In both cases
 * a complete frame ends up in HandleResponse of the test channel, which records it. A frame has 12
 * header bytes: start tag, checksum, two address bytes, a four-byte field, then length and command
 * of two bytes each, low byte first.
 */
#include "common/log/log_levels.h"
#include "devices/ftdi/ftdi_ctrl_dev.h"
#include "devices/ftdi/ftdi_dev.h"
#include "devices/testkit/devices_fixture.h"
#include "devices/testkit/ftdi_frames.h"
#include "devices/testkit/sim_ftdi_device.h"
#include "platform/clock/clock.h"
#include "platform/delphi/exceptions.h"
#include "platform/testkit/wait_until.h"

#include <QDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Location of the control channel, under which the simulator files its traffic.
constexpr uint32_t kLocA = 0x11;

// A copy of one reply, so that it stays readable after the next frame has arrived.
struct THandled
{
    int Address;
    uint16_t Command;
    int Length;
    QByteArray Payload;
};

// A channel with a command table of one name and a payload length the test sets; it keeps
// every frame it was handed.
class TTestCtrlDev : public TFTDICtrlDev
{
public:
    QString GetCmdName(int, uint16_t) const override { return QStringLiteral("CMD"); }
    int GetCmdDataLen(int, uint16_t) const override { return PayloadLength; }

    int PayloadLength = 0;
    bool FailHandling = false;
    QList<THandled> Handled;
    std::function<void()> OnHandled;

protected:
    void HandleResponse() override
    {
        TFTDICtrlDev::HandleResponse();
        // Thrown before the append, so a reply that failed is missing from Handled.
        if (FailHandling) throw Exception(QStringLiteral("reply not understood"));
        Handled.append({ReceivedAddress(), ReceivedCommand(), ReceivedLength(),
                        QByteArray(reinterpret_cast<const char *>(ReceivePayload()), ReceivedLength())});
        // Runs last, so the hook already finds the new frame in Handled.
        if (OnHandled) OnHandled();
    }
};

// HeaderField fills bytes 4 to 7, low byte first, and Byte3 the one after the low address byte.
// The length is derived from the payload: 12 for an empty one.
QByteArray Frame(int Address, uint16_t Command, const QByteArray &Payload = {}, uint32_t HeaderField = 8,
                 uint8_t Byte3 = 0)
{
    return FTDIFrame(Address, Command, Payload, HeaderField, Byte3);
}

// An acknowledge with code 0 means success; another code is an error from the logger.
QByteArray Ack(int Address, uint16_t Code = 0)
{
    return FTDIAck(Address, Code);
}

} // namespace

class FTDICtrlDev : public DevicesFixture
{
protected:
    void SetUp() override
    {
        DevicesFixture::SetUp();
        SetLogMask(kLogDevice);
        Sim = std::make_unique<TSimFTDIDevice>(QStringLiteral(FTDI_DRIVER_DOUBLE), InProcess());
        Sim->AddLogger();
        Dev = std::make_unique<TTestCtrlDev>();
        Dev->SetOnError([this](const QString &Text, int Code) { Errors.append({Text, Code}); });
    }
    void TearDown() override
    {
        // The channel is released while the simulated driver behind it still exists.
        Dev.reset();
        Sim.reset();
        DevicesFixture::TearDown();
    }
    // Asked from SetUp, when the object is fully built, so the override of a derived fixture takes
    // effect.
    virtual bool InProcess() const { return false; }

    // A failed ASSERT leaves just this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    void Connect()
    {
        TFTDIDev *ctrl = FindCtrlDevice(nullptr, EnumerateFTDIDevices());
        ASSERT_NE(ctrl, nullptr);
        Dev->SetControlDevice(ctrl);
        Dev->OpenChannel(1024);
        ASSERT_TRUE(Dev->IsConnected());
    }
    void Receive(const QByteArray &Bytes)
    {
        Dev->DataReceived(reinterpret_cast<const uint8_t *>(Bytes.constData()), int(Bytes.size()));
    }
    // The wait ends as timed out at the next round of events.
    void TimeOutSoon(TTestClock &Clock)
    {
        // The timer fires when SendCommand processes events in its wait, so it must be set before
        // the command is sent. The jump of 1001 is enough to exceed the time allowed.
        QTimer::singleShot(0, [&Clock] { Clock.Advance(1001); });
    }

    std::unique_ptr<TSimFTDIDevice> Sim;
    std::unique_ptr<TTestCtrlDev> Dev;
    QList<std::pair<QString, int>> Errors;
};

TEST_F(FTDICtrlDev, ACommandCarriesItsAddressInTheHeaderAndTheLog)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    Sim->QueueReply(kLocA, Frame(6, 0x22, {}, 6));
    // The arguments are address, command and the reply to wait for. The log prints that reply in
    // decimal, 0x22 as 34, and L counts the whole frame when sending but the payload alone when
    // receiving.
    EXPECT_TRUE(Dev->SendCommand(6, 0x22, 0x22));
    // 0xAE - (0x06 + 0x06 + 0x0C + 0x22) = 0x74.
    EXPECT_EQ(Sim->Written(kLocA), QByteArray::fromHex("5274060006000000"
                                                       "0c002200"));
    EXPECT_EQ(CountLog(QStringLiteral("LX2001 (Dev 6): SEND: 22 CMD, L=12, D=1, CC=1")), 1)
        << LogTexts().join(u'\n').toStdString();
    EXPECT_EQ(CountLog(QStringLiteral("LX2001 (Dev 6): RCVD: 22 from 6 CMD, L=0")), 1);
    EXPECT_EQ(CountLog(QStringLiteral("LX2001 (Dev 6): Expected response received: 34")), 1);
}

TEST_F(FTDICtrlDev, WithoutAControlDeviceASendIsLoggedAndSucceeds)
{
    // No channel was connected, so the command succeeds without a byte reaching the driver.
    EXPECT_TRUE(Dev->SendCommand(8, 0x30, 1));
    EXPECT_EQ(CountLog(QStringLiteral("LXII: DISCON.: 30 CMD L=12")), 1) << LogTexts().join(u'\n').toStdString();
    EXPECT_TRUE(Sim->Written(kLocA).isEmpty());
}

TEST_F(FTDICtrlDev, AReplyFromAnotherAddressDoesNotEndTheWait)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    // An acknowledge with an error from the logger itself, then the awaited reply of the
    // module at address 6: only the second counts.
    Sim->QueueReply(kLocA, Ack(8, 5) + Frame(6, 0x22));
    EXPECT_TRUE(Dev->SendCommand(6, 0x22, 0x22));
    // The 5 sent from address 8 leaves no trace in the code, as the wait is for address 6.
    EXPECT_EQ(Dev->AckCode(), 0);
    EXPECT_TRUE(Errors.isEmpty());
    ASSERT_EQ(Dev->Handled.size(), 2);

    TTestClock clock;
    TScopedClock scoped(clock);
    // Time runs out just after the acknowledge has been handled, so that the wait is seen to go on
    // past it.
    Dev->OnHandled = [&] { TimeOutSoon(clock); };
    Sim->QueueReply(kLocA, Ack(8));
    EXPECT_FALSE(Dev->SendCommand(6, 0x22, 0x22));
    EXPECT_EQ(Dev->Handled.size(), 3);
    // The line names device 8, the sender of the acknowledge, although the command went to 6.
    EXPECT_EQ(CountLog(QStringLiteral("LX2001 (Dev 8): command timed out")), 1) << LogTexts().join(u'\n').toStdString();
}

TEST_F(FTDICtrlDev, AnAcknowledgeEndsAnyWait)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    Sim->QueueReply(kLocA, Ack(8));
    // Reply 0x31 is awaited, yet the acknowledge is enough. Afterwards the expected reply is reset
    // to 0xFFFF.
    EXPECT_TRUE(Dev->SendCommand(8, 0x30, 0x31));
    EXPECT_EQ(Dev->ExpectedReply(), 0xFFFF);
}

TEST_F(FTDICtrlDev, AnAcknowledgeWithACodeIsReportedAndFails)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    Sim->QueueReply(kLocA, Ack(8, 5));
    EXPECT_FALSE(Dev->SendCommand(8, 0x30, 1));
    EXPECT_EQ(Dev->AckCode(), 5);
    ASSERT_EQ(Errors.size(), 1);
    // The handler gets severity 2 with the text; the 5 itself appears in the text and in AckCode.
    EXPECT_EQ(Errors[0], std::make_pair(QStringLiteral("RCVD ack err 5"), 2));
    EXPECT_EQ(CountLog(QStringLiteral("LX2001 (Dev 8): Ack error: 5")), 1);
    // A refused command is also logged as timed out, so that line alone does not prove silence.
    EXPECT_EQ(CountLog(QStringLiteral("LX2001 (Dev 8): command timed out")), 1);
}

TEST_F(FTDICtrlDev, SilenceTimesOutAfterOneWrite)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    TTestClock clock;
    TScopedClock scoped(clock);
    TimeOutSoon(clock);
    EXPECT_FALSE(Dev->SendCommand(8, 0x30, 1));
    // Twelve bytes are one frame without payload: the command was not repeated.
    EXPECT_EQ(Sim->Written(kLocA).size(), 12);
    EXPECT_EQ(CountLog(QStringLiteral("LX2001 (Dev 8): command timed out")), 1);
    EXPECT_TRUE(Dev->IsConnected());
}

TEST_F(FTDICtrlDev, AReplyCutShortIsDroppedWhenTheWaitEnds)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    TTestClock clock;
    TScopedClock scoped(clock);
    // Each reply arrives inside the wait, which then times out unless the reply ended it.
    const auto answer = [&](const QByteArray &Bytes) {
        // Bytes is captured by copy because the caller's temporary is gone when the timer fires.
        QTimer::singleShot(0, [&, Bytes] {
            Receive(Bytes);
            clock.Advance(1001);
        });
    };
    // Eight bytes end inside the 12-byte header, so the parser is left waiting for the rest.
    answer(Ack(8).left(8));
    EXPECT_FALSE(Dev->SendCommand(8, 0x30, 1));
    // State 1 is the search for a start tag. Had the eight bytes been kept, the next acknowledge
    // would be taken for the rest of the old header.
    EXPECT_EQ(Dev->ParserState(), 1);
    EXPECT_EQ(CountLog(QStringLiteral("LX2001 (Dev 8): partial frame dropped")), 1)
        << LogTexts().join(u'\n').toStdString();
    answer(Ack(8));
    EXPECT_TRUE(Dev->SendCommand(8, 0x30, 1));
    answer(Frame(8, 0x22));
    EXPECT_TRUE(Dev->SendCommand(8, 0x21, 0x22));
}

TEST_F(FTDICtrlDev, AShortWriteFails)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    // Set after connecting, so that the command is the write that falls short.
    Sim->SetShortWrites(true);
    EXPECT_FALSE(Dev->SendCommand(8, 0x30, 1));
    EXPECT_EQ(CountLog(QStringLiteral("LX2001 (Dev 8): Com write error")), 1);
    EXPECT_EQ(CountLog(QStringLiteral("LX2001 (Dev 8): command timed out")), 1);
}

TEST_F(FTDICtrlDev, AReplyHandlerThatRaisesFailsTheSend)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    QStringList messages;
    Dev->SetOnMessage([&](QObject *Sender, const QString &Text) {
        EXPECT_EQ(Sender, Dev.get());
        messages << Text;
    });
    Dev->FailHandling = true;
    Sim->QueueReply(kLocA, Ack(8));
    EXPECT_FALSE(Dev->SendCommand(8, 0x30, 1));
    // An exception during a send goes to the message handler as a fixed text. The error list stays
    // empty until the frame below, whose error is then the single entry.
    EXPECT_EQ(messages, QStringList{QStringLiteral("exception during send")});

    // Outside a send the text goes to the error handler.
    Receive(Frame(8, 0x22));
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_EQ(Errors[0], std::make_pair(QStringLiteral("reply not understood"), 0));
}

TEST_F(FTDICtrlDev, AFrameBeyondTheBufferIsNotSent)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    // 1013 + 12 = 1025, one byte more than the buffer of 1024 that Connect opened. With 1012 the
    // frame fills it exactly.
    Dev->PayloadLength = 1013;
    EXPECT_FALSE(Dev->SendCommand(8, 0x30, 1));
    EXPECT_TRUE(Sim->Written(kLocA).isEmpty());

    Dev->PayloadLength = 1012;
    Sim->QueueReply(kLocA, Ack(8));
    EXPECT_TRUE(Dev->SendCommand(8, 0x30, 1));
    EXPECT_EQ(Sim->Written(kLocA).size(), 1024);
}

TEST_F(FTDICtrlDev, TheFrameDumpPutsThePayloadOnALineOfItsOwn)
{
    // The dump shows up with its bit both in the log mask and set on the channel.
    SetLogMask(kLogDevice | 0x400 | 0x20000);
    Dev->SetLogBit(0x400);
    // Makes the length 12 + 2 = 14, the 0E in the dump.
    Dev->PayloadLength = 2;
    Dev->SendPayload()[0] = 0xAB;
    Dev->SendPayload()[1] = 0x01;
    EXPECT_TRUE(Dev->SendCommand(8, 0x30, 1));
    // 0xAE - (0x08 + 0x08 + 0x0E + 0x30 + 0xAB + 0x01) = 0xAE - 0xFA = 0xB4 (mod 256).
    EXPECT_EQ(CountLog(QStringLiteral("LXII: 52 B4 08 00 08 00 00 00 0E 00 30 00 \n") + QString(44, u' ') +
                       QStringLiteral("AB 01 ")),
              1)
        << LogTexts().join(u'|').toStdString();
}

TEST_F(FTDICtrlDev, TheParserTakesEveryAddressKeepsByteThreeAndTheLowCommandByte)
{
    // Byte 3 holds the high part of the address: 0x01 and 0x06 give 0x0106. Of command 0x0103 the
    // low byte 3 remains.
    Receive(Frame(0x0106, 0x0103, QByteArray("\x01\x02", 2), 0x12345678, 0x01));
    ASSERT_EQ(Dev->Handled.size(), 1);
    EXPECT_EQ(Dev->Handled[0].Address, 0x0106);
    EXPECT_EQ(Dev->Handled[0].Command, 3);
    EXPECT_EQ(Dev->Handled[0].Payload, QByteArray("\x01\x02", 2));
    EXPECT_EQ(Dev->HeaderField(), 0x12345678u);
}

TEST_F(FTDICtrlDev, FramesSplitAtEveryOffsetAreAssembled)
{
    const QByteArray stream = Frame(8, 0x22) + Frame(6, 0x40, QByteArray("xyz"));
    // The stream is 12 + 15 = 27 bytes. Cuts at 0 and 27 are included, where one of the two blocks
    // is empty.
    for (int cut = 0; cut <= stream.size(); ++cut) {
        Dev->Handled.clear();
        Receive(stream.left(cut));
        Receive(stream.mid(cut));
        ASSERT_EQ(Dev->Handled.size(), 2) << cut;
        // The first is as long as its header: complete after its command bytes.
        EXPECT_EQ(Dev->Handled[0].Length, 0) << cut;
        EXPECT_EQ(Dev->Handled[1].Payload, QByteArray("xyz")) << cut;
    }
}

TEST_F(FTDICtrlDev, GarbageBeforeTheStartTagIsLoggedOncePerBlock)
{
    // Stray bytes before and after the frame count once because they share a block. The second
    // block adds the other log line, and the frame between is still handled.
    Receive(QByteArray("xyz") + Frame(8, 0x22) + QByteArray("qq"));
    Receive(QByteArray("ab"));
    EXPECT_EQ(CountLog(QStringLiteral("LXII: Block error detected (missing start tag)")), 2);
    EXPECT_EQ(Dev->Handled.size(), 1);
}

TEST_F(FTDICtrlDev, ABadChecksumDropsTheFrame)
{
    QByteArray frame = Frame(6, 0x22);
    // Byte 1 is the checksum.
    frame[1] = 0x55;
    Receive(frame + Frame(6, 0x23));
    // The log was saved at once, with the checksum line: 0xAE - (0x06 + 0x08 + 0x0C + 0x22) = 0x72.
    QDir logs(Dir() + QStringLiteral("/logs"));
    const QStringList files = logs.entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(ReadBytes(logs.filePath(files.first()))
                    .contains("LXII: Received 22 from 6: csum error (found 55 should be 72)"))
        << ReadBytes(logs.filePath(files.first())).toStdString();
    // Dropping the bad frame must not cost the good one behind it in the same block.
    ASSERT_EQ(Dev->Handled.size(), 1);
    EXPECT_EQ(Dev->Handled[0].Command, 0x23);
}

TEST_F(FTDICtrlDev, ALengthOutsideHeaderAndBufferIsRejected)
{
    // One below the header size, one above the buffer of 1024, and the largest value the field can
    // hold.
    for (const int length : {11, 1025, 0xFFFF}) {
        QByteArray frame = Frame(8, 0x22);
        frame[8] = char(length & 0xFF);
        frame[9] = char(length >> 8);
        Receive(frame);
        // Back in state 1 at once: had 1025 been accepted, the parser would still be waiting for
        // payload and would swallow the next frame.
        EXPECT_EQ(Dev->ParserState(), 1) << length;
        Receive(Frame(8, 0x24));
    }
    ASSERT_EQ(Dev->Handled.size(), 3);
    for (const THandled &h : Dev->Handled)
        EXPECT_EQ(h.Command, 0x24);
}

// The same exchange with the test double's functions handed to the wrapper in the process.
class FTDICtrlDevInProcess : public FTDICtrlDev
{
protected:
    bool InProcess() const override { return true; }
};

TEST_F(FTDICtrlDevInProcess, ACommandIsAnsweredThroughTheReaderThread)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    // Reply 0x10 answers command 0x0F, and its two payload bytes must come through unchanged.
    Sim->QueueReply(kLocA, Frame(8, 0x10, QByteArray("\x05\x06", 2)));
    EXPECT_TRUE(Dev->SendCommand(8, 0x0F, 0x10));
    ASSERT_EQ(Dev->Handled.size(), 1);
    EXPECT_EQ(Dev->Handled[0].Payload, QByteArray("\x05\x06", 2));
    Dev->CloseChannel();
    EXPECT_FALSE(Dev->IsConnected());
}
