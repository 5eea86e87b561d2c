/*
 * Drives a framed serial device through a fake port and checks both directions of its protocol:
 * the exact bytes sent, and how received bytes become handled frames, log lines and errors. A test
 * opens the device, scripts what the port does on a write, sends a command or delivers raw bytes,
 * then compares the recorded writes, handled frames and log. SendCommand waits for its reply while
 * events are processed, so scripted answers and timer-driven clock jumps take effect during the
 * call. Scripts belong to the port and stay installed until replaced; time-out tests put a test
 * clock in place before opening the device.
 */
#include "devices/testkit/sim_usb_logger.h"
#include "platform/clock/clock.h"
#include "platform/delphi/exceptions.h"
#include "platform/testkit/env_guard.h"
#include "platform/testkit/files.h"
#include "platform/testkit/wait_until.h"
#include "usb_test_support.h"

#include <QDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {
// One call of the device error handler. ZQDev appends them in the order they arrive, so a test can
// compare the whole list at once.
struct TReported
{
    QString Text;
    int Code;
};
} // namespace

// A framed test device on the fake port COM5: "USB_SEP_5" (address 3) unless a test opens
// another name; device errors are kept.
class ZQDev : public USBFixture
{
protected:
    // The port assignments must be in the configuration before a test opens the device, because
    // OpenDevice is given a name and no port. USB_SEP_5 and USB_LX2C share COM5 and so talk to the
    // same fake device; USB_LXII gets COM6.
    void SetUp() override
    {
        USBFixture::SetUp();
        SetLogMask(kLogVirtualCom | 0x80000 | 0x400);
        for (const char *name : {"USB_SEP_5", "USB_LX2C"})
            FixPort(QLatin1String(name), QStringLiteral("COM5"));
        FixPort(QStringLiteral("USB_LXII"), QStringLiteral("COM6"));
        Dev = std::make_unique<TTestZQDev>();
        Dev->SetOnError([this](const QString &text, int code) { Errors.append({text, code}); });
    }
    // The device goes before the base class frees the fake ports, which it may still have open.
    // The reset also protects Errors: it is declared after Dev and would be destroyed first, while
    // the error handler still appends to it.
    void TearDown() override
    {
        Dev.reset();
        USBFixture::TearDown();
    }

    // ASSERT_TRUE leaves this helper but not the calling test, so a test runs on after a failed
    // open. The record is cleared last, so that counts and indexes into Writes begin with the
    // test's own first command.
    void OpenDev(const char *name = "USB_SEP_5")
    {
        Dev->OpenDevice(QLatin1String(name), false);
        ASSERT_TRUE(Dev->IsConnected()) << Dev->StatusText().toStdString();
        Com5->ClearRecord();
    }
    // The device answers each frame written with the next entry of Replies (then nothing).
    void Script(QList<QByteArray> replies, TFakeSerialDevice *device = nullptr)
    {
        // Shared ownership keeps the queue alive after Script returns and lets the const call
        // operator take entries from it. An empty entry uses up one write without an answer. A new
        // script replaces the old handler together with any replies left in it.
        auto queue = std::make_shared<QList<QByteArray>>(std::move(replies));
        (device ? device : Com5)->OnWrite = [queue](TFakeSerialDevice &d, const QByteArray &) {
            if (queue->isEmpty()) return;
            const QByteArray reply = queue->takeFirst();
            if (!reply.isEmpty()) d.Send(reply);
        };
    }
    // Writes that get no reply let the clock run past the reply time-out.
    void SilentWritesTimeOut(TTestClock &clock, int advance = 1001)
    {
        // The zero timer puts the jump off until the event loop runs, when the write has returned
        // and the sender is waiting. The clock is held by reference and must outlive the writes.
        // The default of 1001 is past the time-out, while the 999 in ReplyWithinTheTimeOut is not.
        Com5->OnWrite = [&clock, advance](TFakeSerialDevice &, const QByteArray &) {
            QTimer::singleShot(0, [&clock, advance] { clock.Advance(advance); });
        };
    }
    QStringList ErrorTexts() const
    {
        QStringList texts;
        for (const TReported &r : Errors)
            texts << r.Text;
        return texts;
    }
    // Sends one block and waits until the device has handled Count more frames.
    bool Deliver(const QByteArray &bytes, int count)
    {
        // The count is relative because Handled may hold earlier frames. More frames than asked
        // for also pass, so tests that need the exact set compare HandledCommands afterwards.
        const qsizetype before = Dev->Handled.size();
        Com5->Send(bytes);
        return WaitUntil([&] { return Com5->Pending() == 0 && Dev->Handled.size() >= before + count; });
    }

    std::unique_ptr<TTestZQDev> Dev;
    QList<TReported> Errors;
};

TEST_F(ZQDev, SendsExactFramesAndTakesTheAcknowledge)
{
    OpenDev();
    Script({ZQTestAck(0, 3), ZQTestAck(0, 3)});
    EXPECT_TRUE(Dev->SendCommand(0x0E, 1));
    ASSERT_EQ(Com5->Writes.size(), 1);
    // Start tag 52, checksum 95, address 03, then length 8 and command 0E with the low byte first.
    // The checksum is 0xAE less the sum of the bytes behind it: 03 + 08 + 0E = 0x19, and 0xAE -
    // 0x19 = 0x95.
    EXPECT_EQ(Com5->Writes[0], HexBytes("5295030008000E00"));
    EXPECT_EQ(Dev->AckError(), 0);
    EXPECT_EQ(Dev->LastReply(), 1);
    EXPECT_EQ(Dev->ExpectedReply(), ZQNoReply);
    EXPECT_EQ(Dev->SendDepth(), 0);
    // The log's formatting pads hexadecimal fields with blanks, as the original runtime did.
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("COM5 (Dev 3): SEND:  E PING, L=8, D=1")));
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("COM5 (Dev 3): RCVD:  1 ACKNL, L=4")));
    EXPECT_EQ(LogTagOf(QStringLiteral("COM5 (Dev 3): SEND:  E PING, L=8, D=1")), QStringLiteral("SEP"));

    // The payload the caller wrote goes behind the header: 0xAE - 0x39 = 0x75.
    uint8_t *payload = Dev->TxPayload();
    for (int i = 0; i < 4; ++i)
        payload[i] = uint8_t(i + 1);
    EXPECT_TRUE(Dev->SendCommand(0x20, 1));
    // The length 0C is the 8-byte header plus the 4 bytes that GetCmdDataLen returns for 0x20.
    EXPECT_EQ(Com5->Writes[1], HexBytes("527503000C00200001020304"));
    EXPECT_TRUE(Errors.isEmpty());
}

// Runs a table of scripted replies against one open device. The second argument of SendCommand, 1,
// is the acknowledge itself, so the result depends on the code that the acknowledge carries.
TEST_F(ZQDev, AcknowledgeCodes)
{
    struct TCase
    {
        const char *Name;
        QList<QByteArray> Replies;
        // Suppressing withholds the report to the error handler and nothing else: the send still
        // fails and AckError still holds the code, 6 in the table.
        bool Suppress;
        bool Result;
        int Writes;
        // A retry request leaves no code behind: AckError is 0 even when both tries end in one and
        // the send fails.
        uint16_t AckError;
        QStringList Reported;
        int Retries; // "Retry request from device" lines
    } cases[] = {
        {"first byte 0 is success whatever follows",
         {ZQTestFrame(1, HexBytes("00FF0500"), 3)},
         false,
         true,
         1,
         0,
         {},
         0},
        {"an error code", {ZQTestAck(5, 3)}, false, false, 1, 5, {"RCVD ack err 5"}, 0},
        {"a suppressed error code", {ZQTestAck(6, 3)}, true, false, 1, 6, {}, 0},
        {"a retry request, then the acknowledge", {ZQTestAck(10, 3), ZQTestAck(0, 3)}, false, true, 2, 0, {}, 1},
        {"a retry request on both tries", {ZQTestAck(10, 3), ZQTestAck(10, 3)}, false, false, 2, 0, {}, 2},
    };
    OpenDev();
    for (const TCase &c : cases) {
        // The cases share one device, so the writes, errors and start of the log are set afresh
        // for each. Without this the counts would add up from case to case.
        Com5->ClearRecord();
        Errors.clear();
        const qsizetype logStart = LogSize();
        Dev->SetSuppressAckErrors(c.Suppress);
        Script(c.Replies);
        EXPECT_EQ(Dev->SendCommand(0x0E, 1), c.Result) << c.Name;
        EXPECT_EQ(Com5->Writes.size(), c.Writes) << c.Name;
        EXPECT_EQ(Dev->AckError(), c.AckError) << c.Name;
        EXPECT_EQ(ErrorTexts(), c.Reported) << c.Name;
        for (const TReported &r : Errors)
            EXPECT_EQ(r.Code, 0);
        EXPECT_EQ(LogTexts(logStart).count(QStringLiteral("COM5 (Dev 3): Retry request from device")), c.Retries)
            << c.Name;
        // Retry requests show a live device: no reset, no fatal close.
        EXPECT_TRUE(Com5->DtrChanges.isEmpty()) << c.Name;
        EXPECT_TRUE(Dev->IsConnected()) << c.Name;
    }
}

TEST_F(ZQDev, ErrorsWithoutHandlerAreKept)
{
    Dev->SetOnError({});
    OpenDev();
    Script({ZQTestAck(7, 3)});
    EXPECT_FALSE(Dev->SendCommand(0x0E, 1));
    EXPECT_TRUE(Dev->ErrorFlag());
    EXPECT_EQ(Dev->LastErrorText(), QStringLiteral("RCVD ack err 7"));
    // An empty text must not wipe out the error kept before it.
    Dev->ReportDeviceError(QString());
    EXPECT_EQ(Dev->LastErrorText(), QStringLiteral("RCVD ack err 7"));
}

// A caller may wait for a frame other than the acknowledge. Here 0x0F answers the ping and no
// acknowledge is sent, yet the send succeeds after one reply. The log gives the command in
// decimal, 15.
TEST_F(ZQDev, ExpectedReplyEndsTheWait)
{
    OpenDev();
    Script({ZQTestFrame(0x0F, HexBytes("2A"), 3)});
    EXPECT_TRUE(Dev->SendCommand(0x0E, 0x0F));
    EXPECT_EQ(Dev->LastReply(), 0x0F);
    ASSERT_EQ(Dev->Handled.size(), 1);
    EXPECT_EQ(Dev->Handled[0].Payload, HexBytes("2A"));
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("COM5 (Dev 3): Expected response received: 15")));
}

TEST_F(ZQDev, ReplyWithinTheTimeOut)
{
    TTestClock clock;
    TScopedClock scope(clock);
    OpenDev();
    Com5->OnWrite = [&](TFakeSerialDevice &device, const QByteArray &) {
        QTimer::singleShot(0, [&] {
            // The clock moves before the reply is sent, so the answer arrives at 999, just inside
            // the limit. The single write shows that no second try was started.
            clock.Advance(999);
            device.Send(ZQTestAck(0, 3));
        });
    };
    EXPECT_TRUE(Dev->SendCommand(0x0E, 1));
    EXPECT_EQ(Com5->Writes.size(), 1);
}

// With an address in the header there is no DTR reset and no third try: two unanswered writes
// close the port. KeepOpen stays true and the poll interval is 5000 afterwards.
TEST_F(ZQDev, SilentDeviceWithAddressIsClosedAfterTwoTries)
{
    TTestClock clock;
    TScopedClock scope(clock);
    int portErrors = 0;
    Dev->SetOnError([&](const QString &, int) {});
    OpenDev();
    // The cast selects the port's own SetOnError, whose handler takes the port, instead of the
    // device's, which takes a text and a code. Two tries time out but the port reports one error.
    static_cast<TSmallCPort *>(Dev.get())->SetOnError([&](TSmallCPort *) { ++portErrors; });
    SilentWritesTimeOut(clock);
    EXPECT_FALSE(Dev->SendCommand(0x0E, 1));
    EXPECT_EQ(Com5->Writes.size(), 2);
    EXPECT_TRUE(Com5->DtrChanges.isEmpty());
    EXPECT_EQ(Dev->AckError(), TZQUSBDev::AckTimedOut);
    EXPECT_FALSE(Dev->IsConnected());
    EXPECT_TRUE(Dev->KeepOpen());
    EXPECT_EQ(Dev->PollInterval(), 5000);
    EXPECT_EQ(portErrors, 1);
    EXPECT_EQ(Dev->LastError(), QStringLiteral("Response Timeout (win error code: 0)"));
    const QStringList log = LogTexts();
    EXPECT_FALSE(log.contains(QStringLiteral("COM5 (Dev 3): ACK timed out, reset adu and retry")));
    EXPECT_TRUE(log.contains(QStringLiteral("COM5 (Dev 3): ACK timed out, Fatal close")));
    EXPECT_TRUE(log.contains(QStringLiteral("Com error: Response Timeout (win error code: 0)")));
}

// USB_LX2C is sent address 0 and its log lines carry no "(Dev 3)". Unlike the device with an
// address, it gets a DTR pulse and one more try before the port is closed.
TEST_F(ZQDev, SilentLoggerIsResetThenClosed)
{
    TTestClock clock;
    TScopedClock scope(clock);
    OpenDev("USB_LX2C");
    SilentWritesTimeOut(clock);
    EXPECT_FALSE(Dev->SendCommand(0x0E, 1));
    // Two tries, the DTR pulse, the third try, then the port closed.
    using K = TFakeSerialEvent;
    QList<K::TKind> kinds;
    // Events holds more kinds than matter here, so the list is cut down to the three whose
    // relative order is being checked.
    for (const TFakeSerialEvent &e : Com5->Events)
        if (e.Kind == K::Write || e.Kind == K::Dtr || e.Kind == K::Close) kinds << e.Kind;
    EXPECT_EQ(kinds, (QList<K::TKind>{K::Write, K::Write, K::Dtr, K::Dtr, K::Write, K::Close}));
    EXPECT_EQ(Com5->DtrChanges, (QList<bool>{true, false}));
    // The retries repeat the first frame byte for byte. With address 0 the checksum is 0xAE - (08
    // + 0E) = 0x98.
    for (const QByteArray &w : Com5->Writes)
        EXPECT_EQ(w, HexBytes("5298000008000E00"));
    const QStringList log = LogTexts();
    EXPECT_TRUE(log.contains(QStringLiteral("COM5: ACK timed out, reset adu and retry")));
    EXPECT_TRUE(log.contains(QStringLiteral("COM5: ACK timed out, Fatal close")));
    EXPECT_EQ(Dev->AckError(), TZQUSBDev::AckTimedOut);
    EXPECT_FALSE(Dev->IsConnected());
}

TEST_F(ZQDev, LoggerAnswersAfterTheReset)
{
    TTestClock clock;
    TScopedClock scope(clock);
    OpenDev("USB_LX2C");
    int writes = 0;
    Com5->OnWrite = [&](TFakeSerialDevice &device, const QByteArray &) {
        // Writes 1 and 2 run into the time-out; write 3, the one after the DTR pulse, is answered
        // at once.
        if (++writes < 3)
            QTimer::singleShot(0, [&] { clock.Advance(1001); });
        else
            device.Send(ZQTestAck());
    };
    EXPECT_TRUE(Dev->SendCommand(0x0E, 1));
    EXPECT_EQ(writes, 3);
    EXPECT_TRUE(Dev->IsConnected());
    EXPECT_FALSE(LogTexts().contains(QStringLiteral("COM5: ACK timed out, Fatal close")));
}

TEST_F(ZQDev, RetryRequestsAreNoTimeOutsForTheLogger)
{
    // Retry requests on both tries: the logger is alive, so it is neither reset nor closed.
    OpenDev("USB_LX2C");
    Script({ZQTestAck(10), ZQTestAck(10)});
    EXPECT_FALSE(Dev->SendCommand(0x0E, 1));
    EXPECT_EQ(Com5->Writes.size(), 2);
    EXPECT_TRUE(Com5->DtrChanges.isEmpty());
    EXPECT_TRUE(Dev->IsConnected());
}

// Nothing in the test advances the clock, yet the send ends as it does after silence, with
// AckTimedOut and a closed port. The write error is logged once for each of the two tries.
TEST_F(ZQDev, ShortWritesFailEveryTry)
{
    TTestClock clock;
    TScopedClock scope(clock);
    OpenDev();
    Com5->ShortWrite = 3;
    EXPECT_FALSE(Dev->SendCommand(0x0E, 1));
    EXPECT_EQ(LogTexts().count(QStringLiteral("COM5 (Dev 3): Com write error")), 2);
    EXPECT_FALSE(Dev->IsConnected());
    EXPECT_EQ(Dev->AckError(), TZQUSBDev::AckTimedOut);
}

// A send on a closed port counts as done, so callers see no failure. The frame is still measured
// for the log, 8 + 4 = 12 bytes, and the send depth must return to 0 on this path too.
TEST_F(ZQDev, ClosedPortSendsNothingAndSucceeds)
{
    Dev->OpenDevice(QStringLiteral("USB_SEP_5"), false);
    Dev->CloseDevice();
    Com5->ClearRecord();
    EXPECT_TRUE(Dev->SendCommand(0x20, 1));
    EXPECT_TRUE(Com5->Writes.isEmpty());
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("COM5 (Dev 3): DISCON.: 20 VALUE L=12")));
    EXPECT_EQ(Dev->SendDepth(), 0);
}

TEST_F(ZQDev, ByteStreamDumps)
{
    SetLogMask(kLogVirtualCom | kLogByteStream | 0x80000);
    OpenDev();
    Script({ZQTestAck(0, 3)});
    EXPECT_TRUE(Dev->SendCommand(0x0E, 1));
    const QStringList log = LogTexts();
    // The list is searched for whole entries, so the blank after the last byte is part of the
    // expected text.
    EXPECT_TRUE(log.contains(QStringLiteral("COM5 (Dev 3): send data: 52 95 03 00 08 00 0E 00 ")));
    EXPECT_TRUE(log.contains(QStringLiteral("COM5 (Dev 3): 12 bytes recvd: 52 9E 03 00 0C 00 01 00 00 00 00 00 ")));

    // Without the device's own bit there is no dump.
    SetLogMask(kLogVirtualCom | kLogByteStream | 0x400);
    // The dumps of the first send are still in the log, so the search has to begin behind them.
    const qsizetype start = LogSize();
    Script({ZQTestAck(0, 3)});
    EXPECT_TRUE(Dev->SendCommand(0x0E, 1));
    EXPECT_FALSE(LogTexts(start).join('\n').contains(QStringLiteral("send data")));
}

// Cuts one 42-byte stream in two at 43 places, both ends included, to show that the result does
// not depend on how bytes are grouped. The stream holds two stray bytes, an acknowledge, a frame
// with payload, a frame for address 4 and a ping. The frame for address 4 is logged and not
// handled, which leaves three.
TEST_F(ZQDev, StreamSplitAtEveryOffset)
{
    SetLogMask(0x80000);
    OpenDev();
    const QByteArray stream = HexBytes("0011") + ZQTestAck(0, 3) + ZQTestFrame(0x20, HexBytes("0A0B0C0D"), 3) +
                              ZQTestFrame(0x0E, {}, 4) + ZQTestFrame(0x0E, {}, 3);
    for (qsizetype cut = 0; cut <= stream.size(); ++cut) {
        Dev->Handled.clear();
        const qsizetype start = LogSize();
        Com5->Send(stream.left(cut));
        ASSERT_TRUE(WaitUntil([&] { return Com5->Pending() == 0; }));
        // The first part may already have completed up to three frames, so the second is asked for
        // the rest. At the last cut that is an empty block and a count of 0.
        ASSERT_TRUE(Deliver(stream.mid(cut), 3 - int(Dev->Handled.size()))) << "cut at " << cut;
        ASSERT_EQ(Dev->HandledCommands(), (QList<uint16_t>{1, 0x20, 0x0E})) << "cut at " << cut;
        EXPECT_EQ(Dev->Handled[1].Payload, HexBytes("0A0B0C0D")) << "cut at " << cut;
        const QStringList log = LogTexts(start);
        EXPECT_EQ(log.count(QStringLiteral("COM5 (Dev 3): Device error: found 4, expected 3.")), 1) << cut;
        // The missing start tag is logged once per block that has stray bytes.
        const qsizetype blockErrors =
            log.count(QStringLiteral("COM5 (Dev 3): Block error detected (missing start tag)"));
        // A cut at 1 puts 00 and 11 into separate blocks, which allows two lines; elsewhere both
        // stray bytes share a block.
        EXPECT_GE(blockErrors, 1) << cut;
        EXPECT_LE(blockErrors, 2) << cut;
        // The receiver has to be back in this state after a full stream, so that the next cut
        // starts under the same conditions.
        EXPECT_EQ(Dev->ReceiveState(), 1);
    }
}

TEST_F(ZQDev, GarbageIsLoggedOncePerBlock)
{
    SetLogMask(0x80000);
    OpenDev();
    // Stray bytes on both sides of the frame, six before and two after, still make a single line.
    // The second block adds one more, hence the total of 2 below.
    ASSERT_TRUE(Deliver(HexBytes("000102030405") + ZQTestFrame(0x0E, {}, 3) + HexBytes("0708"), 1));
    EXPECT_EQ(CountLog(QStringLiteral("COM5 (Dev 3): Block error detected (missing start tag)")), 1);
    ASSERT_TRUE(Deliver(HexBytes("0909") + ZQTestFrame(0x0E, {}, 3), 1));
    EXPECT_EQ(CountLog(QStringLiteral("COM5 (Dev 3): Block error detected (missing start tag)")), 2);
}

TEST_F(ZQDev, ChecksumErrorsResynchroniseThenAskForReconnect)
{
    SetLogMask(0x80000);
    OpenDev();
    QByteArray bad = ZQTestFrame(0x20, HexBytes("01020304"), 3);
    // Flipping the lowest bit of the checksum byte turns 75 into 74 and leaves the length intact,
    // so the receiver can still tell where the frame ends.
    bad[1] = char(bad.at(1) ^ 0x01);
    const QByteArray ping = ZQTestFrame(0x0E, {}, 3);
    // One bad frame between good ones: the good ones are handled once each.
    ASSERT_TRUE(Deliver(ZQTestAck(0, 3) + bad + ping, 2));
    EXPECT_EQ(Dev->HandledCommands(), (QList<uint16_t>{1, 0x0E}));
    EXPECT_FALSE(Dev->ReconnectPending());
    // The log was saved at once, with the checksum line.
    QDir logs(Dir() + QStringLiteral("/logs"));
    const QStringList files = logs.entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    const QByteArray saved = ReadBytes(logs.filePath(files.first()));
    // Applying the same flip again gives back the right checksum for the message.
    const QString line = QString::asprintf("Received 20: csum error (found %02X should be %02X)", uint8_t(bad.at(1)),
                                           uint8_t(bad.at(1) ^ 0x01));
    EXPECT_TRUE(saved.contains(line.toUtf8())) << line.toStdString();

    // A second bad frame in one block asks the port for a reconnect.
    Dev->Handled.clear();
    // Asking for a reconnect does not stop the parsing: the ping behind the two bad frames is
    // still handled.
    ASSERT_TRUE(Deliver(bad + bad + ping, 1));
    EXPECT_EQ(Dev->HandledCommands(), QList<uint16_t>{0x0E});
    EXPECT_TRUE(Dev->ReconnectPending());
}

TEST_F(ZQDev, BadLengthFieldIsDroppedAndTheNextFrameTaken)
{
    SetLogMask(0x80000);
    OpenDev();
    QByteArray bad = ZQTestFrame(0x20, HexBytes("01020304"), 3);
    // Bytes 4 and 5 are the length, so the field reads 0xFFFF = 65535. The receiver must refuse it
    // at once; if it waited for that many bytes, the ping behind it would be swallowed.
    bad[4] = char(0xFF);
    bad[5] = char(0xFF);
    ASSERT_TRUE(Deliver(bad + ZQTestFrame(0x0E, {}, 3), 1));
    EXPECT_EQ(Dev->HandledCommands(), QList<uint16_t>{0x0E});
    EXPECT_TRUE(LogTexts().contains(
        QStringLiteral("COM5 (Dev 3): Received 20: frame length 65535 outside 8..8252, frame dropped")));
}

// USB_LXII has a 12-byte header with a four-byte field at offset 4. A command sends back the field
// of the last frame received, so the tests need two commands to see it.
TEST_F(ZQDev, TwelveByteHeaderEchoesTheHeaderField)
{
    Dev->OpenDevice(QStringLiteral("USB_LXII"), false);
    ASSERT_TRUE(Dev->IsConnected());
    Script({ZQTestFrame(1, HexBytes("00000000"), 7, 12, 0x01020304),
            ZQTestFrame(1, HexBytes("00000000"), 7, 12, 0x05060708)},
           Com6);
    EXPECT_TRUE(Dev->SendCommand(0x0E, 1));
    // Before any frame arrived the field is 0.
    EXPECT_EQ(Com6->Writes[0].mid(4, 4), HexBytes("00000000"));
    EXPECT_EQ(Dev->Handled[0].HeaderField, 0x01020304u);
    EXPECT_TRUE(Dev->SendCommand(0x0E, 1));
    ASSERT_EQ(Com6->Writes.size(), 2);
    EXPECT_EQ(Com6->Writes[1].size(), 12);
    // Low byte first, 04 03 02 01 is 0x01020304 from the first reply. The second reply's
    // 0x05060708 arrives after this frame was written.
    EXPECT_EQ(Com6->Writes[1].mid(4, 4), HexBytes("04030201"));
    EXPECT_EQ(Com6->Writes[1], ZQTestFrame(0x0E, {}, 7, 12, 0x01020304));
}

TEST_F(ZQDev, HandlerExceptionBecomesADeviceError)
{
    OpenDev();
    // TTestZQDev records the frame before it calls OnResponse, so Deliver still sees the frame
    // counted although the handler throws.
    Dev->OnResponse = [](TTestZQDev &) { throw Exception(QStringLiteral("handler failed")); };
    ASSERT_TRUE(Deliver(ZQTestFrame(0x0E, {}, 3), 1));
    EXPECT_EQ(ErrorTexts(), QStringList{QStringLiteral("handler failed")});
    EXPECT_TRUE(Dev->IsConnected());
}

// The nested send waits for its acknowledge while the ping's handler is still running, so
// receiving must work from within a handler. The ping is recorded first, then the acknowledge.
TEST_F(ZQDev, SendFromInsideTheFrameHandler)
{
    OpenDev();
    bool answered = false;
    Dev->OnResponse = [&](TTestZQDev &dev) {
        // The acknowledge comes through this handler as well; without the check it would start
        // another send.
        if (dev.RxCommand() != 0x0E) return;
        dev.TxPayload()[0] = 9;
        answered = dev.SendCommand(0x20, 1);
    };
    Script({ZQTestAck(0, 3)});
    ASSERT_TRUE(Deliver(ZQTestFrame(0x0E, {}, 3), 2));
    EXPECT_TRUE(answered);
    EXPECT_EQ(Dev->HandledCommands(), (QList<uint16_t>{0x0E, 1}));
    EXPECT_EQ(Dev->SendDepth(), 0);
}
