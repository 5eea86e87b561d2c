/*
 * Checks that an exception leaving a handler ends in a log line and a message box, and that the
 * port or the acquisition behind it keeps running. The first tests call RunGuarded directly; the
 * later ones throw from callbacks of TSmallCPort and TDevCtrl and tell the route taken by the name
 * in the log line. Responders answer the boxes, so no test waits for a user. Where time matters, a
 * test clock is advanced by hand and WaitUntil lets the real timers catch up.
 */
#include "common/dialogs/handler_guard.h"
#include "common/log/log_levels.h"
#include "devices/adc/ctrl/dev_ctrl.h"
#include "devices/serial/small_cport.h"
#include "devices/testkit/devices_fixture.h"
#include "devices/testkit/fake_serial_transport.h"
#include "platform/clock/clock.h"
#include "platform/delphi/exceptions.h"
#include "platform/testkit/wait_until.h"
#include "platform/ui/message_dialogs.h"

#include <stdexcept>

namespace {

const QString kInvalidOp = QStringLiteral("Invalid floating point operation");

[[noreturn]] void ThrowInvalidOp()
{
    throw EInvalidOp(kInvalidOp);
}

class HandlerGuard : public DevicesFixture
{
protected:
    void SetUp() override
    {
        DevicesFixture::SetUp();
        // These tests count log lines, so the categories they are written under must be switched
        // on.
        SetLogMask(kLogVirtualCom | kLogADU);
    }
};

} // namespace

TEST_F(HandlerGuard, ExceptionsAreLoggedAndShown)
{
    struct Case
    {
        const char *title;
        std::function<void()> handler;
        QString text;
    };
    // The int has no message to read, so a fixed text stands in for it.
    const Case cases[] = {
        {"ours", [] { ThrowInvalidOp(); }, kInvalidOp},
        {"standard", [] { throw std::runtime_error("no buffer"); }, QStringLiteral("no buffer")},
        {"of no class", [] { throw 42; }, QStringLiteral("unknown exception")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        // A new responder for each case starts with no texts, so exactly one box can be expected
        // every time.
        TRecordingResponder responder;
        EXPECT_FALSE(RunGuarded(kLogADU, QStringLiteral("the test"), c.handler));
        EXPECT_EQ(responder.Texts(), QStringList{c.text});
        EXPECT_EQ(CountLog(QStringLiteral("Exception in the test: ") + c.text), 1);
    }
    TRecordingResponder responder;
    bool ran = false;
    EXPECT_TRUE(RunGuarded(kLogADU, QStringLiteral("the test"), [&] { ran = true; }));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(responder.Texts().isEmpty());
}

TEST_F(HandlerGuard, UnderAnOpenBoxFurtherExceptionsAreOnlyLogged)
{
    // A timer keeps ticking while the box is open: its failures must not stack boxes.
    int boxes = 0;
    // The lambda runs while its box counts as open, which makes the inner call a nested failure.
    // If that failure opened a box too, the lambda would be entered again and the count would pass
    // 1.
    TScopedMessageResponder responder([&](const TMessageRequest &) {
        ++boxes;
        RunGuarded(kLogADU, QStringLiteral("the tick under the box"), [] { ThrowInvalidOp(); });
        return int(mrOk);
    });
    RunGuarded(kLogADU, QStringLiteral("the first tick"), [] { ThrowInvalidOp(); });
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(CountLog(QStringLiteral("Exception in the first tick: ") + kInvalidOp), 1);
    EXPECT_EQ(CountLog(QStringLiteral("Exception in the tick under the box: ") + kInvalidOp), 1);
    // Once the box is closed, the next failure shows again.
    RunGuarded(kLogADU, QStringLiteral("a later tick"), [] { ThrowInvalidOp(); });
    EXPECT_EQ(boxes, 2);
    // The second box ran the lambda again, hence the second line from under the box.
    EXPECT_EQ(CountLog(QStringLiteral("Exception in the tick under the box: ") + kInvalidOp), 2);
}

TEST_F(HandlerGuard, ThePortsHandlersCatchWhatTheirHandlersThrow)
{
    TFakeSerialPorts ports;
    TFakeSerialDevice &com5 = ports.Add(QStringLiteral("COM5"));
    TRecordingResponder responder;
    TSmallCPort port;
    int blocks = 0;
    port.SetOnReceive([&](TSmallCPort *, const uint8_t *, int) {
        // Counted before the throw, so the waits below can see that the block arrived.
        ++blocks;
        ThrowInvalidOp();
    });
    port.Open(QStringLiteral("COM5"));
    ASSERT_TRUE(port.IsOpen());

    // An arrival read on its own notification.
    com5.Send(QByteArray("a"));
    ASSERT_TRUE(WaitUntil([&] { return blocks == 1; }));
    EXPECT_EQ(responder.Texts(), QStringList{kInvalidOp});
    EXPECT_EQ(CountLog(QStringLiteral("Exception in COM5 input: ") + kInvalidOp), 1);

    // An arrival that only the 50 ms poll finds.
    com5.NotifyOnSend = false;
    com5.Send(QByteArray("b"));
    ASSERT_TRUE(WaitUntil([&] { return blocks == 2; }));
    EXPECT_EQ(responder.Texts().size(), 2);
    // The log names the poll timer and not the input, which shows that the poll delivered this
    // block.
    EXPECT_EQ(CountLog(QStringLiteral("Exception in COM5 poll timer: ") + kInvalidOp), 1);
    EXPECT_TRUE(port.IsOpen());
    EXPECT_TRUE(port.IsPolling());

    // The reopen that the clock brings calls OnReconnect from the timer too.
    TTestClock clock;
    TScopedClock scoped(clock);
    port.SetOnReconnect([](TSmallCPort *) { ThrowInvalidOp(); });
    com5.Unplug();
    // Polling by hand makes the port notice the unplugging at once; it must be closed before the
    // device returns, or there would be no reopening to test.
    port.PollTimer();
    ASSERT_FALSE(port.IsOpen());
    com5.Replug();
    clock.Advance(TSmallCPort::PollIntervalClosed);
    // Two boxes came from the received blocks; the third is from OnReconnect.
    ASSERT_TRUE(WaitUntil([&] { return responder.Texts().size() == 3; }));
    EXPECT_TRUE(port.IsOpen());
    // The count includes the failure of the polled block above, logged under the same name.
    EXPECT_EQ(CountLog(QStringLiteral("Exception in COM5 poll timer: ") + kInvalidOp), 2);
}

TEST_F(HandlerGuard, TheAcquisitionTimerCatchesWhatTheBlockHandlerThrows)
{
    // Declared before ctrl, so the clock is destroyed after it.
    TTestClock clock;
    TScopedClock scoped(clock);
    GeneralData().AduKind = TAduKind::Simulation;
    TRecordingResponder responder;
    TDevCtrl ctrl;
    ctrl.SetADParameters(1, 10, 0.001, 0, 7, omFree, 1, 1, 0);
    int avail = 0;
    ctrl.SetOnDataAvail([&](QObject *) {
        // Only the first block throws; the second shows that the handler is still called
        // afterwards.
        if (++avail == 1) ThrowInvalidOp();
    });
    ASSERT_TRUE(ctrl.StartADU());
    // The first block is due after 100 ms of the clock; the timer looks every 5 ms.
    clock.Advance(100);
    ASSERT_TRUE(WaitUntil([&] { return avail == 1; }));
    EXPECT_EQ(responder.Texts(), QStringList{kInvalidOp});
    EXPECT_EQ(CountLog(QStringLiteral("Exception in A/D poll: ") + kInvalidOp), 1);
    // The acquisition goes on: 7 Hz gives the next block 157 ms later.
    EXPECT_TRUE(ctrl.Simulation().TimerEnabled());
    clock.Advance(157);
    ASSERT_TRUE(WaitUntil([&] { return avail == 2; }));
    // Still the one box from the first block.
    EXPECT_EQ(responder.Texts().size(), 1);
    // avail is destroyed before ctrl, so the acquisition is stopped while the handler can still
    // count into it.
    ctrl.StopADU();
}
