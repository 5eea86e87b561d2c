/*
 * Checks the error table and the whole life of a TSmallCPort on fake devices: open, settings,
 * reading, writing, loss and reopening. A test opens the port on a fake device, makes the device
 * send, fail or vanish, and then compares three records: the device's events, the port's handler
 * calls and the log. Reading is driven either by a direct PollTimer call, which acts at once, or
 * by the event loop inside WaitUntil. Tests of the reopen delay put a test clock in place before
 * they create the port, so that the five seconds pass only when the clock is advanced.
 */
#include "devices/serial/com_errors.h"
#include "devices/serial/small_cport.h"
#include "devices/testkit/devices_fixture.h"
#include "devices/testkit/fake_serial_transport.h"
#include "platform/clock/clock.h"
#include "platform/testkit/wait_until.h"

#include <cerrno>

using TKind = TFakeSerialEvent::TKind;

namespace {
// Counts the port's events and keeps the blocks handed to the receive handler.
struct TPortEvents
{
    int Opened = 0;
    int Reconnected = 0;
    int Errors = 0;
    QStringList ErrorTexts;
    QList<QByteArray> Blocks;

    // The handlers capture this, so the object has to stay in place for as long as the port can
    // call them. Declared before the port, it is destroyed after it.
    void Attach(TSmallCPort &port)
    {
        port.SetOnOpen([this](TSmallCPort *) { ++Opened; });
        port.SetOnReconnect([this](TSmallCPort *) { ++Reconnected; });
        port.SetOnError([this](TSmallCPort *sender) {
            ++Errors;
            // The text is copied at the moment of the error, because a later failure replaces what
            // LastError returns.
            ErrorTexts << sender->LastError();
        });
        port.SetOnReceive([this](TSmallCPort *, const uint8_t *data, int count) {
            Blocks << QByteArray(reinterpret_cast<const char *>(data), count);
        });
    }
};
} // namespace

class SmallCPort : public DevicesFixture
{
protected:
    TFakeSerialPorts Ports;
    // Members are initialised in the order they are declared, so Ports has to stand before the
    // reference to the device it adds.
    TFakeSerialDevice &Com5 = Ports.Add(QStringLiteral("COM5"));
};

TEST(ComErrors, TableTextsAndMessage)
{
    struct TCase
    {
        int no;
        const char *text;
    };
    const TCase cases[] = {
        {1, "Unable to open com port"},
        {2, "WriteFile function failed"},
        {3, "ReadFile function failed"},
        {9, "SetupComm function failed"},
        {10, "ClearCommError function failed"},
        {12, "EscapeCommFunction function failed"},
        {18, "Link (un)registration failed"},
        {19, "Cannot change led state if ComPort is selected"},
        {22, "A component is linked to OnRxBuf event"},
        {24, "Response Timeout"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(ComErrorText(c.no), QString::fromLatin1(c.text)) << c.no;
    // The names the devices raise by stand for the numbers of the table.
    struct TName
    {
        TComError name;
        int no;
    };
    const TName names[] = {
        {CError_OpenFailed, 1},     {CError_WriteFailed, 2},      {CError_ReadFailed, 3},
        {CError_SetupComFailed, 9}, {CError_ClearComFailed, 10},  {CError_EscapeComFailed, 12},
        {CError_RegFailed, 18},     {CError_LedStateFailed, 19},  {CError_HasLink, 22},
        {CError_RegError, 23},      {CError_ResponseTimeout, 24},
    };
    for (const TName &n : names)
        EXPECT_EQ(int(n.name), n.no);
    for (int no = 1; no <= ComErrorCount; ++no)
        EXPECT_FALSE(ComErrorText(no).isEmpty()) << no;
    // 0 and 25 lie just outside the table; they give an empty text, so a caller can tell an
    // unknown number.
    EXPECT_TRUE(ComErrorText(0).isEmpty());
    EXPECT_TRUE(ComErrorText(25).isEmpty());
    EXPECT_EQ(ComErrorMessage(3, 5), QStringLiteral("ReadFile function failed (win error code: 5)"));
    // A system code of 0 is printed like any other, not left out.
    EXPECT_EQ(ComErrorMessage(24, 0), QStringLiteral("Response Timeout (win error code: 0)"));
}

TEST_F(SmallCPort, OpenTakesComNamesAndDevicePaths)
{
    TFakeSerialDevice &com3 = Ports.Add(QStringLiteral("COM3"));
    TFakeSerialDevice &mapped = Ports.Add(QStringLiteral("/dev/fake-adapter"));
    // No device is added as COM9. The entry in SerialPorts leads that name to the adapter's path,
    // so "Com9" is first stored as COM9 and then opened as /dev/fake-adapter.
    SysIni().WriteString(QStringLiteral("SerialPorts"), QStringLiteral("COM9"), QStringLiteral("/dev/fake-adapter"));
    struct TCase
    {
        const char *name;
        const char *stored;
        TFakeSerialDevice *device;
    };
    const TCase cases[] = {
        {"com3", "COM3", &com3},
        {"Com9", "COM9", &mapped},
        {"/dev/fake-adapter", "/dev/fake-adapter", &mapped},
    };
    for (const TCase &c : cases) {
        // The port lives for one round only, so that its destructor gives the device back. The
        // second and third case open the same device, and a port still holding it would make the
        // third fail.
        TSmallCPort port;
        port.Open(QString::fromLatin1(c.name));
        EXPECT_TRUE(port.IsOpen()) << c.name;
        EXPECT_EQ(port.PortName(), QString::fromLatin1(c.stored)) << c.name;
        EXPECT_EQ(port.DevicePath(), c.device->Path()) << c.name;
        EXPECT_TRUE(c.device->IsOpen()) << c.name;
    }
    // Without an entry in SerialPorts, COM3 stands for /dev/ttyS2: the device numbers start at
    // zero, the COM numbers at one.
    EXPECT_EQ(com3.Path(), QStringLiteral("/dev/ttyS2"));

    // A name without "COM" is no serial port: nothing happens, nothing is logged.
    const qsizetype logged = LogSize();
    TSmallCPort printer;
    printer.Open(QStringLiteral("LPT1"));
    EXPECT_FALSE(printer.IsOpen());
    EXPECT_TRUE(printer.PortName().isEmpty());
    EXPECT_EQ(LogSize(), logged);
}

TEST_F(SmallCPort, OpenAppliesSettingsDropsLinesAndPurges)
{
    TPortEvents events;
    TSmallCPort port;
    events.Attach(port);
    // The low byte of 0x108 is 8, the data bits, and that of 0x100 is 0, the stop bits. The 1
    // between them is the reserved word, which is stored but does not reach the device settings.
    port.SetLineParams(57600, 0x108, 1, 0x100, false, false);
    port.Open(QStringLiteral("com5"));
    ASSERT_TRUE(port.IsOpen());
    // The order matters. The line is configured before DTR and RTS are dropped, and both queues
    // are emptied last, so that bytes gathered during the set-up are not taken for input of the
    // new connection.
    EXPECT_EQ(Com5.Kinds(), (QList<TKind>{TKind::Open, TKind::Configure, TKind::Dtr, TKind::Rts, TKind::PurgeOutput,
                                          TKind::PurgeInput}));
    // Only the low bytes of data bits and stop bits count; the reserved word has no effect.
    EXPECT_EQ(Com5.Settings.BaudRate, 57600u);
    EXPECT_EQ(Com5.Settings.DataBits, 8);
    EXPECT_EQ(Com5.Settings.StopBits, 0);
    EXPECT_FALSE(Com5.Settings.EvenParity);
    EXPECT_FALSE(Com5.Settings.Handshake);
    EXPECT_EQ(port.ReservedWord(), 1u);
    EXPECT_EQ(Com5.DtrChanges, QList<bool>{false});
    EXPECT_EQ(Com5.RtsChanges, QList<bool>{false});
    EXPECT_EQ(events.Opened, 1);
    EXPECT_EQ(events.Reconnected, 0);
    EXPECT_TRUE(port.KeepOpen());
    EXPECT_TRUE(port.IsPolling());
    EXPECT_EQ(port.PollInterval(), 50);
    const QStringList log = LogTexts();
    EXPECT_TRUE(log.contains(QStringLiteral("internal open COM5")));
    EXPECT_TRUE(log.contains(QStringLiteral("COM opened ok: COM5")));
    EXPECT_EQ(LogTagOf(QStringLiteral("COM opened ok: COM5")), QStringLiteral("VCP"));

    // Settings on an open port apply at once; without handshake the lines drop again.
    Com5.ClearRecord();
    // Both lines are raised directly in the fake, past the port, so that the drop made by the new
    // settings can be seen.
    Com5.Dtr = Com5.Rts = true;
    port.SetLineParams(115200, 7, 0, 1, true, false);
    EXPECT_EQ(Com5.Kinds(), (QList<TKind>{TKind::Configure, TKind::Dtr, TKind::Rts}));
    EXPECT_EQ(Com5.Settings.BaudRate, 115200u);
    EXPECT_EQ(Com5.Settings.StopBits, 1);
    EXPECT_TRUE(Com5.Settings.EvenParity);
    EXPECT_FALSE(Com5.Dtr);
    EXPECT_FALSE(Com5.Rts);

    // With handshake the lines are left to the driver.
    Com5.ClearRecord();
    port.SetLineParams(9600, 8, 0, 0, false, true);
    EXPECT_EQ(Com5.Kinds(), QList<TKind>{TKind::Configure});
    EXPECT_TRUE(Com5.Settings.Handshake);

    // On an open port a new open only changes the name.
    port.Open(QStringLiteral("COM6"));
    EXPECT_EQ(port.PortName(), QStringLiteral("COM6"));
    EXPECT_TRUE(Com5.IsOpen());
    EXPECT_EQ(Com5.OpenCount, 1);
    EXPECT_EQ(events.Opened, 1);
}

TEST_F(SmallCPort, LineChangesOnlyOnAnOpenPort)
{
    TSmallCPort port;
    port.SetDTR(true);
    port.SetRTS(true);
    port.PulseDTR();
    EXPECT_TRUE(Com5.Events.isEmpty());

    port.Open(QStringLiteral("COM5"));
    Com5.ClearRecord();
    port.SetDTR(true);
    port.SetRTS(true);
    port.PulseDTR();
    // The first true comes from SetDTR; the pulse adds true and then false, so it leaves DTR low
    // even though the line was high before.
    EXPECT_EQ(Com5.DtrChanges, (QList<bool>{true, true, false}));
    EXPECT_EQ(Com5.RtsChanges, QList<bool>{true});
}

TEST_F(SmallCPort, PollDrainsTheInputInBlocks)
{
    TPortEvents events;
    TSmallCPort port;
    events.Attach(port);
    port.Open(QStringLiteral("COM5"));
    // With the notice on, a send could set off a read from the event loop as well. Without it the
    // reads come from the PollTimer calls made here, which keeps the log counts exact.
    Com5.NotifyOnSend = false;

    // Nothing queued: no handler call, no read line.
    const qsizetype logged = LogSize();
    port.PollTimer();
    EXPECT_TRUE(events.Blocks.isEmpty());
    EXPECT_EQ(LogSize(), logged);

    QByteArray bytes(20000, '\0');
    // The pattern repeats only after 256 bytes, as 7 and 256 share no factor. A byte lost or
    // doubled would shift the rest and fail the comparison.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    Com5.Send(bytes);
    port.PollTimer();
    // One poll goes on until the queue is empty, taking at most 8192 bytes at a time: 20000 = 8192
    // + 8192 + 3616.
    ASSERT_EQ(events.Blocks.size(), 3);
    EXPECT_EQ(events.Blocks[0].size(), 8192);
    EXPECT_EQ(events.Blocks[1].size(), 8192);
    EXPECT_EQ(events.Blocks[2].size(), 20000 - 2 * 8192);
    EXPECT_EQ(events.Blocks.join(), bytes);
    EXPECT_EQ(CountLog(QStringLiteral("COM5 Read returned 8192 Bytes to handler, I=50")), 2);
    EXPECT_EQ(CountLog(QStringLiteral("COM5 Read returned 3616 Bytes to handler, I=50")), 1);

    // Without a handler the bytes are dropped.
    port.SetOnReceive({});
    Com5.Send(QByteArray("abc"));
    port.PollTimer();
    EXPECT_EQ(CountLog(QStringLiteral("COM5 Read returned 3 Bytes !No Handler!, I=50")), 1);
    // The queue is emptied even though nobody takes the bytes, so a handler set later does not
    // start with old input.
    EXPECT_EQ(Com5.Pending(), 0);
}

TEST_F(SmallCPort, ArrivalsAreReadWithoutThePoll)
{
    TPortEvents events;
    TSmallCPort port;
    events.Attach(port);
    port.Open(QStringLiteral("COM5"));
    Com5.Send(QByteArray("xyz"));
    // Deferred to the event loop, never read inside the transport's call.
    EXPECT_TRUE(events.Blocks.isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return !events.Blocks.isEmpty(); }));
    EXPECT_EQ(events.Blocks, QList<QByteArray>{QByteArray("xyz")});
}

TEST_F(SmallCPort, NestedDrainKeepsTheOuterBlock)
{
    TSmallCPort port;
    port.Open(QStringLiteral("COM5"));
    QList<QByteArray> seen;
    QByteArray outerAfterWait;
    port.SetOnReceive([&](TSmallCPort *, const uint8_t *data, int count) {
        const QByteArray block(reinterpret_cast<const char *>(data), count);
        seen << block;
        // Only the first block waits. Without this condition the inner call would send and wait in
        // its turn.
        if (seen.size() == 1) {
            // A handler that waits for a reply, as a link does inside its send.
            Com5.Send(QByteArray("second"));
            // WaitUntil runs the event loop, so the port reads again and calls this handler a
            // second time while the first call is still on the stack.
            WaitUntil([&] { return seen.size() >= 2; });
            // The block is copied again through the outer pointer. It still reads "first" only if
            // the nested read has not written over the memory handed to the outer call.
            outerAfterWait = QByteArray(reinterpret_cast<const char *>(data), count);
        }
    });
    Com5.Send(QByteArray("first"));
    ASSERT_TRUE(WaitUntil([&] { return !outerAfterWait.isEmpty(); }));
    EXPECT_EQ(seen, (QList<QByteArray>{QByteArray("first"), QByteArray("second")}));
    EXPECT_EQ(outerAfterWait, QByteArray("first"));
}

TEST_F(SmallCPort, LostPortIsReopenedEveryFiveSeconds)
{
    for (const bool resetOnReopen : {false, true}) {
        SCOPED_TRACE(resetOnReopen ? "reset on reopen" : "no reset");
        TPortEvents events;
        TSmallCPort port;
        events.Attach(port);
        port.SetResetOnReopen(resetOnReopen);
        port.Open(QStringLiteral("COM5"));
        ASSERT_TRUE(port.IsOpen());
        EXPECT_EQ(Com5.DtrChanges, QList<bool>{false}); // the first open pulses nothing

        Com5.Unplug();
        // The loss is noticed by the next read, not by the unplugging itself. The failed read
        // closes the port and slows the polling from 50 ms to 5000 ms.
        port.PollTimer();
        EXPECT_FALSE(port.IsOpen());
        EXPECT_EQ(events.Errors, 1);
        EXPECT_EQ(port.LastError(), QStringLiteral("ReadFile function failed (win error code: %1)").arg(EIO));
        EXPECT_TRUE(
            LogTexts().contains(QStringLiteral("Com error: ReadFile function failed (win error code: %1)").arg(EIO)));
        EXPECT_TRUE(LogTexts().contains(QStringLiteral("Internal close com: COM5")));
        EXPECT_TRUE(port.IsPolling());
        EXPECT_EQ(port.PollInterval(), 5000);

        // Each attempt while the device is away fails with error 1.
        port.PollTimer();
        // A direct call tries to open at once, without regard to the clock. Two calls add two
        // errors to the one from the failed read, which makes three.
        port.PollTimer();
        EXPECT_EQ(events.Errors, 3);
        EXPECT_EQ(events.ErrorTexts.last(), QStringLiteral("Unable to open com port (win error code: %1)").arg(ENOENT));
        EXPECT_TRUE(LogTexts().contains(QStringLiteral("COM open failed COM5, Err=%1").arg(ENOENT)));
        EXPECT_EQ(port.PollInterval(), 5000);

        Com5.Replug();
        // The record is cleared so that DtrChanges holds only what the reopen does.
        Com5.ClearRecord();
        port.PollTimer();
        EXPECT_TRUE(port.IsOpen());
        EXPECT_EQ(events.Opened, 1);
        EXPECT_EQ(events.Reconnected, 1);
        EXPECT_EQ(port.PollInterval(), 50);
        // The pulse follows the settings that dropped DTR.
        EXPECT_EQ(Com5.DtrChanges, resetOnReopen ? (QList<bool>{false, true, false}) : QList<bool>{false});
        // Com5 serves both rounds. Without the close and the cleared record, the second round
        // would find the device in use or see the line changes of the first.
        port.Close();
        Com5.ClearRecord();
    }
}

TEST_F(SmallCPort, TheTimerReopensByTheClock)
{
    TTestClock clock;
    TScopedClock scoped(clock);
    TPortEvents events;
    TSmallCPort port;
    events.Attach(port);
    port.Open(QStringLiteral("COM5"));
    // Time moves on between the open and the loss to show which of them the wait is counted from.
    // The port is lost at 1000 ms and due at 6000 ms: at 5999 it is still closed. Counted from the
    // open, it would have come back at 5000.
    clock.Advance(1000);
    Com5.Unplug();
    port.PollTimer();
    ASSERT_FALSE(port.IsOpen());
    Com5.Replug();

    // Ticks within the five seconds after the loss leave the port closed, however long they
    // take in real time; the timer ticks every 50 ms, so 60 ms see one of them.
    clock.Advance(4999);
    EXPECT_FALSE(WaitUntil([&] { return port.IsOpen(); }, 60));
    EXPECT_EQ(Com5.OpenCount, 1);
    clock.Advance(1);
    ASSERT_TRUE(WaitUntil([&] { return port.IsOpen(); }));
    EXPECT_EQ(Com5.OpenCount, 2);
    EXPECT_EQ(events.Reconnected, 1);
    EXPECT_EQ(port.PollInterval(), 50);
}

TEST_F(SmallCPort, AFailedReopenWaitsFiveSecondsAgain)
{
    TTestClock clock;
    TScopedClock scoped(clock);
    TPortEvents events;
    TSmallCPort port;
    events.Attach(port);
    port.Open(QStringLiteral("COM5"));
    Com5.Unplug();
    port.PollTimer();
    ASSERT_EQ(events.Errors, 1);
    // The first attempt falls due while the device is still away, so it fails with ENOENT and
    // becomes the second error.
    clock.Advance(5000);
    ASSERT_TRUE(WaitUntil([&] { return events.Errors == 2; }));
    EXPECT_EQ(events.ErrorTexts.last(), QStringLiteral("Unable to open com port (win error code: %1)").arg(ENOENT));

    Com5.Replug();
    // The wait starts anew from the failed attempt at 5000 ms. The port is therefore still closed
    // at 9999 ms, although the device is back, and opens at 10000 ms.
    clock.Advance(4999);
    EXPECT_FALSE(WaitUntil([&] { return port.IsOpen(); }, 60));
    clock.Advance(1);
    EXPECT_TRUE(WaitUntil([&] { return port.IsOpen(); }));
    EXPECT_EQ(events.Errors, 2);
}

TEST_F(SmallCPort, CloseEndsTheReopenAttempts)
{
    TPortEvents events;
    TSmallCPort port;
    events.Attach(port);
    port.Open(QStringLiteral("COM5"));
    Com5.Unplug();
    port.PollTimer();
    ASSERT_FALSE(port.IsOpen());
    // The port is already closed by the loss, yet Close still has work to do: it withdraws the
    // wish to keep the port open and stops the timer.
    port.Close();
    EXPECT_FALSE(port.KeepOpen());
    EXPECT_FALSE(port.IsPolling());
    Com5.Replug();
    // With KeepOpen off, even a direct tick leaves the port closed, although the device is there
    // again.
    port.PollTimer();
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(Com5.OpenCount, 1);
    EXPECT_EQ(events.Errors, 1);
}

TEST_F(SmallCPort, FailedFirstOpenStaysClosed)
{
    TPortEvents events;
    TSmallCPort port;
    events.Attach(port);
    Com5.OpenError = EACCES;
    port.Open(QStringLiteral("COM5"));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(events.Errors, 1);
    EXPECT_EQ(port.LastError(), QStringLiteral("Unable to open com port (win error code: %1)").arg(EACCES));
    // Only a port that has been open once is kept open. After a failed first open no timer runs,
    // so the caller has to call Open again.
    EXPECT_FALSE(port.KeepOpen());
    EXPECT_FALSE(port.IsPolling());

    // A COM name the configuration cannot map has no device.
    TSmallCPort nowhere;
    // The bare prefix passes as a COM name, so the open is attempted and reported as ENOENT. LPT1,
    // in contrast, is ignored without an error.
    nowhere.Open(QStringLiteral("COM"));
    EXPECT_FALSE(nowhere.IsOpen());
    EXPECT_EQ(nowhere.LastError(), QStringLiteral("Unable to open com port (win error code: %1)").arg(ENOENT));
}

TEST_F(SmallCPort, SecondOpenOfTheSamePortFails)
{
    TSmallCPort first;
    TSmallCPort second;
    TPortEvents events;
    events.Attach(second);
    first.Open(QStringLiteral("COM5"));
    second.Open(QStringLiteral("COM5"));
    EXPECT_TRUE(first.IsOpen());
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(events.Errors, 1);
    EXPECT_EQ(second.LastError(), QStringLiteral("Unable to open com port (win error code: %1)").arg(EBUSY));
}

TEST_F(SmallCPort, DeviceFailuresAreReported)
{
    struct TCase
    {
        const char *title;
        std::function<void(TFakeSerialDevice &)> fault;
        std::function<void(TSmallCPort &)> action;
        // An exception brings no system error number, so the cases that raise end in code 0; the
        // others carry the number set in the fake.
        QString error;
    };
    // A failed write returns 0 in addition to the error call, so a caller can notice it from the
    // count alone.
    const auto write = [](TSmallCPort &port) {
        const uint8_t bytes[] = {1, 2, 3};
        EXPECT_EQ(port.WriteBuffer(bytes, 3), 0);
    };
    const TCase cases[] = {
        {"write", [](TFakeSerialDevice &d) { d.WriteError = EIO; }, write,
         QStringLiteral("WriteFile function failed (win error code: %1)").arg(EIO)},
        {"read", [](TFakeSerialDevice &d) { d.ReadError = EPROTO; }, [](TSmallCPort &p) { p.PollTimer(); },
         QStringLiteral("ReadFile function failed (win error code: %1)").arg(EPROTO)},
        {"queue query raises", [](TFakeSerialDevice &d) { d.ThrowOnQuery = true; },
         [](TSmallCPort &p) { p.PollTimer(); }, QStringLiteral("ClearCommError function failed (win error code: 0)")},
        {"modem line",
         [](TFakeSerialDevice &d) {
             d.ModemLines = TModemLineResult::Failed;
             d.ModemLineError = ENXIO;
         },
         [](TSmallCPort &p) { p.SetRTS(true); },
         QStringLiteral("EscapeCommFunction function failed (win error code: %1)").arg(ENXIO)},
        {"settings raise", [](TFakeSerialDevice &d) { d.ThrowOnConfigure = true; },
         [](TSmallCPort &p) { p.SetLineParams(57600, 8, 0, 0, false, false); },
         QStringLiteral("SetupComm function failed (win error code: 0)")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.title);
        // Each case gets its own ports, because a fault stays set on its device. They are declared
        // before the port and so outlive it.
        TFakeSerialPorts ports;
        TFakeSerialDevice &device = ports.Add(QStringLiteral("COM5"));
        TPortEvents events;
        TSmallCPort port;
        events.Attach(port);
        port.Open(QStringLiteral("COM5"));
        ASSERT_TRUE(port.IsOpen());
        // The fault is set only after a good open. Opening itself configures the device and drops
        // the lines, so some of these faults would strike there already.
        c.fault(device);
        c.action(port);
        EXPECT_FALSE(port.IsOpen());
        // The list has to hold exactly one text: closing the port after the fault must not report
        // a second error.
        EXPECT_EQ(events.ErrorTexts, QStringList{c.error});
        EXPECT_TRUE(LogTexts().contains(QStringLiteral("Com error: ") + c.error));
        EXPECT_EQ(port.PollInterval(), 5000);
    }
}

TEST_F(SmallCPort, LinesADeviceDoesNotHaveAreNoError)
{
    TPortEvents events;
    TSmallCPort port;
    events.Attach(port);
    // This is set before the open, because the open itself drops DTR and RTS and has to get past
    // the missing lines too.
    Com5.ModemLines = TModemLineResult::NotSupported;
    port.Open(QStringLiteral("COM5"));
    port.SetDTR(true);
    port.PulseDTR();
    EXPECT_TRUE(port.IsOpen());
    EXPECT_EQ(events.Errors, 0);
}

TEST_F(SmallCPort, WritesBuffersAndStrings)
{
    auto transport = std::make_unique<TFakeSerialTransport>(Ports);
    // The raw pointer is taken before the transport is moved into the port, which owns it from
    // then on. It may be used only while the port lives.
    TFakeSerialTransport *fake = transport.get();
    TSmallCPort port(nullptr, std::move(transport));
    const uint8_t bytes[] = {0x53, 0x00, 0xFF};
    EXPECT_EQ(port.WriteBuffer(bytes, 3), 0); // closed
    port.Open(QStringLiteral("COM5"));
    EXPECT_EQ(port.WriteBuffer(bytes, 3), 3);
    // The micro sign goes out as the single byte B5, so three characters make three bytes; in
    // UTF-8 they would be four.
    EXPECT_EQ(port.WriteString(QStringLiteral("5\u00B5s")), 3);
    EXPECT_EQ(Com5.Writes, (QList<QByteArray>{QByteArray("\x53\x00\xFF", 3), QByteArray("5\xB5s")}));
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Write string, L=3:5\u00B5s")));
    // Windows' write time-outs: 1,000 ms and 100 ms a byte.
    EXPECT_EQ(fake->LastWriteTimeout(), 1300);

    // A write that took only part of the bytes says so; the port stays open.
    Com5.ShortWrite = 2;
    // The result is the number of bytes taken, here 2 of 3, and no error is raised. A caller that
    // needs the whole block has to compare the count.
    EXPECT_EQ(port.WriteBuffer(bytes, 3), 2);
    EXPECT_TRUE(port.IsOpen());
}

TEST_F(SmallCPort, ByteStreamsAreDumpedWithTheStreamBit)
{
    TSmallCPort port;
    // Even an empty handler counts as one, so the bytes are handed over and not logged as dropped.
    port.SetOnReceive([](TSmallCPort *, const uint8_t *, int) {});
    port.Open(QStringLiteral("COM5"));
    Com5.NotifyOnSend = false;
    const uint8_t bytes[] = {0x53, 0xA6, 0x0F};

    // The same traffic runs twice, first with the mask the fixture starts with and then with the
    // stream bit, so the dump can be put down to that bit.
    port.WriteBuffer(bytes, 3);
    Com5.Send(QByteArray("\x01\xFE", 2));
    port.PollTimer();
    // This check has to come before the second round, because the log keeps its earlier lines.
    EXPECT_FALSE(LogTexts().contains(QStringLiteral("COM5 Write: 53A60F")));

    SetLogMask(kLogVirtualCom | kLogByteStream);
    port.WriteBuffer(bytes, 3);
    Com5.Send(QByteArray("\x01\xFE", 2));
    port.PollTimer();
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("COM5 Write: 53A60F")));
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("COM5 Read: 01FE")));
    EXPECT_EQ(LogTagOf(QStringLiteral("COM5 Read: 01FE")), QStringLiteral("USB"));
}

TEST_F(SmallCPort, PendingReconnectIsCalledByTheNextTick)
{
    TPortEvents events;
    TSmallCPort port;
    events.Attach(port);
    port.Open(QStringLiteral("COM5"));
    port.SetReconnectPending(true);
    port.PollTimer();
    // The first tick makes the call and clears the flag, so the second finds nothing to do. No
    // loss of the port is needed for this call.
    port.PollTimer();
    EXPECT_EQ(events.Reconnected, 1);
    EXPECT_FALSE(port.ReconnectPending());
    EXPECT_EQ(CountLog(QStringLiteral("Call on-reconnect")), 1);
}
