/*
 * Exercises the link that sends a command frame, waits for the expected reply and passes received
 * frames to a handler. Most tests use a fake COM2 whose write hook plays the peer. Frames that
 * arrive while a send waits are queued and handed over in arrival order before it returns; between
 * sends they go to the handler at once. Timeouts are reached by moving a test clock, and the last
 * tests repeat the exchange over a pseudo-terminal. Log texts are compared too, so rewording a
 * message breaks tests here.
 */
#include "devices/serial/small_cport.h"
#include "devices/stimpc/stim_commands.h"
#include "devices/stimpc/sync_msg_io.h"
#include "devices/testkit/devices_fixture.h"
#include "devices/testkit/fake_serial_transport.h"
#include "devices/testkit/pty_peer.h"
#include "platform/clock/clock.h"
#include "platform/testkit/bytes.h"
#include "platform/testkit/wait_until.h"
#include "devices/testkit/sync_test_support.h"

#include <QTimer>

namespace {
// The handler gets a bare pointer without a size, so the size is taken from the frame's own length
// in bytes 4 and 5, low byte first.
QByteArray FrameAt(const uint8_t *frame)
{
    return QByteArray(reinterpret_cast<const char *>(frame), frame[4] | (frame[5] << 8));
}
} // namespace

// A link on the fake port COM2 with a handler that keeps every frame it is given.
class SyncMsgIO : public DevicesFixture
{
protected:
    void SetUp() override
    {
        DevicesFixture::SetUp();
        Link = std::make_unique<TSyncMsgIO>();
        // The port is left closed here, so that tests can look at a link before Init or feed
        // CommRecv without a port.
        Link->SetOnCommand([this](TSyncMsgIO *, const uint8_t *frame) {
            Delivered << FrameAt(frame);
            // Stored beside each frame, this tells a delivery made inside Send from one made by
            // the event loop between sends.
            DeliveredInSend << InSend;
        });
    }
    void TearDown() override
    {
        // The link writes a log line when it is destroyed, so it goes while the fixture is still
        // set up.
        Link.reset();
        DevicesFixture::TearDown();
    }

    void InitLink()
    {
        Link->Init(QStringLiteral("COM2"), 57600);
        ASSERT_TRUE(Link->IsOpen());
    }

    // The peer answers every frame written with the frames Answer gives for it.
    void Answer(std::function<QList<QByteArray>(const QByteArray &frame)> answer)
    {
        // The answer function is captured by value because the hook outlives this call. Bytes
        // written together are split first, so that each frame gets its own replies.
        Com2.OnWrite = [answer](TFakeSerialDevice &device, const QByteArray &bytes) {
            for (const QByteArray &frame : SplitSyncFrames(bytes))
                for (const QByteArray &reply : answer(frame))
                    device.Send(reply);
        };
    }
    void AnswerAck()
    {
        Answer([](const QByteArray &frame) { return QList<QByteArray>{SyncTestFrame(C_ACK, FrameSeqNo(frame))}; });
    }

    // InSend is true just for the duration of SendCmd. Tests that call SendCmd directly leave the
    // flag alone.
    bool Send(uint8_t command, const QByteArray &data = {}, uint8_t expected = C_ACK)
    {
        InSend = true;
        const bool result = Link->SendCmd(command, 0, int(data.size()), Data(data), expected);
        InSend = false;
        return result;
    }

    QList<uint8_t> DeliveredCommands() const
    {
        QList<uint8_t> commands;
        for (const QByteArray &frame : Delivered)
            commands << FrameCommand(frame);
        return commands;
    }

    // Com2 refers to a device inside Ports, so Ports has to be declared first. Link comes after
    // both and is therefore destroyed before them.
    TFakeSerialPorts Ports;
    TFakeSerialDevice &Com2 = Ports.Add(QStringLiteral("COM2"));
    std::unique_ptr<TSyncMsgIO> Link;
    QList<QByteArray> Delivered;
    QList<bool> DeliveredInSend;
    bool InSend = false;
};

TEST_F(SyncMsgIO, InitOpensTheLine)
{
    // Name and baud rate have these values before any Init.
    EXPECT_EQ(Link->PortName(), QStringLiteral("COM2"));
    EXPECT_EQ(Link->BaudRate(), 57600u);
    EXPECT_FALSE(Link->IsOpen());
    EXPECT_FALSE(Link->IsOffline());

    Ports.Add(QStringLiteral("COM4"));
    // The lower-case name finds the same port, and COM4 maps to ttyS3, one number lower.
    Link->Init(QStringLiteral("com4"), 115200);
    EXPECT_TRUE(Link->IsOpen());
    TFakeSerialDevice *com4 = Ports.Find(QStringLiteral("/dev/ttyS3"));
    ASSERT_NE(com4, nullptr);
    EXPECT_EQ(com4->Settings.BaudRate, 115200u);
    EXPECT_EQ(com4->Settings.DataBits, 8);
    EXPECT_EQ(com4->Settings.StopBits, 0);
    EXPECT_FALSE(com4->Settings.EvenParity);
    EXPECT_FALSE(com4->Settings.Handshake);
    EXPECT_EQ(Link->Port()->ReservedWord(), 1u);
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Initialized SBC COM ok (sync): com4")));

    // A new Init closes the port first.
    Link->Init(QStringLiteral("COM9"), 57600);
    EXPECT_FALSE(Link->IsOpen());
    EXPECT_FALSE(com4->IsOpen());
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Initialized SBC COM failed (sync): COM9")));
    EXPECT_EQ(LogTagOf(QStringLiteral("Initialized SBC COM failed (sync): COM9")), QStringLiteral("SBC"));

    // The closing line is logged even though the last Init failed and no port is open.
    Link.reset();
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Close SBC COM")));
}

TEST_F(SyncMsgIO, SendWaitsForTheReplyAndHandsItOver)
{
    InitLink();
    // The reply carries 7 while the frame sent carries 1, and the send still succeeds: a reply is
    // recognised by its command, not by its sequence number.
    Answer([](const QByteArray &) { return QList<QByteArray>{SyncTestFrame(C_ACK, 7)}; });
    EXPECT_TRUE(Send(C_START, Bytes({1, 2, 3})));
    EXPECT_EQ(Com2.Writes,
              QList<QByteArray>{Bytes({0x53, 0x79, 0x01, 0x00, 0x0B, 0x00, 0x00, 0x22, 0x01, 0x02, 0x03})});
    // The reply reached the handler inside the send.
    EXPECT_EQ(Delivered, QList<QByteArray>{SyncTestFrame(C_ACK, 7)});
    EXPECT_EQ(DeliveredInSend, QList<bool>{true});
    EXPECT_FALSE(Link->IsOffline());
    EXPECT_FALSE(Link->Sending());
    EXPECT_EQ(Link->FramesSent(), 1);
    const QStringList log = LogTexts();
    // L is the whole frame, 8 header bytes and 3 data bytes. The 7 in the process line further
    // down is the reply's number.
    EXPECT_TRUE(log.contains(QStringLiteral("Sent: 22 C_START  , L=11, Seqno=1")));
    EXPECT_TRUE(log.contains(QStringLiteral("CommRecv, Len=8")));
    EXPECT_TRUE(log.contains(QStringLiteral("Recv: F1 C_ACK    ")));
    EXPECT_TRUE(log.contains(QStringLiteral("Push msg F1 C_ACK    , B=1, R=1")));
    EXPECT_TRUE(log.contains(QStringLiteral("COM2: Process F1 C_ACK    , Record/Buf/Seqn=1/1/7")));
    EXPECT_FALSE(log.contains(QStringLiteral("got no response, gone offline")));
}

TEST_F(SyncMsgIO, BreakAndHaltAreBareHeaders)
{
    InitLink();
    AnswerAck();
    EXPECT_TRUE(Link->SendBreak());
    // The five data bytes are passed in but not sent; the frame written is the eight-byte header
    // with the next sequence number.
    EXPECT_TRUE(Send(C_HALT, Bytes({9, 9, 9, 9, 9})));
    ASSERT_EQ(Com2.Writes.size(), 2);
    EXPECT_EQ(Com2.Writes[0], Bytes({0x53, 0xA6, 0x01, 0x00, 0x08, 0x00, 0x00, 0xFE}));
    EXPECT_EQ(Com2.Writes[1], SyncTestFrame(C_HALT, 2));
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Sent: FE C_BREAK  , L=8, Seqno=1")));
}

TEST_F(SyncMsgIO, SequenceNumberWrapsPastZero)
{
    InitLink();
    AnswerAck();
    for (int i = 0; i < 257; ++i)
        ASSERT_TRUE(Send(C_PING)) << i;
    QList<int> seqNos;
    for (const QByteArray &frame : Com2.Writes)
        seqNos << FrameSeqNo(frame);
    ASSERT_EQ(seqNos.size(), 257);
    EXPECT_EQ(seqNos.first(), 1);
    // Index 253 is the 254th send. After 255 the number goes on with 1, so the 256th and 257th
    // frames carry 1 and 2.
    EXPECT_EQ(seqNos.mid(253), (QList<int>{254, 255, 1, 2}));
    EXPECT_FALSE(seqNos.contains(0));
    // The frames-sent counter wraps at 256.
    EXPECT_EQ(Link->FramesSent(), 1);
}

TEST_F(SyncMsgIO, ReplyWithinAndPastTheWait)
{
    TTestClock clock;
    // Installed before the link opens, so the wait is measured on the test clock and no real
    // seconds pass.
    TScopedClock scope(clock);
    InitLink();

    // 1,999 ms after the frame: in time.
    Com2.OnWrite = [&](TFakeSerialDevice &device, const QByteArray &) {
        // A zero timer fires from the event loop that runs during the send's wait, so the clock
        // moves after the frame is written and not before the wait.
        QTimer::singleShot(0, [&] {
            clock.Advance(1999);
            device.Send(SyncTestFrame(C_ACK, 1));
        });
    };
    EXPECT_TRUE(Send(C_START));
    EXPECT_FALSE(Link->IsOffline());

    // 2,100 ms: the send gives up and the link is offline.
    Com2.OnWrite = [&](TFakeSerialDevice &, const QByteArray &) {
        QTimer::singleShot(0, [&] { clock.Advance(2100); });
    };
    Delivered.clear();
    DeliveredInSend.clear();
    EXPECT_FALSE(Send(C_START));
    EXPECT_TRUE(Link->IsOffline());
    EXPECT_TRUE(Delivered.isEmpty());
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("got no response, gone offline")));

    // The late reply, between sends, is handed over at once.
    Com2.Send(SyncTestFrame(C_ACK, 2));
    // Frames are read from the event loop, which has to run here because no send is waiting.
    ASSERT_TRUE(WaitUntil([&] { return !Delivered.isEmpty(); }));
    EXPECT_EQ(DeliveredCommands(), QList<uint8_t>{C_ACK});
    EXPECT_EQ(DeliveredInSend, QList<bool>{false});
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("SBC initiated cmd F1")));
    // The first reply was queued in buffer 1, which made buffer 2 the current one.
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Deliver msg F1 C_ACK    , Buf=2")));

    // The next answered send clears the offline mark.
    AnswerAck();
    // An offline link still writes and waits; the mark does not block the attempt.
    EXPECT_TRUE(Send(C_START));
    EXPECT_FALSE(Link->IsOffline());
}

TEST_F(SyncMsgIO, LateReplyDuringALaterSendIsQueued)
{
    TTestClock clock;
    TScopedClock scope(clock);
    InitLink();
    Com2.OnWrite = [&](TFakeSerialDevice &, const QByteArray &) {
        QTimer::singleShot(0, [&] { clock.Advance(2100); });
    };
    // This send waits for C_SBCINFO instead of an acknowledgement, and the hook only moves the
    // clock, so it times out.
    EXPECT_FALSE(Send(C_SBCINFO, {}, C_SBCINFO));

    // The info comes with the next send, before that send's own reply.
    Answer([](const QByteArray &frame) {
        // The late info still carries the timed-out send's number 1. It does not end the new wait,
        // which is for C_ACK, but takes buffer 1 while the reply takes buffer 2.
        return QList<QByteArray>{SyncTestFrame(C_SBCINFO, 1, QByteArray("v6")),
                                 SyncTestFrame(C_ACK, FrameSeqNo(frame))};
    });
    EXPECT_TRUE(Send(C_STOP));
    EXPECT_EQ(DeliveredCommands(), (QList<uint8_t>{C_SBCINFO, C_ACK}));
    EXPECT_EQ(DeliveredInSend, (QList<bool>{true, true}));
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("SBC initiated cmd F3, wait for F1")));
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Push msg F3 C_SBCINFO, B=1, R=1")));
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Push msg F1 C_ACK    , B=2, R=2")));
}

TEST_F(SyncMsgIO, FramesDuringASendFollowInArrivalOrder)
{
    InitLink();
    const QByteArray newFix = SyncTestFrame(C_NEWFIX, 5, Bytes({2}));
    const QByteArray jump = SyncTestFrame(C_JUMPTO, 6, Bytes({10, 20}));
    struct TCase
    {
        const char *title;
        QList<QByteArray> replies;
        QList<uint8_t> order;
    };
    // The reply's place among the three frames must not matter: it ends the wait but does not jump
    // the queue.
    const TCase cases[] = {
        {"reply first", {SyncTestFrame(C_ACK, 4), newFix, jump}, {C_ACK, C_NEWFIX, C_JUMPTO}},
        {"reply between", {newFix, SyncTestFrame(C_ACK, 4), jump}, {C_NEWFIX, C_ACK, C_JUMPTO}},
        {"reply last", {newFix, jump, SyncTestFrame(C_ACK, 4)}, {C_NEWFIX, C_JUMPTO, C_ACK}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.title);
        Delivered.clear();
        const QList<QByteArray> replies = c.replies;
        Answer([replies](const QByteArray &) { return replies; });
        EXPECT_TRUE(Send(C_START));
        EXPECT_EQ(DeliveredCommands(), c.order);
        // Frames behind the reply are also delivered before the send returns, not left for the
        // event loop.
        EXPECT_EQ(DeliveredInSend, QList<bool>(3, true));
        EXPECT_TRUE(Delivered.contains(jump)); // data intact
        DeliveredInSend.clear();
    }
}

TEST_F(SyncMsgIO, UnsolicitedFramesAreHandedOverAtOnce)
{
    InitLink();
    const QByteArray newFix = SyncTestFrame(C_NEWFIX, 3, Bytes({1}));
    Com2.Send(newFix);
    ASSERT_TRUE(WaitUntil([&] { return !Delivered.isEmpty(); }));
    EXPECT_EQ(Delivered, QList<QByteArray>{newFix});
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("SBC initiated cmd 40")));
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Deliver msg 40 C_NEWFIX , Buf=1")));

    // Without a handler frames are thrown away, queued ones unread after the send.
    Link->SetOnCommand({});
    Com2.Send(newFix);
    // With no handler to record the frame, the log line is the only sign that it was processed.
    ASSERT_TRUE(WaitUntil([&] { return CountLog(QStringLiteral("Throw away msg 40 C_NEWFIX , Buf=1")) == 1; }));
    Answer([&](const QByteArray &) { return QList<QByteArray>{newFix, SyncTestFrame(C_ACK, 4)}; });
    EXPECT_TRUE(Send(C_START));
    // All four buffers are free again.
    Link->SetOnCommand([this](TSyncMsgIO *, const uint8_t *frame) { Delivered << FrameAt(frame); });
    Delivered.clear();
    Answer([&](const QByteArray &) { return QList<QByteArray>{newFix, newFix, newFix, SyncTestFrame(C_ACK, 4)}; });
    EXPECT_TRUE(Send(C_START));
    // Four frames need all four buffers. Had one of the discarded frames kept its buffer, the last
    // of these would be dropped.
    EXPECT_EQ(Delivered.size(), 4);
}

TEST_F(SyncMsgIO, RefusedNestedSendDeliversNothing)
{
    InitLink();
    AnswerAck();
    // Right after the reply is queued, the receive path tries a send of its own, as a window's
    // timer could inside the wait.
    bool nestedResult = true;
    int nestedCalls = 0;
    Link->Port()->SetOnReceive([&](TSmallCPort *sender, const uint8_t *data, int count) {
        // This callback takes the place of the one that feeds the link, so it must pass the bytes
        // on or the send would never see its reply.
        Link->CommRecv(sender, data, count);
        ++nestedCalls;
        // The reply is already queued, but the outer send has not returned yet, and that alone is
        // enough for the refusal.
        nestedResult = Link->SendCmd(C_ENABLE, 0, 0, nullptr, C_ACK);
    });
    EXPECT_TRUE(Send(C_START));
    EXPECT_EQ(nestedCalls, 1);
    EXPECT_FALSE(nestedResult);
    EXPECT_FALSE(Link->IsOffline());
    // Just one delivery: the refused call must not empty the queue that belongs to the outer send.
    EXPECT_EQ(DeliveredCommands(), QList<uint8_t>{C_ACK});
    // The message gives the command in decimal: 36 is 0x24, C_ENABLE, and 37 below is 0x25,
    // C_DISABLE.
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("SendCmd ignored within send, cmd=36")));
    EXPECT_EQ(Com2.Writes.size(), 1);

    // A timer during the wait is refused the same way.
    Link->Port()->SetOnReceive(
        [&](TSmallCPort *sender, const uint8_t *data, int count) { Link->CommRecv(sender, data, count); });
    Com2.OnWrite = [&](TFakeSerialDevice &device, const QByteArray &bytes) {
        const uint8_t seqNo = FrameSeqNo(bytes);
        // The number is captured by value because the hook's local variable is gone when the timer
        // fires.
        QTimer::singleShot(0, [&, seqNo] {
            nestedResult = Link->SendCmd(C_DISABLE, 0, 0, nullptr, C_ACK);
            device.Send(SyncTestFrame(C_ACK, seqNo));
        });
    };
    // Still false from the first part, so without this the check would pass even if the timer
    // never ran.
    nestedResult = true;
    EXPECT_TRUE(Send(C_START));
    EXPECT_FALSE(nestedResult);
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("SendCmd ignored within send, cmd=37")));
}

TEST_F(SyncMsgIO, FullQueueDropsTheNewFrame)
{
    InitLink();
    // Exactly as many frames as there are buffers. The reply is the fourth, so it still gets a
    // place and the send succeeds although the fifth is lost.
    const QList<QByteArray> queued = {SyncTestFrame(C_NEWFIX, 1, Bytes({1})), SyncTestFrame(C_JUMPTO, 2, Bytes({2})),
                                      SyncTestFrame(C_CLEAR, 3, Bytes({3})), SyncTestFrame(C_ACK, 4)};
    const QByteArray fifth = SyncTestFrame(C_EOGPREP, 5, Bytes({5, 5}));
    Com2.OnWrite = [&](TFakeSerialDevice &, const QByteArray &) {
        // The bytes go straight into the receive path from the write hook, while the send is
        // active, so they are queued instead of delivered.
        Link->CommRecv(Link->Port(), Data(queued.join()), int(queued.join().size()));
        Link->CommRecv(Link->Port(), Data(fifth), int(fifth.size()));
    };
    EXPECT_TRUE(Send(C_START));
    // The four queued frames come out unchanged and in order; the fifth is the one given up.
    EXPECT_EQ(Delivered, queued);
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("CommRecv, Lost Data (no free buffer, removing old contents)")));
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Drop msg 42 C_EOGPREP, no free buffer")));

    // The buffers serve again once delivered.
    Delivered.clear();
    Com2.Send(fifth);
    ASSERT_TRUE(WaitUntil([&] { return !Delivered.isEmpty(); }));
    EXPECT_EQ(Delivered, QList<QByteArray>{fifth});
}

TEST_F(SyncMsgIO, ClosedPortCountsAsSentAndOffline)
{
    // Without an open port the send returns true at once, yet the link is marked offline and
    // neither a write nor a sent frame is counted. Callers must ask IsOffline to tell this from an
    // answered send.
    EXPECT_TRUE(Send(C_START, Bytes({1})));
    EXPECT_TRUE(Link->IsOffline());
    EXPECT_TRUE(Com2.Writes.isEmpty());
    EXPECT_EQ(Link->FramesSent(), 0);
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Sent: 22 C_START  , L=9, Seqno=1")));
    // SendBreak differs from SendCmd on a closed port: it returns false and logs no frame.
    EXPECT_FALSE(Link->SendBreak());
    EXPECT_FALSE(LogTexts().contains(QStringLiteral("Sent: FE C_BREAK  , L=8, Seqno=2")));

    // A port lost while open: the same, and the port reopens by itself.
    InitLink();
    Com2.Unplug();
    // The poll is called by hand, once to notice the loss and once after the replug to reopen the
    // port without another Init.
    Link->Port()->PollTimer();
    ASSERT_FALSE(Link->IsOpen());
    EXPECT_TRUE(Send(C_START));
    EXPECT_TRUE(Link->IsOffline());
    Com2.Replug();
    Link->Port()->PollTimer();
    EXPECT_TRUE(Link->IsOpen());
}

TEST_F(SyncMsgIO, DataTooLongAndShortWritesFail)
{
    InitLink();
    AnswerAck();
    EXPECT_FALSE(Send(C_FILETRX, QByteArray(621, 'x')));
    EXPECT_TRUE(Com2.Writes.isEmpty());
    // A frame refused for its size says nothing about the peer, so the link does not go offline.
    EXPECT_FALSE(Link->IsOffline());
    EXPECT_TRUE(Send(C_FILETRX, QByteArray(620, 'x')));
    ASSERT_EQ(Com2.Writes.size(), 1);
    // The sequence number is 1, so the refused send before it used none up.
    EXPECT_EQ(Com2.Writes[0], SyncTestFrame(C_FILETRX, 1, QByteArray(620, 'x')));

    Com2.ShortWrite = 3;
    EXPECT_FALSE(Send(C_START));
    EXPECT_TRUE(Link->IsOffline());
    // The failed write ends the send by itself; it does not go on to wait for a reply.
    EXPECT_FALSE(LogTexts().contains(QStringLiteral("got no response, gone offline")));
}

TEST_F(SyncMsgIO, AckErrorIsLoggedAndStillTheReply)
{
    InitLink();
    Answer([](const QByteArray &frame) {
        // A data byte in an acknowledgement is an error code, logged as two hex digits. It does
        // not make the send fail.
        return QList<QByteArray>{SyncTestFrame(C_ACK, FrameSeqNo(frame), Bytes({0x1C}))};
    });
    EXPECT_TRUE(Send(C_START));
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("SBC Ack error 1C")));
    // A bare acknowledgement carries no error byte.
    AnswerAck();
    // Only lines logged from here on are looked at, because the error line of the first send is
    // still in the log.
    const qsizetype from = LogSize();
    EXPECT_TRUE(Send(C_START));
    for (const QString &text : LogTexts(from))
        EXPECT_FALSE(text.startsWith(QStringLiteral("SBC Ack error"))) << text.toStdString();
}

TEST_F(SyncMsgIO, ReceiverDropsBadFramesAndResynchronises)
{
    const QByteArray good = SyncTestFrame(C_START, 1, Bytes({1, 2, 3}));
    QByteArray shortLength = SyncTestFrame(C_STOP, 2);
    // One less than the header. Both frames with a wrong length are eight bytes long, so the
    // reader starts over exactly where the next frame begins.
    shortLength[4] = 7;
    QByteArray longLength = SyncTestFrame(C_STOP, 3);
    // 629 is 0x275, stored as 0x75 and 0x02, one more than the longest frame.
    longLength[4] = char(629 & 0xFF);
    longLength[5] = char(629 >> 8);
    QByteArray badSum = good;
    badSum[1] = 0x12;
    const QByteArray stream = shortLength + longLength + badSum + good;
    // No Init was made: the receive path works without a port and accepts a null sender. With no
    // send active, the good frame is delivered during this call.
    Link->CommRecv(nullptr, Data(stream), int(stream.size()));
    EXPECT_EQ(Delivered, QList<QByteArray>{good});
    const QStringList log = LogTexts();
    EXPECT_TRUE(log.contains(QStringLiteral("Block len error: 7")));
    EXPECT_TRUE(log.contains(QStringLiteral("Block len error: 629")));
    EXPECT_TRUE(log.contains(QStringLiteral("csum error (found 12 should be 79)")));
}

TEST_F(SyncMsgIO, StreamSplitAtEveryPosition)
{
    const QByteArray header = SyncTestFrame(C_ALIVE, 8);
    const QByteArray withData = SyncTestFrame(C_IMPVAL, 9, Bytes({'S', 0, 0x08, 0xFF, 'S'}));
    const QByteArray stream = QByteArray("\x00\x01", 2) + header + withData + header;
    // The stream has 2 + 8 + 13 + 8 = 31 bytes, giving 32 splits. The first and last pass an empty
    // block, which must leave a half-read frame untouched.
    for (int split = 0; split <= stream.size(); ++split) {
        Delivered.clear();
        Link->CommRecv(nullptr, Data(stream), split);
        Link->CommRecv(nullptr, Data(stream) + split, int(stream.size()) - split);
        EXPECT_EQ(Delivered, (QList<QByteArray>{header, withData, header})) << split;
    }
}

TEST_F(SyncMsgIO, ByteStreamsAreDumpedWithTheStreamBit)
{
    InitLink();
    // With the stream bit set, received blocks are logged as hex dumps in place of the line that
    // gives only their length.
    SetLogMask(kLogStimPC | kLogByteStream);
    Answer([](const QByteArray &) {
        return QList<QByteArray>{Bytes({0x53, 0xA6, 0x01, 0x00, 0x08, 0x00, 0x00, 0xFE})};
    });
    // The command doubles as the expected reply, so the peer can echo the frame and both dumps
    // show the same bytes.
    EXPECT_TRUE(Link->SendCmd(C_BREAK, 0, 0, nullptr, C_BREAK));
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("SBC Sent: 53A60100080000FE")));
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("CommRecv: 53A60100080000FE")));
    EXPECT_EQ(LogTagOf(QStringLiteral("SBC Sent: 53A60100080000FE")), QStringLiteral("USB"));
    EXPECT_FALSE(LogTexts().contains(QStringLiteral("CommRecv, Len=8")));
}

// Waits started from inside the handler that the port's read called.
TEST_F(SyncMsgIO, SendFromTheHandlerOfAReceivedFrame)
{
    InitLink();
    AnswerAck();
    const QByteArray newFix = SyncTestFrame(C_NEWFIX, 3, Bytes({6, 7}));
    const QByteArray jump = SyncTestFrame(C_JUMPTO, 4, Bytes({8}));
    struct TCase
    {
        const char *title;
        bool pollOnly; // the frame is found by the poll timer, not by the arrival notice
        QByteArray block;
    };
    const TCase cases[] = {
        {"read by the poll timer", true, newFix},
        {"read on arrival", false, newFix},
        // The frame behind it in the same block arrives before the reply and comes first.
        {"with a frame behind it", false, newFix + jump},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.title);
        QList<QByteArray> seen;
        bool sent = false;
        QByteArray frameAfterSend;
        Link->SetOnCommand([&](TSyncMsgIO *link, const uint8_t *frame) {
            seen << FrameAt(frame);
            // The acknowledgement of the send below comes back to this same handler. Without this
            // return each acknowledgement would start another send.
            if (frame[7] != C_NEWFIX) return;
            // Turned on again for the poll case, so that the reply to the nested send is announced
            // on arrival.
            Com2.NotifyOnSend = true;
            // Allowed here because the frame arrived between sends; a handler running for a frame
            // is not itself a send.
            sent = link->SendCmd(C_PING, 0, 0, nullptr, C_ACK);
            // Copied only after the send, when other frames have been received, to show whether
            // the buffer behind the pointer was reused. It is also the last thing set, so the wait
            // below ends on it.
            frameAfterSend = FrameAt(frame);
        });
        Com2.NotifyOnSend = !c.pollOnly;
        Com2.Send(c.block);
        ASSERT_TRUE(WaitUntil([&] { return !frameAfterSend.isEmpty(); }));
        EXPECT_TRUE(sent);
        EXPECT_FALSE(Link->IsOffline());
        // The frame in the handler's hands was not overwritten by those received meanwhile.
        EXPECT_EQ(frameAfterSend, newFix);
        QList<uint8_t> commands;
        for (const QByteArray &frame : seen)
            commands << FrameCommand(frame);
        EXPECT_EQ(commands, c.block.size() > newFix.size() ? (QList<uint8_t>{C_NEWFIX, C_JUMPTO, C_ACK})
                                                           : (QList<uint8_t>{C_NEWFIX, C_ACK}));
    }
}

// Runs the link over a pseudo-terminal registered as COM8, so bytes pass through a real device
// instead of the fake port. The framer cuts what the peer receives into frames.
class SyncMsgIOPty : public DevicesFixture
{
protected:
    void SetUp() override
    {
        DevicesFixture::SetUp();
        Peer = std::make_unique<TPtyPeer>(SysIni(), QStringLiteral("COM8"), Dir());
        ASSERT_TRUE(Peer->IsValid()) << Peer->ErrorText().toStdString();
        Peer->SetFramer(SyncFramer);
    }
    void TearDown() override
    {
        // The peer was given the fixture's settings and directory, so it goes before they are torn
        // down.
        Peer.reset();
        DevicesFixture::TearDown();
    }

    std::unique_ptr<TPtyPeer> Peer;
};

TEST_F(SyncMsgIOPty, ExchangeWithAScriptedPeer)
{
    Peer->SetOnFrame([](TPtyPeer &peer, const QByteArray &frame) {
        // Info requests are answered in kind and other commands with an acknowledgement. An
        // acknowledgement itself gets no answer, or the two sides could go on forever.
        if (FrameCommand(frame) == C_SBCINFO)
            peer.Send(SyncTestFrame(C_SBCINFO, 1, QByteArray("6.2")));
        else if (FrameCommand(frame) != C_ACK)
            peer.Send(SyncTestFrame(C_ACK, FrameSeqNo(frame)));
    });
    QList<QByteArray> delivered;
    TSyncMsgIO link;
    link.SetOnCommand([&](TSyncMsgIO *, const uint8_t *frame) { delivered << FrameAt(frame); });
    link.Init(QStringLiteral("COM8"), 57600);
    ASSERT_TRUE(link.IsOpen()) << link.Port()->LastError().toStdString();

    EXPECT_TRUE(link.SendBreak());
    EXPECT_TRUE(link.SendCmd(C_START, 0, 3, Data(Bytes({1, 2, 3})), C_ACK));
    EXPECT_TRUE(link.SendCmd(C_SBCINFO, 0, 0, nullptr, C_SBCINFO));
    ASSERT_EQ(Peer->Frames().size(), 3);
    EXPECT_EQ(Peer->Frames()[0], Bytes({0x53, 0xA6, 0x01, 0x00, 0x08, 0x00, 0x00, 0xFE}));
    // The break before it used number 1.
    EXPECT_EQ(Peer->Frames()[1], SyncTestFrame(C_START, 2, Bytes({1, 2, 3})));
    // Each send returns only after its reply was delivered, so all three are there without a
    // further wait.
    ASSERT_EQ(delivered.size(), 3);
    EXPECT_EQ(delivered[2], SyncTestFrame(C_SBCINFO, 1, QByteArray("6.2")));

    // The stimulation computer asks; the handler answers with a send and gets its reply.
    bool answered = false;
    link.SetOnCommand([&](TSyncMsgIO *sender, const uint8_t *frame) {
        // The peer acknowledges this send, and that acknowledgement passes through the same
        // handler, where the command check ignores it.
        if (frame[7] == C_ALIVE) answered = sender->SendCmd(C_ALIVE, 0, 0, nullptr, C_ACK);
    });
    Peer->Send(SyncTestFrame(C_ALIVE, 2));
    ASSERT_TRUE(WaitUntil([&] { return answered; }));
    EXPECT_FALSE(link.IsOffline());
}

TEST_F(SyncMsgIOPty, SilentPeerTimesOut)
{
    TTestClock clock;
    TScopedClock scope(clock);
    TSyncMsgIO link;
    link.Init(QStringLiteral("COM8"), 57600);
    ASSERT_TRUE(link.IsOpen());
    // The peer reads the frame, moves the clock just past the wait and sends nothing. With 1,999
    // ms still in time above, the limit lies between the two.
    Peer->SetOnFrame([&](TPtyPeer &, const QByteArray &) { clock.Advance(2001); });
    EXPECT_FALSE(link.SendCmd(C_START, 0, 0, nullptr, C_ACK));
    EXPECT_TRUE(link.IsOffline());
    // One frame only: a send that times out is not repeated.
    EXPECT_EQ(Peer->Frames().size(), 1);
}
