/*
 * Checks the replaceable clock and WaitProcessingMessages, which runs the event loop until a
 * condition holds or a time-out passes. The condition is set by queued calls, posted events and
 * timers, so a wait can succeed only if it really delivers them. Time-outs are measured on the
 * current Clock(), which lets a test reach a deadline by advancing TTestClock instead of sleeping.
 * The last tests start waits inside handlers, where nesting could starve or re-enter them.
 */
#include "platform/clock/clock.h"
#include "platform/wait/wait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
// An upper bound for waits that should end much sooner, so a slow machine does not fail them.
constexpr int kGenerousMs = 10000;

// Receives a posted event and runs the given action, as a window handles a posted message.
class TPostTarget : public QObject
{
public:
    explicit TPostTarget(std::function<void()> action) : m_action(std::move(action)) {}
    static QEvent::Type Type() { return QEvent::Type(QEvent::User + 1); }

protected:
    void customEvent(QEvent *event) override
    {
        // Other custom event types are ignored, so the action stands for exactly the event posted
        // by the test.
        if (event->type() == Type()) m_action();
    }

private:
    std::function<void()> m_action;
};

// Ends a test-clock wait that missed its time-out instead of hanging the run.
class TWatchdog
{
public:
    explicit TWatchdog(TTestClock &clock)
    {
        m_timer.setSingleShot(true);
        // QTimer runs on real time, so it fires even while the test clock stands still. The jump
        // of 1000000000 ms passes the deadline and ends the wait, and m_fired then tells this
        // apart from a proper time-out. The clock is held by reference and has to outlive the
        // watchdog.
        QObject::connect(&m_timer, &QTimer::timeout, [this, &clock] {
            m_fired = true;
            clock.Advance(1000000000);
        });
        m_timer.start(kGenerousMs);
    }
    bool Fired() const { return m_fired; }

private:
    QTimer m_timer;
    bool m_fired = false;
};
} // namespace

TEST(Clock, TestClockMovesOnlyWhenAdvancedAndScopeRestoresTheSystemClock)
{
    TClock *system = &Clock();
    {
        TTestClock clock(EncodeDate(2024, 3, 1));
        const TScopedClock scope(clock);
        EXPECT_EQ(&Clock(), &clock);
        EXPECT_EQ(Clock().NowMs(), 0);
        EXPECT_DOUBLE_EQ(Clock().Now(), EncodeDate(2024, 3, 1));
        clock.Advance(90 * 60 * 1000); // 01:30
        EXPECT_EQ(Clock().NowMs(), 90 * 60 * 1000);
        // 90 minutes are 5400000 ms on the counter and 1.5/24, or 0.0625, of a day in the date
        // value.
        EXPECT_DOUBLE_EQ(Clock().Now(), EncodeDate(2024, 3, 1) + 1.5 / 24);
        clock.SetNow(EncodeDate(2030, 1, 2));
        EXPECT_DOUBLE_EQ(Clock().Now(), EncodeDate(2030, 1, 2));
        // Setting the date leaves the millisecond counter alone, so a running time-out is not
        // disturbed by it.
        EXPECT_EQ(Clock().NowMs(), 90 * 60 * 1000);
    }
    EXPECT_EQ(&Clock(), system);
    const qint64 a = Clock().NowMs();
    EXPECT_GE(Clock().NowMs(), a);
}

TEST(Wait, EndsWhenAQueuedHandlerSetsTheCondition)
{
    bool done = false;
    // Two steps are needed: the timer fires first and only then queues the call that sets the
    // flag, so one pass over the events may not be enough.
    QTimer::singleShot(0, [&] {
        QMetaObject::invokeMethod(
            qApp, [&] { done = true; }, Qt::QueuedConnection);
    });
    EXPECT_TRUE(WaitProcessingMessages(kGenerousMs, [&] { return done; }));
}

TEST(Wait, EndsWhenAPostedEventSetsTheCondition)
{
    bool done = false;
    TPostTarget target([&] { done = true; });
    // The event queue takes ownership of the event and deletes it after delivery.
    QCoreApplication::postEvent(&target, new QEvent(TPostTarget::Type()));
    EXPECT_TRUE(WaitProcessingMessages(kGenerousMs, [&] { return done; }));
}

TEST(Wait, ConditionAlreadyMetReturnsBeforeProcessingEvents)
{
    bool ran = false;
    QMetaObject::invokeMethod(
        qApp, [&] { ran = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(WaitProcessingMessages(kGenerousMs, [] { return true; }));
    EXPECT_FALSE(ran);
    // Besides proving that the call was still queued, this runs it while the local it refers to
    // exists.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}

TEST(Wait, TimesOutOnlyWhenTheTestClockReachesTheDeadline)
{
    TTestClock clock;
    const TScopedClock scope(clock);
    const TWatchdog watchdog(clock);

    bool secondRan = false;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            clock.Advance(999);
            // Runs only if the wait is still going after 999 of its 1000 ms.
            QMetaObject::invokeMethod(
                qApp,
                [&] {
                    secondRan = true;
                    clock.Advance(1);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);

    // The condition never holds, so only the clock can end the wait. The first call moves it to
    // 999 and queues the second, which adds 1 and reaches the deadline of 1000.
    EXPECT_FALSE(WaitProcessingMessages(1000, [] { return false; }));
    EXPECT_TRUE(secondRan);
    EXPECT_EQ(clock.NowMs(), 1000);
    EXPECT_FALSE(watchdog.Fired());
}

TEST(Wait, TimesOutOnTheSystemClock)
{
    EXPECT_FALSE(WaitProcessingMessages(20, [] { return false; }));
}

TEST(Wait, WaitStartedInsideATimerHandlerSeesQueuedAndPostedEvents)
{
    bool queued = false;
    bool posted = false;
    TPostTarget target([&] { posted = true; });
    // Stays empty until the inner wait returns, which separates a handler that never finished from
    // a wait that timed out.
    std::optional<bool> result;
    int depth = 0;
    int deepest = 0;

    QEventLoop outer;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const int level = ++depth;
        // Recorded before the early return below, so a re-entry would show up as 2 even though it
        // does nothing else.
        deepest = std::max(deepest, level);
        // Later ticks must not start a second wait, and each exit path lowers the depth again.
        if (result.has_value() || level > 1) {
            --depth;
            return;
        }
        QMetaObject::invokeMethod(
            qApp, [&] { queued = true; }, Qt::QueuedConnection);
        QCoreApplication::postEvent(&target, new QEvent(TPostTarget::Type()));
        result = WaitProcessingMessages(kGenerousMs, [&] { return queued && posted; });
        --depth;
        outer.quit();
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &outer, &QEventLoop::quit);
    // Twice the inner limit, 20 seconds against 10, so a failing inner wait can report its own
    // time-out before the outer loop is cut off.
    guard.start(2 * kGenerousMs);
    poll.start();
    outer.exec();
    poll.stop();

    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(*result);
    EXPECT_TRUE(queued);
    EXPECT_TRUE(posted);
    EXPECT_EQ(deepest, 1); // the handler's own timer never re-entered it
}

TEST(Wait, OuterWaitEndsAfterANestedWaitInsideItsHandler)
{
    bool outerDone = false;
    bool innerDone = false;
    bool innerResult = false;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            // The outer condition comes true while the inner wait still runs.
            QMetaObject::invokeMethod(
                qApp, [&] { outerDone = true; }, Qt::QueuedConnection);
            // The extra step through a timer sets innerDone after outerDone, which was queued
            // first. The inner wait therefore still runs when the outer condition comes true.
            QTimer::singleShot(0, [&] {
                QMetaObject::invokeMethod(
                    qApp, [&] { innerDone = true; }, Qt::QueuedConnection);
            });
            innerResult = WaitProcessingMessages(kGenerousMs, [&] { return innerDone; });
        },
        Qt::QueuedConnection);
    // Can return only after the handler, and with it the inner wait, has come back, because the
    // handler runs on top of this call.
    EXPECT_TRUE(WaitProcessingMessages(kGenerousMs, [&] { return outerDone; }));
    EXPECT_TRUE(innerResult);
    EXPECT_TRUE(innerDone);
}
